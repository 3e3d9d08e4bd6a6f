// Both reseeds take the time of day's bits and two draws as their seed, then
// draw once, as the title does before each figure frame.
#include "reseed_bench.h"

#include <cstdint>
#include <cstring>
#include <random>

#include "bench_backends.h"
#include "platform/runtime.h"
#include "platform/services.h"

namespace {

std::mt19937 standardEngine;

// Kept out of line, so that callgrind counts each reseed under its own name.
[[gnu::noinline]] float standardReseed() {
    const double timeOfDay = backend().timeOfDay();
    uint64_t time = 0;
    std::memcpy(&time, &timeOfDay, sizeof time);
    std::seed_seq seed{uint32_t(time), uint32_t(time >> 32), uint32_t(standardEngine()),
                       uint32_t(standardEngine())};
    standardEngine.seed(seed);
    return float(standardEngine() >> 8) * 0x1p-24f;
}

[[gnu::noinline]] float ownReseed() {
    seedFromClock();
    return randomUnit();
}

// Seconds per reseed over `reseeds` of them.
double timeRound(float (*reseed)(), size_t reseeds) {
    // The draws are summed and kept, so that no reseed is optimised away.
    volatile float sum = 0;
    const double start = wallSeconds();
    for (size_t i = 0; i < reseeds; ++i) sum = sum + reseed();
    return (wallSeconds() - start) / double(reseeds);
}

}  // namespace

ReseedTimes timeReseeds(size_t rounds, size_t reseeds) {
    ReseedTimes times;
    for (size_t round = 0; round < rounds; ++round) {
        times.own.push_back(timeRound(ownReseed, reseeds));
        times.standard.push_back(timeRound(standardReseed, reseeds));
    }
    return times;
}
