// Line input: the editing rules of a typed line and the cutting of one item from
// it, as pure functions, beside the readLine and inputItem services.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

inline constexpr size_t lineLimit = 255;

struct LineEdit {
    std::string text;
    bool finished = false;
};

// One key applied to a line being typed.
LineEdit editLine(LineEdit line, const std::string& key);
// The one item of an answer, or nothing when more than blanks follows it.
std::optional<std::string> parseItem(const std::string& line);
