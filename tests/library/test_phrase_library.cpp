// Loading the phrase library from files in a scratch folder, its errors, and the
// draw of a puzzle.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/library_files.h"
#include "library/phrase_library.h"
#include "platform/backend.h"
#include "platform/services.h"
#include "support/headless_run.h"
#include "support/test_backend.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// A fresh scratch folder holding `files`, on a fresh test backend; the working
// folder stays where it is, as the library reads the folder it is given.
struct InScratchFolder {
    // Names may contain folders, such as "sub/a.txt", and files are written in list order. The
    // backend member refers to the fresh test backend, through which tests see what a load
    // reports.
    explicit InScratchFolder(const Files& files) : backend(freshTestBackend()) {
        for (const auto& [name, bytes] : files) dir.write(name, bytes);
    }
    const fs::path& path() const { return dir.path; }
    // Every file under the folder with its bytes.
    std::map<std::string, std::string> contents() const {
        // Keyed by path relative to the folder, so two snapshots are equal exactly when the same
        // files hold the same bytes. Folders as such leave no entry.
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            found[entry.path().lexically_relative(dir.path).string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return found;
    }
    ScratchDir dir;
    TestBackend& backend;
};

// A phrase file: a title line, then `count` pairs "<prefix>k,<prefix>k category".
std::string pairFile(int count, const std::string& prefix = "P") {
    // The title is the item the loader takes before the pairs. pairFile(2) gives "Title line",
    // "P1,P1 category" and "P2,P2 category". As each category repeats its phrase, a test can tell
    // from the two alone whether they still belong together.
    std::string bytes = "Title line\r\n";
    for (int k = 1; k <= count; ++k) {
        bytes += prefix + std::to_string(k) + "," + prefix + std::to_string(k) + " category\r\n";
    }
    return bytes;
}

struct ErrorCase {
    const char* name;
    Files files;
    const char* message;
    const char* place;  // FILE:LINE:COLUMN of the report, or FILE alone
};

std::string shownPlace(const std::optional<FilePlace>& place) {
    if (!place) return "(no place)";
    if (place->line == 0) return place->file;
    return place->file + ":" + std::to_string(place->line) + ":" + std::to_string(place->column);
}

// Each error names the place: where reading stopped, or the index entry that
// names a file that cannot be opened.
TEST(PhraseLibraryLoad, FileErrorsGiveTheirMessageAndPlace) {
    const std::string good = pairFile(2);
    const std::vector<ErrorCase> cases = {
        {"no index", {}, "File not found", "vextrel.ini"},
        {"index names a missing file",
         {{"vextrel.ini", "a.txt\r\n"}},
         "File not found",
         "vextrel.ini:1:1"},
        {"index names a folder",
         {{"vextrel.ini", "sub\r\n"}, {"sub/a.txt", good}},
         "File not found",
         "vextrel.ini:1:1"},
        {"later name missing",
         {{"vextrel.ini", "a.txt\r\nb.txt\r\n"}, {"a.txt", good}},
         "File not found",
         "vextrel.ini:2:1"},
        {"missing folder, backslash",
         {{"vextrel.ini", "nowhere\\a.txt\r\n"}},
         "Path not found",
         "vextrel.ini:1:1"},
        {"missing folder, slash",
         {{"vextrel.ini", "nowhere/a.txt\r\n"}},
         "Path not found",
         "vextrel.ini:1:1"},
        {"file used as a folder",
         {{"vextrel.ini", "a.txt\\b.txt\r\n"}, {"a.txt", good}},
         "Path not found",
         "vextrel.ini:1:1"},
        {"empty name between names",
         {{"vextrel.ini", "a.txt\r\n\r\na.txt\r\n"}, {"a.txt", good}},
         "Bad file name or number",
         "vextrel.ini:2:1"},
        {"empty line after the last name",
         {{"vextrel.ini", "a.txt\r\n\r\n"}, {"a.txt", good}},
         "Bad file name or number",
         "vextrel.ini:2:1"},
        {"empty index", {{"vextrel.ini", ""}}, "Input past end of file", "vextrel.ini:1:1"},
        {"index of blanks", {{"vextrel.ini", "   "}}, "Input past end of file", "vextrel.ini:1:4"},
        {"empty phrase file",
         {{"vextrel.ini", "a.txt"}, {"a.txt", ""}},
         "Input past end of file",
         "a.txt:1:1"},
        {"no pair after the first item",
         {{"vextrel.ini", "a.txt"}, {"a.txt", "Title\r\n"}},
         "Input past end of file",
         "a.txt:2:1"},
        {"phrase without category",
         {{"vextrel.ini", "a.txt"}, {"a.txt", "Title\r\nSUN\r\n"}},
         "Input past end of file",
         "a.txt:3:1"},
        {"second line end after the last pair",
         {{"vextrel.ini", "a.txt"}, {"a.txt", "Title\r\nSUN,WEATHER\r\n\r\n"}},
         "Input past end of file",
         "a.txt:4:1"},
        {"blanks after the last line end",
         {{"vextrel.ini", "a.txt"}, {"a.txt", "Title\r\nSUN,WEATHER\r\n  "}},
         "Input past end of file",
         "a.txt:3:3"},
    };
    for (const ErrorCase& c : cases) {
        InScratchFolder folder(c.files);
        // Taken before the load and compared after it, to show that even a failing load leaves
        // every file as it was.
        const auto before = folder.contents();
        PhraseLibrary library;
        std::optional<LibraryError> stop;
        try {
            loadPhraseLibrary(library, folder.path());
        } catch (const LibraryError& error) {
            // Copied out of the handler, because the checks below run after the caught exception
            // is gone.
            stop = error;
        }
        // Must be an ASSERT: the lines below dereference stop.
        ASSERT_TRUE(stop) << "case=" << c.name;
        EXPECT_EQ(std::string(stop->what()), c.message) << "case=" << c.name;
        EXPECT_EQ(shownPlace(stop->place), c.place) << "case=" << c.name;
        // The library shows nothing: the game decides what a file error does.
        EXPECT_TRUE(folder.backend.events.empty()) << "case=" << c.name;
        EXPECT_EQ(folder.contents(), before) << "case=" << c.name;
    }
}

struct LoadCase {
    const char* name;
    Files files;
    // Phrases and categories are matched by position: entry k of one list belongs to entry k of
    // the other.
    std::vector<std::string> phrases;
    std::vector<std::string> categories;
};

TEST(PhraseLibraryLoad, FillsTheListsFromEveryNamedFile) {
    // Rows that hold both "a.txt" and "A.TXT" need a file system that tells case apart; elsewhere
    // the second write would replace the first. The files "A.TXT/x" and "sub/b" are there just to
    // make their folders exist. In "line structure carries no meaning" T is the title, then a,b
    // and c,d are the pairs, though the second is split over two lines.
    const std::vector<LoadCase> cases = {
        {"pairs on lines, comma at a line end",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Weather words\r\nSUN,WEATHER\r\nrain,\r\n"}},
         {"SUN", "rain"},
         {"WEATHER", ""}},
        {"line structure carries no meaning",
         {{"vextrel.ini", "a.txt"}, {"a.txt", "T\r\na,b,c\r\nd\r\n"}},
         {"a", "c"},
         {"b", "d"}},
        {"quoted items keep commas and blanks",
         {{"vextrel.ini", "a.txt"}, {"a.txt", "T\r\n\"HELLO, WORLD\",GREETINGS\r\nX,\"  \"\r\n"}},
         {"HELLO, WORLD", "X"},
         {"GREETINGS", "  "}},
        {"a file named twice is read twice",
         {{"vextrel.ini", "a.txt\r\nb.txt\r\na.txt\r\n"},
          {"a.txt", "T\r\nSUN,W\r\n"},
          {"b.txt", "T\r\nMOON,N\r\n"}},
         {"SUN", "MOON", "SUN"},
         {"W", "N", "W"}},
        {"Ctrl-Z after the last line end",
         {{"vextrel.ini", "a.txt\r\n\x1a"}, {"a.txt", "T\r\nSUN,W\r\n\x1a"}},
         {"SUN"},
         {"W"}},
        {"no line end after the last item",
         {{"vextrel.ini", "a.txt"}, {"a.txt", "T\r\nSUN,W"}},
         {"SUN"},
         {"W"}},
        {"blanks around a name",
         {{"vextrel.ini", "  a.txt  \r\n"}, {"a.txt", "T,SUN,W"}},
         {"SUN"},
         {"W"}},
        {"names differing in case",
         {{"VEXTREL.INI", "ANIMALS.TXT\r\n"}, {"animals.txt", "T,CAT,PET"}},
         {"CAT"},
         {"PET"}},
        // "A.TXT" comes first in name order, so only the exact match picks "a.txt".
        {"exact name wins over a case match",
         {{"vextrel.ini", "a.txt"}, {"a.txt", "T,LOWER,L"}, {"A.TXT", "T,UPPER,U"}},
         {"LOWER"},
         {"L"}},
        // Neither is spelled as written: the first in name order ("A" is 65, "a" 97).
        {"of two case matches, the first in name order",
         {{"vextrel.ini", "a.Txt"}, {"a.txt", "T,LOWER,L"}, {"A.TXT", "T,UPPER,U"}},
         {"UPPER"},
         {"U"}},
        {"of two folders matching by case, the first in name order",
         {{"vextrel.ini", "LISTS\\x.txt"},
          {"lists/x.txt", "T,LOWER,L"},
          {"Lists/x.txt", "T,MIXED,M"}},
         {"MIXED"},
         {"M"}},
        {"a case match of the wrong kind is passed over",
         {{"vextrel.ini", "a.TXT"}, {"A.TXT/x", ""}, {"a.txt", "T,FILE,F"}},
         {"FILE"},
         {"F"}},
        {"backslash separates folders",
         {{"vextrel.ini", "lists\\a.txt\r\n"}, {"lists/a.txt", "T,SUN,W"}},
         {"SUN"},
         {"W"}},
        {"dot folders",
         {{"vextrel.ini", ".\\sub\\..\\a.txt"}, {"a.txt", "T,SUN,W"}, {"sub/b", ""}},
         {"SUN"},
         {"W"}},
        {"folder and file names differing in case",
         {{"vextrel.ini", "LISTS\\DEEP\\A.TXT"}, {"lists/Deep/a.txt", "T,SUN,W"}},
         {"SUN"},
         {"W"}},
    };
    for (const LoadCase& c : cases) {
        InScratchFolder folder(c.files);
        PhraseLibrary library;
        // A second load starts afresh rather than adding to the first.
        for (int load = 1; load <= 2; ++load) {
            loadPhraseLibrary(library, folder.path());
            EXPECT_EQ(library.phraseList, c.phrases) << "case=" << c.name << " load=" << load;
            EXPECT_EQ(library.categoryList, c.categories) << "case=" << c.name << " load=" << load;
            // The count is a float, which holds whole numbers of this size exactly, so comparing
            // for equality is sound.
            EXPECT_EQ(library.phraseCount, float(c.phrases.size())) << "case=" << c.name;
        }
        EXPECT_TRUE(folder.backend.eventsOf(PlatformEvent::Kind::fatal).empty())
            << "case=" << c.name;
    }
}

// Each pair says where it was read: its file as the index names it, and where
// reading of its name, its phrase and its category began.
TEST(PhraseLibraryLoad, ListsWhereEachPairWasRead) {
    InScratchFolder folder({{"vextrel.ini", "a.txt\r\nLISTS\\B.TXT\r\na.txt\r\n"},
                            {"a.txt", "T\r\nSUN, W\r\n"},
                            {"lists/b.txt", "T,\"M,N\",X,Y,Z\r\n"}});
    PhraseLibrary library;
    loadPhraseLibrary(library, folder.path());
    struct Want {
        std::string file;
        // Byte offsets from 0, the first into the index and the other two into the phrase file.
        // They mark where reading began, before blanks are skipped.
        size_t nameAt, phraseAt, categoryAt;
    };
    // In the index "a.txt" and its CR LF take bytes 0 to 6, so the second name starts at 7; its 11
    // characters and line end put the third at 20. In "SUN, W" the category is placed at 7, the
    // blank after the comma, not at the W. A quoted phrase is placed at its opening quote, here 2.
    const std::vector<Want> wanted = {{"a.txt", 0, 3, 7},
                                      {"LISTS\\B.TXT", 7, 2, 8},
                                      {"LISTS\\B.TXT", 7, 10, 12},
                                      {"a.txt", 20, 3, 7}};
    // Stops the test on a wrong size, so the indexing below stays in range.
    ASSERT_EQ(library.placeList.size(), wanted.size());
    for (size_t k = 0; k < wanted.size(); ++k) {
        const PairPlace& place = library.placeList[k];
        EXPECT_EQ(place.file, wanted[k].file) << "pair=" << k;
        EXPECT_EQ(place.nameAt, wanted[k].nameAt) << "pair=" << k;
        EXPECT_EQ(place.phraseAt, wanted[k].phraseAt) << "pair=" << k;
        EXPECT_EQ(place.categoryAt, wanted[k].categoryAt) << "pair=" << k;
    }
}

TEST(PhraseLibraryLoad, StopsReadingOnceTheListsAreFull) {
    // The lists take 2000 pairs. The first case has 100 too many in one file; the second reaches
    // the limit with 1500 + 500 just as b.txt ends. Looking for missing.txt after that would throw
    // "File not found".
    const std::vector<std::pair<const char*, Files>> cases = {
        {"one large file", {{"vextrel.ini", "big.txt"}, {"big.txt", pairFile(2100)}}},
        // The load ends at the 2000th pair, before the missing file is looked for.
        {"full at the end of a file",
         {{"vextrel.ini", "a.txt\r\nb.txt\r\nmissing.txt\r\n"},
          {"a.txt", pairFile(1500)},
          {"b.txt", pairFile(500, "Q")}}},
    };
    for (const auto& [name, files] : cases) {
        InScratchFolder folder(files);
        PhraseLibrary library;
        loadPhraseLibrary(library, folder.path());
        EXPECT_EQ(library.phraseCount, 2000.0f) << "case=" << name;
        ASSERT_EQ(library.phraseList.size(), 2000u) << "case=" << name;
        ASSERT_EQ(library.categoryList.size(), 2000u) << "case=" << name;
        // Entry 1999 is the last one kept, P2000 in the first case and Q500 in the second. Its
        // category must still be its own, so the two lists are cut at the same pair.
        EXPECT_EQ(library.phraseList[1999] + " category", library.categoryList[1999])
            << "case=" << name;
        EXPECT_TRUE(folder.backend.eventsOf(PlatformEvent::Kind::fatal).empty()) << "case=" << name;
    }
}

TEST(PhraseLibraryLoad, WarnsWhenExactlyTwentyPairsFollowAFile) {
    // What counts is the running total after each file. {10, 10, 3} passes through 20 and keeps
    // its warning although it ends at 23; {15, 10} goes from 15 to 25 and never stands at 20.
    const std::vector<std::pair<std::vector<int>, int>> cases = {
        {{20}, 1},        {{19}, 0},     {{21}, 0},       {{10, 10}, 1},
        {{10, 10, 3}, 1}, {{15, 10}, 0}, {{1, 19, 1}, 1},
    };
    for (const auto& [pairsPerFile, warnings] : cases) {
        // The index must stay the first entry, since the loop appends each file's name to
        // files[0].
        Files files = {{"vextrel.ini", ""}};
        std::string described;
        int total = 0;
        for (size_t i = 0; i < pairsPerFile.size(); ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            files[0].second += name + "\r\n";
            files.emplace_back(name, pairFile(pairsPerFile[i]));
            total += pairsPerFile[i];
            described += std::to_string(pairsPerFile[i]) + " ";
        }
        // Takes off the last CR LF, so the index ends right after a name. Every row needs at least
        // one file: with an empty index the subtraction would wrap around.
        files[0].second.resize(files[0].second.size() - 2);
        InScratchFolder folder(files);
        PhraseLibrary library;
        loadPhraseLibrary(library, folder.path());
        EXPECT_EQ(library.phraseCount, float(total)) << "case=" << described;
        EXPECT_EQ(library.warningReached, warnings == 1) << "case=" << described;
        // The warning is just a flag in the library; the load itself shows nothing.
        EXPECT_TRUE(folder.backend.events.empty()) << "case=" << described;
    }
}

// Builds a library without any file. The count has to be set by hand along with the lists, and
// placeList stays empty, so this suits tests of the draw but not tests of places.
PhraseLibrary libraryOf(const std::vector<std::pair<std::string, std::string>>& pairs) {
    PhraseLibrary library;
    for (const auto& [phrase, category] : pairs) {
        library.phraseList.push_back(phrase);
        library.categoryList.push_back(category);
    }
    library.phraseCount = float(pairs.size());
    return library;
}

TEST(PickPuzzle, UpperCasesThePhraseAndNamesAMissingCategory) {
    struct Case {
        std::string phrase, category, wantPhrase, wantCategory;
    };
    // Only a to z are raised; bytes above 127 such as 0xE9 and 0x82 stay as they are. "Not given"
    // replaces an empty category, while one of two blanks is kept.
    const std::vector<Case> cases = {
        {"rain", "", "RAIN", "Not given"},
        {"Slow and steady, wins!", "Proverb", "SLOW AND STEADY, WINS!", "Proverb"},
        {"caf\xe9 \x82t\xe9 az", "x", "CAF\xe9 \x82T\xe9 AZ", "x"},
        {"SUN", "  ", "SUN", "  "},
        {"", "", "", "Not given"},
    };
    for (const Case& c : cases) {
        freshTestBackend();
        GameState state;
        // With a single entry the draw can have just one outcome, so the expected phrase is known.
        pickPuzzle(libraryOf({{c.phrase, c.category}}), state);
        EXPECT_EQ(state.phrase, c.wantPhrase) << "case=" << c.phrase;
        EXPECT_EQ(state.category, c.wantCategory) << "case=" << c.phrase;
        EXPECT_EQ(state.phraseLength, float(c.wantPhrase.size())) << "case=" << c.phrase;
    }
}

// Each draw takes one random unit r and gives entry floor(r * count) + 1; the
// platform's random source starts alike after every reset.
TEST(PickPuzzle, DrawsTheEntryTheRandomUnitPointsAtAndReachesEveryEntry) {
    constexpr int count = 7;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int k = 1; k <= count; ++k) {
        pairs.emplace_back("P" + std::to_string(k), "C" + std::to_string(k));
    }
    const PhraseLibrary library = libraryOf(pairs);
    // The units are recorded first, then the backend is reset, so the draws below meet the same
    // sequence. If pickPuzzle took more or fewer than one unit for a draw, the two would drift
    // apart and the entries would stop matching.
    freshTestBackend();
    std::vector<float> units(300);
    for (float& unit : units) unit = randomUnit();

