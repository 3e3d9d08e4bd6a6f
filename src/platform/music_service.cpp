// playMusic: reads a music text and feeds its entries through the 38-entry
// queue to the backend, waiting for room and, in the foreground, for the end.
#include "platform/music_service.h"

#include "platform/music.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/tone_queue.h"

namespace {
MusicState music;
ToneQueue queue;

void queueEntry(const MusicEntry& entry) {
    dropFinished(queue, backend().now());
    while (queueFull(queue)) {
        backend().sleepUntil(earliestEnd(queue), false);
        dropFinished(queue, backend().now());
    }
    backend().queueTone(scheduleTone(queue, entry.frequencyHz, entry.seconds, backend().now()));
}
}  // namespace

void playMusic(const std::string& text) {
    PlatformEvent event{};
    event.kind = PlatformEvent::Kind::music;
    event.text = text;
    recordEvent(event);
    const MusicText read = readMusic(music, text);
    for (const MusicEntry& entry : read.entries) queueEntry(entry);
    if (read.illegal) fatalError("Illegal function call");
    if (!music.background) backend().sleepUntil(queue.lastEnd, false);
}

void clearMusicQueue() { queue = ToneQueue{}; }

void resetMusic() {
    music = MusicState{};
    clearMusicQueue();
}
