// Picking an order of despatch by pick list: each product line allocated
// what was picked (more from the stock queue, or the excess given back),
// bundles with their components, unmarked lines of a partial pick taken
// back, the header set to '5' and the order's picking-list rows erased,
// all in one transaction: an order is picked wholly or left as it was.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/orders/forward_orders/forward_orders.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch_by_pick/despatch_by_pick.h"
#include "tables/order_picking.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int STOCK_FILE = 8;
constexpr int ALLOCATION_FILE = 283;
constexpr int PICK_FILE = 805;
constexpr double EPSILON = 1e-9;

template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

std::string line_key_of(const opdet_row& line) { return std::string(field_text(line.line_key, 14)); }

// What the clerk is to be told of the order picked: inside its
// transaction told once that has ended, committed or not, so that no
// other clerk waits on this one's pop-up for his own writes.
void clerk_told(const std::string& key, std::vector<std::string> args) {
    dbi_after_end([key, args = std::move(args)](bool) { fpopmsg_list(key, args); });
}

// A refusal or fault: a run-log entry of the file run (on the line when
// given), else a pop-up for the clerk.
void tell(const desppk_context& ctx, const opdet_row* line, const std::string& key, const std::string& a = "",
          const std::string& b = "") {
    if (ctx.log) opdent_log_message(*ctx.log, ASCII_LOG_LINE, line, fmsg(key, a, b));
    else clerk_told(key, {a, b});
}

// A locked read that no clerk paces: tried about a minute, a second
// apart (RULES of lock waits); on giving up the key goes to the run log
// with message. The status of the last try.
int read_bounded(const std::function<int()>& read, const char* message, const std::string& key) {
    row_lock_policy policy;
    policy.give_up = [&] { printlog(fmsg(message, key)); };
    return wait_for_row_lock(read, policy);
}

bool queue_in_use() {
    const std::string v(rtrim(syskey_get("STLIFOFIFO", "00")));
    return v == "LIFO" || v == "FIFO";
}

int qty_decimals(const opdet_row& line) {
    const std::string d = text_of(line.stock_qty_decs);
    if (!d.empty()) return std::atoi(d.c_str());
    return syskey_int("STQTYDEC", "01");
}

void set_allocated(opdet_row& line, double qty) {
    line.allocated_qty = qty;
    line.sell_allocated_qty =
        unit_qty_unapply(qty, qty_decimals(line), line.unit_factor, text_of(line.unit_operator).c_str());
}

void stock_key_of(const opdet_row& line, char (&key)[RECORD_KEY_MAX + 1]) {
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
}

// Reads the line's stock record with lock into s: 1; 0 after
// "cannot_lock_stock" (held past the bound) or "stock_missing".
int stock_locked(const desppk_context& ctx, const opdet_row& line, stock_row& s) {
    char key[RECORD_KEY_MAX + 1];
    stock_key_of(line, key);
    const int h = FileOpen(STOCK_FILE, 2);
    const int status = read_bounded([&] { return ARead(h, DBI_EQUAL, key, 1, 1, &s, sizeof s); }, "cannot_lock_stock",
                                    key);
    if (status == LOCKED) {
        tell(ctx, &line, "cannot_lock_stock", key);
        return 0;
    }
    if (status < 0) {
        tell(ctx, &line, "stock_missing", key);
        return 0;
    }
    return 1;
}

bool stock_rewrite(const desppk_context& ctx, const opdet_row& line, const stock_row& s) {
    if (ARewrite(FileOpen(STOCK_FILE, 2), &s, sizeof s, 0) >= 0) return true;
    tell(ctx, &line, "stock_write_failed", text_of(line.product), std::to_string(errcode));
    return false;
}

