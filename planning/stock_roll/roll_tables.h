// The source tables of the stock roll's later loaders and of the simple
// roll: a table of a module's directory opened by path for one loader,
// and the walk of a product's rows by key 2.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

// Opened read only in the directory of the directory key; closed at the
// end of the scope (or by close()).
struct mr_path_table {
    dbi_handle handle;
    std::string path;
    mr_path_table(const char* dirkey, const char* name) {
        char p[512] = {};
        buildpath(p, dirkey, name);
        path = p;
        AOpen(p, nullptr, 0, handle.out(), 0, 0);
        if (!handle.ok()) *handle.out() = -1;
    }
    void close() { handle.reset(); }
    bool open() const { return handle.ok(); }
};

// The next row of the product (the first while first is set, which it
// clears) by key keyno, whose product code (20) stands at code; false
// after the product's last row.
template <class Row>
bool mr_product_row(int handle, bool& first, const std::string& product, Row& row, const char* code, int keyno = 2) {
    char key[RECORD_KEY_MAX + 1] = {};
    if (first) {
        first = false;
        std::snprintf(key, sizeof key, "%-20.20s", product.c_str());
        if (ARead(handle, DBI_EQUAL, key, keyno, 0, &row, sizeof row) < 0 &&
            ARead(handle, DBI_NEXT, key, keyno, 0, &row, sizeof row) < 0)
            return false;
    } else if (ARead(handle, DBI_NEXT, key, keyno, 0, &row, sizeof row) < 0) {
        return false;
    }
    char wanted[21], have[21];
    std::snprintf(wanted, sizeof wanted, "%-20.20s", product.c_str());
    std::snprintf(have, sizeof have, "%-20.20s", std::string(rtrim(field_text(code, 20))).c_str());
    return std::string(wanted) == have;
}

// A day number written as six digits in a row (blanks read as 0).
inline long mr_digits_day(const char* field) {
    char d[7];
    std::memcpy(d, field, 6);
    d[6] = '\0';
    for (char& c : d)
        if (c == ' ') c = '0';
    return std::atol(d);
}
