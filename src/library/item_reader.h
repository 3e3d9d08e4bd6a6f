// Takes a library file apart into data items: commas and CR LF separate items,
// double quotes protect them, Ctrl-Z ends the file.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/file_place.h"

// A file error of the library: the game's own message ("File not found", "Path
// not found", "Bad file name or number", "Input past end of file") and the place
// it stands for. Only the game turns it into the fatal report; tools read it.
struct LibraryError : std::runtime_error {
    LibraryError(const std::string& message, FilePlace at)
        : std::runtime_error(message), place(std::move(at)) {}
    FilePlace place;
};

// The bytes of one file as read, how far the reader has come, and the file's
// name as the index writes it (or "vextrel.ini") for the places of its errors.
struct ItemFile {
    std::string bytes;
    size_t position = 0;
    std::string name;
    // True when the file holds more than the bytes read (see libraryFileByteLimit
    // and libraryLoadByteLimit).
    bool cutShort = false;
};

// The line and column of byte `offset`; each LF ends a line.
FilePlace placeIn(const ItemFile& file, size_t offset);
// Where the lines of some bytes end, found once, so that many places can be
// looked up in any order without reading the bytes again.
struct LineIndex {
    std::vector<size_t> lineFeeds;
};
LineIndex indexLines(std::string_view bytes);
// The place of byte `offset` in the file `name` whose lines `lines` holds.
FilePlace placeIn(const LineIndex& lines, const std::string& name, size_t offset);

// True when no further character can be read: the physical end, or a Ctrl-Z next.
bool isAtEnd(const ItemFile& file);
// Reads one item; a file that ends before the item starts throws LibraryError
// "Input past end of file" at the place where reading stopped.
std::string readItem(ItemFile& file);
