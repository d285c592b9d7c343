// Whole-bundle allocation of component stock (see bundle_allocation.h).
#include "common/orders/bundle_lines/bundle_allocation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/orders/bundle_lines/bundle_explosion.h"
#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/stock/units/units.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// Takes the number of decimals from the first character of STQTYDEC: "3" gives 3, and a blank, a
// letter or no text at all gives 2.
int qty_decimals_default() {
    const char* text = syskey_get("STQTYDEC", "00");
    return (text && *text >= '0' && *text <= '9') ? *text - '0' : 2;
}

// The slot's stock file, opened for update. A result below 0 is a failure that each user of the
// handle must test.
int stock_handle() { return FileOpenx(STOCK_FILE, 2, FileSlotMode(2)); }

// The node's quantity in the stock unit of its record.
double to_stock(const bundle_node& node, double qty, int decimals) {
    // The result is in the decimals of the stock record: 3 selling units with factor 12 and "*"
    // become 36.
    return unit_qty_apply(qty, decimals, node.factor, node.op);
}

// The stock records a count of the shortfall has seen, by stock key, with
// the changes the pass would have made to them: a later node of the same
// product sees them as the pass with its writes would.
using counted_stock = std::map<std::string, stock_row>;

// One product component's stock record for a pass: held with lock for its
// change and rewritten, or, in a count (counted not null), read without
// lock the first time and its changes kept in counted, nothing written.
struct held_stock {
    int handle;
    stock_row row{};
    int decimals = 0;
    // False until the record has been read, and false again after a failed rewrite. The row must
    // not be used before this is tested, because it is all zeros when the read failed.
    bool ok = false;
    counted_stock* counted;
    std::string key;
    // A count looks in the map first, so that a product used by two nodes is seen with what the
    // first node took. Outside a count the read waits for the record's lock and keeps it until the
    // object goes out of scope.
    held_stock(const bundle_node& node, counted_stock* counted_rows)
        : handle(stock_handle()), counted(counted_rows), key(node.code) {
        if (handle < 0) return;
        if (counted) {
            const auto seen = counted->find(key);
            if (seen != counted->end()) {
                row = seen->second;
                ok = true;
            } else {
                char k[RECORD_KEY_MAX + 1] = {};
                std::snprintf(k, sizeof k, "%s", node.code);
                ok = ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row) >= 0;
            }
        } else {
            ok = oi_stock_read_waiting(handle, node.code, row, nullptr) >= 0;
        }
        if (ok) decimals = stock_qty_decimals(row);
    }
    // In a count the changed row goes into the map, where the next held_stock for the same key
    // finds it, and the table is left alone.
    bool rewrite() {
        if (counted) {
            (*counted)[key] = row;
            return true;
        }
        const bool done = oi_stock_rewrite(handle, row) >= 0;
        if (!done) ok = false;
        return done;
    }
    // The lock lasts exactly as long as the object, which the passes create anew for each node. A
    // count took no lock and so gives none back.
    ~held_stock() {
        if (handle >= 0 && !counted) dbi_unlock(handle, 0);
    }
    // A copy would release the lock a second time when it ends, possibly while the other object
    // still changes the row.
    held_stock(const held_stock&) = delete;
    held_stock& operator=(const held_stock&) = delete;
};

// Must be called before the allocated quantity is changed, as the callers pass the row's present
// value as the one before. The kinds used are 1 for stock taken, 2 for excess given back and 3 for
// a release. Counts write no trace because they change nothing.
void trace(const held_stock& stock, int kind, double before, double change) {
    if (!stock.counted && alloc_diag_on()) alloc_diag_write(stock.row, "opbundle", "op", kind, 0, before, change);
}

// The whole-bundle pass of bundle_shortfall, its stock records rewritten,
// or, with counted, only counted.
bool shortfall_pass(double& n, double q, double b, bundle_node* head, bool back_orders, bool full, int mode,
                    counted_stock* counted);

}  // namespace

// True when the value lies more than about 1e-8 from 0 on either side: 0.01 and -0.01 count as
// quantities, while 1e-9, left over from arithmetic, does not.
bool bundle_qty_nonzero(double value) { return value + 5e-11 > 1e-8 || 5e-11 - value > 1e-8; }

