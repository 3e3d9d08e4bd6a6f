// The checker's walk: the library read entry by entry with the game's own
// reader, going on past an error to the next index entry so that every error is
// found, each explained.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/item_reader.h"
#include "library/phrase_library.h"

enum class Severity { error, warning };

struct Finding {
    Severity severity = Severity::error;
    FilePlace place;   // line 0: the file as a whole
    std::string text;  // UTF-8
    // The index entry it belongs to, in reading order: 0 for the index as a
    // whole, k for the k-th name and the file it names.
    size_t entry = 0;
    // Where the game stops reading, when the finding points at the line to edit
    // instead.
    std::optional<FilePlace> gameStopsAt = std::nullopt;
};

// One file as the game read it.
struct ReadFile {
    std::string name;            // as the index writes it, or "vextrel.ini"
    std::filesystem::path path;  // where the game found it, relative to the library folder
    std::string bytes;           // as read, within the bounds of library_files.h
    LineIndex lines;
    bool isIndex = false;
    size_t nameAt = 0;     // where the index names it
    size_t firstPair = 0;  // its pairs in the walk's lists
    size_t pairCount = 0;
    bool stopped = false;       // reading it stopped the game
    size_t readTo = 0;          // where reading it ended
    size_t entry = 0;           // as in Finding
    bool exact = true;          // found by its name as written, not only by ignoring case
    bool cutShort = false;      // it holds more than the bytes read
    bool warningAfter = false;  // the game shows its one warning after reading it
};

struct LibraryWalk {
    std::filesystem::path folder;
    std::vector<ReadFile> files;     // the index first
    PhraseLibrary library;           // only whole pairs
    std::vector<size_t> fileOfPair;  // for each pair, its file in `files`
    // Where the game stopped reading because its lists were full, when more was
    // left: in a phrase file, or at the next name of the index.
    std::optional<FilePlace> unreadFrom;
    bool unreadInFile = false;
    std::vector<Finding> findings;  // the errors
};

// Reads the library in `folder`; nothing is written and the working folder stays.
LibraryWalk walkLibrary(const std::filesystem::path& folder);

// The place of byte `offset` of a file the walk read.
FilePlace placeOf(const ReadFile& file, size_t offset);

// A file's bytes read alone as the game reads a phrase file (pairs on the
// library's lists) or the index (its names), up to the message it stops with.
struct ReadAlone {
    std::optional<std::string> stop;
    PhraseLibrary library;
    std::vector<std::string> names;
};
ReadAlone readAlone(const std::string& bytes, bool isIndex);
