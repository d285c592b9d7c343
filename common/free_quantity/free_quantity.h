// The site's free-quantity formula (STCALCFQTY, OPCALCFQTY): letters that
// name quantities of a stock record, each added or subtracted. Parsed once
// by the programs that use it, evaluated for every record they show.
//
// Letters: A allocated, B back orders, D on order, F forward orders,
// P physical, U uninspected, Y uninspected at the inspection yield; H held
// stock (only with DA0545 and project reservations), R outstanding
// requisitions and V project reservations (only with project
// reservations).
#pragma once

struct stock_row;

// Parses at most 30 characters of formula into letters and their signs
// ('+' or '-'; each output holds 31 bytes): -1 when valid, 0 when not (a
// sign where no letter has just been, two letters without a sign between,
// a letter not in force, any other character). An empty formula is valid.
// A trailing sign is dropped. errcode is not touched.
int fqty_formula_parse(const char* formula, char* letters, char* signs);
// The free quantity of the record by the parsed formula, unrounded: each
// letter's quantity added when its sign is '+', else subtracted. The
// quantities of H, R and V come from the services that keep them and count
// 0 until those are part of the system.
double fqty_formula_eval(const char* letters, const char* signs, const stock_row& record);
