// What the receipt tests share: the product row, the settings of a run,
// the stock handle of a receipt and reading back what it wrote.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/read_back.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace receipt_test {

using namespace common_test;
using read_back::rows_of;
using stock_test::start;

constexpr const char* ITEM = "W1WIDGET              ";  // warehouse and product, 22

inline stock_row product(double units = 10, double cost = 5, char tracking = 'N') {
    stock_row r = stock_test::widget_record(ITEM, tracking);
    r.units = units;
    r.standard_cost = cost;
    return r;
}

inline stock_row stored_product() {
    const auto rows = rows_of<stock_row>("st/stock.m");
    return rows.empty() ? stock_row{} : rows.front();
}

// The stock handle of a receipt with the product's row read with lock
// (waiting while another process holds it), as a caller holds it inside
// its transaction.
inline int held_stock(stock_row& row) {
    int h = -1;
    AOpen("st/stock.m", nullptr, 0, &h, 1, 0);
    char key[64];
    std::snprintf(key, sizeof key, "%s", ITEM);
    EXPECT_GE(dbi_read_wait(h, DBI_EQUAL, key, 1, &row, sizeof row, 60000), 0) << dbi_errmsg();
    return h;
}

inline stock_movement values(double value, double labour = 0, double overhead = 0, double outwork = 0) {
    stock_movement m;
    m.value = value;
    m.labour = labour;
    m.overhead = overhead;
    m.outwork = outwork;
    return m;
}

inline std::string run_log() { return slurp(runlog_path()); }

}  // namespace receipt_test