    freshTestBackend();
    std::set<std::string> reached;
    for (size_t draw = 0; draw < units.size(); ++draw) {
        GameState state;
        pickPuzzle(library, state);
        // A unit of 0.5 gives 3.5, so entry 4 and "P4". Units must stay below 1, since 1 itself
        // would give entry 8 of 7. The product is taken in double, where it is exact for a float
        // unit and a count this small.
        const int entry = int(std::floor(double(units[draw]) * count)) + 1;
        EXPECT_EQ(state.phrase, "P" + std::to_string(entry)) << "draw=" << draw;
        EXPECT_EQ(state.category, "C" + std::to_string(entry)) << "draw=" << draw;
        reached.insert(state.phrase);
    }
    // With 300 draws over 7 entries, missing one is next to impossible for an even source. Because
    // the source starts alike after a reset, the result is also the same on every run.
    EXPECT_EQ(reached.size(), size_t(count));
}

TEST(PickPuzzle, OnePairIsAlwaysDrawn) {
    // "Only" is the title, so the file holds one pair, and the title must never be drawn. For any
    // unit below 1, floor(r * 1) + 1 is 1.
    InScratchFolder folder({{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Only\r\nthe one,LONE\r\n"}});
    PhraseLibrary library;
    loadPhraseLibrary(library, folder.path());
    for (int draw = 0; draw < 50; ++draw) {
        GameState state;
        pickPuzzle(library, state);
        EXPECT_EQ(state.phrase, "THE ONE") << "draw=" << draw;
        EXPECT_EQ(state.category, "LONE") << "draw=" << draw;
    }
}

TEST(BundledLibrary, LoadsWithEnoughShortPlainPhrases) {
    const fs::path data = fs::path(VEXTREL_SOURCE_DIR) / "data";
    // The scratch folder stays empty; it is here for its fresh backend, whose events are checked
    // below. The library itself is read from the source tree.
    InScratchFolder folder({});
    PhraseLibrary library;
    loadPhraseLibrary(library, data);
    EXPECT_GE(library.phraseCount, 500.0f);
    EXPECT_GE(
        std::set<std::string>(library.categoryList.begin(), library.categoryList.end()).size(),
        10u);
    std::set<std::pair<std::string, std::string>> distinct;
    for (size_t k = 0; k < library.phraseList.size(); ++k) {
        // Phrase and category go in together, so the same phrase under two categories is allowed
        // and only a repeated pair makes the set smaller than the count.
        distinct.emplace(library.phraseList[k], library.categoryList[k]);
    }
    EXPECT_EQ(float(distinct.size()), library.phraseCount) << "a pair is listed twice";
    EXPECT_TRUE(folder.backend.eventsOf(PlatformEvent::Kind::print).empty());
    for (size_t k = 0; k < library.phraseList.size(); ++k) {
        const std::string& phrase = library.phraseList[k];
        EXPECT_GE(phrase.size(), 1u) << "entry=" << k + 1;
        EXPECT_LE(phrase.size(), 79u) << "phrase=" << phrase;
        EXPECT_FALSE(library.categoryList[k].empty()) << "phrase=" << phrase;
        for (char c : phrase + library.categoryList[k]) {
            // Rejects bytes above 127 whether char is signed or not: as negative values they fail
            // the first test, as large ones the second.
            EXPECT_TRUE(c >= 32 && c < 127) << "phrase=" << phrase;
        }
    }
}

// Every line of the bundled files ends in CR LF, and one line end closes each file.
TEST(BundledLibrary, FilesUseCrLfLineEnds) {
    for (const auto& entry : fs::directory_iterator(fs::path(VEXTREL_SOURCE_DIR) / "data")) {
        // Hidden entries, whose names begin with a dot, are not held to the rule.
        if (entry.path().filename().string().front() == '.') continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        const std::string name = entry.path().filename().string();
        // Must be an ASSERT: with fewer than two bytes, size() - 2 below wraps around and substr
        // throws.
        ASSERT_GE(bytes.size(), 2u) << "file=" << name;
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "file=" << name;
        // An empty line would be read as an empty item and shift every pair after it: "SUN,W", an
        // empty line and "MOON,N" would give SUN with W, then an empty phrase with the category
        // MOON.
        EXPECT_EQ(bytes.find("\r\n\r\n"), std::string::npos) << "file=" << name;
        // With every CR LF taken out, no CR or LF may be left.
        std::string rest;
        for (size_t i = 0; i < bytes.size(); ++i) {
            // At the last byte compare sees one character against two and reports a difference, so
            // a lone CR there goes into rest and is found.
            if (bytes.compare(i, 2, "\r\n") == 0) {
                ++i;
            } else {
                rest += bytes[i];
            }
        }
        EXPECT_EQ(rest.find_first_of("\r\n"), std::string::npos) << "file=" << name;
    }
}

}  // namespace

namespace {

// Each call starts with new listings and a new budget, so no earlier read counts against this one.
// The lookup's result is not checked here; the name must exist.
ItemFile readWhole(const fs::path& folder, const std::string& name) {
    FolderListings listings;
    ReadBudget budget;
    return openItemFile(folder, lookUpName(folder, name, listings), name, FilePlace{name}, budget);
}

// Up to the bound a file is read whole; past it the rest is left and said to be.
TEST(LibraryFiles, ReadsAFileUpToTheBoundAndTellsWhenMoreIsLeft) {
    // The sizes lie on both sides of the bound: a file of exactly the bound is whole, and one byte
    // more is cut short. The last, 1 GiB, shows that the bytes kept do not grow with the file.
    const size_t sizes[] = {0,
                            5,
                            libraryFileByteLimit - 1,
                            libraryFileByteLimit,
                            libraryFileByteLimit + 1,
                            size_t(1) << 30};
    for (const size_t size : sizes) {
        ScratchDir dir;
        dir.write("a.txt", "T,A,B");
        // Growing fills the file with zero bytes and shrinking cuts it, so "T,A,B" remains at the
        // start for every size but 0.
        fs::resize_file(dir.path / "a.txt", size);
        const ItemFile file = readWhole(dir.path, "a.txt");
        EXPECT_EQ(file.bytes.size(), std::min(size, libraryFileByteLimit)) << "size=" << size;
        EXPECT_EQ(file.cutShort, size > libraryFileByteLimit) << "size=" << size;
        // The expected start is cut to the size as well: an empty file must give an empty string,
        // and 5 bytes or more the whole "T,A,B".
        EXPECT_EQ(file.bytes.substr(0, 5), std::string("T,A,B").substr(0, size)) << "size=" << size;
    }
}

// A name that is not on disk as spelled takes, of the entries that differ from it
// only in case, the first in byte order (capitals before small letters) that is
// of the kind the name asks for: a folder for its folder parts, a file at its end.
TEST(LibraryFiles, ANameInAnotherCaseTakesTheFirstEntryInNameOrderOfItsKind) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::string name;
        std::string found;
        bool exact;
    };
    // In the first row all three differ from the name; "WORDS.TXT" wins as W (87) sorts before w
    // (119) and O (79) before o (111). The folder "B.TXT" sorts before "b.txt" but is passed over
    // where a file is wanted, and in the last row the file "LISTS" is passed over where a folder
    // is. The rows rely on a file system that tells case apart.
    const Case cases[] = {
        {{"wORDS.txt", "Words.txt", "WORDS.TXT"}, {}, "words.txt", "WORDS.TXT", false},
        {{"wORDS.txt", "Words.txt", "words.txt"}, {}, "words.txt", "words.txt", true},
        {{"words.TXT", "words.txt"}, {}, "WORDS.txt", "words.TXT", false},
        {{"b.txt"}, {"B.TXT"}, "b.TXT", "b.txt", false},
        {{"AZ.TXT"}, {}, "az.txt", "AZ.TXT", false},
        {{"az.txt"}, {}, "AZ.TXT", "az.txt", false},
        {{"lists/x.txt", "Lists/x.txt", "LISTS/x.txt"}, {}, "LIsts\\X.TXT", "LISTS/x.txt", false},
        {{"lists/x.txt", "LISTS"}, {}, "Lists\\x.txt", "lists/x.txt", false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        // Each file holds its own name, so the bytes read at the end show which one was really
        // opened.
        for (const std::string& file : c.files) dir.write(file, file);
        for (const std::string& folder : c.folders) fs::create_directories(dir.path / folder);
        FolderListings listings;
        const NameLookup lookup = lookUpName(dir.path, c.name, listings);
        ASSERT_EQ(lookup.result, NameLookup::Result::found) << "case=" << c.name;
        // The path found is relative to the folder searched and spelled as on disk; generic_string
        // gives it with forward slashes.
        EXPECT_EQ(lookup.path.generic_string(), c.found) << "case=" << c.name;
        EXPECT_EQ(lookup.exact, c.exact) << "case=" << c.name;
        ReadBudget budget;
        EXPECT_EQ(openItemFile(dir.path, lookup, c.name, FilePlace{c.name}, budget).bytes, c.found)
            << "case=" << c.name;
    }
}

// A load reads no more than its budget from all files together: an index that
// names a large file again and again reads it cut short once the budget is
// spent; the pairs read before stay whole.
TEST(LibraryFiles, ALoadReadsNoMoreThanItsBudget) {
    ScratchDir dir;
    const size_t fileBytes = (size_t(15) << 20) + 3;  // "T\r\n", then "P,"; the rest is category
    dir.write("vextrel.ini", "a.txt\r\na.txt\r\na.txt\r\na.txt\r\na.txt\r\n");
    dir.write("a.txt", "T\r\nP," + std::string(fileBytes - 5, 'c'));
    PhraseLibrary library;
    loadPhraseLibrary(library, dir.path);
    ASSERT_EQ(library.categoryList.size(), 5u);
    // The index has five lines of 7 bytes, "a.txt" and CR LF, and these 35 bytes count against the
    // budget too.
    const size_t indexBytes = 5 * 7;
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(library.categoryList[k].size(), fileBytes - 5) << "pair=" << k;
    }
    // The fifth read gets what the index and four whole files leave, less the 5 bytes before the
    // category. This works only while the limit lies between four and five files' worth, so a new
    // limit may need a new fileBytes.
    EXPECT_EQ(library.categoryList[4].size(),
              libraryLoadByteLimit - indexBytes - 4 * fileBytes - 5);
}

// Names in another case are matched from one listing of their folder, however
// many names the folder's lookups take.
TEST(LibraryFiles, ListsEachFolderOnceForAllItsNames) {
    ScratchDir dir;
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt", "sub/d.txt"}) dir.write(name, "T,A,B");
    FolderListings listings;
    // None of these is spelled as on disk, so none can be found without a listing.
    for (const char* name : {"A.TXT", "B.TXT", "SUB\\C.TXT", "Sub\\D.txt", "a.TXT"}) {
        const NameLookup lookup = lookUpName(dir.path, name, listings);
        EXPECT_EQ(lookup.result, NameLookup::Result::found) << "name=" << name;
        EXPECT_FALSE(lookup.exact) << "name=" << name;
    }
    // One listing for the scratch folder and one for sub, although sub is asked for as both "SUB"
    // and "Sub".
    EXPECT_EQ(listings.byFolder.size(), 2u);
    // A file added since its folder was listed is found by its exact name only.
    dir.write("e.txt", "T,A,B");
    // An exact name is found on disk itself, while a case match comes from the kept listing, which
    // is not renewed. Listings held while files are being added therefore miss the new ones.
    EXPECT_EQ(lookUpName(dir.path, "e.txt", listings).result, NameLookup::Result::found);
    EXPECT_EQ(lookUpName(dir.path, "E.TXT", listings).result, NameLookup::Result::noFile);
}

}  // namespace
