// Prices typed by the clerk and prices shown for a line: the check of a
// typed list price and discount (a value, a percentage, a special price or
// free of charge), the checks of price list codes, the discount texts and
// price columns of screens and documents, and the default purchase cost.
#pragma once
#include <cstddef>

struct stock_row;

// What price_validate works on: the typed texts and the line's price
// fields (per price unit, per line unit, per base unit), named by the
// caller.
struct price_entry_block {
    const char* list_price_text = "";
    char* discount_text = nullptr;     // trimmed on the left and upper-cased in place
    size_t discount_text_size = 0;
    double* percentage = nullptr;      // out: the percentage typed
    double* discount = nullptr;
    double* discount_line = nullptr;
    double* discount_base = nullptr;
    double* list_price = nullptr;
    double* list_price_line = nullptr;
    double* list_price_base = nullptr;
    double* net_price = nullptr;
    double* net_price_line = nullptr;
    double* net_price_base = nullptr;
    double* further[3] = {};           // cleared for a free-of-charge line (may be null)
    char* price_flag = nullptr;        // the line's price indicator
    int price_decs = 2;
    int convert_units = 0;             // the line has a price unit of its own
    int restate = 0;                   // restate through the price and line conversions
    int field_to_reenter = 0;          // out: 2 when the discount must be entered again
    double price_factor = 1;
    char price_op[2] = "*";
    double line_factor = 1;
    char line_op[2] = "*";
    const char* base_unit = "";
    const char* price_unit = "";
};

// Checks and takes the typed list price and discount: 1 when accepted, 0
// after a pop-up ("list_price_invalid", "disc_invalid_format",
// "discount_invalid", "disc_greater_price"), the block's field to re-enter
// then being 2 for a discount fault.
int price_validate(price_entry_block& block);

// -1 when the price list's header row exists, or when the list is blank
// and not mandatory; else 0 after "list_not_on_file" or "mandatory_list"
// (when show is set).
int price_list_check(int handle, int is_purchase, const char* list, const char* account, int mandatory, int show);
// -1 when the product has a dated price valid on the date (a date text) or
// a standing price on the list; else 0 after "not_on_list".
int price_on_list_check(int is_purchase, const char* list, const char* product, const char* account, int handle,
                        const char* date);

// The discount texts and price columns of a line (each output 21 bytes):
// text, list_col and net_col; the alternative text and columns (with
// per_line_unit); text2, list_col2 and net_col2 (with per_price_unit).
// percentage is positive; format is the numeric format of the columns
// (one double conversion, such as "%10.2f").
void price_disc_text(char* text, char* list_col, char* net_col, char* alt_text, char* alt_list_col, char* alt_net_col,
                     char* text2, char* list_col2, char* net_col2, double percentage, double net_price,
                     double list_price, double net_price_line, double list_price_line, double net_price_base,
                     double list_price_base, char indicator, const char* format, int per_price_unit,
                     int per_line_unit);
// The alternative text and columns: the text, or the difference of list
// and net per base unit for a line discounted by value.
void price_disc_text_alt(char* alt_text, char* alt_list_col, char* alt_net_col, double percentage,
                         double net_price_base, double list_price_base, char indicator, const char* format,
                         const char* text);

// The default purchase cost of a product by cost type: 'C' or 'L' the last
// cost, 'S' the standard cost, any other the average cost when not 0, else
// as the fallback type says.
void po_default_cost(char cost_type, char fallback, double* cost_out, const stock_row* stock);
