// Loading the phrase library from "vextrel.ini" and the phrase files it names,
// and drawing one puzzle from it.
#include "library/phrase_library.h"

#include <cmath>

#include "library/item_reader.h"
#include "library/library_files.h"
#include "platform/services.h"
#include "shared/phrase_rules.h"

bool readPhraseFile(ItemFile& file, size_t nameAt, PhraseLibrary& library) {
    // The first item is the file's title and goes into no list. The loop tests for the end only
    // after a pair, so a file holding nothing but a title still has a pair read from it.
    readItem(file);
    do {
        // Count and place go in before the reads: if readItem throws, both are one ahead of
        // categoryList, so phraseCount matches the lists only after a load that did not throw.
        library.phraseCount += 1;
        library.placeList.push_back({file.name, nameAt, file.position, 0});
        library.phraseList.push_back(readItem(file));
        library.placeList.back().categoryAt = file.position;
        library.categoryList.push_back(readItem(file));
        // The 2000th pair returns false even when it is the last in its file.
        if (library.phraseCount == phraseCapacity) return false;
    } while (!isAtEnd(file));
    return true;
}

std::string readIndexName(ItemFile& index) {
    const size_t nameAt = index.position;
    const std::string name = readItem(index);
    if (name.empty()) throw LibraryError("Bad file name or number", placeIn(index, nameAt));
    return name;
}

ItemFile readNamedFile(const std::filesystem::path& folder, const std::string& name,
                       const FilePlace& namedAt, FolderListings& listings, ReadBudget& budget) {
    return openItemFile(folder, lookUpName(folder, name, listings), name, namedAt, budget);
}

void loadPhraseLibrary(PhraseLibrary& library, const std::filesystem::path& folder) {
    library.phraseList.clear();
    library.categoryList.clear();
    library.placeList.clear();
    library.phraseCount = 0;
    library.warningReached = false;
    FolderListings listings;
    ReadBudget budget;
    ItemFile index =
        readNamedFile(folder, libraryIndexName, FilePlace{libraryIndexName}, listings, budget);
    do {
        // Taken before readIndexName moves the position, since open errors and pair places need
        // where the name began.
        const size_t nameAt = index.position;
        const std::string name = readIndexName(index);
        ItemFile phrases = readNamedFile(folder, name, placeIn(index, nameAt), listings, budget);
        if (!readPhraseFile(phrases, nameAt, library)) return;
        // Only an exact hit counts: files of 12 and 8 pairs stop at 20 and set it, files of 15 and
        // 10 step from 15 to 25 and do not.
        if (library.phraseCount == warningPhraseCount) library.warningReached = true;
    } while (!isAtEnd(index));
}

void pickPuzzle(const PhraseLibrary& library, GameState& state) {
    // randomUnit stays below 1, so the last entry is the highest drawn: 0.99 of 20 pairs is 19.8,
    // entry 19. With no pairs, at(0) throws std::out_of_range.
    const auto entry = size_t(std::floor(double(randomUnit()) * library.phraseCount));
    state.phrase = library.phraseList.at(entry);
    state.category = library.categoryList.at(entry);
    if (state.category.empty()) state.category = "Not given";
    state.phrase = upperCased(state.phrase);
    state.phraseLength = float(state.phrase.size());
}
