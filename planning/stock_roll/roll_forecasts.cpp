// The later loaders of the stock roll: gross requirements, forecasts and
// the master schedule (consumed by the orders already in the roll), and
// the MRP recommendations as signed entries; the header screens of
// forecasts and schedules, and the way from an MRP line into pegging.
#include "planning/stock_roll/roll_forecasts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "planning/stock_roll/roll_tables.h"
#include "planning/stock_roll/tag_enquiry.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"

namespace {

// Fixed-width record fields carry trailing blanks, which are cut here so that texts can be
// compared and tested for empty.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Gives exactly width characters, filled with blanks or cut, so "7" at width 2 becomes "7 ".
// Record keys are built from such pieces, and a wrong width would shift all that follows. The
// buffer holds widths up to 63.
std::string padded(const std::string& text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text.c_str());
    return out;
}

// Both sides are brought to two characters first, so trailing blanks make no difference and a null
// roll warehouse counts as blank. In a roll over several warehouses no row is foreign.
bool other_warehouse(const mr_roll_settings& s, const char* roll_warehouse, const std::string& row_warehouse) {
    return !s.multi_warehouse && padded(row_warehouse, 2) != padded(roll_warehouse ? roll_warehouse : "", 2);
}

mrroll_row blank_entry() {
    // The memset also clears padding bytes between the fields, since the entry goes to the table
    // as raw bytes.
    mrroll_row e{};
    std::memset(&e, 0, sizeof e);
    e.action = 'N';
    return e;
}

// A failed write is reported and not passed back, so the loaders carry on with their next row.
void write_entry(int roll, int* sequence, mrroll_row& e, const std::string& warehouse, const char* product, long day,
                 char sort_class) {
    if (!mr_roll_write(roll, sequence, e, warehouse.c_str(), product, day, sort_class))
        fpopmsg("roll_write_failed", errcode);
}

// The entry warehouse of a row under the warehouse rule.
std::string entry_warehouse(const mr_roll_settings& s, const std::string& row_warehouse) {
    // The two blanks must agree with the warehouse part of the key in mr_roll_consume, or a roll
    // over several warehouses would find no orders to consume.
    return s.multi_warehouse ? "  " : padded(row_warehouse, 2);
}

// A message text as the reference of an MRP entry: cut to 10 characters.
std::string mrp_text(const char* key, const std::string& arg = "") { return fmsg(key, arg).substr(0, 10); }

}  // namespace

// Uses up open order quantity for a forecast, earliest day first, and returns how much it found,
// at most quantity. Each entry touched is rewritten with its new consumed figure, so a later
// forecast cannot take the same amount again. The orders must be in the roll before this runs.
double mr_roll_consume(int roll, char type, const char* warehouse, const char* product, const char* customer,
                       long day, int days, double quantity) {
    const mr_roll_settings& s = mr_roll_init(0);
    // The window includes the starting day and runs forward for positive days, backward for
    // negative. Day 100 with 5 days covers 100 to 104, with -5 days 96 to 100. Zero days gives an
    // empty window.
    const long first = days > 0 ? day : day + days + 1;
    const long last = days > 0 ? day + days - 1 : day;
    const std::string roll_wh = s.multi_warehouse ? "  " : padded(warehouse ? warehouse : "", 2);
    const std::string roll_product = padded(product ? product : "", 20);
    const std::string wanted_customer(rtrim(customer ? customer : ""));
    char key[RECORD_KEY_MAX + 1] = {};
    // Warehouse, product, a six-digit day and sequence zero place the read ahead of the first
    // day's entries. A negative day is raised to 0, as a minus sign would spoil the digits of the
    // key.
    std::snprintf(key, sizeof key, "%s%s%06ld00000", roll_wh.c_str(), roll_product.c_str(), first < 0 ? 0 : first);
    mrroll_row e{};
    // This read just sets the position for the DBI_NEXT reads below, so MISSING is a normal
    // result. Any other error ends the search with nothing consumed.
    if (ARead(roll, DBI_EQUAL, key, 1, 0, &e, sizeof e) < 0 && errcode != MISSING) return 0;
    double consumed = 0;
    while (consumed < quantity && ARead(roll, DBI_NEXT, key, 1, 0, &e, sizeof e) >= 0) {
        const char* row = reinterpret_cast<const char*>(&e);
        // The row starts with two characters of warehouse and twenty of product; a difference in
        // either means the product's entries are finished.
        if (std::strncmp(row, roll_wh.c_str(), 2) != 0 || std::strncmp(row + 2, roll_product.c_str(), 20) != 0) break;
        // Within a product the key runs in day order, so the first entry past the window ends the
        // search.
        if (mr_digits_day(e.day) > last) break;
        // A search for 'S' entries takes 'J' entries too; other types must match exactly.
        if (!(e.entry_type == type || (type == 'S' && e.entry_type == 'J'))) continue;
        // A blank customer matches the orders of all customers.
        if (!wanted_customer.empty() && text_of(e.customer, sizeof e.customer) != wanted_customer) continue;
        // What an entry can still give is use_up less consumed. With 10 wanted and an entry of
        // use_up 8 and consumed 3, it gives 5 and the search goes on for the other 5.
        const double take = std::min(quantity - consumed, e.use_up - e.consumed);
        // Entries already used up, or written with use_up 0, have nothing to give.
        if (!(take > 0)) continue;
        consumed += take;
        e.consumed += take;
        // If the rewrite fails the amount is taken back from the total, so the result counts what
        // was stored in the roll and no more.
        if (ARewrite(roll, &e, sizeof e, 0) < 0) {
            fpopmsg("roll_write_failed", errcode);
            consumed -= take;
            break;
        }
    }
    return consumed;
}

