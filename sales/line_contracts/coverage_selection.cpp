// The coverage a contracted order line falls under, chosen from a work
// table of the candidates, and the checks of the component an asset on a
// credit-note line belongs to.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_fields.h"
#include "common/orders/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "sales/line_contracts/line_contracts.h"

namespace {

// Gathers contract, group, model and serial candidates in a work table, lets the clerk pick one
// and copies the picked row into the order line. opdet_coverage_choose derives from the usage kind
// which sorts of row to offer; opdet_coverage_browse makes the table, fills it through
// collect_contract and add, and drops it again. open_table and open_handle describe the table
// while it exists, so the finish handler can drop it too. opdet_component_fields_check stands
// apart and works straight on the contract records.
constexpr int ROW = 56;  // contract 15, group 10, model 10, serial 20, end
// The key is the whole row but its end byte, 15 + 10 + 10 + 20 = 55, so two equal candidates
// collide.
constexpr int KEY = 55;
constexpr int READ_SLOT = 3;
constexpr int WALK_SLOT = 4;

// Keeps the path after the table itself has been dropped.
std::string last_table;

// The work table of the browse running now: a fatal end while the clerk
// browses (or while it is filled) must not leave it in WORKDD. Its handle
// is a plain number because the finish handler closes it, at a time no
// scope of the browse is left to do so.
std::string open_table;
int open_handle = -1;

// Serves both the normal end of a browse and the finish handler. The cleared name makes a second
// call do nothing, and the handle is closed before the table is dropped.
void drop_open_table() {
    if (open_table.empty()) return;
    if (open_handle >= 0) dbi_close(open_handle, 0);
    {
        const errcode_kept kept;
        dbi_discrete_beginx();
        dbi_drop(open_table.c_str(), 0, 0);
        dbi_discrete_commitx();
    }
    open_handle = -1;
    open_table.clear();
}

// Registers the handler once per run, however many browses follow; it looks up open_table when it
// is called, not when it is registered.
void drop_on_finish() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    onfinish(0, drop_open_table);
}

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}
// Zero-fills the field and cuts the value to N - 1, so the field always ends in a zero byte.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

struct collector {
    int handle = -1;
    int rows = 0;
    bool failed = false;
};

void add(collector& c, const std::string& contract, const std::string& group, const std::string& model,
         const std::string& serial) {
    char row[ROW + 16] = {};
    std::snprintf(row, sizeof row, "%-15.15s%-10.10s%-10.10s%-20.20s", contract.c_str(), group.c_str(), model.c_str(),
                  serial.c_str());
    // Only rows really written are counted, because opdet_coverage_browse compares the count with
    // its threshold. A duplicate is no failure: the same component reached through two equipment
    // rows gives one row and a count of 1.
    const int status = dbi_write(c.handle, row, ROW, 0);
    if (status >= 0) ++c.rows;
    else if (status != DUPLICATE) c.failed = true;
}

// The candidates of one contract: its coverage groups, and with models the
// installed components its covered equipment names.
void collect_contract(collector& c, const std::string& contract, const char* customer, bool group_rows,
                      bool model_rows) {
    char coverage[RB_CONTRACT_COVERAGE_ROW + 1] = {};
    int first = 1;
    while (RBNextContractCoverage(READ_SLOT, contract.c_str(), coverage, &first)) {
        const std::string group = rb_text(coverage, 15, 10);
        if (model_rows) {
            char equipment[RB_EQUIPMENT_ROW + 1] = {};
            int efirst = 1;
            // This walk runs inside the coverage walk and takes another slot than that one.
            while (RBNextCoveredEquipByGroup(WALK_SLOT, contract.c_str(), customer, group.c_str(), equipment, &efirst)) {
                const std::string system = rb_text(equipment, 33, 10), component = rb_text(equipment, 43, 10);
                char comp[RB_COMPONENT_ROW + 1] = {};
                int cfirst = 1;
                while (RBNextComponent(2, system.c_str(), comp, &cfirst)) {
                    // An equipment row without a component stands for the whole system, so each of
                    // its components is offered; otherwise only the named one is.
                    if (!component.empty() && rb_text(comp, 10, 10) != component) continue;
                    add(c, contract, group, rb_text(comp, 62, 10), rb_text(comp, 73, 20));
                }
            }
        }
        if (group_rows) add(c, contract, group, "", "");
    }
}

}  // namespace

