// Pauses and waits on the clock, the random source, and how the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/services.h"
#include "support/test_backend.h"

namespace {

// Sleeps a little too long, as a real system does; its one key arrives at a set
// time, during a sleep that wakes on keys.
struct LateBackend : TestBackend {
    // Added to the deadline of a sleep that no key cuts short. At 0.001, a sleep until 0.4 leaves
    // the clock at 0.401.
    double oversleepSeconds = 0;
    // Clock time of the key. The clock starts at 0, so the default of -1 already lies in the past
    // and no key comes.
    double keyAt = -1;
    void pumpInput(bool) override {}
    // A key at the very deadline does not count: the sleep then runs out and nothing is queued.
    // The max keeps the clock from running backwards when the deadline has already passed.
    void sleepUntil(double deadline, bool wakeOnKey) override {
        if (wakeOnKey && keyAt >= clock && keyAt < deadline) {
            clock = keyAt;
            pushKey("k");
            return;
        }
        clock = std::max(clock, deadline + oversleepSeconds);
    }
};

// Each pause is reckoned from the end the previous one was due at, not from when the sleep really
// woke. Oversleeping therefore shows once, at the end: 1000 pauses of 10 steps at 40 microseconds
// a step make 0.4 s, plus a single 0.001. Reckoned from each waking, the same row would end near
// 1.4.
TEST(Pause, AChainOfShortPausesKeepsItsTotal) {
    const struct {
        int pauses;
        float steps;
        double oversleepSeconds;
        double total;
    } cases[] = {
        {25000, 1, 0, 1.0},
        {1000, 10, 0.001, 0.4 + 0.001},
        {100, 250, 0.0005, 1.0 + 0.0005},
        {10, 0, 0.001, 0.001},
    };
    for (const auto& c : cases) {
        auto& b = freshBackend<LateBackend>();
        b.oversleepSeconds = c.oversleepSeconds;
        for (int i = 0; i < c.pauses; ++i) pauseSteps(c.steps);
        EXPECT_NEAR(b.clock, c.total, 1e-6)
            << "case=" << c.pauses << "x" << c.steps << " oversleep " << c.oversleepSeconds;
    }
}

// Time lost to anything else is caught up only within 50 ms; a longer gap starts afresh.
TEST(Pause, AGapBetweenPausesCatchesUpOnlyALittle) {
    // The first pause is due at 1.0 and the second lasts 0.04. A gap of 0.03 is absorbed, ending
    // at 1.04. After 0.049 that deadline has already passed, so the pause takes no time and ends
    // at 1.049. After 0.051 the pause runs in full from 1.051, to 1.091.
    const struct {
        double gapSeconds;
        double endAt;
    } cases[] = {{0.03, 1.04}, {0.049, 1.049}, {0.051, 1.091}, {0.2, 1.24}, {10, 11.04}};
    for (const auto& c : cases) {
        auto& b = freshBackend<LateBackend>();
        pauseSteps(25000);
        b.clock += c.gapSeconds;
        pauseSteps(1000);
        EXPECT_NEAR(b.clock, c.endAt, 1e-9) << "case=gap " << c.gapSeconds;
    }
}

// Waiting for a key, or a wait that a key cut short, ends the chain: the next pause
// lasts its full length however soon the key came.
TEST(Pause, APauseAfterWaitingForAKeyLastsItsFullLength) {
    const struct {
        const char* waitedBy;
        void (*wait)(LateBackend&);
    } cases[] = {
        {"idle polls",
         [](LateBackend&) {
             for (int i = 0; i < 5; ++i) pollKey();
         }},
        {"a cut wait",
         [](LateBackend& b) {
             // The key comes 0.01 s into a wait of 1 s, so the clock stands at 1.01. A next pause
             // still reckoned from 1.0 would end at 1.04 and last only 0.03.
             b.keyAt = b.clock + 0.01;
             waitSeconds(1);
         }},
    };
    for (const auto& c : cases) {
        auto& b = freshBackend<LateBackend>();
        pauseSteps(25000);
        c.wait(b);
        // Taken after the wait, so that only the length of the last pause is measured, whatever
        // time the wait itself used.
        const double waitedUntil = b.clock;
        pauseSteps(1000);
        EXPECT_NEAR(b.clock - waitedUntil, 0.04, 1e-9) << "case=" << c.waitedBy;
    }
}

TEST(Wait, AKeyCutsAWaitShortAndStaysQueued) {
    // A key at 0.4 ends the wait there and can still be polled afterwards. A key at 3 is later
    // than the end of a 2.5 s wait, so the wait runs out and the queue stays empty. A negative
    // wait leaves the clock at 0.
    const struct {
        float seconds;
        double keyAt;
        double endAt;
        std::string key;
    } cases[] = {{1, 0.4, 0.4, "k"}, {1, -1, 1, ""}, {2.5, 3, 2.5, ""}, {-1, -1, 0, ""}};
    for (const auto& c : cases) {
        auto& b = freshBackend<LateBackend>();
        b.keyAt = c.keyAt;
        waitSeconds(c.seconds);
        EXPECT_DOUBLE_EQ(b.clock, c.endAt) << "case=" << c.seconds << "s key at " << c.keyAt;
        EXPECT_EQ(pollKey(), c.key) << "case=" << c.seconds << "s key at " << c.keyAt;
    }
}

TEST(Wait, APauseIgnoresKeys) {
    auto& b = freshBackend<LateBackend>();
    // This key falls inside the pause and would end it at 0.4 if the pause slept with wakeOnKey
    // set.
    b.keyAt = 0.4;
    pauseSteps(25000);
    EXPECT_DOUBLE_EQ(b.clock, 1.0);
}

// Takes the numbers from the program's one generator, so each call moves it on and the order of
// calls in a test matters.
std::vector<float> draws(int count) {
    std::vector<float> numbers(size_t(count), 0.0f);
    std::generate(numbers.begin(), numbers.end(), randomUnit);
    return numbers;
}

TEST(Random, NumbersLieInTheUnitRangeAndSpreadOverIt) {
    freshTestBackend();
    const auto numbers = draws(200000);
    int tenths[10] = {};
    for (const float x : numbers) {
        // These two checks must precede the count, because x picks the array element: a draw of
        // 1.0 would index past the last tenth.
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
        ++tenths[int(x * 10)];
    }
    // Each tenth expects 20000 draws with a standard deviation of about 134, so 1000 is a wide
    // margin.
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(tenths[i], 20000, 1000) << "case=tenth " << i;
}

TEST(Random, EveryProgramStartsAlikeAndReseedsDiffer) {
    freshTestBackend();
    const auto unseeded = draws(5);
    seedFromClock();
    const auto seeded = draws(5);
    // The clock has not moved since the last reseed, so only the numbers drawn from the generator
    // itself can make this seed differ.
    seedFromClock();
    const auto reseededInTheSameTick = draws(5);
    EXPECT_NE(seeded, unseeded);
    EXPECT_NE(reseededInTheSameTick, seeded);

    // A fresh backend also puts the generator back to its starting state, so the same calls at the
    // same time of day repeat the same numbers.
    auto& b = freshTestBackend();
    EXPECT_EQ(draws(5), unseeded);
    seedFromClock();
    EXPECT_EQ(draws(5), seeded);
    // Now the second reseed differs from the one in the first run by the time of day alone.
    b.startOfDay += 1;
    seedFromClock();
    EXPECT_NE(draws(5), reseededInTheSameTick);
}

// Each reseed is std::mt19937 seeded by std::seed_seq of the time of day's bits,
// low half first, and the two numbers the generator would have drawn next.
TEST(Random, DrawsAsTheStandardEngineReseededFromTheClockAndItself) {
    auto& b = freshTestBackend();
    // Left with its default seed, which is also how the program's generator starts: the first five
    // draws are compared before any reseed.
    std::mt19937 standard;
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is 1 - 2^-24 and
    // rounding never gives 1.
    auto unit = [&standard] { return float(standard() >> 8) * 0x1p-24f; };
    // The engine makes its numbers in blocks of 624, so 624 and 700 reach or cross the end of a
    // block, and 0 reseeds twice with no draws between.
    for (const int drawsBefore : {5, 0, 1, 700, 3, 624}) {
        for (int i = 0; i < drawsBefore; ++i) {
            ASSERT_EQ(randomUnit(), unit()) << "draw=" << i << " before a reseed";
        }
        b.startOfDay += 0.37;
        seedFromClock();
        const double timeOfDay = b.timeOfDay();
        uint64_t bits = 0;
        // Copies the bit pattern. A conversion to an integer would drop the fraction, and with it
        // the 0.37 steps.
        std::memcpy(&bits, &timeOfDay, sizeof bits);
        // The model spends the same two draws as the reseed did. Their order counts, since
        // std::seed_seq gives other seeds for swapped inputs.
        const auto first = uint32_t(standard()), second = uint32_t(standard());
        std::seed_seq sequence{uint32_t(bits), uint32_t(bits >> 32), first, second};
        standard.seed(sequence);
    }
    // Checks the draws after the last reseed, which the loop leaves uncompared.
    EXPECT_EQ(draws(1000), [&] {
        std::vector<float> numbers(1000);
        std::generate(numbers.begin(), numbers.end(), unit);
        return numbers;
    }());
}

TEST(ProgramEnd, EndProgramStopsSoundAndEndsWithStatusZero) {
    auto& b = freshTestBackend();
    playMusic("mb c");
    try {
        endProgram();
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
        EXPECT_FALSE(end.fatal);
    }
    // The sound is stopped and the end reported by the time the exception reaches the caller.
    EXPECT_TRUE(b.soundStopped);
    const auto ends = b.eventsOf(PlatformEvent::Kind::end);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].status, 0);
}

