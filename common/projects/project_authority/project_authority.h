// Project authority of the current user, and the authorisation of new
// customers and suppliers with the project cross-references of customers.
//
// With PR_AUTH "YES" what a user may do with a project is the OR of the
// authority values kept for the user and the project (or its ancestors),
// for the project as a whole, or for the user's groups; without it every
// user may do everything. A customer (slcustz.m) or supplier (plsuppu.m)
// with a row awaiting authorisation is refused by order entry and
// purchasing until a user with the right bit removes the row.
#pragma once

// The kinds of code that the authorisation routines take.
constexpr int PR_KIND_CUSTOMER = 1001;
constexpr int PR_KIND_SUPPLIER = 1002;
// The answer of the customer routines for a kind they do not serve.
constexpr int PR_KIND_REFUSED = 2007;

// The bits of the authority flags that the system tests.
constexpr int PR_AUTH_CUSTOMERS = 2;         // may authorise customers
constexpr int PR_AUTH_SUPPLIERS = 8;         // may authorise suppliers
constexpr int PR_AUTH_RESERVE = 0x20000;     // may reserve stock for the project

// Sets the authority flags of the current user (ch_getuser, 8 characters)
// for the project (20 characters; blank for none). With PR_AUTH not "YES"
// every bit is set. Otherwise, for a project, the user's rows of the
// project and then of each ancestor are ORed; a value of 0 stops the walk
// up, and the walk ends at a project seen before (a cycle, noted in the
// run log) or after a depth no real tree reaches. Without such rows the
// project's own rows, and without those (or without a project) the rows
// of the user's groups; a 0 value of a group ends the groups after it.
void pr_auth_check(const char* project);
// The flags of the last pr_auth_check (0 before the first).
int pr_auth_flags();
// Forgets the flags, as at a program's start.
void pr_auth_forget();
// The flags of the current user for the project (pr_auth_check, then
// pr_auth_flags), as the stock reservations ask them.
long pr_auth_project(const char* project);
// 1 when the current user may reserve stock for the project (the reserve
// bit of pr_auth_project), else 0, as the stock receipt asks it.
int pr_auth_may_reserve(const char* project);

// True when the project (21 bytes: 20 characters and the NUL) is on file
// with a non-blank parent; the code is then replaced by the parent's.
bool pr_parent_project(char* project);

// 1 when the code is not awaiting authorisation (no row for it), 0 when it
// is or cannot be read. kind PR_KIND_CUSTOMER looks in slcustz.m,
// PR_KIND_SUPPLIER in plsuppu.m; another kind shows "unknown_code" and
// answers 0. Authorisation belongs to the code, the same for every user.
int cust_supp_authorised(int kind, const char* user, const char* code);
// cust_supp_authorised of a customer or a supplier for the current user.
// Callers show "not_auth_cust" for a customer refused.
int cust_user_authorised(const char* code);
int supp_user_authorised(const char* code);
// Authorises the code: 1 when its row awaiting authorisation was removed.
// The current flags need bit 2 (customers) or 8 (suppliers); without it
// they are first taken for no project, and still without it the pop-up
// "no_auth_cust_auth" or "no_auth_supp_auth" answers 0 with the row left.
// "unknown_code" for another kind. A row held by another process is
// waited for as the record layer waits (the clerk may give up).
int cust_supp_authorise(int kind, const char* user, const char* code);
// Deletion of a customer: its row awaiting authorisation and its project
// cross-references go (cust_project_xref_delete's answer). Another kind:
// "unknown_delete" and PR_KIND_REFUSED.
int cust_auth_delete(int kind, const char* user, const char* code);
// Erases every project cross-reference of the customer in one
// transaction: 0, or the status of the erase that failed (nothing erased).
int cust_project_xref_delete(const char* customer);
// 1 when the customer has project cross-references, 0 when none;
// PR_KIND_REFUSED with "unknown_code_cross" for another kind. When it has
// some the list pop-up "project_cross_exist" offers F1 and F9, and F9
// browses them.
int cust_project_xref_check(int kind, const char* customer);
// Browses the projects of the customer (application "pr"/"pa_proj_maint"):
// 0; PR_KIND_REFUSED with "unknown_code_browse" for another kind.
int cust_project_browse(int kind, const char* customer);
