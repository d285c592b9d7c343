// Original orders line by line: the order lines that came from one
// original line (in the base order and in its derived orders) combined
// into one line for display and totals, the paging of the line screen
// over original lines, the amendment check of a line spread over several
// orders, and the rows of the browse of an original line's order lines.
#pragma once
#include <string>
#include <vector>

struct opdet_row;
struct opdet_x;
struct line_entry_work;

// Combines the order lines of original_key (key 2) into combined (the
// first line with the line value, weight, VAT, ordered, allocated,
// despatched, bundle and selling-unit quantities summed), the first
// line's key into first_key and x, the next original line key after the
// group (blank at the end) into next_key (15 bytes each), and into
// back_ind the first character of "oo_multiple" when more than one line
// was combined, else a blank. 0 when the original line has no record; a
// record without its line ends the program after "order_line_gone".
int oo_line_combine(const char* original_key, int oo_handle, int line_handle, opdet_row& combined, char* first_key,
                    char* next_key, char* back_ind, opdet_x& x);

// The pages of 8 original lines that the order fills (at least 1).
int oo_page_count(const char* form, int oo_handle, const char* order);
// The line screen's paging for an original order: page total from its
// original lines, the rows read from file; init starts at row 0 of page
// 0, at prepares line n (the next advance lands on its row).
void oo_line_context_init(line_entry_work& work, int oo_handle, const char* order);
void oo_line_context_at(line_entry_work& work, int oo_handle, const char* order, int line_number);

// -1 when the line may be amended: its warehouse and product are the
// given ones, or its original line lies on one order only (changed is
// then set); 0 after "oo_no_amend_m" for a changed warehouse or product
// of a line spread over several orders.
int oo_amend_check(int oo_handle, int line_handle, const char* line_key, const char* warehouse, const char* product,
                   int* changed);

// One row of the browse of an original line's order lines.
struct oo_browse_row {
    int despatch = 0;          // the numeric suffix of the order, 0 for the base
    std::string date;          // of the order header, as its status says
    std::string status;
    std::string line_key;
    double ordered = 0, allocated = 0, despatched = 0;
    std::string section, description, section_status, promise, due, shipped;
};
// The rows of the order lines of the original line of line_key: the base
// order's line first, then the derived orders by suffix. A missing first
// record ends the program after "no_oo_order", a missing header after
// "oo_gone".
std::vector<oo_browse_row> oo_original_browse_rows(int oo_handle, int sect_handle, const char* line_key);
// -1 when OPORIGBROW is YES or the line's original line lies on more
// than one order, so that a browse is to be shown.
bool oo_original_browse_wanted(int oo_handle, const char* line_key);
