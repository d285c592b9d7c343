// Giving the current spool back after printing on another one.
#pragma once

// Makes the open spool (or the system log, SYSTEM_LOG) current again, as a
// routine that printed on another spool gives back the caller's; 0 makes
// none current. 0, or -1 when no such spool is open (nothing changes).
int print_use_spool(int handle);
