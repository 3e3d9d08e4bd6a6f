// The phrase library through vextrel-headless: a broken library stops the program
// with its error report, a good one gives the round its phrase and category.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

const std::string hitAnyKey = "Hit any key to return to system";

// Fills a text up to the full 80 columns of a screen row. The text must not be longer than 80: the
// subtraction is unsigned and would wrap to a huge count.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The prints on one row, in order of their column.
std::vector<LogEvent> printsAtRow(const HeadlessRun& run, int row) {
    // Matches keep the order in which they were logged and are not sorted here, so a caller that
    // indexes the result relies on the row being printed from left to right.
    std::vector<LogEvent> found;
    for (const LogEvent& e : run.eventsOf("print")) {
        if (int(e.numbers.at("row")) == row) found.push_back(e);
    }
    return found;
}

// What the round shows behind "Catergory: " on row 28.
std::string shownCategory(const HeadlessRun& run) {
    // The label takes 11 columns, so the category starts in column 12. The colour is checked too,
    // and an empty result means that no such print was logged.
    for (const LogEvent& e : printsAtRow(run, 28)) {
        if (int(e.numbers.at("col")) == 12 && int(e.numbers.at("colour")) == 13) {
            return e.strings.at("text");
        }
    }
    return "";
}

struct ErrorCase {
    const char* message;
    Files files;
    const char* file;  // the place in the fatal event
    int line;
};

// The smallest library that shows each message.
const std::vector<ErrorCase> errorCases = {
    {"File not found", {}, "vextrel.ini", 0},
    {"Path not found",
     {{"vextrel.ini", "a.txt\r\nlists\\a.txt\r\n"}, {"a.txt", "T\r\nA,B\r\n"}},
     "vextrel.ini",
     2},
    {"Bad file name or number", {{"vextrel.ini", "\r\n"}}, "vextrel.ini", 1},
    {"Input past end of file",
     {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "T\r\nA,B\r\nC\r\n"}},
     "a.txt",
     4},
};

}  // namespace

TEST(LibraryErrors, ReportTheMessageWaitForAKeyAndEnd) {
    for (const ErrorCase& c : errorCases) {
        ScratchDir dir;
        for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
        HeadlessRun run = runHeadless(dir, "x1{enter}k");
        // The k answers the report; without it the run would stop while still waiting, as the
        // linger test below shows.
        EXPECT_EQ(run.status, 4) << "case=" << c.message << " " << run.errors;

        // The screen was cleared for the game: only the report stands on it.
        std::vector<std::string> expected(30, padded(""));
        // The vector counts from 0 and the screen from 1, so the message stands on row 2 and the
        // key request on row 4.
        expected[1] = padded(c.message);
        expected[3] = padded(hitAnyKey);
        EXPECT_EQ(run.text(), expected) << "case=" << c.message;

        const auto fatal = run.eventsOf("fatal");
        // Exactly one fatal event is required, which also makes the indexing below valid.
        ASSERT_EQ(fatal.size(), 1u) << "case=" << c.message;
        EXPECT_EQ(fatal[0].strings.at("file"), c.file) << "case=" << c.message;
        EXPECT_EQ(fatal[0].numbers.at("line"), c.line) << "case=" << c.message;

        std::vector<std::string> order;
        for (const LogEvent& e : run.events) {
            if (e.ev == "fatal") order.push_back("fatal " + e.strings.at("message"));
            if (e.ev == "end")
                order.push_back("end " + std::to_string(int(e.numbers.at("status"))));
            // Keys are recorded only once the fatal event has been seen, which leaves out x, 1 and
            // Enter from the way into the game. What remains shows that the key comes between the
            // report and the end.
            if (e.ev == "key" && !order.empty()) order.push_back("key");
        }
        const std::vector<std::string> wanted = {std::string("fatal ") + c.message, "key", "end 4"};
        EXPECT_EQ(order, wanted) << "case=" << c.message;
    }
}

// Exactly 20 pairs after the first file: the screen is cleared for the warning,
// and a file error after it reports below the warning.
TEST(LibraryErrors, TheReportFollowsTheTooManyFilesWarning) {
    ScratchDir dir;
    std::string twenty = "T\r\n";
    for (int k = 1; k <= 20; ++k) twenty += "P" + std::to_string(k) + ",C\r\n";
    // The missing file is listed second, so the 20 pairs of a.txt are already loaded and the
    // warning is out before the error occurs.
    dir.write("vextrel.ini", "a.txt\r\nmissing.txt\r\n");
    dir.write("a.txt", twenty);
    HeadlessRun run = runHeadless(dir, "x1{enter}k");
    EXPECT_EQ(run.status, 4) << run.errors;
    std::vector<std::string> expected(30, padded(""));
    // The warning takes row 1, which moves the report one row down from its usual place: the
    // message to row 3 and the key request to row 5.
    expected[0] = padded("Too many files in 'vextrel.ini'");
    expected[2] = padded("File not found");
    expected[4] = padded(hitAnyKey);
    EXPECT_EQ(run.text(), expected);
    std::vector<std::string> order;
    for (const LogEvent& e : run.events) {
        if (e.ev == "print" && e.strings.at("text") == "Too many files in 'vextrel.ini'") {
            order.push_back("warning");
        }
        if (e.ev == "fatal") order.push_back("fatal " + e.strings.at("message"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"warning", "fatal File not found"}));
}

