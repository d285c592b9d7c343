// The code look-ups: one browse and one check over a table of members, each
// member a line of data saying which table, key, columns and widths it
// uses and which of the few special behaviours applies to it.
#include "stock/code_lookups/code_lookups.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

namespace {

// Special behaviours of a member.
enum pm_flag : unsigned {
    PM_BLANK_VALID = 1u << 0,     // a blank code is valid, nothing is read
    PM_POSITIONED = 1u << 1,      // the check takes the first row at or after the key
    PM_ANY_ROW = 1u << 2,         // any row read makes the code valid
    PM_NODUPL = 1u << 3,          // the browse shows each code once
    PM_ASSEMBLY_RANGE = 1u << 4,  // the browse is limited to the given assembly's rows
    PM_RIGHT_ALIGNED = 1u << 5,   // the check's key is the code right-aligned in the key width
};

constexpr int PM_COLUMNS = 3;

// One column of a member's browse: its title key, its width, and the
// field of the row it shows (or a routine making its text).
struct pm_column {
    const char* title = nullptr;
    int width = 0;
    int offset = 0;
    br_column_fn routine = nullptr;
};

// One member of the family.
struct pm_member {
    const char* table;
    int row_length;
    int index;          // key number of the browse and the check
    int key_width;      // characters of the code that make the key
    int code_offset;    // the row's code, which the check compares
    int code_width;
    int out_code_offset;  // what F9 gives back as the code
    int out_code_width;
    int out_desc_offset;  // and as the description; width 0: none
    int out_desc_width;
    const char* title;
    pm_column columns[PM_COLUMNS];
    unsigned flags;
};

// The operation browse shows the assembly part of its key without the
// sequence that follows it, and the sequence on its own.
constexpr int OP_ASSEMBLY = 22;
constexpr int OP_SEQUENCE = 4;

int op_assembly_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%-22.22s", row);
    return 0;
}

int op_sequence_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%-4s", std::string(field_text(row + OP_ASSEMBLY, OP_SEQUENCE)).c_str());
    return 0;
}

enum pm_id {
    PM_OPERATION,
    PM_CALENDAR,
    PM_ACTIVITY,
    PM_TAX,
    PM_COUNTRY,
    PM_DIMENSION,
    PM_MATERIAL,
    PM_PACK,
    PM_UNIT,
    PM_WAREHOUSE,
    PM_ITEM,
    PM_ITEM_ALPHA,
    PM_PRODUCT,
    PM_STRUCTURE,
    PM_CUSTOMER,
    PM_SUPPLIER,
    PM_ASSEMBLY,
    PM_SERVICE,
    PM_SC_SUPPLIER,
    PM_COUNT
};

