// The file-call trace: with POP_FILE set to "1", every table operation of
// the file-number layer shows a pop-up naming the operation, table,
// handle, mode, key, lock and the status that came back, until the user
// turns it off (F4) or ends the program (F5). With the trace off the hook
// costs one test of a cached switch. FileTrace itself is declared in
// record_hooks.h; it keeps errcode, fnkey and gotkey as they were.
#pragma once

// 0 switches the trace off for the rest of the run; any other argument
// only asks. True when the trace is on (forced or by POP_FILE).
bool FileTraceOn(int argument);
// A value of 0 or more sets the forced switch; a negative one only asks.
// The forced switch.
int FileTraceForce(int value);
// True when ADI_ALL equals "1" (read once).
bool AssociateAll();
