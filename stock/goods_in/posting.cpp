// Goods-in posting: each line with a quantity received into the stock
// queue (a cost layer, its history and postings), a line with a value and
// no quantity adjusting the weighted-average cost, the product's last
// supplier and the product-supplier cross reference; either inside the
// transaction of the entry, or line by line in the per-line commit mode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "common/stock/stock_audit/stock_audit.h"
#include "common/stock/stock_posting/stock_posting.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/units.h"
#include "common/works_orders/wo_receipt/works_order_receipt.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/db/first_write.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "stock/goods_in/goods_in.h"
#include "stock/stock_pages/stock_pages.h"
#include "stock/transaction_report/transaction_report.h"
#include "tables/stock_product_suppliers.h"

namespace {

constexpr int STOCK_FILE = 8;     // stock.m
constexpr int STKVAX_FILE = 629;  // its extension read with the lines

grn_receipt_fn receipt = fifo_in;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

int line_decimals(const goods_in_page& p, int i, int fallback) {
    const char d = p.decimals[i][0];
    if (d == 'S') return 0;
    return d >= '0' && d <= '9' ? d - '0' : fallback;
}

int unit_decimals(const goods_in_page& p, int i, int fallback) {
    const char d = p.unit_decimals[i][0];
    return d >= '0' && d <= '9' ? d - '0' : fallback;
}

// Reads a row with lock, the user pacing the retries with the pop-up.
int read_locked(const std::function<int()>& read, const char* popup, const std::string& key) {
    row_lock_policy policy;
    policy.popup = popup;
    policy.popup_text = key.c_str();
    return wait_for_row_lock(read, policy);
}

// The page key of page n of the transaction.
void page_key(char* out, const char* trans, int n) { st_page_key(out, trans, n); }

// The stock record of line i (with lock unless lock is 0); false when
// missing (errcode MISSING).
bool stock_read(grn_run& r, int i, stock_row& stock, stock_x& sx, int lock) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", r.page.warehouse, r.page.product[i]);
    const std::string shown(key);
    const int status = read_locked(
        [&] {
            char k[RECORD_KEY_MAX + 1];
            std::snprintf(k, sizeof k, "%s", key);
            FXMarkColumns(STOCK_FILE, STKVAX_FILE);
            FileReadx(STOCK_FILE, -1, r.stock, 'D', 1, k, lock, &stock, &sx, 0, sizeof stock, sizeof sx);
            return errcode;
        },
        "stock_locked", shown);
    return status >= 0;
}

// Rewrites the stock record of line i; false when the store refused it
// (errcode its status), the pop-up that names the record kept in
// r.failure.
bool stock_rewrite(grn_run& r, int i, stock_row& stock, stock_x& sx) {
    if (FileRewritex(STOCK_FILE, -1, r.stock, &stock, &sx, nullptr, sizeof stock, sizeof sx)) return true;
    char stock_key[32];
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", r.page.warehouse, r.page.product[i]);
    r.failure = [key = std::string(stock_key), status = errcode] { fpopmsg("stock_write_fail", key, status); };
    return false;
}

// Tells what r.failure keeps, once.
void failure_told(grn_run& r) {
    std::function<void()> tell;
    tell.swap(r.failure);
    if (tell) tell();
}

// Whether the posting keeps the product-supplier cross reference: goods
// received from a source, with the cross reference in use.
bool xref_kept(const grn_run& r) { return r.type == 'G' && r.prodxref && !text(r.page.source, 10).empty(); }

// Opens the cross reference for the posting into table. False when it
// cannot be opened, the pop-up that names the table kept in r.failure.
bool xref_open(grn_run& r, dbi_handle& table) {
    char path[256] = {};
    buildpath(path, "STFILESDD", "stkpsx.m");
    int h = -1;
    const int status = AOpen(path, nullptr, 0, &h, 1, 0);
    if (status < 0 || h < 0) {
        r.failure = [status] { fpopmsg("open_failed", "stkpsx.m", status < 0 ? status : DBI_ERROR); };
        return false;
    }
    table.reset(h);
    return true;
}

