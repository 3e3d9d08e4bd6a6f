// A folder of the user's for Xlib's compiled compose tables.
#include "platform/sdl/compose_cache.h"

#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

std::optional<std::string> composeCacheFolder(const char* named, bool xlibKeepsTables,
                                              const char* cacheHome, const char* home) {
    // An XCOMPOSECACHE that is set but empty still counts as named.
    if (named || !xlibKeepsTables) return std::nullopt;
    if (cacheHome && cacheHome[0] == '/') return std::string(cacheHome) + "/vextrel/compose";
    // An empty home would otherwise put the folder at /.cache, off the root.
    if (!home || !home[0]) return std::nullopt;
    return std::string(home) + "/.cache/vextrel/compose";
}

// Has to run before SDL's start opens the input method, since Xlib looks up XCOMPOSECACHE then.
void keepComposeTables() {
#ifndef _WIN32
    const char* home = std::getenv("HOME");
    const bool xlibKeepsTables = geteuid() != 0 && getuid() == geteuid() && getgid() == getegid();
    const auto folder = composeCacheFolder(std::getenv("XCOMPOSECACHE"), xlibKeepsTables,
                                           std::getenv("XDG_CACHE_HOME"), home);
    if (!folder) return;
    std::error_code error;
    // HOME can be unset while XDG_CACHE_HOME gave the folder, hence the test of home. A failed
    // look counts as a folder found, so Xlib's own choice stands.
    if (home && (fs::exists(fs::path(home) / ".compose-cache", error) || error)) return;
    fs::create_directories(*folder, error);
    // Xlib takes no folder that others may write to.
    if (!error) fs::permissions(*folder, fs::perms::owner_all, error);
    if (!error) setenv("XCOMPOSECACHE", folder->c_str(), 0);
#endif
}
