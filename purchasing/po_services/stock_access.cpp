/*
 * Turns a raw stock record into a quantity text and into yes-or-no access answers, reading its
 * fields by byte offset; the branch check runs the general access check first and compares
 * branches only after it.
 */
#include "purchasing/po_services/stock_access.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/strings.h"
#include "records/catalogue/system_keys.h"
#include "records/services/branches.h"
#include "records/services/using.h"

namespace {

constexpr int PHYSICAL = 618;
constexpr int ALLOCATED = 626;

// memcpy is used because the bytes at off need not be aligned for a double.
double double_at(const char* row, int off) {
    double v = 0;
    std::memcpy(&v, row + off, sizeof v);
    return v;
}

std::string warehouse_of(const char* row) { return std::string(field_text(row, 2)); }

}  // namespace

void stock_free_qty_text(char* out, const char* stock_row) {
    const double free = double_at(stock_row, PHYSICAL) - double_at(stock_row, ALLOCATED);
    int decimals = syskey_int("STQTYDEC", "00");
    // A setting outside 0 to 9 prints whole numbers: 12.7 comes out as 13.
    if (decimals < 0 || decimals > 9) decimals = 0;
    std::snprintf(out, 21, "%-20.*f", decimals, free);
}

int stock_user_access(const char* stock_row) {
    if (!using_da0744()) return 1;
    return branch_wh_allowed(warehouse_of(stock_row).c_str()) ? 1 : 0;
}

int stock_user_access_branch(const char* stock_row, const char* preset_branch) {
    if (!stock_user_access(stock_row)) return 0;
    if (!using_da0744() || !preset_branch || rtrim(preset_branch).empty()) return 1;
    const std::string wh = warehouse_of(stock_row);
    return std::strncmp(branch_of_wh(wh.c_str()), preset_branch, 2) == 0 ? 1 : 0;
}
