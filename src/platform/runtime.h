// The installed backend, as the core's services reach it.
#pragma once
#include "platform/backend.h"

Backend& backend();
// Passes an event to the backend's log.
void recordEvent(const PlatformEvent& event);

// Each service's part of resetPlatform.
void resetScreenAndKeyboard();
void resetClockAndSound();
