// The stock side of a receipt line: the receipt into the stock queue with
// its value and on-order quantity, the negative receipt issued back to the
// supplier, the close of a line short, the on-order update used under
// deferred updates, and the product-to-supplier cross reference.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/purchasing/receipt_helpers/receipt_helpers.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_posting/landed_costs.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "purchasing/goods_receipt/receipt_internal.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/receipt_helpers.h"
#include "tables/stock_product_suppliers.h"
#include "tables/stock_queue.h"

namespace {

constexpr int STOCK_WAIT_MS = 2000;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string key_of(const podet_row& line) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, text_of(line.warehouse, 4), text_of(line.product, 22));
    return key;
}

// Quantity decimals of a movement: the product's own, else the line's
// stock-unit decimals, else STQTYDEC.
int movement_dp(const porecp_run& r, const porecp_entry& e) {
    if (e.stock.number_of_dp[0] >= '0' && e.stock.number_of_dp[0] <= '9') return e.stock.number_of_dp[0] - '0';
    if (e.line.stock_unit_dp[0] >= '0' && e.line.stock_unit_dp[0] <= '9') return e.line.stock_unit_dp[0] - '0';
    return r.s.qty_dp;
}

// The part of a receipt of qty that was on order: all that is outstanding
// for a line marked received or complete, else qty up to what is
// outstanding.
double on_order_part(const porecp_entry& e, double qty) {
    const double outstanding = std::max(0.0, e.before.qty_ordered - e.before.qty_received);
    if (e.line.status[0] == 'R' || e.line.status[0] == 'C') return outstanding;
    return std::max(0.0, std::min(qty, outstanding));
}

// Reads the stock record of the entry again with lock, lets change alter
// it and rewrites it. False when it could not be read or written.
template <class Change>
bool stock_rewrite(porecp_run& r, porecp_entry& e, Change change) {
    char key[STOCK_KEY_LENGTH + 1];
    std::snprintf(key, sizeof key, "%s", key_of(e.line).c_str());
    const int status = wait_for_row_lock(
        [&] { return dbi_read_wait(r.t.stock, DBI_EQUAL, key, 1, &e.stock, sizeof e.stock, STOCK_WAIT_MS); },
        row_lock_told("stock_locked", key));
    if (status < 0) return false;
    change(e.stock);
    return dbi_rewrt(r.t.stock, &e.stock, sizeof e.stock, 0) >= 0;
}

// The value of a receipt of qty by the valuation letter.
double receipt_value(const porecp_run& r, const porecp_entry& e, double qty) {
    char letter = r.s.valuation;
    if (letter == 'Z') letter = r.s.st_cost_type;
    switch (letter) {
        case 'A':
        case 'S':
            return qty * e.stock.standard_cost;
        case 'C':
        case 'E':
            return qty * e.line.local_expect_cost;
        default:
            fpopmsg("stgrn_bad", letter);
            return qty * e.line.local_expect_cost;
    }
}

porecp_backorders_fn backorders_hook = nullptr;

constexpr int POSINF_FILE = 28;
constexpr int POSIVAX_FILE = 630;
constexpr int POSINF_SLOT = 1;

