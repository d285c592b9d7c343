// The services of the other stock units that stock record maintenance
// calls: the product numbers and search, the product groups, the project
// expense codes, the technical pages and unit conversions of a product.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/units/unit_records.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "stock/code_lookups/material_categories.h"
#include "stock/packaging/packaging.h"
#include "stock/product_groups/group_browses.h"
#include "stock/product_groups/product_groups.h"
#include "stock/product_numbers/product_numbers.h"
#include "stock/product_search/product_search.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"
#include "stock/unit_conversions/unit_conversions.h"
#include "stock/warehouse_links/expense_codes.h"
#include "tables/project_bom.h"
#include "tables/units.h"

namespace {

// True when the table (by path in the stock directory) holds the key.
bool stock_table_has(const stkcr_state& st, const char* table, const char* key) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s", st.stock_dir, table);
    dbi_handle h;
    // A table that cannot be opened counts as one without the key, so callers cannot tell the two
    // apart.
    if (AOpen(path, nullptr, 0, h.out(), 0, 0) < 0) return false;
    char k[64];
    std::snprintf(k, sizeof k, "%s", key);
    // No row buffer is passed, as only the existence of the key matters.
    const bool found = ARead(h.get(), DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0;
    return found;
}

}  // namespace

// Leaves product untouched when no number is to be had. The number has at most 20 characters, so
// size should be at least 21.
bool stkcr_next_product_number(char* product, size_t size) {
    char code[21] = {};
    if (!st_next_product_number(code)) return false;
    std::snprintf(product, size, "%s", code);
    return true;
}

// A null code is checked as an empty one. Trailing blanks are dropped first, and only a result of
// exactly 1 passes.
bool stkcr_group_check(char letter, const char* code) {
    return pg_group_check(std::string(rtrim(field_text(code ? code : "", 11))).c_str(), letter) == 1;
}

// The letter given is that of the parent: 'A' makes the query ask for 'B'.
bool stkcr_group_xref_exists(char letter, const char* parent, const char* code) {
    // The pair is asked for by the letter of the group it allows.
    return pg_xref_linked(static_cast<char>(letter + 1), parent, code) == 1;
}

// With using_da0512 the six codes are judged together by the cross-reference, which is handed
// index. Otherwise the first three are looked up one by one in stkpg.m, and the clerk decides
// about missing ones.
bool stkcr_groups_valid(stkcr_state& st, int* index) {
    const stock_row& r = st.rec;
    if (using_da0512()) {
        return st_pgroup_xref_valid(r.pgroup_a, r.pgroup_b, r.pgroup_c, st.x.stanald, st.x.stanale, st.x.stanalf,
                                    index) != 0;
    }
    const char* groups[3] = {r.pgroup_a, r.pgroup_b, r.pgroup_c};
    // The blanks separate the letters once joined: A and C missing gives "A C". The message trims
    // a blank left at the end.
    static const char* const letters[3] = {"A ", "B ", "C"};
    std::string missing;
    for (int k = 0; k < 3; ++k) {
        const std::string code(rtrim(field_text(groups[k], 11)));
        // A blank group is allowed and is not looked up.
        if (trim(code).empty()) continue;
        char key[16];
        // Keys of the table are padded to ten characters, so "AB" is sought with eight blanks
        // after it.
        std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
        if (!stock_table_has(st, "stkpg.m", key)) missing += letters[k];
    }
    if (missing.empty()) return true;
    keys_allow_only({1, 9});
    keys_apply();
    poplist({fmsg("group_not_on_file", rtrim(missing)), fmsg("group_bad_option")});
    // F1 rejects the codes and sets index to 0. F9 accepts them although they are missing, and
    // index is then left alone.
    if (gotkey == 1) {
        *index = 0;
        return false;
    }
    return true;
}

// Checks the expense code held in st.prex and, if it is good, takes its description from the row
// read. On failure expense_desc keeps its former text.
bool stkcr_expense_code_ok(stkcr_state& st) {
    static char row[ST_EXPENSE_ROW];
    std::memset(row, 0, sizeof row);
    if (!st_expense_code_ok(row, std::string(rtrim(field_text(st.prex.expense_code))).c_str())) return false;
    // The row arrives as raw bytes, so the description is found by its offset in prer_row; it is
    // not NUL-terminated by contract, hence the length of 41.
    field_set(st.expense_desc, rtrim(field_text(row + offsetof(prer_row, description), 41)));
    return true;
}

// A negative result is reported through stkcr_side_failed_status; the caller gets no result and
// carries on.
void stkcr_erase_technical_pages(stkcr_state& st) {
    static char page[820];
    if (st_tech_erase(page, st.key, st.stock_dir) < 0) stkcr_side_failed_status(st, "row_technical");
}

// Takes the whole stock key, warehouse included, and handles failure as the erasing of the
// technical pages does.
void stkcr_erase_conversions(stkcr_state& st) {
    if (uconv_delete_product(st.key) < 0) stkcr_side_failed_status(st, "row_conversions");
}

// Removes the technical pages, the item of the optional service and the foreign descriptions. The
// stock record itself and the unit conversions are not deleted here.
void stkcr_remove_new_record_rows(stkcr_state& st) {
    stkcr_erase_technical_pages(st);
    // Both the service and its item_delete may be absent, and the step is then skipped.
    if (const st_ec_services* ec = stkcr_ec(); ec && ec->item_delete) ec->item_delete(st.rec);
    char wh[3], prod[21];
    std::snprintf(wh, sizeof wh, "%.2s", st.key);
    std::snprintf(prod, sizeof prod, "%.20s", st.key + 2);
    st_foreign_desc_delete(wh, prod, st.archive ? 1 : 0);
}

// The description may be null; otherwise it needs room for 31 bytes and is written whether or not
// the unit is found. The row starts zeroed, so it never holds leftover bytes.
bool stkcr_unit_known(const char* code, char* description) {
    stunitd_row row{};
    const bool known = unit_record_read(code, row, nullptr, nullptr, nullptr, nullptr) != 0;
    if (description) std::snprintf(description, 31, "%s", std::string(rtrim(field_text(row.description))).c_str());
    return known;
}
