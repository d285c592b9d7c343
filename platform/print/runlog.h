// Run logs: the company's log file, where programs write one-line notes
// (printlog), the sections they print on the system log (sysopen), and the
// texts of fatal ends (aborterr).
//
// The log is "<root>/<company>/log/system.log"; without a current company,
// "<root>/log/system.log". Every write appends whole lines in one system
// call, so that lines of programs running at once never mix.
#pragma once
#include <string>
#include <string_view>

// Writes one line to the run log: "DD/MM/YY HH:MM:SS user program text".
// A text of several lines gives one log line each. Never fails loudly: a
// log that cannot be written sends the line to the error stream.
void printlog(std::string_view text);

// Makes printlog the runtime's run-log sink, so that aborterr and
// runlog_write land in the run log too. Bundles call it at start; linking
// the print runtime calls it once as well.
void runlog_init();

// The path of the current log file; its folder is made when missing.
std::string runlog_path();

// Appends text (whole lines, each ended by '\n') to the log file in one
// write. false when it could not be written.
bool runlog_append(std::string_view text);
