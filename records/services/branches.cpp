/*
 * Decides whether the current user may use a warehouse by joining two tables: one gives the
 * warehouse's branch, the other tells whether the user has that branch. branch_wh_allowed is the
 * centre, and the line, card, document and stock checks pass it codes cut from fixed offsets of
 * their records. The column routines go through branch_of_wh instead and only show a branch,
 * whoever the user is. Nothing is cached, so each question reads the tables again, and of these
 * functions only branch_doc_allowed puts errcode back.
 */
#include "records/services/branches.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/services/dir_table.h"

namespace {

constexpr int FILE_STOCK = 8;
constexpr int STOCK_ROW = 1734;
constexpr int SUPPLY_WH = 58;
// The alternatives lie at 92, 116 and so on in steps of 24, the ninth at 92 + 24 * 8 = 284.
constexpr int ALT_WH = 92;
constexpr int ALT_STEP = 24;
constexpr int ALT_COUNT = 9;

// A plain 0 or 1, not a count, so scopes that switch it on must not overlap.
int restrict_switch = 0;
char branch_text[3] = "  ";

std::string user_name() { return ch_getuser(); }

// True when stkubr.m has the row user + branch.
bool user_row(const std::string& user, const char* branch) {
    // Both parts are padded with blanks to their full width, as in the stored key: north and N1
    // give "north   N1".
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s%-2.2s", user.c_str(), branch);
    char row[16] = {};
    return FileRead(FILE_STKUBR, 1, 'D', 1, key, 0, row, 0) != 0;
}

std::string all_mark() { return std::string(2, HighChar()); }

bool blank(const char* field, size_t width) { return rtrim(field_text(field, width)).empty(); }

// The warehouse at offset off of a record, as a NUL-ended text of 2.
std::string wh_at(const char* record, size_t off) { return std::string(field_text(record + off, 2)); }

void put_branch(char* out, size_t size, const std::string& warehouse) {
    // Copies the shared static text at once, so each browse column keeps its own. A size of 0
    // writes nothing.
    if (size > 0) std::snprintf(out, size, "%s", branch_of_wh(warehouse.c_str()));
}

}  // namespace

int branch_restrict_flag(int value) {
    if (value == 0 || value == 1) restrict_switch = value;
    return restrict_switch;
}

const char* branch_of_wh(const char* warehouse) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", warehouse ? warehouse : "");
    char row[8] = {};
    // Index 2 finds the row by warehouse, and the row begins with the branch.
    if (FileRead(FILE_STKWBR, 1, 'D', 2, key, 0, row, 0)) std::snprintf(branch_text, sizeof branch_text, "%-2.2s", row);
    else std::strcpy(branch_text, "  ");
    return branch_text;
}

int branch_user_has(const char* branch) {
    const std::string user = user_name();
    if (user_row(user, all_mark().c_str())) return 1;
    return user_row(user, branch ? branch : "") ? 1 : 0;
}

int branch_wh_allowed(const char* warehouse) {
    const std::string user = user_name();
    // Asked before the warehouse is looked up, because a user with all branches may also use a
    // warehouse that has no branch row.
    if (user_row(user, all_mark().c_str())) return 1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", warehouse ? warehouse : "");
    char row[8] = {};
    if (!FileRead(FILE_STKWBR, 1, 'D', 2, key, 0, row, 0)) return 0;
    // A local copy is used instead of branch_of_wh, so a check does not overwrite the static text
    // a caller may still hold.
    char branch[3] = {};
    std::snprintf(branch, sizeof branch, "%-2.2s", row);
    return user_row(user, branch) ? 1 : 0;
}

int branch_wh_ok(const char* warehouse) { return branch_wh_allowed(warehouse); }
int branch_whcopy_ok(const char* warehouse) { return branch_wh_allowed(warehouse); }
int branch_serial_ok(const char* warehouse) { return branch_wh_allowed(warehouse); }

int branch_line_allowed(const char* line) {
    if (!branch_wh_allowed(wh_at(line, 68).c_str())) return 0;
    // Only the second warehouse may be blank; a blank one at offset 68 goes through the normal
    // check above.
    if (blank(line + 72, 2)) return 1;
    return branch_wh_allowed(wh_at(line, 72).c_str());
}

int branch_card_ok(const char* card) { return branch_wh_allowed(wh_at(card, 138).c_str()); }

