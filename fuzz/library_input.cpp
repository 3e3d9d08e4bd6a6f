// Splitting a fuzz input into the files of a phrase library.
#include "library_input.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_backend.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view fileMark = "~~~";
constexpr std::array<const char*, 5> fileNames = {"vextrel.ini", "a.txt", "B.TXT", "sub/c.txt",
                                                  "sub/D.txt"};

std::string scratchFolder;

void removeScratchFolder() {
    std::error_code error;
    fs::remove_all(scratchFolder, error);
}

}  // namespace

void enterScratchFolder() {
    scratchFolder = (fs::temp_directory_path() / "vextrel-fuzz-XXXXXX").string();
    if (!mkdtemp(scratchFolder.data())) fuzzFailure("cannot make a scratch folder");
    fs::current_path(scratchFolder);
    std::atexit(removeScratchFolder);
}

void writeLibraryFiles(std::string_view input) {
    std::error_code error;
    fs::remove_all("sub", error);
    for (const char* name : fileNames) fs::remove(name, error);
    for (const char* name : fileNames) {
        const size_t mark = input.find(fileMark);
        const std::string_view bytes = input.substr(0, mark);
        const fs::path path(name);
        if (path.has_parent_path()) fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        if (mark == std::string_view::npos) return;
        input.remove_prefix(mark + fileMark.size());
    }
}
