// What the page asks of the program: the screen's size, palette and event kinds,
// so the page never repeats them; the screen's text for tests and screen readers;
// which keys are the game's.
#include <emscripten.h>

#include <string>

#include "platform/backend.h"
#include "platform/read_back.h"
#include "platform/web/dom_keys.h"
#include "platform/web/spoken_screen.h"

namespace {
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}
}  // namespace

extern "C" {
// {"width":640,"height":480,"palette":[0xRRGGBB as numbers],"events":[names by kind]}
EMSCRIPTEN_KEEPALIVE const char* vextrel_page_constants() {
    static const std::string json = [] {
        std::string out = "{\"width\":" + std::to_string(screenWidth) +
                          ",\"height\":" + std::to_string(screenHeight) + ",\"palette\":[";
        for (size_t i = 0; i < screenPalette.size(); ++i) {
            out += (i ? "," : "") + std::to_string(screenPalette[i]);
        }
        out += "],\"events\":[";
        for (int kind = 0; kind < eventKindCount; ++kind) {
            out += std::string(kind ? "," : "") + "\"" + eventKindName(PlatformEvent::Kind(kind)) +
                   "\"";
        }
        return out + "]}";
    }();
    return json.c_str();
}

// The text on the screen, read back from palette indices, one line of 80
// characters per row, as the headless runner's shots hold it.
EMSCRIPTEN_KEEPALIVE const char* vextrel_read_back(const uint8_t* indices) {
    static std::string text;
    ScreenPixels pixels{};
    std::copy_n(indices, pixels.size(), pixels.begin());
    text = joinedLines(readBackText(pixels));
    return text.c_str();
}

// What the screen shows, as lines to be read aloud.
EMSCRIPTEN_KEEPALIVE const char* vextrel_spoken_screen() {
    static std::string text;
    text = joinedLines(spokenLines(readBackText(screenPixels(currentFrame()))));
    return text.c_str();
}

// Whether the program is reading a line (a name, a phrase, an answer) rather
// than waiting for single keys.
EMSCRIPTEN_KEEPALIVE int vextrel_reading_line() { return currentFrame().inputCursorShown ? 1 : 0; }

// Whether a KeyboardEvent key name is one the program reads; the page leaves
// every other key to the browser.
EMSCRIPTEN_KEEPALIVE int vextrel_takes_key(const char* name) {
    return keysForDomKey(name).empty() ? 0 : 1;
}
}
