// The SQL calls, answered as the runtime's own indexed store answers them:
// no table here is served by the SQL back end.
#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/runtime.h"

int Ansisql() { return 0; }

int DBIsTablefd(int) { return 0; }

int DBFilter(int, const char*) { return dbi_failm("db_not_sql"); }
int DBUpdate(int, int, const char*, const char*) { return dbi_failm("db_not_sql"); }
int DBDelete(int, const char*) { return dbi_failm("db_not_sql"); }
int DBSumCol(int, const char*, const char*, double* sum) {
    if (sum) *sum = 0;
    return dbi_failm("db_not_sql");
}

int DBStringToSQL(char* out, size_t outsize, const char* in, int len) {
    if (!out || outsize == 0) return errcode = DBI_ERROR;
    out[0] = '\0';
    if (!in) return errcode = 0;
    const size_t n = len < 0 ? std::strlen(in) : strnlen(in, static_cast<size_t>(len));
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t need = in[i] == '\'' ? 2 : 1;
        if (o + need >= outsize) {
            out[0] = '\0';
            return errcode = DBI_ERROR;
        }
        out[o++] = in[i];
        if (in[i] == '\'') out[o++] = '\'';
    }
    out[o] = '\0';
    return errcode = 0;
}

void dbi_shutdown() {
    txn_shutdown();
    dbi_close(-1, 0);
    stores_close_all();
}
