// Tone boundaries found in a square wave: stretches of sound lie between runs of
// zero samples; inside one, where the pitch changes is solved from the zero
// crossings on either side, the wave's phase running on across the change.
#include "sound_check.h"

#include <algorithm>
#include <cmath>

#include "platform/synth.h"

namespace {

constexpr double rate = sampleRateHz;
// Zero samples that part two stretches of sound (a square wave has at most one).
constexpr size_t silenceSamples = 64;
// The synth fades every stop over 2.5 ms after the tone's end.
constexpr double rampSamples = 0.0025 * rate;
constexpr int highestAudibleHz = sampleRateHz / 4;

struct Stretch {
    size_t first = 0;  // first and last sample that are not zero
    size_t last = 0;
};

std::vector<Stretch> findStretches(const std::vector<int16_t>& samples) {
    std::vector<Stretch> found;
    size_t zeros = silenceSamples;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0) {
            ++zeros;
            continue;
        }
        if (zeros >= silenceSamples) found.push_back({i, i});
        found.back().last = i;
        zeros = 0;
    }
    return found;
}

// Where the wave crosses zero, interpolated between samples.
std::vector<double> crossings(const std::vector<int16_t>& samples, const Stretch& s) {
    std::vector<double> found;
    for (size_t i = s.first; i < s.last; ++i) {
        const double a = samples[i], b = samples[i + 1];
        if ((a > 0) != (b > 0)) found.push_back(double(i) + a / (a - b));
    }
    return found;
}

// The change from `fromHz` to `toHz` nearest `expected`: the half cycle across
// it is part one pitch, part the other.
double pitchChange(const std::vector<double>& cross, double expected, int fromHz, int toHz) {
    const auto next = std::upper_bound(cross.begin(), cross.end(), expected);
    if (next == cross.begin() || next == cross.end() || fromHz == toHz) return expected;
    const double before = *(next - 1), after = *next;
    const double change = (0.5 * rate + before * fromHz - after * toHz) / double(fromHz - toHz);
    return std::clamp(change, before, after);
}

double measuredHz(const std::vector<double>& cross, double from, double to) {
    const auto first = std::upper_bound(cross.begin(), cross.end(), from);
    const auto last = std::lower_bound(cross.begin(), cross.end(), to);
    if (last - first < 3) return 0;
    return double(last - first - 2) / (2 * (*(last - 1) - *(first + 1))) * rate;
}

// The wall time at which the device was given sample `index`.
double filledAt(const std::vector<AudioFill>& fills, size_t index) {
    const auto after =
        std::upper_bound(fills.begin(), fills.end(), index,
                         [](size_t i, const AudioFill& f) { return i < f.firstSample; });
    if (after == fills.begin()) return 0;
    const AudioFill& fill = *(after - 1);
    return fill.wall + double(index - fill.firstSample) / rate;
}

}  // namespace

SoundReport checkSound(const std::vector<int16_t>& samples, const std::vector<AudioFill>& fills,
                       const std::vector<ScheduledTone>& scheduled) {
    std::vector<ToneEntry> schedule;
    for (const ScheduledTone& s : scheduled) schedule.push_back(s.tone);
    SoundReport report;
    // The schedule's stretches: audible tones each starting where the one before ends.
    std::vector<std::vector<size_t>> runs;
    for (size_t i = 0; i < schedule.size(); ++i) {
        const ToneEntry& t = schedule[i];
        if (t.hz <= 0 || t.hz > highestAudibleHz) continue;
        ++report.tones;
        const bool joins =
            i > 0 && !runs.empty() && runs.back().back() == i - 1 &&
            std::abs(schedule[i - 1].startTime + schedule[i - 1].seconds - t.startTime) < 1e-6;
        if (joins) {
            runs.back().push_back(i);
        } else {
            runs.push_back({i});
        }
    }
    const std::vector<Stretch> stretches = findStretches(samples);
    report.runsExpected = int(runs.size());
    report.runsFound = int(stretches.size());
    if (runs.empty() || stretches.size() != runs.size()) return report;

    for (size_t r = 0; r < runs.size(); ++r) {
        const Stretch& stretch = stretches[r];
        const std::vector<size_t>& tones = runs[r];
        const double runStart = double(stretch.first);
        const double runTime = schedule[tones[0]].startTime;
        report.maxTakeUpSeconds =
            std::max(report.maxTakeUpSeconds,
                     filledAt(fills, stretch.first) - scheduled[tones[0]].startWall);
        const std::vector<double> cross = crossings(samples, stretch);
        // Each tone's measured start, and the stretch's end before its fade.
        std::vector<double> starts = {runStart};
        for (size_t k = 1; k < tones.size(); ++k) {
            const double expected = runStart + (schedule[tones[k]].startTime - runTime) * rate;
            const double start =
                pitchChange(cross, expected, schedule[tones[k - 1]].hz, schedule[tones[k]].hz);
            report.maxStartSamples = std::max(report.maxStartSamples, std::abs(start - expected));
            starts.push_back(start);
        }
        starts.push_back(double(stretch.last) + 1 - rampSamples);
        for (size_t k = 0; k < tones.size(); ++k) {
            const ToneEntry& tone = schedule[tones[k]];
            const double length = starts[k + 1] - starts[k];
            report.maxLengthSamples =
                std::max(report.maxLengthSamples, std::abs(length - tone.seconds * rate));
            const double hz = measuredHz(cross, starts[k], starts[k + 1]);
            if (hz > 0) {
                report.maxPitchShare =
                    std::max(report.maxPitchShare, std::abs(hz - tone.hz) / tone.hz);
            }
        }
    }
    return report;
}
