#include "common/demand_log/demand_log.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

int op_demand_change_prompt(const char*, int, stock_row&, int, int, int, double, int, char, const char*, int,
                            const long*, int) {
    errcode = DBI_ERROR;  // not built yet
    return 0;
}
int op_demand_change_ask(char) { return 0; }  // not built yet
int op_load_period_dates(long*) { return 0; }  // not built yet
void op_demand_log(const char*, const stock_row&, double, int, int, const char*, const long*, int) {}  // not built yet
const char* op_due_period(const char*, const long*) { return "??"; }  // not built yet
bool op_qty_matches(const char*, double, bool) { return false; }  // not built yet
