// The text of the library error's message box.
#include "platform/error_box.h"

#include <string_view>

#include "platform/printable.h"
#include "platform/system.h"

namespace {

// Builds the title and body of an error's message box, ending in a command the player can type.
// The folder in that command is quoted for the platform's own shell, and both quoting functions
// leave a word bare only when its characters pass plainInShell, the Windows one also accepting a
// backslash.
bool plainInShell(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+:,@%").find(char(c)) != std::string_view::npos;
}

}  // namespace

std::string shellWord(const std::string& word) {
    // An empty word does not count as plain, so it comes out as '' and still stands as one
    // argument.
    bool plain = !word.empty();
    for (const unsigned char c : word) plain = plain && plainInShell(c);
    if (plain) return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string windowsCommandWord(const std::string& word) {
    bool plain = !word.empty();
    for (const unsigned char c : word) plain = plain && (plainInShell(c) || c == '\\');
    return plain ? word : "\"" + word + "\"";
}

ErrorBox libraryErrorBox(const std::string& message, const FilePlace& place,
                         const std::string& folder) {
    const std::string file = printableName(place.file);
    std::string where = file;
    std::string at = file;
    if (place.line > 0) {
        where += ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
        at += ", line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
    }
    return {"Vextrel: " + message + " at " + where,
            "The game stopped on an error in its phrase library:\n\n" + at + ": " + message +
                "\n\nin the folder " + printableName(folder) +
                ".\n\nTo see why and how to mend it, run in a " +
                (onWindows ? "command prompt" : "terminal") + ":\n\n    vextrel-check " +
                printableName(onWindows ? windowsCommandWord(folder) : shellWord(folder))};
}
