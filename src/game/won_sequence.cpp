// The still picture that follows a won single-player round.
#include "game/sequences.h"
#include "platform/services.h"
#include "title/lettering.h"

void drawWonPicture() {
    drawTitleWord({15, 15, 15, 15, 15, 15, 15}, 0);
    drawExclamationMarks(15);
}

void showWonSequence() {
    clearScreen();
    drawWonPicture();
    setColor(15);
    printText("WON");
}
