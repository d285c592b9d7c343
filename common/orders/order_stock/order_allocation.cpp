// The allocation of an order line: the customer's allocation rule against
// the free stock of the line's product, and the queue allocations held
// under the line's allocation reference.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_stock/order_stock_internal.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation_enquiry/allocation_enquiry.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/ways_given.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "records/access/waiting_read.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

using namespace order_stock_detail;

namespace {

// Allocates the whole ordered quantity of the line, in both units.
void allocate_all(opdet_row& line) {
    // Only the line changes here. The stock record's allocated total stays as it is, because the
    // caller returns before it reads that record.
    line.allocated_qty = line.ordered_qty;
    line.sell_allocated_qty = line.sell_ordered_qty;
}

// Nothing of the line is allocated: it is back-ordered in full.
void back_order_all(stock_row& stock, opdet_row& line, double qty) {
    // Raises the back-order total in memory only; the record reaches the file when
    // oi_line_stock_allocate rewrites it.
    stock.back_order_qty += qty;
    line.allocated_qty = 0;
    line.sell_allocated_qty = 0;
    field_set(line.line_state, "B");
}

// The quantity decimals of the line's stock unit.
int line_decimals(opdet_row& line, const stock_row& stock, int default_decimals, int decimals_switch) {
    // A digit already on the line wins: "2" gives 2 decimals without looking at the unit. Anything
    // else falls through to the unit's own rule.
    if (!blank_text(line.stock_qty_decs, sizeof line.stock_qty_decs) && line.stock_qty_decs[0] >= '0' &&
        line.stock_qty_decs[0] <= '9')
        return line.stock_qty_decs[0] - '0';
    // The copies are one byte longer than the fields and zero-filled, so a field that uses its
    // full width still ends in a NUL.
    char unit[sizeof stock.unit_code + 1] = {};
    std::memcpy(unit, stock.unit_code, sizeof stock.unit_code);
    char own[sizeof stock.number_of_dp + 1] = {};
    std::memcpy(own, stock.number_of_dp, sizeof stock.number_of_dp);
    return unit_decimals(decimals_switch > 0, unit, line.stock_qty_decs, own, default_decimals);
}

// The line's allocation reference "S" + line key.
std::string allocation_reference(const char* line_text) {
    char ref[ALLOC_REF_LENGTH + 1] = {};
    fifo_order_ref(ref, 'S', line_text);
    return ref;
}

// The batch choice of a line held back while the line is saved, asked
// once the line is stored.
struct held_choice {
    std::string line_key;  // order number and line number
    stock_row stock{};
    double qty = 0;
    bool ask_first = false;
    std::string order_text;
    std::string line_text;
    std::string due;
    char project[ALLOC_PROJECT_SIZE] = {};
};

// The choices held, in the order they were made: a line's own, or those
// of a bundle's components, each its line's last.
std::vector<held_choice>& held() {
    // One list for the whole process: what one call of oi_line_queue_allocate holds, a later
    // oi_batch_choice call asks or forgets.
    static std::vector<held_choice> kept;
    return kept;
}

// While set, oi_line_queue_allocate puts the batch choice in the held list instead of asking.
// Clearing it neither asks nor drops what is already held.
bool holding = false;

// The batch choice of a line: unless ask_first is false (a bundle
// component), the clerk chooses between allocating later (F1) and choosing
// the batches now (F9), which shows the line's batch allocations.
void ask_batches(const stock_row& stock, double qty, bool ask_first, const char* order_text, const char* line_text,
                 const char* due, char* project, const batch_choice_store* choices) {
    if (ask_first) {
        // Only F1 and F9 are let through, so a key other than 9 below means allocating later.
        keys_allow_only({1, 9});
        keys_apply();
        fkeys(fnkey_prompt({"list_balloc"}));
        WRecordSourceLocation("GETKEY", "opoifns", 8426);
        const int key = getkey();
        fkeys("");
        allowkey({});
        if (key != 9) return;
    }
    batch_allocations_popup(stock, qty, order_text, line_text, due, project,
                            choices ? *choices : batch_choice_store{});
}

}  // namespace

