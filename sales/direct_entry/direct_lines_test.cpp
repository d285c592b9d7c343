#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
namespace {
void put_layer(const char* warehouse, const char* product, double quantity) {
    char item[23];
    std::snprintf(item, sizeof item, "%-2.2s%-20.20s", warehouse, product);
    stque_row q{};
    std::memcpy(q.stock_key, item, 22);
    field_set(q.sequence, "000001");
    q.passed[0] = 'Y';
    char k[40];
    std::snprintf(k, sizeof k, "%.22s999999%s", item, "000001");
    field_set(q.expiry_key, k);
    q.quantity = quantity;
    q.free_quantity = quantity;
    q.unit_cost = 2;
    const dbi_handle h(dbi_open("st/stque.m", 1, 0, 1));
    ASSERT_GE(h.get(), 0);
    ASSERT_GE(dbi_write(h.get(), &q, sizeof q, 0), 0);
}
}
class DirectLines : public opord_backend_test {};
TEST_P(DirectLines, Explore) {
    opord_company co;
    co.program = "vstr_opdord";
    co.add_customer({"C001", "SMITH"});
    co.add_dress();
    co.set_key("STLIFOFIFO", "FIFO");
    co.set_key("OPBACKORD", "YES");
    put_layer("W1", "DRESS", 50);
    const opord_run_result r = co.run("I", "=INV0100\nF9\nTAB\nTAB\n=C001\nF9\nF9\n=W1\nTAB\n=DRESS\nF9\n=3\nF9\nF9\nF9\nF9\nF1\nF1\nF1\nF1\nF1\nF1\n");
    std::printf("%s\n----\n%s\n", r.transcript.c_str(), r.err.c_str());
}
INSTANTIATE_TEST_SUITE_P(Backends, DirectLines, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
