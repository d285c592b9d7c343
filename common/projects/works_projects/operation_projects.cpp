// The project analysis of works order and route operations.
#include "common/projects/works_projects/operation_projects.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "extensions/projects_works.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/works_orders.h"

namespace {

// Settles which expense codes and resource codes a works operation carries. ws_op_project_codes
// works in two passes: take_from_resource clears what a changed resource left behind and brings in
// the new resource's own codes, then the system-key defaults go into fields still blank. Both
// passes write through fill, which leaves a field with text alone, so the order of clearing,
// taking and defaulting decides the result. The default routines also serve the machine,
// work-centre, operator and skill records. No state is kept here between calls.
constexpr int WSMC_FILE = 463;
constexpr int WSEM_FILE = 464;
constexpr int WSWC_FILE = 465;
constexpr int WSSK_FILE = 466;
constexpr int WSMCPR_FILE = 833;
constexpr int WSEMPR_FILE = 834;
constexpr int WSWCPR_FILE = 835;
constexpr int WSSKPR_FILE = 836;
constexpr int RESOURCE_SLOT = 1;

// The sizes leave room for the codes alone: 3 x 22 + 12 = 78 for machines and work centres, 2 x 22
// + 12 = 56 for operators and skills. A changed record layout stops the build here.
static_assert(sizeof(wsmc_x) == 78 && sizeof(wswc_x) == 78 && sizeof(wsem_x) == 56 && sizeof(wssk_x) == 56);
static_assert(sizeof wsmc_x{}.expense_0 == WS_CODE_SIZE && sizeof wsmc_x{}.resource_code == WS_RESOURCE_SIZE);
static_assert(sizeof wsem_x{}.expense_0 == WS_CODE_SIZE && sizeof wsem_x{}.resource_code == WS_RESOURCE_SIZE);

// A null field reads as empty text, so callers need no null test before reading.
std::string text_of(const char* field, size_t width) {
    return field ? std::string(rtrim(field_text(field, width))) : std::string();
}
// For comparing types and codes only: "mc1" and "MC1" count as the same resource, and null counts
// as empty. The record read gets the code in its own case.
std::string key_text(const char* s) { return upcase(rtrim(s ? s : "")); }
std::string key(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }
// The key's value is compared without the upcasing that key_text does.
bool is(const char* name, const char* value) { return key(name) == value; }
bool by_resource() { return is("WSPROPANAL", "RESOURCE"); }

// A field of size bytes: blank when empty or spaces only.
bool blank(const char* field, size_t size) { return text_of(field, size).empty(); }
void set_blank(char* field, size_t size) {
    if (field) std::memset(field, 0, size);
}
// Text already present wins, so a field that has to be replaced must be blanked first. An empty
// value leaves the field blank for a later default.
void fill(char* field, size_t size, const std::string& value) {
    if (field && blank(field, size)) field_set(field, size, value);
}
void fill_code(char* code, const char* default_key) { fill(code, WS_CODE_SIZE, key(default_key)); }
void fill_resource(char* resource, const char* default_key) { fill(resource, WS_RESOURCE_SIZE, key(default_key)); }
void blank_code(char* code) { set_blank(code, WS_CODE_SIZE); }
void blank_resource(char* resource) { set_blank(resource, WS_RESOURCE_SIZE); }

// The project analysis of one resource: up to three expense codes and a
// resource code, blank when the resource cannot be read.
struct resource_analysis {
    std::string expense[3];
    std::string resource;
};

// Reads the base row together with its extension and keeps only the extension's project codes. A
// failed read gives an empty result, so the defaults then apply as for a resource without codes.
template <class Row, class X>
resource_analysis read_resource(int file, int ext_file, const char* code) {
    resource_analysis out;
    Row row{};
    X x{};
    char k[RECORD_KEY_MAX] = {};
    // A null code becomes an empty key, and a long one is cut to fit k with its terminator.
    std::snprintf(k, sizeof k, "%s", std::string(rtrim(code ? code : "")).c_str());
    FXMarkColumns(file, ext_file);
    if (!FileReadx(file, RESOURCE_SLOT, -1, 'D', 1, k, 0, &row, &x, 0, sizeof row, sizeof x)) return out;
    out.expense[0] = text_of(x.expense_0, sizeof x.expense_0);
    out.expense[1] = text_of(x.expense_1, sizeof x.expense_1);
    // Operator and skill extensions have no third code, so expense[2] stays empty for them.
    if constexpr (requires { x.expense_2; }) out.expense[2] = text_of(x.expense_2, sizeof x.expense_2);
    out.resource = text_of(x.resource_code, sizeof x.resource_code);
    return out;
}

// The type has to come through key_text: a lower-case "m" would match neither test and give an
// empty analysis.
resource_analysis machine_or_centre(const std::string& type, const char* code) {
    if (type == "M") return read_resource<wsmc_row, wsmc_x>(WSMC_FILE, WSMCPR_FILE, code);
    if (type == "W") return read_resource<wswc_row, wswc_x>(WSWC_FILE, WSWCPR_FILE, code);
    return {};
}

resource_analysis labour(const std::string& type, const char* code) {
    if (type == "O") return read_resource<wsem_row, wsem_x>(WSEM_FILE, WSEMPR_FILE, code);
    if (type == "S") return read_resource<wssk_row, wssk_x>(WSSK_FILE, WSSKPR_FILE, code);
    return {};
}

// One resource of an operation: its slots (with the part of the resource's
// analysis each takes) and its resource code.
struct op_part {
    // ws_op_project_codes fills these members by position, and four of them share one type, so a
    // swapped pair would compile unnoticed.
    const char* old_type;
    const char* old_code;
    const char* type;
    const char* code;
    bool machine;  // machine or work centre, else labour
};

// The resource's own analysis into the operation's slots and resource
// code. slots lists the slots with the index of the resource's expense
// code each takes (-1: set blank).
void take_from_resource(const op_part& part, char op_expense[WS_OP_SLOTS][WS_CODE_SIZE], const int* slots,
                        const int* takes, int count, char* resource, bool analysis, bool resources) {
    const std::string type = key_text(part.type);
    // Removing a resource counts as a change too, since its code then differs from the old one.
    const bool changed = type != key_text(part.old_type) || key_text(part.code) != key_text(part.old_code);
    const bool known = part.machine ? (type == "M" || type == "W") : (type == "O" || type == "S");
    // One read serves both the expense slots and the resource code.
    const resource_analysis from = known ? (part.machine ? machine_or_centre(type, part.code) : labour(type, part.code))
                                         : resource_analysis{};
    if (analysis) {
        for (int i = 0; i < count; ++i) {
            char* slot = op_expense[slots[i]];
            // Blanking comes before fill, which would otherwise keep the old resource's code. For
            // a known, unchanged resource only slots with a take of -1 are cleared. Going from MC1
            // to an MC2 without a run code leaves the run slot blank for the defaults.
            if (changed || !known || takes[i] < 0) blank_code(slot);
            if (known && takes[i] >= 0) fill(slot, WS_CODE_SIZE, from.expense[takes[i]]);
        }
    }
    if (resources) {
        if (changed || !known) blank_resource(resource);
        if (known) fill(resource, WS_RESOURCE_SIZE, from.resource);
    }
}

}  // namespace

