// The tests order selection and list creation share, and the steps of
// creation that the update of an existing list uses too: the quantity to
// pick of a line, the bundle marker and components, the rows of one line,
// the requirement-type and transport-planning range tests, and giving a
// wrong allocation back to its queue row. The entries of the program
// (selection screens, scans, "do_create") are declared with the run state
// in picking_internal.h.
#pragma once

struct oppick_run;
struct oppick_ranges;
struct ophead_row;
struct ophead_x;
struct opdet_row;
struct opdet_x;
struct oppick_row;
struct stock_row;
struct slcust_master;

// ---------------------------------------------------------------- order tests

// "check_range": true when the header passes every test of the range scan
// (status, list number, hold, dates, analysis and delivery method ranges,
// requirement type, transport planning, customer order, alpha, customer,
// territory, industry class, region). errcode: the last read's status.
bool oppick_check_range(const oppick_run& r, const ophead_row& header, const ophead_x& header_x);

// True when the customer is marked internal (slcustloc.m flag 'Y' or 'y').
bool oppick_cust_location_flag(const char* customer);
// True when the customer's location is not below a non-blank from and not
// above a non-blank to (a customer that cannot be read has a blank one).
bool oppick_cust_location_in_range(const char* customer, const char* from, const char* to);
// True when the stock record of the line's warehouse and product passes
// oppick_groups_in_range; a missing stock record fails.
bool oppick_stock_in_groups(const opdet_row& line, const char* from, const char* to);
// True when from is blank or one of the three product groups of stock is
// not below it, and to is blank or one of them is not above it.
bool oppick_groups_in_range(const char* from, const char* to, const stock_row& stock);

// The carrier, delivery method, batch and load ranges of the range screen:
// -1 when all are good; 0 after the message with *field naming the field
// to go to.
int oppick_tplan_ranges_check(const oppick_ranges& ranges, const char** field);
// -1 when the order passes the carrier, delivery method, batch and load
// ranges (an order planned line by line passes when one line does), else 0.
int oppick_order_in_tplan_ranges(const oppick_ranges& ranges, const ophead_row& header, const ophead_x& header_x,
                                 int line_handle);

// The customer master of the despatch-hold test (pop-ups on), opened on
// first use and kept for the process. errcode kept.
slcust_master& oppick_customer_master();

// ---------------------------------------------------------------- lines and rows

// The quantity to pick of a line: what is for despatch less what was
// despatched, and with back-order picking (DA0609 and back orders
// included) the back-order pick quantity as OPBACKPICK says ("LINES":
// the line's own back-order pick quantity, added; "ORDER": ordered less
// for despatch, the quantity then ordered less despatched). *back_qty
// receives the back-order pick quantity (0 without). errcode untouched.
double oppick_line_pick_qty(const oppick_run& r, const opdet_row& line, const opdet_x& line_x, double* back_qty);

// Sets the bundle marker of row: 'H' for a bundle header line ('B' or
// 'b'), 'D' for a line with a parent reference, else 0.
void oppick_bundle_mark(const opdet_row& line, oppick_row& row);

// The components of a bundle line in warehouse and product order. Mode 1
// collects the lines that follow the bundle line named by key (a line key)
// while their parent reference names it; *listed is set when one was.
// Mode 2 puts the next collected line key into key (15 bytes) and answers
// 1, or answers 0, forgets the collection and clears *listed. Mode 1
// answers the number collected. errcode: the status of the last read.
int oppick_bundle_components(int mode, char* key, int* listed, int line_handle);

// Writes the rows of one line of the order in r.header onto list r.list_no
// with status ('O' on a new list, 'N' when added to an existing one):
// a service row, a stock row without batches (show batches not 'y', or a
// bundle header), or batch rows over the line's allocations (allocating
// what is missing), each followed by its back-order row when there is a
// back-order pick quantity. The sequence counter and row count advance
// per row written. 1 when rows were written or there was nothing to
// write, 0 when the sequence limit stopped it ("out_of_seq_no"), -1 when
// a write failed (after its message; the caller aborts the order).
// errcode: the failing call's status.
int oppick_line_rows(oppick_run& r, const opdet_row& line, const opdet_x& line_x, char status);

// "do_order": builds the rows of the order in r.header (held locked by
// the caller, its before-image kept) and stamps the list number into the
// header of an order that received rows. In the individual mode an order
// already on a list has its list brought up to date instead. 1 when the
// order received rows, 0 when it received none, -1 when a write failed
// (the caller aborts the order's transaction). errcode: the failing
// call's status.
int oppick_build_order(oppick_run& r);
