// The multi-level explosion of a bill of materials that costing and the
// roll-up use, and the cost lines of an order's bill.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/works/works_calendar/works_calendar.h"
#include "common/projects/works_projects/works_order_projects.h"
#include "common/works_orders/costing/works_order_costs.h"
#include "common/works_orders/costing/works_order_costs_internal.h"
#include "common/works_orders/wo_create/works_order_create.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"

namespace {

// Catalogue numbers for FileOpen. The own bills (51, 52) and the alternative bills (432, 433) are
// read into the same row types, so one walk serves both.
constexpr int FILE_STOCK = 8;
constexpr int FILE_BMASSH = 51;
constexpr int FILE_BMASSD = 52;
constexpr int FILE_BMALTH = 432;
constexpr int FILE_BMALTD = 433;
constexpr int FILE_BMMAT = 476;
constexpr int FILE_BMWOD = 468;
// The leading bytes that all versions of one bill line have in common; the first 22 of them are
// the key of the bill.
constexpr int VERSION_KEY = 26;
// The highest six-digit day, standing for a line that does not end.
constexpr long OPEN_END = 999999;

// Running numbers of the cost lines, one for mode 1 and one for mode 2. They live outside the
// functions so that numbering continues through nested phantoms, and they run on until
// wo_cost_counters_reset.
int bill_counter = 0;
int alt_counter = 0;

// Shows a message: a pop-up, or the run-log line of a run without a user.
void notice(const std::string& text) {
    if (user_present())
        pop_a(text);
    else
        runlog_write(text);
}

// A blank day gives OPEN_END, so that a line without an expiry day is not taken as ended on day 0.
long day_of(const char* six) {
    const std::string t(trim(field_text(six, 6)));
    return t.empty() ? OPEN_END : std::atol(t.c_str());
}

// Both parts are padded to full width because the key is compared and read by position: warehouse
// 01 and product C1 give 01C1 and 18 blanks.
std::string component_key(const bmassd_row& line) {
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.comp_warehouse,
                  std::string(field_text(line.comp_product)).c_str());
    return key;
}

// Read once and kept for the life of the process; a later change of STVALDEC is not seen by a
// running program.
int value_decimals() {
    static const int dp = syskey_int("STVALDEC", "00");
    return dp;
}

// The system keys an explosion depends on, gathered in one read; each nested bom_explode gathers
// them again.
struct explode_settings {
    bool line_times = false;
    int weight_dp = 0;
    bool calendar = false;
    int levels = 1;
    std::string mr_dir;
    bool stock = false;
    bool circuit_refs = false;
};

explode_settings settings() {
    explode_settings s;
    s.line_times = syskey_yes("BMLEADTIME", "00") != 0;
    s.weight_dp = syskey_int("STWEIGHTDP", "00");
    // The calendar counts only when all three keys agree; otherwise skip_back subtracts plain
    // days.
    s.calendar = syskey_yes("MR_INSTAL", "00") && std::string(trim(syskey_get("MRVERSION", "00"))) == "1" &&
                 syskey_yes("MRCALCTRL", "00");
    const int levels = syskey_int("BMLEVELS", "00");
    // Kept within 1 to 99: 0 gives 1, 5 stays 5 and 250 gives 99.
    s.levels = levels >= 2 ? (levels >= 100 ? 99 : levels) : 1;
    s.mr_dir = rtrim(syskey_get("MRFILESDD", "00"));
    s.stock = syskey_yes("ST_INSTAL", "00") != 0;
    s.circuit_refs = syskey_yes("BMCCTREFS", "00") != 0;
    return s;
}

// Moves a day back by a lead time. Without the calendar, day 1000 less 5 is 995; with it,
// mr_calendar_skip does the step on a copy of the day.
long skip_back(const explode_settings& s, long day, long days) {
    if (s.calendar) {
        long d = day;
        return mr_calendar_skip("M", &d, days, 1, s.mr_dir.c_str());
    }
    return day - days;
}

