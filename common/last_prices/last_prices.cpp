#include "common/last_prices/last_prices.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
bool last_price_enabled() { return false; }
// not built yet
int last_price_update(const char*, const char*) { errcode = DBI_ERROR; return 1; }
// not built yet
bool last_price_custinf_check(char*, const char*, const char*) { errcode = DBI_ERROR; return false; }
// not built yet
bool last_price_read_locked(const char*, const char*, char*) { errcode = DBI_ERROR; return false; }
// not built yet
bool last_price_fill(const char*, const char*, char*, char*, bool) { errcode = DBI_ERROR; return false; }
// not built yet
bool last_price_drop_oldest(const char*) { errcode = DBI_ERROR; return false; }
// not built yet
int last_price_browse(const char*, const char*, int) { errcode = DBI_ERROR; return 1; }
// not built yet
int last_price_browse_select(const char*) { return 0; }
// not built yet
int last_price_time_text(char* text, size_t, const char*) { text[0] = '\0'; return 0; }
// not built yet
int last_price_discount_text(char* text, size_t, const char*) { text[0] = '\0'; return 0; }
// not built yet
char price_type_code(const char*) { return 'V'; }
