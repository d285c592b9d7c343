// The site's free-quantity formula (STCALCFQTY, OPCALCFQTY): letters that
// name quantities of a stock record, each added or subtracted. Parsed once
// by the programs that use it, evaluated for every record they show.
//
// Letters: A allocated, B back orders less works-order back orders, D on
// order, F forward orders, P physical, R outstanding requisitions, U
// uninspected, Y uninspected at the inspection yield; H held stock (only
// with DA0545 and project reservations) and V project reservations (only
// with project reservations).
//
// Beside it: the outstanding requisition quantity that R stands for, and
// rounding up at a number of decimals.
#pragma once

struct stock_row;

// Parses at most 30 characters of formula into letters and their signs
// ('+' or '-'; each output holds 31 bytes): -1 when valid, 0 when not (a
// sign where no letter has just been, two letters without a sign between,
// a letter not in force, any other character). A letter without a sign of
// its own counts as '+'. An empty formula is valid. A trailing sign is
// dropped. errcode is not touched.
int fqty_formula_parse(const char* formula, char* letters, char* signs);
// The free quantity of the record by the parsed formula, unrounded: each
// letter's quantity added when its sign is '+', else subtracted. B, H, R
// and V read tables at every evaluation; errcode is left as it was.
double fqty_formula_eval(const char* letters, const char* signs, const stock_row& record);

// The quantity of the record's product still asked for on open purchase
// requisitions (status '0' to '4') of the record's warehouse. A requisition
// line whose header is missing ends the program ("header_missing" with the
// requisition number). 0 when the tables cannot be opened. errcode is left
// as it was.
double req_outstanding_qty(const stock_row& record);

// The value rounded up at the decimals (0 to 15): printed with one decimal
// more, a last digit other than 0 carries one into the last kept digit
// (1.2341 at 2 gives 1.24, 1.2301 gives 1.23, 9.995 gives 10). A negative
// value is rounded up in magnitude the same way.
double roundup(double value, int decimals);
