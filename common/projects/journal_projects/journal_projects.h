// The project extension of nominal journals: the project and expense code
// of each line slot of a journal page (prjx.m, one row a page), the
// descriptions the journal line forms show for them, and the project
// postings of a journal's project lines.
#pragma once

struct prjx_row;
struct pr_project_record;
struct pr_expense_record;

// Fills the key of record: the journal number (10 characters) and, for a
// page above 0, "/" and the page as three digits; page 0 leaves both
// blank.
void nl_jrn_ext_key(const char* journal, int page, prjx_row* record);

// Clears record, builds its key and reads its row (slot 2); a missing row
// is written empty and read again. A row that can be neither read nor made
// ends the program after "error_jrn_ext". The read's result (1 read).
int nl_jrn_ext_create(const char* journal, int page, prjx_row* record);

// Stores a filled record: its row rewritten when it exists, else written
// as a new one; the key is then found again. The result of that search
// (1 found), 0 when the row could not be stored.
int nl_jrn_ext_get(prjx_row* record);

// The description of a project (nl_proj_desc) or expense code
// (nl_exp_desc) for the journal line forms: 1 found and allowed, its
// description shown in "proj_desc"/"exp_desc" of form "lindet" (on_line)
// and/or "prexploded" (on_exploded); 0 not on file (the record's
// description blanked and shown so); -1 found but the clerk's group may
// not see it.
int nl_proj_desc(pr_project_record* record, const char* project, int on_line, int on_exploded);
int nl_exp_desc(pr_expense_record* record, const char* expense, int on_line, int on_exploded);

// The key of a journal line's resource details (rljx.m): the reference
// (10 characters), "/" and the page as three digits when the page is above
// 0 (else blanks), and the line number as four digits, packed into key
// (19 bytes).
void ref_with_seq_format(const char* reference, int page, int line, char* key);

// Writes the project lines of the journal to a work file in directory
// (named from uniqueno with the prefix "prp") and posts it with
// pr_post_project. default_year and default_period stand in for a page
// without its own year and for the period; handle is an open nljrn.m
// handle; second_copy takes the descriptive fields from the journal's
// second copy of extensions (prsx.m), which is erased page by page.
// With resource postings installed (using_bm_prpost) a line that has
// resource details becomes a resource line: source ledger "RL", the
// resource's description and its three codes (as analysis codes), its
// type, unit and units, and the rate those units give. Under DA0552 a
// line with a project BOM posting link (pbpost.m, by the line's document
// reference) carries its two detail references as the line's links; the
// links are erased once the journal's lines are posted. The
// result of pr_post_project (-1 posted), or -1 when the journal has no
// project line (nothing posted, the work file removed); 0 when the work
// file could not be made.
int nl_jrn_project_post(const char* journal, const char* directory, const char* default_year,
                        const char* default_period, int handle, int second_copy);
