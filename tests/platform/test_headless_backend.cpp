// The headless backend in-process: when scripted keys are typed, and where the
// virtual clock stops.
#include <gtest/gtest.h>

#include <memory>

#include "platform/headless/headless_backend.h"
#include "platform/services.h"
#include "support/headless_run.h"

namespace {

HeadlessBackend& freshHeadless(const std::string& keys, double lingerSeconds = 0,
                               double maxTimeSeconds = 3600) {
    static std::unique_ptr<HeadlessBackend> current;
    static ScratchDir out;
    HeadlessOptions options;
    options.script = parseKeyScript(keys);
    options.outDir = out.path;
    options.lingerSeconds = lingerSeconds;
    options.maxTimeSeconds = maxTimeSeconds;
    current = std::make_unique<HeadlessBackend>(std::move(options));
    installBackend(*current);
    resetPlatform();
    return *current;
}

// Runs `step` expecting the runner to stop the program; gives the clock then.
template <typename Step>
double stopTime(HeadlessBackend& backend, Step step) {
    try {
        step();
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 3);
        EXPECT_FALSE(end.fatal);
        return backend.now();
    }
    ADD_FAILURE() << "the runner did not stop the program";
    return -1;
}

TEST(HeadlessBackendKeys, OnDemandKeyComesAtTheSecondEmptyLookAndTogetherKeysAtOnce) {
    auto& backend = freshHeadless("ab{+}c");
    std::vector<std::string> polled;
    for (int i = 0; i < 6; ++i) polled.push_back(pollKey());
    EXPECT_EQ(polled, (std::vector<std::string>{"", "a", "", "b", "c", ""}));
    EXPECT_GE(stopTime(backend, [] { pollKey(); }), 0);
}

TEST(HeadlessBackendKeys, TimedKeysArriveAtTheirTimesWhateverTheProgramDoes) {
    auto& backend = freshHeadless("{wait 1}a{wait 0.5}b{wait 0.25}c");
    // Not typed on demand: the looks find nothing until the first key is due.
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(pollKey(), "");
    backend.sleepUntil(10, true);
    EXPECT_DOUBLE_EQ(backend.now(), 1);
    EXPECT_EQ(pollKey(), "a");
    // A sleep that does not wake on a key types the later keys on their way.
    backend.sleepUntil(3, false);
    EXPECT_DOUBLE_EQ(backend.now(), 3);
    EXPECT_EQ(pollKey(), "b");
    EXPECT_EQ(pollKey(), "c");
}

TEST(HeadlessBackendKeys, IdleStepsAMillisecondOrToTheNextTimedKey) {
    auto& backend = freshHeadless("{wait 0.0105}a{wait 0.5}b");
    for (int i = 0; i < 10; ++i) backend.idle();
    EXPECT_NEAR(backend.now(), 0.010, 1e-9);
    EXPECT_EQ(pollKey(), "");
    backend.idle();
    EXPECT_NEAR(backend.now(), 0.0105, 1e-9);
    EXPECT_EQ(pollKey(), "a");
    // The idle that reached 0.0105 typed the key then, and the next wait counts from there.
    backend.sleepUntil(10, true);
    EXPECT_NEAR(backend.now(), 0.5105, 1e-9);
    EXPECT_EQ(pollKey(), "b");
}

TEST(HeadlessBackendStop, LingerAndMaxTimeClampTheClock) {
    struct Case {
        std::string name;
        double linger;
        double maxTime;
        double sleepTo;
        double stoppedAt;  // after the key is taken at 2
    };
    const Case cases[] = {
        {"linger ends a sleep", 1.5, 3600, 100, 3.5},
        {"max time ends a sleep", 1.5, 2.75, 100, 2.75},
        {"max time before the key", 0, 1, 100, 1},
    };
    for (const Case& c : cases) {
        auto& backend = freshHeadless("{wait 2}k", c.linger, c.maxTime);
        double stopped = stopTime(backend, [&] {
            backend.sleepUntil(2, false);
            ASSERT_EQ(pollKey(), "k");
            backend.sleepUntil(2, false);
            backend.sleepUntil(c.sleepTo, false);
        });
        EXPECT_NEAR(stopped, c.stoppedAt, 1e-5) << "case=" << c.name;
    }
    auto& idling = freshHeadless("", 0.5);
    EXPECT_NEAR(stopTime(idling,
                         [&] {
                             for (;;) idling.idle();
                         }),
                0.5, 1e-9);
}

}  // namespace
