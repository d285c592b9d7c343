// Transfer posting: each line issued from the source through the stock
// issue, which receives it in the destination at the issued cost; what
// was really issued and its values kept on the page; the EC statistics of
// the line; either inside the transaction of the entry, or line by line
// in the per-line commit mode. Also deltran and update_ec_key.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/posting/sequence_blocks.h"
#include "common/stock/stock_audit/stock_audit.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/units/units.h"
#include "common/tax/ec_trade/ec_intrastat.h"
#include "common/tax/ec_trade/ec_records.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "stock/goods_in/goods_in.h"
#include "stock/stock_pages/stock_pages.h"
#include "stock/transaction_report/transaction_report.h"
#include "stock/transfers/transfers.h"
#include "tables/stock.h"

namespace {

constexpr int EC_TRANSFER_DETAILS = EC_TRANSFER_LINE;  // ec_record_delete type of a transfer line

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The EC trade statistics' own services: a despatch out of our member
// state goes on the EC sales list, any border crossing into the trade
// statistics.
int ec_stats_of_line(const ec_transfer_line& line, bool* sales_list, bool* trade) {
    int despatch = 0, crossing = 0;
    ec_transfer_stats(line.key, line.from_wh, line.to_wh, line.product, line.cost_dp, line.trans_key, line.date,
                      line.quantity, line.value, &despatch, &crossing, line.unit_weight);
    *sales_list = despatch != 0;
    *trade = crossing != 0;
    return 0;
}
int ec_details_erase(int type, const char* key) { return ec_record_delete(key, type, -1, 0, ""); }

trf_issue_fn issue = fifo_issue;
ec_transfer_stats_fn ec_stats = ec_stats_of_line;
ec_record_delete_fn ec_delete = ec_details_erase;

int line_dp(const trf_run& r, const goods_in_page& p, int i) {
    const char d = p.decimals[i][0];
    if (d == 'S') return 0;
    return d >= '0' && d <= '9' ? d - '0' : r.qty_dp;
}
int unit_dp(const trf_run& r, const goods_in_page& p, int i) {
    const char d = p.unit_decimals[i][0];
    return d >= '0' && d <= '9' ? d - '0' : line_dp(r, p, i);
}

// Reads a stock record with lock (lock 1), the clerk pacing the retries
// with "stock_locked"; false when it is missing.
bool stock_read(trf_run& r, const char* wh, const char* product, stock_row& row, int lock) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", wh, product);
    const std::string shown(key);
    row_lock_policy policy;
    policy.popup = "stock_locked";
    policy.popup_text = shown.c_str();
    const int status = wait_for_row_lock(
        [&] {
            char k[RECORD_KEY_MAX + 1];
            std::snprintf(k, sizeof k, "%s", shown.c_str());
            return ARead(r.stock, DBI_EQUAL, k, 1, lock, &row, sizeof row);
        },
        policy);
    return status >= 0;
}

bool page_rewrite(trf_run& r) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.10s", r.page.key);
    return st_audit_write(ST_AUDIT_REWRITE_X, r.audit, key, 0, reinterpret_cast<char*>(&r.page), &r.x) >= 0;
}

// The EC statistics of a posted line (mode T with EC trade installed).
void ec_line(trf_run& r, int i, const stock_row& src) {
    if (r.mode != 'T' || !r.ec_installed) return;
    const std::string weight = text(syskey_get("STWEIGHT", "00") ? syskey_get("STWEIGHT", "00") : "", 1);
    const double w = weight == "H" ? src.weight : weight == "L" ? src.low_weight : (src.weight + src.low_weight) / 2;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%d", r.page.key, i);
    char trans[7];
    std::snprintf(trans, sizeof trans, "%.6s", r.page.key);
    char product[21];
    std::snprintf(product, sizeof product, "%.20s", r.page.product[i]);
    char date[9];
    std::snprintf(date, sizeof date, "%.8s", r.page.date);
    ec_transfer_line line;
    line.key = key;
    line.from_wh = r.page.warehouse2;
    line.to_wh = r.page.warehouse;
    line.product = product;
    line.cost_dp = r.value_dp;
    line.trans_key = trans;
    line.date = date;
    line.quantity = r.page.quantity[i];
    line.value = r.page.posted_value[i];
    line.unit_weight = w;
    bool sales_list = false, trade = false;
    ec_stats(line, &sales_list, &trade);
    r.ec_sales_list = r.ec_sales_list || sales_list;
    r.ec_trade = r.ec_trade || trade;
}