std::string opdet_coverage_last_table() { return last_table; }

// Returns -1 when a row was copied into the line and 0 when the line is unchanged. With
// all_contracts it walks the customer's contracts, else it takes only the contract on the line.
int opdet_coverage_browse(const char* customer, line_entry_work& work, bool group_rows, bool model_rows,
                          int threshold, bool all_contracts) {
    opdet_x& x = work.line_x;
    std::string dir(rtrim(syskey_get("WORKDD", "01")));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    char path[512];
    std::snprintf(path, sizeof path, "%ssb%ld.t", dir.c_str(), uniqueno());
    last_table = path;
    drop_on_finish();
    // Named before the table is created, so a fatal end at any later step finds it.
    open_table = path;
    // The work table is the run's own: it is made and filled in a
    // transaction of its own, committed before the clerk browses it, so
    // that the work store (every clerk's) is never held while he chooses.
    dbi_discrete_beginx();
    if (dbi_create(path, 0, ROW, 0, 1, {{0, KEY}}) < 0) {
        {
            const errcode_kept kept;
            dbi_discrete_commitx();
        }
        // No table was made, so the finish handler must have nothing to drop.
        open_table.clear();
        fpopmsg("work_table_failed", path);
        return 0;
    }
    collector c;
    c.handle = dbi_open(path, 1, 0, 1);
    open_handle = c.handle;
    if (c.handle >= 0) {
        if (all_contracts) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-8.8s", customer);
            char user[RB_AUTH_USER_ROW + 1] = {};
            const errcode_kept kept;
            // The key holds the customer alone. When the direct read misses, the next row is
            // taken, and the walk ends at the first row of another customer.
            for (int ok = FileRead(RB_AUTH_USER, 2, 'D', 2, key, 0, user, 0) ||
                          FileRead(RB_AUTH_USER, 2, 'N', 2, key, 0, user, 0);
                 ok && rb_text(user, 15, 8) == text_of(customer, 8);
                 ok = FileRead(RB_AUTH_USER, 2, 'N', 2, key, 0, user, 0))
                collect_contract(c, rb_text(user, 0, 15), customer, group_rows, model_rows);
        } else {
            collect_contract(c, text_of(x.contract_number), customer, group_rows, model_rows);
        }
    }
    if (dbi_discrete_commitx() < 0) c.failed = true;
    int chosen = 0;
    char row[ROW + 1] = {};
    // More rows than the threshold are browsed, fewer are settled without asking. With threshold 1
    // a single candidate is taken at once and two are browsed; with threshold 0 even one is shown.
    if (c.handle >= 0 && c.rows > threshold) {
        int column = 0;
        if (all_contracts) brformat(++column, fmsg("contract_number"), BR_TEXT, 15, 0);
        brformat(++column, fmsg("coverage_group"), BR_TEXT, 10, 15);
        if (model_rows) {
            brformat(++column, fmsg("model_number"), BR_TEXT, 10, 25);
            brformat(++column, fmsg("serial_number"), BR_TEXT, 20, 35);
        }
        BrTitle(fmsg(model_rows ? "contract_sect_mc" : "contract_sections"));
        char key[KEY + 1] = {};
        std::snprintf(key, sizeof key, "%-15.15s", text_of(x.contract_number).c_str());
        if (browse(column, c.handle, key, KEY, 1, row, ROW) == 9) chosen = -1;
    } else if (c.handle >= 0 && c.rows > 0) {
        if (dbi_read(c.handle, DBI_FIRST, nullptr, 1, 0, row, ROW) >= 0) chosen = -1;
    } else if (!c.failed) {
        fpopmsg(all_contracts ? (model_rows ? "no_contracts_sect_mc" : "no_contracts_sect")
                              : (model_rows ? "no_contract_sect_mc" : "no_contract_sect"));
    }
    if (c.failed) fpopmsg("work_table_failed", path);
    // The work table goes whatever happened.
    drop_open_table();
    // The row was copied out before the table went. A group row has blank model and serial
    // columns, so choosing it empties those two fields of the line.
    if (chosen) {
        put(x.contract_number, text_of(row, 15));
        put(x.coverage_group, text_of(row + 15, 10));
        put(x.model_number, text_of(row + 25, 10));
        put(x.serial_number, text_of(row + 35, 20));
    }
    return chosen;
}

