// Applying the deferred update list to stock.m: the set-based form, the
// read-and-rewrite form, the form with the free-stock check, and the
// report of an entry that could not be applied.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/updates/updlist.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"

namespace {

constexpr int STOCK_SLOT = 2;
constexpr int STOCK_EXT_SIZE = sizeof(stock_x);
// Stays inside the apply code: apply_all returns UPDLIST_FAILED in its place, and only stock_error
// tells the two apart, to choose the text of the log line.
constexpr int WRITE_FAILED = -109;    // the rewrite failed (reported as a failure)

// Special allocations held apart (BMSPALLOCS), read once for the company
// open: -1 until it is read.
int special_allocations_kept = -1;

// Back to -1, so that the next special_allocations() reads the key again. Without this a process
// that opens a second company would go on with the first one's answer.
void forget_special_allocations() { special_allocations_kept = -1; }

// The constant exists for its initializer: the registration runs when the program's statics are
// set up, and the comma expression then yields true.
[[maybe_unused]] const bool forgotten_on_open =
    (db_on_company_open("stock update special allocations", forget_special_allocations), true);

bool special_allocations() {
    // Reads the key at the first use after a company open and keeps 1 or 0. A change of the key
    // while the company stays open is not noticed.
    if (special_allocations_kept < 0) special_allocations_kept = syskey_yes("BMSPALLOCS", "00") ? 1 : 0;
    return special_allocations_kept == 1;
}

// A change counts when it is not 0 at the entry's decimals.
bool changes(double value, int decimals) { return pellround(value, decimals, 0) != 0; }

// Fields of a stock row by offset: the row is packed, so its doubles are
// read and written through copies, never through references.
double get_at(const stock_row& row, size_t offset) {
    double v = 0;
    std::memcpy(&v, reinterpret_cast<const char*>(&row) + offset, sizeof v);
    return v;
}

void put_at(stock_row& row, size_t offset, double value) {
    std::memcpy(reinterpret_cast<char*>(&row) + offset, &value, sizeof value);
}

void add_at(stock_row& row, size_t offset, double change, int decimals) {
    // The sum is rounded, not the change: 1 + 3.003 at 2 decimals is stored as 4. A change of 0
    // still rounds the value the row held to the entry's decimals.
    put_at(row, offset, pellround(get_at(row, offset) + change, decimals, 0));
}

// The offset of the demand of period n (1-13); 0 for another period.
size_t demand_offset(int period) {
    if (period < 1 || period > UPDLIST_DEMAND_PERIODS) return 0;
    // Relies on the demand columns lying one after another as 8-byte doubles: period 3 is 16 bytes
    // after period_demand01. The callers use 0 as "no column".
    return offsetof(stock_row, period_demand01) + 8 * static_cast<size_t>(period - 1);
}

void set_date(char (&field)[9], int day) { field_set(field, sizeof field, datconv(day)); }

// The read-and-rewrite form of one entry.
int apply_native(int handle, const updlist_entry& e, bool costs) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", e.stock_key);
    stock_row row{};
    const int status = ARead(handle, DBI_EQUAL, key, 1, 1, &row, sizeof row);
    // Tested before the general failure, so that a locked row keeps its own result and its own
    // text in the log.
    if (status == LOCKED) return UPDLIST_LOCKED;
    if (status < 0) return UPDLIST_FAILED;
    const int d = e.quantity_decimals;
    if (e.delivery_date > 0) set_date(row.delivery_date, e.delivery_date);
    add_at(row, offsetof(stock_row, on_order_qty), e.on_order_change, d);
    add_at(row, offsetof(stock_row, forward_order_qty), e.forward_order_change, d);
    add_at(row, offsetof(stock_row, back_order_qty), e.back_order_change, d);
    // An entry whose demand period is outside 1-13 leaves the demand columns alone.
    if (const size_t demand = demand_offset(e.demand_period)) add_at(row, demand, e.demand_change, d);
    // When special allocations are not held apart, this and the next addition both go to
    // allocated_qty, one after the other: 1 + 2, then + 3, gives 6. Held apart, 2 goes to
    // worder_allocations and allocated_qty becomes 4.
    add_at(row, special_allocations() ? offsetof(stock_row, worder_allocations) : offsetof(stock_row, allocated_qty),
           e.allocation_change, d);
    add_at(row, offsetof(stock_row, allocated_qty), e.allocated_change, d);
    // Costs replace what the row held instead of adding to it, and go to the current cost fields;
    // updlist_apply_issues fills the standard ones.
    if (costs) {
        row.current_cost = pellround(e.costs[0], d, 0);
        row.current_material = pellround(e.costs[1], d, 0);
        row.current_labour = pellround(e.costs[2], d, 0);
        row.current_overhead = pellround(e.costs[3], d, 0);
        row.current_subcontrac = pellround(e.costs[4], d, 0);
    }
    const int written = ARewrite(handle, &row, sizeof row, 1);
    // The unlock comes before the result is looked at, so a failed rewrite does not leave the row
    // locked.
    dbi_unlock(handle, 0);
    return written < 0 ? WRITE_FAILED : 0;
}

