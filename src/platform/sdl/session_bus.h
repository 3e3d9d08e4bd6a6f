// SDL connects to the D-Bus session bus as it starts. Where none is named, D-Bus
// looks for one and then forks to run the program that would start a bus, even
// where that program is nowhere to be found.
#pragma once
#include <string>
#include <vector>

// The files D-Bus would try, in its order, when no session bus is named: the
// runtime directory's socket (when `runtimeDir` is set), the bus starter's
// installed place, then the starter in each entry of `path` as execvp reads it
// (an empty entry is the current folder; no PATH at all is /bin:/usr/bin).
std::vector<std::string> sessionBusPlaces(const char* runtimeDir, const char* path);

// Where no session bus is named and none of those files exists, the search is
// bound to fail: names a bus that fails at once, so that SDL's start does not
// fork for nothing. A bus named, or any place present, is left as it is.
void skipHopelessSessionBusSearch();