void page_erased(const char* page_key, void* data) {
    const trf_run& r = *static_cast<const trf_run*>(data);
    if (r.mode != 'T') return;
    for (int i = 0; i < GRN_LINES; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s%d", page_key, i);
        ec_delete(EC_TRANSFER_DETAILS, key);
    }
}

// The shipping totals of a page in the per-line mode, whose lines are
// committed already: rewritten into the stored page in a commit of their
// own. False after the pop-up when the page could not be read or written
// (told as not written, with the status) or the commit failed: the stored
// page keeps the totals it had.
bool ship_totals_store(trf_run& r, const char* key) {
    dbi_transaction tx;
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key);
    goods_in_page stored{};
    stkaud_x sx{};
    int written = st_audit_write(ST_AUDIT_READ_X, r.audit, k, 1, reinterpret_cast<char*>(&stored), &sx);
    if (written >= 0) {
        trf_tail(stored).total_packages = static_cast<int32_t>(r.ship_packages);
        trf_tail(stored).total_weight = r.ship_weight;
        std::snprintf(k, sizeof k, "%s", key);
        written = st_audit_write(ST_AUDIT_REWRITE_X, r.audit, k, 0, reinterpret_cast<char*>(&stored), &sx);
    }
    dbi_unlock(r.audit, 0);
    if (written < 0) {
        tx.abort();
        fpopmsg("page_write_failed", key, written);
        return false;
    }
    const int committed = tx.commit();
    if (committed < 0) {
        fpopmsg("commit_failed", committed);
        return false;
    }
    return true;
}

// Commits what was posted, with the shipping note's number of a
// warehouse transfer (numbered: a line of it was posted) taken in the same
// commit: a note printed afterwards carries a number that is on the books
// with the movements it documents, and a terminal closed at the note's
// offer leaves the transfer posted. Line by line the lines are committed
// already and the number takes a commit of its own. False after the
// pop-up when the number or the commit failed: nothing of the whole
// transaction is kept then.
bool posting_commit(trf_run& r, bool numbered) {
    if (!r.in_transaction) dbi_beginx();
    r.in_transaction = false;
    char number[11] = {};
    if (r.mode == 'T' && numbered && !st_ship_number_take(r, r.trans_key, number)) {
        dbi_abortx();
        return false;
    }
    if (dbi_commitx() < 0) {
        fpopmsg("commit_failed", errcode);
        return false;
    }
    return true;
}

}  // namespace

void trf_set_issue(trf_issue_fn fn) { hook_note("trf_set_issue", static_cast<bool>(fn)); issue = fn ? fn : fifo_issue; }

void trf_set_ec_services(ec_transfer_stats_fn stats, ec_record_delete_fn erase) {
    hook_note("trf_set_ec_services", stats != nullptr);
    ec_stats = stats ? stats : ec_stats_of_line;
    ec_delete = erase ? erase : ec_details_erase;
}
ec_transfer_stats_fn trf_ec_stats() { return ec_stats; }
ec_record_delete_fn trf_ec_delete() { return ec_delete; }

void deltran(trf_run& r) {
    if (r.holding) {
        // Pages held and their lines' texts and EC details were never
        // stored.
        r.held.clear();
        r.ec_kept.clear();
        r.texts_kept.clear();
    } else {
        st_pages_erase(r.audit, r.trans_key, page_erased, &r);
        if (r.texts_entered) st_ship_texts_erase(r.trans_key);
    }
    r.page_no = r.page_count = 1;
    r.page_exists = false;
}

void update_ec_key(trf_run& r) {
    if (r.mode != 'T' || (!r.ec_sales_list && !r.ec_trade)) return;
    // The flags are numbering-like state that other runs read: they are
    // set in a transaction of their own.
    dbi_discrete_beginx();
    const int sysdir = FileOpen(0, 2);
    bool ok = true;
    if (r.ec_sales_list && syskey_set_yes_no("STESLPOST", sysdir, 1) < 0) ok = false;
    if (r.ec_trade && syskey_set_yes_no("STECVPOST", sysdir, 1) < 0) ok = false;
    const int saved = errcode;
    dbi_discrete_commitx();
    if (!ok) fpopmsg("ec_key_not_written", saved);
}

