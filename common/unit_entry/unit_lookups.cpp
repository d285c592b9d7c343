#include "common/unit_entry/unit_entry.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
int unit_code_decimals(const char*, int*) { errcode = DBI_ERROR; return 0; }
// not built yet
int order_unit_conversion(const stock_row&, const char*, const char*, double*, char*) { errcode = DBI_ERROR; return 0; }
// not built yet
void qty_bracket_multiples(double* lower, double* upper, double, int, double) { *lower = *upper = 0; errcode = DBI_ERROR; }
// not built yet
double power_of(double, int) { errcode = DBI_ERROR; return 0; }
