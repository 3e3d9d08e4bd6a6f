// How window key presses and typed text become the keys the program reads.
#pragma once
#include <SDL_keycode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Typed text goes through keysForText of the shared key table.
#include "platform/key_table.h"

// The key a press gives by itself: Esc, Enter, Backspace and Tab as their codes,
// function and cursor keys as "\0" and the scan code; nothing for other keys,
// whose characters arrive as typed text.
std::optional<std::string> keyForPress(SDL_Keycode key);
// Alt+Enter switches between the window and full screen.
bool togglesFullscreen(SDL_Keycode key, uint16_t modifiers);
// Alt+M turns the sound off and on.
bool togglesMute(SDL_Keycode key, uint16_t modifiers);
