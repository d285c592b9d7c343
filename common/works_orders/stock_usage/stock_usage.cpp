/*
 * Tells whether a stock key is in use by asking up to four tables in turn and returning the number
 * of the first that has it. A table keyed by the stock key gets one keyed read; a table that holds
 * it inside its rows is read from the first row on until a match. The system keys decide which
 * tables are asked, and a table that cannot be opened counts as no use.
 */
#include "common/works_orders/stock_usage/stock_usage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"
#include "tables/works_routes.h"

namespace {

constexpr int FILE_BMASSH = 51;
constexpr int FILE_BMASSD = 52;
constexpr int FILE_WSROUTH = 435;
constexpr int FILE_BMWOD = 468;
constexpr int SLOT = 4;

bool header_of(int file, const char* key) {
    const int h = FileOpen(file, SLOT);
    if (h < 0) return false;
    char k[24];
    std::snprintf(k, sizeof k, "%.22s", key);
    return ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0;
}

// True when a row of the table holds key at offset: the warehouse (2) and
// the product (20), blank- or NUL-padded.
template <class Row>
bool names(int file, const char* key, size_t offset) {
    const std::string wanted(rtrim(std::string_view(key, 22)));
    const int h = FileOpen(file, SLOT);
    if (h < 0) return false;
    Row row{};
    char k[64];
    for (int st = ARead(h, DBI_FIRST, k, 1, 0, &row, sizeof row); st >= 0;
         st = ARead(h, DBI_NEXT, k, 1, 0, &row, sizeof row))
        if (rtrim(field_text(reinterpret_cast<const char*>(&row) + offset, 22)) == wanted) return true;
    return false;
}

}  // namespace

int wo_stock_usage(const stock_row& record, int /*mode*/) {
    const errcode_kept kept;
    // Two places for the warehouse, twenty for the product and the terminator: warehouse "1" with
    // product "AB" gives "1 AB" and eighteen blanks.
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", record.warehouse,
                  std::string(field_text(record.product)).c_str());
    if (syskey_yes("BM_INSTAL", "00")) {
        if (header_of(FILE_BMASSH, key)) return 1;
        if (names<bmassd_row>(FILE_BMASSD, key, 34)) return 2;
        if (names<bmwod_row>(FILE_BMWOD, key, 18)) return 3;
    }
    if (syskey_yes("WS_INSTAL", "00") && header_of(FILE_WSROUTH, key)) return 4;
    return 0;
}