// The supplier's product information of the line (project DA0199), with
// its inspection counters, read with lock: key "%-8s%-22s" of supplier and
// stock key (product alone for a line without warehouse). held: the user
// waits while another has it ("supp_info_locked"); otherwise a held row
// is left alone. True when read (and held).
bool supplier_info_read(const porecp_run& r, const podet_row& line, bool wait, posinf_row& row, posinf_x& x,
                        char* key, size_t size) {
    const std::string warehouse = text_of(line.warehouse, 4);
    char stock_part[24];
    if (warehouse.empty())
        std::snprintf(stock_part, sizeof stock_part, "%-22.22s", text_of(line.product, 22).c_str());
    else
        std::snprintf(stock_part, sizeof stock_part, "%s", key_of(line).c_str());
    std::snprintf(key, size, "%-8.8s%-22.22s", r.rc.supplier, stock_part);
    const std::string shown(rtrim(key));
    row_lock_policy policy = row_lock_told("supp_info_locked", shown);
    // Told once, the clerk who does not wait leaves it.
    policy.pace = [&] {
        fpopmsg("supp_info_locked", shown);
        return wait;
    };
    const int status = wait_for_row_lock(
        [&] {
            char read_key[40];
            std::snprintf(read_key, sizeof read_key, "%s", key);
            FXMarkColumns(POSINF_FILE, POSIVAX_FILE);
            const int found =
                FileReadx(POSINF_FILE, POSINF_SLOT, -1, 'D', 1, read_key, 1, &row, &x, 0, sizeof row, sizeof x);
            if (found && errcode >= 0) return 0;
            return errcode < 0 ? errcode : static_cast<int>(DBI_ERROR);
        },
        policy);
    if (status >= 0) return true;
    row = posinf_row{};
    x = posinf_x{};
    return false;
}

// Rewrites the supplier's product information read with supplier_info_read
// and lets it go. False when it could not be written.
bool supplier_info_write(const posinf_row& row, const posinf_x& x) {
    FXMarkColumns(POSINF_FILE, POSIVAX_FILE);
    const bool written =
        FileRewritex(POSINF_FILE, POSINF_SLOT, -1, &row, &x, nullptr, sizeof row, sizeof x) && errcode >= 0;
    FileUnlock(POSINF_FILE, POSINF_SLOT);
    return written;
}

// Allocates what was received to the back-to-back sales line: the sales
// line takes what it still lacks, the product's allocation grows and its
// back orders fall by as much, the layers of this receipt are allocated to
// the line, and its link is marked received. The cross reference of the
// order goes once the sales line is covered or nothing more is to come.
// False when the stock record could not be written.
bool b2b_allocate(porecp_run& r, porecp_entry& e, const char* sales_line, double received, int dp) {
    double taken = 0;
    const int covered = b2b_sales_line_receive(r.s.op_dir, sales_line, received, received, dp, dp,
                                               r.s.sales_multi_unit, e.stock, &taken);
    if (taken > 0) {
        if (!stock_rewrite(r, e, [&](stock_row& s) {
                s.allocated_qty = pellround(s.allocated_qty + taken, dp);
                s.back_order_qty = pellround(s.back_order_qty - taken, dp);
            }))
            return false;
        if (r.s.lifo_fifo == 'F' || r.s.lifo_fifo == 'L')
            b2b_receipt_allocate(r.rc.transaction, sales_line, key_of(e.line).c_str(), taken);
    }
    char line_key[B2B_LINE_KEY + 1];
    std::snprintf(line_key, sizeof line_key, "%.14s", e.line.order_no);
    if (b2b_link_find(line_key, 2)) b2b_link_write(line_key, 2, nullptr, nullptr, nullptr, nullptr, "Y");
    if (covered || e.more == 'n') {
        char order[B2B_ORDER_KEY + 1];
        std::snprintf(order, sizeof order, "%.10s", e.line.order_no);
        xref_delete(r.s.op_dir, 2, order);
    }
    return true;
}

}  // namespace

bool porecp_stock_read(porecp_run& r, porecp_entry& e, bool lock) {
    char key[STOCK_KEY_LENGTH + 1];
    std::snprintf(key, sizeof key, "%s", key_of(e.line).c_str());
    // A held record is waited for in line a moment, then the clerk paces
    // the tries.
    const int status = wait_for_row_lock(
        [&] {
            return lock ? dbi_read_wait(r.t.stock, DBI_EQUAL, key, 1, &e.stock, sizeof e.stock, STOCK_WAIT_MS)
                        : dbi_read(r.t.stock, DBI_EQUAL, key, 1, 0, &e.stock, sizeof e.stock);
        },
        row_lock_told("stock_locked", key));
    e.has_stock = status >= 0;
    return e.has_stock;
}

