// Page keys, erasing a transaction's pages, the product browse that fills
// the empty lines of a page and the alternative of a line.
#include "stock/stock_pages/stock_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/browses/common_browses.h"
#include "common/stock/alternatives/alternatives.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_audit/stock_audit.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "extensions/purchasing_stock.h"
#include "tables/stock.h"

namespace {

// Numbers and erases the stored pages of a stock transaction and puts products into the lines of a
// page. Erasing walks the page numbers upwards with keys from st_page_key and jumps over gaps. The
// browse and the alternative search change the caller's page in memory and leave storing it to the
// caller. The browse calls free_column and free_filter back with a raw row alone, so its options
// lie in the shared variable current, which must be filled before the browse starts.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The browse's own state: the free-stock column is worked out per row.
struct browse_state {
    st_page_browse_opts opts;
};
browse_state current;

// Free stock is the physical quantity less what is allocated: 10 units with 4 allocated leave 6.
// Without split_alloc the allocations are summed under the 22-character key of warehouse and
// product. The result can be negative.
double free_of(const stock_row& row) {
    if (current.opts.split_alloc) return row.units - row.allocated_qty;
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", row.warehouse, row.product);
    return row.units - sum_stock_allocations(key);
}

// A digit in number_of_dp sets the decimals, so '3' shows 6 as 6.000; a blank or other character
// falls back to qty_dp. The width of 17 matches the browse column.
int free_column(char* out, size_t size, const char* raw) {
    stock_row row{};
    std::memcpy(&row, raw, sizeof row);
    const char d = row.number_of_dp[0];
    const int dp = d >= '0' && d <= '9' ? d - '0' : current.opts.qty_dp;
    std::snprintf(out, size, "%17.*f", dp, free_of(row));
    return 0;
}

int free_filter(const char* raw) {
    stock_row row{};
    std::memcpy(&row, raw, sizeof row);
    return free_of(row) > 0 ? 1 : 0;
}

}  // namespace

// The number is zero-filled so that pages sort in numeric order: AB1234 and page 7 give
// AB12340007. The modulo keeps it at four digits, so the key and its end fit in 11 bytes.
void st_page_key(char* out, const char* trans, int n) {
    std::snprintf(out, 11, "%-6.6s%04u", trans, static_cast<unsigned>(n) % 10000u);  // pages 1 to 9999
}

int st_pages_erase(int audit, const char* trans_key, st_page_erased_fn erased, void* data) {
    int count = 0;
    for (int n = 1; n < 10000; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        st_page_key(key, trans_key, n);
        goods_in_page page{};
        stkaud_x x{};
        row_lock_policy policy;
        policy.popup = "trans_locked";
        policy.popup_text = key;
        policy.give_up = [&] { runlog_write(fmsg("trans_locked", key)); };
        int status = wait_for_row_lock(
            [&] {
                // Each attempt starts from a fresh key, whatever an earlier one left in the
                // buffer.
                st_page_key(key, trans_key, n);
                return st_audit_write(ST_AUDIT_READ_X, audit, key, 1, reinterpret_cast<char*>(&page), &x);
            },
            policy);
        if (status < 0) {
            // Pages are written in order, but a gap must not keep later
            // pages alive: go on only while a later page of the
            // transaction exists.
            char next[RECORD_KEY_MAX + 1] = {};
            st_page_key(next, trans_key, n);
            goods_in_page later{};
            const errcode_kept kept;
            // This read only sets the position, so its result is ignored; the next read gives the
            // page that follows the missing one.
            ARead(audit, DBI_EQUAL, next, 1, 0, nullptr, 0);
            if (ARead(audit, DBI_NEXT, next, 1, 0, &later, sizeof later) < 0 ||
                std::strncmp(later.key, trans_key, 6) != 0)
                break;
            // The loop adds one again: with page 3 missing and page 5 found, n becomes 4 and the
            // next pass takes page 5.
            n = std::atoi(std::string(field_text(later.key + 6, 4)).c_str()) - 1;
            continue;
        }
        if (erased) erased(key, data);
        st_page_key(key, trans_key, n);
        status = st_audit_write(ST_AUDIT_ERASE_X, audit, key, 0, reinterpret_cast<char*>(&page), &x);
        if (status < 0) {
            fpopmsg("page_erase_failed", key, status);
            return status;
        }
        ++count;
    }
    return count;
}