// Loads forecast and schedule lines less the orders they consume, then the gross requirements as
// they stand. The two options decide whether a table that cannot be opened is reported; either way
// the load ends there, so without the forecast tables the requirements are not loaded either.
void mr_roll_load_forecast(int roll, int* sequence, const char* warehouse, const char* product, int gr_option,
                           int mps_option) {
    const mr_roll_settings& s = mr_roll_init(0);
    const bool report = gr_option || mps_option;
    fkeys(fmsg("loading_gr"));
    mr_path_table heads("MRFILESDD", "mrgrph.m");
    if (!heads.open()) {
        if (report) fpopmsg("cannot_open_gh", heads.path);
        return;
    }
    {
        mr_path_table details("MRFILESDD", "mrgrpd.m");
        if (!details.open()) {
            if (report) fpopmsg("cannot_open_gd", details.path);
            return;
        }
        const std::string code = padded(product ? product : "", 20);
        // Forecasts without a customer wait for a second pass, so that the
        // forecasts of a customer consume his orders first. Kind 0 the
        // schedule, 1 the other forecasts.
        bool deferred[2] = {false, false};
        // second_needed asks for one more pass, while deferred remembers for which kind. Setting
        // first again makes mr_product_row start over at the product's first row.
        bool first_pass = true, second_needed = false, first = true;
        mrgrpd_row row{};
        for (;;) {
            if (!mr_product_row(details.handle.get(), first, code, row, row.product)) {
                if (first_pass && second_needed) {
                    first_pass = false;
                    second_needed = false;
                    first = true;
                    continue;
                }
                break;
            }
            if (other_warehouse(s, warehouse, text_of(row.warehouse, 2))) continue;
            if (!(row.quantity > 0)) continue;
            const std::string reference = text_of(row.reference, 10);
            const long row_day = mr_digits_day(row.start_day);
            if (row_day < 1) {
                fpopmsg("bad_gd_date", reference);
                continue;
            }
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-10.10s", reference.c_str());
            mrgrph_row head{};
            // The header supplies type and customer, so a line whose header cannot be read is left
            // out.
            if (ARead(heads.handle.get(), DBI_EQUAL, key, 1, 0, &head, sizeof head) < 0) continue;
            const char header_type = head.grp_type;
            const int kind = header_type == 'M' ? 0 : 1;
            // A kind that deferred nothing was loaded completely in the first pass; without this
            // test its lines would enter the roll twice.
            if (!first_pass && !deferred[kind]) continue;
            const int* fence = kind == 0 ? s.mps_fence : s.grp_fence;
            const bool use_up = kind == 0 ? s.mps_use_up : s.grp_use_up;
            // The schedule uses up 'F' entries, the other forecasts 'S' entries and with them 'J'.
            const char consumer = kind == 0 ? 'F' : 'S';
            const std::string customer = text_of(head.customer, 9);
            if (use_up) {
                if (customer.empty() && first_pass) {
                    deferred[kind] = true;
                    second_needed = true;
                    continue;
                }
                // Lines with a customer were written in the first pass.
                if (!customer.empty() && !first_pass) continue;
            }
            long day = row_day;
            double quantity = row.quantity;
            // Both fences are numbers of days counted from today.
            const int demand = fence[0], planning = fence[1];
            // Demand before the demand fence is dropped or moved up to it. With today 100 and a
            // fence of 10, a line on day 105 for 5 days ends on 109 and becomes zero; for 7 days
            // it ends on 111 and moves to day 110. Without consumption a line starting inside the
            // fence becomes zero whatever its length.
            if (s.caller != 0 && demand > 0 && day < s.today + demand) {
                if (!use_up || day + row.period_days - 1 < s.today + demand)
                    quantity = 0;
                else
                    day = s.today + demand;
            }
            // Orders are consumed just for lines starting before the planning fence. A forecast of
            // 50 that finds 30 on order enters the roll as 20, and it cannot fall below zero
            // because the call returns no more than it was asked for.
            if (use_up && row.period_days != 0 && day < s.today + planning)
                quantity -= mr_roll_consume(roll, consumer, warehouse, product, customer.c_str(), day,
                                            row.period_days, quantity);
            mrroll_row e = blank_entry();
            e.entry_type = header_type == 'M' ? 'M' : header_type == 'P' ? 'Y' : 'X';
            field_set(e.reference, reference);
            field_set(e.customer, customer);
            // Keeps the forecast as entered beside the reduced quantity. A line reduced to zero is
            // still written, so it stays visible in the roll.
            e.real_quantity = row.quantity;
            // Leaves nothing for mr_roll_consume to take, so one forecast never consumes another.
            e.use_up = 0;
            e.quantity = quantity;
            write_entry(roll, sequence, e, entry_warehouse(s, text_of(row.warehouse, 2)), product, day, MR_DEMAND);
        }
    }
    heads.close();
    fkeys(fmsg("loading_gr_2"));
    mr_path_table requirements("MRFILESDD", "mrgrpr.m");
    if (!requirements.open()) {
        if (report) fpopmsg("cannot_open_gr", requirements.path);
        return;
    }
    const std::string code = padded(product ? product : "", 20);
    bool first = true;
    mrgrpr_row row{};
    while (mr_product_row(requirements.handle.get(), first, code, row, row.product)) {
        if (row.row_type == 'R') continue;
        if (other_warehouse(s, warehouse, text_of(row.warehouse, 2))) continue;
        if (!(row.quantity > 0)) continue;
        const std::string reference = text_of(row.reference, 10);
        const long day = mr_digits_day(row.req_day);
        if (day < 1) {
            fpopmsg("bad_gr_date", reference);
            continue;
        }
        mrroll_row e = blank_entry();
        // Requirements share the type 'Y' with forecasts whose header type is 'P'.
        e.entry_type = 'Y';
        field_set(e.reference, reference);
        // No fences and no consumption apply here, so both quantities are the same.
        e.quantity = e.real_quantity = row.quantity;
        write_entry(roll, sequence, e, entry_warehouse(s, text_of(row.warehouse, 2)), product, day, MR_DEMAND);
    }
}

