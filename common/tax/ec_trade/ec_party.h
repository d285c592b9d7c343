// The EC trade data of a customer or supplier (member states, VAT
// registration, delivery terms, nature of transaction, mode of transport)
// on the pop-up form "ec_trade_cust_supp", for the screens that keep those
// parties.
#pragma once

#include "common/tax/ec_trade/ec_records.h"

// Shows the EC data of the party: a customer (supplier 0, slcuste.m) or a
// supplier (supplier set, plsuppe.m of company; blank for the current
// company). With display set the data are shown until F1: -1. Otherwise
// they are edited: F1 leaves unsaved (0); F5 deletes a stored row after
// the clerk confirms it and leaves (0); F9 checks them and, when they
// pass, writes or rewrites the row (-1; a failed write shows its status
// and the screen stays). 0 at once when EC trade is not in use.
int ec_party_screen(const char* account, int supplier, int display, const char* company);
