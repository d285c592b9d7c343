// The loaders of orders into the stock roll's work table: sales order
// lines (demand), purchase order and requisition lines (supply), works
// orders (supply of the finished product, demand of the components).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "planning/stock_roll/roll_tables.h"
#include "planning/stock_roll/stock_roll.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/extensions_projects_works.h"
#include "tables/line_codes.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/sales_orders.h"
#include "tables/works_orders.h"

namespace {

// The key number by which product_rows walks the lines of sales orders, purchase orders and
// requisitions. Headers are read by key 1 instead, and the works order tables are walked whole by
// key 1 as well.
constexpr int BY_PRODUCT = 2;

// Record fields have a fixed width and are padded with blanks. The width is given by hand where
// just a part of a field is wanted, such as the order number in the first 10 characters of a line
// key.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

// The source tables are opened by path, read only, and closed again when
// the loader ends.
using source_table = mr_path_table;

// Reads the rows of a product by key 2, the first one (partial key) and
// then the next, until another product or the end.
template <class Row>
struct product_rows {
    // Borrowed from a source_table, which has to stay open for as long as the walk lasts.
    int handle;
    std::string product;
    // The line tables keep the product code at different places, and one of them under another
    // field name; the offset lets one template serve them all.
    size_t offset;  // of the product code in the row
    bool first = true;
    bool next(Row& row) {
        return mr_product_row(handle, first, product, row, reinterpret_cast<const char*>(&row) + offset, BY_PRODUCT);
    }
};

// Pads or cuts to the exact width, so that "1" at width 2 becomes "1 "; null gives blanks. The
// buffer sets the limit of 63 characters.
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

// The warehouse rule: unless all warehouses are planned together, a row of
// another warehouse is skipped.
bool other_warehouse(const mr_roll_settings& s, const char* roll_warehouse, const std::string& row_warehouse) {
    // Both sides are brought to two characters, because the row's text comes trimmed while the
    // roll's may still carry its padding.
    return !s.multi_warehouse && padded(row_warehouse.c_str(), 2) != padded(roll_warehouse, 2);
}

// In a multi-warehouse roll the entries of all warehouses must sort under one key, so the
// warehouse is left blank; otherwise it is the row's own, which other_warehouse has already
// matched with the roll's.
const char* entry_warehouse(const mr_roll_settings& s, const char* row_warehouse) {
    return s.multi_warehouse ? "  " : row_warehouse;
}

// The day number of a date text; 0 or below when it gives none.
long day_of(const std::string& text) { return text.empty() ? 0 : datchk(text); }

// The progress line of a loader; the roll puts its own key line back.
void loading(const char* key) { fkeys(fmsg(key)); }

// A line or order reserved to a project, read in the extension table.
template <class Row>
bool has_project(int handle, const char* key) {
    // With no extension table open, nothing counts as reserved and the line stays in the roll.
    if (handle < 0) return false;
    Row row{};
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    // A missing row and a failed read both mean no project, so a line is left out only when a
    // project was really read for it.
    if (ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row) == MISSING) return false;
    if (errcode < 0) return false;
    return !text_of(row.project).empty();
}

void fill_reference(mrroll_row& e, const std::string& reference, const std::string& line, const std::string& customer) {
    field_set(e.reference, reference);
    field_set(e.line_number, line);
    field_set(e.customer, customer);
}

}  // namespace

// Builds the 33 characters that order the work table: warehouse 2, product 20, day 6, sort class
// 1, sequence 4. They are copied over the start of the entry, so these key fields must stay first
// in mrroll_row and keep these widths.
void mr_roll_entry_key(mrroll_row& entry, const char* warehouse, const char* product, long day, char sort_class,
                       int sequence) {
    char key[40];
    // The day is padded with zeros so that text order is date order: day 9500 becomes 009500 and
    // sorts before 010000. This holds for days above zero of at most six digits. The sequence
    // keeps its last four digits, so 10000 is written as 0000.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%06ld%-1.1s%04d", warehouse ? warehouse : "",
                  product ? product : "", day, std::string(1, sort_class).c_str(), sequence % 10000);
    std::memcpy(&entry, key, 33);
    entry.key_end = '\0';
}

