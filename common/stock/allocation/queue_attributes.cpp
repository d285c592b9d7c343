/*
 * Looks up the attribute row of a stock queue layer and gives out one field of it as text, with a
 * default when there is no row.
 */
#include "common/stock/allocation/queue_attributes.h"

#include <cstdio>
#include <string>

#include "common/stock/allocation/allocation_plan.h"
#include "common/stock/pallets_lots/queue_attr.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "tables/extensions_stock.h"
#include "tables/stock_queue.h"

namespace {

// The layer's attribute row into row; false when it has none.
bool attr_read(const stque_row& layer, stquea_row& row) {
    // The callers ask only whether a row was found, so the errcode left by the lookup is not let
    // through.
    const int kept = errcode;
    const bool found = queue_attr_read(alloc_layer_key(layer).c_str(), &row, 1) != 0;
    errcode = kept;
    return found;
}

}  // namespace

const char* queue_attr_held(const stque_row& layer) {
    // One buffer serves every call, so the next call overwrites the flag returned before; compare
    // or copy it first.
    static char flag[2];
    stquea_row row{};
    flag[0] = attr_read(layer, row) && row.stock_held_flag[0] ? row.stock_held_flag[0] : 'n';
    flag[1] = '\0';
    return flag;
}

char* fifo_pallet_of(char* pallet, const stque_row& layer) {
    stquea_row row{};
    const bool found = attr_read(layer, row);
    std::snprintf(pallet, 21, "%s", found ? std::string(field_text(row.pallet_number)).c_str() : "");
    return pallet;
}

char* queue_attr_status(char* status, const stque_row& layer) {
    stquea_row row{};
    const bool found = attr_read(layer, row);
    std::snprintf(status, 11, "%s", found ? std::string(field_text(row.status_code)).c_str() : "");
    return status;
}