// Works out the free stock, lets oi_allocation_rule split the ordered quantity between allocation
// and back order, and rewrites the stock record. The back-order result is zeroed first, so it
// stays 0 for lines that move no stock and for forward orders. The free quantity is written only
// when the rule is applied, so callers must not count on it otherwise.
void oi_line_stock_allocate(opdet_row& line, stock_row& stock, const char* rule, const char* inspect,
                            int stock_handle, int stock_switch, int default_decimals, int* decimals_out,
                            int due_day, int horizon_day, int* back_order_out, double* free_out,
                            int decimals_switch) {
    if (back_order_out) *back_order_out = 0;
    const char type = line.line_type[0];
    if (type == 'S' || (type == 'P' && stock_switch == 0)) {
        allocate_all(line);
        return;
    }
    stock_x x{};
    // The record is read under lock because its totals are changed below and written back; an
    // update by someone else in between would be lost.
    const int status = stock_read_locked(stock_handle, line_stock_key(line), stock, &x, true);
    if (status < 0) stock_error_end(status);

    const int decimals = line_decimals(line, stock, default_decimals, decimals_switch);
    if (decimals_out) *decimals_out = decimals;
    // A zero factor becomes 1 with "*", so stock and selling units count the same and the
    // conversion of a partial allocation has a usable factor.
    if (line.unit_factor == 0) {
        line.unit_factor = 1.0;
        field_set(line.unit_operator, "*");
    }
    // A line due after the horizon only adds to the forward orders; nothing is allocated or
    // back-ordered. With a horizon of day 90, day 91 is forward, while day 90 itself goes through
    // the allocation rule.
    if (due_day > horizon_day) {
        stock.forward_order_qty = pellround(stock.forward_order_qty + line.ordered_qty, decimals);
    } else {
        // With 100 units in stock and 30 allocated, 70 are free. Where reservations count and 10
        // are reserved, 60 remain.
        double free_qty = pellround(stock.units - stock.allocated_qty, decimals);
        if (using_project("DA0481", 0) || using_pr_da0558())
            free_qty = pellround(stock.units - stock.allocated_qty - stock_reserved_qty(x.proj_res_qty, x.reserved_qty),
                                 decimals);
        if (using_pr_da0558()) {
            // The reservations taken off above include those of the line's own project, which this
            // line may use, so they are added back: 60 free and 4 reserved for the project give
            // 64.
            const std::string project = oi_project_code_of(line_key_text(line).c_str());
            free_qty += oi_project_reserved_qty(line_stock_key(line).c_str(), project.c_str());
        }
        if (inspect && (inspect[0] == 'F' || inspect[0] == 'f'))
            free_qty = pellround(free_qty - stock.uninspected, decimals);
        // Handed out before the rule runs, so the figure does not include this line's own
        // allocation.
        if (free_out) *free_out = free_qty;
        // "N" matches no case of the rule switch, so under this project setting each line that
        // gets here is back-ordered in full, whatever the customer's rule.
        const char* letter = using_project("DA0546", 0) ? "N" : rule;
        const int back = oi_allocation_rule(letter, stock, line, free_qty, decimals);
        if (back_order_out) *back_order_out = back;
    }
    // Both branches changed the totals in memory only; this single rewrite stores them.
    const int written = stock_rewrite(stock_handle, stock);
    if (written < 0) stock_error_end(written);
}

