// A nominal journal's lines with resource details (rljx.m) posted to the
// resource ledger.
#pragma once

// Writes a resource posting line for each line of the journal whose
// resource details name a project or an expense code (amounts with their
// sign reversed) to a work file "rlp<number>.t" in directory, and posts
// the file (rl_post_resource). The pages are read with lock on handle; a
// page another user holds is waited for ("journal_locked"). The posting
// run's result (-1 all posted, 0 not), -1 when no line was written (the
// work file removed), 0 when the work file cannot be written.
int rl_postings_journal(const char* journal, const char* directory, int handle);
