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
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// Stays null until bundle_set_original_link is called. While it is null, bundle_back_order refuses
// a call that asks for original orders.
bundle_original_link_fn original_link = nullptr;

// A link of blanks counts as none. The component loops below stop at the first line that is not
// linked, so a bundle's components must follow its line without a gap.
bool linked(const opdet_row& line) { return !trim(field_text(line.bundle_link)).empty(); }

bool history_rows() { return using_project("DA0514", 0) || using_da0619(); }

// The history row of the source line copied under the new order number
// (at its start and from its 16th byte). Nothing when the source has none.
bool copy_history_row(const char* source_key, const char* new_order) {
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", source_key);
    opdeth_row row{};
    if (!FileRead(OPDETH_HISTORY_FILE, 1, 'D', 1, k, 0, &row, 0)) return true;
    // Only the 10 bytes of the order number change in both keys. The line number behind them
    // stays, which fits the copied lines, as they keep their numbers too.
    std::memcpy(row.link_key, new_order, 10);
    std::memcpy(row.line_key, new_order, 10);
    // A row already on file under the new key counts as success and is left as it stands.
    return FileWrite(OPDETH_HISTORY_FILE, 1, &row, 0) != 0 || errcode == DUPLICATE;
}

// The history row of a moved source line erased. Nothing when it has none.
bool erase_history_row(const char* source_key) {
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", source_key);
    opdeth_row row{};
    // The row is read with a lock through slot 2, and the erase goes through the same slot because
    // it works on the record just read.
    if (!FileRead(OPDETH_HISTORY_FILE, 2, 'D', 1, k, 1, &row, 0)) return true;
    return FileErase(OPDETH_HISTORY_FILE, 2) != 0;
}

// Adds the component's outstanding quantity to its stock record's back
// orders (a short line), hands the line to the demand step of order
// entry and rewrites the record, whether the demand step rewrote it or
// not. A held record is read again a second at a time, without a pop-up.
bool back_order_stock(const opdet_row& line, const bundle_back_order_args* args) {
    const bool short_line = line.line_state[0] == 'B';
    // A fully allocated line without args has nothing to add and no demand step, so the stock
    // table is not even opened.
    if (!short_line && !args) return true;
    const int handle = FileOpenx(STOCK_FILE, 2, FileSlotMode(2));
    if (handle < 0) return false;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    stock_row stock{};
    row_lock_policy policy;
    const std::string text(key);
    policy.give_up = [&] { printlog(fmsg("stock_locked", text)); };
    // Locks still held through this handle are given back before the wait, so that no other stock
    // record is kept from other users while this one is waited for.
    dbi_unlock(handle, 0);
    if (wait_for_row_lock(handle, DBI_EQUAL, key, 1, &stock, sizeof stock, policy) < 0) return false;
    // Counted in stock units, not selling units: with 3 already on back order, a line of 10
    // ordered and 4 allocated makes it 3 + 10 - 4 = 9.
    if (short_line)
        stock.back_order_qty = pellround(stock.back_order_qty + line.ordered_qty - line.allocated_qty,
                                         stock_qty_decimals(stock));
    if (args) {
        char line_key[OPDET_KEY_SIZE] = {};
        std::snprintf(line_key, sizeof line_key, "%.14s", line.line_key);
        const std::string due = args->header ? std::string(rtrim(field_text(args->header->date_required, 8))) : "";
        char answer = args->demand_answer;
        // An answer given for this line's number goes before the general demand_answer. The lookup
        // works after the line was rekeyed because the new key keeps the source's line number.
        if (args->demand_answers) {
            const auto given = args->demand_answers->find(opdet_line_number(line));
            if (given != args->demand_answers->end()) answer = given->second;
        }
        op_demand_change_prompt(line_key, handle, stock, args->demand_period, 1, 1, line.ordered_qty,
                                args->qty_decimals, answer, due.c_str(), 0, args->period_dates, 0);
        // After a rewrite of its own the demand step holds the record as
        // it stands on file again; otherwise the back orders added above
        // are only in hand: either way the record in hand is written.
    }
    const bool done = oi_stock_rewrite(handle, stock) >= 0;
    dbi_unlock(handle, 0);
    return done;
}

}  // namespace

void bundle_set_original_link(bundle_original_link_fn fn) {
    hook_note("bundle_set_original_link", fn != nullptr);
    original_link = fn;
}

