// The status change of a requisition that a requisition program has read
// with lock: the line check, the statuses the user may choose, the stamp
// of the approver, the value limits, the budget check and the commitments,
// the purchase order at status '5', who acts next, and the rewrite of the
// header. Everything the change writes (header, stamps, commitments,
// location rows and the order) is one transaction: a failed write or an
// order that could not be raised keeps none of it, and the requisition
// keeps its status.
#pragma once

struct poreq_row;
struct poreq_x;
struct poreq_context;

// The statuses of "012345" the menu offers at the activity level for the
// limit type (0 over the user's limit, 1 within; 2 and 3 the restricted
// pair), in a static buffer.
const char* poreq_status_offered(char level, int limit_type);

// The status menu on the form: the chosen status after F9, the current
// status after F1 (*left, may be null, then true).
char poreq_status_menu(const char* form, char level, char current, int limit_type, bool* left = nullptr);

// The limit type of the requisition for the acting user: 1 when its value
// is within his limit, else 0 (always 0 for a requisition referred to its
// budget holder while purchase budgets are in use); with restricted set
// and DA0383/DA0421, 3 and 2.
int poreq_limit_type(const poreq_row& header, const char* user, int restricted);

// True when poreq_status_commit checks the purchase budgets (and may show
// the clerk the page of exceeded budgets) for a change to status.
bool poreq_status_budget_due(int mode, char status, const poreq_row& header, char kind);

// The budget check of poreq_status_commit on its own, for a change that
// asks it before it writes anything: 1 passed or not due; 0 failed, after
// "status_unchanged", *status then the header's. A referral to the budget
// holder is left in header.
int poreq_status_budget(int mode, char* status, poreq_row& header, poreq_x& ext, char kind);

// The commitments of a status change under commitment mode: 1 posted, 0
// nothing posted, -1 a posting failed (the caller aborts the change).
// *status falls back to the header's when the budget check fails; with
// budget_checked the caller has made that check already
// (poreq_status_budget).
int poreq_status_commit(int mode, char* status, poreq_row& header, poreq_x& ext, double order_value, char kind,
                        bool budget_checked = false);

// The comment, next user and (at level '1') supplier of the requisition on
// the form: 9 (F9) or 10 (F10, print the requisition afterwards).
int poreq_next_user_entry(const char* form, poreq_row& header, poreq_context& context, poreq_x& ext, int handle);

// The whole change. The header is rewritten and unlocked on return: 1
// changed or left as it was, 0 when the change was given up (nothing of it
// kept, the header as it was read). No write is held while the clerk is
// asked: the change is stored before the next-user form (which stores what
// it gives in a step of its own), and an amended requisition committed
// again stores its old commitment's reversal, back at the status it stands
// at, before the page of exceeded budgets.
int poreq_status_change(const char* form, poreq_row& header, int handle, poreq_context& context, poreq_x& ext,
                        int restricted);
