// The vote-ledger posting engine: posts one posting work file (common/
// ledgers/posting_file/posting_file.h) into the vote ledger, the second
// nominal ledger that public-sector companies keep in the directory
// VLFILESDD (company VLCOMPANY). It is the nominal posting engine (common/
// ledgers/nominal_posting/) run with the vote ledger's rules: the balances
// of an earlier period ('P') and of last year ('L'), nlprAt, and nothing
// posted for an amount that rounds to nothing. The posting is all or
// nothing, inside the caller's transaction when one is open.
#pragma once

// Posts the posting file (a path of at most 81 characters). journal names
// the journal whose intercompany pages go when the file is refused ("" or
// null for none). Mode "V" posts into the vote ledger, any other into the
// company's nominal ledger; with the environment variable VOTE unset the
// run is one of mode "N" (its run log says so). With VOTE beginning with
// 'Y' a mode "V" run is one of the application "vl"/"posting_routine",
// otherwise of "nl"/"posting_routine". 0 posted, -1 not posted (the ledger
// as before the call; nl_post_last_journal names a journal made of it).
int vl_posting_routine(const char* file, const char* journal, const char* mode);

// The vote ledger's company for the nominal engine's mode "V": opens the
// vote ledger's system table (sysdir.m in VLFILESDD) and answers its
// handle, with VLCOMPANY (9 bytes) in company. -1 when the company has no
// vote ledger directory, the table cannot be opened, or that table's
// NLFILESDD does not name the vote ledger's own directory (the postings
// would go elsewhere).
int vl_vote_company(char* company);

// Registers vl_vote_company with the nominal posting engine.
void vl_posting_register();
