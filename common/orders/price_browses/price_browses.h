// Pick lists over the price lists: the header browse of sales
// (oplist.m, layout 0: code first) and purchase (polist.m, layout 1:
// account first) price lists, and the browse of the prices of a list with
// the customer's own product code.
//
// A header row is a row with a blank product. The header browses run on
// key 1 of the handle with rows of 120 bytes; the layout given to an entry
// is held for the browse's row filters.
#pragma once

// Rows of both price-list tables.
constexpr int PLIST_ROW = 120;

// Every header row from the key in key_row (a 120-byte row buffer), titled
// "price_browse". True with the chosen row in key_row when chosen with F9.
bool price_browse(int handle, char* key_row, int layout);
// The same browse under a second name.
bool price_browse_alt(int handle, char* key_row, int layout);
// The header browse of oplist.m from the first row; true with the
// 3-character code (4 bytes) in code when chosen with F9.
bool plist_browse_sales_code(char* code);
// The header browse of polist.m for the supplier (8 characters); true with
// the code (4 bytes) in code when chosen with F9.
bool plist_browse_po(const char* supplier, char* code);
// Header rows of the account (every account when blank), titled
// "plist_browse_1" with the account. True with the code (4 bytes) and the
// account (9 bytes) copied out when chosen with F9; row holds the row.
bool plist_browse_by_account(char* account, char* code, int handle, char* row, int layout);
// Header rows of one price-list code (every code when blank), titled
// "plist_browse_2" with the code; as plist_browse_by_account.
bool plist_browse_by_code(char* account, char* code, int handle, char* row, int layout);
// The header browse itself on the layout last given: kind 1 keeps the rows
// of the code filter, 2 those of the account filter, any other kind every
// header row. The key that ended it (9 chosen, the row in row).
int plist_browse(int handle, char* row, int kind);

// The prices of oplist.m (table_flag 0) or polist.m (1) opened by path in
// directory, on key 1, titled title. The filters are kept between calls;
// each non-blank argument changes its filter and one beginning with '~'
// clears it: the list code, the account (customer or supplier), the
// current-only flag ('Y': rows with dates only when the current date lies
// within them) and the current date (DD/MM/YY; today when none is kept).
// -1 when a row was chosen with F9 (in row), else 0; 0 with nothing shown
// when the table cannot be opened (errcode: its status).
int plist_price_browse(const char* directory, char* row, const char* code, int price_decimals, const char* account,
                       const char* current_only, const char* current_date, const char* title, int table_flag);
