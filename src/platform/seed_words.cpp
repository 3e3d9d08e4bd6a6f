// std::seed_seq's generate for four seeds. Its two mixing passes are split into
// stretches where the words p and q on from each step wrap round the end
// throughout or not at all, so that no step works out a modulo.
#include "platform/seed_words.h"

#include <algorithm>

namespace {
uint32_t fold(uint32_t x) { return x ^ (x >> 27); }

// One step of the first pass at word k, with the words p and q on from it at
// kp and kq; `before` is what the step before wrote.
uint32_t addStep(uint32_t* out, size_t k, size_t kp, size_t kq, uint32_t before, uint32_t seed) {
    const uint32_t r1 = 1664525u * fold(out[k] ^ out[kp] ^ before);
    const uint32_t r2 = r1 + uint32_t(k) + seed;
    out[kp] += r1;
    out[kq] += r2;
    out[k] = r2;
    return r2;
}

uint32_t xorStep(uint32_t* out, size_t k, size_t kp, size_t kq, uint32_t before) {
    const uint32_t r3 = 1566083941u * fold(out[k] + out[kp] + before);
    const uint32_t r4 = r3 - uint32_t(k);
    out[kp] ^= r3;
    out[kq] ^= r4;
    out[k] = r4;
    return r4;
}

// Steps from..to-1, whose words p and q on are at k + toP and k + toQ; where
// they wrap round the end, the offset less n is taken modulo size_t's range.
struct Stretch {
    size_t from, to, toP, toQ;
};

// Steps from..n-1 in the stretches before k + q wraps, before k + p wraps, and after.
std::array<Stretch, 3> stretches(size_t from, size_t n, size_t p, size_t q) {
    const size_t wrapQ = std::max(from, n - q), wrapP = std::max(from, n - p);
    return {{{from, wrapQ, p, q}, {wrapQ, wrapP, p, q - n}, {wrapP, n, p - n, q - n}}};
}
}  // namespace

void spreadSeeds(const std::array<uint32_t, 4>& seeds, uint32_t* out, size_t n) {
    std::fill(out, out + n, 0x8b8b8b8bu);
    const size_t t = n >= 623 ? 11 : n >= 68 ? 7 : n >= 39 ? 5 : n >= 7 ? 3 : (n - 1) / 2;
    const size_t p = (n - t) / 2, q = p + t;
    // The steps that take in the count of seeds and the seeds, one by one:
    // with few words, their p and q on may wrap anywhere.
    auto wrap = [n](size_t i) { return i >= n ? i - n : i; };
    uint32_t last = addStep(out, 0, p, q, out[n - 1], uint32_t(seeds.size()));
    for (size_t k = 1; k <= seeds.size(); ++k) {
        last = addStep(out, k, wrap(k + p), wrap(k + q), last, seeds[k - 1]);
    }
    for (const Stretch& s : stretches(seeds.size() + 1, n, p, q)) {
        for (size_t k = s.from; k < s.to; ++k)
            last = addStep(out, k, k + s.toP, k + s.toQ, last, 0);
    }
    // The first pass wrote word n - 1 last, so `last` is already the word before
    // the second pass's first.
    for (const Stretch& s : stretches(0, n, p, q)) {
        for (size_t k = s.from; k < s.to; ++k) last = xorStep(out, k, k + s.toP, k + s.toQ, last);
    }
}
