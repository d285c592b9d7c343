// Customer product information on a temporary company: the automatic add
// and what stops it, the maintenance screens through the script driver
// (price fields only with last prices, a changed code kept as one row,
// deletion with the pair's last prices, refused customers and products, a
// record in use), the browses, and the stock cost by components.
#include "common/orders/customer_products/customer_products.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/last_prices.h"
#include "tables/price_browses.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// The pointer sits at namespace scope, so temp_company() is called while the program's globals are
// initialised and not inside a test.
const auto* env = temp_company();

// Plain substring search; most checks below look for a piece of the screen transcript, so a text
// that is part of a longer one also counts.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds a row in memory only; put_row stores it. The number to hold and the number held default
// to 0, which suits the browse tests, where neither is looked at.
opcustin_row custinf(const char* product, const char* customer, const char* code, double to_hold = 0,
                     double held = 0) {
    // The braces zero the whole row, so fields not set here reach the file as zero bytes.
    opcustin_row r{};
    char key[40];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product, customer);
    // Product and customer are written in one copy that runs from product on into customer. For
    // BOLT and C1 that is BOLT with 16 blanks, then C1 with 6 blanks, 28 bytes in all. The
    // terminator of key is left out, because the next byte is the separator and must be a blank.
    std::memcpy(r.product, key, 28);
    r.separator = ' ';
    field_set(r.customer_product, code);
    field_set(r.short_description, "Short");
    r.prices_to_hold = to_hold;
    r.prices_held = held;
    return r;
}

// The line key tells apart several last prices of one pair. The pair is blank padded just as in
// custinf, since last_prices_of compares all 28 bytes.
oplastpr_row last_price(const char* line_key, const char* product, const char* customer) {
    oplastpr_row r{};
    field_set(r.line_key, line_key);
    char pair[40];
    std::snprintf(pair, sizeof pair, "%-20.20s%-8.8s", product, customer);
    std::memcpy(r.product, pair, 28);
    // Every row gets the same time stamp, 12 bytes without a terminator, so rows differ only in
    // line key and pair.
    std::memcpy(r.time_stamp, "000001000001", 12);
    return r;
}

// The rows of opcustin.m in the order of key 4 (the customer's code).
std::vector<opcustin_row> rows_by_code() {
    std::vector<opcustin_row> out;
    const int h = dbi_open("op/opcustin.m", 0, 0, 0);
    char key[64] = {};
    opcustin_row r{};
    // A negative status ends the walk, whether the table is empty or its end is reached. The one
    // buffer r is filled anew by each read, so push_back must copy it before the next.
    for (int s = dbi_read(h, DBI_FIRST, key, 4, 0, &r, sizeof r); s >= 0; s = dbi_read(h, DBI_NEXT, key, 4, 0, &r, sizeof r))
        out.push_back(r);
    dbi_close(h, 0);
    return out;
}

// Walks the whole table in the order of key 2 and counts by comparing the 28 bytes of product and
// customer. It needs no positioned read, and rows of other pairs between two matches do no harm.
size_t last_prices_of(const char* product, const char* customer) {
    const int h = dbi_open("op/oplastpr.m", 0, 0, 0);
    char pair[40];
    std::snprintf(pair, sizeof pair, "%-20.20s%-8.8s", product, customer);
    char key[64] = {};
    oplastpr_row r{};
    size_t n = 0;
    for (int s = dbi_read(h, DBI_FIRST, key, 2, 0, &r, sizeof r); s >= 0; s = dbi_read(h, DBI_NEXT, key, 2, 0, &r, sizeof r))
        if (std::memcmp(r.product, pair, 28) == 0) ++n;
    dbi_close(h, 0);
    return n;
}

