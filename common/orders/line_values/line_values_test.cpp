/*
 * Checks the line-value functions with expected amounts worked out by hand, over a few rows and
 * system keys that the tests put into a temporary company. The base fixture refills the shared
 * tables before every test, and a derived fixture adds the keys and the state row that legal-paper
 * lines need. Calculations that depend on a key or a project run inside in_process after the
 * setting is made, and a loop that varies a key starts a new block for each case; the block must
 * end with status 0. The row builders return zeroed rows, so a test sets just the fields its case
 * turns on. SetUp does not reset LEGALPAPER, so whatever sets that key must also clear it.
 */
#include "common/orders/line_values/line_values.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/tax/excise/excise.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/excise.h"
#include "tables/order_nominal.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// The initialiser runs while the program starts, before gtest runs the first test, so
// temp_company() has been called by the time a fixture touches a table or a key.
TempCompanyEnvironment* const company = temp_company();

cevat_row vat_code(const char* code, double rate) {
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = rate;
    return r;
}

// A blank currency makes a customer of the base currency; the rounding test relies on this for
// HOME.
slcust_row customer(const char* code, const char* currency) {
    slcust_row r{};
    field_set(r.customer, code);
    field_set(r.currency, currency);
    return r;
}

// Ties an order number to its customer, which is how round_min_unit gets from an order (file 44)
// to the customer's currency.
ophead_row header(const char* order, const char* account) {
    ophead_row r{};
    field_set(r.order_number, order);
    field_set(r.customer, account);
    return r;
}

opdet_row line(const char* order, int number, char type, double net_value = 0) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    r.net_value = net_value;
    return r;
}

// Common starting state of the tests: three VAT codes, a base-currency and a foreign customer, and
// one order for each of them.
class LineValues : public ::testing::Test {
protected:
    // The default VAT code is T at 20, not S at 17.5, so a fall back to the default shows in the
    // result. Clearing CEMINUNIT and the projects undoes what an earlier test may have set; a test
    // that needs them sets them after this has run.
    void SetUp() override {
        for (const char* t : {"ce/cevat.m", "sl/slcust.m", "op/ophead.m", "op/opdet.m", "sl/slitem.m"}) clear_table(t);
        put_row("ce/cevat.m", vat_code("S", 17.5));
        put_row("ce/cevat.m", vat_code("T", 20));
        put_row("ce/cevat.m", vat_code("EC", 15));
        put_row("sl/slcust.m", customer("HOME", ""));
        put_row("sl/slcust.m", customer("ABROAD", "USD"));
        put_row("op/ophead.m", header("A100", "HOME"));
        put_row("op/ophead.m", header("A200", "ABROAD"));
        set_key("CEMINUNIT", nullptr);
        set_key("OPVATCODE", "T");
        set_projects({});
    }
};

TEST_F(LineValues, SmallestCurrencyUnitForBaseCurrencyCustomers) {
    set_key("CEMINUNIT", "0.05");
    EXPECT_EQ(in_process([] {
                  struct unit_case {
                      double amount;
                      int file;
                      const char* key;
                      double expect;
                  };
                  // The order of the cases matters. NONE is on no file and so repeats the decision
                  // made for A200, whose customer trades in USD; placed after A100 it would come
                  // out as 12.35 instead.
                  const unit_case cases[] = {
                      {12.37, 18, "HOME", 12.35},  {12.38, 18, "HOME", 12.40}, {-12.38, 18, "HOME", -12.40},
                      {12.375, 18, "HOME", 12.40}, {12.37, 18, "ABROAD", 12.37}, {12.37, 44, "A100", 12.35},
                      {12.37, 44, "A200", 12.37},  {12.37, 44, "NONE", 12.37},   // the last decision stands
                      {12.37, 99, "HOME", 12.37},
                  };
                  // All cases share one block because the decision kept by round_min_unit has to
                  // carry over from one call to the next.
                  for (const unit_case& c : cases)
                      EXPECT_DOUBLE_EQ(round_min_unit(c.amount, c.file, c.key), c.expect) << c.amount << " " << c.key;
              }).status,
              0);
    set_key("CEMINUNIT", nullptr);  // no unit: every amount unchanged
    EXPECT_EQ(in_process([] { EXPECT_DOUBLE_EQ(round_min_unit(12.37, 18, "HOME"), 12.37); }).status, 0);
}

