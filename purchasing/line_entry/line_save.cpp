// The save of one purchase order line in its own transaction: the line
// row, its side rows, the on-order quantities of the stock records and the
// totals of the order, then the header held again.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_records/order_records.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/ec_trade/ec_party.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/line_entry/line_entry_internal.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/side_records.h"
#include "records/access/extension_engine.h"
#include "records/access/waiting_read.h"
#include "records/lists/project_bom_links.h"
#include "records/services/using.h"
#include "tables/po_numbers.h"

namespace {

constexpr int POHEAD_FILE = 48;

porecp_onorder_update_fn onorder_update = nullptr;
poline_later_hooks later_hooks;

// How long one try waits in line for a stock record held by another clerk.
constexpr int STOCK_WAIT_MS = 2000;

// The key "%-10s%4d" of a line of the order.
void line_key_set(podet_row& line, const char* order_no, int number) {
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order_no, number);
    std::memcpy(line.order_no, key, 10);
    std::memcpy(line.order_line_no, key + 10, 4);
}

// The value of a line for the totals, in the order's currency and in base.
void line_value(const poord_run& r, const podet_row& line, double& order_value, double& local_value) {
    order_value = local_value = 0;
    const char type = line.line_type[0];
    if (type == 'C' || type == 'D' || type == ' ' || type == '\0') return;
    const double qty = line.status[0] == 'C' ? line.tran_recd_qty : line.tran_order_qty;
    order_value = pellround(qty * line.tran_exp_fcost, r.o.value_dp);
    local_value = pellround(qty * line.tran_exp_cost, r.s.local_dp);
}

int decimals_of(const podet_row& line, const poord_run& r) {
    const char d = line.stock_unit_dp[0];
    return d >= '0' && d <= '9' ? d - '0' : r.s.qty_dp;
}

}  // namespace

void poline_set_onorder_update(porecp_onorder_update_fn fn) {
    hook_note("poline_set_onorder_update", fn != nullptr);
    onorder_update = fn;
}

void poline_set_later_hooks(const poline_later_hooks& hooks) {
    hook_note("poline_set_later_hooks", true);
    later_hooks = hooks;
}
const poline_later_hooks& poline_later() { return later_hooks; }

bool poline_contract_order(const poord_run& r) {
    return r.s.da0534 && !rtrim(field_text(r.o.x.contract_no)).empty();
}

bool poline_commitments_on(const poord_run& r) { return r.s.da0269 && r.s.commit_mode != 0; }

bool poline_moves_onorder(const poord_run& r, const podet_row& line) {
    // 'B' and 'b' lines are carried in no stock record's on-order quantity.
    return r.s.stock_installed && line.line_type[0] == 'P';
}

int poline_next_number(int line_handle, const char* order_no) {
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", order_no);
    podet_row line{};
    int last = 0;
    dbi_read(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, order_no, 10) == 0) {
        char number[5] = {};
        std::memcpy(number, line.order_line_no, 4);
        const int n = std::atoi(number);
        if (n > last) last = n;
    }
    return last >= 9999 ? 0 : last + 1;
}

// The stock record of warehouse and product read into stock, with lock
// unless deferred update lists are in use. Another clerk holds a stock
// record only while its on-order quantity changes: each try waits in line
// a moment; held longer, the clerk paces the tries by answering the pop-up
// lock_key. The read's status.
static int stock_held(poord_run& r, const char* warehouse, const char* product, const char* lock_key, stock_row& stock) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, warehouse, product);
    if (updlist_enabled()) return dbi_read(r.t.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock);
    const std::string shown(rtrim(std::string_view(key, STOCK_KEY_LENGTH)));
    row_lock_policy policy;
    policy.popup = lock_key;
    policy.popup_text = shown.c_str();
    return wait_for_row_lock(
        [&] { return dbi_read_wait(r.t.stock, DBI_EQUAL, key, 1, &stock, sizeof stock, STOCK_WAIT_MS); }, policy);
}

