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
struct rate_record;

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
// (poord_pricing_unit_costs). With the order's rate record (currency rate
// records in use; from the base currency into the order's) the base cost
// is taken back through it instead.
void poord_cost_entered(podet_row& line, const pohead_row& head, double cost, const rate_record* rate = nullptr);

// A cost per transaction unit entered in the order's currency: the
// stock-unit costs are taken back through the unit factor, then as
// poord_cost_entered.
void poord_stock_cost_from_tran(podet_row& line, const pohead_row& head, double tran_cost,
                                const rate_record* rate = nullptr);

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
// or -1 when a read or write failed (nothing changed; errcode). With
// currency rate records the old and new records (from the base currency
// into the order's) take the place of the rates where given.
int poord_lines_currency_change(const pohead_row& head, double old_rate, const rate_record* old_record = nullptr,
                                const rate_record* new_record = nullptr);

// The required date of the order changed from old_date to head's: mode 'G'
// (GLOBAL) gives every line the new date, 'M' (MATCH) only the lines whose
// date is old_date. The lines are rewritten in one transaction. The number
// of lines changed, or -1 when a write failed (nothing changed; errcode).
int poord_lines_required_date(const pohead_row& head, const char* old_date, char mode);

// ---------------------------------------------------------------- units and costs of a new or changed line

struct stock_row;
struct podet_x;

// The run's settings of the line steps, read once from the system keys.
struct po_line_settings {
    bool price_lists = false;  // POPRICING begins with 'P'
    char multi_unit = ' ';     // POMULTUNIT: 'B' "BUY", 'M' "MULTIPLE", ' ' neither
    bool own_conversions = false;  // STPRODCONV "YES": the product's own unit conversions
};
po_line_settings poord_line_settings();

// What a line's contract line gives it (with contracts in use); present
// false for a line that is not a contract line.
struct po_contract_terms {
    bool present = false;
    char unit[7] = {};
    char op = '*';
    double factor = 0;      // 0: the contract line has no conversion of its own
    double price = 0;       // per stock unit, in the order's currency
    double discount = 0;    // percent
    double percent = 0;     // the contract's uplift on every cost
    char tolerance[4][31] = {};  // receipt quantity, invoice price, quantity, value
};

// The supplier's product information of a line (posinf.m).
struct po_supplier_info {
    bool found = false;
    char supplier_code[22] = {};
    char short_description[22] = {};
    char long_description[42] = {};
    double price = 0;
    char unit[7] = {};
};

// Reads the supplier product information of the line: key supplier (8)
// and stock key (warehouse 2, product 20) for a product line, supplier and
// service code (22) for a service line. 1 when found (out filled), else 0
// with out cleared. errcode the read's status.
int poord_supplier_info_read(const pohead_row& head, const podet_row& line, po_supplier_info& out);

// Settles the units of a product or service line. A product line (stock
// given) with product_changed takes as its unit the contract line's, under
// "BUY" the stock unit, else the product's purchase unit (or stock unit,
// or STUNITDEF); its pricing unit is the stock unit. A service line takes
// service_unit as stock, line and pricing unit. The stock decimals are the
// line's own, else the product's unit's. Only under "MULTIPLE" is the unit
// looked up: a unit the unit tables do not hold ends with "missing_unit"
// and 0; another unit than the stock unit gets its conversion. Otherwise
// factor 1 and '*'. A contract line's own conversion wins. With product
// groups in use the groups A to F come from the product. multiple_form
// (may be null) is set when the multiple-unit form applies. 1 when
// settled.
int poord_line_units(podet_row& line, podet_x* ext, const stock_row* stock, const char* service_unit,
                     bool product_changed, const po_contract_terms* contract, const po_line_settings& s,
                     bool* multiple_form);

// The price lists' cost of the line (price state of the order line and
// price_lookup). With fill the line itself is priced, else a copy (the
// line's price columns stay). cost_out (may be null): the priced cost per
// stock unit in the order's currency; discount_shown (may be null): minus
// the priced discount; result_out (may be null): the lookup's result. With
// VAT-inclusive price lists the supplier's list row gives the VAT code. 0
// when the lookup could not settle the units (result -1), else 1.
int poord_price_lookup(podet_row& line, const pohead_row& head, const po_line_settings& s, const stock_row* stock,
                       bool fill, double* cost_out, int* result_out, double* discount_shown);

// The costs of a new or changed product line after its units: the
// supplier product information (info_out, may be null), then with price
// lists their cost, else the contract price, the supplier's price (under
// "BUY" times the product's buying factor when it has a buying unit), or
// the product's default purchase cost (POCOSTTYPE, STCOSTTYPE); the order
// currency cost by the rate, the transaction-unit costs; descriptions
// (the supplier's with POCOPYSI "YES"), nominal category (PONLCAT), discount
// code, VAT code from the VAT matrix (POVATCODE for a blank one with
// VAT-inclusive lists) and indicator 'G'; a contract line's discount,
// tolerances and uplift; the list costs. With the order's rate record
// (rate, may be null) the costs convert through it instead of the rate. 1
// when costed, 0 when the price lookup could not settle the units (the
// line as it was).
int poord_line_costs(podet_row& line, podet_x* ext, const pohead_row& head, const stock_row& stock,
                     const po_line_settings& s, const po_contract_terms* contract, po_supplier_info* info_out,
                     const rate_record* rate = nullptr);

// A service line ordered against a contract line: the line's unit (when it
// names one), its price per stock unit as the line's cost, its discount
// and tolerances, and the contract's uplift. Nothing without a contract
// line (contract.present false).
void poord_line_contract_service(podet_row& line, podet_x* ext, const pohead_row& head,
                                 const po_contract_terms& contract, const rate_record* rate = nullptr);
