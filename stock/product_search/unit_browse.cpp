// The unit browse of the product search over the shared unit table.
#include "common/stock/units/unit_records.h"
#include "stock/product_search/product_search.h"

int st_unit_browse(void* work_row, char* unit_code) {
    return st_unit_browse_on(unit_desc_open(), work_row, unit_code, nullptr);
}
