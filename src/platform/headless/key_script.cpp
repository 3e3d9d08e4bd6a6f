// Parses the headless runner's key script.
#include "platform/headless/key_script.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/command_line.h"
#include "platform/font.h"
#include "platform/key_table.h"
#include "platform/utf8.h"

namespace {

// The script's names for the keys that give a code without typing a character.
const std::map<std::string, std::string>& namedKeys() {
    // Built on the first call and shared by the later ones.
    static const std::map<std::string, std::string> keys = [] {
        const std::pair<const char*, NamedKey> names[] = {
            {"esc", NamedKey::escape},  {"enter", NamedKey::enter}, {"bksp", NamedKey::backspace},
            {"tab", NamedKey::tab},     {"f1", NamedKey::f1},       {"f2", NamedKey::f2},
            {"f3", NamedKey::f3},       {"f4", NamedKey::f4},       {"f5", NamedKey::f5},
            {"f6", NamedKey::f6},       {"f7", NamedKey::f7},       {"f8", NamedKey::f8},
            {"f9", NamedKey::f9},       {"f10", NamedKey::f10},     {"f11", NamedKey::f11},
            {"f12", NamedKey::f12},     {"home", NamedKey::home},   {"up", NamedKey::up},
            {"pgup", NamedKey::pageUp}, {"left", NamedKey::left},   {"right", NamedKey::right},
            {"end", NamedKey::end},     {"down", NamedKey::down},   {"pgdn", NamedKey::pageDown},
            {"ins", NamedKey::insert},  {"del", NamedKey::del},
        };
        // "{" opens a directive, so the character itself needs a name to be typed.
        std::map<std::string, std::string> k = {{"lb", "{"}};
        for (const auto& [name, key] : names) k[name] = keyCodes(key);
        return k;
    }();
    return keys;
}

// Reads the text once from front to back, with `at` as its position, and gathers in `pending`
// whatever stands before a key: a wait, a {+}, shots. addKey completes that record with its key
// and starts an empty one, so a directive belongs to the next key, of whatever sort. From a{wait
// 2}{shot x}b come two keys: a with nothing attached, and b with a wait of 2 and the shot x. The
// result is moved out at the end, so one parser serves for one parse.
class Parser {
public:
    explicit Parser(const std::string& source) : text(source) {}

    KeyScript parse() {
        while (at < text.size()) {
            size_t start = at;
            char c = text[at];
            // Line breaks only lay the script out and type nothing; the key is {enter}.
            if (c == '\n' || c == '\r') {
                ++at;
            } else if (c == '{') {
                directive(start);
            } else if (uint8_t(c) < 0x80) {
                ++at;
                addKey(std::string(1, c));
            } else {
                // A character beyond ASCII may take several bytes, so `at` moves on by its whole
                // length.
                const auto character = utf8CharacterAt(text, at);
                if (!character) fail(start, "not UTF-8");
                at += character->length;
                const auto code =
                    std::find(fontUnicode.begin(), fontUnicode.end(), character->codePoint);
                if (code == fontUnicode.end()) {
                    fail(start, "\"" + text.substr(start, character->length) +
                                    "\" is no character of the font, so no key types it");
                }
                // The index in the font table is the key's byte: é is glyph 130 of code page 437,
                // so it is typed as byte 0x82.
                addKey(std::string(1, char(code - fontUnicode.begin())));
            }
        }
        // A timing left in `pending` would be lost without notice; the error points at the
        // directive, not at the end of the text.
        if (pending.waitSeconds) fail(waitAt, "{wait} has no key after it");
        if (pending.withPrevious) fail(plusAt, "{+} has no key after it");
        script.shotsAtEnd = std::move(pending.shotsBefore);
        // `script` is a member, so returning it without the move would copy every key.
        return std::move(script);
    }

private:
    [[noreturn]] void fail(size_t offset, const std::string& what) const {
        size_t line = 1 + size_t(std::count(text.begin(), text.begin() + long(offset), '\n'));
        size_t lineStart = text.rfind('\n', offset == 0 ? std::string::npos : offset - 1);
        size_t column = offset - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
        throw KeyScriptError("key script line " + std::to_string(line) + " column " +
                             std::to_string(column) + ": " + what);
    }

