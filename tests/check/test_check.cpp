// vextrel-check on broken and odd libraries: the exact lines it prints and its
// exit status, and agreement with the game itself, run by vextrel-headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check_run.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Ends the expected message wherever --fix can do the mend itself. Messages about a comma, a
// category or a name the author has to write do not carry it.
const std::string mend = " (vextrel-check --fix does)";
// Shared by the index cases and the phrase file cases, as the checker words both alike. It already
// ends in `mend`, so a case that uses it must not add `mend` again.
const std::string lfAlone =
    "its lines end in LF alone, which the game does not take as line ends: it reads the whole "
    "file as one line, its items parted by commas only; save it with CR LF line ends" +
    mend;

// A phrase file: a title line, then `count` pairs "Pk,Ck".
std::string pairFile(int count) {
    std::string bytes = "Title\r\n";
    // The number makes the pairs of one file differ, so a single file gives no duplicate warning.
    // Two files made here do share pairs: with pairFile(20) and pairFile(1) both loaded, P1,C1 in
    // the second is reported as a duplicate of a.txt:2:1.
    for (int k = 1; k <= count; ++k) {
        bytes += "P" + std::to_string(k) + ",C" + std::to_string(k) + "\r\n";
    }
    return bytes;
}

// One library and what the checker must say about it. Both table tests use it: the first compares
// `lines` and `status` with the checker's output, the second takes only `files` and sets the
// checker against the game.
struct CheckCase {
    // Printed with each failed expectation, since all cases run inside one test and nothing else
    // would tell them apart.
    const char* name;
    // File name and exact bytes. A name may hold a folder, as "sub/x.txt" does, and line ends are
    // written out because they are often what the case is about.
    Files files;
    // The findings in the order they are printed, without the summary; empty when the checker has
    // nothing to report. The expected error and warning totals are counted from these lines, so
    // they need no entry of their own.
    std::vector<std::string> lines;
    // 1 as soon as one of the lines is an error, 0 when there are only warnings or no lines.
    // Status 2 belongs to wrong usage, which has its own test below.
    int status;
};

