// The charge calculation of a whole sales order for the programs that
// recalculate an order's discounts without order entry (the back-order
// run): the order's schemes loaded for the program's option, its own
// entries in the caller's repository list replaced by the calculated ones
// at the order level, in the customer's currency.
#pragma once

#include "sales/back_order_discounts/back_order_discounts.h"

struct ll_list;

// 0 when the calculation ran (the repository then holds the new order-level
// entries with the lines' entries it held), 1 when the order's schemes
// could not be loaded (the repository is unchanged).
int cg_order_charge_calculation(const cg_charge_call& call, ll_list* repository);
