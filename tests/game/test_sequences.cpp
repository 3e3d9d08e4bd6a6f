// The lost-round sequence (reveal, flash, fall, blink) and the won-round picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "game/figure.h"
#include "game/sequences.h"
#include "platform/services.h"
#include "support/test_backend.h"

namespace {

constexpr double pauseStepSeconds = 40e-6;
constexpr int flashSteps = 4999;
// The fall takes 370 offsets of 111 steps each, 41070 steps or about 1.64 s of virtual time.
constexpr int dropSteps = 370 * 111;
constexpr int blinkSteps = 2 * 7000;
constexpr const char* lostTune = "o1mbl26CDEFGO2CDEFAo3cdefgao4l25efgo5cd";

// A test backend that lets a given number of polls find no key before each key is
// typed, notes the time of every event, and reads the figure's body colour at
// every poll. Its clock moves by pauses only, so that timings count pause steps.
struct SequenceBackend : TestBackend {
    // One entry per awaited key, in order: how many polls come back empty before that key is
    // typed. When the queue is empty, the next key is typed at the first poll.
    std::deque<int> emptyPollsBeforeKey;
    std::vector<double> eventTimes;
    std::vector<int> bodyColourAtPoll;

    void pumpInput(bool looking) override {
        if (!looking) return;
        // The colour is read before the poll is answered, so empty polls are noted too. At offset
        // 0 this point lies on the body, between the head and the arms.
        bodyColourAtPoll.push_back(pixelAt(500, 200));
        // An entry of 5 is counted down by five empty polls, and the sixth removes it and types
        // the key. A wait with entry n therefore takes n + 1 polls.
        if (!emptyPollsBeforeKey.empty() && emptyPollsBeforeKey.front() > 0) {
            --emptyPollsBeforeKey.front();
            return;
        }
        if (!emptyPollsBeforeKey.empty()) emptyPollsBeforeKey.pop_front();
        TestBackend::pumpInput(looking);
    }
    void idle() override {}
    void record(const PlatformEvent& event) override {
        TestBackend::record(event);
        eventTimes.push_back(clock);
    }
    // Index of the first print at `row` in `colour` of `text` from event `from` on, or -1.
    int findPrint(size_t from, int row, int colour, const std::string& text) const {
        for (size_t i = from; i < events.size(); ++i) {
            const PlatformEvent& e = events[i];
            if (e.kind == PlatformEvent::Kind::print && e.row == row && e.colour == colour &&
                e.text == text) {
                return int(i);
            }
        }
        return -1;
    }
};

const std::string phrase = "HELLO, WORLD";

// The parts of a lost board that the sequence works on: the hidden phrase, the
// guess prompt, the whole figure, and the music state the round's last tune leaves.
void drawLostBoard() {
    // The bar goes into all 12 cells, the comma's and the space's too, so the reveal has to
    // overprint the phrase's whole width.
    for (int column = 1; column <= int(phrase.size()); ++column) {
        locate(6, column);
        setColor(12);
        printText("\x16");
    }
    setColor(15);
    locate(10, 1);
    printText("Guess a letter: [ ]");
    locate(10, 18);
    printText("Q");
    drawFigure(15, 0);
    playMusic("mlmb");
}

// The start is an event's index but the end is a time, so that a stretch can also end at the
// current clock, where no event marks it.
double stepsBetween(const SequenceBackend& b, int fromEvent, double to) {
    return (to - b.eventTimes.at(size_t(fromEvent))) / pauseStepSeconds;
}

int countPixelsOtherThan(int colour) {
    const ScreenPixels pixels = screenPixels(currentFrame());
    return int(std::count_if(pixels.begin(), pixels.end(),
                             [colour](uint8_t p) { return p != 0 && p != colour; }));
}

}  // namespace

