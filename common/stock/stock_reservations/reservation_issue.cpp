/*
 * Supports the taking of reserved stock with a shared lock prompt, an audit row and the lowering
 * of a product's reserved total. Both table writers open their table for one call and answer -1
 * for success and 0 for failure. The lowering loops on a locked read until the prompt tells it to
 * go on or give up. The global errcode links the two, so it has to survive the prompt.
 */
#include "common/stock/stock_reservations/reservation_issue.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_tables.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/services/dir_table.h"
#include "tables/extensions_stock.h"
#include "tables/stock_reservations.h"

int fifo_lock_prompt(const char* message, const char* key_text) {
    // The count lives across calls because a caller's read loop comes here once per attempt. A
    // read that ends in anything but LOCKED starts it again at zero.
    static int tries = 0;
    if (errcode != LOCKED) {
        tries = 0;
        return 1;
    }
    // The wait or the pop-up may change errcode, and callers go on testing it after the prompt.
    const int kept = errcode;
    int answer = 0;
    if (alloc_unattended()) {
        answer = alloc_lock_wait(tries, message, key_text ? key_text : "") ? 0 : -1;
    } else {
        allowkey({1, 9, 0});
        const int key = poplist({fmsg(message, key_text ? key_text : "")});
        allowkey({0});
        answer = key == 1 ? -1 : 0;
    }
    errcode = kept;
    return answer;
}

int fifo_resv_audit_write(const char* audit_key, const char* batch, const char* other_project, double after,
                          double before, const char* mode, const char* reference, const char* writer) {
    dir_table audit("STFILESDD", "strsvaud.m", 1, 1);
    if (!audit.ok()) return 0;
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%.66s", audit_key ? audit_key : "");
    strsvaud_row row{};
    if (ARead(audit.handle, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0) {
        // Only the new quantity changes, so old_qty keeps the first starting point: 10 to 7 and
        // then 7 to 4 under one key leaves old 10 and new 4.
        row.new_qty = after;
        return ARewrite(audit.handle, &row, sizeof row, 0) >= 0 ? -1 : 0;
    }
    std::memset(&row, 0, sizeof row);
    std::snprintf(row.audit_key, sizeof row.audit_key, "%s", key);
    field_set(row.batch_no, batch ? batch : "");
    row.new_qty = after;
    row.old_qty = before;
    field_set(row.user_name, ch_getuser());
    field_set(row.module, mode ? mode : "");
    field_set(row.issue_doc_ref, reference ? reference : "");
    field_set(row.issue_trans_ref, other_project ? other_project : "");
    field_set(row.application, writer ? writer : "");
    row.spare = 0;
    return AWrite(audit.handle, &row, sizeof row, 0) >= 0 ? -1 : 0;
}

int fifo_stockrv_reduce(const stock_row& stock, double qty) {
    if (!(qty > 0)) return -1;
    dir_table totals("STFILESDD", "stockrv.m", 1, 1);
    if (!totals.ok()) return 0;
    const std::string_view raw = stock_row_key(stock);
    std::string stock_key(raw);
    // A zero byte inside the key would end the %s copy below too early, so it becomes a blank.
    for (char& c : stock_key)
        if (c == '\0') c = ' ';
    stockrv_row row{};
    for (;;) {
        char key[RESV_KEY_BUFFER] = {};
        std::snprintf(key, sizeof key, "%s", stock_key.c_str());
        ARead(totals.handle, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        const int answer = fifo_lock_prompt("stkrs_rec_locked", stock_key.c_str());
        if (answer == 1) break;
        if (answer == -1) return 0;
    }
    // The prompt also answers 1 for a missing row or another read error, so those are sorted out
    // here before the row is changed.
    if (errcode < 0) return 0;
    row.proj_res_qty = pellround(row.proj_res_qty - qty, 10);
    return ARewrite(totals.handle, &row, sizeof row, 0) >= 0 ? -1 : 0;
}
