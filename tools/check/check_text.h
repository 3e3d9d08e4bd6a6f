// Text helpers that the checker's walk, warnings and report share with --fix:
// bytes as the board shows them, places, and the line ends the game reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/printable.h"
#include "shared/file_place.h"

inline constexpr char endOfFileMark = 26;
// Said after every finding that --fix mends.
inline const std::string mendHint = " (vextrel-check --fix does)";

// Bytes as the board shows them (code page 437), in UTF-8.
std::string boardText(const std::string& bytes);
// A category as the board shows it: upper-cased, "NOT GIVEN" for an empty one.
std::string shownCategory(const std::string& category);
// boardText in double quotes.
std::string inQuotes(const std::string& bytes);
// "1 file", "2 files".
std::string plural(size_t count, const std::string& one, const std::string& many);
// The byte of code page 437's upper half that shows `codePoint`.
std::optional<uint8_t> codePage437Byte(uint32_t codePoint);
// "" for once, else ", N times (the first here)".
std::string timesFirstHere(size_t count);
// Two hexadecimal digits.
std::string hexByte(char byte);

// "FILE:LINE:COLUMN", or "FILE" for a whole file; the name printable.
std::string formatPlace(const FilePlace& place);

// The three bytes an editor may put before a file's first character.
inline const std::string byteOrderMark = "\xEF\xBB\xBF";
// The end of what the reader reads: the first Ctrl-Z, or the end.
size_t readableEnd(const std::string& bytes);
// Offsets of the LFs not behind a CR, before the reader's end.
std::vector<size_t> loneLineFeeds(const std::string& bytes);
// What LF-only or mixed line ends do to a file; "" when it has none.
std::string lineFeedNote(const std::string& bytes);