int porecp_receive_stock(porecp_run& r, porecp_entry& e, double fiscal_value) {
    if (!porecp_stock_read(r, e, true)) {
        fpopmsg("system_error_stock", key_of(e.line));
        return 1;
    }
    const int dp = movement_dp(r, e);
    const double asked = e.delta;
    // The sales line the order line was bought in for, by its first link.
    char line_key[B2B_LINE_KEY + 1];
    std::snprintf(line_key, sizeof line_key, "%.14s", e.line.order_no);
    const char* link = b2b_link_first(line_key, 2);
    const std::string sales_line = link ? std::string(rtrim(std::string(link, B2B_LINE_KEY))) : std::string();
    if (e.line.line_type[0] == 'B') {
        // Goods bought in for a sales line go to it, not into the queue.
        if (asked > 0)
            b2b_receipt_line_update(asked, e.entered, sales_line.c_str(), dp, dp, r.s.sales_multi_unit, e.stock);
        dbi_unlock(r.t.stock, 0);
        return 0;
    }
    st_settings().run_mode = r.s.despatch_n ? 1 : 0;
    stock_movement move;
    move.fiscal_value = fiscal_value;
    double value = receipt_value(r, e, asked);
    // The landed costs of the line join its value; the posting gives them
    // lines of their own.
    landed_block_clear();
    const double value_before_landed = value;
    if (r.s.landed_costs) {
        landed_cost_block& landed = landed_block();
        std::snprintf(landed.code.landed_key, sizeof landed.code.landed_key, "%-3.3s%-3.3s",
                      r.rc.supplier_category, e.stock.st_nl_cat);
        landed_cost_calc(r.t.admat, landed, value, r.s.landed_actual ? "READ" : "CALC");
        if (landed.found)
            for (double cost : landed.cost) value += cost;
    }
    if (value < 0) value = 0;
    move.value = value;
    std::snprintf(move.po_number, sizeof move.po_number, "%.10s", e.line.order_no);
    std::snprintf(move.po_line, sizeof move.po_line, "%.4s", e.line.order_line_no);

    // Narrative and reference of the movement.
    const std::string order = text_of(e.line.order_no, 10);
    const std::string comment = text_of(r.rc.comment, sizeof r.rc.comment);
    char narrative[80];
    if (comment.empty())
        std::snprintf(narrative, sizeof narrative, "%s %.20s %s", order.c_str(), fmsg("supplier").c_str(),
                      r.rc.supplier);
    else
        std::snprintf(narrative, sizeof narrative, "%s %s", order.c_str(), comment.c_str());
    const std::string reference = fmsg("recp").substr(0, 4);

    fifo_receipt_args args;
    args.receipt_date = r.rc.date;
    args.source_ref = r.rc.supplier;
    field_set(args.batch, r.rc.transaction);
    args.history_type = reference.c_str();
    args.description = narrative;
    field_set(args.bin, text_of(e.stock.standard_bin, sizeof e.stock.standard_bin));
    field_set(args.lot, r.rc.lot);
    // The expiry date from the product's shelf life.
    if (e.stock.shelf_life > 0) {
        const long day = datchk(r.rc.date);
        if (day > 0) field_set(args.expiry, datconv(day + static_cast<long>(e.stock.shelf_life)));
    }
    args.receipt_time = r.rc.time;
    // The supplier's inspection counters of the product go with the goods
    // (their layer may be inspected or pass by them).
    posinf_row info{};
    posinf_x inspection{};
    char info_key[40] = "";
    bool info_held = false;
    if (using_da0199()) {
        info_held = supplier_info_read(r, e.line, true, info, inspection, info_key, sizeof info_key);
        args.supplier_inspection_key = info_key;
        args.supplier_inspection = &inspection;
    }
    char module[4] = "po";
    const stock_row stock_before = e.stock;
    const double received = fifo_in('G', module, r.t.stock, e.stock, pellround(asked, dp), args, move);
    if (args.error_flag) {
        if (info_held) FileUnlock(POSINF_FILE, POSINF_SLOT);
        return 1;
    }
    if (info_held && !supplier_info_write(info, inspection)) {
        fpopmsg("supp_info_not_saved", std::string(rtrim(info_key)), errcode);
        return 1;
    }
    // The supplier's product keeps the line's cost once the stock has
    // asked what it asks: nothing of the line is written before then.
    if (r.s.update_supplier_cost && asked != 0)
        po_supplier_price_update(r.rc.supplier, e.line, stock_before, r.s.multi_unit);

    if (received > 0 || on_order_part(e, asked) > 0) {
        // The part that was on order comes off it, and the supplier is the
        // product's last.
        const double part = pellround(on_order_part(e, received > 0 ? received : 0), dp);
        const char* supplier = r.rc.supplier[0] ? r.rc.supplier : nullptr;
        const std::string blank = fmsg("blank_supplier");
        if (received > 0 &&
            !stock_rewrite(r, e, [&](stock_row& s) {
                s.on_order_qty = pellround(s.on_order_qty - part, dp);
                field_set(s.last_supplier, supplier ? supplier : blank.c_str());
            }))
            return 1;
    }
    if (received > 0 && r.s.back_to_back && (r.o.linked_sales_line[0] || !sales_line.empty()) &&
        !b2b_allocate(r, e, r.o.linked_sales_line[0] ? r.o.linked_sales_line : sales_line.c_str(), received, dp))
        return 1;
    if (received > 0 && r.s.landed_costs && landed_block().found) {
        const std::string order_no = text_of(r.o.header.order_no, 10);
        const std::string code_1 = text_of(r.o.header.tran_code_1, sizeof r.o.header.tran_code_1);
        const std::string code_2 = text_of(r.o.header.tran_code_2, sizeof r.o.header.tran_code_2);
        const std::string code_3 = text_of(r.o.header.tran_code_3, sizeof r.o.header.tran_code_3);
        landed_order_fields fields;
        fields.po_number = order_no.c_str();
        fields.field_1 = code_1.c_str();
        fields.field_2 = code_2.c_str();
        fields.field_3 = code_3.c_str();
        char quantity[32];
        std::snprintf(quantity, sizeof quantity, "%20.*f", r.o.value_dp, e.entered);
        if (landed_estimate_write(r.t.landed, r.rc.ship_ref, r.rc.transaction, r.rc.supplier, fields, e.stock,
                                  r.rc.date, r.rc.delivery_no, value_before_landed, quantity, landed_block()) < 0) {
            fpopmsg("landed_not_saved", key_of(e.line), errcode);
            return 1;
        }
    }
    // Less received than asked on a line to be closed: more is to come.
    if (received < asked && e.more == 'n') {
        e.more = 'y';
        if (e.status_before == 'R' || e.status_before == 'C') e.line.status[0] = e.status_before;
    }
    if (received < asked) {
        // The receipt into stock has told it already, unless its updates
        // are deferred.
        if (using_da0651()) fifo_receipt_reduced_msg(e.stock, asked, received);
        // The history keeps what came in.
        if (r.s.variance_history) {
            char order[12], line[8];
            std::snprintf(order, sizeof order, "%.10s", e.line.order_no);
            std::snprintf(line, sizeof line, "%.4s", e.line.order_line_no);
            po_variance_receipt_add(order, line, received, asked);
        }
    }
    e.delta = received;
    dbi_unlock(r.t.stock, 0);
    if (received > 0 && r.s.product_xref) porecp_product_xref(r, e);
    return 0;
}

