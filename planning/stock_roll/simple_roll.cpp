// The simple stock roll of the planning versions other than "1": its own
// short work table, loaded once per product and run from the order,
// works order, forecast and recommendation tables, shown page by page
// with a running free balance from the stock on hand.
#include "planning/stock_roll/simple_roll.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/startup/programs.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "planning/planning_locks/planning_locks.h"
#include "planning/stock_roll/roll_forecasts.h"
#include "planning/stock_roll/roll_sources.h"
#include "planning/stock_roll/roll_tables.h"
#include "planning/stock_roll/stock_roll.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"
#include "tables/planning.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/works_orders.h"

namespace {

// Entry rows on one page of form "details". The page's rows are numbered 1 to 12, as are the dates
// kept by mr_roll_set_row_date.
constexpr int PAGE_ROWS = 12;

// The state of one run.
struct simple_run {
    // Set when the roll was started without a calling module. It decides whether the selection
    // screen runs and whether forecasts and recommendations are loaded.
    bool standalone = false;
    // Both handles are -1 while closed; the open and close code tests for that, so a closed handle
    // must be set back to -1.
    int stock = -1;
    int work = -1;
    std::string work_table;
    // True from the creation of the work table until it is dropped. It is kept apart from the
    // handle because a table can exist although opening it failed.
    bool created = false;
    // The stock record in hand. With warehouses rolled together its quantities are replaced in
    // memory by totals over all of the product's stock records.
    stock_row shown{};
    // Whether forecasts (gr) and recommendations (mr) are shown. They filter what is read from the
    // work table and do not limit what is loaded into it.
    char gr_option = 'n', mr_option = 'n';
    // Number of the last entry added for the product; it makes the keys of entries with the same
    // day and class differ.
    int sequence = 0;
    char format[16] = "%-20.2f";
    // The display.
    int page_number = 0, shown_count = 0;
    // The free balance after the last entry shown. It is carried from page to page, so a page can
    // be filled only after the one before it.
    double balance = 0;
    // Set once the product's entries have run out; F6 then rings the bell instead of reading on.
    bool ended = false;
    // What F9 needs to open the document behind a row: index 0 is screen row 1, and a type of zero
    // marks an empty row.
    struct row {
        char reference[12];
        char type;
    } rows[PAGE_ROWS] = {};
};

simple_run run;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Pads or cuts the text to exactly width characters, which must stay below 64. Codes compared in
// this form are equal whatever trailing blanks they had.
std::string padded(const std::string& text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text.c_str());
    return out;
}

std::string qty(double q) {
    char t[64];
    std::snprintf(t, sizeof t, run.format, q);
    return std::string(rtrim(t));
}

// True when one roll covers all warehouses of the product. The warehouse part of the work keys is
// then blank and rows of every warehouse are accepted.
bool together() {
    const mr_roll_settings& s = mr_roll_init(0);
    return s.mr_installed && s.multi_warehouse;
}

// The 22 characters that begin the key of each work entry of the product: warehouse (2, blank when
// rolled together) and product (20). Loading and reading must both build it this way or entries
// will not be found.
std::string roll_key() {
    char k[23];
    std::snprintf(k, sizeof k, "%-2.2s%-20.20s", together() ? "" : run.shown.warehouse, run.shown.product);
    return k;
}

// A blank date gives 0 without calling datchk. The loaders treat 0 and anything below it as a bad
// date.
long day_of(const std::string& text) { return text.empty() ? 0 : datchk(text); }

// The day stands in the key as six digits with no terminator, so it is copied out before it is
// converted.
long key_day(const mrsimp_row& e) {
    char d[7];
    std::memcpy(d, e.day, 6);
    d[6] = '\0';
    return std::atol(d);
}

// The product's own number of decimals goes before the general setting when it is a digit. A '3'
// gives the format "%-20.3f"; a blank leaves the setting's decimals in force.
void set_format(const stock_row& stock) {
    int decimals = mr_roll_init(0).quantity_decimals;
    if (stock.number_of_dp[0] >= '0' && stock.number_of_dp[0] <= '9') decimals = stock.number_of_dp[0] - '0';
    std::snprintf(run.format, sizeof run.format, "%%-20.%df", decimals);
}

// True when a source row belongs to a warehouse this roll does not cover. Both codes are padded to
// two characters first, so "1" and "1 " count as the same.
bool other_warehouse(const std::string& row_warehouse) {
    return !together() && padded(row_warehouse, 2) != padded(text_of(run.shown.warehouse, 2), 2);
}

// Stores one entry. The key is warehouse (2), product (20), day (6), class (1) and sequence (4),
// 33 characters in all, so reading by key gives date order. In ASCII '+' sorts before '-', so on
// one day entries of class '+' come before those of class '-'. For warehouse 01, day 12345 and the
// first entry, the key ends in "012345+0001".
void add(const std::string& row_warehouse, long day, char sort_class, char type, double quantity,
         const std::string& reference) {
    mrsimp_row e{};
    std::memset(&e, 0, sizeof e);
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%06ld%c%04d", together() ? "" : padded(row_warehouse, 2).c_str(),
                  run.shown.product, day, sort_class, ++run.sequence % 10000);
    // The 33 key characters are copied without the terminator, which would otherwise overwrite the
    // first byte after the key.
    std::memcpy(&e, key, 33);
    e.entry_type = type;
    e.quantity = quantity;
    // Eleven characters is what the page's row buffer holds beside its terminator.
    field_set(e.reference, reference.substr(0, 11));
    // A failed write is reported and the loading goes on with the next entry.
    if (AWrite(run.work, &e, sizeof e, 0) < 0) fpopmsg("roll_write_failed", errcode);
}

