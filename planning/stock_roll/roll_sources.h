// The documents behind the entries of the stock roll: the header of a
// sales order, purchase order, requisition or works order shown read-only
// over the roll until a key is pressed.
#pragma once

// The date texts the roll page keeps per screen row (1 to 12): the line's
// own date for lines dated by their ship date, else blank.
const char* mr_roll_row_date(int row);
void mr_roll_set_row_date(int row, const char* date);

// row is the roll line's index on the page (the kept date of row + 1 is
// shown where the line has no ship date of its own), line the entry's line
// number (blank for none).
void mr_so_header_show(const char* order_number, int row, const char* line);
void mr_po_header_show(const char* order_number, int row, const char* line);
void mr_wo_header_show(const char* order_number);
void mr_pq_header_show(const char* requisition_number);
