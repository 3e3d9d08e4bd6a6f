// The window program's options, read through the launchers' shared command line.
#include "platform/sdl/window_options.h"

#include <charconv>

namespace {

// Accepts the text only if all of it is one number in range: "3" gives 3, while "3x" stops short
// of the end, "" has no digits and "99999999999" overflows int, so each throws UsageError. "0" is
// refused too, so the fitted size comes only from leaving the option out.
int windowScale(const std::string& value) {
    int scale = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
    if (error != std::errc{} || end != value.data() + value.size() || scale < 1 ||
        scale > largestWindowScale) {
        throw UsageError("--scale needs a whole number from 1 to " +
                         std::to_string(largestWindowScale) + ", not \"" + value + "\"");
    }
    return scale;
}

}  // namespace

WindowCommand parseWindowCommand(const std::vector<std::string>& args) {
    const CommandLine line = readCommandLine(
        args,
        {helpOption, versionOption, {"fullscreen"}, {"scale", true}, {"mute"}, {"no-dialog"}});
    WindowCommand command;
    // Options apply in the order given, so a later scale replaces an earlier one, yet a bad value
    // throws even beside help.
    for (const GivenOption& given : line.options) {
        if (given.name == "help") command.help = true;
        if (given.name == "version") command.version = true;
        if (given.name == "fullscreen") command.window.fullscreen = true;
        if (given.name == "scale") command.window.scale = windowScale(given.value);
        if (given.name == "mute") command.window.mute = true;
        if (given.name == "no-dialog") command.noDialog = true;
    }
    command.folder = folderOperand(line);
    return command;
}
