// The title's figure animation frame by frame: the descent and walk shapes, the
// balloon colours of each run of fifteen cycles, the corner blanking and the end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"
#include "support/test_backend.h"
#include "title/lettering.h"
#include "title/title_sequence.h"

namespace {

// Only the animation looks for a key, once at the end of every frame: in the
// first cycle poll n follows the descent frame with the head at y = n, and the
// walk frame with the head at x follows poll 429 + x - 5.
constexpr int lastDescentPoll = 429;
constexpr int firstWalkPoll = 430;
constexpr int pollOfWalkX(int x) { return lastDescentPoll + x - 5; }
// The second cycle's descent starts at y = 0, right after the first walk's last frame.
constexpr int secondDescentPoll = pollOfWalkX(636) + 1;
constexpr double pauseStepSeconds = 40e-6;

// Counts the polls, shows the screen to the test at each poll, and types keys
// when the test says.
struct TitleBackend : TestBackend {
    int polls = 0;
    // Each reseed reads the time of day.
    int reseeds = 0;
    double timeOfDay() override {
        ++reseeds;
        return TestBackend::timeOfDay();
    }
    // Presenting at every poll leaves only the frame's own drawing in `lit`.
    bool presentAtPoll = false;
    std::function<void(int poll)> atPoll;
    std::function<void(const PlatformEvent&)> atEvent;
    std::function<std::vector<std::string>(int poll)> keysAtPoll;

    void pumpInput(bool looking) override {
        if (!looking) return;
        ++polls;
        if (atPoll) atPoll(polls);
        if (presentAtPoll) markPresented();
        if (keysAtPoll) {
            for (const std::string& key : keysAtPoll(polls)) pushKey(key);
        }
    }
    void idle() override {}
    void record(const PlatformEvent& event) override {
        TestBackend::record(event);
        if (atEvent) atEvent(event);
    }
    size_t musicCount() const { return eventsOf(PlatformEvent::Kind::music).size(); }
};

int litAt(int x, int y) { return litAt(currentFrame(), x, y); }

enum class Part { figure, string, balloon, nothing };

const char* nameOf(Part part) {
    switch (part) {
        case Part::figure:
            return "figure";
        case Part::string:
            return "string";
        case Part::balloon:
            return "balloon";
        case Part::nothing:
            return "nothing";
    }
    return "";
}

}  // namespace

