// The gallows, the six parts of the hanged figure, and the alphabet strip's columns.
#pragma once

void drawGallows();
// Stage 1 to 6 (head, body, left leg, right leg, left arm, right arm), drawn
// `offset` pixels lower than its place on the gallows.
void drawFigurePart(int stage, float colour, int offset);
void drawFigure(float colour, int offset);
int alphabetColumn(char letter);
