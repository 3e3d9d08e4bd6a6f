// The game on a web page: plays the bundled library, or one the player opened,
// and starts again after every end.
#include <emscripten.h>

#include <filesystem>
#include <string>

#include "check/library_check.h"
#include "game/games.h"
#include "platform/backend.h"
#include "platform/web/page.h"
#include "platform/web/web_backend.h"

namespace {
// The checker's findings beside the game, as vextrel-check prints them.
void showFindings(const std::string& folder) {
    const CheckReport report = checkLibrary(folder);
    std::string text;
    for (const Finding& finding : report.findings) text += formatFinding(finding) + "\n";
    for (const std::string& line : formatSummary(report)) text += line + "\n";
    vextrel_library_findings(text.c_str());
}
}  // namespace

int main() {
    auto page = openWebBackend();
    installBackend(*page);
    std::string folder = "/library";
    for (;;) {
        std::filesystem::current_path(folder);
        resetPlatform();
        int status = 0;
        try {
            runProgram();
        } catch (const ProgramEnd& end) {
            page->stopSound();
            status = end.fatal ? 1 : end.status;
        }
        if (status == 1) {
            showFindings(folder);
            // The checker reads the library on a platform of its own.
            installBackend(*page);
        }
        folder = waitForRestart(status);
    }
}
