// What the price steps and the line checks share: the order's number
// formats as line entry holds them, the unit and text work of the current
// line, the name of the details form of the pass, and the price texts of
// the line.
#pragma once
#include <functional>

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct order_decimal_formats;
struct oi_line_work;
struct rate_record;

// The number formats of the order: the context's, or (when the caller
// built none) the order's own, made once per order.
order_decimal_formats& lp_formats(order_entry_context& context);

// The unit and text work of the current line (units, price units, the
// product held, the unit screen).
oi_line_work lp_line_work(order_entry_context& context, line_entry_work& work, product_work& product);

// The details form of the pass: "details_2" for a line added during pick
// confirmation, else "details".
const char* lp_details_form(const order_entry_context& context, const line_entry_work& work);

// Formats the discount, list price and net price texts of the line (and
// the discount shown, from the line's discount) into the work area.
void lp_format_prices(order_entry_context& context, line_entry_work& work, product_work& product);

// Puts the current line with its texts on the details form of the pass
// (nothing for a line filled without the screen).
void lp_show_details(order_entry_context& context, line_entry_work& work, product_work& product);

// The surcharge of an excise code (its figure, and its kind in lower
// case: 'y' a percentage of the net price, else an amount). false, with
// 0 and a blank kind, for a blank code or one that cannot be read.
bool lp_excise_surcharge(const char* excise_code, double* surcharge, char* kind);

// The decimals line prices are typed and rounded with.
int lp_value_decimals(order_entry_context& context);

// Lines filled without the screen put nothing on the forms.
bool lp_generated(const line_entry_work& work);

// Sets the legal-paper quantity basis that the line's tax is reckoned on,
// in the order's legal-paper row (which the tax routines read) and in the
// line's: type is lp_type_order, lp_type_quote or lp_type_invoice.
void lp_qty_basis(order_entry_context& context, line_entry_work& work, int (*type)(int));

// India legal papers: the amount per stock unit the line's assessed value
// is reckoned from: the assessable value a surcharge gave the line, else
// its price per stock unit.
double lp_assessable_unit(const line_entry_work& work);

// Under conversion through rate records: the order's rate record set up
// from the order currency into the base currency, for the sales ledger's
// currency type, year and period of the order's number formats (the system
// keys without them) and today, so that curr_apply_rate gives base amounts
// and curr_apply_rate_inverse order-currency amounts. The shared last rate
// record is left as it was found. false for an order in the local currency
// and when no rate is found (the currency service's pop-up with popup set,
// else its run-log line); record then holds what the service left, which
// converts nothing.
bool opdet_order_rate(const order_entry_context& context, rate_record* record, int popup);

// How an amount of the base currency is stated in the order's currency,
// rounded to value_dp (through the reverse of the order's rate record
// under conversion through rate records, at the currency's decimals);
// empty for an order in the local currency.
std::function<double(double)> lp_order_currency_converter(order_entry_context& context, int value_dp);
