#include "common/alt_currency/alt_currency.h"

#include "platform/base/globals.h"

// not built yet
int altcurr_convert(const altcurr_args&, altcurr_out*) { errcode = -1; return 1; }
// not built yet
bool altcurr_params_ok(const altcurr_args&) { return false; }
// not built yet
bool altcurr_currency(int, const char*, char* currency) { if (currency) currency[0] = 0; return false; }
// not built yet
int altcurr_entries() { return 0; }