// The table is built on the first call and then kept, so both tests walk the same cases. A case
// added here is therefore also played by the game and must match it, not only the checker's
// wording.
const std::vector<CheckCase>& checkCases() {
    static const std::vector<CheckCase> cases = {
        {"no index",
         {},
         {"vextrel.ini: error: File not found: there is no vextrel.ini in this folder: a phrase "
          "library is a folder with an index file vextrel.ini that names its phrase files, one "
          "name a line"},
         1},
        {"empty index",
         {{"vextrel.ini", ""}},
         {"vextrel.ini:1:1: error: Input past end of file: vextrel.ini names no phrase file: "
          "write the name of one phrase file a line"},
         1},
        {"blanks after the last name",
         {{"vextrel.ini", "a.txt\r\n  "}, {"a.txt", pairFile(1)}},
         {"vextrel.ini:2:3: error: Input past end of file: blanks after the last name's line "
          "end: the game reads them as one more name and finds the end of the file; delete "
          "them" +
          mend},
         1},
        {"empty line between names, the file named again",
         {{"vextrel.ini", "a.txt\r\n\r\na.txt\r\n"}, {"a.txt", pairFile(1)}},
         {"vextrel.ini:2:1: error: Bad file name or number: an empty name (an empty line or a "
          "line of blanks among the names, or two commas in a row); delete it",
          "vextrel.ini:3:1: warning: \"a.txt\" is named again (first at vextrel.ini:1:1): its "
          "pairs are read again and drawn twice as often"},
         1},
        {"empty line after the last name",
         {{"vextrel.ini", "a.txt\r\n\r\n"}, {"a.txt", pairFile(1)}},
         {"vextrel.ini:2:1: error: Bad file name or number: an empty line after the last name: "
          "the game reads it as one more name; delete it" +
          mend},
         1},
        {"missing file, a folder, a missing folder",
         {{"vextrel.ini", "a.txt\r\nb.txt\r\nsub\r\nlists\\c.txt\r\n"},
          {"a.txt", pairFile(1)},
          {"sub/x.txt", pairFile(1)}},
         {"vextrel.ini:2:1: error: File not found: there is no file \"b.txt\" in the library's "
          "folder (nor one whose name differs only in case)",
          "vextrel.ini:3:1: error: File not found: \"sub\" is a folder, not a phrase file",
          "vextrel.ini:4:1: error: Path not found: the folder \"lists\" in the name "
          "\"lists\\c.txt\" does not exist"},
         1},
        {"index in LF line ends",
         {{"vextrel.ini", "a.txt\nb.txt\n"}, {"a.txt", pairFile(1)}, {"b.txt", pairFile(1)}},
         {"vextrel.ini:1:1: error: File not found: there is no file \"a.txtb.txt\" in the "
          "library's folder (nor one whose name differs only in case); vextrel.ini: " +
          lfAlone},
         1},
        {"a byte order mark before the first name",
         {{"vextrel.ini",
           "\xEF\xBB\xBF"
           "a.txt\r\n"},
          {"a.txt", pairFile(1)}},
         {"vextrel.ini:1:1: error: File not found: there is no file \"\xE2\x88\xA9\xE2\x95\x97"
          "\xE2\x94\x90"
          "a.txt\" in the library's folder (nor one whose name differs only in case); the name "
          "begins with the three bytes of a UTF-8 byte order mark, which the editor put at the "
          "start of vextrel.ini: save it without one" +
          mend},
         1},
        {"phrase file in LF line ends",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\nSUN,WEATHER\n"}},
         {"a.txt:3:1: error: Input past end of file: the file ends inside a pair; " + lfAlone},
         1},
        // The one CR LF ends the file: the line ends are mixed, not LF alone.
        {"a lone LF, then the only CR LF at the very end",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\nSUN,WEATHER\r\n"}},
         {"a.txt:3:1: error: Input past end of file: the file ends inside a pair; 1 line ends in "
          "LF alone (the first is line 1), which the game does not take as a line end: such a "
          "line runs into the next; save the file with CR LF line ends" +
          mend},
         1},
        {"an empty line after the last pair",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\nSUN,WEATHER\r\n\r\n"}},
         {"a.txt:4:1: error: Input past end of file: an empty line (line 3) after the last "
          "pair: the game reads it as one more phrase and finds no category; delete it" +
          mend},
         1},
        {"empty lines and blanks after the last pair",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\nSUN,WEATHER\r\n\r\n  "}},
         {"a.txt:4:3: error: Input past end of file: empty lines or blanks after the last pair "
          "(from line 3): the game reads them as one more phrase and finds no category; delete "
          "them" +
          mend},
         1},
        {"blanks after the last pair's line end",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\nSUN,WEATHER\r\n  "}},
         {"a.txt:3:3: error: Input past end of file: blanks after the last pair's line end: the "
          "game reads them as one more pair and finds the end of the file; delete them" +
          mend},
         1},
        {"a phrase without its category",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\nSUN,WEATHER\r\n  RAIN\r\n"}},
         {"a.txt:3:3: error: Input past end of file: line 3 holds the phrase \"RAIN\" without "
          "a comma and category; write a comma and its category behind it",
          "a.txt:4:1: note: the game stops reading here"},
         1},
        {"a phrase without its category before other pairs: the line that lacks it is named",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\nSUN\r\nRAIN,WEATHER\r\nCat,Pet\r\n"}},
         {"a.txt:2:1: error: Input past end of file: line 2 holds the phrase \"SUN\" without a "
          "comma and category: the game takes the next item as its category; write a comma and "
          "its category behind it; every pair after it is out of step, until the last phrase "
          "\"Pet\" (line 4) is left without a category",
          "a.txt:5:1: note: the game stops reading here"},
         1},
        {"a quoted phrase over two lines puts nothing out of step",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\n\"A\r\nB\",C\r\nRAIN\r\n"}},
         {"a.txt:2:1: warning: the phrase holds the control characters 13 (shown as "
          "\"\xE2\x99\xAA\"), 10 (shown as \"\xE2\x97\x99\"); a quoted item runs on over line "
          "ends up to its closing quote: close the quote on the line where it opens",
          "a.txt:4:1: error: Input past end of file: line 4 holds the phrase \"RAIN\" without "
          "a comma and category; write a comma and its category behind it",
          "a.txt:5:1: note: the game stops reading here"},
         1},
        {"an unquoted phrase with a comma before other pairs",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\nHello, world,Greeting\r\nCat,Pet\r\n"}},
         {"a.txt:2:6: error: Input past end of file: line 2 holds 2 commas outside double "
          "quotes, so the game reads 3 items from it: put the phrase in double quotes: "
          "\"Hello, world\",Greeting; every pair after it is out of step, until the last phrase "
          "\"Pet\" (line 3) is left without a category",
          "a.txt:4:1: note: the game stops reading here"},
         1},
        {"lines that do not hold one pair each, while the game plays on: each named with its "
         "mend and the pairs the game plays instead",
         {{"vextrel.ini", "a.txt\r\n"},
          {"a.txt", "Title\r\nSUN\r\nRAIN,WEATHER\r\n\r\nCat,Pet\r\n"}},
         {"a.txt:2:1: warning: line 2 holds the phrase \"SUN\" without a comma and category: "
          "the game takes the next item as its category; write a comma and its category behind "
          "it; the game plays pairs the file does not hold as written: \"SUN\" / \"RAIN\" "
          "(line 2), \"WEATHER\" / \"NOT GIVEN\" (line 3)",
          "a.txt:4:1: warning: line 4 is empty: the game reads it as an item, so the pairs after "
          "it fall out of step; delete it"},
         0},
        {"an empty phrase file and one with no pair, both reported",
         {{"vextrel.ini", "a.txt\r\nb.txt\r\n"}, {"a.txt", ""}, {"b.txt", "Title\r\n"}},
         {"a.txt:1:1: error: Input past end of file: the file is empty: a phrase file begins "
          "with one line that is not played (a title), then pairs of phrase, comma, category, "
          "one pair a line",
          "b.txt:2:1: error: Input past end of file: there is no pair after the first line, "
          "which is not played (a title): add pairs of phrase, comma, category, one pair a "
          "line"},
         1},
        {"a Ctrl-Z cuts the last pair's category off",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\nSUN\x1a,WEATHER\r\n"}},
         {"a.txt:2:4: error: Input past end of file: the phrase \"SUN\" (line 2) has no "
          "category: a pair is phrase, comma, category; write a comma and its category behind "
          "it; the Ctrl-Z here ends the file for the game, nothing behind it is read",
          "a.txt:2:4: warning: a Ctrl-Z in the middle of a line ends the file for the game: the "
          "rest of the line and everything after it are never read"},
         1},
        {"a comma in the first line",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Animals, all\r\nCat,Pet\r\nOwl,Bird\r\n"}},
         {"a.txt:1:8: warning: the first line holds a comma: the game takes only \"Animals\" as "
          "the first item, which is not played, so every item after it moves up one place and "
          "each phrase pairs with the wrong category; drop the comma",
          "a.txt:1:10: warning: the game drops the blanks before the phrase; put it in double "
          "quotes to keep them",
          "a.txt:4:1: error: Input past end of file: the phrase \"Bird\" (line 3) has no "
          "category: a pair is phrase, comma, category; write a comma and its category behind "
          "it"},
         1},

        {"a phrase file in LF line ends that still loads, its pairs run together",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\nA,B\nC,D\n"}},
         {"a.txt:1:6: warning: " + lfAlone,
          "a.txt:2:3: warning: the game plays 1 pair that no line holds as written: \"BC\" / "
          "\"D\" (line 2)"},
         0},
        {"phrases of 79 and 80 characters, no letters, an empty pair",
         {{"vextrel.ini", "a.txt\r\n"},
          {"a.txt", "Title\r\n" + std::string(79, 'a') + ",C\r\n" + std::string(80, 'b') +
                        ",C\r\n12 + 3,SUM\r\n\r\n\r\n"}},
         {"a.txt:3:1: warning: the phrase has 80 characters: one of 80 or more is never played "
          "(the game asks for the player's name again instead); keep it to 79",
          "a.txt:4:1: warning: the phrase has no letter A to Z, so the round is over at the "
          "first key",
          "a.txt:5:1: warning: the phrase is empty, so the round is over at the first key (an "
          "empty pair: empty lines after the last pair?)"},
         0},
        {"categories of 69, 70, 80, 81 and 161 characters",
         {{"vextrel.ini", "a.txt\r\n"},
          {"a.txt", "Title\r\nA," + std::string(69, 'c') + "\r\nB," + std::string(70, 'c') +
                        "\r\nC," + std::string(80, 'c') + "\r\nD," + std::string(81, 'c') +
                        "\r\nE," + std::string(161, 'c') + "\r\n"}},
         {"a.txt:3:3: warning: the category has 70 characters: too long for row 28 behind "
          "\"Catergory: \", it is shown on row 29 instead; keep it to 69",
          "a.txt:4:3: warning: the category has 80 characters: too long for row 28 behind "
          "\"Catergory: \", it is shown on row 29 instead; keep it to 69",
          "a.txt:5:3: warning: the category has 81 characters: it runs past the last row and "
          "scrolls the whole board up by 1 row; keep it to 69",
          "a.txt:6:3: warning: the category has 161 characters: it runs past the last row and "
          "scrolls the whole board up by 2 rows; keep it to 69"},
         0},
        {"exactly 20 pairs after the first file",
         {{"vextrel.ini", "a.txt\r\nb.txt\r\n"}, {"a.txt", pairFile(20)}, {"b.txt", pairFile(1)}},
         {"vextrel.ini:1:1: warning: after \"a.txt\" exactly 20 pairs are held, so the game "
          "clears the screen and shows \"Too many files in 'vextrel.ini'\" before the round (and "
          "plays on); a pair more or less avoids it",
          "b.txt:2:1: warning: a duplicate of the pair at a.txt:2:1: it is drawn twice as "
          "often"},
         0},
        {"pairs past the 2000 the game holds, a line there that it never reads",
         {{"vextrel.ini", "a.txt\r\nb.txt\r\n"},
          {"a.txt", pairFile(2001) + "Tea, with milk,Drink\r\n"},
          {"b.txt", ""}},
         {"a.txt:2002:1: warning: the game holds 2000 pairs and reads no further: this pair and "
          "every one after it are never drawn"},
         0},
        {"the index found by its case only",
         {{"VEXTREL.INI", "a.txt\r\n"}, {"a.txt", pairFile(1)}},
         {"vextrel.ini: warning: no file is named exactly vextrel.ini; the game reads "
          "\"VEXTREL.INI\", whose name differs only in case: rename it vextrel.ini"},
         0},
        {"a duplicate pair, a name found by its case only",
         {{"vextrel.ini", "A.TXT\r\n"}, {"a.txt", "Title\r\nSun,Weather\r\nSUN,weather\r\n"}},
         {"vextrel.ini:1:1: warning: no file is named exactly \"A.TXT\"; the game reads "
          "\"a.txt\", whose name differs only in case: write the name as the file has it",
          "A.TXT:3:1: warning: a duplicate of the pair at A.TXT:2:1: it is drawn twice as "
          "often"},
         0},
        {"UTF-8 letters, with and without a code page 437 byte",
         {{"vextrel.ini", "a.txt\r\n"},
          {"a.txt",
           "T\xC3\xAAte\r\nCAF\xC3\xA9 CR\xC3\xA9ME,DRINK\r\n\xC5\x81"
           "ODZ,PLACE\r\n"}},
         {"a.txt:2:4: warning: \"\xC3\xA9\" is written in UTF-8 (hex bytes C3 A9), 2 times (the "
          "first here), which the board "
          "shows as the 2 characters \"\xE2\x94\x9C\xE2\x8C\x90\"; the single code page 437 byte "
          "82 (hex) shows it" +
              mend,
          "a.txt:3:1: warning: \"\xC5\x81\" is written in UTF-8 (hex bytes C5 81), which the board "
          "shows as the 2 characters \"\xE2\x94\xBC\xC3\xBC\"; code page 437 has no such "
          "character: write it another way"},
         0},
        // Overlong forms of "i" and "/" and a surrogate are no UTF-8 and get no UTF-8 warning.
        {"bytes above 127 that are no UTF-8",
         {{"vextrel.ini", "a.txt\r\n"},
          {"a.txt", "Title\r\nCAF\xC1\xA9,X\xE0\x80\xAFY\r\nA\xF0\x8F\xBF\xBF,\xED\xA0\x80Z\r\n"}},
         {},
         0},
        {"a tab in a phrase and in a category",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\nRed\tBlue,Col\tour\r\n"}},
         {"a.txt:2:1: warning: the phrase holds the control character 9 (shown as "
          "\"\xE2\x97\x8B\"); delete it",
          "a.txt:2:1: warning: the category holds the control character 9 (shown as "
          "\"\xE2\x97\x8B\"); delete it"},
         0},
        // The error says all there is: the game stops before its line ends would matter.
        {"an empty name in an index of LF line ends",
         {{"vextrel.ini", ",a.txt\n"}, {"a.txt", pairFile(1)}},
         {"vextrel.ini:1:1: error: Bad file name or number: an empty name (an empty line or a "
          "line of blanks among the names, or two commas in a row); delete it"},
         1},
        {"blanks the game drops after a phrase whose category is on the next line",
         {{"vextrel.ini", "a.txt\r\n"}, {"a.txt", "Title\r\nSun \r\nWeather\r\nMoon \rSky\r\n"}},
         {"a.txt:2:1: warning: the game drops the blanks after the phrase; put it in double "
          "quotes to keep them",
          "a.txt:4:1: warning: the game drops the blanks after the phrase; put it in double "
          "quotes to keep them"},
         0},
        {"control characters, blanks the game drops, mixed line ends, text behind a Ctrl-Z",
         {{"vextrel.ini", "a.txt\r\n"},
          {"a.txt", "Title\r\n\"A\r\nB\",C\r\n  Sun ,Weather\r\nX,Y\nZ\r\n\x1aQ,R\r\n"}},
         {"a.txt:2:1: warning: the phrase holds the control characters 13 (shown as "
          "\"\xE2\x99\xAA\"), 10 (shown as \"\xE2\x97\x99\"); a quoted item runs on over line "
          "ends up to its closing quote: close the quote on the line where it opens",
          "a.txt:4:3: warning: the game drops the blanks around the phrase; put it in double "
          "quotes to keep them",
          "a.txt:5:1: warning: the game plays 1 pair that no line holds as written: \"X\" / "
          "\"YZ\" (line 5)",
          "a.txt:5:4: warning: 1 line ends in LF alone (the first is line 5), which the game "
          "does not take as a line end: such a line runs into the next; save the file with CR "
          "LF line ends" +
              mend,
          "a.txt:6:1: warning: line 6 holds the phrase \"Z\" without a comma and category; "
          "write a comma and its category behind it",
          "a.txt:7:1: warning: a Ctrl-Z ends the file for the game here: the lines after it "
          "are never read"},
         0},
    };
    return cases;
}

}  // namespace