// The common start of the tests: products BOLT and NUT, customers C1 and C2, last prices on. Names
// outside these, such as SCREW, C9 and GONE, serve as the unknown ones.
class CustomerProducts : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables are emptied before each test because the tests share one company, and rows of
        // an earlier test would upset the counts.
        for (const char* t : {"op/oplastpr.m", "op/opcustin.m", "st/stock.m", "sl/slcust.m"}) clear_table(t);
        set_key("OPLASTPR", "YES");
        // The 4 comes back in AutomaticAdd as the number of prices to hold of a row made
        // automatically.
        set_key("OPDEFPRICE", "4");
        for (const char* product : {"BOLT", "NUT"}) {
            stock_row s{};
            field_set(s.warehouse, "W1");
            field_set(s.product, product);
            field_set(s.description, product);
            put_row("st/stock.m", s);
        }
        for (const char* customer : {"C1", "C2"}) {
            slcust_row c{};
            field_set(c.customer, customer);
            put_row("sl/slcust.m", c);
        }
    }
};

// The first case meets every condition; each later one spoils a single condition, so a failure
// points at the check concerned.
TEST_F(CustomerProducts, AutomaticAdd) {
    struct add_case {
        const char* last_prices;
        const char* default_prices;
        const char* customer;
        const char* product;
        int made;
    };
    const add_case cases[] = {
        {"YES", "4", "C1", "BOLT", 1},
        {"YES", "0", "C1", "BOLT", 0},   // no prices to hold by default
        {"NO", "4", "C1", "BOLT", 0},    // last prices off
        {"YES", "4", "C9", "BOLT", 0},   // no such customer
        {"YES", "4", "C1", "SCREW", 0},  // no stock record
        {"YES", "4", "", "BOLT", 0},
    };
    for (const add_case& c : cases) {
        // Without this the row made by the first case would still be there and the cases that
        // expect no row would count 1.
        clear_table("op/opcustin.m");
        set_key("OPLASTPR", c.last_prices);
        set_key("OPDEFPRICE", c.default_prices);
        // The return value is checked inside the run, the row itself afterwards from the file, so
        // a result of 1 without a stored row also fails.
        const child_result r = in_process([&] { EXPECT_EQ(custinf_main('A', c.customer, c.product), c.made); });
        EXPECT_EQ(r.status, 0) << c.customer << " " << c.product << r.transcript;
        const std::vector<opcustin_row> rows = rows_by_code();
        // The flag made doubles as the expected number of rows. This has to be an ASSERT, since
        // rows[0] is read below.
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.made)) << c.customer << " " << c.product;
        if (c.made) {
            EXPECT_DOUBLE_EQ(rows[0].prices_to_hold, 4);
            EXPECT_DOUBLE_EQ(rows[0].prices_held, 0);
            // Reads 28 bytes from product on, past its 20 and through the 8 of customer, so both
            // parts and their padding are checked.
            EXPECT_EQ(std::string(rows[0].product, 28), "BOLT                C1      ");
        }
    }
}

// The same row is shown with last prices on and off. The script gives C1 and BOLT and then leaves
// with F1 twice, so nothing is changed between the two passes.
TEST_F(CustomerProducts, ScreensShowPriceFieldsOnlyWithLastPrices) {
    put_row("op/opcustin.m", custinf("BOLT", "C1", "OLD", 5, 2));
    for (const char* setting : {"YES", "NO"}) {
        set_key("OPLASTPR", setting);
        const child_result r = in_child([] { custinf_main('E', "", ""); }, "=C1\nF9\n=BOLT\nF9\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "\"1.18\"")) << r.transcript;
        const bool on = std::string(setting) == "YES";
        // Comparing with on checks both directions: the texts must be there with YES and must be
        // missing with NO.
        EXPECT_EQ(has(r.transcript, "prices_to_hold"), on) << r.transcript;
        EXPECT_EQ(has(r.transcript, "F2 Last prices"), on) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "customer_product = \"OLD\"")) << r.transcript;
    }
}

