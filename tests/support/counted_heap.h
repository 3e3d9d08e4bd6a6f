// Every test program's operator new and delete, counted while a test asks:
// the bytes taken and the calls that took or gave back memory.
#pragma once
#include <cstddef>

// AddressSanitizer keeps its own operator new, which a replacement would
// mismatch; under it nothing is counted.
#if defined(__SANITIZE_ADDRESS__)
#define VEXTREL_COUNTS_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXTREL_COUNTS_NEW 0
#endif
#endif
#ifndef VEXTREL_COUNTS_NEW
#define VEXTREL_COUNTS_NEW 1
#endif

inline constexpr bool heapCounted = VEXTREL_COUNTS_NEW;

struct HeapCount {
    size_t bytes = 0;
    size_t calls = 0;
};

// From zero, on every thread.
void startCountingHeap();
HeapCount stopCountingHeap();
