/*
 * Tests the tax calculations against real table rows, system keys and project switches in a
 * temporary company. The fixture puts a known set of rates and settings in place, and each test
 * adds the rows and switches its variant needs. Most tests then walk a table of cases, building
 * the rows in memory, calling line_tax_calc or order_tax_calc inside in_process, and comparing the
 * amounts. Settings live outside the test object, so a loop whose cases change them must reset
 * them before each case. Pop-ups are checked through the transcript that in_process returns.
 */
#include "common/orders/order_tax/order_tax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "tables/australian_tax.h"
#include "tables/brazil_taxes.h"
#include "tables/excise.h"
#include "tables/extensions_ledgers.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/tax.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Builds the row in memory only; it counts for a lookup once the caller has passed it to put_row.
cevat_row vat_code(const char* code, double rate) {
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = rate;
    return r;
}

class OrderTax : public ::testing::Test {
protected:
    // Leaves VAT codes S at 20 and H at 10, excise code EX at 10, S as the default VAT code and no
    // projects. The expected amounts below rest on these figures. Some tests also call it directly
    // to get back to this state between cases.
    void SetUp() override {
        // Only these four tables are emptied here. Tests that use cestate, opdtaus or taxjur rows
        // clear those tables themselves.
        for (const char* t : {"ce/cevat.m", "ce/ceexcod.m", "sl/slcust.m", "op/ophead.m"}) clear_table(t);
        put_row("ce/cevat.m", vat_code("S", 20));
        put_row("ce/cevat.m", vat_code("H", 10));
        ceexcod_row excise{};
        field_set(excise.excise_code, "EX");
        excise.rate = 10;
        put_row("ce/ceexcod.m", excise);
        // Cases switch these keys on, so they are reset here to stop one case's setting from
        // reaching the next.
        for (const char* k : {"CEMINUNIT", "LEGALPAPER", "OPPOSTDISC", "LPGROSCALC"}) set_key(k, nullptr);
        set_key("OPVATCODE", "S");
        set_projects({});
    }
};

// One document-run case: what differs from a plain exclusive line of 100
// at 20 % on order A100, and the amounts expected (NAN: not checked).
struct tax_case {
    const char* what;
    std::vector<const char*> projects = {};
    std::vector<std::pair<const char*, const char*>> keys = {};
    // The prefix matters: a number that starts with "CN" makes the line part of a credit note.
    const char* order = "A100";
    char inclusive = 'N';
    double vat_amount = 0;          // stored with the line
    double stored_rate = 0;         // stored with the line
    const char* second_code = "";
    char status = ' ';
    double order_discount = 0;
    double goods_total = 0;
    double settlement = 0;
    line_tax_flags flags{};
    // legal papers: the line's tax type and the header's no-value mark
    const char* legal_tax_type = nullptr;
    char no_value = ' ';
    // Indian excise: included and exempt flags, amount stored
    char excise_included = 0;
    char excise_exempt = 'N';
    double excise_amount = 0;
    // assessable value per unit and despatched quantity
    double assess_value = 0;
    double despatched = 0;
    // list price per selling unit, allocated selling quantity and the
    // header's quantity bits
    double sell_list = 0;
    double sell_allocated = 0;
    int qty_basis = 0;
    // NAN marks an amount as unchecked, which leaves 0 usable as a real expectation, as in the
    // cases that must bear no VAT.
    double n = NAN, v = NAN, v2 = NAN, g = NAN, gross = NAN, e = NAN, eb = NAN, a = NAN;
};

line_tax_flags split() {
    line_tax_flags f;
    f.split_on = 1;
    return f;
}

// The invoice mode does two things: it lets OPPOSTDISC keep the undiscounted net, and it picks the
// despatched quantity for the assessable value.
line_tax_flags split_invoice() {
    line_tax_flags f = split();
    f.document_mode = TAX_DOC_INVOICE;
    return f;
}

line_tax_flags settled() {
    line_tax_flags f;
    f.settlement_on = 1;
    return f;
}

