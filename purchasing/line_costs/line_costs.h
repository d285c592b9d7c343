// Units, costs and prices of purchase order lines, and the order's
// currency. A line holds its quantities in the product's stock unit and in
// its own (transaction) unit, related by its unit factor and operator ('*'
// multiplies a transaction quantity into stock units, '/' divides; a factor
// of 0 counts as 1 with '*'); its costs per stock unit and per transaction
// unit in the base currency and in the order's currency, related by the
// order's rate (the order-currency cost is the base cost times the rate,
// a rate of 0 counting as 1).
#pragma once

struct podet_row;
struct pohead_row;

// ---------------------------------------------------------------- new lines

// Clears line for a new line of the order: the order's required date and
// transaction codes, the line form's initial level of detail and goods
// received note flag, invoiced by quantity and new in this run 'Y', units
// with operator '*' and factor 1 (pricing unit blank), cost per unit 1,
// every quantity, cost and value 0. The line key is left to the caller.
void poord_line_init(podet_row& line, const pohead_row& head);

// ---------------------------------------------------------------- units

// tran_qty in stock units by the line's unit factor and operator, rounded
// to the line's stock unit decimals (stock_unit_dp; STQTYDEC when blank).
double poord_stock_qty_from_tran(const podet_row& line, double tran_qty);

// Sets the stock quantities of the line (qty_ordered, orig_qty) from its
// transaction quantities (tran_order_qty, tran_orig_orderq).
void poord_line_quantities(podet_row& line);

// ---------------------------------------------------------------- costs

// The decimals of the line costs of the order: the order currency's when
// POCURECDEC is "YES" (LOCALDEC for the base currency), else STVALDEC.
int poord_cost_decimals(const pohead_row& head);

// A cost per stock unit entered in the order's currency: foreign_exp_cost
// is cost, local_expect_cost that divided by the order's rate, both
// rounded to the cost decimals; then the transaction-unit costs follow
// (poord_pricing_unit_costs).
void poord_cost_entered(podet_row& line, const pohead_row& head, double cost);

// A cost per transaction unit entered in the order's currency: the
// stock-unit costs are taken back through the unit factor, then as
// poord_cost_entered.
void poord_stock_cost_from_tran(podet_row& line, const pohead_row& head, double tran_cost);

// Unless POSTERN is "YES": the transaction-unit costs and list cost from
// the stock-unit ones by the unit factor (equal with a factor of 0 or 1),
// the discount converted along when the line has a cost that differs from
// its list cost and the discount kind is 'Y'; the pricing unit becomes the
// line unit with the list and net prices per pricing unit.
void poord_pricing_unit_costs(podet_row& line);

// ---------------------------------------------------------------- the order's currency

// What poord_supplier_currency settled.
struct po_currency_result {
    bool changed = false;  // an amended order's currency changed: convert its lines
    int decimals = 0;      // value decimals of the order
    int field = 0;         // the field to go back to on failure (3), else 0
};

// Gives the order the supplier's currency (supplier_currency, blank for
// none) and today's rate for the order's company: no currency: base
// currency, rate 1, LOCALDEC; else the table rate (0 counts as 1), kept
// with operator '/', else inverted (6 decimals unless EXCHROUND is "NO");
// the currency's decimals (STVALDEC with POSTVALDEC "YES"). changed is set
// for an amended order whose currency differs from the supplier's. 1 when
// settled; 0 after "rate_missing" (field 3, the order's currency and rate
// left cleared to the base currency).
int poord_supplier_currency(pohead_row& head, const char* supplier_currency, bool amended, po_currency_result& out);

// Converts every line of the order from old_rate into the order's rate
// (head.exchange_rate; either 0 counts as 1): the list costs per stock,
// transaction and pricing unit back to the base currency at the old rate
// and into the order's currency at the new; the order-currency costs the
// base costs converted; the net price per pricing unit the transaction
// cost. Every line is rewritten, in one transaction. The number of lines,
// or -1 when a read or write failed (nothing changed; errcode).
int poord_lines_currency_change(const pohead_row& head, double old_rate);

// The required date of the order changed from old_date to head's: mode 'G'
// (GLOBAL) gives every line the new date, 'M' (MATCH) only the lines whose
// date is old_date. The lines are rewritten in one transaction. The number
// of lines changed, or -1 when a write failed (nothing changed; errcode).
int poord_lines_required_date(const pohead_row& head, const char* old_date, char mode);
