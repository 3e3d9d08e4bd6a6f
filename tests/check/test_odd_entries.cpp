// vextrel-check on odd entries (beside the hostile libraries of test_hostile.cpp):
// entries that are no files, names that would drive the terminal, paths past the
// system's limits, a file too large to read whole. Each gets its lines and status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "check_run.h"
#include "library/library_files.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

const std::string words = "Words\r\nSUN,WEATHER\r\n";
const std::string leftAlone =
    "\": the game reads it there, but vextrel-check --fix leaves it alone";

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch folder with the library in lib/.
struct Library {
    Library() { fs::create_directories(lib()); }
    fs::path lib() const { return dir.path / "lib"; }
    void write(const std::string& name, const std::string& bytes) const {
        dir.write("lib/" + name, bytes);
    }
    ScratchDir dir;
};

struct OddCase {
    const char* name;
    std::function<void(const Library&)> build;
    std::function<std::vector<std::string>(const Library&)> lines;
    int status;
};

const std::vector<OddCase>& oddCases() {
    static const std::vector<OddCase> cases = {
        {"a device by its path, a loop, a link to nothing, a file as a folder",
         [](const Library& h) {
             h.write("vextrel.ini",
                     "a.txt\r\n/dev/zero\r\nloop.txt\r\ngone.txt\r\na.txt\\b.txt\r\n");
             h.write("a.txt", words);
             fs::create_symlink("loop.txt", h.lib() / "loop.txt");
             fs::create_symlink("nowhere.txt", h.lib() / "gone.txt");
         },
         [](const Library&) {
             return std::vector<std::string>{
                 "vextrel.ini:2:1: error: File not found: \"/dev/zero\" is a character device, "
                 "not a phrase file",
                 "vextrel.ini:3:1: error: File not found: \"loop.txt\" is a symbolic link that "
                 "leads round in a loop, not a phrase file",
                 "vextrel.ini:4:1: error: File not found: \"gone.txt\" is a symbolic link to "
                 "\"nowhere.txt\" (nothing is there), not a phrase file",
                 "vextrel.ini:5:1: error: Path not found: the folder \"a.txt\" in the name "
                 "\"a.txt\\b.txt\" is a file, not a folder"};
         },
         1},
        {"a name longer than a file system takes",
         [](const Library& h) { h.write("vextrel.ini", std::string(300, 'n') + "\r\n"); },
         [](const Library&) {
             return std::vector<std::string>{"vextrel.ini:1:1: error: File not found: \"" +
                                             std::string(300, 'n') +
                                             "\" cannot be looked up: a name in it has 300 "
                                             "bytes, more than the 255 a file system takes"};
         },
         1},
        // ESC ] 0 ; ... BEL sets a terminal's title, ESC [ 2 J clears it, U+009B
        // (C2 9B) is the one-character form of ESC [, DEL is a control too; the
        // letter e-acute (C3 A9) is a character and stays.
        {"terminal controls in a file's name",
         [](const Library& h) {
             const std::string name =
                 "\x1b]0;T\x07\x1b[2J\xc2\x9b"
                 "1m\x7f \xc3\xa9.txt";
             h.write("vextrel.ini", name + "\r\n");
             h.write(name, "T\r\nA,B\r\nC\r\n");
         },
         [](const Library&) {
             // Each control byte shows as its code page 437 glyph: 1B as U+2190, 07 as
             // U+2022, C2 as U+252C, 9B as U+00A2, 7F as U+2302.
             const std::string shown =
                 "\u2190]0;T\u2022\u2190[2J\u252c\u00a2"
                 "1m\u2302 \u00e9.txt";
             return std::vector<std::string>{
                 shown +
                     ":3:1: error: Input past end of file: line 3 holds the phrase \"C\" "
                     "without a comma and category; write a comma and its category behind it",
                 shown + ":4:1: note: the game stops reading here"};
         },
         1},
    };
    return cases;
}

}  // namespace

TEST(LibraryCheckOddEntries, EachGetsItsLinesAndStatus) {
    for (const OddCase& c : oddCases()) {
        Library h;
        c.build(h);
        const CheckRun run = runCheck(h.lib(), {"."});
        EXPECT_EQ(run.status, c.status) << "case=" << c.name << " " << run.errors;
        EXPECT_EQ(run.findings, c.lines(h)) << "case=" << c.name;
        std::string printed;
        for (const std::string& line : run.findings) printed += line;
        EXPECT_EQ(printed.find_first_of("\x1b\x07"), std::string::npos) << "case=" << c.name;
    }
}

