// Order VAT, the VAT of the order discount, rounded line VAT, the totals
// kept in the header and the transaction-code modes, on a temporary
// company.
#include "common/orders/order_values/order_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "common/orders/alt_currency/order_alt_currency.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "records/catalogue/catalogue.h"
#include "records/services/narrative_codes.h"
#include "tables/currencies.h"
#include "tables/extensions_ledgers.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/transaction_codes.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

using namespace common_test;

// Exercises the order value functions on the tables and system keys of a temporary company. Each
// test puts its rows and keys in place first, then runs the code under test inside a lambda, and
// expects status 0 from the returned result, with the transcript printed on failure. The rows and
// keys are shared by the tests, so a test clears the tables whose contents it depends on and many
// of them reset their keys or projects at the end. The small builders below return zeroed rows
// with a few fields filled; nothing reaches a table until a test writes it.
TempCompanyEnvironment* const company = temp_company();

ophead_row header(const char* number, const char* customer) {
    ophead_row h{};
    field_set(h.order_number, number);
    field_set(h.customer, customer);
    h.status[0] = '1';
    return h;
}

// The three codes differ by position, so a test can tell from a copied value both that it came
// from the customer and which of the three it was. The currency may be empty, which the totals
// tests treat like the base currency.
slcust_row customer(const char* account, const char* currency) {
    slcust_row c{};
    field_set(c.customer, account);
    field_set(c.currency, currency);
    field_set(c.tran_code1, "CUST1");
    field_set(c.tran_code2, "CUST2");
    field_set(c.tran_code3, "CUST3");
    return c;
}

// The amounts agree with each other: 20 percent of a net value of 100 is the VAT of 20. The two
// flag arguments are what the back order test varies; a blank in both gives an ordinary line.
opdet_row line(char type, char bundle_flag) {
    opdet_row l{};
    l.line_type[0] = type;
    l.bundle_link[0] = bundle_flag;
    l.ordered_qty = l.allocated_qty = 1;
    l.net_price = 100;
    l.net_value = 100;
    l.vat_rate = 20;
    l.vat_amount = 20;
    field_set(l.vat_code, "S");
    return l;
}

// ---------------------------------------------------------------- VAT

