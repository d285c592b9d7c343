// Last selling prices on a temporary company: rows kept per despatched
// line under the customer product record's limit (the oldest dropped),
// their price types and time stamps, the lines and settings that keep
// none, the browse from the oldest, and two processes despatching one
// customer's product at once.
#include "common/orders/last_prices/last_prices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/customer_products/customer_products.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/last_prices.h"
#include "tables/price_browses.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Made during static initialisation, so the temporary company exists before the first test starts.
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fields not set here stay zero. The customer order "PO-77" is looked for later in the stored row.
ophead_row header(const char* order, const char* customer) {
    ophead_row r{};
    field_set(r.order_number, order);
    field_set(r.customer, customer);
    field_set(r.cust_alpha, "ALPHA");
    field_set(r.customer_order, "PO-77");
    return r;
}

// A despatched line of 2 at price, against a list price of 10.
opdet_row line(const char* order, int number, char type, const char* product, double price, double discount = 0,
               char discount_type = ' ') {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    field_set(r.warehouse, "W1");
    field_set(r.product, product);
    field_set(r.unit, "EACH");
    r.discount_type[0] = discount_type;
    r.despatched_qty = 2;
    r.list_price = 10;
    r.net_price = price;
    r.discount = discount;
    return r;
}

// Returns the rows of one pair from the oldest. Tests that use an index rely on this order.
std::vector<oplastpr_row> rows_of(const char* product, const char* customer) {
    std::vector<oplastpr_row> out;
    const int h = dbi_open("op/oplastpr.m", 0, 0, 0);
    char pair[40];
    std::snprintf(pair, sizeof pair, "%-20.20s%-8.8s", product, customer);
    char key[64] = {};
    std::memcpy(key, pair, 28);
    oplastpr_row r{};
    // Places the file at the bare pair and fetches no data; the loop then reads on until a row of
    // another pair, or the end, stops it.
    dbi_read(h, DBI_EQUAL, key, 2, 0, nullptr, 0);
    while (dbi_read(h, DBI_NEXT, key, 2, 0, &r, sizeof r) >= 0 && std::memcmp(r.product, pair, 28) == 0)
        out.push_back(r);
    dbi_close(h, 0);
    return out;
}

// Builds a customer product record directly, so a test can choose its limit without the automatic
// add and its default from OPDEFPRICE.
opcustin_row custinf(const char* product, const char* customer, double to_hold, double held = 0) {
    opcustin_row r{};
    char key[40];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product, customer);
    // The 28 bytes run past product into the customer field behind it, both padded with blanks and
    // without a terminator.
    std::memcpy(r.product, key, 28);
    r.separator = ' ';
    r.prices_to_hold = to_hold;
    r.prices_held = held;
    return r;
}

// Fills r when the record exists. On false the contents of r are not to be used.
bool custinf_of(const char* product, const char* customer, opcustin_row& r) {
    const int h = dbi_open("op/opcustin.m", 0, 0, 0);
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product, customer);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0;
    dbi_close(h, 0);
    return found;
}

std::string line_key_of(const oplastpr_row& r) { return std::string(rtrim(field_text(r.line_key))); }

// Despatches each line of the order as a run of its own (the despatch of a run).
child_result despatch(const ophead_row& head, const std::vector<opdet_row>& lines, const std::string& script = "") {
    return in_process(
        [&] {
            for (const opdet_row& l : lines)
                EXPECT_EQ(last_price_update(reinterpret_cast<const char*>(&head), reinterpret_cast<const char*>(&l)),
                          1);
        },
        script);
}

