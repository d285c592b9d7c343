// Writing the rows of a picking list: the orders of the run taken one by
// one, their lines walked, the quantity of each line worked out, stock
// allocated from the stock queue where batches are shown, and one row of
// oppick.m per quantity to pick; the list number stamped into every order
// that received rows.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/bin_issue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/lists/linked_list.h"
#include "sales/picking/picking_create.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_notices.h"
#include "sales/picking/picking_print.h"
#include "tables/common_browses.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

template <size_t N>
std::string_view txt(const char (&field)[N]) {
    return rtrim(field_text(field));
}

bool blank(std::string_view s) { return trim(s).empty(); }

// The key text (line key without its NUL) of a line: "%-10.10s%4d".
std::string line_key_text(const opdet_row& line) { return std::string(line.line_key, 14); }

// Reports a failed write of the build: a pop-up once the order's writes
// are rolled back, and a line in the run log of a range run, where the
// order is then left out. The status stays in errcode.
void write_failed(oppick_run& r, const char* table, int status) {
    const errcode_kept kept;
    const std::string text = fmsg("pick_order_not_written", table, r.order, status);
    if (r.mode == 'r') oppick_log_line(r, text.c_str());
    oppick_tell("pick_order_not_written", table, r.order, status);
}

// A factor of 0 or 1 leaves the quantity as it is (factor then 1);
// otherwise the quantity is converted against the line's conversion.
void sell_quantity(const opdet_row& line, double qty, oppick_row& row) {
    const double factor = line.unit_factor;
    if (factor == 0 || factor == 1.0) {
        row.sell_qty = qty;
        row.conv_factor = 1.0;
        return;
    }
    row.conv_factor = factor;
    const int decimals = line.sell_qty_decs[0] >= '0' && line.sell_qty_decs[0] <= '9' ? line.sell_qty_decs[0] - '0' : 0;
    char op[2] = {line.unit_operator[0], 0};
    row.sell_qty = unit_qty_unapply(qty, decimals, factor, op);
}

// The common part of every row: list, product, sequence, line reference,
// the line's description and conversion fields, run number, status.
void row_start(const oppick_run& r, const opdet_row& line, char status, oppick_row& row) {
    row = oppick_row{};
    std::memcpy(row.list_number, r.list_no, 6);
    std::memset(row.warehouse_part, ' ', sizeof row.warehouse_part);
    std::memset(row.location, ' ', sizeof row.location);
    std::memset(row.product, ' ', sizeof row.product);
    const std::string_view product = txt(line.product);
    std::memcpy(row.product, product.data(), std::min(product.size(), sizeof row.product));
    std::memcpy(row.line_ref, line.line_key, 14);
    row.run_number = r.run_number;
    field_set(row.description, txt(line.description));
    row.conv_factor = line.unit_factor;
    field_set(row.sell_unit, txt(line.unit).substr(0, 6));
    row.conv_operator[0] = line.unit_operator[0];
    row.sell_unit_dp[0] = line.sell_qty_decs[0];
    row.row_status[0] = status;
    oppick_bundle_mark(line, row);
}

void put_key_text(char* field, size_t width, std::string_view text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(text.size(), width));
}

// Writes row with the next sequence number of the list. 1 written, 0 the
// list is full (nothing written), -1 the write failed (reported).
int write_row(oppick_run& r, oppick_row& row) {
    if (r.seq >= OPPICK_SEQ_LIMIT) return 0;
    char sequence[5];
    oppick_seq_text(sequence, r.seq);
    std::memcpy(row.sequence, sequence, 4);
    if (AWrite(r.h.pick, &row, sizeof row, 1) < 0) {
        write_failed(r, "oppick.m", errcode);
        return -1;
    }
    ++r.seq;
    ++r.row_count;
    return 1;
}

// The stock record of the line's warehouse and product (no lock); false
// when there is none.
bool read_stock(const oppick_run& r, const opdet_row& line, stock_row& stock, int lock = 0) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, txt(line.warehouse), txt(line.product));
    return ARead(r.h.stock, 1, key, 1, lock, &stock, sizeof stock) >= 0;
}

