// The key queue, polling, line editing with its echo, and cutting an answer to
// one item.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/keyboard.h"
#include "platform/line_input.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "support/test_backend.h"
#include "test_text_cells.h"

namespace {
// Delivers nothing by itself, so a poll can find the queue empty; notes what the
// input cursor looked like each time the program looked for a key.
struct QuietBackend : TestBackend {
    int idles = 0;
    std::vector<std::string> cursorsSeen;  // "row,column colour", or "-" when hidden
    std::vector<uint64_t> generationsSeen;
    // The snapshot is taken before a key is delivered, so it shows the frame as it stood while the
    // program was still waiting for that key.
    void pumpInput(bool looking) override {
        const Frame& frame = currentFrame();
        if (looking) generationsSeen.push_back(frame.generation);
        if (looking)
            cursorsSeen.push_back(frame.inputCursorShown
                                      ? std::to_string(frame.inputCursorRow) + "," +
                                            std::to_string(frame.inputCursorColumn) + " " +
                                            std::to_string(frame.inputCursorColour)
                                      : "-");
        // One scripted key goes out per look, which gives each key its own entry in cursorsSeen
        // and generationsSeen.
        if (looking && !keys.empty()) {
            pushKey(keys.front());
            keys.pop_front();
        }
    }
    void idle() override { ++idles; }
};

// Makes key bytes readable in failure messages: "\0H" becomes "{0}H". The loop variable is
// unsigned so that "\xff" prints as {255} and not as a negative number.
std::string printable(const std::string& keys) {
    std::string shown;
    for (unsigned char c : keys)
        shown += c >= 32 && c < 127 ? std::string(1, char(c)) : "{" + std::to_string(c) + "}";
    return shown;
}

// The program's print position, which is separate from the input cursor that the frame shows.
TextPosition cursor() { return {platformScreen().row, platformScreen().column}; }
}  // namespace

TEST(KeyQueue, HoldsFifteenKeysAndDropsTheRest) {
    freshBackend<QuietBackend>();
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(pushKey(std::string(1, char('a' + i)))) << "key " << i;
    EXPECT_FALSE(pushKey("z"));
    // The refused key counts as arrived too: 15 queued and 1 dropped make 16.
    EXPECT_EQ(keysArrived(), 16u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(pollKey(), std::string(1, char('a' + i))) << "key " << i;
    EXPECT_EQ(pollKey(), "");
    EXPECT_TRUE(pushKey("y")) << "room again once taken";
}

TEST(KeyQueue, EveryTakenKeyIsRecorded) {
    auto& b = freshBackend<QuietBackend>();
    // The length is given because a string built from the bare literal would end at the zero byte.
    const std::string extended("\0H", 2);
    pushKey(extended);
    pushKey("\x1b");
    EXPECT_EQ(pollKey(), extended);
    // The Escape pushed above is still queued, so readLine takes it first, on an empty line where
    // it changes nothing, and then the two scripted keys. That makes four recorded keys, one
    // through pollKey and three through readLine.
    b.keys = {"q", "\r"};
    EXPECT_EQ(readLine(""), "q");
    const auto keys = b.eventsOf(PlatformEvent::Kind::key);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].text, extended);
    EXPECT_EQ(keys[1].text, "\x1b");
    EXPECT_EQ(keys[2].text, "q");
    EXPECT_EQ(keys[3].text, "\r");
}

TEST(KeyQueue, IdlesOnlyWhenNothingWasDrawnSinceTheLastEmptyPoll) {
    auto& b = freshBackend<QuietBackend>();
    pollKey();
    EXPECT_EQ(b.idles, 0);
    pollKey();
    EXPECT_EQ(b.idles, 1);
    // Drawing changes the frame, so the next empty poll must return without idling; the one after
    // it, with nothing new drawn, idles again.
    plotPoint(1, 1, 4);
    pollKey();
    EXPECT_EQ(b.idles, 1);
    pollKey();
    EXPECT_EQ(b.idles, 2);
}

TEST(LineEditing, KeysToText) {
    const std::string extended("\0H", 2);
    // Backspace on an empty line does nothing, Escape drops all that was typed, and Tab is kept as
    // a character. Two-byte keys and control characters such as "\x01" and "\n" are ignored, while
    // bytes from 128 up are kept.
    const struct {
        std::vector<std::string> keys;
        std::string text;
        bool finished;
    } cases[] = {
        {{"a", "b", "c"}, "abc", false},
        {{"a", "b", "\r"}, "ab", true},
        {{"a", "b", "\b", "c"}, "ac", false},
        {{"\b", "a"}, "a", false},
        {{"a", "b", "\x1b", "c"}, "c", false},
        {{"a", "\t", "b"}, "a\tb", false},
        {{"a", extended, "\x01", "\n", "b"}, "ab", false},
        {{" ", "\x82", "\xff"}, " \x82\xff", false},
    };
    for (const auto& c : cases) {
        LineEdit line;
        std::string typed;
        // editLine returns the new line rather than changing its argument, so the result has to be
        // assigned back. `typed` serves only the failure message.
        for (const auto& key : c.keys) line = editLine(line, key), typed += key;
        EXPECT_EQ(line.text, c.text) << "case=" << printable(typed);
        EXPECT_EQ(line.finished, c.finished) << "case=" << printable(typed);
    }
}

