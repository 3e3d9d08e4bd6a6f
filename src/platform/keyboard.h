// Core-internal: the key queue as the keyboard and line-input services use it.
#pragma once
#include <optional>
#include <string>

inline constexpr int keyQueueCapacity = 15;

bool keyWaiting();
// Removes the oldest key and records it; nothing when the queue is empty.
std::optional<std::string> takeKey();
// Waits for the next key: asks the backend for input, idling while none comes.
std::string waitForKey();
void resetKeyboard();