namespace {

// The message of an MRP change by the kind of order it changes.
const char* change_text(const char* stem, char type) {
    // The result lies in one buffer per thread and holds until the next call, so it must be used
    // at once, as mrp_text does by making its own string. Stem "move" with type 'W' gives
    // "MRP_move_make".
    static thread_local char key[40];
    // A type other than 'Q', 'W' or 'R' falls to the purchase wording, unknown types included.
    const char* kind = type == 'Q' ? "req" : type == 'W' ? "make" : type == 'R' ? "comp" : "buy";
    std::snprintf(key, sizeof key, "MRP_%s_%s", stem, kind);
    return key;
}

// The works order line behind a component recommendation: larger of the
// required and the issued-and-second quantities, and the required one.
struct component_line {
    // Stays false when the table cannot be opened or the line cannot be read; the callers then
    // keep the figures of the recommendation.
    bool found = false;
    double needed = 0, required = 0;
    int decimals = 0;
};

component_line read_component(mr_path_table& lines, bool& tried, const mrmrpr_row& r) {
    component_line c;
    // The flag belongs to the caller and lasts for one load, so a table that cannot be opened is
    // reported once and not for each component.
    if (!tried) {
        tried = true;
        if (!lines.open()) fpopmsg("cannot_open_wo", lines.path);
    }
    if (!lines.open()) return c;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", r.works_ref);
    bmwod_row l{};
    if (ARead(lines.handle.get(), DBI_EQUAL, key, 1, 0, &l, sizeof l) < 0) return c;
    c.found = true;
    c.required = l.quantity_required;
    // With 10 required and the two amounts 8 and 4, needed is 12.
    c.needed = std::max(l.quantity_required, l.amount_176 + l.amount_216);
    // The decimals are stored as a character; anything but a digit counts as none.
    c.decimals =
        l.quantity_decimals[0] >= '0' && l.quantity_decimals[0] <= '9' ? l.quantity_decimals[0] - '0' : 0;
    return c;
}

}  // namespace