// Converts a selling quantity by the line's own decimals, factor and operator: 5 with factor 12
// and "*" gives 60. A line without a decimals digit uses the system default, and a factor of 0
// counts as 1.
double bundle_line_stock_qty(const opdet_row& line, double selling_qty) {
    const char d = line.stock_qty_decs[0];
    const int decimals = (d >= '0' && d <= '9') ? d - '0' : qty_decimals_default();
    const double factor = line.unit_factor != 0 ? line.unit_factor : 1.0;
    // A line written without an operator (rows made outside line entry)
    // multiplies, as the nodes built from lines do: a blank one would
    // make every quantity 0.
    const char* op = line.unit_operator[0] == '/' ? "/" : "*";
    return unit_qty_apply(selling_qty, decimals, factor, op);
}

// On entry n is the shortfall to start from, and the pass can only raise it. False means that a
// stock record could not be held or rewritten; what was written for earlier nodes is not taken
// back here.
bool bundle_shortfall(double& n, double q, double b, bundle_node* head, bool back_orders, bool full, int mode) {
    return shortfall_pass(n, q, b, head, back_orders, full, mode, nullptr);
}

// Runs the same pass on rows kept in memory, so that the count and the allocation cannot follow
// different rules. Only n carries the result out.
bool bundle_shortfall_count(double& n, double q, double b, bundle_node* head, bool back_orders, bool full,
                            int mode) {
    // The nodes keep what they held before the count.
    std::vector<std::pair<double, double>> kept;
    // The pass changes these two fields of a node and no others. They are saved in list order and
    // put back in the same order, also when the pass failed.
    for (const bundle_node* node = head; node; node = node->next) kept.emplace_back(node->allocated, node->per_unit);
    counted_stock counted;
    const bool ok = shortfall_pass(n, q, b, head, back_orders, full, mode, &counted);
    size_t i = 0;
    for (bundle_node* node = head; node; node = node->next, ++i) {
        node->allocated = kept[i].first;
        node->per_unit = kept[i].second;
    }
    return ok;
}