// clang-format off
const pm_member members[PM_COUNT] = {
    {"wsscrd.m", 1082, 1, 25, 0, 25, OP_ASSEMBLY, 3, 0, 0, "br_op_title",
     {{"br_ass", 29, 0, op_assembly_column}, {"br_sequence", 29, OP_ASSEMBLY, op_sequence_column}},
     PM_ASSEMBLY_RANGE | PM_RIGHT_ALIGNED},
    {"cecaldr.m", 63, 1, 10, 0, 10, 0, 10, 35, 20, "br_cal_title",
     {{"br_calendar", 9, 0}, {"br_cal_desc", 20, 35}}, PM_POSITIONED | PM_NODUPL},
    {"wpacty.m", 50, 1, 10, 0, 10, 0, 10, 11, 30, "br_act_title",
     {{"br_activity", 10, 0}, {"br_act_desc", 30, 11}}, 0},
    {"cevat.m", 258, 1, 3, 0, 3, 0, 3, 4, 31, "br_tax_title",
     {{"br_tax", 3, 0}, {"br_tax_desc", 31, 4}}, PM_ANY_ROW},
    {"cecntry.m", 42, 1, 10, 0, 10, 0, 10, 11, 30, "br_country_title",
     {{"br_country", 10, 0}, {"br_country_desc", 30, 11}}, PM_BLANK_VALID},
    {"wpdim.m", 44, 1, 10, 0, 10, 0, 10, 13, 30, "br_dim_title",
     {{"br_dimension", 10, 0}, {"br_dim_type", 1, 11}, {"br_dim_desc", 30, 13}}, 0},
    {"wpmat.m", 42, 1, 10, 0, 10, 0, 10, 11, 30, "br_mat_title",
     {{"br_material", 10, 0}, {"br_mat_desc", 30, 11}}, 0},
    {"wppack.m", 250, 1, 10, 0, 10, 0, 10, 11, 30, "br_pack_title",
     {{"br_pack", 10, 0}, {"br_pack_desc", 30, 11}}, 0},
    {"stunitd.m", 104, 1, 6, 0, 6, 0, 6, 8, 11, "br_unit_title",
     {{"br_unit", 7, 0}, {"br_unit_desc", 11, 8}}, 0},
    {"stkwh.m", 669, 1, 2, 0, 2, 0, 2, 4, 21, "br_wh_title",
     {{"br_wh", 3, 0}, {"br_wh_desc", 21, 4}}, 0},
    {"stock.m", 1734, 1, 22, 0, 22, 0, 22, 36, 21, "br_item_title",
     {{"br_item", 23, 0}, {"br_alpha", 11, 24}, {"br_item_desc", 21, 36}}, 0},
    {"stock.m", 1734, 3, 10, 24, 10, 0, 22, 36, 21, "br_item_title",
     {{"br_alpha", 11, 24}, {"br_item", 23, 0}, {"br_item_desc", 21, 36}}, 0},
    {"stock.m", 1734, 2, 20, 2, 20, 2, 20, 36, 21, "br_item_title",
     {{"br_item", 23, 0}, {"br_alpha", 11, 24}, {"br_item_desc", 21, 36}}, PM_POSITIONED},
    {"wpshead.m", 53, 1, 10, 0, 10, 0, 10, 11, 30, "br_struct_title",
     {{"br_struct", 10, 0}, {"br_struct_desc", 30, 11}}, 0},
    {"slcust.m", 1302, 1, 8, 0, 8, 0, 8, 20, 32, "br_cust_title",
     {{"br_cust", 9, 0}, {"br_cust_name", 33, 20}}, 0},
    {"plsupp.m", 919, 1, 8, 0, 8, 0, 8, 20, 32, "br_supp_title",
     {{"br_supp", 9, 0}, {"br_supp_name", 33, 20}}, 0},
    {"wsrouth.m", 294, 1, 22, 0, 22, 0, 22, 34, 32, "br_ass_title",
     {{"br_ass", 23, 0}, {"br_ass_alpha", 11, 23}, {"br_ass_name", 31, 34}}, 0},
    {"opserv.m", 204, 1, 21, 0, 21, 0, 21, 0, 0, "br_serv_title",
     {{"br_service", 21, 0}, {"br_serv_desc", 21, 22}}, 0},
    {"scsupp.m", 288, 1, 8, 0, 8, 0, 8, 20, 32, "br_supp_title",
     {{"br_supp", 9, 0}, {"br_supp_name", 33, 20}}, 0},
};
// clang-format on

// Room for the longest key and the NUL the runtime writes after it.
constexpr int KEY_BUFFER = 64;

// A table opened by path for one call, closed again on every way out.
class pm_table {
public:
    pm_table(const pm_member& m, const char* directory) {
        std::string path(rtrim(directory ? directory : ""));
        if (!path.empty() && path.back() != '/') path += '/';
        path += m.table;
        AOpen(path.c_str(), nullptr, 0, handle_.out(), 0, 0);
        if (!handle_.ok() && errcode >= 0) errcode = DBI_ERROR;
    }
    // The close leaves errcode as the lookup set it.
    ~pm_table() {
        const errcode_kept kept;
        const dbi_handle closing(handle_.release());
    }
    int handle() const { return handle_.get(); }

private:
    dbi_handle handle_;
};

bool blank(const char* code) { return !code || trim(code).empty(); }

// The member's key of a code: the code's first key-width characters, or
// for a right-aligned key the code right-aligned in the key width.
void pm_key(const pm_member& m, const char* code, char (&key)[KEY_BUFFER]) {
    const std::string_view c = field_text(code ? code : "", static_cast<size_t>(m.key_width));
    if (m.flags & PM_RIGHT_ALIGNED)
        std::snprintf(key, sizeof key, "%*.*s", m.key_width, m.key_width, std::string(c).c_str());
    else
        field_set(key, sizeof key, c);
}