// Turns each recommendation for the product into one to three signed entries. Quantities are first
// scaled for yield or rejects, then the action decides the signs, days and sort classes. A move is
// a negative entry on the old day and an equal positive one on the new day, so it leaves the total
// unchanged.
void mr_roll_load_mrp(int roll, int* sequence, const char* warehouse, const char* product, int mr_option,
                      const stock_row& stock) {
    const mr_roll_settings& s = mr_roll_init(0);
    fkeys(fmsg("loading_mr"));
    mr_path_table recommendations("MRFILESDD", "mrmrpr.m");
    if (!recommendations.open()) {
        if (mr_option) fpopmsg("cannot_open_mr", recommendations.path);
        return;
    }
    const bool rejects = s.bm_installed && s.reject;
    mr_path_table orders("BMFILESDD", rejects ? "bmwoh.m" : "");
    mr_path_table assemblies("BMFILESDD", rejects ? "bmassh.m" : "");
    mr_path_table lines("BMFILESDD", "bmwod.m");
    bool lines_tried = false;
    const int decimals = s.quantity_decimals;
    const std::string code = padded(product ? product : "", 20);
    bool first = true;
    mrmrpr_row r{};
    while (mr_product_row(recommendations.handle.get(), first, code, r, r.product)) {
        if (!s.multi_warehouse && padded(text_of(r.order_warehouse, 2), 2) != padded(warehouse ? warehouse : "", 2))
            continue;
        const std::string wh = s.multi_warehouse ? "  " : padded(text_of(r.warehouse, 2), 2);
        const char rec_type = r.rec_type;
        // A purchase marked as a requisition gets its own type for texts and entries, while the
        // tests for yield and rejects go on using rec_type.
        const char type = rec_type == 'P' && r.requisition_flag == 'Q' ? 'Q' : rec_type;
        // An unknown type is reported with the start of its row, but the row is still loaded.
        if (rec_type != 'P' && rec_type != 'R' && rec_type != 'W')
            fpopmsg("bad_mrp_type", std::string(trim(text_of(reinterpret_cast<const char*>(&r), 35).c_str())));
        // Only the quantity and the change reach the roll; the order
        // quantities scale with them where the orders run raises them.
        double q = r.quantity, change = r.change_qty;
        double factor = 1;
        // The roll shows what is expected to arrive: at a yield of 90, a purchase of 100 counts as
        // 90.
        if (rec_type == 'P' && s.mrp_yield && stock.expected_yield != 100) factor = stock.expected_yield / 100;
        if (rec_type == 'W' && s.reject && orders.open() && assemblies.open()) {
            double percent = 0;
            char key[RECORD_KEY_MAX + 1] = {};
            // A new works order does not exist yet, so its reject percentage comes from the
            // assembly; a change to an existing one takes it from that order. If the read fails
            // the percentage stays 0 and nothing is scaled.
            if (r.action == 'N') {
                std::snprintf(key, sizeof key, "%-2.2s%-20.20s", r.warehouse, r.product);
                bmassh_row a{};
                if (ARead(assemblies.handle.get(), DBI_EQUAL, key, 1, 0, &a, sizeof a) >= 0) percent = a.reject_percent;
            } else {
                std::snprintf(key, sizeof key, "%-10.10s", r.affected_order);
                bmwoh_row h{};
                if (ARead(orders.handle.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h) >= 0) percent = h.amount_592;
            }
            if (percent != 0) factor = (100 - percent) / 100;
        }
        // Rounding happens only after scaling, so unscaled quantities keep their stored value.
        if (factor != 1) {
            q = pellround(q * factor, decimals);
            change = pellround(change * factor, decimals);
        }
        mrroll_row base = blank_entry();
        // The first 35 bytes of the recommendation go along with each of its entries, and the
        // field needs a 36th for the terminator.
        std::memcpy(base.mrp_key, &r, 35);
        base.mrp_key[35] = '\0';
        base.entry_type = type;
        const long day = r.rec_date;
        const long moved_day = day + r.move_days;
        // The entry is passed by value, so base stays unchanged and can serve several calls for
        // one recommendation.
        auto put = [&](mrroll_row e, char action, const std::string& reference, double quantity, long on,
                       char sort_class) {
            e.action = action;
            field_set(e.reference, reference);
            e.quantity = e.real_quantity = quantity;
            write_entry(roll, sequence, e, wh, product, on, sort_class);
        };
        // A move: out of the old day, into the new one on the existing
        // order, whose header its line then opens.
        auto move_pair = [&](double moved, bool reschedule) {
            put(base, 'X', mrp_text(change_text("move", type)), -moved, day, MR_CHANGE);
            mrroll_row in = base;
            // In affected_order the first 10 characters are the order reference and the next 4 its
            // line.
            field_set(in.line_number, text_of(r.affected_order + 10, 4));
            // Pure reschedules get types of their own on the new day; a component keeps 'R'. Moves
            // that come with a change of quantity keep the plain type.
            if (reschedule) in.entry_type = type == 'W' ? 'F' : type == 'Q' ? 'V' : type == 'P' ? 'B' : type;
            put(in, 'Y', text_of(r.affected_order, 10), moved, moved_day, MR_SUPPLY);
        };
        switch (r.action) {
            case 'N': {
                std::string reference;
                if (rec_type == 'R')
                    reference = text_of(r.works_ref, 10);
                else
                    reference = mrp_text(rec_type == 'W' ? "MRP_make" : "MRP_buy", text_of(r.existing_order, 10));
                // A new component line is demand under its works order's reference; new purchases
                // and works orders are supply.
                put(base, 'N', reference, q, day, rec_type == 'R' ? MR_DEMAND : MR_SUPPLY);
                break;
            }
            case 'C': {
                if (rec_type == 'R') {
                    const component_line c = read_component(lines, lines_tried, r);
                    // Cancelling a component takes out the whole need of the works order line
                    // rather than the recommended quantity.
                    if (c.found) q = c.needed;
                }
                put(base, 'C', mrp_text(change_text("cancel", type)), -q, day, MR_CHANGE);
                break;
            }
            case 'D':
            case 'U': {
                const bool down = r.action == 'D';
                if (down && rec_type == 'R') {
                    const component_line c = read_component(lines, lines_tried, r);
                    // Scales the reduction to the larger need: needed 12, required 10 and a change
                    // of 5 give 6. The test for zero guards the division.
                    if (c.found && c.required != 0) change = pellround(c.needed * change / c.required, c.decimals);
                }
                char sort_class = MR_CHANGE;
                long on = day;
                if (r.move_days != 0) {
                    // The part that was there before moves first, and the change follows as an
                    // entry of its own. An increase to 120 with a change of 20 moves 100, then
                    // adds 20 on the new day.
                    const double moved = q - change;
                    if (!(s.hide_reschedule && moved == 0)) move_pair(moved, false);
                    // After a move the change belongs to the new day and sorts with the moved
                    // supply; without one it stays on the old day as a change.
                    sort_class = MR_SUPPLY;
                    on = moved_day;
                }
                put(base, r.action, mrp_text(change_text(down ? "reduce" : "increase", type)),
                    down ? -change : change, on, sort_class);
                break;
            }
            case 'B':
            case 'F':
                // A reschedule of nothing would add two zero entries, which the setting
                // suppresses.
                if (s.hide_reschedule && q == 0) break;
                move_pair(q, true);
                break;
            // An unknown action writes no entry; a null character is shown as a blank.
            default: fpopmsg("bad_mrp_action", std::string(1, r.action ? r.action : ' ')); break;
        }
    }
}

