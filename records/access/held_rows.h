// Rows that stand for something a process holds (a number it reserved, a
// document it works on): a row's presence alone cannot tell a live holder
// from a killed one, so the holder keeps the row read with its record
// lock, through a handle of its own, for as long as it holds it. The lock
// dies with the process however it ends; another process that finds the
// row tries that lock without waiting: refused, the holder lives; granted,
// the holder is gone and the row is the taker's.
#pragma once

// Reads the row of key (key 1, as given) of the table at path with its
// record lock, without waiting, through a new handle kept for it under
// name: 0 when the row is now held by this process (or already was under
// name); LOCKED when another live process holds it; MISSING when there is
// no such row; another negative status when it cannot be read (nothing is
// held then). A row of a key with duplicates is its first one. errcode as
// the read left it.
int held_row_take(const char* name, const char* path, const char* key);

// Lets go of the row held under name (its record lock; the row itself is
// the caller's). Nothing when none is held. errcode as it was.
void held_row_let_go(const char* name);

// True while this process holds a row under name.
bool held_row_is_held(const char* name);
