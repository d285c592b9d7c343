// The costs of a requisition line, held in local currency and in the
// requisition's currency, per purchase unit and per stock unit, before and
// after discount: how each is derived from the others, how a discount is
// applied, which cost of a stock record a requisition takes, how a
// price-per code scales the costs shown, and the pass that recosts every
// line of a requisition.
//
// Discount types: "V" value off per unit, "%" percentage, "S" special
// price, "0" free of charge; anything else is no discount.
#pragma once

struct poreq_row;
struct poreq_x;
struct poreqd_row;
struct stock_row;

// The amount after the discount of the type.
double poreq_discount_apply(double amount, double discount, const char* type);

// The net cost per purchase unit: as poreq_discount_apply on cost, and for
// "S" the net cost per stock unit converted to the purchase unit.
double poreq_special_net(double cost, double net_stock_cost, double discount, const char* type, double factor,
                         const char* op);

// The multiplier of a price-per code: its value when POPERCODE is 'Y' and
// the code holds no letter and a value above 0, else 1.
int poreq_price_per(const char* code);

// The cost a requisition takes from a stock record by POCOSTTYPE ('E' with
// no third cost: by STCOSTTYPE): 'C' or 'L' the second, 'S' the first, any
// other letter the third.
double poreq_stock_cost(const stock_row& stock);

// Settles the line's purchase unit, its conversion to the stock unit and
// its quantity decimals; flag set shows "missing_unit". 1 for comment lines
// and no line; 0 when the unit is missing or cannot be converted.
int poreq_line_units(const char* unit_code, poreqd_row* line, int flag);

// Derives the dependent costs of the line: from local (direction non-zero)
// or from foreign (0) costs, at the rate (with DA0659 through the rate
// record last set up) and the currency decimals.
void poreq_line_recost(poreqd_row& line, double rate, int currency_decimals, int direction);

// Under DA0659 sets up the rate record of the requisition's currency (its
// kept rates, on the day it was made) that the costing converts through;
// without it nothing.
void poreq_rates_setup(const poreq_row& header, const poreq_x& header_ext);
// The same on the day given (a day number; 1 when not above 0), for a line
// costed at its own date.
void poreq_rates_setup_on(const poreq_row& header, const poreq_x& header_ext, long day);

// A foreign amount in local currency: through the rate record set up above
// under DA0659, else divided by the rate.
double poreq_local_of(double foreign, double rate);

// net_unit_cost x quantity, unrounded.
double poreq_line_value(const poreqd_row& line);

// Recosts every line of the requisition in the direction given (comment
// lines aside), saves each with the header and enters its coding again for
// its new value. Handles of 0 are opened here by path. 1 when every line
// was saved, 0 when one could not be.
int poreq_lines_recost_all(int lines_handle, int head_handle, poreq_row& header, poreq_x& header_ext,
                           int direction);

// The discount as shown per stock unit and per purchase unit (20
// characters and NUL each).
void poreq_discount_text(char* stock_text, char* purchase_text, const poreqd_row& line, int flag);
