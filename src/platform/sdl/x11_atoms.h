// SDL's X11 start interns some forty atoms one at a time, each a round trip to
// the display. Interned together as its display connection opens, they cost
// one round trip, and SDL's own requests are answered from Xlib's cache.
#pragma once

struct _XDisplay;

// While due, the next display connection the process opens interns them as
// soon as it is open; SDL's start opens its main connection first.
void internSdlAtomsAhead(bool due);
// Opens a connection to the display `name` (null: $DISPLAY) through Xlib's own
// XOpenDisplay and interns SDL's atoms on it, for a connection SDL's start will
// take as its main one; null where it cannot.
_XDisplay* openDisplayInterningSdlAtoms(const char* name);
