// The master-data pick lists that the programs share: stock records (by
// warehouse and product, by alpha key, with the long description, products
// only), warehouses, sales and purchase services, standard comments,
// customers, suppliers, general addresses and VAT rates. Each runs the
// screen runtime's browse with its own titles and columns, under its own
// application context (the caller's is restored), and leaves the chosen row
// in the record buffer. Results: the -1/0 browses answer -1 when F9 ended
// the browse, else 0; the 1/0 browses answer 1 and 0.
//
// Under branch restrictions (DA0744) the stock and warehouse browses first
// check that the user has a branch (else "no_branches" and 0), show only
// the rows of allowed warehouses (and of the preset branch when one is
// given) and, while the restriction switch is on, a column with the branch.
#pragma once
#include <cstddef>

struct ophead_row;

// Stock records by warehouse and product (stock.m, index 1). row: 1734 bytes.
int stock_browse(void* ignored, void* row);
// Stock records by alpha key (index 3); the _in form hides warehouses
// outside the preset branch (2 characters, blank for none).
int stock_alpha_browse(void* ignored, void* row, void* ignored2);
int stock_alpha_browse_in(void* ignored, void* row, void* ignored2, const char* preset_branch);
// By warehouse and product with the long description.
int stock_browse_longdesc(void* row, void* ignored);
// By alpha key with the long description; with filter set and DA0432 the
// rows are filtered by the user's access.
int stock_alpha_browse_longdesc(void* row, int filter);
// One row per product (index 2) from the product in code (20 + NUL).
// Without a selection the chosen product is copied back into code; a
// selection above 0 lets the user mark that many rows (brselkey).
int product_browse(char* code, int selection);
int product_browse_in(char* code, int selection, const char* preset_branch);
// What the stock-by-warehouse browse takes of the caller's order for its
// price column: the order header (no header: no prices), whether its lines
// are in selling units, its decimals, the day number the prices are for
// and how the priced account is chosen (see price_state_sales_line).
struct stock_wh_order {
    const ophead_row* header = nullptr;
    int units = 0;  // above 0: the selling unit of the product
    int price_decimals = 2;
    int qty_decimals = 0;
    int order_date = 0;
    char price_key_type = ' ';
};
// The stock of the product of stock_row (1734 bytes) in every warehouse
// (index 2): the warehouse, its branch under branch restrictions, its
// description, the free stock, the unit, the selling price for a copy of
// the caller's order line (899 bytes) and the standard cost; the title
// holds the product and its free stock in all warehouses shown. 1 when F9
// chose a row (left in stock_row), else 0; 0 at once for a user without a
// branch under branch restrictions.
int stock_wh_browse(void* stock_row, const stock_wh_order* order, const void* order_line);
// Warehouses of the given stkwh.m handle. row: 669 bytes.
int wh_browse(int handle, void* row);
int wh_browse_in(int handle, void* row, const char* preset_branch);
// Services of the given service table (rows of 204).
int service_browse(int handle, void* row);
// Purchase (poserv.m) and sales (opserv.m) services from the code in code
// (21 + NUL); without a selection the chosen service is copied back.
int service_browse_select(char* code, int selection);
int op_service_browse_select(char* code, int selection);
// Standard comments of the given table (rows of 292).
int comment_browse(int handle, void* row);
// Customers (rows of 1302) by code or alpha: the sequence comes from the
// system key SLCUSTBROW under DA0389, else from the argument (1 alpha, 0 a
// choice, other code); "a/" and "c/" in front of the code choose it too.
// With open set, slcust.m of company is used instead of the handle. code
// holds at least 12 bytes; F8 changes the sequence where offered. 1 when F9 ended the browse (the code copied back
// unless a selection was given), else 0.
int cust_browse(int handle, char* code, const char* title, int sequence, int mode, const char* company, int open,
                int ec, int selection, void* record);
// Suppliers (rows of 919), as cust_browse with up to seven sequences; the
// code is copied back on F9 also with a selection. record may be null for
// a caller that wants only the code (also for cust_browse).
int supp_browse_in(int handle, char* code, const char* title, int sequence, int mode, const char* company, int open,
                   int ec, void* record, int selection);
int browse_generic(int handle, char* code, const char* title, int sequence, int mode, const char* company, int open,
                   int ec, void* record);
// General addresses (ceaddr.m) from the code in code (11 bytes); the
// chosen code is copied back.
int gen_addr_browse(char* code);
// VAT codes of the given handle (rows of 258): type filter "I" or "O"
// shows only that type, zero filter "Z" only rates of 0. Under DA0370 a
// code shows only when its extension row in cevatg.m exists and, when
// retention names up to two retention types, holds one of them.
int vat_rate_browse(int handle, void* row, const char* type_filter, const char* zero_filter, const char* retention);

// The address column texts: the lines (4 for customers, 5 for suppliers and
// general addresses) joined by ";", empty lines skipped, at most 60
// characters. Each returns -1.
int cust_addr_text(char* out, size_t size, const char* row);
int supp_addr_text(char* out, size_t size, const char* row);
int gen_addr_text(char* out, size_t size, const char* row);
