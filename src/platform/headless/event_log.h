// Lines of the headless runner's event log: one flat JSON object per event.
#pragma once
#include <string>

#include "platform/backend.h"

// A JSON string literal holding each 8-bit character as the code point of the same number.
std::string jsonText(const std::string& bytes);
// The shortest plain decimal (no exponent) that reads back as the same double.
std::string jsonNumber(double value);

std::string eventJson(double t, const PlatformEvent& event);
// A tone-queue entry at the moment it starts to sound.
std::string toneJson(const ToneEntry& tone);
