/*
 * Decides from the cevregc.m row of a register whether a date falls in its closed part, reading
 * the table afresh on each call that carries a code and turning read faults into a refusal.
 */
#include "common/ledgers/vat_register/register_closing.h"

#include <cstdio>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/periods/ledger_periods.h"
#include "records/services/dir_table.h"
#include "tables/vat_register_closing.h"

int vat_register_closed(const char* register_code, const char* date) {
    if (!register_code || rtrim(register_code).empty()) return 0;
    char code[4];
    std::snprintf(code, sizeof code, "%.3s", register_code);

    cevregc_row row{};
    int status;
    {
        // Opened and closed within the call: no handle outlives it.
        dir_table table("CEFILESDD", "cevregc.m", 0, 0);
        if (!table.ok()) {
            status = errcode;
            if (status == MISSING) return 0;
            fpopmsg("vat_reg_read_error", code, status);
            return -1;
        }
        char key[sizeof code];
        std::snprintf(key, sizeof key, "%s", code);
        status = ARead(table.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    }
    // Set again from the saved status once the table's destructor has run, so that closing the
    // table cannot leave another value in errcode.
    errcode = status;
    if (status == MISSING || status == ENDFILE) return 0;
    if (status < 0) {
        fpopmsg("vat_reg_read_error", code, status);
        return -1;
    }
    const std::string closing(rtrim(field_text(row.closing_date, sizeof row.closing_date)));
    const std::string given(rtrim(date ? date : ""));
    if (closing.empty() || given.empty()) return 0;
    // With a closing date of 31/03/09, the date 01/04/09 orders as 1 or more and passes, while
    // 31/03/09 itself falls through to the refusal.
    if (date_order(given.c_str(), closing.c_str()) >= 1) return 0;
    fpopmsg("vat_reg_close", code);
    return -1;
}
