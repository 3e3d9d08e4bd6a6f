// Where the launchers play: FOLDER, or with --find-library the phrase library of
// the current folder, the player's own, the bundled one beside the program or in
// its source tree, then the data folders; shown through the runner, which shares
// the window program's choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

// A single-player game up to the board, then Esc.
const std::string toTheBoard = "x1Ann{enter}{esc}";

std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}

// The category the board showed, or nothing when no round started.
std::optional<std::string> categoryShown(const HeadlessRun& run) {
    for (const LogEvent& e : run.eventsOf("print")) {
        if (e.numbers.at("row") == 28 && e.numbers.at("col") == 12) return e.strings.at("text");
    }
    return std::nullopt;
}

// Every place a library can be, below one scratch folder. The runner's copy
// stands in an install prefix beside its bundled library; a second prefix only
// holds a link to that copy.
struct Places {
    const ScratchDir root;
    const fs::path work = root.path / "work";
    const fs::path home = root.path / "home";
    const fs::path dataHome = root.path / "data-home";
    const fs::path prefix = root.path / "prefix";
    const fs::path linkedPrefix = root.path / "linked";
    const fs::path given = root.path / "given";
    const fs::path dataDirs1 = root.path / "dirs1";
    const fs::path dataDirs2 = root.path / "dirs2";
    const fs::path copiedRunner = prefix / VEXTREL_INSTALL_BINDIR / "vextrel-headless";
    const fs::path linkedRunner = linkedPrefix / VEXTREL_INSTALL_BINDIR / "vextrel-headless";

    Places() {
        for (const fs::path& folder : {work, home, dataHome, given, dataDirs1, dataDirs2}) {
            fs::create_directories(folder);
        }
        fs::create_directories(copiedRunner.parent_path());
        fs::copy_file(VEXTREL_HEADLESS, copiedRunner);
        fs::create_directories(linkedRunner.parent_path());
        fs::create_symlink(copiedRunner, linkedRunner);
    }

    // The folder each label stands for, and the name its index file has there.
    std::pair<fs::path, std::string> folderOf(const std::string& label) const {
        const std::map<std::string, fs::path> folders = {
            {"work", work},
            {"WORK", work},
            {"home", home / ".local/share/vextrel"},
            {"data-home", dataHome / "vextrel"},
            {"prefix", prefix / VEXTREL_INSTALL_DATADIR / "vextrel"},
            {"linked", linkedPrefix / VEXTREL_INSTALL_DATADIR / "vextrel"},
            {"given", given},
            {"dirs1", dataDirs1 / "vextrel"},
            {"dirs2", dataDirs2 / "vextrel"},
        };
        return {folders.at(label), label == "WORK" ? "VEXTREL.INI" : "vextrel.ini"};
    }

    // A library whose one category names its place.
    void holdLibrary(const std::string& label) const {
        const auto [folder, indexName] = folderOf(label);
        fs::create_directories(folder);
        std::ofstream(folder / indexName, std::ios::binary) << "p.txt\r\n";
        std::ofstream(folder / "p.txt", std::ios::binary) << "fixture\r\nAB,AT " << label << "\r\n";
    }
};

// Every category of the bundled library, upper-cased.
std::set<std::string> bundledCategories() {
    std::set<std::string> categories;
    for (const fs::directory_entry& entry : fs::directory_iterator(VEXTREL_SOURCE_DIR "/data")) {
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string line; std::getline(in, line, '\n');) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t comma = line.rfind(',');
            if (comma != std::string::npos) categories.insert(upperCased(line.substr(comma + 1)));
        }
    }
    return categories;
}

}  // namespace

