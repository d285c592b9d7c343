// Forward orders: the conversion of an order to a forward order, the
// release of a forward order against free stock, and the cancel of the
// order's picking-list rows.
#include "common/orders/forward_orders/forward_orders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/order_picking.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

bool pick_allows_less = false;

constexpr int ORDER_NUMBER_CHARS = 10;
constexpr int LEGAL_SLOT = 0;

oi_bundle_release_fn bundle_release = nullptr;

static_assert(sizeof(oppick_row) == OPPICK_ROW_SIZE);
static_assert(offsetof(oppick_row, line_ref) == 44 && offsetof(oppick_row, row_status) == 178);

// The path of table in directory (a directory key's value, taken as
// configured): a slash is put between them when the value lacks one.
std::string table_in(const char* directory, const char* table) {
    std::string path(rtrim(directory ? directory : ""));
    if (!path.empty() && path.back() != '/') path += '/';
    return path + table;
}

// The line key of the row (its first 14 characters).
std::string line_key_of(const opdet_row& line) { return std::string(field_text(line.line_key, 14)); }

// True when the line key (or line reference) key belongs to the order.
bool of_order(const char* key, const char* order_number) {
    char padded[ORDER_NUMBER_CHARS + 1];
    std::snprintf(padded, sizeof padded, "%-10.10s", order_number ? order_number : "");
    return std::strncmp(key, padded, ORDER_NUMBER_CHARS) == 0;
}

// Positions the line handle before the first line of the order (key
// "%-10.10s", which no line key equals).
void lines_position(int line_handle, const char* order_key) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order_key);
    ARead(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
}

// Reads the next line of the order (no lock) with its legal-paper row;
// false at the end of the order's lines.
bool line_next(int line_handle, const char* order_key, opdet_row& line, opdetl_row* legal) {
    char key[RECORD_KEY_MAX + 1] = {};
    if (ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) < 0) return false;
    if (!of_order(line.line_key, order_key)) return false;
    if (legal) {
        char lkey[RECORD_KEY_MAX + 1] = {};
        std::snprintf(lkey, sizeof lkey, "%s", line_key_of(line).c_str());
        lp_record_read(LP_READ_EQUAL, LEGAL_SLOT, lkey, 0, legal, LP_ORDER_LINE);
    }
    return true;
}

// Rewrites the line that the handle's last read returned, and its
// legal-paper row. The status of the line's rewrite.
int line_rewrite(int line_handle, const opdet_row& line, const opdetl_row* legal) {
    if (ARewrite(line_handle, &line, sizeof line, 1) < 0) return errcode;
    if (legal) lp_record_write(LP_WRITE_REWRITE, LEGAL_SLOT, legal, LP_ORDER_LINE);
    return 0;
}

// The stock key of the line's warehouse and product.
std::string line_stock_key(const opdet_row& line) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse), field_text(line.product));
    return key;
}

// Reads the stock record of the line with lock (waiting while another user
// holds it); a failure other than the wait given up ends the program as a
// stock error. The status.
int line_stock_read(int stock_handle, const opdet_row& line, stock_row& stock, stock_x* x) {
    const int status = oi_stock_read_waiting(stock_handle, line_stock_key(line).c_str(), stock, x);
    if (status < 0 && status != LOCKED) op_stock_error_exit(status);
    return status;
}

// The quantity decimals of the line: its own, else its stock unit's, else
// default_decimals.
int line_decimals(const opdet_row& line, const stock_row& stock, int default_decimals, int decimals_switch) {
    return oi_line_qty_decimals(line.stock_qty_decs, std::string(rtrim(field_text(stock.unit_code))).c_str(),
                                decimals_switch, default_decimals);
}

// A unit factor of 0 (or below, when below_too) becomes 1.0 with '*'.
void factor_default(opdet_row& line, bool below_too) {
    if (line.unit_factor == 0 || (below_too && line.unit_factor < 0)) {
        line.unit_factor = 1.0;
        field_set(line.unit_operator, "*");
    }
}

