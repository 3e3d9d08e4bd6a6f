// The phrase library: the index file "vextrel.ini", the phrase files it names,
// and the random draw of one puzzle.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "library/item_reader.h"
#include "library/library_files.h"
#include "shared/game_state.h"

inline constexpr int phraseCapacity = 2000;
// The pairs count after a file at which the load shows its one warning.
inline constexpr float warningPhraseCount = 20;

// Where one pair was read: the phrase file as the index names it, and the byte
// offsets at which reading began of that name in the index, of the phrase and of
// the category, so that a checker can point at them.
struct PairPlace {
    std::string file;
    size_t nameAt = 0;
    size_t phraseAt = 0;
    size_t categoryAt = 0;
};

// Filled afresh by every load; entry k of the lists comes from one pair.
struct PhraseLibrary {
    std::vector<std::string> phraseList;
    std::vector<std::string> categoryList;
    std::vector<PairPlace> placeList;
    float phraseCount = 0;
    // True once the pairs count after a file was warningPhraseCount, where the
    // game shows its one warning.
    bool warningReached = false;
};

// Reads "vextrel.ini" in `folder` and every phrase file it names. A file error
// throws LibraryError naming its place; the lists then hold what was read before.
void loadPhraseLibrary(PhraseLibrary& library, const std::filesystem::path& folder);
// Reads the pairs of one phrase file (named in the index at `nameAt`) onto the
// lists; false once the lists are full, which ends the whole load there. Each
// pair's place is listed before the pair is read, so a load that stops shows
// where the pair it stopped in began.
bool readPhraseFile(ItemFile& file, size_t nameAt, PhraseLibrary& library);
// Reads one name from the index; an empty one throws "Bad file name or number".
std::string readIndexName(ItemFile& index);
// Looks up and reads the file `name` of the library in `folder`, as the load does.
ItemFile readNamedFile(const std::filesystem::path& folder, const std::string& name,
                       const FilePlace& namedAt, FolderListings& listings, ReadBudget& budget);
// Sets phrase (upper-cased), category (never empty) and phraseLength.
void pickPuzzle(const PhraseLibrary& library, GameState& state);
