// The route load: the operations of a product's route copied into a works
// order (wswop.m), each with the quantity that reaches it after the
// losses of the main operations before it, with their description,
// material and tool lines and, done outside, their subcontract operation.
#pragma once

struct bmwoh_row;

// Loads the route of route_key (a stock key; with route_option -2 or -3 an
// alternative route of the alternative tables) into the order of header,
// which takes the route's standard number, batch quantity (at once when the
// order's is 0 or the same, else when the clerk accepts "update_batch";
// a run without a clerk keeps the order's and logs it) and batch mode,
// the number of operations and the last operation. With DA0492 and a
// route_option above 0 (a day), a route alternative superseding the route
// on that day is taken (route_key replaced): always with supersede_option
// below 0 or WSSUPERLD "ALWAYS", after the clerk's F9 with "PROMPT". With
// DA0553 an operation done outside gets its subcontract operation
// (wsscwop.m), planned by SCOPDATE. project is the order's project code
// (blank when none). -100 when the route has no header (nothing
// written); a failed write's status; else 1 when a superseding route was
// taken, 0 when not.
int route_load(char* route_key, bmwoh_row& header, const char* project, int route_option, int supersede_option);