// Adds the open sales order lines of the product as demand, type 'S'. Without either table it adds
// nothing; a missing header table is reported.
void load_so() {
    mr_path_table heads("OPFILESDD", "ophead.m");
    if (!heads.open()) {
        fpopmsg("cannot_open_so", heads.path);
        return;
    }
    mr_path_table lines("OPFILESDD", "opdet.m");
    if (!lines.open()) return;
    const std::string product = text_of(run.shown.product, 20);
    std::string read_order;
    ophead_row head{};
    bool found = false, first = true;
    opdet_row line{};
    while (mr_product_row(lines.handle.get(), first, product, line, line.product)) {
        if (other_warehouse(text_of(line.warehouse, 2))) continue;
        if (line.line_state[0] == 'D') continue;
        const std::string order = text_of(line.line_key, 10);
        // The header is read again only when the order number changes, so following lines of one
        // order share head and found. If the header is missing, each of those lines reports it.
        if (order != read_order) {
            read_order = order;
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
            found = ARead(heads.handle.get(), DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0;
        }
        if (!found) {
            fpopmsg("no_so_header", order);
            continue;
        }
        // The lines carry no date of their own: the order's date required
        // stands for them, with or without MRSOPDATES.
        const long day = day_of(text_of(head.date_required, sizeof head.date_required));
        if (day <= 0) {
            fpopmsg("bad_so_date", order);
            continue;
        }
        const char status = head.status[0];
        // Status '1' or line state 'B' counts the whole undespatched order, other lines only what
        // is allocated. With 10 ordered, 6 allocated and 2 despatched, the first case gives 8 and
        // the second 4.
        const double q = status == '1' || line.line_state[0] == 'B' ? line.ordered_qty - line.despatched_qty
                                                                    : line.allocated_qty - line.despatched_qty;
        // Lines fully despatched give no entry, nor do orders of status 'S', 'Q' or '9'.
        if (q > 0 && status != 'S' && status != 'Q' && status != '9') add(text_of(line.warehouse, 2), day, '-', 'S', q, order);
    }
}

// Adds what is still to be received on purchase order lines as supply, type 'P'. The quantity is
// tested before the date and the header, so a completed line causes neither a message nor a header
// read.
void load_po() {
    const mr_roll_settings& s = mr_roll_init(0);
    mr_path_table heads("POFILESDD", "pohead.m");
    if (!heads.open()) {
        fpopmsg("cannot_open_po", heads.path);
        return;
    }
    mr_path_table lines("POFILESDD", "podet.m");
    if (!lines.open()) return;
    const std::string product = text_of(run.shown.product, 20);
    std::string read_order;
    pohead_row head{};
    bool found = false, first = true;
    podet_row line{};
    while (mr_product_row(lines.handle.get(), first, product, line, line.product)) {
        if (other_warehouse(text_of(line.warehouse, 2))) continue;
        const std::string order = text_of(line.order_no, sizeof line.order_no);
        double q = line.qty_ordered - line.qty_received;
        // With the yield setting on, only the usable part is expected: 50 outstanding at a yield
        // of 90 counts as 45. A yield of zero means none is recorded and leaves the quantity
        // alone.
        if (s.mrp_yield && q > 0 && run.shown.expected_yield > 0) q = q * run.shown.expected_yield / 100;
        if (!(q > 0)) continue;
        const long day = day_of(text_of(line.date_required, sizeof line.date_required));
        if (day <= 0) {
            fpopmsg("bad_po_date", order);
            continue;
        }
        if (order != read_order) {
            read_order = order;
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
            found = ARead(heads.handle.get(), DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0;
        }
        if (!found) {
            fpopmsg("no_po_header", order);
            continue;
        }
        // Orders of status 'C' or '9' bring no more supply.
        if (head.status[0] == 'C' || head.status[0] == '9') continue;
        add(text_of(line.warehouse, 2), day, '+', 'P', q, order);
    }
}

// Works orders count twice over: the first walk adds orders that make the product as supply, type
// 'F', and the second adds order lines that use it as a component, type 'U'. The header table
// stays open throughout because the second walk looks up each line's order in it.
void load_wo() {
    const mr_roll_settings& s = mr_roll_init(0);
    mr_path_table heads("BMFILESDD", "bmwoh.m");
    if (!heads.open()) {
        fpopmsg("cannot_open_wo", heads.path);
        return;
    }
    const std::string wanted = padded(text_of(run.shown.product, 20), 20);
    bmwoh_row head{};
    char key[RECORD_KEY_MAX + 1] = {};
    // The works orders carry no key by product: they are walked whole.
    for (int mode = DBI_FIRST; ARead(heads.handle.get(), mode, key, 1, 0, &head, sizeof head) >= 0; mode = DBI_NEXT) {
        if (padded(text_of(head.product, sizeof head.product), 20) != wanted) continue;
        if (other_warehouse(text_of(head.warehouse, 2))) continue;
        // Anything but 'N' marks a trial order, which counts only when the settings include trial
        // works orders. The second walk applies the same test, so supply and usage agree.
        if (head.trial_kit[0] != 'N' && !s.trial_works_orders) continue;
        if (head.status[0] == 'C') continue;
        double q = head.quantity_required - head.quantity_finished;
        // Both reductions depend on their own setting, and amount_600 is taken off before the
        // percentage amount_592 applies. With 100 required, 20 finished, amount_600 at 10 and
        // amount_592 at 5, the entry is 70 * 95 / 100 = 66.5.
        if (s.include_rejected && head.amount_600 > 0) q -= head.amount_600;
        if (s.reject && q > 0 && head.amount_592 < 100) q = q * (100 - head.amount_592) / 100;
        if (!(q > 0)) continue;
        const std::string order = text_of(head.order_number, sizeof head.order_number);
        const long day = day_of(text_of(head.date_required, sizeof head.date_required));
        if (day <= 0) {
            fpopmsg("bad_wo_date", order);
            continue;
        }
        add(text_of(head.warehouse, 2), day, '+', 'F', q, order);
    }
    fkeys(fmsg("loading_bm_2"));
    mr_path_table lines("BMFILESDD", "bmwod.m");
    // The supply entries of the first walk are already stored and stay in the roll when the lines
    // cannot be opened.
    if (!lines.open()) return;
    std::string read_order;
    bool found = false;
    bmwod_row line{};
    std::memset(key, 0, sizeof key);
    for (int mode = DBI_FIRST; ARead(lines.handle.get(), mode, key, 1, 0, &line, sizeof line) >= 0; mode = DBI_NEXT) {
        // The component field begins with the two characters of the warehouse; the product code
        // follows at offset 2.
        if (padded(text_of(line.component + 2, 20), 20) != wanted) continue;
        if (line.line_type[0] != 'P') continue;
        if (other_warehouse(text_of(line.component, 2))) continue;
        const double q = line.quantity_required - line.amount_176;
        if (!(q > 0)) continue;
        const std::string order = text_of(line.line_key, 10);
        const long day = day_of(text_of(line.date_required, sizeof line.date_required));
        if (day <= 0) {
            fpopmsg("bad_wd_date", order);
            continue;
        }
        if (order != read_order) {
            read_order = order;
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%-10.10s", order.c_str());
            // The lookup uses its own key buffer, so that the key of the walk through the lines is
            // left alone.
            found = ARead(heads.handle.get(), DBI_EQUAL, k, 1, 0, &head, sizeof head) >= 0;
        }
        if (!found) {
            fpopmsg("no_wo_header", order);
            continue;
        }
        // Closed orders and trial orders left out of the first walk must not use up components
        // either.
        if (head.status[0] == 'C' || (head.trial_kit[0] != 'N' && !s.trial_works_orders)) continue;
        add(text_of(line.component, 2), day, '-', 'U', q, order);
    }
}

// Adds forecast demand, type 'G', from two tables: the details of forecasts and then the
// requirements. Entries are loaded even when the option is 'n', because the product is not loaded
// again if the user later asks for them. The option decides only whether a table that cannot be
// opened is reported.
void load_forecasts() {
    const bool report = run.gr_option == 'y';
    mr_path_table heads("MRFILESDD", "mrgrph.m");
    if (!heads.open()) {
        if (report) fpopmsg("cannot_open_gh", heads.path);
        return;
    }
    const std::string product = text_of(run.shown.product, 20);
    {
        mr_path_table details("MRFILESDD", "mrgrpd.m");
        if (!details.open()) {
            if (report) fpopmsg("cannot_open_gd", details.path);
            return;
        }
        bool first = true;
        mrgrpd_row row{};
        while (mr_product_row(details.handle.get(), first, product, row, row.product)) {
            if (other_warehouse(text_of(row.warehouse, 2)) || !(row.quantity > 0)) continue;
            const std::string reference = text_of(row.reference, 10);
            const long day = mr_digits_day(row.start_day);
            // Blank digits read as zero, so a row without a start day ends up here too.
            if (day < 1) {
                fpopmsg("bad_gd_date", reference);
                continue;
            }
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-10.10s", reference.c_str());
            mrgrph_row head{};
            // A row is left out without a message when its header is missing or is of type 'M'.
            if (ARead(heads.handle.get(), DBI_EQUAL, key, 1, 0, &head, sizeof head) < 0 || head.grp_type == 'M') continue;
            add(text_of(row.warehouse, 2), day, '-', 'G', row.quantity, reference);
        }
    }
    // The requirements need no header, so the header table is closed before the next one is
    // opened.
    heads.close();
    fkeys(fmsg("loading_gr_2"));
    mr_path_table requirements("MRFILESDD", "mrgrpr.m");
    if (!requirements.open()) {
        if (report) fpopmsg("cannot_open_gr", requirements.path);
        return;
    }
    bool first = true;
    mrgrpr_row row{};
    while (mr_product_row(requirements.handle.get(), first, product, row, row.product)) {
        // Rows of type 'R' are left out, along with other warehouses and quantities that are not
        // above zero.
        if (row.row_type == 'R' || other_warehouse(text_of(row.warehouse, 2)) || !(row.quantity > 0)) continue;
        const std::string reference = text_of(row.reference, 10);
        const long day = mr_digits_day(row.req_day);
        if (day < 1) {
            fpopmsg("bad_gr_date", reference);
            continue;
        }
        add(text_of(row.warehouse, 2), day, '-', 'G', row.quantity, reference);
    }
}

// Adds the planning recommendations as types 'B', 'M' and 'R'. As with forecasts, they are stored
// whatever the option says, and next_entry hides them when it is 'n'.
void load_mrp() {
    mr_path_table recommendations("MRFILESDD", "mrmrpr.m");
    if (!recommendations.open()) {
        if (run.mr_option == 'y') fpopmsg("cannot_open_mr", recommendations.path);
        return;
    }
    const std::string product = text_of(run.shown.product, 20);
    bool first = true;
    mrmrpr_row r{};
    while (mr_product_row(recommendations.handle.get(), first, product, r, r.product)) {
        if (other_warehouse(text_of(r.order_warehouse, 2)) || !(r.quantity > 0)) continue;
        std::string reference;
        char type = 'B';
        switch (r.rec_type) {
            case 'P': reference = fmsg("MRP_buy", std::string()); break;
            case 'W': type = 'M', reference = fmsg("MRP_make", std::string()); break;
            case 'R':
                type = 'R';
                // The order text is read straight from bytes 28 to 57 of the row, so a change to
                // the layout of mrmrpr_row must be carried over here.
                reference = fmsg("mrp_order", text_of(reinterpret_cast<const char*>(&r) + 28, 30));
                break;
            default:
                // An unknown kind is reported but still loaded, as a purchase, since type starts
                // as 'B'.
                fpopmsg("bad_mrp_type", std::string(trim(text_of(reinterpret_cast<const char*>(&r), 35).c_str())));
                reference = fmsg("MRP_buy", std::string());
                break;
        }
        add(text_of(r.warehouse, 2), r.rec_date, '+', type, r.quantity, std::string(rtrim(reference)));
    }
}

// Creates and opens the work table the first time and returns at once afterwards, so one table
// holds the entries of each product looked at in the run.
bool open_work() {
    if (run.work >= 0) return true;
    const char* dir = syskey_value("WORKDD");
    std::string path(dir ? rtrim(dir) : "");
    // The file name is appended directly, so a directory without a closing slash is given one.
    if (!path.empty() && path.back() != '/') path += '/';
    char name[32];
    // uniqueno keeps the tables of different runs apart; number 42 gives "mr00042.t".
    std::snprintf(name, sizeof name, "mr%05ld.t", uniqueno());
    run.work_table = path + name;
    // The one key covers the first 33 bytes of the row, which is exactly what add fills from its
    // key text.
    if (dbi_create(run.work_table.c_str(), 0, sizeof(mrsimp_row), -1, 1, {{0, 33}}) < 0) {
        fpopmsg("roll_create_failed", run.work_table, errcode);
        return false;
    }
    // Set before the open, so that drop_work also removes a table that was created but could not
    // be opened.
    run.created = true;
    AOpen(run.work_table.c_str(), nullptr, 1, &run.work, 1, 0);
    if (run.work < 0) {
        run.work = -1;
        fpopmsg("roll_create_failed", run.work_table, errcode);
        return false;
    }
    return true;
}

// The roll's work table serves the whole roll, from its build to here.
void drop_work() {
    // The table is closed before it is dropped. Handle and flag are then reset, so a second call
    // does nothing and a later roll creates a new table.
    if (run.work >= 0) dbi_close(run.work, 0);
    run.work = -1;
    if (run.created) {
        dbi_discrete_beginx();
        dbi_drop(run.work_table.c_str(), 0, 0);
        dbi_discrete_commitx();
    }
    run.created = false;
}

// The product's entries, unless this run loaded them already.
bool load_roll() {
    if (!open_work()) return false;
    const mr_roll_settings& s = mr_roll_init(0);
    const std::string key = roll_key();
    char k[RECORD_KEY_MAX + 1] = {};
    // Day 000000, a blank class and sequence 0000 sort before the product's real entries. The
    // equal read only sets the position and its result is ignored; the next read then brings the
    // first entry at or after that point.
    std::snprintf(k, sizeof k, "%s000000 0000", key.c_str());
    mrsimp_row e{};
    ARead(run.work, DBI_EQUAL, k, 1, 0, &e, sizeof e);
    // If the first 22 characters match, the product's entries are there and nothing is loaded. A
    // product that yielded no entries is searched for again on each visit.
    if (ARead(run.work, DBI_NEXT, k, 1, 0, &e, sizeof e) >= 0 &&
        std::strncmp(reinterpret_cast<const char*>(&e), key.c_str(), 22) == 0)
        return true;
    // Starting again at 0 is enough, because the key also holds the product and so cannot meet
    // another product's entries.
    run.sequence = 0;
    // Each loader runs only when its module is installed, after a message on the key line; the
    // last fkeys call clears that line.
    if (s.op_installed) fkeys(fmsg("loading_so")), load_so();
    if (s.po_installed) fkeys(fmsg("loading_po")), load_po();
    if (s.bm_installed) fkeys(fmsg("loading_bm")), load_wo();
    // A roll called from another program shows orders only.
    if (run.standalone && s.mr_installed) {
        fkeys(fmsg("loading_gr"));
        load_forecasts();
        fkeys(fmsg("loading_mr"));
        load_mrp();
    }
    fkeys("");
    return true;
}

// The roll's work table is the process's own: it is made and loaded in a
// discrete transaction, stored at once, so that its store is not held
// with a caller's writes (on the embedded back end the work directory's,
// which every clerk's roll writes) while the clerk reads the roll.
bool build() {
    dbi_discrete_beginx();
    const bool built = load_roll();
    // The commit may change errcode, so the value left by loading is put back for whoever reads it
    // after build.
    const int kept = errcode;
    dbi_discrete_commitx();
    errcode = kept;
    return built;
}

// When warehouses are rolled together, adds up the product's stock records and puts the totals
// into run.shown, in memory only. Units of 10 and 5 in two warehouses make 15. Otherwise the
// record's own figures stand. It must run before figures or balances are shown.
void warehouse_totals() {
    if (!together()) return;
    double on_hand = 0, allocated = 0, due_in = 0, uninspected = 0;
    const std::string product = text_of(run.shown.product, 20);
    bool first = true;
    stock_row r{};
    while (mr_product_row(run.stock, first, product, r, r.product)) {
        on_hand += r.units;
        allocated += spall_allocated_total(r);
        due_in += r.on_order_qty;
        uninspected += r.uninspected;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", run.shown.warehouse, run.shown.product);
    // The walk has moved the stock handle on, so the product's own record is read again. If it has
    // gone, a message is given and the totals are still set.
    if (ARead(run.stock, DBI_EQUAL, key, 1, 0, &r, sizeof r) < 0) fpopmsg("stock_vanished");
    run.shown.units = on_hand;
    run.shown.allocated_qty = allocated;
    run.shown.on_order_qty = due_in;
    run.shown.uninspected = uninspected;
}

// Stock on hand, less the share of uninspected stock expected to fail. With 100 units, 20
// uninspected and an inspection yield of 90, the roll opens at 100 - 20 * 10 / 100 = 98. A yield
// of 0, or of 100 and over, takes nothing off.
double opening_balance() {
    const stock_row& st = run.shown;
    double balance = st.units;
    if (mr_roll_init(0).inspection && st.uninspected > 0 && st.inspection_yield > 0 && st.inspection_yield < 100)
        balance -= st.uninspected * (100 - st.inspection_yield) / 100;
    return balance;
}

// The next entry the options show; false at the end of the product.
bool next_entry(mrsimp_row& e) {
    const std::string key = roll_key();
    for (;;) {
        char k[RECORD_KEY_MAX + 1] = {};
        if (ARead(run.work, DBI_NEXT, k, 1, 0, &e, sizeof e) < 0) return false;
        // The first entry of another product or warehouse ends this roll, since the table may hold
        // several.
        if (std::strncmp(reinterpret_cast<const char*>(&e), key.c_str(), 22) != 0) return false;
        // Hidden types are passed over here, before the balance is worked out, so they affect
        // neither the page nor the balance.
        if (e.entry_type == 'G' && run.gr_option != 'y') continue;
        if ((e.entry_type == 'B' || e.entry_type == 'M' || e.entry_type == 'R') && run.mr_option != 'y') continue;
        return true;
    }
}

// Places the work handle just before the product's first entry with the same low key that
// load_roll uses; next_entry then returns that entry.
void position_first() {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s000000 0000", roll_key().c_str());
    mrsimp_row e{};
    ARead(run.work, DBI_EQUAL, k, 1, 0, &e, sizeof e);
}

// Where an entry is shown: the quantity column and, for forecasts and recommendations, a flag
// field with its letter. Both pointers stay null where nothing is to be written, and callers test
// them.
struct line_fields {
    const char* column = nullptr;
    const char* flag_field = nullptr;
    const char* flag = "";
    bool known = true;
};

// The column of an entry and how it moves the balance.
line_fields apply(const mrsimp_row& e, double& balance) {
    line_fields f;
    switch (e.entry_type) {
        case 'P': f.column = "po_qty", balance += e.quantity; break;
        case 'B': f.column = "po_qty", f.flag_field = "bflag", f.flag = "m", balance += e.quantity; break;
        case 'F': f.column = "prod_qty", balance += e.quantity; break;
        case 'M': f.column = "prod_qty", f.flag_field = "mflag", f.flag = "m", balance += e.quantity; break;
        case 'S': f.column = "so_qty", balance -= e.quantity; break;
        case 'G': f.column = "so_qty", f.flag_field = "gflag", f.flag = "g", balance -= e.quantity; break;
        case 'U': f.column = "used_qty", balance -= e.quantity; break;
        case 'R': f.column = "used_qty", f.flag_field = "rflag", f.flag = "m", balance -= e.quantity; break;
        default: f.known = false; fpopmsg("bad_tp_type", std::string(1, e.entry_type ? e.entry_type : ' ')); break;
    }
    return f;
}

// Flags a shortage that falls inside the manufacturing lead time. With today as day 100 and a lead
// of 10, a negative balance on day 109 is flagged, but on day 110 it is not.
bool short_of(long day, double balance) {
    return day < mr_roll_init(0).today + static_cast<long>(run.shown.manufactured_lead) && balance < 0;
}

// The fields blanked before a page is filled and when the roll closes. A column or flag that apply
// can name must stand here, or its old value stays on the next page.
const char* const ROW_FIELDS[] = {"order", "date", "po_qty", "prod_qty", "so_qty", "used_qty", "free_qty",
                                  "bflag", "mflag", "gflag", "rflag", "dflag"};

// Takes the roll back to its start: read position, balance and counters together, since each
// depends on the others. It writes the opening line but no entries, so fill_page must follow.
void first_page() {
    position_first();
    run.balance = opening_balance();
    putfield("details", "opening_bal", qty(run.balance), "opening_unins", qty(run.shown.uninspected), "unins_msg",
             fmsg("initial_uninspected"));
    run.page_number = run.shown_count = 0;
    run.ended = false;
}

// Fills the next page from the current position and returns the number of entries on it, 0 to 12.
// The balance runs on from the page before.
int fill_page() {
    for (int r = 1; r <= PAGE_ROWS; ++r)
        for (const char* f : ROW_FIELDS) putarray("details", f, r, "");
    ++run.page_number;
    // From page 2 the opening line shows the balance brought forward, and the uninspected quantity
    // is blanked because it belongs to the start only.
    if (run.page_number > 1) putfield("details", "opening_bal", qty(run.balance), "opening_unins", "", "unins_msg", "");
    putfield("details", "page_number", fmsg("page_number", run.page_number));
    int used = 0;
    mrsimp_row e{};
    while (used < PAGE_ROWS) {
        // The end is noticed only when a read fails. With exactly 12 entries page 1 is full and
        // not yet ended; F6 then gives a page with no entries and the end text in its first row.
        if (run.ended || !next_entry(e)) {
            run.ended = true;
            break;
        }
        simple_run::row& row = run.rows[used];
        std::snprintf(row.reference, sizeof row.reference, "%s", text_of(e.reference, sizeof e.reference).c_str());
        row.type = e.entry_type;
        ++run.shown_count;
        // From here used is the screen row, counted from 1, while run.rows was indexed from 0
        // above.
        ++used;
        const long day = key_day(e);
        // apply moves run.balance first, so the free quantity and the shortage mark below are
        // those after this entry.
        const line_fields f = apply(e, run.balance);
        putarray("details", "order", used, row.reference);
        putarray("details", "date", used, day > 0 ? datconv(day) : "");
        if (f.column) putarray("details", f.column, used, qty(e.quantity));
        if (f.flag_field) putarray("details", f.flag_field, used, f.flag);
        putarray("details", "free_qty", used, qty(run.balance));
        putarray("details", "dflag", used, short_of(day, run.balance) ? "*" : "");
    }
    // Clears what the last page left behind, so that no unused row keeps an old reference or type.
    for (int r = used; r < PAGE_ROWS; ++r) run.rows[r] = {};
    if (run.ended) {
        // shown_count runs over all pages, which tells a product with no entries at all from a
        // last page that happens to be empty.
        if (run.shown_count == 0)
            putarray("details", "order", 2, fmsg("none"));
        else if (used < PAGE_ROWS)
            putarray("details", "order", used + 1, fmsg("end"));
    }
    return used;
}

// Rounds to whole days and pads to ten characters, so 12 fills the field from the left and covers
// a longer old value.
std::string days_text(double days) {
    char t[16];
    std::snprintf(t, sizeof t, "%-10.0f", days);
    return t;
}

// Prints the whole roll from its first entry, whatever page is on the screen, with the same
// options in force. It keeps its own balance but moves the shared read position, so paging cannot
// go on after it.
void print_roll() {
    const stock_row& st = run.shown;
    int job = 0;
    // Without a spool job nothing is printed, and the roll ends after the message.
    if (spoolopn(4, getprog(), nullptr, &job) < 0) {
        fpopmsg("print_failed");
        return;
    }
    fkeys(fmsg("printing_in_progress"));
    useprint("print");
    const double opening = opening_balance();
    char warehouse[3];
    std::snprintf(warehouse, sizeof warehouse, "%-2.2s", st.warehouse);
    printfld("header", "warehouse", std::string(warehouse), "product", text_of(st.product, sizeof st.product),
             "opening_stock", qty(opening), "allocated", qty(spall_allocated_total(st)), "due_in", qty(st.on_order_qty),
             "on_hand", qty(st.units), "description", text_of(st.description, sizeof st.description), "bin_location",
             text_of(st.standard_bin, sizeof st.standard_bin), "units", text_of(st.unit_code, sizeof st.unit_code),
             "lead_time", days_text(st.manufactured_lead), "reorder_time", days_text(st.purchase_lead), "safe_time",
             days_text(st.safety_days), "safe_lead_time", days_text(st.manufactured_lead + st.safety_days),
             "safe_reod_time", days_text(st.purchase_lead + st.safety_days));
    printfld("opening", "opening_stock", qty(opening));
    position_first();
    double balance = opening;
    mrsimp_row e{};
    while (next_entry(e)) {
        const long day = key_day(e);
        const line_fields f = apply(e, balance);
        std::vector<print_pair> fields = {{"order", text_of(e.reference, sizeof e.reference)},
                                          {"date", day > 0 ? datconv(day) : ""},
                                          {"free_qty", qty(balance)},
                                          {"dflag", short_of(day, balance) ? "*" : ""}};
        // Column and flag are added only where apply named them; the print form must have fields
        // of the same names as the screen.
        if (f.column) fields.push_back({f.column, qty(e.quantity)});
        if (f.flag_field) fields.push_back({f.flag_field, f.flag});
        printfld_list("detail", fields);
    }
    printfld("footer", "product", text_of(st.product, sizeof st.product));
    endprint("print");
    fkeys("");
    spoolcl(job);
}

// The roll of the product shown on form "details", until F1 (or F10).
void show_roll() {
    openform("details");
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", run.shown.warehouse, run.shown.product);
    putfield("details", "stock_text", fmsg("stock_text", std::string(rtrim(key))));
    first_page();
    int used = fill_page();
    // The chosen row, counted from 1. It goes back to 1 whenever a page is filled, because the old
    // row may have no entry there.
    int at = 1;
    for (;;) {
        useform("details");
        fkeys(fmsg("list_13690"));
        char refs[PAGE_ROWS][16] = {};
        for (int i = 0; i < used; ++i) {
            std::snprintf(refs[i], sizeof refs[i], "%s", run.rows[i].reference);
            usefield(i + 1, "order", i + 1, refs[i]);
        }
        allowkey({1, 3, 6, 9, 10, 0});
        // menu needs at least one row to stand on; with no entries a plain key is read. A position
        // outside the page falls back to row 1.
        const int k = used > 0 ? menu(used, at < 1 || at > used ? 1 : at, 0) : getkey();
        if (used > 0 && fieldnum >= 1 && fieldnum <= used) at = fieldnum;
        if (k == 1) break;
        if (k == 3) {
            // Entries can only be read forwards, so going back means starting again at page 1.
            first_page();
            used = fill_page();
            at = 1;
        } else if (k == 6) {
            if (run.ended) {
                bell();
            } else {
                used = fill_page();
                at = 1;
            }
        } else if (k == 9) {
            if (used == 0) {
                bell();
                continue;
            }
            // The row exists because used is above 0 and at was kept between 1 and used. The
            // header forms take the index from 0, hence at - 1.
            const simple_run::row& row = run.rows[at - 1];
            switch (row.type) {
                case 'S': mr_so_header_show(row.reference, at - 1, ""); break;
                case 'P': mr_po_header_show(row.reference, at - 1, ""); break;
                case 'F':
                case 'U': mr_wo_header_show(row.reference); break;
                case 'G': mr_grp_header_show(row.reference); break;
                // Recommendations have no order document yet, so F9 does nothing for them and does
                // not ring the bell.
                case 'B':
                case 'M':
                case 'R': break;
                default: bell(); break;
            }
            useform("details");
        } else if (k == 10) {
            print_roll();
            break;
        } else {
            bell();
        }
    }
    for (int r = 1; r <= PAGE_ROWS; ++r)
        for (const char* f : ROW_FIELDS) putarray("details", f, r, "");
    closform("details");
}

// The stock figures on "main", then the options; true to show the roll.
bool figures_and_options() {
    const stock_row& st = run.shown;
    char warehouse[3];
    std::snprintf(warehouse, sizeof warehouse, "%-2.2s", st.warehouse);
    putfield("main", "warehouse", std::string(warehouse), "product", text_of(st.product, sizeof st.product),
             "description", text_of(st.description, sizeof st.description), "alpha_code",
             text_of(st.alpha_code, sizeof st.alpha_code));
    putfield("main", "bin_location", text_of(st.standard_bin, sizeof st.standard_bin), "units",
             text_of(st.unit_code, sizeof st.unit_code), "allocated", qty(spall_allocated_total(st)), "due_in",
             qty(st.on_order_qty));
    putfield("main", "on_hand", qty(st.units), "uninspected", qty(st.uninspected), "bulk_issue",
             st.bulk_issue[0] == 'Y' ? fmsg("bulk_issue") : std::string());
    // The safe times add the safety days: a lead of 10 days with 3 safety days shows 13.
    putfield("main", "lead_time", days_text(st.manufactured_lead), "reorder_time", days_text(st.purchase_lead),
             "safe_time", days_text(st.safety_days), "safe_leadtime", days_text(st.manufactured_lead + st.safety_days));
    putfield("main", "safe_reod_time", days_text(st.purchase_lead + st.safety_days));
    openform("mr_gr_option");
    // The options are edited in copies that start from the last choice. F1 leaves without changing
    // run, and an accepted choice is offered again for the next product.
    char gr[2] = {run.gr_option, '\0'}, mr[2] = {run.mr_option, '\0'};
    for (;;) {
        useform("mr_gr_option");
        usefield(1, "gr_option", 0, gr, "L1");
        usefield(2, "mr_option", 0, mr, "L1");
        fkeys(fmsg("list_19"));
        allowkey({1, 9, 0});
        const int k = newget(1);
        if (k == 1) {
            closform("mr_gr_option");
            return false;
        }
        if (k != 9) {
            bell();
            continue;
        }
        // Both answers must be a small y or n, because the loaders and next_entry compare with 'y'
        // exactly.
        if ((gr[0] == 'y' || gr[0] == 'n') && (mr[0] == 'y' || mr[0] == 'n')) break;
        fpopmsg("bad_mr_gr_option");
    }
    run.gr_option = gr[0];
    run.mr_option = mr[0];
    closform("mr_gr_option");
    return true;
}

// Reads the record by its 22 character key, warehouse then product, into run.shown. A null key is
// taken as blanks, and without an open stock table the result is false.
bool read_stock(const char* stock_key) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key ? stock_key : "");
    return run.stock >= 0 && ARead(run.stock, DBI_EQUAL, key, 1, 0, &run.shown, sizeof run.shown) >= 0;
}

// Opens the stock table unless it is open already. A failure is not reported here; it shows as a
// record that cannot be read.
void open_stock() {
    char path[512] = {};
    buildpath(path, "STFILESDD", "stock.m");
    if (run.stock < 0) AOpen(path, nullptr, 0, &run.stock, 0, 0);
    if (run.stock < 0) run.stock = -1;
}

// The screen of a standalone run: choose a product, see its figures, set the options and view its
// roll, again and again until F1. It ends the process itself and never returns to its caller.
[[noreturn]] void selection() {
    blkscn();
    openform("main");
    header(fmsg("title"), "6.13");
    // The lock is tested once, before any product is chosen; a result other than 0 ends the
    // program.
    if (mr_lock("TEST", "st", "mr_stock_roll") != 0) finish(0);
    const std::string default_wh = mr_roll_init(0).default_warehouse;
    char warehouse[3] = {}, product[21] = {};
    std::snprintf(warehouse, sizeof warehouse, "%s", default_wh.c_str());
    // Tells whether the stock handle stands on a record already shown, so that blank input means
    // the next record and not the first.
    bool stepped = false;
    for (;;) {
        useform("main");
        usefield(1, "warehouse", 0, warehouse, "S2");
        usefield(2, "product", 0, product, "S20");
        fkeys(fmsg("list_129"));
        allowkey({1, 2, 9, 0});
        const int k = newget(1);
        if (k == 1) break;
        if (k == 2) {
            // Choice 2 browses by stock code and 3 by alpha code. A browse left without F9 changes
            // nothing, while a picked record only fills the two input fields, which the user still
            // has to confirm.
            const int choice = pcselbrw({"sel_stock_code", "sel_alpha_code"});
            if (choice != 2 && choice != 3) continue;
            char bkey[RECORD_KEY_MAX + 1] = {};
            stock_row row{};
            if (choice == 2) {
                std::snprintf(bkey, sizeof bkey, "%-2.2s%-20.20s", warehouse, product);
                brformat(1, fmsg("stock_code"), BR_TEXT, 23, 0);
                brformat(2, fmsg("alpha_code"), BR_TEXT, 11, offsetof(stock_row, alpha_code));
                brformat(3, fmsg("description"), BR_TEXT, 21, offsetof(stock_row, description));
                if (browse(3, run.stock, bkey, 22, 1, &row, sizeof row) != 9) continue;
            } else {
                // The text typed as product serves here as the start of the alpha code, ten
                // characters on key 3.
                std::snprintf(bkey, sizeof bkey, "%-10.10s", product);
                brformat(1, fmsg("alpha_code"), BR_TEXT, 11, offsetof(stock_row, alpha_code));
                brformat(2, fmsg("stock_code"), BR_TEXT, 23, 0);
                brformat(3, fmsg("description"), BR_TEXT, 21, offsetof(stock_row, description));
                if (browse(3, run.stock, bkey, 10, 3, &row, sizeof row) != 9) continue;
            }
            std::snprintf(warehouse, sizeof warehouse, "%-2.2s", row.warehouse);
            std::snprintf(product, sizeof product, "%s", text_of(row.product, sizeof row.product).c_str());
            continue;
        }
        if (k != 9 && k != 0) {
            bell();
            continue;
        }
        // With both fields blank the stock records are stepped through in key order. After the
        // last one a message appears, and the next blank entry starts from the first again.
        if (std::string(rtrim(warehouse)).empty() && std::string(rtrim(product)).empty()) {
            char bkey[RECORD_KEY_MAX + 1] = {};
            const int mode = stepped ? DBI_NEXT : DBI_FIRST;
            if (ARead(run.stock, mode, bkey, 1, 0, &run.shown, sizeof run.shown) < 0) {
                fpopmsg("endfile");
                stepped = false;
                continue;
            }
        } else {
            char sk[23];
            std::snprintf(sk, sizeof sk, "%-2.2s%-20.20s", warehouse, product);
            if (!read_stock(sk)) {
                fpopmsg("stock_missing");
                continue;
            }
            // The fields go back to their starting values once a typed product is found; after a
            // miss they are kept so they can be corrected.
            std::snprintf(warehouse, sizeof warehouse, "%s", default_wh.c_str());
            product[0] = '\0';
        }
        stepped = true;
        // The format comes first because the figures, the roll and the print all write their
        // quantities with it.
        set_format(run.shown);
        warehouse_totals();
        // The stepping goes on from the record shown.
        {
            char sk[RECORD_KEY_MAX + 1] = {};
            std::snprintf(sk, sizeof sk, "%-2.2s%-20.20s", run.shown.warehouse, run.shown.product);
            stock_row again{};
            ARead(run.stock, DBI_EQUAL, sk, 1, 0, &again, sizeof again);
        }
        // The work table is touched only after the options are accepted, so leaving them with F1
        // costs no loading.
        if (figures_and_options() && build()) show_roll();
        putfield("main", "description", "", "lead_time", "");
    }
    close_all_tables();
    drop_work();
    finish(0);
}

}  // namespace