// A small tolerance is used because the amounts pass through divisions such as 20 / 120 that a
// double cannot hold exactly.
void expect_amount(double got, double want, const char* name, const char* what) {
    if (!std::isnan(want)) {
        EXPECT_NEAR(got, want, 1e-9) << name << ": " << what;
    }
}

// Runs line_tax_calc once for each case and checks only the amounts the case names. Each case
// changes a few settings of the same plain line, so a failure points to one branch or to one
// combination of branches.
TEST_F(OrderTax, LineTaxOfTheDocumentRuns) {
    // Designated initialisers must follow the order in which tax_case declares its members. Some
    // results in full: the inclusive gross calculation takes 12 x 10 = 120, finds 20 of VAT inside
    // it and leaves a net of 100. The settlement case takes 2.5 % off 120 and finds 19.5 inside
    // 117. The Indian discount case lowers the base to 90, adds 9 of excise and gets 99. Included
    // excise of 10 raises 100 to 110, and 20 % of that is 22.
    const tax_case cases[] = {
        {.what = "VAT-inclusive 100 + 20 at 20 %", .inclusive = 'Y', .vat_amount = 20,
         .n = 100, .v = 20, .v2 = 0, .g = 100, .gross = 120},
        {.what = "exclusive 100 at 20 %", .n = 100, .v = 20, .g = 100, .gross = 120},
        {.what = "order discount -100 on goods of 1000 spread", .order_discount = -100, .goods_total = 1000,
         .flags = split(), .n = 90, .v = 18, .gross = 120},
        {.what = "spread without goods total: no division", .order_discount = -100, .flags = split(), .n = 100,
         .v = 20},
        {.what = "OPPOSTDISC on the invoice keeps the net", .keys = {{"OPPOSTDISC", "YES"}}, .order_discount = -100,
         .goods_total = 1000, .flags = split_invoice(), .n = 100, .v = 18},
        {.what = "settlement discount 2.5 % lowers the VAT only", .settlement = 2.5, .flags = settled(), .n = 100,
         .v = 19.5},
        {.what = "second VAT at 10 %", .second_code = "H", .n = 100, .v = 20, .v2 = 10, .gross = 130},
        {.what = "surcharge project: second VAT on the VAT", .projects = {"DA0691"}, .second_code = "H", .n = 100,
         .v = 20, .v2 = 2},
        {.what = "sales-tax library: the amounts it stored", .projects = {"DA0263"}, .vat_amount = 7,
         .stored_rate = 7, .n = 100, .v = 7, .gross = 107},
        {.what = "invoiced order keeps its stored rate", .stored_rate = 15, .status = '8', .n = 100, .v = 15},
        {.what = "consolidated order keeps its stored rate", .stored_rate = 15, .status = 'C', .v = 15},
        {.what = "legal papers: tax type not 1 bears no VAT", .keys = {{"LEGALPAPER", "INVOICE"}},
         .stored_rate = 20, .legal_tax_type = "2", .v = 0, .v2 = 0},
        {.what = "legal papers: tax type 1 bears VAT", .keys = {{"LEGALPAPER", "INVOICE"}}, .stored_rate = 20,
         .legal_tax_type = "1", .v = 20},
        {.what = "legal papers, gross calculation: list price x allocated quantity",
         .keys = {{"LEGALPAPER", "INVOICE"}, {"LPGROSCALC", "YES"}}, .stored_rate = 20, .legal_tax_type = "1",
         .sell_list = 12, .sell_allocated = 10, .qty_basis = 1, .n = 120, .v = 24},
        {.what = "legal papers, gross calculation inclusive: net = base less VAT",
         .keys = {{"LEGALPAPER", "INVOICE"}, {"LPGROSCALC", "YES"}}, .inclusive = 'Y', .stored_rate = 20,
         .legal_tax_type = "1", .sell_list = 12, .sell_allocated = 10, .qty_basis = 1, .n = 100, .v = 20},
        {.what = "legal-paper credit note with the no-value mark", .keys = {{"LEGALPAPER", "INVOICE"}},
         .order = "CN100", .stored_rate = 20, .legal_tax_type = "1", .no_value = 'n', .n = 0, .v = 0, .v2 = 0,
         .g = 0},
        {.what = "India: excise on top", .keys = {{"LEGALPAPER", "INDIA"}}, .excise_included = 'N', .n = 110,
         .v = 22, .g = 100, .gross = 132, .e = 10, .eb = 100},
        {.what = "India: excise included drops goods and base", .keys = {{"LEGALPAPER", "INDIA"}},
         .excise_included = 'Y', .excise_amount = 10, .n = 110, .v = 22, .g = 100, .gross = 132, .e = 10,
         .eb = 100},
        {.what = "India: exempt line has no excise, settlement too", .keys = {{"LEGALPAPER", "INDIA"}},
         .settlement = 2.5, .flags = settled(), .excise_included = 'N', .excise_exempt = 'Y', .n = 100, .e = 0},
        {.what = "India: order discount recomputes the excise", .keys = {{"LEGALPAPER", "INDIA"}},
         .order_discount = -100, .goods_total = 1000, .flags = split(), .excise_included = 'N', .n = 99, .e = 9,
         .eb = 90},
        {.what = "assessable value: second VAT on quantity x value", .projects = {"DA0483"}, .second_code = "H",
         .flags = split_invoice(), .assess_value = 30, .despatched = 5, .v2 = 15, .a = 150},
    };
    for (const tax_case& c : cases) {
        // The framework runs SetUp once for the whole test, not for each case, so it is called
        // again here to drop the keys and projects of the case before.
        SetUp();
        set_projects(std::initializer_list<const char*>{});
        {
            // One project name goes on each line. The inner block closes the stream at its end, so
            // the names are on disk before the case runs.
            std::ofstream out(temp_company()->root() / "t1" / "projects");
            for (const char* p : c.projects) out << p << "\n";
        }
        // Has to come after SetUp, which resets these same keys.
        for (const auto& [k, v] : c.keys) set_key(k, v);
        EXPECT_EQ(in_process([&c] {
                      ophead_row header{};
                      field_set(header.order_number, c.order);
                      field_set(header.customer, "HOME");
                      header.status[0] = c.status;
                      header.order_discount = c.order_discount;
                      header.settlement_percent = c.settlement;
                      opdet_row line{};
                      // The key is the order number padded or cut to ten characters, followed by
                      // the line number in four. order_of depends on that width to get the order
                      // number back.
                      std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", c.order, 1);
                      line.line_type[0] = 'P';
                      line.net_value = 100;
                      line.vat_inclusive[0] = c.inclusive;
                      line.vat_amount = c.vat_amount;
                      line.vat_rate = c.stored_rate;
                      line.despatched_qty = c.despatched;
                      line.sell_list_price = c.sell_list;
                      line.sell_allocated_qty = c.sell_allocated;
                      // Differs from the allocated quantity of 10 on purpose of the check: picking
                      // the ordered quantity by mistake would give a gross base of 12, not 120.
                      line.sell_ordered_qty = 1;
                      // The code's current rate is 20. A stored rate of 15 in the invoiced and
                      // consolidated cases therefore shows which of the two rates was used.
                      field_set(line.vat_code, "S");
                      field_set(line.second_vat_code, c.second_code);
                      // Equals the current rate of H, so a second VAT comes out the same whether
                      // the stored or the current rate is read.
                      line.second_vat_rate = *c.second_code ? 10 : 0;
                      opdet_x x{};
                      field_set(x.excise_code, "EX");
                      // Matches the rate on file for EX, and every excise expectation is based on
                      // 10 %.
                      x.excise_rate = 10;
                      x.excise_included[0] = c.excise_included;
                      x.excise_exempt[0] = c.excise_exempt;
                      x.excise_amount = c.excise_amount;
                      x.assess_value = c.assess_value;
                      opheadl_row legal_header{};
                      legal_header.full_posting[0] = c.no_value;
                      legal_header.qty_basis = c.qty_basis;
                      opdetl_row legal_line{};
                      if (c.legal_tax_type) field_set(legal_line.ipi_tax_type, c.legal_tax_type);
                      line_tax_amounts out;
                      // The legal header and the extension row are always passed, so keys and
                      // projects alone decide whether they are used. The legal line is null unless
                      // the case names a tax type, which keeps the ICMS step out of the other
                      // cases.
                      line_tax_calc(out, header, line, c.goods_total, 2, c.flags, &legal_header,
                                    c.legal_tax_type ? &legal_line : nullptr, &x);
                      expect_amount(out.net, c.n, "N", c.what);
                      expect_amount(out.vat, c.v, "V", c.what);
                      expect_amount(out.second_vat, c.v2, "V2", c.what);
                      expect_amount(out.goods, c.g, "G", c.what);
                      expect_amount(out.gross, c.gross, "gross", c.what);
                      expect_amount(out.excise, c.e, "E", c.what);
                      expect_amount(out.excise_base, c.eb, "EB", c.what);
                      expect_amount(out.assessable, c.a, "A", c.what);
                      // The assessable case must also change the line itself: its stored second
                      // VAT has to equal the amount given back.
                      if (!std::isnan(c.a)) {
                          EXPECT_DOUBLE_EQ(line.second_vat_amount, c.v2) << c.what;
                      }
                      EXPECT_STREQ(out.vat_code, "S") << c.what;
                  }).status,
                  0)
            << c.what;
    }
}