namespace {

// Finds how many whole bundles cannot be filled, n, and allocates the components for the other q -
// n. The first loop raises n node by node, so earlier nodes may hold too much, which the second
// loop returns. With q and b 10, 20 required and 13 free, n rises to 4 and 12 are taken; if a
// later component needs n = 6, the target falls to 8 and 4 go back.
bool shortfall_pass(double& n, double q, double b, bundle_node* head, bool back_orders, bool full, int mode,
                    counted_stock* counted) {
    // The share of the required quantity that this call covers: 4 bundles out of 10 give 0.4, so 8
    // of 20 required. Without full the required quantity is taken as it stands, and the nodes must
    // already hold their quantity per bundle.
    const double r = full ? (b != 0 ? q / b : 0) : 1;
    const bool stock_run = (mode & BUNDLE_MODE_STOCK_RUN) != 0;
    const bool release = stock_run && !(mode & BUNDLE_MODE_ORDER_UPDATE);
    const bool order_update = (mode & BUNDLE_MODE_ORDER_UPDATE) != 0;
    const int dp = qty_decimals_default();
    for (bundle_node* node = head; node; node = node->next) {
        // Once every bundle is short no more stock is needed. A stock run goes on all the same,
        // because the back-order quantities of the remaining components still have to be changed.
        if (q <= n && !stock_run) break;
        if (node->type == 'C') continue;
        if (full) node->per_unit = b != 0 ? node->required / b : 0;
        if (node->type == 'S') {
            // These nodes have no stock record to change. The quantity follows the shortfall so
            // far, and the second loop lowers it if n rises later.
            node->allocated = pellround(r * node->required - n * node->per_unit, dp);
            continue;
        }
        if (node->type != 'P') continue;
        held_stock stock(*node, counted);
        if (!stock.ok) return false;
        const int sd = stock.decimals;
        const double needed = to_stock(*node, r * node->required, sd);
        // Without back orders n is not raised here, and the quantity is allocated whatever the
        // free stock is.
        if (back_orders) {
            while (q > n) {
                const double free = stock_free_qty(stock.row, nullptr, sd);
                // Adds one whole bundle at a time until the rest fits the free stock. The 1e-9
                // keeps a rounding remainder from costing a bundle when the need and the free
                // stock are equal.
                if (needed - to_stock(*node, n * node->per_unit, sd) > free + 1e-9)
                    n += 1;
                else
                    break;
            }
        }
        if (q > n) {
            const double a = pellround(r * node->required - n * node->per_unit, dp);
            trace(stock, 1, stock.row.allocated_qty, to_stock(*node, a, sd));
            // What is allocated now leaves the back orders, while an order update instead adds the
            // part for the bundles that are short.
            if (release) stock.row.back_order_qty -= to_stock(*node, a, sd);
            if (order_update && n > 0) stock.row.back_order_qty += to_stock(*node, n * node->per_unit, sd);
            stock.row.allocated_qty = pellround(stock.row.allocated_qty + to_stock(*node, a, sd), sd);
            node->allocated = a;
            if (!stock.rewrite()) return false;
        } else if (stock_run) {
            // No bundle is left to fill here, so this branch moves only the back-order quantity
            // and leaves the allocated one alone.
            if (release) stock.row.back_order_qty -= to_stock(*node, node->allocated, sd);
            if (order_update && n > 0) stock.row.back_order_qty += to_stock(*node, n * node->per_unit, sd);
            if (!stock.rewrite()) return false;
        }
    }
    // What the components took for bundles that turned out short goes back.
    for (bundle_node* node = head; node; node = node->next) {
        if (node->type == 'C') continue;
        const double target = r * node->required - n * node->per_unit;
        double excess = node->allocated - target;
        // As n never falls in the first loop, the nodes holding too much stand at the front of the
        // list. The first one without excess ends the search; rounding to 9 places keeps
        // arithmetic dust from counting as excess.
        if (pellround(excess, 9) <= 0) break;
        if (node->type == 'S') {
            node->allocated = pellround(target, dp);
            continue;
        }
        if (node->type != 'P') continue;
        // The first loop's lock ended with its own object, so the record is read again and the
        // change applies to its present contents. In a count the map supplies the row the first
        // loop left.
        held_stock stock(*node, counted);
        if (!stock.ok) return false;
        const int sd = stock.decimals;
        excess = pellround(excess, dp);
        node->allocated -= excess;
        trace(stock, 2, stock.row.allocated_qty, -to_stock(*node, excess, sd));
        // A stock run had treated the excess as filled, so it becomes back order again.
        if (stock_run) stock.row.back_order_qty += to_stock(*node, excess, sd);
        stock.row.allocated_qty = pellround(stock.row.allocated_qty - to_stock(*node, excess, sd), sd);
        if (!stock.rewrite()) return false;
    }
    return true;
}

}  // namespace

// Both the project and the key value LINES are needed; blanks around the value are ignored.
bool bundle_back_pick_lines() {
    return using_project("DA0609", 0) && trim(rtrim(syskey_get("OPBACKPICK", "00"))) == "LINES";
}

namespace {

// The back-order pick quantity of a short bundle in order entry: the
// clerk keeps the components' own (F7 or any other key), picks none later
// (F8) or the whole shortfall (F9). The back-pick mode.
int ask_back_pick(opdet_row& bundle, opdet_x* bundle_x) {
    // Without an extension row the present pick quantity shows as 0, and the choice is passed on
    // through the result alone.
    const double pick = bundle_x ? bundle_x->dttrpick : 0;
    const double outstanding = bundle.sell_ordered_qty - bundle.sell_allocated_qty;
    char allocated[32], ordered[32], current[32], short_text[32];
    std::snprintf(allocated, sizeof allocated, "%-.0f", static_cast<double>(bundle.sell_allocated_qty));
    std::snprintf(ordered, sizeof ordered, "%-.0f", static_cast<double>(bundle.sell_ordered_qty));
    std::snprintf(current, sizeof current, "%-.0f", pick);
    std::snprintf(short_text, sizeof short_text, "%-.0f", outstanding);
    allowkey({7, 8, 9});
    const int key = poplist({fmsg("pick_qty", allocated, ordered, current), fmsg("f7_f8_f9_pick_qty", current, short_text)});
    fnkey = key;
    if (key == 8) {
        // Both pick quantities are cleared together, the one in selling units and the one in stock
        // units, so that they keep describing the same amount.
        if (bundle_x) bundle_x->dttrpick = bundle_x->dtpick = 0;
        return 0;
    }
    if (key == 9) {
        if (bundle_x) {
            // With 10 ordered and 6 allocated the pick becomes 4; the stock quantity is derived
            // from that rounded figure, 48 with a factor of 12.
            bundle_x->dttrpick = pellround(outstanding, 0);
            bundle_x->dtpick = bundle_line_stock_qty(bundle, bundle_x->dttrpick);
        }
        return 2;
    }
    return 1;
}

}  // namespace

