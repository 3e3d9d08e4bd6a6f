// Core-internal: the pause deadline and the random generator, as reset reaches them.
#pragma once

// Back to the fixed start seed and no running pause deadline.
void resetClock();
