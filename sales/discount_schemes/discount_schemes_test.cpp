// Discount schemes on order SO1 of a temporary company with the seeded
// tokens and maps: a line priced down by its line schemes and its entries
// stored on F9, a line whose discounts reach its price priced 0 (all three
// net prices), an unchanged stored line keeping its stored entries, and
// the order's discount from its order-level scheme.
#include "sales/discount_schemes/discount_schemes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "sales/charges/charge_test_rows.h"
#include "sales/charges/scheme_tables.h"
#include "sales/free_lines/free_lines.h"
#include "sales/line_save/line_save_test_support.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/sales_orders.h"

namespace {

using namespace charge_test;
using namespace common_test;
using namespace line_save_test;

const auto* env = temp_company();

constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;

template <class Row>
void put(const Row& row) {
    char bytes[Row::length];
    std::memcpy(bytes, &row, sizeof bytes);
    write_row("CEFILESDD", Row::file, bytes);
}

template <size_t N>
void set(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value);
}

// A scheme of one rule that always holds, charging percent % of base (a
// base calculation code) at level "L" or "O", applied by order entry.
void percent_scheme(const char* code, const char* level, const char* percent, const char* base_code) {
    cgchgsch_row s{};
    set(s.scheme_code, code);
    set(s.priority, "01");
    set(s.charge_class, "DISC");
    set(s.order_line, level);
    put(s);
    cgsrule_row r{};
    set(r.rule_key, cg_rule_key(code, 1).c_str());
    set(r.charge_code, "0001");
    set(r.charge_code_key, cg_charge_code_key(code, "0001").c_str());
    put(r);
    ASSERT_GE(cg_replace_criteria('C', cg_rule_criteria_owner(code, "0001").c_str(), ""), 0);
    cgchcode_row c{};
    set(c.code_key, cg_charge_code_key(code, "0001").c_str());
    put(c);
    cgchgdet_row d{};
    const std::string rate_code = std::string("R") + code;
    set(d.detail_code, cg_detail_code(cg_charge_code_key(code, "0001").c_str(), "0001").c_str());
    set(d.rate_code, rate_code.c_str());
    set(d.base_calc_code, base_code);
    put(d);
    cgratcod_row rc{};
    set(rc.rate_code, rate_code.c_str());
    set(rc.rate_qualifier, "PERCENTAGE");
    put(rc);
    cgratdet_row rd{};
    set(rd.rate_detail_key, cg_rate_detail_key(rate_code.c_str(), "0001").c_str());
    set(rd.rate_value, percent);
    put(rd);
}

void base(const char* code, const char* expression) {
    cgbascal_row b{};
    set(b.base_calc_code, code);
    set(b.base_currency, "GBP");
    put(b);
    cgbasseq_row l{};
    const std::string key = cg_base_line_key(code, "0001");
    std::memcpy(l.base_calc_code, key.data(), sizeof l.base_calc_code);
    set(l.sequence, "0001");
    set(l.expression, expression);
    put(l);
}

// The schemes order entry applies: the members of its group.
void applied(std::initializer_list<const char*> schemes) {
    clear_table("ce/cggrpsch.m");
    for (const char* code : schemes) {
        cggrpsch_row member{};
        std::memcpy(member.group_code, "ORDERS              ", 20);
        set(member.member_code, code);
        set(member.group_flag, "S");
        put(member);
    }
}

std::vector<cgrepos_row> entries() {
    std::vector<cgrepos_row> out;
    const dbi_handle h(dbi_open("ce/cgrepos.m", 0, 0, 0));
    cgrepos_row r{};
    char key[128] = {};
    for (int mode = DBI_FIRST; h.ok() && dbi_read(h.get(), mode, key, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        out.push_back(r);
    return out;
}

class DiscountSchemes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        base("LVAL", "LINEVALUE");
        base("OVAL", "LINEVALUE_SUM");
        percent_scheme("LD", "L", "12.5", "LVAL");
        percent_scheme("LH", "L", "87.5", "LVAL");
        percent_scheme("OD", "O", "10", "OVAL");
        cgoptnam_row option{};
        std::memcpy(option.option_name, "op_order_entry      ", 20);
        set(option.group_code, "ORDERS");
        put(option);
    }
    void SetUp() override {
        set_key("STLIFOFIFO", "");
        fresh_order("5");
        clear_table("ce/cgrepos.m");
        put_stock(ITEM, 100, 0);
    }
};

