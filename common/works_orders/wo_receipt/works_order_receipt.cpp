#include "common/works_orders/wo_receipt/works_order_receipt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "tables/stock.h"
#include "tables/works_orders.h"

namespace {

bool blank(const char* field, size_t width) { return trim(field_text(field, width)).empty(); }

int digit_or(char c, int fallback) { return c >= '0' && c <= '9' ? c - '0' : fallback; }

// The decimals of a stock record's quantities: its own, else STQTYDEC.
int stock_dp(const stock_row& stock) { return digit_or(stock.number_of_dp[0], st_settings().qty_dp); }

// Reads a row with lock through read, a second between tries for about a
// minute. The receipt runs after its caller has written, so the wait is
// never paced by the clerk: an answer awaited here would hold every other
// clerk's writes. LOCKED when the row stayed held.
int read_locked(const std::function<int()>& read) {
    row_lock_policy policy;
    policy.clerk = [] { return false; };
    return wait_for_row_lock(read, policy);
}

// The special allocation of a stock record (the works orders' share).
double special_of(stock_row& stock) { return field_double(spall_special_qty_ref(stock)); }
void special_set(stock_row& stock, double q) {
    const double v = q < 0 ? 0 : q;
    std::memcpy(spall_special_qty_ref(stock), &v, sizeof v);
}

// The state of one receipt while its order is brought up to date.
struct receipt_run {
    int stock = -1;
    const wo_receipt_move* move = nullptr;
    dbi_transaction* transaction = nullptr;
    bool failed = false;
};

// Gives the receipt up: its transaction (the caller's with it) is rolled
// back first, so that the clerk is told (by tell) with no write held.
// errcode is left at status. False.
bool given_up(receipt_run& r, int status, const std::function<void()>& tell) {
    if (r.transaction) r.transaction->abort();
    r.transaction = nullptr;
    tell();
    errcode = status;
    r.failed = true;
    return false;
}

bool write_failed(receipt_run& r, const char* what, int status) {
    const std::string shown(what);
    return given_up(r, status, [&] { fpopmsg("wo_write_failed", shown, status); });
}

// The receipt given up for a row that stayed held by another: message
// ("stock_locked", "wo_locked") names its key.
bool locked_out(receipt_run& r, const char* message, const std::string& key) {
    return given_up(r, LOCKED, [&] { fpopmsg(message, key); });
}

// A note about a row passed over, told once the receipt is stored.
void told_after(const char* message, const std::string& what) {
    dbi_after_commit([message, what] {
        const app_context_scope app("bm", "works_order_receipt", 10);
        fpopmsg(message, what);
    });
}

// Reads the stock record of key with lock into stock: 1 read, 0 gone, or
// the receipt given up ("stock_locked") when it stayed held: -1.
int stock_read_locked(receipt_run& r, const std::string& key, stock_row& stock) {
    const int status = read_locked([&] {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%-22.22s", key.c_str());
        return ARead(r.stock, DBI_EQUAL, k, 1, 1, &stock, sizeof stock);
    });
    if (status >= 0) return 1;
    if (status == LOCKED) {
        locked_out(r, "stock_locked", key);
        return -1;
    }
    return 0;
}

// The finished product's quantity on order comes down by what the order
// still had outstanding of the receipt.
bool product_on_order(receipt_run& r, double outstanding_taken) {
    if (outstanding_taken <= 0) return true;
    stock_row stock{};
    const int got = stock_read_locked(r, r.move->stock_key, stock);
    if (got < 0) return false;
    if (got == 0) {
        told_after("product_gone", std::string(rtrim(r.move->stock_key)));
        return true;
    }
    const double old = stock.on_order_qty;
    const double now = std::max(0.0, pellround(old - outstanding_taken, stock_dp(stock)));
    if (ono_diag_on()) ono_diag_write(stock, "wo_receipt", c_appid, 1, 1, old, now);
    stock.on_order_qty = now;
    const int status = ARewrite(r.stock, &stock, sizeof stock, 0);
    if (status < 0) return write_failed(r, r.move->stock_key, status);
    return true;
}

// Brings one component line up to what the finished quantity used of it:
// issued to the order ('W'), its allocation taken down by what it still
// held, and on completion the rest of that allocation given back.
bool component_line(receipt_run& r, int lines, bmwod_row& line, double finished, double ordered, bool completed) {
    const std::string key(field_text(line.component, 22));
    const int line_dp = digit_or(line.quantity_decimals[0], st_settings().qty_dp);
    double target = completed ? line.quantity_required
                              : std::min(line.quantity_required, pellround(line.quantity_per * finished, line_dp));
    // A line the bill gave no quantity per finished unit shares the order
    // out by its quantity required.
    if (line.quantity_per == 0 && ordered > 0 && !completed)
        target = std::min(line.quantity_required, pellround(line.quantity_required * finished / ordered, line_dp));
    const double wanted = pellround(target - line.amount_176, line_dp);
    const bool release = completed && line.allocated_quantity > 0;
    if (wanted <= 0 && !release) return true;
    stock_row stock{};
    const int got = stock_read_locked(r, key, stock);
    if (got < 0) return false;
    if (got == 0) {
        told_after("component_gone", std::string(rtrim(key)));
        return true;
    }
    double issued = 0;
    if (wanted > 0) {
        const double special_before = special_of(stock);
        char mode[4] = "bm";
        char reference[16];
        std::snprintf(reference, sizeof reference, "%-10.10s%-4.4s", line.line_key, line.line_key + 10);
        char batch[STOCK_ISSUE_NARRATIVE + 1] = {};
        int failure = 0;
        stock_movement issue;
        issued = fifo_issue('W', mode, r.stock, stock, wanted, r.move->date, r.move->order, reference,
                            r.move->move_code, r.move->description, r.move->order, batch, r.move->move_time,
                            &failure, "", issue);
        if (failure) return write_failed(r, key.c_str(), errcode);
        if (issued > 0) {
            // The issue took its quantity off the works orders' allocation;
            // only what this line held allocated was the line's to take.
            const double taken = special_before - special_of(stock);
            const double own = std::min(issued, std::max(0.0, line.allocated_quantity));
            if (taken != own) {
                special_set(stock, pellround(special_of(stock) + taken - own, stock_dp(stock)));
                const int status = ARewrite(r.stock, &stock, sizeof stock, 0);
                if (status < 0) return write_failed(r, key.c_str(), status);
                const int again = stock_read_locked(r, key, stock);
                if (again < 0) return false;
                if (again == 0) return write_failed(r, key.c_str(), errcode);
            }
            line.allocated_quantity = pellround(std::max(0.0, line.allocated_quantity - own), stock_dp(stock));
            line.amount_176 = pellround(line.amount_176 + issued, line_dp);
        }
    }
    if (completed && line.allocated_quantity > 0) {
        const double old = special_of(stock);
        if (alloc_diag_on()) alloc_diag_write(stock, "wo_receipt", c_appid, 2, 0, old, -line.allocated_quantity);
        special_set(stock, pellround(old - line.allocated_quantity, stock_dp(stock)));
        line.allocated_quantity = 0;
        const int status = ARewrite(r.stock, &stock, sizeof stock, 0);
        if (status < 0) return write_failed(r, key.c_str(), status);
    } else {
        dbi_unlock(r.stock, 0);
    }
    const int status = ARewrite(lines, &line, sizeof line, 0);
    if (status < 0) return write_failed(r, std::string(field_text(line.line_key, 14)).c_str(), status);
    return true;
}

}  // namespace