TEST(LibraryLookup, TheRunnerPlaysWhereTheLauncherChooses) {
    struct Case {
        const char* what;
        std::vector<std::string> libraries;  // the places that hold one
        std::string runner;                  // "copy", "link" or "built"
        std::vector<std::string> args;       // "GIVEN" stands for the given folder
        bool dataHomeSet;
        std::string played;  // the place played; "bundled" for the source tree's, "" for none
    };
    const std::vector<std::string> everywhere = {"work",   "home",  "data-home", "prefix",
                                                 "linked", "given", "dirs1",     "dirs2"};
    const std::vector<Case> cases = {
        {"FOLDER before every other place",
         everywhere,
         "copy",
         {"--find-library", "GIVEN"},
         true,
         "given"},
        {"FOLDER without --find-library", everywhere, "copy", {"GIVEN"}, true, "given"},
        {"the current folder's vextrel.ini", everywhere, "copy", {"--find-library"}, true, "work"},
        {"the current folder's VEXTREL.INI",
         {"WORK", "home", "data-home", "prefix", "dirs1"},
         "copy",
         {"--find-library"},
         true,
         "WORK"},
        {"$XDG_DATA_HOME/vextrel",
         {"home", "data-home", "prefix", "dirs1"},
         "copy",
         {"--find-library"},
         true,
         "data-home"},
        {"~/.local/share/vextrel without $XDG_DATA_HOME",
         {"home", "data-home", "prefix", "dirs1"},
         "copy",
         {"--find-library"},
         false,
         "home"},
        {"not ~/.local/share/vextrel when $XDG_DATA_HOME is set",
         {"home", "prefix", "dirs1"},
         "copy",
         {"--find-library"},
         true,
         "prefix"},
        {"beside the program", {"prefix", "dirs1"}, "copy", {"--find-library"}, true, "prefix"},
        {"beside the program that a link leads to",
         {"prefix", "linked", "dirs1"},
         "link",
         {"--find-library"},
         true,
         "prefix"},
        {"the build tree's source", {"dirs1"}, "built", {"--find-library"}, true, "bundled"},
        {"the first of $XDG_DATA_DIRS",
         {"dirs1", "dirs2"},
         "copy",
         {"--find-library"},
         true,
         "dirs1"},
        {"a later one of $XDG_DATA_DIRS", {"dirs2"}, "copy", {"--find-library"}, true, "dirs2"},
        {"nowhere", {}, "copy", {"--find-library"}, true, ""},
        {"the current folder alone without --find-library",
         {"home", "data-home", "prefix", "dirs1"},
         "copy",
         {},
         true,
         ""},
    };
    const std::set<std::string> bundled = bundledCategories();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places places;
        for (const std::string& label : c.libraries) places.holdLibrary(label);
        std::vector<std::string> args = c.args;
        for (std::string& arg : args) {
            if (arg == "GIVEN") arg = places.given.string();
        }
        RunnerStart start;
        start.program = c.runner == "copy"   ? places.copiedRunner
                        : c.runner == "link" ? places.linkedRunner
                                             : fs::path();
        start.folder = places.work;
        start.environment = {
            {"HOME", places.home.string()},
            {"XDG_DATA_HOME",
             c.dataHomeSet ? std::optional(places.dataHome.string()) : std::nullopt},
            // A relative folder does not count; the system's own folders stay out.
            {"XDG_DATA_DIRS", places.dataDirs1.string() + ":dirs2:" + places.dataDirs2.string()},
        };

        const HeadlessRun run = runHeadless(places.root, toTheBoard, args, start);
        const std::optional<std::string> category = categoryShown(run);
        if (c.played.empty()) {
            EXPECT_EQ(run.status, 4) << run.errors;
            ASSERT_EQ(run.eventsOf("fatal").size(), 1u);
            EXPECT_EQ(run.eventsOf("fatal")[0].strings.at("message"), "File not found");
        } else if (c.played == "bundled") {
            EXPECT_EQ(run.status, 0) << run.errors;
            ASSERT_TRUE(category.has_value());
            EXPECT_TRUE(bundled.count(*category)) << *category;
        } else {
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(category, "AT " + upperCased(c.played));
        }
        const bool lookedInVain = c.played.empty() && !c.args.empty();
        EXPECT_EQ(run.errors.find("no phrase library") != std::string::npos, lookedInVain)
            << run.errors;
    }
}

// The one line on stderr when no library is found names every place looked at,
// in order, and the current folder is played.
TEST(LibraryLookup, NothingFoundSaysWhereItLookedInOneLine) {
    Places places;
    RunnerStart start{
        places.copiedRunner,
        places.work,
        {{"HOME", places.home.string()},
         {"XDG_DATA_HOME", std::nullopt},
         {"XDG_DATA_DIRS", places.dataDirs1.string() + "::" + places.dataDirs2.string()}}};
    const HeadlessRun run = runHeadless(places.root, toTheBoard, {"--find-library"}, start);
    const std::string expected =
        "vextrel-headless: no phrase library (vextrel.ini) found in " + places.work.string() +
        ", " + places.folderOf("home").first.string() + ", " +
        places.folderOf("prefix").first.string() + ", " + places.folderOf("dirs1").first.string() +
        ", " + places.folderOf("dirs2").first.string() + "; playing the current folder\n";
    EXPECT_EQ(run.errors, expected);
    EXPECT_EQ(run.status, 4);
}

// The shots, log and WAV named relative to where the runner was started stay
// there, whichever folder it plays in.
TEST(LibraryLookup, RelativeOutputPathsStayWhereTheRunnerStarted) {
    Places places;
    places.holdLibrary("given");
    RunnerStart start{{}, places.work, {}};
    const HeadlessRun run =
        runHeadless(places.root, "x1Ann{enter}{shot board}{esc}",
                    {"--out", "shots", "--wav", "sound.wav", places.given.string()}, start);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(fs::exists(places.work / "shots/board.png"));
    EXPECT_TRUE(fs::exists(places.work / "sound.wav"));
    EXPECT_FALSE(fs::exists(places.given / "shots"));
    EXPECT_FALSE(fs::exists(places.given / "sound.wav"));
}

TEST(LibraryLookup, AFolderThatIsNoFolderIsRefused) {
    Places places;
    std::ofstream(places.work / "file") << "x";
    struct Case {
        std::string folder;
        std::vector<std::string> more;
        std::string message;
    };
    const Case cases[] = {
        {"missing", {}, "vextrel-headless: not a folder: missing\n"},
        {"file", {"--find-library"}, "vextrel-headless: not a folder: file\n"},
        {"given", {"work"}, "vextrel-headless: one FOLDER at most, not \"work\" too\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {c.folder};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const HeadlessRun run = runHeadless(places.root, toTheBoard, args, {{}, places.work, {}});
        EXPECT_EQ(run.status, 2) << "case=" << c.folder;
        EXPECT_EQ(run.errors.substr(0, run.errors.find('\n') + 1), c.message)
            << "case=" << c.folder;
        EXPECT_TRUE(run.events.empty()) << "case=" << c.folder;
    }
}
