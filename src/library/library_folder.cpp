// Finding the folder of the phrase library for a launcher; the game itself only
// ever reads the library of its current folder.
#include "library/library_folder.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "library/library_files.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* libraryFolderName = "vextrel";
constexpr const char* windowsFolderName = "Vextrel";
// A CMake build tree names its source folder in its cache.
constexpr const char* buildCacheName = "CMakeCache.txt";
constexpr const char* sourceDirKey = "Vextrel_SOURCE_DIR:STATIC=";
constexpr const char* defaultDataDirs = "/usr/local/share:/usr/share";

// The XDG rules take only absolute paths, and so do the places on Windows;
// anything else is ignored.
bool usable(const std::string& path) { return pathFromText(path).is_absolute(); }

std::optional<fs::path> sourceTreeOf(const fs::path& buildFolder) {
    std::ifstream cache(buildFolder / buildCacheName);
    std::string line;
    const std::string key = sourceDirKey;
    while (std::getline(cache, line)) {
        if (line.compare(0, key.size(), key) == 0) return pathFromText(line.substr(key.size()));
    }
    return std::nullopt;
}

// The bundled library of an installed program, or of one in a build tree.
void addBundled(std::vector<fs::path>& places, const fs::path& executable) {
    if (executable.empty()) return;
    const fs::path programFolder = executable.parent_path();
    places.push_back((programFolder / VEXTREL_BUNDLED_FROM_PROGRAMS).lexically_normal());
    // A program in a build tree (or a folder below one, like tools/) plays
    // the bundled library of its source tree.
    for (const fs::path& folder : {programFolder, programFolder.parent_path()}) {
        if (const auto source = sourceTreeOf(folder)) {
            places.push_back(*source / "data");
            break;
        }
    }
}

LibraryChoice firstHolding(const std::vector<fs::path>& places) {
    LibraryChoice choice;
    for (const fs::path& place : places) {
        choice.looked.push_back(place);
        if (holdsLibrary(place)) {
            choice.folder = place;
            break;
        }
    }
    return choice;
}

std::vector<fs::path> placesToLook(const LibrarySearch& search) {
    std::vector<fs::path> places{search.currentFolder};
    if (search.dataHome && usable(*search.dataHome)) {
        places.push_back(pathFromText(*search.dataHome) / libraryFolderName);
    } else if (search.home && usable(*search.home)) {
        places.push_back(pathFromText(*search.home) / ".local/share" / libraryFolderName);
    }
    addBundled(places, search.executable);
    std::istringstream dirs(search.dataDirs && !search.dataDirs->empty() ? *search.dataDirs
                                                                         : defaultDataDirs);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (usable(dir)) places.push_back(pathFromText(dir) / libraryFolderName);
    }
    return places;
}

// The search as this process sees it (a template, so that only the fields of
// the system's own search are named).
template <typename Search>
Search searchOfThisProcess() {
    Search search;
    std::error_code error;
    search.currentFolder = fs::current_path(error);
    search.executable = runningProgram();
    if constexpr (std::is_same_v<Search, WindowsLibrarySearch>) {
        search.appData = environmentVariable("APPDATA");
    } else {
        search.home = environmentVariable("HOME");
        search.dataHome = environmentVariable("XDG_DATA_HOME");
        search.dataDirs = environmentVariable("XDG_DATA_DIRS");
    }
    return search;
}

}  // namespace

HostLibrarySearch librarySearchHere() { return searchOfThisProcess<HostLibrarySearch>(); }

bool holdsLibrary(const fs::path& folder) {
    return findFileIgnoringCase(folder, libraryIndexName).has_value();
}

LibraryChoice findLibrary(const LibrarySearch& search) {
    return firstHolding(placesToLook(search));
}

// No XDG_DATA_DIRS here: its ':' would split drive letters.
LibraryChoice findLibrary(const WindowsLibrarySearch& search) {
    std::vector<fs::path> places{search.currentFolder};
    if (search.appData && usable(*search.appData))
        places.push_back(pathFromText(*search.appData) / windowsFolderName);
    addBundled(places, search.executable);
    return firstHolding(places);
}

std::string describeNoLibrary(const LibraryChoice& choice) {
    std::string line = "no phrase library (" + std::string(libraryIndexName) + ") found in";
    for (size_t i = 0; i < choice.looked.size(); ++i) {
        line += (i == 0 ? " " : ", ") + choice.looked[i].string();
    }
    return line + "; playing the current folder";
}

std::optional<std::string> enterPlayFolder(const std::optional<std::string>& given, bool lookUp) {
    std::optional<fs::path> folder;
    std::optional<std::string> nothingFound;
    if (given) {
        std::error_code error;
        folder = pathFromText(*given);
        if (!fs::is_directory(*folder, error)) throw std::runtime_error("not a folder: " + *given);
    } else if (lookUp) {
        const LibraryChoice choice = findLibrary(librarySearchHere());
        folder = choice.folder;
        if (!folder) nothingFound = describeNoLibrary(choice);
    }
    if (folder) {
        std::error_code error;
        fs::current_path(*folder, error);
        if (error)
            throw std::runtime_error("cannot enter " + folder->string() + ": " + error.message());
    }
    return nothingFound;
}
