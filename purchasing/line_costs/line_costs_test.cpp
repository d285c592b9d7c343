// Units, costs and the order's currency on purchase order lines written to
// the temporary company's tables.
#include "purchasing/line_costs/line_costs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/purchase_enquiry/purchase_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/strings.h"
#include "purchasing/order_locations/side_records.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"

namespace {

using namespace common_test;

// Made while the program's statics are set up, before any test runs.
TempCompanyEnvironment* const company = temp_company();

// The header exists in memory only and is never written to a table. Its rate is whatever the test
// passes and need not agree with the rate rows set up below.
pohead_row order(const char* number, const char* currency, double rate) {
    pohead_row h{};
    field_set(h.order_no, number);
    field_set(h.supplier_no, "SUPA");
    field_set(h.currency_code, currency);
    field_set(h.required_date, "20/03/24");
    h.exchange_rate = rate;
    return h;
}

// A line of the order with base costs per stock unit and the order-currency
// costs at rate, in a unit of factor (operator '*').
podet_row line_of(const char* number, int n, double base_cost, double rate, double factor, const char* date) {
    podet_row l{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", number, n);
    // The 14 bytes cover the order number and the line number behind it, the number right-aligned
    // in 4 places. rewrite_lines depends on the same layout when it compares the first 10 bytes.
    std::memcpy(l.order_no, key, 14);
    field_set(l.line_type, "P");
    field_set(l.unit_operand, "*");
    field_set(l.date_required, date);
    l.unit_factor = factor;
    // Base 20 at rate 0.8 in a pack of 6 gives 16 a stock unit in the order's currency, 120 a pack
    // in base and 96 a pack in the order's currency. cost_price_u stays 0, so a test can see that
    // the conversion fills it.
    l.local_expect_cost = base_cost;
    l.foreign_exp_cost = base_cost * rate;
    l.tran_exp_cost = base_cost * factor;
    l.tran_exp_fcost = base_cost * factor * rate;
    l.list_cost_stock_u = base_cost * rate;
    l.list_cost_tran_u = base_cost * factor * rate;
    l.list_cost_price_u = base_cost * factor * rate;
    return l;
}

// Reads the stored row through a handle of its own, so a test sees what is in the table and not a
// buffer of the code under test.
podet_row read_line(const char* number, int n) {
    podet_row l{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", number, n);
    const int h = dbi_open("po/podet.m", 0, 0, 0);
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed read
    // the caller normally gets a zeroed row, and its own checks then fail as well.
    EXPECT_GE(h, 0);
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &l, sizeof l), 0) << key;
    dbi_close(h, 0);
    return l;
}

class LineCosts : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the rates and system keys below are common ground for
    // every test in it.
    static void SetUpTestSuite() {
        // Today is pinned inside March 2024, so that the rate rows dated 01/03/24 apply on
        // whatever day the tests run.
        setenv("VESTRA_TODAY", "20240315", 1);
        purchase_test::currencies_once();
        // The euro against the pound as the purchase ledger reads it: 1.25
        // with '*' in March 2024; the dollar with '/' 1.6.
        for (const auto& [key, op, value] :
             {std::tuple{"GBP24EURSP", "*", 1.25}, std::tuple{"GBP24USDSP", "/", 1.6}}) {
            currency_rec def{};
            // The key is exactly 10 characters, base currency, year, target currency and rate
            // type, copied over the leading fields without a terminator.
            std::memcpy(&def, key, 10);
            field_set(def.operator_, op);
            field_set(def.frequency, "S");
            def.decimals = 2;
            currency_test::write_row("t1", "cencur.m", &def, sizeof def);
            cerate_row rate{};
            // key + 5 skips "GBP24", so the text handed over begins with the target currency and
            // still has "SP" behind it.
            const std::string k = currency_test::rate_key({"GBP", key + 5, "SP", 24, "01/03/24", "", value});
            // The row starts with the 20-byte key; the rate itself is a separate field set after
            // it.
            std::memcpy(&rate, k.data(), 20);
            rate.rate = value;
            currency_test::write_row("t1", "cerate.m", &rate, sizeof rate);
        }
        // LOCALDEC and STVALDEC differ on purpose of the checks: 3 decimals point to the base
        // currency rule and 2 to the other. STQTYDEC "0" rounds stock quantities to whole units.
        for (const auto& [k, v] : {std::pair{"PLYEAR", "24"}, {"PLCURRTYPE", "SP"}, {"BASECURR", "GBP"},
                                    {"PLPERIOD", "03"}, {"LOCALDEC", "3"}, {"STVALDEC", "2"}, {"STQTYDEC", "0"}})
            set_key(k, v);
    }
};

