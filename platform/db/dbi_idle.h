// What the runtime does while the program waits for its user.
#pragma once

// The program is about to wait for its user: the stores give back what
// they keep open between reads (the next read opens it again).
void dbi_idle();