// The unit and unit decimals of a stock row from the stock record (when
// it has a unit) or the line.
void row_units(const oppick_run& r, const opdet_row& line, const stock_row* stock, oppick_row& row) {
    const char* own = line.stock_qty_decs;
    std::string unit(txt(line.unit).substr(0, 6));
    char stock_dp[2] = {0, 0};
    if (stock && !blank(txt(stock->unit_code))) {
        if (r.s.multi_unit) unit = std::string(txt(stock->unit_code).substr(0, 6));
        const char own_decimals = line.stock_qty_decs[0];
        if ((own_decimals == '\0' || own_decimals == ' ') && !blank(txt(stock->number_of_dp))) {
            stock_dp[0] = stock->number_of_dp[0];
            own = stock_dp;
        }
    }
    field_set(row.unit, unit);
    char decimals[2] = {};
    unit_decimals(r.s.multi_unit, unit.c_str(), decimals, own, r.s.stock.qty_dp);
    row.unit_dp[0] = decimals[0];
}

// The back-order row of a line: blank location, the warehouse part of the
// key also in the warehouse field, status 'P' beside a normal row or 'B'
// alone. 1, 0 or -1 as write_row.
int back_order_row(oppick_run& r, const opdet_row& line, const oppick_row& like, double back_qty, bool normal_row) {
    oppick_row row = like;
    std::memset(row.location, ' ', sizeof row.location);
    std::memset(row.queue_sequence, 0, sizeof row.queue_sequence);
    row.pick_qty = 0;
    row.service_marker = 0;
    row.bo_pick_qty = back_qty;
    row.qty_change = 0;
    std::memset(row.warehouse, 0, sizeof row.warehouse);
    const std::string_view part = rtrim(std::string_view(row.warehouse_part, 2));
    field_set(row.warehouse, part);
    sell_quantity(line, back_qty, row);
    row.row_status[0] = normal_row ? 'P' : 'B';
    oppick_bundle_mark(line, row);
    return write_row(r, row);
}

// "pl_noall": one stock row for the line's bin location, and its
// back-order row.
int rows_without_batches(oppick_run& r, const opdet_row& line, double qty, double back_qty, char status) {
    oppick_row row;
    row_start(r, line, status, row);
    if (r.separate_wh == 'y') put_key_text(row.warehouse_part, 2, txt(line.warehouse));
    put_key_text(row.location, sizeof row.location, txt(line.stock_reference));
    stock_row stock{};
    const bool found = read_stock(r, line, stock);
    row_units(r, line, found ? &stock : nullptr, row);
    field_set(row.warehouse, txt(line.warehouse));
    row.pick_qty = qty - back_qty;
    row.sell_qty = line.sell_allocated_qty - line.sell_despatched_qty;
    const bool normal = row.pick_qty > 0;
    if (normal) {
        const int w = write_row(r, row);
        if (w <= 0) return w;
    }
    if (back_qty > 0) return back_order_row(r, line, row, back_qty, normal);
    return 1;
}

// "pl_serv": one service row, written whatever its quantity.
int service_row(oppick_run& r, const opdet_row& line, double qty, char status) {
    oppick_row row;
    row_start(r, line, status, row);
    put_key_text(row.warehouse_part, 2, txt(line.warehouse));
    put_key_text(row.location, sizeof row.location, txt(line.stock_reference));
    std::string unit(txt(line.unit).substr(0, 6));
    char key[24];
    std::snprintf(key, sizeof key, "%-20.20s", line.product);
    opserv_row service{};
    if (r.s.multi_unit && ARead(r.h.service, 1, key, 1, 0, &service, sizeof service) >= 0 &&
        !blank(txt(service.unit)))
        unit = std::string(txt(service.unit).substr(0, 6));
    errcode = 0;
    field_set(row.unit, unit);
    char decimals[2] = {};
    unit_decimals(r.s.multi_unit, unit.c_str(), decimals, line.stock_qty_decs, r.s.stock.qty_dp);
    row.unit_dp[0] = decimals[0];
    row.pick_qty = qty;
    row.sell_qty = line.sell_allocated_qty - line.sell_despatched_qty;
    row.service_marker = -1.0;
    field_set(row.warehouse, txt(line.warehouse));
    return write_row(r, row);
}

