#include "common/unit_entry/unit_entry.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
void po_purchase_units(const stock_row&, double*, int) { errcode = DBI_ERROR; }
// not built yet
const char* po_mult_units(const stock_row&, double*, double, const char*, int, int, double) { errcode = DBI_ERROR; return ""; }
// not built yet
void sell_units_entry(const stock_row&, double*, int) { errcode = DBI_ERROR; }
// not built yet
const char* mult_units_entry(const stock_row&, double*, const char*, double, const char*, int, int, double) { errcode = DBI_ERROR; return ""; }
// not built yet
const char* alt_units_entry(const stock_row&, double*, const char*, double, const char*, int, int, double) { errcode = DBI_ERROR; return ""; }
