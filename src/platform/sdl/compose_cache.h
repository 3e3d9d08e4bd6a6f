// SDL's X11 start opens an input method, for which Xlib reads the locale's whole
// compose table (some 5,700 sequences, most of the time SDL's start takes) every
// time. Xlib can keep the table it read in a folder of the user's and map it
// at the next start instead; it does so for a user who is not root, in the
// folder XCOMPOSECACHE names or else in ~/.compose-cache, where that exists.
#pragma once
#include <optional>
#include <string>

// The folder for Xlib's compiled compose tables: none where XCOMPOSECACHE
// (`named`) is set, where Xlib keeps none (for root, or a program running with
// another user's or group's rights), or without a home; else vextrel/compose
// in the user's cache folder ($XDG_CACHE_HOME when it is an absolute path,
// else ~/.cache).
std::optional<std::string> composeCacheFolder(const char* named, bool xlibKeepsTables,
                                              const char* cacheHome, const char* home);

// Names that folder to Xlib, made as Xlib wants it (the user's alone), unless
// Xlib already has ~/.compose-cache or the folder cannot be made.
void keepComposeTables();