// The allocations of order_ref (the second key of stalloc.m), in their
// order, read without lock.
std::vector<stalloc_row> allocation_rows(const oppick_run& r, const char* order_ref) {
    std::vector<stalloc_row> rows;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-15.15s", order_ref);
    const std::string ref(rtrim(std::string_view(key)));
    stalloc_row a{};
    for (int mode = ARead(r.h.alloc, DBI_EQUAL, key, 2, 0, &a, sizeof a) >= 0 ? 0 : DBI_NEXT;
         (mode == 0 || ARead(r.h.alloc, DBI_NEXT, nullptr, 2, 0, &a, sizeof a) >= 0) &&
         _scomp(field_text(a.order_ref), ref) == 0;
         mode = DBI_NEXT)
        rows.push_back(a);
    return rows;
}

// Reads the allocations of order_ref with lock, one after the other (a
// held row waited for a second at a time); fn gets each and answers false
// to stop. The lock of each row is held until the caller's unlock. 1
// after the last row, 0 when fn stopped, or the status of a failed read.
template <class Fn>
int for_each_allocation(oppick_run& r, const char* order_ref, Fn fn) {
    for (const stalloc_row& seen : allocation_rows(r, order_ref)) {
        char key[ALLOC_KEY_LENGTH + 1];
        std::snprintf(key, sizeof key, "%-28.28s%-15.15s", std::string(seen.queue_key, 28).c_str(), order_ref);
        stalloc_row a{};
        row_lock_policy policy;
        policy.clerk_waits = true;
        policy.give_up = [&key] { runlog_write(fmsg("pick_alloc_locked", std::string(key))); };
        const int status = wait_for_row_lock(
            [&] {
                char k[ALLOC_KEY_LENGTH + 1];
                std::snprintf(k, sizeof k, "%s", key);
                return ARead(r.h.alloc, DBI_EQUAL, k, 1, 1, &a, sizeof a);
            },
            policy);
        if (status == MISSING) continue;  // given back meanwhile
        if (status < 0) return status;
        if (!fn(a)) return 0;
    }
    return 1;
}