// With '*' 6, 2 packs are 12 units and a pack costs 2.50 * 6 = 15. With '/' 4, 8 packs are 2 units
// and a pack costs 2.50 / 4 = 0.625; that third decimal survives because transaction costs are
// worked at 9 decimals.
TEST_F(LineCosts, PacksOrderStockUnitsByTheirFactor) {
    const pohead_row head = order("Q1", "", 1);
    struct {
        const char* op;
        double factor;
        double packs;
        double stock_units;
        double cost_per_pack;  // for 2.50 a stock unit
    } cases[] = {
        {"*", 6, 2, 12, 15},
        {"/", 4, 8, 2, 0.625},
        {"*", 0, 3, 3, 2.5},  // a factor of 0 counts as 1
        {"*", 1, 5, 5, 2.5},
    };
    for (const auto& c : cases) {
        podet_row l{};
        poord_line_init(l, head);
        // Operator and factor are set after poord_line_init, which would put them back to '*' and
        // 1.
        field_set(l.unit_operand, c.op);
        field_set(l.unit_code, "BOX6");
        l.unit_factor = c.factor;
        l.tran_order_qty = c.packs;
        l.tran_orig_orderq = c.packs;
        poord_line_quantities(l);
        EXPECT_DOUBLE_EQ(l.qty_ordered, c.stock_units) << c.op << c.factor;
        EXPECT_DOUBLE_EQ(l.orig_qty, c.stock_units);
        poord_cost_entered(l, head, 2.5);
        EXPECT_DOUBLE_EQ(l.tran_exp_fcost, c.cost_per_pack) << c.op << c.factor;
        EXPECT_DOUBLE_EQ(l.tran_exp_cost, c.cost_per_pack);
        EXPECT_DOUBLE_EQ(l.cost_price_u, c.cost_per_pack);
        // The pricing unit is taken from the line's unit and padded with blanks to 6 characters.
        EXPECT_EQ(std::string(field_text(l.pricing_unit)), "BOX6  ");
        // The base currency: both costs the same.
        EXPECT_DOUBLE_EQ(l.local_expect_cost, l.foreign_exp_cost);
        // A cost typed per pack gives the cost per stock unit back.
        poord_stock_cost_from_tran(l, head, c.cost_per_pack);
        // The way back undoes the factor: 15 / 6 and 0.625 * 4 both give 2.50.
        EXPECT_DOUBLE_EQ(l.foreign_exp_cost, 2.5);
    }
}

TEST_F(LineCosts, NewLineDefaults) {
    pohead_row head = order("Q2", "", 1);
    field_set(head.tran_code_1, "T1");
    podet_row l{};
    // The key goes in first, followed by leftovers from an earlier line. The key must outlive the
    // reset and the leftovers must not.
    std::memcpy(l.order_no, "Q2           7", 14);
    l.qty_ordered = 9;
    l.local_expect_cost = 4;
    field_set(l.product, "OLD");
    poord_line_init(l, head);
    EXPECT_EQ(std::string(l.order_no, 14), "Q2           7");
    EXPECT_EQ(std::string(field_text(l.product)), "");
    EXPECT_EQ(std::string(field_text(l.date_required)), "20/03/24");
    EXPECT_EQ(std::string(field_text(l.tran_code_1)), "T1");
    EXPECT_EQ(l.log_inv_by_qty[0], 'Y');
    EXPECT_EQ(l.new_rec_this_run[0], 'Y');
    EXPECT_EQ(l.unit_operand[0], '*');
    EXPECT_EQ(l.pricing_unit_op[0], '*');
    EXPECT_DOUBLE_EQ(l.unit_factor, 1);
    EXPECT_DOUBLE_EQ(l.pricing_unit_fact, 1);
    EXPECT_DOUBLE_EQ(l.cost_per_unit, 1);
    EXPECT_DOUBLE_EQ(l.qty_ordered, 0);
    EXPECT_DOUBLE_EQ(l.local_expect_cost, 0);
}

TEST_F(LineCosts, CostsInTheOrderCurrency) {
    const pohead_row head = order("Q3", "EUR", 0.8);
    podet_row l{};
    poord_line_init(l, head);
    // 8 in the order's currency at 0.8 is 8 / 0.8 = 10 in base.
    poord_cost_entered(l, head, 8);
    EXPECT_DOUBLE_EQ(l.foreign_exp_cost, 8);
    EXPECT_DOUBLE_EQ(l.local_expect_cost, 10);
    // A rate of 0 counts as 1.
    const pohead_row zero = order("Q4", "EUR", 0);
    // The same line is costed again, which shows that the earlier base cost of 10 is replaced and
    // not built upon.
    poord_cost_entered(l, zero, 8);
    EXPECT_DOUBLE_EQ(l.local_expect_cost, 8);
}