TEST(OrderValuesVat, OrderDiscountVatOnlyWhenTheDiscountIsNotSpread) {
    // Without this key the discount is taxed at rate 0, so the discount of -50 adds no VAT and the
    // gross can change through rounding alone.
    set_key("OPDISCVAT", nullptr);
    // In the rows with result 1 the net is 110.004 - 10.004 = 100, and the VAT rounded to 2
    // decimals is 10.00, which gives a gross of 110.00. The VAT handed back keeps its unrounded
    // 10.004. A missing key counts the same as NO.
    const struct {
        const char* split;
        int result;
        double gross, vat;
    } cases[] = {
        {"YES", 0, 110.004, 10.004},  // spread over the lines: nothing changes
        {"NO", 1, 110.0, 10.004},     // rate 0 without OPDISCVAT: gross rebuilt from the rounded VAT
        {nullptr, 1, 110.0, 10.004},
    };
    for (const auto& c : cases) {
        set_key("OPSPLITVAT", c.split);
        const child_result r = in_process([&c] {
            ophead_row h = header("A1", "C1");
            h.order_discount = -50;
            double gross = 110.004;
            double vat = 10.004;
            EXPECT_EQ(oi_line_vat(h, &gross, &vat, 2), c.result) << (c.split ? c.split : "missing");
            EXPECT_DOUBLE_EQ(gross, c.gross);
            EXPECT_DOUBLE_EQ(vat, c.vat);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    // The key would otherwise stay set for the tests that follow. A failed EXPECT does not leave
    // the test, so this line is reached even then.
    set_key("OPSPLITVAT", nullptr);
}

TEST(OrderValuesVat, TheDiscountIsTaxedAtTheRateOfTheCodeNamedByTheKey) {
    // The rate is found through two kinds of row: the code must be a valid narrative code of type
    // 005, and its rate stands in the VAT table under the same code. All three tables are emptied
    // so that S is the one code available.
    for (const char* t : {"ce/cenatype.m", "ce/cenacode.m", "ce/cevat.m"}) clear_table(t);
    narr_type_row nt{};
    field_set(nt.type, "005");
    nt.validate = 'v';
    field_set(nt.code_val, "S10");
    field_set(nt.desc_val, "S60");
    put_row("ce/cenatype.m", nt);
    narr_code_row code{};
    std::memcpy(code.type, "005", 3);
    field_pad(code.code, sizeof code.code, "S");
    field_set(code.description, "Standard");
    put_row("ce/cenacode.m", code);
    cevat_row vat{};
    field_set(vat.vat_code, "S");
    vat.rate = 17.5;
    put_row("ce/cevat.m", vat);
    set_key("OPSPLITVAT", nullptr);
    const struct {
        const char* key;
        double rate, vat, gross;
    } cases[] = {
        {"S", 17.5, -17.5, 982.5},  // the discount of 100 takes 17.50 off the VAT and the gross
        {"ZZ", 0, 0, 1000},          // not a valid code, none found before in the run
        {"  ", 0, 0, 1000},
        {nullptr, 0, 0, 1000},
    };
    // S comes first, so a rate remembered from it would spoil the rows after it, which expect 0.
    // That is why each case runs through in_child here, where the other tests use in_process.
    for (const auto& c : cases) {
        set_key("OPDISCVAT", c.key);
        const child_result r = in_child([&c] {
            ophead_row h = header("A1", "C1");
            // The discount is held as a negative amount, so its VAT is negative too: -100 x 17.5 /
            // 100 = -17.5, added to a VAT of 0.
            h.order_discount = -100;
            EXPECT_DOUBLE_EQ(oi_discount_vat_rate(h.customer_code), c.rate);
            double gross = 1000;
            double vat = 0;
            // The result is 1 even where the rate is 0 and no amount changes. It tells that the
            // discount was handled here and not spread over the lines, not that the totals moved.
            EXPECT_EQ(oi_line_vat(h, &gross, &vat, 2), 1);
            EXPECT_DOUBLE_EQ(vat, c.vat);
            EXPECT_DOUBLE_EQ(gross, c.gross);
        });
        EXPECT_EQ(r.status, 0) << (c.key ? c.key : "missing") << r.transcript;
    }
    set_key("OPDISCVAT", nullptr);
}

TEST(OrderValuesVat, BackOrderLinesAddToNoTotal) {
    const child_result r = in_process([] {
        ophead_row h = header("A1", "C1");
        oi_vat_totals t;
        // An ordinary line goes in first, which gives the totals values other than zero to compare
        // against.
        opdet_row normal = line(' ', ' ');
        oi_settlement_vat(h, normal, 100, t, 2, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(h.status[0], '1');  // the status is put back
        EXPECT_DOUBLE_EQ(t.net, 100);
        // The VAT is required to be positive without a fixed figure; the next check then ties the
        // gross to whatever VAT was worked out.
        EXPECT_GT(t.vat, 0);
        EXPECT_DOUBLE_EQ(t.gross, t.net + t.vat + t.second_vat);
        // The copy is taken after the ordinary line, so a back order line that reset the totals
        // would be noticed as well as one that added to them.
        const oi_vat_totals before = t;
        // Each pair sets one mark and leaves the other blank, which shows that either the line
        // type or the bundle flag is enough by itself to keep the line out of the totals.
        for (const auto& [type, flag] : {std::pair{'b', ' '}, std::pair{' ', 'B'}}) {
            opdet_row bundle = line(type, flag);
            oi_settlement_vat(h, bundle, 100, t, 2, nullptr, nullptr, nullptr, 0);
            EXPECT_DOUBLE_EQ(t.net, before.net) << type << flag;
            EXPECT_DOUBLE_EQ(t.gross, before.gross) << type << flag;
            EXPECT_DOUBLE_EQ(t.vat, before.vat) << type << flag;
            EXPECT_DOUBLE_EQ(t.second_vat, before.second_vat) << type << flag;
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(OrderValuesVat, LocalOrderWithVatRoundingKeepsTheStoredVat) {
    // The rounding path needs this project and the two VAT keys below as well as the table rows,
    // so all of them are set before the cases and taken back at the end.
    set_projects({"DA0370"});
    clear_table("ce/cerrule.m");
    cerrule_row rule{};
    field_set(rule.rule, "UP");
    field_set(rule.description, "Up to 5p");
    field_set(rule.method, "0");
    rule.smallest_unit = 0.05;
    put_row("ce/cerrule.m", rule);
    cevat_row vat{};
    field_set(vat.vat_code, "S1");
    vat.rate = 20;
    put_row("ce/cevat.m", vat);
    // This row links the two others: the VAT code S1 of the line leads to the rounding rule UP,
    // whose smallest unit is 0.05.
    cevatg_row g{};
    field_set(g.base_key, "S1");
    field_set(g.round_rule, "UP");
    put_row("ce/cevatg.m", g);
    set_key("OPVATCODE", "S1");
    set_key("CEVATROUND", "TRANSACTION");
    // Under the rule 12.31 / 0.05 = 246.2 goes up to 247 units, and 247 x 0.05 = 12.35. With the
    // key set to YES the 12.31 of the line comes back unchanged.
    const struct {
        const char* vat_round;
        double vat;
    } cases[] = {{nullptr, 12.35}, {"YES", 12.31}};  // the code's rule, or the stored VAT
    for (const auto& c : cases) {
        set_key("OPVATROUND", c.vat_round);
        const child_result r = in_process([&c] {
            order_decimal_formats f{};
            // Equal decimals for local and order currency go with the local order that the test is
            // about.
            f.local_dp = f.currency_dp = 2;
            opdet_row l = line(' ', ' ');
            field_set(l.vat_code, "S1");
            // The amount deliberately disagrees with 20 percent of 100, so a VAT worked out again
            // from the net value would show up as 20 and not as 12.31 or 12.35.
            l.vat_amount = 12.31;
            // A multiple of 0.05 has no exact binary form, so the result is compared within a
            // small tolerance.
            EXPECT_NEAR(oi_line_vat_rounded(l, f), c.vat, 1e-9);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    set_projects({});
    for (const char* k : {"OPVATROUND", "CEVATROUND", "OPVATCODE"}) set_key(k, nullptr);
}

// ---------------------------------------------------------------- totals in the header

TEST(OrderValuesTotals, BaseCurrencyCustomersGetBaseTotalsEqualToTheTotals) {
    clear_table("op/ophead.m");
    clear_table("sl/slcust.m");
    set_key("BASECURR", "GBP");
    put_row("sl/slcust.m", customer("LOCAL", ""));
    put_row("sl/slcust.m", customer("BASE", "GBP"));
    put_row("sl/slcust.m", customer("FOREIGN", "NOR"));  // no rate on file
    // An empty customer currency and one equal to BASECURR both make the base totals copies of the
    // order totals. The foreign customer has no rate to convert with, so its base totals are
    // expected to be 0.
    const struct {
        const char* order;
        const char* account;
        bool base_equal;
    } cases[] = {{"L1", "LOCAL", true}, {"B1", "BASE", true}, {"F1", "FOREIGN", false}};
    for (const auto& c : cases) {
        ophead_row h = header(c.order, c.account);
        h.order_discount = -30;
        h.base_net_total = 77;  // stale values are cleared
        put_row("op/ophead.m", h);
    }
    const child_result r = in_process([&cases] {
        // The checks below show which places matter here: place 0 is the total of the lines, place
        // 3 the net and place 4 the gross. The figures agree: 1000 - 30 = 970, and 970 x 1.2 =
        // 1164.
        const double totals[11] = {1000, 0, 0, 970, 1164, 0, 0, 0, 0, 0, 0};
        for (const auto& c : cases) {
            ASSERT_EQ(oi_store_order_totals(c.order, totals), 1) << c.order;
            // The header is read back from the table into fresh rows, so the checks see what was
            // stored and not what a caller had in memory.
            ophead_row h{};
            ophead_x x{};
            ASSERT_TRUE(ophead_read(-1, c.order, 0, h, x));
            EXPECT_DOUBLE_EQ(h.lines_total, 1000) << c.order;
            EXPECT_DOUBLE_EQ(h.net_total, 970) << c.order;
            EXPECT_DOUBLE_EQ(h.gross_total, 1164) << c.order;
            EXPECT_DOUBLE_EQ(h.base_lines_total, c.base_equal ? 1000 : 0) << c.order;
            EXPECT_DOUBLE_EQ(h.base_net_total, c.base_equal ? 970 : 0) << c.order;
            EXPECT_DOUBLE_EQ(h.base_gross_total, c.base_equal ? 1164 : 0) << c.order;
            // The discount is not among the totals passed in; the -30 comes from the header row
            // itself.
            EXPECT_DOUBLE_EQ(h.base_order_discount, c.base_equal ? -30 : 0) << c.order;
        }
        // An order number without a header gives result 0 and no failure of the run.
        EXPECT_EQ(oi_store_order_totals("NOSUCH", totals), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(OrderValuesTotals, AHeaderHeldByAnotherUserIsNotWaitedFor) {
    clear_table("op/ophead.m");
    put_row("op/ophead.m", header("H1", "LOCAL"));
    // The key is written out with its trailing blanks, as the order number is padded in the index.
    // The row stays locked while the lambda runs, so the store has to give up and return 0.
    with_row_locked("op/ophead.m", "H1        ", [] {
        const child_result r = in_process([] {
            const double totals[11] = {5, 0, 0, 5, 6, 0, 0, 0, 0, 0, 0};
            EXPECT_EQ(oi_store_order_totals("H1", totals), 0);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    });
    // Read after the lock is gone: the net total is still the 0 the header was created with, so
    // the refused store left nothing behind.
    const child_result r = in_process([] {
        ophead_row h{};
        ophead_x x{};
        ASSERT_TRUE(ophead_read(-1, "H1", 0, h, x));
        EXPECT_DOUBLE_EQ(h.net_total, 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The caller that holds the header (order entry, from its number screen)
// still holds it once the totals are stored: another user who asks for it
// is refused.
TEST(OrderValuesTotals, TheCallersHoldOnTheHeaderOutlastsTheStore) {
    clear_table("op/ophead.m");
    clear_table("sl/slcust.m");
    put_row("sl/slcust.m", customer("LOCAL", ""));
    put_row("op/ophead.m", header("H2", "LOCAL"));
    with_child_holding(
        "t1",
        [] {
            ophead_row h{};
            ophead_x x{};
            // The third argument 1 asks for a hold on the row, where 0 elsewhere is a plain read.
            // The store that follows must accept a header already held by its own caller and
            // return 1.
            if (!ophead_read(-1, "H2", 1, h, x)) return false;
            const double totals[11] = {5, 0, 0, 5, 6, 0, 0, 0, 0, 0, 0};
            return oi_store_order_totals("H2", totals) == 1;
        },
        [] {
            ophead_row h{};
            ophead_x x{};
            EXPECT_FALSE(ophead_read(-1, "H2", 1, h, x));
            // The error code separates a refusal caused by the lock from a header that is missing,
            // since the read fails in both cases.
            EXPECT_EQ(errcode, LOCKED);
            dbi_unlock(FileOpen(OPHEAD_FILE, 1), 0);
            // A plain read gets through in spite of the hold, and the 5 proves that the totals
            // were written and not just that the lock was kept.
            ASSERT_TRUE(ophead_read(-1, "H2", 0, h, x));
            EXPECT_DOUBLE_EQ(h.net_total, 5);
        },
        "hold the header and store its totals");
}

// ---------------------------------------------------------------- formats

TEST(OrderValuesFormats, TheBlockFollowsTheKeysAndTheCustomerCurrency) {
    clear_table("sl/slcust.m");
    put_row("sl/slcust.m", customer("LOCAL", ""));
    // Each key gets a different number of decimals, so a format that took its decimals from the
    // wrong key would show: 2 for the currency, 3 for quantities and 4 for values.
    set_key("LOCALDEC", "2");
    set_key("STQTYDEC", "3");
    set_key("STVALDEC", "4");
    set_key("OPCURECDEC", "YES");
    const child_result r = in_process([] {
        order_decimal_formats f{};
        // This test writes no header for A1; the customer on file is enough for result 1. The
        // unknown customer at the end gives 0.
        EXPECT_EQ(oi_decimal_formats(header("A1", "LOCAL"), f), 1);
        EXPECT_EQ(f.currency_dp, 2);
        EXPECT_STREQ(f.qty_format[0], "%20.3f");
        EXPECT_STREQ(f.qty_picture[2], "N20.3");
        EXPECT_STREQ(f.value_format, "%20.4f");
        EXPECT_STREQ(f.currency_picture, "N20.2");
        EXPECT_EQ(f.currency_values, -1);
        // With OPCURECDEC on, values follow the 2 decimals of the currency. Once the flag is
        // cleared by hand below, they fall back to the 4 of STVALDEC.
        EXPECT_EQ(oi_value_decimals(f), 2);
        f.currency_values = 0;
        EXPECT_EQ(oi_value_decimals(f), 4);
        EXPECT_EQ(oi_decimal_formats(header("A1", "NOBODY"), f), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const char* k : {"LOCALDEC", "STQTYDEC", "STVALDEC", "OPCURECDEC"}) set_key(k, nullptr);
}

TEST(OrderValuesFormats, WithoutTheProjectTheDiscountColumnShowsTheSpecialPriceAbbreviation) {
    set_projects({});
    const child_result r = in_process([] {
        char out[21] = {};
        // A price of 80 against a list price of 100 would be 20 percent, but without the project
        // no percentage is worked out and the column gets the text.
        EXPECT_DOUBLE_EQ(oi_discount_pct(out, 100, 80, 1), 0);
        EXPECT_STREQ(out, "SPE");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    set_projects({"DA0450"});
    const child_result with = in_process([] {
        char out[21] = {};
        // (120 - 90) / 120 = 0.25, returned as 25 and written with two decimals and a percent
        // sign.
        EXPECT_DOUBLE_EQ(oi_discount_pct(out, 120, 90, 1), 25);
        EXPECT_STREQ(out, "25.00%");
        // The buffer still holds 25.00% from the call before, so this also checks that the text is
        // replaced. A list price of 0 cannot be divided by.
        EXPECT_DOUBLE_EQ(oi_discount_pct(out, 0, 90, 0), 0);  // no list price: no percent
        EXPECT_STREQ(out, "SPE");
    });
    EXPECT_EQ(with.status, 0) << with.transcript;
    set_projects({});
}

TEST(OrderValuesFormats, BuildingTheBlockStoresTheOrderTotalsOfTheLines) {
    for (const char* t : {"op/ophead.m", "op/opdet.m", "sl/slcust.m"}) clear_table(t);
    set_key("BASECURR", "GBP");
    put_row("sl/slcust.m", customer("LOCAL", ""));
    put_row("op/ophead.m", header("S1", "LOCAL"));
    const child_result r = in_process([] {
        opdet_row l{};
        opdet_x x{};
        // The calls report success differently: a new line gives 0, while the write below gives 1.
        ASSERT_EQ(opdet_new_line(l, x, "S1", 1, "EA"), 0);
        field_set(l.line_type, "P");
        // Four at a price of 25 make the net value of 100 that the order total must reach. The
        // selling unit carries the same figures, so it makes no difference which set is used.
        l.ordered_qty = l.sell_ordered_qty = 4;
        l.net_price = l.sell_net_price = l.list_price = l.sell_list_price = 25;
        l.net_value = 100;
        ASSERT_EQ(opdet_write(-1, l, x), 1);
        ophead_row h{};
        ophead_x hx{};
        ASSERT_TRUE(ophead_read(-1, "S1", 0, h, hx));
        order_decimal_formats f{};
        EXPECT_EQ(oi_decimal_formats(h, f), 1);
        // Read again because the expectation concerns the stored row, which the formats call
        // updates as a side effect.
        ASSERT_TRUE(ophead_read(-1, "S1", 0, h, hx));
        EXPECT_DOUBLE_EQ(h.net_total, 100);
        EXPECT_DOUBLE_EQ(h.base_net_total, 100);
        // This test fixes no VAT rate, so the gross is given a lower limit in place of an exact
        // figure.
        EXPECT_GE(h.gross_total, 100);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// ---------------------------------------------------------------- VAT detail texts

TEST(OrderValuesVatDetails, TheTextsOfTheLineTaxDisplayWithAndWithoutLegalPapers) {
    set_projects({});
    const child_result r = in_process([] {
        // The third text expected below is the sum of three line amounts: 100 net, 20 VAT and 1.50
        // second VAT make 121.50.
        opdet_row l = line('P', ' ');
        field_set(l.vat_inclusive, "N");
        l.second_vat_amount = 1.5;
        l.second_vat_rate = 7.5;
        ophead_row h = header("V1", "LOCAL");
        order_decimal_formats f{};
        // These two rows exist in memory alone and are handed over by pointer; a null pointer
        // stands for an order without legal papers. The rates are shown with six decimals, so
        // 33.3333334 becomes 33.333333, and the value 12.345 is shown as 12.35.
        opheadl_row legal_header{};
        legal_header.icms_rate = 18;
        legal_header.icms_disc_rate = 33.3333334;
        opdetl_row legal_line{};
        legal_line.icms_value = 12.345;
        legal_line.icms_discount = 4;
        const struct {
            const char* name;
            bool legal;
            const char* texts[10];
        } cases[] = {
            {"without legal papers", false, {"N", "20.00", "121.50", "20.000", "1.50", "7.500", "", "", "", ""}},
            {"with legal papers",
             true,
             {"N", "20.00", "121.50", "20.000", "1.50", "7.500", "18.000000", "33.333333", "12.35", "4.00"}},
        };
        for (const auto& c : cases) {
            char texts[15][21];
            // Filled with a visible character so that a text the function fails to write cannot
            // pass for an empty one.
            std::memset(texts, 'x', sizeof texts);
            oi_vat_detail_values(texts, l, 0, 2, h, f, 0, c.legal ? &legal_line : nullptr,
                                 c.legal ? &legal_header : nullptr, nullptr);
            // The first ten texts are trimmed because they may carry padding. The five after them
            // are compared as they are and must be truly empty, without blanks.
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(std::string(trim(texts[i])), c.texts[i]) << c.name << ", text " << i + 1;
            for (int i = 10; i < 15; ++i) EXPECT_STREQ(texts[i], "") << c.name << ", text " << i + 1;
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// ---------------------------------------------------------------- transaction codes

TEST(OrderValuesTranCodes, ModeStringFromTheThreeKeys) {
    // A missing or empty key gives M, and otherwise the first character counts, so NONE gives N. A
    // character that is no mode letter, such as X or b, becomes C. The fourth place is N when all
    // three modes are M and Y in every other row.
    const struct {
        const char *a, *b, *c;
        const char* modes;
    } cases[] = {
        {nullptr, nullptr, nullptr, "MMMN"}, {"X", "H", "D", "CHDY"}, {"", "I", "NONE", "MINY"},
        {"b", "B", "M", "CBMY"},  // lower case is not a mode letter
    };
    for (const auto& c : cases) {
        set_key("OPTRANCOA", c.a);
        set_key("OPTRANCOB", c.b);
        set_key("OPTRANCOC", c.c);
        const child_result r = in_process([&c] {
            char modes[5] = {};
            oi_tran_code_keys(modes);
            EXPECT_STREQ(modes, c.modes);
        });
        EXPECT_EQ(r.status, 0) << c.modes << r.transcript;
    }
    for (const char* k : {"OPTRANCOA", "OPTRANCOB", "OPTRANCOC"}) set_key(k, nullptr);

    // Covers each of the seven mode letters at header level (0) and line level (1); -1 means that
    // the code is asked there.
    const struct {
        char mode;
        int header, line;
    } levels[] = {{'B', -1, -1}, {'C', -1, -1}, {'M', -1, -1}, {'D', 0, -1},
                  {'H', -1, 0},  {'I', 0, 0},   {'N', 0, 0}};
    for (const auto& l : levels) {
        EXPECT_EQ(oi_tran_code_applies(0, l.mode), l.header) << l.mode;
        EXPECT_EQ(oi_tran_code_applies(1, l.mode), l.line) << l.mode;
    }
}

TEST(OrderValuesTranCodes, HeaderCodesFromTheCustomerLineCodesByMode) {
    const child_result r = in_process([] {
        ophead_row h = header("A1", "C1");
        const slcust_row c = customer("C1", "");
        // A null line asks for the header's own defaults. The form name is empty, which is
        // harmless because none of the modes used in this test takes its default from a form.
        oi_default_tran_codes(h, nullptr, c, "", "MMMN");
        EXPECT_EQ(field_text(h.tran_code1), "CUST1");
        EXPECT_EQ(field_text(h.tran_code3), "CUST3");
        // The header now gets codes of its own, so that the line defaults below show whether they
        // came from the header or from the customer.
        field_set(h.tran_code1, "HEAD1");
        field_set(h.tran_code2, "HEAD2");
        field_set(h.tran_code3, "HEAD3");
        const struct {
            const char* modes;
            const char *code1, *code2, *code3;
        } cases[] = {{"MMMN", "HEAD1", "HEAD2", "HEAD3"},
                     {"BDCY", "CUST1", "CUST2", "HEAD3"},
                     {"IMBY", "HEAD1", "HEAD2", "CUST3"}};
        for (const auto& k : cases) {
            opdet_row l = line(' ', ' ');
            oi_default_tran_codes(h, &l, c, "", k.modes);
            EXPECT_EQ(field_text(l.tran_code1), k.code1) << k.modes;
            EXPECT_EQ(field_text(l.tran_code2), k.code2) << k.modes;
            EXPECT_EQ(field_text(l.tran_code3), k.code3) << k.modes;
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(OrderValuesTranCodes, CodeOneIsANarrativeCodeUnlessTheTableSwitchIsOn) {
    for (const char* t : {"ce/cenatype.m", "ce/cenacode.m", "op/bsexhib.m"}) clear_table(t);
    // NARR is a valid code of all three narrative types, while TABLE exists in the
    // transaction-code table alone. Each code is therefore accepted by one check for code 1 and
    // refused by the other.
    for (const char* type : {"011", "012", "013"}) {
        narr_type_row nt{};
        field_set(nt.type, type);
        nt.validate = 'v';
        field_set(nt.code_val, "S10");
        field_set(nt.desc_val, "S60");
        put_row("ce/cenatype.m", nt);
        narr_code_row code{};
        std::memcpy(code.type, type, 3);
        field_pad(code.code, sizeof code.code, "NARR");
        field_set(code.description, "Narrative");
        put_row("ce/cenacode.m", code);
    }
    bsexhib_row open{};
    field_set(open.code, "TABLE");
    field_set(open.type, "EXP");
    put_row("op/bsexhib.m", open);
    const struct {
        const char* code1;
        int table_switch;
        int result, failing;
        const char* popup;
    } cases[] = {
        {"NARR", 0, -1, 0, nullptr},
        {"TABLE", 0, 0, 11, "POPUP miss_nacode"},
        {"TABLE", -1, -1, 0, nullptr},
        {"NARR", -1, 0, 11, "POPUP tranco1_invalid"},
    };
    // Codes 2 and 3 are valid in each case, so a failure can come from code 1 alone and must
    // report its field, 11.
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                ophead_row h = header("A1", "C1");
                opdet_row l = line(' ', ' ');
                field_set(l.tran_code1, c.code1);
                field_set(l.tran_code2, "NARR");
                field_set(l.tran_code3, "NARR");
                const int fields[3] = {11, 12, 13};
                int failing = 0;
                // The header's codes are empty; since a line is passed, the codes of the line are
                // the ones checked. The field number stays at its initial 0 when the check
                // succeeds.
                const int result = oi_check_tran_code(&h, &l, fields, &failing, c.table_switch, "MMMN");
                EXPECT_EQ(result, c.result);
                EXPECT_EQ(failing, c.failing);
            },
            "ENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << c.code1 << r.transcript;
        if (c.popup) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.code1 << r.transcript;
        }
    }
}

TEST(OrderValuesTranCodes, ThePromptBrowsesTheCodeOfTheCurrentField) {
    for (const char* t : {"ce/cenatype.m", "ce/cenacode.m", "op/bsexhib.m"}) clear_table(t);
    narr_type_row nt{};
    field_set(nt.type, "012");
    nt.validate = 'v';
    field_set(nt.code_val, "S10");
    field_set(nt.desc_val, "S60");
    put_row("ce/cenatype.m", nt);
    narr_code_row code{};
    std::memcpy(code.type, "012", 3);
    field_pad(code.code, sizeof code.code, "SECOND");
    field_set(code.description, "Second code");
    put_row("ce/cenacode.m", code);
    bsexhib_row open{};
    field_set(open.code, "TABLE");
    field_set(open.description, "Table code");
    field_set(open.type, "EXP");
    put_row("op/bsexhib.m", open);
    // The script holds one F9 for each of the two lists that open. The third prompt returns before
    // it shows a list and so needs no key.
    const child_result r = in_process(
        [] {
            ophead_row h = header("A1", "C1");
            // Code 1 from the transaction-code table, code 2 among the
            // narrative codes of its type; code 3 in mode 'N' is not asked.
            EXPECT_EQ(oi_tran_code_prompt(&h, nullptr, 21, 22, 21, -1, "MMNY"), -1);
            EXPECT_EQ(field_text(h.tran_code1), "TABLE");
            EXPECT_EQ(oi_tran_code_prompt(&h, nullptr, 21, 22, 22, -1, "MMNY"), -1);
            EXPECT_EQ(field_text(h.tran_code2), "SECOND");
            // Field 23 matches neither of the two field numbers passed in, so it is taken as code
            // 3, whose mode N makes the prompt return 0.
            EXPECT_EQ(oi_tran_code_prompt(&h, nullptr, 21, 22, 23, -1, "MMNY"), 0);
        },
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The descriptions are never copied to the header, so finding them in the transcript shows
    // that the right list was on the screen.
    EXPECT_NE(r.transcript.find("Table code"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Second code"), std::string::npos) << r.transcript;
}

}  // namespace
