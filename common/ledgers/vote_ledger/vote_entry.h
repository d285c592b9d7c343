// Vote entry: the pop-up on which a clerk analyses the amount of a cash
// transaction (a sales receipt or refund, a purchase payment, a cash-book
// receipt or payment) over up to ten vote codes of the vote ledger. The
// analysis is one vote batch row per transaction (vlbatch.m), posted later
// with its document (vote_documents.h). The check and deletion that the
// document screens ask for are in vote_check.h.
//
// One pop-up: vl_entry_begin (what the caller hands over), vl_entry_setup
// (false ends it), vl_batch_read (the row is locked from here),
// vl_entry_lines, vl_entry_close.
#pragma once

// The fields of the calling program's current transaction that a new row
// takes; the entry programs of the cash ledgers set them before the
// pop-up (vl_entry_document).
struct vl_document {
    char reference[12] = "";
    char name[34] = "";
    char currency[4] = "";
    double rate = 1;
    char date[10] = "";        // DD/MM/YY
    char analysis[3][11] = {};
};

// The transaction of the next pop-up: ledger type ("SR", "SP", "PP", "CR",
// "CP"), transaction key (40), default vote code (17, "" for VLDEFAULT),
// bank (the two characters after VLBANK) and amount.
void vl_entry_begin(const char* ledger_type, const char* key, const char* code, const char* bank, double amount);
void vl_entry_document(const vl_document& document);

// Reads the settings, opens vlbatch.m (waiting while another process holds
// it as a whole), makes sure nlprAt exists in the vote ledger, opens the
// vote codes and selects "vl"/"vote_entry". false when the vote ledger is
// not in use (VL_INSTAL missing or "NO"), the bank has no VLBANK key or a
// table cannot be opened.
bool vl_entry_setup();
// Reads the transaction's row with lock; a missing row is created
// (vl_batch_create). The row's control total becomes the amount handed
// over. 0, or a negative status when the row could not be had.
int vl_batch_read();
int vl_batch_create();
// Fill a new row from the current transaction, by ledger.
void vl_batch_fill_sales();
void vl_batch_fill_purchase();
void vl_batch_fill_cashbook();
// The line screen (form "main"). F9 with every check passed rewrites the
// row and answers 9; F1 answers 1, erasing a row created by this pop-up
// and leaving an older one as it was.
int vl_entry_lines();
// The vote-ledger period of a date (DD/MM/YY) into the row, with its year
// flag ("LY", "NY" or blank). 0, or -1 after "invalid_period" (fnkey then
// 0).
int vl_entry_period(const char* date);
// Shows the descriptions of the row's codes on the line screen.
void vl_entry_show_desc();
// Closes the two tables that the set-up opened.
void vl_entry_close();

// Before a transaction is saved: whether it has a complete vote entry.
// The caller's fnkey when it has (or the vote ledger is not in use for
// the bank: then any vote entry of the transaction is deleted and 4 is
// answered), 0 after "no_vote_entry" or another refusal shown.
int vl_vote_check(const char* type, const char* bank, const char* key, double amount);