// The line's allocations in the stock queue (stalloc.m by "S" + line key):
// their sum; -1 after "bad_batch" for a row of another stock record.
double allocated_in_queue(const desppk_context& ctx, const opdet_row& line) {
    char ref[ALLOC_REF_LENGTH + 1];
    fifo_order_ref(ref, 'S', line_key_of(line).c_str());
    char stock_key[RECORD_KEY_MAX + 1];
    stock_key_of(line, stock_key);
    const int h = FileOpen(ALLOCATION_FILE, 2);
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", ref);
    double sum = 0;
    stalloc_row a{};
    // The key holds the reference and one more character: the rows are
    // found from where the reference stands.
    int first = ARead(h, DBI_EQUAL, key, 2, 0, &a, sizeof a);
    if (first < 0) first = ARead(h, DBI_NEXT, nullptr, 2, 0, &a, sizeof a);
    for (int s = first; s >= 0 && std::memcmp(a.order_ref, ref, ALLOC_REF_LENGTH) == 0;
         s = ARead(h, DBI_NEXT, nullptr, 2, 0, &a, sizeof a)) {
        if (std::memcmp(a.queue_key, stock_key, 22) != 0) {
            if (ctx.log)
                opdent_log_message(*ctx.log, ASCII_LOG_LINE, &line,
                                   fmsg("bad_batch", std::string(a.queue_key, 28), stock_key));
            return -1;
        }
        sum += a.alloc_qty;
    }
    return sum;
}

// The line allocated picked (stock units): the stock queue brought to
// it (more allocated, or the excess given back), the stock record's
// allocated and back-ordered quantities moved by the change. 1; 0 after
// the report.
int pick_line_qty(const desppk_context& ctx, opdet_row& line, double picked) {
    stock_row s{};
    if (!stock_locked(ctx, line, s)) return 0;
    if (queue_in_use()) {
        char ref[ALLOC_REF_LENGTH + 1];
        fifo_order_ref(ref, 'S', line_key_of(line).c_str());
        double sum = allocated_in_queue(ctx, line);
        if (sum < 0) sum = 0;
        if (sum < picked - EPSILON) {
            char project[ALLOC_PROJECT_SIZE];
            std::snprintf(project, sizeof project, "%-20.20s", oi_detpr_text(line_key_of(line).c_str()));
            sum += fifo_auto_allocate(ref, "op", s, 0, picked - sum, ctx.date, "", -1, -1, project);
        }
        if (sum < picked - EPSILON) {
            char key[RECORD_KEY_MAX + 1];
            stock_key_of(line, key);
            if (ctx.log) opdent_log_message(*ctx.log, ASCII_LOG_LINE, &line, fmsg("cant_allocate", key));
            return 0;
        }
        // A pick below what the queue holds for the line gives the rest
        // back, so that no layer stays tied to a quantity the line no
        // longer claims.
        if (sum > picked + EPSILON && fifo_auto_return(ref, "op", s, 0, sum - picked, "", "", -1, -1) < sum - picked - EPSILON)
            return 0;
    }
    const double change = picked - line.allocated_qty;
    set_allocated(line, picked);
    line.line_state[0] = ' ';
    if (std::fabs(change) > EPSILON) {
        s.allocated_qty += change;
        s.back_order_qty -= change;
        if (!stock_rewrite(ctx, line, s)) return 0;
    }
    return 1;
}

// The text of the line for "line_upd_fail".
void line_failed(const desppk_context& ctx, const opdet_row& line) {
    if (ctx.log)
        opdent_log_message(*ctx.log, ASCII_LOG_LINE, &line,
                           fmsg("line_alloc_fail", text_of(line.warehouse), text_of(line.product)));
    else
        clerk_told("line_upd_fail", {std::string(field_text(line.line_key, 10)), std::to_string(opdet_line_number(line)),
                                     text_of(line.warehouse), text_of(line.product)});
}

// The line read again with lock (bounded); false after the report.
bool line_locked(const desppk_context& ctx, const opdet_row& line, opdet_row& row, opdet_x& x) {
    const std::string order(rtrim(field_text(line.line_key, 10)));
    const int number = opdet_line_number(line);
    const int status = read_bounded(
        [&] {
            opdet_read(FileOpen(OPDET_FILE, 2), order.c_str(), number, 1, row, x);
            return errcode;
        },
        "cannot_lock_line", line_key_of(line));
    if (status >= 0) return true;
    tell(ctx, &line, status == LOCKED ? "cannot_lock_line" : "line_missing", line_key_of(line));
    return false;
}

bool line_rewrite(const desppk_context& ctx, opdet_row& line, opdet_x& x) {
    if (using_project("DA0609", 0)) {
        x.dtpick = 0;
        x.dttrpick = 0;
    }
    if (opdet_rewrite(FileOpen(OPDET_FILE, 2), line, x)) return true;
    tell(ctx, &line, "line_write_failed", line_key_of(line), std::to_string(errcode));
    return false;
}

