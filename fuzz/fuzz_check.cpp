// Fuzzes the checker's agreement with the game: on a random library (split as the
// library target splits its input) vextrel-check reports an error exactly when
// the single-player game, played in this process up to its first round, stops
// with a fatal error; its first error has the game's message and place. Then
// --fix's mends, written, must leave nothing more to mend, and a library the game
// played before still plays.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "check/check_text.h"
#include "check/library_mend.h"
#include "check/library_report.h"
#include "fuzz_backend.h"
#include "fuzz_failure.h"
#include "game/games.h"
#include "library_input.h"
#include "platform/backend.h"

namespace {

// Thrown when the game looks for a key once the load is behind it: the round's
// first letter, or the name prompt again after a phrase too long.
struct PastTheLoad {};

// Types Enter at the name prompt, answers the fatal report's wait, and stops the
// game at any other wait for a key.
class GameBackend : public FuzzBackend {
public:
    void pumpInput(bool looking) override {
        if (!looking) return;
        if (looks++ == 0) {
            pushKey("\r");
        } else if (fatal) {
            pushKey(" ");
        } else {
            throw PastTheLoad{};
        }
    }

    int looks = 0;
};

std::optional<PlatformEvent> playUpToTheRound(const std::filesystem::path& folder) {
    static GameBackend backend;
    backend.looks = 0;
    backend.fatal.reset();
    installBackend(backend);
    resetPlatform();
    GameState state;
    try {
        runSinglePlayerGame(state, folder);
    } catch (const ProgramEnd&) {
        if (!backend.fatal) fuzzFailure("the game ended without a fatal error before its round");
    } catch (const PastTheLoad&) {
    }
    return backend.fatal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& folder = scratchFolder();
    writeLibraryFiles(folder, std::string_view(reinterpret_cast<const char*>(data), size));
    const CheckReport report = checkLibrary(folder);
    const std::optional<PlatformEvent> fatal = playUpToTheRound(folder);
    const int errors = report.count(Severity::error);
    if (fatal.has_value() != report.stopMessage.has_value() || fatal.has_value() != (errors > 0)) {
        fuzzFailure("the game " + std::string(fatal ? "stops" : "plays") + ", the checker has " +
                    std::to_string(errors) + " errors");
    }
    if (fatal) {
        const Finding& first =
            *std::find_if(report.findings.begin(), report.findings.end(),
                          [](const Finding& f) { return f.severity == Severity::error; });
        const std::string head =
            formatPlace(fatal->place.value_or(FilePlace{})) + ": error: " + fatal->text + ": ";
        // An error placed at the line to edit names where the game stops in its note.
        Finding atStop = first;
        atStop.place = first.gameStopsAt.value_or(first.place);
        atStop.gameStopsAt.reset();
        if (formatFinding(atStop).rfind(head, 0) != 0) {
            fuzzFailure("the game stops with \"" + head + "\", the checker's first error is \"" +
                        formatFinding(first) + "\"");
        }
    }

    bool indexMended = false;
    std::set<std::filesystem::path> mended;
    for (const FileMend& mend : planMends(folder)) {
        if (mend.refusal) continue;
        indexMended = indexMended || mend.name == "vextrel.ini";
        mended.insert(mend.path.lexically_normal());
        if (const auto failure = writeMend(folder, mend)) fuzzFailure(*failure);
    }
    // A mended index may name files it did not name before; those may need mends.
    for (const FileMend& mend : planMends(folder)) {
        if (mended.count(mend.path.lexically_normal()) && !mend.changes.empty()) {
            fuzzFailure("mended once, " + mend.name + " still has a mend: " + mend.changes.front());
        }
    }
    // A mended index may name other files than before; any other mend plays on.
    if (!fatal && !indexMended && checkLibrary(folder).stopMessage) {
        fuzzFailure("a library the game played stops once mended");
    }
    return 0;
}
