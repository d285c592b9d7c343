// The trial kit's explosion of one level of an assembly into its work
// table, and the figures of its rows and of the level.
#include "planning/trial_kit/trial_kit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/units/unit_convert.h"
#include "common/stock/units/unit_records.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/units.h"
#include "tables/works_bills.h"

namespace {

// Turns the bill of an assembly into rows of a temporary work table and works out quantities from
// those rows. explode reads the bill lines in force, looks up stock and bill header of the
// components, and either goes down into a component at the same level or adds its quantity to a
// row. rows reads a level back; figures, max_production and counts calculate from the stored stock
// numbers without reading stock again. The options and multi_unit must be set before explode,
// since they shape what is stored. A level has to be erased before it is exploded again, because
// explode adds to the rows it finds.
constexpr int BM_HEADER_FILE = 51;
constexpr int BM_LINE_FILE = 52;
constexpr int STOCK_FILE_NUMBER = 8;
constexpr int MOST_THROUGH = 22;  // assemblies exploded through inside one another

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Builds key 1 of the work table: level 3 gives "03" followed by the component padded or cut to 22
// characters, 24 in total.
std::string level_key(int level, const std::string& component) {
    char k[32];
    std::snprintf(k, sizeof k, "%02d%-22.22s", level % 100, component.c_str());
    return k;
}

}  // namespace

// Pads or cuts both parts, so the result is 22 characters long whatever is passed. explode copies
// 22 bytes from it without checking the length.
std::string trial_kit_key(const std::string& warehouse, const std::string& product) {
    char k[32];
    std::snprintf(k, sizeof k, "%-2.2s%-20.20s", warehouse.c_str(), product.c_str());
    return k;
}

trial_kit::trial_kit() {
    header_ = FileOpen(BM_HEADER_FILE, 1);
    lines_ = FileOpen(BM_LINE_FILE, 1);
    stock_ = FileOpen(STOCK_FILE_NUMBER, 1);
    char name[32];
    std::snprintf(name, sizeof name, "bm%05ld.t", uniqueno() % 100000);
    buildpath(path_, "WORKDD", name);
    if (path_[0] && dbi_create(path_, 0, sizeof(trial_kit_row), -1, 1, {{0, 24}, {2, 22}}) == 0)
        copen(path_, 1, work_.out());
}

trial_kit::~trial_kit() {
    // Closing and dropping can change errcode, so the caller's value is put back afterwards.
    const int kept = errcode;
    work_.reset();  // closed before the drop
    if (path_[0]) dbi_drop(path_, 0, 0);
    errcode = kept;
}

