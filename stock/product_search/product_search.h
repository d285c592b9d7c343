// The product search of the stock programs: a browse of the stock records
// (stock.m) in code order, in alpha-code order or filtered by a text in the
// descriptions, started from a warehouse chosen by its description or
// turned into the serial-number enquiry, that hands the chosen record back
// with its extension columns. The system keys STSTKBROW ("", "CODE",
// "ALPHA", "SELECT"), STWHBROWSE and STSERENQ ("YES") choose the searches a
// site offers; they are read at every call.
//
// Beside it: the warehouse browse by description, the browse of the units
// of measure, two browse column routines and the eraser of a product's
// technical description pages. The search and the browses show their
// texts under the application st/stock_search; the caller's application
// comes back when they end.
//
// The search keeps its working state in storage of the module (the
// caller's record and extension, the start key, the filter text, the
// serial-only and text-filter switches): it is not re-entrant.
#pragma once
#include <cstddef>

constexpr int ST_STOCK_ROW = 1734;  // a stock record
constexpr int ST_STOCK_X = 343;     // its extension struct
constexpr int ST_WH_ROW = 669;      // a warehouse row
constexpr int ST_UNIT_ROW = 104;    // a unit-of-measure row
constexpr int ST_TECH_ROW = 820;    // a technical description page

// The serial-number services the search uses, registered by the serial
// enquiry: whether a stock record is serial-tracked (1 or 0), and the
// browse of the stock queue by serial number from start on a queue row
// buffer (the key that ended it). With nothing registered no product counts
// as serial-tracked and the serial enquiry is not offered.
using st_serialised_fn = int (*)(const char* record);
using sn_serial_browse_fn = int (*)(void* queue_row, const char* start);
void st_set_serial_search(st_serialised_fn serialised, sn_serial_browse_fn browse);

// Runs the product search on the open stock.m table stock_handle (the
// warehouse-first search browses the stkwh.m table wh_handle).
//   record, extension: the caller's stock record (1734 bytes) and extension
//     struct (343 bytes). After a choice (F9) they hold the chosen record
//     read again with every extension column; after any other ending they
//     hold exactly what they held at the call.
//   serials: non-zero lists only serial-tracked products and may offer the
//     serial enquiry.
//   select_count: 1 or more lets the clerk mark up to that many products
//     in code order (the keys then come from brselkey); the alpha order,
//     F8 and the serial enquiry are not offered and the menu of searches is
//     always shown.
//   warehouse_text (3 bytes, the text typed in the warehouse field: "d/"
//     or "D/" runs the description filter, "a/" the alpha order) and
//     product_text give the start and the mode; a warehouse chosen in the
//     warehouse-first search replaces warehouse_text.
//   positioned: set to 1 when the choice was made in alpha order; the
//     table is then positioned by key 3 on the chosen row. Untouched
//     otherwise.
// Returns the key that ended the search, also in gotkey: 9 chosen, 1 left.
// A user without branches (under branch restrictions) is turned away
// first. A description filter that the SQL back end refuses ends the
// program with "syntax_error". errcode: the status of the last read.
int st_stock_browse(void* record, void* extension, int stock_handle, int wh_handle, int serials, int select_count,
                    char* warehouse_text, const char* product_text, int* positioned);

// The row filter of the product browses: 1 when the stock row is shown by
// the running search (serial-tracked when only serials are listed, on an
// allowed warehouse while the branch restriction is on, matching the
// description text while the text filter is on), else 0.
int st_stock_browse_filter(const char* row);
// 1 when the running search's filter text stands, case ignored, in the
// row's description or long description (a '%' or '_' in it matching as in
// an SQL LIKE) and, while the branch restriction is on, the row's
// warehouse is allowed; else 0.
int st_stock_desc_match(const char* row);

// Warehouses of the open stkwh.m table by description from start_text; a
// warehouse chosen with F9 is copied into code_out (3 bytes). Under branch
// restrictions with the restriction switched on, only the warehouses the
// user may use are shown, and only those of branch (2 characters) when it
// is not blank. 1 when the clerk chose, else 0; the key in gotkey.
int st_wh_browse(char* code_out, const char* start_text, int wh_handle);
int st_wh_browse_branch(char* code_out, const char* start_text, int wh_handle, const char* branch);
// The row filter of that browse: 1 when the warehouse row is shown.
int st_wh_browse_filter(const char* row);

// Units of measure from the first 6 characters of unit_code, read into
// work_row (104 bytes); F9 copies the chosen code into unit_code (7 bytes).
// The key that ended the browse.
int st_unit_browse(void* work_row, char* unit_code);
// The same over the open stunitd.m table handle, leaving out the rows of
// the unit except (null or blank: none).
int st_unit_browse_on(int handle, void* work_row, char* unit_code, const char* except);

// Browse column routines: the description of a stock row, and the text at
// byte 72 of a stock queue row (its batch number). Each returns -1.
int st_col_description(char* out, size_t size, const char* row);
int st_col_batch_number(char* out, size_t size, const char* row);

// Erases the technical description pages of the stock key (22 characters)
// from sttech.m in directory, reading each into work_row (820 bytes) with
// lock first. Stops at the first page of another key, at the end of the
// table, or at the first page that cannot be read with lock or erased.
// The result, also left in errcode: that failure's status when there was
// one, else the status of the close (a table that does not open: its open
// status, nothing erased).
int st_tech_erase(void* work_row, const char* stock_key, const char* directory);
