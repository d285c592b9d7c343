// What the price steps and the line checks share: the order's number
// formats as line entry holds them, the unit and text work of the current
// line, the name of the details form of the pass, and the price texts of
// the line.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct order_decimal_formats;
struct oi_line_work;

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