// "pl_all": allocates what the line still lacks and writes one row per
// allocation, then the back-order row.
int rows_with_batches(oppick_run& r, const ophead_row& header, const opdet_row& line, double qty, double back_qty,
                      char status) {
    char order_ref[ALLOC_REF_LENGTH + 1];
    fifo_order_ref(order_ref, 'S', line_key_text(line).c_str());
    stock_row stock{};
    const bool found = read_stock(r, line, stock);
    char stock_key_text[STOCK_KEY_LENGTH + 1];
    stock_key(stock_key_text, txt(line.warehouse), txt(line.product));
    const char dp = stock.number_of_dp[0];
    const int decimals = found && dp >= '0' && dp <= '9' ? dp - '0' : r.s.stock.qty_dp;

    // The allocations so far; one to another product or warehouse is given
    // back and the count starts again.
    double sum = 0;
    for (int drops = 0;; ++drops) {
        // Each pass gives one wrong allocation back; a row that keeps coming
        // back could not be given back and fails the line.
        if (drops > 1000) {
            write_failed(r, "stalloc.m", DBI_ERROR);
            return -1;
        }
        bool restart = false;
        sum = 0;
        const int status_read = for_each_allocation(r, order_ref, [&](const stalloc_row& a) {
            if (std::strncmp(a.queue_key, stock_key_text, STOCK_KEY_LENGTH) != 0) {
                oppick_tell("bad_batch", std::string(a.queue_key, 28), stock_key_text);
                if (oppick_drop_alloc(a, r.h.queue, r.h.alloc) != 0) return false;
                restart = true;
                return false;
            }
            sum += a.alloc_qty;
            return true;
        });
        dbi_unlock(r.h.alloc, 0);
        if (restart) continue;
        if (status_read == 0) return -1;  // a drop failed
        if (status_read < 0) {
            write_failed(r, "stalloc.m", status_read);
            return -1;
        }
        break;
    }

    const double required = qty - back_qty;
    if (pellround(sum, decimals) < pellround(required, decimals)) {
        row_lock_policy policy;
        policy.popup = "stock_locked";
        policy.popup_text = stock_key_text;
        policy.clerk_waits = true;
        stock_row locked{};
        const int s = wait_for_row_lock([&] { return ARead(r.h.stock, 1, stock_key_text, 1, 1, &locked, sizeof locked); },
                                        policy);
        if (s >= 0) {
            if (r.s.da0771 && r.s.bin_issue) bin_issue().mode_on = true;
            char project[ALLOC_PROJECT_SIZE] = {};
            std::snprintf(project, sizeof project, "%s", oi_detpr_text(line_key_text(line).c_str()));
            const double got = fifo_auto_allocate(order_ref, "op", locked, r.h.stock, required - sum,
                                                  header.date_required, "", r.h.queue, r.h.alloc, project);
            sum += got;
            dbi_unlock(r.h.stock, 0);
        }
        if (pellround(sum, decimals) < pellround(required, decimals)) oppick_tell("cant_allocate", stock_key_text);
    }

    // One row per allocation.
    int result = 1;
    oppick_row like;
    row_start(r, line, status, like);
    row_units(r, line, found ? &stock : nullptr, like);
    // The line's allocations as they now stand: those read with lock above
    // and those the allocation has just written are held by this run.
    const auto write_allocation = [&](const stalloc_row& a) {
        if (r.seq >= OPPICK_SEQ_LIMIT) {
            result = 0;
            return false;
        }
        char queue_key[29];
        std::snprintf(queue_key, sizeof queue_key, "%.28s", a.queue_key);
        stque_row q{};
        if (ARead(r.h.queue, 1, queue_key, 1, 0, &q, sizeof q) < 0) q = stque_row{};
        oppick_row row = like;
        const std::string_view wh(a.queue_key, 2), product(a.queue_key + 2, 20);
        if (r.separate_wh == 'y') put_key_text(row.warehouse_part, 2, rtrim(wh));
        put_key_text(row.location, sizeof row.location, txt(q.bin));
        put_key_text(row.product, sizeof row.product, rtrim(product));
        std::memset(row.queue_sequence, 0, sizeof row.queue_sequence);
        std::memcpy(row.queue_sequence, a.queue_key + 22, 6);
        row.pick_qty = a.alloc_qty;
        sell_quantity(line, a.alloc_qty, row);
        std::memset(row.warehouse, 0, sizeof row.warehouse);
        field_set(row.warehouse, rtrim(wh));
        row.bo_pick_qty = 0;
        if (row.pick_qty > 0) {
            const int w = write_row(r, row);
            if (w <= 0) {
                result = w;
                return false;
            }
        }
        return true;
    };
    for (const stalloc_row& a : allocation_rows(r, order_ref))
        if (!write_allocation(a)) break;
    dbi_unlock(r.h.alloc, 0);
    if (result <= 0) return result;
    if (back_qty > 0) {
        oppick_row row = like;
        if (r.separate_wh == 'y') put_key_text(row.warehouse_part, 2, txt(line.warehouse));
        return back_order_row(r, line, row, back_qty, required > 0);
    }
    return 1;
}

// The components collected by oppick_bundle_components: 38-byte entries,
// warehouse and product (22) then the line key (14) and its NUL.
struct bundle_entry {
    char key[22];
    char line_key[15];
    char gap;
};
static_assert(sizeof(bundle_entry) == 38);

ll_list g_components{};
bool g_components_reading = false;

}  // namespace

// ================================================================ sequence texts

void oppick_seq_text(char* out, int n) {
    if (n < 10000) {
        std::snprintf(out, 5, "%04d", n < 0 ? 0 : n);
        return;
    }
    const int k = n - 10000;
    const char letter = n < 36000 ? static_cast<char>('A' + k / 1000) : static_cast<char>('a' + (n - 36000) / 1000);
    std::snprintf(out, 5, "%c%03d", letter, k % 1000);
}

