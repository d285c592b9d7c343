// The browses beside the product search: warehouses by description, units
// of measure, and the column routines that other stock browses borrow.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "stock/product_search/product_search.h"
#include "tables/common_browses.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/units.h"

// Runs pick-list browses over the warehouse and unit tables and supplies text for columns of stock
// and batch rows. Each browse puts its limit in a file-level buffer, builds a blank-padded start
// key, sets up its columns and then hands control to browse(). The row filters take only a row, so
// they read the limit from those buffers, which must be filled before browse() starts. A code goes
// back to the caller only when browse() returns 9.
static_assert(sizeof(stkwh_row) == ST_WH_ROW);
static_assert(sizeof(stunitd_row) == ST_UNIT_ROW);

namespace {

constexpr int WH_KEY_LEN = 22;  // key 2, the description
constexpr int UNIT_KEY_LEN = 8;

// The branch the running warehouse browse is limited to ("" for none).
char wh_branch[3] = "";

// The unit the running unit browse leaves out (blank for none).
char unit_left_out[7] = "";

int unit_not_left_out(const char* row) {
    char code[7];
    // Padded to six like unit_left_out, so "KG" in either place compares as "KG" and four blanks.
    std::snprintf(code, sizeof code, "%-6.6s", std::string(field_text(row, 6)).c_str());
    return std::strcmp(code, unit_left_out) != 0 ? 1 : 0;
}

// When this is false the warehouse browse installs no filter, so a branch passed by the caller has
// no effect.
bool restriction_on() { return using_da0744() != 0 && branch_restrict_flag(2) == 1; }

}  // namespace

int st_wh_browse_filter(const char* row) {
    const std::string wh(field_text(row, 2));
    // The user's own restriction comes first: the branch asked for can narrow the list but never
    // widen it.
    if (!branch_wh_allowed(wh.c_str())) return 0;
    if (rtrim(wh_branch).empty()) return 1;
    return std::strncmp(branch_of_wh(wh.c_str()), wh_branch, 2) == 0 ? 1 : 0;
}

int st_wh_browse(char* code_out, const char* start_text, int wh_handle) {
    return st_wh_browse_branch(code_out, start_text, wh_handle, nullptr);
}

int st_wh_browse_branch(char* code_out, const char* start_text, int wh_handle, const char* branch) {
    app_context_scope app("st", "stock_search", 0);
    // A null branch becomes two blanks, which the filter trims to empty and takes as no limit.
    std::snprintf(wh_branch, sizeof wh_branch, "%-2.2s", branch ? branch : "");
    const bool restricted = restriction_on();
    stkwh_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, WH_KEY_LEN, "%-20s", start_text ? start_text : "");
    BrTitle(fmsg("wh_desc_browse"));
    brformat(1, fmsg("wh_desc"), BR_TEXT, 21, offsetof(stkwh_row, description));
    brformat(2, fmsg("wh_code"), BR_TEXT, 3, offsetof(stkwh_row, warehouse));
    int columns = 2;
    if (restricted) {
        // The count passed to browse() must include this column, hence the increment: 3 when
        // restricted, otherwise 2.
        brformat(++columns, fmsg("branch_uc"), BR_TEXT, 2, 0);
        brfmtfld(columns, branch_col);
        BrSelrec(st_wh_browse_filter);
    }
    const int k = browse(columns, wh_handle, key, WH_KEY_LEN, 2, &row, sizeof row);
    if (k != 9) return 0;
    // code_out needs room for three bytes; it is left as it was on any other key.
    if (code_out) field_set(code_out, 3, field_text(row.warehouse, 2));
    return 1;
}

int st_unit_browse_on(int handle, void* work_row, char* unit_code, const char* except) {
    if (handle < 0) {
        // A table that is not open looks to the caller like leaving with key 1, in the globals as
        // well as the result.
        fnkey = gotkey = 1;
        return 1;
    }
    app_context_scope app("st", "stock_search", 0);
    std::snprintf(unit_left_out, sizeof unit_left_out, "%-6.6s", except ? except : "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, UNIT_KEY_LEN, "%-6.6s", unit_code ? unit_code : "");
    BrTitle(fmsg("unit_browse"));
    brformat(1, fmsg("unit_code"), BR_TEXT, 7, offsetof(stunitd_row, unit_code));
    brformat(2, fmsg("description"), BR_TEXT, 11, offsetof(stunitd_row, description));
    brformat(3, fmsg("long_description"), BR_TEXT, 31, offsetof(stunitd_row, long_description));
    brformat(4, fmsg("no_of_decs"), BR_TEXT, 1, offsetof(stunitd_row, no_of_decs));
    if (!rtrim(unit_left_out).empty()) BrSelrec(unit_not_left_out);
    // work_row must hold ST_UNIT_ROW bytes, and the chosen code is then taken from its first six.
    const int k = browse(4, handle, key, UNIT_KEY_LEN, 1, work_row, ST_UNIT_ROW);
    if (k == 9 && unit_code) field_set(unit_code, 7, field_text(static_cast<const char*>(work_row), 6));
    return k;
}

int st_col_description(char* out, size_t size, const char* row) {
    const stock_row& r = *reinterpret_cast<const stock_row*>(row);
    if (size > 0) field_set(out, size, field_text(r.description));
    return -1;
}

int st_col_batch_number(char* out, size_t size, const char* row) {
    // The width is given because a bare pointer into the row carries no array size.
    if (size > 0) field_set(out, size, field_text(row + offsetof(stque_row, batch_number), 11));
    return -1;
}
