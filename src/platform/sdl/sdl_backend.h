// The window backend: an SDL2 window, keyboard and audio device.
#pragma once
#include <memory>

#include "platform/backend.h"
#include "platform/command_line.h"

// Opens the window as `options` say and, unless muted, the audio device when
// there is one. Without a display it prints one line on stderr and exits with
// status 1.
std::unique_ptr<Backend> openWindowBackend(const WindowOptions& options = {});
