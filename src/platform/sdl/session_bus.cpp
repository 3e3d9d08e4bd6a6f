// Telling D-Bus that there is no session bus to find, where its search cannot find one.
#include "platform/sdl/session_bus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {
constexpr std::string_view starterName = "dbus-launch";
constexpr const char* installedStarter = "/usr/bin/dbus-launch";
constexpr const char* pathWhenUnset = "/bin:/usr/bin";
// D-Bus knows no transport of this name: a connection to it fails at once,
// without looking anywhere.
constexpr const char* noBus = "disabled:";
}  // namespace

std::vector<std::string> sessionBusPlaces(const char* runtimeDir, const char* path) {
    std::vector<std::string> places;
    if (runtimeDir) places.push_back(std::string(runtimeDir) + "/bus");
    places.push_back(installedStarter);
    const std::string_view entries = path ? path : pathWhenUnset;
    for (size_t start = 0;;) {
        const size_t end = std::min(entries.find(':', start), entries.size());
        const std::string_view entry = entries.substr(start, end - start);
        places.push_back(entry.empty() ? std::string(starterName)
                                       : std::string(entry) + "/" + std::string(starterName));
        if (end == entries.size()) break;
        start = end + 1;
    }
    return places;
}

void skipHopelessSessionBusSearch() {
#ifndef _WIN32
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    for (const std::string& place :
         sessionBusPlaces(std::getenv("XDG_RUNTIME_DIR"), std::getenv("PATH"))) {
        // A place that cannot be looked at might be there.
        std::error_code error;
        if (std::filesystem::exists(place, error) || error) return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", noBus, 0);
#endif
}
