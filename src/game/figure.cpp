// The gallows, the six parts of the hanged figure at any vertical offset, and the
// alphabet strip's letter columns.
#include "game/figure.h"

#include "platform/services.h"

namespace {
constexpr float gallowsColour = 4;
constexpr float figureX = 500;
constexpr float headRadius = 20;
}  // namespace

void drawGallows() {
    drawLine(500, 135, 500, 120, gallowsColour);
    drawLine(500, 120, 420, 120, gallowsColour);
    drawLine(420, 120, 420, 450, gallowsColour);
    drawLine(420, 450, 390, 450, gallowsColour);
    drawLine(420, 450, 450, 450, gallowsColour);
}

// The offset is added in single precision before the services round, so the arms'
// 203.5 lands on the same row at offsets 0 and 1.
void drawFigurePart(int stage, float colour, int offset) {
    const float d = float(offset);
    switch (stage) {
        case 1:
            drawCircle(figureX, 155.4f + d, headRadius, colour);
            break;
        case 2:
            drawLine(figureX, 176 + d, figureX, 231 + d, colour);
            break;
        case 3:
            drawLine(figureX, 231 + d, 470, 251 + d, colour);
            break;
        case 4:
            drawLine(figureX, 231 + d, 530, 251 + d, colour);
            break;
        case 5:
            drawLine(figureX, 203.5f + d, 470, 173.5f + d, colour);
            break;
        case 6:
            drawLine(figureX, 203.5f + d, 530, 173.5f + d, colour);
            break;
        default:
            break;
    }
}

void drawFigure(float colour, int offset) {
    for (int stage = 1; stage <= 6; ++stage) drawFigurePart(stage, colour, offset);
}

int alphabetColumn(char letter) { return 3 * int(letter) - 194; }
