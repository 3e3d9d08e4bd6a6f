// The square-wave voice: pitch and length in samples, silence, exact running
// totals over many tones, and no clicks where sound starts, stops or changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/synth.h"
#include "support/counted_heap.h"

namespace {

std::vector<int16_t> render(SquareSynth& synth, size_t count) {
    std::vector<int16_t> samples(count);
    renderSamples(synth, samples.data(), count);
    return samples;
}

size_t samplesOf(double seconds) { return size_t(std::llround(seconds * sampleRateHz)); }

// Indices where the wave crosses zero going up.
std::vector<size_t> risingCrossings(const std::vector<int16_t>& samples) {
    std::vector<size_t> found;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) found.push_back(i);
    }
    return found;
}

int largestStep(const std::vector<int16_t>& samples, size_t from, size_t to) {
    int largest = 0;
    for (size_t i = from + 1; i < to; ++i) {
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    }
    return largest;
}

constexpr double rampSamples = 0.0025 * sampleRateHz;
constexpr double peak = 0.25 * 32767;

TEST(Synth, AToneHasItsPeriodLengthAndLevel) {
    for (const int hz : {65, 262, 440, 1047, 4186}) {
        SquareSynth synth;
        const double seconds = 0.5;
        pushTone(synth, hz, seconds);
        pushTone(synth, 0, 0.1);
        const size_t length = samplesOf(seconds);
        const auto samples = render(synth, length - 1);
        EXPECT_EQ(tonesPending(synth), 2u) << "case=" << hz;
        render(synth, 1);
        EXPECT_EQ(tonesPending(synth), 1u) << "case=" << hz;

        const auto rising = risingCrossings(samples);
        ASSERT_GE(rising.size(), 2u) << "case=" << hz;
        const double period = double(rising.back() - rising.front()) / double(rising.size() - 1);
        EXPECT_NEAR(period, double(sampleRateHz) / hz, 0.01 * sampleRateHz / hz) << "case=" << hz;
        EXPECT_NEAR(double(rising.size()), hz * seconds, 2) << "case=" << hz;

        int loudest = 0;
        for (const int16_t s : samples) loudest = std::max(loudest, std::abs(int(s)));
        EXPECT_NEAR(loudest, peak, 0.02 * peak) << "case=" << hz;
    }
}

// The web page plays at its device's rate: lengths, pitch, the ramp and the
// audible limit follow the rate.
TEST(Synth, OtherRatesKeepLengthPitchAndRamp) {
    for (const int rate : {22050, 48000, 96000}) {
        SquareSynth synth;
        synth.rateHz = rate;
        pushTone(synth, 440, 0.25);
        pushTone(synth, rate / 4 + 1, 0.1);
        const auto length = size_t(std::llround(0.25 * rate));
        const auto tone = render(synth, length);
        EXPECT_EQ(tonesPending(synth), 1u) << "case=" << rate;
        const auto rising = risingCrossings(tone);
        ASSERT_GE(rising.size(), 2u) << "case=" << rate;
        const double period = double(rising.back() - rising.front()) / double(rising.size() - 1);
        EXPECT_NEAR(period, double(rate) / 440, 0.01 * rate / 440) << "case=" << rate;
        // The first samples climb over 2.5 ms of this rate.
        const auto ramp = size_t(0.0025 * rate);
        EXPECT_LT(std::abs(int(tone[ramp / 4])), 0.5 * peak) << "case=" << rate;
        // The tone above a quarter of the rate is silent once the ramp down is over.
        const auto after = render(synth, size_t(0.1 * rate));
        for (size_t i = 2 * ramp; i < after.size(); ++i) {
            ASSERT_EQ(after[i], 0) << "case=" << rate << " sample " << i;
        }
    }
}

TEST(Synth, SilenceIsZero) {
    const struct {
        const char* name;
        int hz;
    } cases[] = {{"nothing queued", -1}, {"a 0 Hz entry", 0}, {"above half Nyquist", 15000}};
    for (const auto& c : cases) {
        SquareSynth synth;
        if (c.hz >= 0) pushTone(synth, c.hz, 0.1);
        const auto samples = render(synth, samplesOf(0.2));
        for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(samples[i], 0) << "case=" << c.name << " sample " << i;
        }
    }
}