TEST_F(LineCosts, TheSuppliersCurrencyAndRate) {
    // The third and fifth cases both end with a blank code, rate 1 and 3 decimals; only the
    // result, and with it the field to go back to, tells a supplier without a currency from a
    // missing rate.
    struct {
        const char* currency;
        const char* was;
        bool amended;
        int result;
        const char* code;
        double rate;
        int decimals;
        bool changed;
    } cases[] = {
        {"EUR", "", false, 1, "EUR", 0.8, 2, false},   // '*' 1.25 is inverted
        {"USD", "EUR", true, 1, "USD", 1.6, 2, true},  // '/' keeps its rate
        {"", "EUR", true, 1, "", 1, 3, true},          // no currency: the base one, LOCALDEC
        {"EUR", "EUR", true, 1, "EUR", 0.8, 2, false},
        {"JPY", "", false, 0, "", 1, 3, false},        // no rate for today
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                // The header starts at rate 2, which no case expects, so a rate left untouched
                // would show up.
                pohead_row head = order("Q5", c.was, 2);
                po_currency_result out;
                EXPECT_EQ(poord_supplier_currency(head, c.currency, c.amended, out), c.result) << c.currency;
                EXPECT_EQ(std::string(rtrim(field_text(head.currency_code))), c.code);
                EXPECT_DOUBLE_EQ(head.exchange_rate, c.rate) << c.currency;
                EXPECT_EQ(out.decimals, c.decimals) << c.currency;
                EXPECT_EQ(out.changed, c.changed) << c.currency;
                EXPECT_EQ(out.field, c.result ? 0 : 3);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.currency;
        // The message has to appear in the failing case and in no other.
        EXPECT_EQ(r.transcript.find("rate_missing") != std::string::npos, c.result == 0) << r.transcript;
    }
}

TEST_F(LineCosts, AmendedOrderTakesItsLinesIntoTheNewCurrency) {
    // Three lines in euros at 0.8, the order now in dollars at 1.6; a line
    // of another order is left alone.
    for (int n = 1; n <= 3; ++n) put_row("po/podet.m", line_of("Q6", n, 10 * n, 0.8, n == 2 ? 6 : 1, ""));
    // Q7 follows Q6 in key order, so it is the row on which the walk through Q6 has to stop.
    put_row("po/podet.m", line_of("Q7", 1, 10, 0.8, 1, ""));
    const pohead_row head = order("Q6", "USD", 1.6);
    EXPECT_EQ(poord_lines_currency_change(head, 0.8), 3);
    for (int n = 1; n <= 3; ++n) {
        const podet_row l = read_line("Q6", n);
        const double factor = n == 2 ? 6 : 1;
        EXPECT_NEAR(l.foreign_exp_cost, 16 * n, 1e-9) << n;
        EXPECT_NEAR(l.tran_exp_fcost, 16 * n * factor, 1e-9) << n;
        EXPECT_NEAR(l.cost_price_u, l.tran_exp_fcost, 1e-9);
        EXPECT_NEAR(l.list_cost_stock_u, 16 * n, 1e-9);
        EXPECT_NEAR(l.list_cost_tran_u, 16 * n * factor, 1e-9);
        EXPECT_NEAR(l.list_cost_price_u, 16 * n * factor, 1e-9);
        // The base cost is the fixed point of the conversion and must come out unchanged.
        EXPECT_NEAR(l.local_expect_cost, 10 * n, 1e-9);
    }
    // Still 10 * 0.8, as it was written.
    EXPECT_NEAR(read_line("Q7", 1).foreign_exp_cost, 8, 1e-9);
    // Back into the base currency: equal costs on every line.
    const pohead_row base = order("Q6", "", 1);
    // The old rate is now 1.6, the one the rows were last converted to. Passing 0.8 here would
    // give wrong list costs, as these are taken back through it.
    EXPECT_EQ(poord_lines_currency_change(base, 1.6), 3);
    for (int n = 1; n <= 3; ++n) {
        const podet_row l = read_line("Q6", n);
        EXPECT_NEAR(l.foreign_exp_cost, l.local_expect_cost, 1e-9);
        EXPECT_NEAR(l.tran_exp_fcost, l.tran_exp_cost, 1e-9);
        EXPECT_NEAR(l.list_cost_stock_u, 10 * n, 1e-9);
    }
}

