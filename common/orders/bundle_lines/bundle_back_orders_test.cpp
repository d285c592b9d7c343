#include "common/orders/bundle_lines/bundle_back_orders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/orders/bundle_lines/bundle_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "tables/cost_helpers.h"
#include "records/testing/backend_company.h"

namespace {

using namespace common_test;
using namespace bundle_test;

TempCompanyEnvironment* const company = temp_company();

class BundleBackOrder : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        clear_all();
        set_key("STQTYDEC", "0");
        set_key("OPBACKORD", "YES");
    }
};

opdet_row read_line(const char* order, int number) {
    opdet_row row{};
    opdet_x x{};
    opdet_read(-1, order, number, 0, row, x);
    return row;
}

// A bundle of 5 (2 A and 1 B each) copied to back order 200 with stock of
// A for 3 bundles: the bundle gets 3, A's line A for 3 bundles and 'B'.
TEST_P(BundleBackOrder, TheScarcestComponentDecidesTheBundlesAllocation) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "moved" : "copied");
        clear_all();
        put_stock("A", 6);
        put_stock("B", 50);
        put_line(order_line(5, 'B', "K", "", 5));
        put_line(order_line(6, 'P', "A", "B   5", 10));
        put_line(order_line(7, 'P', "B", "B   5", 5));
        put_line(order_line(8, 'C', "", "B   5", 0));
        opdet_row bundle = order_line(5, 'B', "K", "", 5, 0, 0, "200");
        int last = 0;
        EXPECT_EQ(bundle_back_order(bundle, -1, "100", 5, move, last), 2);
        EXPECT_EQ(last, 8);
        EXPECT_EQ(bundle.sell_allocated_qty, 3);
        const opdet_row a = read_line("200", 6);
        EXPECT_EQ(a.allocated_qty, 6);
        EXPECT_EQ(a.line_state[0], 'B');
        EXPECT_EQ(read_line("200", 7).allocated_qty, 3);
        EXPECT_EQ(read_line("200", 8).line_type[0], 'C');
        // Each short component's outstanding quantity is back-ordered on
        // its stock record.
        EXPECT_EQ(get_stock("A").allocated_qty, 6);
        EXPECT_EQ(get_stock("A").back_order_qty, 4);
        EXPECT_EQ(get_stock("B").back_order_qty, 2);
        opdet_row source{};
        opdet_x x{};
        EXPECT_EQ(opdet_read(-1, "100", 6, 0, source, x) != 0, !move);
    }
}

// The source order 100 of the cases below: bundle line 5 of 2 (2 A and 1 B
// each, A short by one bundle) and a comment.
void source_bundle() {
    put_stock("A", 2);
    put_stock("B", 50);
    put_line(order_line(5, 'B', "K", "", 2));
    put_line(order_line(6, 'P', "A", "B   5", 4));
    put_line(order_line(7, 'P', "B", "B   5", 2));
    put_line(order_line(8, 'C', "", "B   5", 0));
}

opdeth_row history_row(const char* key) {
    opdeth_row row{};
    field_set(row.link_key, key);
    field_set(row.line_key, key);
    return row;
}

bool has_history_row(const char* key) {
    const int h = dbi_open("op/opdeth.m", 0, 0, 0);
    char k[64] = {};
    opdeth_row row{};
    bool found = false;
    for (int s = dbi_read(h, DBI_FIRST, k, 1, 0, &row, sizeof row); s >= 0 && !found;
         s = dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row))
        found = rtrim(field_text(row.link_key)) == key && rtrim(field_text(row.line_key)) == key;
    dbi_close(h, 0);
    return found;
}

