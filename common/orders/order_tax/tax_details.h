// Small services around a line's tax for the document runs and line entry:
// the document's table of tax rates, the value of an order's lines, the net
// and gross forms of a line's amounts and prices, the line's tax-details
// form, the check of the default VAT code and the wholesale tax of a line.
#pragma once
#include <cstddef>

struct opdet_row;
struct opdet_x;
struct ophead_row;
struct line_vat_rates;

// One slot of a document's tax-rate table.
#pragma pack(push, 1)
struct tax_rate_slot {
    char code[4];             // 3 characters; '}' first marks a free slot
    double rate;              // set when the slot is taken
    double taxable;           // summed
    double tax;               // summed
    double taxable_plus_tax;  // summed with DA0464 only
    double second_base;       // summed
    char unused[8];
};
#pragma pack(pop)
static_assert(sizeof(tax_rate_slot) == 52);
static_assert(offsetof(tax_rate_slot, rate) == 4 && offsetof(tax_rate_slot, taxable) == 12 &&
              offsetof(tax_rate_slot, tax) == 20 && offsetof(tax_rate_slot, taxable_plus_tax) == 28 &&
              offsetof(tax_rate_slot, second_base) == 36);
constexpr int TAX_RATE_SLOTS = 10;

// Clears the ten slots of table and marks each free.
void tax_table_clear(tax_rate_slot* table);
// Adds one line's tax into the table (TAX_RATE_SLOTS slots): into the slot
// of code, else the first free slot (taking code and rate), else, with all
// ten slots taken by other codes, into the first slot. Nothing is written
// beyond the table.
void tax_accumulate(const char* code, double rate, double taxable, double tax, tax_rate_slot* table,
                    double second_base);

// The value of the order's lines on the open opdet.m handle: the sum of
// the values (250) of lines that are not comments ('C') and have a
// despatched quantity (218) other than 0; bundle lines count 0. Also kept
// for order_lines_total. errcode: the status of the last read.
double order_lines_value(const char* order, int handle);
// The total the last order_lines_value gave.
double order_lines_total();

// The net and gross forms of an amount of the line: for a VAT-inclusive
// line ('Y') net = amount - tax and gross = amount, else net = amount and
// gross = amount + tax, the tax being the Australian tax of one unit of
// the line (DA0418, for prices; header: the order's header copy), the
// line's stored VAT and second VAT (DA0263), else line_vat_amount of the
// amount. rates, where given, keeps the line's VAT rates between calls for
// amounts of the same line (line_vat_amount_kept).
void line_net_gross(double amount, opdet_row* line, const ophead_row* header, int decimals, double* net,
                    double* gross, const opdet_x* line_x, line_vat_rates* rates = nullptr);

// Texts of a line's prices, each TAX_PRICE_TEXT bytes.
constexpr int TAX_PRICE_TEXT = 21;
// Writes the net and gross texts of the line's prices with the numeric
// format (a "%20.2f" style format with one double). third (4 texts): net
// and gross of 676, then of 684. With a unit factor (467) of 0 or 1, first
// gets net and gross of 226 and 234 when show is set (else blanks) and
// second the same four; with another factor first gets those of 226/234 and
// second those of 531 and 539. A format that does not take one double
// writes blank texts.
void line_price_texts(char (*first)[TAX_PRICE_TEXT], char (*second)[TAX_PRICE_TEXT], char (*third)[TAX_PRICE_TEXT],
                      int decimals, const char* format, opdet_row* line, const ophead_row* header,
                      const opdet_x* line_x, int show);

// The fifteen texts of the tax-details form.
struct line_tax_texts {
    const char* vat_indicator;
    const char* vat;
    const char* gross;
    const char* vat_rate;
    const char* second_vat;
    const char* second_rate;
    const char* icms_tax_rate;
    const char* icms_disc_rate;
    const char* icms_tax_amount;
    const char* icms_disc_amount;
    const char* excise_rate;
    const char* excise_amount;
    const char* excise_included;
    const char* assessable_value;
    const char* second_goods_value;
};
// Shows the texts on the line's tax-details form ("svat_details" with a
// supplementary VAT, "vat_details" otherwise, of the application
// op/tax_details; the caller's application is restored). The excise texts
// show only under Indian legal paper. With DA0659 the VAT indicator, VAT
// and gross texts are handed to line entry's keeper of the last tax texts.
// A null text shows blank.
void line_tax_show(const line_tax_texts& texts);

// Line entry's keeper of the last tax texts: operation 2 stores, 1 fetches.
using opdet_saved_line_state_fn = void (*)(int operation, const char* indicator, const char* vat, const char* gross);
// Registers the keeper; null takes it away (the texts are then not kept).
void tax_set_saved_line_state(opdet_saved_line_state_fn fn);

// Checks the default VAT code (the first 3 characters of OPVATCODE) as a
// default code, for the sales ledger under DA0370. Non-zero when valid.
int vat_default_code_check();

// The wholesale tax of a line (DA0418 only, else 0): rate 0 for the codes
// "E" and "Q", else the code's rate or fallback_rate when the code is not
// on file; unit_price x quantity x rate / 100 for a wholesale order ('W' at
// 334) with a line value, else the line value x rate / 100; rounded.
double wholesale_tax_amount(double quantity, const opdet_row* line, const ophead_row* header, double fallback_rate,
                            int decimals, double unit_price);