// Locks the picking rows of the order through picks (opened here on the
// oppick.m of directory) before the conversion writes anything: their
// cancel comes after the stock and line writes, and a clerk who waited
// there for a row another user holds would keep those writes open. A held
// row is waited for with none of the order's rows taken (the clerk paces
// the tries with "list_locked"; a run without one gives up after about a
// minute), then they are all taken again. The rows stay locked while
// picks is open. LOCKED when the wait was given up, else 0 (also when the
// table cannot be opened: the cancel then meets that as it did).
int picks_hold(const char* order_number, const char* directory, dbi_handle& picks) {
    const std::string path = table_in(directory, "oppick.m");
    AOpen(path.c_str(), nullptr, 1, picks.out(), 1, 0);
    const int handle = picks.get();
    if (handle < 0) return 0;
    auto position = [&] {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", order_number);
        ARead(handle, DBI_EQUAL, key, 2, 0, nullptr, 0);
    };
    for (int round = 0; round < ROW_LOCK_TRIES; ++round) {
        position();
        bool held = false;
        for (;;) {
            oppick_row row{};
            char key[RECORD_KEY_MAX + 1] = {};
            const int status = ARead(handle, DBI_NEXT, key, 2, 1, &row, sizeof row);
            held = status == LOCKED;
            if (status < 0 || !of_order(row.line_ref, order_number)) break;
        }
        if (!held) return 0;
        // The wait reads on from where the walk stopped: the held row.
        dbi_unlock(handle, 0);
        oppick_row row{};
        oi_pick_record_next_locked(handle, &row);
        const int status = errcode;
        dbi_unlock(handle, 0);
        if (status == LOCKED) return LOCKED;
    }
    return LOCKED;
}

// Ends an action that failed at a write: the whole transaction is given
// up and the clerk told the status. -1.
int action_failed(dbi_transaction& tx, int status) {
    tx.abort();
    fpopmsg("forward_write_failed", status);
    return -1;
}

}  // namespace

int oi_convert_to_forward(stock_row& stock, ophead_row& header, opdet_row& line, const char* order_number,
                          int stock_handle, int line_handle, int header_handle, int stock_switch,
                          int default_decimals, int decimals_switch, opdetl_row* line_legal,
                          opheadl_row* header_legal) {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    const bool warn_on = syskey_yes("OPBACKORD", "00");
    if (poplist_keys({fmsg("conv_to_forward"), fmsg("conv_to_fwd_keys")}, {9, 1}) != 9) return 0;

    const char lifo_fifo = st_settings().lifo_fifo;
    const ophead_row header_before = header;
    bool warned = false;
    dbi_handle picks;  // declared before the transaction: its locks last until the end
    dbi_transaction tx;
    if (tx.status() < 0) return action_failed(tx, tx.status());
    if (picks_hold(order_number, st_settings().op_dir, picks) == LOCKED) return action_failed(tx, LOCKED);
    lines_position(line_handle, order_number);
    while (line_next(line_handle, order_number, line, line_legal)) {
        const char type = line.line_type[0];
        if (warn_on && header.status[0] != '1' && line.line_state[0] == ' ' && line.allocated_qty > 0 &&
            line.allocated_qty < line.ordered_qty)
            warned = true;
        if (type == 'P' && stock_switch == -1) {
            if (line_stock_read(stock_handle, line, stock, nullptr) < 0) {
                header = header_before;
                return action_failed(tx, errcode);
            }
            const int dp = line_decimals(line, stock, default_decimals, decimals_switch);
            factor_default(line, false);
            oi_alloc_trace(stock, 10, 1, stock.allocated_qty, pellround(stock.allocated_qty - line.allocated_qty, dp));
            stock.allocated_qty = pellround(stock.allocated_qty - line.allocated_qty, dp);
            if (line.line_state[0] == 'B')
                stock.back_order_qty = pellround(stock.back_order_qty - (line.ordered_qty - line.allocated_qty), dp);
            stock.forward_order_qty = pellround(stock.forward_order_qty + line.ordered_qty, dp);
            if (oi_stock_rewrite(stock_handle, stock) < 0) {
                header = header_before;
                return action_failed(tx, errcode);
            }
            if ((lifo_fifo == 'L' || lifo_fifo == 'F') && line.allocated_qty > 0) {
                char ref[ALLOC_REF_LENGTH + 1];
                fifo_order_ref(ref, 'S', line_key_of(line).c_str());
                // A failed return aborts the transaction: the writes below
                // and the commit then fail.
                fifo_auto_return(ref, "op", stock, 0, line.allocated_qty, "", "", -1, -1);
            }
        }
        if (type == 'P' || type == 'B') {
            field_set(line.line_state, " ");
            line.allocated_qty = 0;
            line.sell_allocated_qty = 0;
            const int status = line_rewrite(line_handle, line, line_legal);
            if (status < 0) {
                header = header_before;
                return action_failed(tx, status);
            }
        }
    }
    const int cancelled = oi_pick_records_cancel(order_number, st_settings().op_dir);
    if (cancelled < 0 && cancelled != MISSING) {
        header = header_before;
        return action_failed(tx, cancelled);
    }
    field_set(header.status, "1");
    if (ARewrite(header_handle, &header, sizeof header, 1) < 0) {
        const int status = errcode;
        header = header_before;
        return action_failed(tx, status);
    }
    if (header_legal) lp_record_write(LP_WRITE_REWRITE, LEGAL_SLOT, header_legal, LP_ORDER_HEAD);
    audit_sop_amend(0, static_cast<char>(OPHEAD_FILE), reinterpret_cast<const char*>(&header));
    if (stock_switch == -1) dbi_unlock(stock_handle, 0);
    if (tx.commit() < 0) {
        header = header_before;
        fpopmsg("forward_write_failed", DBI_ERROR);
        return -1;
    }
    if (warned) fpopmsg("backorder_warning");
    return 1;
}

