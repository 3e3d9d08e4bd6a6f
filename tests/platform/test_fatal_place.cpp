// The stderr line of a library error that names its place.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend.h"

TEST(FatalPlaceLine, NamesFileLineAndColumnOrTheFileAloneAndTheChecker) {
    struct Case {
        FilePlace place;
        std::string line;
    };
    const Case cases[] = {
        {{"animals.txt", 75, 1},
         "vextrel: animals.txt:75:1: Input past end of file (run vextrel-check to see why and "
         "how to mend it)"},
        {{"vextrel.ini", 0, 0},
         "vextrel: vextrel.ini: Input past end of file (run vextrel-check to see why and how to "
         "mend it)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fatalPlaceLine("Input past end of file", c.place), c.line) << "case=" << c.line;
    }
}
