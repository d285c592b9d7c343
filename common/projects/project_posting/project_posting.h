// The check of a posting that carries a project and an expense (or
// revenue) code, and the nominal code it goes to: the project and the code
// must exist and take postings in the period, and the project's
// integration codes map the posting's elements to a nominal code that
// must be on file and not suspended. Findings go through the message route
// that the caller chooses (records/lists/message_routing.h).
#pragma once

// The posting record: the elements of a posting as the mapping tables
// number them, in the order 2, 1, 3, 4, 5, 6, 7, 8, 9. Element fields of
// the project stay blank when the project is not on file, those of the
// code when the code is not.
#pragma pack(push, 1)
struct pr_posting_record {
    char project[21];         // element 2
    char project_code1[11];   // element 1: a code of the project
    char project_code2[11];   // element 3: a second code of the project
    char status[11];          // element 4: the project status
    char project_code3[17];   // element 5: a 16-character code of the project
    char expense_code1[11];   // element 6: a code of the expense code
    char expense_parent[21];  // element 7: the parent of the expense code
    char expense[21];         // element 8: the expense code
    char expense_code2[11];   // element 9: a second code of the expense code
};
#pragma pack(pop)
static_assert(sizeof(pr_posting_record) == 135, "project posting record");

// Results of the check below 1 (1 to 5 are valid: the number of the
// integration code that gave the nominal code).
constexpr int PR_NO_MAPPING = 0;
constexpr int PR_BAD_PROJECT = -1;
constexpr int PR_BAD_EXPENSE = -2;
constexpr int PR_BAD_INTEGRATION = -3;
constexpr int PR_BAD_INDICATOR = -4;
constexpr int PR_NLCODE_MISSING = -5;
constexpr int PR_BAD_POLICY = -6;
constexpr int PR_NO_POSTINGS = -7;
constexpr int PR_NOT_DETAIL = -8;
constexpr int PR_PERIOD_INACTIVE = -9;
constexpr int PR_NO_PERIOD_KEY = -10;
constexpr int PR_PERIOD_CLOSED = -11;
constexpr int PR_CODE_NOT_ALLOWED = -12;
constexpr int PR_NLCODE_SUSPENDED = -13;
constexpr int PR_NLCODE_BARRED = -14;

// Route codes of the messages that are not a result.
constexpr int PR_ROUTE_NOTE = -4000;
constexpr int PR_ROUTE_WARNING = 37;

// ---------------------------------------------------------------- hooks

// The parent of a project expense code: by default project_code_parent of
// the project code settings (the part before '-'; nothing for a code
// without one). A registered routine replaces it; null leaves the parent
// empty.
using project_code_parent_fn = void (*)(const char* code, char* parent, int size);
void pr_set_code_parent(project_code_parent_fn parent);
// Joins the element fields of an integration code (nine one-character
// fields, each followed by its NUL) into a nine-character text (10 bytes).
// Registered by the purchase coding; without it each field gives its
// character, a blank for an empty one.
using char_fields_join_fn = void (*)(const char* fields, int count, char* out);
void pr_set_fields_join(char_fields_join_fn join);

// ---------------------------------------------------------------- checks

// 1 when project admits code for kind (2 expense, 4 revenue), else 0.
int pr_code_allowed(const char* project, const char* code, int kind);
// The status of the project at date (DD/MM/YY) into status (11 bytes): the
// status of the latest history row not after the date (of equal dates the
// last in key order); empty when none applies.
void pr_status_at_date(const char* project, const char* date, char* status);

// Builds the posting record of project and expense code; with a date (not
// null) and PRCURRSTAT not "YES" the status is the one at that date, else
// the project's current status.
void pr_post_record_build(const char* project, const char* expense, const char* date, pr_posting_record* record);

// Checks the posting of project and expense code in period (YYPP) and
// date (null: the current project status), with the message route set to
// the log and/or pop-ups first. The result (1 to 5 valid, else the codes
// above); the nominal code (17 bytes) is written only when valid.
int pr_post_check(const char* project, const char* expense, char* nominal_code, int to_log, int as_popup,
                  const char* period, const char* date);
// The same with the route as it stands.
int pr_post_check_rec(const char* project, const char* expense, char* nominal_code, const char* period,
                      const char* date);
// Checks a built record (route set first, or as it stands).
int pr_post_validate_route(const pr_posting_record* record, char* nominal_code, int to_log, int as_popup,
                           const char* period);
int pr_post_validate(const pr_posting_record* record, char* nominal_code, const char* period);
// The mapping alone: the project row (798 bytes, as the project table's
// reader gives it) and the record to a nominal code.
int pr_map_to_gl_route(const void* project_row, const pr_posting_record* record, char* nominal_code, int to_log,
                       int as_popup);
int pr_map_to_gl(const void* project_row, const pr_posting_record* record, char* nominal_code);
// Checks a mapped nominal code under the policy of PRPOSTMISS ("ERROR",
// "SKIP", "WARNSKIP") and the project's nominal indicator: index + 1 when
// usable, 0 when skipped, else a negative result. *skip is set when the
// policy lets the caller go on to the next integration code.
int pr_gl_code_check_route(const char* code, const char* policy, const char* indicator, int index, int* skip,
                           int to_log, int as_popup);
int pr_gl_code_check(const char* code, const char* policy, const char* indicator, int index, int* skip);
// Routes "warn_level" (code 37) with the result's digit and the level when
// the digit is not below the level's first character.
void pr_warn_level(int result, const char* level);
