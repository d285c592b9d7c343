/*
 * Finds the attribute row of a queue layer by padding or cutting the caller's text to the fixed
 * key widths and reading by layer key, or by lot and pallet.
 */
#include "common/stock/pallets_lots/queue_attr.h"

#include <cstdio>
#include <string>

#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "tables/extensions_stock.h"

int queue_attr_read(const char* key, stquea_row* row, int use_slot1) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-28.28s", key ? key : "");
    // Read into a local first, so a failed read leaves the caller's row as it was.
    stquea_row found;
    if (!FileRead(STQUEA_FILE, use_slot1 ? 1 : 2, 'D', 1, k, 0, &found, 0)) return 0;
    *row = found;
    return -1;
}

int lot_pallet_exists(const char* lot, const char* pallet) {
    if (!lot || rtrim(lot).empty()) return 0;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-10.10s%-20.20s", lot, pallet ? pallet : "");
    stquea_row found;
    return FileRead(STQUEA_FILE, 2, 'D', 2, k, 0, &found, 0) ? -1 : 0;
}
