// Fuzzes the phrase-library load: the input is split into "vextrel.ini" and up
// to four phrase files, written to a scratch folder, and loaded from there.
// Every library must either load 1 to 2000 pairs or stop with a message of the
// error table.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_failure.h"
#include "library/phrase_library.h"
#include "library_input.h"

namespace {

constexpr std::array<std::string_view, 4> errorMessages = {
    "File not found", "Path not found", "Bad file name or number", "Input past end of file"};

void checkLoaded(const PhraseLibrary& library) {
    const auto count = size_t(library.phraseCount);
    if (count < 1 || count > size_t(phraseCapacity) || library.phraseList.size() != count ||
        library.categoryList.size() != count || library.placeList.size() != count) {
        fuzzFailure("loaded " + std::to_string(library.phraseCount) + " pairs into lists of " +
                    std::to_string(library.phraseList.size()) + " and " +
                    std::to_string(library.categoryList.size()));
    }
    GameState state;
    pickPuzzle(library, state);
    if (state.category.empty()) fuzzFailure("an empty category was drawn");
    if (state.phraseLength != float(state.phrase.size())) fuzzFailure("phraseLength is wrong");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeLibraryFiles(scratchFolder(), std::string_view(reinterpret_cast<const char*>(data), size));
    PhraseLibrary library;
    try {
        loadPhraseLibrary(library, scratchFolder());
    } catch (const LibraryError& error) {
        if (std::find(errorMessages.begin(), errorMessages.end(), error.what()) ==
            errorMessages.end()) {
            fuzzFailure("the load stopped with \"" + std::string(error.what()) + "\"");
        }
        return 0;
    }
    checkLoaded(library);
    return 0;
}
