// The random source's generator must draw std::mt19937's numbers exactly, from
// its default seed and after any reseed at any point of its rounds of 624 words.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/twister.h"

namespace {

// Seeds as the program makes them: the two halves of a time of day's bits, then
// two draws of the generator.
std::vector<std::array<uint32_t, 4>> programSeeds() {
    std::vector<std::array<uint32_t, 4>> seeds = {
        {0, 0, 0, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {1, 2, 3, 4},
    };
    std::mt19937 draws;
    for (const double timeOfDay : {0.0, 0.04, 43200.0, 43200.0 + 1.0 / 3, 86399.96}) {
        for (int i = 0; i < 4; ++i) {
            uint64_t bits = 0;
            const double t = timeOfDay + i * 0.0044;
            std::memcpy(&bits, &t, sizeof bits);
            seeds.push_back(
                {uint32_t(bits), uint32_t(bits >> 32), uint32_t(draws()), uint32_t(draws())});
        }
    }
    return seeds;
}

std::string describe(const std::array<uint32_t, 4>& seeds) {
    return std::to_string(seeds[0]) + "," + std::to_string(seeds[1]) + "," +
           std::to_string(seeds[2]) + "," + std::to_string(seeds[3]);
}

}  // namespace

TEST(Twister, DrawsAsTheStandardEngineFromAPlainSeed) {
    for (const uint32_t seed : {5489u, 0u, 1u, 0xFFFFFFFFu}) {
        std::mt19937 standard(seed);
        Twister twister;
        seedTwister(twister, seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(drawTwister(twister), standard()) << "seed=" << seed << " draw=" << i;
        }
    }
}

// Reseeds land anywhere in a round: at its start, in the words whose partner
// 397 on is still of the round before (up to 226), at the first whose partner
// is new (227), at the last (623), and a round or more on.
TEST(Twister, ReseedsAsTheStandardEngineWithTheStandardSeedSequence) {
    const auto seeds = programSeeds();
    for (size_t n = 0; n < seeds.size(); ++n) {
        for (const int drawsBefore : {0, 1, 2, 3, 226, 227, 623, 624, 625, 1500}) {
            std::mt19937 standard;
            Twister twister;
            seedTwister(twister, 5489u);
            if (n > 0) {
                std::seed_seq first(seeds[n - 1].begin(), seeds[n - 1].end());
                standard.seed(first);
                seedTwister(twister, seeds[n - 1]);
            }
            for (int i = 0; i < drawsBefore; ++i) {
                ASSERT_EQ(drawTwister(twister), standard())
                    << "seeds=" << describe(seeds[n]) << " draw before reseed=" << i;
            }
            std::seed_seq sequence(seeds[n].begin(), seeds[n].end());
            standard.seed(sequence);
            seedTwister(twister, seeds[n]);
            for (int i = 0; i < 1300; ++i) {
                ASSERT_EQ(drawTwister(twister), standard())
                    << "seeds=" << describe(seeds[n]) << " reseeded after " << drawsBefore
                    << " draws, draw=" << i;
            }
        }
    }
}