// Under legal papers the line's ICMS is worked out from the net amount, at
// the delivery state's base percentage for a reduced base; a discounted
// ICMS type lowers the goods value; a missing state is reported and takes
// no base.
TEST_F(OrderTax, IcmsOfLegalPaperLines) {
    // Set once for the whole loop, as the cases differ only in the rows they build in memory.
    set_key("LEGALPAPER", "INVOICE");
    clear_table("ce/cestate.m");
    cestate_row state{};
    // SP is the only state on file after the table was cleared, so the case with "XX" finds no row
    // and must raise the pop-up.
    field_set(state.statcode, "SP");
    state.fa_base_percent = 50;
    put_row("ce/cestate.m", state);
    struct icms_case {
        const char* what;
        const char* icms_type;
        const char* reduced;
        const char* state;
        double icms, discount, goods, gross;
        bool reported;
    };
    // With a net of 100 and a rate of 18, the full base gives 18 and the base halved for SP gives
    // 9. Type 4 also takes a discount of 10 % of the base, which lowers goods to 90 and gross to
    // 20 + 90 = 110. In the other cases gross is 20 + 100 = 120.
    const icms_case cases[] = {
        {"taxed on the net", "1", "N", "SP", 18, 0, 100, 120, false},
        {"taxed with a discount of the base", "4", "N", "SP", 18, 10, 90, 110, false},
        {"reduced base at the state's percentage", "1", "Y", "SP", 9, 0, 100, 120, false},
        {"reduced base, state missing", "1", "Y", "XX", 0, 0, 100, 120, true},
        {"not an ICMS type", "2", "N", "SP", 0, 0, 100, 120, false},
    };
    for (const icms_case& c : cases) {
        // The case that expects a pop-up is given an ENTER to answer it; the others get no input
        // at all.
        const child_result r = in_process(
            [&c] {
                ophead_row header{};
                field_set(header.order_number, "A100");
                opdet_row line{};
                std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "A100", 1);
                line.net_value = 100;
                // Legal papers use the rate stored with the line, so it has to be filled in here
                // although code S is on file at the same rate.
                line.vat_rate = 20;
                field_set(line.vat_code, "S");
                opheadl_row legal_header{};
                field_set(legal_header.del_state, c.state);
                field_set(legal_header.fixed_asset_sale, c.reduced);
                legal_header.icms_rate = 18;
                // Set in every case, yet only ICMS type 4 is expected to yield a discount, so the
                // type has to decide and not the rate.
                legal_header.icms_disc_rate = 10;
                opdetl_row legal_line{};
                // Type "1" lets the line bear VAT, which keeps the expected VAT at 20 throughout,
                // whatever happens to the ICMS.
                field_set(legal_line.ipi_tax_type, "1");
                field_set(legal_line.icms_tax_type, c.icms_type);
                line_tax_amounts out;
                line_tax_calc(out, header, line, 0, 2, line_tax_flags{}, &legal_header, &legal_line, nullptr);
                EXPECT_DOUBLE_EQ(legal_line.icms_value, c.icms) << c.what;
                EXPECT_DOUBLE_EQ(legal_line.icms_discount, c.discount) << c.what;
                EXPECT_DOUBLE_EQ(out.goods, c.goods) << c.what;
                EXPECT_DOUBLE_EQ(out.gross, c.gross) << c.what;
                EXPECT_DOUBLE_EQ(out.vat, 20) << c.what;
            },
            c.reported ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        // Compares in both directions: the pop-up must appear for the missing state and must not
        // appear in any other case.
        EXPECT_EQ(r.transcript.find("POPUP invalid_icms_value") != std::string::npos, c.reported) << c.what;
    }
}

