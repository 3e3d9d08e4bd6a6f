// The phrase-library fuzz targets' input: one byte string split into
// "vextrel.ini" and up to four phrase files, written to a scratch folder.
#pragma once
#include <string_view>

// Makes a scratch folder the working folder, removed when the process exits.
void enterScratchFolder();
// Writes the files of `input` (parted by "~~~") into the working folder; names
// differ from how seeds spell them in case, and two lie in a folder, so that the
// lookup's case matching and folder walk are reached.
void writeLibraryFiles(std::string_view input);
