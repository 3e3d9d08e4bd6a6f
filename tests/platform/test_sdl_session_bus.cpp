// The files whose absence makes D-Bus's search for a session bus certain to fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/session_bus.h"

namespace {
using Places = std::vector<std::string>;

TEST(SdlSessionBus, PlacesAreTheRuntimeSocketThenTheStarterAsExecvpFindsIt) {
    struct Case {
        const char* runtimeDir;
        const char* path;
        Places expected;
    };
    const Case cases[] = {
        {"/run/user/1000",
         "/usr/local/bin:/usr/bin",
         {"/run/user/1000/bus", "/usr/bin/dbus-launch", "/usr/local/bin/dbus-launch",
          "/usr/bin/dbus-launch"}},
        {nullptr, "/opt/x/bin", {"/usr/bin/dbus-launch", "/opt/x/bin/dbus-launch"}},
        // No PATH: execvp's own default.
        {nullptr, nullptr, {"/usr/bin/dbus-launch", "/bin/dbus-launch", "/usr/bin/dbus-launch"}},
        // Empty entries, wherever they are, are the current folder.
        {nullptr, "", {"/usr/bin/dbus-launch", "dbus-launch"}},
        {nullptr,
         ":/a::/b:",
         {"/usr/bin/dbus-launch", "dbus-launch", "/a/dbus-launch", "dbus-launch", "/b/dbus-launch",
          "dbus-launch"}},
        {"", "/a/", {"/bus", "/usr/bin/dbus-launch", "/a//dbus-launch"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sessionBusPlaces(c.runtimeDir, c.path), c.expected)
            << "runtimeDir=" << (c.runtimeDir ? c.runtimeDir : "(unset)")
            << " path=" << (c.path ? c.path : "(unset)");
    }
}
}  // namespace