int poline_onorder_change(poord_run& r, const char* warehouse, const char* product, double qty, int decimals,
                          const char* due_date, const char* lock_key) {
    stock_row stock{};
    const bool deferred = updlist_enabled();
    const int status = stock_held(r, warehouse, product, lock_key, stock);
    if (status == MISSING) {
        errcode = MISSING;
        return 0;
    }
    if (status < 0) poord_fatal(r, "syserr_st", status);
    if (due_date && *due_date) {
        podet_row dated{};
        field_set(dated.date_required, due_date);
        poord_stock_due_date(dated, stock, sysdate);
    }
    if (deferred) {
        if (!onorder_update || onorder_update(stock, qty, decimals) != 0) {
            errcode = UPDLIST_FAILED;
            return 0;
        }
        return 1;
    }
    stock.on_order_qty = pellround(stock.on_order_qty + qty, decimals);
    const int written = dbi_rewrt(r.t.stock, &stock, sizeof stock, 0);
    dbi_unlock(r.t.stock, 0);
    if (written < 0) {
        errcode = written;
        return 0;
    }
    return 1;
}

// Aborts the line's transaction after a failed step and holds the header
// again; the pop-up names what failed.
static int save_failed(poord_run& r, const char* key, int status) {
    dbi_abortx();
    while (dbi_intrans()) dbi_abortx();
    if (r.t.stock >= 0) dbi_unlock(r.t.stock, 0);
    fpopmsg(key, status);
    poord_header_hold(r);
    errcode = status;
    return 0;
}

// The side rows of a saved line that its switches ask for, inside the
// line's transaction: the cost variance entry (DA0403, DA0533 or DA0534),
// the project bill-of-materials link (DA0552), the EC trade row, and for a
// line being erased its back-to-back links, planning notes and nominal
// coding; the commitment of the line (DA0269 with commitments). False when
// one of them failed (errcode the status).
static bool poline_side_steps(poord_run& r, const poline_edit& e, bool erase) {
    const podet_row& line = e.line;
    char key[24];
    std::snprintf(key, sizeof key, "%-14.14s", line.order_no);
    if (using_any_da0403_da0533_da0534()) {
        if (erase) {
            if (!po_variance_line_delete(key)) return false;
        } else if (!e.existing) {
            po_variance_order_add(line, r.o.header, poord_cost_decimals(r.o.header), line.tran_exp_fcost, &e.ext);
            if (errcode < 0 && errcode != DUPLICATE) return false;
        } else {
            po_variance_order_sync(line, r.o.header, poord_cost_decimals(r.o.header), line.tran_exp_fcost);
        }
    }
    if (using_da0552() && e.existing) {
        // The bill of materials linked to the line follows its first-ordered quantity.
        char link[PB_ORDER_KEY + 1];
        std::snprintf(link, sizeof link, "%-14.14s", key);
        // Unlinked, the line's first-ordered quantity leaves the bill.
        double amount = erase ? e.old.orig_qty : line.orig_qty - e.old.orig_qty;
        if (erase)
            pbom_order_apply('P', link, &amount, PBOM_UNLINK);
        else if (amount != 0)
            pbom_order_apply('P', link, &amount, PBOM_LINK);
    }
    if (ec_trade_in_use()) {
        if (erase) {
            if (later_hooks.ec_record_delete && !later_hooks.ec_record_delete(key)) return false;
        } else if (later_hooks.ec_po_line_set && !later_hooks.ec_po_line_set(r.o.header, line)) {
            return false;
        }
    }
    if (!erase && e.existing && line.line_type[0] == 'C' && e.old_type != 'C') {
        // A line turned into a comment carries no nominal coding.
        char coding[32];
        std::snprintf(coding, sizeof coding, "%-14.14s%8s", line.order_no, "");
        if (!ponl_codes_delete(coding, 'O', nullptr)) return false;
    }
    if (erase) {
        if (r.s.back_to_back && b2b_links_delete(key, 2) < 0) return false;
        if (r.s.mrp_notes && later_hooks.mr_texts_delete && !later_hooks.mr_texts_delete(key)) return false;
        char coding[32];
        std::snprintf(coding, sizeof coding, "%-14.14s%8s", line.order_no, "");
        if (!ponl_codes_delete(coding, 'O', nullptr)) return false;
    }
    if (poline_commitments_on(r) && later_hooks.ponlcom_line &&
        !later_hooks.ponlcom_line(r.o.header, e.existing ? &e.old : nullptr, erase ? nullptr : &line))
        return false;
    return true;
}