// Reads the row of product and supplier in the product-supplier cross
// reference of handle h with lock into row, the clerk pacing behind
// "xref_locked" the tries at each row of the product another user holds
// on the way. True when found (the row held through h); false when the
// product has no row of the supplier (nothing held).
bool xref_read_locked(int h, const char* product, const char* supplier, stkpsx_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", product);
    const std::string shown(rtrim(product));
    int status = read_locked(
        [&] {
            char k[RECORD_KEY_MAX + 1];
            std::snprintf(k, sizeof k, "%-20.20s", product);
            int st = ARead(h, DBI_EQUAL, k, 1, 1, &row, sizeof row);
            if (st == MISSING) st = ARead(h, DBI_NEXT, k, 1, 1, &row, sizeof row);
            return st;
        },
        "xref_locked", shown);
    // Codes compare as the store keys them, so that a row written
    // blank-padded is the row of a code held NUL-padded, and the other way.
    while (status >= 0 && field_same(field_text(row.product, 20), field_text(key, 20))) {
        if (field_same(field_text(row.supplier, 8), field_text(supplier, 8))) return true;
        dbi_unlock(h, 0);
        char k[RECORD_KEY_MAX + 1] = {};
        status = read_locked([&] { return ARead(h, DBI_NEXT, k, 1, 1, &row, sizeof row); }, "xref_locked", shown);
    }
    if (status >= 0) dbi_unlock(h, 0);
    return false;
}

// The product-supplier cross reference of a goods receipt, in the table
// of handle h: the row of the supplier gets the date, a missing one is
// written. The status of that rewrite or write (negative when it failed).
int xref_update(int h, const char* product, const char* supplier, const char* date) {
    stkpsx_row row{};
    if (xref_read_locked(h, product, supplier, row)) {
        field_set(row.last_receipt, date);
        return ARewrite(h, &row, sizeof row, 0);
    }
    row = stkpsx_row{};
    field_set(row.product, product);
    field_set(row.supplier, supplier);
    field_set(row.last_receipt, date);
    return AWrite(h, &row, sizeof row, 0);
}

// The value line of i: the weighted-average adjustment of the standard
// cost and its parts. False after the pop-up when the stock record could
// not be rewritten (errcode its status).
bool post_value_line(grn_run& r, int i, stock_row& stock, stock_x& sx, const char* reference, const char* comment) {
    goods_in_page& p = r.page;
    const int dp = r.value_dp;
    const double on_hand = stock.units;
    p.posted_value[i] = st_grn_wtav_adjust(p.unit_cost[i], stock.standard_cost, on_hand, dp);
    p.posted_labour[i] = st_grn_wtav_adjust(p.unit_labour[i], stock.standard_labour, on_hand, dp);
    p.posted_overhead[i] = st_grn_wtav_adjust(p.unit_overhead[i], stock.standard_ohead, on_hand, dp);
    p.posted_sub[i] = st_grn_wtav_adjust(p.unit_sub[i], stock.standard_subcon, on_hand, dp);
    const double material = p.unit_cost[i] - p.unit_labour[i] - p.unit_overhead[i] - p.unit_sub[i];
    st_grn_wtav_adjust(material, stock.std_mat_cost, on_hand, dp);
    bool clamped = false;
    if (stock.standard_cost < 0) {
        clamped = true;
        stock.standard_cost = stock.standard_labour = stock.standard_ohead = stock.standard_subcon =
            stock.std_mat_cost = 0;
    } else {
        for (double* part : {&stock.standard_labour, &stock.standard_ohead, &stock.standard_subcon,
                             &stock.std_mat_cost})
            if (*part < 0) {
                *part = 0;
                clamped = true;
            }
    }
    if (clamped) {
        stock.standard_cost =
            stock.standard_labour + stock.standard_ohead + stock.standard_subcon + stock.std_mat_cost;
        st_trans_tell(r, [key = text(stock.warehouse, 22)] { fpopmsg("adj_lt_zero", key); });
    }
    if (clamped) {
        // What is posted is what the clamp left applied: the value on hand
        // now against the value before.
        p.posted_value[i] = pellround(on_hand * stock.standard_cost, dp, 0) - r.value_before[i];
    }
    if (std::string(rtrim(syskey_get("STWTAVUPNL", "00") ? syskey_get("STWTAVUPNL", "00") : "")) != "NO") {
        movement_block block = movement_block_of(st_settings(), stock_movement{});
        block.value_dp = dp;
        block.value = p.posted_value[i];
        block.labour = block.overhead = block.outwork = 0;
        stock_movement_post('Q', "st", stock, reference, comment, p.date, 2, block, "", 0);
    }
    FXMarkColumns(STOCK_FILE, STKVAX_FILE);
    return stock_rewrite(r, i, stock, sx);
}