namespace {

// The header of a forecast or schedule, shown read-only until a key.
template <class Show>
void with_header(const char* reference, const char* cannot_open, const char* missing, Show show) {
    char path[512] = {};
    buildpath(path, "MRFILESDD", "mrgrph.m");
    int handle = -1;
    AOpen(path, nullptr, 0, &handle, 0, 0);
    if (handle < 0) {
        fpopmsg(cannot_open, std::string(path));
        return;
    }
    // Taken over only after the check above, so it never holds a negative handle.
    const dbi_handle held(handle);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", reference ? reference : "");
    mrgrph_row h{};
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &h, sizeof h) < 0) {
        fpopmsg(missing, std::string(trim(reference ? reference : "")));
        return;
    }
    // Reached only with a header that was read, so the screens need no check of their own.
    show(h);
}

// Fills the fields that both header forms share, so each form must have all of these names and be
// open already.
void header_fields(const char* form, const mrgrph_row& h) {
    putfield(form, "reference", text_of(h.reference, sizeof h.reference), "description",
             text_of(h.description, sizeof h.description), "customer_code", text_of(h.customer, sizeof h.customer),
             "date_entered", text_of(h.date_entered, sizeof h.date_entered));
    putfield(form, "type", std::string(1, h.grp_type ? h.grp_type : ' '), "address_1",
             text_of(h.address_1, sizeof h.address_1), "address_2", text_of(h.address_2, sizeof h.address_2),
             "address_3", text_of(h.address_3, sizeof h.address_3));
    putfield(form, "address_4", text_of(h.address_4, sizeof h.address_4), "address_5",
             text_of(h.address_5, sizeof h.address_5));
}