// Each case is written to a folder, checked there, and compared in three steps: the exit status,
// the findings line by line, and the first and last lines of the summary.
TEST(LibraryCheck, EachBrokenOrOddLibraryGetsItsLinesAndStatus) {
    for (const CheckCase& c : checkCases()) {
        // Declared inside the loop so that every case has a ScratchDir of its own. Most cases use
        // the names vextrel.ini and a.txt, and a file left from another case would change what is
        // reported.
        ScratchDir dir;
        // The case that names "sub" as a folder relies on this write to create the folder along
        // with sub/x.txt.
        for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
        // runCheck changes to the case's folder first, so "." is the library, and the expected
        // lines can name files without a path that differs from run to run.
        const CheckRun run = runCheck(dir.path, {"."});
        // The text from stderr is added because a usage message or a failed start shows up there
        // and not among the findings.
        EXPECT_EQ(run.status, c.status) << "case=" << c.name << " " << run.errors;
        // Whole vectors are compared, so an extra line, a lost line or a changed order fails just
        // as a changed word does.
        EXPECT_EQ(run.findings, c.lines) << "case=" << c.name;
        // front() and back() below need at least one element. As an ASSERT this ends the whole
        // test, so the cases after a failing one are not run.
        ASSERT_FALSE(run.summary.empty()) << "case=" << c.name;
        // The folder is echoed as it was given on the command line, here ".", and not as a full
        // path.
        EXPECT_EQ(run.summary.front(), "library: .") << "case=" << c.name;
        // The totals come from the case's own lines, with notes left out: an error followed by
        // "note: the game stops reading here" still has to be summed up as "1 error, 0 warnings".
        const auto errors = std::count_if(c.lines.begin(), c.lines.end(), [](const std::string& l) {
            // Searched for anywhere in the line because the place before it varies: "vextrel.ini:
            // error: " has no line and column, "a.txt:3:1: error: " has both.
            return l.find(": error: ") != std::string::npos;
        });
        // The four long categories, for example, give four such lines and no error, which makes "0
        // errors, 4 warnings" below.
        const auto warnings = std::count_if(
            c.lines.begin(), c.lines.end(),
            [](const std::string& l) { return l.find(": warning: ") != std::string::npos; });
        // Only a count of exactly 1 takes the singular, so 0 is plural: "1 error, 1 warning" for
        // the file named again, "0 errors, 0 warnings" for the bytes that are no UTF-8.
        EXPECT_EQ(run.summary.back(),
                  std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
                      std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings"))
            << "case=" << c.name;
    }
}

// The checker says the game stops exactly when the game, played up to its first
// round, stops; with the same message at the same place.
TEST(LibraryCheck, AgreesWithTheGameOnEveryFixture) {
    // The expected lines of the table are not used here. What the checker prints is held against
    // what the game does with the same files, so a case whose wording was simply copied from the
    // checker still has to be true.
    for (const CheckCase& c : checkCases()) {
        ScratchDir dir;
        for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
        // Run without --fix, so the game below reads the same bytes that the checker judged.
        const CheckRun check = runCheck(dir.path, {"."});
        // In a library that loads, x1{enter} leads as far as the "Guess a letter" prompt, as the
        // test of the three broken copies shows; the k is one more key after that.
        const HeadlessRun game = runHeadless(dir, "x1{enter}k");
        // The game's report of a fatal stop. It has to be empty for a library that the game can
        // play.
        const auto fatal = game.eventsOf("fatal");
        // The two programs use different numbers for the same outcome, 1 for the checker and 4 for
        // the game, so the comparison is between yes and no and not between the statuses.
        EXPECT_EQ(check.status == 1, game.status == 4) << "case=" << c.name;
        // The event must agree as well as the status. This is an ASSERT because fatal[0] is read
        // below, and once it holds, a fatal event also means that the checker exited with 1.
        ASSERT_EQ(check.status == 1, !fatal.empty()) << "case=" << c.name;
        // The library loads, perhaps with warnings, so there is no message or place to compare.
        if (fatal.empty()) continue;
        const auto& place = fatal[0];
        // Builds the place in the form the checker prints, so that the two can be compared as
        // plain text.
        std::string where = place.strings.at("file");
        // A line of 0 stands for the file as a whole and is left out: a folder without an index
        // gives "vextrel.ini" alone, while a stop inside a file gives a form such as "a.txt:4:1".
        if (place.numbers.at("line") > 0) {
            where += ":" + std::to_string(int(place.numbers.at("line"))) + ":" +
                     std::to_string(int(place.numbers.at("column")));
        }
        // The game stops at its first error, while the checker goes on and may list several, as
        // with the two phrase files that hold no pair. Only the first can match. Warnings may
        // stand before it, as in the case with a comma in the first line.
        const auto error = std::find_if(
            check.findings.begin(), check.findings.end(),
            [](const std::string& line) { return line.find(": error: ") != std::string::npos; });
        // `error` is dereferenced and stepped forward below, which is not allowed on end().
        ASSERT_NE(error, check.findings.end()) << "case=" << c.name;
        // The colons on both sides make sure that the game's whole message is matched: for "Input
        // past end of file" the text is ": error: Input past end of file: ", and the checker's
        // explanation follows it.
        const std::string message = ": error: " + fatal[0].strings.at("message") + ": ";
        // The message is compared without its place first, because an error may stand at the line
        // to edit and not where the game stops.
        EXPECT_NE(error->find(message), std::string::npos) << "case=" << c.name << " " << *error;
        // An error placed at the line to edit is followed by the place where the game stops.
        const auto note = error + 1;
        // The error may be the last finding, so the comparison with end() has to come before the
        // dereference. A following line that is another error or a warning leads to the other
        // branch.
        if (note != check.findings.end() && note->find(": note: ") != std::string::npos) {
            // For the phrase "SUN" without a category before other pairs, the error is placed at
            // a.txt:2:1 and the note at a.txt:5:1; it is the note that has to equal the game's
            // place.
            EXPECT_EQ(*note, where + ": note: the game stops reading here") << "case=" << c.name;
        } else {
            // Without a note the error's own place must be the game's. rfind with position 0 only
            // tries the start of the line, so this asks whether the line begins with place and
            // message.
            EXPECT_EQ(error->rfind(where + message, 0), 0u) << "case=" << c.name << " " << *error;
        }
    }
}

// Any finding in the bundled library fails this test, a warning too, though a warning alone would
// leave the status at 0.
TEST(LibraryCheck, TheBundledLibraryChecksCleanWithItsSummary) {
    ScratchDir dir;
    // The library is named by its path, and the scratch folder only serves as the current folder,
    // so this also covers a library that lies elsewhere.
    const CheckRun run = runCheck(dir.path, {fs::path(VEXTREL_SOURCE_DIR) / "data"});
    EXPECT_EQ(run.status, 0) << run.errors;
    // Compared with an empty vector and not through empty(), so that a failure prints the findings
    // themselves.
    EXPECT_EQ(run.findings, std::vector<std::string>{});
    // Exactly four lines, which the indexes below rely on: the folder, the files read, the pairs
    // per category and the totals.
    ASSERT_EQ(run.summary.size(), 4u);
    // Only the start is compared, so the rest of the line may change with the pairs. The 13 has to
    // be changed when the library gets or loses a phrase file.
    EXPECT_EQ(run.summary[1].rfind("13 files read, ", 0), 0u) << run.summary[1];
    // The start again: the first category is fixed, its count and the categories behind it are
    // not. Names are shown in capitals, although animals.txt itself has "Animal".
    EXPECT_EQ(run.summary[2].rfind("pairs per category: ANIMAL ", 0), 0u) << run.summary[2];
    EXPECT_EQ(run.summary[3], "0 errors, 0 warnings");
}

// Without a folder it checks the library the game's launchers would play: the
// current folder's, else (here) the source tree's beside the build tree.
TEST(LibraryCheck, WithoutAFolderItChecksTheLibraryTheGameWouldPlay) {
    // This folder is both the current folder and, through HOME, the home folder, and it holds no
    // library yet.
    ScratchDir here;
    // Points both variables away from the machine's real folders, so that a library installed
    // there cannot be found in place of the expected one. The text goes to the shell as two words
    // split at the blank.
    const std::string environment = "HOME=" + here.path.string() + " XDG_DATA_DIRS=/nonexistent";
    // No folder is named and the current one has no index, so the search has to end at the source
    // tree's data.
    CheckRun run = runCheck(here.path, {}, environment);
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_FALSE(run.summary.empty());
    EXPECT_EQ(run.summary.front(), "library: " + (fs::path(VEXTREL_SOURCE_DIR) / "data").string());

    // An index in the current folder is enough for that folder to be chosen, even an empty one. It
    // must be written after the first run, which needs the folder without it.
    here.write("vextrel.ini", "");
    run = runCheck(here.path, {}, environment);
    // The error for an index that names no file shows that the new index was really read; the
    // bundled library would give 0.
    EXPECT_EQ(run.status, 1);
    ASSERT_FALSE(run.summary.empty());
    // A folder the checker found by itself is shown with its full path, unlike the "." of the
    // table test.
    EXPECT_EQ(run.summary.front(), "library: " + here.path.string());
}

// Status 2 keeps a wrong call apart from status 1, which means that a library was checked and has
// errors.
TEST(LibraryCheck, BadUsageIsStatus2) {
    ScratchDir dir;
    // The file has to exist, so that its case tests a path that is no folder and not one more path
    // that leads nowhere.
    dir.write("file.txt", "x");
    // In order: an option that is not known, more than one folder, a file in place of a folder,
    // and a folder that does not exist.
    const std::vector<std::vector<std::string>> cases = {
        {"--fox"}, {"a", "b"}, {"file.txt"}, {"no-such-folder"}};
    for (const auto& args : cases) {
        const CheckRun run = runCheck(dir.path, args);
        EXPECT_EQ(run.status, 2) << "case=" << args.front();
        // Searched for anywhere in stderr, so a line that explains the particular mistake may
        // stand before or after the usage.
        EXPECT_NE(run.errors.find("usage: vextrel-check [--fix] [FOLDER]"), std::string::npos)
            << "case=" << args.front();
        // Both lists are filled from stdout, so this means that nothing was printed there: the
        // usage goes to stderr alone.
        EXPECT_TRUE(run.findings.empty() && run.summary.empty()) << "case=" << args.front();
    }
}

// A newcomer's three broken copies of the bundled library: animals.txt saved
// with LF line ends, with one more line end after its last pair, and with a
// phrase without its category (last, or among the others). Each gets one error
// naming animals.txt, the line and the mend; --fix mends the first two, and the
// game then plays them.
TEST(LibraryCheck, TheNewcomersThreeBrokenCopies) {
    const fs::path data = fs::path(VEXTREL_SOURCE_DIR) / "data";
    // Binary, so that the CR LF line ends arrive unchanged; the copies below differ from the
    // original in just such bytes.
    std::ifstream in(data / "animals.txt", std::ios::binary);
    const std::string animals{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Counts line ends. As the file ends with one, the end of the file lies at column 1 of line
    // `lines` + 1: a file with 10 line ends stops at 11:1.
    const auto lines = int(std::count(animals.begin(), animals.end(), '\n'));
    std::string lineFeeds;
    // Dropping each CR leaves the LFs in place, so this copy has the same line numbers as the
    // original.
    for (char c : animals) {
        if (c != '\r') lineFeeds += c;
    }
    std::string withoutComma = animals;
    withoutComma.erase(withoutComma.find(",Animal\r\nKangaroo"), 7);
    // One damaged animals.txt with the start of its expected error. The other files of the library
    // stay as they are in each copy.
    struct Copy {
        const char* name;
        std::string animals;
        std::string error;  // the start of the one error line
        // Decides everything expected after the first check: which advice the message gives, the
        // status of --fix, whether the game reaches its prompt and whether the file is restored.
        bool mendable;
    };
    // The place where reading runs out in a copy with as many line ends as the original. It serves
    // the LF copy, whose line ends are changed but not fewer.
    const std::string end =
        "animals.txt:" + std::to_string(lines + 1) + ":1: error: Input past end of file: ";
    const Copy copies[] = {
        {"LF line ends", lineFeeds, end + "the file ends inside a pair; its lines end in LF alone",
         true},
        {"one more line end", animals + "\r\n",
         "animals.txt:" + std::to_string(lines + 2) +
             ":1: error: Input past end of file: an empty line (line " + std::to_string(lines + 1) +
             ") after the last pair",
         true},
        {"a phrase without its category", animals + "Lonely\r\n",
         "animals.txt:" + std::to_string(lines + 1) + ":1: error: Input past end of file: line " +
             std::to_string(lines + 1) +
             " holds the phrase \"Lonely\" without a comma and category",
         false},
        {"a phrase without its category among the others", withoutComma,
         "animals.txt:3:1: error: Input past end of file: line 3 holds the phrase \"Giraffe\" "
         "without a comma and category: the game takes the next item as its category",
         false},
    };
    for (const Copy& copy : copies) {
        ScratchDir dir;
        // Copies the bundled library in full, because the game needs each file that the index
        // names. The iterator does not go into subfolders, so the files have to lie directly in
        // data.
        for (const auto& entry : fs::directory_iterator(data)) {
            std::ifstream file(entry.path(), std::ios::binary);
            dir.write(entry.path().filename(),
                      {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
        }
        // Has to follow the loop, which has just written the intact animals.txt; the other way
        // round the damage would be overwritten.
        dir.write("animals.txt", copy.animals);
        // The plain check comes before --fix, which changes the file and with it the findings.
        const CheckRun check = runCheck(dir.path, {"."});
        EXPECT_EQ(check.status, 1) << "case=" << copy.name;
        // findings[0] is read below, so an empty list has to end the test here.
        ASSERT_FALSE(check.findings.empty()) << "case=" << copy.name;
        // One error, with the place where the game stops when the line to edit is elsewhere.
        for (size_t k = 1; k < check.findings.size(); ++k) {
            // The loop starts at the second finding, and each one there must be the note on where
            // the game stops. A second error or a warning, say about pairs out of step, would fail
            // here.
            EXPECT_NE(check.findings[k].find(": note: the game stops reading here"),
                      std::string::npos)
                << "case=" << copy.name << " " << check.findings[k];
        }
        // Compared only up to the length of the expected start, as the message goes on with the
        // advice tested next.
        EXPECT_EQ(check.findings[0].rfind(copy.error, 0), 0u)
            << "case=" << copy.name << " " << check.findings[0];
        // A damage that --fix can mend must name the command; one that needs the author's own
        // words must say what to write. Offering the command for a lost category would lead the
        // reader nowhere.
        EXPECT_TRUE(check.findings[0].find(copy.mendable ? "(vextrel-check --fix does)"
                                                         : "write a comma and its category") !=
                    std::string::npos)
            << "case=" << copy.name;

        const CheckRun fix = runCheck(dir.path, {"--fix", "."});
        // 0 means that the library has no error left after the mend. For a lost category the error
        // stays and so does status 1.
        EXPECT_EQ(fix.status, copy.mendable ? 0 : 1) << "case=" << copy.name;
        // Played after --fix, so the game reads whatever that run left in the folder.
        const HeadlessRun game = runHeadless(dir, "x1{enter}");
        // Reads the 19 characters from column 1 of row 10, the length of the prompt. Comparing
        // with `mendable` asks for both directions: the prompt has to appear after a mend and must
        // not appear in a library left broken.
        EXPECT_EQ(textAt(game.text(), 10, 1, 19) == "Guess a letter: [ ]", copy.mendable)
            << "case=" << copy.name;
        if (copy.mendable) {
            std::ifstream mended(dir.path / "animals.txt", std::ios::binary);
            // Both mends must give back the bundled file byte for byte, CR LF line ends included,
            // so --fix may not touch anything besides the damage.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mended),
                                  std::istreambuf_iterator<char>()),
                      animals)
                << "case=" << copy.name;
        }
    }
}

// A library written in a plain editor: LF line ends, UTF-8 letters, a blank last line, a
// quoted phrase with a comma and an unquoted one. Each message leads to the next step, and
// the game then plays the pairs as written.
TEST(LibraryCheck, LeadsTheNewcomersOwnLibraryToTheMend) {
    // The steps build on each other in one folder: check, a refused --fix, the author's edit, a
    // second --fix, and a last check. Their order cannot be changed, since each reads the files as
    // the step before left them.
    ScratchDir dir;
    dir.write("vextrel.ini", "mine.txt\r\n");
    dir.write("mine.txt",
              "My list\nCr\xC3\xA8"
              "me br\xC3\xBB"
              "l\xC3\xA9"
              "e,Food\n\"Hello, world\",Greeting\n"
              "Tea, with milk,Drink\n\n");
    const CheckRun check = runCheck(dir.path, {"."});
    // The LF line ends keep the file from being read as pairs, so this is an error even though the
    // pairs look right in an editor.
    EXPECT_EQ(check.status, 1);
    // Column 4 is the first comma of "Tea, with milk,Drink", the one that has to go inside quotes.
    // The two commas part the line into three items: Tea, with milk, and Drink.
    const std::string quoteIt =
        "mine.txt:4:4: warning: line 4 holds 2 commas outside double quotes, so the game reads "
        "3 items from it: put the phrase in double quotes: \"Tea, with milk\",Drink";
    // Looked for as one whole line at any position, since the file has other faults whose findings
    // are not fixed by this test.
    EXPECT_NE(std::find(check.findings.begin(), check.findings.end(), quoteIt),
              check.findings.end());

    // --fix cannot mend the comma: it names the line and what to write there.
    const CheckRun refused = runCheck(dir.path, {"--fix", "."});
    ASSERT_FALSE(refused.findings.empty());
    // A reference into `refused`, which lives to the end of the test.
    const std::string& refusal = refused.findings.front();
    const std::string told = "put the phrase in double quotes: ";
    // The whole file is left as it was, including the line ends that --fix could have mended,
    // until the author has settled the comma.
    ASSERT_NE(refusal.find("mine.txt: not changed: "), std::string::npos) << refusal;
    ASSERT_NE(refusal.find("line 4 holds 2 commas"), std::string::npos) << refusal;
    // Takes all that follows `told` to the end of the message, here "Tea, with milk",Drink with
    // its quotes. The message must end with the line to write, since everything behind `told` goes
    // into the file.
    const std::string written = refusal.substr(refusal.find(told) + told.size());

    // The author writes line 4 as told; --fix does the rest.
    std::string bytes = contentsOf(dir.path / "mine.txt");
    // Finds the line as first written, which also relies on the refused run having left the file
    // alone.
    const size_t line4 = bytes.find("Tea, with milk,Drink");
    bytes.replace(line4, std::string("Tea, with milk,Drink").size(), written);
    dir.write("mine.txt", bytes);
    const CheckRun fix = runCheck(dir.path, {"--fix", "."});
    EXPECT_EQ(fix.status, 0);
    // The change of encoding has to be announced, because an editor that expects UTF-8 would show
    // the letters wrongly from now on. One and the same line must begin with the note and name the
    // command that turns the file back.
    EXPECT_NE(std::find_if(fix.findings.begin(), fix.findings.end(),
                           [](const std::string& line) {
                               return line.rfind(
                                          "mine.txt: note: the file is now in code page "
                                          "437",
                                          0) == 0 &&
                                      line.find("iconv -f CP437 -t UTF-8 mine.txt") !=
                                          std::string::npos;
                           }),
              fix.findings.end());
    // All of the mends at once: each LF has become CR LF, the two UTF-8 bytes of each accented
    // letter have become one code page 437 byte (C3 A8 is now 8A), and the blank last line is
    // gone. Both quoted lines keep their quotes and commas.
    EXPECT_EQ(contentsOf(dir.path / "mine.txt"),
              "My list\r\nCr\x8A"
              "me br\x96"
              "l\x82"
              "e,Food\r\n\"Hello, world\",Greeting\r\n"
              "\"Tea, with milk\",Drink\r\n");
    // Checks once more without --fix, to show that the mended file on disk gives no finding, not
    // even a warning.
    const CheckRun clean = runCheck(dir.path, {"."});
    EXPECT_EQ(clean.status, 0);
    // front() is evaluated only when the expectation fails, and then the list is not empty.
    EXPECT_TRUE(clean.findings.empty()) << clean.findings.front();
    // at() throws on a summary that is too short, where an index would read past the end. The
    // categories are in capitals and in the order of their lines in the file, and one pair each
    // shows that "Tea, with milk" is read as a single phrase.
    EXPECT_EQ(clean.summary.at(2), "pairs per category: FOOD 1, GREETING 1, DRINK 1");
}