int oi_update_order_stock(stock_row& stock, opdet_row& line, const char* order_number, char* key_buffer,
                          const char* inspect, order_handles& handles, int* back_order_count,
                          order_decimal_formats* formats, int stock_switch, int back_order_option,
                          double* free_out, int decimals_switch, opdetl_row* line_legal) {
    int count = 0;
    if (back_order_count) *back_order_count = 0;
    fkeys("");
    putfield("main", "progress_message", fmsg("updating_order"));
    flushscr();
    const int default_dp = formats ? formats->qty_dp : st_settings().qty_dp;
    const bool with_ext = stock_reservation_ext() > 0;
    const bool reservations = using_pr_da0558() != 0;
    int result = 1;
    {
        dbi_transaction tx;
        if (tx.status() < 0) return action_failed(tx, tx.status());
        lines_position(handles.line, order_number);
        while (line_next(handles.line, order_number, line, line_legal)) {
            if (key_buffer) std::snprintf(key_buffer, OPDET_KEY_SIZE, "%s", line_key_of(line).c_str());
            const char type = line.line_type[0];
            if (type == 'C') continue;
            if (type == 'S') {
                line.allocated_qty = line.ordered_qty;
                line.sell_allocated_qty = line.sell_ordered_qty;
                field_set(line.line_state, " ");
                const int status = line_rewrite(handles.line, line, line_legal);
                if (status < 0) return action_failed(tx, status);
                continue;
            }
            if (type == 'P' && stock_switch == 0) continue;
            if (type == 'B' || type == 'b') {
                if (bundle_release) {
                    oi_release_bundle_args args{order_number, &handles,      formats,
                                                stock_switch, back_order_option, &count,
                                                using_da0651() ? st_settings().lifo_fifo : '\0'};
                    if (bundle_release(line, args) < 0) return action_failed(tx, errcode < 0 ? errcode : DBI_ERROR);
                }
                continue;
            }
            stock_x x{};
            if (line_stock_read(handles.stock, line, stock, with_ext || reservations ? &x : nullptr) < 0)
                return action_failed(tx, errcode);
            bool component = false;
            for (char c : std::string_view(line.bundle_link, sizeof line.bundle_link))
                if (c != ' ' && c != '\0') component = true;
            int dp = default_dp;
            if (component) {
                stock.forward_order_qty -= line.ordered_qty;
            } else {
                dp = line_decimals(line, stock, default_dp, decimals_switch);
                if (formats) formats->qty_dp = dp;
                factor_default(line, true);
                stock.forward_order_qty -= line.ordered_qty;
                double free_qty = pellround(stock.units - stock.allocated_qty, dp);
                if (with_ext || reservations)
                    free_qty = pellround(
                        stock.units - stock.allocated_qty - stock_reserved_qty(x.proj_res_qty, x.reserved_qty), dp);
                if (reservations) {
                    const std::string project = oi_detpr_text(line_key_of(line).c_str());
                    free_qty += oi_project_reserved_qty(line_stock_key(line).c_str(), project.c_str());
                }
                if (inspect && inspect[0] == 'F') free_qty = pellround(free_qty - stock.uninspected, dp);
                if (free_out) *free_out = free_qty;
                if (back_order_option == 0 || line.ordered_qty <= free_qty) {
                    oi_alloc_trace(stock, 11, 0, stock.allocated_qty, line.ordered_qty);
                    stock.allocated_qty += line.ordered_qty;
                    line.allocated_qty += line.ordered_qty;
                    line.sell_allocated_qty += line.sell_ordered_qty;
                    field_set(line.line_state, " ");
                } else {
                    stock.back_order_qty += line.ordered_qty;
                    field_set(line.line_state, "B");
                    ++count;
                }
                oi_alloc_trace(stock, 12, 1, stock.allocated_qty, pellround(stock.allocated_qty, dp));
            }
            stock.allocated_qty = pellround(stock.allocated_qty, dp);
            stock.forward_order_qty = pellround(stock.forward_order_qty, dp);
            stock.back_order_qty = pellround(stock.back_order_qty, dp);
            if (oi_stock_rewrite(handles.stock, stock) < 0) return action_failed(tx, errcode);
            if (!component) {
                const int status = line_rewrite(handles.line, line, line_legal);
                if (status < 0) return action_failed(tx, status);
            }
        }
        if (tx.commit() < 0) {
            fpopmsg("forward_write_failed", DBI_ERROR);
            result = -1;
        }
    }
    if (back_order_count) *back_order_count = result == 1 ? count : 0;
    putfield("main", "progress_message", "");
    flushscr();
    return result;
}

