#include "common/stock/stock_access/stock_access.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_status/stock_status.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "tables/stock.h"

namespace {

constexpr int FILE_STOCK = 8;
constexpr int FILE_POUSER = 26;
constexpr int FILE_STOCKRS = 551;
constexpr int FILE_STOCKRV = 1153;
constexpr int FILE_POUSERCHK = 645;
constexpr int FILE_POUSERLOC = 646;
constexpr int FILE_POUSERPG = 647;
constexpr int STOCK_ROW = 1734;
constexpr int STOCK_X = 343;
constexpr int POUSER_ROW = 167;
constexpr int POUSER_X = 214;

constexpr int UNIT = 332;
constexpr int NUMBER_OF_DP = 496;
constexpr int PHYSICAL = 618;
constexpr int ALLOCATED = 626;
constexpr int INSPECTION = 1282;
constexpr int GROUPS[] = {452, 464, 476};
constexpr int GROUP_WIDTH = 10;
constexpr int X_RESERVED = 107;          // stockrs.m
constexpr int X_PROJECT_RESERVED = 329;  // stockrv.m
constexpr int X_LOCATION_CHECK = 210;    // pouserchk.m
constexpr int X_GROUP_CHECK = 212;

// Slot 3 reads the row again without moving the caller's slot 1 position
// (the browses walk slot 1).
constexpr int OWN_SLOT = 3;

std::string warehouse_of(const char* row) { return std::string(field_text(row, 2)); }

// The switches keep their own answers, as their rules say: asked each
// time, so that what they answer is what counts here.
bool project_reservations() { return using_pr_da0558() != 0; }
bool reservations() { return using_da0481() != 0; }

// The reserved quantity of the stock row read again by key with its
// reservation extension; 0 when it cannot be read.
double reserved_of(const char* stock_row) {
    const int ext = stock_reservation_ext();
    if (!ext) return 0;
    std::array<char, STOCK_ROW> base{};
    std::array<char, STOCK_X> x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", stock_row, std::string(field_text(stock_row + 2, 20)).c_str());
    FXMarkColumns(FILE_STOCK, ext);
    if (!FileReadx(FILE_STOCK, OWN_SLOT, -1, 'D', 1, key, 0, base.data(), x.data(), 0, 0, 0)) return 0;
    return stock_reserved_qty(field_double(x.data() + X_PROJECT_RESERVED), field_double(x.data() + X_RESERVED));
}

// The free quantity of a raw stock record, the line's add-back included.
double free_of(const char* row, const char* extension, const free_qty_line* line, int decimals) {
    const errcode_kept kept;
    double free = field_double(row + PHYSICAL) - field_double(row + ALLOCATED);
    if (extension)
        free -= stock_reserved_qty(field_double(extension + X_PROJECT_RESERVED), field_double(extension + X_RESERVED));
    else
        free -= reserved_of(row);
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(row, 2)).c_str(),
                  std::string(field_text(row + 2, 20)).c_str());
    if (using_da0545()) free -= stock_status_qty(key);
    if (syskey_get("STINSPECT", "00")[0] == 'F') free -= field_double(row + INSPECTION);
    if (line && line->amending && line->line_type == 'P' && line->stock_key &&
        _scomp(line->unit ? line->unit : "", "*value") != 0) {
        char line_key[23];
        std::snprintf(line_key, sizeof line_key, "%-22.22s", line->stock_key);
        if (std::strcmp(line_key, key) == 0) free += line->quantity;
    }
    return pellround(free, decimals);
}

int quantity_decimals(const char* stock_row) {
    const bool multiple = rtrim(syskey_get("OPMULTUNIT", "00")) == "MULTIPLE";
    int fallback = syskey_int("STQTYDEC", "00");
    if (fallback < 0 || fallback > 9) fallback = 0;
    const std::string unit(field_text(stock_row + UNIT, 11));
    const std::string own(field_text(stock_row + NUMBER_OF_DP, 1));
    char text[2] = {};
    return unit_decimals(multiple ? 1 : 0, unit.c_str(), text, own.c_str(), fallback);
}

// A product group of a stock row as a blank-padded key part.
std::string group_of(const char* stock_row, int i) {
    return std::string(field_text(stock_row + GROUPS[i], GROUP_WIDTH));
}

}  // namespace

double stock_reserved_qty(double project_reserved, double reserved) {
    if (project_reservations()) return project_reserved;
    if (reservations()) return reserved;
    return 0;
}

int stock_reservation_ext() {
    if (project_reservations()) return FILE_STOCKRV;
    if (reservations()) return FILE_STOCKRS;
    return 0;
}

double stock_held_back_qty(const stock_row& row) {
    const errcode_kept kept;
    return reserved_of(reinterpret_cast<const char*>(&row));
}

