// Screenshots of the headless runner: the frame as a palette PNG and the text
// grid read back from the pixels.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/read_back.h"

// Throws std::runtime_error when the file cannot be written.
void writePalettePng(const std::filesystem::path& path, const ScreenPixels& pixels);

// Writes NAME.png and NAME.txt into `folder`.
void writeShot(const std::filesystem::path& folder, const std::string& name,
               const ScreenPixels& pixels);
