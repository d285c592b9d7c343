#include "common/period_units/period_units.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
const char* period_unit_text(const char*) { return ""; }
// not built yet
int period_unit_parse(const char*, const char*, char*, int) { errcode = DBI_ERROR; return 0; }
// not built yet
int period_unit_get(const char*, const char*, const char*, double*, const char*, char*, int) { errcode = DBI_ERROR; return 1; }
// not built yet
int period_unit_choose(char*, int) { errcode = DBI_ERROR; return 0; }
// not built yet
long period_add(long, int, const char*) { errcode = DBI_ERROR; return 0; }
// not built yet
int period_find(long, long, int, const char*, int, int, long*, long*, int*) { errcode = DBI_ERROR; return 4; }
// not built yet
int period_end_check(const char*, const char*, long, long*, double*, char*) { errcode = DBI_ERROR; return 1; }
// not built yet
long time_of_day_secs(const char*) { errcode = DBI_ERROR; return 0; }
// not built yet
long date_from_dmy(int, int, int) { errcode = DBI_ERROR; return 0; }
