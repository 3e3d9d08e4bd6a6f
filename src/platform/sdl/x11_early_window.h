// The early window on X: made and mapped, black, on a display connection of its
// own before SDL starts; SDL's start then takes that connection as its main one
// (see x11_atoms.cpp) and its window creation takes the window up, so that
// there is one window throughout, the one SDL believes it made.
#pragma once
#include "platform/sdl/window_options.h"

struct _XDisplay;

// Shows the window now where earlyWindowWanted holds and the display lets it.
void showWindowEarly(const WindowOptions& options, bool gpu);
// The early window's connection, once, for SDL's first XOpenDisplay of the
// display `name` (null: $DISPLAY); null when there is none to hand over.
_XDisplay* takeEarlyDisplay(const char* name);
// Once SDL's window creation is over: closes the early window where SDL did not
// take it up after all (another visual, a window of its own), so that no
// second window stays.
void settleEarlyWindow();
