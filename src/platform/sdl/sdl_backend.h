// The window backend: an SDL2 window, keyboard and audio device.
#pragma once
#include <memory>
#include <stdexcept>

#include "platform/backend.h"
#include "platform/sdl/window_options.h"

// The window cannot open (no display, no driver); what() says why.
struct WindowUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Opens the window as `options` say and, unless muted, the audio device when
// there is one. Without a display it throws WindowUnavailable.
std::unique_ptr<Backend> openWindowBackend(const WindowOptions& options = {});
