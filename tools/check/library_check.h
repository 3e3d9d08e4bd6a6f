// Checks a phrase library by reading it with the game's own reader and loader:
// every place where the game would stop, and what plays but not as meant.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/item_reader.h"
#include "library/phrase_library.h"
#include "platform/services.h"

enum class Severity { error, warning };

struct Finding {
    Severity severity = Severity::error;
    FilePlace place;   // line 0: the file as a whole
    std::string text;  // UTF-8
    // The index entry it belongs to, in reading order: 0 for the index as a
    // whole, k for the k-th name and the file it names.
    size_t entry = 0;
};

// One file as the game read it.
struct ReadFile {
    std::string name;            // as the index writes it, or "vextrel.ini"
    std::filesystem::path path;  // where the game found it, inside the library folder
    std::string bytes;
    bool isIndex = false;
    size_t nameAt = 0;     // where the index names it
    size_t firstPair = 0;  // its pairs in the walk's lists
    size_t pairCount = 0;
    bool stopped = false;  // reading it stopped the game
    size_t readTo = 0;     // where reading it ended
    size_t entry = 0;      // as in Finding
};

// The library read entry by entry as the game reads it, going on past an error
// to the next index entry so that every error is found.
struct LibraryWalk {
    std::vector<ReadFile> files;  // the index first
    PhraseLibrary library;        // only whole pairs
    std::vector<Finding> findings;
    size_t entry = 0;  // the entry being read, for the findings added
};

struct CheckReport {
    // The game's own verdict: the message and place its load stops with, if it does.
    std::optional<std::string> stopMessage;
    std::optional<FilePlace> stopPlace;
    // Errors and warnings in the order the game reads the index entries (the
    // first error is where the game stops), by place within each.
    std::vector<Finding> findings;
    int filesRead = 0;
    int pairsRead = 0;
    // As the board shows each category, in the order first met.
    std::vector<std::pair<std::string, int>> pairsPerCategory;

    int count(Severity severity) const;
};

// Reads the library in `folder` (the working folder is moved there meanwhile).
LibraryWalk walkLibrary(const std::filesystem::path& folder);
CheckReport checkLibrary(const std::filesystem::path& folder);

// A file's bytes read alone as the game reads a phrase file (pairs on the
// library's lists) or the index (its names), up to the message it stops with.
struct ReadAlone {
    std::optional<std::string> stop;
    PhraseLibrary library;
    std::vector<std::string> names;
};
ReadAlone readAlone(const std::string& bytes, bool isIndex);

// "FILE:LINE:COLUMN: error: TEXT", or "FILE: error: TEXT" for a whole file.
std::string formatFinding(const Finding& finding);
std::string formatPlace(const FilePlace& place);
std::vector<std::string> formatSummary(const CheckReport& report);
// 0 when the game plays the library, 1 when it stops on an error.
int exitStatus(const CheckReport& report);

// Bytes as the board shows them (code page 437), in UTF-8.
std::string boardText(const std::string& bytes);
// A UTF-8 character of two or more bytes at `offset`, as the game's reader
// would take it apart.
struct Utf8Character {
    size_t length = 0;
    uint32_t codePoint = 0;
};
std::optional<Utf8Character> utf8CharacterAt(const std::string& bytes, size_t offset);
// The byte of code page 437's upper half that shows `codePoint`.
std::optional<uint8_t> codePage437Byte(uint32_t codePoint);
// The places of offsets taken in increasing order in one file, as placeIn gives
// them, each byte counted once.
struct PlaceCounter {
    const ItemFile& file;
    size_t offset = 0;
    FilePlace place{file.name, 1, 1};
};
FilePlace placeAt(PlaceCounter& counter, size_t offset);

// "" for once, else ", N times (the first here)".
std::string timesFirstHere(size_t count);
// Two hexadecimal digits.
std::string hexByte(char byte);
// The end of what the reader reads: the first Ctrl-Z, or the end.
size_t readableEnd(const std::string& bytes);
// Offsets of the LFs not behind a CR, before the reader's end.
std::vector<size_t> loneLineFeeds(const std::string& bytes);