// Both VAT rates apply to the same net value, the second not on top of the first. An inclusive 135
// at 20 and 15 percent is therefore split as 135 / 1.35 = 100 net, 20 and 15; an exclusive 100
// gives the same three amounts.
TEST_F(LineValues, VatOfInclusiveAndExclusiveLines) {
    EXPECT_EQ(in_process([] {
                  struct vat_case {
                      const char* what;
                      char inclusive;
                      const char* code;
                      const char* second;
                      double value;
                      double vat, second_vat, net;
                  };
                  const vat_case cases[] = {
                      {"inclusive at 17.5 %", 'Y', "S", "", 117.50, 17.50, 0, 100},
                      {"exclusive at 17.5 %", 'N', "S", "", 100, 17.50, 0, 100},
                      {"inclusive with a second code", 'Y', "T", "EC", 135, 20, 15, 100},
                      {"exclusive with a second code", 'N', "T", "EC", 100, 20, 15, 100},
                      {"unknown code: the default code's rate", 'N', "Q", "", 100, 20, 0, 100},
                  };
                  // Each case goes through line_vat_calc first, which stores the split in the
                  // line; line_vat_amount must then return the sum of the two VAT amounts for the
                  // same value, 35 in the cases with a second code.
                  for (const vat_case& c : cases) {
                      opdet_row l = line("A100", 1, 'P');
                      l.vat_inclusive[0] = c.inclusive;
                      field_set(l.vat_code, c.code);
                      field_set(l.second_vat_code, c.second);
                      line_vat_calc(c.value, &l, 2, nullptr, nullptr, nullptr);
                      EXPECT_DOUBLE_EQ(l.vat_amount, c.vat) << c.what;
                      EXPECT_DOUBLE_EQ(l.second_vat_amount, c.second_vat) << c.what;
                      EXPECT_DOUBLE_EQ(l.net_value, c.net) << c.what;
                      // The line's total VAT for the same value agrees.
                      EXPECT_DOUBLE_EQ(line_vat_amount(c.value, &l, 2, nullptr), c.vat + c.second_vat) << c.what;
                      // Rates kept over several amounts of the line give each
                      // amount its own VAT, as looking them up each time does.
                      line_vat_rates rates;
                      // The first share finds rates empty and causes the lookup; 0.5 and 2.0 then
                      // use the kept rates. For the inclusive 135 the shares are 135, 67.5 and
                      // 270, each with its own VAT, so it is the rates that are kept and not an
                      // amount.
                      for (const double share : {1.0, 0.5, 2.0}) {
                          // Each function gets its own copy of the line, because with a second VAT
                          // code the call writes the net value. On a shared line the second call
                          // would overwrite the first one's result and the comparison of the net
                          // values would prove nothing.
                          opdet_row looked = l, kept = l;
                          EXPECT_DOUBLE_EQ(line_vat_amount_kept(c.value * share, &kept, 2, nullptr, rates),
                                           line_vat_amount(c.value * share, &looked, 2, nullptr))
                              << c.what << " " << share;
                          EXPECT_DOUBLE_EQ(kept.net_value, looked.net_value) << c.what << " " << share;
                          EXPECT_TRUE(rates.known);
                      }
                  }
                  // Kept rates are those of the line they were looked up for.
                  opdet_row other = line("A100", 1, 'P');
                  other.vat_inclusive[0] = 'N';
                  field_set(other.vat_code, "S");
                  // Marked as known with a rate of 10, although the line's code S is on file at
                  // 17.5. The result of 10 on a value of 100 shows that known rates are used
                  // without a new lookup, so a caller must start with a fresh line_vat_rates for
                  // every line.
                  line_vat_rates kept{true, 10, 0};
                  EXPECT_DOUBLE_EQ(line_vat_amount_kept(100, &other, 2, nullptr, kept), 10);
                  // Three characters of code and the terminating null, the size
                  // vat_rate_or_default expects.
                  char code[4];
                  // A blank code takes the default's rate of 20, yet code_out receives the blank
                  // code that was passed and not the "T" whose rate was used.
                  EXPECT_DOUBLE_EQ(vat_rate_or_default(code, ""), 20);
                  EXPECT_STREQ(code, "");
                  EXPECT_DOUBLE_EQ(vat_rate_or_default(code, "S"), 17.5);
                  EXPECT_STREQ(code, "S");
              }).status,
              0);
}

