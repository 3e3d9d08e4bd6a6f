// The window backend: an SDL2 window, keyboard and audio device.
#pragma once
#include <memory>

#include "platform/backend.h"

// Opens the window and, when there is one, the audio device. Without a display it
// prints one line on stderr and exits with status 1.
std::unique_ptr<Backend> openWindowBackend();
