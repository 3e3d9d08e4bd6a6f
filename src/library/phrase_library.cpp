// Loading the phrase library from "vextrel.ini" and the phrase files it names,
// and drawing one puzzle from it.
#include "library/phrase_library.h"

#include <cmath>

#include "library/item_reader.h"
#include "library/library_files.h"
#include "platform/services.h"
#include "shared/phrase_rules.h"

namespace {
constexpr const char* indexName = "vextrel.ini";
}

bool readPhraseFile(ItemFile& file, size_t nameAt, PhraseLibrary& library) {
    readItem(file);
    do {
        library.phraseCount += 1;
        library.placeList.push_back({file.name, nameAt, file.position, 0});
        library.phraseList.push_back(readItem(file));
        library.placeList.back().categoryAt = file.position;
        library.categoryList.push_back(readItem(file));
        if (library.phraseCount == phraseCapacity) return false;
    } while (!isAtEnd(file));
    return true;
}

void loadPhraseLibrary(PhraseLibrary& library) {
    library.phraseList.clear();
    library.categoryList.clear();
    library.placeList.clear();
    library.phraseCount = 0;
    ItemFile index = openItemFile(indexName, FilePlace{indexName});
    do {
        const size_t nameAt = index.position;
        const std::string name = readItem(index);
        if (name.empty()) fatalErrorAt("Bad file name or number", placeIn(index, nameAt));
        ItemFile phrases = openItemFile(name, placeIn(index, nameAt));
        if (!readPhraseFile(phrases, nameAt, library)) return;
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