    void addKey(std::string key) {
        pending.key = std::move(key);
        script.keys.push_back(std::move(pending));
        // A moved-from optional still counts as set, so without a fresh record the next key would
        // inherit this one's wait.
        pending = ScriptKey{};
    }

    void directive(size_t start) {
        size_t close = text.find('}', start);
        if (close == std::string::npos)
            fail(start, "\"{\" is never closed (type {lb} for the key)");
        // Moves past the whole directive now, so no branch below has to; errors use `start`
        // instead.
        at = close + 1;
        std::string body = text.substr(start + 1, close - start - 1);
        size_t blank = body.find(' ');
        std::string name = body.substr(0, blank);
        std::string argument;
        if (blank != std::string::npos) {
            // Extra blanks before the value are skipped, so {wait   2} has the name "wait" and the
            // value "2".
            size_t from = body.find_first_not_of(' ', blank);
            argument = from == std::string::npos ? "" : body.substr(from);
        }
        bool takesArgument = name == "wait" || name == "chr" || name == "shot";
        if (takesArgument && argument.empty()) fail(start, "{" + name + "} needs a value");
        // Tests for the blank and not for a value, so {esc } with nothing after its blank is
        // refused too.
        if (!takesArgument && blank != std::string::npos) {
            fail(start, "{" + name + "} takes no value");
        }

        if (name == "wait") {
            // {wait} and {+} both settle when a key is typed, so a key takes one of them, once.
            if (pending.waitSeconds || pending.withPrevious) fail(start, "a key has two timings");
            pending.waitSeconds = seconds(start, argument);
            waitAt = start;
        } else if (name == "+") {
            if (pending.waitSeconds || pending.withPrevious) fail(start, "a key has two timings");
            // Looks at the finished keys, since {+} needs one to be typed together with.
            if (script.keys.empty()) fail(start, "{+} has no key before it");
            pending.withPrevious = true;
            plusAt = start;
        } else if (name == "shot") {
            if (!isFileName(argument)) fail(start, "bad shot name \"" + argument + "\"");
            pending.shotsBefore.push_back(argument);
        } else if (name == "chr") {
            // The constructor with a count keeps {chr 0} as a string of one null byte.
            addKey(std::string(1, char(byteValue(start, argument))));
        } else if (auto named = namedKeys().find(name); named != namedKeys().end()) {
            // Goes through addKey like a plain character, so a named key takes waits and shots in
            // the same way.
            addKey(named->second);
        } else {
            fail(start, "unknown key {" + body + "}");
        }
    }

    double seconds(size_t start, const std::string& value) const {
        // plainSeconds accepts no sign, so a wait is never negative and no key falls due before
        // the one ahead of it.
        const std::optional<double> parsed = plainSeconds(value);
        if (!parsed) fail(start, "bad number of seconds \"" + value + "\"");
        return *parsed;
    }

    int byteValue(size_t start, const std::string& value) const {
        int parsed = -1;
        // from_chars stops at the first character it cannot use, so the end is compared too: "12x"
        // gives 12 but is refused. The range is checked on the int, because 256 cut down to a byte
        // would become 0.
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        if (error != std::errc{} || end != value.data() + value.size() || parsed < 0 ||
            parsed > 255) {
            fail(start, "{chr} needs a character code from 0 to 255, not \"" + value + "\"");
        }
        return parsed;
    }

    // Letters, digits, "_", "-" and "." (not first), so a shot stays inside its folder.
    static bool isFileName(const std::string& name) {
        if (name.empty() || name.front() == '.') return false;
        return std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-' || c == '.';
        });
    }

    // Held by reference, so the caller's string has to outlive the parser.
    const std::string& text;
    size_t at = 0;
    KeyScript script;
    ScriptKey pending;
    // Where the waiting {wait} began, read only while `pending` holds a wait; plusAt does the same
    // for {+}.
    size_t waitAt = 0;
    size_t plusAt = 0;
};

}  // namespace

// The parser is a temporary that ends with this statement, within the lifetime of `text`.
KeyScript parseKeyScript(const std::string& text) { return Parser(text).parse(); }
