// Test support of the bundle services: stock records, bundle structures
// and order lines of the temporary company.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/bundle_structures.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace bundle_test {

constexpr const char* STOCK = "st/stock.m";
constexpr const char* STRUCTURE = "bm/bmassd.m";
constexpr const char* LINES = "op/opdet.m";

inline std::string key_of(const char* product) {
    char key[23];
    std::snprintf(key, sizeof key, "W1%-20.20s", product);
    return key;
}

// A stock record of W1 with on-hand and allocated quantities; kind 'B'
// for a bundle.
inline void put_stock(const char* product, double on_hand, double allocated = 0, char kind = ' ',
                      double cost = 0) {
    stock_row row{};
    stock_record_clear(row);
    stock_row_key_set(row, "W1", product);
    field_set(row.description, std::string("Product ") + product);
    field_set(row.unit_code, "EA");
    field_set(row.vat_type, "1");
    row.number_of_dp[0] = '0';
    row.units = on_hand;
    row.allocated_qty = allocated;
    row.stock_type[0] = kind;
    row.current_cost = cost;
    row.standard_cost = cost;
    common_test::put_row(STOCK, row);
}

inline stock_row get_stock(const char* product) {
    stock_row row{};
    const dbi_handle h(dbi_open(STOCK, 0, 0, 0));
    char k[64];
    std::snprintf(k, sizeof k, "%s", key_of(product).c_str());
    dbi_read(h.get(), DBI_EQUAL, k, 1, 0, &row, sizeof row);
    return row;
}

// One structure row of bundle parent: the component at position with its
// alternative digit, expiry day ("999999" none), type and quantity.
inline void put_component(const char* parent, int position, char alternative, const char* component, double qty,
                          char type = 'P', const char* expiry = "999999", char sequence = ' ') {
    bmassd_row row{};
    std::memset(&row, ' ', sizeof row);
    std::memcpy(row.parent_key, key_of(parent).data(), 22);
    char pos[4];
    std::snprintf(pos, sizeof pos, "%03d", position);
    std::memcpy(row.position, pos, 3);
    row.alternative = alternative;
    std::memcpy(row.expiry_day, expiry, 6);
    row.sequence[0] = sequence;
    row.sequence[1] = '\0';
    std::memcpy(row.comp_warehouse, "W1", 2);
    field_set(row.comp_product, type == 'C' ? "" : component);
    field_set(row.unit, "EA");
    row.comp_type[0] = type;
    row.comp_type[1] = '\0';
    field_set(row.description, std::string("Component ") + component);
    row.qty_decimals[0] = '0';
    row.qty_decimals[1] = '\0';
    std::memset(row.gap_57, 0, sizeof row.gap_57);
    row.qty_per_bundle = qty;
    common_test::put_row(STRUCTURE, row);
}

inline void clear_all() {
    common_test::clear_table(STOCK);
    common_test::clear_table(STRUCTURE);
    common_test::clear_table(LINES);
}

}  // namespace bundle_test

namespace bundle_test {

// An order line of order 100 (or order): number, type, product, link,
// quantities in the stock unit (ordered, allocated, despatched), the
// selling-unit ones the same.
inline opdet_row order_line(int number, char type, const char* product, const char* link, double ordered,
                            double allocated = 0, double despatched = 0, const char* order = "100") {
    opdet_row line{};
    std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", order, number);
    line.line_type[0] = type;
    std::memcpy(line.warehouse, "W1", 2);
    field_set(line.product, type == 'C' ? "" : product);
    field_set(line.unit, "EA");
    line.line_state[0] = ' ';
    line.stock_qty_decs[0] = '0';
    line.sell_qty_decs[0] = '0';
    line.unit_factor = 1;
    line.unit_operator[0] = '*';
    line.ordered_qty = line.sell_ordered_qty = ordered;
    line.allocated_qty = line.sell_allocated_qty = allocated;
    line.despatched_qty = line.sell_despatched_qty = despatched;
    std::snprintf(line.bundle_link, sizeof line.bundle_link, "%s", link);
    return line;
}

inline void put_line(const opdet_row& line) { common_test::put_row(LINES, line); }

}  // namespace bundle_test
