// The schedule of the tone queue: which entries are still unfinished on the
// backend's clock, and when the next one may start.
#pragma once
#include <array>
#include <cstddef>

#include "platform/backend.h"

inline constexpr size_t toneQueueCapacity = 38;

// End times of the unfinished entries, oldest first, in a ring.
struct ToneQueue {
    std::array<double, toneQueueCapacity> endTimes{};
    size_t first = 0;
    size_t count = 0;
    double lastEnd = 0;
};

// Forgets the entries that have finished sounding by `now`.
void dropFinished(ToneQueue& queue, double now);
bool queueFull(const ToneQueue& queue);
// End of the oldest unfinished entry; only for a queue that holds one.
double earliestEnd(const ToneQueue& queue);
// Schedules an entry behind the previous one, or at `now` if that has ended;
// only for a queue that is not full.
ToneEntry scheduleTone(ToneQueue& queue, int frequencyHz, double seconds, double now);
