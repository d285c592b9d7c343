// The browses that find contracts and schedules: the contract header
// browse of purchase order entry (the open contracts of a supplier) and
// the contract or schedule browse of the entry program, with its filters.
#pragma once

#include <string>

#include "common/purchasing/contracts/contract_records.h"

// Filters of the contract or schedule browse, process-wide; off at start.
void posched_browse_contracts(bool on);
void posched_browse_buyer(const char* user);  // null or blank: off
void posched_browse_company(const char* company);
void posched_browse_supplier(const char* supplier);
void posched_browse_incomplete(bool on);

// The SQL filter of the contract or schedule browse under the filters set:
// the type condition and, with the buyer filter, " and buyer = '<user>'"
// with the user quoted. "" when the user cannot be quoted.
std::string posched_browse_sql_filter(bool ansi);

// The open contracts (type 'A', not complete) of the supplier and company
// (blank: all) from number on. 1 with the chosen number on F9, else 0.
int contract_header_browse(char* number, const char* supplier, const char* company);
// The contract or schedule browse from number on: 1 with the chosen number.
int po_schedule_browse(char* number);
// The choice of the user's own or all contracts or schedules, then the
// browse. 0 when nothing was chosen.
int posched_browse_choice(const char* user, char* number);

// Whether a header row passes the browse filters (used by the browse's
// row selection and the tests).
bool posched_browse_row_shown(const char* row);

// ---------------------------------------------------------------- cross references

// The purchase-order browse of a cross reference, which purchase order
// entry provides: the chosen order number into number (11 bytes); the
// key that ended it (9 chosen).
using contract_order_browse_fn = int (*)(char* number);
void contract_set_order_browse(contract_order_browse_fn fn);
// A cross reference of a contract: the choice of the purchase-order browse
// or the contract browse; 1 with the chosen number in code (11 bytes),
// else 0 (code as it was). Without the order browse registered the first
// choice answers "no_browse".
int cross_reference_browse(char* code);

// ---------------------------------------------------------------- orders of a contract line

// The purchase-order lines raised from the contract line (its contract)
// number line_number ("%4.4s"): F8 a date range, F5 all dates, F9 the
// order history of the highlighted order line. link holds the last link
// highlighted.
void contract_line_po_browse(const contract_line& line, const char* line_number, contract_po_link& link);
// The date range of the browses on the form "browse_date_range": day
// numbers, 0 for no limit. True when left with F9 (an end before the start
// is refused with "invalid_browse_dates").
bool browse_dates_ask(long& start, long& end);
// The receipts and invoices of an order line from its cost variance
// history (never its "ORD" entry), from start_sequence on: F2 search by
// reference, F8 a date range, F5 all dates.
void order_history_browse(const char* order_number, const char* order_line, int start_sequence);
// The reference search of the order history: the first entry of the order
// line of current_key (its first 14 characters) whose receipt note, or
// with none its invoice, begins with the reference typed. true with its
// key (18 characters) in key_out; "ref_not_found" otherwise.
bool order_history_search(const char* current_key, char* key_out);
// The SQL condition of the reference search ("" when the reference cannot
// be quoted): receipt note or invoice beginning with the reference.
std::string order_history_search_filter(const char* reference);
// The date filter of the order-line and history browses (also read by the
// tests): whether a day passes it.
void contract_browse_dates_set(bool on, long start, long end);
bool contract_browse_date_passes(long day);
