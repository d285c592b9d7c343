// Look-ups of the product group fields.
#include "stock/product_groups/group_browses.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/code_hierarchy.h"
#include "stock/product_groups/product_groups.h"
#include "stock/product_groups/product_groups_internal.h"
#include "tables/stock_groups.h"

namespace {

constexpr const char* XREF_TABLE = "stkpgxref.m";

// The cross-reference table of the current company, open for one check or
// browse (read only) and closed with the scope.
struct xref_table {
    dbi_handle handle;
    xref_table() {
        const std::string path = std::string(FilePrefix(PG_GROUP_FILE)) + XREF_TABLE;
        AOpen(path.c_str(), nullptr, 0, handle.out(), 0, 0);
    }
};

bool pair_on_file(int handle, char letter, const char* parent, const char* code) {
    if (handle < 0 || (letter != 'B' && letter != 'C')) return false;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%c%-10.10s%-10.10s", letter == 'B' ? 'A' : 'B', pg_code_text(parent).c_str(),
                  pg_code_text(code).c_str());
    stkpgxref_row row;
    return ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

bool xref_allowed(int handle, const char* code, char letter, const char* parent) {
    if (!pg_group_allowed(code, letter)) return false;
    return (letter != 'B' && letter != 'C') || pair_on_file(handle, letter, parent, code);
}

// What the row filters of the running browse need.
struct browse_state {
    char letter = 'A';
    std::string parent;
    int xref_handle = -1;
};
browse_state& running() {
    static browse_state s;
    return s;
}

// The key buffer of a browse from the caller's code: the code's text, all
// NUL when it is blank so that the browse starts at the first row.
void start_key(char* key, const char* code) {
    std::memset(key, 0, RECORD_KEY_MAX + 1);
    const std::string text = pg_code_text(code);
    std::memcpy(key, text.data(), text.size());
}

void copy_code(char* code, const char* row_code) {
    field_set(code, PG_CODE_WIDTH + 1, rtrim(field_text(row_code, PG_CODE_WIDTH)));
}

// The browse of stkpg.m under the title, with the row filter.
int group_browse(char* code, const std::string& title, br_filter_fn filter) {
    stkpg_row row;
    std::memset(&row, 0, sizeof row);
    char key[RECORD_KEY_MAX + 1];
    start_key(key, code);
    BrTitle(title);
    BrFormat(1, fmsg("product_group"), BR_TEXT, 11, 0, row.code);
    BrFormat(2, fmsg("description"), BR_TEXT, 21, 0, row.description);
    if (filter) BrSelrec(filter);
    if (browse(2, FileOpen(PG_GROUP_FILE, 1), key, PG_CODE_WIDTH, 1, &row, sizeof row) != KEY_F9) return 0;
    copy_code(code, row.code);
    return 1;
}

}  // namespace

int pg_browse(char letter, char* code) {
    int answer = 0;
    if (pg_uses_hierarchy(letter)) answer = pcselbrw({"all_product_groups", "restricted_groups", "hierarchies"});
    else answer = pcselbrw({"all_product_groups", "restricted_groups"});
    switch (answer) {
        case 2: return pg_browse_all(code);
        case 3: return pg_browse_restricted(code, letter);
        case 4: return pg_hier_browse(code);
        default: return 0;
    }
}

int pg_browse_all(char* code) { return group_browse(code, fmsg("all_product_groups"), nullptr); }

int pg_browse_restricted(char* code, char letter) {
    running().letter = letter;
    return group_browse(code, fmsg("restricted_groups"), pg_browse_filter);
}

int pg_browse_filter(const char* row) {
    const stkpg_row* r = reinterpret_cast<const stkpg_row*>(row);
    return pg_group_allowed(r->code, running().letter);
}

int pg_hier_browse(char* code) {
    sthier_row row;
    std::memset(&row, 0, sizeof row);
    char key[RECORD_KEY_MAX + 1];
    start_key(key, code);
    BrTitle(fmsg("hierarchies"));
    BrFormat(1, fmsg("hierarchy_code"), BR_TEXT, 10, 0, row.code);
    BrFormat(2, fmsg("hierarchy_desc"), BR_TEXT, 20, 0, row.description);
    BrNodupl(PG_CODE_WIDTH);
    BrSelrec(pg_hier_browse_filter);
    if (browse(2, FileOpen(PG_HIER_FILE, 1), key, 2 * PG_CODE_WIDTH, 2, &row, sizeof row) != KEY_F9) return 0;
    copy_code(code, row.code);
    return 1;
}

int pg_hier_browse_filter(const char* row) {
    const sthier_row* r = reinterpret_cast<const sthier_row*>(row);
    const std::string code(rtrim(field_text(r->code, PG_CODE_WIDTH)));
    return hier_is_leaf(code.c_str(), FileOpen(PG_HIER_FILE, 3)) ? 1 : 0;
}

int pg_xref_browse(char letter, const char* parent, char* code) {
    xref_table xref;
    browse_state& s = running();
    s.letter = letter;
    s.parent = pg_code_text(parent);
    s.xref_handle = xref.handle.get();
    const int chosen = group_browse(code, fmsg("restricted_groups"), pg_xref_browse_filter);
    s.xref_handle = -1;
    return chosen;
}

int pg_xref_browse_filter(const char* row) {
    const stkpg_row* r = reinterpret_cast<const stkpg_row*>(row);
    const browse_state& s = running();
    return xref_allowed(s.xref_handle, r->code, s.letter, s.parent.c_str()) ? 1 : 0;
}

int pg_xref_allowed(const char* code, char letter, const char* parent) {
    if (letter != 'B' && letter != 'C') return pg_group_allowed(code, letter);
    xref_table xref;
    return xref_allowed(xref.handle.get(), code, letter, parent) ? 1 : 0;
}

int pg_xref_linked(char letter, const char* parent, const char* code) {
    if (letter != 'B' && letter != 'C') return 0;
    xref_table xref;
    return pair_on_file(xref.handle.get(), letter, parent, code) ? 1 : 0;
}
