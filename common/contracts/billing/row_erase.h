// Erasing one row of a contract-billing table by its exact key: the row
// is read again with lock in slot 2 and only that row is erased, so that
// an erase never takes whatever row the slot happened to hold last.
#pragma once

// 1 erased; 0 when the row is gone ("record_gone" unless quiet); -1 when
// the read or the erase failed (a pop-up with the table and status).
int RBEraseExact(int file, const char* key, const char* table, int quiet);
