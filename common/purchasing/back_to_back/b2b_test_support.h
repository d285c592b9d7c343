// Test support of the back-to-back tests: suppliers, products, a sales
// order with its lines, and the purchase orders, lines and links read
// back.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "records/testing/read_back.h"
#include "tables/back_to_back.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace b2b_test {

using namespace common_test;
using read_back::rows_of;

// These eight paths are the whole set that clear_all empties. A table added here needs adding
// there too, or its rows carry over from one test into the next.
constexpr const char* SUPPLIERS = "pl/plsupp.m";
constexpr const char* STOCK = "st/stock.m";
constexpr const char* SO_HEADS = "op/ophead.m";
constexpr const char* SO_LINES = "op/opdet.m";
constexpr const char* PO_HEADS = "po/pohead.m";
constexpr const char* PO_LINES = "po/podet.m";
constexpr const char* LINKS = "op/optopo.m";
constexpr const char* XREFS = "op/opxref.m";

// Drops the blanks that pad a fixed-width field, so a test can compare it with a plain literal.
inline std::string text(std::string_view field) { return std::string(rtrim(field)); }

inline std::string line_key(const char* order, int line) {
    char k[32];
    std::snprintf(k, sizeof k, "%-10.10s%4d", order, line);
    return k;
}

inline void put_supplier(const char* code, const char* currency = "GBP", char stop = 'N') {
    plsupp_row s{};
    field_set(s.supplier, code);
    field_set(s.alpha, code);
    field_set(s.name, std::string("Supplier ") + code);
    field_set(s.address1, "1 Mill Lane");
    field_set(s.currency, currency);
    // optopo_po_header tests this same byte for 'Y' or 'Z' when it decides whether to refuse the
    // supplier.
    reinterpret_cast<char*>(&s)[232] = stop;
    put_row(SUPPLIERS, s);
}

// The last supplier is fixed at "LASTSUP" while the preferred one is the caller's, so a test can
// tell which of the two was chosen.
inline void put_product(const char* product, const char* supplier, const char* buyer = "", double on_order = 0) {
    stock_row s{};
    stock_row_key_set(s, "W1", product);
    field_set(s.unit_code, "EACH");
    field_set(s.prefered_supplier, supplier);
    field_set(s.last_supplier, "LASTSUP");
    field_set(s.buyer, buyer);
    s.on_order_qty = on_order;
    put_row(STOCK, s);
}

// Reads the stored row back, so it shows what was written to the table. The key has to pad as the
// stock key does: two characters of warehouse, twenty of product.
inline double on_order(const char* product) {
    char key[32];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "W1", product);
    return read_back::row_of<stock_row>(STOCK, key).on_order_qty;
}

// Only builds the row; put_order is what stores it. A test can therefore pass the same header
// straight to the code under test.
inline ophead_row sales_header(const char* order) {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.date_required, "31/01/27");
    field_set(h.address1, "Customer House");
    field_set(h.address2, "High Street");
    field_set(h.acknowledgement, "n");
    return h;
}

struct line_spec {
    int line;
    char type;
    const char* product;  // the comment code for comment lines
    double quantity;
    const char* supplier = "";
    double allocated = 0;
    const char* text = "";
};

// Stores the header and then the lines in the order given. Ordered and sell quantities are equal
// with a factor of 1 and "*", so no unit conversion disturbs the expected figures.
inline void put_order(const char* order, const std::vector<line_spec>& lines) {
    put_row(SO_HEADS, sales_header(order));
    for (const line_spec& l : lines) {
        opdet_row r{};
        field_set(r.line_key, line_key(order, l.line));
        const char type[2] = {l.type, 0};
        field_set(r.line_type, type);
        // A comment line carries its code in the warehouse field and has no product or unit.
        if (l.type == 'C') {
            field_set(r.warehouse, l.product);
            field_set(r.long_description, l.text);
        } else {
            field_set(r.warehouse, "W1");
            field_set(r.product, l.product);
            field_set(r.unit, "EACH");
        }
        r.ordered_qty = l.quantity;
        r.sell_ordered_qty = l.quantity;
        r.allocated_qty = l.allocated;
        r.unit_factor = 1;
        field_set(r.unit_operator, "*");
        field_set(r.supplier_code, l.supplier);
        put_row(SO_LINES, r);
    }
}

inline void clear_all() {
    for (const char* t : {SUPPLIERS, STOCK, SO_HEADS, SO_LINES, PO_HEADS, PO_LINES, LINKS, XREFS}) clear_table(t);
}

// The purchase order lines of number, in line order.
inline std::vector<podet_row> po_lines_of(const char* number) {
    // The view is bounded to ten characters because the order number field is fixed-width;
    // trimming then lets "000123" match its blank-padded form.
    std::vector<podet_row> out;
    for (const podet_row& l : rows_of<podet_row>(PO_LINES))
        if (text(std::string_view(l.order_no, 10)) == number) out.push_back(l);
    return out;
}

inline std::vector<std::string> po_numbers() {
    std::vector<std::string> out;
    for (const pohead_row& h : rows_of<pohead_row>(PO_HEADS)) out.push_back(text(field_text(h.order_no)));
    return out;
}

}  // namespace b2b_test
