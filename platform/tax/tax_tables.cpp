#include "platform/tax/tax_tables.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace {

int geo_handle = -1;
int jur_handle = -1;
int cust_handle = -1;
bool cust_missing = false;  // the customer extension table is not there: not asked again

// Opens a table of a directory key into *handle; keeps errcode as it was,
// since the callers' table statuses must not change under them.
bool open_table(const char* dirkey, const char* name, int* handle) {
    if (*handle >= 0) return true;
    char path[512];
    buildpath(path, dirkey, name);
    if (path[0] == '\0') return false;
    return copenr(path, 0, handle) >= 0;
}

// A key of fixed-width text parts, each blank-padded to its width.
std::string key_of(std::initializer_list<std::pair<std::string_view, size_t>> parts) {
    std::string k;
    for (const auto& [text, width] : parts) {
        std::string p(rtrim(text.substr(0, std::min(text.size(), width))));
        p.resize(width, ' ');
        k += p;
    }
    return k;
}

bool read_equal(int handle, std::string key, void* row, int length) {
    return dbi_read(handle, DBI_EQUAL, key.data(), 1, 0, row, length) >= 0;
}

}  // namespace

bool tax_tables_open() {
    errcode_kept keep;
    const bool ok = open_table("CEFILESDD", "taxgeo.m", &geo_handle) && open_table("CEFILESDD", "taxjur.m", &jur_handle);
    if (!ok) runlog_write(fmsg("tax_tables_missing"));
    return ok;
}

void tax_tables_close() {
    errcode_kept keep;
    for (int* h : {&geo_handle, &jur_handle, &cust_handle})
        if (*h >= 0) dbi_close(*h, 0);  // the close sets the variable back to -1
    cust_missing = false;
}

bool taxgeo_read(std::string_view postcode, std::string_view plus4, taxgeo_row& row) {
    if (!tax_tables_open()) return false;
    errcode_kept keep;
    std::memset(&row, 0, sizeof row);
    return read_equal(geo_handle, key_of({{postcode, 10}, {plus4, 4}}), &row, sizeof row);
}

bool taxjur_read(std::string_view geo_code, taxjur_row& row) {
    if (!tax_tables_open()) return false;
    errcode_kept keep;
    std::memset(&row, 0, sizeof row);
    return read_equal(jur_handle, key_of({{geo_code, 11}}), &row, sizeof row);
}

bool taxcust_country(std::string_view customer, char (&country)[5]) {
    std::memset(country, 0, sizeof country);
    errcode_kept keep;
    if (cust_missing) return false;
    if (!open_table("SLFILESDD", "slcustu.m", &cust_handle)) {
        cust_missing = true;
        return false;
    }
    char row[28] = {};
    if (!read_equal(cust_handle, key_of({{customer, 10}}), row, sizeof row)) return false;
    field_set(country, rtrim(field_text(row + 22, 4)));
    return country[0] != '\0';
}
