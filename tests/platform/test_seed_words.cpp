// Reseeding must give exactly the words that std::seed_seq gives, or every
// colour the title draws after a reseed would change.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/seed_words.h"

TEST(SeedWords, SpreadsSeedsAsTheStandardSeedSequenceDoes) {
    const std::array<uint32_t, 4> seedTable[] = {
        {0, 0, 0, 0},
        {1, 2, 3, 4},
        {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x12345678u},
        {0x40D3B1A4u, 0x40F0E3D6u, 3499211612u, 581869302u},
    };
    for (const auto& seeds : seedTable) {
        for (size_t count : {6u, 7u, 8u, 38u, 39u, 40u, 67u, 68u, 69u, 100u, 622u, 623u, 624u}) {
            std::seed_seq standard(seeds.begin(), seeds.end());
            std::vector<uint32_t> expected(count), got(count);
            standard.generate(expected.begin(), expected.end());
            spreadSeeds(seeds, got.data(), count);
            EXPECT_EQ(got, expected) << "seeds=" << seeds[0] << "," << seeds[1] << "," << seeds[2]
                                     << "," << seeds[3] << " count=" << count;
        }
    }
}
