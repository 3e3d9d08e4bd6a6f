// The icon the window shows, generated at build time by tools/icongen from the
// same drawing as the installed icons.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int windowIconSize = 64;
// Row by row, 0xAARRGGBB.
extern const std::array<uint32_t, windowIconSize * windowIconSize> windowIconPixels;
