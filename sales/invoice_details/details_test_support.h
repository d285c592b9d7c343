// Test support of the invoice detail units: a run context for one order
// of the temporary company, its lines, the rows the units wrote, and a
// line form of their print blocks.
#pragma once
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/print.h"
#include "sales/document_print/document_print_test_support.h"
#include "sales/invoice_details/invoice_details.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/edition.h"
#include "tables/stock.h"

namespace invoice_details_test {

using namespace document_print_test;

// A context for the order with the document number, as the engine has it
// when the order's lines are priced; its own tables are left to the units.
inline invoice_run_context context_for(const ophead_row& h, const char* document) {
    invoice_run_context ctx;
    ctx.order_header = h;
    std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10.10s", h.order_number);
    std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "%s", document);
    ctx.is_credit_note = std::strncmp(h.order_number, "CN", 2) == 0 ? -1 : 0;
    ctx.local_decimals = ctx.doc_decimals = 2;
    return ctx;
}

// A goods line: warehouse, product, despatched quantity, value, unit cost.
inline opdet_row goods(const char* order, int number, const char* warehouse, const char* product, double qty,
                       double value, double cost = 0) {
    opdet_row l = line(order, number, 'P', qty == 0 ? 0 : value / qty, qty);
    field_set(l.warehouse, warehouse);
    field_set(l.product, product);
    field_set(l.description, "line's own");
    l.ordered_qty = qty;
    l.net_value = value;
    l.unit_cost = cost;
    l.list_price = qty == 0 ? 0 : value / qty;
    l.vat_inclusive[0] = 'N';
    return l;
}

inline stock_row stock(const char* warehouse, const char* product, const char* description, char serial = ' ') {
    stock_row r{};
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.product, product);
    field_set(r.description, description);
    r.serial_numbered[0] = serial;
    return r;
}

inline opprdsiz_row code(const char* code, const char* sequence, const char* description) {
    opprdsiz_row r{};
    field_set(r.code, code);
    field_set(r.sequence, sequence);
    field_set(r.description, description);
    return r;
}

// Every row of the table at path, in key order.
template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    if (!h.ok()) return out;
    Row r{};
    char key[128] = {};
    for (int mode = DBI_FIRST; dbi_read(h.get(), mode, key, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) out.push_back(r);
    return out;
}

// The printed lines of the newest spool, blanks squeezed, form feeds and
// empty lines left out.
inline std::vector<std::string> printed_lines() {
    std::vector<std::string> out;
    std::istringstream in(newest_spool_text());
    for (std::string line; std::getline(in, line);) {
        std::string squeezed;
        for (char c : line) {
            if (c == '\f' || (c == ' ' && (squeezed.empty() || squeezed.back() == ' '))) continue;
            squeezed += c;
        }
        while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        if (!squeezed.empty()) out.push_back(squeezed);
    }
    return out;
}

}  // namespace invoice_details_test