// False when the file does not open or the row is not read. With lock the read goes through
// wo_costs_locked_read, and the caller has to release the row with dbi_unlock.
bool read_stock(const std::string& key, stock_row& s, bool lock) {
    const int h = FileOpen(FILE_STOCK, 2);
    if (h < 0) return false;
    char k[24];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    if (!lock) return ARead(h, DBI_EQUAL, k, 1, 0, &s, sizeof s) >= 0;
    return wo_costs_locked_read(h, k, &s, sizeof s, "stock_locked") >= 0;
}

// A component without a header of its own is no phantom, so a missing row and a failed open both
// give false and the component is treated as an ordinary line.
bool phantom_header(int file, const std::string& key) {
    const int h = FileOpen(file, 2);
    if (h < 0) return false;
    bmassh_row head{};
    char k[24];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return ARead(h, DBI_EQUAL, k, 1, 0, &head, sizeof head) >= 0 && head.phantom[0] == 'Y';
}

// Splits the unit cost of a material into four amounts that add up to it again: a unit cost of 10
// with labour 2, overhead 1 and outwork 3 leaves 4 in amount[0]. Without a row the breakdown keeps
// its initial state.
cost_breakdown material_costs(const bmassd_row& line) {
    cost_breakdown b;
    const int h = FileOpen(FILE_BMMAT, 2);
    bmmat_row m{};
    char key[24];
    // Materials are keyed by product alone, without the warehouse.
    std::snprintf(key, sizeof key, "%.20s", std::string(field_text(line.comp_product)).c_str());
    if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &m, sizeof m) >= 0) {
        b.amount[0] = m.unit_cost - m.labour_cost - m.overhead_cost - m.outwork_cost;
        b.amount[1] = m.labour_cost;
        b.amount[2] = m.overhead_cost;
        b.amount[3] = m.outwork_cost;
    }
    return b;
}

// The cost lines of one bill line under the scenarios the keys call for.
int write_scenarios(const char* order, const bmassd_row& line, const cost_breakdown& costs, int number,
                    double multiplier, const char* bill_code, const char* alternative_key) {
    // A null pointer and a key of blanks both count as not given.
    const bool code = bill_code && !trim(field_text(bill_code, 22)).empty();
    const bool alternative = alternative_key && !trim(field_text(alternative_key, 22)).empty();
    int status = 0;
    // Without keys the lines S and A are written; with a bill code alone M and A; with an
    // alternative alone M and S; with both only M. The first failing write stops the rest and its
    // status is returned.
    if (code || alternative) status = wo_cost_line_write('M', order, line, costs, number, multiplier);
    if (status >= 0 && !code) status = wo_cost_line_write('S', order, line, costs, number, multiplier);
    if (status >= 0 && !alternative) status = wo_cost_line_write('A', order, line, costs, number, multiplier);
    return status < 0 ? status : 0;
}

// The version of the line valid on day (later versions of the same bill
// line read while it has ended before day). A broken chain is shown
// ("bad_supercession") and answers false: the explosion stops with
// WO_BAD_VERSIONS, the program goes on.
bool choose_version(int handle, bmassd_row& line, long day) {
    // Copied first because the reads below overwrite line, and the next version must be compared
    // with the line this began with.
    char head[VERSION_KEY];
    std::memcpy(head, &line, VERSION_KEY);
    char key[40];
    // A line is still valid on its expiry day: one ending on day 100 is kept for day 100 and read
    // past for day 101. Each read moves the handle on, so the caller's loop continues after the
    // version chosen. The end of the table or a different line means that no version reaches the
    // day.
    while (day_of(line.expiry_day) != OPEN_END && day_of(line.expiry_day) < day)
        if (ARead(handle, DBI_NEXT, key, 1, 0, &line, sizeof line) < 0 ||
            std::memcmp(&line, head, VERSION_KEY) != 0) {
            notice(fmsg("bad_supercession"));
            return false;
        }
    return true;
}

}  // namespace

// The counters are raised before use, so the next cost line of either sort gets number 1.
void wo_cost_counters_reset() { bill_counter = alt_counter = 0; }

