// What the header keys of an existing order do to the whole order:
// deletion with the on-order quantities taken off, completion of a printed
// order, and the listing of the order on a spool file.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/ec_trade/ec_party.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/line_entry/line_entry_internal.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/order_locations.h"
#include "purchasing/order_locations/side_records.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/lists/project_bom_links.h"
#include "records/services/using.h"
#include "tables/po_numbers.h"

namespace {

constexpr int POHEAD_FILE = 48;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The order's lines in key order.
std::vector<podet_row> order_lines(const poord_run& r) {
    std::vector<podet_row> lines;
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    podet_row line{};
    dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, r.o.header.order_no, 10) == 0)
        lines.push_back(line);
    return lines;
}

int decimals_of(const podet_row& line, const poord_run& r) {
    const char d = line.stock_unit_dp[0];
    return d >= '0' && d <= '9' ? d - '0' : r.s.qty_dp;
}

// Aborts the deletion's transaction: nothing of it stays, the header is
// no longer held.
int delete_abort(poord_run& r, const char* key) {
    updlist_free();
    while (dbi_intrans()) dbi_abortx();
    r.o.locked = false;
    fpopmsg(key);
    return -1;
}

// The log record of a deleted order.
void deletion_logged(const poord_run& r) {
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("deleted", "order", text_of(r.o.header.order_no, 10), "date", std::string(sysdate), "time",
             std::string(systime));
    endprint("sys_form");
    sysclose();
}

// What the deletion of an order does for each of its lines, kept or not:
// the cost variance entry removed (DA0403, DA0533 or DA0534), the
// contract's actuals lowered (DA0534 with a contract), the planning notes
// erased (planning version 1), the bill-of-materials link unlinked
// (DA0552). False when one of them failed.
bool line_side_rows_removed(poord_run& r, const podet_row& line, const char* key) {
    const poline_later_hooks& later = poline_later();
    if (using_any_da0403_da0533_da0534() && !po_variance_line_delete(key)) return false;
    if (poline_contract_order(r) && later.contract_actuals_update &&
        !later.contract_actuals_update(r.o.header, &line, nullptr))
        return false;
    if (r.s.mrp_notes && later.mr_texts_delete && !later.mr_texts_delete(key)) return false;
    if (using_da0552()) {
        char link[PB_ORDER_KEY + 1];
        std::snprintf(link, sizeof link, "%-14.14s", key);
        double amount = line.orig_qty;
        pbom_order_apply('P', link, &amount, PBOM_UNLINK);
    }
    return true;
}

}  // namespace

bool poline_blocks_deletion(const podet_row& line) {
    const char type = line.line_type[0];
    if (type == 'C' || type == 'D') return false;
    if (type == 'S' && line.log_inv_by_qty[0] == 'N')
        return line.inv_value_logged != 0 || line.qty_received != line.qty_returned;
    return line.qty_received != 0 || line.qty_invoiced != 0;
}

