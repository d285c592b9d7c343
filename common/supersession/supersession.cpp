#include "common/supersession/supersession.h"

#include "platform/base/globals.h"

// not built yet
int oi_supersession(stock_row&, stock_x&, const ophead_row&, opdet_row&, char*, int, int, int, int, int) { errcode = -1; return 0; }
// not built yet
int oi_alternative_product(stock_row&, stock_x&, opdet_row&, char*, int, int) { errcode = -1; return 0; }
// not built yet
int oi_stock_read_locked(int, stock_row&, const char*, int) { errcode = -1; return 0; }
