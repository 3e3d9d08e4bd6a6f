// The counting operator new and delete, in the support library so that each
// test program has exactly one.
#include "support/counted_heap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<size_t> countedBytes{0};
std::atomic<size_t> countedCalls{0};
}  // namespace

void startCountingHeap() {
    countedBytes = 0;
    countedCalls = 0;
    counting = true;
}

HeapCount stopCountingHeap() {
    counting = false;
    return {countedBytes, countedCalls};
}

#if VEXTREL_COUNTS_NEW
void* operator new(size_t size) {
    if (counting) {
        countedBytes += size;
        ++countedCalls;
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
// GCC takes the replaced operator's free for a mismatch with the operator new it replaces.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* block) noexcept {
    if (counting && block) ++countedCalls;
    std::free(block);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
void operator delete(void* block, size_t) noexcept { ::operator delete(block); }
#endif
