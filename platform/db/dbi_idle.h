// What the runtime does while the program waits for its user.
#pragma once

// The program is about to wait for its user: the stores give back what
// they keep open between reads (the next read opens it again).
void dbi_idle();

// The program is about to wait for its user at where (a screen's field or
// key). With VESTRA_IDLE_CHECK naming a file, a wait with a store taken
// for writing by an open transaction (so that no other process can write
// there until the user answers) appends a line to that file: for tests
// and developers; nothing else changes.
void dbi_idle_check(const char* where);

// True when a wait for the user now would keep a store taken for writing
// by an open transaction (the wait dbi_idle_check reports): a program
// that may wait for its user or for a row instead takes the bounded wait
// then.
bool dbi_idle_holds_writes();
