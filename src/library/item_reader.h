// Takes a library file apart into data items: commas and CR LF separate items,
// double quotes protect them, Ctrl-Z ends the file.
#pragma once
#include <cstddef>
#include <string>

// The bytes of one file, read whole, and how far the reader has come.
struct ItemFile {
    std::string bytes;
    size_t position = 0;
};

// True when no further character can be read: the physical end, or a Ctrl-Z next.
bool isAtEnd(const ItemFile& file);
// Reads one item; a file that ends before the item starts stops the program with
// "Input past end of file".
std::string readItem(ItemFile& file);
