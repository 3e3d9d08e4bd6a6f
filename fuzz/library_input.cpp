// Splitting a fuzz input into the files of a phrase library.
#include "library_input.h"

#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_failure.h"

namespace fs = std::filesystem;

namespace {

// Cuts a byte string at its marks and writes the pieces, in order, under a fixed list of names.
// The scratch folder is made once per process, and its path stays in a global that the exit
// handler reads to delete it.
constexpr std::string_view fileMark = "~~~";
constexpr std::array<const char*, 5> fileNames = {"vextrel.ini", "a.txt", "B.TXT", "sub/c.txt",
                                                  "sub/D.txt"};

fs::path madeFolder;

void removeScratchFolder() {
    std::error_code error;
    fs::remove_all(madeFolder, error);
}

}  // namespace

const fs::path& scratchFolder() {
    if (madeFolder.empty()) {
        std::string name = (fs::temp_directory_path() / "vextrel-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so `name` holds the real path only after this call.
        if (!mkdtemp(name.data())) fuzzFailure("cannot make a scratch folder");
        madeFolder = name;
        std::atexit(removeScratchFolder);
    }
    return madeFolder;
}

void writeLibraryFiles(const fs::path& folder, std::string_view input) {
    std::error_code error;
    fs::remove_all(folder / "sub", error);
    // An input with fewer pieces leaves the later names unwritten, so the previous input's files
    // must go first.
    for (const char* name : fileNames) fs::remove(folder / name, error);
    for (const char* name : fileNames) {
        const size_t mark = input.find(fileMark);
        const std::string_view bytes = input.substr(0, mark);
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        // Without a further mark this piece was the last: "x~~~y" writes two files.
        if (mark == std::string_view::npos) return;
        input.remove_prefix(mark + fileMark.size());
    }
}