// Copies the row's text at offset (at most width characters, without
// trailing blanks) into out as a text with its NUL.
void pm_copy_out(const std::vector<char>& row, int offset, int width, char* out) {
    const std::string_view t = rtrim(field_text(row.data() + offset, static_cast<size_t>(width)));
    std::memcpy(out, t.data(), t.size());
    out[t.size()] = '\0';
}

// Reads the member's row of code into row. The status of the read (also
// in errcode); the pop-ups of a held row and of the end of the table are
// shown here.
int pm_read(const pm_member& m, const pm_table& t, const char* code, std::vector<char>& row) {
    char key[KEY_BUFFER];
    pm_key(m, code, key);
    int st = ARead(t.handle(), DBI_EQUAL, key, m.index, 0, row.data(), m.row_length);
    if (st == MISSING && (m.flags & PM_POSITIONED))
        st = ARead(t.handle(), DBI_NEXT, key, m.index, 0, row.data(), m.row_length);
    if (st == LOCKED) fpopmsg("record_in_use", code);
    if (st == ENDFILE) fpopmsg("end_file", code);
    return st;
}

// The check of a member: -1 valid, 1 invalid (see the header). The row
// read is left in row_out when given.
int pm_check(pm_id id, const char* directory, const char* code, std::vector<char>* row_out = nullptr) {
    const pm_member& m = members[id];
    if (blank(code)) return (m.flags & PM_BLANK_VALID) ? -1 : 1;
    std::vector<char> row(static_cast<size_t>(m.row_length), '\0');
    int st = errcode;
    {
        const pm_table t(m, directory);
        if (t.handle() < 0) return 1;
        st = pm_read(m, t, code, row);
    }
    if (st < 0) return 1;
    if (row_out) *row_out = row;
    if (m.flags & PM_ANY_ROW) return -1;
    char key[KEY_BUFFER];
    pm_key(m, code, key);
    const std::string_view own = field_text(row.data() + m.code_offset, static_cast<size_t>(m.code_width));
    return _scomp(own, field_text(key, static_cast<size_t>(m.code_width))) == 0 ? -1 : 1;
}

// The browse of a member: -1 and the chosen row's code and description
// (when the member has one and description is given) on F9, else 0. The
// chosen row is left in row_out when given.
int pm_browse(pm_id id, const char* directory, char* code, char* description,
              std::vector<char>* row_out = nullptr) {
    const pm_member& m = members[id];
    std::vector<char> row(static_cast<size_t>(m.row_length), '\0');
    const pm_table t(m, directory);
    if (t.handle() < 0) return 0;

    char key[KEY_BUFFER] = {};
    std::string from, to;
    if (m.flags & PM_ASSEMBLY_RANGE) {
        // The caller's code is the assembly; a blank one limits nothing.
        if (!blank(code)) {
            const std::string assembly(field_text(code, OP_ASSEMBLY));
            char bound[KEY_BUFFER];
            std::snprintf(bound, sizeof bound, "%22.22s000", assembly.c_str());
            from = bound;
            std::snprintf(bound, sizeof bound, "%22.22s999", assembly.c_str());
            to = bound;
            field_set(key, sizeof key, from);
        }
    } else {
        field_set(key, sizeof key, field_text(code ? code : "", static_cast<size_t>(m.key_width)));
    }

    int columns = 0;
    for (const pm_column& c : m.columns) {
        if (!c.title) break;
        ++columns;
        brformat(columns, fmsg(c.title), BR_TEXT, c.width, c.offset);
        if (c.routine) brfmtfld(columns, c.routine);
    }
    BrTitle(fmsg(m.title));
    if (m.flags & PM_NODUPL) BrNodupl(m.key_width);
    if (m.flags & PM_ASSEMBLY_RANGE) brrange(from.c_str(), to.c_str());
    if (browse(columns, t.handle(), key, m.key_width, m.index, row.data(), m.row_length) != KEY_F9) return 0;

    pm_copy_out(row, m.out_code_offset, m.out_code_width, code);
    if (description && m.out_desc_width > 0) pm_copy_out(row, m.out_desc_offset, m.out_desc_width, description);
    if (row_out) *row_out = row;
    return -1;
}

}  // namespace