bool mr_roll_write(int roll, int* sequence, mrroll_row& entry, const char* warehouse, const char* product, long day,
                   char sort_class) {
    // Raised before the write, so the first entry gets 1 and a failed write uses up its number
    // too. The loaders go on with the caller's counter, which keeps entries of the same day and
    // class apart.
    ++*sequence;
    mr_roll_entry_key(entry, warehouse, product, day, sort_class, *sequence);
    return AWrite(roll, &entry, sizeof entry, 0) >= 0;
}

namespace {

// A failed write of the work table is the roll's fault, not the row's:
// it is reported and loading goes on with the next row.
void write_entry(int roll, int* sequence, mrroll_row& e, const char* warehouse, const char* product, long day,
                 char sort_class) {
    if (!mr_roll_write(roll, sequence, e, warehouse, product, day, sort_class))
        fpopmsg("roll_write_failed", errcode);
}

// All amounts start at zero, so a loader that does not set use_up, such as the one for purchase
// orders, leaves it at zero. The action starts as 'N'.
mrroll_row blank_entry() {
    mrroll_row e{};
    std::memset(&e, 0, sizeof e);
    field_set(e.mrp_key, "");
    e.action = 'N';
    return e;
}

}  // namespace

// Turns the product's sales order lines into demand. A line passes the tests of warehouse, project
// and line state before its header is read, then those of the header, and last it needs a valid
// date.
void mr_roll_load_so(int roll, int* sequence, const char* warehouse, const char* product,
                     const mr_roll_options& options) {
    const mr_roll_settings& s = mr_roll_init(0);
    loading("loading_so");
    source_table heads("OPFILESDD", "ophead.m");
    if (!heads.open()) {
        fpopmsg("cannot_open_so", heads.path);
        return;
    }
    source_table lines("OPFILESDD", "opdet.m");
    if (!lines.open()) {
        fpopmsg("cannot_open_so", lines.path);
        return;
    }
    // Reserved lines are looked for just when the options ask to leave project stock out; with
    // include_project they are loaded like the others.
    const bool projects = using_pr_da0558() != 0 && !options.include_project;
    source_table line_projects("OPFILESDD", projects ? "opdetpr.m" : "");
    // The order whose header is held in head. Lines of one order that follow each other share one
    // read, and a header not found is remembered too, so each of its lines is reported and
    // skipped.
    std::string header_read;
    ophead_row head{};
    bool head_found = false;
    opdet_row line{};
    product_rows<opdet_row> rows{lines.handle.get(), product, offsetof(opdet_row, product)};
    while (rows.next(line)) {
        const std::string line_wh = text_of(line.warehouse);
        if (other_warehouse(s, warehouse, line_wh)) continue;
        const std::string order = text_of(line.line_key, 10);
        const std::string line_no = text_of(line.line_key + 10, 4);
        if (projects) {
            char key[16];
            // The extension table is read by an exact key, so the order number and line number go
            // in at full width with their blanks, not as the trimmed texts above.
            std::snprintf(key, sizeof key, "%-10.10s%-4.4s", line.line_key, line.line_key + 10);
            if (has_project<opdetpr_row>(line_projects.handle.get(), key)) continue;
        }
        const char line_state = line.line_state[0];
        // A line in state 'D' has nothing outstanding; it matters just for the used-up quantity,
        // which is worked out when grp_use_up is on.
        if (!s.grp_use_up && line_state == 'D') continue;
        if (order != header_read) {
            header_read = order;
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
            head_found = ARead(heads.handle.get(), DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0;
        }
        if (!head_found) {
            fpopmsg("no_so_header", order);
            continue;
        }
        const char status = head.status[0];
        if (status == 'S' || status == 'Q' || status == 'C' || status == '9') continue;
        if (order.compare(0, 2, "CN") == 0) continue;
        if (head.hold[0] == 'H' && !s.held_orders) continue;
        if ((status == '2' || status == '3') && !s.credit_stopped) continue;
        // A forward line is measured by what was ordered, any other by what is allocated. With 10
        // ordered, 6 allocated and 2 despatched, a forward line has 8 outstanding and another one
        // 4.
        const bool forward = status == '1' || line_state == 'B';
        double outstanding = 0, use_up = 0;
        if (!s.grp_use_up) {
            outstanding = forward ? line.ordered_qty - line.despatched_qty : line.allocated_qty - line.despatched_qty;
            use_up = outstanding;
        } else if (forward) {
            outstanding = use_up = line.ordered_qty - line.despatched_qty;
        } else if (line_state == 'D') {
            outstanding = 0;
            use_up = line.despatched_qty;
        } else if (status < '7') {
            // With 6 allocated and 2 despatched, 4 are outstanding; for a line in state 'P' the
            // used-up quantity is the full 6. From status '7' on, a line that is neither forward
            // nor in state 'D' keeps zero for both.
            outstanding = use_up = line.allocated_qty - line.despatched_qty;
            if (line_state == 'P') use_up = line.allocated_qty;
        }
        // More despatched than ordered or allocated must not turn the demand into supply. A line
        // with zero outstanding is still written.
        if (outstanding < 0) outstanding = 0;
        // Orders of status '7' or '8' are dated by their despatch when used-up quantities are
        // kept, since the goods left on that day.
        const bool despatched_date = s.grp_use_up && (status == '7' || status == '8');
        long day = 0;
        char type = 'S';
        if (s.so_dates) {
            // Lines carry no required date of their own here: the order's
            // dates stand for them.
            if (despatched_date) day = day_of(text_of(head.date_despatched));
            // Under so_dates a despatch date that gives no day falls back to the required date. In
            // the branch below it does not: the day stays at zero or less, and the line is
            // reported and dropped.
            if (day <= 0) day = day_of(text_of(head.date_required));
        } else if (despatched_date) {
            day = day_of(text_of(head.date_despatched));
        } else {
            if (s.so_ship_dates) {
                day = day_of(text_of(line.ship_date));
                // The kind becomes 'J' just when the day really comes from the line's ship date; a
                // line that falls back to the header's required date stays 'S'.
                if (day > 0) type = 'J';
            }
            if (day <= 0) day = day_of(text_of(head.date_required));
        }
        if (day <= 0) {
            fpopmsg("bad_so_date", order);
            continue;
        }
        mrroll_row e = blank_entry();
        e.entry_type = type;
        fill_reference(e, order, line_no, text_of(head.customer));
        e.real_quantity = outstanding;
        e.use_up = use_up;
        e.quantity = outstanding;
        if (s.caller != 0 && s.grp_fence[1] > 0 && day >= s.today + s.grp_fence[1]) e.quantity = 0;
        write_entry(roll, sequence, e, entry_warehouse(s, line.warehouse), product, day, MR_DEMAND);
    }
}

// Turns open purchase order lines into supply. Quantity and date are tested before the header is
// read, so a line with a bad date is reported whatever the status of its order.
void mr_roll_load_po(int roll, int* sequence, const char* warehouse, const char* product, const stock_row& stock,
                     const mr_roll_options&) {
    const mr_roll_settings& s = mr_roll_init(0);
    loading("loading_po");
    source_table heads("POFILESDD", "pohead.m");
    if (!heads.open()) {
        fpopmsg("cannot_open_po", heads.path);
        return;
    }
    source_table lines("POFILESDD", "podet.m");
    if (!lines.open()) return;
    std::string header_read;
    pohead_row head{};
    bool head_found = false;
    podet_row line{};
    product_rows<podet_row> rows{lines.handle.get(), product, offsetof(podet_row, product)};
    while (rows.next(line)) {
        if (other_warehouse(s, warehouse, text_of(line.warehouse))) continue;
        const std::string order = text_of(line.order_no);
        double outstanding = line.qty_ordered - line.qty_received;
        // Just the expected good part of an open quantity counts: 40 ordered and 10 received at a
        // yield of 90 give 27. A yield of 0 means none is set and leaves the quantity whole.
        if (s.mrp_yield && outstanding > 0 && stock.expected_yield > 0)
            outstanding = outstanding * stock.expected_yield / 100;
        // Lines received in full or beyond drop out here, so no supply entry has a zero or
        // negative quantity.
        if (!(outstanding > 0)) continue;
        long day = 0;
        char type = 'B';
        if (s.po_ship_dates) {
            day = day_of(text_of(line.ship_date));
            // As with sales lines, 'Z' marks a day taken from the ship date, and a line dated by
            // its required date stays 'B'.
            if (day > 0) type = 'Z';
        }
        if (day <= 0) day = day_of(text_of(line.date_required));
        if (day <= 0) {
            fpopmsg("bad_po_date", order);
            continue;
        }
        if (order != header_read) {
            header_read = order;
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-10.10s", line.order_no);
            head_found = ARead(heads.handle.get(), DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0;
        }
        if (!head_found) {
            fpopmsg("no_po_header", order);
            continue;
        }
        if (head.status[0] == 'C' || head.status[0] == '9') continue;
        mrroll_row e = blank_entry();
        e.entry_type = type;
        fill_reference(e, order, text_of(line.order_line_no), "");
        e.quantity = e.real_quantity = outstanding;
        // The field is cut to its two characters and ended, so that it can be passed on as plain
        // text.
        char wh[3];
        std::snprintf(wh, sizeof wh, "%-2.2s", line.warehouse);
        write_entry(roll, sequence, e, entry_warehouse(s, wh), product, day, MR_SUPPLY);
    }
}

// Turns requisition lines into supply. The product is taken from the stock record, which also
// gives the yield and the decimals used for rounding.
void mr_roll_load_req(int roll, int* sequence, const char* warehouse, const stock_row& stock) {
    const mr_roll_settings& s = mr_roll_init(0);
    loading("loading_pq");
    source_table heads("POFILESDD", "poreq.m");
    if (!heads.open()) {
        fpopmsg("cannot_open_pq", heads.path);
        return;
    }
    source_table lines("POFILESDD", "poreqd.m");
    if (!lines.open()) return;
    const std::string product = text_of(stock.product);
    // The product's own decimals count when they are a digit; a blank or anything else falls back
    // to the settings.
    const int decimals = stock.number_of_dp[0] >= '0' && stock.number_of_dp[0] <= '9' ? stock.number_of_dp[0] - '0'
                                                                                      : s.quantity_decimals;
    std::string header_read;
    poreq_row head{};
    bool head_found = false;
    poreqd_row line{};
    product_rows<poreqd_row> rows{lines.handle.get(), product, offsetof(poreqd_row, product_code)};
    while (rows.next(line)) {
        if (line.line_type[0] != 'P') continue;
        if (other_warehouse(s, warehouse, text_of(line.warehouse))) continue;
        // The required date is a day number in this table, not a text, so it needs no conversion;
        // a line without one is passed over with no message.
        if (!(line.quantity > 0) || line.date_required <= 0) continue;
        const std::string number = text_of(line.requisition_number);
        if (number != header_read) {
            header_read = number;
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-10.10s", line.requisition_number);
            head_found = ARead(heads.handle.get(), DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0;
        }
        if (!head_found) {
            fpopmsg("no_pq_header", number);
            continue;
        }
        // A requisition counts only when its status is one of the characters in
        // requisition_statuses and its MRP flag is 'Y'.
        if (head.current_status == '\0' || s.requisition_statuses.find(head.current_status) == std::string::npos ||
            head.mrp_flag[0] != 'Y')
            continue;
        double quantity = line.quantity;
        // Unlike on purchase orders, the reduced quantity is rounded to the product's decimals: 12
        // at a yield of 90 gives 10.8 before the rounding.
        if (s.mrp_yield && stock.expected_yield > 0)
            quantity = pellround(quantity * stock.expected_yield / 100, decimals);
        mrroll_row e = blank_entry();
        e.entry_type = 'V';
        fill_reference(e, number, text_of(line.line_number), "");
        e.quantity = e.real_quantity = quantity;
        char wh[3];
        std::snprintf(wh, sizeof wh, "%-2.2s", line.warehouse);
        write_entry(roll, sequence, e, entry_warehouse(s, wh), text_of(line.product_code).c_str(), line.date_required,
                    MR_SUPPLY);
    }
}

// Makes two passes: first the orders that make the product, as supply of kind 'F', then the lines
// that use it as a component, as demand of kind 'C'. Both passes use the same trial order rule and
// the same fence.
void mr_roll_load_wo(int roll, int* sequence, const char* warehouse, const char* product,
                     const mr_roll_options& options) {
    const mr_roll_settings& s = mr_roll_init(0);
    loading("loading_bm");
    source_table heads("BMFILESDD", "bmwoh.m");
    if (!heads.open()) {
        fpopmsg("cannot_open_wo", heads.path);
        return;
    }
    const bool projects = using_pr_da0558() != 0 && !options.include_project;
    source_table order_projects("BMFILESDD", projects ? "bmwohpr.m" : "");
    const std::string wanted = padded(product, 20);
    // The fence takes effect only for a nonzero caller and a second fence number above zero; it
    // serves both passes.
    const bool fenced = s.caller != 0 && s.mps_fence[1] > 0;
    // The works order tables carry no key by product: the orders and their
    // lines are walked in order and those of other products passed over.
    bmwoh_row head{};
    char key[RECORD_KEY_MAX + 1] = {};
    // The walk ends at the first read that gives no row. The same key buffer is handed to every
    // read, so the header reads of the second pass use a buffer of their own.
    for (int mode = DBI_FIRST; ARead(heads.handle.get(), mode, key, 1, 0, &head, sizeof head) >= 0; mode = DBI_NEXT) {
        if (padded(text_of(head.product).c_str(), 20) != wanted) continue;
        char wh[3];
        std::snprintf(wh, sizeof wh, "%-2.2s", head.warehouse);
        if (other_warehouse(s, warehouse, wh)) continue;
        if (head.trial_kit[0] != 'N' && !s.trial_works_orders) continue;
        const bool completed = head.status[0] == 'C';
        // A completed order has nothing left to supply and is of interest just for the quantity it
        // finished.
        if (completed && !s.mps_use_up) continue;
        const std::string order = text_of(head.order_number);
        if (projects) {
            char k[16];
            std::snprintf(k, sizeof k, "%-10.10s", head.order_number);
            if (has_project<bmwohpr_row>(order_projects.handle.get(), k)) continue;
        }
        double outstanding = 0, use_up = 0;
        if (completed) {
            use_up = head.quantity_finished;
        } else {
            // With 100 required, 30 finished, 5 rejected and a reject rate of 10, both settings
            // on, outstanding is 70 - 5 - 10 = 55 and the used-up quantity 100 - 5 - 10 = 85.
            outstanding = head.quantity_required - head.quantity_finished;
            use_up = head.quantity_required;
            const double rejected = head.amount_600;
            if (s.include_rejected && rejected > 0) {
                outstanding -= rejected;
                use_up -= rejected;
            }
            if (s.reject) {
                // The expected rejects are a percentage of the whole required quantity, not of
                // what is still open.
                const double cut = head.amount_592 / 100 * head.quantity_required;
                if (outstanding > 0) outstanding -= cut;
                if (use_up > 0) use_up -= cut;
            }
            if (outstanding < 0) outstanding = 0;
            // The used-up quantity is at least what has been finished: after deductions to 85, an
            // order with 90 finished gives 90. Without mps_use_up it equals the outstanding
            // quantity, which is why that is brought up to zero first.
            use_up = s.mps_use_up ? std::max(use_up, head.quantity_finished) : outstanding;
        }
        // An order with nothing outstanding is kept just for its used-up quantity; this is how
        // completed orders get into the roll.
        if (!(outstanding > 0) && !(s.mps_use_up && use_up > 0)) continue;
        const long day = day_of(text_of(head.date_required));
        if (day <= 0) {
            fpopmsg("bad_wo_date", order);
            continue;
        }
        mrroll_row e = blank_entry();
        e.entry_type = 'F';
        fill_reference(e, order, "", text_of(head.customer, 9));
        e.real_quantity = outstanding;
        e.use_up = use_up;
        // An order on or after the fence day stays in the table with its real quantity but adds
        // nothing to the balance.
        e.quantity = fenced && day >= s.today + s.mps_fence[1] ? 0 : outstanding;
        write_entry(roll, sequence, e, entry_warehouse(s, wh), product, day, MR_SUPPLY);
    }
    loading("loading_bm_2");
    source_table lines("BMFILESDD", "bmwod.m");
    if (!lines.open()) return;
    // The cache starts afresh, because head still holds whatever order the first pass read last.
    std::string header_read;
    bool head_found = false;
    bmwod_row line{};
    // The first pass left its last key in the buffer; it is cleared before the new table is walked
    // from its start.
    std::memset(key, 0, sizeof key);
    for (int mode = DBI_FIRST; ARead(lines.handle.get(), mode, key, 1, 0, &line, sizeof line) >= 0; mode = DBI_NEXT) {
        // The component field holds the warehouse in its first two characters and the product code
        // in the 20 after them.
        if (padded(text_of(line.component + 2, 20).c_str(), 20) != wanted) continue;
        if (line.line_type[0] != 'P') continue;
        char wh[3];
        std::snprintf(wh, sizeof wh, "%-2.2s", line.component);
        if (other_warehouse(s, warehouse, wh)) continue;
        const int decimals =
            line.quantity_decimals[0] >= '0' && line.quantity_decimals[0] <= '9' ? line.quantity_decimals[0] - '0' : 0;
        // A line with no required quantity but an amount_216 takes that amount, rounded to the
        // line's decimals. Any other takes the required quantity less amount_176, so 8 less 3
        // gives 5.
        double quantity = line.quantity_required == 0 && line.amount_216 > 0
                              ? pellround(line.amount_216, decimals)
                              : line.quantity_required - line.amount_176;
        if (!(quantity > 0)) continue;
        const std::string order = text_of(line.line_key, 10);
        const long day = day_of(text_of(line.date_required));
        if (day <= 0) {
            fpopmsg("bad_wd_date", order);
            continue;
        }
        if (order != header_read) {
            header_read = order;
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%-10.10s", line.line_key);
            head_found = ARead(heads.handle.get(), DBI_EQUAL, k, 1, 0, &head, sizeof head) >= 0;
        }
        if (!head_found) {
            fpopmsg("no_wo_header", order);
            continue;
        }
        // Components of completed orders are left out even when mps_use_up is on, unlike the
        // completed orders themselves in the first pass.
        if (head.status[0] == 'C' || (head.trial_kit[0] != 'N' && !s.trial_works_orders)) continue;
        mrroll_row e = blank_entry();
        e.entry_type = 'C';
        fill_reference(e, order, text_of(line.line_key + 10, 4), text_of(head.customer, 9));
        e.real_quantity = quantity;
        // Component demand is cut off by the same fence as the orders, so supply and demand of
        // works orders stop counting on the same day.
        e.quantity = fenced && day >= s.today + s.mps_fence[1] ? 0 : quantity;
        write_entry(roll, sequence, e, entry_warehouse(s, wh), product, day, MR_DEMAND);
    }
}

namespace {

// Below zero means not open.
int supplier_info = -1;  // kept open across calls; the runtime's close resets it

}  // namespace

// Gives the supplier's lead time for a product in whole days, or the product's own purchase lead
// when the supplier has none on record. The directory counts just while the table is not open;
// later calls use the handle already held.
int mr_posinf_lead_time(const char* supplier, const stock_row& stock, const char* po_directory) {
    if (supplier_info < 0) {
        std::string path = po_directory ? po_directory : "";
        if (!path.empty() && path.back() != '/') path += '/';
        path += "posinf.m";
        int h = -1;
        AOpen(path.c_str(), nullptr, 0, &h, 0, 0);
        // The handle variable is set only after a good open, so the next call tries again after a
        // failure.
        if (h < 0) return 0;
        supplier_info = h;
        // Registered so that the variable does not keep the number of a closed handle; the next
        // call then opens the table again.
        HandleResetOnClose(&supplier_info, nullptr);
    }
    char key[RECORD_KEY_MAX + 1] = {};
    // Supplier 8, warehouse 2 and product 20 characters, each padded to full width, because the
    // read asks for an exact match.
    std::snprintf(key, sizeof key, "%-8.8s%-2.2s%-20.20s", supplier ? supplier : "", stock.warehouse, stock.product);
    posinf_row row{};
    double days = stock.purchase_lead;
    // A lead time of -1 in the row means none was given. With a purchase lead of 14, a row with -1
    // or no row gives 14, while a row with 0 is a real answer and gives 0.
    if (ARead(supplier_info, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0 && row.lead_time != -1.0)
        days = row.lead_time;
    // A fraction of a day is cut off, so 7.5 becomes 7.
    return static_cast<int>(days);
}
