// The deferred update list: the list itself and the operations that add to
// its entries.
#include "common/stock/updates/updlist.h"

#include <cstdio>
#include <cstring>

#include "common/stock/stock_access/stock_access.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "tables/stock.h"

namespace {

// Length of the key at the very start of a stock row; the list uses the same leading bytes of its
// entries as its key.
constexpr int STOCK_KEY = 22;

// One list for the whole process, built on first use and shared by every function here.
ll_list& header() {
    static ll_list list{};
    return list;
}

// Today's day number, fixed at the first add of the process.
long list_today() {
    // A run that goes past midnight keeps comparing with the day of its first add.
    static long day = 0;
    if (day == 0) day = today();
    return day;
}

// A stock row field read from a row buffer.
const char* field_at(const void* row, size_t offset) { return static_cast<const char*>(row) + offset; }

// The text is cut or filled with blanks to exactly 22 characters, so one product always gives one
// key. The extra byte holds the NUL.
void key_of(const void* row, char (&key)[STOCK_KEY + 1]) {
    std::snprintf(key, sizeof key, "%-22.22s", std::string(field_text(field_at(row, 0), STOCK_KEY)).c_str());
}

// The product's quantity decimals: its own digit, else STQTYDEC.
int product_decimals(const void* row) {
    // Only number_of_dp is filled and the rest of the row is zero. Should stock_qty_decimals come
    // to need another field, it must be copied here too.
    stock_row s{};
    std::memcpy(s.number_of_dp, field_at(row, offsetof(stock_row, number_of_dp)), sizeof s.number_of_dp);
    return stock_qty_decimals(s);
}

// The entry of the row's key, ensured and read back for changing in
// place; the program ends when it cannot be read.
updlist_entry& ensure(const void* row, int decimals) {
    // Adding zeros with date 0 creates a missing entry and leaves an existing one as it was;
    // decimals therefore counts only when the entry is new.
    updlist_add_stock(row, 0, 0, 0, decimals);
    char key[STOCK_KEY + 1];
    key_of(row, key);
    // No buffer is passed, so the data is the list's own copy and the callers' changes need no
    // rewrite. Callers finish with the reference before they call the list again.
    char* data = ll_read(&header(), 'D', 0, key, nullptr) ? ll_current_data(&header()) : nullptr;
    if (!data) aborterr(fmsg("list_build_error"));
    return *reinterpret_cast<updlist_entry*>(data);
}

}  // namespace

int updlist_enabled() { return using_da0651() ? 1 : 0; }

int updlist_active() { return header().state == LL_CREATED ? 1 : 0; }

ll_list* updlist_root(int op) {
    ll_list& list = header();
    switch (op) {
        case 1:
            // The old list is released before its header is cleared, since clearing first would
            // lose what ll_destroy has to free.
            ll_destroy(&list);
            list = ll_list{};
            list.data_size = sizeof(updlist_entry);
            list.dup_mode = 'U';
            list.key_count = 1;
            // The key starts at offset 0, so stock_key must remain the first member of
            // updlist_entry.
            list.key_offset[0] = 0;
            list.key_length[0] = STOCK_KEY;
            ll_create(&list);
            break;
        case 2:
            break;
        case 3:
            ll_destroy(&list);
            break;
        default:
            aborterr(fmsg("internal_list_error"));
    }
    return &list;
}

void updlist_create() { updlist_root(1); }

void updlist_free() { updlist_root(3); }

