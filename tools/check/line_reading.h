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

// The file's lines after the first (a title), up to its readable end; LF alone
// ends a line here as it does in an editor.
std::vector<WrittenLine> writtenLines(const std::string& bytes);

// A line that does not hold exactly one pair, with what to write instead.
struct LineTrouble {
    int line = 0;
    size_t at = 0;     // where to edit: the comma too many, or the line's start
    std::string text;  // what is wrong and the mend, UTF-8
};

// Every line past the first that holds more or less than one pair, except the
// blank lines at the end (which the game's own end rule reports).
std::vector<LineTrouble> lineTroubles(const std::string& bytes);

// The pairs as written, one a line, for lines that hold exactly one.
std::vector<std::pair<std::string, std::string>> writtenPairs(const std::string& bytes);
