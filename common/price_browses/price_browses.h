// Pick lists over the price lists: the header browse of sales
// (oplist.m, layout 0: code first) and purchase (polist.m, layout 1:
// account first) price lists, and the browse of the prices of a list with
// the customer's own product code.
#pragma once

// Rows of both price-list tables.
constexpr int PLIST_ROW = 120;

// The header browse of every header row from the key in key_row (a
// 120-byte row buffer); true with the chosen row in it when chosen with F9.
bool price_browse(int handle, char* key_row, int layout);
bool price_browse_alt(int handle, char* key_row, int layout);
// The header browse of oplist.m; true with the 3-character code (4 bytes)
// in code when chosen with F9.
bool plist_browse_sales_code(char* code);
// The header browse of polist.m for the supplier; true with the code when
// chosen with F9.
bool plist_browse_po(const char* supplier, char* code);
// Header rows of the account (every account when blank); true with the
// code (4 bytes) and account (9 bytes) copied out when chosen with F9.
bool plist_browse_by_account(char* account, char* code, int handle, char* row, int layout);
// Header rows of one price-list code; as plist_browse_by_account.
bool plist_browse_by_code(char* account, char* code, int handle, char* row, int layout);
// The browse itself: kind 1 by code, 2 by account, other every header
// row. The key that ended it.
int plist_browse(int handle, char* row, int kind, int layout);

// The prices of oplist.m (table_flag 0) or polist.m (1) in directory, with
// the kept filters changed by the non-blank arguments ('~' clears one):
// code, account, current-only flag ('Y' tests the dates) and the current
// date. -1 when a row was chosen with F9 (in row), else 0.
int plist_price_browse(const char* directory, char* row, const char* code, int price_decimals, const char* account,
                       const char* current_only, const char* current_date, const char* title, int table_flag);