TEST(TitleAnimation, FramesFollowTheDescentAndWalkTables) {
    struct Case {
        int poll;
        int x, y;
        Part part;
        const char* what;
    };
    // The frames at y = 209 to 211, where the balloon first shows, are checked end to end.
    const Case cases[] = {
        {1, 6, 6, Part::figure, "y=1 head bottom"},
        {1, 1, 1, Part::figure, "y=1 head left"},
        {1, 6, 21, Part::figure, "y=1 body bottom"},
        {1, 0, 32, Part::figure, "y=1 left foot"},
        {1, 12, 32, Part::figure, "y=1 right foot"},
        {1, 0, 33, Part::nothing, "y=1 below the left foot"},
        {1, 12, 33, Part::nothing, "y=1 below the right foot"},
        {1, 0, 10, Part::figure, "y=1 left hand"},
        {1, 15, 10, Part::figure, "y=1 right hand"},
        {1, 16, 10, Part::nothing, "y=1 right of the right hand"},
        {1, 3, 12, Part::figure, "y=1 left arm halfway"},
        {1, 10, 12, Part::figure, "y=1 right arm halfway"},
        {1, 7, 17, Part::nothing, "y=1 beside the hip"},
        {firstWalkPoll, 6, 425, Part::figure, "x=6 head top"},
        {firstWalkPoll, 1, 430, Part::figure, "x=6 head left"},
        {firstWalkPoll, 6, 450, Part::figure, "x=6 hip"},
        {firstWalkPoll, 0, 460, Part::figure, "x=6 left foot"},
        {firstWalkPoll, 10, 460, Part::figure, "x=6 right foot"},
        {firstWalkPoll, 0, 440, Part::figure, "x=6 left hand"},
        {firstWalkPoll, 7, 442, Part::figure, "x=6 right arm by the shoulder"},
        {firstWalkPoll, 7, 443, Part::nothing, "x=6 below the right arm"},
        {firstWalkPoll, 15, 440, Part::string, "x=6 string at the hand"},
        {firstWalkPoll, 15, 420, Part::string, "x=6 string top"},
        {firstWalkPoll, 15, 411, Part::balloon, "x=6 balloon top"},
        {firstWalkPoll, 19, 415, Part::balloon, "x=6 balloon right"},
        {pollOfWalkX(300), 300, 425, Part::figure, "x=300 head top"},
        {pollOfWalkX(300), 304, 460, Part::figure, "x=300 right foot"},
        {pollOfWalkX(300), 305, 460, Part::nothing, "x=300 right of the right foot"},
        {pollOfWalkX(300), 294, 460, Part::figure, "x=300 left foot"},
        {pollOfWalkX(300), 293, 460, Part::nothing, "x=300 left of the left foot"},
        {pollOfWalkX(300), 300, 461, Part::nothing, "x=300 below the hip"},
        {pollOfWalkX(300), 294, 440, Part::figure, "x=300 left hand"},
        {pollOfWalkX(300), 293, 440, Part::nothing, "x=300 left of the left hand"},
        {pollOfWalkX(300), 310, 440, Part::nothing, "x=300 right of the right hand"},
        {pollOfWalkX(300), 299, 451, Part::figure, "x=300 left leg below the hip"},
        {pollOfWalkX(300), 309, 440, Part::string, "x=300 string at the hand"},
        {pollOfWalkX(300), 313, 415, Part::balloon, "x=300 balloon right"},
        {pollOfWalkX(300), 309, 409, Part::nothing, "x=300 above the balloon"},
        {pollOfWalkX(636), 636, 425, Part::figure, "x=636 head top"},
        {pollOfWalkX(636), 630, 460, Part::figure, "x=636 left foot"},
        {pollOfWalkX(636), 630, 440, Part::figure, "x=636 left hand"},
        {secondDescentPoll, 0, 31, Part::figure, "second descent y=0 left foot"},
        {secondDescentPoll, 0, 32, Part::nothing, "second descent y=0 below the left foot"},
    };

    TitleBackend& b = freshBackend<TitleBackend>();
    b.presentAtPoll = true;
    const int lastPoll = secondDescentPoll;
    int balloonColour = -1;
    b.atPoll = [&](int poll) {
        // The balloon's inside stays painted after the frame; its centre shows the colour.
        if (poll == firstWalkPoll) balloonColour = pixelAt(15, 415);
        const bool walk = poll > lastDescentPoll && poll < secondDescentPoll;
        const int descentY = poll < secondDescentPoll ? poll : poll - secondDescentPoll;
        const int figureColour =
            walk ? litAt(poll - lastDescentPoll + 5, 435) : litAt(6, descentY + 5);
        for (const Case& c : cases) {
            if (c.poll != poll) continue;
            EXPECT_GE(figureColour, 1) << "case=" << c.what;
            EXPECT_LE(figureColour, 14) << "case=" << c.what;
            int expected = 0;
            if (c.part == Part::figure) expected = figureColour;
            if (c.part == Part::string) expected = 15;
            if (c.part == Part::balloon) expected = balloonColour;
            EXPECT_EQ(litAt(c.x, c.y), expected) << "case=" << c.what << " " << nameOf(c.part);
        }
        // At x = 636 the balloon lies past the right edge; nothing of it shows at the left.
        if (poll == pollOfWalkX(636)) {
            for (int y = 405; y <= 425; ++y)
                for (int x = 0; x <= 12; ++x) EXPECT_EQ(litAt(x, y), 0) << "x=" << x << " y=" << y;
        }
    };
    b.keysAtPoll = [&](int poll) {
        return poll == lastPoll ? std::vector<std::string>{"x"} : std::vector<std::string>{};
    };
    showTitleSequence();
    EXPECT_EQ(b.polls, lastPoll);
    EXPECT_GE(balloonColour, 1);
    EXPECT_LE(balloonColour, 15);
}

