// The item rules of the library files, over bytes already read.
#include "library/item_reader.h"

#include <algorithm>
#include <string_view>

namespace {

// Walks a file's bytes with one position that all the readers advance, and turns byte offsets into
// lines and columns for error places. Each item starts after leading blanks, where a double quote
// selects the quoted rules. Both readers also consume a separator they find behind the item, so
// the next call starts past it.
constexpr char endOfFileMark = 26;

// The next character, or nothing at the end of the file.
int peek(const ItemFile& file) {
    if (isAtEnd(file)) return -1;
    // Read as unsigned, so byte 0xFF gives 255 and isn't mistaken for the -1 of the end.
    return static_cast<unsigned char>(file.bytes[file.position]);
}

void skipBlanks(ItemFile& file) {
    while (peek(file) == ' ') ++file.position;
}

// Consumes a CR, and an LF right after it.
void consumeLineEnd(ItemFile& file) {
    ++file.position;
    if (peek(file) == '\n') ++file.position;
}

std::string readQuoted(ItemFile& file) {
    std::string item;
    ++file.position;
    for (int c = peek(file); c != -1 && c != '"'; c = peek(file)) {
        if (c != '\0') item += char(c);
        ++file.position;
    }
    if (peek(file) == '"') ++file.position;
    skipBlanks(file);
    // Anything else after the closing quote stays unread and starts the next item: "a"b gives a,
    // then b.
    if (peek(file) == ',') {
        ++file.position;
    } else if (peek(file) == '\r' && file.position + 1 < file.bytes.size() &&
               file.bytes[file.position + 1] == '\n') {
        file.position += 2;
    }
    return item;
}

std::string readUnquoted(ItemFile& file) {
    std::string item;
    bool afterLineFeed = false;
    for (int c = peek(file); c != -1 && c != ','; c = peek(file)) {
        // A CR ends the item unless it follows dropped LFs.
        if (c == '\r' && !afterLineFeed) break;
        if (c != '\0' && c != '\n' && c != '\r') item += char(c);
        // Holds for one character only: a LF CR b reads as "ab", while a CR LF b ends the item at
        // "a".
        afterLineFeed = c == '\n';
        ++file.position;
    }
    if (peek(file) == ',') {
        ++file.position;
    } else if (peek(file) == '\r') {
        consumeLineEnd(file);
    }
    // Tabs are trimmed in front only; a trailing tab stays in the item.
    const size_t first = item.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return item.substr(first, item.find_last_not_of(' ') + 1 - first);
}

}  // namespace

LineIndex indexLines(std::string_view bytes) {
    LineIndex lines;
    for (size_t at = bytes.find('\n'); at != std::string_view::npos;
         at = bytes.find('\n', at + 1)) {
        lines.lineFeeds.push_back(at);
    }
    return lines;
}

FilePlace placeIn(const LineIndex& lines, const std::string& name, size_t offset) {
    const auto before =
        size_t(std::lower_bound(lines.lineFeeds.begin(), lines.lineFeeds.end(), offset) -
               lines.lineFeeds.begin());
    const size_t lineStart = before == 0 ? 0 : lines.lineFeeds[before - 1] + 1;
    return {name, int(before) + 1, int(offset - lineStart) + 1};
}

FilePlace placeIn(const ItemFile& file, size_t offset) {
    return placeIn(indexLines(std::string_view(file.bytes).substr(0, offset)), file.name, offset);
}

bool isAtEnd(const ItemFile& file) {
    return file.position >= file.bytes.size() || file.bytes[file.position] == endOfFileMark;
}

std::string readItem(ItemFile& file) {
    skipBlanks(file);
    // Tested after the blanks are skipped, so a file with only blanks left fails here too.
    if (isAtEnd(file)) throw LibraryError("Input past end of file", placeIn(file, file.position));
    if (peek(file) == '"') return readQuoted(file);
    return readUnquoted(file);
}
