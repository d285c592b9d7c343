// Order-input values: the decimal block and number formats of the order
// screens, the order's VAT summed line by line and the VAT of the order
// discount, a line's VAT rounded by its code's rule, the order totals kept
// in the header with their base-currency values, the transaction-code
// modes of headers and lines, the units, decimals and prices of a line,
// and the quantity and price texts of the line screen and its unit screen.
#pragma once
#include <cstdint>

struct ophead_row;
struct ophead_x;
struct opdet_row;
struct opdetl_row;
struct opheadl_row;
struct opdet_x;
struct slcust_row;
struct stock_row;
struct line_image;

// The decimals and edit formats every order-input screen uses.
struct order_decimal_formats {
    int32_t local_dp;            // LOCALDEC
    int32_t qty_dp;              // STQTYDEC
    int32_t stock_unit_dp;       // of the line product's stock unit
    int32_t line_unit_dp;        // of the line's own unit
    int32_t value_dp;            // STVALDEC
    int32_t currency_dp;         // of the order currency
    char qty_format[3][8];       // "%20.Nf": stock unit, line unit, quantity
    char value_format[8];
    char currency_format[8];
    char qty_picture[3][8];      // "N20.N"
    char value_picture[8];
    char currency_picture[8];
    char currency[4];            // order currency; blank for the local one
    char period[4];              // SLPERIOD
    char year[3];                // SLYEAR
    char currency_type[3];       // SLCURRTYPE
    char base_currency[4];       // BASECURR
    int32_t price_entry;         // a typed net price may be taken with F7
    int32_t nominal_validation;  // line nominal codes are validated
    int32_t net_price;           // set by net price entry
    int32_t currency_values;     // -1: line values use the currency decimals (OPCURECDEC)
};

// The decimals line values round to: the currency's when the block's
// value-decimals switch is set, else the value decimals.
int oi_value_decimals(const order_decimal_formats& formats);
// Rebuilds the first two quantity formats and pictures from the
// stock-unit and line-unit decimals.
void oi_line_formats(order_decimal_formats& formats);

// ---------------------------------------------------------------- VAT and totals

// The running totals one line's amounts go into.
struct oi_vat_totals {
    double net = 0;
    double gross = 0;
    double vat = 0;
    double second_vat = 0;
    double legal = 0;   // legal-paper tax differences
    double excise = 0;  // Indian excise additions
};

// Adds one line's net, gross, VAT and second VAT, each rounded to decimals,
// to totals; a back-order line ('b' type or 'B' flag) adds nothing. The
// header's status is 'C' during the line tax calculation (the line's stored
// rates are taken) and restored after. legal_* and line_x may be null.
// errcode: as the line tax calculation leaves it.
void oi_settlement_vat(ophead_row& header, opdet_row& line, double goods_total, oi_vat_totals& totals, int decimals,
                       opdetl_row* legal_line, const opheadl_row* legal_header, const opdet_x* line_x,
                       int document_mode);
// Adds the VAT of the header's order discount to *vat and rebuilds *gross
// with it; under Indian legal papers the discount's excise (at the rate of
// discount lines for the account's excise type in header_x, which may be
// null) is taxed with it. 0 without a change when OPSPLITVAT is YES (the
// discount is spread over the lines), else 1.
int oi_line_vat(const ophead_row& header, double* gross, double* vat, int decimals,
                const ophead_x* header_x = nullptr);
// The VAT rate (percent) of the order discount for the order's VAT code
// (OPDISCVAT's narrative code through the VAT matrix): 0 when OPDISCVAT is
// missing or blank, the rate found last in the run when its code is not a
// valid narrative code.
double oi_discount_vat_rate(const char* order_vat_code);
// The line's VAT (443) rounded by the rounding rule of its VAT code in the
// order currency; unchanged without a rule, and for a local-currency order
// when OPVATROUND is set.
double oi_line_vat_rounded(const opdet_row& line, order_decimal_formats& formats);
// The exchange rate of the order currency for rounding (the rate itself
// for a '/' currency, else its reciprocal); *decimals becomes the
// currency's. 0 after the pop-up "rate_missing" when there is no rate.
// Where rates go through the conversion by currency type (DA0659) the
// result is 0 and *decimals becomes the currency's when it converts.
double oi_vat_rounding_rate(const order_decimal_formats& formats, int* decimals);
// Puts the order totals (11 doubles: the first the lines total, the
// fourth the net, the fifth the gross) into header with their
// base-currency values, at the rate of its customer's currency (none when
// the customer or the rate is missing). Writes nothing.
void oi_order_totals_put(ophead_row& header, const double totals[11]);
// Writes the order totals (11 doubles: the first the lines total, the
// fourth the net, the fifth the gross) into the order's header with their
// base-currency values. 1 when the header was rewritten; 0 when it could
// not be read (also when another user holds it: not waited for) or the
// rewrite failed, errcode then the status.
int oi_store_order_totals(const char* order_number, const double totals[11]);
// Fills formats from the system keys and the currency of the header's
// customer, and then recalculates the order's totals from its lines and
// stores them in its header. 1 when the customer was found (the totals
// are then stored as far as the header could be rewritten), else 0.
int oi_decimal_formats(const ophead_row& header, order_decimal_formats& formats);
// Sets the currency decimals, format and picture of currency (blank for
// the local currency). 1 when set; 0 when the currency has no rate (after
// "rate_missing"; the block's currency is then blank; under the conversion
// by currency type nothing is shown and the currency is kept). With OPWARNCURR
// "FORBIDDEN" in order or invoice entry a missing rate ends the program.
int oi_currency_formats(order_decimal_formats& formats, const char* currency);
// The formats of an order of currency (blank for the local currency) from
// the company's decimals (LOCALDEC, STQTYDEC, STVALDEC), ledger period
// and year, currency type, base currency and OPCURECDEC, then the line
// and currency formats; oi_currency_formats' result.
int oi_order_formats_load(order_decimal_formats& formats, const char* currency);
// The fifteen VAT detail texts of a line (each 21 bytes) in the order of
// the line tax display; shown on that display when show is set. The
// legal-paper texts (the order's ICMS and ICMS discount rates, the line's
// ICMS value and discount) stay empty without their rows.
void oi_vat_detail_values(char texts[15][21], opdet_row& line, int show, int decimals, const ophead_row& header,
                          order_decimal_formats& formats, int document_mode, opdetl_row* legal_line,
                          const opheadl_row* legal_header, const opdet_x* line_x);
