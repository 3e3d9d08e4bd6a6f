// The Windows build under Wine: the runner against the Linux runner, the window
// program from the ZIP against the runner's screens, the installer, and the DLLs
// the programs import. scripts/windows.sh test runs these with a display and a
// Wine prefix template; without them every test is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/read_back.h"
#include "support/headless_run.h"
#include "support/x_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What scripts/windows.sh hands over: the build folder, Wine's loader and
// server, and a prefix made once by wineboot.
struct WineSetup {
    fs::path build;
    std::string wine;
    std::string wineserver;
    fs::path prefixTemplate;
};

std::optional<WineSetup> wineSetup() {
    const char* build = std::getenv("VEXTREL_WINDOWS_BUILD");
    const char* wine = std::getenv("VEXTREL_WINE");
    const char* server = std::getenv("VEXTREL_WINESERVER");
    const char* prefix = std::getenv("VEXTREL_WINE_TEMPLATE");
    if (!build || !wine || !server || !prefix || !std::getenv("DISPLAY")) return std::nullopt;
    return WineSetup{build, wine, server, prefix};
}

#define REQUIRE_WINE(setup)                                                            \
    const std::optional<WineSetup> setup = wineSetup();                                \
    if (!setup) GTEST_SKIP() << "no Wine setup (run through scripts/windows.sh test)"; \
    static_assert(true)

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs `args` to its end with no descriptor of this process but /dev/null for
// its standard ones; its exit status.
int runDetached(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) dup2(devNull, fd);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh prefix of hard links to the template (Wine replaces the files it
// changes), WINEPREFIX naming it while it lives; its server is ended afterwards.
class FreshPrefix {
public:
    FreshPrefix(const WineSetup& setup, const fs::path& where) : setup_(setup), path_(where) {
        ok_ = capture({"cp", "-al", setup.prefixTemplate.string(), path_.string()}).has_value();
        setenv("WINEPREFIX", path_.c_str(), 1);
        // A server that stays, and the prefix's services started, with none of
        // this process's descriptors: a program that Wine starts along with the
        // first one would otherwise hold a pipe of that one's output open.
        runDetached({setup.wineserver, "-p"});
        runDetached({setup.wine, "wineboot"});
    }
    ~FreshPrefix() {
        capture({setup_.wineserver, "-k"});
        unsetenv("WINEPREFIX");
    }
    FreshPrefix(const FreshPrefix&) = delete;
    FreshPrefix& operator=(const FreshPrefix&) = delete;
    bool ready() const { return ok_; }
    // Waits, for at most 30 seconds, until `done` holds: the uninstaller goes on
    // in a copy of itself after the one started has ended.
    bool waitUntil(const std::function<bool()>& done) const {
        for (const auto deadline = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
            if (done()) return true;
        }
        return false;
    }
    // Where a path on drive C: lies in the prefix.
    fs::path onDriveC(std::string windowsPath) const {
        std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
        return path_ / "drive_c" / windowsPath.substr(3);
    }
    const fs::path& path() const { return path_; }

private:
    const WineSetup& setup_;
    fs::path path_;
    bool ok_ = false;
};

// A script that starts a Windows program under Wine, for the helpers that start
// a program by its path.
fs::path wineLauncher(const WineSetup& setup, const ScratchDir& dir, const fs::path& program) {
    const fs::path script = dir.path / ("wine-" + program.stem().string());
    writeWhole(script, "#!/bin/sh\nexec '" + setup.wine + "' '" + program.string() + "' \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

fs::path unpackZip(const WineSetup& setup, const fs::path& into) {
    fs::path zip;
    for (const auto& entry : fs::directory_iterator(setup.build)) {
        if (entry.path().extension() == ".zip") zip = entry.path();
    }
    fs::create_directories(into);
    capture({"sh", "-c", "cd '" + into.string() + "' && cmake -E tar xf '" + zip.string() + "'"});
    for (const auto& entry : fs::directory_iterator(into)) {
        if (entry.is_directory()) return entry.path();
    }
    return {};
}

fs::path installer(const WineSetup& setup) {
    for (const auto& entry : fs::directory_iterator(setup.build)) {
        if (entry.path().extension() == ".exe" &&
            entry.path().stem().string().rfind("Vextrel-", 0) == 0)
            return entry.path();
    }
    return {};
}

// Every file below `folder`, relative to it, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = readWhole(entry.path());
    }
    return files;
}

// The window's pixels as colour indices, where each is one of the palette's.
std::optional<ScreenPixels> indexedPixels(const WindowShot& shot) {
    if (shot.width != screenWidth || shot.height != screenHeight) return std::nullopt;
    ScreenPixels pixels{};
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto colour = std::find(screenPalette.begin(), screenPalette.end(), shot.pixels[i]);
        if (colour == screenPalette.end()) return std::nullopt;
        pixels[i] = uint8_t(colour - screenPalette.begin());
    }
    return pixels;
}

