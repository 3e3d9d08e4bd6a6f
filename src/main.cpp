// The game in a window.
#include "game/games.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"

int main() {
    auto window = openWindowBackend();
    installBackend(*window);
    try {
        runProgram();
    } catch (const ProgramEnd& end) {
        window->stopSound();
        return end.fatal ? 1 : end.status;
    }
    return 0;
}
