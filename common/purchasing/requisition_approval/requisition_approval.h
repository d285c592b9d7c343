// Who may work on a requisition and who acts on it next: the check by
// activity level, the walk up the approval hierarchy of the purchase users
// (manager after manager in pouser.m), the manager and the default next
// user of a status, and the check of a requisition's lines that the status
// change runs before it offers the statuses.
#pragma once

struct poreq_row;

// Results of poreq_lines_check.
constexpr int POREQ_LINES_INVALID = 0;
constexpr int POREQ_LINES_VALID = 1;
constexpr int POREQ_LINES_ZERO_QTY = 2;
constexpr int POREQ_LINES_NOT_APPROVED = 3;

// How far up the approval hierarchy a walk looks before it gives up.
constexpr int PO_HIERARCHY_DEPTH = 64;

// 1 when subordinate is below superior in the approval hierarchy (one of
// subordinate's managers, his manager's manager and so on, is superior);
// 0 when not (a blank manager, a user who is his own manager, or a chain
// that comes back to a user already passed); -1 when a user of the chain
// is not on file. With report set the pop-up "below_in_hier" (subordinate,
// superior) follows a success and "invalid_user" (the missing id) a
// missing user. Runs under the application "po"/"user_activity" and puts
// the caller's back.
int po_user_activity_check(const char* superior, const char* subordinate, int report);

// 1 when the user may work on the requisition at the activity level, 0 not
// (PQUSERHIER, PQENQUVAL).
int poreq_user_may_act(char level, const char* user, const poreq_row& header);

// Checks the lines of the requisition: POREQ_LINES_VALID, _INVALID (a
// product or service that is not on file), _ZERO_QTY (a product or service
// line without quantity while PONEGREQ is not YES) or _NOT_APPROVED (with
// DA0199 a product that needs approved suppliers and the supplier, when
// given, is not approved for it); a later line's result replaces an
// earlier one. *value receives the sum of the lines' costs (LOCALDEC),
// buyer (9 bytes) the buyer common to every line (blank when two differ),
// *all_coded 0 when a line other than a comment has no nominal account;
// uncoded_line (5 bytes, may be null) the number of the first such line,
// "" when every line is coded.
int poreq_lines_check(const char* requisition, double* value, char* buyer, int* all_coded, const char* supplier,
                      char* uncoded_line = nullptr);

// The user's manager (8 characters, blank for a missing user). Static
// buffer.
const char* poreq_user_manager(const char* user);

// The user who acts next when a requisition moves up to its status: the
// requisitioner at '0', the common buyer at '1', the requisitioner's
// manager, budget holder or final authoriser at '2', '3' and '4'; blank
// at '5', for any other status and where the requisitioner is not on file.
// Static buffer of 8 characters.
const char* poreq_next_user_default(const poreq_row& header, const char* common_buyer);

// The sum of the non-recoverable VAT of every coding row of the lines of
// the document of type 'I', 'O', 'R' or 'S'; any other type ends the
// program ("unknown_trans_type").
double poreq_nonrec_vat_total(const char* document, char type);