void updlist_add_stock(const void* row, double allocation, double on_order, int date, int decimals) {
    const long day_today = list_today();
    ll_list* list = &header();
    char key[STOCK_KEY + 1];
    key_of(row, key);
    updlist_entry entry{};
    const bool found = ll_read(list, 'D', 0, key, &entry) != 0;
    if (found) {
        entry.allocation_change += allocation;
        entry.on_order_change += on_order;
    } else {
        // The read fails both for a new key and for a list that was not created; the state tells
        // the two apart.
        if (list->state != LL_CREATED) return;  // the list's own error has been reported
        entry = updlist_entry{};
        std::memcpy(entry.stock_key, key, sizeof entry.stock_key);
        entry.quantity_decimals = decimals;
        entry.allocation_change = allocation;
        entry.on_order_change = on_order;
    }
    if (date > 0) {
        // The date held is the entry's, or the product's own delivery date while the entry has
        // none. The new date replaces it when the held one has passed or is later. With today 100
        // and a new date 120, a held 95 or 130 gives 120, while a held 110 stays.
        long held = entry.delivery_date;
        if (!found || held <= 0) held = datchk(field_text(field_at(row, offsetof(stock_row, delivery_date)), 10));
        if (held < day_today || date < held) entry.delivery_date = date;
    }
    if (found) ll_rewrite(list, &entry);
    else ll_write(list, &entry);
}

void updlist_add_values(const void* row, double allocated, double back, double forward) {
    // Without a list there is nothing to add to: in every bundle the change
    // is dropped rather than ending the program.
    if (!updlist_active()) return;
    updlist_entry& e = ensure(row, product_decimals(row));
    e.allocated_change += allocated;
    e.back_order_change += back;
    e.forward_order_change += forward;
}

// There is no test for an active list as in updlist_add_values: without one, ensure ends the
// program. Quantities add up, but the period is that of the last call.
void updlist_add_totals(const void* row, double forward, double back, double demand, int period, int decimals) {
    updlist_entry& e = ensure(row, decimals);
    e.forward_order_change += forward;
    e.back_order_change += back;
    e.demand_change += demand;
    e.demand_period = period;
}

void updlist_add_qty(const void* row, double uninspected, double physical, int type, double type_qty, int date,
                     int slot, double slot_qty, double slot_value, int value_decimals) {
    updlist_entry& e = ensure(row, product_decimals(row));
    e.uninspected_change += uninspected;
    e.physical_change += physical;
    // A type or slot out of range skips only its own figures; the other changes still count.
    if (type >= 0 && type < UPDLIST_MOVEMENT_TYPES) e.movement_qty[type] += type_qty;
    if (slot >= 0 && slot < UPDLIST_PERIOD_SLOTS) {
        e.period_qty[slot] += slot_qty;
        e.period_value[slot] += slot_value;
    }
    e.value_decimals = value_decimals;
    const long row_date = datchk(field_text(field_at(row, offsetof(stock_row, last_issue_date)), 10));
    // Keeps the latest date that is also later than the product's last issue: with an issue on day
    // 100, movements on 105 and then 103 leave 105.
    if (date > row_date && date > e.last_movement_date) e.last_movement_date = date;
}

void updlist_set_costs(const void* row, double total, double material, double labour, double overhead,
                       double subcontract, int decimals, int flag) {
    updlist_entry& e = ensure(row, decimals);
    // The order is fixed, as updlist_copy_costs reads the costs back by index. They replace
    // earlier costs and are not added.
    const double costs[5] = {total, material, labour, overhead, subcontract};
    std::memcpy(e.costs, costs, sizeof costs);
    e.costs_present = flag;
}

void updlist_put_costs(const void* row, double total, double material, double labour, double overhead,
                       double subcontract, int decimals) {
    // Flag 0 also clears a costs_present set by an earlier call.
    updlist_set_costs(row, total, material, labour, overhead, subcontract, decimals, 0);
}

void updlist_copy_costs(void* row) {
    if (!updlist_active()) return;
    char key[STOCK_KEY + 1];
    key_of(row, key);
    updlist_entry e{};
    // Without an entry the caller's row stays unchanged.
    if (!ll_read(&header(), 'D', 0, key, &e)) return;
    stock_row& s = *static_cast<stock_row*>(row);
    s.standard_cost = e.costs[0];
    s.std_mat_cost = e.costs[1];
    s.standard_labour = e.costs[2];
    s.standard_ohead = e.costs[3];
    s.standard_subcon = e.costs[4];
    // The field receives the net physical change held in the list, replacing whatever quantity the
    // row had.
    s.units = e.physical_change;
}
