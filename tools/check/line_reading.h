// A phrase file read line by line, as its author wrote it: one pair of phrase,
// comma and category a line. Beside the game's reading, which takes items from a
// stream and pairs them wherever they fall, it tells the lines to edit.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// One line (or, for a quoted item over line ends, a few) and its items as the
// game's reader takes them apart, line ends as editors count them.
struct WrittenLine {
    int line = 0;  // of its first item
    std::vector<std::string> items;
    std::vector<size_t> itemAt;  // byte offset of each item, in the file as it is
};

// The file's lines after the first (a title); LF alone ends a line here as it
// does in an editor. They go up to the readable end, or to the first line that
// begins at or after `upTo` (where the game stopped reading), which keeps a
// long file's reading as short as the game's.
struct WrittenLines {
    std::vector<WrittenLine> lines;
    bool toTheEnd = true;  // false when cut at `upTo`
};
WrittenLines writtenLines(const std::string& bytes, size_t upTo = std::string::npos);

// A line that does not hold exactly one pair, with what to write instead.
struct LineTrouble {
    int line = 0;
    size_t at = 0;     // where to edit: the comma too many, or the line's start
    std::string text;  // what is wrong and the mend, UTF-8
};

// Every line that holds more or less than one pair, except the blank lines at the
// end (which the game's own end rule reports) and a last line that a Ctrl-Z cuts.
std::vector<LineTrouble> lineTroubles(const WrittenLines& written, const std::string& bytes);

// The pairs as written, one a line, for lines that hold exactly one.
std::vector<std::pair<std::string, std::string>> writtenPairs(const WrittenLines& written);
