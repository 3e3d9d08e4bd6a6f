// std::seed_seq's generate for four seeds, with the index arithmetic of its two
// mixing passes unrolled from the modulo it is written with.
#include "platform/seed_words.h"

#include <algorithm>

namespace {
uint32_t twist(uint32_t x) { return x ^ (x >> 27); }
}  // namespace

void spreadSeeds(const std::array<uint32_t, 4>& seeds, uint32_t* out, size_t n) {
    std::fill(out, out + n, 0x8b8b8b8bu);
    const size_t t = n >= 623 ? 11 : n >= 68 ? 7 : n >= 39 ? 5 : n >= 7 ? 3 : (n - 1) / 2;
    const size_t p = (n - t) / 2, q = p + t;
    auto wrap = [n](size_t i) { return i >= n ? i - n : i; };
    // With more words than seeds, both passes take each word once.
    for (size_t k = 0; k < n; ++k) {
        const size_t before = k == 0 ? n - 1 : k - 1;
        const uint32_t r1 = 1664525u * twist(out[k] ^ out[wrap(k + p)] ^ out[before]);
        uint32_t r2 = r1 + uint32_t(k);
        if (k == 0) {
            r2 = r1 + uint32_t(seeds.size());
        } else if (k <= seeds.size()) {
            r2 += seeds[k - 1];
        }
        out[wrap(k + p)] += r1;
        out[wrap(k + q)] += r2;
        out[k] = r2;
    }
    for (size_t k = 0; k < n; ++k) {
        const size_t before = k == 0 ? n - 1 : k - 1;
        const uint32_t r3 = 1566083941u * twist(out[k] + out[wrap(k + p)] + out[before]);
        const uint32_t r4 = r3 - uint32_t(k);
        out[wrap(k + p)] ^= r3;
        out[wrap(k + q)] ^= r4;
        out[k] = r4;
    }
}
