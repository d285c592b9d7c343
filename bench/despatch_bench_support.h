// What the benchmarks of despatch confirmation share: orders awaiting
// confirmation (status '6') whose product lines each hold a stock queue
// layer of their own allocated to them, on the benchmark company of
// order_bench_support.h.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "bench/order_bench_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

// Opens the table at path of the open company for writing; a failure ends
// the program.
inline int despatch_bench_open(const char* path) {
    int handle = -1;
    if (AOpen(path, nullptr, 0, &handle, 1, 0) < 0) std::abort();
    return handle;
}

// The stock key of product in warehouse 01.
inline std::string despatch_bench_stock_key(const std::string& product) {
    char key[32];
    std::snprintf(key, sizeof key, "01%-20.20s", product.c_str());
    return key;
}

// The company's keys of a despatch through the stock queue, with whole
// quantities: stock control, FIFO, no nominal ledger, pounds.
inline void despatch_bench_keys() {
    for (const auto& [name, value] :
         {std::pair{"ST_INSTAL", "YES"}, std::pair{"STLIFOFIFO", "FIFO"}, std::pair{"STQTYDEC", "0"},
          std::pair{"STVALDEC", "2"}, std::pair{"LOCALDEC", "2"}, std::pair{"NL_INSTAL", "NO"},
          std::pair{"OPINDEMAND", "NOUPDATE"}, std::pair{"STPRODCONV", "NO"}, std::pair{"OPMULTUNIT", "NO"},
          std::pair{"STINSPECT", "NONE"}, std::pair{"STBATINFO", "NO"}, std::pair{"BASECURR", "GBP"},
          std::pair{"SLYEAR", "24"}, std::pair{"SLPERIOD", "01"}})
        bench_key_set(name, value);
}

// The stock record of key (whole quantities, not tracked) holding units,
// all of them allocated.
inline void despatch_bench_stock(int handle, const std::string& key, double units) {
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, key);
    field_set(s.description, "Despatched product");
    field_set(s.number_of_dp, "0");
    s.traceability[0] = 'N';
    s.units = units;
    s.allocated_qty = units;
    if (dbi_write(handle, &s, sizeof s, 0) < 0) std::abort();
}

// The header of order for customer C1 awaiting confirmation.
inline void despatch_bench_header(int handle, const std::string& order) {
    ophead_row h{};
    ophead_x hx{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", order.c_str());
    field_set(h.customer, "C1");
    field_set(h.invoice_account, "C1");
    field_set(h.statement_account, "C1");
    field_set(h.address1, "Bench Trading");
    field_set(h.date_entered, "01/12/26");
    field_set(h.date_despatched, "18/12/26");
    h.status[0] = '6';
    h.ship_note_flag[0] = 'N';
    if (!ophead_write(handle, h, hx)) std::abort();
}

// The tables a line of the benchmark orders writes.
struct despatch_bench_tables {
    dbi_handle queue{despatch_bench_open("st/stque.m")};
    dbi_handle alloc{despatch_bench_open("st/stalloc.m")};
    dbi_handle line{despatch_bench_open("op/opdet.m")};
};

// Line n of order: 2 of the product of key at 4.50, with the layer of
// sequence (2 units, none free) allocated to it.
inline void despatch_bench_line(const despatch_bench_tables& t, const std::string& key, int sequence,
                                const std::string& order, int n) {
    char k[64];
    stque_row q{};
    std::memcpy(q.stock_key, key.data(), 22);
    char seq[16];
    std::snprintf(seq, sizeof seq, "%06d", sequence);
    field_set(q.sequence, seq);
    std::snprintf(k, sizeof k, "%.22s999999%06d", key.c_str(), sequence);
    field_set(q.expiry_key, k);
    q.passed[0] = 'Y';
    q.quantity = 2;
    q.free_quantity = 0;
    q.unit_cost = 1.25;
    if (dbi_write(t.queue.get(), &q, sizeof q, 0) < 0) std::abort();
    // The allocation of the layer to the line: layer key and line key.
    stalloc_row a{};
    std::snprintf(k, sizeof k, "%.22s%06dS%-10.10s%4d", key.c_str(), sequence, order.c_str(), n);
    std::memcpy(&a, k, 43);
    a.alloc_qty = 2;
    if (dbi_write(t.alloc.get(), &a, sizeof a, 0) < 0) std::abort();
    opdet_row l{};
    opdet_x x{};
    if (opdet_new_line(l, x, order.c_str(), n, "EACH") < 0) std::abort();
    l.line_type[0] = 'P';
    l.line_state[0] = ' ';
    field_set(l.warehouse, "01");
    field_set(l.product, key.substr(2));
    field_set(l.label_type, "L");
    l.ordered_qty = l.allocated_qty = l.sell_ordered_qty = l.sell_allocated_qty = 2;
    l.net_price = l.sell_net_price = l.list_price = l.sell_list_price = 4.5;
    l.net_value = 9;
    if (!opdet_write(t.line.get(), l, x)) std::abort();
}
