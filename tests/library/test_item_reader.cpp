// The item rules of the library files, read from bytes without any file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "library/item_reader.h"

using namespace std::string_literals;

namespace {

// One row of the table. The items must be the complete list, since the test also asks that the
// reader be at its end after them.
struct ItemCase {
    const char* name;
    // A row with a NUL needs the s suffix on its literal; without it the string stops at the first
    // NUL, and "a\0b,c" would become just "a".
    std::string bytes;
    std::vector<std::string> items;
};

// Prints bytes with control characters spelled out, for failure messages.
std::string shown(const std::string& bytes) {
    std::string out;
    // The unsigned type matters: where char is signed, a byte such as 0xE9 would be negative, pass
    // the c < 32 test and be shown as a number instead of unchanged.
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "<CR>";
        } else if (c == '\n') {
            out += "<LF>";
        } else if (c < 32) {
            out += "<" + std::to_string(int(c)) + ">";
        } else {
            out += char(c);
        }
    }
    return out;
}

// Some literals are split after \x1a because a hex escape takes every hex digit that follows:
// "\x1acd" would be one escape, not Ctrl-Z and "cd". "\x1azz" needs no split, as z is no hex
// digit.
const std::vector<ItemCase> itemCases = {
    {"comma and CR LF separate alike", "one,two\r\nthree\r\n", {"one", "two", "three"}},
    {"no line end at the very end", "a,b", {"a", "b"}},
    {"lone LF joins the lines", "ab\ncd\r\n", {"abcd"}},
    {"CR after a dropped LF is dropped too", "ab\n\rcd,e", {"abcd", "e"}},
    {"lone CR ends an unquoted item", "a\rb", {"a", "b"}},
    {"quoted item keeps its comma",
     "\"HELLO, WORLD\",GREETINGS\r\n",
     {"HELLO, WORLD", "GREETINGS"}},
    {"quoted item keeps its blanks", "  \"  a b  \"  ,c", {"  a b  ", "c"}},
    {"quoted item keeps CR and LF", "\"a\r\nb\"\r\nc", {"a\r\nb", "c"}},
    {"quoted item drops NUL", "\"a\0b\",c"s, {"ab", "c"}},
    {"character after a closing quote begins the next item", "\"a\"b,c", {"a", "b", "c"}},
    {"lone CR after a closing quote begins an empty item", "\"a\"\rb", {"a", "", "b"}},
    {"unclosed quote runs to the end", "\"ab,c\r\n", {"ab,c\r\n"}},
    {"blanks and tabs trimmed left, only blanks right", "  \t a b \t  ,c", {"a b \t", "c"}},
    {"unquoted item drops NUL", "a\0b,c"s, {"ab", "c"}},
    {"quote inside an unquoted item is ordinary", "a\"b\",c", {"a\"b\"", "c"}},
    {"tab before a quote makes the item unquoted", "\t\"a\",b", {"\"a\"", "b"}},
    {"comma at a line end gives an empty item", "rain,\r\n", {"rain", ""}},
    {"empty line gives an empty item", "a\r\n\r\nb", {"a", "", "b"}},
    {"line of blanks gives an empty item", "a\r\n   \r\nb", {"a", "", "b"}},
    {"Ctrl-Z after the last line end ends the file", "a,b\r\n\x1a", {"a", "b"}},
    {"nothing behind Ctrl-Z is read", "a\r\n\x1azz,z\r\n", {"a"}},
    {"Ctrl-Z ends an unquoted item",
     "ab\x1a"
     "cd",
     {"ab"}},
    {"Ctrl-Z ends a quoted item",
     "\"ab\x1a"
     "cd\"",
     {"ab"}},
    {"bytes above 127 pass unchanged", "caf\xe9,\x82t\xe9", {"caf\xe9", "\x82t\xe9"}},
};

TEST(ItemReader, ReadsItemsUntilTheEnd) {
    for (const ItemCase& c : itemCases) {
        ItemFile file{c.bytes, 0, ""};
        // The loop below may read one item more than expected, so a surplus shows up as a
        // mismatch, while a reader that never reports its end still cannot keep the test running
        // forever.
        std::vector<std::string> items;
        while (!isAtEnd(file) && items.size() <= c.items.size()) items.push_back(readItem(file));
        EXPECT_EQ(items, c.items) << "case=" << c.name << " bytes=" << shown(c.bytes);
        EXPECT_TRUE(isAtEnd(file)) << "case=" << c.name;
    }
}

// Blanks, line ends and a NUL count as something left, even where no item can come of them: " " is
// not at the end, yet reading an item from blanks alone throws. A caller that loops on isAtEnd
// must still expect LibraryError.
TEST(ItemReader, AtEndOnlyWhenNothingCanBeRead) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"\x1a", true},
        {"\x1a"
         "abc",
         true},
        {" ", false},
        {"\r\n", false},
        {"\n", false},
        {"\0"s, false},
    };
    for (const auto& [bytes, atEnd] : cases) {
        EXPECT_EQ(isAtEnd(ItemFile{bytes, 0, ""}), atEnd) << "case=" << shown(bytes);
    }
}

// A file that ends before an item starts is "Input past end of file", at the
// place where reading stopped: the end, or the Ctrl-Z.
TEST(ItemReader, NoItemLeftIsInputPastEndOfFile) {
    struct Case {
        std::string bytes;
        int line, column;
    };
    const Case cases[] = {
        {"", 1, 1}, {"   ", 1, 4}, {"\x1a", 1, 1}, {"  \x1a  x", 1, 3}, {"ab\r\n\r\n  ", 3, 3},
    };
    for (const Case& c : cases) {
        ItemFile file{c.bytes, 0, "list.txt"};
        try {
            // The throw is the only way out of this loop; the items read before it are dropped.
            for (;;) readItem(file);
        } catch (const LibraryError& error) {
            EXPECT_EQ(std::string(error.what()), "Input past end of file")
                << "case=" << shown(c.bytes);
            EXPECT_EQ(error.place.file, "list.txt") << "case=" << shown(c.bytes);
            EXPECT_EQ(error.place.line, c.line) << "case=" << shown(c.bytes);
            EXPECT_EQ(error.place.column, c.column) << "case=" << shown(c.bytes);
        }
    }
}

// Lines end at each LF, as an editor counts them; a CR is a byte of its line.
TEST(ItemReader, PlacesCountLinesByLineFeedsAndColumnsByBytes) {
    // The offsets run a0 b1 comma2 c3 CR4 LF5 d6 LF7 e8 CR9 CR10 LF11 LF12. An LF still belongs to
    // the line it ends, so 5 is 1:6, and 13, just past the last byte, is 5:1.
    const std::string bytes = "ab,c\r\nd\ne\r\r\n\n";
    struct Case {
        size_t offset;
        int line, column;
    };
    const Case cases[] = {{0, 1, 1}, {3, 1, 4}, {5, 1, 6},  {6, 2, 1}, {13, 5, 1},
                          {7, 2, 2}, {8, 3, 1}, {10, 3, 3}, {12, 4, 1}};
    const ItemFile file{bytes, 0, "x.txt"};
    // The indexed lines give the same places, asked in any order.
    const LineIndex lines = indexLines(bytes);
    for (const Case& c : cases) {
        for (const FilePlace& place :
             {placeIn(file, c.offset), placeIn(lines, "x.txt", c.offset)}) {
            EXPECT_EQ(place.file, "x.txt");
            EXPECT_EQ(std::pair(place.line, place.column), std::pair(c.line, c.column))
                << "offset=" << c.offset;
        }
    }
}

}  // namespace