TEST(TitleAnimation, LaterFramesDoNotRefillTheBalloon) {
    TitleBackend& b = freshBackend<TitleBackend>();
    int balloonColour = -1;
    b.atPoll = [&](int poll) {
        if (poll == 210) balloonColour = pixelAt(15, 195);
        if (poll == 211) {
            // The inside from the fill at y = 210 still holds the new centre (15, 196),
            // so no fill paints the part of the new circle below the old one.
            EXPECT_EQ(pixelAt(15, 196), balloonColour);
            EXPECT_EQ(pixelAt(15, 199), 0);
        }
    };
    b.keysAtPoll = [](int poll) {
        return poll == 212 ? std::vector<std::string>{"x"} : std::vector<std::string>{};
    };
    showTitleSequence();
    EXPECT_NE(balloonColour, 0);
}

TEST(TitleAnimation, EachRunOfFifteenCyclesShowsEveryBalloonColourOnce) {
    constexpr size_t cycles = 30;
    TitleBackend& b = freshBackend<TitleBackend>();
    std::vector<int> colours;
    size_t seenTunes = 0;
    b.atPoll = [&](int) {
        // The frame at y = 210 starts the tune and leaves the balloon's inside at (15, 195).
        if (b.musicCount() > seenTunes) {
            seenTunes = b.musicCount();
            colours.push_back(pixelAt(15, 195));
        }
    };
    b.keysAtPoll = [&](int) {
        return colours.size() == cycles ? std::vector<std::string>{"x"}
                                        : std::vector<std::string>{};
    };
    showTitleSequence();
    ASSERT_EQ(colours.size(), cycles);
    for (size_t run = 0; run < 2; ++run) {
        std::set<int> shown(colours.begin() + long(run * 15),
                            colours.begin() + long(run * 15 + 15));
        EXPECT_EQ(shown.size(), 15u) << "run=" << run;
        EXPECT_EQ(*shown.begin(), 1) << "run=" << run;
        EXPECT_EQ(*shown.rbegin(), 15) << "run=" << run;
    }
}

TEST(TitleAnimation, CornerIsBlankedWhenADescentEnds) {
    TitleBackend& b = freshBackend<TitleBackend>();
    int residue = -1;
    int blankPrints = 0;
    b.atPoll = [&](int poll) {
        if (poll == lastDescentPoll) residue = pixelAt(15, 414);
    };
    b.atEvent = [&](const PlatformEvent& e) {
        if (e.kind != PlatformEvent::Kind::print || e.row != 27) return;
        ++blankPrints;
        EXPECT_EQ(e.column, 2);
        EXPECT_EQ(e.colour, 0);
        for (int y = 400; y <= 431; ++y)
            for (int x = 8; x <= 23; ++x) EXPECT_EQ(pixelAt(x, y), 0) << "x=" << x << " y=" << y;
    };
    b.keysAtPoll = [](int poll) {
        return poll == firstWalkPoll ? std::vector<std::string>{"x"} : std::vector<std::string>{};
    };
    showTitleSequence();
    EXPECT_NE(residue, 0) << "the last descent's balloon leaves its inside in the corner";
    EXPECT_EQ(blankPrints, 1);
}