// The set-based form of one entry.
int apply_sql(int handle, const updlist_entry& e, bool costs) {
    std::string clauses, condition;
    updlist_sql_update(e, costs, clauses, condition);
    // Nothing to write counts as applied, and the table is not touched: a lone on-order change of
    // 0.004 at 2 decimals ends here, whether or not the stock row exists.
    if (clauses.empty()) return 0;
    const int status = DBUpdate(handle, 0, clauses.c_str(), condition.c_str());
    // An update that met no stock row changed nothing: the same failure as a
    // row the read-and-rewrite form cannot read.
    if (status == 0) return DBRowCount() > 0 ? 0 : UPDLIST_FAILED;
    if (status == LOCKED) return UPDLIST_LOCKED;
    // From here on the statuses are not handed back as a result of the apply but end in aborterr.
    // No return follows the last call, so the function relies on aborterr not coming back.
    if (status == DUPLICATE) aborterr(fmsg("integrity_violation"));
    if (status == MISSING) aborterr(fmsg("syntax_error"));
    aborterr(fmsg("unknown_error"));
}

// Prints an entry that could not be applied on the system log.
void stock_error(const updlist_entry& e, int result) {
    // Copied before setapp switches the application, so that the log names the one that was
    // running.
    const std::string application = c_appid;
    saveapp();
    setapp("pq", "requisition_entry", 10);
    sysopen();
    gettime();
    useprint("sys_form");
    // Anything that is neither a lock nor a failed rewrite prints as a read error, including a
    // stock file that could not be opened.
    const char* text = result == UPDLIST_LOCKED ? "stock_locked" : result == WRITE_FAILED ? "stock_write_error"
                                                                                            : "stock_read_error";
    printfld("stock_error", "app", application, "date", sysdate, "time", systime, "stock_code",
             std::string(field_text(e.stock_key)), "error_msg", fmsg(text));
    endprint("sys_form");
    sysclose();
    restapp();
}

int apply_all(bool costs) {
    ll_list* list = updlist_root(2);
    if (!updlist_active()) return UPDLIST_NO_LIST;
    const int handle = FileOpen(STOCK_FILE, STOCK_SLOT);
    // The form is chosen once from the handle, so one apply handles its entries all in the same
    // form.
    const bool sql = handle >= 0 && HandleSqlUpdateOk(handle);
    updlist_entry e{};
    for (bool more = ll_read0(list, 'F', &e); more; more = ll_read0(list, 'N', &e)) {
        // A failed open is noticed only here, at an entry, so that it is logged with a stock key;
        // a list without entries gives 0 even then.
        const int result = handle < 0 ? UPDLIST_FAILED : sql ? apply_sql(handle, e, costs) : apply_native(handle, e, costs);
        if (result != 0) {
            // The exact cause goes to the log only. The caller gets UPDLIST_FAILED for a locked
            // row too.
            stock_error(e, result);
            return UPDLIST_FAILED;
        }
    }
    return 0;
}

}  // namespace

void updlist_sql_update(const updlist_entry& e, bool costs, std::string& clauses, std::string& condition) {
    // Callers may pass the same strings again for the next entry, so old clauses must not stay in
    // front of the new ones.
    clauses.clear();
    const int d = e.quantity_decimals;
    auto add = [&](const char* text) {
        if (!clauses.empty()) clauses += ", ";
        clauses += text;
    };
    auto add_change = [&](const char* column, double change) {
        char text[128];
        // The database adds to the value it holds, so the row need not be read first. A negative
        // change comes out as "+ -2.00", which is valid SQL.
        std::snprintf(text, sizeof text, "%s = %s + %.*f", column, column, d, change);
        add(text);
    };
    // All five are written, zeros included, so with costs the clauses are never empty and the
    // update always reaches the table.
    if (costs) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "current_cost = %.*f, current_material = %.*f, current_labour = %.*f, "
                      "current_overhead = %.*f, current_subcontrac = %.*f",
                      d, e.costs[0], d, e.costs[1], d, e.costs[2], d, e.costs[3], d, e.costs[4]);
        add(text);
    }
    double allocated = e.allocated_change;
    if (special_allocations()) {
        if (changes(e.allocation_change, d)) add_change("worder_allocations", e.allocation_change);
    } else {
        // Both changes go into one clause, since an UPDATE may set a column only once: 2 and 3
        // give "allocated_qty + 5.00", while 2 and -2 cancel out and give no clause.
        allocated += e.allocation_change;
    }
    if (changes(allocated, d)) add_change("allocated_qty", allocated);
    if (changes(e.on_order_change, d)) add_change("on_order_qty", e.on_order_change);
    if (e.delivery_date > 0) {
        // The column holds the date text the rows keep, so the set-based form
        // writes the same text as a rewrite of the row would.
        const std::string date = datconv(e.delivery_date);
        char quoted[32];
        DBStringToSQL(quoted, sizeof quoted, date.c_str(), static_cast<int>(date.size()));
        add((std::string("delivery_date = '") + quoted + "'").c_str());
    }
    if (changes(e.forward_order_change, d)) add_change("forward_order_qty", e.forward_order_change);
    if (changes(e.back_order_change, d)) add_change("back_order_qty", e.back_order_change);
    if (changes(e.demand_change, d) && e.demand_period >= 1 && e.demand_period <= UPDLIST_DEMAND_PERIODS) {
        char column[24];
        std::snprintf(column, sizeof column, "period_demand%02d", e.demand_period);
        add_change(column, e.demand_change);
    }
    // Room for every character to be a quote that is doubled: 2 become 4 and 20 become 40, plus
    // the terminator.
    char warehouse[8], product[48];
    DBStringToSQL(warehouse, sizeof warehouse, e.stock_key, 2);
    DBStringToSQL(product, sizeof product, e.stock_key + 2, 20);
    condition = std::string("warehouse = '") + warehouse + "' AND product = '" + product + "'";
}

