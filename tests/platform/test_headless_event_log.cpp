// The event log's JSON lines.
#include <gtest/gtest.h>

#include "platform/headless/event_log.h"

namespace {

// Expected JSON is compared as exact text, so the order of fields and the spelling of numbers
// count too. The helpers event and fatalAt build the events, and eventJson gets the time as an
// argument, while a tone carries its own.
struct TextCase {
    std::string bytes;
    std::string json;
};

TEST(HeadlessEventLog, TextKeepsEachByteAsTheCodePointOfItsNumber) {
    const TextCase cases[] = {
        {"How many players:  ", "\"How many players:  \""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"\x1b\r\x7f", "\"\\u001b\\u000d\\u007f\""},
        {std::string(1, '\0'), "\"\\u0000\""},
        {"\xae\xaf\xff", "\"\u00ae\u00af\u00ff\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonText(c.bytes), c.json) << "case=" << c.bytes;
}

TEST(HeadlessEventLog, NumbersArePlainShortestDecimals) {
    // The sum 0.1 + 0.2 needs all 17 digits to read back as the same double, and 1e-6 is written
    // without an exponent.
    const std::pair<double, std::string> cases[] = {
        {0, "0"},
        {0.5, "0.5"},
        {1e-6, "0.000001"},
        {3600, "3600"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(jsonNumber(value), text) << "case=" << text;
}

struct EventCase {
    PlatformEvent event;
    std::string line;
};

PlatformEvent event(PlatformEvent::Kind kind, std::string text = "", int row = 0, int column = 0,
                    int colour = 0, int status = 0) {
    // The braces give every field a defined start. An event whose place is left so is logged
    // without file, line and column.
    PlatformEvent e{};
    e.kind = kind;
    e.text = std::move(text);
    e.row = row;
    e.column = column;
    e.colour = colour;
    e.status = status;
    return e;
}

PlatformEvent fatalAt(std::string message, FilePlace place) {
    PlatformEvent e = event(PlatformEvent::Kind::fatal, std::move(message));
    e.place = std::move(place);
    return e;
}

TEST(HeadlessEventLog, EachEventHasItsShape) {
    using Kind = PlatformEvent::Kind;
    const EventCase cases[] = {
        {event(Kind::print, "1", 20, 20, 15),
         R"({"t":1.25,"ev":"print","row":20,"col":20,"colour":15,"text":"1"})"},
        {event(Kind::clear), R"({"t":1.25,"ev":"clear"})"},
        {event(Kind::music, "mbl64o2a"), R"({"t":1.25,"ev":"music","text":"mbl64o2a"})"},
        {event(Kind::key, std::string("\0;", 2)), R"({"t":1.25,"ev":"key","code":[0,59]})"},
        {event(Kind::key, "\x1b"), R"({"t":1.25,"ev":"key","code":[27]})"},
        {event(Kind::fatal, "File not found"),
         R"({"t":1.25,"ev":"fatal","message":"File not found"})"},
        {fatalAt("Input past end of file", {"lists\\\xe9t\xe9.txt", 12, 3}),
         R"({"t":1.25,"ev":"fatal","message":"Input past end of file","file":"lists\\été.txt","line":12,"column":3})"},
        {fatalAt("File not found", {"vextrel.ini"}),
         R"({"t":1.25,"ev":"fatal","message":"File not found","file":"vextrel.ini","line":0,"column":0})"},
        {event(Kind::end, "", 0, 0, 0, 4), R"({"t":1.25,"ev":"end","status":4})"},
    };
    for (const auto& c : cases) EXPECT_EQ(eventJson(1.25, c.event), c.line) << "case=" << c.line;
}

TEST(HeadlessEventLog, ToneIsLoggedAtItsStartTime) {
    // The three values differ, so a swap of pitch, length and start would show.
    ToneEntry tone{440, 0.125, 2.5};
    EXPECT_EQ(toneJson(tone), R"({"t":2.5,"ev":"tone","hz":440,"dur":0.125})");
}

}  // namespace
