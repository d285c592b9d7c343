/*
 * Writes the rows that accompany a stock record straight into the tables of a test company and
 * reads them back as plain strings and numbers that a test can compare. The writers build a row in
 * the table's layout and hand it to the company. The readers of these rows share one search by
 * leading key bytes, and a key without rows gives an empty result or 0, not an error. They open
 * the tables by path alone and ignore the company passed, so the path must lead to that company's
 * tables. Keys are expected in the padded form built here.
 */
#include "stock/warehouse_copy/warehouse_copy_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/ec_parties.h"
#include "tables/stock_ean.h"
#include "tables/stock_foreign_desc.h"
#include "tables/stock_maint.h"
#include "tables/stock_tech_pages.h"

namespace {

// The rows of the table at path whose first bytes are prefix, in key
// order (key 1).
template <class Row>
std::vector<Row> rows_with(const char* path, const std::string& prefix) {
    // The prefix is compared with the first bytes of the row itself, so this works only for tables
    // whose key stands at the front of the row. An empty prefix matches every row. A table that
    // cannot be opened looks the same as one without matching rows.
    std::vector<Row> out;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    if (!h.ok()) return out;
    char key[256] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    Row row{};
    if (dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0 &&
        std::memcmp(&row, prefix.data(), prefix.size()) == 0)
        out.push_back(row);
    // Runs even when the exact read found nothing, as a prefix may be only part of the key. Key
    // order keeps matching rows together, so the first one that differs ends the search.
    while (dbi_read(h.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(&row, prefix.data(), prefix.size()) == 0)
        out.push_back(row);
    return out;
}

// One layout serves both extension tables: 24 bytes for the 22-character key and its terminator,
// then the value.
struct extension_row {
    char base_key[24];
    double value;
};
// The struct is written as raw bytes, so its size must be exactly 24 + 8.
static_assert(sizeof(extension_row) == 32);

void put_extension(const stkcr_company& co, const char* path, const std::string& key, double value) {
    extension_row row{};
    std::snprintf(row.base_key, sizeof row.base_key, "%s", key.c_str());
    row.value = value;
    co.put_row(path, &row, sizeof row);
}

// A missing row and a stored 0 both read as 0.
double extension_value(const char* path, const std::string& key) {
    const auto rows = rows_with<extension_row>(path, key);
    return rows.empty() ? 0 : rows.front().value;
}

}  // namespace

// Pads to 2 + 20 characters: "01" and "P1" give "01P1" and 18 blanks. The blanks matter in a
// prefix search, where a bare "01P1" would also match the rows of P10.
std::string wc_key(const char* warehouse, const char* product) {
    char k[24];
    std::snprintf(k, sizeof k, "%-2.2s%-20.20s", warehouse, product);
    return k;
}

void wc_add_page(const stkcr_company& co, const std::string& key, int number, const char* text) {
    char row[sizeof(sttech_row)] = {};
    // The key takes bytes 0 to 21, the page number three digits from 22 and the terminator byte
    // 25; the text begins at 26. wc_pages reads by the same offsets.
    std::snprintf(row, 26, "%-22.22s%03d", key.c_str(), number);
    std::snprintf(row + 26, 61, "%s", text);
    co.put_row("st/sttech.m", row, sizeof row);
}

std::vector<std::string> wc_pages(const stkcr_company&, const std::string& key) {
    std::vector<std::string> out;
    for (const auto& r : rows_with<sttech_row>("st/sttech.m", key)) {
        const char* raw = reinterpret_cast<const char*>(&r);
        out.push_back(std::string(raw + 22, 3) + " " + std::string(rtrim(field_text(raw + 26, 61))));
    }
    return out;
}

void wc_add_extension(const stkcr_company& co, const std::string& key, double assess, double reserved) {
    put_extension(co, "st/stockvc.m", key, assess);
    put_extension(co, "st/stockrs.m", key, reserved);
}

double wc_assess_value(const stkcr_company&, const std::string& key) { return extension_value("st/stockvc.m", key); }
double wc_reserved_qty(const stkcr_company&, const std::string& key) { return extension_value("st/stockrs.m", key); }

void wc_add_ec(const stkcr_company& co, const std::string& key, const char* commodity) {
    stocke_row row{};
    field_set(row.item_key, key);
    field_set(row.commodity_code, commodity);
    co.put_row("st/stocke.m", &row, sizeof row);
}

std::string wc_ec(const stkcr_company&, const std::string& key) {
    const auto rows = rows_with<stocke_row>("st/stocke.m", key);
    return rows.empty() ? "" : std::string(rtrim(field_text(rows.front().commodity_code)));
}

void wc_add_foreign(const stkcr_company& co, const std::string& key, const char* language, const char* text) {
    stfdesc_row row{};
    char front[40];
    // The 22-character key and the language padded to 10 make the 32 bytes copied, so a key that
    // is not padded would shift the language.
    std::snprintf(front, sizeof front, "%s%-10.10s", key.c_str(), language);
    std::memcpy(&row, front, 32);
    field_set(row.short_desc, text);
    co.put_row("st/stfdesc.m", &row, sizeof row);
}

std::vector<std::string> wc_foreign(const stkcr_company&, const std::string& key) {
    std::vector<std::string> out;
    for (const auto& r : rows_with<stfdesc_row>("st/stfdesc.m", key))
        out.push_back(std::string(rtrim(field_text(r.language))) + " " + std::string(rtrim(field_text(r.short_desc))));
    return out;
}

void wc_add_ean(const stkcr_company& co, const std::string& key, int type, const char* code) {
    ceean_row row{};
    char front[32];
    // Here the type comes before the key, 1 + 22 bytes, and wc_ean builds its prefix in the same
    // order.
    std::snprintf(front, sizeof front, "%1d%s", type, key.c_str());
    std::memcpy(&row, front, 23);
    field_set(row.ean, code);
    co.put_row("ce/ceean.m", &row, sizeof row);
}

std::string wc_ean(const stkcr_company&, const std::string& key, int type) {
    const std::string prefix = std::to_string(type) + key;
    const auto rows = rows_with<ceean_row>("ce/ceean.m", prefix);
    return rows.empty() ? "" : std::string(rtrim(field_text(rows.front().ean)));
}

void wc_add_site(const stkcr_company& co, const std::string& key, char obsolete, char master) {
    bsstockext_row row{};
    field_set(row.stock_key, key);
    row.obsolete[0] = obsolete;
    row.master_prod[0] = master;
    co.put_row("st/bsstockext.m", &row, sizeof row);
}

std::string wc_site(const stkcr_company&, const std::string& key) {
    const auto rows = rows_with<bsstockext_row>("st/bsstockext.m", key);
    if (rows.empty()) return "";
    return std::string(1, rows.front().obsolete[0]) + std::string(1, rows.front().master_prod[0]);
}

std::vector<std::string> wc_stock_keys(const stkcr_company&) {
    std::vector<std::string> out;
    // The 22 bytes from the warehouse field on run through the product behind it, so the view
    // gives the whole stock key.
    for (const auto& r : rows_with<stock_row>("st/stock.m", ""))
        out.push_back(std::string(rtrim(std::string_view(r.warehouse, 22))));
    return out;
}

void wc_set_units(const stkcr_company&, const char* warehouse, const char* product, double units) {
    const dbi_handle h(dbi_open("st/stock.m", 1, 0, 1));
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(h.get(), 0);
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, warehouse, product);
    // The whole row is read before it is rewritten, so every field except the units keeps its
    // value.
    stock_row row{};
    ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row), 0) << key;
    row.units = units;
    EXPECT_GE(dbi_rewrt(h.get(), &row, sizeof row, 0), 0);
}