void trial_kit::explode(int level, const std::string& assembly_key, double quantity, bool through) {
    // Holds the assemblies being exploded at this moment, from the outermost call inwards. If A
    // contains phantom B and B contains A, the second call for A finds its key here and returns,
    // which ends the recursion. A phantom used twice side by side is still exploded twice, because
    // its key is removed when its call ends.
    static std::set<std::string> on_path;
    if (depth_ >= MOST_THROUGH || !on_path.insert(assembly_key).second) return;  // a bill that names itself
    ++depth_;
    const int kept = errcode;
    // The lines are collected before they are processed: the recursive call reads through the same
    // lines_ handle and would move the position of this walk.
    std::vector<bmassd_row> kept_lines;
    {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-22.22s", assembly_key.c_str());
        dbi_read(lines_, DBI_EQUAL, key, 1, 0, nullptr, 0);
        bmassd_row line{};
        std::string last_sequence;
        while (dbi_read(lines_, DBI_NEXT, nullptr, 1, 0, &line, sizeof line) >= 0 &&
               std::memcmp(line.parent_key, key, 22) == 0) {
            const std::string sequence(line.position, 3);
            if (sequence == last_sequence) continue;
            const std::string expiry(line.expiry_day, 6);
            // The first unexpired line of a position is kept and later ones with the same position
            // are skipped. With run day 500 and expiry days 400, 600 and 999999, the 600 line is
            // kept. A line expiring on the run day itself still counts.
            if (expiry != "999999" && std::atol(expiry.c_str()) < options.run_day) continue;
            last_sequence = sequence;
            kept_lines.push_back(line);
        }
    }
    for (bmassd_row& line : kept_lines) {
        if (multi_unit && line.comp_type[0] == 'P') convert_line(line);
        const std::string component = trial_kit_key(std::string(line.comp_warehouse, 2), text(line.comp_product, 21));
        char ck[RECORD_KEY_MAX + 1] = {};
        std::snprintf(ck, sizeof ck, "%s", component.c_str());
        stock_row s{};
        const bool stocked = dbi_read(stock_, DBI_EQUAL, ck, 1, 0, &s, sizeof s) >= 0;
        bmassh_row sub{};
        const bool assembly = dbi_read(header_, DBI_EQUAL, ck, 1, 0, &sub, sizeof sub) >= 0;
        // A phantom, or an assembly whose stock type is B, gets no row; its own components come in
        // at this same level. If 3 of it are needed and it uses 4 of a part, the call receives 3
        // and adds 4 * 3 = 12 for the part. The test stands before the one on comp_type, so it
        // applies to lines of other types too.
        if (assembly && (sub.phantom[0] == 'Y' || (stocked && s.stock_type[0] == 'B'))) {
            explode(level, component, through ? line.qty_per_bundle * quantity : line.qty_per_bundle, true);
            continue;
        }
        if (line.comp_type[0] != 'P') continue;
        const double added = through ? line.qty_per_bundle * quantity : line.qty_per_bundle;
        char wk[RECORD_KEY_MAX + 1] = {};
        std::snprintf(wk, sizeof wk, "%s", level_key(level, component).c_str());
        trial_kit_row row{};
        // A component met more than once in the level keeps one row: 2 directly and 12 through a
        // phantom make 14.
        if (dbi_read(work_.get(), DBI_EQUAL, wk, 1, 1, &row, sizeof row) >= 0) {
            row.requirement += added;
            dbi_rewrt(work_.get(), &row, sizeof row, 0);
            continue;
        }
        if (!stocked) continue;
        if (options.no_bulk_issues && s.bulk_issue[0] != 'n') continue;
        row = trial_kit_row{};
        std::memcpy(row.level, wk, 2);
        std::memcpy(row.component, component.data(), 22);
        std::memcpy(row.line_key, line.parent_key, sizeof row.line_key);
        row.requirement = added;
        // The same component on the levels above adds its requirements.
        for (const trial_kit_row& above : [&] {
                 std::vector<trial_kit_row> out;
                 for (int l = 1; l < level; ++l) {
                     char ak[RECORD_KEY_MAX + 1] = {};
                     std::snprintf(ak, sizeof ak, "%s", level_key(l, component).c_str());
                     trial_kit_row a{};
                     if (dbi_read(work_.get(), DBI_EQUAL, ak, 1, 0, &a, sizeof a) >= 0) out.push_back(a);
                 }
                 return out;
             }())
            row.requirement += above.requirement;
        // The stock figures are taken once, when the row is created. Later stock movements do not
        // show until the level is erased and exploded again.
        row.physical = s.units;
        row.allocated = spall_allocated_total(s);
        row.uninspected = options.exclude_uninspected ? s.uninspected : 0;
        dbi_write(work_.get(), &row, sizeof row, 0);
    }
    errcode = kept;
    on_path.erase(assembly_key);
    --depth_;
}