TEST_F(LineCosts, RequiredDateOfTheLines) {
    struct {
        char mode;
        int changed;
        const char* dates[3];
    } cases[] = {
        {'M', 2, {"01/04/24", "25/03/24", "01/04/24"}},
        {'G', 3, {"01/04/24", "01/04/24", "01/04/24"}},
    };
    for (const auto& c : cases) {
        // The rows are put back for each case, because the case before has already moved their
        // dates.
        put_row("po/podet.m", line_of("Q8", 1, 1, 1, 1, "20/03/24"));
        put_row("po/podet.m", line_of("Q8", 2, 1, 1, 1, "25/03/24"));
        put_row("po/podet.m", line_of("Q8", 3, 1, 1, 1, "20/03/24"));
        pohead_row head = order("Q8", "", 1);
        field_set(head.required_date, "01/04/24");
        // The old date is passed for 'G' as well, where it plays no part.
        EXPECT_EQ(poord_lines_required_date(head, "20/03/24", c.mode), c.changed) << c.mode;
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(std::string(field_text(read_line("Q8", n).date_required)), c.dates[n - 1]) << c.mode << n;
    }
}

TEST_F(LineCosts, AHeldLineLeavesEveryLineAsItWas) {
    for (int n = 1; n <= 2; ++n) put_row("po/podet.m", line_of("Q9", n, 10, 1, 1, "20/03/24"));
    with_row_locked("po/podet.m", "Q9           2", [] {
        const pohead_row head = order("Q9", "EUR", 0.8);
        EXPECT_EQ(poord_lines_currency_change(head, 1), -1);
        // The status of the lock must still be in errcode after the abort.
        EXPECT_EQ(errcode, LOCKED);
    });
    EXPECT_NEAR(read_line("Q9", 1).foreign_exp_cost, 10, 1e-9);
    EXPECT_NEAR(read_line("Q9", 2).foreign_exp_cost, 10, 1e-9);
}

TEST_F(LineCosts, FixedRateRecordOfTheOrder) {
    // The keys in the script at the end are used up in order: the first poord_rate_entry takes
    // 1.3000 and F9, the second takes F1. Adding or moving an entry means changing the script too.
    const child_result r = in_process(
        [] {
            pohead_row head = order("Q10", "EUR", 0.8);
            pohead_x ext{};
            ext.exrate1 = 1.25;
            field_set(ext.exop1, "*");
            EXPECT_NEAR(poord_rate_value(ext, head), 1.25, 1e-9);
            rate_record rate{};
            // A failed ASSERT leaves only the lambda, not the test around it.
            ASSERT_EQ(poord_rate_lookup(ext, head, rate), 1);
            EXPECT_EQ(std::string(field_text(rate.target)), "EUR");
            EXPECT_EQ(std::string(field_text(rate.source)), "GBP");
            // Entered and accepted: kept and fixed; left with F1: as it was.
            EXPECT_EQ(poord_rate_entry(ext, head), 1);
            EXPECT_NEAR(ext.exrate1, 1.3, 1e-9);
            EXPECT_EQ(ext.rate_source[0], '1');
            // The copy is taken after the accepted entry, so the comparison covers every byte of
            // the extension, the new rate of 1.3 included.
            pohead_x kept = ext;
            EXPECT_EQ(poord_rate_entry(ext, head), 0);
            EXPECT_EQ(std::memcmp(&kept, &ext, sizeof ext), 0);
        },
        "=1.3000\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(LineCosts, RateRecordsTakeThePlaceOfTheRates) {
    const child_result r = in_process([] {
        // With this key on, cost decimals come from the order's currency instead of STVALDEC.
        set_key("POCURECDEC", "YES");
        const pohead_row head = order("Q11", "EUR", 1.25);
        pohead_x ext{};
        ext.exrate1 = 1.25;
        field_set(ext.exop1, "*");
        rate_record rate{};
        ASSERT_EQ(poord_rate_lookup(ext, head, rate), 1);
        podet_row l{};
        poord_line_init(l, head);
        // The record takes 12.5 back to 12.5 / 1.25 = 10.
        poord_cost_entered(l, head, 12.5, &rate);
        EXPECT_DOUBLE_EQ(l.foreign_exp_cost, 12.5);
        EXPECT_DOUBLE_EQ(l.local_expect_cost, 10);

        // The rows are written at 0.8 although the header says 1.25, which makes 0.8 the old rate
        // to convert from.
        for (int n = 1; n <= 2; ++n) put_row("po/podet.m", line_of("Q11", n, 10 * n, 0.8, 1, ""));
        EXPECT_EQ(poord_lines_currency_change(head, 0.8, nullptr, &rate), 2);
        EXPECT_NEAR(read_line("Q11", 2).foreign_exp_cost, 25, 1e-9);
        EXPECT_NEAR(read_line("Q11", 2).list_cost_stock_u, 25, 1e-9);
        // From the record to a plain rate of 2.
        EXPECT_EQ(poord_lines_currency_change(order("Q11", "USD", 2), 0, &rate, nullptr), 2);
        EXPECT_NEAR(read_line("Q11", 1).foreign_exp_cost, 20, 1e-9);
        EXPECT_NEAR(read_line("Q11", 1).list_cost_tran_u, 20, 1e-9);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