// 10 at 20.00: 12.5 % of the line's 200.00 is 25.00, 2.50 off each unit.
TEST_F(DiscountSchemes, ALineIsPricedDownByItsSchemesAndF9StoresItsEntries) {
    applied({"LD"});
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.enter(product_line(0, 10, 10, 20), 0);
        pass.work.line.sell_list_price = 20;
        ASSERT_EQ(opdsc_apply_schemes(pass.context, pass.work, pass.product, 9), 1);
        EXPECT_DOUBLE_EQ(+pass.work.line.net_price, 17.5);
        EXPECT_DOUBLE_EQ(+pass.work.line.sell_net_price, 17.5);
        EXPECT_EQ(pass.work.line.discount_type[0], 'Y');
        EXPECT_EQ(opdsc_calc_flag(-1), -1) << "the engine ran for the line";
        // Calculated again on a line whose value still holds the first
        // discounts (F8, then F9): the same discount, not one on top.
        pass.work.line.net_value = 175;
        pass.work.line.net_price = pass.work.line.sell_net_price = 20;
        ASSERT_EQ(opdsc_apply_schemes(pass.context, pass.work, pass.product, 8), 1);
        EXPECT_DOUBLE_EQ(+pass.work.line.net_price, 17.5);
        opdsc_apply_schemes(pass.context, pass.work, pass.product, 0);
    });
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::string(stored[0].repos_key1 + 10, 14), "SO1          1");
    EXPECT_DOUBLE_EQ(+stored[0].trancurrval, 25);
}

TEST_F(DiscountSchemes, ALineWhoseDiscountsReachItsPriceIsPricedZero) {
    applied({"LD", "LH"});
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.enter(product_line(0, 10, 10, 20), 0);
        ASSERT_EQ(opdsc_apply_schemes(pass.context, pass.work, pass.product, 8), 1);
        EXPECT_DOUBLE_EQ(+pass.work.line.net_price, 0);
        EXPECT_DOUBLE_EQ(+pass.work.line.sell_net_price, 0);
        EXPECT_DOUBLE_EQ(+pass.work.line.price_net_price, 0);
        EXPECT_EQ(std::string(pass.work.discount_text), "20.00") << "the discount text shows the price";
        opdsc_apply_schemes(pass.context, pass.work, pass.product, 0);  // lets the kept list go
    });
}

// A stored line the clerk did not change keeps the entries it has; F8
// asks the engine again.
TEST_F(DiscountSchemes, AnUnchangedStoredLineIsNotRecalculated) {
    applied({"LD"});
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, product_line(1, 10, 10, 20), x));
    cgrepos_row e{};
    std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", "SO1          1", "0001"));
    std::snprintf(e.repos_key2, sizeof e.repos_key2, "%s", CGRepPeriodKey("2026", "01", "LD", "0001", "LD  0001"));
    e.lineord[0] = 'L';
    e.trancurrval = 40;
    ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &e, 0));
    run([] {
        line_pass pass(ORDER_MODE, "5");
        // Another line calculated with F8 and left: its list is not this one's.
        pass.enter(product_line(0, 10, 10, 20), 5);
        ASSERT_EQ(opdsc_apply_schemes(pass.context, pass.work, pass.product, 8), 1);
        opdet_row stored{};
        ASSERT_TRUE(pass.amend_stored(1, stored));
        pass.work.line = stored;
        ASSERT_EQ(opdsc_apply_schemes(pass.context, pass.work, pass.product, 0), 1);
        EXPECT_DOUBLE_EQ(+pass.work.line.net_price, 16) << "the stored 40.00, not the engine's 25.00";
        pass.work.line = stored;
        ASSERT_EQ(opdsc_apply_schemes(pass.context, pass.work, pass.product, 8), 1);
        EXPECT_DOUBLE_EQ(+pass.work.line.net_price, 17.5);
        opdsc_apply_schemes(pass.context, pass.work, pass.product, 0);
    });
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_DOUBLE_EQ(+entries()[0].trancurrval, 40) << "nothing stored without F9";
}

