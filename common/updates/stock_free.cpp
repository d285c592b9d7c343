/*
 * Takes a stock row's free quantity down step by step from its unallocated units, with a switch
 * before each further deduction, and picks its quantity decimals.
 */
#include "common/updates/stock_free.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock_record/stock_record.h"
#include "common/stock_status/stock_status.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/stock.h"

namespace {

constexpr int RESERVED_QTY = 107;  // in the extension struct

}  // namespace

double stock_free_qty(const stock_row& row, const char* extension) {
    double free_stock = row.units - row.allocated_qty;
    if (extension && using_da0481()) {
        double reserved = 0;
        // Offset 107 is not a multiple of 8, so the double is copied out rather than read through
        // a pointer.
        std::memcpy(&reserved, extension + RESERVED_QTY, sizeof reserved);
        free_stock -= reserved;
    }
    if (using_da0545()) free_stock -= stock_status_qty(std::string(stock_row_key(row)).c_str());
    if (syskey_get("STINSPECT", "00")[0] == 'F') free_stock -= row.uninspected;
    // Nothing stops at zero: 100 units less 30 allocated and 80 reserved give -10.
    return free_stock;
}

int stock_qty_decimals(const stock_row& row) {
    const char c = row.number_of_dp[0];
    if (c >= '0' && c <= '9') return c - '0';
    return syskey_int("STQTYDEC", "10");
}