// Picks one product line with picked (stock units): with the file's
// batch information a tracked line first takes the file's serials and
// batches (the file allocation), then the line follows the queue.
int pick_line(const desppk_context& ctx, const opdet_row& listed, double picked) {
    opdet_row line{};
    opdet_x x{};
    if (!line_locked(ctx, listed, line, x)) return 0;
    if (ctx.batch_info && ctx.log) {
        stock_row s{};
        char key[RECORD_KEY_MAX + 1];
        stock_key_of(line, key);
        if (ARead(FileOpen(STOCK_FILE, 2), DBI_EQUAL, key, 1, 0, &s, sizeof s) >= 0) {
            const char flag = s.traceability[0];
            if (flag != 'N' && flag != ' ' && flag != '\0' && !ascii_allocate(*ctx.log, line, s, picked)) {
                line_failed(ctx, line);
                return 0;
            }
        }
    }
    if (!pick_line_qty(ctx, line, picked) || !line_rewrite(ctx, line, x)) {
        line_failed(ctx, line);
        return 0;
    }
    return 1;
}

int unpick_line(const desppk_context& ctx, const opdet_row& listed) { return desppk_unpick_line(ctx, listed); }

// The lines of the order in line order.
struct order_line {
    opdet_row row;
    opdet_x x;
};
std::vector<order_line> lines_of(const char* order) {
    std::vector<order_line> out;
    order_line l{};
    for (int after = 0; opdet_next(FileOpen(OPDET_FILE, 2), order, after, l.row, l.x);) {
        out.push_back(l);
        after = opdet_line_number(l.row);
    }
    return out;
}

bool is_component(const opdet_row& line) { return !trim(field_text(line.bundle_link)).empty(); }

// The picked quantity of a line: the file's, else the picking list's.
// False when a file run has none for the line.
bool picked_of(const opdet_row& line, const std::map<int, double>* quantities, double& picked) {
    if (!quantities) {
        picked = desppk_picked_qty(line);
        return true;
    }
    const auto it = quantities->find(opdet_line_number(line));
    if (it == quantities->end()) return false;
    picked = it->second;
    return true;
}

// A bundle line and its components, picked or taken back together; a
// component that cannot be picked fails the bundle (and the caller's
// transaction takes every change of the bundle back).
int bundle(const desppk_context& ctx, const std::vector<order_line>& lines, size_t at, bool pick,
           const std::map<int, double>* quantities) {
    opdet_row head{};
    opdet_x hx{};
    if (!line_locked(ctx, lines[at].row, head, hx)) return 0;
    double picked = 0;
    if (pick && !picked_of(head, quantities, picked)) picked = desppk_picked_qty(head);
    set_allocated(head, pick ? picked : 0);
    head.line_state[0] = pick ? ' ' : 'B';
    if (!line_rewrite(ctx, head, hx)) return 0;
    for (size_t i = at + 1; i < lines.size(); ++i) {
        const opdet_row& c = lines[i].row;
        if (!opdet_in_bundle(c, head)) continue;
        if (!pick) {
            if (!unpick_line(ctx, c)) return 0;
            continue;
        }
        double qty = 0;
        if (!picked_of(c, quantities, qty)) {
            tell(ctx, &c, "bund_line_missing", line_key_of(c));
            tell(ctx, &head, "bundle_failed", line_key_of(head));
            return 0;
        }
        if (!pick_line(ctx, c, qty)) {
            tell(ctx, &head, "bundle_failed", line_key_of(head));
            return 0;
        }
    }
    return 1;
}

// Erases the order's rows of oppick.m (read on key 2 by the order number).
bool pick_rows_erased(const desppk_context& ctx, const char* order) {
    const int h = FileOpen(PICK_FILE, 2);
    if (h < 0) return true;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", order);
    oppick_row row{};
    for (;;) {
        char k[RECORD_KEY_MAX + 1];
        std::snprintf(k, sizeof k, "%s", key);
        int s = ARead(h, DBI_EQUAL, k, 2, 0, &row, sizeof row);
        if (s < 0) s = ARead(h, DBI_NEXT, nullptr, 2, 0, &row, sizeof row);
        if (s < 0 || std::memcmp(row.line_ref, key, 10) != 0) return true;
        if (dbi_erase(h, 0) < 0) {
            tell(ctx, nullptr, "pick_rows_not_erased", order, std::to_string(errcode));
            return false;
        }
    }
}