// With DA0370 a VAT code that names a rounding rule keeps its VAT
// unrounded for a caller that applies the rule afterwards; a blank code
// takes the default code.
TEST_F(OrderTax, VatLeftToTheCodesRoundingRule) {
    set_projects({"DA0370"});
    // The rule NT is tied to VAT code R by the cevatg row below, while S has no such row. The
    // tests of has_rounding_rule therefore succeed for R and fail for S.
    cerrule_row rule{};
    field_set(rule.rule, "NT");
    field_set(rule.method, "N");
    rule.smallest_unit = 0.05;
    put_row("ce/cerrule.m", rule);
    put_row("ce/cevat.m", vat_code("R", 17.5));
    cevatg_row g{};
    field_set(g.base_key, "R");
    field_set(g.round_rule, "NT");
    put_row("ce/cevatg.m", g);
    // Replaces the default S from SetUp, so that a blank code resolves to one that has a rounding
    // rule.
    set_key("OPVATCODE", "R");
    struct rule_case {
        const char* what;
        const char* code;
        const char* second;
        int rule_rounding;
        double v, v2;
    };
    // 17.5 % of 100.03 is 17.50525, kept as it is when the rule comes later and rounded to 17.51
    // otherwise. 20 % of it is 20.006, which becomes 20.01. The third case shows that the two
    // codes are judged apart: the first VAT is rounded while the second is not.
    const rule_case cases[] = {
        {"rule applied later: unrounded", "R", "", 1, 17.50525, 0},
        {"no rule rounding asked: rounded", "R", "", 0, 17.51, 0},
        {"code without a rule: rounded", "S", "R", 1, 20.01, 17.50525},
        {"blank code takes the default code", "", "", 1, 17.50525, 0},
    };
    for (const rule_case& c : cases) {
        EXPECT_EQ(in_process([&c] {
                      ophead_row header{};
                      field_set(header.order_number, "A100");
                      opdet_row line{};
                      std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "A100", 1);
                      // The odd 0.03 gives a VAT with more than two decimals; with a net of 100
                      // the rounded and unrounded results would be equal.
                      line.net_value = 100.03;
                      field_set(line.vat_code, c.code);
                      field_set(line.second_vat_code, c.second);
                      line_tax_flags flags;
                      flags.rule_rounding = c.rule_rounding;
                      line_tax_amounts out;
                      line_tax_calc(out, header, line, 0, 2, flags, nullptr, nullptr, nullptr);
                      EXPECT_NEAR(out.vat, c.v, 1e-9) << c.what;
                      EXPECT_NEAR(out.second_vat, c.v2, 1e-9) << c.what;
                      // A blank code must come back as the default R, not as a blank.
                      EXPECT_STREQ(out.vat_code, *c.code ? c.code : "R") << c.what;
                  }).status,
                  0)
            << c.what;
    }
}

