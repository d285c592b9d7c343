// The stock check of a bundle before despatch (see bundle_stock_check.h).
#include "common/orders/bundle_lines/bundle_stock_check.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "tables/extensions_stock.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int WORK_ROW = 32;
constexpr int WORK_KEY = 22;

// The key takes 22 characters and its terminator; the array of 24 puts the double at offset 24
// without padding, for a row of 24 + 8 = 32 bytes. Rows are read and written as raw memory, so
// layout and WORK_ROW must change together.
struct work_row {
    char stock_key[24];
    double quantity;
};
static_assert(sizeof(work_row) == WORK_ROW);

void refuse(const std::string& bundle, const char* reason, const std::string& argument) {
    poplist({fmsg("bcannot_despatch", bundle), fmsg(reason, argument), fmsg("press_key")});
}

}  // namespace

void bundle_stock_check_close(int line_handle, int work_handle, int stock_handle, const char* work_path) {
    {
        // Closed here, before the work table is dropped.
        const dbi_handle lines(line_handle), work(work_handle), stock(stock_handle);
    }
    // An empty or null path means there is no work table to drop.
    if (work_path && *work_path) dbi_drop(work_path, 0, 0);
}

int bundle_stock_check(const char* line_key, const char* warehouse, const char* product, bool free_stock) {
    const std::string bundle = std::string(field_text(warehouse, 2)) + std::string(rtrim(field_text(product, 20)));
    char path[600] = {};
    {
        char dir[512] = {};
        buildpath(dir, sizeof dir, "WORKDD", "");
        // Only the last five digits of the number go into the name: 1234567 gives op34567a.t.
        std::snprintf(path, sizeof path, "%sop%05lda.t", dir, uniqueno() % 100000);
    }
    const std::string lines_path = oi_order_table_path("opdet.m");
    char stock_path[600] = {};
    buildpath(stock_path, sizeof stock_path, "STFILESDD", "stock.m");
    const int lines = dbi_open(lines_path.c_str(), 0, 0, 0);
    int work = -1;
    if (lines >= 0 && dbi_create(path, 0, WORK_ROW, -1, 1, {{0, WORK_KEY}}) >= 0) work = dbi_open(path, 1, 0, 1);
    const int stock = work >= 0 ? dbi_open(stock_path, 1, 0, 1) : -1;
    // Each open is tried only if the one before it succeeded, and a skipped one stays at -1, so
    // this single test catches a failure of any of the three tables.
    if (stock < 0) {
        bundle_stock_check_close(lines, work, stock, work >= 0 || lines >= 0 ? path : "");
        refuse(bundle, "btemp_file_error", "");
        return 1;
    }
    // Closes the tables and drops the work table before the pop-up, so nothing is held while the
    // clerk reads it. It returns 1 so that a caller can leave with it in one statement.
    auto fail = [&](const char* reason, const std::string& argument) {
        bundle_stock_check_close(lines, work, stock, path);
        refuse(bundle, reason, argument);
        return 1;
    };
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is the order number in 10 characters and the line number in 4; padding to 14 keeps a
    // short key comparable.
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    const std::string order(key, 10);
    opdet_row line{};
    // Places the read on the bundle's own line, so that DBI_NEXT starts with the line after it. A
    // missing bundle line is let through.
    if (dbi_read(lines, DBI_EQUAL, key, 1, 0, &line, sizeof line) < 0 && errcode != MISSING) return fail("btemp_file_error", "");
    while (dbi_read(lines, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        // Components stand directly behind their bundle with a link filled in; the first line with
        // a blank link, or of another order, ends the bundle.
        if (std::strncmp(line.line_key, order.c_str(), 10) != 0 || trim(field_text(line.bundle_link)).empty()) break;
        if (line.line_type[0] != 'P') continue;
        char sk[STOCK_KEY_LENGTH + 1];
        stock_key(sk, field_text(line.warehouse, 2), field_text(line.product));
        stock_row record{};
        for (;;) {
            // The key buffer is writable to dbi_read, so it is filled afresh from sk for every
            // try.
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%s", sk);
            if (dbi_read(stock, DBI_EQUAL, k, 1, 1, &record, sizeof record) >= 0) break;
            if (errcode != LOCKED) return fail("bstock_missing", std::string(rtrim(sk)));
            // Only a locked record comes here; after the pop-up the read is tried again, with no
            // limit on the number of tries.
            poplist({fmsg("bcannot_despatch", bundle), fmsg("bstock_locked", std::string(rtrim(sk))), fmsg("press_key")});
        }
        work_row row{};
        char wk[RECORD_KEY_MAX + 1] = {};
        std::snprintf(wk, sizeof wk, "%s", sk);
        const int found = dbi_read(work, DBI_EQUAL, wk, 1, 1, &row, sizeof row);
        if (found < 0 && errcode != MISSING) return fail("btemp_file_error", "");
        if (found < 0) {
            // After a failed read the row's content is not relied on: the total must start from 0.
            std::memset(&row, 0, sizeof row);
            std::snprintf(row.stock_key, sizeof row.stock_key, "%s", sk);
        }
        row.quantity += line.despatched_qty;
        // Compares the running total, not the line: with 19 free, a first line of 8 passes and a
        // second of 12 makes 20 and is refused. The 1e-9 absorbs rounding in the sums, as 0.1 +
        // 0.2 comes out slightly above 0.3.
        if (free_stock && stock_free_qty(record, nullptr, stock_qty_decimals(record)) < row.quantity - 1e-9)
            return fail("bnot_enough_stock", std::string(rtrim(sk)));
        // The product's first line inserts its row and later ones rewrite it; found still holds
        // the outcome of the work table read.
        const int written = found < 0 ? dbi_write(work, &row, sizeof row, 0) : dbi_rewrt(work, &row, sizeof row, 0);
        if (written < 0) return fail("btemp_file_error", "");
    }
    bundle_stock_check_close(lines, work, stock, path);
    return 0;
}
