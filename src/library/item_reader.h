// Takes a library file apart into data items: commas and CR LF separate items,
// double quotes protect them, Ctrl-Z ends the file.
#pragma once
#include <cstddef>
#include <string>

#include "platform/services.h"

// The bytes of one file, read whole, how far the reader has come, and the file's
// name as the index writes it (or "vextrel.ini") for the places of its errors.
struct ItemFile {
    std::string bytes;
    size_t position = 0;
    std::string name;
};

// The line and column of byte `offset`; each LF ends a line.
FilePlace placeIn(const ItemFile& file, size_t offset);

// True when no further character can be read: the physical end, or a Ctrl-Z next.
bool isAtEnd(const ItemFile& file);
// Reads one item; a file that ends before the item starts stops the program with
// "Input past end of file" at the place where reading stopped.
std::string readItem(ItemFile& file);