int oppick_seq_number(const char* text) {
    if (!text) return -1;
    for (int i = 1; i < 4; ++i)
        if (text[i] < '0' || text[i] > '9') return -1;
    const int digits = (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
    const char c = text[0];
    if (c >= '0' && c <= '9') return (c - '0') * 1000 + digits;
    if (c >= 'A' && c <= 'Z') return 10000 + (c - 'A') * 1000 + digits;
    if (c >= 'a' && c <= 'z') return 36000 + (c - 'a') * 1000 + digits;
    return -1;
}

// ================================================================ lines

double oppick_line_pick_qty(const oppick_run& r, const opdet_row& line, const opdet_x& line_x, double* back_qty) {
    double qty = line.allocated_qty - line.despatched_qty;
    *back_qty = 0;
    if (!(r.s.da0609 && r.include_backs == 'y')) return qty;
    const std::string_view how = rtrim(r.s.back_pick);
    if (how == "LINES") {
        if (line_x.dtpick > 0) {
            *back_qty = line_x.dtpick;
            qty += line_x.dtpick;
        }
    } else if (how == "ORDER") {
        qty = line.ordered_qty - line.despatched_qty;
        *back_qty = line.ordered_qty - line.allocated_qty;
    }
    return qty;
}

void oppick_bundle_mark(const opdet_row& line, oppick_row& row) {
    if (line.line_type[0] == 'B' || line.line_type[0] == 'b')
        row.bundle_marker = 'H';
    else if (!blank(txt(line.bundle_link)))
        row.bundle_marker = 'D';
    else
        row.bundle_marker = 0;
}

int oppick_bundle_components(int mode, char* key, int* listed, int line_handle) {
    if (mode == 1) {
        if (g_components.state != LL_CREATED) {
            g_components = ll_list{};
            g_components.data_size = sizeof(bundle_entry);
            g_components.dup_mode = 'U';
            g_components.key_count = 1;
            g_components.key_offset[0] = 0;
            g_components.key_length[0] = 22;
            ll_create(&g_components);
        }
        g_components_reading = false;
        const std::string order(rtrim(std::string_view(key, 10)));
        const int number = std::atoi(std::string(key + 10, 4).c_str());
        opdet_row bundle{};
        opdet_x bundle_x{};
        if (!opdet_read(line_handle, order.c_str(), number, 0, bundle, bundle_x)) return 0;
        int count = 0;
        opdet_row line{};
        opdet_x line_x{};
        for (int after = number; opdet_next(line_handle, order.c_str(), after, line, line_x);
             after = opdet_line_number(line)) {
            if (!opdet_in_bundle(line, bundle)) break;
            bundle_entry e{};
            char k[24];
            std::snprintf(k, sizeof k, "%-2.2s%-20.20s", line.warehouse, line.product);
            std::memcpy(e.key, k, 22);
            std::snprintf(e.line_key, sizeof e.line_key, "%-14.14s", line.line_key);
            if (ll_write_quiet(&g_components, &e)) {
                ++count;
                *listed = 1;
            }
        }
        return count;
    }
    bundle_entry e{};
    if (g_components.state == LL_CREATED &&
        ll_read(&g_components, g_components_reading ? 'N' : 'F', 0, nullptr, &e)) {
        g_components_reading = true;
        std::snprintf(key, 15, "%.14s", e.line_key);
        return 1;
    }
    if (g_components.state == LL_CREATED) ll_destroy(&g_components);
    g_components_reading = false;
    *listed = 0;
    return 0;
}

int oppick_line_rows(oppick_run& r, const opdet_row& line, const opdet_x& line_x, char status) {
    double back_qty = 0;
    const double qty = oppick_line_pick_qty(r, line, line_x, &back_qty);
    const char type = line.line_type[0];
    if (type == 'S') return service_row(r, line, qty, status);
    if (r.show_batches != 'y' || type == 'B' || type == 'b')
        return rows_without_batches(r, line, qty, back_qty, status);
    return rows_with_batches(r, r.header, line, qty, back_qty, status);
}

// ================================================================ orders

namespace {

slcust_master customer_master{-1, 0, 1, 0};
bool customer_master_opened = false;
// The table was opened on the company open then, and closed with it: a
// company opened anew has it opened on itself at the next use. Its handle is
// only let go, never closed here, as its number may be the new company's.
void customer_master_forget() {
    customer_master = slcust_master{-1, 0, 1, 0};
    customer_master_opened = false;
}
[[maybe_unused]] const bool customer_master_forgotten_on_open =
    (db_on_company_open("picking customers", customer_master_forget), true);

}  // namespace

slcust_master& oppick_customer_master() {
    if (!customer_master_opened) {
        const errcode_kept kept;
        op_open_slcust(&customer_master, 1, 0, -1);
        customer_master_opened = true;
    }
    return customer_master;
}

namespace {

// True when the line is passed over by the ranges and the requirement
// type of the run.
bool line_left_out(const oppick_run& r, const opdet_row& line, const opdet_x& line_x, bool internal) {
    const char type = line.line_type[0];
    const oppick_ranges& g = r.ranges;
    auto outside = [](std::string_view v, const char* from, const char* to) {
        if (!blank(from) && _scomp(v, from) < 0) return true;
        return !blank(to) && _scomp(v, to) > 0;
    };
    if ((type == 'P' || type == 'B' || type == 'b') && outside(txt(line.warehouse), g.start_warehouse, g.end_warehouse))
        return true;
    if (outside(txt(line.product), g.start_assembly, g.end_assembly)) return true;
    if (r.s.da0432) {
        switch (r.req_type) {
        case 'B':
            if (internal && !oppick_stock_in_groups(line, g.start_prod_group, g.end_prod_group)) return true;
            break;
        case 'E':
            if (internal) return true;
            break;
        case 'I':
            if (!internal || !oppick_stock_in_groups(line, g.start_prod_group, g.end_prod_group)) return true;
            break;
        default: break;
        }
    }
    if (r.s.tplan) {
        int reason = 0;
        if (!order_in_ranges(g.tplan, r.header, r.header_x, &line, &line_x, &reason, 1)) return true;
    }
    return false;
}

// The rows of one line that counts, and its place in the counts. 1 go
// on, 0 the list is full, -1 a write failed.
int take_line(oppick_run& r, const opdet_row& line, const opdet_x& line_x, char status, bool internal, int& counted,
              int& services) {
    if (line.line_type[0] == 'C') return 1;
    oppick_tickover_show(r, r.order, std::string(txt(line.product)).c_str());
    // A service line gets its row whatever its quantity; a stock line only
    // with something to pick.
    double back_qty = 0;
    if (line.line_type[0] != 'S' && !(oppick_line_pick_qty(r, line, line_x, &back_qty) > 0)) return 1;
    if (line_left_out(r, line, line_x, internal)) return 1;
    ++counted;
    if (line.line_type[0] == 'S') ++services;
    return oppick_line_rows(r, line, line_x, status);
}

// Erases the rows the order received on this list (the services rule):
// each takes the sequence counter and the row count back by one. False
// when an erase failed (reported).
bool erase_order_rows(oppick_run& r) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", r.order);
    std::vector<std::string> keys;
    oppick_row row{};
    for (int mode = ARead(r.h.pick, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0 ? 0 : DBI_NEXT;
         (mode == 0 || ARead(r.h.pick, DBI_NEXT, nullptr, 2, 0, &row, sizeof row) >= 0) &&
         std::strncmp(row.line_ref, key, 10) == 0;
         mode = DBI_NEXT)
        if (std::strncmp(row.list_number, r.list_no, 6) == 0) keys.emplace_back(row.list_number, 42);
    for (const std::string& k : keys) {
        char kk[RECORD_KEY_MAX + 1] = {};
        std::memcpy(kk, k.data(), k.size());
        if (ARead(r.h.pick, DBI_EQUAL, kk, 1, 1, &row, sizeof row) < 0 || AErase(r.h.pick) < 0) {
            write_failed(r, "oppick.m", errcode);
            return false;
        }
        --r.seq;
        --r.row_count;
    }
    return true;
}

// Writes the list number into the order's header with its column audit.
// False when the rewrite failed (reported).
bool stamp_header(oppick_run& r) {
    row_lock_policy policy;
    policy.popup = "header_locked";
    policy.popup_text = r.order;
    policy.clerk_waits = true;
    const int status = wait_for_row_lock(
        [&] {
            ophead_read(r.h.header, r.order, 1, r.header, r.header_x);
            return errcode;
        },
        policy);
    if (status < 0) {
        write_failed(r, "ophead.m", status);
        return false;
    }
    errcode = 0;
    audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&r.header));
    field_set(r.header.picking_status, std::string_view(r.list_no, 6));
    if (!ophead_rewrite(r.h.header, r.header, r.header_x)) {
        write_failed(r, "ophead.m", errcode);
        return false;
    }
    errcode = 0;
    audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&r.header));
    if (errcode < 0) {
        write_failed(r, "opaud.m", errcode);
        return false;
    }
    return true;
}

}  // namespace

