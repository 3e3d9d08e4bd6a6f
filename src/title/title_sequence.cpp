// Placeholder title: waits for one key and clears the screen.
#include "title/title_sequence.h"

#include "platform/services.h"

void showTitleSequence() {
    while (pollKey().empty()) {
    }
    clearScreen();
    setColor(15);
}
