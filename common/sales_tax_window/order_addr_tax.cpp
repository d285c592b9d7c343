#include "common/sales_tax_window/order_addr_tax.h"

#include "platform/base/globals.h"

// not built yet
int order_addr_tax(ophead_row*, ophead_x*, int, int) { errcode = -1; return 0; }