void ws_op_project_codes(const char* old_mw_type, const char* old_mw_code, const char* mw_type, const char* mw_code,
                         const char* old_setup_type, const char* old_setup_code, const char* setup_type,
                         const char* setup_code, const char* old_run_type, const char* old_run_code,
                         const char* run_type, const char* run_code, char op_expense[WS_OP_SLOTS][WS_CODE_SIZE],
                         char* mc_resource, char* setup_resource, char* run_resource) {
    // The two switches are independent: resource codes may come from the resources while the slots
    // follow the operation defaults.
    const bool analysis = by_resource();
    const bool resources = using_ws_rlpost() != 0;
    if (analysis || resources) {
        const bool overhead_total = is("WSPROVRBRK", "TOTAL");
        const bool labour_total = is("WSPRLABBRK", "TOTAL");
        const int mw_slots[3] = {0, 1, 2};
        // With "TOTAL" slot 0 takes the first code and the -1 entries clear slots 1 and 2, even
        // for an unchanged machine.
        const int mw_takes[3] = {0, overhead_total ? -1 : 1, overhead_total ? -1 : 2};
        take_from_resource({old_mw_type, old_mw_code, mw_type, mw_code, true}, op_expense, mw_slots, mw_takes, 3,
                           mc_resource, analysis, resources);
        const int setup_slot[1] = {3};
        const int setup_takes[1] = {0};
        take_from_resource({old_setup_type, old_setup_code, setup_type, setup_code, false}, op_expense, setup_slot,
                           setup_takes, 1, setup_resource, analysis, resources);
        const int run_slot[1] = {4};
        // With "TOTAL" the run slot takes the labour record's first code, where
        // ws_os_expense_codes keeps the single labour code. An operator with O1-SET and O1-RUN
        // then gives O1-SET, otherwise O1-RUN.
        const int run_takes[1] = {labour_total ? 0 : 1};
        take_from_resource({old_run_type, old_run_code, run_type, run_code, false}, op_expense, run_slot, run_takes,
                           1, run_resource, analysis, resources);
    }
    // By resource, defaults go only to parts that have a code. The type is not looked at here, so
    // an unknown type with a code still gets them.
    const bool has_mw = !key_text(mw_code).empty();
    const bool has_setup = !key_text(setup_code).empty();
    const bool has_run = !key_text(run_code).empty();
    if (!analysis) {
        // By operation, slots 0 to 2 get defaults whether or not the operation names a resource,
        // and text already in them stays.
        ws_op_expense_codes(op_expense[0], op_expense[1], op_expense[2]);
        blank_code(op_expense[3]);
        blank_code(op_expense[4]);
    } else {
        if (has_mw) ws_mw_expense_codes(op_expense[0], op_expense[1], op_expense[2]);
        if (has_setup) ws_os_setup_expense(op_expense[3]);
        if (has_run) ws_os_run_expense(op_expense[4]);
    }
    // Without resource postings the three resource codes are not touched at all.
    if (resources) {
        if (has_mw) ws_mw_resource(mc_resource);
        if (has_setup) ws_os_resource(setup_resource);
        if (has_run) ws_os_resource(run_resource);
    }
}

