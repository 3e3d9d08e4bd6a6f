// The tone queue's schedule and playMusic over it: back-to-back start times,
// waiting for room in the 38 entries, foreground and background returns.
#include <gtest/gtest.h>

#include <vector>

#include "platform/services.h"
#include "platform/tone_queue.h"
#include "support/test_backend.h"

namespace {

// Works out when tones start, how long each keeps its place in the queue, and when playMusic
// returns to its caller. The first tests pass their own times straight to the queue functions. The
// later ones let playMusic run over a test backend and then read its clock and collected tones.
// Music mode and queued tones carry over from one playMusic call to the next, so these tests begin
// with a fresh backend.
TEST(ToneQueue, EntriesStartBehindThePreviousOrAtNow) {
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> queued;  // (now, seconds)
        std::vector<double> starts;
    } cases[] = {
        {"back to back", {{0, 0.5}, {0, 0.25}, {0.1, 1}}, {0, 0.5, 0.75}},
        {"after a gap", {{0, 0.5}, {2, 0.25}}, {0, 2}},
        {"exactly at the end", {{1, 0.5}, {1.5, 0.5}}, {1, 1.5}},
    };
    for (const auto& c : cases) {
        ToneQueue queue;
        for (size_t i = 0; i < c.queued.size(); ++i) {
            const auto [now, seconds] = c.queued[i];
            // The start is the later of now and the end of the entry before: the third tone of the
            // first case is asked for at 0.1 but starts at 0.5 + 0.25 = 0.75.
            const ToneEntry entry = scheduleTone(queue, 440, seconds, now);
            EXPECT_DOUBLE_EQ(entry.startTime, c.starts[i]) << "case=" << c.name << " entry " << i;
            EXPECT_DOUBLE_EQ(entry.seconds, seconds) << "case=" << c.name << " entry " << i;
        }
    }
}

TEST(ToneQueue, AnEntryHoldsItsPlaceUntilItHasSounded) {
    ToneQueue queue;
    // 38 entries of half a second, all asked for at 0, end at 0.5, 1.0 and so on up to 19.0.
    for (size_t i = 0; i < toneQueueCapacity; ++i) scheduleTone(queue, 0, 0.5, 0);
    EXPECT_TRUE(queueFull(queue));
    const struct {
        double now;
        bool full;
        // An entry ending exactly at now counts as finished, so 0.5 already frees a place; at 18.9
        // only the last entry is left.
        double earliestEnd;
    } steps[] = {{0.25, true, 0.5}, {0.5, false, 1.0}, {18.9, false, 19.0}};
    for (const auto& s : steps) {
        dropFinished(queue, s.now);
        EXPECT_EQ(queueFull(queue), s.full) << "case=now " << s.now;
        EXPECT_DOUBLE_EQ(earliestEnd(queue), s.earliestEnd) << "case=now " << s.now;
    }
    // Starts behind the entry that ends at 19.0, not at 18.9, and therefore ends at 20.0.
    scheduleTone(queue, 0, 1, 18.9);
    dropFinished(queue, 19.0);
    EXPECT_DOUBLE_EQ(earliestEnd(queue), 20.0);
    // Once everything has sounded the queue is empty: it holds all 38 again.
    dropFinished(queue, 100);
    EXPECT_EQ(queue.count, 0u);
    for (size_t i = 0; i + 1 < toneQueueCapacity; ++i) scheduleTone(queue, 0, 0.5, 100);
    EXPECT_FALSE(queueFull(queue));
    scheduleTone(queue, 0, 0.5, 100);
    EXPECT_TRUE(queueFull(queue));
}

// Notes when each entry reached the backend.
struct TimedBackend : TestBackend {
    std::vector<double> queuedAt;
    void queueTone(const ToneEntry& tone) override {
        TestBackend::queueTone(tone);
        // Read after the base class has taken the tone, so queuedAt[i] belongs to tones[i].
        queuedAt.push_back(clock);
    }
};