void mr_stock_roll_simple(const char* module, const char* application, const char* stock_key) {
    const std::string mod(rtrim(module ? module : ""));
    run.standalone = mod.empty();
    // A calling module must name its application and a product. If one is blank, the message is
    // shown under the roll's own context and nothing is opened.
    if (!run.standalone && (std::string(rtrim(application ? application : "")).empty() ||
                            std::string(rtrim(stock_key ? stock_key : "")).empty())) {
        const app_context_scope messages("st", "mr_stock_roll", 10);
        fpopmsg("bad_func_call");
        return;
    }
    const app_context_scope kept("st", "mr_stock_roll", 10);
    const char* st = syskey_value("ST_INSTAL");
    if (!st || std::string(rtrim(st)) != "YES") aborterr(fmsg("no_stock"));
    mr_roll_init(run.standalone ? -1 : 0);
    open_stock();
    // selection ends the process, so the lines below serve only calls from another program.
    if (run.standalone) selection();
    // Called for one product: its orders only, no lock test.
    if (read_stock(stock_key)) {
        // Forecasts and recommendations are not loaded for a caller, and the options form is not
        // shown, so both are switched off. This also clears what an earlier run may have left in
        // run.
        run.gr_option = run.mr_option = 'n';
        set_format(run.shown);
        warehouse_totals();
        if (build()) show_roll();
    }
    // stock.m served the roll's screens and browses since open_stock.
    if (run.stock >= 0) dbi_close(run.stock, 0);
    // run outlives the call, so the handle is marked closed for the next call to open it again.
    run.stock = -1;
    // Runs even when the product was not found or the build failed, so that no work table is left
    // behind.
    drop_work();
}

// Starts the roll as a program of its own. The company must be opened first, and if that fails the
// database's message is shown and the process ends with 1. The blank module makes the run
// standalone.
int mr_stock_roll_simple_program(program_params) {
    setapp("st", "mr_stock_roll", 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    mr_stock_roll_simple("", "mr_stock_roll", "");
    return 0;
}