bool showsPicture(const WindowShot& shot, const Picture& picture) {
    const auto pixels = indexedPixels(shot);
    return pixels && std::equal(pixels->begin(), pixels->end(), picture.pixels.begin());
}

// The link's target and working folder, from the parts of a shell link file
// that locate them: the link info's local base path and the string data.
struct ShellLink {
    std::string target;
    std::string workingFolder;
};

std::optional<ShellLink> readShellLink(const std::string& bytes) {
    const auto little = [&](size_t at, int count) {
        uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes.at(at + size_t(i)));
        return value;
    };
    constexpr uint32_t hasIdList = 1, hasLinkInfo = 2, hasName = 4, hasRelativePath = 8,
                       hasWorkingFolder = 16, isUnicode = 128;
    if (bytes.size() < 0x4C || little(0, 4) != 0x4C) return std::nullopt;
    const uint32_t flags = little(0x14, 4);
    size_t at = 0x4C;
    if (flags & hasIdList) at += 2 + little(at, 2);
    ShellLink link;
    if (flags & hasLinkInfo) {
        const size_t base = at + little(at + 16, 4);
        link.target = bytes.substr(base, bytes.find('\0', base) - base);
        at += little(at, 4);
    }
    const auto readString = [&] {
        const size_t count = little(at, 2);
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            text += (flags & isUnicode) ? char(little(at + 2 + 2 * i, 2)) : bytes.at(at + 2 + i);
        }
        at += 2 + count * ((flags & isUnicode) ? 2 : 1);
        return text;
    };
    if (flags & hasName) readString();
    if (flags & hasRelativePath) readString();
    if (flags & hasWorkingFolder) link.workingFolder = readString();
    return link;
}

std::vector<std::string> shownLines(const WindowShot& shot) {
    const auto pixels = indexedPixels(shot);
    return pixels ? readBackText(*pixels) : std::vector<std::string>{};
}

