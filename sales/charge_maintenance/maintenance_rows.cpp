/*
 * Looks up typed codes in their tables and tests whether they can stand in criteria text. The
 * unit, currency and product lookups run the plain-code test first. The reads go through slot 3
 * without a lock, and errcode is put back as it stood before them, so a miss leaves no status
 * behind for the caller.
 */
#include "sales/charge_maintenance/maintenance_rows.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

namespace {
constexpr int UNITS_FILE = 20;
}  // namespace

std::string maint_text(const char* field, size_t width) {
    std::string s(field, strnlen(field, width));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

bool maint_row_exists(int file, int keyno, const std::string& key_text) {
    if (key_text.empty() || FileOpen(file, 3) < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    std::vector<char> row(8192);
    const int kept = errcode;
    errcode = 0;
    const bool found = FileRead(file, 3, 'D', keyno, key, 0, row.data(), 0) && errcode == 0;
    errcode = kept;
    return found;
}

bool maint_unit_exists(const std::string& code) { return maint_plain_code(code) && maint_row_exists(UNITS_FILE, 1, code); }

bool maint_currency_exists(const std::string& code) {
    if (!maint_plain_code(code) || code.empty() || code.size() > 3) return false;
    const int kept = errcode;
    const bool known = curr_cached(code.c_str());
    errcode = kept;
    return known;
}

bool maint_plain_code(const std::string& code) { return code.find_first_of("\"|() ") == std::string::npos; }

bool maint_plain_word(const std::string& code) {
    if (!maint_plain_code(code)) return false;
    std::string upper;
    for (char c : code) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // The words are sought anywhere in the code and in either case: "Floor" is refused because
    // "FLOOR" contains "OR". An empty code passes.
    for (const char* word : {"AND", "OR", "MAX", "MIN", "DIV", "MOD", "ROUND", "RND"})
        if (upper.find(word) != std::string::npos) return false;
    return true;
}

bool maint_product_exists(const std::string& product) {
    constexpr int STOCK_FILE_NUMBER = 8;
    if (product.empty() || !maint_plain_code(product) || product.size() > 20 || FileOpen(STOCK_FILE_NUMBER, 3) < 0)
        return false;
    // Key 2 is the product and the warehouse: the first row from the
    // product on tells.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", product.c_str());
    std::vector<char> row(4096);
    const int kept = errcode;
    errcode = 0;
    bool got = FileRead(STOCK_FILE_NUMBER, 3, 'D', 2, key, 0, row.data(), 0) && errcode == 0;
    if (!got) {
        errcode = 0;
        // When no row has the blank-padded product alone as its key, the next row in key order is
        // taken. It may belong to a later product, so the product text at offset 2 of the row is
        // compared before the answer is given.
        got = FileRead(STOCK_FILE_NUMBER, 3, 'N', 2, key, 0, row.data(), 0) && errcode == 0;
    }
    errcode = kept;
    return got && maint_text(row.data() + 2, 20) == product;
}
