// A phrase file's lines as its author wrote them, each read with the game's own
// item reader once its line ends are CR LF.
#include "check/line_reading.h"

#include <algorithm>

#include "check/check_text.h"
#include "library/item_reader.h"
#include "platform/utf8.h"

namespace {

// The readable bytes with a CR before every lone LF, and where those CRs went,
// so that an offset can be taken back to the file as it is.
struct CrLfText {
    std::string bytes;
    std::vector<size_t> insertedAt;

    size_t original(size_t offset) const {
        return offset - size_t(std::lower_bound(insertedAt.begin(), insertedAt.end(), offset) -
                               insertedAt.begin());
    }
};

CrLfText crLfText(const std::string& bytes) {
    CrLfText text;
    const size_t end = readableEnd(bytes);
    text.bytes.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            text.insertedAt.push_back(text.bytes.size());
            text.bytes += '\r';
        }
        text.bytes += bytes[i];
    }
    return text;
}

// Whether the item just read ended its line: at a line end or the file's end.
bool endsLine(const ItemFile& file) {
    if (isAtEnd(file)) return true;
    const char last = file.bytes[file.position - 1];
    return last == '\n' || last == '\r';
}

bool isBlank(const std::string& bytes, size_t from, size_t to) {
    return std::all_of(bytes.begin() + long(from), bytes.begin() + long(to),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

bool validUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const auto character = utf8CharacterAt(bytes, i);
        if (!character) return false;
        i += character->length;
    }
    return true;
}

// Bytes of the file quoted in a message: as written when they are UTF-8, else as
// the board shows them.
std::string asWritten(const std::string& bytes) {
    return validUtf8(bytes) ? bytes : boardText(bytes);
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

}  // namespace

WrittenLines writtenLines(const std::string& bytes, size_t upTo) {
    const CrLfText text = crLfText(bytes);
    const LineIndex lines = indexLines(text.bytes);
    ItemFile file{text.bytes, 0, ""};
    WrittenLines written;
    bool title = true;
    try {
        while (!isAtEnd(file)) {
            if (text.original(file.position) >= upTo) {
                written.toTheEnd = false;
                break;
            }
            WrittenLine line;
            do {
                while (file.position < file.bytes.size() && file.bytes[file.position] == ' ') {
                    ++file.position;
                }
                line.itemAt.push_back(text.original(file.position));
                if (line.items.empty()) line.line = placeIn(lines, "", file.position).line;
                line.items.push_back(readItem(file));
            } while (!endsLine(file));
            if (!title) written.lines.push_back(std::move(line));
            title = false;
        }
    } catch (const LibraryError&) {
        // Blanks behind the last line end: no line of their own.
    }
    return written;
}

std::vector<LineTrouble> lineTroubles(const WrittenLines& written, const std::string& bytes) {
    const std::vector<WrittenLine>& lines = written.lines;
    // Blank lines at the end are the end rule's, not a line's.
    size_t last = lines.size();
    while (written.toTheEnd && last > 0 && lines[last - 1].items.size() == 1 &&
           lines[last - 1].items[0].empty() &&
           isBlank(bytes, lines[last - 1].itemAt[0],
                   last == lines.size() ? readableEnd(bytes) : lines[last].itemAt[0])) {
        --last;
    }
    // A last line that a Ctrl-Z cuts short is the Ctrl-Z's trouble, not the line's.
    const size_t end = readableEnd(bytes);
    if (written.toTheEnd && last > 0 && last == lines.size() && end < bytes.size() && end > 0 &&
        bytes[end - 1] != '\n') {
        --last;
    }
    std::vector<LineTrouble> troubles;
    for (size_t k = 0; k < last; ++k) {
        const WrittenLine& line = lines[k];
        const std::string number = "line " + std::to_string(line.line);
        const size_t count = line.items.size();
        if (count == 2) continue;
        if (count == 1 && line.items[0].empty()) {
            troubles.push_back({line.line, line.itemAt[0],
                                number +
                                    " is empty: the game reads it as an item, so the pairs after "
                                    "it fall out of step; delete it"});
        } else if (count == 1) {
            troubles.push_back({line.line, line.itemAt[0],
                                number + " holds the phrase " + inQuotes(line.items[0]) +
                                    " without a comma and category" +
                                    (k + 1 < last ? ": the game takes the next item as its "
                                                    "category"
                                                  : "") +
                                    "; write a comma and its category behind it"});
        } else {
            // Everything up to the last comma is the phrase the author meant.
            const size_t lastComma = line.itemAt.back() - 1;
            const std::string phrase =
                trimmed(bytes.substr(line.itemAt[0], lastComma - line.itemAt[0]));
            std::string category = bytes.substr(line.itemAt.back());
            category = category.substr(0, category.find_first_of("\r\n"));
            const size_t commas = count - 1;
            troubles.push_back({line.line, bytes.rfind(',', line.itemAt[1]),
                                number + " holds " + std::to_string(commas) +
                                    " commas outside double quotes, so the game reads " +
                                    std::to_string(count) +
                                    " items from it: put the phrase in double quotes: \"" +
                                    asWritten(phrase) + "\"," + asWritten(category)});
        }
    }
    return troubles;
}

std::vector<std::pair<std::string, std::string>> writtenPairs(const WrittenLines& written) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const WrittenLine& line : written.lines) {
        if (line.items.size() == 2) pairs.emplace_back(line.items[0], line.items[1]);
    }
    return pairs;
}
