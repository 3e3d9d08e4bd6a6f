// Fuzzes the phrase-library load: the input is split into "vextrel.ini" and up
// to four phrase files, written to a scratch folder, and loaded. Every library
// must either load 1 to 2000 pairs or stop with a message of the error table.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_backend.h"
#include "library/phrase_library.h"

namespace fs = std::filesystem;

namespace {

// Separates the files in one input.
constexpr std::string_view fileMark = "~~~";
// Names that differ from how seeds spell them in case, and files in a folder,
// so that the lookup's case matching and folder walk are reached.
constexpr std::array<const char*, 5> fileNames = {"vextrel.ini", "a.txt", "B.TXT", "sub/c.txt",
                                                  "sub/D.txt"};
constexpr std::array<std::string_view, 4> errorMessages = {
    "File not found", "Path not found", "Bad file name or number", "Input past end of file"};

void writeFiles(std::string_view input) {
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

void checkLoaded(const PhraseLibrary& library) {
    const auto count = size_t(library.phraseCount);
    if (count < 1 || count > size_t(phraseCapacity) || library.phraseList.size() != count ||
        library.categoryList.size() != count) {
        fuzzFailure("loaded " + std::to_string(library.phraseCount) + " pairs into lists of " +
                    std::to_string(library.phraseList.size()) + " and " +
                    std::to_string(library.categoryList.size()));
    }
    GameState state;
    pickPuzzle(library, state);
    if (state.category.empty()) fuzzFailure("an empty category was drawn");
    if (state.phraseLength != float(state.phrase.size())) fuzzFailure("phraseLength is wrong");
}

std::string scratchFolder;

void removeScratchFolder() {
    std::error_code error;
    fs::remove_all(scratchFolder, error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratchFolder = (fs::temp_directory_path() / "vextrel-fuzz-XXXXXX").string();
    if (!mkdtemp(scratchFolder.data())) fuzzFailure("cannot make a scratch folder");
    fs::current_path(scratchFolder);
    std::atexit(removeScratchFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFiles(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzBackend& backend = freshFuzzBackend();
    PhraseLibrary library;
    try {
        loadPhraseLibrary(library);
    } catch (const ProgramEnd&) {
        const auto& message = backend.fatalMessage;
        if (!message || std::find(errorMessages.begin(), errorMessages.end(), *message) ==
                            errorMessages.end()) {
            fuzzFailure("the load stopped with \"" + message.value_or("(no message)") + "\"");
        }
        return 0;
    }
    checkLoaded(library);
    return 0;
}
