// Conversions between the units of measure of one stock record (stunitp.m):
// a factor, an operator ('*', '/' or 'R') and two break values. Every
// conversion is held twice, once in each direction; the reverse row has
// the units exchanged, the same factor, '*' and '/' swapped ('R' stays)
// and the breaks exchanged. The two rows change together.
#pragma once

constexpr int UCONV_ROW = 62;  // a conversion row

// The four tables of the maintenance, opened by path in the directory of
// STFILESDD: stunitp.m twice (a conversion and its reverse), the units and
// the stock records.
struct uconv_tables {
    int conv = -1;
    int reverse = -1;
    int units = -1;
    int stock = -1;
};

// The maintenance of the conversions from one unit (its first 6
// characters): choose a product, then a to-unit, then edit the conversion
// and its reverse, until the clerk leaves with F1. The caller's
// application context is kept. Returns the status of the last close of
// its tables; when they cannot be opened, the pop-up "uconv_open_failed"
// and the failing status.
int uconv_maint(const char* from_unit);

// Erases every conversion of the stock key (its first 22 characters), in
// both directions. A row another user holds is waited for, a second
// between tries; a run without a user gives up on it after about a minute
// (a run-log line) and goes on with the next. The result, also in errcode:
// the status of the first row that stayed (given up, or an erase that
// failed), else the status of the close; a table that does not open gives
// its open status and nothing is erased.
int uconv_delete_product(const char* stock_key);

// Erases every conversion from the unit and each one's reverse, after the
// clerk confirmed with F5 (pop-up "conf_kill_prod_convs"). First every row
// and its reverse are locked; a row another user holds, or a reverse held
// or missing, shows "unit_conv_locked" (the from-unit, or the to-unit for a
// reverse) and nothing is erased. 0 when erased or when there was nothing
// from the unit; -1 when the clerk declined (F1) or a row stood in the way
// (or an erase failed: then nothing of it is kept, after "write_failed").
int uconv_delete_unit(const char* unit);

// Prints the section "conv_details" of the current print form once for
// every conversion from the unit in the open stunitp.m table handle, with
// the fields "to_unit", "alt_grp", "factor", "from_to_to_break",
// "to_to_from_break", "operator" and "stock_code". -1 when at least one row
// was printed, else 0.
int uconv_print_unit(int handle, const char* unit);

// -1 when the stock record of the first 22 characters of key exists in the
// tables' stock.m, else 0.
int uconv_product_exists(const uconv_tables& tables, const char* key);
