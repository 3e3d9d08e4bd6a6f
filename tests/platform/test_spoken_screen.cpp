// The screen's text as the page's mirror says it to a screen reader.
#include <gtest/gtest.h>

#include "platform/web/spoken_screen.h"

namespace {
const std::string picture = "\xEF\xBF\xBD";  // a cell with no character
const std::string bar = "\xE2\x96\xAC";      // a hidden letter
const std::string boxLine = "\xE2\x94\x80";  // part of a drawing that reads as a line

TEST(SpokenScreen, LinesAsAScreenReaderSaysThem) {
    const struct {
        const char* name;
        std::vector<std::string> readBack;
        std::vector<std::string> spoken;
    } cases[] = {
        {"blank rows left out, blanks collapsed",
         {"", "How many players:                 ", "   "},
         {"How many players:"}},
        {"hidden letters spelled, words apart",
         {"CA" + bar + bar + "A" + bar + " " + bar + bar + "X"},
         {"C A blank blank A blank; blank blank X"}},
        {"a whole word among spelled ones",
         {"CANVAS " + bar + bar + " PIXEL"},
         {"CANVAS; blank blank; PIXEL"}},
        {"words with no hidden letter read as words", {"CANVAS PIXEL"}, {"CANVAS PIXEL"}},
        {"pictures beside text left out",
         {"Guess a letter: [ ]        " + picture + "   " + picture + picture},
         {"Guess a letter: [ ]"}},
        {"rows of pictures said once, blank rows between them too",
         {picture + picture, "", " " + picture + boxLine + boxLine + picture, "WON", picture},
         {"(picture)", "WON", "(picture)"}},
        {"the alphabet strip with guessed letters gone", {"   B     D  E"}, {"B D E"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spokenLines(c.readBack), c.spoken) << "case=" << c.name;
    }
}
}  // namespace
