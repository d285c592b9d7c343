// Test support of the stock services' tests: the stock record of the
// product they work on, the stock settings a run of the services starts
// from, and a run of them at a scripted screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace stock_test {

// A cleared stock record of item (warehouse and product, 22 characters):
// described "Widget", kept with decimals places, tracked as tracking says.
inline stock_row widget_record(const char* item, char tracking, const char* decimals = "0") {
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, std::string_view(item, 22));
    field_set(r.description, "Widget");
    field_set(r.number_of_dp, decimals);
    r.traceability[0] = tracking;
    return r;
}

// The stock key of product in warehouse 01 (22 characters).
inline std::string item(const char* product) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, "01", product);
    return key;
}

// The stored stock record of product in warehouse 01; a missing one fails
// the test.
inline stock_row stored(const char* product) {
    stock_row r{};
    char key[64];
    std::snprintf(key, sizeof key, "%s", item(product).c_str());
    const dbi_handle table(dbi_open("st/stock.m", 0, 0, 0));
    const int h = table.get();
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0) << product;
    return r;
}

// Puts a stock queue layer of item (22 characters) at sequence: passed,
// quantity units all free, unit cost 2, without an expiry date.
inline void put_passed_layer(const char* item, const char* sequence, double quantity) {
    stque_row q{};
    std::memcpy(q.stock_key, item, 22);
    field_set(q.sequence, sequence);
    q.passed[0] = 'Y';
    char k[40];
    std::snprintf(k, sizeof k, "%.22s999999%s", item, sequence);
    field_set(q.expiry_key, k);
    q.quantity = quantity;
    q.free_quantity = quantity;
    q.unit_cost = 2;
    common_test::put_row("st/stque.m", q);
}

// Loads the stock settings of the open company, as a program does at its
// start.
inline void load_settings() {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Loads the stock settings for a run of run_mode (0 with pop-ups, 2
// without).
inline void start(int run_mode = 0) {
    load_settings();
    st_settings().run_mode = run_mode;
}

// Runs body at a screen that follows script, inside application
// st/lifo_fifo, on the company opened afresh with the stock settings loaded
// and then changed by prepare (when given). Expects the run to end well and
// the script to be used up; the transcript.
inline std::string lifo_fifo_run(const std::function<void()>& prepare, const std::function<void()>& body,
                                 const std::string& script) {
    const auto r = common_test::in_process(
        [&] {
            load_settings();
            if (prepare) prepare();
            app_context_scope app("st", "lifo_fifo", 10);
            body();
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    return r.transcript;
}

}  // namespace stock_test