// order_tax_calc: the value from quantity and price, then the VAT of the
// line by the variant in force.
TEST_F(OrderTax, ValueAndTaxOfAChangedLine) {
    struct value_case {
        const char* what;
        const char* legal;
        char inclusive;
        char excise_included;
        double vat, net, excise;
    };
    // 3 x 33.3333 is 99.9999, rounded to 100. Taking 20 % VAT out of that gives 16.67 and leaves
    // 83.33. Excise of 10 on top makes the VAT base 110 and the VAT 22. Excise inside the value is
    // 100 x 10 / 110 = 9.09, which leaves a net of 90.91, while the VAT is still taken on the full
    // 100.
    const value_case cases[] = {
        {"exclusive: 3 x 33.3333 rounds to 100", nullptr, 'N', 'N', 20, 100, 0},
        {"inclusive: VAT taken out of the value", nullptr, 'Y', 'N', 16.67, 83.33, 0},
        {"India: VAT on value and excise", "INDIA", 'N', 'N', 22, 100, 10},
        {"India: excise inside the value", "INDIA", 'N', 'Y', 20, 90.91, 9.09},
    };
    for (const value_case& c : cases) {
        // Clears LEGALPAPER again, so that a case without a legal setting cannot inherit one.
        SetUp();
        if (c.legal) set_key("LEGALPAPER", c.legal);
        EXPECT_EQ(in_process([&c] {
                      opdet_row line{};
                      std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "A100", 1);
                      line.vat_inclusive[0] = c.inclusive;
                      field_set(line.vat_code, "S");
                      opdet_x x{};
                      field_set(x.excise_code, "EX");
                      x.excise_included[0] = c.excise_included;
                      x.excise_exempt[0] = 'N';
                      // The value pointer is the line's own net_value field. The rounded value is
                      // written there first, and the tax step may then lower it, as the inclusive
                      // case expects.
                      order_tax_calc(&line.net_value, 3, 33.3333, &line, 2, nullptr, nullptr, &x);
                      EXPECT_NEAR(line.vat_amount, c.vat, 1e-9) << c.what;
                      EXPECT_NEAR(line.vat_rate, 20, 1e-9) << c.what;
                      EXPECT_NEAR(line.net_value, c.net, 1e-9) << c.what;
                      if (c.legal) {
                          // The row starts with a rate of 0, so 10 here shows that the rate was
                          // looked up by its excise code and stored.
                          EXPECT_NEAR(x.excise_rate, 10, 1e-9) << c.what;
                          EXPECT_NEAR(x.excise_amount, c.excise, 1e-9) << c.what;
                      }
                  }).status,
                  0)
            << c.what;
    }
}