// The discount percent of price against list price (with DA0450 and a list
// price above 0), its text in out (21 bytes, "%" appended when percent_sign
// is set); else 0 and the first three letters of "special_price".
double oi_discount_pct(char* out, double list_price, double price, int percent_sign);

// ---------------------------------------------------------------- transaction codes

// The mode string (5 bytes): the letters of codes 1-3 from OPTRANCOA/B/C
// ('M' when missing, 'C' for a letter outside "CHDNIB") and 'Y', or 'N'
// when all three are 'M'.
void oi_tran_code_keys(char* modes);
// -1 when a code of this mode takes a default and is asked at this level
// (line set: line level), else 0.
int oi_tran_code_applies(int line_level, char mode);
// The default codes of the header (line null) or of the line, from the
// customer, the header or the initial values of the form's fields
// "tran_code1".."tran_code3".
void oi_default_tran_codes(ophead_row& header, opdet_row* line, const slcust_row& customer, const char* form,
                           const char* modes);
// Lets the clerk browse and pick the code of the current field (code 1 for
// field1, 2 for field2, else 3) into the header or line. -1 when one was
// picked, else 0.
int oi_tran_code_prompt(ophead_row* header, opdet_row* line, int field1, int field2, int current, int table_switch,
                        const char* modes);
// -1 when every applicable code is valid; else 0 with *failing the field
// of the first invalid one (after its pop-up).
int oi_check_tran_code(const ophead_row* header, const opdet_row* line, const int fields[3], int* failing,
                       int table_switch, const char* modes);

// ---------------------------------------------------------------- line units and texts

// The display texts of the line screen and its unit screen.
struct oi_line_texts {
    double discount;          // the discount shown beside the prices
    char qty1[31];
    char qty2[31];
    char prices[9][31];       // discount text, list and net column, per line unit, per price unit
    char value[31];
    char weight[31];
    char unit_qty1[31];       // the unit screen's stock-unit quantities
    char unit_qty2[31];
    char pick[31];            // back-order pick texts
    char unit_pick[31];
    char cost[31];            // the line's unit cost
    char unit_price[31];      // the unit screen's price and cost texts
    char unit_cost[31];
};

// What line entry hands the unit and text services.
struct oi_line_work {
    opdet_row* line;
    const opdet_x* line_x;    // the line's extension columns (may be null)
    order_decimal_formats* formats;
    const ophead_row* header;
    const stock_row* stock;   // the line's product (may be null)
    stock_row* product_stock; // the product work area's copy, which takes the
                              // line's stock-unit decimals (may be null)
    const char* product_key;  // warehouse and product of the stock record
    int32_t units;            // selling units in use when above 0
    int32_t price_units;      // prices are converted by price unit
    int32_t back_order;       // -1 when the allocated quantity is entered
    int32_t required_qty;     // -1 when the required quantity is entered (direct entry)
    int32_t mode;             // mode flags: 2 order entry, 0x10 order
    int32_t on_file;          // the line is already on file
    int32_t unit_differs;     // set here
    int32_t unit_screen;      // the unit screen is in use
    // What the line details show besides the line: the customer's cost
    // flag ('Y' shows the current cost instead of the prices), the
    // display-suppression switch (-1 while the line is filled without the
    // screen), the back-order pick text, and the order's parsed
    // free-quantity formula (letters and signs; null or empty: none).
    char cost_option;
    int32_t display_off;
    const char* pick_text;
    const char* free_qty_letters;
    const char* free_qty_signs;
    char stock_unit[7];       // of the line's product
    char active_form[32];
    char other_form[32];
    oi_line_texts texts;
};

