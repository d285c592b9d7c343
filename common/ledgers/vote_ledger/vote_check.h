// The vote entry of one ledger document as the document screens see it:
// the check that it exists and matches the document's amount before the
// document is accepted, its deletion, and the vote-entry pop-up for it.
#pragma once

// The document of the next check: company code (2), ledger type (3),
// document key (41) and document amount.
void vl_vote_check_document(const char* company, const char* ledger_type, const char* key, double amount);

// -1 when the vote ledger is in use for the company and vlbatch.m is open
// (the application "vl"/"vote_entry" is then selected), else 0. Not
// installed (VL_INSTAL missing or "NO"): the document's vote entry is
// deleted. Installed but without the key VLBANK + company: the pop-up
// "system_key_missing" names the key, fnkey becomes 0 and nothing is
// deleted. vlbatch.m that cannot be opened: "no_vote_file", fnkey 0.
int vl_vote_entry_open();
// Checks the document's row and closes vlbatch.m: a missing row, or one
// whose control total is not the document amount, shows "no_vote_entry"
// with the text of the ledger type and sets fnkey to 0. The close status.
int vl_vote_narrative();
// True when vl_vote_entry_open or vl_vote_narrative refused the document.
bool vl_vote_refused();

// Erases the vote batch row of a document when the vote ledger is
// installed (VL_INSTAL present and not "NO"). False after
// "vote_erase_failed" (with the status) when the row is there and could
// not be erased.
bool vl_delete_document(const char* ledger_type, const char* key, const char* company);

// The vote-entry pop-up for one document: fnkey after it, or 9 when the
// vote entry cannot be set up.
int vl_vote_entry(const char* ledger_type, const char* key, const char* code, const char* company, double amount);