TEST(LibraryErrors, TheReportStaysUntilAKeyComes) {
    ScratchDir dir;
    // No key is scripted for the report, so the run must end with status 3 and not the 4 that
    // follows an answered report.
    HeadlessRun run = runHeadless(dir, "x1{enter}", {"--linger", "30"});
    EXPECT_EQ(run.status, 3) << run.errors;
    EXPECT_EQ(textAt(run.text(), 2, 1, 14), "File not found");
    EXPECT_EQ(textAt(run.text(), 4, 1, int(hitAnyKey.size())), hitAnyKey);
}

TEST(LibraryGame, ShowsTheDrawnPairWithNotGivenForAnEmptyCategory) {
    ScratchDir dir;
    // The index is written in capitals with a backslash path, while the phrase file lies in a
    // lower-case folder, so the game must find files whatever their case and accept either
    // separator.
    dir.write("VEXTREL.INI", "LISTS\\WORDS.TXT\r\n");
    // The quotes keep the first comma inside the phrase; the one behind them separates an empty
    // category. The closing byte is Ctrl-Z, which ends the file.
    dir.write("lists/words.txt", "A title\r\n\"ab, c\",\r\n\x1a");
    HeadlessRun run = runHeadless(dir, "x1{enter}");
    EXPECT_EQ(run.status, 3) << run.errors;
    EXPECT_EQ(shownCategory(run), "NOT GIVEN");
    const auto row6 = printsAtRow(run, 6);
    // The phrase is printed one character at a time, so "ab, c" gives five prints. Items 2 and 3
    // are the comma and the blank, which are shown openly while letters are hidden.
    ASSERT_EQ(row6.size(), 5u);
    EXPECT_EQ(row6[2].strings.at("text"), ",");
    EXPECT_EQ(row6[3].strings.at("text"), " ");
}

// Different clocks seed different draws from the bundled library.
TEST(LibraryGame, BundledLibraryGivesARoundItsPhraseAndCategory) {
    // One folder serves all three runs, so only the clock differs between them.
    ScratchDir dir;
    std::set<std::string> categories;
    for (const auto& entry : fs::directory_iterator(fs::path(VEXTREL_SOURCE_DIR) / "data")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        dir.write(entry.path().filename().string(), bytes);
        // A bundled pair stands on one line, its category behind the line's last comma.
        std::istringstream lines(bytes);
        for (std::string line; std::getline(lines, line);) {
            const size_t comma = line.rfind(',');
            if (comma == std::string::npos) continue;
            // getline leaves the carriage return on the line, so the length drops both the comma
            // and that last character. For "AB,CAT\r" the size is 7 and the comma is at 2, giving
            // 3 characters from position 3: "CAT". The files must keep their CR LF line ends for
            // this to hold.
            std::string category = line.substr(comma + 1, line.size() - comma - 2);
            // The game shows categories in capitals, so the expected ones are raised to match. The
            // cast matters because toupper is undefined for negative values.
            for (char& ch : category) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            categories.insert(category);
        }
    }
    std::set<std::pair<std::string, size_t>> draws;
    for (const char* clock : {"08:00:00", "12:34:56", "23:59:59.50"}) {
        HeadlessRun run = runHeadless(dir, "x1{enter}", {"--clock", clock});
        EXPECT_EQ(run.status, 3) << "clock=" << clock << " " << run.errors;
        const std::string category = shownCategory(run);
        EXPECT_TRUE(categories.count(category)) << "clock=" << clock << " category=" << category;
        // With one print for each character, the number of prints on row 6 is the length of the
        // phrase.
        const size_t length = printsAtRow(run, 6).size();
        EXPECT_GE(length, 1u) << "clock=" << clock;
        EXPECT_LE(length, 79u) << "clock=" << clock;
        draws.emplace(category, length);
    }
    // The letters are hidden, so category and length stand in for the phrase. Two of the three
    // draws may look alike, but three equal ones would mean that the clock has no effect.
    EXPECT_GE(draws.size(), 2u);
}
