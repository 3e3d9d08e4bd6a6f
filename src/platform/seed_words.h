// Reseeding the random source as std::seed_seq does, without its cost: the
// title reseeds for every frame of its animation.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The words std::seed_seq{seeds} would generate, `count` of them (more than five).
void spreadSeeds(const std::array<uint32_t, 4>& seeds, uint32_t* out, size_t count);