class LastPrices : public ::testing::Test {
protected:
    // Each test starts with no last prices and no customer product records, so counts and rows
    // left by another test cannot show up.
    void SetUp() override {
        for (const char* t : {"op/oplastpr.m", "op/opcustin.m", "st/stock.m", "sl/slcust.m"}) clear_table(t);
        set_key("OPLASTPR", "YES");
        // The limit given to a customer product record made by the automatic add. The first test
        // expects to find this 3 in the record.
        set_key("OPDEFPRICE", "3");
        // The automatic add needs the product in stock: a despatch of a product without stock
        // makes no record, as a later test shows.
        stock_row s{};
        field_set(s.warehouse, "W1");
        field_set(s.product, "BOLT");
        field_set(s.description, "Bolt");
        put_row("st/stock.m", s);
        slcust_row c{};
        field_set(c.customer, "C1");
        put_row("sl/slcust.m", c);
    }
};

TEST_F(LastPrices, FourthDespatchDropsTheOldestUnderALimitOfThree) {
    const ophead_row head = header("1001", "C1");
    std::vector<opdet_row> lines;
    for (int n = 1; n <= 4; ++n) lines.push_back(line("1001", n, 'P', "BOLT", 10));
    // The first despatch makes the customer product record (3 to hold).
    const child_result r = despatch(head, {lines[0], lines[1], lines[2]});
    ASSERT_EQ(r.status, 0) << r.transcript;
    ASSERT_EQ(rows_of("BOLT", "C1").size(), 3u);
    // The fourth line goes in a run of its own, so the limit must hold through the stored count
    // and not through memory.
    const child_result fourth = despatch(head, {lines[3]});
    ASSERT_EQ(fourth.status, 0) << fourth.transcript;
    const std::vector<oplastpr_row> rows = rows_of("BOLT", "C1");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(line_key_of(rows[0]), "1001         2");
    EXPECT_EQ(line_key_of(rows[2]), "1001         4");
    opcustin_row c{};
    ASSERT_TRUE(custinf_of("BOLT", "C1", c));
    EXPECT_DOUBLE_EQ(c.prices_to_hold, 3);
    // One row dropped and one added leave the count at 3.
    EXPECT_DOUBLE_EQ(c.prices_held, 3);
    // The stamp: day number and minutes, six digits each.
    const std::string stamp(rows[2].time_stamp, 12);
    char day[8];
    std::snprintf(day, sizeof day, "%6.6ld", today());
    EXPECT_EQ(stamp.substr(0, 6), day);
    for (const char ch : stamp) EXPECT_TRUE(ch >= '0' && ch <= '9') << stamp;
    // The minutes count from midnight, so they stay below 1440.
    EXPECT_LT(std::stoi(stamp.substr(6)), 24 * 60);
    EXPECT_EQ(std::string(field_text(rows[2].customer_order)), "PO-77");
    EXPECT_DOUBLE_EQ(rows[2].quantity, 2);
}

// Sends one line for each price type against a list price of 10, with the value type reached in
// two ways, and compares the stored row with the case.
TEST_F(LastPrices, PriceTypesAndDiscounts) {
    struct price_case {
        double price;
        double discount;
        char discount_type;
        char type;
        double stored_discount;
    };
    const price_case cases[] = {
        {10, 0, ' ', 'V', 0},    // at list price
        {9, 10, ' ', 'P', 10},   // a 10 per cent discount, as stored on the line
        {8, 0, ' ', 'S', 0},     // a special price
        {7.5, 0, 'Y', 'V', 2.5}, // a discount entered as a value
    };
    // A limit of 10 is well above the four lines, so none is dropped and each case keeps its row.
    put_row("op/opcustin.m", custinf("BOLT", "C1", 10));
    std::vector<opdet_row> lines;
    int n = 0;
    for (const price_case& c : cases) lines.push_back(line("2001", ++n, 'P', "BOLT", c.price, c.discount, c.discount_type));
    const child_result r = despatch(header("2001", "C1"), lines);
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::vector<oplastpr_row> rows = rows_of("BOLT", "C1");
    ASSERT_EQ(rows.size(), 4u);
    // Row i is matched with case i, which works because the lines are numbered and despatched in
    // the order of the cases.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].price_type[0], cases[i].type) << i;
        EXPECT_DOUBLE_EQ(rows[i].discount, cases[i].stored_discount) << i;
        EXPECT_DOUBLE_EQ(rows[i].price, cases[i].price) << i;
        EXPECT_DOUBLE_EQ(rows[i].list_price, 10) << i;
    }
}