int oppick_build_order(oppick_run& r) {
    std::snprintf(r.order, sizeof r.order, "%.10s", std::string(txt(r.header.order_number)).c_str());
    const auto done = [&](int result) {
        oppick_unlock_header(r);
        return result;
    };
    if (op_despatch_held(r.order, r.header.customer, &oppick_customer_master(), 0) != OP_HELD_NONE) return done(0);
    if (oppick_order_unplanned(r, r.header_x)) return done(0);
    oppick_tickover_show(r, r.order, "");
    if (r.mode == 'i' && r.list_in_use) return done(oppick_update_list(r) < 0 ? -1 : 0);

    const char status = r.list_in_use ? 'N' : 'O';
    const bool internal = r.s.da0432 && oppick_cust_location_flag(r.header.customer);
    const long rows_before = r.row_count;
    int counted = 0, services = 0;
    opdet_row line{};
    opdet_x line_x{};
    bool full = false;
    for (int after = 0; !full && opdet_next(r.h.line, r.order, after, line, line_x); after = opdet_line_number(line)) {
        if (r.seq >= OPPICK_SEQ_LIMIT) {
            full = true;
            break;
        }
        int w = take_line(r, line, line_x, status, internal, counted, services);
        if (w < 0) return done(-1);
        if (w == 0) {
            full = true;
            break;
        }
        const char type = line.line_type[0];
        if (!(r.s.da0651 && (type == 'B' || type == 'b'))) continue;
        // The components of a bundle follow it in warehouse and product
        // order; the line sequence goes on after them.
        char key[OPDET_KEY_SIZE];
        std::snprintf(key, sizeof key, "%.14s", line.line_key);
        int listed = 0;
        const opdet_row bundle = line;
        if (oppick_bundle_components(1, key, &listed, r.h.line) <= 0) continue;
        int last = opdet_line_number(bundle);
        while (oppick_bundle_components(2, key, &listed, r.h.line) == 1) {
            const int number = std::atoi(std::string(key + 10, 4).c_str());
            last = std::max(last, number);
            opdet_row component{};
            opdet_x component_x{};
            if (full || !opdet_read(r.h.line, r.order, number, 0, component, component_x)) continue;
            if (r.seq >= OPPICK_SEQ_LIMIT) {
                full = true;
                continue;
            }
            w = take_line(r, component, component_x, status, internal, counted, services);
            if (w < 0) {
                while (oppick_bundle_components(2, key, &listed, r.h.line) == 1) {
                }
                return done(-1);
            }
            if (w == 0) full = true;
        }
        opdet_read(r.h.line, r.order, last, 0, line, line_x);
    }
    if (full) oppick_tell("out_of_seq_no");
    if (counted > 0 && counted == services && r.include_services != 'y') {
        if (!erase_order_rows(r)) return done(-1);
        counted = 0;
    }
    // Only an order that received rows carries the list number: one whose
    // lines gave nothing (no stock could be allocated) stays free for a
    // later list.
    const bool received = counted > 0 && r.row_count > rows_before;
    if (received && !stamp_header(r)) return done(-1);
    if (received) ++r.order_count;
    return done(received ? 1 : 0);
}

