// Loading the phrase library from "vextrel.ini" and the phrase files it names,
// and drawing one puzzle from it.
#include "library/phrase_library.h"

#include <cmath>

#include "library/item_reader.h"
#include "library/library_files.h"
#include "platform/services.h"
#include "shared/phrase_rules.h"

namespace {

// The pairs count that the index-size warning looks for.
constexpr float warningPhraseCount = 20;

// Reads the pairs of one phrase file; false once the lists are full, which ends
// the whole load there.
bool readPhraseFile(ItemFile& file, PhraseLibrary& library) {
    readItem(file);
    do {
        library.phraseCount += 1;
        library.phraseList.push_back(readItem(file));
        library.categoryList.push_back(readItem(file));
        if (library.phraseCount == phraseCapacity) return false;
    } while (!isAtEnd(file));
    return true;
}

}  // namespace

void loadPhraseLibrary(PhraseLibrary& library) {
    library.phraseList.clear();
    library.categoryList.clear();
    library.phraseCount = 0;
    ItemFile index = openItemFile("vextrel.ini");
    do {
        const std::string name = readItem(index);
        if (name.empty()) fatalError("Bad file name or number");
        ItemFile phrases = openItemFile(name);
        if (!readPhraseFile(phrases, library)) return;
        if (library.phraseCount == warningPhraseCount) {
            clearScreen();
            printText("Too many files in 'vextrel.ini'");
        }
    } while (!isAtEnd(index));
}

void pickPuzzle(const PhraseLibrary& library, GameState& state) {
    const auto entry = size_t(std::floor(double(randomUnit()) * library.phraseCount));
    state.phrase = library.phraseList.at(entry);
    state.category = library.categoryList.at(entry);
    if (state.category.empty()) state.category = "Not given";
    state.phrase = upperCased(state.phrase);
    state.phraseLength = float(state.phrase.size());
}