// With DA0418 the tax is taken on the line's taxable wholesale value.
TEST_F(OrderTax, AustralianWholesaleTax) {
    set_projects({"DA0418"});
    clear_table("op/opdtaus.m");
    opdtaus_row taxable{};
    char key[16];
    // Uses the same layout as the line keys elsewhere, because the taxable value is found by the
    // key of the order line.
    std::snprintf(key, sizeof key, "%-10.10s%4d", "A100", 1);
    field_set(taxable.line_key, key);
    taxable.taxable_value = 80;
    put_row("op/opdtaus.m", taxable);
    struct aus_case {
        const char* what;
        char inclusive;
        double vat_amount, n, v, g;
    };
    // Both cases tax the stored 80, not the net: 20 % of 80 is 16. The inclusive line starts from
    // 100 + 16 = 116; as 80 is below that, the rate is applied directly, and taking off 16 brings
    // net and goods back to 100.
    const aus_case cases[] = {
        {"exclusive: rate x taxable value", 'N', 0, 100, 16, 100},
        {"inclusive, taxable below the gross: rate x taxable value", 'Y', 16, 100, 16, 100},
    };
    for (const aus_case& c : cases) {
        EXPECT_EQ(in_process([&c, &key] {
                      ophead_row header{};
                      field_set(header.order_number, "A100");
                      opdet_row line{};
                      std::snprintf(line.line_key, sizeof line.line_key, "%s", key);
                      line.net_value = 100;
                      line.vat_amount = c.vat_amount;
                      line.vat_inclusive[0] = c.inclusive;
                      field_set(line.vat_code, "S");
                      line_tax_amounts out;
                      line_tax_calc(out, header, line, 0, 2, line_tax_flags{}, nullptr, nullptr, nullptr);
                      EXPECT_DOUBLE_EQ(out.net, c.n) << c.what;
                      EXPECT_DOUBLE_EQ(out.vat, c.v) << c.what;
                      EXPECT_DOUBLE_EQ(out.goods, c.g) << c.what;
                  }).status,
                  0)
            << c.what;
    }
    // A changed line: its value, and the tax of its taxable value (the line
    // value without a tax basis), kept for the line.
    EXPECT_EQ(in_process([&key] {
                  opdet_row line{};
                  std::snprintf(line.line_key, sizeof line.line_key, "%s", key);
                  field_set(line.vat_code, "S");
                  // A factor of 1 with multiplication keeps the unit conversion neutral, so the
                  // value stays at 4 x 25 = 100.
                  line.unit_factor = 1;
                  line.unit_operator[0] = '*';
                  order_tax_calc(&line.net_value, 4, 25, &line, 2, nullptr, nullptr, nullptr);
                  EXPECT_DOUBLE_EQ(line.net_value, 100);
                  // The tax is 20 % of the new line value of 100, not the 16 that the stored
                  // taxable value of 80 gave in the cases above.
                  EXPECT_DOUBLE_EQ(line.vat_amount, 20);
                  EXPECT_DOUBLE_EQ(line.vat_rate, 20);
              }).status,
              0);
}

