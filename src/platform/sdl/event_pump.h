// When the window backend hands control to SDL to read the display's events:
// a pump costs a read of the display's socket and SDL's own work, so where the
// socket can be looked at directly it runs only when something may be waiting.
#pragma once

// Looks at the display at most this often; a key waits no longer than this.
inline constexpr double pumpCheckSeconds = 0.001;
// Even with nothing from the display, SDL pumps this often: its pump also turns
// signals into a quit, keeps the screen saver off and settles focus changes it
// holds back for 200 ms.
inline constexpr double pumpFallbackSeconds = 0.1;

struct PumpSigns {
    double secondsSinceCheck = 0;
    double secondsSincePump = 0;
    // The display's connection can be looked at without SDL (on X).
    bool watched = false;
    // Since the last pump the program wrote to the display or read its replies,
    // or the pump delivered events: events may sit read but unhandled where the
    // socket no longer shows them, or an input method's text follow a key over
    // a connection of its own.
    bool displayUsed = false;
    // Events already read from the display wait in its queue.
    bool queued = false;
};

enum class PumpStep {
    none,        // too soon to look again
    askDisplay,  // pump only if the display's socket has something to read
    pump,
};

PumpStep pumpStep(const PumpSigns& signs);
