// The title's reseed before each figure frame, timed on the program's random
// source and on the standard library's engine and seed sequence doing the same.
#pragma once
#include <cstddef>
#include <vector>

struct ReseedTimes {
    // Seconds per reseed and its one draw, a value per round.
    std::vector<double> own, standard;
};

// Rounds of `reseeds` each, the two alternating, on the installed backend's clock.
ReseedTimes timeReseeds(size_t rounds, size_t reseeds);