// One run changes an existing row and makes a new one. The stored row starts with 5 to hold and 2
// held, and those numbers must survive the change of the code.
TEST_F(CustomerProducts, ChangedCodeKeepsOneRowAndNewRecordsStartWithNoPricesHeld) {
    put_row("op/opcustin.m", custinf("BOLT", "C1", "OLD", 5, 2));
    const child_result r = in_child([] { custinf_main('E', "", ""); },
                                    // Change the code of BOLT/C1; make NUT/C1.
                                    "=C1\nF9\n=BOLT\nF9\n=NEW\nF9\n"
                                    "=C1\nF9\n=NUT\nF9\n=MINE\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<opcustin_row> rows = rows_by_code();
    // The count of 2 shows that the change of OLD to NEW rewrote the row; a row added beside the
    // old one would make it 3.
    ASSERT_EQ(rows.size(), 2u) << r.transcript;
    // The rows come in order of the code, so MINE, the new record of NUT, stands before NEW, the
    // changed one of BOLT.
    EXPECT_STREQ(rows[0].customer_product, "MINE");
    EXPECT_DOUBLE_EQ(rows[0].prices_held, 0);
    EXPECT_STREQ(rows[1].customer_product, "NEW");
    EXPECT_DOUBLE_EQ(rows[1].prices_to_hold, 5);
    EXPECT_DOUBLE_EQ(rows[1].prices_held, 2);
}

// Two last prices belong to the deleted pair. The other two share only its product or only its
// customer, so a deletion that matched half of the pair would take one of them too.
TEST_F(CustomerProducts, DeleteTakesThePairsLastPrices) {
    put_row("op/opcustin.m", custinf("BOLT", "C1", "OLD", 5, 2));
    put_row("op/oplastpr.m", last_price("7001         1", "BOLT", "C1"));
    put_row("op/oplastpr.m", last_price("7001         2", "BOLT", "C1"));
    put_row("op/oplastpr.m", last_price("7002         1", "BOLT", "C2"));
    put_row("op/oplastpr.m", last_price("7003         1", "NUT", "C1"));
    // F5 asks for the deletion and the F9 after it confirms.
    const child_result r = in_child([] { custinf_main('E', "", ""); }, "=C1\nF9\n=BOLT\nF9\nF5\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(rows_by_code().empty()) << r.transcript;
    EXPECT_EQ(last_prices_of("BOLT", "C1"), 0u);
    EXPECT_EQ(last_prices_of("BOLT", "C2"), 1u);
    EXPECT_EQ(last_prices_of("NUT", "C1"), 1u);
}

// The first script meets an unknown customer, then an unknown product, each popup being left with
// ENTER, and last a new record for NUT that is abandoned with F1.
TEST_F(CustomerProducts, RefusedInputAndARecordInUse) {
    put_row("op/opcustin.m", custinf("BOLT", "C1", "OLD", 5, 2));
    // A new record has nothing to delete: F5 rings.
    const child_result r = in_child([] { custinf_main('E', "", ""); },
                                    "=C9\nF9\nENTER\n=C1\nF9\n=SCREW\nF9\nENTER\n=NUT\nF9\nF5\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_customer (\"C9\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_product (\"SCREW\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BELL")) << r.transcript;
    // Only the row put at the start remains: neither the refused entries nor the abandoned NUT was
    // stored.
    EXPECT_EQ(rows_by_code().size(), 1u);

    char key[40];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", "BOLT", "C1");
    // The lock is held while the callback runs, so the whole maintenance run has to happen inside
    // it.
    with_row_locked("op/opcustin.m", key, [] {
        const child_result locked =
            in_child([] { custinf_main('E', "", ""); }, "=C1\nF9\n=BOLT\nF9\nENTER\nF1\n");
        EXPECT_EQ(locked.status, 0) << locked.transcript;
        EXPECT_TRUE(has(locked.transcript, "POPUP record_locked")) << locked.transcript;
        // The popup must come instead of the detail fields, not in addition to them.
        EXPECT_FALSE(has(locked.transcript, "READ detail")) << locked.transcript;
    });
}

// The codes are chosen so that their order, ALPHA, MIDDLE, ZED, differs from the order of
// products. A browse that used the wrong key would therefore offer another first row. Each F9
// takes the first row of one browse, and the closing F1 leaves the last without a choice.
TEST_F(CustomerProducts, BrowsesInTheirOrders) {
    put_row("op/opcustin.m", custinf("BOLT", "C1", "ZED"));
    put_row("op/opcustin.m", custinf("NUT", "C1", "ALPHA"));
    put_row("op/opcustin.m", custinf("BOLT", "C2", "MIDDLE"));
    const child_result r = in_process(
        [] {
            char key[64] = {};
            // One customer's rows, by customer and product.
            ASSERT_EQ(custinf_browse_customer_order("C1", key), 1);
            // The text has 49 characters: 20 of product, 8 of customer, a blank and 20 of the
            // customer's code.
            EXPECT_EQ(std::string(key), "BOLT                C1       ZED                 ");
            // An empty code starts the browse at the customer's first row. The same buffer then
            // receives the product, so it needs its 21 bytes.
            char code[21] = "";
            ASSERT_EQ(custinf_browse_by_customer("C2", code), 1);
            EXPECT_EQ(std::string(code), "BOLT                ");
            ASSERT_EQ(custinf_browse_by_product(key), 1);
            // ALPHA comes first of all codes, and its row is that of NUT and C1. Only the pair is
            // compared here, not the code behind it.
            EXPECT_EQ(std::string(key, 28), "NUT                 C1      ");
            EXPECT_EQ(custinf_browse_product_order(key), 0);
        },
        "F9\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The customer browse leaves out the other customer's rows.
    const size_t at = r.transcript.find("BROWSE");
    // Cuts the transcript from the first browse to the next key pressed, because the later browses
    // do show MIDDLE.
    const std::string first = r.transcript.substr(at, r.transcript.find("KEY", at) - at);
    EXPECT_FALSE(has(first, "MIDDLE")) << first;
    EXPECT_TRUE(has(first, "ZED")) << first;
}

// The totals are single digits, one set of components is in tens and the other in hundreds, so a
// cost taken from the wrong place shows by its size.
TEST_F(CustomerProducts, StockCostByComponents) {
    char stock[1734] = {};
    const std::vector<std::pair<int, double>> values = {{674, 1},    {682, 2},    {690, 3},    {1122, 10},
                                                        {1130, 20},  {1138, 30},  {1146, 40},  {1250, 100},
                                                        {1258, 200}, {1266, 300}, {1274, 400}};
    // The offsets are not multiples of 8, so the doubles are copied in bytewise and not stored
    // through a double pointer.
    for (const auto& [offset, value] : values) std::memcpy(stock + offset, &value, sizeof value);
    struct cost_case {
        char type;
        const char* letters;
        double cost;
    };
    // With type E the letters make no difference and the total 3 comes back. With C the letters LM
    // give 300, from the hundreds; with S the unknown letter X adds nothing to the 40 of S.
    const cost_case cases[] = {{'E', "LMOS", 3}, {'C', "", 2},  {'S', "", 1},        {'C', "LM", 300},
                               {'S', "LO", 30},  {'S', "SX", 40}, {'C', "MOS", 800}};
    for (const cost_case& c : cases) {
        // The setting is changed in the test's own process and keeps the value of the last case
        // afterwards.
        st_settings().cost_type = c.type;
        EXPECT_DOUBLE_EQ(custinf_stock_cost(stock, c.letters), c.cost) << c.type << " " << c.letters;
    }
}

// The row names a product for which SetUp made no stock record, so it can be chosen in the browse
// but not shown.
TEST_F(CustomerProducts, ProductGoneWhileShownEndsTheProgram) {
    put_row("op/opcustin.m", custinf("GONE", "C1", "OLD"));
    // F2 on the customer, the browse in product order, the row of GONE.
    const child_result r = in_child([] { custinf_main('E', "", ""); }, "F2\nDOWN\nF9\nF9\n");
    // The script holds no F1 to leave with; the program has to end by itself, and with a status
    // other than 0.
    EXPECT_NE(r.status, 0) << r.transcript;
    // The end comes straight after the choice: no detail is asked.
    EXPECT_TRUE(has(r.transcript, "GONE")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "READ detail")) << r.transcript;
}

}  // namespace
