// Core-internal: the pause deadline and the random generator, as reset reaches them.
#pragma once

// Back to the fixed start seed and no running pause deadline.
void resetClock();
// The program has waited for a key: the next pause counts from now, not from
// the end of the pause before the wait.
void restartPauseChain();