TEST(LineEditing, AtMost255Characters) {
    LineEdit line{std::string(254, 'x')};
    line = editLine(line, "y");
    // The y filled the line to 255, so this key is dropped. A full line still takes Backspace,
    // which makes room for the w below.
    line = editLine(line, "z");
    EXPECT_EQ(line.text, std::string(254, 'x') + "y");
    line = editLine(line, "\b");
    line = editLine(line, "w");
    EXPECT_EQ(line.text.back(), 'w');
}

TEST(ReadLine, EchoesAndEditsOnTheScreen) {
    auto& b = freshBackend<QuietBackend>();
    locate(3, 1);
    b.keys = {"a", "b", "c", "\b", "\t", "d", "\r"};
    EXPECT_EQ(readLine("Name? "), "ab\td");
    // The prompt fills columns 1 to 6, a and b take 7 and 8, and d lands in 10. The Tab stays a
    // tab in the answer but takes a single blank cell, column 9, where the erased c had been.
    EXPECT_TRUE(rowShows(3, 1, "Name? ab d"));
    EXPECT_TRUE(cellShows(3, 11, ' ', 0));
    EXPECT_EQ(cursor().row, 4);
    EXPECT_EQ(cursor().column, 1);
    // Only the prompt is recorded as a print; the echo of typed keys is not.
    const auto prints = b.eventsOf(PlatformEvent::Kind::print);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].text, "Name? ");
}

TEST(ReadLine, EscapeBlanksWhatWasTyped) {
    auto& b = freshBackend<QuietBackend>();
    // x, y and z stand in columns 3 to 5 after the prompt. The q then takes column 3 again, so 4
    // and 5 show whether Escape blanked the old text.
    b.keys = {"x", "y", "z", "\x1b", "q", "\r"};
    EXPECT_EQ(readLine("> "), "q");
    EXPECT_TRUE(rowShows(1, 1, "> q"));
    EXPECT_TRUE(cellShows(1, 4, ' ', 0));
    EXPECT_TRUE(cellShows(1, 5, ' ', 0));
}

TEST(ReadLine, TypingWrapsAndScrollsAndBackspaceFollowsBack) {
    auto& b = freshBackend<QuietBackend>();
    // Three cells are left on the bottom row. The d wraps and scrolls the screen, moving a, b and
    // c to row 29; the first Backspace removes d from row 30, the second goes back up to remove c,
    // and e takes column 80.
    locate(30, 78);
    b.keys = {"a", "b", "c", "d", "\b", "\b", "e", "\r"};
    EXPECT_EQ(readLine(""), "abe");
    EXPECT_TRUE(rowShows(29, 78, "abe"));
    EXPECT_TRUE(cellShows(30, 1, ' ', 0)) << "the wrapped character was blanked";
    EXPECT_EQ(cursor().row, 30);
    EXPECT_EQ(cursor().column, 1);
}

TEST(ReadLine, InputCursorShowsTheInsertionPointWhileWaiting) {
    auto& b = freshBackend<QuietBackend>();
    setColor(10);
    locate(5, 79);
    b.keys = {"a", "b", "\r"};
    const uint64_t before = currentFrame().generation;
    readLine("");
    // One entry per key awaited, the last for Enter. After column 80 the insertion point is
    // already at the start of row 6, and the colour is the one set with setColor.
    EXPECT_EQ(b.cursorsSeen, (std::vector<std::string>{"5,79 10", "5,80 10", "6,1 10"}));
    EXPECT_FALSE(currentFrame().inputCursorShown) << "cleared once Enter was pressed";
    // The cursor coming and going are changes of the frame that a backend must show.
    ASSERT_FALSE(b.generationsSeen.empty());
    EXPECT_NE(b.generationsSeen.front(), before) << "the cursor came";
    EXPECT_NE(currentFrame().generation, b.generationsSeen.back()) << "the cursor went";
}

TEST(InputItem, OneItemOfTheLine) {
    // An empty optional means the line is not exactly one item, while an empty string is a valid
    // item. Leading blanks and tabs go, as do trailing spaces, but a trailing tab stays. Quotes
    // protect commas and spaces, an unclosed quote runs to the end of the line, and after a
    // closing quote only blanks may follow.
    const struct {
        std::string line;
        std::optional<std::string> item;
    } cases[] = {
        {"y", "y"},
        {" y ", "y"},
        {"\ty", "y"},
        {"", ""},
        {"   ", ""},
        {"a b", "a b"},
        {"y\t", "y\t"},
        {"\"a,b\"", "a,b"},
        {"\" a \"  ", " a "},
        {"\"abc", "abc"},
        {"a,b", std::nullopt},
        {"a,", std::nullopt},
        {"\"a\" x", std::nullopt},
        {"\"a\",b", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseItem(c.line), c.item) << "case=" << printable(c.line);
}

TEST(InputItem, MoreThanOneItemAsksAgain) {
    auto& b = freshBackend<QuietBackend>();
    locate(10, 1);
    // The first line, "a,b", holds two items and is refused; the second, " y", is accepted without
    // its leading blank.
    b.keys = {"a", ",", "b", "\r", " ", "y", "\r"};
    EXPECT_EQ(inputItem("Again? "), "y");
    std::vector<std::string> printed;
    for (const auto& e : b.eventsOf(PlatformEvent::Kind::print)) printed.push_back(e.text);
    EXPECT_EQ(printed, (std::vector<std::string>{"Again? ", "Redo from start", "Again? "}));
    EXPECT_TRUE(rowShows(11, 1, "Redo from start"));
    // The echo keeps the typed blank that the returned item loses, hence two spaces before the y.
    EXPECT_TRUE(rowShows(12, 1, "Again?  y"));
}
