// The checker's cost grows with the size of the library, not with pairs times
// size: measured as the bytes it allocates (every copy of a file's bytes, every
// index of its lines), counted by the test programs' operator new.
#include <gtest/gtest.h>

#include <string>

#include "check/library_report.h"
#include "support/counted_heap.h"
#include "support/headless_run.h"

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
    startCountingHeap();
    const CheckReport report = checkLibrary(dir.path);
    const size_t bytes = stopCountingHeap().bytes;
    EXPECT_FALSE(report.findings.empty());
    return bytes;
}

TEST(LibraryCheckCost, GrowsLinearlyWithTheFile) {
    if (!heapCounted) GTEST_SKIP() << "operator new is the sanitizer's, not counted";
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
