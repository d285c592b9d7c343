// The job-costing posting: a work file of job costs, one text line each
// (jc_work_line), written by the sales invoice posting and the vote-ledger
// posting, is posted to the job-costing ledger: each line a period
// transaction (jcpert.m, and jcyert.m when the job keeps year
// transactions) and an addition to the summary of its job and expense code
// (jcsumm.m). Lines of a job or code not on file, or of a completed job,
// are logged on the run log and skipped.
#pragma once
#include <string>

// One line of the work file, by its columns: job (10), expense code (10),
// date (8), narrative (20), transaction type (1), quantity (20), value
// (20), reference (10), employee (10).
struct jc_work_line {
    std::string job;
    std::string expense;
    std::string date;
    std::string narrative;
    char type = ' ';
    double quantity = 0;
    double value = 0;
    std::string reference;
    std::string employee;
};
// The fields of a line of text (up to 200 characters, without its
// newline); the texts keep their blanks.
jc_work_line jc_work_line_parse(const std::string& text);

// Posts the work file at path (used as given). mode "" for the sales
// invoice posting; "VP" (payables) or "VS" (receivables) for the vote
// ledger, where a job or code not on file goes to the defaults JCVDEFJOB
// and JCVDEFEXP or JCVDEFREV, and the job-costing settings come from the
// vote ledger's own system keys. The lines are posted inside the caller's
// transaction (a transaction of its own when none is open). 0 when the file
// was read to its end (lines skipped for their job or code are logged, and
// the clerk is told "job_costing_err"); the file is then deleted, or kept
// under "jc<unique number>.db" in WORKDD when DEBUG begins with 'Y'. -1
// when the file cannot be read or a write fails: the transaction is
// aborted, nothing of the file is posted and the file is kept.
int jc_post(const char* path, const char* mode);
// jc_post with the mode of the sales invoice posting.
int jc_post_sales(const char* path);
// The vote ledger's own system-key table, opened with mode; negative when
// it cannot be opened.
int jc_vl_sysdir_open(int mode);
