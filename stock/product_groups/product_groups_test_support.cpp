/*
 * Fills and empties the product group tables that the tests work on. Each writer starts from a
 * zeroed row, sets its fields and passes it to put_row, so a field it does not set stays zero. The
 * state lives in the tables and system keys, which is why clear_groups has to run before a test
 * writes its rows. restriction_row goes the other way and reads a row back by its code.
 */
#include "stock/product_groups/product_groups_test_support.h"

#include <cstring>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"

namespace pg_test {

using namespace common_test;

void clear_groups() {
    for (const char* t : {"st/stkpg.m", "st/stpgcon.m", "st/stpgres.m", "st/sthier.m", "st/stkpgxref.m"})
        clear_table(t);
    set_key("STPGRSTRCT", nullptr);
    set_key("EPPGXREFS", nullptr);
}

void group(const char* code, const char* description) {
    stkpg_row r{};
    field_set(r.code, code);
    field_set(r.description, description);
    put_row("st/stkpg.m", r);
}

void control(char letter, const char* option, char hierarchy) {
    stpgcon_row r{};
    r.letter[0] = letter;
    field_set(r.option_text, option);
    r.hierarchy = hierarchy;
    put_row("st/stpgcon.m", r);
}

void restriction(const char* code, char all, const char* letters) {
    stpgres_row r{};
    field_set(r.code, code);
    r.all_groups = all;
    // Copies the six flags in one block from group_a on: they must lie side by side in the row,
    // and letters must hold at least six characters.
    std::memcpy(&r.group_a, letters, 6);
    put_row("st/stpgres.m", r);
}

bool restriction_row(const char* code, stpgres_row* row) {
    const dbi_handle h(dbi_open("st/stpgres.m", 0, 0, 0));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code);
    return h.ok() && dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row, sizeof *row) >= 0;
}

void hier_link(const char* parent, const char* code, const char* description) {
    sthier_row r{};
    field_pad(r.parent, sizeof r.parent, parent);
    field_set(r.code, code);
    field_set(r.description, description);
    put_row("st/sthier.m", r);
}

void xref(char letter, const char* parent, const char* code) {
    stkpgxref_row r{};
    r.letter = letter;
    field_pad(r.parent, sizeof r.parent, parent);
    field_set(r.code, code);
    put_row("st/stkpgxref.m", r);
}

}  // namespace pg_test
