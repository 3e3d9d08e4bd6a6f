// The headless runner's key script: one key per character, named keys in braces,
// and the timing and screenshot directives that go before a key.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct ScriptKey {
    std::string key;  // as pollKey returns it: a character, or "\0" and a scan code
    // Typed this many virtual seconds after the key before it (or after the start).
    std::optional<double> waitSeconds;
    // Typed together with the key before it.
    bool withPrevious = false;
    // Screenshots taken at the moment this key is typed, before it is.
    std::vector<std::string> shotsBefore;
};

struct KeyScript {
    std::vector<ScriptKey> keys;
    // Screenshots with no key after them, taken when the run stops.
    std::vector<std::string> shotsAtEnd;
};

struct KeyScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws KeyScriptError with a message that names the fault and where it is.
KeyScript parseKeyScript(const std::string& text);
