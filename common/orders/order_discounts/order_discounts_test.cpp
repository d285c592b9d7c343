/*
 * Exercises the discount functions against real record files in a temporary company, writing rows
 * directly and then checking what the calls leave behind. The cases cover history numbering,
 * scheme-row erasure by order or line, adding to an entry's value, the default rule for
 * discountable lines, and spreading an order discount at invoicing. The tests share one
 * environment, so those that write to the same file use different order numbers.
 */
#include "common/orders/order_discounts/order_discounts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/sales_bodisc.h"
#include "tables/sales_orders.h"
#include "tables/charge_schemes.h"
#include "common/orders/order_records/order_records.h"

namespace {

using namespace common_test;

// Initialised with the file's statics, so the company is set up before the test bodies use the
// record files.
TempCompanyEnvironment* const company = temp_company();

// Lays an 18-character key over the start of the row, so the literals need exact padding: "SCH1",
// "ORD1" with six blanks, then "   1". A failed assertion leaves this helper but not the calling
// test.
void scheme_row(const char* key, int seq) {
    opheadsc_row r{};
    std::memcpy(&r, key, 18);  // scheme 4, order 10, line 4
    std::snprintf(r.sequence, sizeof r.sequence, "%05d", seq);
    ASSERT_TRUE(FileWrite(OPHEADSC_FILE, 2, &r, 0));
}

// Returns every scheme row in key 1 order, which sorts by scheme before order number, and drops
// the sequence. The expected lists hold the complete file, so rows left by another test would
// break them.
std::vector<std::string> scheme_keys() {
    std::vector<std::string> keys;
    char key[RECORD_KEY_MAX + 1] = {};
    opheadsc_row r{};
    for (int ok = FileRead(OPHEADSC_FILE, 4, 'F', 1, key, 0, &r, 0); ok && errcode == 0;
         ok = FileRead(OPHEADSC_FILE, 4, 'N', 1, key, 0, &r, 0))
        keys.emplace_back(reinterpret_cast<const char*>(&r), 18);
    return keys;
}

TEST(OrderDiscounts, HistoryRowsAreNumberedPerKey) {
    opdeth_row row{};
    field_set(row.link_key, "ORD1         2");
    ASSERT_EQ(opdsc_deth_append("ORD1         1", row), 0);
    field_set(row.link_key, "ORD1         3");
    ASSERT_EQ(opdsc_deth_append("ORD1         1", row), 0);
    field_set(row.link_key, "ORD1         4");
    ASSERT_EQ(opdsc_deth_append("ORD1      ~~~~", row), 0);
    struct { const char* link; const char* line; } want[] = {
        {"ORD1         2", "ORD1         10001"},
        {"ORD1         3", "ORD1         10002"},
        {"ORD1         4", "ORD1      ~~~~0001"},
    };
    for (const auto& w : want) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", w.link);
        opdeth_row r{};
        // Each row is found by its link through key 1, which leaves the generated line key as the
        // value under test.
        ASSERT_TRUE(FileRead(OPDETH_HISTORY_FILE, 1, 'D', 1, key, 0, &r, 0)) << w.link;
        EXPECT_EQ(std::string(field_text(r.line_key)), w.line);
    }
}

TEST(OrderDiscounts, SchemeRowsAreErasedForTheOrderOrOneLine) {
    scheme_row("SCH1ORD1         1", 1);
    scheme_row("SCH2ORD1         1", 1);
    scheme_row("SCH1ORD1         2", 1);
    scheme_row("SCH1ORD12        1", 1);
    EXPECT_EQ(opdsc_delete_discounts("ORD1         1", 0), 2);
    EXPECT_EQ(scheme_keys(), (std::vector<std::string>{"SCH1ORD1         2", "SCH1ORD12        1"}));
    // The short key is padded to ten characters, so ORD12 survives although its number begins with
    // "ORD1".
    EXPECT_EQ(opdsc_delete_discounts("ORD1", 1), 1);
    EXPECT_EQ(scheme_keys(), (std::vector<std::string>{"SCH1ORD12        1"}));
}

