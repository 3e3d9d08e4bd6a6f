// The animated title: the dotted word in seven colours, the credit line fading in
// and out, the prompt, then a figure with a balloon circling until a key is pressed.
#include "title/title_sequence.h"

#include <array>
#include <span>
#include <string>

#include "platform/services.h"
#include "title/lettering.h"

namespace {

const std::string creditLine = "A Vextrel Edition";
const std::string promptLine = "\xae\xae\xae Press any key \xaf\xaf\xaf";
constexpr int textRow = 25;
constexpr int textColumn = 30;
constexpr float stringColour = 15;
constexpr float balloonRadius = 4;
constexpr float descentEndY = 430;
constexpr float walkStartX = 6;
constexpr float walkEndX = 637;
constexpr float walkHeadY = 430;
constexpr float balloonFromY = 210;

struct TextStep {
    float colour;
    int pauseSteps;
};

constexpr std::array<TextStep, 6> creditSteps{{
    {8, 2500},
    {7, 2500},
    {15, 12508},
    {7, 2500},
    {8, 2500},
    {0, 10000},
}};
constexpr std::array<TextStep, 3> promptSteps{{{8, 2500}, {7, 2500}, {15, 0}}};

// Which pick of the current run of fifteen gave each colour 1 to 15; 0 while it is free.
using BalloonOrder = std::array<int, 16>;

// The whole part of a uniform draw scaled to `count`: 0 to count - 1. Scaled in
// double so that a draw just below 1 can never round up to `count`.
int randomWhole(int count) { return int(double(randomUnit()) * count); }

bool validLetterColours(const std::array<float, 7>& colours) {
    for (size_t i = 0; i < colours.size(); ++i) {
        if (colours[i] == 7 || colours[i] == 8) return false;
        for (size_t j = i + 1; j < colours.size(); ++j) {
            if (colours[i] == colours[j]) return false;
        }
    }
    return true;
}

std::array<float, 7> chooseLetterColours() {
    std::array<float, 7> colours{};
    do {
        seedFromClock();
        for (float& colour : colours) colour = float(randomWhole(13) + 3);
    } while (!validLetterColours(colours));
    return colours;
}

void fadeText(const std::string& text, std::span<const TextStep> steps) {
    for (const TextStep& step : steps) {
        setColor(step.colour);
        locate(textRow, textColumn);
        printText(text);
        if (step.pauseSteps > 0) pauseSteps(float(step.pauseSteps));
    }
}

float pickBalloonColour(BalloonOrder& order, int& pickNumber) {
    int colour = 0;
    do {
        colour = randomWhole(15) + 1;
    } while (order[size_t(colour)] != 0);
    order[size_t(colour)] = pickNumber;
    if (pickNumber > 14) {
        pickNumber = 1;
        order.fill(0);
    } else {
        ++pickNumber;
    }
    return float(colour);
}

float pickFigureColour() {
    seedFromClock();
    return float(randomWhole(14) + 1);
}

// Head, body, legs and arms of the figure sliding down the left edge, head at (6, y).
void drawDescentFigure(float y, float colour) {
    drawCircle(6, y, 5, colour);
    drawLine(6, y + 5, 6, y + 20, colour);
    drawLine(6, y + 16, 0, y + 31, colour);
    drawLine(6, y + 16, 12, y + 31, colour);
    drawLine(6, y + 12.5f, 0, y + 9.5f, colour);
    drawLine(6, y + 12.5f, 15, y + 9.5f, colour);
}

// Head, body, legs and arms of the figure walking along the bottom, head at (x, 430).
void drawWalkFigure(float x, float colour) {
    drawCircle(x, walkHeadY, 5, colour);
    drawLine(x, 435, x, 450, colour);
    drawLine(x, 450, x - 6, 460, colour);
    drawLine(x, 450, x + 4, 460, colour);
    drawLine(x, 442.5f, x - 6, 439.5f, colour);
    drawLine(x, 442.5f, x + 9, 439.5f, colour);
}

// The string from the hand up to the balloon, and the balloon's outline.
void drawBalloon(float handX, float handY, float centreY, float lineColour, float colour) {
    drawLine(handX, handY, handX, centreY + 5, lineColour);
    drawCircle(handX, centreY, balloonRadius, colour);
}

// Paints the balloon's inside, unless its centre already has the colour.
void fillBalloon(float x, float centreY, float colour) { floodFill(x, centreY, colour, colour); }

// One descent from `startY` down the left edge; false when a key ended it.
bool runDescent(float startY, float balloonColour) {
    for (float y = startY;;) {
        const float figureColour = pickFigureColour();
        const bool withBalloon = y >= balloonFromY;
        drawDescentFigure(y, figureColour);
        if (withBalloon) {
            drawBalloon(15, y + 9.5f, y - 15, stringColour, balloonColour);
            fillBalloon(15, y - 15, balloonColour);
            if (y == balloonFromY) playMusic("mbl64o2a");
        }
        pauseSteps(50);
        drawDescentFigure(y, 0);
        if (withBalloon) drawBalloon(15, y + 9.5f, y - 15, 0, 0);
        pauseSteps(111);
        y += 1;
        if (!pollKey().empty()) return false;
        if (y == descentEndY) return true;
    }
}

// The last balloon's inside still shows in the corner; blank cells over it.
void blankCorner() {
    setColor(0);
    locate(26, 2);
    printText("ED");
    locate(27, 2);
    printText("ED");
    setColor(15);
}

// One walk along the bottom; false when a key ended it.
bool runWalk(float balloonColour) {
    for (float x = walkStartX;;) {
        const float figureColour = pickFigureColour();
        drawWalkFigure(x, figureColour);
        drawBalloon(x + 9, 439.5f, 415, stringColour, balloonColour);
        fillBalloon(x + 9, 415, balloonColour);
        pauseSteps(111);
        drawWalkFigure(x, 0);
        drawBalloon(x + 9, 439.5f, 415, 0, 0);
        x += 1;
        if (!pollKey().empty()) return false;
        if (x == walkEndX) return true;
    }
}

// Cycles of a new balloon colour, a descent and a walk, until a key is pressed.
void runFigureAnimation() {
    BalloonOrder balloonOrder{};
    int pickNumber = 1;
    float descentStartY = 1;
    for (;;) {
        const float balloonColour = pickBalloonColour(balloonOrder, pickNumber);
        if (!runDescent(descentStartY, balloonColour)) return;
        blankCorner();
        if (!runWalk(balloonColour)) return;
        descentStartY = 0;
    }
}

}  // namespace

void showTitleSequence() {
    const std::array<float, 7> letterColours = chooseLetterColours();
    pauseSteps(9000);
    clearScreen();
    setGraphicsMode();
    drawTitleWord(letterColours, 50);
    drawExclamationMarks(14);
    pauseSteps(50);
    pauseSteps(20000);
    fadeText(creditLine, creditSteps);
    fadeText(promptLine, promptSteps);
    runFigureAnimation();
    clearScreen();
}
