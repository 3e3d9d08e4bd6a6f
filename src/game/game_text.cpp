// The name prompt of both game drivers.
#include "game/game_text.h"

#include "platform/services.h"

// Checks length before blankness, so 33 blanks are refused and asked again, while 32 blanks or an
// empty line give the default.
std::string askPlayerName(const std::string& prompt, const std::string& defaultName) {
    std::string name;
    for (;;) {
        name = readLine(prompt);
        if (name.size() <= longestName) break;
        printText("Not longer than 32 characters");
    }
    if (name.find_first_not_of(' ') == std::string::npos) return defaultName;
    return name;
}