// Returns 1 when any part of the line is back-ordered and 0 when it is allocated in full. It
// changes both the line and the stock totals, and the caller must write the stock record.
int oi_allocation_rule(const char* rule, stock_row& stock, opdet_row& line, double free_qty, int decimals) {
    const double q = line.ordered_qty;
    const char letter = rule ? rule[0] : 0;
    auto allocate = [&](int step) {
        // Traced before the addition, so the trace shows the allocated total as it stood.
        alloc_trace(stock, step, 0, stock.allocated_qty, q);
        stock.allocated_qty += q;
        line.allocated_qty = q;
        line.sell_allocated_qty = line.sell_ordered_qty;
        return 0;
    };
    switch (letter) {
    case 'A':
        // All or nothing: 10 ordered against 8 free back-orders all 10, while 8 against 8 is
        // allocated.
        if (q > free_qty) {
            back_order_all(stock, line, q);
            return 1;
        }
        return allocate(9);
    case 'B': {
        if (q <= free_qty) return allocate(7);
        alloc_trace(stock, 8, 0, stock.allocated_qty, free_qty);
        // Splits the line: 10 ordered with 6 free allocates 6 and back-orders 4. With free stock
        // at zero or below, all 10 are back-ordered, so a negative figure never lowers the
        // allocated total.
        if (free_qty > 0) {
            stock.allocated_qty += free_qty;
            line.allocated_qty = free_qty;
            const int sell_dp = blank_text(line.sell_qty_decs, sizeof line.sell_qty_decs) ? decimals
                                                                                          : line.sell_qty_decs[0] - '0';
            char op[sizeof line.unit_operator + 1] = {};
            std::memcpy(op, line.unit_operator, sizeof line.unit_operator);
            // The selling quantity can't be copied from the order for a part allocation; it is
            // converted back from the stock quantity, at the selling unit's decimals or, if those
            // are blank, the stock unit's.
            line.sell_allocated_qty = unit_qty_unapply(free_qty, sell_dp, line.unit_factor, op);
            stock.back_order_qty += q - free_qty;
            field_set(line.line_state, "B");
        } else {
            back_order_all(stock, line, q);
        }
        return 1;
    }
    case 'E':
        // Allocates without looking at the free stock, so the allocated total may exceed what is
        // there.
        return allocate(13);
    default:
        back_order_all(stock, line, q);
        return 1;
    }
}