void oi_pick_record_next_locked(int handle, void* record) {
    row_lock_policy policy;
    policy.popup = "list_locked";
    policy.give_up = [] { printlog(fmsg("list_locked")); };
    wait_for_row_lock(
        [&] {
            char key[RECORD_KEY_MAX + 1] = {};
            return ARead(handle, DBI_NEXT, key, 2, 1, record, OPPICK_ROW_SIZE);
        },
        policy);
}

int oi_pick_records_cancel(const char* order_number, const char* directory) {
    const std::string path = table_in(directory, "oppick.m");
    dbi_handle picks;
    AOpen(path.c_str(), nullptr, 1, picks.out(), 1, 0);
    const int handle = picks.get();
    if (handle < 0) return errcode = handle;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order_number);
    ARead(handle, DBI_EQUAL, key, 2, 0, nullptr, 0);
    int failed = 0;
    for (;;) {
        oppick_row row{};
        oi_pick_record_next_locked(handle, &row);
        if (errcode < 0 || !of_order(row.line_ref, order_number)) break;
        if (row.row_status[0] == 'X') continue;
        row.row_status[0] = 'X';
        if (ARewrite(handle, &row, sizeof row, 1) < 0) {
            failed = errcode;
            break;
        }
    }
    dbi_unlock(handle, 0);
    picks.reset();
    const int closed = errcode;
    return errcode = failed < 0 ? failed : closed;
}

double oi_pick_picked_qty(const char* line_key) {
    errcode_kept kept;
    const std::string path = table_in(st_settings().op_dir, "oppick.m");
    dbi_handle picks;
    AOpen(path.c_str(), nullptr, 0, picks.out(), 0, 0);
    const int handle = picks.get();
    if (handle < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key ? line_key : "");
    double picked = 0;
    oppick_row row{};
    // The first row of the line is read by the equal key, the others follow.
    for (int s = ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row); s >= 0 && std::strncmp(row.line_ref, key, 14) == 0;
         s = ARead(handle, DBI_NEXT, nullptr, 2, 0, &row, sizeof row))
        if (row.row_status[0] != 'X') picked += row.pick_qty + row.bo_pick_qty;
    return picked;
}

void op_pick_allow_less(bool allow) { pick_allows_less = allow; }

bool op_qty_matches(const char* line_key, double qty) {
    const double picked = oi_pick_picked_qty(line_key);
    if (std::fabs(qty - picked) < 1e-9) return true;
    return pick_allows_less && qty <= picked + 1e-9;
}

void oi_set_bundle_release(oi_bundle_release_fn fn) {
    hook_note("oi_set_bundle_release", fn != nullptr);
    bundle_release = fn;
}