// A production receipt against a works order (works orders installed, the
// header naming the order): the order, the product's quantity on order and
// the order's components follow the quantity received. False when that
// failed and the line's transaction (the entry's, outside the per-line
// mode) was aborted.
bool works_order_receipt(grn_run& r, int i, double received, const char* reference, const char* movement,
                         const char* comment) {
    if (r.type != 'P' || !r.bm || text(r.page.source, 10).empty() || received <= 0) return true;
    char stock_key[23];
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", r.page.warehouse, r.page.product[i]);
    char order[11];
    std::snprintf(order, sizeof order, "%-10.10s", r.page.source);
    wo_receipt_move move;
    move.order = order;
    move.stock_key = stock_key;
    move.quantity = received;
    move.date = r.page.date;
    move.reference = reference;
    move.move_code = movement;
    move.description = comment;
    move.move_time = r.x.txntime;
    return wo_production_receipt(r.stock, move) != WO_RECEIPT_FAILED;
}

// The posting stops where an update inside it failed and took the entry's
// transaction with it (outside the per-line mode): what is left of it is
// aborted here, nothing more is written, and back at the prompt the number
// is let go with no commit to fail. The clerk is told what failed, then
// that nothing is kept, once the transaction is gone. False.
bool posting_abandoned(grn_run& r) {
    if (dbi_intrans()) dbi_abortx();
    r.in_transaction = false;
    r.told.clear();
    failure_told(r);
    fpopmsg("posting_abandoned", text(r.trans_key, 6));
    return false;
}

}  // namespace

int st_grn_stock_hold(grn_run& r) {
    if (r.per_line || r.stock_hold < 0) return 0;
    for (const st_held_page& held : r.held) {
        const goods_in_page& page = held.page;
        if (!page.key[0]) continue;
        for (int i = 0; i < GRN_LINES; ++i) {
            if (text(page.product[i], 20).empty()) continue;
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", page.warehouse, page.product[i]);
            const std::string shown(key);
            row_lock_policy policy = row_lock_told("stock_locked", shown);
            // Nothing is written yet: the clerk waits in line for a moment,
            // as he would for another clerk's writes, before he is told.
            policy.first_wait_ms = lock_retry_ms();
            stock_row row{};
            const int status = wait_for_row_lock(r.stock_hold, DBI_EQUAL, key, 1, &row, sizeof row, policy);
            if (status < 0 && status != MISSING) return status;
        }
    }
    const int handle = r.stock_hold;
    dbi_after_end([handle](bool) { dbi_unlock(handle, 0); });
    errcode = 0;
    return 0;
}

int st_grn_line_hold(grn_run& r) {
    if (!r.per_line || r.posting_line < 0 || r.stock_hold < 0) return 0;
    const int i = r.posting_line;
    if (text(r.page.product[i], 20).empty()) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", r.page.warehouse, r.page.product[i]);
    const std::string shown(key);
    // The receipt's own question, asked now that nothing is written.
    row_lock_policy policy = row_lock_told("stock_rec_locked", shown);
    policy.first_wait_ms = lock_retry_ms();
    stock_row stock{};
    const int status = wait_for_row_lock(r.stock_hold, DBI_EQUAL, key, 1, &stock, sizeof stock, policy);
    if (status < 0 && status != MISSING) return status;
    if (xref_kept(r)) {
        if (r.xref_hold < 0) {
            char path[256] = {};
            buildpath(path, "STFILESDD", "stkpsx.m");
            r.xref_hold = dbi_open(path, 1, 0, 1);
        }
        stkpsx_row row{};
        if (r.xref_hold >= 0) xref_read_locked(r.xref_hold, r.page.product[i], text(r.page.source, 8).c_str(), row);
    }
    const int stock_hold = r.stock_hold;
    const int xref_hold = r.xref_hold;
    dbi_after_end([stock_hold, xref_hold](bool) {
        dbi_unlock(stock_hold, 0);
        if (xref_hold >= 0) dbi_unlock(xref_hold, 0);
    });
    errcode = 0;
    return 0;
}

