// The random source's generator: std::mt19937's numbers, one for one, from a
// state that is twisted a word at a time as the draws need it rather than all
// 624 words at the first draw after a seed, since the title reseeds before
// nearly every draw.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

struct Twister {
    // Words before `next` are twisted for the current round of draws; from
    // `next` on they still hold the round before.
    std::array<uint32_t, 624> words;
    size_t next;
};

// The state of std::mt19937(seed).
void seedTwister(Twister& twister, uint32_t seed);
// The state of std::mt19937 seeded with std::seed_seq{seeds}.
void seedTwister(Twister& twister, const std::array<uint32_t, 4>& seeds);
// The next number std::mt19937 would give.
uint32_t drawTwister(Twister& twister);
