// The stderr line and the message box of a library error that names its place.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend.h"
#include "platform/error_box.h"

// Each test feeds made-up places and paths to one of the four helpers and compares the strings
// they give. fatalPlaceLine builds the stderr line, libraryErrorBox the title and text of the box,
// and shellWord and windowsCommandWord quote a folder for a command line. Line number 0 stands for
// the file as a whole, so the position is left out.
TEST(FatalPlaceLine, NamesFileLineAndColumnOrTheFileAloneAndTheChecker) {
    struct Case {
        FilePlace place;
        std::string line;
    };
    // Lines are compared in full, so a change of wording must be made here too. The place
    // {"vextrel.ini", 0, 0} gives "vextrel.ini:" with no ":0:0" after it.
    const Case cases[] = {
        {{"animals.txt", 75, 1},
         "vextrel: animals.txt:75:1: Input past end of file (run vextrel-check to see why and "
         "how to mend it)"},
        {{"vextrel.ini", 0, 0},
         "vextrel: vextrel.ini: Input past end of file (run vextrel-check to see why and how to "
         "mend it)"},
        // A name's control bytes reach the terminal as their glyphs, never as controls.
        {{"a\x1b]0;x\x07.txt", 2, 1},
         "vextrel: a\u2190]0;x\u2022.txt:2:1: Input past end of file (run vextrel-check to see "
         "why and how to mend it)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fatalPlaceLine("Input past end of file", c.place), c.line) << "case=" << c.line;
    }
}

TEST(LibraryErrorBox, NamesThePlaceTheMessageAndTheCheckerCommandForTheFolder) {
    const ErrorBox box =
        libraryErrorBox("Input past end of file", {"mine.txt", 4, 7}, "/home/ann/My phrases");
    EXPECT_EQ(box.title, "Vextrel: Input past end of file at mine.txt:4:7");
    // The folder appears twice: bare in the sentence, but quoted in the command because of its
    // space.
    EXPECT_EQ(box.text,
              "The game stopped on an error in its phrase library:\n\n"
              "mine.txt, line 4, column 7: Input past end of file\n\n"
              "in the folder /home/ann/My phrases.\n\n"
              "To see why and how to mend it, run in a terminal:\n\n"
              "    vextrel-check '/home/ann/My phrases'");
    // The file as a whole, and a name from the index holding a control byte,
    // shown as its glyph (U+2190 for ESC) as on the board.
    const ErrorBox whole = libraryErrorBox("File not found", {"a\x1b]0;x.txt", 0, 0}, "/lib");
    EXPECT_EQ(whole.title, "Vextrel: File not found at a\u2190]0;x.txt");
    EXPECT_NE(whole.text.find("\n\na\u2190]0;x.txt: File not found\n\n"), std::string::npos)
        << whole.text;
    EXPECT_NE(whole.text.find("    vextrel-check /lib"), std::string::npos) << whole.text;
}

TEST(LibraryErrorBox, ShellWordsQuoteWhatTheShellWouldSplitOrExpand) {
    // Inside single quotes a quote can't be escaped, so ann's closes the quotes, adds \' and opens
    // them again. An empty word needs '' or it would vanish from the command.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/share/vextrel", "/usr/share/vextrel"},
        {"/home/ann/my-lib_2.0", "/home/ann/my-lib_2.0"},
        {"/home/ann/My phrases", "'/home/ann/My phrases'"},
        {"/tmp/$HOME*", "'/tmp/$HOME*'"},
        {"/tmp/ann's", "'/tmp/ann'\\''s'"},
        {"", "''"},
    };
    for (const auto& [word, quoted] : cases) EXPECT_EQ(shellWord(word), quoted) << "word=" << word;
}

TEST(LibraryErrorBox, WindowsCommandWordsQuoteWhatACommandLineWouldSplit) {
    // Here double quotes do the work, an apostrophe is an ordinary character, and backslashes stay
    // single: the doubled ones are only C++ spelling.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Games\\vextrel", "C:\\Games\\vextrel"},
        {"C:\\Program Files\\Vextrel\\library", "\"C:\\Program Files\\Vextrel\\library\""},
        {"D:\\ann's & bob's", "\"D:\\ann's & bob's\""},
        {"", "\"\""},
    };
    for (const auto& [word, quoted] : cases)
        EXPECT_EQ(windowsCommandWord(word), quoted) << "word=" << word;
}
