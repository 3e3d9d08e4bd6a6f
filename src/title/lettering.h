// The large dotted title word and its two exclamation marks.
#pragma once
#include <array>

// Cells 1 to 7 in order, every dot in its cell's colour, pausing `dotPauseSteps`
// after each dot (none when 0).
void drawTitleWord(const std::array<float, 7>& colours, int dotPauseSteps);
void drawExclamationMarks(float colour);
