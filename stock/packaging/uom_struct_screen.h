// The structure screen's state and steps, for the packaging unit and its
// tests.
#pragma once
#include <string>

#include "extensions/stock.h"
#include "records/lists/linked_list.h"
#include "tables/stock_packaging.h"

constexpr int WP_PAGE_MAX = 25;      // screen rows the state keeps
constexpr int WP_ROW_KEY = 28;       // stock key and unit

struct wp_uom_screen {
    ll_list list{};          // wppkuom_row records, unique on their first 28 bytes
    int count = 0;           // rows in the list
    int current = 1;         // the current row, from 1 (count + 1: a new row)
    int page_rows = 0;       // rows of the form's array (at most WP_PAGE_MAX)
    bool enquiry = false;
    std::string stock_key;   // 22 characters
    std::string stock_dir;
    stock_x* x = nullptr;    // the stock record's extension struct
    char shown_keys[WP_PAGE_MAX][31] = {};   // key of each shown row
    char shown_units[WP_PAGE_MAX][7] = {};   // unit of each shown row
};

// The first row number of the page that holds row (row clamped to 1 ..
// count + 1).
int wp_page_start(const wp_uom_screen& s, int row);

// Shows the page that holds row: for each of its rows the unit, its short
// description, the structure and its description (blank where not on
// file); the remaining screen rows are blanked.
void wp_uom_struct_show(wp_uom_screen& s, int row);

// Edits the current row (a row past the end starts blank) until F1 or an
// accepted F9; nothing in enquiry.
void wp_uom_struct_edit(wp_uom_screen& s);

// Checks the edited row (unit and structure) and stores it in the list in
// place of the current row (existing) or as a new one. -1 stored; 1 resume
// at the unit (blank row, "invalid_uom", "invalid_record" for a unit listed
// already); 2 resume at the structure ("invalid_structure").
int wp_uom_struct_check(wp_uom_screen& s, const char* unit, const char* structure, bool existing);
