// The discount records of sales orders that several order programs share:
// the discount value of a repository entry, the line-history rows that tie
// a free-of-charge line to the line that earned it, and the order's
// discount-scheme rows (opheadsc.m).
#pragma once

struct opdeth_row;
struct ophead_row;
struct opdet_row;
struct cgrepos_row;
struct ll_list;

constexpr int OPHEADSC_FILE = 1108;
constexpr int OPDETH_HISTORY_FILE = 626;
constexpr int OPSADISC_FILE = 627;

// Adds amount to the discount value (trancurrval) of the repository entry
// with key 1 repository_key and rewrites it; an entry that is not there is
// left alone. 0; errcode holds the rewrite's status (or MISSING).
int opdsc_repos_add_value(const char* repository_key, double amount);

// Appends row as a history row of opdeth.m under line_key (the 14
// characters of an order line key, or the order number + "~~~~") with the
// next sequence: its line key becomes "%-14.14s%04d", counted from the rows
// already under the key. 0 when written, else -1 (errcode its status).
int opdsc_deth_append(const char* line_key, const opdeth_row& row);

// Erases the discount-scheme rows (read through key 3) of the order (whole
// set: the 10 characters of key are the order number) or of one order line
// (the 14 characters of key). The number erased, or -1 after a failed
// erase (errcode its status).
int opdsc_delete_discounts(const char* key, int whole);

// Erases the "DISC" entries of the order line line_key (its 14
// characters) against "OPORD", as a line leaving its order does. The
// number erased, or -1 after a failed erase (errcode its status).
int opdsc_release_line(const char* line_key);

// Erases the opdeth.m rows (read through key 2) of the order (a key of
// ten characters or fewer: the order number) or of one order line (its 14
// characters). The number erased, or -1 after a failed erase (errcode its
// status).
int opdsc_deth_delete(const char* key);

// Copies the active "DISC" entries of old_order and of its lines to
// new_order (the line part of each entity key kept), each with the next
// sequence of its new key; move erases the old entries first. The number
// copied, or -1 after a failed write or erase (errcode its status).
int opdsc_repos_copy(const char* old_order, const char* new_order, int move);

// Copies the scheme rows of old_order in opheadsc.m to new_order, their
// lines and amounts kept; move erases the old rows. The number copied, or
// -1 after a failed write or erase.
int opdsc_head_schemes_copy(const char* new_order, const char* old_order, int move);

// Whether a line of the order takes a share of the order's discounts: not
// a free-of-charge line (one whose opdeth.m link stands for another line);
// a product line outside a bundle (blank bundle link), a service line or a
// bundle line does; comment and other lines do not.
using opdsc_discountable_fn = bool (*)(const ophead_row& header, const opdet_row& line);
bool opdsc_line_discountable(const ophead_row& header, const opdet_row& line);
// Sets the rule (null: the default above).
void opdsc_set_line_discountable(opdsc_discountable_fn fn);

// Spreads the order's "DISC" entries whose charge code is marked for
// spreading over its discountable lines by line value (lines_handle an
// open opdet.m): each line is read with lock, its prices lowered by its
// share and rewritten; the last discountable line takes what rounding
// left (an order of value 0: all of it); the header's order discount
// grows by the shares (the caller rewrites the header); the order's
// entries are replaced by the lines' own. 0, or -1 (errcode the status)
// when a line could not be had or a write failed: the caller's
// transaction decides.
int opdsc_invoice_discounts(ophead_row& header, int lines_handle);
// One line's share of entry: by line value out of order_value, or with
// *last_line set all of *left (the flag is cleared); *left falls by the
// share, the line's unit prices and the header's discount follow, and the
// line's entry is added to new_entries.
void opdsc_spread_order_discount(bool* last_line, double order_value, double* left, ophead_row& header,
                                 opdet_row& line, const cgrepos_row& entry, ll_list* new_entries);

// The sales-analysis discount rows of an invoiced line: one opsadisc.m row
// for each active "DISC" entry of line_key (order number + line number)
// that is not a free quantity ("FOC"), keyed from sa_record (the line's
// sales-analysis detail row as opsadet_write left it: customer, warehouse,
// product, day number and sequence) and a sequence counted from 1; the
// entry's base-currency amount and its text, the amount negated when the
// order number begins "CN". The number written, or -1 after a failed write
// (errcode its status).
int opdsc_sa_discounts_write(const char* line_key, const char* sa_record);