std::function<bool(const WindowShot&)> shows(const std::string& text) {
    return [=](const WindowShot& shot) {
        for (const std::string& line : shownLines(shot))
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
}

// The categories of every phrase file in `library`, upper-cased as the board
// shows them: what follows the last comma of a line.
std::set<std::string> categoriesOf(const fs::path& library) {
    std::set<std::string> categories;
    for (const auto& entry : fs::directory_iterator(library)) {
        std::istringstream lines(readWhole(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            const size_t comma = line.rfind(',');
            if (comma == std::string::npos) continue;
            std::string category = line.substr(comma + 1);
            category.erase(category.find_last_not_of(" \r") + 1);
            for (char& c : category) c = char(std::toupper(static_cast<unsigned char>(c)));
            categories.insert(category);
        }
    }
    return categories;
}

// A library of one phrase, so that the window program, which seeds its random
// source from the clock, draws the same puzzle as the runner.
void writeOnePhraseLibrary(const fs::path& folder) {
    writeWhole(folder / "vextrel.ini", "p.txt\r\n");
    writeWhole(folder / "p.txt", "first\r\nAB,LETTERS\r\n");
}

}  // namespace

// A whole game on the bundled library, in a folder whose name is not ASCII: the
// Windows runner writes exactly the Linux runner's pictures, text, log and sound.
TEST(Wine, RunnerMatchesTheLinuxRunnerOnAWholeGame) {
    REQUIRE_WINE(setup);
    ScratchDir linux, windows;
    FreshPrefix prefix(*setup, windows.path / "prefix");
    ASSERT_TRUE(prefix.ready());
    const fs::path library = windows.path / "Bibliothèque";
    fs::copy(fs::path(VEXTREL_SOURCE_DIR) / "data", library);
    const std::string keys =
        "x1Ann{enter}{shot board}abcdefghijklmnopqrstuvwxyz{shot end}{wait 20}n{enter}";
    const auto argsFor = [&](const ScratchDir& dir, const fs::path& folder) {
        return std::vector<std::string>{"--clock", "12:34:56", "--wav",
                                        (dir.path / "sound.wav").string(), folder.string()};
    };
    const HeadlessRun expected =
        runHeadless(linux, keys, argsFor(linux, fs::path(VEXTREL_SOURCE_DIR) / "data"));
    const fs::path runner = unpackZip(*setup, windows.path / "zip") / "vextrel-headless.exe";
    const HeadlessRun got = runHeadless(windows, keys, argsFor(windows, library),
                                        {.program = wineLauncher(*setup, windows, runner)});
    ASSERT_EQ(expected.status, 0) << expected.errors;
    EXPECT_EQ(got.status, expected.status) << got.errors;
    EXPECT_FALSE(expected.eventsOf("sound").empty() && expected.eventsOf("tone").empty());
    const auto expectedFiles = filesBelow(expected.outDir), gotFiles = filesBelow(got.outDir);
    ASSERT_EQ(expectedFiles.size(), 6u);
    for (const auto& [name, bytes] : expectedFiles) {
        EXPECT_TRUE(gotFiles.count(name) && gotFiles.at(name) == bytes) << "file=" << name;
    }
    EXPECT_EQ(gotFiles.size(), expectedFiles.size());
    for (const char* name : {"log.jsonl", "sound.wav"}) {
        const std::string bytes = readWhole(linux.path / name);
        EXPECT_FALSE(bytes.empty()) << "file=" << name;
        EXPECT_TRUE(bytes == readWhole(windows.path / name)) << "file=" << name;
    }
}

// The game from the unpacked ZIP plays a round, on a FOLDER whose name is not
// ASCII, whose every screen is the runner's; each key is typed once the screen before it is shown,
// as the game drops keys typed ahead of a question.
TEST(Wine, WindowProgramFromTheZipPlaysARoundLikeTheRunner) {
    REQUIRE_WINE(setup);
    ScratchDir dir;
    FreshPrefix prefix(*setup, dir.path / "prefix");
    ASSERT_TRUE(prefix.ready());
    const fs::path game = unpackZip(*setup, dir.path / "zip") / "vextrel.exe";
    // Given as FOLDER, with a name that is not ASCII.
    const fs::path library = dir.path / "Bibliothèque";
    writeOnePhraseLibrary(library);

    struct Step {
        const char* shot;  // the runner's screen before the keys
        std::vector<std::string> keys;
    };
    const std::vector<Step> steps = {{"players", {"1"}}, {"name", {"A", "n", "n", "Return"}},
                                     {"board", {"x"}},   {"miss", {"a"}},
                                     {"hit", {"b"}},     {"again", {"n", "Return"}}};
    ScratchDir expected;
    writeOnePhraseLibrary(expected.path);
    const HeadlessRun runner =
        runHeadless(expected,
                    "x{wait 1}{shot players}1{shot name}Ann{enter}{shot board}x{wait 2}{shot miss}a"
                    "{wait 2}{shot hit}b{wait 20}{shot again}n{enter}");
    ASSERT_EQ(runner.status, 0) << runner.errors;

    const fs::path sound = dir.path / "sound.raw";
    const WindowProgram program = startWindowProgram(
        wineLauncher(*setup, dir, game),
        {.folder = dir.path,
         .audioDriver = "disk",
         .args = {"--scale", "1", library.string()},
         .environment = {{"SDL_VIDEODRIVER", "windows"}, {"SDL_DISKAUDIOFILE", sound.string()}}});
    ASSERT_FALSE(program.window.empty());
    ASSERT_TRUE(waitUntilShown(program, titleAnimationRuns));
    ASSERT_TRUE(typeKeys({"x"}));
    for (const Step& step : steps) {
        const Picture picture = runner.picture(step.shot);
        EXPECT_TRUE(waitUntilShown(
            program, [&](const WindowShot& shot) { return showsPicture(shot, picture); }))
            << "screen=" << step.shot;
        ASSERT_TRUE(typeKeys(step.keys)) << "screen=" << step.shot;
    }
    EXPECT_EQ(exitStatus(program), std::optional<int>(0));
    EXPECT_GT(fs::file_size(sound), 0u);
}

// Installed silently: the programs, the bundled library, a Start menu link and
// an uninstall entry; the game started as the link starts it plays the installed
// library; the uninstaller leaves nothing of it.
TEST(Wine, InstallerInstallsAStartMenuLinkAndUninstallsCleanly) {
    REQUIRE_WINE(setup);
    ScratchDir dir;
    FreshPrefix prefix(*setup, dir.path / "prefix");
    ASSERT_TRUE(prefix.ready());
    const fs::path setupProgram = installer(*setup);
    ASSERT_FALSE(setupProgram.empty());
    // Wine's exit status says nothing here; the files do.
    runDetached({setup->wine, setupProgram.string(), "/S"});
    const fs::path folder = prefix.onDriveC("C:\\Program Files\\Vextrel");
    for (const char* file :
         {"vextrel.exe", "vextrel-check.exe", "vextrel-headless.exe", "Uninstall.exe", "README.txt",
          "LICENSE.txt", "library/vextrel.ini", "library/animals.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << "file=" << file;
    }
    const fs::path links =
        prefix.path() / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vextrel";
    const auto link = readShellLink(readWhole(links / "Vextrel.lnk"));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->target, "C:\\Program Files\\Vextrel\\vextrel.exe");
    // Windows' own registry tool, as the registry's files are written only later.
    const std::vector<std::string> queryUninstallEntry = {
        setup->wine, "reg", "query",
        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vextrel"};
    EXPECT_EQ(runDetached(queryUninstallEntry), 0);

    // The link's target in the link's working folder: the lookup passes over an
    // empty %APPDATA%\Vextrel to the bundled library beside the program.
    {
        const WindowProgram program =
            startWindowProgram(wineLauncher(*setup, dir, prefix.onDriveC(link->target)),
                               {.folder = prefix.onDriveC(link->workingFolder),
                                .environment = {{"SDL_VIDEODRIVER", "windows"}}});
        ASSERT_FALSE(program.window.empty());
        ASSERT_TRUE(waitUntilShown(program, titleAnimationRuns));
        ASSERT_TRUE(typeKeys({"x"}));
        ASSERT_TRUE(waitUntilShown(program, shows("How many players:")));
        ASSERT_TRUE(typeKeys({"1"}));
        ASSERT_TRUE(waitUntilShown(program, shows("Name of player 1:")));
        ASSERT_TRUE(typeKeys({"A", "Return"}));
        std::string category;
        EXPECT_TRUE(waitUntilShown(program, [&](const WindowShot& shot) {
            const auto lines = shownLines(shot);
            if (lines.size() < 28 || textAt(lines, 28, 1, 11) != "Catergory: ") return false;
            // The gallows stand further along the row.
            category = textAt(lines, 28, 12, 69);
            category.erase(category.find("  "));
            return true;
        }));
        EXPECT_TRUE(categoriesOf(folder / "library").count(category)) << "category=" << category;
        ASSERT_TRUE(typeKeys({"Escape"}));
        EXPECT_EQ(exitStatus(program), std::optional<int>(0));
    }

    runDetached({setup->wine, (folder / "Uninstall.exe").string(), "/S"});
    EXPECT_TRUE(prefix.waitUntil([&] {
        return !fs::exists(folder) && !fs::exists(links) && runDetached(queryUninstallEntry) != 0;
    })) << "folder="
        << fs::exists(folder) << " links=" << fs::exists(links);
}

// Every program in the ZIP needs only DLLs that come with Windows: nothing left
// to copy beside it, which Wine, with DLLs of its own, would hide.
TEST(Wine, ProgramsImportOnlyWindowsOwnDlls) {
    REQUIRE_WINE(setup);
    ScratchDir dir;
    const fs::path unpacked = unpackZip(*setup, dir.path);
    const std::set<std::string> windowsOwn = {
        "ADVAPI32.dll", "GDI32.dll",    "IMM32.dll",   "KERNEL32.dll", "msvcrt.dll",  "ole32.dll",
        "OLEAUT32.dll", "SETUPAPI.dll", "SHELL32.dll", "USER32.dll",   "VERSION.dll", "WINMM.dll"};
    for (const char* program : {"vextrel.exe", "vextrel-check.exe", "vextrel-headless.exe"}) {
        const auto dump =
            capture({"x86_64-w64-mingw32-objdump", "-p", (unpacked / program).string()});
        ASSERT_TRUE(dump.has_value()) << "program=" << program;
        std::istringstream lines(*dump);
        int imports = 0;
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("DLL Name: ");
            if (at == std::string::npos) continue;
            ++imports;
            const std::string dll = line.substr(at + 10);
            EXPECT_TRUE(windowsOwn.count(dll)) << "program=" << program << " dll=" << dll;
        }
        EXPECT_GT(imports, 0) << "program=" << program;
    }
}

namespace {

struct Finished {
    int status = -1;
    std::string out;
};

// Runs `command` in `folder`, stdout kept, stderr dropped (Wine's own notes go
// there), with Windows' CR LF line ends read as LF.
Finished runIn(const fs::path& folder, const std::vector<std::string>& command) {
    std::string line = "cd '" + folder.string() + "' &&";
    for (const std::string& word : command) line += " '" + word + "'";
    const auto out = capture({"sh", "-c", line + " 2>/dev/null; echo \"status=$?\""});
    Finished finished;
    if (!out) return finished;
    const size_t at = out->rfind("status=");
    finished.status = std::stoi(out->substr(at + 7));
    for (const char c : out->substr(0, at))
        if (c != '\r') finished.out += c;
    return finished;
}

}  // namespace

// The checker says and mends what the Linux checker does, on a file system that
// ignores case: the index names "P.TXT" for "p.txt", whose lines end in LF alone,
// beside a temporary left by a killed --fix.
// A file Windows marks read-only is left as it is.
TEST(Wine, CheckerFindsAndMendsAsOnLinux) {
    REQUIRE_WINE(setup);
    ScratchDir dir;
    FreshPrefix prefix(*setup, dir.path / "prefix");
    ASSERT_TRUE(prefix.ready());
    const std::string checker =
        (unpackZip(*setup, dir.path / "zip") / "vextrel-check.exe").string();
    const std::string phrases = "first\nAB,LETTERS\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"."}, std::vector<std::string>{"--fix", "."}}) {
        const std::string name = "case=" + args.front();
        const fs::path linux = dir.path / "linux", windows = dir.path / "windows";
        for (const fs::path& folder : {linux, windows}) {
            fs::remove_all(folder);
            writeWhole(folder / "vextrel.ini", "P.TXT\r\n");
            writeWhole(folder / "p.txt", phrases);
            // What a --fix that was killed leaves.
            writeWhole(folder / ".vextrel-fix-ab12CD", phrases);
        }
        // The Linux checker is built beside the Linux runner.
        std::vector<std::string> native = {
            (fs::path(VEXTREL_HEADLESS).parent_path() / "vextrel-check").string()};
        native.insert(native.end(), args.begin(), args.end());
        std::vector<std::string> underWine = {setup->wine, checker};
        underWine.insert(underWine.end(), args.begin(), args.end());
        const Finished expected = runIn(linux, native), got = runIn(windows, underWine);
        EXPECT_NE(expected.out.find("differs only in case"), std::string::npos) << name;
        EXPECT_NE(expected.out.find(".vextrel-fix-ab12CD"), std::string::npos) << name;
        EXPECT_EQ(got.status, expected.status) << name;
        EXPECT_EQ(got.out, expected.out) << name;
        EXPECT_EQ(filesBelow(windows), filesBelow(linux)) << name;
    }

    const fs::path locked = dir.path / "locked";
    writeWhole(locked / "vextrel.ini", "p.txt\r\n");
    writeWhole(locked / "p.txt", phrases);
    fs::permissions(locked / "p.txt", fs::perms::owner_read | fs::perms::group_read);
    const Finished refused = runIn(locked, {setup->wine, checker, "--fix", "."});
    EXPECT_NE(refused.out.find("p.txt: not changed: the file is read-only"), std::string::npos)
        << refused.out;
    EXPECT_EQ(readWhole(locked / "p.txt"), phrases);
    EXPECT_EQ(filesBelow(locked).size(), 2u);
}

// The window program, though it opens no console of its own, answers --help and
// a bad option on the output it was given.
TEST(Wine, WindowProgramHelpAndUsageErrorsReachItsOutput) {
    REQUIRE_WINE(setup);
    ScratchDir dir;
    FreshPrefix prefix(*setup, dir.path / "prefix");
    ASSERT_TRUE(prefix.ready());
    const std::string game = (unpackZip(*setup, dir.path / "zip") / "vextrel.exe").string();
    const Finished help = runIn(dir.path, {setup->wine, game, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: vextrel [OPTION]... [FOLDER]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("%APPDATA%\\Vextrel"), std::string::npos) << help.out;
    const Finished version = runIn(dir.path, {setup->wine, game, "-V"});
    EXPECT_EQ(version.out, "vextrel " VEXTREL_VERSION "\n");
    const auto bad =
        capture({"sh", "-c", "'" + setup->wine + "' '" + game + "' --bogus 2>&1; echo status=$?"});
    ASSERT_TRUE(bad.has_value());
    EXPECT_NE(bad->find("vextrel: unknown option --bogus"), std::string::npos) << *bad;
    EXPECT_NE(bad->find("status=2"), std::string::npos) << *bad;
}
