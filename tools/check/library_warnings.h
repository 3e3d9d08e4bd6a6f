// The checker's warnings: what the game plays, but not as the library's author
// meant it, found in what the walk read.
#pragma once
#include "check/library_walk.h"

// Adds every warning to the walk's findings, after its errors.
void addWarnings(LibraryWalk& walk);
