// Bundles on back orders (see bundle_back_orders.h).
#include "common/orders/bundle_lines/bundle_back_orders.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/bundle_lines/bundle_allocation.h"
#include "common/orders/bundle_lines/bundle_explosion.h"
#include "common/orders/forward_orders/forward_orders.h"
#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

bool linked(const opdet_row& line) { return !trim(field_text(line.bundle_link)).empty(); }

// Adds the component's outstanding quantity to its stock record's back
// orders; the record is rewritten whatever else changes on it. A held
// record is read again a second at a time, without a pop-up.
bool back_order_stock(const opdet_row& line) {
    const int handle = FileOpenx(STOCK_FILE, 2, FileSlotMode(2));
    if (handle < 0) return false;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    stock_row stock{};
    row_lock_policy policy;
    const std::string text(key);
    policy.give_up = [&] { printlog(fmsg("stock_locked", text)); };
    dbi_unlock(handle, 0);
    if (wait_for_row_lock(handle, DBI_EQUAL, key, 1, &stock, sizeof stock, policy) < 0) return false;
    stock.back_order_qty = pellround(stock.back_order_qty + line.ordered_qty - line.allocated_qty,
                                     stock_qty_decimals(stock));
    const bool done = oi_stock_rewrite(handle, stock) >= 0;
    dbi_unlock(handle, 0);
    return done;
}

}  // namespace

int bundle_back_order(opdet_row& bundle, int handle, const char* source_order, int source_bundle, bool move,
                      int& last_line, bool stock) {
    struct component {
        opdet_row line;
        opdet_x x;
    };
    std::vector<component> components;
    {
        component c{};
        int after = source_bundle;
        while (opdet_next(handle, source_order, after, c.line, c.x) && linked(c.line)) {
            after = opdet_line_number(c.line);
            components.push_back(c);
        }
    }
    last_line = source_bundle;
    bundle_node* list = nullptr;
    const double ordered = bundle.sell_ordered_qty;
    for (const component& c : components) {
        bundle_node* node = bundle_node_new(list);
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, field_text(c.line.warehouse, 2), field_text(c.line.product));
        field_set(node->code, key);
        // Without stock control a product is supplied as a service is.
        node->type = !stock && c.line.line_type[0] == 'P' ? 'S' : c.line.line_type[0];
        node->required = c.line.sell_ordered_qty;
        node->per_unit = node->type == 'C' || ordered == 0 ? 0 : c.line.sell_ordered_qty / ordered;
        node->factor = c.line.unit_factor != 0 ? c.line.unit_factor : 1.0;
        node->op[0] = c.line.unit_operator[0] == '/' ? '/' : '*';
    }
    const bool back_orders = syskey_yes("OPBACKORD", "00") != 0;
    const int allocated = bundle_allocate_components(move ? OPMODE_QUOTATION : OPMODE_STANDARD, back_orders, list,
                                                     bundle, 0, false, false, nullptr);
    if (allocated == 1) {
        bundle_list_free(list);
        return -1;
    }
    int count = 0;
    const bundle_node* node = list;
    char new_order[OPHEAD_KEY_SIZE] = {};
    std::memcpy(new_order, bundle.line_key, OPHEAD_KEY_SIZE - 1);
    for (component& c : components) {
        const int number = opdet_line_number(c.line);
        if (move && !opdet_erase(handle, source_order, number) && errcode < 0) {
            bundle_list_free(list);
            return -1;
        }
        std::memcpy(c.line.line_key, new_order, OPHEAD_KEY_SIZE - 1);
        if (c.line.line_type[0] != 'C') {
            c.line.sell_allocated_qty = node->allocated;
            c.line.allocated_qty = bundle_line_stock_qty(c.line, node->allocated);
            c.line.line_state[0] = ' ';
            if (bundle_qty_nonzero(c.line.allocated_qty - c.line.ordered_qty)) {
                c.line.line_state[0] = 'B';
                ++count;
            }
        }
        if ((stock && c.line.line_type[0] == 'P' && c.line.line_state[0] == 'B' && !back_order_stock(c.line)) ||
            !opdet_write(handle, c.line, c.x) || errcode < 0) {
            bundle_list_free(list);
            return -1;
        }
        last_line = number;
        node = node->next;
    }
    bundle_list_free(list);
    return count;
}

int bundle_forward_release(const opdet_row& stored, const oi_release_bundle_args& args) {
    const int handle = args.handles->line;
    opdet_row bundle{};
    opdet_x bundle_x{};
    const int number = opdet_line_number(stored);
    if (!opdet_read(handle, args.order_number, number, 1, bundle, bundle_x)) return -1;
    struct component {
        opdet_row line;
        opdet_x x;
    };
    std::vector<component> components;
    {
        component c{};
        int after = number;
        while (opdet_next(handle, args.order_number, after, c.line, c.x) && linked(c.line)) {
            after = opdet_line_number(c.line);
            components.push_back(c);
        }
    }
    bundle_node* list = nullptr;
    const double ordered = bundle.sell_ordered_qty;
    for (const component& c : components) {
        bundle_node* node = bundle_node_new(list);
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, field_text(c.line.warehouse, 2), field_text(c.line.product));
        field_set(node->code, key);
        node->type = args.stock_switch == 0 && c.line.line_type[0] == 'P' ? 'S' : c.line.line_type[0];
        node->required = c.line.sell_ordered_qty;
        node->per_unit = node->type == 'C' || ordered == 0 ? 0 : c.line.sell_ordered_qty / ordered;
        node->factor = c.line.unit_factor != 0 ? c.line.unit_factor : 1.0;
        node->op[0] = c.line.unit_operator[0] == '/' ? '/' : '*';
    }
    const int allocated = bundle_allocate_components(BUNDLE_MODE_STOCK_RUN | BUNDLE_MODE_ORDER_UPDATE,
                                                     args.back_order_option != 0, list, bundle, 0, false, false,
                                                     nullptr);
    if (allocated == 1) {
        bundle_list_free(list);
        return -1;
    }
    const bundle_node* node = list;
    bool ok = true;
    for (component& c : components) {
        if (c.line.line_type[0] != 'C') {
            c.line.sell_allocated_qty = node->allocated;
            c.line.allocated_qty = bundle_line_stock_qty(c.line, node->allocated);
            c.line.line_state[0] = bundle_qty_nonzero(c.line.allocated_qty - c.line.ordered_qty) ? 'B' : ' ';
            opdet_row held{};
            opdet_x held_x{};
            ok = opdet_read(handle, args.order_number, opdet_line_number(c.line), 1, held, held_x) &&
                 opdet_rewrite(handle, c.line, c.x) && errcode >= 0;
            if (!ok) break;
        }
        node = node->next;
    }
    bundle_list_free(list);
    if (!ok) return -1;
    bundle.line_state[0] = bundle_qty_nonzero(bundle.sell_allocated_qty - bundle.sell_ordered_qty) ? 'B' : ' ';
    if (bundle.line_state[0] == 'B' && args.back_order_count) ++*args.back_order_count;
    opdet_row held{};
    opdet_x held_x{};
    if (!opdet_read(handle, args.order_number, number, 1, held, held_x) || !opdet_rewrite(handle, bundle, bundle_x) ||
        errcode < 0)
        return -1;
    return 0;
}
