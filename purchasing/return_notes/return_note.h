// The supplier return note of a goods receipt: every receipt line with a
// returned quantity, priced where the site prints prices, with page
// headers and trailers; printed on the layouts supplier_return_1 and
// supplier_return_2 into one spool file named after the running program.
#pragma once

// Prints the note of the receipt (transaction number, 6 characters). The
// number of pages of one copy: 0 when the receipt has no returned line
// (then no spool file is opened).
int poret_print_note(const char* receipt_key);
