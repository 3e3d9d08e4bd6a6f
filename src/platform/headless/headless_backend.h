// The headless backend: a virtual clock, keys typed from a key script (a key
// without a timing when the program waits for one), and the screen, events and
// sound recorded into files instead of shown and played.
#pragma once
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/backend.h"
#include "platform/headless/key_script.h"
#include "platform/headless/output_file.h"
#include "platform/headless/wav_writer.h"

// Exit status when the runner, not the program, ends the run.
inline constexpr int runnerStopStatus = 3;

struct HeadlessOptions {
    KeyScript script;
    double startOfDaySeconds = 12 * 3600;
    std::filesystem::path outDir = ".";
    std::optional<std::filesystem::path> logPath;
    std::optional<std::filesystem::path> wavPath;
    // 0: stop when the program waits for a key after the script is used up; else
    // stop this long after the last key was taken.
    double lingerSeconds = 0;
    double maxTimeSeconds = 3600;
};

class HeadlessBackend : public Backend {
public:
    // Opens the log and the WAV; throws std::runtime_error when one cannot be written.
    explicit HeadlessBackend(HeadlessOptions given);

    double now() override { return clockSeconds; }
    double timeOfDay() override;
    void pumpInput(bool looking) override;
    void sleepUntil(double deadline, bool wakeOnKey) override;
    void idle() override;
    void queueTone(const ToneEntry& tone) override;
    void stopSound() override;
    void record(const PlatformEvent& event) override;

    // Ends the run with `status`: the shots still due and "final", the end event,
    // and the log and WAV flushed. Throws std::runtime_error when a file fails.
    void finish(int status);

private:
    bool scriptUsedUp() const { return nextKey == options.script.keys.size(); }
    // When the next key is due, if it is a timed key whose predecessor was typed.
    std::optional<double> nextKeyTime() const;
    // Moves the clock forward; at the linger or time limit, clamps it there and stops.
    void advanceTo(double time);
    void typeDueKeys();
    // Types the next key and the keys typed together with it.
    void typeNextKey();
    void typeOne(const ScriptKey& key);
    void noteAllTaken();
    void flushTones(double upTo);
    void writeLine(const std::string& line);

    HeadlessOptions options;
    double clockSeconds = 0;
    size_t nextKey = 0;
    double lastTypedTime = 0;
    uint64_t keysPushed = 0;
    uint64_t keysTaken = 0;
    std::optional<double> lastTakenTime;
    bool lookedEmpty = false;
    std::deque<ToneEntry> pendingTones;
    std::unique_ptr<OutputFile> log;
    std::unique_ptr<WavWriter> wav;
};
