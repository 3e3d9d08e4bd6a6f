// The one UTF-8 rule: shortest forms only, no surrogates, nothing past U+10FFFF.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/utf8.h"

namespace {

std::string hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) out += " " + std::to_string(c);
    return out;
}

TEST(Utf8, DecodesShortestFormsAndRejectsTheRest) {
    struct Case {
        std::string bytes;
        std::optional<uint32_t> codePoint;  // nothing: not UTF-8
    };
    const Case cases[] = {
        {"A", 0x41},
        {std::string(1, '\0'), 0},
        {"\x7f", 0x7F},
        {"\xc2\x80", 0x80},
        {"\xdf\xbf", 0x7FF},
        {"\xe0\xa0\x80", 0x800},
        {"\xed\x9f\xbf", 0xD7FF},
        {"\xee\x80\x80", 0xE000},
        {"\xef\xbf\xbf", 0xFFFF},
        {"\xf0\x90\x80\x80", 0x10000},
        {"\xf4\x8f\xbf\xbf", 0x10FFFF},
        // Overlong forms of "/", U+7FF and U+FFFF.
        {"\xc0\xaf", std::nullopt},
        {"\xc1\xbf", std::nullopt},
        {"\xe0\x80\xaf", std::nullopt},
        {"\xe0\x9f\xbf", std::nullopt},
        {"\xf0\x8f\xbf\xbf", std::nullopt},
        // Surrogates, and past U+10FFFF.
        {"\xed\xa0\x80", std::nullopt},
        {"\xed\xbf\xbf", std::nullopt},
        {"\xf4\x90\x80\x80", std::nullopt},
        {"\xf5\x80\x80\x80", std::nullopt},
        {"\xf8\x88\x80\x80\x80", std::nullopt},
        {"\xff", std::nullopt},
        // A stray continuation byte; lead bytes cut short or followed by others.
        {"\x80", std::nullopt},
        {"\xbf", std::nullopt},
        {"\xc3", std::nullopt},
        {"\xc3"
         "A",
         std::nullopt},
        {"\xe2\x82", std::nullopt},
        {"\xe2\x82"
         "A",
         std::nullopt},
        {"\xf0\x90\x80", std::nullopt},
        {"\xe2\xc3\xa9", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto character = utf8CharacterAt(c.bytes, 0);
        ASSERT_EQ(character.has_value(), c.codePoint.has_value()) << "bytes=" << hex(c.bytes);
        if (!character) continue;
        EXPECT_EQ(character->codePoint, *c.codePoint) << "bytes=" << hex(c.bytes);
        EXPECT_EQ(character->length, c.bytes.size()) << "bytes=" << hex(c.bytes);
        // The encoder writes back the very bytes.
        EXPECT_EQ(utf8(*c.codePoint), c.bytes) << "bytes=" << hex(c.bytes);
    }
}

TEST(Utf8, ReadsAtAnOffsetAndStopsAtTheEnd) {
    const std::string bytes = "a\xc3\xa9\xe2\x82\xac";
    const auto second = utf8CharacterAt(bytes, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->codePoint, 0xE9u);
    const auto third = utf8CharacterAt(bytes, 3);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->codePoint, 0x20ACu);
    EXPECT_FALSE(utf8CharacterAt(bytes, 2));  // inside the second character
    EXPECT_FALSE(utf8CharacterAt(bytes, bytes.size()));
    // The end of a view is its end, whatever follows in memory.
    EXPECT_FALSE(utf8CharacterAt(std::string_view(bytes).substr(0, 5), 3));
}

TEST(Utf8, WhatUtf8CannotHoldIsWrittenAsTheReplacementCharacter) {
    for (const uint32_t codePoint : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(utf8(codePoint), "\xef\xbf\xbd") << "codePoint=" << codePoint;
    }
}

}  // namespace
