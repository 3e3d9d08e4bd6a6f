// Where the early window opens and when there is one.
#include <gtest/gtest.h>

#include "platform/sdl/early_window.h"

namespace {

TEST(SdlEarlyWindow, OpensCentredOnTheDisplayAtTheScaleThatFitsItsUsableArea) {
    struct Case {
        PixelRect bounds;
        std::optional<PixelRect> workArea;
        int scale;
        PixelRect place;
    };
    const Case cases[] = {
        // No window manager: all of the display is usable.
        {{0, 0, 1280, 1024}, std::nullopt, 0, {320, 272, 640, 480}},
        {{0, 0, 2560, 1440}, std::nullopt, 0, {640, 240, 1280, 960}},
        // A panel takes room: the scale fits what is left, the place is still
        // centred on the whole display, as SDL centres it.
        {{0, 0, 1920, 1080}, PixelRect{0, 32, 1920, 1048}, 0, {320, 60, 1280, 960}},
        {{0, 0, 1920, 1080}, PixelRect{0, 0, 1920, 1000}, 0, {640, 300, 640, 480}},
        // A second monitor: the work area is cut to the one the window opens on.
        {{1920, 0, 1920, 1080}, PixelRect{0, 0, 3840, 1080}, 0, {2240, 60, 1280, 960}},
        // A work area off this display leaves nothing usable: scale 1.
        {{0, 0, 1920, 1080}, PixelRect{1920, 0, 1920, 1080}, 0, {640, 300, 640, 480}},
        // A scale asked for is kept, even where it does not fit.
        {{0, 0, 1280, 1024}, std::nullopt, 3, {-320, -208, 1920, 1440}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openingPlace(c.bounds, c.workArea, c.scale), c.place)
            << "display " << c.bounds.width << "x" << c.bounds.height << "+" << c.bounds.x
            << " scale " << c.scale;
    }
}

TEST(SdlEarlyWindow, OnlyWhereSdlOpensAPlainWindowOnX) {
    struct Case {
        EarlySigns signs;
        bool wanted;
    };
    const Case cases[] = {
        {{}, true},
        {{.videoDriver = ""}, true},
        {{.videoDriver = "x11"}, true},
        {{.videoDriver = "X11"}, true},
        {{.videoDriver = "wayland"}, false},
        {{.videoDriver = "x11,wayland"}, false},
        {{.videoDriver = "offscreen"}, false},
        {{.visualId = "0x21"}, false},
        {{.usableBounds = "0,0,800,600"}, false},
        {{.fullscreen = true}, false},
        {{.gpu = true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(earlyWindowWanted(c.signs), c.wanted)
            << "driver " << (c.signs.videoDriver ? c.signs.videoDriver : "(unset)");
    }
}

TEST(SdlEarlyWindow, HasTheClassSdlGivesItsWindows) {
    EXPECT_EQ(sdlWindowClass("Game", "/usr/games/vextrel"), "Game");
    EXPECT_EQ(sdlWindowClass(nullptr, "/usr/games/vextrel"), "vextrel");
    EXPECT_EQ(sdlWindowClass(nullptr, "vextrel"), "vextrel");
    EXPECT_EQ(sdlWindowClass(nullptr, std::nullopt), "SDL_App");
}

}  // namespace
