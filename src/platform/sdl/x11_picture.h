// A window's picture in X shared memory, handed to the X server without waiting
// for it: SDL's own window surface waits for a round trip after every update,
// a second wake-up of the program for each picture. The server may take the
// pixels a little late, when they already hold the next picture; every later
// update sends them again, so the window always ends on the latest one.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/present.h"

// Has the X server fill `window` with black wherever no picture has reached it
// yet: as it maps (so the first picture, black, is there with the window) and
// where it is uncovered or grows. Nothing off X.
void blackUntilDrawn(SDL_Window* window);

class X11Picture {
public:
    // Nothing unless `window` is on an X server that shares memory with this
    // process and shows it in 32-bit pixels.
    static std::unique_ptr<X11Picture> open(SDL_Window* window);
    ~X11Picture();
    X11Picture(const X11Picture&) = delete;
    X11Picture& operator=(const X11Picture&) = delete;

    // The picture sized to the window's `width` x `height`, made anew when the
    // window's size changed; false when it cannot be (the old one is gone then).
    bool fit(int width, int height);
    uint32_t* pixels() const { return pixelData; }
    int pitch() const { return pixelsPerRow; }
    // A colour 0xRRGGBB as the window's pixels hold it.
    uint32_t pixelOf(uint32_t rgb) const;
    // Sends `areas` of the picture to the window, and does not wait.
    void put(const std::vector<PixelRect>& areas);

    struct Connection;

private:
    explicit X11Picture(std::unique_ptr<Connection> connection);
    void release();

    std::unique_ptr<Connection> x;
    uint32_t* pixelData = nullptr;
    int pixelsPerRow = 0;
};