// Allocates the components for as many whole bundles as the stock allows and lowers the bundle
// line to match. Answers -1 when done, 0 when the clerk declined the shortfall, and 1 when a stock
// record could not be read or rewritten, in which case the bundle line is left as it was.
int bundle_allocate_components(int mode, bool back_orders, bundle_node* head, opdet_row& bundle,
                               double quantity_base, bool full, bool ask, int* back_pick_mode, opdet_x* bundle_x) {
    if (back_pick_mode) *back_pick_mode = 0;
    int pick_mode = 0;
    // The bundles wanted depend on the mode, and the tests run in this order because mode is a set
    // of flags: the first that matches decides. Outside the first case the base quantity is
    // subtracted, so that only the increase is allocated: 10 less a base of 6 asks for 4.
    const bool ordered_mode = (mode & (OPMODE_STANDARD | OPMODE_QUOTATION)) != 0;
    double q;
    if (ordered_mode)
        q = bundle.sell_ordered_qty;
    else if (mode & OPMODE_SALES_ORDER)
        q = bundle.sell_allocated_qty - quantity_base;
    else if (mode & BUNDLE_MODE_STOCK_RUN)
        q = bundle.sell_ordered_qty - quantity_base;
    else
        q = bundle.sell_despatched_qty - quantity_base;
    // The quantity that the nodes' requirements stand for. It is 0 without full, where the pass
    // does not divide by it.
    const double b = full ? bundle.sell_ordered_qty : 0;
    // Shows the bundles wanted and those that can be filled, such as 10 and 6 for a shortfall of
    // 4. F9 alone accepts.
    const auto asked = [&](double shortfall) {
        allowkey({1, 9});
        char all[32], can[32];
        std::snprintf(all, sizeof all, "%-.0f", q);
        std::snprintf(can, sizeof can, "%-.0f", q - shortfall);
        const int key = fpopmsg("short_fall", all, can);
        fnkey = key;
        return key == 9;
    };
    double n = 0;
    bool accepted = true;
    // The clerk is asked before the components' stock is allocated, so
    // that no allocation waits for his answer: the shortfall is counted
    // first, then allocated from what he accepted.
    if (ask) {
        if (!bundle_shortfall_count(n, q, b, head, back_orders, full, mode)) return 1;
        if (n != 0) accepted = asked(n);
    }
    if (accepted) {
        // The allocation starts from the counted shortfall, not from 0, so it never fills more
        // bundles than the clerk was shown. If he declined the count, this block is skipped and no
        // stock has been written.
        const double counted = n;
        if (!bundle_shortfall(n, q, b, head, back_orders, full, mode)) return 1;
        // Stock taken by another clerk since the count: asked again.
        if (ask && n != counted) accepted = asked(n);
    }
    if (ordered_mode || (mode & BUNDLE_MODE_STOCK_RUN)) {
        // Set from the ordered quantity whatever the clerk answered: 10 ordered with 4 short
        // leaves 6 allocated.
        bundle.sell_allocated_qty = pellround(bundle.sell_ordered_qty - n, 0);
        bundle.allocated_qty = bundle_line_stock_qty(bundle, bundle.sell_allocated_qty);
    } else if (accepted && n != 0) {
        if (mode & OPMODE_SALES_ORDER) {
            bundle.sell_allocated_qty = pellround(bundle.sell_allocated_qty - n, 0);
            bundle.allocated_qty = bundle_line_stock_qty(bundle, bundle.sell_allocated_qty);
            if (!bundle_back_pick_lines()) {
                // Unless back picks are kept by line, a short bundle loses its pick quantities.
                if (bundle_x) bundle_x->dttrpick = bundle_x->dtpick = 0;
            } else {
                pick_mode = ask ? ask_back_pick(bundle, bundle_x) : 1;
            }
        } else {
            // In the remaining modes the shortfall comes off the despatched quantity, and the
            // stock quantity is worked out again from the result.
            bundle.sell_despatched_qty = pellround(bundle.sell_despatched_qty - n, 0);
            bundle.despatched_qty = bundle_line_stock_qty(bundle, bundle.sell_despatched_qty);
        }
    } else if (accepted && bundle_back_pick_lines()) {
        // Nothing was short, so there is no question to ask and the components keep their own pick
        // quantities.
        pick_mode = 1;
    }
    if (back_pick_mode) *back_pick_mode = pick_mode;
    return accepted ? -1 : 0;
}

