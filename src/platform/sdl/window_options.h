// How the window program opens its window, and its command line's options.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"

inline constexpr int largestWindowScale = 16;
inline constexpr const char* windowTitle = "Vextrel";

// How the window opens.
struct WindowOptions {
    bool fullscreen = false;
    // The window's size as a multiple of the screen; 0 for the largest that fits.
    int scale = 0;
    // No sound device is opened; the mute key turns the sound on again.
    bool mute = false;
};

struct WindowCommand {
    bool help = false;
    bool version = false;
    // No message box for a library error, only the line on stderr.
    bool noDialog = false;
    WindowOptions window;
    std::optional<std::string> folder;
};

// The window program's command line: --help (-h), --version (-V), --fullscreen,
// --scale N (1 to largestWindowScale), --mute, --no-dialog and at most one FOLDER.
WindowCommand parseWindowCommand(const std::vector<std::string>& args);
