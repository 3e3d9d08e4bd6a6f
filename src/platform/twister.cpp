// std::mt19937's recurrence and tempering, with the twist of each word done at
// the draw that reads it, in the order the engine's in-place twist does them.
#include "platform/twister.h"

#include <algorithm>

#include "platform/seed_words.h"

namespace {
constexpr size_t wordCount = 624;
constexpr size_t shift = 397;
constexpr uint32_t upperBit = 0x80000000u;
}  // namespace

void seedTwister(Twister& twister, uint32_t seed) {
    twister.words[0] = seed;
    for (size_t i = 1; i < wordCount; ++i) {
        const uint32_t before = twister.words[i - 1];
        twister.words[i] = 1812433253u * (before ^ (before >> 30)) + uint32_t(i);
    }
    twister.next = 0;
}

void seedTwister(Twister& twister, const std::array<uint32_t, 4>& seeds) {
    auto& words = twister.words;
    spreadSeeds(seeds, words.data(), wordCount);
    // The engine's rule for a state whose bits that count are all zero, which
    // would draw nothing but zeros.
    if ((words[0] & upperBit) == 0 &&
        std::all_of(words.begin() + 1, words.end(), [](uint32_t w) { return w == 0; })) {
        words[0] = upperBit;
    }
    twister.next = 0;
}

uint32_t drawTwister(Twister& twister) {
    auto& words = twister.words;
    const size_t i = twister.next;
    // As the in-place twist sees them: word i + 397 is already of this round
    // from i = 227 on, and so is word 0 when the last word is twisted.
    const size_t after = i + 1 == wordCount ? 0 : i + 1;
    const size_t far = i >= wordCount - shift ? i + shift - wordCount : i + shift;
    const uint32_t y = (words[i] & upperBit) | (words[after] & ~upperBit);
    uint32_t x = words[far] ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
    words[i] = x;
    twister.next = after;
    x ^= x >> 11;
    x ^= (x << 7) & 0x9d2c5680u;
    x ^= (x << 15) & 0xefc60000u;
    return x ^ (x >> 18);
}