namespace {

// Range mode: the order found by the scan, read again with lock in its
// own transaction and built. A held header is logged and passed over. A
// failed order is rolled back (its rows and counters with it) and the run
// goes on. Inside a surrounding transaction (a range run whose list
// prints) the order's transaction joins it, and a failed order aborts the
// whole. -1 when the order failed, else 0.
int build_range_order(oppick_run& r) {
    oppick_unlock_header(r);
    const int seq_before = r.seq;
    const long rows_before = r.row_count, orders_before = r.order_count;
    dbi_beginx();
    std::snprintf(r.order, sizeof r.order, "%.10s", std::string(txt(r.header.order_number)).c_str());
    ophead_read(r.h.header, r.order, 1, r.header, r.header_x);
    if (errcode == LOCKED) {
        oppick_log_line(r, fmsg("header_locked", r.order).c_str());
        oppick_tell("header_locked", r.order);
        ophead_read(r.h.header, r.order, 0, r.header, r.header_x);
        dbi_commitx();  // nothing of the order written yet: no failure to tell
        oppick_notices_handed_on();
        return 0;
    }
    if (errcode < 0) {
        dbi_commitx();  // nothing written
        return 0;
    }
    {
        const errcode_kept kept;
        errcode = 0;
        audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&r.header));
    }
    if (!oppick_check_range(r, r.header, r.header_x)) {
        oppick_unlock_header(r);
        dbi_commitx();  // nothing written: the order is outside the range
        return 0;
    }
    if (oppick_build_order(r) < 0) {
        dbi_abortx();
        r.seq = seq_before;
        r.row_count = rows_before;
        r.order_count = orders_before;
        return -1;
    }
    oppick_unlock_header(r);
    if (dbi_commitx() < 0) {
        // Nothing of the order was kept: it is not counted on the list.
        write_failed(r, "oppick.m", errcode);
        r.seq = seq_before;
        r.row_count = rows_before;
        r.order_count = orders_before;
        return -1;
    }
    oppick_notices_handed_on();
    return 0;
}

}  // namespace