void opdet_coverage_choose(line_entry_work& work, const char* customer) {
    // This must come first, because it sets usage_kind for a C line. For other flags it leaves the
    // kind as it was, which is why the kind counts below only together with covered_product.
    if (!opdet_usage_type_check(work, false)) return;
    const bool covered_product = work.line_x.contracted[0] == 'C';
    const char* kind = opdet_contract_current().usage_kind;
    const auto any_of = [kind](const char* letters) { return std::strpbrk(kind, letters) != nullptr; };
    // Lines other than C get group rows alone. For a C line kind S or E gives group rows, B or C
    // gives model rows, and O gives both.
    const bool group_rows = !(covered_product && !any_of("SEO"));
    const bool model_rows = covered_product && any_of("BCO");
    opdet_coverage_browse(customer, work, group_rows, model_rows, 0, true);
}

// Returns -1 when the three values are in order or all blank, else 0 with the field to return to:
// 1 contract, 2 system, 3 component.
int opdet_component_fields_check(const char* contract, const char* system, const char* component, int* field) {
    const std::string k = text_of(contract, 15), s = text_of(system, 10), comp = text_of(component, 10);
    *field = 0;
    if (k.empty() && s.empty() && comp.empty()) return -1;
    if (k.empty() || s.empty() || comp.empty()) {
        *field = k.empty() ? 1 : s.empty() ? 2 : 3;
        fpopmsg("all_contract_fields");
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-15.15s", k.c_str());
    char row[RB_CONTRACT_ROW + 1] = {};
    const errcode_kept kept;
    if (!FileRead(RB_CONTRACT, READ_SLOT, 'D', 1, key, 0, row, 0)) {
        *field = 1;
        fpopmsg("invalid_contract", k);
        return 0;
    }
    if (row[285] != 'A') {
        *field = 1;
        fpopmsg("inactive_contract", k);
        return 0;
    }
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", s.c_str(), comp.c_str());
    char equipment[RB_EQUIPMENT_ROW + 1] = {};
    bool covered = false;
    // Covered as a whole system or as this component.
    for (const std::string& part : {std::string(), comp}) {
        std::snprintf(key, sizeof key, "%-10.10s%-10.10s", s.c_str(), part.c_str());
        for (int ok = FileRead(RB_EQUIPMENT, READ_SLOT, 'D', 2, key, 0, equipment, 0); ok && !covered;
             ok = FileRead(RB_EQUIPMENT, READ_SLOT, 'N', 2, key, 0, equipment, 0)) {
            if (rb_text(equipment, 33, 10) != s || rb_text(equipment, 43, 10) != part) break;
            covered = rb_text(equipment, 0, 15) == k;
        }
    }
    if (!covered) {
        *field = 2;
        fpopmsg("invalid_contract_sys", s);
        return 0;
    }
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", s.c_str(), comp.c_str());
    char installed[RB_COMPONENT_ROW + 1] = {};
    if (!FileRead(RB_COMPONENT, READ_SLOT, 'D', 1, key, 0, installed, 0)) {
        *field = 3;
        fpopmsg("invalid_sys_comp", comp);
        return 0;
    }
    // Being covered is not enough: the component must also be installed in the system and not be
    // terminated.
    if (installed[133] == 'T') {
        *field = 3;
        fpopmsg("terminated_component", comp);
        return 0;
    }
    return -1;
}