// Goes through the early exits one by one: line type, limit of 0, system key, and a customer
// product record that cannot be made.
TEST_F(LastPrices, LinesAndSettingsThatKeepNoRows) {
    const ophead_row head = header("3001", "C1");
    // Comment and service lines.
    despatch(head, {line("3001", 1, 'C', "BOLT", 10), line("3001", 2, 'S', "BOLT", 10)});
    EXPECT_TRUE(rows_of("BOLT", "C1").empty());
    // A pair that holds no prices.
    put_row("op/opcustin.m", custinf("BOLT", "C1", 0));
    // The record exists but asks for 0 prices, so the update stops after reading it.
    despatch(head, {line("3001", 3, 'P', "BOLT", 10)});
    EXPECT_TRUE(rows_of("BOLT", "C1").empty());
    // Last prices off.
    clear_table("op/opcustin.m");
    set_key("OPLASTPR", "NO");
    despatch(head, {line("3001", 4, 'P', "BOLT", 10)});
    EXPECT_TRUE(rows_of("BOLT", "C1").empty());
    opcustin_row c{};
    // With the key off, the update returns before it looks for the customer product record, so the
    // automatic add does not run either.
    EXPECT_FALSE(custinf_of("BOLT", "C1", c));
    // No record and none made: OPDEFPRICE 0, or a product without stock.
    set_key("OPLASTPR", "YES");
    set_key("OPDEFPRICE", "0");
    // OPLASTPR is on again, but a default of 0 prices leaves the pair without a record, and so
    // without a row.
    despatch(head, {line("3001", 5, 'P', "BOLT", 10)});
    EXPECT_FALSE(custinf_of("BOLT", "C1", c));
    set_key("OPDEFPRICE", "3");
    despatch(head, {line("3001", 6, 'P', "NOSTOCK", 10)});
    EXPECT_FALSE(custinf_of("NOSTOCK", "C1", c));
    EXPECT_TRUE(rows_of("NOSTOCK", "C1").empty());
}

// Despatches the same line key three times: first new, then at another price, then for another
// product. It stays one row throughout.
TEST_F(LastPrices, DespatchedAgainUpdatesAndMovesBetweenPairs) {
    // Both pairs have room for 5, so the limit plays no part in where the row ends up.
    put_row("op/opcustin.m", custinf("BOLT", "C1", 5));
    put_row("op/opcustin.m", custinf("NUT", "C1", 5));
    stock_row s{};
    field_set(s.warehouse, "W1");
    field_set(s.product, "NUT");
    put_row("st/stock.m", s);
    const ophead_row head = header("4001", "C1");
    despatch(head, {line("4001", 1, 'P', "BOLT", 10)});
    despatch(head, {line("4001", 1, 'P', "BOLT", 9, 10)});
    std::vector<oplastpr_row> rows = rows_of("BOLT", "C1");
    // The second despatch found the row by its line key and rewrote it, so there is still one row,
    // now at price 9.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].price, 9);
    // The line's product changed: the row moves and the counts follow.
    despatch(head, {line("4001", 1, 'P', "NUT", 9, 10)});
    EXPECT_TRUE(rows_of("BOLT", "C1").empty());
    EXPECT_EQ(rows_of("NUT", "C1").size(), 1u);
    opcustin_row bolt{}, nut{};
    ASSERT_TRUE(custinf_of("BOLT", "C1", bolt));
    ASSERT_TRUE(custinf_of("NUT", "C1", nut));
    // The move takes BOLT from 1 to 0 and NUT from 0 to 1, so the total over both pairs still
    // matches the single row.
    EXPECT_DOUBLE_EQ(bolt.prices_held, 0);
    EXPECT_DOUBLE_EQ(nut.prices_held, 1);
}