// Gives back to stock what the product nodes hold. Each node is set to 0 only after its record was
// rewritten, so after a failure a second call does not release the earlier nodes twice.
bool bundle_release_allocations(bundle_node* head) {
    for (bundle_node* node = head; node; node = node->next) {
        if (node->type != 'P') continue;
        // A node that holds nothing is passed over without locking its stock record.
        if (bundle_qty_nonzero(node->allocated)) {
            held_stock stock(*node, nullptr);
            if (!stock.ok) return false;
            const double change = to_stock(*node, node->allocated, stock.decimals);
            trace(stock, 3, stock.row.allocated_qty, -change);
            stock.row.allocated_qty = pellround(stock.row.allocated_qty - change, stock.decimals);
            if (!stock.rewrite()) return false;
        }
        node->allocated = 0;
    }
    return true;
}

// Locks the stock record of each product component on the order lines that follow the bundle line.
// On success the locks are still held and the caller has to release them; on failure they are
// released here. If reads is given, it counts every read tried, repeats included.
bool bundle_lock_components(int line_handle, const opdet_row& bundle, int tries, bool log, int* reads) {
    if (reads) *reads = 0;
    const int h = stock_handle();
    if (h < 0) return false;
    const std::string order(field_text(bundle.line_key, 10));
    opdet_row line{};
    opdet_x x{};
    int after = opdet_line_number(bundle);
    // The components are the lines directly after the bundle; the first line with a blank bundle
    // link ends them.
    while (opdet_next(line_handle, order.c_str(), after, line, x) &&
           !trim(field_text(line.bundle_link)).empty()) {
        after = opdet_line_number(line);
        if (line.line_type[0] != 'P') continue;
        char key[RECORD_KEY_MAX + 1];
        // Warehouse and product are padded and cut to 2 and 20 characters, so the key has 22
        // characters whatever the lengths of the fields.
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
        // Five lock pauses between tries: the wait's own and four more.
        row_lock_policy policy;
        policy.bound = std::max(tries, 1);
        int locked = 0;
        policy.waiting = [&] {
            // The extra pauses fall between tries only: with a bound of 3 they follow the first
            // and second locked try, but not the last.
            if (++locked < policy.bound)
                for (int p = 0; p < 4; ++p) lock_retry_pause();
        };
        policy.give_up = [] {};
        const bool held = wait_for_row_lock(
                              [&] {
                                  if (reads) ++*reads;
                                  stock_row row{};
                                  char k[RECORD_KEY_MAX + 1];
                                  // Each try gets a fresh copy of the key, so nothing the read
                                  // does to its buffer can reach the next try or the message. The
                                  // row itself is not used; the read is made for its lock.
                                  std::snprintf(k, sizeof k, "%s", key);
                                  return dbi_read(h, DBI_EQUAL, k, 1, 1, &row, sizeof row);
                              },
                              policy) >= 0;
        if (!held) {
            // The locks go before the message appears, so that no other user waits on them while
            // the popup stands open.
            dbi_unlock(h, 0);
            const std::string text(rtrim(std::string_view(key)));
            if (log)
                printlog(fmsg("bundle_locked", text));
            else
                fpopmsg("bundle_locked", text);
            return false;
        }
    }
    return true;
}