int poline_save(poord_run& r, poline_edit& e) {
    podet_row& line = e.line;
    const std::string order_no(field_text(r.o.header.order_no, 10));
    if (!dbi_intrans()) dbi_beginx();
    const bool erase = e.existing && line.line_type[0] == 'D';

    // The key the line's details gave its nominal coding.
    char coded[32];
    std::snprintf(coded, sizeof coded, "%-10.10s%-4.4s%8s", line.order_no, line.order_line_no, "");
    if (!e.existing) {
        const int number = poline_next_number(r.t.line, order_no.c_str());
        if (number == 0) {
            fpopmsg("no_lines_available", rtrim(order_no));
            errcode = DUPLICATE;
            return 0;
        }
        line_key_set(line, order_no.c_str(), number);
    }
    if (!erase && r.s.da0361 && r.s.da0370 && line.line_type[0] != 'C') {
        // The line's VAT amounts and accounts, on its first-ordered value.
        char vat[4] = {};
        std::snprintf(vat, sizeof vat, "%s", std::string(rtrim(field_text(line.new_vat_code))).c_str());
        if (!*vat) {
            std::snprintf(vat, sizeof vat, "%.3s", r.s.vat_code);
            field_set(line.new_vat_code, vat);
        }
        const double value = line.tran_orig_orderq * line.foreign_exp_cost;
        char code[4];
        std::snprintf(code, sizeof code, "%s", vat);
        const double non_recoverable = ponl_vat_amount(code, value, nullptr);
        poord_vat_extension(e.ext, vat, value, non_recoverable, r.o.value_dp);
    }
    if (!erase) {
        line.new_rec_this_run[0] = 'Y';
        if (!e.existing) field_pad(line.bundle_line_ref, sizeof line.bundle_line_ref, "");
    }

    // The new line's stock record is waited for before anything of the
    // line is written, so that no write waits on the clerk's answer to its
    // pop-up; its on-order change below finds it held.
    if (!erase && poline_moves_onorder(r, line)) {
        stock_row stock{};
        const int held = stock_held(r, std::string(field_text(line.warehouse, 4)).c_str(),
                                    std::string(field_text(line.product, 22)).c_str(), "in_use", stock);
        if (held < 0 && held != MISSING) poord_fatal(r, "syserr_st", held);
    }

    // The line row first: when it cannot be written nothing else changes.
    char key[24];
    std::snprintf(key, sizeof key, "%-14.14s", line.order_no);
    FXMarkColumns(PODET_FILE, -1);
    if (erase) {
        if (dbi_read(r.t.line, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0 || !FileErasex(PODET_FILE, 1, r.t.line, key, 1))
            return save_failed(r, "line_write_failed", errcode < 0 ? errcode : DBI_ERROR);
    } else if (e.existing || e.ext_written) {
        if (dbi_read(r.t.line, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0 ||
            !FileRewritex(PODET_FILE, 1, r.t.line, &line, &e.ext, key, sizeof line, sizeof e.ext))
            return save_failed(r, "line_write_failed", errcode < 0 ? errcode : DBI_ERROR);
    } else if (!FileWritex(PODET_FILE, 1, r.t.line, &line, &e.ext, 0, sizeof line, sizeof e.ext)) {
        return save_failed(r, "line_write_failed", errcode < 0 ? errcode : DBI_ERROR);
    }

    // Side rows: the commitment link, the legal-paper row, the location row.
    if (r.t.commit >= 0) {
        podetc_row link{};
        const int mode = erase ? 3 : e.existing ? 2 : 1;
        if (!poord_commit_link_update(mode, r.o.header.committed[0] == 'Y', e.existing ? &e.old : nullptr, line,
                                      link, r.t.commit))
            return save_failed(r, "line_write_failed", errcode);
    }
    if (using_legal_paper_doc()) {
        if (erase) {
            lp_record_erase(2, key, LP_PO_LINE);
        } else {
            // The row as read (its taxes), under the line's key.
            podetl_row lp = e.lp;
            field_set(lp.line_key, key);
            if (!lp_record_write(e.existing ? LP_WRITE_REWRITE : LP_WRITE_ADD, 2, &lp, LP_PO_LINE) &&
                !lp_record_write(LP_WRITE_ADD, 2, &lp, LP_PO_LINE))
                return save_failed(r, "line_write_failed", errcode);
        }
    }
    if (erase && r.s.da0361) poord_location_xref_delete(key);
    if (!e.existing) {
        // Coded under another number than the one the line got: the
        // coding follows the line.
        char own[32];
        std::snprintf(own, sizeof own, "%-14.14s%8s", line.order_no, "");
        if (std::memcmp(coded, own, PONL_LINE_KEY) != 0 && !rtrim(std::string_view(coded + 10, 4)).empty() &&
            !ponl_codes_move(coded, own, 'O'))
            return save_failed(r, "line_write_failed", errcode < 0 ? errcode : DBI_ERROR);
    }
    if (!poline_side_steps(r, e, erase)) return save_failed(r, "line_write_failed", errcode < 0 ? errcode : DBI_ERROR);
    // The ship date of a line bought for a sales order goes to it when the
    // clerk asked for it.
    if (!erase && r.s.back_to_back && (e.update_ack[0] == 'y' || e.update_ack[0] == 'Y') &&
        !b2b_ship_date_set(key, std::string(field_text(line.ship_date, 8)).c_str(), 1, 0))
        return save_failed(r, "line_write_failed", errcode < 0 ? errcode : DBI_ERROR);
    // A bundle line's ship date goes to the lines of its bundle.
    if (!erase && line.line_type[0] == 'B' && poord_bundle_update(r.t.line, line) < 0)
        return save_failed(r, "line_write_failed", errcode < 0 ? errcode : DBI_ERROR);

    // On-order: the new quantity on, the old one off.
    if (!erase && poline_moves_onorder(r, line)) {
        if (!poline_onorder_change(r, std::string(field_text(line.warehouse, 4)).c_str(),
                                   std::string(field_text(line.product, 22)).c_str(), line.qty_ordered,
                                   decimals_of(line, r), std::string(rtrim(field_text(line.date_required, 10))).c_str(),
                                   "in_use"))
            return save_failed(r, updlist_enabled() ? "stock_update_failed" : "syserr_st", errcode);
    }
    if (e.existing && poline_moves_onorder(r, e.old)) {
        if (!poline_onorder_change(r, std::string(field_text(e.old.warehouse, 4)).c_str(),
                                   std::string(field_text(e.old.product, 22)).c_str(), -e.old.qty_ordered,
                                   decimals_of(e.old, r), "", "old_locked"))
            return save_failed(r, updlist_enabled() ? "stock_update_failed" : "syserr_st", errcode);
    }

    // The totals move from the old value to the new.
    double order_value = 0, local_value = 0;
    if (e.existing) {
        line_value(r, e.old, order_value, local_value);
        r.o.order_total -= order_value;
        r.o.local_total -= local_value;
    }
    line_value(r, line, order_value, local_value);
    r.o.order_total += order_value;
    r.o.local_total += local_value;

    // The contract's actuals follow the line's change (DA0534).
    const char* contract_warning = "";
    if (poline_contract_order(r) && later_hooks.contract_actuals_update) {
        contract_warning = later_hooks.contract_actuals_update(r.o.header, e.existing ? &e.old : nullptr,
                                                               erase ? nullptr : &line);
        if (!contract_warning) return save_failed(r, "line_write_failed", errcode < 0 ? errcode : DBI_ERROR);
    }

    // The line is done: committed, and the header held again at once.
    if (r.t.stock >= 0) dbi_unlock(r.t.stock, 0);
    dbi_unlock(r.t.head, 0);
    int status = 0;
    while (dbi_intrans())
        if (dbi_commitx() < 0) status = DBI_ERROR;
    if (status < 0) return save_failed(r, "line_write_failed", status);
    poord_header_hold(r);
    if (!erase && !e.existing) {
        e.existing = true;
        ++r.o.lines;
        r.o.pages = (r.o.lines - 1) / 8 + 1;
    }
    if (erase) {
        --r.o.lines;
        r.o.pages = r.o.lines > 0 ? (r.o.lines - 1) / 8 + 1 : 1;
    }
    e.old = line;
    e.old_type = line.line_type[0];
    if (*contract_warning) fpopmsg(contract_warning);
    return 1;
}
