// The phrase-library fuzz targets' input: one byte string split into
// "vextrel.ini" and up to four phrase files, written to a scratch folder.
#pragma once
#include <filesystem>
#include <string_view>

// A scratch folder of this process, made at the first call and removed when the
// process exits; the working folder stays, so relative paths given to libFuzzer
// (and its -jobs) keep their meaning.
const std::filesystem::path& scratchFolder();
// Writes the files of `input` (parted by "~~~") into `folder`; names differ from
// how seeds spell them in case, and two lie in a folder, so that the lookup's
// case matching and folder walk are reached.
void writeLibraryFiles(const std::filesystem::path& folder, std::string_view input);
