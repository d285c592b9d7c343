// The cash-book batch posting: a posting run that pays or receives money
// writes a cash-book batch file (one line per movement, optionally after
// the euro header " EMUHEADER", each line then followed by its
// " EMUDETAIL" line) and hands its path here. Each line becomes a cbtran.m
// transaction of its bank under the bank's next number, its amount goes
// into the bank's balances of its period, the history gets it when CBTRHIST
// is on, and CBCSHPOST is set to "YES" at the end.
//
// The file posts as a whole, in one transaction: a run that fails or is
// ended half way leaves nothing of the file posted and the file in place
// for a rerun, and a file posted once is never posted again (the run
// remembers its last file in CBLASTFILE, in the same transaction).
#pragma once
#include "tables/cash_book.h"

// Posts the file at path (at most 49 characters used). 0 every line
// posted; -1 the file is missing ("cb_posting_not_found"), the bank table
// cannot be opened ("cb_bank_file_in_use"), the file failed (nothing
// posted, file kept) or a line was refused (a run-log line each, the
// pop-up "see_syslog", the rest posted and the file deleted). A file whose
// period dates the calendar cannot give ("no_per_date") or whose euro
// detail line is missing ("emu_line_missing") ends the program, with
// nothing posted and the file kept.
int cb_batch_post(const char* path);

// Puts the current user, the system date and the system time into the
// transaction's user, entry-date and entry-time fields.
void cb_tran_stamp(cbtran_row& row);