// The form stays on the screen while getkey waits and is closed after it, so everything must be
// filled in before this call.
void await_key(const char* form) {
    fkeys(fmsg("list_9"));
    allowkey({9, 31, 0});
    getkey();
    closform(form);
}

}  // namespace

void mr_mps_header_show(const char* reference) {
    with_header(reference, "cannot_open_mpsh", "no_mps_header", [](const mrgrph_row& h) {
        openform("mps_header");
        header_fields("mps_header", h);
        await_key("mps_header");
    });
}

void mr_grp_header_show(const char* reference) {
    with_header(reference, "cannot_open_gh", "no_gr_header", [](const mrgrph_row& h) {
        openform("grp_header");
        header_fields("grp_header", h);
        const char type = h.grp_type ? h.grp_type : ' ';
        // The schedule type 'M' has no text here and shows as invalid, like any unknown type.
        const char* key = type == 'P'   ? "production_forecast"
                          : type == 'S' ? "sales_forecast"
                          : type == 'X' ? "spares_forecast"
                                        : nullptr;
        putfield("grp_header", "type_msg",
                 (key ? fmsg(key) : fmsg("invalid_type", std::string(1, type))).substr(0, 30));
        await_key("grp_header");
    });
}

// With tagging off it sounds the bell and returns 1 without starting the enquiry; otherwise the
// result of the enquiry is passed on.
int mr_tag_enquiry_if_on(const char* key, int roll_level, mr_roll_context* context) {
    if (mr_roll_init(0).tagging != 'Y') {
        bell();
        return 1;
    }
    const int result = mr_tag_enquiry(key, roll_level, 0, context);
    // Clears the global key state after the enquiry, so that the caller does not act on a key left
    // over from it.
    gotkey = 0;
    return result;
}
