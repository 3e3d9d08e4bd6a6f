// The page's side of the web backend, in web_page.js.
#pragma once
#include <cstdint>

extern "C" {
void vextrel_page_open();
// Seconds since local midnight; the page's clock= setting stands it still.
double vextrel_time_of_day();
// Whether an animation frame has begun since the last present (never while hidden).
int vextrel_frame_ready();
// Whether the page is out of sight (another tab, a minimised window); its
// seconds out of sight so far. Seen again, it ends every wait.
int vextrel_page_hidden();
double vextrel_hidden_seconds();
// Puts `count` rectangles (x, y, width, height) of 640 x 480 RGBA pixels on the canvas.
void vextrel_present(const uint8_t* rgba, const int* rects, int count);
// Sleeps whole milliseconds; the bits of `wakeOn` end it early at a key (1) or at
// the next animation frame (2). Another library opened always ends it.
void vextrel_wait(int milliseconds, int wakeOn);
// The next key's DOM name as UTF-8 into `name`; its length, or -1 with none waiting.
int vextrel_take_key(char* name, int size);
// A library was opened since the program started.
int vextrel_restart_wanted();
// Waits for a key, a click or a library after the end; the folder to play from.
void vextrel_wait_for_restart(int status, char* folder, int size);
void vextrel_tone(int frequencyHz, double seconds);
void vextrel_stop_sound();
// What the program did (a PlatformEvent's kind and text) and when, for the
// page's tests and benchmark.
void vextrel_record(int kind, const char* text, int length, double seconds);
// Where in the library the program stopped, as the window program says it.
void vextrel_library_stop(const char* text);
}