TEST_F(LastPrices, BrowseFromTheOldestWithTimeAndDiscountTexts) {
    put_row("op/opcustin.m", custinf("BOLT", "C1", 5));
    // The second customer buys the same product, so its row differs from the others in the
    // customer part of the pair and must stay out of the browse.
    put_row("op/opcustin.m", custinf("BOLT", "C2", 5));
    slcust_row c{};
    field_set(c.customer, "C2");
    put_row("sl/slcust.m", c);
    despatch(header("5001", "C1"), {line("5001", 1, 'P', "BOLT", 9, 10)});
    despatch(header("5002", "C1"), {line("5002", 1, 'P', "BOLT", 10)});
    despatch(header("5003", "C2"), {line("5003", 1, 'P', "BOLT", 8)});
    // F9 and F2 ring the bell and leave the browse open; F1 ends it.
    const child_result r = in_process([] { EXPECT_EQ(last_price_browse("C1", "BOLT", 2), 1); }, "F9\nF2\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const size_t at = r.transcript.find("BROWSE");
    ASSERT_NE(at, std::string::npos) << r.transcript;
    // Cuts out the first screen alone, from "BROWSE" to the next key press, so that text drawn
    // after F9 cannot satisfy the checks below.
    const std::string page = r.transcript.substr(at, r.transcript.find("KEY", at) - at);
    const size_t first = page.find("5001"), second = page.find("5002");
    ASSERT_NE(first, std::string::npos) << page;
    ASSERT_NE(second, std::string::npos) << page;
    EXPECT_LT(first, second) << page;
    EXPECT_FALSE(has(page, "5003")) << page;
    EXPECT_TRUE(has(page, datconv(today()) + " at ")) << page;
    // Comes from the line at price 9, whose type "P" shows the stored percentage with two
    // decimals.
    EXPECT_TRUE(has(page, "10.00%")) << page;
    EXPECT_TRUE(has(r.transcript, "BELL")) << r.transcript;
}

TEST_F(LastPrices, TwoDespatchesOfOnePairAtOnceLoseNoCount) {
    // A limit of 50 is far above the 12 rows written, so no row is dropped and a shortfall can
    // only come from the two processes disturbing each other.
    put_row("op/opcustin.m", custinf("BOLT", "C1", 50));
    at_once(2, [](int p) {
        // The process number keeps the script and transcript of the two processes apart.
        const std::string base = (env->root() / ("lp-" + std::to_string(getpid()))).string();
        std::string keys;
        // The scripted clerk answers the lock pop-up at once, far faster than
        // a clerk; enough answers for the other process to finish under load.
        for (int i = 0; i < 200000; ++i) keys += "ENTER\n";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the screen is given its name.
        std::ofstream(base + ".script") << keys;
        screen_configure(base + ".script", base + ".transcript");
        // Each process has its own order number, so the line keys differ and the two meet at the
        // shared customer product record.
        const std::string order = "60" + std::to_string(p);
        const ophead_row head = header(order.c_str(), "C1");
        for (int n = 1; n <= 6; ++n) {
            const opdet_row l = line(order.c_str(), n, 'P', "BOLT", 10);
            last_price_update(reinterpret_cast<const char*>(&head), reinterpret_cast<const char*>(&l));
        }
        return 0;
    });
    EXPECT_EQ(rows_of("BOLT", "C1").size(), 12u);
    opcustin_row c{};
    ASSERT_TRUE(custinf_of("BOLT", "C1", c));
    // If both processes read a count of 4 and both wrote 5, one row would go uncounted and the
    // total would fall short of 12.
    EXPECT_DOUBLE_EQ(c.prices_held, 12);
}

}  // namespace
