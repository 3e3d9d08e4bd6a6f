// The seam between the platform core and a backend (window, headless, web).
// A backend only presents the frame, delivers keys, keeps time and plays tones;
// every decision about pixels, text, keys and music is made by the core.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/services.h"

inline constexpr int screenWidth = 640;
inline constexpr int screenHeight = 480;

// The 16 colours of the screen as 0xRRGGBB.
inline constexpr std::array<uint32_t, 16> screenPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The 16-colour screen. Each pixel's byte holds its colour in the low four bits
// and, in the high four, what the next present should show of it (its lit
// colour): every pixel lit since the previous present (its `drawn` bit) keeps
// its colour there, so a shape drawn and erased between two presents is still
// seen, while erasing a pixel not drawn since shows at once. `shown` is what
// the previous present showed, two pixels a byte: each run of 16 pixels from a
// multiple of 16 in eight bytes, the first eight in their low halves and the
// next eight in their high halves, so that a present packs it cheaply. Packed so,
// the frame costs a little over 13 bits a pixel.
struct Frame {
    std::array<uint8_t, screenWidth * screenHeight> colours{};
    std::array<uint64_t, screenWidth * screenHeight / 64> drawn{};
    std::array<uint8_t, screenWidth * screenHeight / 2> shown{};
    // For each row, the blocks of 16 pixels drawn on since the previous present
    // or still waiting to show an erase, [first, end), none when first >= end:
    // only these can differ from `shown`.
    static constexpr uint8_t blocksPerRow = screenWidth / 16;
    struct ChangedBlocks {
        uint8_t first = blocksPerRow;
        uint8_t end = 0;
    };
    std::array<ChangedBlocks, screenHeight> changedRows{};
    uint64_t generation = 0;
    // The blinking line-input cursor, drawn over the picture by the backend only.
    bool inputCursorShown = false;
    int inputCursorRow = 1;
    int inputCursorColumn = 1;
    uint8_t inputCursorColour = 15;
};

// The screen's colours, one byte a pixel, as screenshots and the text read-back take them.
using ScreenPixels = std::array<uint8_t, screenWidth * screenHeight>;

inline uint8_t pixelAt(const Frame& frame, int x, int y) {
    return frame.colours[size_t(y) * screenWidth + size_t(x)] & 15;
}
inline uint8_t litAt(const Frame& frame, int x, int y) {
    return frame.colours[size_t(y) * screenWidth + size_t(x)] >> 4;
}
inline uint8_t shownAt(const Frame& frame, int x, int y) {
    const uint8_t pair =
        frame.shown[(size_t(y) * screenWidth + size_t(x & ~15)) / 2 + size_t(x % 8)];
    return x % 16 < 8 ? pair & 15 : pair >> 4;
}
ScreenPixels screenPixels(const Frame& frame);

// One entry of the tone queue: a tone (hz > 0) or a silence (hz 0).
struct ToneEntry {
    int hz = 0;
    double seconds = 0;
    double startTime = 0;  // on the backend's clock
};

// What the program did, for the headless runner's event log.
struct PlatformEvent {
    enum class Kind { print, clear, music, key, fatal, end } kind;
    int row = 0;
    int column = 0;
    int colour = 0;
    std::string text;  // printed text, music text, key codes or fatal message
    int status = 0;
    std::optional<FilePlace> place;  // of a fatal error that stands for a place in a file
};

// Each kind's name in the headless runner's log and on the web page.
constexpr const char* eventKindName(PlatformEvent::Kind kind) {
    constexpr const char* names[] = {"print", "clear", "music", "key", "fatal", "end"};
    return names[int(kind)];
}
inline constexpr int eventKindCount = int(PlatformEvent::Kind::end) + 1;

// The one stderr line of a fatal error that names its place, suggesting the checker.
std::string fatalPlaceLine(const std::string& message, const FilePlace& place);

class Backend {
public:
    virtual ~Backend() = default;
    // Seconds on a monotonic clock.
    virtual double now() = 0;
    // Seconds since local midnight, for reseeding the random source.
    virtual double timeOfDay() = 0;
    // Moves keys that have arrived into the key queue (pushKey). `looking` is true
    // when the program is looking for a key and the queue is empty.
    virtual void pumpInput(bool looking) = 0;
    // Sleeps until `deadline`, delivering keys and presenting frames meanwhile;
    // with wakeOnKey it returns as soon as a key arrives.
    virtual void sleepUntil(double deadline, bool wakeOnKey) = 0;
    // A poll found no key and nothing was drawn since the previous poll.
    virtual void idle() = 0;
    virtual void queueTone(const ToneEntry& tone) = 0;
    virtual void stopSound() = 0;
    virtual void record(const PlatformEvent&) {}
};

// Thrown to end the program; unwinds to the executable's main.
struct ProgramEnd {
    int status = 0;
    bool fatal = false;
    // Of a fatal end: the report's message and the place in a file it stands for.
    std::string message;
    std::optional<FilePlace> place;
};

void installBackend(Backend& backend);
// Puts the screen, keyboard, clock and music state back to how a new program starts.
void resetPlatform();
const Frame& currentFrame();
// Called by a backend right after it presented `lit`.
void markPresented();
// Adds a key to the queue; a key that finds the queue full is dropped (false).
bool pushKey(const std::string& key);
// Count of keys ever pushed, for waits that end when a key arrives.
uint64_t keysArrived();
