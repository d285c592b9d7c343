// Price lists and discounts of sales and purchase lines: the list price of
// a product from the price lists (standing and dated, general and per
// account), the discount from quantity- and value-break rows, and the net
// price, stated per price unit, per line unit and per base (stock) unit.
//
// Sales lines use oplist.m and opdscnt.m, purchase lines polist.m and
// podscnt.m. A caller fills a price_state with its line's values and with
// pointers to the line fields the lookup writes, and calls price_lookup.
// Discounts read from the discount rows are negative (a 10 % discount is
// -10) and added to the list price.
#pragma once
#include <functional>
#include <string>

struct stock_row;

// Results of price_lookup.
constexpr int PRICE_NONE = 0;         // no price row was found
constexpr int PRICE_FROM_LIST = 2;    // the price lists gave the price
constexpr int PRICE_AMENDMENT = 4;    // the amendment search gave it (any discount dropped)
constexpr int PRICE_NO_UNITS = -1;    // a unit conversion could not be settled

// Break flags (which quantity measures the breaks).
constexpr int BREAK_ORIGINAL = 1;  // the original quantity was chosen
constexpr int BREAK_VALUE = 2;     // the line value
constexpr int BREAK_BASE = 4;      // the quantity in the base unit
constexpr int BREAK_LINE = 8;      // the quantity in the line (or discount) unit

struct price_state {
    double qty_base = 0;       // current quantity in the base unit
    double qty = 0;            // current quantity in the line unit
    double orig_qty = 0;       // original quantity of an amended line; < 0: used without asking
    double orig_qty_base = 0;
    int price_date = 0;        // day number
    int list_handle = -1;      // open price list table
    int disc_handle = -1;      // open discount table
    int is_purchase = 0;
    const char* alt_list_code = "";  // second list of the amendment search
    int price_decs = 2;
    int qty_decs = 2;
    int account_only = 0;      // only the account's rows of the main list
    int convert_units = 0;
    int keep_price_unit = 0;   // leave the results per price unit
    char list_code[4] = {};
    char account_disc_code[5] = {};
    char account_code[9] = {};
    char check_product[21] = {};
    char* price_flag = nullptr;   // ' ' list, percentage or special price; 'Y' value discount; 'M' by hand
    char* vat_code = nullptr;     // the line's VAT code (2 bytes)
    char product[21] = {};
    char prod_disc_code[9] = {};
    char base_unit[7] = {};
    char line_unit[7] = {};
    char* price_unit = nullptr;   // 7 bytes, in and out
    char line_op[2] = "*";        // line unit to base unit
    double line_factor = 1;
    char* price_op = nullptr;     // price unit to line unit (2 bytes, out)
    double* price_factor = nullptr;
    double* net_price = nullptr;  // per price unit; also an input
    double* list_price = nullptr;
    double* discount = nullptr;
    double* net_price_line = nullptr;
    double* list_price_line = nullptr;
    double* discount_line = nullptr;
    double* net_price_base = nullptr;
    double* list_price_base = nullptr;
    double* discount_base = nullptr;  // also an input: the line's current discount
    int search_lists = 1;
    char line_type = 'P';         // 'P': a stock product whose stock record is given
    const stock_row* stock_record = nullptr;
    int qty_choice = 0;           // preset answer to the quantity choice (0 ask, 7 original)
    int warn_vat_change = 0;
    int amending = 0;             // 1 when an existing line is re-priced
    char* excise_code = nullptr;  // 2 bytes, or null
    int price_kept = 0;           // the original quantity was chosen: the line keeps its price
    // A document in another currency than the base: its currency, and how
    // a price of a list kept in the base currency is stated in it. Unset,
    // every list price is taken as the row holds it.
    char document_currency[4] = {};
    std::function<double(double)> from_base_currency;
};

// Looks up the line's list price, discount and net price and writes them
// through the state (see the rules of the price lists): PRICE_NONE,
// PRICE_FROM_LIST, PRICE_AMENDMENT or PRICE_NO_UNITS.
int price_lookup(price_state& state);

// The standing row (blank sequence) of a list, product and account (blank
// for the general price) into row (120 bytes; extension, when given and
// the row carries one, its 2 bytes). -1 when found, else 0.
int price_list_read(int is_purchase, const char* list, const char* product, const char* account, void* row,
                    int handle, char* extension);
// The currency of a list (its header row, blank product) into currency:
// the base currency (BASECURR) where the row names none or the list has no
// header row (as the general list). -1 when the header row was found.
int price_list_currency(int is_purchase, const char* list, const char* account, int handle, std::string* currency);
// The first dated row of the list, product and account valid on the day.
// -1 when found, else 0.
int price_list_dated(int is_purchase, const char* list, const char* product, const char* account, void* row,
                     int handle, int date, char* extension);
// The discount row of an account group, product discount code and list
// (blank parts are blank) into row (165 bytes). -1 when found.
int price_disc_read(const char* group, const char* product_code, const char* list, int handle, void* row);
// -1 when the product has a general standing price on the sales list.
int price_on_oplist(const char* list, const char* product);
// The quantity that measures the breaks (the current or, by the clerk's
// choice, the original one), its base quantity in *base_qty and its break
// flags (BREAK_ORIGINAL or 0) in *flags.
double price_break_qty(price_state& state, double* base_qty, int* flags);
// Applies one discount row of type 1, 2, 3 or 5 to the state's line:
// *discount_out and *price_out (per price unit) as the row's breaks give
// them; the conversion from the discount unit to the line unit in
// *factor_out and operator_out (2 bytes); the break flags in *flags.
// current_discount: the line's discount when the original quantity was
// chosen. 0 when a unit conversion could not be settled, else -1.
int price_disc_breaks(price_state& state, const void* row, double* discount_out, double* price_out,
                      double* factor_out, char* operator_out, int* flags, double current_discount);

// The values per line unit and per base unit of the values per price unit
// (list, net, discount): through the price conversion, then the line
// conversion. A discount follows the units only as a value discount
// (flag 'Y') that leaves a net price of its own.
struct price_values {
    double list = 0, net = 0, discount = 0;
};
void price_restate(const char* price_unit, const char* base_unit, const price_values& per_price, int price_decs,
                   double line_factor, const char* line_op, double price_factor, const char* price_op, char flag,
                   price_values& per_line, price_values& per_base);
