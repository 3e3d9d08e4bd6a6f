// Formats the headless runner's event log.
#include "platform/headless/event_log.h"

#include <charconv>
#include <cstdio>

#include "platform/headless/screenshot.h"
#include "platform/utf8.h"

// Builds each log line by joining strings, with texts passing through jsonText and times and
// durations through jsonNumber. eventJson writes a head with the time and kind, then the fields
// that kind uses; toneJson builds its whole object itself, since a tone is not a PlatformEvent.
std::string jsonText(const std::string& bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        // A plain char may be signed, and a byte from 0x80 up would then be negative and pass for
        // a control character below.
        auto code = uint8_t(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (code < 0x20 || code == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            out += escaped;
        } else {
            out += utf8(code);
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value) {
    // Fixed notation is longest for the tiniest doubles, at well under 400 characters, so to_chars
    // cannot run out of room here.
    char digits[400];
    auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return std::string(digits, result.ptr);
}

std::string eventJson(double t, const PlatformEvent& event) {
    std::string head = "{\"t\":" + jsonNumber(t) + ",\"ev\":\"" + eventKindName(event.kind) + "\"";
    switch (event.kind) {
        case PlatformEvent::Kind::print:
            return head + ",\"row\":" + std::to_string(event.row) +
                   ",\"col\":" + std::to_string(event.column) +
                   ",\"colour\":" + std::to_string(event.colour) +
                   ",\"text\":" + jsonText(event.text) + "}";
        case PlatformEvent::Kind::clear:
            return head + "}";
        case PlatformEvent::Kind::music:
            return head + ",\"text\":" + jsonText(event.text) + "}";
        case PlatformEvent::Kind::key: {
            std::string codes;
            // Byte numbers keep a null readable: "\0" followed by scan code 72 is logged as
            // [0,72].
            for (char c : event.text)
                codes += (codes.empty() ? "" : ",") + std::to_string(uint8_t(c));
            return head + ",\"code\":[" + codes + "]}";
        }
        case PlatformEvent::Kind::fatal: {
            std::string place;
            // A fatal event without a place leaves these three fields out instead of writing them
            // empty.
            if (event.place) {
                place = ",\"file\":" + jsonText(event.place->file) +
                        ",\"line\":" + std::to_string(event.place->line) +
                        ",\"column\":" + std::to_string(event.place->column);
            }
            return head + ",\"message\":" + jsonText(event.text) + place + "}";
        }
        case PlatformEvent::Kind::end:
            return head + ",\"status\":" + std::to_string(event.status) + "}";
    }
    // Only a kind with no case above gets here, and its line holds just the time and the name.
    return head + "}";
}

std::string toneJson(const ToneEntry& tone) {
    return "{\"t\":" + jsonNumber(tone.startTime) +
           ",\"ev\":\"tone\",\"hz\":" + std::to_string(tone.hz) +
           ",\"dur\":" + jsonNumber(tone.seconds) + "}";
}
