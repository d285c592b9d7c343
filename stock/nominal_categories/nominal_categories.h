// Stock to nominal categories (stnl_program, application "st/st_nl_maint"):
// for each three-character NL category of the stock records, the nominal
// accounts to which the stock movements of its products are posted
// (stnlref.m), with the works-order accounts by cost element, the purchase
// variance and the intercompany accounts in its extension tables.
//
// One category is edited at a time, read with lock, in one transaction: a
// new category is added when its accounts are saved with F9, so that F1
// leaves no row behind; F5 deletes (a category not saved yet at once, an
// existing one after a confirmation). F9 on an empty category walks the
// table. Accounts are checked against the nominal ledger where it is
// installed; an account may stay empty, and a pattern with "?" must fill
// every position of the code structure.
//
// Installed projects shape the forms: works-order accounts by cost element
// (DA0501) give the movements (F6) and variances (F7) forms in place of the
// single works-order accounts; intercompany orders (DA0432) add the
// intercompany despatch and returns accounts.
#pragma once
#include <cstddef>

#include "platform/screen/tmain.h"
#include "tables/stock_nominal.h"

// The extension columns of a category (stnlref.m's extension struct).
struct stnlref_ext {
    char wo_movements[16][18];  // finished, rework, issues, de-kitting; each material, labour, overhead, outwork
    char wo_variances[24][18];  // plan, alternative plan, supplier plan, actual, alternative and supplier actual
    char po_ppv_acc[18];
    char po_pev_acc[18];
    char po_pqv_acc[18];
    char op_int_desp_acc[18];
    char op_int_rets_acc[18];
};
static_assert(sizeof(stnlref_ext) == 810, "extension struct of stnlref.m");
static_assert(offsetof(stnlref_ext, wo_variances) == 288 && offsetof(stnlref_ext, po_ppv_acc) == 720 &&
              offsetof(stnlref_ext, op_int_desp_acc) == 774 && offsetof(stnlref_ext, op_int_rets_acc) == 792);
static_assert(sizeof(stnlref_row) == 292);

// The program: maintains the categories until F1, then ends the process
// (status 0).
int stnl_program(program_params params);

// The run of the program: opens the categories table and works the
// category prompt with F2 (browse), F9 (edit), F10 (print) until F1. A
// table that cannot be opened is told and the run ends (status 1).
void stnl_maint_loop();

// Edits the category of key (4 bytes; an empty key takes the category
// after the table's current position, and is given it) within the
// caller's transaction. -1 when the edit ended as the clerk asked (saved,
// deleted, left); 0 when a write failed (shown with its status), so that
// the caller aborts the transaction. errcode: the last table call's.
int stnl_edit_category(int handle, char* key);

// The category form over row and extension; new_category shows a category
// not saved yet. Returns the key that ended it: 1 (leave), 5 (delete) or 9
// (save, every account checked).
int stnl_edit_form(stnlref_row& row, bool new_category, stnlref_ext& extension);

// The works-order movements and variances forms over the extension; the
// changes are kept in extension only when the form is accepted (F9, or
// the other works-order form opened from it).
void stnl_wo_form(stnlref_ext& extension, bool new_category);
void stnl_var_form(stnlref_ext& extension, bool new_category);

// The browse of the categories of the open stnlref.m handle from the first
// three characters of field (4 bytes); F9 copies the chosen category into
// field. 9 when one was chosen, else 0 (the table is then positioned at
// its start); fnkey holds the same. Used by the stock record too.
int stnl_category_browse(int handle, char* field);

// The mask of the nominal code structure: 16 "X" in which the character
// after each segment (at most five, ending at the first of length 0)
// becomes a hyphen, cut after the last segment ("XXXX-XXX-XX" for 4, 3, 2).
// out holds 17 bytes.
void stnl_acc_mask(char* out);
// The same for given segment lengths (five).
void stnl_acc_mask_of(const int* lengths, char* out);

// Checks an account (a buffer of size bytes, at least 17): empty is valid;
// a pattern with "?" must fill every segment of the code structure ("?"
// counting as any character; it comes back with its hyphens), else the
// pop-up "invalid_wild"; any other account must pass the nominal
// validation, which shows its own pop-up. Without the nominal ledger every
// account is valid. True accepts.
bool stnl_validate_account(char* account, size_t size);

// The check of a whole category before it is saved: every category is
// accepted.
bool stnl_row_check(const stnlref_row& row);

// Lists every category with its accounts to a new spool job and tells the
// clerk the count and the job; the table is positioned at its start again.
void stnl_print(int handle);
