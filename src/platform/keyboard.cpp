// The key queue and the polling service.
#include "platform/keyboard.h"

#include <array>

#include "platform/clock.h"
#include "platform/runtime.h"
#include "platform/services.h"

namespace {
// A ring: the waiting keys are the `count` slots from `first` on, wrapping at the end. With
// `first` 13 and `count` 4 they lie in slots 13, 14, 0 and 1.
struct KeyQueue {
    std::array<std::string, keyQueueCapacity> slots;
    int first = 0;
    int count = 0;
};

KeyQueue queue;
uint64_t pushes = 0;
// The frame generation at the last poll that found no key.
std::optional<uint64_t> emptyPollGeneration;
}  // namespace

bool pushKey(const std::string& key) {
    // Counts refused keys as well, so keysArrived can exceed the number of keys ever queued.
    ++pushes;
    // A full queue keeps its older keys and refuses the new one.
    if (queue.count == keyQueueCapacity) return false;
    queue.slots[size_t((queue.first + queue.count) % keyQueueCapacity)] = key;
    ++queue.count;
    return true;
}

uint64_t keysArrived() { return pushes; }

bool keyWaiting() { return queue.count > 0; }

std::optional<std::string> takeKey() {
    if (queue.count == 0) return std::nullopt;
    std::string key = std::move(queue.slots[size_t(queue.first)]);
    queue.first = (queue.first + 1) % keyQueueCapacity;
    --queue.count;
    PlatformEvent event{};
    event.kind = PlatformEvent::Kind::key;
    event.text = key;
    // Recorded when the program takes the key, not when it arrives, so keys left in the queue
    // leave no event.
    recordEvent(event);
    return key;
}

std::string waitForKey() {
    for (;;) {
        backend().pumpInput(!keyWaiting());
        if (auto key = takeKey()) return *key;
        backend().idle();
        restartPauseChain();
    }
}

std::string pollKey() {
    backend().pumpInput(!keyWaiting());
    if (auto key = takeKey()) return *key;
    // Only a poll loop that draws nothing may give the processor back.
    const uint64_t generation = currentFrame().generation;
    // The first empty poll of a generation only notes it; a second one with no drawing in between
    // idles.
    if (emptyPollGeneration == generation) {
        backend().idle();
        restartPauseChain();
    }
    emptyPollGeneration = generation;
    return "";
}

void resetKeyboard() {
    queue = KeyQueue{};
    pushes = 0;
    emptyPollGeneration.reset();
}
