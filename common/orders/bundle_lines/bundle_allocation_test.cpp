#include "common/orders/bundle_lines/bundle_allocation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/orders/bundle_lines/bundle_explosion.h"
#include "common/orders/bundle_lines/bundle_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/second_clerk.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/env.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using namespace bundle_test;

TempCompanyEnvironment* const test_company = temp_company();

class BundleAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        clear_all();
        set_key("STQTYDEC", "0");
        put_stock("K", 0, 0, 'B');
        put_component("K", 1, '0', "A", 2);
        put_component("K", 2, '0', "B", 1);
    }
};

// The same on each back end.
class BundleAllocationBackends : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        clear_all();
        set_key("STQTYDEC", "0");
        put_stock("K", 0, 0, 'B');
        put_component("K", 1, '0', "A", 2);
        put_component("K", 2, '0', "B", 1);
    }
};

opdet_row bundle_line(double qty) {
    opdet_row line{};
    line.line_type[0] = 'B';
    line.stock_qty_decs[0] = '0';
    line.unit_factor = 1;
    line.unit_operator[0] = '*';
    line.sell_ordered_qty = line.sell_allocated_qty = qty;
    line.ordered_qty = line.allocated_qty = qty;
    return line;
}

// Ten bundles of 2 A and 1 B allocated in order mode against the free
// stock of A and B, the shortfall answered with key.
struct shortfall_case {
    const char* name;
    double free_a, free_b;
    bool back_orders;
    const char* key;
    int result;
    double bundle_allocated, a, b;
    bool asked;
    const char* shown;  // the two texts of "short_fall"
};

const shortfall_case cases[] = {
    {"scarce B", 15, 4, true, "F9", -1, 4, 8, 4, true, "(\"10\", \"4\")"},
    {"scarce A", 5, 20, true, "F9", -1, 2, 4, 2, true, "(\"10\", \"2\")"},
    {"A given back", 20, 3, true, "F9", -1, 3, 6, 3, true, "(\"10\", \"3\")"},
    {"back orders off", 15, 4, false, "F9", -1, 10, 20, 10, false, ""},
    // Asked before anything is allocated: a refusal leaves nothing for the
    // caller to give back.
    {"refused", 15, 4, true, "F1", 0, 10, 0, 0, true, "(\"10\", \"4\")"},
    {"enough stock", 30, 30, true, "F9", -1, 10, 20, 10, false, ""},
};

TEST_P(BundleAllocationBackends, WholeBundlesAreAllocatedAgainstTheScarcestComponent) {
    for (const shortfall_case& c : cases) {
        SCOPED_TRACE(c.name);
        put_stock("A", c.free_a + 1, 1);
        put_stock("B", c.free_b + 2, 2);
        const std::string out = (test_company->root() / "allocation-out").string();
        std::remove(out.c_str());
        const child_result run = in_process(
            [&] {
                bundle_node* head = nullptr;
                ASSERT_EQ(bundle_explode_level(key_of("K"), head, 10), 0);
                opdet_row line = bundle_line(10);
                const int result = bundle_allocate_components(OPMODE_SALES_ORDER, c.back_orders, head, line, 0, false,
                                                              true, nullptr);
                FILE* f = std::fopen(out.c_str(), "w");
                std::fprintf(f, "%d %.0f %.0f %.0f", result, line.sell_allocated_qty, head->allocated,
                             head->next->allocated);
                std::fclose(f);
                bundle_list_free(head);
            },
            std::string(c.key) + "\n", company());
        int result = 9;
        double bundle = -1, a = -1, b = -1;
        std::sscanf(slurp(out).c_str(), "%d %lf %lf %lf", &result, &bundle, &a, &b);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(bundle, c.bundle_allocated);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        const size_t popup = run.transcript.find("POPUP short_fall");
        EXPECT_EQ(popup != std::string::npos, c.asked) << run.transcript;
        if (c.asked) {
            EXPECT_NE(run.transcript.find(std::string("POPUP short_fall ") + c.shown), std::string::npos)
                << run.transcript;
        }
        // The stock records hold what the nodes took.
        EXPECT_EQ(get_stock("A").allocated_qty, 1 + c.a);
        EXPECT_EQ(get_stock("B").allocated_qty, 2 + c.b);
    }
}