bool trf_post(trf_run& r) {
    st_audrep_mark_due();
    sum_stock_allocations(nullptr);
    bool all_posted = true;
    bool any_posted = false;
    bool totals_stored = true;
    r.ec_sales_list = r.ec_trade = false;
    const std::string move_code = fmsg(r.mode == 'T' ? "transfer" : "bin_trans").substr(0, 4);
    const char movement = r.mode == 'T' ? 'T' : 'N';
    // In the per-line mode a line whose transaction is undone (the issue
    // refused, or its page or commit failed) stays 'U' as stored, to be
    // posted later, and is logged.
    auto line_rolled_back = [&](int i) {
        if (dbi_intrans()) dbi_abortx();
        r.told.clear();
        st_grn_rollback_log(i + 1, r.page);
        all_posted = false;
        dbi_unlock(r.audit, 0);
    };
    for (int n = 1;; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        st_page_key(key, r.trans_key, n);
        const int lock = r.per_line ? 0 : 1;
        row_lock_policy policy;
        policy.popup = "trans_locked";
        policy.popup_text = key;
        const int status = wait_for_row_lock(
            [&] {
                char k[RECORD_KEY_MAX + 1];
                std::snprintf(k, sizeof k, "%s", key);
                return st_audit_write(ST_AUDIT_READ_X, r.audit, k, lock, reinterpret_cast<char*>(&r.page), &r.x);
            },
            policy);
        if (status == MISSING || status == ENDFILE) break;
        if (status < 0) {
            // Nothing of a transaction whose page cannot be read is kept.
            if (!r.per_line && r.in_transaction) {
                dbi_abortx();
                r.in_transaction = false;
                r.told.clear();
            }
            fpopmsg("page_read_failed", key, status);
            return false;
        }
        r.page_no = n;
        putfield(r.form, "page_number", fmsg("page_number", n, r.page_count));
        flushscr();
        for (int i = 0; i < GRN_LINES; ++i) {
            double qty_line = 0;
            if (!st_trans_line_start(r, key, i, qty_line)) continue;
            const int stock_lock = r.per_line ? 0 : 1;
            stock_row src{}, dst{};
            const bool have_src = stock_read(r, r.page.warehouse2, r.page.product[i], src, stock_lock);
            const bool have_dst = have_src && stock_read(r, r.page.warehouse, r.page.product[i], dst, 0);
            if (!have_src || !have_dst) {
                char skey[23];
                std::snprintf(skey, sizeof skey, "%-2.2s%-20.20s", have_src ? r.page.warehouse : r.page.warehouse2,
                              r.page.product[i]);
                st_trans_tell(r, [shown = std::string(skey)] { fpopmsg("stock_gone", shown); });
                if (r.per_line) {
                    all_posted = false;
                    st_grn_line_done(r.audit, r.page, r.x, i, false, true, true);
                } else {
                    st_grn_blank_line(r.page, i);
                }
                continue;
            }
            if (r.per_line) {
                // The issue wants the source under lock in the line's own
                // transaction.
                if (!stock_read(r, r.page.warehouse2, r.page.product[i], src, 1)) {
                    all_posted = false;
                    st_grn_line_done(r.audit, r.page, r.x, i, false, true, true);
                    continue;
                }
            }
            const int udp = unit_dp(r, r.page, i);
            const double wanted = unit_qty_apply(qty_line, line_dp(r, r.page, i), r.page.factor[i], r.page.op[i]);
            char reference[16];
            std::snprintf(reference, sizeof reference, "%-10.10s%d", r.page.key, i);
            char dest_key[23];
            std::snprintf(dest_key, sizeof dest_key, "%-2.2s%-20.20s", r.page.warehouse, r.page.product[i]);
            char account[11];
            std::snprintf(account, sizeof account, "%.2s", r.page.warehouse);
            char date[9];
            std::snprintf(date, sizeof date, "%.8s", r.page.date);
            char narrative[STOCK_ISSUE_NARRATIVE + 1] = {};
            const std::string comment = text(r.page.comment, 60);
            const std::string mark = fmsg("cost_uplift_mark");
            double pct = 0;
            if (comment.rfind(mark, 0) == 0) {
                pct = std::atof(comment.substr(mark.size()).c_str());
                std::snprintf(narrative, sizeof narrative, "%.61s",
                              fmsg("uplift_text", comment.substr(mark.size())).c_str());
            } else {
                std::snprintf(narrative, sizeof narrative, "%.61s", comment.c_str());
            }
            // Each posting takes the uplift of its own transaction.
            stock_movement move;
            move.uplift_pct = r.mode == 'T' ? pct : 0;
            char time[11] = {};
            if (r.times) std::snprintf(time, sizeof time, "%.10s", r.x.txntime);
            char mode[4] = "st";
            int failure = 0;
            const double issued = issue(movement, mode, r.stock, src, wanted, date, account, reference,
                                        move_code.c_str(), dest_key, "", narrative, time, &failure, "", move);
            if (r.per_line && (failure || issued <= 0)) {
                line_rolled_back(i);
                continue;
            }
            if (!r.per_line && (failure || (issued <= 0 && errcode < 0 && !dbi_intrans()))) {
                // A failed write inside the issue, or a receipt in the
                // destination that failed, aborted the whole posting: it
                // stops here, and what is left of the transaction ends
                // with nothing more written.
                const int status = errcode < 0 ? errcode : DBI_ERROR;
                if (dbi_intrans()) dbi_abortx();
                r.in_transaction = false;
                r.told.clear();
                fpopmsg("posting_failed", reference, status);
                return false;
            }
            if (std::fabs(issued - wanted) > 1e-8 && issued < wanted) {
                char a[32], b[32];
                std::snprintf(a, sizeof a, "%.*f", r.qty_dp, issued);
                std::snprintf(b, sizeof b, "%.*f", r.qty_dp, wanted);
                auto reduced = [product = text(r.page.product[i], 20), got = std::string(a), asked = std::string(b)] {
                    allowkey({9, 1, 31, 0});
                    poplist({fmsg("issue_reduced", product), fmsg("issued_only", got, asked), fmsg("press_label")});
                };
                // In the per-line mode it is told once the line is committed.
                if (r.per_line) r.told.push_back(reduced);
                else st_trans_tell(r, reduced);
            }
            r.page.quantity[i] = unit_qty_unapply(issued, udp, r.page.factor[i], r.page.op[i]);
            r.page.posted_value[i] = move.value;
            r.page.posted_labour[i] = move.labour;
            r.page.posted_overhead[i] = move.overhead;
            r.page.posted_sub[i] = move.outwork;
            ec_line(r, i, src);
            if (r.per_line) {
                dbi_unlock(r.stock, 0);
                if (!st_grn_line_done(r.audit, r.page, r.x, i, true, true, true)) {
                    line_rolled_back(i);
                    continue;
                }
                st_trans_told(r);
                any_posted = true;
            }
            char shown[32];
            std::snprintf(shown, sizeof shown, "%.*f", udp, r.page.quantity[i]);
            putarray(r.form, "quantity", i + 1, shown);
        }
        if (r.mode == 'T' && r.ship_totals_set) {
            trf_tail(r.page).total_packages = static_cast<int32_t>(r.ship_packages);
            trf_tail(r.page).total_weight = r.ship_weight;
        }
        if (!r.per_line) {
            const bool ok = page_rewrite(r);
            dbi_unlock(r.audit, 0);
            if (!ok) {
                const int status = errcode;
                if (r.in_transaction) {
                    dbi_abortx();
                    r.in_transaction = false;
                    r.told.clear();
                }
                fpopmsg("page_write_failed", key, status);
                return false;
            }
            update_ec_key(r);
        } else if (r.mode == 'T' && r.ship_totals_set && !ship_totals_store(r, key)) {
            totals_stored = false;
        }
    }
    dbi_unlock(r.stock, 0);
    if (r.per_line && any_posted) update_ec_key(r);
    if (!posting_commit(r, !r.per_line || any_posted)) {
        r.told.clear();
        return false;
    }
    st_trans_told(r);
    // The number is no longer in work: what stands is the posted
    // transaction, whatever becomes of the note.
    trf_lock_release(r);
    if (r.mode == 'T')
        while (st_ship_print_offer(r, r.trans_key) == -1) {
        }
    if (r.per_line && !all_posted) fpopmsg("warning", fmsg("unposted_lines"));
    return all_posted && totals_stored;
}