int st_page_product_browse(int stock_handle, const st_page_browse_opts& opts, goods_in_page& page,
                           const std::vector<int>& lines) {
    if (lines.empty()) {
        fpopmsg("no_room_on_page");
        return -1;
    }
    current.opts = opts;
    // The columns point into this row, so it must be the same buffer that browse is given below.
    stock_row row{};
    int column = 1;
    BrTitle(fmsg("product_browse"));
    BrFormat(column++, fmsg("stock_code"), BR_TEXT, 20, 0, row.product);
    BrFormat(column++, fmsg("alpha"), BR_TEXT, 10, 0, row.alpha_code);
    BrFormat(column++, fmsg("description"), BR_TEXT, 20, 0, row.description);
    if (opts.free_stock) {
        brformat(column, fmsg("free_stock"), BR_TEXT, 17, 0);
        brfmtfld(column++, free_column);
        if (!opts.all_stock) BrSelrec(free_filter);
    }
    if (opts.selling_units) BrFormat(column++, fmsg("selling_units"), BR_TEXT, 6, 0, row.selling_units);
    if (opts.buying_units) BrFormat(column++, fmsg("buying_units"), BR_TEXT, 6, 0, row.purchase_units);
    BrFormat(column++, fmsg("units"), BR_TEXT, 6, 0, row.unit_code);
    if (opts.costs) {
        BrFormat(column++, fmsg("standard_cost"), BR_NUMBER, 10, opts.value_dp, &row.standard_cost, 8);
        BrFormat(column++, fmsg("current_cost"), BR_NUMBER, 10, opts.value_dp, &row.current_cost, 8);
    }
    if (opts.bin) BrFormat(column++, fmsg("bin"), BR_TEXT, 10, 0, row.standard_bin);
    BrFormat(column++, fmsg("supersession_date"), BR_TEXT, 8, 0, row.super_date);
    BrSelect(0, static_cast<int>(lines.size()), 0, 0);
    char from[3];
    std::snprintf(from, sizeof from, "%-2.2s", opts.warehouse);
    char to[4];
    // A high character after the warehouse puts the upper end past its products: for 01 the range
    // runs from 01 to 01 followed by that character.
    std::snprintf(to, sizeof to, "%-2.2s%c", opts.warehouse, HighChar());
    brrange(from, to);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from);
    const int got = browse(column - 1, stock_handle, key, 22, 1, &row, sizeof row);
    if (opts.free_stock && !opts.all_stock) BrSelrec(nullptr);
    if (got != 9) return -1;
    int placed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const char* chosen = brselkey(static_cast<int>(i));
        if (!chosen || !*chosen) break;
        // The key starts with the two characters of the warehouse, which are dropped; the smaller
        // of 2 and the length keeps substr within a shorter key.
        const std::string product(rtrim(std::string_view(chosen).substr(std::min<size_t>(2, std::strlen(chosen)))));
        const int k = lines[i];
        std::snprintf(page.product[k], sizeof page.product[k], "%.20s", product.c_str());
        ++placed;
    }
    return placed;
}

bool st_page_alt_line(int stock_handle, const char* app, const char* warehouse, const char* wh_error,
                      goods_in_page& page, int k) {
    if (text(page.product[k], 20).empty()) {
        bell();
        return false;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, page.product[k]);
    stock_row stock{};
    {
        const errcode_kept kept;
        if (ARead(stock_handle, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) < 0) {
            fpopmsg("prod_not_on_file", std::to_string(k + 1));
            return false;
        }
    }
    for (;;) {
        char stock_key[23];
        // The search gets its own copy, so a repeat after a wrong warehouse starts from the
        // product on the line again.
        std::snprintf(stock_key, sizeof stock_key, "%.22s", key);
        char assembly[32] = {};
        if (alt_stock_search("st", app, stock_key, assembly, stock_handle, -1) == 1) return false;
        if (std::strncmp(stock_key, warehouse, 2) != 0) {
            fpopmsg(wh_error, std::to_string(k + 1));
            continue;
        }
        std::snprintf(page.product[k], sizeof page.product[k], "%s", text(stock_key + 2, 20).c_str());
        // The unit belonged to the product replaced, so it is cleared with the change.
        std::memset(page.unit[k], 0, sizeof page.unit[k]);
        return true;
    }
}