int wo_production_receipt(int stock_handle, const wo_receipt_move& move) {
    const app_context_scope app("bm", "works_order_receipt", 10);
    receipt_run r;
    r.stock = stock_handle;
    r.move = &move;
    // Joined to the caller's transaction: every way out that fails aborts
    // it, one that changes nothing ends this level as it came.
    dbi_transaction transaction;
    r.transaction = &transaction;
    dbi_handle headers;
    dbi_handle lines;
    const std::string heads_path = buildpath("BMFILESDD", "bmwoh.m");
    const std::string lines_path = buildpath("BMFILESDD", "bmwod.m");
    if (AOpen(heads_path.c_str(), nullptr, 0, headers.out(), 1, 0) < 0 || !headers.ok() ||
        AOpen(lines_path.c_str(), nullptr, 0, lines.out(), 1, 0) < 0 || !lines.ok()) {
        const int failed = errcode;
        transaction.abort();
        fpopmsg("wo_open_failed", failed);
        errcode = failed;
        return WO_RECEIPT_FAILED;
    }
    char number[11];
    std::snprintf(number, sizeof number, "%-10.10s", move.order);
    bmwoh_row order{};
    const int read = read_locked([&] {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", number);
        return ARead(headers.get(), DBI_EQUAL, k, 1, 1, &order, sizeof order);
    });
    if (read == LOCKED) {
        locked_out(r, "wo_locked", std::string(rtrim(number)));
        return WO_RECEIPT_FAILED;
    }
    if (read < 0) {
        told_after("wo_gone", std::string(rtrim(number)));
        transaction.commit();
        return WO_RECEIPT_NO_ORDER;
    }
    char item[23];
    std::snprintf(item, sizeof item, "%-2.2s%-20.20s", order.warehouse, order.product);
    char received[23];
    std::snprintf(received, sizeof received, "%-22.22s", move.stock_key);
    if (std::strcmp(item, received) != 0 || move.quantity <= 0) {
        dbi_unlock(headers.get(), 0);
        transaction.commit();
        return WO_RECEIPT_OTHER_ITEM;
    }
    const int dp = digit_or(order.quantity_decimals[0], st_settings().qty_dp);
    const double before = order.quantity_finished;
    const double finished = pellround(before + move.quantity, dp);
    const bool trial = order.trial_kit[0] == 'Y';
    const bool completed = finished >= pellround(order.quantity_required, dp);
    // The order booked its quantity required on order at its creation; a
    // receipt beyond it takes no other order's quantity away.
    const double outstanding = std::max(0.0, order.quantity_required - before);
    if (!trial && !product_on_order(r, std::min(move.quantity, outstanding))) return WO_RECEIPT_FAILED;
    char start[RECORD_KEY_MAX + 1] = {};
    std::snprintf(start, sizeof start, "%s", number);
    bmwod_row line{};
    ARead(lines.get(), DBI_EQUAL, start, 1, 0, nullptr, 0);
    for (;;) {
        char k[RECORD_KEY_MAX + 1] = {};
        if (ARead(lines.get(), DBI_NEXT, k, 1, 0, &line, sizeof line) < 0) break;
        if (std::strncmp(line.line_key, number, 10) != 0) break;
        if (line.line_type[0] != 'P' || blank(line.component, 2)) continue;
        // The line again with lock, as it is to be rewritten.
        const std::string line_key(field_text(line.line_key, 14));
        const int held = read_locked([&] {
            char lk[RECORD_KEY_MAX + 1] = {};
            std::snprintf(lk, sizeof lk, "%s", line_key.c_str());
            return ARead(lines.get(), DBI_EQUAL, lk, 1, 1, &line, sizeof line);
        });
        if (held == LOCKED) {
            locked_out(r, "wo_locked", line_key);
            return WO_RECEIPT_FAILED;
        }
        if (held < 0) {
            write_failed(r, line_key.c_str(), held);
            return WO_RECEIPT_FAILED;
        }
        if (!component_line(r, lines.get(), line, finished, order.quantity_required, completed && !trial))
            return WO_RECEIPT_FAILED;
    }
    order.quantity_finished = finished;
    if (completed) field_set(order.status, "C");
    else if (order.status[0] == 'A' || order.status[0] == ' ' || order.status[0] == '\0') field_set(order.status, "I");
    // The header handle still has the order as its current row: the lines
    // were read through their own handle.
    const int status = ARewrite(headers.get(), &order, sizeof order, 0);
    if (status < 0) {
        write_failed(r, number, status);
        return WO_RECEIPT_FAILED;
    }
    if (transaction.commit() < 0) {
        // The commit of this level failed: nothing of it is held any more.
        r.transaction = nullptr;
        write_failed(r, number, DBI_ERROR);
        return WO_RECEIPT_FAILED;
    }
    return WO_RECEIPT_DONE;
}
