// The web backend: the frame on the page's canvas, keys from the page, time from
// performance.now, waits that the page ends early, and the synth in an audio worklet.
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"

// Attaches to the page's canvas, keyboard and library choosers.
std::unique_ptr<Backend> openWebBackend();
// Shows on the page that the program ended with `status` and waits until a key,
// a click or a newly opened library starts it again; the folder to play from.
std::string waitForRestart(int status);