// With the sales-tax library the line's tax comes from the jurisdiction
// of its ship-from geo code.
TEST_F(OrderTax, SalesTaxLibrarySetsTheLineTax) {
    set_projects({"DA0263"});
    clear_table("ce/taxjur.m");
    taxjur_row jurisdiction{};
    field_set(jurisdiction.geo_code, "GEO1");
    jurisdiction.state_rate = 6;
    // The two rates differ so that a mix-up would show: on a value of 100 the state rate must give
    // the first VAT of 6 and the county rate the second of 1.5.
    jurisdiction.county_rate = 1.5;
    put_row("ce/taxjur.m", jurisdiction);
    EXPECT_EQ(in_process([] {
                  opdet_row line{};
                  std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "A100", 1);
                  opdet_x x{};
                  // Has to match the geo code of the jurisdiction row, since the library finds its
                  // rates through it.
                  field_set(x.ship_from, "GEO1");
                  order_tax_calc(&line.net_value, 4, 25, &line, 2, nullptr, nullptr, &x);
                  EXPECT_DOUBLE_EQ(line.net_value, 100);
                  EXPECT_DOUBLE_EQ(line.vat_amount, 6);
                  EXPECT_DOUBLE_EQ(line.vat_rate, 6);
                  EXPECT_DOUBLE_EQ(line.second_vat_amount, 1.5);
              }).status,
              0);
}

// With the sales-tax library a line whose tax cannot be found keeps what
// it had and the clerk is told.
TEST_F(OrderTax, FailedSalesTaxLibraryIsReported) {
    set_projects({"DA0263"});
    const child_result r = in_process(
        [] {
            opdet_row line{};
            std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "A100", 1);
            // A figure that is no result of the calculation, so finding 7 again afterwards shows
            // that the failed call left the line's VAT alone.
            line.vat_amount = 7;
            // With a null extension row the library receives zeros and thus no geo code, and the
            // tax lookup fails. The net is still 100 because the value is written before the
            // library is called.
            order_tax_calc(&line.net_value, 2, 50, &line, 2, nullptr, nullptr, nullptr);
            EXPECT_DOUBLE_EQ(line.net_value, 100);
            EXPECT_DOUBLE_EQ(line.vat_amount, 7);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP vst_bad_calctax"), std::string::npos) << r.transcript;
}

}  // namespace