int poord_order_erase(poord_run& r) {
    const std::vector<podet_row> lines = order_lines(r);
    if (!dbi_intrans()) dbi_beginx();
    const bool deferred = updlist_enabled();
    if (deferred) updlist_create();
    // The on-order changes summed per stock record, each record changed once.
    struct onorder_change {
        std::string warehouse, product;
        double qty = 0;
        int decimals = 0;
    };
    std::map<std::string, onorder_change> changes;
    // Last line first: a store that keeps erased rows in its index until the
    // commit never has to pass over them to find the next line.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const podet_row& line = *it;
        char key[24];
        std::snprintf(key, sizeof key, "%-14.14s", line.order_no);
        if (poline_moves_onorder(r, line)) {
            const int decimals = decimals_of(line, r);
            const double qty = -pellround(line.qty_ordered, decimals);
            char stock_text[STOCK_KEY_LENGTH + 1];
            stock_key(stock_text, text_of(line.warehouse, 4), text_of(line.product, 22));
            onorder_change& c = changes[stock_text];
            if (c.warehouse.empty() && c.product.empty()) {
                c.warehouse = text_of(line.warehouse, 4);
                c.product = text_of(line.product, 22);
                c.decimals = decimals;
            }
            c.qty = pellround(c.qty + qty, c.decimals);
        }
        if (!line_side_rows_removed(r, line, key)) return delete_abort(r, "stock_update_failed");
        if (r.s.mark_deleted) continue;
        FXMarkColumns(PODET_FILE, -1);
        // The order's lines are held through its header: no row lock of their own.
        if (dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0 || !FileErasex(PODET_FILE, 1, r.t.line, key, 1))
            return delete_abort(r, "stock_update_failed");
        if (r.t.commit >= 0) {
            podetc_row link{};
            if (!poord_commit_link_update(3, false, nullptr, line, link, r.t.commit))
                return delete_abort(r, "stock_update_failed");
        }
        if (using_legal_paper_doc()) lp_record_erase(2, key, LP_PO_LINE);
        if (r.s.da0361) poord_location_xref_delete(key);
        const poline_later_hooks& later = poline_later();
        if (ec_trade_in_use() && later.ec_record_delete && !later.ec_record_delete(key))
            return delete_abort(r, "stock_update_failed");
    }
    for (auto& [stock_text, c] : changes) {
        if (deferred) {
            // The change joins the list, applied once for all records.
            stock_row stock{};
            char key[STOCK_KEY_LENGTH + 1];
            std::snprintf(key, sizeof key, "%s", stock_text.c_str());
            if (dbi_read(r.t.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0)
                updlist_add_stock(&stock, 0, c.qty, 0, c.decimals);
        } else if (!poline_onorder_change(r, c.warehouse.c_str(), c.product.c_str(), c.qty, c.decimals, "",
                                          "st_locked") &&
                   errcode != MISSING) {
            return delete_abort(r, "stock_update_failed");
        }
    }
    if (deferred) {
        const int applied = updlist_apply();
        updlist_free();
        if (applied != 0) return delete_abort(r, "stock_update_failed");
    }
    const poline_later_hooks& later = poline_later();
    if (poline_commitments_on(r) && later.ponlcom_order_reverse && !later.ponlcom_order_reverse(r.o.header))
        return delete_abort(r, "stock_update_failed");
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    if (!r.s.mark_deleted) {
        if (!ponl_codes_delete_doc(key, 'O')) return delete_abort(r, "stock_update_failed");
        if (ec_trade_in_use() && later.ec_record_delete && !later.ec_record_delete(key))
            return delete_abort(r, "stock_update_failed");
    }
    if (r.s.mark_deleted) {
        r.o.header.status[0] = '9';
        FXMarkColumns(POHEAD_FILE, -1);
        if (!FileRewritex(POHEAD_FILE, 1, r.t.head, &r.o.header, &r.o.x, nullptr, sizeof r.o.header, sizeof r.o.x))
            return delete_abort(r, "stock_update_failed");
    } else {
        FXMarkColumns(POHEAD_FILE, -1);
        if (!FileErasex(POHEAD_FILE, 1, r.t.head, key, 1)) return delete_abort(r, "stock_update_failed");
        if (using_legal_paper_doc()) lp_record_erase(1, key, LP_PO_HEAD);
    }
    if (r.s.da0361) poloc_order_delete(key);
    if (r.s.back_to_back) {
        // The sales line the order was raised for no longer names it.
        if (const char* sales = xref_read_other(r.s.op_dir, 2, key)) {
            char sales_line[16];
            std::snprintf(sales_line, sizeof sales_line, "%-14.14s", sales);
            if (xref_write(r.s.op_dir, sales_line, "") < 0) return delete_abort(r, "stock_update_failed");
        }
        if (b2b_links_delete(key, 2) < 0) return delete_abort(r, "stock_update_failed");
    }
    if (r.t.stock >= 0) dbi_unlock(r.t.stock, 0);
    dbi_unlock(r.t.head, 0);
    int status = 0;
    while (dbi_intrans())
        if (dbi_commitx() < 0) status = DBI_ERROR;
    r.o.locked = false;
    if (status < 0) {
        fpopmsg("stock_update_failed");
        return -1;
    }
    deletion_logged(r);
    return 1;
}

int poord_order_delete(poord_run& r) {
    for (const podet_row& line : order_lines(r))
        if (poline_blocks_deletion(line)) {
            fpopmsg("del_invalid", text_of(r.o.header.order_no, 10));
            return 0;
        }
    useform("order_header");
    if (!confdel(r.t.head, 0, text_of(r.o.header.order_no, 10))) return 0;
    return poord_order_erase(r);
}

int poord_order_complete(poord_run& r) {
    if (!r.s.supervisor || r.o.header.status[0] != 'P') {
        bell();
        return 0;
    }
    r.o.header.status[0] = 'C';
    field_set(r.o.header.status_date, sysdate);
    poord_header_rewrite(r);
    poord_release(r);
    runlog_write(fmsg("header_status_change", text_of(r.o.header.order_no, 10), "P", "C"));
    return 1;
}

int poord_order_keys(poord_run& r, int key) {
    switch (key) {
        case 5: return poord_order_delete(r) != 0 ? 1 : 0;
        case 8: return poord_order_complete(r);
        case 10: poord_order_print(r); return 0;
        default: bell(); return 0;
    }
}