// The order of 60.00 and 40.00: its 10 % scheme gives a discount of 10.00,
// stored on F9 under the order number and four tildes.
TEST_F(DiscountSchemes, TheOrderDiscountComesFromItsOrderSchemes) {
    applied({"OD"});
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, product_line(1, 1, 1, 60), x));
    ASSERT_TRUE(opdet_write(-1, product_line(2, 1, 1, 40), x));
    int recalcs = 0;
    run(
        [&] {
            line_pass pass(ORDER_MODE, "5");
            const opdsc_order_totals totals{[](void* data) { ++*static_cast<int*>(data); }, &recalcs};
            ASSERT_EQ(opdsc_recalc_screen(0, pass.context, totals), 1);
            EXPECT_DOUBLE_EQ(+pass.header.order_discount, -10);
            EXPECT_EQ(recalcs, 1) << "the totals follow the new discount";
        },
        "F9\n");
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::string(stored[0].repos_key1 + 10, 14), "SO1       ~~~~");
    EXPECT_DOUBLE_EQ(+stored[0].trancurrval, 10);
}

}  // namespace

namespace {

// The manual screen of a stored line: a scheme that is not manual cannot
// be replaced, F11 shows its rate, a manual one is added before the row,
// and F1 drops it all:
// the stored entries come back and price the line.
TEST_F(DiscountSchemes, F1OnTheManualScreenRestoresTheStoredEntries) {
    applied({"LD"});
    cgchgsch_row manual{};
    set(manual.scheme_code, "MN");
    set(manual.priority, "M");
    set(manual.charge_class, "DISC");
    set(manual.order_line, "L");
    set(manual.description, "Manual line");
    put(manual);
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, product_line(1, 10, 10, 20), x));
    cgrepos_row e{};
    std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", "SO1          1", "0001"));
    std::snprintf(e.repos_key2, sizeof e.repos_key2, "%s", CGRepPeriodKey("2026", "01", "LD", "0001", "LD  0001"));
    e.lineord[0] = 'L';
    e.trancurrval = 40;
    ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &e, 0));
    const std::string transcript = run(
        [] {
            line_pass pass(ORDER_MODE, "5");
            opdet_row stored{};
            ASSERT_TRUE(pass.amend_stored(1, stored));
            pass.work.line = stored;
            ASSERT_EQ(opdsc_apply_schemes(pass.context, pass.work, pass.product, 4), 1);
            EXPECT_DOUBLE_EQ(+pass.work.line.net_price, 16) << "priced by the stored 40.00";
        },
        "F2\nENTER\nF11\nF9\nF8\nF9\nF1\n");
    EXPECT_TRUE(transcript.find("FORM manual_discount") != std::string::npos) << transcript;
    EXPECT_TRUE(transcript.find("POPUP not_a_manual_discoun") != std::string::npos) << transcript;
    EXPECT_TRUE(transcript.find("FORM simple") != std::string::npos) << "F11 shows the row's rate" << transcript;
    EXPECT_TRUE(transcript.find("Manual line") != std::string::npos || transcript.find("MN ") != std::string::npos)
        << "the manual scheme was offered" << transcript;
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(+stored[0].trancurrval, 40) << "nothing stored from the screen left with F1";
}

// A manual scheme the clerk adds to a new line on the manual screen is
// still there when the line is accepted with F9, and is stored with it
// (it comes first in the list of manual line schemes).
TEST_F(DiscountSchemes, AManualDiscountAddedOnTheScreenIsStoredWithTheLine) {
    applied({"LD"});
    percent_scheme("MA", "L", "10", "LVAL");
    cgchgsch_row manual{};
    set(manual.scheme_code, "MA");
    set(manual.priority, "M");
    set(manual.charge_class, "DISC");
    set(manual.order_line, "L");
    put_row("ce/cgchgsch.m", manual);
    run(
        [] {
            line_pass pass(ORDER_MODE, "5");
            pass.enter(product_line(0, 10, 10, 20), 0);
            pass.work.line.sell_list_price = 20;
            ASSERT_EQ(opdsc_apply_schemes(pass.context, pass.work, pass.product, 4), 1);
            EXPECT_DOUBLE_EQ(+pass.work.line.net_price, 15.5) << "25.00 and 20.00 off 200.00";
            // The price step priced the line afresh before the clerk's F9.
            pass.work.line.net_price = pass.work.line.sell_net_price = 20;
            ASSERT_EQ(opdsc_apply_schemes(pass.context, pass.work, pass.product, 9), 1);
            EXPECT_DOUBLE_EQ(+pass.work.line.net_price, 15.5);
        },
        "F4\nF9\nF9\n");
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 2u);
    double total = 0;
    for (const cgrepos_row& e : stored) total += e.trancurrval;
    EXPECT_DOUBLE_EQ(total, 45);
}

}  // namespace