TEST(ProgramEnd, FatalErrorReportsAndWaitsForAKey) {
    auto& b = freshTestBackend();
    b.keys = {"x"};
    // Leaves the cursor in the middle of a row, so the report has to end that row before its
    // message can start in column 1.
    locate(5, 10);
    printText("abc", PrintEnd::none);
    try {
        fatalError("File not found");
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 4);
        EXPECT_TRUE(end.fatal);
    }
    // The one queued key was used up by the wait at the prompt.
    EXPECT_TRUE(b.keys.empty());
    EXPECT_TRUE(b.soundStopped);
    const auto fatal = b.eventsOf(PlatformEvent::Kind::fatal);
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_EQ(fatal[0].text, "File not found");
    const auto ends = b.eventsOf(PlatformEvent::Kind::end);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].status, 4);

    // After the line end that follows "abc": the message, a blank row, the prompt.
    std::vector<std::tuple<int, int, std::string>> printed;
    for (const auto& e : b.eventsOf(PlatformEvent::Kind::print)) {
        // Prints without text, such as a bare line end, are dropped; the blank row still shows in
        // the jump from row 6 to row 8.
        if (!e.text.empty()) printed.emplace_back(e.row, e.column, e.text);
    }
    const std::vector<std::tuple<int, int, std::string>> expected = {
        {5, 10, "abc"}, {6, 1, "File not found"}, {8, 1, "Hit any key to return to system"}};
    EXPECT_EQ(printed, expected);
}

TEST(ProgramEnd, TheFatalReportEndsOnlyOnAKey) {
    auto& b = freshTestBackend();
    // With no key queued, the test backend throws OutOfKeys from the wait. The checks below show
    // that the sound stops and the end is reported only after a key.
    EXPECT_THROW(fatalError("Path not found"), OutOfKeys);
    EXPECT_TRUE(b.eventsOf(PlatformEvent::Kind::end).empty());
    EXPECT_FALSE(b.soundStopped);
}

}  // namespace