// With line history (DA0514) each component's history row comes under the
// back order's number; moved lines take theirs with them.
TEST_P(BundleBackOrder, HistoryRowsGoWithTheComponents) {
    set_projects({"DA0514"}, company());
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "moved" : "copied");
        clear_all();
        clear_table("op/opdeth.m");
        source_bundle();
        for (const char* key : {"100          6", "100          7", "100          8"})
            put_row("op/opdeth.m", history_row(key));
        opdet_row bundle = order_line(5, 'B', "K", "", 2, 0, 0, "200");
        int last = 0;
        EXPECT_EQ(bundle_back_order(bundle, -1, "100", 5, move, last), 2);
        for (const char* key : {"200          6", "200          7", "200          8"})
            EXPECT_TRUE(has_history_row(key)) << key;
        for (const char* key : {"100          6", "100          7", "100          8"})
            EXPECT_EQ(has_history_row(key), !move) << key;
    }
    set_projects({}, company());
}

// What order entry keeps for each component on the back order: the demand
// step (its answer preset), after which the stock record is written with
// the back orders added also when the demand was left alone; the EC trade
// statistics from the source line (not for the comment), moved with a
// moved line; the lines' value; and, where the order keeps original-order
// records, each line's link through its service, refused without one.
struct kept_calls {
    std::vector<std::string> ec;
    std::vector<std::string> links;
};
kept_calls* kept = nullptr;

int ec_double(const char* source_key, const opdet_row* line, const ophead_row*, const decimals_block*, int move) {
    kept->ec.push_back(std::string(source_key) + ">" + std::string(field_text(line->line_key, 14)) +
                       (move ? " moved" : ""));
    return -1;
}

int link_double(const opdet_row& line, int mode) {
    kept->links.push_back(std::string(field_text(line.line_key, 14)) + " " + std::to_string(mode));
    return 0;
}

TEST_P(BundleBackOrder, DemandStatisticsAndLinksOfTheComponents) {
    const struct {
        char answer;
        double demand_a;
    } cases[] = {{'U', 4}, {'N', 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        clear_all();
        source_bundle();
        kept_calls calls;
        kept = &calls;
        ophead_row header{};
        field_set(header.order_number, "200");
        double value = 0;
        bundle_back_order_args args;
        args.header = &header;
        args.demand_period = 1;
        args.demand_answer = c.answer;
        args.qty_decimals = 0;
        args.ec_stats = true;
        args.value = &value;
        args.original_orders = true;
        op_set_ec_line_stats(ec_double);
        bundle_set_original_link(link_double);
        opdet_row bundle = order_line(5, 'B', "K", "", 2, 0, 0, "200");
        int last = 0;
        EXPECT_EQ(bundle_back_order(bundle, -1, "100", 5, true, last, true, &args), 2);
        EXPECT_EQ(stock_series_get(get_stock("A"), stock_series::period_demand, 1), c.demand_a);
        EXPECT_EQ(get_stock("A").back_order_qty, 2) << "one bundle short: 2 A";
        EXPECT_EQ(get_stock("A").allocated_qty, 2);
        EXPECT_EQ(calls.ec, (std::vector<std::string>{"100          6>200          6 moved",
                                                      "100          7>200          7 moved"}));
        EXPECT_EQ(calls.links, (std::vector<std::string>{"200          6 4", "200          7 4", "200          8 4"}));
        EXPECT_EQ(value, 0) << "the bundle line stands for its components";
    }
    op_set_ec_line_stats(nullptr);
    bundle_set_original_link(nullptr);
    kept = nullptr;
}

TEST_P(BundleBackOrder, WithoutTheOriginalOrderServiceNothingMoves) {
    source_bundle();
    bundle_back_order_args args;
    args.original_orders = true;
    const child_result run = in_process(
        [&] {
            opdet_row bundle = order_line(5, 'B', "K", "", 2, 0, 0, "200");
            int last = 0;
            EXPECT_EQ(bundle_back_order(bundle, -1, "100", 5, true, last, true, &args), -1);
        },
        "ENTER\n", company());
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP oo_not_available"), std::string::npos) << run.transcript;
    EXPECT_EQ(read_line("100", 6).line_type[0], 'P') << "the source line stays";
    EXPECT_EQ(read_line("200", 6).line_type[0], '\0');
    EXPECT_EQ(get_stock("A").allocated_qty, 0);
}

BACKEND_TESTS(BundleBackOrder);

}  // namespace