int branch_doc_allowed(const char* order, const char* doc) {
    const int saved = errcode;
    const bool sales = doc && std::strncmp(doc, "OP", 2) == 0;
    const bool purchase = doc && std::strncmp(doc, "PO", 2) == 0;
    if (!sales && !purchase) return -1;
    int result = -1;
    {
        dir_table lines(sales ? "OPFILESDD" : "POFILESDD", sales ? "opdet.m" : "podet.m", 0, 0);
        if (lines.ok()) {
            char number[11] = {};
            std::snprintf(number, sizeof number, "%-10.10s", order ? order : "");
            char key[RECORD_KEY_MAX + 1] = {};
            std::memcpy(key, number, 10);
            std::string row(sales ? 899 : 640, '\0');
            // The result is ignored: the key holds the order number without a line number, so no
            // row has to match. The read sets the place from which DBI_NEXT goes on.
            ARead(lines.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
            // Ends at the first refused line, at a failed read or at the first row of another
            // order. If the table does not open, result stays -1.
            while (result && ARead(lines.handle, DBI_NEXT, key, 1, 0, row.data(), static_cast<int>(row.size())) >= 0 &&
                   std::memcmp(row.data(), number, 10) == 0) {
                const char type = row[16];
                if (type == 'C' || type == 'S') continue;
                if (!branch_wh_allowed(wh_at(row.data(), 18).c_str())) result = 0;
            }
        }
    }
    errcode = saved;
    return result;
}

int branch_stock_supply_ok(const char* stock_key, int show) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key ? stock_key : "");
    std::string row(STOCK_ROW, '\0');
    if (!FileRead(FILE_STOCK, 1, 'D', 1, key, 0, row.data(), 0)) return -1;
    const char* r = row.data();
    const char* refused = nullptr;
    const char* message = nullptr;
    if (!blank(r + SUPPLY_WH, 2) && !branch_wh_allowed(wh_at(r, SUPPLY_WH).c_str())) {
        refused = r + SUPPLY_WH;
        message = "restricted_sup";
    }
    // Runs only while nothing is refused, so the supplying warehouse comes before the alternatives
    // and at most one message is shown.
    for (int i = 0; !refused && i < ALT_COUNT; ++i) {
        const int off = ALT_WH + ALT_STEP * i;
        if (!blank(r + off, 2) && !branch_wh_allowed(wh_at(r, off).c_str())) {
            refused = r + off;
            message = "restricted_alt";
        }
    }
    if (!refused) return -1;
    if (show) {
        // A refused warehouse without a branch row is shown as two blanks.
        const std::string branch = branch_of_wh(std::string(field_text(refused, 2)).c_str());
        fpopmsg(message, branch);
    }
    return 0;
}

int branch_user_mode(const char* user) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", user ? user : "");
    // key is passed to both calls below as a writable buffer, so the padded user name is kept
    // apart for the comparison.
    const std::string wanted(key, 8);
    char row[16] = {};
    // The key has no branch in it, so the next row is the user's first one. For a user without
    // rows it can belong to somebody else, which the comparison of 8 characters turns into 0.
    FileFindKey(FILE_STKUBR, 1, 'D', 1, key);
    if (!FileRead(FILE_STKUBR, 1, 'N', 1, key, 0, row, 0)) return 0;
    if (std::memcmp(row, wanted.data(), 8) != 0) return 0;
    return std::memcmp(row + 8, all_mark().data(), 2) == 0 ? 2 : 1;
}

int branch_check_user() {
    const std::string user = user_name();
    if (branch_user_mode(user.c_str()) != 0) return 1;
    fpopmsg("no_branches", std::string(rtrim(user)));
    fnkey = 1;
    gotkey = 1;
    return 0;
}

// Takes the offset that branch_line_allowed checks first; both must change together if the record
// layout does. The same holds for 72 in branch_col_to.
int branch_col_from(char* out, size_t size, const char* row) {
    put_branch(out, size, wh_at(row, 68));
    return -1;
}
int branch_col_to(char* out, size_t size, const char* row) {
    put_branch(out, size, wh_at(row, 72));
    return -1;
}
int branch_col_card(char* out, size_t size, const char* row) {
    put_branch(out, size, wh_at(row, 138));
    return -1;
}
int branch_col(char* out, size_t size, const char* row) {
    put_branch(out, size, wh_at(row, 0));
    return -1;
}
int branch_col_b(char* out, size_t size, const char* row) { return branch_col(out, size, row); }
int branch_col_c(char* out, size_t size, const char* row) { return branch_col(out, size, row); }
