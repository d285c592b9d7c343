// Holds of tables by a process, apart from its handles: what a program
// shows other programs for as long as it lives, as a record lock does.
#pragma once

// A hold of a table by this process, apart from any handle: the table's
// lock taken as an open takes it (exclusive 0 shared, else exclusively),
// but given back only by dbi_unhold or the end of the process, however it
// ends (a kill included), never by dbi_close of a handle or of all. While
// another process holds or has open the table exclusively, a hold gets
// FLOCKED; an exclusive hold gets FLOCKED while any other process holds
// it or has it open. A process never conflicts with itself. Holds are
// counted by table and kind. 0, FLOCKED, MISSING for a table that does not
// exist, or the status of a path that cannot be resolved.
int dbi_hold(const char* path, int exclusive);
// Gives back one hold of the table of that kind taken by dbi_hold; nothing
// when this process has none. 0, or the status of a path that cannot be
// resolved.
int dbi_unhold(const char* path, int exclusive);
