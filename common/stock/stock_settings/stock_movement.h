// The stock movement under way: what a caller tells the stock engine about
// one receipt or issue besides its kind, product and quantity, and what the
// engine tells back. The caller makes one per movement, fills what it knows
// and passes it to fifo_in or fifo_issue, which pass it on to the cost
// update, the history row, the project cost lists and the posting; nothing
// of it is kept between movements.
#pragma once

#include "common/ledgers/currencies/currency_records.h"

// The cost of sale of a sales line's movement (project DA0398), filled by
// OPStockHistoryCOS for the stock history row of its movement.
struct movement_cost_of_sale {
    int set = 0;                // -1 once filled
    char data_set[9] = {};      // the company: the source code of the cost
    double value = 0;           // the price-list cost, else the look-up's own
    double fallback_cost = 0;   // the look-up's own cost
    double discount = 0;        // the percentage applied to a stock cost
    char base_currency[4] = {};
    char currency[4] = {};      // the currency costs are held in
    char order_currency[4] = {};
    double rate = 0;            // cost currency into the order's
    char rate_operator[2] = {};
    int decimals = 0;
    int given = 0;              // -1 when the caller gave the cost of sale itself
    double given_value = 0;
    rate_record conversion{};   // the rate record of rate, for conversions
};

struct stock_movement {
    // A receipt's value on entry (per unit, or the total for 'K' and 'R'
    // returns to layers), given back as passed; an issue's value of what
    // it took on return. Material is the value less the three parts.
    double value = 0;
    double labour = 0;
    double overhead = 0;
    double outwork = 0;
    double fiscal_value = 0;    // fiscal share of a goods receipt line
    double uplift_pct = 0;      // cost uplift percentage of a transfer's 'T' receipt
    char po_number[11] = {};    // the purchase order and line received on
    char po_line[5] = {};
    // The project the movement goes to, with its expense codes and
    // references per value part, for the project cost lists.
    char project[22] = {};
    char exp_material[22] = {};
    char exp_overhead[22] = {};
    char exp_labour[22] = {};
    char exp_outwork[22] = {};
    char ref_material[18] = {};
    char ref_overhead[18] = {};
    char ref_labour[18] = {};
    char ref_outwork[18] = {};
    movement_cost_of_sale cos;
};

// Blanks the project, expense-code and reference fields of move.
void prcost_work_clear(stock_movement& move);
