// The single-player driver in process: the library is read afresh for every game.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/games.h"
#include "support/headless_run.h"
#include "support/test_backend.h"

namespace {

// Types a key only when the program looks twice in a row, as a player would
// while it waits (a loop dropping waiting keys looks once), and rewrites the
// phrase file just before typing the key that answers the play-again question,
// so that only a fresh load sees the new phrase.
struct RewritingBackend : TestBackend {
    const ScratchDir* dir = nullptr;
    size_t keysBeforeRewrite = 0;
    bool lookedOnce = false;

    void pumpInput(bool looking) override {
        if (!looking) return;
        lookedOnce = !lookedOnce;
        if (lookedOnce) return;
        if (keysBeforeRewrite-- == 0) dir->write("words.txt", "Fixture library\r\nCD,TEST\r\n");
        TestBackend::pumpInput(looking);
    }
};

}  // namespace

TEST(SinglePlayerGame, EveryGameReloadsTheLibrary) {
    ScratchDir dir;
    dir.write("vextrel.ini", "words.txt\r\n");
    dir.write("words.txt", "Fixture library\r\nAB,TEST\r\n");
    RewritingBackend b;
    installBackend(b);
    resetPlatform();
    b.dir = &dir;
    // Name, the won game on AB, "y"; then CD can only be won if it was loaded.
    b.keys = {"A", "n", "n", "\r", "a", "b", "y", "\r", "c", "d", "n", "\r"};
    b.keysBeforeRewrite = 6;
    GameState state;
    bool ended = false;
    try {
        runSinglePlayerGame(state, dir.path);
    } catch (const ProgramEnd& end) {
        ended = !end.fatal;
    } catch (const OutOfKeys&) {
    }
    freshTestBackend();

    EXPECT_TRUE(ended);
    EXPECT_EQ(state.phrase, "CD");
    EXPECT_EQ(state.playerOneName, "Ann");
}
