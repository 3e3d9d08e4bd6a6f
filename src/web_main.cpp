// The game on a web page: plays the bundled library, or one the player opened,
// and starts again after every end.
#include <emscripten.h>

#include <filesystem>
#include <string>

#include "game/games.h"
#include "platform/backend.h"
#include "platform/read_back.h"
#include "platform/web/web_backend.h"

// The text on the screen, read back from 640 x 480 palette indices, one line of
// 80 characters per row: what the page's tests and a screen reader can use.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vextrel_read_back(const uint8_t* indices) {
    static std::string text;
    ScreenPixels pixels{};
    std::copy_n(indices, pixels.size(), pixels.begin());
    text.clear();
    for (const std::string& line : readBackText(pixels)) text += line + "\n";
    return text.c_str();
}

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
