// The currency settings of the purchase and sales ledgers: their current
// year, their currency type and the base currency.
#include <cstring>

#include "common/ledgers/currencies/currencies.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace {

constexpr size_t kValue = 32;

// All three settings are read before either check runs, so the caller's buffers are already filled
// when a check fails. The type is tested before the base currency, so when both are wrong the
// message is about the type.
void ledger_setup(int handle, const char* year_key, const char* type_key, char* year, char* type, char* base) {
    t_rdsys(handle, year_key, year, 0, 1);
    t_rdsys(handle, type_key, type, 0, 1);
    t_rdsys(handle, "BASECURR", base, 0, 1);
    if (!currency_type_load(type)) aborterr(fmsg("curr_type_invalid"));
    if (!currency_load(base)) aborterr(fmsg("base_curr_invalid"));
}

}  // namespace

void pl_currency_setup(int handle, char* year, char* type, char* base) {
    ledger_setup(handle, "PLYEAR", "PLCURRTYPE", year, type, base);
}

void sl_currency_setup(int handle, char* year, char* type, char* base) {
    std::memset(base, 0, kValue);
    ledger_setup(handle, "SLYEAR", "SLCURRTYPE", year, type, base);
}

// Each of the four buffers must hold at least 32 bytes, as all are cleared to that size first.
// Neither the type nor the base currency is checked here, unlike in pl_currency_setup.
void pl_currency_settings(int handle, char* year, char* type, char* base, char* period) {
    char* outputs[] = {year, type, base, period};
    const char* keys[] = {"PLYEAR", "PLCURRTYPE", "BASECURR", "PLPERIOD"};
    for (char* out : outputs) std::memset(out, 0, kValue);
    for (int i = 0; i < 4; ++i) {
        char key[16] = {};
        field_set(key, keys[i]);
        // A key that cannot be read leaves its output empty, and the remaining keys are still
        // tried.
        if (dbi_read(handle, DBI_EQUAL, key, 1, 0, &syrec, sizeof syrec) < 0) continue;
        field_set(outputs[i], kValue, field_text(syrec.value, sizeof syrec.value));
        s_rspace(outputs[i]);
    }
}
