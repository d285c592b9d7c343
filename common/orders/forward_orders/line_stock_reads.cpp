// Stock record reads of the order line stock services.
#include "common/orders/forward_orders/line_stock_reads.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/stock/units/units.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "tables/stock.h"

int oi_stock_read_waiting(int handle, const char* stock_key, stock_row& stock, stock_x* x) {
    dbi_unlock(handle, 0);
    // The key is copied before the first try, because every retry needs it and stock_key may point
    // into the very buffer that a read fills. A null stock_key gives an empty key.
    const std::string key(stock_key ? std::string(field_text(stock_key, STOCK_KEY_LENGTH)) : std::string());
    auto read = [&] {
        // Each try builds its key buffer afresh, so nothing a read leaves in it reaches the next
        // try.
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        const int ext = x ? stock_reservation_ext() : 0;
        if (ext > 0) {
            FXMarkColumns(STOCK_FILE, ext);
            FileReadx(STOCK_FILE, 0, handle, 'D', 1, k, 1, &stock, x, 0, sizeof stock, sizeof *x);
        } else {
            // The plain read does not fill x, so it is cleared lest the caller take figures of an
            // earlier record for this one's.
            if (x) stock_x_clear(*x);
            ARead(handle, DBI_EQUAL, k, 1, 1, &stock, sizeof stock);
        }
        // Both branches report through errcode, which the wait tests to decide on another try.
        return errcode;
    };
    row_lock_policy policy;
    policy.popup = "stock_locked";
    policy.popup_text = key.c_str();
    policy.give_up = [&] { printlog(fmsg("stock_locked", key)); };
    return wait_for_row_lock(read, policy);
}

int oi_stock_rewrite(int handle, const stock_row& stock) {
    stock_row current{};
    const std::string key(stock_row_key(stock));
    // The reposition reads into a scratch row, so the caller's changed values in stock survive
    // until the rewrite. If it fails, nothing is written.
    if (alloc_reposition(handle, 1, key.c_str(), &current, sizeof current) < 0) return errcode;
    return ARewrite(handle, &stock, sizeof stock, 0);
}

int oi_line_qty_decimals(const char* line_decimals, const char* unit, int check, int fallback) {
    // Only the first character counts: "25" is passed on as "2", null as an empty text.
    const char own[2] = {line_decimals ? line_decimals[0] : '\0', '\0'};
    char text[2] = {};
    return unit_decimals(check, unit ? unit : "", text, own, fallback);
}

std::string oi_order_table_path(const char* table) {
    std::string path(rtrim(syskey_get("OPFILESDD", "00")));
    // "/data/op" with "x.m" gives "/data/op/x.m"; an empty directory gets no slash, leaving "x.m"
    // relative.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + (table ? table : "");
}

void oi_alloc_trace(const stock_row& stock, int step, int assignment, double before, double second) {
    // Declared ahead of the test so that errcode is kept on the early return too.
    errcode_kept kept;
    if (!alloc_diag_on()) return;
    char application[16];
    std::snprintf(application, sizeof application, "%d", step);
    alloc_diag_write(stock, "opoifns", application, 1, assignment, before, second);
}