TEST(TitleAnimation, EndsOnAClearedScreenTakingOnlyTheOneKey) {
    TitleBackend& b = freshBackend<TitleBackend>();
    b.keysAtPoll = [](int poll) {
        return poll == 100 ? std::vector<std::string>{"\x1b", "1"} : std::vector<std::string>{};
    };
    showTitleSequence();
    EXPECT_EQ(b.polls, 100);
    const ScreenPixels pixels = screenPixels(currentFrame());
    for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i], 0) << "pixel=" << i;
    }
    auto keys = b.eventsOf(PlatformEvent::Kind::key);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].text, "\x1b");
    EXPECT_EQ(pollKey(), "1");
}

// The prompt's last print is followed at once by the first descent frame: drawn,
// held 50 steps, erased, held 111 steps, then the first poll.
TEST(TitleAnimation, TheFirstFrameFollowsThePromptWithoutAPause) {
    TitleBackend& b = freshBackend<TitleBackend>();
    double lastPromptPrint = -1, firstPoll = -1;
    b.atEvent = [&](const PlatformEvent& e) {
        if (e.kind == PlatformEvent::Kind::print && e.row == 25) lastPromptPrint = b.clock;
    };
    b.atPoll = [&](int poll) {
        if (poll == 1) firstPoll = b.clock;
    };
    b.keysAtPoll = [](int poll) {
        return poll == 1 ? std::vector<std::string>{"x"} : std::vector<std::string>{};
    };
    showTitleSequence();
    ASSERT_GT(lastPromptPrint, 0);
    EXPECT_NEAR(firstPoll - lastPromptPrint, (50 + 111) * pauseStepSeconds, 1e-9);
}

// The letter colours are drawn after a reseed, and every frame of the figure
// reseeds once for its colour.
TEST(TitleAnimation, ReseedsBeforeTheLettersAndOnceEveryFrame) {
    TitleBackend& b = freshBackend<TitleBackend>();
    int reseedsAtClear = -1;
    std::vector<int> reseedsAtPoll;
    b.atEvent = [&](const PlatformEvent& e) {
        if (e.kind == PlatformEvent::Kind::clear && reseedsAtClear < 0) reseedsAtClear = b.reseeds;
    };
    b.atPoll = [&](int) { reseedsAtPoll.push_back(b.reseeds); };
    b.keysAtPoll = [](int poll) {
        return poll == firstWalkPoll + 3 ? std::vector<std::string>{"x"}
                                         : std::vector<std::string>{};
    };
    showTitleSequence();
    EXPECT_GE(reseedsAtClear, 1);
    ASSERT_EQ(reseedsAtPoll.size(), size_t(firstWalkPoll + 3));
    EXPECT_EQ(reseedsAtPoll[0], reseedsAtClear + 1);
    for (size_t i = 1; i < reseedsAtPoll.size(); ++i) {
        EXPECT_EQ(reseedsAtPoll[i] - reseedsAtPoll[i - 1], 1) << "case=poll " << i + 1;
    }
}

// 9000 steps before the screen is cleared, then 50 after every dot of the word,
// then 50 and 20000 before the credit line's first print.
TEST(TitleAnimation, TheWordTakesFiftyStepsADot) {
    const TestBackend& counting = freshTestBackend();
    drawTitleWord({3, 4, 5, 6, 9, 10, 11}, 1);
    const double dots = std::round(counting.clock / pauseStepSeconds);

    TitleBackend& b = freshBackend<TitleBackend>();
    double cleared = -1, firstCredit = -1;
    b.atEvent = [&](const PlatformEvent& e) {
        if (e.kind == PlatformEvent::Kind::clear && cleared < 0) cleared = b.clock;
        if (e.kind == PlatformEvent::Kind::print && e.row == 25 && firstCredit < 0)
            firstCredit = b.clock;
    };
    b.keysAtPoll = [](int) { return std::vector<std::string>{"x"}; };
    showTitleSequence();
    EXPECT_NEAR(cleared, 9000 * pauseStepSeconds, 1e-9);
    EXPECT_NEAR(firstCredit - cleared, (50 * dots + 50 + 20000) * pauseStepSeconds, 1e-9);
}
