// The item rules of the library files, read from bytes without any file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/item_reader.h"
#include "platform/backend.h"
#include "support/test_backend.h"

using namespace std::string_literals;

namespace {

struct ItemCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;
};

// Prints bytes with control characters spelled out, for failure messages.
std::string shown(const std::string& bytes) {
    std::string out;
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
        ItemFile file{c.bytes};
        std::vector<std::string> items;
        while (!isAtEnd(file) && items.size() <= c.items.size()) items.push_back(readItem(file));
        EXPECT_EQ(items, c.items) << "case=" << c.name << " bytes=" << shown(c.bytes);
        EXPECT_TRUE(isAtEnd(file)) << "case=" << c.name;
    }
}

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
        EXPECT_EQ(isAtEnd(ItemFile{bytes}), atEnd) << "case=" << shown(bytes);
    }
}

// A file that ends before an item starts stops the program, once the report's
// key is typed.
TEST(ItemReader, NoItemLeftIsInputPastEndOfFile) {
    for (const std::string& bytes : {""s, "   "s, "\x1a"s, "  \x1a  x"s}) {
        TestBackend& backend = freshTestBackend();
        backend.keys = {"x"};
        ItemFile file{bytes};
        EXPECT_THROW(readItem(file), ProgramEnd) << "case=" << shown(bytes);
        const auto fatal = backend.eventsOf(PlatformEvent::Kind::fatal);
        ASSERT_EQ(fatal.size(), 1u) << "case=" << shown(bytes);
        EXPECT_EQ(fatal[0].text, "Input past end of file") << "case=" << shown(bytes);
        EXPECT_TRUE(backend.keys.empty()) << "case=" << shown(bytes);
    }
}

}  // namespace