int updlist_apply() { return apply_all(false); }

// The argument alone decides that costs are written; costs_present is not consulted by this form.
int updlist_apply_costs() { return apply_all(true); }

// Unlike the other applies it reads and rewrites each row itself, tells a lock from other failures
// and prints nothing. Entries before the failing one stay written, so the caller has to abort. The
// allocation, on-order and delivery date changes of an entry are not written here.
int updlist_apply_issues(int flags) {
    ll_list* list = updlist_root(2);
    if (!updlist_active()) return UPDLIST_NO_LIST;
    const int handle = FileOpen(STOCK_FILE, STOCK_SLOT);
    updlist_entry e{};
    for (bool more = ll_read0(list, 'F', &e); more; more = ll_read0(list, 'N', &e)) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", e.stock_key);
        stock_row row{};
        // Row and extension start zeroed for each entry, so the free stock of one key cannot take
        // in values of the key before.
        char x[STOCK_EXT_SIZE] = {};
        if (const int ext = stock_reservation_ext()) FXMarkColumns(STOCK_FILE, ext);
        if (handle < 0 ||
            !FileReadx(STOCK_FILE, STOCK_SLOT, handle, 'D', 1, key, 1, &row, x, 0, sizeof row, sizeof x))
            return errcode == LOCKED ? UPDLIST_LOCKED : UPDLIST_FAILED;
        const int d = e.quantity_decimals;
        const double free_stock = stock_free_qty(row, x, d);
        // Only an increase needs free stock, and the difference is rounded first: with 6 free, 6
        // passes and 6.01 is refused. The flags do not switch this check off.
        if (e.allocated_change > 0 && pellround(e.allocated_change - free_stock, d, 0) > 0) {
            dbi_unlock(handle, 0);
            return UPDLIST_NOT_ENOUGH;
        }
        if (!(flags & (4 | 8))) add_at(row, offsetof(stock_row, allocated_qty), e.allocated_change, d);
        add_at(row, offsetof(stock_row, back_order_qty), e.back_order_change, d);
        add_at(row, offsetof(stock_row, forward_order_qty), e.forward_order_change, d);
        if (const size_t demand = demand_offset(e.demand_period)) add_at(row, demand, e.demand_change, d);
        add_at(row, offsetof(stock_row, uninspected), e.uninspected_change, d);
        add_at(row, offsetof(stock_row, units), e.physical_change, d);
        // The quantity of a type goes to both the month and the year. Type 0 belongs to the
        // columns ending in 01, so type 1 is month_to_date02.
        for (size_t t = 0; t < UPDLIST_MOVEMENT_TYPES; ++t) {
            add_at(row, offsetof(stock_row, month_to_date01) + 8 * t, e.movement_qty[t], d);
            add_at(row, offsetof(stock_row, year_to_date01) + 8 * t, e.movement_qty[t], d);
        }
        for (size_t p = 0; p < UPDLIST_PERIOD_SLOTS; ++p) {
            // Slot 0 is issues01 and slot 12 the thirteenth column. Quantities round to the
            // quantity decimals, values to the entry's own value decimals.
            add_at(row, offsetof(stock_row, issues01) + 8 * p, e.period_qty[p], d);
            add_at(row, offsetof(stock_row, issues_value01) + 8 * p, e.period_value[p], e.value_decimals);
        }
        // Written without a comparison, because updlist_add_qty has already kept only a date later
        // than the row's.
        if (e.last_movement_date > 0) set_date(row.last_issue_date, e.last_movement_date);
        if (e.costs_present) {
            row.standard_cost = e.costs[0];
            row.std_mat_cost = e.costs[1];
            row.standard_labour = e.costs[2];
            row.standard_ohead = e.costs[3];
            row.standard_subcon = e.costs[4];
        }
        const int written = ARewrite(handle, &row, sizeof row, 1);
        dbi_unlock(handle, 0);
        if (written < 0) return UPDLIST_FAILED;
    }
    return 0;
}
