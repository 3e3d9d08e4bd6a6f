// Where a launcher finds the phrase library to play when it is not told: the
// current folder, the player's own library, then the bundled one.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "library/library_files.h"
#include "platform/system.h"

// Everything the search depends on, so that tests can give any values;
// librarySearchHere() takes them from this process.
struct LibrarySearch {
    std::filesystem::path currentFolder;
    std::filesystem::path executable;     // the running program, absolute; empty when unknown
    std::optional<std::string> home;      // $HOME
    std::optional<std::string> dataHome;  // $XDG_DATA_HOME
    std::optional<std::string> dataDirs;  // $XDG_DATA_DIRS
};

// The same on Windows, which has no XDG folders.
struct WindowsLibrarySearch {
    std::filesystem::path currentFolder;
    std::filesystem::path executable;    // the running program, absolute; empty when unknown
    std::optional<std::string> appData;  // %APPDATA%
};

struct LibraryChoice {
    // The first folder that holds a library; none when no folder does.
    std::optional<std::filesystem::path> folder;
    // Every folder looked at, in order, up to and including the one chosen.
    std::vector<std::filesystem::path> looked;
};

// The search of the system the program runs on.
using HostLibrarySearch = std::conditional_t<onWindows, WindowsLibrarySearch, LibrarySearch>;
HostLibrarySearch librarySearchHere();
// True when `folder` holds the index file, found as the game finds it: by its
// exact name, else by a name that differs only in case.
bool holdsLibrary(const std::filesystem::path& folder);
// Looks in the current folder; $XDG_DATA_HOME/vextrel (default
// ~/.local/share/vextrel); the bundled library beside the executable
// (../share/vextrel from its folder, as installed, or the source tree's data/ for
// a program run from its build tree); then each folder of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share) + /vextrel.
LibraryChoice findLibrary(const LibrarySearch& search);
// On Windows: the current folder, %APPDATA%\Vextrel, then the bundled library
// beside the executable (library\ in its folder, or the source tree's data/).
LibraryChoice findLibrary(const WindowsLibrarySearch& search);
// One line for stderr when no library was found: every place looked at.
std::string describeNoLibrary(const LibraryChoice& choice);

// The launchers' one step before the game starts: `given` (a FOLDER from the
// command line) when there is one, else with `lookUp` the folder findLibrary
// chooses, becomes the current folder. Returns describeNoLibrary's line when the
// lookup found nothing; the current folder then stays. Throws std::runtime_error
// when `given` is not a folder or the folder cannot be entered.
std::optional<std::string> enterPlayFolder(const std::optional<std::string>& given, bool lookUp);