int porecp_negative_receipt(porecp_run& r, porecp_entry& e) {
    if (!porecp_stock_read(r, e, true)) porecp_error_end(r, "stock_missing", key_of(e.line));
    const int dp = movement_dp(r, e);
    const std::string move_text = fmsg("supplier_return").substr(0, 4);
    stock_movement move;
    std::snprintf(move.po_number, sizeof move.po_number, "%.10s", e.line.order_no);
    std::snprintf(move.po_line, sizeof move.po_line, "%.4s", e.line.order_line_no);
    // The original receipt is the batch the goods go back from.
    char batch[FIFO_TEXT_BATCH + 1];
    std::snprintf(batch, sizeof batch, "%-10.10s", e.original_grn);
    int failure = 0;
    char module[4] = "po";
    const double asked = -e.delta;
    const double issued = fifo_issue('B', module, r.t.stock, e.stock, pellround(asked, dp), r.rc.date, r.rc.supplier,
                                     r.rc.transaction, move_text.c_str(), e.return_code, e.movement_ref, batch,
                                     r.rc.time, &failure, "", move);
    if (failure) return 1;
    e.delta = -issued;
    // Goods sent back on an open line are due again.
    if (issued > 0 && e.line.status[0] != 'R' && e.line.status[0] != 'C') {
        if (!stock_rewrite(r, e, [&](stock_row& s) { s.on_order_qty = pellround(s.on_order_qty + issued, dp); }))
            return 1;
    }
    if (issued < asked && (e.line.status[0] == 'C' || e.line.status[0] == 'R')) {
        e.line.status[0] = e.status_before;
        field_set(e.line.date_completed, "");
    }
    dbi_unlock(r.t.stock, 0);
    return 0;
}

