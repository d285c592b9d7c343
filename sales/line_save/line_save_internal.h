// What the completion and the save of an order line share inside the unit.
#pragma once

// Mode bit of the stock runs that complete lines outside line entry (the
// order release run and the whole-order stock update).
constexpr int OPMODE_STOCK_RUN = 0x100;

// Two quantities differ when either exceeds the other by more than 1e-8
// (after 5e-11 is added to it).
inline bool line_qty_differs(double a, double b) { return (a + 5e-11) - b > 1e-8 || (b + 5e-11) - a > 1e-8; }

struct opdet_save_services;
// The services the save was given (null: none).
const opdet_save_services* opdet_save_services_of();