TEST(LostSequence, FlashesAndBlinksUntilAKeyWithAFixedFallBetween) {
    struct Case {
        int emptyFlashPolls;
        int emptyBlinkPolls;
    };
    // In the case {5, 2} the flash lasts 6 * 4999 = 29994 steps and the blink 3 * 14000 = 42000.
    // The case {0, 0} shows that even an immediate key leaves one full flash and one full blink.
    const Case cases[] = {{0, 0}, {5, 2}, {1, 9}};
    for (const Case& c : cases) {
        SequenceBackend& b = freshBackend<SequenceBackend>();
        GameState state;
        state.phrase = phrase;
        drawLostBoard();
        // Drawing the board records events of its own, music among them. Searching from this index
        // keeps them out of the sequence's results.
        size_t boardEvents = b.events.size();
        b.emptyPollsBeforeKey = {c.emptyFlashPolls, c.emptyBlinkPolls};
        b.keys = {"a", "b"};
        showLostSequence(state);

        const std::string label = "case=flash " + std::to_string(c.emptyFlashPolls) + " blink " +
                                  std::to_string(c.emptyBlinkPolls);
        int reveal = b.findPrint(boardEvents, 6, 15, phrase);
        // The index must equal boardEvents, so uncovering the phrase is the very first thing the
        // sequence prints or plays.
        ASSERT_EQ(reveal, int(boardEvents)) << label;
        auto tuneAt = std::find_if(b.events.begin() + reveal, b.events.end(), [](const auto& e) {
            return e.kind == PlatformEvent::Kind::music;
        });
        ASSERT_NE(tuneAt, b.events.end()) << label;
        EXPECT_EQ(tuneAt->text, lostTune) << label;
        int tune = int(tuneAt - b.events.begin());
        int promptBlanked = b.findPrint(size_t(tune), 10, 0, std::string(19, ' '));
        // A failed search gives -1, which would become a huge index below, so the test has to stop
        // here.
        ASSERT_GT(promptBlanked, tune) << label;

        EXPECT_NEAR(stepsBetween(b, reveal, b.eventTimes[size_t(tune)]),
                    (c.emptyFlashPolls + 1) * flashSteps, 1e-3)
            << label;
        // The same length is expected in each case, since the fall must not depend on when keys
        // arrive.
        EXPECT_NEAR(stepsBetween(b, tune, b.eventTimes[size_t(promptBlanked)]), dropSteps, 1e-3)
            << label;
        EXPECT_NEAR(stepsBetween(b, promptBlanked, b.clock), (c.emptyBlinkPolls + 1) * blinkSteps,
                    1e-3)
            << label;

        int lit = 0;
        int dark = 0;
        for (size_t i = size_t(promptBlanked) + 1; i < b.events.size(); ++i) {
            const PlatformEvent& e = b.events[i];
            if (e.kind != PlatformEvent::Kind::print) continue;
            EXPECT_EQ(e.row, 6) << label;
            EXPECT_EQ(e.text, phrase) << label;
            EXPECT_TRUE(e.colour == 13 || e.colour == 0) << label << " colour=" << e.colour;
            ++(e.colour == 13 ? lit : dark);
        }
        // A lit and a dark print belong to each blink, including the one in which the key is
        // found. The sequence therefore ends on a dark phrase.
        EXPECT_EQ(lit, c.emptyBlinkPolls + 1) << label;
        EXPECT_EQ(dark, c.emptyBlinkPolls + 1) << label;
        EXPECT_TRUE(b.keys.empty()) << label;
    }
}

TEST(LostSequence, LeavesNothingOfFigurePhraseOrPromptAndTheCursorAtRow7) {
    SequenceBackend& b = freshBackend<SequenceBackend>();
    GameState state;
    state.phrase = phrase;
    drawLostBoard();
    b.keys = {"a", "b"};
    showLostSequence(state);

    const ScreenPixels pixels = screenPixels(currentFrame());
    EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 0; }), 0);
    size_t before = b.events.size();
    // The cursor and text colour are observed by printing one letter and reading its event. Colour
    // 0 is what the last dark print of the phrase leaves behind.
    printText("Q");
    ASSERT_EQ(b.events.size(), before + 1);
    EXPECT_EQ(b.events.back().row, 7);
    EXPECT_EQ(b.events.back().column, 1);
    EXPECT_EQ(b.events.back().colour, 0);
}