// The shortfall is asked before the components' stock is allocated: a
// second clerk stores a stock record while the first stands at the
// question, and what the first accepts is allocated as if he were alone.
TEST_P(BundleAllocationBackends, ASecondClerkStoresWhileTheFirstIsAskedAboutTheShortfall) {
    put_stock("A", 16, 1);
    put_stock("B", 6, 2);
    const std::string out = (test_company->root() / "allocation-out").string();
    std::remove(out.c_str());
    common_test::second_clerk other(company(), [] {
        stock_row row{};
        stock_record_clear(row);
        stock_row_key_set(row, "W1", "OTHER");
        return AWrite(FileOpen(STOCK_FILE, 2), &row, sizeof row, 0) >= 0;
    });
    const child_result run = in_process(
        [&] {
            bundle_node* head = nullptr;
            ASSERT_EQ(bundle_explode_level(key_of("K"), head, 10), 0);
            opdet_row line = bundle_line(10);
            // Inside the transaction of the line's pass, as order entry
            // allocates.
            dbi_beginx();
            const int result =
                bundle_allocate_components(OPMODE_SALES_ORDER, true, head, line, 0, false, true, nullptr);
            EXPECT_EQ(dbi_commitx(), 0);
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d %.0f", result, line.sell_allocated_qty);
            std::fclose(f);
            bundle_list_free(head);
        },
        "WAIT go\nF9\n", company());
    EXPECT_EQ(other.status(), 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP short_fall (\"10\", \"4\")"), std::string::npos) << run.transcript;
    EXPECT_EQ(slurp(out), "-1 4");
    EXPECT_EQ(get_stock("A").allocated_qty, 1 + 8);
    EXPECT_EQ(get_stock("B").allocated_qty, 2 + 4);
}

// Where back orders are picked by line (DA0609, OPBACKPICK "LINES") an
// accepted shortfall in order entry asks how much of it to pick later:
// F8 none, F9 all of it, another key the components' own; accepted
// without a shortfall the components keep their own. Elsewhere nothing is
// asked and no pick quantity is kept.
TEST_F(BundleAllocation, TheBackOrderPickQuantityOfAShortBundle) {
    const struct {
        const char* name;
        bool by_line;
        double free_b;
        const char* keys;
        int mode;
        double pick;
        bool asked;
    } cases[] = {
        {"F8 picks none", true, 4, "F9\nF8\n", 0, 0, true},
        {"F9 picks the shortfall", true, 4, "F9\nF9\n", 2, 6, true},
        {"F7 keeps the components' own", true, 4, "F9\nF7\n", 1, 3, true},
        {"no shortfall", true, 30, "", 1, 3, false},
        {"picked by order", false, 4, "F9\n", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.by_line)
            set_projects({"DA0609"});
        else
            set_projects({});
        set_key("OPBACKPICK", c.by_line ? "LINES" : "ORDER");
        put_stock("A", 40, 0);
        put_stock("B", c.free_b, 0);
        const std::string out = (test_company->root() / "pick-out").string();
        std::remove(out.c_str());
        const child_result run = in_process(
            [&] {
                bundle_node* head = nullptr;
                ASSERT_EQ(bundle_explode_level(key_of("K"), head, 10), 0);
                opdet_row line = bundle_line(10);
                opdet_x x{};
                x.dttrpick = 3;
                int mode = -1;
                bundle_allocate_components(OPMODE_SALES_ORDER, true, head, line, 0, false, true, &mode, &x);
                FILE* f = std::fopen(out.c_str(), "w");
                std::fprintf(f, "%d %.0f", mode, static_cast<double>(x.dttrpick));
                std::fclose(f);
                bundle_release_allocations(head);
                bundle_list_free(head);
            },
            c.keys);
        int mode = -9;
        double pick = -1;
        std::sscanf(slurp(out).c_str(), "%d %lf", &mode, &pick);
        EXPECT_EQ(mode, c.mode) << run.transcript;
        EXPECT_EQ(pick, c.pick);
        EXPECT_EQ(run.transcript.find("Bundles allocated: 4 of 10, back-order pick quantity 3") != std::string::npos,
                  c.asked)
            << run.transcript;
    }
    set_projects({});
    set_key("OPBACKPICK", nullptr);
}

TEST_F(BundleAllocation, ReleasingGivesEveryComponentsAllocationBack) {
    put_stock("A", 50, 5);
    put_stock("B", 50, 5);
    in_process([&] {
        bundle_node* head = nullptr;
        ASSERT_EQ(bundle_explode_level(key_of("K"), head, 10), 0);
        opdet_row line = bundle_line(10);
        EXPECT_EQ(bundle_allocate_components(OPMODE_SALES_ORDER, true, head, line, 0, false, true, nullptr), -1);
        EXPECT_TRUE(bundle_release_allocations(head));
        EXPECT_EQ(head->allocated, 0);
        bundle_list_free(head);
    });
    EXPECT_EQ(get_stock("A").allocated_qty, 5);
    EXPECT_EQ(get_stock("B").allocated_qty, 5);
}

// The whole-order stock update back-orders the short bundles' share of
// each component, by its quantity per bundle unit.
TEST_P(BundleAllocationBackends, TheOrderUpdateBackOrdersTheShortBundlesComponentQuantities) {
    put_stock("A", 6, 0);
    put_stock("B", 50, 0);
    in_process([&] {
        bundle_node* head = nullptr;
        ASSERT_EQ(bundle_explode_level(key_of("K"), head, 10), 0);
        opdet_row line = bundle_line(10);
        EXPECT_EQ(bundle_allocate_components(BUNDLE_MODE_STOCK_RUN | BUNDLE_MODE_ORDER_UPDATE, true, head, line, 0,
                                             false, false, nullptr),
                  -1);
        EXPECT_EQ(line.sell_allocated_qty, 3);
        bundle_list_free(head);
    }, "", company());
    EXPECT_EQ(get_stock("A").allocated_qty, 6);
    EXPECT_EQ(get_stock("A").back_order_qty, 14);
    EXPECT_EQ(get_stock("B").allocated_qty, 3);
    EXPECT_EQ(get_stock("B").back_order_qty, 7);
}