// The line is changed in place after the conversion has succeeded; on a false return its quantity,
// unit and decimals are as they were. Equal units return true at once.
bool trial_kit::convert_line(bmassd_row& line) const {
    const std::string component = trial_kit_key(std::string(line.comp_warehouse, 2), text(line.comp_product, 21));
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", component.c_str());
    stock_row s{};
    const int kept = errcode;
    const bool found = dbi_read(stock_, DBI_EQUAL, k, 1, 0, &s, sizeof s) >= 0;
    errcode = kept;
    if (!found) {
        fpopmsg("no_stock_record", component);
        return false;
    }
    const std::string line_unit = text(line.unit, sizeof line.unit);
    const std::string stock_unit = text(s.unit_code, 6);
    if (line_unit == stock_unit) return true;
    if (stock_unit.empty()) {
        fpopmsg("no_stock_rec_units", component);
        return false;
    }
    stunitd_row from{}, to{};
    char own[2] = {};
    std::snprintf(own, sizeof own, "%.1s", s.number_of_dp);
    char line_dp[2] = {};
    std::snprintf(line_dp, sizeof line_dp, "%.1s", line.qty_decimals);
    if (!unit_record_read(line_unit.c_str(), from, nullptr, nullptr, nullptr, nullptr)) {
        fpopmsg("no_component_unit", line_unit);
        return false;
    }
    if (!unit_record_read(stock_unit.c_str(), to, nullptr, nullptr, nullptr, nullptr)) {
        fpopmsg("no_stock_unit", stock_unit);
        return false;
    }
    stunitc_row conv{};
    double converted = 0;
    if (unit_convert(from, to, line_dp, own, "", line.qty_per_bundle, conv, component.c_str(), UNIT_CONV_QUIET,
                     &converted, 0) != -1)
        return false;
    // Unit and decimals change together with the quantity, so a second call finds equal units and
    // does not convert again.
    line.qty_per_bundle = converted;
    field_set(line.unit, stock_unit);
    field_set(line.qty_decimals, own);
    return true;
}

std::vector<trial_kit_row> trial_kit::rows(int level) const {
    std::vector<trial_kit_row> out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%02d", level % 100);
    const int kept = errcode;
    dbi_read(work_.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    trial_kit_row row{};
    while (dbi_read(work_.get(), DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 && std::memcmp(row.level, key, 2) == 0)
        out.push_back(row);
    errcode = kept;
    return out;
}

void trial_kit::erase_level(int level) {
    const int kept = errcode;
    // rows returns a copy of the level, so erasing does not disturb its walk. The 24 bytes copied
    // below are level and component, which lie next to each other in the packed row and form key
    // 1.
    for (const trial_kit_row& r : rows(level)) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, r.level, 24);
        trial_kit_row held{};
        if (dbi_read(work_.get(), DBI_EQUAL, key, 1, 1, &held, sizeof held) >= 0) dbi_erase(work_.get(), 0);
    }
    errcode = kept;
}

trial_kit_figures trial_kit::figures(const trial_kit_row& row, double quantity) const {
    trial_kit_figures f;
    f.required = quantity * row.requirement;
    f.available = row.physical - row.allocated - row.uninspected;
    // Mode R leaves a negative available out of the shortage. Required 10 and available -4 give a
    // shortage of 10 in mode R and 14 otherwise; with available 6 both give 4.
    if (short_mode == 'R') f.shortage = f.available > 0 ? f.required - f.available : f.required;
    else f.shortage = f.required - f.available;
    if (f.shortage < 0) f.shortage = 0;
    return f;
}

double trial_kit::max_production(int level, int decimals) const {
    bool any = false;
    double least = 0;
    for (const trial_kit_row& r : rows(level)) {
        if (r.requirement == 0) continue;  // needs nothing per assembly: no limit
        const double ratio = (r.physical - r.allocated - r.uninspected) / r.requirement;
        if (!std::isfinite(ratio)) continue;
        // The scarcest component sets the limit: 17 available at 2 each gives 8.5, 9 at 4 each
        // gives 2.25, so least ends at 2.25.
        if (!any || ratio < least) least = ratio;
        any = true;
    }
    // A level without a limiting row gives 0, and so does one where a component has less than
    // nothing available.
    if (!any || least < 0) return 0;
    // Cut, not rounded, to the assembly's decimals.
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals + 1, least);
    b[std::strlen(b) - 1] = 0;
    return std::atof(b);
}

bool trial_kit::counts(const trial_kit_row& row, double quantity) const {
    if (!options.shortages_only) return true;
    const trial_kit_figures f = figures(row, quantity);
    // Required equal to available is no shortage, so such a row is left out when only shortages
    // are wanted.
    return f.required > f.available;
}