TEST(LostSequence, FlashColoursAreOneToFifteenWithTheEndsHalfAsOften) {
    SequenceBackend& b = freshBackend<SequenceBackend>();
    GameState state;
    state.phrase = phrase;
    drawLostBoard();
    constexpr int flashes = 2800;
    // The key comes on poll 2800, giving exactly that many flashes. There is no entry for the
    // second key, so the blink ends at its first poll.
    b.emptyPollsBeforeKey = {flashes - 1};
    b.keys = {"a", "b"};
    showLostSequence(state);

    std::map<int, int> seen;
    // Only the first 2800 polls belong to the flash; later ones are made during the blink, when
    // the figure is gone.
    for (int i = 0; i < flashes; ++i) ++seen[b.bodyColourAtPoll.at(size_t(i))];
    // Fifteen different values with a lowest of 1 and a highest of 15 can only be each colour from
    // 1 to 15. This check precedes the loop because indexing the map adds missing colours.
    ASSERT_EQ(seen.size(), 15u);
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, 15);
    // Expected: 100 each for 1 and 15, 200 each for 2 to 14.
    for (int colour = 2; colour <= 14; ++colour) {
        // The expected counts add up to 2 * 100 + 13 * 200 = 2800. Only the order is tested, since
        // random counts will not hit the ratio of two exactly.
        EXPECT_GT(seen[colour], seen[1]) << "case=colour " << colour;
        EXPECT_GT(seen[colour], seen[15]) << "case=colour " << colour;
    }
}

TEST(WonSequence, ShowsOnlyTheWhiteWordMarksAndWonWithTheCursorAtRow2) {
    struct Box {
        int left, right, top, bottom;
    };
    // The bounds are inclusive. The last box is three text cells wide and one high, 24 by 16
    // pixels, and holds the only printed text.
    const Box allowed[] = {
        {30, 60, 31, 80},     {72, 128, 30, 84},    {145, 204, 48, 109},
        {224, 253, 83, 143},  {274, 334, 90, 150},  {336, 392, 161, 215},
        {412, 471, 180, 239}, {492, 546, 140, 290},  // the exclamation marks
        {0, 23, 0, 15},                              // "WON"
    };
    TestBackend& b = freshTestBackend();
    // The screen starts full of colour 4, with another text colour and a distant cursor, so the
    // picture passes only if the sequence clears the screen and sets both itself.
    fillBox(0, 0, 639, 479, 4);
    setColor(3);
    locate(20, 5);
    showWonSequence();

    // A still, silent picture: drawn without a pause, with no tune.
    EXPECT_EQ(b.clock, 0);
    EXPECT_TRUE(b.eventsOf(PlatformEvent::Kind::music).empty());
    EXPECT_EQ(countPixelsOtherThan(15), 0);
    // This pass demands something lit in each box, so no mark may be missing. The next one demands
    // that nothing is lit outside them.
    for (const Box& box : allowed) {
        int lit = 0;
        for (int y = box.top; y <= box.bottom; ++y) {
            for (int x = box.left; x <= box.right; ++x) lit += pixelAt(x, y) != 0;
        }
        EXPECT_GT(lit, 0) << "case=box x " << box.left << " y " << box.top;
    }
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            if (pixelAt(x, y) == 0) continue;
            bool inside = std::any_of(std::begin(allowed), std::end(allowed), [&](const Box& box) {
                return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
            });
            // Stopping at the first stray pixel avoids a message for each of up to 307200 pixels
            // if the screen was not cleared.
            ASSERT_TRUE(inside) << "x=" << x << " y=" << y;
        }
    }

    auto prints = b.eventsOf(PlatformEvent::Kind::print);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].text, "WON");
    EXPECT_EQ(prints[0].row, 1);
    EXPECT_EQ(prints[0].column, 1);
    EXPECT_EQ(prints[0].colour, 15);
    printText("Q");
    prints = b.eventsOf(PlatformEvent::Kind::print);
    EXPECT_EQ(prints.back().row, 2);
    EXPECT_EQ(prints.back().column, 1);
    EXPECT_EQ(prints.back().colour, 15);
}