void st_grn_set_receipt(grn_receipt_fn fn) { hook_note("st_grn_set_receipt", static_cast<bool>(fn)); receipt = fn ? fn : fifo_in; }

void st_grn_posted_qty_swap(int direction, goods_in_page& page, stkaud_x& x) {
    double posted[GRN_LINES];
    std::memcpy(posted, x.posted_quantity, sizeof posted);
    if (direction == 0) {
        for (int i = 0; i < GRN_LINES; ++i) {
            posted[i] = page.quantity[i];
            page.quantity[i] = 0;
            x.line_status[i] = page.product[i][0] && !text(page.product[i], 20).empty() ? 'U' : 'C';
        }
        std::memcpy(x.posted_quantity, posted, sizeof posted);
    } else if (direction == 1) {
        for (int i = 0; i < GRN_LINES; ++i) page.quantity[i] = posted[i];
    }
}

bool st_grn_line_done(int audit, goods_in_page& page, stkaud_x& x, int line, bool mark, bool unlock, bool commit) {
    bool ok = true;
    int written = 0;
    if (mark) {
        x.line_status[line] = 'C';
        double posted[GRN_LINES];
        std::memcpy(posted, x.posted_quantity, sizeof posted);
        posted[line] = 0;
        std::memcpy(x.posted_quantity, posted, sizeof posted);
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%.10s", page.key);
        written = st_audit_write(ST_AUDIT_REWRITE_X, audit, key, 0, reinterpret_cast<char*>(&page), &x);
        if (written < 0) ok = false;
    }
    if (unlock) dbi_unlock(audit, 0);
    // A page that was not written is told once its transaction is undone.
    auto tell_unwritten = [&] {
        char shown[11];
        std::snprintf(shown, sizeof shown, "%.10s", page.key);
        fpopmsg("page_write_failed", shown, written);
    };
    if (commit) {
        if (!ok) {
            dbi_abortx();
            tell_unwritten();
            return false;
        }
        const int committed = dbi_commitx();
        if (committed < 0) {
            fpopmsg("commit_failed", committed);
            ok = false;
        }
    } else if (!ok) {
        tell_unwritten();
    }
    return ok;
}

bool st_grn_unposted_lines(int audit, int count, const char* trans_key, bool tell) {
    bool any = false;
    for (int n = 1; n <= count && !any; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        page_key(key, trans_key, n);
        goods_in_page page{};
        stkaud_x x{};
        if (st_audit_write(ST_AUDIT_READ_X, audit, key, 0, reinterpret_cast<char*>(&page), &x) < 0) continue;
        for (int i = 0; i < GRN_LINES; ++i)
            if (x.line_status[i] == 'U') any = true;
    }
    if (any && tell) fpopmsg("warning", fmsg("unposted_lines"));
    return any;
}

void st_grn_rollback_log(int line, const goods_in_page& page) {
    gettime();
    const char* title = std::getenv("TITLE");
    sysopen();
    useprint("rollback_syslog");
    printfld("rollback_error", "option", title ? title : "", "transaction_number", text(page.key, 6), "page_no",
             std::string(field_text(page.key + 6, 4)), "line_no", line, "time", systime, "date", sysdate);
    endprint("rollback_syslog");
    sysclose();
}

double st_grn_wtav_adjust(double value, double& cost, double on_hand, int decimals) {
    if (value == 0) return 0;
    const double old_cost = cost;
    const double new_cost = on_hand != 0 ? pellround((value + old_cost * on_hand) / on_hand, decimals, 0) : 0;
    cost = new_cost;
    return on_hand * (new_cost - old_cost);
}

