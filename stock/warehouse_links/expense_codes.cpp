// The default product expense code and the expense code check.
#include "stock/warehouse_links/expense_codes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_keys.h"
#include "table_modules/project.h"

// Returns -1 when the code is usable and 0 after telling the clerk why not. The caller's buffer
// must hold 32 bytes, and it keeps the code even when the check fails.
int st_expense_code_default(char* code) {
    std::snprintf(code, 32, "%s", syskey_get("STPREXPCOD", "00"));
    if (rtrim(code).empty()) {
        fpopmsg("empty_stkprexp");
        return 0;
    }
    char first[21];
    std::snprintf(first, sizeof first, "%.20s", code);
    // Needed for the check's read only; its contents are not used.
    char row[ST_EXPENSE_ROW];
    if (st_expense_code_ok(row, first)) return -1;
    fpopmsg("check_stkprexp", std::string(rtrim(code)));
    return 0;
}

// A null code counts as empty, and a code without a hyphen is refused before any read, as "00"
// would be.
int st_expense_code_ok(void* row, const char* code) {
    char fields[21];
    std::snprintf(fields, sizeof fields, "%.20s", code ? code : "");
    if (!std::strchr(fields, '-')) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    prer_key_pack(key, fields);
    return prer_read(row, 0, 1, 'D', 1, key) ? -1 : 0;
}