int bom_line_unit_convert(bmassd_row& bill_line, const stock_row& stock) {
    // Answers -1 when there is nothing to convert: the key is off, the line is not of type P, or
    // the units differ at most in trailing blanks.
    if (!syskey_yes("BMMULTUNIT", "00") || bill_line.comp_type[0] != 'P') return -1;
    if (rtrim(field_text(bill_line.unit)) == rtrim(field_text(stock.unit_code))) return -1;
    // The conversion of bill units into stock units is not part of the
    // explosion yet: the line keeps its own unit and says so.
    notice(fmsg("unit_not_converted", rtrim(field_text(bill_line.unit)), rtrim(field_text(stock.unit_code))));
    return 0;
}

// Adds the extended cost of one line to the four totals, rounding after each addition; a unit cost
// of 1.25 for 3 pieces adds 3.75. The totals gather over all levels because nested calls share the
// counters.
void cost_accumulate(bom_explode_counters& counters, const bmwod_row& line) {
    const double parts[4] = {line.unit_cost, line.part_cost_1, line.part_cost_2, line.part_cost_3};
    for (int i = 0; i < 4; ++i)
        counters.costs.amount[i] =
            pellround(counters.costs.amount[i] + parts[i] * line.quantity_required, value_decimals());
}

// Walks one bill and calls itself for phantoms, whose components take their place. Mode 0 makes
// order lines, or only totals with cost_only; modes 1 and 2 write cost lines. The counters and
// header are shared by all levels. Returns 0 or an error code, also left in errcode; 0 is returned
// too when the line limit ends the walk early.
int bom_explode(const char* assembly_key, bmwoh_row& header, double quantity, double multiplier, long due_day,
                bom_explode_counters& counters, int cost_only, int alternative_tables, int mode,
                const char* bill_code, const char* alternative_bill_key, int /*spare*/) {
    const explode_settings s = settings();
    const int lines = FileOpen(alternative_tables ? FILE_BMALTD : FILE_BMASSD, alternative_tables ? 3 : 2);
    if (lines < 0) return errcode = lines;
    const int header_file = alternative_tables ? FILE_BMALTH : FILE_BMASSH;
    std::string assembly(assembly_key, 22);
    double lead = 0;
    // A key with a blank warehouse part has no stock row to look up, so its lead time stays 0.
    if (s.stock && assembly.compare(0, 2, "  ") != 0) {
        stock_row a{};
        if (read_stock(assembly, a, false)) lead = a.manufactured_lead;
    }
    // Components are needed when making the assembly starts, so its lead time is taken off the due
    // day. Any fraction is cut: 5.5 days count as 5.
    const long component_due = skip_back(s, due_day, static_cast<long>(lead));
    char key[40];
    std::snprintf(key, sizeof key, "%s", assembly.c_str());
    // Only sets the place in the table, which is why no buffer is given and the result is not
    // looked at; the NEXT reads start from here.
    ARead(lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
    bmassd_row line{};
    char last[VERSION_KEY] = {};
    bool any = false;
    while (ARead(lines, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        // The first line with another parent key ends the bill.
        if (std::memcmp(&line, assembly.data(), 22) != 0) break;
        // Later versions of a line already handled are passed over, since choose_version has
        // picked one of them. The flag any keeps the zeroed last from being compared before a
        // first line has been taken.
        if (line.alternative != '0' || (any && std::memcmp(&line, last, VERSION_KEY) == 0)) continue;
        std::memcpy(last, &line, VERSION_KEY);
        any = true;
        // The version is chosen for the day the components are needed, not for the due day of the
        // assembly. The call may replace line with a later version.
        if (!choose_version(lines, line, component_due)) return errcode = WO_BAD_VERSIONS;
        // Tested before the stock row of this line is read and locked. The limit applies only
        // where order lines are written; a costing run may go beyond it.
        if (!cost_only && counters.lines >= BOM_EXPLODE_MAX_LINES) {
            notice(fmsg("no_more_room"));
            return errcode = 0;
        }
        const std::string comp = component_key(line);
        const bool stock_item = line.comp_type[0] == 'P' && s.stock;
        stock_row cs{};
        bool stock_read = false;
        if (stock_item) {
            // Locked unless only costs are wanted, because the allocation further down rewrites
            // this row from the copy read here.
            stock_read = read_stock(comp, cs, !cost_only);
            if (!stock_read) notice(fmsg("stock_not_found", rtrim(comp)));
            if (stock_read) bom_line_unit_convert(line, cs);
        }
        // For an alternative bill the component may be a phantom in either header table, so both
        // are asked.
        if (phantom_header(header_file, comp) || (alternative_tables && phantom_header(FILE_BMASSH, comp))) {
            // A phantom gets no allocation itself, and the deeper call reads stock rows of its
            // own, so the lock is given up first.
            if (stock_read && !cost_only) dbi_unlock(FileOpen(FILE_STOCK, 2), 0);
            if (counters.level < s.levels) {
                // The deeper call reads own bills from the table this loop may be walking and
                // moves its place. The first 33 bytes of the row are kept to find the way back.
                char remembered[40];
                std::memcpy(remembered, &line, 33);
                remembered[33] = '\0';
                const long sub_due =
                    skip_back(s, component_due, wo_lead_time_days(s.line_times, line.lead_time, lead));
                ++counters.level;
                // The quantity is handed down unchanged and the multiplier grows: 2 per assembly
                // above and 3 per phantom here give 6. The 0 for the alternative tables makes a
                // phantom's components come from the own bills, even under an alternative bill.
                const int deeper = bom_explode(comp.c_str(), header, quantity, multiplier * line.qty_per_bundle,
                                               sub_due, counters, cost_only, 0, mode, bill_code,
                                               alternative_bill_key, 0);
                // Lowered before the result is tested, so that the level is right on failure as
                // well.
                --counters.level;
                if (deeper != 0) return deeper;
                // The deeper call also answers 0 when the lines ran out. Leaving here keeps each
                // outer level from showing the same message again.
                if (!cost_only && counters.lines >= BOM_EXPLODE_MAX_LINES) return errcode = 0;
                // Back to the phantom's own line, so that the next read goes on after it.
                std::snprintf(key, sizeof key, "%s", remembered);
                ARead(lines, DBI_EQUAL, key, 1, 0, &line, sizeof line);
            } else {
                // Below the permitted depth the phantom is reported and left out, and the walk
                // continues with the next line.
                notice(fmsg("maxlevels_exceeded", rtrim(comp), s.levels));
            }
            continue;
        }
        // These modes write cost lines only: the order line, allocation and running totals below
        // are not reached.
        if (mode == 1 || mode == 2) {
            // A stock item takes its costs from the stock row just read and a line of type S from
            // the materials table; anything else, or an unread stock row, keeps the initial
            // breakdown.
            const cost_breakdown costs = stock_item ? (stock_read ? unit_costs_by_cost_type(cs) : cost_breakdown{})
                                         : line.comp_type[0] == 'S' ? material_costs(line)
                                                                    : cost_breakdown{};
            int status;
            if (mode == 1)
                status = write_scenarios(header.order_number, line, costs, ++bill_counter, multiplier, bill_code,
                                         alternative_bill_key);
            else
                status = wo_cost_line_write('A', header.order_number, line, costs, ++alt_counter, multiplier);
            if (status < 0) return errcode = status;
            continue;
        }
        // mode 0: a works order line of the component.
        bmwod_row l{};
        wo_line_blank(l);
        l.line_type[0] = line.comp_type[0];
        field_set(l.component, comp);
        field_set(l.description, rtrim(field_text(line.description)));
        field_set(l.unit, rtrim(field_text(line.unit)));
        field_set(l.quantity_decimals, field_text(line.qty_decimals));
        field_set(l.lead_time, rtrim(field_text(line.lead_time)));
        // No date is printed when the lead times have pushed the day to 0 or below.
        field_set(l.date_required, component_due > 0 ? datconv(component_due) : std::string());
        const int dp = std::atoi(std::string(field_text(line.qty_decimals)).c_str());
        // With multiplier 2, 1.5 per bundle and quantity 3 this gives 3 per assembly and 9
        // required. Only the required quantity is rounded, to the decimals of the bill line.
        l.quantity_per = multiplier * line.qty_per_bundle;
        l.quantity_required = pellround(l.quantity_per * quantity, dp);
        cost_breakdown unit;
        if (stock_item && stock_read)
            unit = wo_line_unit_costs(cs);
        else if (line.comp_type[0] == 'S') {
            unit = material_costs(line);
            // material_costs leaves only the remainder in amount[0], while the order line wants
            // the whole unit cost there with the other three as parts of it: 4, 2, 1 and 3 become
            // 10, 2, 1 and 3.
            unit.amount[0] += unit.amount[1] + unit.amount[2] + unit.amount[3];
        }
        l.unit_cost = unit.amount[0];
        l.part_cost_1 = unit.amount[1];
        l.part_cost_2 = unit.amount[2];
        l.part_cost_3 = unit.amount[3];
        l.unit_cost_copy = l.unit_cost_copy2 = l.unit_cost;
        l.part_cost_1_copy = l.part_cost_1_copy2 = l.part_cost_1;
        l.part_cost_2_copy = l.part_cost_2_copy2 = l.part_cost_2;
        l.part_cost_3_copy = l.part_cost_3_copy2 = l.part_cost_3;
        l.quantity_per_2 = l.quantity_per_3 = l.quantity_per;
        l.weight_per_unit = line.weight_per_unit;
        // Bulk-issue items and lines without a stock row get no allocated quantity.
        const bool allocates = stock_item && stock_read && cs.bulk_issue[0] != 'Y';
        if (allocates) l.allocated_quantity = l.quantity_required;
        // Counted across all levels, so the components of a phantom continue the numbering of the
        // bill above; the phantom itself takes no number.
        ++counters.lines;
        char number[4];
        wo_line_number_text(counters.lines, number);
        char lkey[24];
        // The order number is padded to ten characters so that the line number stands at a fixed
        // place in the key.
        std::snprintf(lkey, sizeof lkey, "%-10.10s%s0", header.order_number, number);
        field_set(l.line_key, lkey);
        counters.value = pellround(counters.value + l.unit_cost * l.quantity_required, value_decimals());
        counters.weight = pellround(counters.weight + l.weight_per_unit * l.quantity_required, s.weight_dp);
        // The line existed only to be added up; nothing has been written or locked up to here.
        if (cost_only) {
            cost_accumulate(counters, l);
            continue;
        }
        // Steps the caller's header through the reference. The header row is not written here, so
        // saving the new sequence is left to the caller.
        l.line_sequence = header.line_sequence++;
        const int wod = FileOpen(FILE_BMWOD, 3);
        // A failed open is carried as the status instead of returning at once, so that the unlock
        // below is still reached.
        int status = wod < 0 ? wod : AWrite(wod, &l, sizeof l, 0);
        // Stock is touched only after the order line has been written, and not for a trial kit.
        if (status >= 0 && allocates && header.trial_kit[0] != 'Y') {
            // Points into cs, so the new value is part of the row rewritten below; 5 before and 9
            // required give 14.
            char* field = spall_special_qty_ref(cs);
            const double before = field_double(field);
            const double after = pellround(before + l.quantity_required, dp);
            if (alloc_diag_on()) alloc_diag_write(cs, "bmexpl", c_appid, 2, 1, before, after);
            field_put_double(field, after);
            status = ARewrite(FileOpen(FILE_STOCK, 2), &cs, sizeof cs, 0);
        }
        // Comes before the test of the status so that a failed write does not leave the row
        // locked.
        if (stock_read) dbi_unlock(FileOpen(FILE_STOCK, 2), 0);
        if (status < 0) return errcode = status;
    }
    return errcode = 0;
}

// Writes the cost lines of an order: first those of the assembly's bill, then those of an
// alternative bill where one applies. Components are costed directly and phantoms handed to
// bom_explode. Returns 0 or the first error, also left in errcode.
int wo_cost_lines(const bmwoh_row& header, const char* assembly_key, const char* bill_code,
                  const char* alternative_bill_key, int alternative_flag, int /*superseded_flag*/, int bill_variant) {
    const explode_settings s = settings();
    const int lines = FileOpen(FILE_BMASSD, 1);
    if (lines < 0) return errcode = lines;
    const long due = datchk(field_text(header.date_required));
    // bom_explode takes a header it may change, so it works on a copy and the caller's stays as it
    // was.
    bmwoh_row h = header;
    // Goes through one bill in the given mode: 1 writes the scenarios of write_scenarios, 2 only
    // lines of type A. It returns at the first failure.
    auto walk = [&](int table, const char* bill, int mode) -> int {
        char key[40];
        std::snprintf(key, sizeof key, "%-22.22s", bill);
        ARead(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
        bmassd_row line{};
        char last[VERSION_KEY] = {};
        bool any = false;
        while (ARead(table, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
            if (std::memcmp(&line, bill, 22) != 0) break;
            // The first row read of each line is the one costed; further versions of it are passed
            // over.
            if (line.alternative != '0' || (any && std::memcmp(&line, last, VERSION_KEY) == 0)) continue;
            std::memcpy(last, &line, VERSION_KEY);
            any = true;
            const std::string comp = component_key(line);
            const bool stock_item = line.comp_type[0] == 'P' && s.stock;
            stock_row cs{};
            bool stock_read = false;
            if (stock_item) {
                // Read without a lock, since only the costs are used and the stock row is not
                // rewritten.
                stock_read = read_stock(comp, cs, false);
                if (!stock_read) notice(fmsg("stock_not_found", rtrim(comp)));
                else bom_line_unit_convert(line, cs);
            }
            if (phantom_header(FILE_BMASSH, comp)) {
                char remembered[40];
                std::memcpy(remembered, &line, 33);
                remembered[33] = '\0';
                // Fresh counters for each phantom, so that every one starts at the same level;
                // their totals are not used afterwards.
                bom_explode_counters counters;
                // The 1 asks for costs only, which means no stock locks and no line limit. The
                // quantity per bundle starts the multiplier for the levels below.
                const int st = bom_explode(comp.c_str(), h, h.quantity_required, line.qty_per_bundle, due, counters,
                                           1, 0, mode, bill_code, alternative_bill_key, 0);
                if (st != 0) return st;
                // The explosion may have moved the place in this table, so the phantom's line is
                // read again before going on.
                std::snprintf(key, sizeof key, "%s", remembered);
                ARead(table, DBI_EQUAL, key, 1, 0, &line, sizeof line);
                continue;
            }
            const cost_breakdown costs = stock_item ? (stock_read ? unit_costs_by_cost_type(cs) : cost_breakdown{})
                                         : line.comp_type[0] == 'S' ? material_costs(line)
                                                                    : cost_breakdown{};
            // Lines directly on the bill pass multiplier 0, while those reached through a phantom
            // pass the product of the quantities above them.
            const int st = mode == 1 ? write_scenarios(h.order_number, line, costs, ++bill_counter, 0, bill_code,
                                                       alternative_bill_key)
                                     : wo_cost_line_write('A', h.order_number, line, costs, ++alt_counter, 0);
            if (st < 0) return st;
        }
        return 0;
    };
    int status = walk(lines, assembly_key, 1);
    const bool alternative = alternative_bill_key && !trim(field_text(alternative_bill_key, 22)).empty();
    // The alternative bill is costed only after the first walk has succeeded, and only for bill
    // variant L.
    if (status == 0 && alternative && bill_variant == 'L') {
        // The flag tells where the alternative's lines are: in the alternative table, or in the
        // own bills under another key, where the handle already open is used again.
        const int table = alternative_flag ? FileOpen(FILE_BMALTD, 1) : lines;
        if (table >= 0) status = walk(table, alternative_bill_key, 2);
    }
    return errcode = status;
}
