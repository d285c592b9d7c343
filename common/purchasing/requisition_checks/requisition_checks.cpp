/*
 * Answers yes-or-no questions about requisition data from three sources: table rows read by key, a
 * fixed table of approval moves, and the user's limit row. The plain lookups build a key and go
 * through read_once or read_kept, which differ only in how long the table stays open. Status
 * questions run from po_status_move_allowed to po_jump_auth_check, which indexes NEXT by the rule
 * that po_jump_auth_load keeps. That rule and the two kept handles are the shared state here, and
 * opening another company clears them.
 */
#include "common/purchasing/requisition_checks/requisition_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int STOCK_FILE = 8;
constexpr int POSERV_FILE = 22;
constexpr int STOCK_ROW = 1734;
constexpr int STOCK_EXT = 343;
constexpr int POSERV_ROW = 293;
constexpr int POSERV_EXT = 80;
constexpr int POCOMM_ROW = 292;
constexpr int STKWH_ROW = 669;
constexpr int POSINF_ROW = 153;
constexpr int POREQ_ROW = 595;
constexpr int POHEAD_ROW = 681;
constexpr int POUSER_ROW = 167;
constexpr int POUSER_LIMIT_AT = 100;

// The value zero, not the character '0', so it cannot be mistaken for a status. No entry of NEXT
// leads to '0'.
constexpr char NONE = 0;

// Next status by check kind, rule (0, 3, 4, 5 in that order) and current
// status '0'..'5'; NONE where the status may not move on.
constexpr char NEXT[4][4][6] = {
    {{'1', '2', '3', '4', '5', '5'},
     {'2', NONE, '3', '4', '5', '5'},
     {'2', NONE, '4', NONE, '5', '5'},
     {'2', NONE, '5', NONE, NONE, '5'}},
    {{'1', '3', '3', '4', '5', '5'},
     {'3', NONE, '3', '4', '5', '5'},
     {'4', NONE, '4', NONE, '5', '5'},
     {'5', NONE, '5', NONE, NONE, '5'}},
    {{'1', '3', NONE, '3', '4', '5'},
     {'2', NONE, NONE, '3', '4', NONE},
     {'2', NONE, NONE, NONE, '4', '5'},
     {'2', NONE, NONE, NONE, NONE, '5'}},
    {{'1', '3', NONE, '3', '4', '5'},
     {'3', NONE, NONE, '3', '4', NONE},
     {'4', NONE, NONE, NONE, '4', '5'},
     {'5', NONE, NONE, NONE, NONE, '5'}},
};

// -1 means not loaded yet. A loaded rule is 0, 3, 4 or 5, so 0 is a real answer and does not cause
// another load.
int rule = -1;
int stock_handle = -1;
int service_handle = -1;

// The table in the directory of a directory key of the current company.
std::string path_in(const char* dirkey, const char* table) {
    // The directory and the table name are joined with nothing between them, so co_path has to
    // deliver the directory with its closing separator.
    char dir[512] = "";
    co_path("", dirkey, dir, sizeof dir);
    return std::string(dir) + table;
}
std::string po_path(const char* table) { return path_in("POFILESDD", table); }
std::string st_path(const char* table) { return path_in("STFILESDD", table); }

// Reads key 1 of the table at path, opened for this read alone.
int read_once(const std::string& path, const char* key_text, void* row, int length) {
    const dbi_handle h(dbi_open(path.c_str(), 0, 0, 0));
    if (!h.ok()) return 0;
    char key[128];
    std::snprintf(key, sizeof key, "%s", key_text);
    // The read always needs length bytes to write to. With a null row they land here, so a caller
    // can ask only whether the key exists.
    std::string scratch(static_cast<size_t>(length), '\0');
    return dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row ? row : scratch.data(), length) >= 0 ? 1 : 0;
}

// Reads key 1 through a kept handle, opening it on first use.
int read_kept(int& handle, const std::string& path, const char* key_text, void* row, int length) {
    // A failed open leaves the handle negative, so the next call tries again instead of
    // remembering the failure.
    if (handle < 0) handle = dbi_open(path.c_str(), 0, 0, 0);
    if (handle < 0) return 0;
    char key[128];
    std::snprintf(key, sizeof key, "%s", key_text);
    std::string scratch(static_cast<size_t>(length), '\0');
    return dbi_read(handle, DBI_EQUAL, key, 1, 0, row ? row : scratch.data(), length) >= 0 ? 1 : 0;
}

// The table row of a rule (0, 3, 4, 5), -1 for the rules without moves.
int rule_row(int r) {
    switch (r) {
        case 0: return 0;
        case 3: return 1;
        case 4: return 2;
        case 5: return 3;
        default: return -1;
    }
}

// The user's value limit; false when the user has no row.
bool user_limit(const char* user, double& limit) {
    char row[POUSER_ROW];
    if (!pouser_read(user, row)) return false;
    limit = field_double(row + POUSER_LIMIT_AT);
    return true;
}

// Declared ahead because the registration below names it, while its body needs
// po_validation_reset, which comes later.
void forget_rule_and_handles();

// The rule and the handles are the company's: one opened anew starts
// without them.
[[maybe_unused]] const bool forgotten_on_open =
    (db_on_company_open("requisition checks", forget_rule_and_handles), true);

}  // namespace

// The kept handles of read_kept stay open across calls until here.
void po_validation_reset() {
    if (stock_handle >= 0) dbi_close(stock_handle, 0);
    if (service_handle >= 0) dbi_close(service_handle, 0);
    stock_handle = -1;
    service_handle = -1;
}

namespace {

// Clears the rule as well as the handles. po_validation_reset alone keeps the rule, so a changed
// POJUMPAUTH is not seen after that call.
void forget_rule_and_handles() {
    rule = -1;
    po_validation_reset();
}

}  // namespace

