// The game in a window: the command line and the folder to play in are settled
// before any window opens.
#include <SDL.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "game/games.h"
#include "library/library_folder.h"
#include "platform/backend.h"
#include "platform/command_line.h"
#include "platform/error_box.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/window_options.h"
#include "platform/system.h"

namespace {

// Returned for any failure caught before the window opens, a folder that cannot be entered
// included; a missing window or a fatal error gives 1.
constexpr int badUsageStatus = 2;

// Where the game looks for a library differs on Windows.
const char* const lookup =
    onWindows ? "the first one found in the current folder, %APPDATA%\\Vextrel, then the bundled\n"
                "library (library\\ beside the program).\n"
              : "the first one found in the current folder, $XDG_DATA_HOME/vextrel (by default\n"
                "~/.local/share/vextrel), the bundled library, then each $XDG_DATA_DIRS/vextrel.\n";

const std::string usage =
    std::string(
        "usage: vextrel [OPTION]... [FOLDER]\n"
        "Plays the phrase library (vextrel.ini and the files it names) in FOLDER, or else\n") +
    lookup +
    "\n"
    "  --fullscreen     start fullscreen\n"
    "  --scale N        open the window at N times 640 x 480 (N from 1 to 16; by\n"
    "                   default the largest that fits the screen)\n"
    "  --mute           play without sound: no sound device is opened\n"
    "  --no-dialog      on a library error, no message box after the game's report\n"
    "                   (none is shown when stderr is a terminal either)\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "\n"
    "Keys besides the game's own:\n"
    "  Alt+Enter     fullscreen on and off\n"
    "  Alt+M         sound off and on\n";

// A player who started the game from a menu sees no stderr, so a library error's
// place and the checker's command come in a box once the game's report is gone.
void showLibraryErrorBox(const ProgramEnd& end, bool noDialog) {
    // Only fatalErrorAt fills in the place, so errors raised through fatalError bring up no box.
    if (!end.fatal || !end.place || noDialog || isatty(STDERR_FILENO)) return;
    std::error_code error;
    // enterPlayFolder made the play folder the current one, so this names the library's folder.
    // The error_code form yields an empty path on failure instead of throwing while ProgramEnd is
    // being handled.
    const ErrorBox box =
        libraryErrorBox(end.message, *end.place, std::filesystem::current_path(error).string());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, box.title.c_str(), box.text.c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first because a file opened while descriptor 0, 1 or 2 is closed would take that
    // number, and messages for stderr could end up in it.
    openStandardDescriptors();
    attachParentConsole();
    // Declared outside the try because the window options and noDialog are still needed after it.
    WindowCommand command;
    try {
        command = parseWindowCommand(commandLineArguments(argc, argv));
        if (command.help) {
            std::cout << usage;
            // Flushes stdout and swaps the 0 for another status when the text could not be
            // written.
            return statusAfterOutput("vextrel", 0);
        }
        if (command.version) {
            std::cout << "vextrel " << VEXTREL_VERSION << "\n";
            return statusAfterOutput("vextrel", 0);
        }
        // A returned line is only a notice: the game goes on in the current folder. A folder that
        // fails throws instead and ends the program below.
        if (const auto nothingFound = enterPlayFolder(command.folder, true)) {
            std::cerr << "vextrel: " << *nothingFound << "\n";
        }
    } catch (const UsageError& error) {
        std::cerr << "vextrel: " << error.what() << "\n" << usage;
        return badUsageStatus;
    } catch (const std::exception& error) {
        std::cerr << "vextrel: " << error.what() << "\n";
        return badUsageStatus;
    }

    // Owns the backend for the whole run. It is declared outside the try blocks so that the
    // ProgramEnd handler can close the window early.
    std::unique_ptr<Backend> window;
    try {
        window = openWindowBackend(command.window);
    } catch (const WindowUnavailable& error) {
        std::cerr << "vextrel: " << error.what() << "\n";
        return 1;
    }
    // Passes a reference and keeps ownership here, so the window has to outlive runProgram.
    installBackend(*window);
    try {
        runProgram();
    } catch (const ProgramEnd& end) {
        // The box blocks until it is dismissed, so sound and window go first; otherwise a dead
        // game window would stay on screen behind it.
        window->stopSound();
        window.reset();
        showLibraryErrorBox(end, command.noDialog);
        // A fatal end carries status 4 from reportFatal, yet the process exits with 1;
        // endProgram's status 0 passes through unchanged.
        return end.fatal ? 1 : end.status;
    }
    return 0;
}