// Under Indian legal paper an excise charged on top of the value is taxed
// with it; an included or exempt excise, or an exempt or unknown code, is
// not.
TEST_F(LineValues, IndianExciseOnTopIsTaxedWithTheValue) {
    // The fixture does not clear this table, so the test does it itself before adding its two
    // codes.
    clear_table("ce/ceexcod.m");
    // The rate is 10 for both codes put on file below; they differ in the exempt flag alone, so a
    // different VAT comes from that flag.
    auto code = [](const char* c, double rate, const char* exempt) {
        ceexcod_row r{};
        field_set(r.excise_code, c);
        field_set(r.exempt, exempt);
        r.rate = rate;
        return r;
    };
    put_row("ce/ceexcod.m", code("E10", 10, "N"));
    put_row("ce/ceexcod.m", code("EX", 10, "Y"));
    struct india_case {
        const char* what;
        const char* legal_paper;
        const char* code;
        char included, exempt;
        double vat;  // of 100 at 20 %
    };
    // Excise on top makes the taxed value 100 + 10 = 110, and 20 percent of that is 22. In the
    // other rows the excise stays out of the base and the VAT is 20 percent of 100. Each row
    // changes one condition of the first, so a failure points at the condition that was missed.
    const india_case cases[] = {
        {"excise on top", "INDIA", "E10", 'N', 'N', 22},
        {"excise included", "INDIA", "E10", 'Y', 'N', 20},
        {"line exempt", "INDIA", "E10", 'N', 'Y', 20},
        {"code exempt", "INDIA", "EX", 'N', 'N', 20},
        {"code not on file", "INDIA", "NOP", 'N', 'N', 20},
        {"no legal paper", nullptr, "E10", 'N', 'N', 20},
    };
    for (const india_case& c : cases) {
        set_key("LEGALPAPER", c.legal_paper);
        EXPECT_EQ(in_process([&c] {
                      opdet_row l = line("A100", 1, 'P');
                      l.vat_inclusive[0] = 'N';
                      field_set(l.vat_code, "T");
                      opdet_x x{};
                      field_set(x.excise_code, c.code);
                      x.excise_included[0] = c.included;
                      x.excise_exempt[0] = c.exempt;
                      EXPECT_DOUBLE_EQ(line_vat_amount(100, &l, 2, &x), c.vat) << c.what;
                      // Without an extension row there is no excise to add, so the VAT stays 20
                      // even in the case where the excise would be charged on top.
                      EXPECT_DOUBLE_EQ(line_vat_amount(100, &l, 2, nullptr), 20) << c.what;
                  }).status,
                  0)
            << c.what;
    }
    // Later tests of the LineValues fixture expect no legal paper, and SetUp leaves this key
    // alone.
    set_key("LEGALPAPER", nullptr);
}

// With this project on, the VAT amounts already in the line count and the rates do not: the result
// is 3 + 1.5 = 4.5, where code S on 100 would have given 17.5. The next SetUp switches the project
// off again.
TEST_F(LineValues, StoredVatWithTheOwnVatProject) {
    set_projects({"DA0263"});
    EXPECT_EQ(in_process([] {
                  opdet_row l = line("A100", 1, 'P');
                  field_set(l.vat_code, "S");
                  l.vat_amount = 3;
                  l.second_vat_amount = 1.5;
                  EXPECT_DOUBLE_EQ(line_vat_amount(100, &l, 2, nullptr), 4.5);
                  line_vat_calc(100, &l, 2, nullptr, nullptr, nullptr);  // changes nothing
                  EXPECT_DOUBLE_EQ(l.vat_amount, 3);
              }).status,
              0);
}

// The margin is (price - cost) / price in percent. 10 against a cost of 30 gives -200, which is
// held at -99; no cost gives 100, the upper limit. A price of 0 gives 0 and so avoids the
// division. The inclusive 117.5 first loses its 17.5 VAT, and 100 against 50 leaves 50.
TEST_F(LineValues, MarginKeptWithinItsLimits) {
    EXPECT_EQ(in_process([] {
                  struct margin_case {
                      const char* what;
                      double price, cost;
                      char inclusive;
                      double expect;
                  };
                  const margin_case cases[] = {
                      {"cost three times the value", 10, 30, 'N', -99},
                      {"no cost", 10, 0, 'N', 100},
                      {"a quarter", 40, 30, 'N', 25},
                      {"a third, to 5 decimals", 30, 20, 'N', 33.33333},
                      {"no price", 0, 5, 'N', 0},
                      {"price without its VAT", 117.5, 50, 'Y', 50},
                  };
                  for (const margin_case& c : cases) {
                      opdet_row l = line("A100", 1, 'P');
                      l.net_price = c.price;
                      l.unit_cost = c.cost;
                      l.vat_inclusive[0] = c.inclusive;
                      field_set(l.vat_code, "S");
                      // The 2 is the number of decimals for amounts; the percentage itself keeps
                      // 5, as the 33.33333 case shows.
                      line_margin_percent(&l, 2, nullptr, nullptr);
                      EXPECT_DOUBLE_EQ(l.margin_percent, c.expect) << c.what;
                  }
              }).status,
              0);
}