bool st_grn_post(grn_run& r) {
    st_audrep_mark_due();
    bool all_posted = true;
    bool rolled_back_any = false;
    const char* desc_key = r.type == 'G' ? "goods_in" : r.type == 'R' ? "customer_return" : "production_receipt";
    const std::string movement = fmsg(desc_key).substr(0, 4);
    char reference[7];
    std::snprintf(reference, sizeof reference, "%-6.6s", r.trans_key);
    int pages = 0;
    // Open for the whole posting, so that a table that cannot be opened
    // stops it before anything is written.
    dbi_handle xref;
    // In the per-line mode each line's stock record and cross reference
    // come first in its transaction (see st_grn_line_hold).
    std::optional<dbi_first_write_scope> line_first;
    if (r.per_line)
        line_first.emplace([&r] { return st_grn_line_hold(r); },
                           [&r] {
                               dbi_unlock(r.stock_hold, 0);
                               if (r.xref_hold >= 0) dbi_unlock(r.xref_hold, 0);
                           });
    struct line_posted {
        grn_run& r;
        ~line_posted() { r.posting_line = -1; }
    } posted_line{r};
    // A line whose transaction was rolled back in the per-line mode stays
    // to be posted: marked, and logged.
    auto rolled_back = [&](int i) {
        dbi_unlock(r.audit, 0);
        all_posted = false;
        rolled_back_any = true;
        putarray(r.form, "unposted", i + 1, "*");
        flushscr();
        st_grn_rollback_log(i + 1, r.page);
    };
    // A write of line i failed: outside the per-line mode the posting
    // stops with nothing kept (false); in it the line's transaction is
    // undone and the line stays to be posted (true, go on). What failed is
    // told once the transaction is undone.
    auto line_write_failed = [&](int i) {
        if (!r.per_line) return posting_abandoned(r);
        if (dbi_intrans()) dbi_abortx();
        failure_told(r);
        rolled_back(i);
        return true;
    };
    for (int n = 1;; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        page_key(key, r.trans_key, n);
        // The page, held while its lines are posted (outside per-line mode).
        const int lock = r.per_line ? 0 : 1;
        int status = read_locked(
            [&] {
                char k[RECORD_KEY_MAX + 1];
                std::snprintf(k, sizeof k, "%s", key);
                return st_audit_write(ST_AUDIT_READ_X, r.audit, k, lock, reinterpret_cast<char*>(&r.page), &r.x);
            },
            "trans_locked", key);
        if (status < 0) break;
        if (!xref.ok() && xref_kept(r) && !xref_open(r, xref)) {
            if (!r.per_line) return posting_abandoned(r);
            dbi_unlock(r.audit, 0);
            failure_told(r);
            fpopmsg("warning", fmsg("unposted_lines"));
            return false;
        }
        ++pages;
        r.page_no = n;
        {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%d / %d", n, r.page_count);
            putfield(r.form, "page_number", shown);
        }
        for (int i = 0; i < GRN_LINES; ++i) {
            double to_post = 0;
            r.posting_line = i;
            if (!st_trans_line_start(r, key, i, to_post)) continue;
            stock_row stock{};
            stock_x sx{};
            const int stock_lock = r.per_line && to_post != 0 ? 0 : 1;
            if (!stock_read(r, i, stock, sx, stock_lock)) {
                char stock_key[32];
                std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", r.page.warehouse, r.page.product[i]);
                st_trans_tell(r, [key = std::string(stock_key)] { fpopmsg("stock_gone", key); });
                st_grn_blank_line(r.page, i);
                // The line's transaction holds the page: a commit of it that
                // fails is told, and the entry is not taken as posted.
                if (r.per_line && !st_grn_line_done(r.audit, r.page, r.x, i, false, true, true)) {
                    all_posted = false;
                    rolled_back_any = true;
                }
                continue;
            }
            const int decimals = line_decimals(r.page, i, r.qty_dp);
            const double stock_qty = unit_qty_apply(to_post, decimals, r.page.factor[i], r.page.op[i]);
            const std::string comment = text(r.page.comment, 60).empty() ? text(r.page.source_name, 32)
                                                                          : text(r.page.comment, 60);
            if (to_post != 0) {
                const stock_settings& s = st_settings();
                stock_movement move;
                move.value = r.page.unit_cost[i] * to_post;
                move.labour = r.page.unit_labour[i] * to_post;
                move.overhead = r.page.unit_overhead[i] * to_post;
                move.outwork = r.page.unit_sub[i] * to_post;
                fifo_receipt_args args;
                args.receipt_date = r.page.date;
                char source[11];
                std::snprintf(source, sizeof source, "%-10.10s", r.page.source);
                args.source_ref = source;
                field_set(args.batch, reference);
                args.history_type = movement.c_str();
                args.description = comment.c_str();
                field_set(args.bin, text(r.page.bin[i], 10));
                field_set(args.lot, text(r.page.lot[i], 10));
                if (r.page.expiry[i] > 0) field_set(args.expiry, datconv(r.page.expiry[i]));
                args.stock_ext = &sx;
                args.receipt_time = r.x.txntime;
                char module[4] = "st";
                const double received = receipt(r.type, module, r.stock, stock, stock_qty, args, move);
                if (args.error_flag) {
                    // The receipt has aborted the line's transaction, or
                    // outside the per-line mode the entry's.
                    if (!r.per_line) return posting_abandoned(r);
                    rolled_back(i);
                    continue;
                }
                r.page.quantity[i] = unit_qty_unapply(received, unit_decimals(r.page, i, decimals), r.page.factor[i],
                                                      r.page.op[i]);
                if (r.type == 'G') {
                    r.page.posted_value[i] = 0;
                    if (s.cost_update_mode == 2 && to_post != 0) {
                        r.page.unit_cost[i] = move.value / to_post;
                        r.page.unit_labour[i] = move.labour / to_post;
                        r.page.unit_overhead[i] = move.overhead / to_post;
                        r.page.unit_sub[i] = move.outwork / to_post;
                    }
                    const std::string supplier =
                        text(r.page.source, 10).empty() ? fmsg("blank_supplier") : text(r.page.source, 10);
                    std::snprintf(stock.last_supplier, sizeof stock.last_supplier, "%-8.8s", supplier.c_str());
                } else {
                    r.page.posted_value[i] = move.value;
                    r.page.posted_labour[i] = move.labour;
                    r.page.posted_overhead[i] = move.overhead;
                    r.page.posted_sub[i] = move.outwork;
                }
                FXMarkColumns(STOCK_FILE, STKVAX_FILE);
                if (!stock_rewrite(r, i, stock, sx)) {
                    if (!line_write_failed(i)) return false;
                    continue;
                }
                if (!works_order_receipt(r, i, received, reference, movement.c_str(), comment.c_str())) {
                    // The entry's transaction is gone with the works order's
                    // update: nothing of it is kept.
                    if (!r.per_line) return posting_abandoned(r);
                    // The line's own transaction, aborted with the update, ends.
                    dbi_abortx();
                    rolled_back(i);
                    continue;
                }
                if (r.per_line) dbi_unlock(r.stock, 0);
                const int written = xref.ok() && xref_kept(r) ? xref_update(xref.get(), r.page.product[i],
                                                                            text(r.page.source, 8).c_str(), r.page.date)
                                                              : 0;
                if (written < 0) {
                    r.failure = [product = text(r.page.product[i], 20), written] {
                        fpopmsg("xref_write_failed", product, written);
                    };
                    if (!line_write_failed(i)) return false;
                    continue;
                }
                if (r.per_line) {
                    // The page row holds the quantity received.
                    if (!st_grn_line_done(r.audit, r.page, r.x, i, true, true, true)) rolled_back(i);
                    if (received < stock_qty) fifo_receipt_reduced_msg(stock, stock_qty, received);
                }
            } else {
                r.value_before[i] = pellround(stock.units * stock.standard_cost, r.value_dp, 0);
                if (!post_value_line(r, i, stock, sx, reference, comment.c_str())) {
                    if (!line_write_failed(i)) return false;
                    continue;
                }
                if (r.per_line) {
                    dbi_unlock(r.stock, 0);
                    if (!st_grn_line_done(r.audit, r.page, r.x, i, true, true, true)) rolled_back(i);
                }
            }
        }
        if (!r.per_line) {
            char k[RECORD_KEY_MAX + 1];
            std::snprintf(k, sizeof k, "%s", key);
            const int written = st_audit_write(ST_AUDIT_REWRITE_X, r.audit, k, 0, reinterpret_cast<char*>(&r.page), &r.x);
            if (written < 0) {
                r.failure = [shown = std::string(key), written] { fpopmsg("page_write_failed", shown, written); };
                return posting_abandoned(r);
            }
            dbi_unlock(r.audit, 0);
        }
    }
    dbi_unlock(r.stock, 0);
    (void)pages;
    if (r.per_line && rolled_back_any) fpopmsg("warning", fmsg("unposted_lines"));
    return all_posted;
}
