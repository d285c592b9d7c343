// Erasing a product's technical description pages with the product.
#include <cstdio>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "stock/product_search/product_search.h"
#include "tables/stock_tech_pages.h"

static_assert(sizeof(sttech_row) == ST_TECH_ROW);

namespace {

constexpr int STOCK_KEY = 22;

}  // namespace

int st_tech_erase(void* work_row, const char* stock_key, const char* directory) {
    char path[256] = {};
    std::snprintf(path, sizeof path, "%s", directory ? directory : "");
    PathEndSlash(path);
    std::strncat(path, "sttech.m", sizeof path - std::strlen(path) - 1);
    int failure = 0;
    {
        dbi_handle handle;
        if (AOpen(path, nullptr, 1, handle.out(), 1, 0) < 0) return errcode;

        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-22.22s", stock_key ? stock_key : "");
        char want[STOCK_KEY + 1];
        std::memcpy(want, key, sizeof want);
        ARead(handle.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        for (;;) {
            int rc = ARead(handle.get(), DBI_NEXT, key, 1, 0, work_row, ST_TECH_ROW);
            if (rc < 0 || std::memcmp(work_row, want, STOCK_KEY) != 0) break;
            // Locked only once it is known to be a page of this product.
            rc = ARead(handle.get(), DBI_EQUAL, key, 1, 1, work_row, ST_TECH_ROW);
            if (rc < 0 || AErase(handle.get()) < 0) {
                failure = errcode;  // a page another user holds stays, and so do the rest
                break;
            }
        }
        dbi_unlock(handle.get(), 0);
    }
    return errcode = failure < 0 ? failure : 0;
}