// Lines of an order under legal papers: the order's legal-paper header
// (quantity basis, delivery state, ICMS rates) and the line's legal-paper
// row (its IPI and ICMS tax types) take part in the line's values.
class LegalPaperLineValues : public LineValues {
protected:
    void SetUp() override {
        // The base part comes first, since the legal-paper cases use its VAT code S.
        LineValues::SetUp();
        clear_table("ce/cestate.m");
        set_key("LEGALPAPER", "INVOICE");
        // Without this key the value passed to line_vat_calc is the one taxed; the gross
        // calculation test sets it to YES after SetUp.
        set_key("LPGROSCALC", nullptr);
        // A delivery state whose fixed-asset sales are taxed on half their
        // value.
        std::array<char, 129> state{};
        // The state row is built as raw bytes: the code with its null at the start and the base
        // percentage as a double in bytes 121 to 128, the last 8 of 129. The copy by memcpy is
        // needed because that offset is not aligned for a double. A change of the table's layout
        // has to be followed here by hand.
        std::memcpy(state.data(), "SP", 3);
        const double half = 50;
        std::memcpy(state.data() + 121, &half, sizeof half);
        put_row("ce/cestate.m", state);
    }
    // Both keys are cleared here because the base SetUp does not touch them, and tests of the
    // plain LineValues fixture would otherwise calculate under legal papers.
    void TearDown() override {
        set_key("LEGALPAPER", nullptr);
        set_key("LPGROSCALC", nullptr);
    }

    // The quantity basis and the ICMS discount rate stay 0 unless a test sets them on the returned
    // row, so by default there is no ICMS reduction.
    static opheadl_row legal_header(double icms_rate, const char* icms_on_ipi = "", const char* fixed_asset = "",
                                    const char* state = "SP") {
        opheadl_row h{};
        field_set(h.order_no, "A100");
        field_set(h.del_state, state);
        field_set(h.icms_on_ipi, icms_on_ipi);
        field_set(h.fixed_asset_sale, fixed_asset);
        h.icms_rate = icms_rate;
        return h;
    }

    static opdetl_row legal_line(const char* ipi_type, const char* icms_type) {
        opdetl_row l{};
        std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", "A100", 1);
        field_set(l.ipi_tax_type, ipi_type);
        field_set(l.icms_tax_type, icms_type);
        return l;
    }
};

// The line's VAT (its IPI) and its ICMS under legal papers.
TEST_F(LegalPaperLineValues, VatAndIcmsOfALegalPaperLine) {
    struct legal_case {
        const char* what;
        const char* ipi_type;
        const char* icms_type;
        const char* icms_on_ipi;
        const char* fixed_asset;
        const char* state;
        double vat, net, icms;
    };
    // With a value of 100, VAT at 17.5 and ICMS at 18 percent, the plain ICMS is 18. Charged on
    // the IPI as well, its base is 117.5 and the ICMS 21.15. A fixed asset sale to SP takes 50
    // percent of the base and gives 9; the lower-case "y" counts as yes. An IPI type of "2"
    // removes the VAT but leaves the ICMS at 18, so the two taxes are decided separately.
    const legal_case cases[] = {
        {"taxed line: VAT and ICMS", "1", "1", "", "", "SP", 17.5, 100, 18},
        {"no tax type: the ordinary VAT", "", "1", "", "", "SP", 17.5, 100, 18},
        {"untaxed IPI type: no VAT", "2", "1", "", "", "SP", 0, 100, 18},
        {"ICMS also on the IPI", "1", "1", "Y", "", "SP", 17.5, 100, 21.15},
        {"ICMS type that is not taxed", "1", "3", "", "", "SP", 17.5, 100, 0},
        {"fixed asset sale: half the base", "1", "1", "", "y", "SP", 17.5, 100, 9},
    };
    for (const legal_case& c : cases) {
        EXPECT_EQ(in_process([&] {
                      opdet_row l = line("A100", 1, 'P');
                      field_set(l.vat_code, "S");
                      l.vat_inclusive[0] = 'N';
                      opdetl_row ll = legal_line(c.ipi_type, c.icms_type);
                      const opheadl_row h = legal_header(18, c.icms_on_ipi, c.fixed_asset, c.state);
                      // The legal-paper row is passed writable because the ICMS results are stored
                      // in it, while the header is only read.
                      line_vat_calc(100, &l, 2, &ll, &h, nullptr);
                      EXPECT_DOUBLE_EQ(l.vat_amount, c.vat) << c.what;
                      EXPECT_DOUBLE_EQ(l.second_vat_amount, 0) << c.what;
                      EXPECT_DOUBLE_EQ(l.net_value, c.net) << c.what;
                      EXPECT_DOUBLE_EQ(ll.icms_value, c.icms) << c.what;
                  }).status,
                  0)
            << c.what;
    }
}

