// Core-internal: the music service's state, as program end and reset reach it.
#pragma once

// Forgets every queued entry (the backend is told separately).
void clearMusicQueue();
// Music state and queue back to how a new program starts.
void resetMusic();
