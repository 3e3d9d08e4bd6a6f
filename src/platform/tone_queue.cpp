// The tone queue's schedule, kept apart from the backend so it can be tested.
#include "platform/tone_queue.h"

#include <algorithm>

void dropFinished(ToneQueue& queue, double now) {
    // Entries are scheduled one behind another, so the oldest ends first and the loop can stop at
    // the first one still unfinished.
    while (queue.count > 0 && queue.endTimes[queue.first] <= now) {
        queue.first = (queue.first + 1) % toneQueueCapacity;
        --queue.count;
    }
}

bool queueFull(const ToneQueue& queue) { return queue.count == toneQueueCapacity; }

double earliestEnd(const ToneQueue& queue) { return queue.endTimes[queue.first]; }

ToneEntry scheduleTone(ToneQueue& queue, int frequencyHz, double seconds, double now) {
    const double start = std::max(now, queue.lastEnd);
    queue.lastEnd = start + seconds;
    // The slot after the newest entry, wrapped round the ring: with first 36 and count 3 it is 39
    // % 38 = 1.
    queue.endTimes[(queue.first + queue.count) % toneQueueCapacity] = queue.lastEnd;
    ++queue.count;
    return {frequencyHz, seconds, start};
}