// A fixed asset sale to a state not on file: the clerk is told, and the
// line bears no ICMS.
TEST_F(LegalPaperLineValues, FixedAssetSaleToAStateNotOnFile) {
    // RJ has no row in the state table, which holds SP alone. The missing state removes the ICMS
    // base, so the ICMS is 0 instead of 18, but the VAT of 17.5 is still charged. The transcript
    // must name both the state and the tax.
    const child_result r = in_process(
        [] {
            opdet_row l = line("A100", 1, 'P');
            field_set(l.vat_code, "S");
            opdetl_row ll = legal_line("1", "1");
            const opheadl_row h = legal_header(18, "", "Y", "RJ");
            line_vat_calc(100, &l, 2, &ll, &h, nullptr);
            EXPECT_DOUBLE_EQ(ll.icms_value, 0);
            EXPECT_DOUBLE_EQ(l.vat_amount, 17.5);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("RJ"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("ICMS"), std::string::npos) << r.transcript;
}

// An ICMS with a base reduction lowers the net value by the reduction, and
// a second calculation of the same line does not take it twice.
TEST_F(LegalPaperLineValues, IcmsReductionTakenOnce) {
    EXPECT_EQ(in_process([] {
                  opdet_row l = line("A100", 1, 'P');
                  field_set(l.vat_code, "S");
                  field_set(l.warehouse, "W1");
                  field_set(l.product, "SHIRT");
                  opdetl_row ll = legal_line("1", "4");
                  opheadl_row h = legal_header(18);
                  // The reduction is 10 percent of 100, so the net value falls to 90. The ICMS
                  // stays 18, which is 18 percent of the full 100 and not of the reduced 90.
                  h.icms_disc_rate = 10;
                  // The line and its legal-paper row live outside the loop, so the second pass
                  // starts with the net value of 90 and the discount of 10 left by the first. A
                  // reduction taken from the stored net value would show here as 80.
                  for (int pass = 0; pass < 2; ++pass) {
                      line_vat_calc(100, &l, 2, &ll, &h, nullptr);
                      EXPECT_DOUBLE_EQ(ll.icms_value, 18) << pass;
                      EXPECT_DOUBLE_EQ(ll.icms_discount, 10) << pass;
                      EXPECT_DOUBLE_EQ(l.net_value, 90) << pass;
                  }
              }).status,
              0);
}

// With gross calculation the line's value is its list price per selling
// unit times the selling quantity that the header's quantity basis names.
TEST_F(LegalPaperLineValues, GrossValueByTheQuantityBasis) {
    set_key("LPGROSCALC", "YES");
    struct gross_case {
        const char* what;
        int basis;
        char inclusive;
        double vat, net;
    };
    // The list price of 10 times 12 ordered, 5 allocated or 3 despatched gives 120, 50 or 30, and
    // the VAT is 17.5 percent of that. The ordered quantity is used for basis 2, with or without
    // the extra 0x08, and also for 0. In the last case the 120 includes its VAT: 120 x 17.5 /
    // 117.5 is 17.87 after rounding, and the net value is the remainder, 102.13.
    const gross_case cases[] = {
        {"quotation: the ordered quantity", 2 | 0x08, 'N', 21, 120},
        {"order: the allocated quantity", 1, 'N', 8.75, 50},
        {"invoice: the despatched quantity", 4, 'N', 5.25, 30},
        {"no basis: the ordered quantity", 0, 'N', 21, 120},
        {"prices with VAT", 2, 'Y', 17.87, 102.13},
    };
    for (const gross_case& c : cases) {
        EXPECT_EQ(in_process([&] {
                      opdet_row l = line("A100", 1, 'P');
                      field_set(l.vat_code, "S");
                      l.vat_inclusive[0] = c.inclusive;
                      l.sell_list_price = 10;
                      l.sell_ordered_qty = 12;
                      l.sell_allocated_qty = 5;
                      l.sell_despatched_qty = 3;
                      opdetl_row ll = legal_line("1", "");
                      // A blank ICMS type and a rate of 0 keep the ICMS out, so the expected net
                      // values depend on the gross value and the VAT alone.
                      opheadl_row h = legal_header(0);
                      h.qty_basis = c.basis;
                      // The 999 must be replaced by price times quantity; were it used, the VAT
                      // would be near 175 and every case would fail.
                      line_vat_calc(999, &l, 2, &ll, &h, nullptr);
                      EXPECT_DOUBLE_EQ(l.vat_amount, c.vat) << c.what;
                      EXPECT_DOUBLE_EQ(l.net_value, c.net) << c.what;
                  }).status,
                  0)
            << c.what;
    }
}

// The margin of a legal-paper line is taken on its value without its ICMS
// (less the ICMS discount); without legal papers the row is not read.
TEST_F(LegalPaperLineValues, MarginWithoutTheIcms) {
    struct margin_case {
        const char* what;
        const char* legal_paper;
        double discount;
        double expect;
    };
    // An ICMS of 18 leaves 82 of the price, and (82 - 41) / 82 is 50 percent. With a discount of 2
    // only 16 comes off, and (84 - 41) / 84 is 51.19048. Without legal papers the full 100 counts
    // and the margin is 59.
    const margin_case cases[] = {
        {"ICMS taken off", "INVOICE", 0, 50},
        {"ICMS less its discount", "COMMERCIAL", 2, 51.19048},
        {"no legal papers", nullptr, 0, 59},
    };
    for (const margin_case& c : cases) {
        set_key("LEGALPAPER", c.legal_paper);
        EXPECT_EQ(in_process([&] {
                      opdet_row l = line("A100", 1, 'P');
                      l.net_price = 100;
                      l.unit_cost = 41;
                      opdetl_row ll = legal_line("1", "1");
                      // The ICMS is put into the row directly because line_margin_percent uses the
                      // stored amounts; in an order line_vat_calc is what sets them, so it has to
                      // run before the margin.
                      ll.icms_value = 18;
                      ll.icms_discount = c.discount;
                      line_margin_percent(&l, 2, &ll, nullptr);
                      EXPECT_DOUBLE_EQ(l.margin_percent, c.expect) << c.what;
                  }).status,
                  0)
            << c.what;
    }
}

// The total is 100 + 25 = 125: the comment line (50), the bundle line of type b (70) and the
// product line flagged B (30) count 0. The line of A101 would add 1000 if the reading ran past the
// end of the order.
TEST_F(LineValues, BundleLinesCountNothing) {
    put_row("op/opdet.m", line("A100", 1, 'P', 100));
    put_row("op/opdet.m", line("A100", 2, 'C', 50));
    put_row("op/opdet.m", line("A100", 3, 'b', 70));
    opdet_row flagged = line("A100", 4, 'P', 30);
    // The flag alone makes a bundle line, even though the line type is P.
    flagged.bundle_link[0] = 'B';
    put_row("op/opdet.m", flagged);
    put_row("op/opdet.m", line("A100", 5, 'S', 25));
    put_row("op/opdet.m", line("A101", 1, 'P', 1000));
    const int h = dbi_open("op/opdet.m", 0, 0, 0);
    EXPECT_DOUBLE_EQ(order_value_total("A100", h), 125);
    dbi_close(h, 0);
    const opdet_row bundle = line("A100", 3, 'b');
    const opdet_row product = line("A100", 1, 'P');
    EXPECT_DOUBLE_EQ(value_unless_b_line(&bundle, 9), 0);
    EXPECT_DOUBLE_EQ(value_unless_b_line_alt(&flagged, 9), 0);
    EXPECT_DOUBLE_EQ(value_unless_b_line(&product, 9), 9);
    EXPECT_DOUBLE_EQ(line_pack_count(&bundle, 6, 13, nullptr), 0);
    // 13 pieces in packs of 6 need a third, partly filled pack, while 12 fill exactly two. A pack
    // size of 0 gives 0 packs and no division.
    EXPECT_DOUBLE_EQ(line_pack_count(&product, 6, 13, nullptr), 3);
    EXPECT_DOUBLE_EQ(line_pack_count(&product, 6, 12, nullptr), 2);
    EXPECT_DOUBLE_EQ(line_pack_count(&product, 0, 12, nullptr), 0);
}

// Under Indian legal paper the line's legal-paper row may name a pack size
// of its own; elsewhere the product's holds.
TEST_F(LineValues, PackSizeOfTheLegalPaperLine) {
    struct pack_case {
        const char* legal_paper;
        int legal_pack;
        double packs;
    };
    // 13 pieces in the row's packs of 4 make 4 packs, in the product's packs of 6 they make 3. The
    // row's size of 0 means none is named, and under INVOICE or without legal paper its 4 is
    // ignored.
    const pack_case cases[] = {{"INDIA", 4, 4}, {"INDIA", 0, 3}, {"INVOICE", 4, 3}, {nullptr, 4, 3}};
    for (const pack_case& c : cases) {
        set_key("LEGALPAPER", c.legal_paper);
        EXPECT_EQ(in_process([&] {
                      const opdet_row product = line("A100", 1, 'P');
                      opdetl_row legal{};
                      legal.pack_size = c.legal_pack;
                      EXPECT_DOUBLE_EQ(line_pack_count(&product, 6, 13, &legal), c.packs);
                  }).status,
                  0)
            << (c.legal_paper ? c.legal_paper : "none") << " " << c.legal_pack;
    }
    set_key("LEGALPAPER", nullptr);
}

// The element costs are 1 to 8, the standard ones first and the current ones after them, so a sum
// shows which set and which letters were used: LM of the standard set is 1 + 2 = 3, LMOS of the
// current set is 5 + 6 + 7 + 8 = 26. The X in "LX" names no element and adds nothing. For type E
// the result is the row's expected_cost, 11.
TEST_F(LineValues, CostByCostType) {
    stock_row s{};
    s.standard_cost = 10;
    s.current_cost = 12;
    s.expected_cost = 11;
    s.standard_labour = 1;
    s.std_mat_cost = 2;
    s.standard_ohead = 3;
    s.standard_subcon = 4;
    s.current_labour = 5;
    s.current_material = 6;
    s.current_overhead = 7;
    s.current_subcontrac = 8;
    struct cost_case {
        const char* type;
        const char* elements;
        double expect;
    };
    const cost_case cases[] = {
        {"E", "", 11}, {"C", "", 12}, {"S", "", 10}, {"S", "LM", 3}, {"C", "LMOS", 26}, {"S", "LX", 1},
    };
    for (const cost_case& c : cases) {
        set_key("STCOSTTYPE", c.type);
        EXPECT_EQ(in_process([&] {
                      EXPECT_DOUBLE_EQ(cost_by_cost_type(&s, c.elements, ' '), c.expect) << c.type << c.elements;
                      // Read in the same block, directly after the calculation, because last_cost
                      // gives the result of the latest call.
                      EXPECT_DOUBLE_EQ(last_cost(), c.expect);
                  }).status,
                  0);
    }
    // The type is S so that the standard cost of 10 is the normal result; the 12 for flag Y can
    // then come only from the alternative costing.
    set_key("STCOSTTYPE", "S");
    set_projects({"DA0432"});  // the alternative costing: the line's flag takes the current costs
    EXPECT_EQ(in_process([&] {
                  EXPECT_DOUBLE_EQ(cost_by_cost_type(&s, "", 'Y'), 12);
                  EXPECT_DOUBLE_EQ(cost_by_cost_type(&s, "", 'N'), 10);
              }).status,
              0);
}

TEST_F(LineValues, CurrencyAndAccountHelpers) {
    EXPECT_EQ(in_process([] {
                  EXPECT_EQ(is_base_currency(""), 1);
                  EXPECT_EQ(is_base_currency("GBP"), 1);
                  EXPECT_EQ(is_base_currency("USD"), 0);
                  EXPECT_STREQ(currency_or_base(""), "GBP");
                  // A short code is padded with blanks to three characters. The result is checked
                  // at once, since the next call overwrites the buffer.
                  EXPECT_STREQ(currency_or_base("US"), "US ");
                  double out = 0;
                  convert_by_operator(&out, 100, "*", 1.2345, 2);
                  EXPECT_DOUBLE_EQ(out, 123.45);
                  convert_by_operator(&out, 100, "/", 3, 2);
                  EXPECT_DOUBLE_EQ(out, 33.33);
                  // A rate of 0 gives 0 and no division; out held 33.33 from the call before, so
                  // this also shows that it is written.
                  convert_by_operator(&out, 100, "/", 0, 2);
                  EXPECT_DOUBLE_EQ(out, 0);
              }).status,
              0);
    opdet_x e{};
    e.excise_rate = 10;
    // On 110 at 10 percent the excise on top is 11; when it is included, it is the part 110 x 10 /
    // 110 = 10. The exempt flag, lower case accepted, gives 0 although the included flag is still
    // set, so exemption is decided first.
    excise_line_set(&e, 110, 2);
    EXPECT_DOUBLE_EQ(e.excise_amount, 11);
    e.excise_included[0] = 'Y';
    excise_line_set(&e, 110, 2);
    EXPECT_DOUBLE_EQ(e.excise_amount, 10);
    e.excise_exempt[0] = 'y';
    excise_line_set(&e, 110, 2);
    EXPECT_DOUBLE_EQ(e.excise_amount, 0);

    // Account and reference are padded to their full width, so HOME and HOMER remain two distinct
    // accounts.
    auto item = [](const char* account, const char* reference, const char* type, double amount, const char* status) {
        slitem_row r{};
        field_pad(r.account, sizeof r.account, account);
        field_pad(r.reference, sizeof r.reference, reference);
        field_set(r.item_type, type);
        r.outstanding = amount;
        field_set(r.status, status);
        return r;
    };
    // Rounded to 2 decimals this invoice counts 100.00. I2 has status C and is not open, P1 is
    // neither INV nor CRN, and I3 belongs to HOMER; none of them may reach the totals.
    put_row("sl/slitem.m", item("HOME", "I1", "INV", 100.004, "O"));
    put_row("sl/slitem.m", item("HOME", "I2", "INV", 50, "C"));
    put_row("sl/slitem.m", item("HOME", "C1", "CRN", -20, "O"));
    put_row("sl/slitem.m", item("HOME", "P1", "PAY", -30, "O"));
    put_row("sl/slitem.m", item("HOMER", "I3", "INV", 7, "O"));
    const int h = dbi_open("sl/slitem.m", 0, 0, 0);
    // The invoice total starts at 1 and must end at 101, which shows that the function adds to
    // what the caller passes. A caller that wants a fresh total has to set both to 0 first. The
    // credit keeps its negative sign.
    double invoices = 1, credits = 0;
    batch_inv_crn_totals("HOME", h, &invoices, &credits, 2);
    dbi_close(h, 0);
    EXPECT_DOUBLE_EQ(invoices, 101);
    EXPECT_DOUBLE_EQ(credits, -20);
}

TEST_F(LineValues, NominalDefaultsByTableOrSystemKey) {
    clear_table("op/opcos.m");
    auto defaults = [](const char* prefix, const char* group, const char* goods, const char* second, const char* third) {
        opcos_row r{};
        field_pad(r.prefix, sizeof r.prefix, prefix);
        field_pad(r.product_group, sizeof r.product_group, group);
        field_set(r.goods_code, goods);
        field_set(r.second_code, second);
        field_set(r.third_code, third);
        return r;
    };
    // The second code is blank on purpose of the case: it must come out as the default D2, while
    // the filled third code 5000 is kept.
    put_row("op/opcos.m", defaults("OP", "HAT", "4000-??", "", "5000"));
    // The key's name is the prefix OPNLGDS followed by the product group HAT. CAP gets neither a
    // key nor a table row, so it falls through to the defaults.
    set_key("OPNLGDSHAT", "4100-?-?");
    auto order_line = [](char type, const char* group, const char* analysis) {
        opdet_row l = line("A100", 1, type);
        field_set(l.category_code, group);
        field_set(l.stock_reference, analysis);
        // A leftover value in the fourth code; each case then checks that the call has cleared it.
        field_set(l.nominal_code4, "OLD");
        return l;
    };
    struct nominal_case {
        char type;
        int by_table, services_too;
        const char* group;
        const char* goods;
        const char* second;
        const char* third;
    };
    // The table supplies all three codes, the system key only the goods code, so the second and
    // third stay blank on that path even though D2 and D3 are passed. A blank group leaves the
    // goods code blank too, without taking DGOODS.
    const nominal_case cases[] = {
        {'P', 1, 0, "HAT", "4000-NW", "D2", "5000"},  // the table's row, marks filled, blank code defaulted
        {'b', 1, 0, "HAT", "4000-NW", "D2", "5000"},
        {'S', 1, 1, "HAT", "4000-NW", "D2", "5000"},  // services go to the table only when asked
        {'S', 1, 0, "HAT", "4100-N-W", "", ""},
        {'P', 0, 0, "HAT", "4100-N-W", "", ""},       // without the table the system key of the group
        {'P', 1, 0, "CAP", "DGOODS", "D2", "D3"},     // no row: the three defaults
        {'P', 0, 0, "CAP", "DGOODS", "", ""},         // no key: the default goods code
        {'P', 0, 0, "", "", "", ""},                  // no group: nothing
    };
    // Both handles are opened once for all cases and passed each time; by_table, services_too and
    // the line type decide which of them matters.
    const int system = dbi_open("sysdir.m", 0, 0, 0);
    const int table = dbi_open("op/opcos.m", 0, 0, 0);
    for (const nominal_case& c : cases) {
        opdet_row l = order_line(c.type, c.group, " N W");
        line_nominal_defaults(&l, c.by_table, c.services_too, "DGOODS", "D2", "D3", system, table, "OP");
        const std::string where = std::string(1, c.type) + " table " + std::to_string(c.by_table) + " " + c.group;
        EXPECT_EQ(field_text(l.nominal_code1), c.goods) << where;
        EXPECT_EQ(field_text(l.nominal_code2), c.second) << where;
        EXPECT_EQ(field_text(l.nominal_code3), c.third) << where;
        EXPECT_EQ(field_text(l.nominal_code4), "") << where;
    }
    dbi_close(table, 0);
    dbi_close(system, 0);
}

}  // namespace