// A fade drops what is queued: the tone sounding then, at full level or still
// rising, ramps down along the 2.5 ms ramp with its wave running on, then silence.
TEST(Synth, FadeOutRampsDownWhatSounds) {
    const struct {
        const char* name;
        int hz;
        size_t renderedFirst;
        double levelAtFade;
    } cases[] = {
        {"full level", 440, 1000, 1},
        {"while rising", 98, 40, 40 / rampSamples},
        {"nothing sounding", 0, 1000, 0},
    };
    for (const auto& c : cases) {
        SquareSynth synth;
        pushTone(synth, c.hz, 1);
        render(synth, c.renderedFirst);
        fadeOut(synth);
        const auto samples = render(synth, 1000);
        for (size_t k = 0; k < samples.size(); ++k) {
            const double rampShare = std::max(0.0, c.levelAtFade - double(k) / rampSamples);
            ASSERT_LE(std::abs(samples[k]), peak * rampShare + 1) << "case=" << c.name << " +" << k;
        }
        int loudestAtFirst = 0;
        for (size_t k = 0; k < 10; ++k)
            loudestAtFirst = std::max(loudestAtFirst, std::abs(int(samples[k])));
        EXPECT_GE(loudestAtFirst, peak * c.levelAtFade * 0.8) << "case=" << c.name;
        EXPECT_EQ(tonesPending(synth), 0u) << "case=" << c.name;
    }
}

// Per-tone rounding would lose or gain a sample on every tone of a long tune.
TEST(Synth, ManyTonesSumToTheExactTotal) {
    const struct {
        double seconds;
        int count;
    } cases[] = {{1.0 / 13, 100}, {0.08 * 7 / 8, 334}, {1.0 / 32 / 8, 500}};
    for (const auto& c : cases) {
        SquareSynth synth;
        for (int i = 0; i < c.count; ++i) pushTone(synth, i % 2 ? 0 : 523, c.seconds);
        const size_t total = samplesOf(c.seconds * c.count);
        render(synth, total - 1);
        EXPECT_EQ(tonesPending(synth), 1u) << "case=" << c.count << "x" << c.seconds;
        render(synth, 1);
        EXPECT_EQ(tonesPending(synth), 0u) << "case=" << c.count << "x" << c.seconds;
    }
}

TEST(Synth, AToneQueuedAfterAQuietSpellStartsThen) {
    SquareSynth synth;
    pushTone(synth, 440, 0.01);
    render(synth, 5000);
    EXPECT_EQ(tonesPending(synth), 0u);
    pushTone(synth, 440, 0.01);
    pushTone(synth, 0, 0.01);
    render(synth, samplesOf(0.02) - 1);
    EXPECT_EQ(tonesPending(synth), 1u);
    render(synth, 1);
    EXPECT_EQ(tonesPending(synth), 0u);
}

// Sound starts and stops along a 2.5 ms ramp; where one tone follows another the
// wave runs on, stepping no further than a steady tone's own edges.
TEST(Synth, NoClicksAtNoteBoundaries) {
    const struct {
        int hz;
        double seconds;
    } tones[] = {{440, 0.1},    {0, 0.02},     {659, 0.05},  {880, 0.05}, {523, 0.0301},
                 {784, 0.0203}, {330, 0.0407}, {98, 0.0015}, {0, 0.01},   {147, 0.1}};
    SquareSynth synth;
    std::vector<size_t> boundaries;
    double end = 0;
    for (const auto& t : tones) {
        pushTone(synth, t.hz, t.seconds);
        end += t.seconds;
        boundaries.push_back(samplesOf(end));
    }
    const auto samples = render(synth, boundaries.back() + 500);
    const int steadyStep = largestStep(samples, 1000, 3000);
    for (size_t i = 0; i < boundaries.size(); ++i) {
        const size_t at = boundaries[i];
        const bool soundBefore = tones[i].hz > 0;
        const bool soundAfter = i + 1 < boundaries.size() && tones[i + 1].hz > 0;
        EXPECT_LE(largestStep(samples, at - 3, at + 3), steadyStep) << "case=boundary " << i;
        for (size_t k = 0; soundBefore != soundAfter && k < size_t(rampSamples); ++k) {
            const double rampShare =
                soundAfter ? double(k + 1) / rampSamples : 1 - double(k) / rampSamples;
            EXPECT_LE(std::abs(samples[at + k]), peak * rampShare + 1)
                << "case=boundary " << i << " +" << k;
        }
    }
    const size_t quietFrom = boundaries.back() + size_t(rampSamples) + 1;
    for (size_t j = quietFrom; j < samples.size(); ++j) ASSERT_EQ(samples[j], 0) << "at " << j;
    EXPECT_EQ(tonesPending(synth), 0u);
}

}  // namespace

// The audio device's thread renders while the program queues: rendering must
// neither take nor give back memory, which could wait on the program's thread.
TEST(Synth, RenderingTakesAndFreesNoMemory) {
    if (!heapCounted) GTEST_SKIP() << "operator new is the sanitizer's, not counted";
    SquareSynth synth;
    std::vector<int16_t> out(512);
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 100; ++i) pushTone(synth, 200 + i, 0.001);
        startCountingHeap();
        for (int buffer = 0; buffer < 20; ++buffer) renderSamples(synth, out.data(), out.size());
        EXPECT_EQ(stopCountingHeap().calls, 0u) << "round=" << round;
        EXPECT_EQ(tonesPending(synth), 0u) << "round=" << round;
    }
}