void ws_mw_expense_codes(char* setup, char* run, char* delay) {
    if (!is("WSPROVRBRK", "TOTAL")) {
        fill_code(setup, "WSPRMWSET");
        fill_code(run, "WSPRMWRUN");
        fill_code(delay, "WSPRMWDEL");
        return;
    }
    // Run and delay lose any text they hold, while set-up keeps its own.
    fill_code(setup, "WSPRMWOVR");
    blank_code(run);
    blank_code(delay);
}

void ws_mw_resource(char* resource) { fill_resource(resource, "WSRLMWRES"); }
void ws_os_resource(char* resource) { fill_resource(resource, "WSRLOSRES"); }

void ws_os_expense_codes(char* setup, char* run) {
    if (!is("WSPRLABBRK", "TOTAL")) {
        fill_code(setup, "WSPROSSET");
        fill_code(run, "WSPROSRUN");
        return;
    }
    fill_code(setup, "WSPROSLAB");
    blank_code(run);
}

void ws_os_setup_expense(char* code) { fill_code(code, is("WSPRLABBRK", "TOTAL") ? "WSPROSLAB" : "WSPROSSET"); }
// Unlike ws_os_expense_codes, "TOTAL" fills the run code here, because an operation's set-up and
// run labour may be different resources.
void ws_os_run_expense(char* code) { fill_code(code, is("WSPRLABBRK", "TOTAL") ? "WSPROSLAB" : "WSPROSRUN"); }

void ws_op_expense_codes(char* setup, char* run, char* delay) {
    if (!is("WSPROPBRK", "OVERHEAD/LABOUR")) {
        fill_code(setup, "WSPROPSET");
        fill_code(run, "WSPROPRUN");
        fill_code(delay, "WSPROPDEL");
        return;
    }
    fill_code(setup, "WSPROPOVR");
    fill_code(run, "WSPROPLAB");
    blank_code(delay);
}

// Here a switch that is off clears its fields, whereas ws_op_project_codes leaves the resource
// codes alone without resource postings.
void ws_mw_project_defaults(char codes[3][WS_CODE_SIZE], char* resource) {
    if (by_resource()) ws_mw_expense_codes(codes[0], codes[1], codes[2]);
    else
        for (int i = 0; i < 3; ++i) blank_code(codes[i]);
    if (using_ws_rlpost()) ws_mw_resource(resource);
    else blank_resource(resource);
}

void ws_os_project_defaults(char codes[2][WS_CODE_SIZE], char* resource) {
    if (by_resource()) ws_os_expense_codes(codes[0], codes[1]);
    else
        for (int i = 0; i < 2; ++i) blank_code(codes[i]);
    if (using_ws_rlpost()) ws_os_resource(resource);
    else blank_resource(resource);
}

void ws_op_project_copy(const char src_codes[WS_OP_SLOTS][WS_CODE_SIZE], const char* src_mc, const char* src_setup,
                        const char* src_run, char dst_codes[WS_OP_SLOTS][WS_CODE_SIZE], char* dst_mc,
                        char* dst_setup, char* dst_run) {
    for (int i = 0; i < WS_OP_SLOTS; ++i) field_set(dst_codes[i], WS_CODE_SIZE, field_text(src_codes[i], WS_CODE_SIZE));
    const char* from[3] = {src_mc, src_setup, src_run};
    char* to[3] = {dst_mc, dst_setup, dst_run};
    // A resource code is skipped when either of its pointers is null; the slot arrays above must
    // both be present.
    for (int i = 0; i < 3; ++i)
        if (from[i] && to[i]) field_set(to[i], WS_RESOURCE_SIZE, field_text(from[i], WS_RESOURCE_SIZE));
}

void ws_op_project_blank(char codes[WS_OP_SLOTS][WS_CODE_SIZE], char* mc, char* setup, char* run) {
    for (int i = 0; i < WS_OP_SLOTS; ++i) blank_code(codes[i]);
    for (char* resource : {mc, setup, run}) blank_resource(resource);
}
