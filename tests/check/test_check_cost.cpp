// The checker's cost grows with the size of the library, not with pairs times
// size: measured as the bytes it allocates (every copy of a file's bytes, every
// index of its lines), counted by this test program's operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "check/library_report.h"
#include "support/headless_run.h"

// AddressSanitizer keeps its own operator new, which a replacement would mismatch.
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

namespace {
std::atomic<bool> counting{false};
std::atomic<size_t> allocatedBytes{0};
}  // namespace

#if VEXTREL_COUNTS_NEW
void* operator new(size_t size) {
    if (counting) allocatedBytes += size;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
// GCC takes the replaced operator's free for a mismatch with the operator new it replaces.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* block) noexcept { std::free(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
void operator delete(void* block, size_t) noexcept { ::operator delete(block); }
#endif

namespace {

// Every pair has a category too long for its row, so every pair gets a warning
// with a place; the file is named twice, so its pairs are duplicates too.
std::string longCategoryFile(int pairs) {
    std::string bytes = "Title\r\n";
    for (int k = 1; k <= pairs; ++k) {
        bytes += "P" + std::to_string(k) + "," + std::string(72, 'c') + "\r\n";
    }
    return bytes;
}

// A phrase without its category at the start puts every later pair out of step.
std::string outOfStepFile(int pairs) {
    std::string bytes = "Title\r\nLONELY\r\n";
    for (int k = 1; k <= pairs; ++k) bytes += "P" + std::to_string(k) + ",C\r\n";
    return bytes;
}

size_t bytesToCheck(const std::string& index, const std::string& phrases) {
    ScratchDir dir;
    dir.write("vextrel.ini", index);
    dir.write("a.txt", phrases);
    allocatedBytes = 0;
    counting = true;
    const CheckReport report = checkLibrary(dir.path);
    counting = false;
    EXPECT_FALSE(report.findings.empty());
    return allocatedBytes;
}

TEST(LibraryCheckCost, GrowsLinearlyWithTheFile) {
    if (!VEXTREL_COUNTS_NEW) GTEST_SKIP() << "operator new is the sanitizer's, not counted";
    struct Case {
        const char* name;
        std::string index;
        std::string (*file)(int pairs);
    };
    const Case cases[] = {
        {"warnings on every pair", "a.txt\r\na.txt\r\n", longCategoryFile},
        {"an error explained from every pair", "a.txt\r\n", outOfStepFile},
    };
    for (const Case& c : cases) {
        // Four times the pairs (up to the 2000 the game holds): linear work
        // allocates about four times the bytes, work per pair over the whole file
        // about sixteen times.
        const size_t small = bytesToCheck(c.index, c.file(250));
        const size_t large = bytesToCheck(c.index, c.file(1000));
        EXPECT_LT(double(large) / double(small), 6.0)
            << "case=" << c.name << " small=" << small << " large=" << large;
    }
}

}  // namespace
