// Program entry end to end: the player-count prompt, its two echoes, Esc, the
// keys it ignores, and keys typed early or twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_run.h"

namespace {

// The text is 19 characters long, trailing blanks included, so whatever is echoed behind it starts
// in column 20. The column numbers and padding widths in these tests follow from that length.
const std::string prompt = "How many players:  ";

// Finds the first print whose text is exactly the prompt, or null if it was never printed. The
// pointer goes into run.events, so it holds only while that run exists and its events stay
// unchanged.
const LogEvent* promptPrint(const HeadlessRun& run) {
    for (const LogEvent& e : run.events) {
        if (e.ev == "print" && e.strings.at("text") == prompt) return &e;
    }
    return nullptr;
}

// Every event logged after `from`.
std::vector<LogEvent> after(const HeadlessRun& run, const LogEvent* from) {
    // Subtracting data() turns the pointer into an index, and the extra 1 leaves out the event
    // itself. `from` must therefore be a non-null pointer into this same run's events, which is
    // why the tests assert on promptPrint first. If it is the last event, the result is empty.
    return {run.events.begin() + (from - run.events.data()) + 1, run.events.end()};
}

std::vector<LogEvent> printsAfter(const HeadlessRun& run, const LogEvent* from) {
    std::vector<LogEvent> prints;
    for (const LogEvent& e : after(run, from)) {
        if (e.ev == "print") prints.push_back(e);
    }
    return prints;
}

}  // namespace

TEST(ProgramEntry, EchoesTheChosenModeBehindThePromptAndStartsTheGameBelow) {
    struct Case {
        std::string keys;
        std::string row20;
        std::string firstPromptOfGame;
    };
    // The two echoes differ in width: mode 1 puts a bare digit in column 20, while mode 2 puts a
    // blank there, the digit in column 21 and another blank in column 22.
    const Case cases[] = {
        {"x1", prompt + "1", "Name of player 1:  "},
        {"x2", prompt + " 2 ", "Name of player 1:  "},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, c.keys);
        ASSERT_EQ(run.status, 3) << "case=" << c.keys << " " << run.errors;
        auto lines = run.text();
        // Comparing all 80 columns also proves that nothing else is left on the row behind the
        // echo.
        EXPECT_EQ(textAt(lines, 20, 1, 80), c.row20 + std::string(80 - c.row20.size(), ' '))
            << "case=" << c.keys;
        EXPECT_EQ(textAt(lines, 21, 1, int(c.firstPromptOfGame.size())), c.firstPromptOfGame)
            << "case=" << c.keys;

        const LogEvent* asked = promptPrint(run);
        ASSERT_NE(asked, nullptr) << "case=" << c.keys;
        auto prints = printsAfter(run, asked);
        // Stops the test here when prints are missing, since the checks below index the first two
        // directly.
        ASSERT_GE(prints.size(), 2u) << "case=" << c.keys;
        EXPECT_EQ(prints[0].numbers.at("row"), 20) << "case=" << c.keys;
        EXPECT_EQ(prints[0].numbers.at("col"), 20) << "case=" << c.keys;
        EXPECT_EQ(prints[0].numbers.at("colour"), 15) << "case=" << c.keys;
        EXPECT_EQ(prints[1].numbers.at("row"), 21) << "case=" << c.keys;
        EXPECT_EQ(prints[1].numbers.at("col"), 1) << "case=" << c.keys;
        EXPECT_EQ(prints[1].numbers.at("colour"), 15) << "case=" << c.keys;
    }
}

TEST(ProgramEntry, EscAtThePromptEndsTheProgramWithNothingMoreShown) {
    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, "x{esc}");
    ASSERT_EQ(run.status, 0) << run.errors;
    const LogEvent* asked = promptPrint(run);
    ASSERT_NE(asked, nullptr);
    std::vector<std::string> rest;
    for (const LogEvent& e : after(run, asked)) rest.push_back(e.ev);
    // The whole list is compared, so a print, or any other event logged between the key and the
    // end, fails the test.
    EXPECT_EQ(rest, (std::vector<std::string>{"key", "end"}));
    EXPECT_EQ(textAt(run.text(), 20, 1, 80), prompt + std::string(61, ' '));
}

TEST(ProgramEntry, OtherKeysChangeNothingAndThePromptKeepsWaiting) {
    const std::string keys[] = {"3", "0", "a", "{enter}", "{f1}", "{up}", " ", "{bksp}"};
    for (const std::string& key : keys) {
        ScratchDir dir;
        // The closing 1 proves that the prompt is still live after the ignored key. The two shots
        // enclose only that key, so any pixel it changed shows up as a difference between them.
        HeadlessRun run = runHeadless(dir, "x{shot asked}" + key + "{shot ignored}1");
        ASSERT_EQ(run.status, 3) << "case=" << key << " " << run.errors;
        EXPECT_EQ(run.picture("ignored").pixels, run.picture("asked").pixels) << "case=" << key;

        const LogEvent* asked = promptPrint(run);
        ASSERT_NE(asked, nullptr) << "case=" << key;
        auto prints = printsAfter(run, asked);
        ASSERT_FALSE(prints.empty()) << "case=" << key;
        // The next print is the echo of the "1" that follows the ignored key.
        EXPECT_EQ(prints[0].strings.at("text"), "1") << "case=" << key;
        // Column 21 is included to show that it stays blank behind the digit.
        EXPECT_EQ(textAt(run.text(), 20, 1, 21), prompt + "1 ") << "case=" << key;
    }
}

TEST(ProgramEntry, KeysTypedTogetherWithTheChoiceAreDroppedBeforeTheGame) {
    struct Case {
        std::string keys;
        std::string nameLine;  // row 21 when the name's Enter is typed
    };
    // Keys joined by {+} arrive together. In the second case 1, 1, 2 and z come at once: the first
    // 1 chooses the mode, the other three vanish, and the name begins with B.
    const Case cases[] = {
        {"x1{+}1Bo{shot name}{enter}", "Name of player 1:  Bo"},
        {"x1{+}1{+}2{+}zBo{shot name}{enter}", "Name of player 1:  Bo"},
        // Typed one by one, as the program waits for each, none is dropped.
        {"x11Bo{shot name}{enter}", "Name of player 1:  1Bo"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, c.keys);
        EXPECT_EQ(textAt(run.text("name"), 21, 1, 40),
                  c.nameLine + std::string(40 - c.nameLine.size(), ' '))
            << "case=" << c.keys;
    }
}

TEST(ProgramEntry, AChoiceTypedDuringTheTitleSelectsTheModeAtOnce) {
    const std::string keys[] = {"x{+}1", "x{+}2"};
    for (const std::string& key : keys) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, key);
        ASSERT_EQ(run.status, 3) << "case=" << key << " " << run.errors;
        const LogEvent* asked = promptPrint(run);
        ASSERT_NE(asked, nullptr) << "case=" << key;
        // The choice is taken from the queue at once: no key is typed in between.
        auto rest = after(run, asked);
        ASSERT_FALSE(rest.empty()) << "case=" << key;
        EXPECT_EQ(rest[0].ev, "key") << "case=" << key;
        // The braces build a vector holding one element, the digit's character code, such as 49
        // for "1".
        EXPECT_EQ(rest[0].codes, std::vector<int>{key.back()}) << "case=" << key;
        EXPECT_NEAR(rest[0].t, asked->t, 1e-4) << "case=" << key;
        // Column 20 tells the modes apart, because the echo for 2 begins with a blank.
        EXPECT_EQ(textAt(run.text(), 20, 20, 1), key.back() == '1' ? "1" : " ") << "case=" << key;
    }
}
