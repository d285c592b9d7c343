// The tax geography of an order: its ship-to (delivery) address and its
// order acceptance address, each with a geo code from the sales-tax
// library and an inside-city-limits flag, and the store, division and
// customer tax indicator codes, on the screen "ship_to_address".
#pragma once

struct ophead_row;
struct ophead_x;

// Shows the order's tax geography: mode -1 lets the user amend it, any
// other mode only shows the delivery address (the records untouched,
// result -1). In amendment the user works on copies; F9 checks the store
// code, the division and tax indicator narratives and, for a home-country
// customer, validates the addresses (geo codes written by the tax
// library), then copies them into header and header_x and returns -1; F1
// returns 0 with both records as they came. customer_handle is the handle
// the customer browse runs on. The caller writes the records; errcode is
// left as found.
int order_addr_tax(ophead_row* header, ophead_x* header_x, int customer_handle, int mode);
