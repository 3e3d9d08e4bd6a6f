// What follows a lost single-player round: the phrase revealed, the figure
// flashing until a key, falling off the screen to a tune, and the phrase blinking.
#include <cmath>
#include <string>

#include "game/figure.h"
#include "game/sequences.h"
#include "platform/services.h"

namespace {
// From offset 345 on the figure is below the screen; the last frames only keep time.
constexpr int dropFrames = 370;
}  // namespace

void showLostSequence(const GameState& state) {
    locate(6, 1);
    setColor(15);
    printText(state.phrase);

    seedFromClock();
    for (;;) {
        drawFigure(std::nearbyint(randomUnit() * 14 + 1), 0);
        pauseSteps(4999);
        if (!pollKey().empty()) break;
    }

    playMusic("o1mbl26CDEFGO2CDEFAo3cdefgao4l25efgo5cd");
    for (int offset = 0; offset < dropFrames; ++offset) {
        drawFigure(15, offset);
        pauseSteps(111);
        drawFigure(0, offset);
    }

    locate(10, 1);
    setColor(0);
    printText(std::string(19, ' '));

    for (;;) {
        setColor(13);
        locate(6, 1);
        printText(state.phrase);
        pauseSteps(7000);
        setColor(0);
        locate(6, 1);
        printText(state.phrase);
        pauseSteps(7000);
        if (!pollKey().empty()) break;
    }
}