// strchr also finds the terminating zero of its string. Without the first test '\0' would pass as
// a status and po_jump_auth_check would index NEXT at -48.
int po_status_valid(char status) { return status != '\0' && std::strchr("012345", status) ? 1 : 0; }

int po_jump_auth_valid(const char* text) {
    return text && text[0] != '\0' && std::strchr("0345", text[0]) ? 1 : 0;
}

int po_jump_auth_load() {
    if (rule >= 0) return rule;
    char value[32] = "";
    // Set before the key is read, so a missing or invalid key is remembered as rule 0 and not
    // looked up again.
    rule = 0;
    if (syskey_copy("POJUMPAUTH", value) && po_jump_auth_valid(value)) {
        const int n = std::atoi(value);
        // A value that names no rule of the table ("30") is no rule at all.
        rule = rule_row(n) >= 0 ? n : 0;
    }
    return rule;
}

// For example, under rule 4 and kind 0 the row is 2, and status '2' gives NEXT[0][2][2], which is
// '4'. The range tests must come before the indexing.
char po_jump_auth_check(char status, int kind) {
    if (!po_status_valid(status) || kind < 0 || kind > 3) return NONE;
    const int row = rule_row(po_jump_auth_load());
    if (row < 0) return NONE;
    return NEXT[kind][row][status - '0'];
}

// Under rule 0 and kind 0, '1' to '3' is refused because the next status of '1' is '2'. Going back
// from '4' to '2' is allowed, since '2' leads to '3', which is not above '4'. Equal statuses pass
// before any validity test, even when neither is a digit.
int po_status_move_allowed(char from, char to, int kind) {
    if (from == to) return 1;
    if (from < to) return po_jump_auth_check(from, kind) == to ? 1 : 0;
    if (from == '5') return 0;
    const char next = po_jump_auth_check(to, kind);
    return next != NONE && next <= from ? 1 : 0;
}

int po_service_read(const char* service, void* row) {
    return read_kept(service_handle, po_path("poserv.m"), service ? service : "", row, POSERV_ROW);
}

int po_comment_read(const char* key, void* row) {
    return read_once(po_path("pocomm.m"), key ? key : "", row, POCOMM_ROW);
}

int po_warehouse_read(const char* warehouse, void* row) {
    return read_once(st_path("stkwh.m"), warehouse ? warehouse : "", row, STKWH_ROW);
}

int po_stock_read(const char* warehouse, const char* product, void* row) {
    const std::string key = std::string(warehouse ? warehouse : "") + (product ? product : "");
    return read_kept(stock_handle, st_path("stock.m"), key.c_str(), row, STOCK_ROW);
}

// The two key layouts are 30 and 28 characters long: supplier in 8, warehouse in 2 when given,
// product in 20. The widths pad short codes with blanks but do not cut long ones.
int po_supplier_info_read(const char* supplier, const char* warehouse, const char* product, void* row) {
    char key[64];
    const bool by_warehouse = warehouse && warehouse[0] != '\0' && std::strcmp(warehouse, "  ") != 0;
    if (by_warehouse)
        std::snprintf(key, sizeof key, "%-8s%-2s%-20s", supplier ? supplier : "", warehouse, product ? product : "");
    else
        std::snprintf(key, sizeof key, "%-8s%-20s", supplier ? supplier : "", product ? product : "");
    return read_once(po_path("posinf.m"), key, row, POSINF_ROW);
}

int po_value_limit_check(const char* user, double value) {
    double limit = 0;
    if (!user_limit(user, limit)) return 0;
    return value <= limit ? 1 : 0;
}

// Tells a limit of -1 apart from a missing user, which po_value_limit_check cannot do: it answers
// 0 for both when the value is 0 or more.
int po_user_no_limit(const char* user) {
    double limit = 0;
    return user_limit(user, limit) && limit == -1.0 ? -1 : 0;
}

int po_requisition_read(const char* requisition, int status, void* row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", requisition ? requisition : "");
    // The status byte is compared after the read, so the row is needed here even when the caller
    // passes none. A caller's row is filled even if the status then differs and the answer is 0.
    char scratch[POREQ_ROW];
    char* into = row ? static_cast<char*>(row) : scratch;
    if (!read_once(po_path("poreq.m"), key, into, POREQ_ROW)) return 0;
    return status == -1 || into[0] == static_cast<char>(status) ? 1 : 0;
}

int po_order_read(const char* order, void* row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    return read_once(po_path("pohead.m"), key, row, POHEAD_ROW);
}

int po_status_is_open(char status) { return status == ' ' || status == 'N' || status == 'P' ? 1 : 0; }

int po_stock_record_read(const char* warehouse, const char* product, void* row, void* extension) {
    // Unlike the row of the plain lookups, the extension may not be null: it is cleared
    // unconditionally and must hold STOCK_EXT bytes.
    std::memset(extension, 0, STOCK_EXT);
    FXMarkColumns(STOCK_FILE, -1);
    char key[64];
    std::snprintf(key, sizeof key, "%s%s", warehouse ? warehouse : "", product ? product : "");
    return FileReadx(STOCK_FILE, 1, -1, 'D', 1, key, 0, row, extension, 0, STOCK_ROW, STOCK_EXT);
}

int po_service_record_read(const char* service, void* row, void* extension) {
    std::memset(extension, 0, POSERV_EXT);
    FXMarkColumns(POSERV_FILE, -1);
    char key[64];
    std::snprintf(key, sizeof key, "%s", service ? service : "");
    return FileReadx(POSERV_FILE, 1, -1, 'D', 1, key, 0, row, extension, 0, POSERV_ROW, POSERV_EXT);
}
