// The cash-book transaction history (CBTRHIST "YES"): every posted
// cash-book transaction copied into cbtranh.m under a history number of
// its bank and month, with the rows that explain it: its distribution over
// nominal codes (cbdisth.m), the distribution of a transfer between banks,
// or the cheque that paid it (cbchq.m). The distribution work table and the
// transfer list are filled by the cash-book entry before its posting.
#pragma once
#include "tables/cash_book.h"

struct ll_list;

namespace cb_layout {
// A row of the distribution work table: the work key (batch 8, document
// reference 10, account 8) and a distribution history row.
constexpr int WORK_ROW = 162;
constexpr int WORK_KEY = 26;
// A transfer entry (134 bytes, unique on its first character, the kind):
// the distribution code (17) from 1, the amount (18), the second amount
// (26), the currency (34, 3), the rate (37) and further codes from 45.
constexpr int TRANSFER_ROW = 134;
constexpr int TRANSFER_CODE = 1;
constexpr int TRANSFER_AMOUNT = 18;
constexpr int TRANSFER_SECOND = 26;
constexpr int TRANSFER_CURRENCY = 34;
constexpr int TRANSFER_RATE = 37;
constexpr int TRANSFER_FURTHER = 45;
}  // namespace cb_layout

// Enters the transaction (with its 72-byte extension struct, or null) into
// the history: batch and document are the batch line's history texts, kind
// its movement kind. The history number (1 to 99999), 0 when the history
// of the bank and month is full (the pop-up "cb_history_full") or the row
// could not be written.
int cb_history_post(const cbtran_row& tran, const char* batch, const char* document, char kind, const void* x,
                    const char* receipt_type);
// Writes the history row (and its 28-byte currency extension, or null)
// under a free number: the row's own first, else the highest of its bank
// and month plus 1. The number, or 0.
int cb_history_write(cbtranh_row& row, const void* x);
// Builds the history row from the transaction (kind, receipt type, document
// and batch left as they are).
void cb_tran_to_history(cbtranh_row& row, const cbtran_row& tran);
// Copies the distribution rows of the work table that belong to the
// history transaction into cbdisth.m; their count.
int cb_history_dist_post(const cbtranh_row& row, char kind);

// The cheque rows of a supplier payment, a customer refund and a
// cash-book payment; 1 written, 0 not.
int cb_cheque_store_supplier(const cbtranh_row& row);
int cb_cheque_store_customer(const cbtranh_row& row);
int cb_cheque_store_batch(const cbtranh_row& row);

// Gives a history row its number: number 0 or less writes a new row built
// from the transaction (text into its history-number text) and answers the
// number it got (0 when full); otherwise rewrites that row. The number.
int cbtranh_number(const cbtran_row& tran, const char* text, int number);
// Writes one distribution history row made from source (a distribution
// part) under the history key of code (16), period (year and month) and
// number; with DA0659 its rate is its second amount over its amount. The
// write's truth value.
int cbdisth_row_write(const cbdisth_row& source, long number, const char* period);
// Adds one row to the distribution work table: the distribution part
// source, the narratives of the line (or null), the line's flag, and the
// work key of the transaction's references. The write's truth value.
int cb_dist_work_row(const cbdisth_row& source, const char* first_ref, const char* second_ref,
                     const char* third_ref, char type, const char* narrative1, const char* narrative2, char flag);

// The distribution work table "cbx<unique number>t" in WORKDD: 1 creates
// and opens a new one, 3 its handle (made on first use), 2 closes and
// drops it. The handle (-1 after 2 or a failure).
int cb_dist_work_table(int type);
// The transfer list: 1 creates it, 3 answers it (made on first use), 2
// destroys it (null).
ll_list* cb_transfer_list(int type);
