/*
 * Chooses between no look, a socket check and a pump; the interval test outranks even queued
 * events.
 */
#include "platform/sdl/event_pump.h"

PumpStep pumpStep(const PumpSigns& signs) {
    if (signs.secondsSinceCheck < pumpCheckSeconds) return PumpStep::none;
    if (!signs.watched || signs.displayUsed || signs.queued ||
        signs.secondsSincePump >= pumpFallbackSeconds)
        return PumpStep::pump;
    return PumpStep::askDisplay;
}
