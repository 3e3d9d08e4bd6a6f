// The animated title that opens the program.
#pragma once

// Returns after a key press, with the screen cleared and the text colour 15.
void showTitleSequence();