BACKEND_TESTS(BundleAllocationBackends);

}  // namespace

namespace {

using namespace common_test;
using namespace bundle_test;

// Two processes allocating ten bundles each over the same scarce
// components: what they took together is what the stock records hold, and
// never more than is there.
TEST_F(BundleAllocation, TwoProcessesNeverAllocateTheSameStockTwice) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        put_stock("A", 15);
        put_stock("B", 12);
        const std::string out = (test_company->root() / "concurrent-").string();
        at_once(2, [&](int p) {
            bundle_node* head = nullptr;
            if (bundle_explode_level(key_of("K"), head, 10) != 0) return 1;
            opdet_row line = bundle_line(10);
            dbi_transaction tx;
            const int result =
                bundle_allocate_components(OPMODE_SALES_ORDER, true, head, line, 0, false, false, nullptr);
            if (result != -1 || tx.commit() < 0) return 2;
            FILE* f = std::fopen((out + std::to_string(p)).c_str(), "w");
            std::fprintf(f, "%.0f %.0f %.0f", line.sell_allocated_qty, head->allocated, head->next->allocated);
            std::fclose(f);
            bundle_list_free(head);
            return 0;
        });
        double bundles = 0, a = 0, b = 0;
        for (int p = 0; p < 2; ++p) {
            double n = 0, x = 0, y = 0;
            std::sscanf(slurp(out + std::to_string(p)).c_str(), "%lf %lf %lf", &n, &x, &y);
            EXPECT_EQ(x, 2 * n);
            EXPECT_EQ(y, n);
            bundles += n;
            a += x;
            b += y;
        }
        EXPECT_EQ(bundles, 7);  // 15 A make 7 bundles
        EXPECT_EQ(get_stock("A").allocated_qty, a);
        EXPECT_EQ(get_stock("B").allocated_qty, b);
    }
}

// A component's stock record held by another process is waited for, a
// second at a time, and the allocation goes on when it is let go.
TEST_F(BundleAllocation, AHeldStockRecordIsWaitedFor) {
    put_stock("A", 50);
    put_stock("B", 50);
    with_row_locked(STOCK, key_of("B").c_str(), [&] {
        const child_result run = in_process(
            [&] {
                bundle_node* head = nullptr;
                ASSERT_EQ(bundle_explode_level(key_of("K"), head, 10), 0);
                opdet_row line = bundle_line(10);
                EXPECT_EQ(bundle_allocate_components(OPMODE_SALES_ORDER, true, head, line, 0, false, false, nullptr),
                          1);
                bundle_list_free(head);
            },
            "", "t1", false);
        EXPECT_EQ(run.status, 0);
    });
    // The run without a user gave up after about a minute of tries; the
    // record it could read keeps what was allocated for the release.
    EXPECT_EQ(get_stock("B").allocated_qty, 0);
}

}  // namespace

namespace {

using namespace common_test;
using namespace bundle_test;

// The release run with OPRELLOCK 3: a component held by another process
// is read three times, five pauses apart, and the bundle is left.
TEST_F(BundleAllocation, TheReleaseRunLeavesABundleWhoseComponentStaysHeld) {
    clear_table(LINES);
    put_stock("A", 50);
    put_stock("B", 50);
    put_line(order_line(5, 'B', "K", "", 4));
    put_line(order_line(6, 'P', "A", "B   5", 8));
    put_line(order_line(7, 'P', "B", "B   5", 4));
    with_row_locked(STOCK, key_of("B").c_str(), [&] {
        const std::string out = (test_company->root() / "release-locks").string();
        std::remove(out.c_str());
        const child_result run = in_process(
            [&] {
                const opdet_row bundle = order_line(5, 'B', "K", "", 4);
                int reads = 0;
                const auto start = std::chrono::steady_clock::now();
                const bool held = bundle_lock_components(-1, bundle, 3, true, &reads);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                FILE* f = std::fopen(out.c_str(), "w");
                std::fprintf(f, "%d %d %.0f", held ? 1 : 0, reads, ms);
                std::fclose(f);
            },
            "", "t1", false);
        EXPECT_EQ(run.status, 0);
        int held = -1, reads = 0;
        double ms = 0;
        std::sscanf(slurp(out).c_str(), "%d %d %lf", &held, &reads, &ms);
        EXPECT_EQ(held, 0);
        EXPECT_EQ(reads, 4);  // A once, B three times
        EXPECT_GE(ms, 2 * 5 * lock_retry_ms());
    });
    // A is not left locked: this process may take it.
    const int h = dbi_open(STOCK, 1, 0, 1);
    char k[64];
    std::snprintf(k, sizeof k, "%s", key_of("A").c_str());
    EXPECT_GE(dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0), 0);
    dbi_close(h, 0);
}

}  // namespace