int bundle_back_order(opdet_row& bundle, int handle, const char* source_order, int source_bundle, bool move,
                      int& last_line, bool stock, const bundle_back_order_args* args) {
    const bool original_orders = args && args->original_orders;
    // Tested before anything is read or written, so a refusal leaves both orders and the stock
    // untouched. errcode is set because a caller that gets -1 looks there for the status.
    if (original_orders && !original_link) {
        fpopmsg("oo_not_available");
        errcode = DBI_ERROR;
        return -1;
    }
    struct component {
        opdet_row line;
        opdet_x x;
    };
    // The components are all collected before the first change: the loop further down erases and
    // writes order lines through this same handle, which would disturb a walk still under way.
    std::vector<component> components;
    {
        component c{};
        int after = source_bundle;
        while (opdet_next(handle, source_order, after, c.line, c.x) && linked(c.line)) {
            after = opdet_line_number(c.line);
            components.push_back(c);
        }
    }
    // Stands when the bundle has no components; otherwise it ends as the number of the last
    // component written.
    last_line = source_bundle;
    bundle_node* list = nullptr;
    const double ordered = bundle.sell_ordered_qty;
    // Every component gets a node, those of type C included, because the loop that writes the
    // lines steps through nodes and components side by side. Leaving one out would give later
    // lines the allocation of their neighbour.
    for (const component& c : components) {
        bundle_node* node = bundle_node_new(list);
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, field_text(c.line.warehouse, 2), field_text(c.line.product));
        field_set(node->code, key);
        // Without stock control a product is supplied as a service is.
        node->type = !stock && c.line.line_type[0] == 'P' ? 'S' : c.line.line_type[0];
        node->required = c.line.sell_ordered_qty;
        // The share of one bundle: 20 of the component for 10 bundles gives 2. An ordered quantity
        // of 0 gives 0 instead of a division by zero.
        node->per_unit = node->type == 'C' || ordered == 0 ? 0 : c.line.sell_ordered_qty / ordered;
        node->factor = c.line.unit_factor != 0 ? c.line.unit_factor : 1.0;
        node->op[0] = c.line.unit_operator[0] == '/' ? '/' : '*';
    }
    const bool back_orders = syskey_yes("OPBACKORD", "00") != 0;
    // Both modes process the full ordered quantity, as the base is 0. With ask off a shortfall is
    // taken without a question and lowers the bundle's allocated quantity, so only the result 1
    // needs handling.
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
        char source_key[OPDET_KEY_SIZE] = {};
        // Kept before the line takes its new order number below: the history copy, both erasures
        // and the line statistics still need the source's key.
        std::snprintf(source_key, sizeof source_key, "%.14s", c.line.line_key);
        const auto failed = [&] {
            bundle_list_free(list);
            return -1;
        };
        // The copy has to come before the move erases the source's history row, since it is read
        // from that row.
        if (history_rows() && !copy_history_row(source_key, new_order)) return failed();
        if (move) {
            if (!opdet_erase(handle, source_order, number) && errcode < 0) return failed();
            lp_record_erase(1, source_key, LP_ORDER_LINE);
            if (history_rows() && !erase_history_row(source_key)) return failed();
        }
        std::memcpy(c.line.line_key, new_order, OPHEAD_KEY_SIZE - 1);
        if (c.line.line_type[0] != 'C') {
            c.line.sell_allocated_qty = node->allocated;
            c.line.allocated_qty = bundle_line_stock_qty(c.line, node->allocated);
            c.line.line_state[0] = ' ';
            // Compared in stock units with a small tolerance, since unit conversion can leave a
            // rounding remainder that is no real shortage. The count of such short components is
            // what the function returns.
            if (bundle_qty_nonzero(c.line.allocated_qty - c.line.ordered_qty)) {
                c.line.line_state[0] = 'B';
                ++count;
            }
        }
        if (stock && c.line.line_type[0] == 'P' && !back_order_stock(c.line, args)) return failed();
        if (args && c.line.line_type[0] != 'C') {
            if (args->ec_stats && args->header)
                op_line_ec_stats(source_key, &c.line, args->header, args->decimals, move ? -1 : 0);
            if (args->value) *args->value += value_unless_b_line(&c.line, c.line.net_value);
        }
        if (!opdet_write(handle, c.line, c.x) || errcode < 0) return failed();
        if (original_orders) {
            // Called once the line is on file. Any status but 0 fails the whole call; a negative
            // one is passed on in errcode, a positive one becomes DBI_ERROR.
            const int status = original_link(c.line, 4);
            if (status != 0) {
                errcode = status < 0 ? status : DBI_ERROR;
                return failed();
            }
        }
        last_line = number;
        node = node->next;
    }
    bundle_list_free(list);
    return count;
}

// Releases a bundle within its own order: the lines are read, allocated and rewritten in place,
// the components first and the bundle line last. Answers 0, or -1 when a read, a rewrite or the
// allocation failed.
int bundle_forward_release(const opdet_row& stored, const oi_release_bundle_args& args) {
    const int handle = args.handles->line;
    opdet_row bundle{};
    opdet_x bundle_x{};
    const int number = opdet_line_number(stored);
    // The bundle line is read afresh from file; the caller's copy only supplies its number.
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
    // In this mode the allocation itself puts the short bundles' share on back order, so
    // back_order_stock is not called here; it would count the shortage twice. Ten bundles of 2 A
    // with 6 A free become 3 bundles, with 6 A allocated and 14 on back order.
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
            // Read again only to lock the row and make it the current one for the rewrite, as the
            // walk above has moved on. The values read are not used; the line in hand is written.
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
    // The allocation has lowered the bundle's allocated quantity by the whole bundles that are
    // short, so 3 of 10 marks it B. It adds one to the back order count, however many components
    // are short.
    bundle.line_state[0] = bundle_qty_nonzero(bundle.sell_allocated_qty - bundle.sell_ordered_qty) ? 'B' : ' ';
    if (bundle.line_state[0] == 'B' && args.back_order_count) ++*args.back_order_count;
    opdet_row held{};
    opdet_x held_x{};
    // The component rows were read through this handle since the bundle line was, so it must be
    // read again before it can be rewritten.
    if (!opdet_read(handle, args.order_number, number, 1, held, held_x) || !opdet_rewrite(handle, bundle, bundle_x) ||
        errcode < 0)
        return -1;
    return 0;
}
