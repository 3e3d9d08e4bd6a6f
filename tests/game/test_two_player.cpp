// The two-player scoreboard: where each row's numbers land for every name length,
// read back from the screen cells.
#include <gtest/gtest.h>

#include <string>

#include "game/games.h"
#include "platform/test_text_cells.h"
#include "support/test_backend.h"

namespace {

// Runs the game on `script`, one character per key, until it ends or wants more keys.
void playTwoPlayer(const std::string& script) {
    TestBackend& b = freshTestBackend();
    for (char c : script) b.keys.push_back(std::string(1, c));
    GameState state;
    try {
        runTwoPlayerGame(state);
    } catch (const ProgramEnd&) {
    } catch (const OutOfKeys&) {
    }
}

// An 80-column row with a name and two one-digit counts, each digit one column
// right of the count's first column (its sign blank).
std::string scoreRow(const std::string& name, int winsColumn, int wins, int lossesColumn,
                     int losses) {
    std::string row(80, ' ');
    row.replace(0, name.size(), name);
    row[size_t(winsColumn)] = char('0' + wins);
    row[size_t(lossesColumn)] = char('0' + losses);
    return row;
}

}  // namespace

TEST(TwoPlayerScoreboard, NumbersMoveWithTheNameLength) {
    struct Case {
        size_t nameLength;
        int winsColumn;
        int lossesColumn;
    };
    const Case cases[] = {
        {1, 29, 43},  {13, 29, 43}, {14, 43, 57}, {15, 29, 43},
        {27, 29, 43}, {28, 43, 57}, {32, 43, 57},
    };
    for (const Case& c : cases) {
        const std::string one(c.nameLength, 'P');
        const std::string two(c.nameLength, 'Q');
        // Player 1 guesses "A" at once and wins; then the question waits for a key.
        playTwoPlayer(one + "\r" + two + "\r A\r\ra");

        std::string header(80, ' ');
        header.replace(28, 3, "won");
        header.replace(42, 4, "lost");
        EXPECT_TRUE(rowShows(1, 1, std::string(80, ' '))) << "case=" << c.nameLength;
        EXPECT_TRUE(rowShows(2, 1, header)) << "case=" << c.nameLength;
        EXPECT_TRUE(rowShows(3, 1, scoreRow(two, c.winsColumn, 0, c.lossesColumn, 0)))
            << "case=" << c.nameLength;
        EXPECT_TRUE(rowShows(4, 1, scoreRow(one, c.winsColumn, 1, c.lossesColumn, 0)))
            << "case=" << c.nameLength;
        EXPECT_TRUE(rowShows(5, 1, std::string(80, ' '))) << "case=" << c.nameLength;
        EXPECT_TRUE(rowShows(6, 1, std::string(80, ' '))) << "case=" << c.nameLength;
        EXPECT_TRUE(rowShows(7, 1, "Play another round ?")) << "case=" << c.nameLength;
    }
}