int pm_operation_browse(const char* directory, char* code) { return pm_browse(PM_OPERATION, directory, code, nullptr); }
int pm_operation_check(const char* directory, const char* code) { return pm_check(PM_OPERATION, directory, code); }

int pm_calendar_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_CALENDAR, directory, code, description);
}
int pm_calendar_check(const char* directory, const char* code) { return pm_check(PM_CALENDAR, directory, code); }

int pm_activity_browse(const char* directory, char* code, char* description, double* rate) {
    constexpr int RATE = 42;  // the rate follows the description
    std::vector<char> row;
    if (!pm_browse(PM_ACTIVITY, directory, code, description, &row)) return 0;
    if (rate) *rate = field_double(row.data() + RATE);
    return -1;
}
int pm_activity_check(const char* directory, const char* code) { return pm_check(PM_ACTIVITY, directory, code); }

int pm_tax_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_TAX, directory, code, description);
}
int pm_tax_check(const char* directory, const char* code) { return pm_check(PM_TAX, directory, code); }

int pm_country_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_COUNTRY, directory, code, description);
}
int pm_country_check(const char* directory, const char* code) { return pm_check(PM_COUNTRY, directory, code); }

int pm_dimension_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_DIMENSION, directory, code, description);
}
int pm_dimension_check(const char* directory, const char* code) { return pm_check(PM_DIMENSION, directory, code); }

int pm_material_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_MATERIAL, directory, code, description);
}
int pm_material_check(const char* directory, const char* code) { return pm_check(PM_MATERIAL, directory, code); }

int pm_pack_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_PACK, directory, code, description);
}
int pm_pack_check(const char* directory, const char* code) { return pm_check(PM_PACK, directory, code); }

int pm_unit_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_UNIT, directory, code, description);
}
int pm_unit_check(const char* directory, const char* code, int* decimals) {
    constexpr int DECIMALS = 52;  // the unit's number of decimals, two characters
    std::vector<char> row;
    const int valid = pm_check(PM_UNIT, directory, code, &row);
    if (valid == -1 && decimals) {
        const std::string digits(trim(field_text(row.data() + DECIMALS, 2)));
        *decimals = std::atoi(digits.c_str());
    }
    return valid;
}

int pm_warehouse_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_WAREHOUSE, directory, code, description);
}
int pm_warehouse_check(const char* directory, const char* code) { return pm_check(PM_WAREHOUSE, directory, code); }

int pm_item_browse(const char* directory, char* code, char* description) {
    const int choice = pcselbrw({"product_browse", "alpha_browse"});
    if (choice == 2) return pm_browse(PM_ITEM, directory, code, description);
    if (choice != 3) return 0;
    // The alpha browse starts from the code's first characters taken as an
    // alpha key; F9 gives back the chosen row's stock key all the same.
    return pm_browse(PM_ITEM_ALPHA, directory, code, description);
}
int pm_item_check(const char* directory, const char* code) { return pm_check(PM_ITEM, directory, code); }
int pm_product_check(const char* directory, const char* code) { return pm_check(PM_PRODUCT, directory, code); }

int pm_structure_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_STRUCTURE, directory, code, description);
}
int pm_structure_check(const char* directory, const char* code) { return pm_check(PM_STRUCTURE, directory, code); }

int pm_customer_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_CUSTOMER, directory, code, description);
}
int pm_customer_check(const char* directory, const char* code) { return pm_check(PM_CUSTOMER, directory, code); }

int pm_supplier_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_SUPPLIER, directory, code, description);
}
int pm_supplier_check(const char* directory, const char* code) { return pm_check(PM_SUPPLIER, directory, code); }

int pm_assembly_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_ASSEMBLY, directory, code, description);
}
int pm_assembly_check(const char* directory, const char* code) { return pm_check(PM_ASSEMBLY, directory, code); }

int pm_service_browse(const char* directory, char* code) { return pm_browse(PM_SERVICE, directory, code, nullptr); }
int pm_service_check(const char* directory, const char* code) { return pm_check(PM_SERVICE, directory, code); }

int pm_sc_supplier_browse(const char* directory, char* code, char* description) {
    return pm_browse(PM_SC_SUPPLIER, directory, code, description);
}
int pm_sc_supplier_check(const char* directory, const char* code) {
    return pm_check(PM_SC_SUPPLIER, directory, code);
}
