// The copy of one order into its consolidated invoice: the order's EC
// header row, its lines under the invoice's line numbers, and what hangs
// on a line where the charge schemes are installed (its links in
// opdeth.m, its charges in the charge repository, its discount-scheme
// rows). Every write is checked; a failed one is a fatal end of the run,
// which aborts the run's transaction.
#pragma once
#include <string>
#include "sales/invoice_consolidation/invoice_consolidation.h"

// Reads the order's opheade.m row into ec (zeros when it has none).
void invcons_ec_read(const char* order, opheade_row& ec);
// Writes ec again under the invoice's key; nothing when ec is empty.
void invcons_ec_copy(const char* order, const char* invoice, const opheade_row& ec);

// Copies the order's lines in line order to the group's invoice, numbered
// on from the group's counter: each new line carries the order in
// source_order, a component line the link of its bundle's new line. The
// order's own lines stay as they are.
void invcons_lines_copy(invcons_tables& t, const ophead_row& order, consolidation_group& group);

// Moves the charge-repository rows of entity "OPORD" under old_key (an
// order number or a line key) to new_key, behind the sequences new_key
// has already (charge schemes installed; nothing otherwise).
void invcons_charges_move(const char* old_key, const char* new_key);

// The one fatal end of the consolidation: what the run wrote is rolled
// back first, so that no order is left '8' without its invoice and no
// other clerk waits on this one's answer; then text is told (first as a
// list pop-up too when listed) and the run's fatal end follows.
[[noreturn]] void invcons_fatal(const std::string& text, bool listed = false);

// Makes the next group allocation fail, as when no memory is left (for the
// tests of that fatal end); invcons_fail_allocation_now answers and clears
// it.
void invcons_fail_next_allocation();
bool invcons_fail_allocation_now();
