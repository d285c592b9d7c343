// How the history and memo writes report what went wrong (internal to
// common/stock/stock_history).
#pragma once
#include <string>

// The message to the clerk as a pop-up, or to the run log in a run
// without pop-ups (stock settings' run mode 2 or more).
void history_message(const char* key, const std::string& argument);
// A failure of the history table: the first of the run is shown (as
// history_message) and shown again when the program ends ("onfinish_mesg");
// each one is written to the system log (form sys_form, line sys_line).
void history_failure(const char* key, const std::string& argument);
