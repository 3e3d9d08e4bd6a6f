// Fuzzes music texts: each line of the input is one text, read with the state
// the lines before it left, then the whole input is played through playMusic.
// Every text must either give sound entries within the voice's range or be
// illegal, and playing must either finish or stop with "Illegal function call".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_backend.h"
#include "fuzz_failure.h"
#include "platform/music.h"
#include "platform/services.h"

namespace {

void checkEntries(const MusicText& read) {
    const int lowestHz = noteFrequencyHz(1), highestHz = noteFrequencyHz(84);
    for (const MusicEntry& entry : read.entries) {
        if (entry.frequencyHz != 0 &&
            (entry.frequencyHz < lowestHz || entry.frequencyHz > highestHz)) {
            fuzzFailure("a tone of " + std::to_string(entry.frequencyHz) + " Hz");
        }
        if (std::isnan(entry.seconds) || entry.seconds < 0) {
            fuzzFailure("an entry of " + std::to_string(entry.seconds) + " s");
        }
    }
}

void readLines(std::string_view input) {
    MusicState state;
    for (;;) {
        const size_t end = input.find('\n');
        checkEntries(readMusic(state, input.substr(0, end)));
        if (end == std::string_view::npos) return;
        input.remove_prefix(end + 1);
    }
}

void play(const std::string& text) {
    FuzzBackend& backend = freshFuzzBackend();
    MusicState fresh;
    const bool illegal = readMusic(fresh, text).illegal;
    try {
        playMusic(text);
    } catch (const ProgramEnd&) {
        const std::string message = backend.fatal ? backend.fatal->text : "(no message)";
        if (message != "Illegal function call") {
            fuzzFailure("playing stopped with \"" + message + "\"");
        }
        if (!illegal) fuzzFailure("a legal text stopped the program");
        return;
    }
    if (illegal) fuzzFailure("an illegal text played to its end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    readLines(input);
    play(std::string(input));
    return 0;
}