// Forty normal notes are eighty entries: the last forty-two wait for room.
TEST(PlayMusic, AFullQueueWaitsForRoom) {
    for (const std::string mode : {"", "mb"}) {
        auto& b = freshBackend<TimedBackend>();
        std::string text = mode + "l16";
        for (int i = 0; i < 40; ++i) text += "c";
        playMusic(text);
        ASSERT_EQ(b.tones.size(), 80u) << "case=" << mode;
        double end = 0;
        std::vector<double> ends;
        for (size_t i = 0; i < b.tones.size(); ++i) {
            EXPECT_NEAR(b.tones[i].startTime, end, 1e-9) << "case=" << mode << " entry " << i;
            end += b.tones[i].seconds;
            ends.push_back(end);
            // Entry i needs entry i - 38 to have ended: entry 38 waits for entry 0, the sounding
            // 7/8 of the first note, until 0.109375.
            const double roomAt = i < toneQueueCapacity ? 0 : ends[i - toneQueueCapacity];
            EXPECT_NEAR(b.queuedAt[i], roomAt, 1e-9) << "case=" << mode << " entry " << i;
        }
        // With mb the call returns once the last entry is queued, when entry 41 ends after 21
        // notes, at 2.625; otherwise it returns when all 40 notes have sounded, at 5.
        const double returnAt = mode.empty() ? end : b.queuedAt.back();
        EXPECT_NEAR(end, 40.0 / 8, 1e-9) << "case=" << mode;
        EXPECT_NEAR(b.clock, returnAt, 1e-9) << "case=" << mode;
    }
}

TEST(PlayMusic, ForegroundWaitsForEverythingQueuedBackgroundReturnsAtOnce) {
    const struct {
        std::vector<std::string> texts;
        double returnAt;
    } cases[] = {
        {{"l4c"}, 0.5},           {{"mbl4c"}, 0},
        {{"mbl64o2a", "l4c"}, 0}, {{"mbl4cc", "mfl4c"}, 1.5},
        {{"mbl4c", "mf"}, 0.5},
    };
    for (const auto& c : cases) {
        auto& b = freshTestBackend();
        std::string name;
        for (const auto& text : c.texts) {
            name += text + " ";
            playMusic(text);
        }
        EXPECT_NEAR(b.clock, c.returnAt, 1e-9) << "case=" << name;
        const auto music = b.eventsOf(PlatformEvent::Kind::music);
        ASSERT_EQ(music.size(), c.texts.size()) << "case=" << name;
        EXPECT_EQ(music.back().text, c.texts.back()) << "case=" << name;
    }
}

TEST(PlayMusic, AFaultQueuesWhatCameBeforeThenEndsTheProgram) {
    auto& b = freshTestBackend();
    b.keys = {"x"};
    try {
        playMusic("mbl8cdx");
        FAIL() << "the program went on";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 4);
        EXPECT_TRUE(end.fatal);
    }
    // c and d had two entries each in the queue before x was reached.
    EXPECT_EQ(b.tones.size(), 4u);
    const auto fatal = b.eventsOf(PlatformEvent::Kind::fatal);
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_EQ(fatal[0].text, "Illegal function call");
    EXPECT_TRUE(b.soundStopped);
}

// A new program, or one after endProgram, starts with an empty queue and the first state.
TEST(PlayMusic, EndAndResetForgetTheQueue) {
    auto& b = freshTestBackend();
    // With ml a note is one entry, so these three are tones 0 to 2, and the note after endProgram
    // supplies tones 3 and 4.
    playMusic("mbmll1ccc");
    EXPECT_THROW(endProgram(), ProgramEnd);
    playMusic("mf mn l4c");
    ASSERT_EQ(b.tones.size(), 5u);
    // The background call left the clock at 0, so a queue that was kept would put this note behind
    // three whole notes, at 6.
    EXPECT_DOUBLE_EQ(b.tones[3].startTime, 0);
    EXPECT_DOUBLE_EQ(b.tones[3].seconds, 0.5 * 7 / 8);

    auto& fresh = freshTestBackend();
    playMusic("c");
    ASSERT_EQ(fresh.tones.size(), 2u);
    EXPECT_DOUBLE_EQ(fresh.tones[0].seconds, 0.5 * 7 / 8);
    // A queue kept from the earlier backend would delay this note and its return to 1.0.
    EXPECT_NEAR(fresh.clock, 0.5, 1e-9);
}

}  // namespace
