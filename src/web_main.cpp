// The game on a web page: plays the bundled library, or one the player opened,
// and starts again after every end.
#include <filesystem>
#include <string>

#include "game/games.h"
#include "platform/backend.h"
#include "platform/web/web_backend.h"

int main() {
    auto page = openWebBackend();
    installBackend(*page);
    std::string folder = "/library";
    for (;;) {
        std::filesystem::current_path(folder);
        resetPlatform();
        int status = 0;
        try {
            runProgram();
        } catch (const ProgramEnd& end) {
            page->stopSound();
            status = end.fatal ? 1 : end.status;
        }
        folder = waitForRestart(status);
    }
}