int oppick_do_create(oppick_run& r) {
    r.row_count = 0;
    int result = 0;
    switch (r.mode) {
    case 'b':
        oppick_log_start(r, 'b');
        while (oppick_batch_next(r))
            if (oppick_build_order(r) < 0) {
                result = -1;
                break;
            }
        break;
    case 'i': {
        oppick_log_start(r, 'i');
        const bool was_in_use = r.list_in_use;
        std::snprintf(r.order, sizeof r.order, "%s", r.ranges.start_order);
        if (oppick_read_header(r) != 0) break;
        if (oppick_list_in_use(r) != was_in_use) {
            r.list_in_use = was_in_use;
            oppick_unlock_header(r);
            oppick_tell("record_locked", r.order);
            break;
        }
        if (oppick_build_order(r) < 0) result = -1;
        break;
    }
    case 'r': {
        oppick_log_start(r, 'r');
        // Without a list to print each order is committed on its own; with
        // one the orders join the create's transaction, which is committed
        // only after the list's jobs are closed (a failed order then fails
        // the create).
        const bool with_list = r.print_list != 'n';
        if (!with_list) dbi_commitx();
        for (bool found = oppick_range_first(r); found; found = oppick_range_next(r))
            if (build_range_order(r) < 0 && with_list) {
                result = -1;
                break;
            }
        oppick_range_end(r);
        if (!with_list) dbi_beginx();
        break;
    }
    default: break;
    }
    oppick_tickover_close(r);
    if (result < 0) return result;
    if (r.row_count > 0) {
        if (r.print_list != 'n' && oppick_print_list(r) < 0) result = -1;
        // The notes commit the list first: not when the list did not print.
        if (result == 0 && r.print_despatch == 'y' && oppick_print_des_note(r) < 0) result = -1;
    } else if (r.print_list != 'n' || r.print_despatch == 'y') {
        oppick_tell("nothing_to_print");
    }
    oppick_log_end(r, r.mode);
    return result;
}