int porecp_close_short(porecp_run& r, porecp_entry& e) {
    const double outstanding = e.before.qty_ordered - e.before.qty_received;
    if (outstanding <= 0 || !e.has_stock) return 0;
    const int dp = movement_dp(r, e);
    if (r.s.deferred) {
        if (porecp_onorder_update(e.stock, -outstanding, dp, r.t.lock, r.rc.transaction, nullptr) != 0) return 1;
        return 0;
    }
    const bool done =
        stock_rewrite(r, e, [&](stock_row& s) { s.on_order_qty = pellround(s.on_order_qty - outstanding, dp); });
    dbi_unlock(r.t.stock, 0);
    return done ? 0 : 1;
}

int porecp_onorder_update(const stock_row& stock, double qty, int decimals, int lock_handle, const char* transaction,
                          const char* date) {
    const bool has_date = date && *date;
    if (pellround(qty, decimals) == 0 && !has_date) return 0;
    const int handle = FileOpen(8, 1);
    if (handle < 0) return -108;
    char key[STOCK_KEY_LENGTH + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", stock.warehouse, stock.product);
    if (HandleSqlUpdateOk(handle)) {
        updlist_entry entry{};
        std::memcpy(entry.stock_key, key, STOCK_KEY_LENGTH);
        entry.quantity_decimals = decimals;
        entry.on_order_change = qty;
        if (has_date) entry.delivery_date = datchk(date);
        std::string clauses, condition;
        updlist_sql_update(entry, false, clauses, condition);
        if (clauses.empty()) return 0;
        const int status = DBUpdate(handle, 0, clauses.c_str(), condition.c_str());
        if (status == 0) return DBRowCount() > 0 ? 0 : -108;
        if (status == LOCKED) return -1;
        if (lock_handle >= 0 && transaction) porech_release(lock_handle, transaction);
        const char* message = status == DUPLICATE ? "integrity_violation" : status == MISSING ? "syntax_error"
                                                                                               : "unknown_error";
        fpopmsg(message);
        finish(1);
    }
    stock_row row{};
    const int status = dbi_read(handle, DBI_EQUAL, key, 1, 1, &row, sizeof row);
    if (status == LOCKED) return -1;
    if (status < 0) return -108;
    row.on_order_qty = pellround(row.on_order_qty + pellround(qty, decimals), decimals);
    if (has_date) field_set(row.delivery_date, date);
    const int written = dbi_rewrt(handle, &row, sizeof row, 0);
    dbi_unlock(handle, 0);
    return written < 0 ? -108 : 0;
}

bool porecp_landed_code(porecp_run& r, const porecp_entry& e, poadmat_row& row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-3.3s%-3.3s", r.rc.supplier_category, e.has_stock ? e.stock.st_nl_cat : "");
    const int status = wait_for_row_lock([&] { return dbi_read(r.t.admat, DBI_EQUAL, key, 1, 1, &row, sizeof row); },
                                         row_lock_told("record_locked", key));
    if (status >= 0) dbi_unlock(r.t.admat, 0);
    return status >= 0;
}

std::string porecp_layer_bin(const porecp_run& r, const porecp_entry& e) {
    const std::string standard = text_of(e.stock.standard_bin, sizeof e.stock.standard_bin);
    if ((r.s.lifo_fifo != 'F' && r.s.lifo_fifo != 'L') || e.stock.traceability[0] == 'N') return standard;
    dbi_handle queue(dbi_open(st_table_path("stque.m").c_str(), 0, 0, 0));
    if (!queue.ok()) return standard;
    const bool fifo = r.s.lifo_fifo == 'F';
    char key[40];
    std::snprintf(key, sizeof key, "%s%s", key_of(e.line).c_str(), fifo ? "~~~~~~~" : "");
    stque_row layer{};
    dbi_read(queue.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(queue.get(), fifo ? DBI_PREVIOUS : DBI_NEXT, key, 1, 0, &layer, sizeof layer) >= 0 &&
           std::memcmp(layer.stock_key, key_of(e.line).c_str(), STOCK_KEY_LENGTH) == 0)
        if (std::strncmp(layer.batch_number, r.rc.transaction, PORECP_TRANS_LENGTH) == 0)
            return text_of(layer.bin, sizeof layer.bin);
    return standard;
}

void porecp_product_xref(porecp_run& r, const porecp_entry& e) {
    dbi_handle table(dbi_open(st_table_path("stkpsx.m").c_str(), 1, 0, 1));
    if (!table.ok()) return;
    char key[40];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", e.stock.product, r.rc.supplier);
    stkpsx_row row{};
    const std::string product = text_of(e.stock.product, sizeof e.stock.product);
    const int status = wait_for_row_lock(
        [&] { return dbi_read(table.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row); }, row_lock_told("xref_locked", product));
    field_set(row.last_receipt, r.rc.date);
    if (status >= 0) {
        dbi_rewrt(table.get(), &row, sizeof row, 0);
    } else {
        std::memset(&row, ' ', sizeof row);
        std::snprintf(row.product, sizeof row.product, "%-20.20s", e.stock.product);
        std::snprintf(row.supplier, sizeof row.supplier, "%-8.8s", r.rc.supplier);
        std::snprintf(row.last_receipt, sizeof row.last_receipt, "%-8.8s", r.rc.date);
        row.gap_21[0] = row.gap_31[0] = row.gap_41[0] = '\0';
        dbi_write(table.get(), &row, sizeof row, 0);
    }
    dbi_unlock(table.get(), 0);
}

bool porecp_inspection_asked(porecp_run& r, const porecp_entry& e) {
    if (!using_da0199()) return false;
    posinf_row info{};
    posinf_x inspection{};
    char key[40] = "";
    if (!supplier_info_read(r, e.line, false, info, inspection, key, sizeof key)) return false;
    FileUnlock(POSINF_FILE, POSINF_SLOT);
    return poplist_keys({fmsg("reset_count", std::string(rtrim(key))), fmsg("f1_f9")}, {1, 9}) == 9;
}

void porecp_inspection_reset(porecp_run& r, const porecp_entry& e) {
    if (!using_da0199() || !e.inspection_reset) return;
    posinf_row info{};
    posinf_x inspection{};
    char key[40] = "";
    if (!supplier_info_read(r, e.line, false, info, inspection, key, sizeof key)) return;
    inspection.sibatpass = 0;
    inspection.siqtypass = 0;
    if (!supplier_info_write(info, inspection)) fpopmsg("supp_info_not_saved", std::string(rtrim(key)), errcode);
}

void porecp_set_backorders(porecp_backorders_fn fn) {
    hook_note("porecp_set_backorders", fn != nullptr);
    backorders_hook = fn;
}

void porecp_show_backorders(const char* stock_key) {
    if (!backorders_hook) {
        fpopmsg("not_in_use");
        return;
    }
    backorders_hook(stock_key, "purchase_receipts");
}