// The nine prices and the VAT-inclusive flag of a line, kept around a
// price change the clerk may refuse.
struct oi_saved_prices {
    double prices[9];  // 531, 539, 547, 226, 234, 242, 676, 684, 692
    char vat_inclusive[2];
};

constexpr int OI_MODE_ORDER_ENTRY = 2;
constexpr int OI_MODE_ORDER = 0x10;

// Sets the block's stock-unit and line-unit decimals of the line, rebuilds
// the formats and sets work.unit_differs.
void oi_line_unit_decimals(oi_line_work& work);
// Settles the line's units: 1 when settled, 0 when the unit check or the
// price-unit conversion fails (errcode as they leave it). The alternative
// prices take the list price; a line on file also gets its quantities and
// price texts.
int oi_line_units(oi_line_work& work);
// Recomputes the net prices from the net price per price unit.
void oi_reprice_line(oi_line_work& work);
void oi_save_line_prices(const opdet_row& line, oi_saved_prices& saved);
void oi_restore_line_prices(opdet_row& line, const oi_saved_prices& saved);

// Converts the entered selling-unit quantities into stock units by mode.
void oi_line_qty_from_units(int mode, int back_order, int required_qty, const order_decimal_formats& formats,
                            opdet_row& line);
// The amounts per pricing unit take the selling-unit prices; the pricing
// unit becomes the line's unit.
void oi_line_keep_unit_prices(opdet_row& line);
// The first and second quantity texts (stock-unit quantities, or
// selling-unit ones with unit_screen, then also the unit screen's texts).
void oi_format_line_qtys(int unit_screen, int mode, int back_order, int required_qty,
                         const order_decimal_formats& formats, const opdet_row& line, oi_line_texts& texts);
// The unit screen's two stock-unit quantity texts.
void oi_format_unit_qtys(int mode, int back_order, int required_qty, const order_decimal_formats& formats,
                         const opdet_row& line, oi_line_texts& texts);
// The price, value and weight texts of the line; no value text for a
// bundle line.
void oi_format_line_prices(int price_mode, int unit_screen, const order_decimal_formats& formats,
                           const opdet_row& line, oi_line_texts& texts);
// Opens "mult_unit_screen" with its quantity prompt and makes it the
// work's other form. 1, or 0 when the form cannot be opened.
int oi_unit_screen_open(oi_line_work& work, const char* line_form);
// Empty the line screen's quantity, weight and pick texts; the unit
// screen's quantity and pick texts.
void oi_image_qty_texts_clear(oi_line_texts& texts);
void oi_unit_qty_texts_clear(oi_line_texts& texts);

// The five display slots of a line's quantity, price and cost texts:
// where the screen reads them, on the line form or on the unit screen.
struct oi_text_slots {
    char* qty1;
    char* qty2;
    char* price;
    char* cost;
    char* pick;
};
// Points the slots at the unit screen's texts when unit_screen is set,
// else at the line form's, and swaps the two form names (each 32 bytes)
// when the unit screen is in use, so that the first names the form the
// slots belong to.
void oi_unit_text_slots(int unit_screen, oi_line_texts& texts, oi_text_slots& slots, char* form, char* other_form);

// The texts of a loaded line from its before-values. The quantity texts
// use the line quantity format, the unit screen's the stock-unit one; the
// prices and costs the value format; the value the currency format.
// Quantities, weight and, with unit_screen, the unit screen's quantities
// (the selling-unit quantities then stand on the line form).
void oi_image_qty_texts_fill(const line_image& image, const order_decimal_formats& formats, int unit_screen,
                             oi_line_texts& texts);
// The unit screen's two stock-unit quantity texts.
void oi_unit_qty_texts_fill(const line_image& image, const order_decimal_formats& formats, oi_line_texts& texts);
// List price, price and value texts (the value blank for a bundle line);
// with unit_screen also the unit screen's price text.
void oi_image_price_texts_clear(oi_line_texts& texts);
void oi_image_price_texts_fill(const line_image& image, const order_decimal_formats& formats, int unit_screen,
                               oi_line_texts& texts);
// The unit cost text; with unit_screen also the unit screen's cost text.
void oi_image_cost_texts_clear(oi_line_texts& texts);
void oi_image_cost_texts_fill(const line_image& image, const order_decimal_formats& formats, int unit_screen,
                              oi_line_texts& texts);
// The unit screen's price text: the selling-unit list price.
void oi_unit_price_texts_clear(oi_line_texts& texts);
void oi_unit_price_texts_fill(const line_image& image, const order_decimal_formats& formats, oi_line_texts& texts);
// The unit screen's cost text: the selling-unit price.
void oi_unit_cost_text_clear(oi_line_texts& texts);
void oi_unit_cost_text_fill(const line_image& image, const order_decimal_formats& formats, oi_line_texts& texts);

// ---------------------------------------------------------------- alternative currency

