/*
 * Works out, from its arguments alone, whether a window can be opened ahead of SDL's start, and
 * the place and class name that match those SDL would give it. The functions share no state and
 * need no order of calls.
 */
#include "platform/sdl/early_window.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/backend.h"
#include "platform/view.h"

namespace {
// SDL's intersection: nothing where the two do not overlap.
PixelRect overlap(const PixelRect& a, const PixelRect& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}
}  // namespace

PixelRect openingPlace(const PixelRect& bounds, const std::optional<PixelRect>& workArea,
                       int scale) {
    if (scale <= 0) {
        const PixelRect usable = workArea ? overlap(bounds, *workArea) : bounds;
        scale = openingScale(usable.width, usable.height);
    }
    // The work area affects only the scale; centring uses the full bounds. With bounds at x 1920,
    // 1920 wide, a window 1280 wide lands at 1920 + 320 = 2240.
    const int width = screenWidth * scale, height = screenHeight * scale;
    return {bounds.x + (bounds.width - width) / 2, bounds.y + (bounds.height - height) / 2, width,
            height};
}

bool earlyWindowWanted(const EarlySigns& signs) {
    const std::string_view driver = signs.videoDriver ? signs.videoDriver : "";
    // Unset or empty counts as X, and so does "X11"; a list such as "wayland,x11" fails the length
    // test.
    const bool onX = driver.empty() || (driver.size() == 3 && std::tolower(driver[0]) == 'x' &&
                                        driver.substr(1) == "11");
    return onX && !signs.visualId && !signs.usableBounds && !signs.fullscreen && !signs.gpu;
}

std::string sdlWindowClass(const char* named, const std::optional<std::string>& executable) {
    if (named) return named;
    if (!executable || executable->empty()) return "SDL_App";
    // "/usr/bin/game" gives "game"; a path without a slash is used whole.
    const size_t slash = executable->rfind('/');
    return slash == std::string::npos ? *executable : executable->substr(slash + 1);
}