// Brings the allocations held under the line's reference into step with its new allocated
// quantity: first it returns any excess, then it allocates from the queue or has the batches
// chosen. The result is ROW_GIVEN_WAY when the count of ways given moved during the steps before
// the batch choice, else 0.
int oi_line_queue_allocate(opdet_row& line, const stock_row& stock, const char* order_number, int stock_handle,
                           int amended, int line_number_base, double qty, double old_allocated,
                           const char* stock_key, const char* old_stock_key, const char* due_date_text,
                           const batch_choice_store* choices) {
    (void)stock_handle;
    const unsigned long ways = dbi_ways_given();
    const auto given_way = [&] { return dbi_ways_given() != ways ? ROW_GIVEN_WAY : 0; };
    const std::string own_key = line_key_text(line);
    const std::string reference = allocation_reference(own_key.c_str());
    const bool key_changed = std::strncmp(stock_key ? stock_key : "", old_stock_key ? old_stock_key : "",
                                          STOCK_KEY_CHARS) != 0;
    bool given_back = false;
    if (amended && old_allocated > 0 && key_changed) {
        // Everything the line held belongs to the product it had before.
        fifo_auto_return(reference.c_str(), "op", stock, 0, old_allocated, "", "", -1, -1);
        given_back = true;
    } else if (old_allocated > line.allocated_qty) {
        const double held = sum_allocations(reference.c_str());
        // Compares with what is really held, not with the old figure: if the line now allocates 6
        // and 8 are held, 2 go back; if 5 are held, none do.
        if (held > line.allocated_qty) {
            fifo_auto_return(reference.c_str(), "op", stock, 0, held - line.allocated_qty, "", "", -1, -1);
            given_back = true;
        }
    }

    char project[ALLOC_PROJECT_SIZE] = {};
    std::snprintf(project, sizeof project, "%-20.20s", oi_project_code_of(own_key.c_str()));
    if (stock.traceability[0] == 'N') {
        // An amended line that already had an allocation gets no new one here; only the return
        // above applies to it.
        if (amended && old_allocated != 0) return given_way();
        const int number = !amended || using_da0651() ? line_number_base + 1 : line_number_base;
        char key[32] = {};
        // The order number is padded to 10 characters and the line number right-aligned in 4, as
        // in the line key.
        std::snprintf(key, sizeof key, "%-10s%4d", order_number ? order_number : "", number);
        char text[2] = "";
        fifo_allocate_select('S', "op", stock, 0, qty, due_date_text ? due_date_text : "", key, text, project);
        return given_way();
    }
    // What was given back is not asked about again after the store gave way.
    if (given_way()) return ROW_GIVEN_WAY;
    char order_text[16] = {};
    char line_text[12] = {};
    if (amended) {
        std::snprintf(order_text, sizeof order_text, "%.10s", own_key.c_str());
        std::snprintf(line_text, sizeof line_text, "%.4s", own_key.size() > 10 ? own_key.c_str() + 10 : "");
    } else {
        std::snprintf(order_text, sizeof order_text, "%s", order_number ? order_number : "");
        std::snprintf(line_text, sizeof line_text, "%4d", line_number_base + 1);
    }
    // A line with a bundle link is a component, whose batches are shown without asking first.
    const bool ask_first = blank_text(line.bundle_link, sizeof line.bundle_link);
    if (holding) {
        held_choice h;
        h.line_key = own_key.substr(0, 14);
        h.stock = stock;
        h.qty = qty;
        h.ask_first = ask_first;
        h.order_text = order_text;
        h.line_text = line_text;
        h.due = due_date_text ? due_date_text : "";
        std::memcpy(h.project, project, sizeof project);
        std::vector<held_choice>& kept = held();
        // A line holds one choice at most. Holding it again replaces the old one and moves it to
        // the end: A, B, then A leaves B, A.
        std::erase_if(kept, [&](const held_choice& k) { return k.line_key == h.line_key; });
        kept.push_back(std::move(h));
        return 0;
    }
    // Nothing given back waits with the clerk's answers below.
    if (given_back && choices && choices->store) choices->store(choices->data);
    ask_batches(stock, qty, ask_first, order_text, line_text, due_date_text ? due_date_text : "", project, choices);
    return 0;
}

void oi_batch_choice_hold(bool on) { holding = on; }

bool oi_batch_choice_held(const opdet_row& line) {
    const std::string key = line_key_text(line).substr(0, 14);
    return std::any_of(held().begin(), held().end(), [&](const held_choice& h) { return h.line_key == key; });
}

bool oi_batch_choice_pending() { return !held().empty(); }

void oi_batch_choice_ask(const opdet_row& line, const batch_choice_store* choices) {
    const std::string key = line_key_text(line).substr(0, 14);
    std::vector<held_choice>& kept = held();
    const auto at = std::find_if(kept.begin(), kept.end(), [&](const held_choice& h) { return h.line_key == key; });
    if (at == kept.end()) return;
    // Moved out before the list is cleared, which would destroy it. The clearing drops the choices
    // of other lines too, not just this one.
    held_choice h = std::move(*at);
    oi_batch_choice_forget();
    ask_batches(h.stock, h.qty, h.ask_first, h.order_text.c_str(), h.line_text.c_str(), h.due.c_str(), h.project,
                choices);
}

void oi_batch_choice_ask_all(const batch_choice_store* choices) {
    // The list is taken over and emptied before the first question, so a choice held meanwhile
    // can't disturb this loop.
    std::vector<held_choice> kept = std::move(held());
    oi_batch_choice_forget();
    for (held_choice& h : kept)
        ask_batches(h.stock, h.qty, h.ask_first, h.order_text.c_str(), h.line_text.c_str(), h.due.c_str(), h.project,
                    choices);
}

void oi_batch_choice_forget() { held().clear(); }
