// The nominal posting engine: posts one posting work file (common/
// posting_file/posting_file.h) to the nominal ledger as one batch. Every
// line is validated and consolidated into a work table, the batch must
// balance (a difference within NLROUNDTOL goes to the rounding account),
// and then the transactions are written to nltran.m and their amounts
// rolled into the balances of nlmast.m and nlacc.m, all in one
// transaction. A refused batch writes nothing to the ledger; when its
// header asks for it, it becomes a held nominal journal instead.
//
// The posting file is consumed: it is deleted at the end of the run in
// every outcome after the nominal tables were opened, unless DEBUG begins
// with "Y".
//
// A run inside its caller's transaction asks its clerk nothing while
// that transaction holds its writes: its pop-ups (the refusal, the held
// journal made) are told once the transaction has ended. After a rollback
// the clerk is still told why the batch was refused; the held journal
// went with the rollback and is not told.
#pragma once

// Posts the posting file at path. journal is the ten-character number of
// the nominal journal whose lines the file carries, or "" (null counts as
// ""). The same as nl_post_routine(path, journal, ""). 0 when the batch was
// posted, -1 when it was not (the ledger is then as before the call).
// errcode: the status of the last table call.
int nl_post_file(const char* path, const char* journal);

// Posts the posting file at path as nl_post_file does; mode "V" posts for
// the vote-ledger company (its system table, see nl_set_vote_company), any
// other mode for the current company. 0 posted, -1 not.
int nl_post_routine(const char* path, const char* journal, const char* mode);

// The run of the vote-ledger posting: as nl_post_routine under the
// application module/"posting_routine", with the vote ledger's own rules
// as well. Mode "V" takes the ledger's tables from the directory that its
// system table names in NLFILESDD (nltran.m, nlmast.m, nlacc.m, nljrn.m,
// nlintco.m, and nlprAt, which takes the rows of an earlier period ('P')
// or of last year ('L'); a last-year row is not written to nltran.m
// there). Either mode posts the period flags 'P' and 'L' to the balances
// of an earlier period and of last year, counts 'N', 'P' and 'L' as the
// year's postings, posts nothing for a row whose base amount rounds to 0
// at LOCALDEC and rewrites the balances row by row. 0 posted, -1 not.
int nl_post_vote_run(const char* path, const char* journal, const char* mode, const char* module);
// A message key that the next run of this process prints as a warning on
// its run log, after the start of the run (null or "" for none).
void nl_post_vote_warning(const char* key);

// The number of the journal that the last refused run of this process
// made from its posting file (ten characters), or "" when the last run
// made none (it posted, or it was refused without a journal). A caller
// whose run was refused keeps its source rows unposted unless this names
// a held journal.
const char* nl_post_last_journal();

// The answer of the engine's last suspense-mapping test of a code
// (vl_suspense_check under DA0304: 2 no mapping, 3 mapped), 0 while this
// process has made none. The creation of a missing posting code takes it:
// a code the engine could not map is created suspended.
int nl_post_suspense_answer();

// The vote-ledger company of mode "V": opens that company's system table
// and answers its handle (negative when it cannot be opened), with the
// company code (9 bytes) in company. Registered by the vote-ledger
// interface; with nothing registered mode "V" is refused with
// "vote_ledger_not_available" and -1.
using nl_vote_sysdir_fn = int (*)(char* company);
void nl_set_vote_company(nl_vote_sysdir_fn fn);