void stock_free_qty(free_qty_context& context, const free_qty_line* line, const stock_row& row,
                    const char* extension) {
    context.free_qty = free_of(reinterpret_cast<const char*>(&row), extension, line, context.decimals);
}

double stock_free_qty(const stock_row& row, const char* extension, int decimals) {
    return free_of(reinterpret_cast<const char*>(&row), extension, nullptr, decimals);
}

double stock_free_qty_of(const char* stock_row, int decimals) {
    return free_of(stock_row, nullptr, nullptr, decimals);
}

int stock_qty_decimals(const stock_row& row) {
    const char c = row.number_of_dp[0];
    if (c >= '0' && c <= '9') return c - '0';
    return syskey_int("STQTYDEC", "10");
}

void stock_free_qty_text(char* out, const char* stock_row) {
    const int decimals = quantity_decimals(stock_row);
    std::snprintf(out, 21, "%-20.*f", decimals, stock_free_qty_of(stock_row, decimals));
}

void line_unit_qtys(char* line, int decimals) {
    static const int from[] = {226, 234, 242, 266};
    static const int to[] = {531, 539, 555, 547};
    const double factor = field_double(line + 467);
    const char op[2] = {line[441], '\0'};
    const bool convert = factor != 0 && factor != 1;
    for (int i = 0; i < 4; ++i) {
        double v = field_double(line + from[i]);
        bool this_one = convert;
        if (i == 3) {
            const double first = field_double(line + from[0]), second = field_double(line + from[1]);
            this_one = convert && second != 0 && second != first && line[188] != ' ' && line[188] != '\0';
        }
        if (this_one) v = unit_qty_apply3(v, decimals, factor, op);
        std::memcpy(line + to[i], &v, sizeof v);
    }
}

namespace {

// 1 when the current user may use one of the codes: no purchase user row,
// the user not marked 'y' at the check's flag, or a row of the code table
// holding user and code. errcode is left as it was.
int user_may_use(int flag_offset, int code_file, const std::string* codes, int count) {
    const std::string user = ch_getuser();
    const errcode_kept kept;
    std::array<char, POUSER_ROW> row{};
    std::array<char, POUSER_X> x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", user.c_str());
    FXMarkColumns(FILE_POUSER, FILE_POUSERCHK);
    const int found = FileReadx(FILE_POUSER, 1, -1, 'D', 1, key, 0, row.data(), x.data(), 0, 0, 0);
    int allowed = 1;
    if (found && x[flag_offset] == 'y') {
        allowed = 0;
        for (int i = 0; i < count && !allowed; ++i) {
            if (codes[i].empty()) continue;
            std::array<char, 19> code_row{};
            std::snprintf(key, sizeof key, "%-8.8s%-10.10s", user.c_str(), codes[i].c_str());
            if (FileRead(code_file, 1, 'D', 1, key, 0, code_row.data(), 0)) allowed = 1;
        }
    }
    return allowed;
}

}  // namespace

int po_user_check(const char* group1, const char* group2, const char* group3) {
    const std::string groups[] = {std::string(rtrim(group1 ? group1 : "")), std::string(rtrim(group2 ? group2 : "")),
                                  std::string(rtrim(group3 ? group3 : ""))};
    if (groups[0].empty() && groups[1].empty() && groups[2].empty()) return 1;
    return user_may_use(X_GROUP_CHECK, FILE_POUSERPG, groups, 3);
}

int po_user_row(const char* location) {
    const std::string code(rtrim(location ? location : ""));
    if (code.empty()) return -1;
    return user_may_use(X_LOCATION_CHECK, FILE_POUSERLOC, &code, 1) ? -1 : 0;
}

// The branch rules apply only while a browse has switched the restriction
// on (branch_restrict_flag).
bool branch_restricting() { return using_da0744() && branch_restrict_flag(2) == 1; }

int stock_user_access(const char* stock_row) {
    if (branch_restricting() && !branch_wh_allowed(warehouse_of(stock_row).c_str())) return 0;
    if (using_da0432() &&
        !po_user_check(group_of(stock_row, 0).c_str(), group_of(stock_row, 1).c_str(), group_of(stock_row, 2).c_str()))
        return 0;
    return 1;
}

int stock_user_access_branch(const char* stock_row, const char* preset_branch) {
    if (!stock_user_access(stock_row)) return 0;
    if (!branch_restricting() || !preset_branch || rtrim(preset_branch).empty()) return 1;
    const std::string wh = warehouse_of(stock_row);
    return std::strncmp(branch_of_wh(wh.c_str()), preset_branch, 2) == 0 ? 1 : 0;
}
