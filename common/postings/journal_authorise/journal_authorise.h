// The authorisation of held nominal journals: who may authorise one, the
// checks of its lines, its disputes and its inter-entity control lines
// before it is released, and the authorisation log.
#pragma once

struct nljrn_record;
struct nljrn_x;
struct nl_valid_context;

// Result codes of an authorisation (their texts: nljrn_auth_result_text).
enum nljrn_auth_result : int {
    NLJRN_AUTHORISED = 0,
    NLJRN_NOT_FOUND = 1,
    NLJRN_NOT_AWAITING = 2,
    NLJRN_NOT_AUTHORISER = 3,
    NLJRN_NOT_BALANCED = 4,
    NLJRN_LINES_IN_ERROR = 5,
    NLJRN_INVALID_CODE = 6,
    NLJRN_INVALID_PROJECT = 7,
    NLJRN_INACCESSIBLE_PROJECT = 8,
    NLJRN_INVALID_EXPENSE = 9,
    NLJRN_INACCESSIBLE_EXPENSE = 10,
    NLJRN_INVALID_COST_CENTRE = 11,
    NLJRN_INVALID_CURRENCY = 12,
    NLJRN_INVALID_PROJECT_POSTING = 13,
    NLJRN_DISPUTED = 21,
    NLJRN_CONTROL_FAILED = 22,
    NLJRN_NO_VALUE = 24,
    NLJRN_VANISHED = 99,
};

// Authorises the held journal (10 characters) for user: his right over
// its named authoriser and value, its lines, its disputes (NLDISPACT),
// its inter-entity control lines, then the release of the hold with user,
// his name and today recorded; control lines and release are one
// transaction under the journal's lock. context is an open nominal
// validation context. A result code; a failed final write answers its
// status (negative), never 0.
int nljrn_authorise(const char* user, const char* journal, nl_valid_context* context);
// The message text of a result code ("" for 0); a static buffer.
const char* nljrn_auth_result_text(int code);
// Validates every record of the journal: mode "A" every check, "E" only
// the lines' error flags. 0 or a result code 5 to 12, 99.
int nljrn_validate_lines(const char* journal, nl_valid_context* context, const char* mode);
// Validates one line (slot) of a journal record, read again under its own
// key into record and x, with the project posting of a line with project
// and expense. 0, a result code 6 to 13, or 99.
int nljrn_validate_line(nljrn_record* record, nljrn_x* x, int slot);
// The length of the cost-centre part of a posting code under NLCCSTR (its
// first four segments and their hyphens); 0 when NLCCSTR is blank.
int nl_cost_code_length();
// Authorises the journal with a context of its own and prints the outcome
// on the authorisation log ("auth_log"): -1 when authorised or not
// awaiting authorisation, else 0.
int nljrn_authorise_logged(const char* user, const char* journal);
// -1 when the journal names an authoriser and has not been authorised.
int nljrn_awaiting_authorisation(const char* journal);
