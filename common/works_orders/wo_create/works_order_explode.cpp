// The explosion of a works order's bill of materials into its lines, the
// allocation of its components and the expected receipt of the product.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/projects/works_projects/works_order_projects.h"
#include "common/screens/description_pages/description_pages.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/stock/units/unit_convert.h"
#include "common/stock/units/unit_records.h"
#include "common/works/works_calendar/works_calendar.h"
#include "common/works_orders/alternatives/bom_route_alternatives.h"
#include "common/works_orders/costing/works_order_costs.h"
#include "records/services/using.h"
#include "common/works_orders/wo_create/works_order_create.h"
#include "common/works_orders/wo_create/works_order_run.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "tables/bundle_structures.h"
#include "tables/units.h"

namespace {

// The row begins with its key, so the head of a bmassd_row can be compared with memcmp over these
// lengths: 22 characters tell one bill from the next, 26 one line from the next, and 33 a single
// version of a line. Reordering the leading fields of the row would break every loop below.
constexpr int BILL_KEY = 22;     // assembly
constexpr int VERSION_KEY = 26;  // assembly, line number, record kind
constexpr int LINE_KEY = 33;     // and validity end, sequence
// The validity end of a version that has no last day. day_of gives the same value for a blank end.
constexpr long OPEN_END = 999999;

// Reads a directory key and ends it with a slash, so that callers can append a table name
// directly. An empty key stays empty and the table names are then used as they are.
std::string dir_of(const char* key) {
    std::string d = syskey_get(key, "00");
    while (!d.empty() && d.back() == ' ') d.pop_back();
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// The stock decimals of a record: its own when set, else STQTYDEC.
int stock_decimals(const wo_run& run, const stock_row& r) {
    // A stored "0" counts as set and means whole units; a blank field falls back on the run's
    // setting.
    const std::string own(trim(field_text(r.number_of_dp)));
    return own.empty() ? run.qty_decimals : std::atoi(own.c_str());
}

// The day count days before day: over the works calendar when planning
// counts production days, else plain subtraction.
long count_back(const wo_run& run, long day, long days) {
    // With plain subtraction day 160 less 10 days is 150. The calendar call works on a copy of the
    // day, as it takes a pointer.
    if (run.mr_calendar) {
        long d = day;
        return mr_calendar_skip("M", &d, days, 1, run.mr_dir.c_str());
    }
    return day - days;
}

// Takes exactly six characters, since the field has no terminator of its own: "000100" gives 100,
// six blanks give OPEN_END.
long day_of(const char* six) {
    const std::string t(trim(field_text(six, 6)));
    return t.empty() ? OPEN_END : std::atol(t.c_str());
}

// Builds two characters of warehouse and twenty of product, padded with blanks. The stock record,
// the bill header and the head of a bill line use the same 22 characters, so one result serves for
// locking the component, testing it for a phantom and exploding it.
std::string component_key(const bmassd_row& line) {
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.comp_warehouse,
                  std::string(field_text(line.comp_product)).c_str());
    return key;
}

// The next line of the bill table in key order; false at its end.
bool next_line(int handle, bmassd_row& line) {
    // The key read back is dropped, because the row carries it; callers check for themselves
    // whether the row still belongs to their bill.
    char key[LINE_KEY + 8];
    return ARead(handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0;
}

// Positions the bill table at key (LINE_KEY characters or a shorter head):
// true with the row of exactly that key in line.
void position_at(int handle, const char* key, size_t length) {
    // The read has no row buffer and its result is ignored: it is made for the position it leaves
    // in the table, from which next_line goes on. Callers therefore have to compare the first row
    // they get with the key they wanted.
    char k[LINE_KEY + 8];
    std::snprintf(k, sizeof k, "%.*s", static_cast<int>(length), key);
    ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
}

// The version of the bill line in line valid on day: later versions (same
// first 26 characters) are read while the line's validity has ended before
// day. 0, or WO_BAD_VERSIONS when the versions end too early.
int choose_version(int handle, bmassd_row& line, long day) {
    // Keeps the head of the line asked for, because line itself is overwritten by each version
    // read. The search relies on the key order, in which the validity end follows the head, so
    // versions come with the earliest end first.
    char head[VERSION_KEY];
    std::memcpy(head, &line, VERSION_KEY);
    // A version is still valid on its last day, as the comparison is strict. For day 150 and
    // versions ending on 100, 200 and 999999, the first is passed over and the one ending on 200
    // is kept.
    while (day_of(line.expiry_day) != OPEN_END && day_of(line.expiry_day) < day) {
        if (!next_line(handle, line) || std::memcmp(&line, head, VERSION_KEY) != 0) return WO_BAD_VERSIONS;
    }
    return 0;
}

// Reads the component's stock record with a lock, waiting as the run
// allows. 0, or WO_COMPONENT.
int lock_component(wo_run& run, const std::string& key) {
    // With deferred updates no lock is taken, as the change is handed to the update list instead.
    // Otherwise the lock outlasts this call: write_line releases it, or the caller does when the
    // component is a phantom. Whatever status the read failed with is reported as WO_COMPONENT.
    return wo_stock_read(run, key.c_str(), !run.deferred, run.component) == 0 ? 0 : WO_COMPONENT;
}

// True when assembly has a bill header that is a phantom (the product's
// own bill headers, open for the call).
bool is_phantom(const wo_run& run, const std::string& assembly, int* status) {
    *status = 0;
    // False has two meanings here, so callers must look at status after it: nonzero says the
    // headers could not be consulted, zero that the component is an ordinary one.
    if (run.bill_headers < 0) {
        *status = WO_NO_BILL_HEADERS;
        return false;
    }
    // A component without a bill header is simply not a phantom; a failed read is no error.
    bmassh_row h{};
    char key[23];
    std::snprintf(key, sizeof key, "%s", assembly.c_str());
    return ARead(run.bill_headers, DBI_EQUAL, key, 1, 0, &h, sizeof h) >= 0 && h.phantom[0] == 'Y';
}

// The unit cost and three part costs of a stock component by STCOSTTYPE.
void stock_costs(const wo_run& run, const stock_row& s, bmwod_row& l) {
    // S takes the standard costs, E the expected cost, which has no split into parts, and any
    // other setting the current costs.
    if (run.cost_type == 'S') {
        l.unit_cost = s.standard_cost;
        l.part_cost_1 = s.standard_labour;
        l.part_cost_2 = s.standard_ohead;
        l.part_cost_3 = s.standard_subcon;
    } else if (run.cost_type == 'E') {
        l.unit_cost = s.expected_cost;
        l.part_cost_1 = l.part_cost_2 = l.part_cost_3 = 0;
    } else {
        l.unit_cost = s.current_cost;
        l.part_cost_1 = s.current_labour;
        l.part_cost_2 = s.current_overhead;
        l.part_cost_3 = s.current_subcontrac;
    }
}

// With BMMULTUNIT YES the quantity per assembly of a stock component is
// converted from the bill line's unit to the stock record's (in
// run.component): the line takes the stock unit and decimals, its weight
// follows the quantity, and the unit it had is kept for the order line.
// When a unit is blank or missing the message is shown and the line keeps
// its own unit.
void convert_unit(wo_run& run, bmassd_row& line) {
    // Cleared before any return, so that a line that is not converted does not inherit the unit
    // remembered for the line before it.
    run.converted_from[0] = '\0';
    if (!run.multi_unit || line.comp_type[0] != 'P' || !run.stock_installed) return;
    const stock_row& s = run.component;
    const std::string bill_unit(rtrim(field_text(line.unit)));
    const std::string stock_unit(rtrim(field_text(s.unit_code)));
    if (bill_unit == stock_unit) return;
    if (stock_unit.empty()) {
        wo_notice(fmsg("st_rec_no_units", rtrim(std::string(s.warehouse, 2) + std::string(field_text(s.product)))));
        return;
    }
    stunitd_row from{}, to{};
    if (!unit_record_read(bill_unit.c_str(), from, nullptr, nullptr, nullptr, nullptr)) {
        wo_notice(fmsg("com_unit_not_found", bill_unit));
        return;
    }
    if (!unit_record_read(stock_unit.c_str(), to, nullptr, nullptr, nullptr, nullptr)) {
        wo_notice(fmsg("stock_unit_not_found", stock_unit));
        return;
    }
    const std::string own(trim(field_text(s.number_of_dp)));
    // The remainder by 10 keeps the setting to one digit, as the decimals are passed on and stored
    // as a single character.
    const std::string stock_dp = own.empty() ? std::to_string(run.qty_decimals % 10) : own;
    const std::string line_dp(field_text(line.qty_decimals));
    char key[24];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", s.warehouse, std::string(field_text(s.product)).c_str());
    stunitc_row conv{};
    double converted = 0;
    // A result of -1 is the one taken as converted; on any other the line keeps its unit, quantity
    // and weight.
    if (unit_convert(from, to, line_dp.c_str(), stock_dp.c_str(), " ", line.qty_per_bundle, conv, key, 0, &converted,
                     0) != -1)
        return;
    // write_line copies this into the order line, where it shows which unit the bill was written
    // in.
    std::snprintf(run.converted_from, sizeof run.converted_from, "%-8.8s", bill_unit.c_str());
    field_set(line.unit, stock_unit);
    field_set(line.qty_decimals, stock_dp.substr(0, 1));
    // Must come before the quantity is replaced, since it needs the old one. The weight per
    // assembly stays the same: 12 pieces of 0.5 converted to 1 box give 0.5 * 12 / 1 = 6 per box.
    // A converted quantity of zero would divide by zero, hence the test.
    line.weight_per_unit =
        converted == 0 ? 0 : pellround(line.weight_per_unit * line.qty_per_bundle / converted, run.weight_decimals);
    line.qty_per_bundle = converted;
}

// Writes one works order line of the bill line: quantity required,
// required day (never before day 1), costs, and for a stock item the
// allocation of the component (locked in run.component). 0, or the
// failing status.
int write_line(wo_run& run, const bmassd_row& bill, double required, double per_finished, long day,
               const char* refs_key, double cost_multiplier) {
    cost_breakdown line_costs;
    // A reference, not a copy: the line sequence counted up further down has to stay in the run's
    // header for the next line.
    bmwoh_row& h = run.header;
    bmwod_row l{};
    wo_line_blank(l);
    l.line_type[0] = bill.comp_type[0];
    field_set(l.component, component_key(bill));
    field_set(l.description, rtrim(field_text(bill.description)));
    field_set(l.unit, rtrim(field_text(bill.unit)));
    field_set(l.lead_time, rtrim(field_text(bill.lead_time)));
    field_set(l.bill_text_108, field_text(bill.bill_text_114));
    field_set(l.bill_text_132, field_text(bill.bill_text_134));
    field_set(l.bill_text_138, field_text(bill.bill_text_140));
    field_set(l.quantity_decimals, field_text(bill.qty_decimals));
    if (run.converted_from[0]) std::memcpy(l.bill_unit, run.converted_from, sizeof l.bill_unit);
    const int line_dp = std::atoi(std::string(field_text(bill.qty_decimals)).c_str());
    l.quantity_required = pellround(required, line_dp);
    l.quantity_per = per_finished;
    l.weight_per_unit = bill.weight_per_unit;
    l.bill_amount_208 = bill.percentage;
    l.bill_amount_280 = bill.amount_216;
    // Long lead times can count back past the start of the calendar; such a day is written as day
    // 1.
    field_set(l.date_required, datconv(day < 1 ? 1 : day));
    const bool stock_item = l.line_type[0] == 'P' && run.stock_installed;
    if (stock_item) {
        stock_row& s = run.component;
        stock_costs(run, s, l);
        if (run.cost_type == 'S')
            line_costs = {{s.std_mat_cost, s.standard_labour, s.standard_ohead, s.standard_subcon}};
        else if (run.cost_type == 'E')
            line_costs = {{s.expected_cost, 0, 0, 0}};
        else
            line_costs = {{s.current_cost, s.current_labour, s.current_overhead, s.current_subcontrac}};
        field_set(l.stock_text_96, rtrim(field_text(s.standard_bin)));
        // A trial kit reserves nothing, and neither does a component marked for bulk issue. Their
        // costs and bin are still filled in above.
        if (h.trial_kit[0] != 'Y' && s.bulk_issue[0] != 'Y') {
            const int dp = stock_decimals(run, s);
            // The allocated quantity is held as text inside the stock record, so it is read and
            // put back through this pointer. The sum is rounded to the decimals of the stock
            // record, which can differ from those of the line.
            char* field = spall_special_qty_ref(s);
            const double before = field_double(field);
            const double after = pellround(before + l.quantity_required, dp);
            if (alloc_diag_on()) alloc_diag_write(s, "mrwocr", c_appid, 2, 1, before, after);
            l.allocated_quantity = pellround(l.quantity_required, dp);
            // The update list receives the quantity to add, not the new total, as the record was
            // read without a lock and may change before the list is applied. Without deferral the
            // lock taken by lock_component makes it correct to write the total.
            if (run.deferred) {
                updlist_add_stock(&s, l.quantity_required, 0, 0, dp);
            } else {
                field_put_double(field, after);
                const int rewritten = ARewrite(run.stock, &s, sizeof s, 0);
                if (rewritten < 0) return rewritten;
            }
        }
        // Stands outside the allocation branch because the record was locked for trial kits and
        // bulk items too; without it they would keep the component from other users.
        if (!run.deferred) dbi_unlock(run.stock, 0);
    } else if (l.line_type[0] == 'S') {
        // Lines of type S are priced from the materials table, keyed by the product without its
        // warehouse. When no record is found the line is written all the same, with the costs
        // wo_line_blank left in it.
        bmmat_row m{};
        char key[21];
        std::snprintf(key, sizeof key, "%.20s", std::string(field_text(bill.comp_product)).c_str());
        if (ARead(run.materials, DBI_EQUAL, key, 1, 0, &m, sizeof m) >= 0) {
            l.unit_cost = m.unit_cost;
            l.part_cost_1 = m.labour_cost;
            l.part_cost_2 = m.overhead_cost;
            l.part_cost_3 = m.outwork_cost;
            // The first figure is what remains of the unit cost after its parts: a cost of 10 with
            // labour 3, overhead 2 and outwork 1 leaves 4.
            line_costs = {{m.unit_cost - m.labour_cost - m.overhead_cost - m.outwork_cost, m.labour_cost,
                           m.overhead_cost, m.outwork_cost}};
        }
    }
    // The component has been allocated by this point, so a caller that gets this status, or a
    // later failure, must undo the order's changes as a whole.
    if (run.count >= WO_LINES_MAX) {
        wo_notice(fmsg("too_many_wo_lines", WO_LINES_MAX));
        return WO_TOO_MANY_LINES;
    }
    ++run.count;
    if (run.line_count) *run.line_count = run.count;
    char number[4];
    wo_line_number_text(run.count, number);
    char key[24];
    // Ten characters of order number, the three of the line number and a final 0: the first line
    // of order 000125 gets "000125    0010".
    std::snprintf(key, sizeof key, "%-10.10s%s0", h.order_number, number);
    field_set(l.line_key, key);
    if (run.tickover) {
        putfield("tickover", "detail", key);
        flushscr();
    }
    // The line takes the present value and the header moves on to the next, so after one line of a
    // new order the header holds 1. The circuit references below are filed under this value, so it
    // has to be set before they are copied.
    l.line_sequence = h.line_sequence++;
    l.unit_cost_copy = l.unit_cost_copy2 = l.unit_cost;
    l.part_cost_1_copy = l.part_cost_1_copy2 = l.part_cost_1;
    l.part_cost_2_copy = l.part_cost_2_copy2 = l.part_cost_2;
    l.part_cost_3_copy = l.part_cost_3_copy2 = l.part_cost_3;
    l.quantity_per_2 = l.quantity_per_3 = l.quantity_per;
    const int written = AWrite(run.lines, &l, sizeof l, 0);
    if (written < 0) return written;
    if (run.circuit_refs && l.line_type[0] != 'C') {
        char from[40], to[40];
        // References are found by the 22 characters of the bill they belong to and a six-digit
        // reference number, and are filed under the order number and the line's sequence. For a
        // superseded phantom refs_key is the alternative bill, not the component named on the
        // parent's line.
        std::snprintf(from, sizeof from, "%-22.22s%06d", refs_key, static_cast<int>(bill.circuit_ref));
        std::snprintf(to, sizeof to, "%-10.10s%06d", h.order_number, static_cast<int>(l.line_sequence));
        // explode_phantom sets refs_source while it reads a superseding bill; a negative value
        // means the references of the product's bill.
        const int source = run.refs_source >= 0 ? run.refs_source : run.bill_refs;
        const int copied = ws_detail_copy(source, 'C', from, run.order_refs, 'D', to);
        if (copied != 0) return copied;
    }
    if (run.costing) {
        const int costed = wo_cost_line_write('M', h.order_number, bill, line_costs, run.count, cost_multiplier);
        if (costed < 0) return costed;
    }
    return 0;
}

// Explodes one phantom: its components at quantity (the phantom's required
// quantity), all wanted by the phantom's start (its lead time counted back
// from required_day). Deeper phantoms are exploded while the level
// counter stays below BMLEVELS; beyond it "maxlevels_exceeded" is shown and
// the phantom skipped. 0, or a wo_create_status.
int explode_phantom(wo_run& run, const std::string& phantom, double quantity, long required_day) {
    stock_row ps{};
    double lead = 0;
    // The lead time is read without a lock, since the phantom's own record is not changed. A blank
    // warehouse or a failed read leaves a lead time of zero, and the components are then wanted on
    // the phantom's required day.
    if (run.stock_installed && std::memcmp(phantom.c_str(), "  ", 2) != 0 &&
        wo_stock_read(run, phantom.c_str(), false, ps) == 0)
        lead = ps.manufactured_lead;
    // The cast drops the fraction: a lead time of 3.7 counts as 3 days.
    const long start = count_back(run, required_day, static_cast<long>(lead));
    std::string bill = phantom;
    int lines = run.bill_lines;
    // Owned by this call, so the tables close on every return. Each deeper phantom opens its own.
    dbi_handle alt_lines, alt_refs;
    // The lines of this phantom (not of the deeper ones) take their circuit
    // references from the table of the bill they are read from.
    struct refs_restore {
        // The destructor puts the outer bill's source back on every return, including failures.
        // Being declared after the handles, it runs before they close, so refs_source does not
        // point at a closed table.
        wo_run& run;
        int kept;
        ~refs_restore() { run.refs_source = kept; }
    } restore{run, run.refs_source};
    if (run.super_mode != 0) {
        bmassh_row super{};
        bmaltx_row xref{};
        // The superseding bill is looked up for the day the phantom starts, not the order's due
        // day, and is used when it is itself marked as a phantom.
        if (bom_alt_lookup(phantom.c_str(), &super, &xref, start) && super.phantom[0] == 'Y') {
            if (AOpen((run.bm_dir + "bmaltd.m").c_str(), nullptr, 0, alt_lines.out(), 0, 0) < 0)
                return WO_NO_BILL_LINES;
            if (run.circuit_refs && AOpen((run.bm_dir + "bmaltc.m").c_str(), nullptr, 0, alt_refs.out(), 0, 0) < 0)
                return WO_NO_BILL_REFS;
            lines = alt_lines.get();
            bill = std::string(xref.alternative, 22);
            run.phantom_superseded = true;
            run.refs_source = alt_refs.get();
        } else {
            // Resets what an outer, superseded phantom may have set; otherwise this phantom's
            // references would be looked for in the alternative table.
            run.refs_source = -1;
        }
    } else {
        // The phantom's own lines come from the product's bill table.
        if (AOpen((run.bm_dir + "bmassd.m").c_str(), nullptr, 0, alt_lines.out(), 0, 0) < 0) return WO_NO_BILL_LINES;
        lines = alt_lines.get();
    }
    const double order_qty = run.header.quantity_required;
    position_at(lines, bill.c_str(), BILL_KEY);
    bmassd_row line{};
    char last[VERSION_KEY] = {};
    bool any = false;
    while (next_line(lines, line)) {
        if (std::memcmp(&line, bill.c_str(), BILL_KEY) != 0) break;
        // choose_version may stop at an early version, and the later ones of the same line then
        // follow in the table. They are skipped by their common head, so a line with three
        // versions gives one order line. The flag keeps the first row from being compared with an
        // empty head.
        if (any && std::memcmp(&line, last, VERSION_KEY) == 0) continue;
        if (line.alternative != '0') continue;
        std::memcpy(last, &line, VERSION_KEY);
        any = true;
        const int versions = choose_version(lines, line, start);
        if (versions != 0) return versions;
        const std::string comp = component_key(line);
        const bool stock_item = line.comp_type[0] == 'P' && run.stock_installed;
        if (stock_item) {
            const int locked = lock_component(run, comp);
            if (locked != 0) return locked;
            convert_unit(run, line);
        } else {
            // convert_unit is not called for these lines, so the unit of an earlier conversion has
            // to be cleared here.
            run.converted_from[0] = '\0';
        }
        int status = 0;
        if (is_phantom(run, comp, &status)) {
            // A phantom is not allocated itself, so its record is released before its components
            // are locked.
            if (stock_item) dbi_unlock(run.stock, 0);
            // wo_explode enters at level 1. With BMLEVELS 1 a phantom inside a phantom is left
            // out, with 2 it is exploded. The limit also ends the recursion for a bill that
            // contains itself.
            if (run.level >= run.levels) {
                wo_notice(fmsg("maxlevels_exceeded", rtrim(comp), run.levels));
                continue;
            }
            // The deeper call may read through the same table handle and move its position, so the
            // full key of this line is kept to come back to it.
            char remembered[LINE_KEY];
            std::memcpy(remembered, &line, LINE_KEY);
            ++run.level;
            const long day =
                count_back(run, required_day, wo_lead_time_days(run.line_times, line.lead_time, lead));
            // Quantities multiply on the way down: 5 assemblies with 2 phantoms each pass 10, and
            // a component used 3 times per phantom then needs 30.
            const int deeper = explode_phantom(run, comp, quantity * line.qty_per_bundle, day);
            --run.level;
            if (deeper != 0) return deeper;
            // Back on the line of the phantom, so that the next read goes on behind it.
            position_at(lines, remembered, LINE_KEY);
            ARead(lines, DBI_EQUAL, remembered, 1, 0, &line, sizeof line);
            continue;
        }
        if (status != 0) return status;
        const double required = quantity * line.qty_per_bundle;
        const int dp = std::atoi(std::string(field_text(line.qty_decimals)).c_str());
        // The quantity for one finished product across all levels: 30 required for an order of 5
        // gives 6. It is taken from the rounded quantity, and an order quantity of zero gives 0
        // instead of a division by zero.
        const double per = order_qty == 0 ? 0 : pellround(required, dp) / order_qty;
        const int written = write_line(run, line, required, per, start, bill.c_str(),
                                       order_qty == 0 ? 0 : quantity / order_qty);
        if (written != 0) return written;
    }
    return 0;
}

}  // namespace

long wo_super_day(const wo_run& run, const bmwoh_row& request) {
    // A date that is blank or does not convert to a positive day gives today.
    const long d = datchk(field_text(run.super_by_start ? request.date_entered : request.date_required));
    return d > 0 ? d : today();
}

int wo_run_settings(wo_run& run) {
    run.stock_installed = syskey_yes("ST_INSTAL", "00") != 0;
    if (run.stock_installed) run.st_dir = dir_of("STFILESDD");
    run.bm_dir = dir_of("BMFILESDD");
    run.mr_dir = dir_of("MRFILESDD");
    run.cost_type = syskey_get("STCOSTTYPE", "00")[0];
    run.weight_decimals = syskey_int("STWEIGHTDP", "00");
    run.qty_decimals = syskey_int("STQTYDEC", "00");
    const std::string version(trim(syskey_get("MRVERSION", "00")));
    // Both settings are needed: version exactly 1, and a calendar control beginning with Y in
    // either case.
    run.mr_calendar = version == "1" && upcase(trim(syskey_get("MRCALCTRL", "00"))).rfind('Y', 0) == 0;
    const std::string levels(trim(syskey_get("BMLEVELS", "00")));
    run.levels = std::atoi(levels.c_str());
    // A key that is empty or not a number reads as 0 and is refused as well. The settings after
    // this point are then not filled in, so the run must not go on.
    if (run.levels < 1 || run.levels > 99) return WO_BAD_LEVELS;
    run.line_times = syskey_yes("BMLEADTIME", "00") != 0;
    run.multi_unit = syskey_yes("BMMULTUNIT", "00") != 0;
    run.super_by_start = std::string(trim(syskey_get("BMSUPERDAT", "00"))) == "START";
    run.circuit_refs = syskey_yes("BMCCTREFS", "00") != 0;
    run.costing = using_project("DA0501", 0) != 0;
    return 0;
}

int wo_ask_list(std::initializer_list<std::string> lines) {
    // A run without a user cannot be asked and takes answer 1.
    if (!user_present()) return 1;
    return poplist_keys(std::vector<std::string>(lines), {1, 9});
}

void wo_notice(const std::string& text) {
    // An unattended run writes to its log, as nobody would be there to close a pop-up.
    if (user_present())
        pop_a(text);
    else
        runlog_write(text);
}

int wo_stock_read(wo_run& run, const char* key, bool lock, stock_row& out) {
    char k[24];
    // Pads or cuts the key to the 22 characters of a stock key, so callers may pass a shorter one.
    std::snprintf(k, sizeof k, "%-22.22s", key);
    if (!lock) {
        const int st = ARead(run.stock, DBI_EQUAL, k, 1, 0, &out, sizeof out);
        return st >= 0 ? 0 : st;
    }
    // A clerk's run waits while the record is held; a run in the background
    // with mode 99 answers a pop-up for each new try; any other run gives up
    // after about a minute with the key in its run log.
    row_lock_policy policy;
    // Mode 99 makes a difference when a user is present; without one the policy keeps its default
    // waiting, whatever the mode.
    if (user_present()) {
        if (run.mode == 99) {
            policy.popup = "stock_locked";
            policy.popup_text = "";
        } else {
            policy.clerk_waits = true;
        }
    }
    // Copied by value into both callbacks, which run while the read is waiting.
    const std::string shown(rtrim(std::string(k)));
    policy.give_up = [shown] { runlog_write(fmsg("stock_locked", shown)); };
    if (run.tickover)
        policy.waiting = [shown] {
            putfield("tickover", "error", fmsg("stock_locked", shown));
            flushscr();
        };
    const int st = wait_for_row_lock(run.stock, DBI_EQUAL, k, 1, &out, sizeof out, policy);
    // Clears the waiting message whether or not the record was obtained, so it does not stay
    // beside the next line.
    if (run.tickover) {
        putfield("tickover", "error", "");
        flushscr();
    }
    return st >= 0 ? 0 : st;
}

int wo_explode(wo_run& run) {
    // Walks the product's bill once: for each line it picks the valid version, locks and converts
    // a stock component, then either hands a phantom to explode_phantom or writes the line. The
    // first failing status ends the walk with the lines written so far still in place, for the
    // caller to undo.
    run.count = 0;
    if (run.line_count) *run.line_count = 0;
    const long lead = static_cast<long>(run.product.manufactured_lead);
    const long start = count_back(run, run.due_day, lead);
    const double order_qty = run.header.quantity_required;
    const int lines = run.bill_lines;
    position_at(lines, run.bill_key, BILL_KEY);
    bmassd_row line{};
    char last[VERSION_KEY] = {};
    bool any = false;
    while (next_line(lines, line)) {
        if (std::memcmp(&line, run.bill_key, BILL_KEY) != 0) break;
        if (any && std::memcmp(&line, last, VERSION_KEY) == 0) continue;
        if (line.alternative != '0') continue;
        std::memcpy(last, &line, VERSION_KEY);
        any = true;
        // The version depends on the day production starts, not on the day this line is wanted, so
        // all lines of the bill are judged by the same day.
        const int versions = choose_version(lines, line, start);
        if (versions != 0) return versions;
        // A line's own lead time counts back from the due day and replaces the product's: for due
        // day 160 and a product lead time of 10, a line with "2W" is wanted on day 146, one
        // without a lead time on day 150.
        const long day =
            count_back(run, run.due_day, wo_lead_time_days(run.line_times, line.lead_time, static_cast<double>(lead)));
        const std::string comp = component_key(line);
        const bool stock_item = line.comp_type[0] == 'P' && run.stock_installed;
        if (stock_item) {
            const int locked = lock_component(run, comp);
            if (locked != 0) return locked;
            convert_unit(run, line);
        } else {
            run.converted_from[0] = '\0';
        }
        int status = 0;
        if (is_phantom(run, comp, &status)) {
            if (stock_item) dbi_unlock(run.stock, 0);
            char remembered[LINE_KEY];
            std::memcpy(remembered, &line, LINE_KEY);
            run.level = 1;
            const int exploded = explode_phantom(run, comp, line.qty_per_bundle * order_qty, day);
            // Reset before the status is looked at, so the level is back at 0 after a failure too.
            run.level = 0;
            if (exploded != 0) return exploded;
            position_at(lines, remembered, LINE_KEY);
            ARead(lines, DBI_EQUAL, remembered, 1, 0, &line, sizeof line);
            continue;
        }
        if (status != 0) return status;
        // At the top level the quantity per assembly is the bill's own, so nothing has to be
        // divided by the order quantity.
        const int written = write_line(run, line, line.qty_per_bundle * order_qty, line.qty_per_bundle, day,
                                       run.bill_key, 0);
        if (written != 0) return written;
    }
    // Lines of a superseding or an alternative bill are costed under its
    // scenario.
    if (run.costing && run.count > 0) {
        // A chosen code takes precedence: with both fields filled the lines are costed as S, with
        // the alternative bill alone as A. With neither they stay under the M they were written
        // with.
        const bool code = !trim(field_text(run.chosen_code, 22)).empty();
        const bool alternative = !trim(field_text(run.alt_bill_key, 22)).empty();
        if (code || alternative) {
            const int retyped = wo_cost_lines_retype(code ? 'S' : 'A', run.header);
            if (retyped != 0) return retyped;
        }
    }
    return 0;
}

int wo_expected_receipt(wo_run& run) {
    bmwoh_row& h = run.header;
    // Nothing is expected into stock from a trial kit, without the stock system, or for a product
    // with a blank warehouse.
    if (!run.stock_installed || h.trial_kit[0] == 'Y' || std::memcmp(h.warehouse, "  ", 2) == 0) return 0;
    stock_row s{};
    if (wo_stock_read(run, run.product_key, !run.deferred, s) != 0) return WO_PRODUCT_HELD;
    const int dp = stock_decimals(run, s);
    const double before = s.on_order_qty;
    const double after = pellround(before + h.quantity_required, dp);
    if (ono_diag_on()) ono_diag_write(s, "mrwocr", c_appid, 1, 1, before, after);
    if (run.deferred) {
        // As with allocations, the list gets the quantity to add and not the total. A due day that
        // is not positive is passed as 0.
        updlist_add_stock(&s, 0, h.quantity_required, static_cast<int>(run.due_day > 0 ? run.due_day : 0), dp);
        return 0;
    }
    s.on_order_qty = after;
    if (run.due_day > 0) {
        const long next_due = datchk(field_text(s.delivery_date));
        // The record keeps the nearest delivery still to come. With today 100 and this order due
        // on 160, a stored day of 90 has passed and one of 200 is later, so both become 160, while
        // 130 stays.
        if (next_due < today() || next_due > run.due_day) field_set(s.delivery_date, datconv(run.due_day));
    }
    // The result is kept until after the unlock, so the product's record is released even when the
    // rewrite fails.
    const int written = ARewrite(run.stock, &s, sizeof s, 0);
    dbi_unlock(run.stock, 0);
    return written < 0 ? written : 0;
}
