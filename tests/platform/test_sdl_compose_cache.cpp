// Where Xlib is told to keep its compiled compose tables, and where it is not.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sdl/compose_cache.h"

namespace {
const char* shown(const char* text) { return text ? text : "(unset)"; }

TEST(SdlComposeCache, TheUsersCacheFolderUnlessANameIsGivenOrXlibKeepsNone) {
    struct Case {
        const char* named;
        bool xlibKeepsTables;
        const char* cacheHome;
        const char* home;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, true, nullptr, "/home/p", "/home/p/.cache/vextrel/compose"},
        {nullptr, true, "/var/c", "/home/p", "/var/c/vextrel/compose"},
        {nullptr, true, "/var/c", nullptr, "/var/c/vextrel/compose"},
        // A relative or empty cache home counts as unset.
        {nullptr, true, "c", "/home/p", "/home/p/.cache/vextrel/compose"},
        {nullptr, true, "", "/home/p", "/home/p/.cache/vextrel/compose"},
        {nullptr, true, nullptr, nullptr, std::nullopt},
        {nullptr, true, nullptr, "", std::nullopt},
        // The player's own folder, or one Xlib would not use.
        {"/mine", true, nullptr, "/home/p", std::nullopt},
        {"", true, nullptr, "/home/p", std::nullopt},
        {nullptr, false, "/var/c", "/home/p", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(composeCacheFolder(c.named, c.xlibKeepsTables, c.cacheHome, c.home), c.expected)
            << "named=" << shown(c.named) << " xlibKeepsTables=" << c.xlibKeepsTables
            << " cacheHome=" << shown(c.cacheHome) << " home=" << shown(c.home);
    }
}
}  // namespace