// --fix names a file as the check does: its control bytes as glyphs.
TEST(LibraryCheckOddEntries, FixShowsControlBytesInNamesAsGlyphs) {
    Library h;
    const std::string name = "\x1b]0;T\x07 x.txt";
    h.write("vextrel.ini", name + "\r\n");
    h.write(name, "T\nA\n");  // LF line ends and no category: left alone, with a reason
    const CheckRun run = runCheck(h.lib(), {"--fix", "."});
    ASSERT_FALSE(run.findings.empty());
    EXPECT_EQ(run.findings[0].rfind("\u2190]0;T\u2022 x.txt: not changed: ", 0), 0u)
        << run.findings[0];
    std::string printed;
    for (const std::string& line : run.findings) printed += line;
    EXPECT_EQ(printed.find_first_of("\x1b\x07"), std::string::npos) << printed;
}

// A path past PATH_MAX that exists: the game cannot look it up ("Path not
// found"), and the checker says why rather than that the folder is missing.
TEST(LibraryCheckOddEntries, APathPastTheSystemsLimitIsNamedSo) {
    Library h;
    const std::string part(200, 'd');
    std::string name;
    // Each folder made from the one before, as no single path may name the deepest.
    int folder = open(h.lib().c_str(), O_DIRECTORY);
    ASSERT_GE(folder, 0);
    for (int depth = 0; depth < 22; ++depth) {
        ASSERT_EQ(mkdirat(folder, part.c_str(), 0755), 0);
        const int inner = openat(folder, part.c_str(), O_DIRECTORY);
        close(folder);
        folder = inner;
        name += part + "\\";
    }
    close(folder);
    h.write("vextrel.ini", name + "a.txt\r\n");
    const CheckRun run = runCheck(h.lib(), {"."});
    // The tree is too deep for a plain recursive removal.
    EXPECT_EQ(std::system(("rm -rf " + h.lib().string() + "/" + part).c_str()), 0);
    EXPECT_EQ(run.status, 1) << run.errors;
    ASSERT_EQ(run.findings.size(), 1u);
    EXPECT_EQ(run.findings[0].rfind("vextrel.ini:1:1: error: Path not found: \"" + name, 0), 0u)
        << run.findings[0];
    EXPECT_NE(run.findings[0].find("cannot be looked up: its path has "), std::string::npos)
        << run.findings[0];
    EXPECT_NE(run.findings[0].find(" bytes, more than the 4096 the system takes"),
              std::string::npos)
        << run.findings[0];
}

// A 1 GiB file (sparse, all NULs) named 2000 times, read under a 300 MB
// address-space limit: the game and the checker read 16 MiB of it at a time and
// 64 MiB in all, and stop as the game does on what they read, rather than
// running out of memory.
TEST(LibraryCheckOddEntries, AGigabyteFileIsReadWithinABoundOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit allows";
#endif
    Library h;
    // Named again and again, the file would be read again and again, but for the
    // bound on what one load reads.
    std::string index;
    for (int k = 0; k < 2000; ++k) index += "a.txt\r\n";
    h.write("vextrel.ini", index);
    h.write("a.txt", "");
    fs::resize_file(h.lib() / "a.txt", size_t(1) << 30);
    const std::string limit = "ulimit -v 300000 && cd " + h.lib().string() + " && ";
    const fs::path out = h.dir.path / "out.txt";
    const int check = std::system((limit + VEXTREL_CHECK + " . >" + out.string()).c_str());
    EXPECT_EQ(WEXITSTATUS(check), 1);
    const std::string checked = contents(out);
    const std::string cut = "a.txt:1:" + std::to_string(libraryFileByteLimit + 1) + ": ";
    EXPECT_NE(checked.find(cut + "error: Input past end of file: "), std::string::npos)
        << checked.substr(0, 2000);
    EXPECT_NE(checked.find(cut + "warning: the game reads only the first 16 MiB of a file"),
              std::string::npos)
        << checked.substr(0, 2000);
    EXPECT_NE(checked.find("warning: the game reads at most 64 MiB from all the files of one "
                           "load, far more than 2000 pairs need, and stops reading here"),
              std::string::npos)
        << checked.substr(0, 2000);

    h.dir.write("keys", "x1{enter}k");
    const int game =
        std::system((limit + VEXTREL_HEADLESS + " --keys " + (h.dir.path / "keys").string() +
                     " --out " + h.dir.path.string() + " --log " + out.string() + " 2>&1")
                        .c_str());
    EXPECT_EQ(WEXITSTATUS(game), 4);
    EXPECT_NE(contents(out).find("\"message\":\"Input past end of file\""), std::string::npos);
}
