// The checker's shared text helpers.
#include "check/check_text.h"

#include "library/item_reader.h"
#include "platform/font.h"
#include "platform/utf8.h"
#include "shared/phrase_rules.h"

std::string boardText(const std::string& bytes) {
    std::string text;
    // The unsigned loop variable matters: a plain char may be negative from byte 128 up and would
    // then index in front of the table.
    for (unsigned char c : bytes) text += utf8(fontUnicode[c]);
    return text;
}

std::string shownCategory(const std::string& category) {
    return upperCased(category.empty() ? "Not given" : category);
}

std::string inQuotes(const std::string& bytes) { return "\"" + boardText(bytes) + "\""; }

std::string plural(size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::optional<uint8_t> codePage437Byte(uint32_t codePoint) {
    // Starting at 128 keeps plain ASCII from being returned. If two entries held the same code
    // point, the lower byte would win.
    for (size_t code = 128; code < 256; ++code) {
        if (fontUnicode[code] == codePoint) return uint8_t(code);
    }
    return std::nullopt;
}

std::string timesFirstHere(size_t count) {
    return count == 1 ? "" : ", " + std::to_string(count) + " times (the first here)";
}

std::string hexByte(char byte) {
    static const char digits[] = "0123456789ABCDEF";
    const auto code = static_cast<unsigned char>(byte);
    // The high digit comes first: byte E9 gives digits 14 and 9, so "E9".
    return {digits[code >> 4], digits[code & 15]};
}

std::string formatPlace(const FilePlace& place) {
    const std::string file = printableName(place.file);
    if (place.line == 0) return file;
    return file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
}

size_t readableEnd(const std::string& bytes) {
    const size_t mark = bytes.find(char(endOfFileMark));
    return mark == std::string::npos ? bytes.size() : mark;
}

std::vector<size_t> loneLineFeeds(const std::string& bytes) {
    std::vector<size_t> found;
    const size_t end = readableEnd(bytes);
    for (size_t i = 0; i < end; ++i) {
        // The test for offset 0 must come first, since there is no byte before it to look at. In
        // "a\r\nb\n" only offset 4 is found.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) found.push_back(i);
    }
    return found;
}

namespace {

size_t crLineEnds(const std::string& bytes) {
    size_t count = 0;
    const size_t end = readableEnd(bytes);
    // Written as i + 1 < end because end - 1 would wrap round to a huge number for an empty text.
    for (size_t i = 0; i + 1 < end; ++i) count += bytes[i] == '\r' && bytes[i + 1] == '\n';
    return count;
}

}  // namespace

std::string lineFeedNote(const std::string& bytes) {
    const std::vector<size_t> lone = loneLineFeeds(bytes);
    if (lone.empty()) return "";
    // With no CR LF at all the game sees a single line, so a count of bad lines would mislead.
    // Mixed files get the count and the first line instead.
    if (crLineEnds(bytes) == 0) {
        return "its lines end in LF alone, which the game does not take as line ends: it reads "
               "the whole file as one line, its items parted by commas only; save it with CR LF "
               "line ends" +
               mendHint;
    }
    // The text before the first lone LF is enough to number the line which that LF ends.
    const FilePlace first =
        placeIn(indexLines(std::string_view(bytes).substr(0, lone.front())), "", lone.front());
    return plural(lone.size(), "line ends", "lines end") + " in LF alone (the first is line " +
           std::to_string(first.line) +
           "), which the game does not take as a line end: such a line runs into the next; "
           "save the file with CR LF line ends" +
           mendHint;
}