TEST(OrderDiscounts, AValueIsAddedToAnEntryThatExists) {
    cgrepos_row e{};
    std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", "ORD1         1", "0001"));
    e.trancurrval = 10;
    ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &e, 0));
    EXPECT_EQ(opdsc_repos_add_value(e.repos_key1, 0.25), 0);
    // No such entry exists for ORD9, and the call still returns 0.
    EXPECT_EQ(opdsc_repos_add_value(CGRepKey('Y', "DISC", "OPORD", "ORD9         1", "0001"), 5), 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", e.repos_key1);
    cgrepos_row r{};
    ASSERT_TRUE(FileRead(CG_REPOS_FILE, 1, 'D', 1, key, 0, &r, 0));
    // The unary plus passes the macro a plain value instead of the row's member; 10.25 is exact in
    // binary.
    EXPECT_DOUBLE_EQ(+(r.trancurrval), 10.25);
}

}  // namespace

// Which lines take a share of the order's discounts: product lines outside
// bundles, services and bundle lines; not comments, bundle components or
// a free-of-charge line (its link row stands for another line).
TEST(OrderDiscounts, DiscountableLines) {
    opdeth_row link{};
    field_set(link.link_key, "ORD7         4");
    field_set(link.line_key, "ORD7         10001");
    ASSERT_TRUE(FileWrite(OPDETH_HISTORY_FILE, 2, &link, 0));
    const struct {
        int line;
        char type;
        const char* bundle;
        bool takes;
    } cases[] = {{1, 'P', "", true}, {2, 'P', "B0001", false}, {3, 'S', "", true}, {5, 'B', "", true},
                 {6, 'C', "", false}, {4, 'P', "", false}};
    // A zeroed header will do, because the default rule does not look at it.
    const ophead_row h{};
    for (const auto& c : cases) {
        opdet_row l{};
        std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", "ORD7", c.line);
        l.line_type[0] = c.type;
        field_set(l.bundle_link, c.bundle);
        EXPECT_EQ(opdsc_line_discountable(h, l), c.takes) << c.line << " " << c.type;
    }
}

// An order of value 0 (its lines carry no value yet) puts the whole
// spread entry on its last discountable line; a free line after it takes
// nothing.
TEST(OrderDiscounts, AnOrderOfValueZeroPutsTheSpreadOnItsLastDiscountableLine) {
    cgchcode_row code{};
    // These eight characters must equal the ones at offset 14 of the entry's key 2, or the entry
    // is not taken as marked for spreading.
    std::snprintf(code.code_key, sizeof code.code_key, "SZ  0001");
    code.split_discount[0] = 'y';
    ASSERT_TRUE(FileWrite(610, 2, &code, 0));
    for (int n = 1; n <= 3; ++n) {
        opdet_row l{};
        opdet_x x{};
        ASSERT_EQ(opdet_new_line(l, x, "ORDZ", n, "EA"), 0);
        field_set(l.line_type, "P");
        l.ordered_qty = l.sell_ordered_qty = l.despatched_qty = l.sell_despatched_qty = 2;
        l.net_price = l.sell_net_price = 10;
        ASSERT_TRUE(opdet_write(-1, l, x));
    }
    // Line 3 is the free line of line 1.
    opdeth_row link{};
    field_set(link.link_key, "ORDZ         3");
    field_set(link.line_key, "ORDZ         10001");
    ASSERT_TRUE(FileWrite(OPDETH_HISTORY_FILE, 2, &link, 0));
    cgrepos_row e{};
    // The "~~~~" entity makes this an entry of the order itself, the kind opdsc_invoice_discounts
    // collects.
    std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", "ORDZ      ~~~~", "0001"));
    std::snprintf(e.repos_key2, sizeof e.repos_key2, "%s", CGRepPeriodKey("2026", "01", "SZ", "0001", "SZ  0001"));
    e.trancurrval = 6;
    ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &e, 0));
    ophead_row h{};
    field_set(h.order_number, "ORDZ");
    ASSERT_EQ(opdsc_invoice_discounts(h, -1), 0);
    EXPECT_DOUBLE_EQ(+h.order_discount, 6);
    const double expected[] = {10, 7, 10};  // line 2 took 6 over its 2 units
    for (int n = 1; n <= 3; ++n) {
        opdet_row l{};
        opdet_x x{};
        ASSERT_TRUE(opdet_read(-1, "ORDZ", n, 0, l, x));
        EXPECT_DOUBLE_EQ(+l.net_price, expected[n - 1]) << n;
    }
}
