// Packaging of a stock record: its defaults and fields on the page of
// alternatives, the structures of the warehouse's packaging company, and
// the erasure of the product's structures per unit.
#include "stock/packaging/packaging.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "extensions/stock.h"
#include "stock/code_lookups/code_lookups.h"
#include "tables/common_browses.h"
#include "tables/stock_packaging.h"

namespace {

constexpr const char* PAGE_FORM = "alternatives";
constexpr int WAREHOUSE_FILE = 15;

// Takes at most width characters and drops the trailing blanks, so a blank-filled field and a null
// pointer both come out as an empty string that callers can test with empty().
std::string code_text(const char* code, int width) {
    return std::string(rtrim(field_text(code ? code : "", static_cast<size_t>(width))));
}

}  // namespace

// The defaults come from the initial values held in the form, so the form is opened just to read
// them and closed again. When it cannot be opened, the record's fields stay as they were.
void wp_default_structure(stock_row*, stock_x* x) {
    if (openform(PAGE_FORM) != 0) return;
    char value[32];
    getinitval("recover_packaging", value);
    field_set(x->recover, value);
    getinitval("default_structure", value);
    field_set(x->structure, value);
    closform(PAGE_FORM);
}

void wp_show_labels() {
    for (const char* label : {"packaging_msg", "packaging_help", "structure_msg", "struct_desc_msg"})
        putfield(PAGE_FORM, label, fmsg(label));
}

// field_number is the page's running count: it is raised before each field, so a caller passing 7
// gets fields 8 and 9 and finds 9 on return. Either output pointer may be null when the caller
// does not need that number.
void wp_bind_fields(int* field_number, stock_x* x, int* recover_field, int* structure_field) {
    usefield(++*field_number, "recover_packaging", 0, x->recover, "S1");
    if (recover_field) *recover_field = *field_number;
    usefield(++*field_number, "default_structure", 0, x->structure, "S10");
    if (structure_field) *structure_field = *field_number;
}

// Goes from the stock key to its warehouse (the first two characters), from there to the packing
// company in the warehouse's extension row, and then to that company's WPFILESDD path. out is
// emptied first, so it holds an empty string when the warehouse cannot be read.
bool wp_pack_directory(const char* stock_key, char* out, int size) {
    out[0] = '\0';
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-2.2s", stock_key ? stock_key : "");
    stkwh_row row;
    stkwh_x x;
    std::memset(&x, 0, sizeof x);
    FXMarkColumns(WAREHOUSE_FILE, -1);
    if (!FileReadx(WAREHOUSE_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return false;
    char company[16];
    std::snprintf(company, sizeof company, "%s", code_text(x.packing_company, 8).c_str());
    return co_path(company, "WPFILESDD", out, static_cast<size_t>(size));
}

// A blank code, or a warehouse without a packaging directory, gives 1 without any check being
// made; otherwise -1 is passed on and any other result becomes 1.
int wp_structure_valid(const char* stock_key, const stock_x*, const char* code) {
    if (code_text(code, 10).empty()) return 1;
    char directory[256];
    if (!wp_pack_directory(stock_key, directory, sizeof directory)) return 1;
    return pm_structure_check(directory, code_text(code, 10).c_str()) == -1 ? -1 : 1;
}

int wp_structure_browse(const char* stock_key, const stock_x*, char* code, char* description) {
    char directory[256];
    if (!wp_pack_directory(stock_key, directory, sizeof directory)) return 0;
    return pm_structure_browse(directory, code, description) == -1 ? -1 : 0;
}

// Returns 1 when no row of the product is left, also when it had none, and 0 when the table cannot
// be opened or a row cannot be locked or erased. Rows are erased one at a time, so those already
// gone stay gone after a failure.
int wp_uom_struct_erase_all(const char* stock_key, const char* stock_dir) {
    char path[256];
    std::snprintf(path, sizeof path, "%s", stock_dir ? stock_dir : "");
    PathEndSlash(path);
    const std::string table = std::string(path) + "wppkuom.m";
    int status = 0;
    {
        // The handle lives in this inner block so that it is released before errcode is set below;
        // nothing done on release can then replace the status reported.
        dbi_handle handle;
        if (AOpen(table.c_str(), nullptr, 1, handle.out(), 1, 0) < 0 || !handle.ok()) return 0;
        char product[23];
        std::snprintf(product, sizeof product, "%-22.22s", stock_key ? stock_key : "");
        for (;;) {
            // The product's first row, from the stock key each time.
            char key[RECORD_KEY_MAX + 1];
            std::snprintf(key, sizeof key, "%s", product);
            wppkuom_row row;
            status = ARead(handle.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row);
            // The key holds the product without a unit, so an exact match is not expected for a
            // row with a unit; the next row in key order is then the product's first.
            if (status < 0) status = ARead(handle.get(), DBI_NEXT, key, 1, 0, &row, sizeof row);
            if (status < 0 || std::memcmp(row.stock_key, product, 22) != 0) {
                status = 0;
                break;
            }
            // The full key, product and unit, is needed to lock exactly the row just found. The
            // precision of 22 stops the copy at the end of the stock key.
            std::snprintf(key, sizeof key, "%.22s%s", row.stock_key, std::string(field_text(row.unit)).c_str());
            // A row held by another user is waited for in line; after about a
            // minute the erase gives up.
            status = wait_for_row_lock(handle.get(), DBI_EQUAL, key, 1, &row, sizeof row, row_lock_policy{});
            if (status == LOCKED) break;
            if (status == MISSING) continue;  // gone meanwhile
            if (status < 0) break;
            // AErase is given no key: it works on the row the handle last read, so the locking
            // read must come directly before it.
            status = AErase(handle.get());
            if (status < 0) break;
        }
    }
    errcode = status;
    return status >= 0 ? 1 : 0;
}
