// Finding the folder of the phrase library for a launcher; the game itself only
// ever reads the library of its current folder.
#include "library/library_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "library/library_files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* libraryFolderName = "vextrel";
// A CMake build tree names its source folder in its cache.
constexpr const char* buildCacheName = "CMakeCache.txt";
constexpr const char* sourceDirKey = "Vextrel_SOURCE_DIR:STATIC=";
constexpr const char* defaultDataDirs = "/usr/local/share:/usr/share";

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// The XDG rules take only absolute paths; anything else is ignored.
bool usable(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::optional<fs::path> sourceTreeOf(const fs::path& buildFolder) {
    std::ifstream cache(buildFolder / buildCacheName);
    std::string line;
    const std::string key = sourceDirKey;
    while (std::getline(cache, line)) {
        if (line.compare(0, key.size(), key) == 0) return fs::path(line.substr(key.size()));
    }
    return std::nullopt;
}

std::vector<fs::path> placesToLook(const LibrarySearch& search) {
    std::vector<fs::path> places{search.currentFolder};
    if (search.dataHome && usable(*search.dataHome)) {
        places.push_back(fs::path(*search.dataHome) / libraryFolderName);
    } else if (search.home && usable(*search.home)) {
        places.push_back(fs::path(*search.home) / ".local/share" / libraryFolderName);
    }
    if (!search.executable.empty()) {
        const fs::path programFolder = search.executable.parent_path();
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
    std::istringstream dirs(search.dataDirs && !search.dataDirs->empty() ? *search.dataDirs
                                                                         : defaultDataDirs);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (usable(dir)) places.push_back(fs::path(dir) / libraryFolderName);
    }
    return places;
}

}  // namespace

LibrarySearch librarySearchHere() {
    LibrarySearch search;
    std::error_code error;
    search.currentFolder = fs::current_path(error);
    search.executable = fs::read_symlink("/proc/self/exe", error);
    if (error) search.executable.clear();
    search.home = environment("HOME");
    search.dataHome = environment("XDG_DATA_HOME");
    search.dataDirs = environment("XDG_DATA_DIRS");
    return search;
}

bool holdsLibrary(const fs::path& folder) {
    return findFileIgnoringCase(folder, libraryIndexName).has_value();
}

LibraryChoice findLibrary(const LibrarySearch& search) {
    LibraryChoice choice;
    for (const fs::path& place : placesToLook(search)) {
        choice.looked.push_back(place);
        if (holdsLibrary(place)) {
            choice.folder = place;
            break;
        }
    }
    return choice;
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
        if (!fs::is_directory(*given, error)) throw std::runtime_error("not a folder: " + *given);
        folder = *given;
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
