// Reseeding the random source as std::seed_seq does, without its cost: the
// title reseeds for every frame of its animation.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The words std::seed_seq{seeds} would generate, `count` of them (more than five).
void spreadSeeds(const std::array<uint32_t, 4>& seeds, uint32_t* out, size_t count);

// A seed sequence for an engine's seed(): the same state as std::seed_seq of the
// same four values.
struct SeedWords {
    using result_type = uint32_t;
    std::array<uint32_t, 4> seeds;
    template <typename Iterator>
    void generate(Iterator first, Iterator last) const {
        std::array<uint32_t, 624> words;
        const size_t count = size_t(last - first);
        spreadSeeds(seeds, words.data(), count);
        for (size_t i = 0; i < count; ++i) first[i] = words[i];
    }
};
