// The amounts of an order being entered, looked at in its alternative
// currency: F14 on the line screen shows the order totals and the values
// and costs of the lines on the page converted, F14 on the line details
// the current line's prices, discount, cost, VAT and gross. Nothing stored
// changes; the shared rate record is borrowed for the display and given
// back. Also the conversion of an order-currency amount to the base
// currency, and the keeper of the line's last tax texts.
#pragma once
#include <cstddef>

struct order_entry_context;
struct opdet_row;

// The figures of the order that order-input values keep: its totals and
// the customer balances saved at the credit check, and the switches of
// its number formats.
struct alt_order_figures {
    double value_total = 0;
    double gross_total = 0;
    double cost_total = 0;
    double outstanding_balance = 0;
    double sl_balance = 0;
    int show_discount = 0;          // the order context shows the order discount
    int value_decimals_switch = 0;  // amounts round to the currency's decimals
    int cost_option = 0;            // DA0432's cost option: values are costs
};
// Fills the figures of the order in context; 0 when it could, -1 when not.
using opdet_order_figures_fn = int (*)(const order_entry_context* context, alt_order_figures* figures);
// Registers the source of the figures; null takes it away (F14 on the line
// screen then says "alt_curr_not_avail" and opens nothing; the line
// details and the base-currency conversion take the switches as off).
void opdet_set_order_figures(opdet_order_figures_fn fn);

// The texts of the current line that the line details show.
struct alt_line_texts {
    opdet_row* line = nullptr;  // a special price sets its discount percent
    const char* list_price = nullptr;
    const char* price = nullptr;
    const char* value = nullptr;
    const char* discount = nullptr;
    const char* cost = nullptr;
    const char* pricing_unit = nullptr;
};

// The alternative currency of the order (4 bytes out): the customer's,
// else the first three characters of SLALTCURR; sets up the rate from the
// order (or base) currency to it in the shared rate record. 0 when set
// up; -1 after a pop-up ("alt_curr_not_avail" for none or an unknown one,
// the currency service's own for a missing rate).
int opdet_alt_currency_rate(const order_entry_context* context, char* currency);

// F14 on the line screen: shows the totals (form "main") and the values
// and costs of the lines of the page (form "line_details", rows 1 to
// context->rows) converted, waits for a key and puts everything back in
// the order currency; the shared rate record is restored on every way
// out. page counts from 1.
void opdet_alt_currency_totals(const order_entry_context* context, int page);

// F14 on the line details: the line's figures converted on the form
// "price_alt_curr"; waits for a key; the rate record is restored. For a
// special price the line's discount becomes the percent of the price
// below the list price; a line that earns free quantities shows
// "free_quantity" as its discount.
void opdet_alt_currency_line(const order_entry_context* context, const alt_line_texts& line);

// The keeper of the line's last tax texts: operation 2 stores the VAT
// indicator, VAT and gross texts (each cut to 27 characters), operation 1
// clears nothing and stores nothing (the texts are fetched with
// opdet_saved_line_fetch). Its shape is that of the tax-details screen's
// hook, so that it can be registered there.
void opdet_saved_line_state(int operation, const char* indicator, const char* vat, const char* gross);
// The stored texts (28 bytes each, empty when none is stored); true when
// VAT texts are held.
bool opdet_saved_line_fetch(char* indicator, char* vat, char* gross);

// The amount converted from the order's currency to the base currency: an
// order without currency keeps it; under DA0659 through the reverse of the
// order's rate record; else by the order's rate and operator (a rate of 0
// counts as 1), rounded to the currency or value decimals.
double opdet_to_base_currency(double amount, const order_entry_context* context);