// True while the order has rows on a picking list.
bool pick_rows_left(const char* order) {
    const int h = FileOpen(PICK_FILE, 2);
    if (h < 0) return false;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", order);
    oppick_row row{};
    int s = ARead(h, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (s < 0) s = ARead(h, DBI_NEXT, nullptr, 2, 0, &row, sizeof row);
    return s >= 0 && std::memcmp(row.line_ref, key, 10) == 0;
}

}  // namespace

double desppk_picked_qty(const opdet_row& line) { return oi_pick_picked_qty(line_key_of(line).c_str()); }

int desppk_unpick_line(const desppk_context& ctx, const opdet_row& listed) {
    opdet_row line{};
    opdet_x x{};
    if (!line_locked(ctx, listed, line, x)) return 0;
    const double given_back = line.allocated_qty > 0 ? line.allocated_qty : 0;
    if (given_back > EPSILON) {
        stock_row s{};
        if (!stock_locked(ctx, line, s)) return 0;
        if (queue_in_use()) {
            char ref[ALLOC_REF_LENGTH + 1];
            fifo_order_ref(ref, 'S', line_key_of(line).c_str());
            const double in_queue = allocated_in_queue(ctx, line);
            if (in_queue > EPSILON) fifo_auto_return(ref, "op", s, 0, std::min(in_queue, given_back), "", "", -1, -1);
        }
        s.allocated_qty -= given_back;
        s.back_order_qty += given_back;
        if (!stock_rewrite(ctx, line, s)) return 0;
    }
    set_allocated(line, line.allocated_qty - given_back);
    line.line_state[0] = 'B';
    return line_rewrite(ctx, line, x) ? -1 : 0;
}

namespace {

// desppk_pick_order within its transaction, which has ended when it
// returns.
int pick_order(const char* order_number, const desppk_context& ctx, const std::map<int, bool>* marks,
               const std::map<int, double>* quantities) {
    char number[OPHEAD_KEY_SIZE];
    std::snprintf(number, sizeof number, "%-10.10s", order_number);
    const std::string shown(rtrim(number));
    dbi_transaction transaction;
    const int header_handle = FileOpen(OPHEAD_FILE, 2);
    ophead_row h{};
    ophead_x hx{};
    const int status = read_bounded(
        [&] {
            ophead_read(header_handle, number, 1, h, hx);
            return errcode;
        },
        "cannot_lock_order", shown);
    if (status < 0) {
        tell(ctx, nullptr, status == LOCKED ? "cannot_lock_order" : "order_missing", shown);
        return 0;
    }
    // Another run of the list may have picked the order since this run
    // read the list: its rows are then gone, and it is not picked again.
    if (!quantities && !pick_rows_left(number)) {
        transaction.abort();
        dbi_unlock(header_handle, 0);
        printlog(fmsg("order_already_picked", shown));
        return 1;
    }
    const std::vector<order_line> lines = lines_of(number);
    bool ok = true;
    for (size_t i = 0; ok && i < lines.size(); ++i) {
        const opdet_row& line = lines[i].row;
        const char type = line.line_type[0];
        if (is_component(line)) continue;
        const bool marked = !marks || marks->count(opdet_line_number(line)) > 0;
        if (type == 'P') {
            if (!marked) {
                ok = unpick_line(ctx, line) != 0;
                continue;
            }
            double picked = 0;
            if (!picked_of(line, quantities, picked)) continue;  // not named by the file: left as it is
            ok = pick_line(ctx, line, picked) != 0;
        } else if (type == 'B' || type == 'b') {
            ok = bundle(ctx, lines, i, marked, quantities) != 0;
        }
    }
    if (ok) {
        if (ctx.log) opdent_apply_header(*ctx.log, h);
        h.status[0] = '5';
        if (!ophead_rewrite(header_handle, h, hx)) {
            tell(ctx, nullptr, "order_write_failed", shown, std::to_string(errcode));
            ok = false;
        }
    }
    ok = ok && pick_rows_erased(ctx, number);
    if (!ok) {
        transaction.abort();
        dbi_unlock(header_handle, 0);
        return 0;
    }
    const int committed = transaction.commit();
    dbi_unlock(header_handle, 0);
    if (committed < 0) {
        tell(ctx, nullptr, "order_write_failed", shown, std::to_string(committed));
        return 0;
    }
    return -1;
}

}  // namespace

int desppk_pick_order(const char* order_number, const desppk_context& ctx, const std::map<int, bool>* marks,
                      const std::map<int, double>* quantities) {
    return pick_order(order_number, ctx, marks, quantities);
}
