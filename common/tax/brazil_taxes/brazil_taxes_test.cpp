/*
 * Checks the Brazilian IPI and ICMS calculations in three layers: the plain arithmetic, the taxes
 * and prices of one order or invoice line, and the tax lines generated for a whole order. The
 * fixture writes the tax codes, states, products, VAT codes and services once. Tests then build
 * header and line rows in memory, calculate them, and for whole orders store them, rebuild the tax
 * lines and read the table back. Stored rows stay for later tests, so each stored order has its
 * own number. Calls that should show a pop-up run under a scripted screen, whose transcript is
 * searched for the message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/brazil_taxes/po_tax_headers.h"
#include "common/purchasing/po_tax_lines/po_tax_lines.h"
#include "common/tax/brazil_taxes/po_taxes.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/currencies.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, before any test body runs. Nothing below names the pointer; the
// call is here for its effect.
TempCompanyEnvironment* const company = temp_company();

// ---------------------------------------------------------------- fixtures

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// The row type supplies the file name and the number only the directory prefix, so the two must
// belong together: a wrong number would send the row to another path without a compile error.
template <class Row>
void put_in(int file, const Row& row) {
    put_row(path_of(file, Row::file).c_str(), row);
}

// A tax operation code with the tax type it gives as an IPI and as an
// ICMS code (' ' for none).
void tax_op(const char* code, char ipi, char icms) {
    cetaxop_row r{};
    std::snprintf(r.tax_op_code, sizeof r.tax_op_code, "%-3.3s", code);
    // The blank argument is stored as a zero byte, not as a space, so a code without a tax type
    // looks like a field that was never filled.
    r.ipi_tax[0] = ipi == ' ' ? '\0' : ipi;
    r.icms_tax[0] = icms == ' ' ? '\0' : icms;
    put_in(82, r);
}

// A delivery state with its own tax operation codes and its ICMS rates.
void state(const char* code, const char* icms_op, double rate, double reduction, const char* account,
           const char* service) {
    cestate_row r{};
    std::snprintf(r.statcode, sizeof r.statcode, "%-2.2s", code);
    // The IPI code is the same for every state made here. States differ in their ICMS code and
    // rates, which is how S4, with IC4, gives a type 4 calculation while the order header still
    // says IC1.
    field_set(r.ipi_tax, "IP1");
    field_set(r.icms_tax, icms_op);
    r.icms_rate = rate;
    r.icms_disc_rate = reduction;
    field_set(r.icms_account, account);
    field_set(r.service, service);
    put_in(84, r);
}

// A product whose own tax operation codes tax it.
void stock_codes(const char* warehouse, const char* product) {
    stockl_row r{};
    std::snprintf(r.warehouse, sizeof r.warehouse + 1, "%-2.2s", warehouse);
    std::snprintf(r.product, sizeof r.product, "%-20.20s", product);
    field_set(r.icms_op, "IC1");
    field_set(r.ipi_op, "IP1");
    put_in(88, r);
}

// The service becomes the product looked up for the generated IPI line, and the account goes into
// that line's nominal coding. The rate is a whole percentage: 5 on goods of 200 gives an IPI of
// 10.
void vat_code(const char* code, double rate, const char* service, const char* account) {
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = rate;
    field_set(r.tax_service, service);
    field_set(r.nominal_account, account);
    put_row("ce/cevat.m", r);
}

void service(const char* code, const char* description) {
    // The service row is built as raw bytes, so the offsets must match the table's layout: the
    // code padded to 21 characters at 0, the description at 22 and the unit at 86. The array
    // starts zeroed, which leaves the remaining fields empty.
    char row[293] = {};
    std::snprintf(row, 22, "%-21.21s", code);
    std::snprintf(row + 22, 22, "%s", description);
    std::snprintf(row + 86, 12, "%s", "EACH");
    const int h = FileOpen(22, 1);
    ASSERT_GE(h, 0);
    dbi_write(h, row, sizeof row, 0);
}

// The rows are written once for the suite and shared by its tests, so a changed rate or code here
// moves expected amounts in many of them. Missing-rule cases depend on what is left out: there is
// no state XX, no stock row for P7, no operation ZZ and no service NOSUCH.
struct BrazilTaxes : ::testing::Test {
    static void SetUpTestSuite() {
        set_key("LEGALPAPER", "INVOICE");
        // The base currency differs from the USD that header() puts on each order, so the price
        // and base price of a line are separate amounts and a mix-up between them shows.
        set_key("BASECURR", "BRL");
        tax_op("IP1", '1', '1');
        tax_op("IP0", '3', '1');  // IPI not taxed
        tax_op("IPO", '1', ' ');  // no ICMS type
        tax_op("IC1", '1', '1');
        tax_op("IC4", '1', '4');  // a state's ICMS with a discount of the base
        state("SP", "IC1", 18, 10, "ICMS-300", "ICMSSRV");
        state("S4", "IC4", 18, 10, "ICMS-300", "ICMSSRV");
        state("RJ", "IC1", 12, 0, "ICMS-300", "ICMSSRV");
        stock_codes("W1", "P1");
        stock_codes("W1", "P2");
        vat_code("IP5", 5, "IPISRV", "IPI-200");
        vat_code("IP9", 10, "IPISRV", "IPI-200");
        // A rate of 0 is a valid code that yields no IPI, so a line carrying it adds nothing to
        // any IPI tax line. IPX below has a real rate but names a service without a row.
        vat_code("IPZ", 0, "IPISRV", "IPI-200");
        vat_code("IPX", 5, "NOSUCH", "IPI-200");
        service("IPISRV", "IPI");
        service("ICMSSRV", "ICMS");
    }
};

// The operation codes are padded to four characters, which is why the invoice header test reads
// back "IP1 " with a blank. The order number stays empty here; put_order fills it in before
// storing the row.
poheadl_row context(const char* icms_op, const char* ipi_op, const char* flag = "N", const char* state_code = "SP") {
    poheadl_row c{};
    std::snprintf(c.ipi_tax_op, sizeof c.ipi_tax_op, "%-4.4s", ipi_op);
    std::snprintf(c.icms_tax_op, sizeof c.icms_tax_op, "%-4.4s", icms_op);
    std::snprintf(c.del_state, sizeof c.del_state, "%-2.2s", state_code);
    field_set(c.ipi_on_icms, flag);
    return c;
}

// The rate divides: with 2, a price of 100 has a base price of 50. The company "99" later replaces
// the first characters of the tax lines' nominal accounts.
pohead_row header(const char* order, double rate) {
    pohead_row h{};
    field_set(h.order_no, order);
    field_set(h.currency_code, "USD");
    h.exchange_rate = rate;
    field_set(h.nl_company, "99");
    return h;
}

podet_row goods(const char* order, int number, const char* product, double qty, double price, const char* code) {
    podet_row l{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, number);
    std::memcpy(l.order_no, key, 10);
    std::memcpy(l.order_line_no, key + 10, 4);
    field_set(l.line_type, "G");
    field_set(l.warehouse, "W1");
    field_set(l.product, product);
    l.tran_order_qty = qty;
    l.tran_exp_fcost = price;
    field_set(l.unit_operand, "*");
    l.unit_factor = 1;
    field_set(l.new_vat_code, code);
    field_set(l.goods_vat_ind, "G");
    return l;
}

std::string key_of(const podet_row& l) {
    // The explicit lengths take exactly 10 and 4 characters, so the key comes out whole whether or
    // not the fields end in a zero byte.
    return std::string(l.order_no, 10) + std::string(l.order_line_no, 4);
}

// ---------------------------------------------------------------- calculations

TEST(BrazilTaxAmounts, DiscountTexts) {
    // The price passed in is already net of the discount, so a percentage is worked back to the
    // price before it: 10% on 90 gives 90 x 10 / (100 - 10) = 10, and 25% on 75 gives 25. Without
    // the percent sign the text is the amount itself. 100% has no price to work back to and gives
    // 0, as does text that is not a number.
    struct {
        const char* text;
        double price;
        double amount;
    } cases[] = {
        {"10%", 90, 10}, {"10", 90, 10}, {" 10 % ", 90, 10}, {"", 90, 0},
        {"25%", 75, 25}, {"2.5", 40, 2.5}, {"100%", 50, 0},  {"abc", 50, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(lp_discount_amount(c.text, c.price), c.amount, 1e-9) << c.text;
}

// '*' divides by the factor (12 / 4 = 3), '/' multiplies by it (12 x 4 = 48), and 'R' takes the
// reciprocal of the price without using the factor (1 / 8 = 0.125), with a zero price giving 0
// instead of a division by zero. A '*' factor of 0 or an unknown operator leaves both prices as
// they are.
TEST(BrazilTaxAmounts, PricesPerStockUnit) {
    struct {
        char op;
        double factor, price, base, stock, stock_base;
    } cases[] = {
        {'*', 1, 12, 6, 12, 6},   {'*', 0, 12, 6, 12, 6},        {'*', 4, 12, 6, 3, 1.5},
        {'/', 4, 12, 6, 48, 24},  {'R', 4, 8, 2, 0.125, 0.5},    {'R', 4, 0, 0, 0, 0},
        {'?', 4, 12, 6, 12, 6},
    };
    for (const auto& c : cases) {
        // Neither -1 is an expected result, so an output the function fails to set is caught.
        double s = -1, b = -1;
        lp_stock_unit_prices(c.price, c.base, c.op, c.factor, &s, &b);
        EXPECT_DOUBLE_EQ(s, c.stock) << c.op << c.factor;
        EXPECT_DOUBLE_EQ(b, c.stock_base) << c.op << c.factor;
    }
}

// The tax is the rate on the base, plus the added IPI when the flag is Y or y: (200 + 10) x 18% =
// 37.8. Type 4 also takes the reduction rate of that same sum off the gross: 210 x 10% = 21 leaves
// 179. The tax itself is still worked on the unreduced base, and a rate that rounds to 0 drops the
// tax but not the reduction.
TEST(BrazilTaxAmounts, IcmsByTaxType) {
    struct {
        const char* type;
        double rate, red_rate, base, added;
        const char* flag;
        double tax, reduction, gross_after;
    } cases[] = {
        {"1", 18, 10, 200, 10, "N", 36, 0, 200},     // type 1 never reduces
        {"1", 18, 0, 200, 10, "Y", 37.8, 0, 200},    // IPI in the ICMS base
        {"1", 18, 0, 200, 10, "y", 37.8, 0, 200},
        {"4", 18, 10, 200, 0, "N", 36, 20, 180},     // reduction of the base
        {"4", 18, 10, 200, 10, "Y", 37.8, 21, 179},
        {"4", 0.0000001, 10, 200, 0, "N", 0, 20, 180},  // a rate that rounds to 0
        {"2", 18, 10, 200, 0, "N", 0, 0, 200},      // an untaxed type
    };
    for (const auto& c : cases) {
        // Tax and reduction start at impossible values to prove that an untaxed type sets both to
        // 0. The kept values start empty in each round, so no reduction from an earlier case is
        // put back.
        double tax = -1, reduction = 99, gross = 200, kept_gross = 0, kept_ref = 0;
        char wh[3] = {}, prod[21] = {};
        lp_tax_amount(c.type, c.rate, c.red_rate, &tax, &reduction, c.base, c.added, c.flag, &gross, "W1", "P1", 7,
                      &kept_gross, wh, prod, &kept_ref, 2);
        EXPECT_DOUBLE_EQ(tax, c.tax) << c.type << " " << c.flag;
        EXPECT_DOUBLE_EQ(reduction, c.reduction) << c.type << " " << c.flag;
        EXPECT_DOUBLE_EQ(gross, c.gross_after) << c.type << " " << c.flag;
    }
}

TEST(BrazilTaxAmounts, ReductionIsNotTakenTwice) {
    // The second calculation starts from the reduced gross it kept: the
    // reduction is put back first, so the result stays the same.
    double tax = 0, reduction = 0, gross = 200, kept_gross = 0, kept_ref = 0;
    // These buffers, with the kept gross and the kept reference, are the calculation's memory
    // between calls. They must be passed unchanged to the next call, or a gross that is already
    // reduced cannot be recognised.
    char wh[3] = {}, prod[21] = {};
    lp_tax_amount("4", 18, 10, &tax, &reduction, 200, 0, "N", &gross, "W1", "P1", 7, &kept_gross, wh, prod,
                  &kept_ref, 2);
    ASSERT_DOUBLE_EQ(gross, 180);
    // The gross comes in as 180 and the reduction as 20: 180 + 20 = 200 is restored first, then
    // 10% of the base is taken off again, giving 180. Without the restoring step it would be 160.
    lp_tax_amount("4", 18, 10, &tax, &reduction, 200, 0, "N", &gross, "W1", "P1", 7, &kept_gross, wh, prod,
                  &kept_ref, 2);
    EXPECT_DOUBLE_EQ(gross, 180);
    EXPECT_DOUBLE_EQ(reduction, 20);
    // Another product: the kept reduction is not its own.
    gross = 180;
    // P9 differs from the kept P1, so 180 counts as a full gross and the whole 20 comes off it,
    // leaving 160.
    lp_tax_amount("4", 18, 10, &tax, &reduction, 200, 0, "N", &gross, "W1", "P9", 7, &kept_gross, wh, prod,
                  &kept_ref, 2);
    EXPECT_DOUBLE_EQ(gross, 160);
}

// The header's characters replace those of the line's account position by position, up to the
// header's first blank: "7 7" changes only the A of ABCDEF. A '-' in the line's account stays, so
// 9999 over IPI-200 gives 999-200. The result is never longer than the line's account, nor than 16
// characters.
TEST(BrazilTaxAmounts, CodingAccountTakesTheHeaderAccount) {
    struct {
        const char* header;
        const char* line;
        const char* coded;
    } cases[] = {
        {"99", "IPI-200", "99I-200"},     {"9999", "IPI-200", "999-200"}, {"", "IPI-200", "IPI-200"},
        {"7 7", "ABCDEF", "7BCDEF"},      {"12345678", "AB", "12"},       {"12345678901234567", "ABCDEFGHIJKLMNOPQ",
                                                                            "1234567890123456"},
    };
    for (const auto& c : cases) {
        char out[17];
        lp_po_coding_account(c.header, c.line, out);
        EXPECT_STREQ(out, c.coded) << c.header << " over " << c.line;
    }
}

// ---------------------------------------------------------------- one line

TEST_F(BrazilTaxes, LineTaxesAndPrices) {
    // Goods of 2 x 100 give an IPI of 10 and, at 18%, an ICMS of 36. The header's IP0 alone stops
    // the IPI, though state and product both carry IP1. Under S4 the reduction of 20 covers the
    // whole line, so each of the two units loses 10 and the price falls to 90. A discount raises
    // the taxed amount but leaves the price at 100.
    struct {
        const char* icms_op;
        const char* ipi_op;
        const char* flag;
        const char* state;
        const char* discount;
        double ipi, icms, reduction, price, base_price;
    } cases[] = {
        // qty 2 at 100, IPI 5 %, ICMS 18 % (reduction 10 % under type 4)
        {"IC1", "IP1", "N", "SP", "", 10, 36, 0, 100, 50},
        {"IC1", "IP1", "Y", "SP", "", 10, 37.8, 0, 100, 50},
        {"IC1", "IP1", "N", "S4", "", 10, 36, 20, 90, 45},
        {"IC1", "IP0", "N", "SP", "", 0, 36, 0, 100, 50},
        {"IC1", "IP1", "N", "RJ", "", 10, 24, 0, 100, 50},
        // a discount amount of 10 on 100: (100 + 10) x 2 is taxed
        {"IC1", "IP1", "N", "RJ", "10", 11, 26.4, 0, 100, 50},
    };
    for (const auto& c : cases) {
        const char* product = "P1";
        const poheadl_row ctx = context(c.icms_op, c.ipi_op, c.flag, c.state);
        const pohead_row head = header("PO0", 2);
        podet_row line = goods("PO0", 1, product, 2, 100, "IP5");
        podetl_row lp{};
        // The 1 before the header asks for the conversion to base currency; with no supplier row
        // given, the header's rate of 2 is used. A result of -1 means success, 0 a missing rule.
        EXPECT_EQ(lp_po_line_taxes(&ctx, &lp, &line, 2, 1, &head, nullptr, 2, c.discount), -1) << c.icms_op;
        EXPECT_DOUBLE_EQ(lp.ipi_value, c.ipi) << c.icms_op << c.ipi_op << c.flag << c.state;
        EXPECT_DOUBLE_EQ(lp.icms_value, c.icms) << c.icms_op << c.ipi_op << c.flag << c.state;
        EXPECT_DOUBLE_EQ(lp.icms_reduction, c.reduction) << c.icms_op << c.flag;
        EXPECT_NEAR(line.tran_exp_fcost, c.price, 1e-9) << c.icms_op << c.flag;
        EXPECT_NEAR(line.tran_exp_cost, c.base_price, 1e-9) << c.icms_op << c.flag;
        EXPECT_NEAR(line.foreign_exp_cost, c.price, 1e-9);
        EXPECT_NEAR(line.local_expect_cost, c.base_price, 1e-9);
        // The list cost is the price before discount: 100 + 10 = 110 in the last case, and simply
        // the price where no discount is given.
        EXPECT_NEAR(line.list_cost_stock_u, c.price + lp.discount, 1e-9);
        EXPECT_NEAR(line.cost_price_u, c.price, 1e-9);
        // Kind '0' marks an ordinary line. Generated lines carry '1' for ICMS and '2' for IPI, and
        // the calculation and the rebuild both depend on telling them apart.
        EXPECT_EQ(lp.line_kind[0], '0');
    }
}

TEST_F(BrazilTaxes, RecalculatingAReducedLineKeepsItsPrice) {
    const poheadl_row ctx = context("IC1", "IP1", "N", "S4");
    const pohead_row head = header("PO0", 1);
    podet_row line = goods("PO0", 1, "P1", 2, 100, "IP5");
    podetl_row lp{};
    ASSERT_EQ(lp_po_line_taxes(&ctx, &lp, &line, 2, 0, &head, nullptr, 2, ""), -1);
    ASSERT_DOUBLE_EQ(line.tran_exp_fcost, 90);
    // The same line and legal-paper row go into each call, so every round starts from the reduced
    // 90 and the stored reduction of 20. The taxes still come out as for 2 x 100, which shows that
    // the full price was restored first.
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(lp_po_line_taxes(&ctx, &lp, &line, 2, 0, &head, nullptr, 2, ""), -1);
        EXPECT_DOUBLE_EQ(line.tran_exp_fcost, 90);
        EXPECT_DOUBLE_EQ(lp.ipi_value, 10);
        EXPECT_DOUBLE_EQ(lp.icms_value, 36);
        EXPECT_DOUBLE_EQ(lp.icms_reduction, 20);
        EXPECT_DOUBLE_EQ(line.tran_exp_cost, 90);  // no conversion asked
    }
    // A price typed anew is reduced from itself, not with the old reduction.
    line.tran_exp_fcost = 50;
    // 2 x 50 gives a gross of 100 and a reduction of 10, or 5 a unit, hence 45. Putting the old 20
    // back first would have started from 60 a unit.
    ASSERT_EQ(lp_po_line_taxes(&ctx, &lp, &line, 2, 0, &head, nullptr, 2, ""), -1);
    EXPECT_DOUBLE_EQ(lp.icms_reduction, 10);
    EXPECT_DOUBLE_EQ(line.tran_exp_fcost, 45);
}

// A tax line must not be taxed again, or each recalculation would compound the tax. The call still
// succeeds and records the discount, but leaves the kind, the tax amounts and the price untouched.
TEST_F(BrazilTaxes, GeneratedTaxLinesAreLeftAlone) {
    const poheadl_row ctx = context("IC1", "IP1");
    const pohead_row head = header("PO0", 1);
    for (const char* kind : {"1", "2"}) {
        podet_row line = goods("PO0", 9, "IPISRV", 1, 15, "IP5");
        field_set(line.line_type, "S");
        podetl_row lp{};
        field_set(lp.line_kind, kind);
        EXPECT_EQ(lp_po_line_taxes(&ctx, &lp, &line, 2, 1, &head, nullptr, 2, "5"), -1);
        EXPECT_EQ(lp.line_kind[0], kind[0]);
        EXPECT_DOUBLE_EQ(lp.discount, 5);
        EXPECT_DOUBLE_EQ(lp.ipi_value, 0);
        EXPECT_DOUBLE_EQ(line.tran_exp_fcost, 15);
    }
}

// Each case breaks one lookup: a state without a row, a product without a stock row, an operation
// code with no ICMS type, and an operation code without a row. Every failure names its own
// message, returns 0 and leaves the price at 100.
TEST_F(BrazilTaxes, MissingTaxRulesAreReported) {
    struct {
        const char* icms_op;
        const char* ipi_op;
        const char* state_code;
        const char* product;
        const char* message;
    } cases[] = {
        {"IC1", "IP1", "XX", "P1", "missing_state"},
        {"IC1", "IP1", "SP", "P7", "no_stock_lp"},
        {"IPO", "IP1", "SP", "P1", "invalid_tax_det"},
        {"IC1", "ZZ", "SP", "P1", "invalid_tax_op"},
    };
    for (const auto& c : cases) {
        const poheadl_row ctx = context(c.icms_op, c.ipi_op, "N", c.state_code);
        const pohead_row head = header("PO0", 1);
        podet_row line = goods("PO0", 1, c.product, 2, 100, "IP5");
        podetl_row lp{};
        // Starts at 1, which is neither success (-1) nor failure (0), so a call that never ran
        // cannot pass.
        int result = 1;
        const std::string shown =
            screen_scripted("ENTER\n", [&] { result = lp_po_line_taxes(&ctx, &lp, &line, 2, 1, &head, nullptr, 2, ""); });
        EXPECT_EQ(result, 0) << c.message;
        EXPECT_NE(shown.find(std::string("POPUP ") + c.message), std::string::npos) << shown;
        EXPECT_DOUBLE_EQ(line.tran_exp_fcost, 100) << c.message;
    }
}

// ---------------------------------------------------------------- tax lines of an order

struct order_line {
    std::string key;
    char type;
    char marker;
    std::string code;
    double qty, price, base_price;
    char kind;  // of its legal-paper row, ' ' when it has none
};

std::vector<order_line> lines_of(const char* order) {
    std::vector<order_line> out;
    const int h = FileOpen(47, 1);
    char key[64] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    // This read only sets the position; its status is ignored because no line has the bare order
    // number as its key. The loop then steps forward from there and ends at the first line of
    // another order or at the end of the table.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    podet_row l{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0 && std::strncmp(l.order_no, key, 10) == 0) {
        // Cleared for each line, so a line without a legal-paper row cannot show the kind of the
        // one before.
        podetl_row lp{};
        const std::string k = key_of(l);
        char lk[32];
        // The legal-paper row is keyed by the 14-character line key padded with a blank to 15.
        std::snprintf(lk, sizeof lk, "%-15.15s", k.c_str());
        const bool has = lp_record_read(LP_READ_EQUAL, 1, lk, 0, &lp, LP_PO_LINE) != 0;
        out.push_back({k, l.line_type[0], l.goods_vat_ind[0], std::string(field_text(l.new_vat_code)),
                       l.tran_order_qty, l.tran_exp_fcost, l.tran_exp_cost, has ? lp.line_kind[0] : ' '});
    }
    return out;
}

// The nominal coding of a line: its account and value and base value, and
// the taxed flag of its legal-paper row.
struct coding {
    std::string account;
    // No expected value is -1, so a coding row that was not found fails the comparison instead of
    // passing as zero.
    double value = -1, base_value = -1;
    std::string taxed;
    double icms = -1;
};

coding coding_of(const std::string& line_key) {
    coding c;
    char key[64] = {};
    // One key serves both tables: "O", the line key padded to 22 characters, then six zeros. The
    // coding and its legal-paper row are therefore read with the same buffer.
    std::snprintf(key, sizeof key, "O%-22.22s000000", line_key.c_str());
    ponlcode_row row{};
    if (FileRead(27, 1, 'D', 1, key, 0, &row, 0) && errcode == 0) {
        c.account = std::string(field_text(row.account));
        c.value = row.value;
        c.base_value = row.base_value;
    }
    ponlcol_row lp{};
    if (lp_record_read(LP_READ_EQUAL, 1, key, 0, &lp, LP_PO_CODING)) {
        c.taxed = std::string(field_text(lp.taxed));
        c.icms = lp.amount;
    }
    return c;
}

// Stores an order as it would stand before its tax lines are built: the legal-paper header, then
// each line with its taxes calculated and its legal-paper row beside it. The rebuild adds up the
// stored tax amounts, so the calculation has to come before both writes.
void put_order(const char* order, const std::vector<podet_row>& lines, const poheadl_row& ctx) {
    poheadl_row head = ctx;
    std::snprintf(head.order_no, sizeof head.order_no, "%-10.10s", order);
    lp_record_write(LP_WRITE_ADD, 1, &head, LP_PO_HEAD);
    const pohead_row h = header(order, 2);
    for (podet_row line : lines) {
        podetl_row lp{};
        std::snprintf(lp.line_key, sizeof lp.line_key, "%-15.15s", key_of(line).c_str());
        // Comment lines have nothing to tax. Their legal-paper row is stored uncalculated, so its
        // kind stays a zero byte, unlike the '0' of a calculated line.
        if (line.line_type[0] != 'C') {
            ASSERT_EQ(lp_po_line_taxes(&ctx, &lp, &line, 2, 1, &h, nullptr, 2, ""), -1);
        }
        put_in(47, line);
        ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &lp, LP_PO_LINE), -1) << dbi_errmsg();
    }
}

struct rebuild_result {
    int result = 0;
    double order_total = 0, base_total = 0;
    std::string shown;
};

// The totals go in as the order has them and come back adjusted in the result. Without keys the
// script is empty, which suits runs that expect no pop-up.
rebuild_result rebuild(const char* order, double order_total, double base_total, const std::string& keys = "") {
    rebuild_result r;
    r.order_total = order_total;
    r.base_total = base_total;
    pohead_row head = header(order, 2);
    r.shown = screen_scripted(keys, [&] {
        // "IP9" is the default code, under which IPI from lines without a code is gathered. Mind
        // the order of the last two arguments: the base total comes before the order total, and
        // both are doubles, so a swap would compile.
        r.result = lp_po_tax_lines_rebuild(&head, nullptr, FileOpen(47, 1), 2, FileOpen(22, 1), "IP9",
                                           &r.base_total, &r.order_total);
    });
    return r;
}

TEST_F(BrazilTaxes, RebuildingMakesOneLinePerIpiCodeAndOneIcmsLine) {
    podet_row comment = goods("PO1", 3, "", 0, 0, "");
    field_set(comment.line_type, "C");
    put_order("PO1",
              {goods("PO1", 1, "P1", 2, 100, "IP5"),    // IPI 10, ICMS 36
               goods("PO1", 2, "P2", 1, 50, ""),        // ICMS 9; its IPI (below) under the default code
               comment,                                 //
               goods("PO1", 4, "P2", 1, 10, "IPZ")},    // IPI 0 (no line), ICMS 1.8
              context("IC1", "IP1"));
    // A line without an IPI code whose legal-paper row carries IPI (as a
    // line whose code was taken off after its calculation).
    podetl_row lp{};
    ASSERT_EQ(lp_record_read(LP_READ_EQUAL, 1, "PO1          2 ", 0, &lp, LP_PO_LINE), -1);
    lp.ipi_value = 5;
    ASSERT_EQ(lp_record_write(LP_WRITE_REWRITE, 1, &lp, LP_PO_LINE), -1);

    struct expected_line {
        const char* key;
        char type, marker;
        const char* code;
        double price, base_price;
        char kind;
    };
    const std::vector<expected_line> expected = {
        {"PO1          1", 'G', 'G', "IP5", 100, 50, '0'}, {"PO1          2", 'G', 'G', "", 50, 25, '0'},
        {"PO1          3", 'C', 'G', "", 0, 0, '\0'},      {"PO1          4", 'G', 'G', "IPZ", 10, 5, '0'},
        {"PO1          5", 'S', 'V', "IP5", 10, 5, '2'},   {"PO1          6", 'S', 'V', "IP9", 5, 2.5, '2'},
        {"PO1          7", 'S', 'V', "", 46.8, 23.4, '1'},
    };
    // The goods come to 200 + 50 + 10 = 260, or 130 in base currency. The IPI lines add 10 + 5,
    // giving 275 and 137.5. The second run starts from those figures, so it has to take the old 15
    // off before adding the new.
    double order_total = 260, base_total = 130;
    for (int run = 1; run <= 2; ++run) {
        // Twice in a row: the second run replaces the lines of the first
        // and leaves the totals as the first left them.
        const rebuild_result r = rebuild("PO1", order_total, base_total);
        order_total = r.order_total;
        base_total = r.base_total;
        ASSERT_EQ(r.result, -1) << r.shown;
        EXPECT_DOUBLE_EQ(r.order_total, 275) << "run " << run;  // the IPI lines count, the ICMS line not
        EXPECT_DOUBLE_EQ(r.base_total, 137.5) << "run " << run;
        const auto lines = lines_of("PO1");
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same position.
        ASSERT_EQ(lines.size(), expected.size()) << "run " << run;
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto& e = expected[i];
            const auto& l = lines[i];
            EXPECT_EQ(l.key, e.key) << i;
            EXPECT_EQ(l.type, e.type) << e.key;
            EXPECT_EQ(l.marker, e.marker) << e.key;
            EXPECT_EQ(l.code, e.code) << e.key;
            EXPECT_NEAR(l.price, e.price, 1e-9) << e.key;
            EXPECT_NEAR(l.base_price, e.base_price, 1e-9) << e.key;
            EXPECT_EQ(l.kind, e.kind) << e.key;
            if (e.type == 'S') {
                EXPECT_DOUBLE_EQ(l.qty, 1) << e.key;
            }
        }
    }
    // The IPI lines are coded to the VAT code's account, the ICMS line to
    // the state's, each under the header's account.
    const coding ipi = coding_of("PO1          5");
    // The "99" from header() covers the first two characters of IPI-200; the ICMS account below
    // becomes 99MS-300 in the same way.
    EXPECT_EQ(ipi.account, "99I-200");
    EXPECT_DOUBLE_EQ(ipi.value, 10);
    EXPECT_DOUBLE_EQ(ipi.base_value, 5);
    EXPECT_EQ(ipi.taxed, "n");
    EXPECT_DOUBLE_EQ(ipi.icms, 0);
    const coding icms = coding_of("PO1          7");
    EXPECT_EQ(icms.account, "99MS-300");
    EXPECT_DOUBLE_EQ(icms.value, 46.8);
    EXPECT_EQ(icms.taxed, "y");
    EXPECT_DOUBLE_EQ(icms.icms, 0);
}

TEST_F(BrazilTaxes, AMissingTaxServiceBuildsNoLine) {
    // IPX has a rate of 5, so an IPI of 10 is calculated and stored, but its service NOSUCH has no
    // row when the rebuild needs it. The message is shown, that line is skipped and the totals
    // stay the same, yet the rebuild goes on to the ICMS line and still reports success.
    put_order("PO2", {goods("PO2", 1, "P1", 2, 100, "IPX")}, context("IC1", "IP1"));
    const rebuild_result r = rebuild("PO2", 200, 100, "ENTER\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(r.shown.find("POPUP missing_service (\"NOSUCH\")"), std::string::npos) << r.shown;
    EXPECT_DOUBLE_EQ(r.order_total, 200);
    EXPECT_DOUBLE_EQ(r.base_total, 100);
    const auto lines = lines_of("PO2");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].kind, '1');  // the ICMS line only
    EXPECT_NEAR(lines[1].price, 36, 1e-9);
}

TEST_F(BrazilTaxes, AnOrderWithoutTaxesGetsNoTaxLines) {
    // An untaxed IPI operation and a state without ICMS: both totals 0.
    stock_codes("W1", "P3");
    // The state has ICMS codes and an account but a rate of 0, so the ICMS is left out for its
    // zero amount and not for a missing rule. The header's IP0 does the same for IPI.
    state("Z0", "IC1", 0, 0, "ICMS-300", "ICMSSRV");
    put_order("PO4", {goods("PO4", 1, "P3", 1, 10, "IP5")}, context("IC1", "IP0", "N", "Z0"));
    const rebuild_result r = rebuild("PO4", 10, 5);
    EXPECT_EQ(r.result, -1);
    EXPECT_DOUBLE_EQ(r.order_total, 10);
    EXPECT_DOUBLE_EQ(r.base_total, 5);
    EXPECT_EQ(lines_of("PO4").size(), 1u);
}

// ---------------------------------------------------------------- invoices and headers

TEST_F(BrazilTaxes, InvoiceLineTaxesTakeTheOrderLinesDiscount) {
    // Only the legal-paper row of the order line is stored, with nothing but a key and a discount,
    // since the discount is all that the invoice line takes from it.
    podetl_row order_lp{};
    std::snprintf(order_lp.line_key, sizeof order_lp.line_key, "%-15.15s", "PO5          1");
    order_lp.discount = 10;
    ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &order_lp, LP_PO_LINE), -1);
    poinvhl_row ctx{};
    std::snprintf(ctx.ipi_tax_op, sizeof ctx.ipi_tax_op, "%-4.4s", "IP1");
    std::snprintf(ctx.icms_tax_op, sizeof ctx.icms_tax_op, "%-4.4s", "IC1");
    std::snprintf(ctx.del_state, sizeof ctx.del_state, "%-2.2s", "RJ");
    const pohead_row head = header("PO5", 2);
    struct {
        const char* order_line;
        double quantity, price, ipi, icms, new_price, base_price;
    } cases[] = {
        {"PO5          1", 2, 100, 11, 26.4, 100, 50},  // (100 + 10) x 2 taxed
        {"PO5          9", 2, 100, 10, 24, 100, 50},    // no order row: no discount
        {"PO5          1", 0.0000001, 100, 0, 0, 0, 0},  // no quantity: no price
    };
    // With operator '/' and factor 2 the stock prices are twice the line's: 100 becomes 200, and
    // the base price of 50 becomes 100. A quantity that rounds to 0 leaves no price to divide out,
    // so every price and tax ends at 0.
    for (const auto& c : cases) {
        lp_invoice_line line;
        line.type = 'G';
        field_set(line.warehouse, "W1");
        field_set(line.product, "P2");
        field_set(line.ipi_code, "IP5");
        line.quantity = c.quantity;
        line.price = c.price;
        line.unit_op = '/';
        line.unit_factor = 2;
        poinvdl_row lp{};
        ASSERT_EQ(lp_inv_line_taxes(&ctx, &lp, &line, c.order_line, 2, 1, &head, nullptr), -1);
        EXPECT_DOUBLE_EQ(lp.ipi_value, c.ipi) << c.order_line << " " << c.quantity;
        EXPECT_DOUBLE_EQ(lp.icms_value, c.icms) << c.order_line << " " << c.quantity;
        EXPECT_NEAR(line.price, c.new_price, 1e-9) << c.order_line << " " << c.quantity;
        EXPECT_NEAR(line.base_price, c.base_price, 1e-9);
        EXPECT_NEAR(line.stock_price, c.new_price * 2, 1e-9);
        EXPECT_NEAR(line.stock_base_price, c.base_price * 2, 1e-9);
        EXPECT_EQ(lp.line_kind[0], '0');
    }
}

// The check both fills and compares. It creates a missing invoice header from the order's,
// completes blank fields of an existing one, and refuses with 0 when a filled field differs.
TEST_F(BrazilTaxes, InvoiceHeaderAgainstTheOrders) {
    poheadl_row order = context("IC1", "IP1", "Y");
    std::snprintf(order.order_no, sizeof order.order_no, "%-10.10s", "PO6");
    field_set(order.transit_code, "T1");
    ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &order, LP_PO_HEAD), -1);

    // The first check makes the invoice's header from the order's.
    poinvhl_row inv{};
    EXPECT_EQ(lp_inv_header_check("PO6", "INV6", &inv), -1);
    poinvhl_row stored{};
    ASSERT_EQ(lp_record_read(LP_READ_EQUAL, 1, "INV6              ", 0, &stored, LP_PO_INV_HEAD), -1);
    EXPECT_EQ(field_text(stored.ipi_tax_op), "IP1 ");
    EXPECT_EQ(field_text(stored.del_state), "SP");
    EXPECT_EQ(field_text(stored.ipi_on_icms), "Y");
    EXPECT_EQ(field_text(stored.transit_code), "T1");
    EXPECT_EQ(lp_inv_header_check("PO6", "INV6", &inv), -1);  // and then agrees with it

    struct {
        const char* state;
        const char* transit;
        const char* message;
    } cases[] = {
        {"RJ", "T1", "diff_state"},
        {"", "T9", "diff_transit_code"},
        {"RJ", "T9", "diff_state"},  // the first difference is the one told
    };
    for (const auto& c : cases) {
        stored = poinvhl_row{};
        std::snprintf(stored.invoice_key, sizeof stored.invoice_key, "%-18.18s", "INV7");
        field_set(stored.del_state, c.state);
        field_set(stored.transit_code, c.transit);
        // The cases share one invoice key, so the row of the previous case must go before the next
        // is added. In the first case there is nothing to erase, and the status is not looked at.
        lp_record_erase(1, "INV7              ", LP_PO_INV_HEAD);
        ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &stored, LP_PO_INV_HEAD), -1);
        int result = 1;
        const std::string shown = screen_scripted("ENTER\n", [&] { result = lp_inv_header_check("PO6", "INV7", &inv); });
        EXPECT_EQ(result, 0) << c.message;
        EXPECT_NE(shown.find(std::string("POPUP ") + c.message), std::string::npos) << shown;
        EXPECT_EQ(shown.find("POPUP", shown.find("POPUP") + 5), std::string::npos) << "one pop-up only: " << shown;
        // The blank fields took the order's.
        ASSERT_EQ(lp_record_read(LP_READ_EQUAL, 1, "INV7              ", 0, &stored, LP_PO_INV_HEAD), -1);
        // The completed row is stored even though the check refused the invoice. A filled state
        // such as RJ is kept, and only a blank one takes the order's SP.
        EXPECT_EQ(field_text(stored.ipi_tax_op), "IP1 ");
        EXPECT_EQ(field_text(stored.del_state), *c.state ? c.state : "SP");
    }
    // An order without a legal-paper header has nothing to check.
    EXPECT_EQ(lp_inv_header_check("PO99", "INV8", &inv), -1);
}

TEST_F(BrazilTaxes, IpiExemptLines) {
    const podet_row line = goods("PO0", 1, "P1", 1, 10, "IP5");
    const poheadl_row taxed = context("IC1", "IP1");
    EXPECT_EQ(lp_line_ipi_exempt(&taxed, &line), 0);
    const poheadl_row untaxed = context("IC1", "IP0");
    EXPECT_EQ(lp_line_ipi_exempt(&untaxed, &line), -1);
    const poheadl_row nowhere = context("IC1", "IP1", "N", "XX");
    int result = 1;
    screen_scripted("ENTER\n", [&] { result = lp_line_ipi_exempt(&nowhere, &line); });
    // A line whose rules cannot be found counts as exempt after the message, so -1 does not by
    // itself prove that an untaxed operation was found.
    EXPECT_EQ(result, -1);
}

TEST_F(BrazilTaxes, TaxFieldsOnTheScreen) {
    podetl_row lp{};
    lp.ipi_value = 10;
    lp.icms_value = 36.5;
    lp.ipi_rate = 5;
    lp.icms_rate = 18;
    lp.icms_reduction = 20;
    lp.icms_red_rate = 10;
    const podet_row line = goods("PO0", 1, "P1", 3, 33.333, "IP5");
    poinvdl_row inv{};
    inv.icms_value = 7.25;
    field_set(inv.use_code, "U1");
    poheadl_row head = context("IC1", "IP1", "Y");
    const std::string shown = screen_scripted("ENTER\n", [&] {
        setapp("po", "purchase_taxes", 10);
        openform("legal_paper");
        lp_po_line_tax_show(&lp, 2, &line);
        openform("extra_info");
        // The second argument is the number of decimals, so 7.25 appears as 7.250 and 2 x 1.25 as
        // 2.500. The order line above is shown with two, where 99.999 becomes 100.00.
        lp_inv_line_tax_show(&inv, 3, 2, 1.25);
        openform("header_details");
        lp_po_header_tax_show(&head);
        getkey();
    });
    for (const char* expected : {
             "ipi = \"10.00               \"", "icms = \"36.50               \"", "icms_disc = \"20.00",
             "icms_disc_rate = \"10.00", "value = \"100.00              \"",  // 3 x 33.333 rounded
             "icms = \"7.250", "value = \"2.500", "use_code = \"U1\"", "amount_msg = \"Value\"",
             "ipi_tax_op = \"IP1 \"", "del_state = \"SP\"", "ipi_on_icms = \"Y\"",
             "ipi_on_icms_msg = \"IPI in ICMS base\""})
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << "\n" << shown;
}

// ---------------------------------------------------------------- rates of the supplier

void currency(const char* code) {
    currency_rec row{};
    // The ten-character key overlays the start of the record: five blanks, the currency code and
    // two blanks. The size of 11 leaves room for the terminator that snprintf adds.
    std::snprintf(reinterpret_cast<char*>(&row), 11, "     %-3.3s  ", code);
    field_set(row.operator_, "*");
    row.decimals = 2;
    const int h = dbi_open("ce/cencur.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    dbi_write(h, &row, sizeof row, 0);
    dbi_close(h, 0);
}

// A rate definition of the pair, so that rates given for it can be used.
void currency_pair(const char* first, const char* second) {
    // A pair needs a row in each of two tables under the same ten-character key, such as
    // "BRL24USDSP". The second row also holds the two codes side by side, "BRLUSD", as a key of
    // its own.
    char key[16];
    std::snprintf(key, sizeof key, "%-3.3s24%-3.3sSP", first, second);
    currency_rec row{};
    std::memcpy(&row, key, 10);
    field_set(row.operator_, "*");
    int h = dbi_open("ce/cencur.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    dbi_write(h, &row, sizeof row, 0);
    dbi_close(h, 0);
    cencure_row ext{};
    field_set(ext.cencur_key, key);
    std::snprintf(ext.currency_pair_key, sizeof ext.currency_pair_key, "%-3.3s%-3.3s", first, second);
    ext.significant_digits = 6;
    field_set(ext.fixed_indicator, "N");
    field_set(ext.sub_denomination, "N");
    field_set(ext.obsolete_indicator, "N");
    h = dbi_open("ce/cencure.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    dbi_write(h, &ext, sizeof ext, 0);
    dbi_close(h, 0);
}

TEST_F(BrazilTaxes, BasePriceByTheSuppliersRates) {
    // With rate records the base price comes from the supplier's rate into
    // the base currency, not from the header's exchange rate.
    currency("BRL");
    currency("USD");
    currency_pair("BRL", "USD");
    // The project setting is global to the tests, so it is cleared again at the end to keep later
    // ones on the header's rate.
    set_projects({"DA0659"});
    const child_result r = in_process([] {
        char supplier[919] = {};
        const double rate = 4;
        // The supplier row is raw bytes, with the rate at 118 and its operator at 134. A rate of 4
        // with '*' makes the base price 100 x 4 = 400, while the header's rate of 2 would give 50,
        // so the result shows which one was used.
        std::memcpy(supplier + 118, &rate, sizeof rate);
        std::memcpy(supplier + 134, "*", 2);
        const poheadl_row ctx = context("IC1", "IP1");
        const pohead_row head = header("PO0", 2);
        podet_row line = goods("PO0", 1, "P1", 2, 100, "IP5");
        podetl_row lp{};
        // The document's own rate record is the shared one before and after.
        rate_record document{};
        std::memcpy(document.target, "GBP", 3);
        // The last rate is shared state that a caller may still need for its own document. Marking
        // it GBP before the call shows afterwards that the calculation put it back.
        curr_set_last_rate(document);
        ASSERT_EQ(lp_po_line_taxes(&ctx, &lp, &line, 2, 1, &head, supplier, 2, ""), -1);
        EXPECT_NEAR(line.tran_exp_fcost, 100, 1e-9);
        EXPECT_NEAR(line.tran_exp_cost, 400, 1e-9);
        EXPECT_NEAR(line.local_expect_cost, 400, 1e-9);
        EXPECT_STREQ(curr_last_rate().target, "GBP");
        // Rates that cannot be used leave the base price at the price.
        std::memcpy(supplier + 134, "?", 2);
        // The line is built afresh because the previous call wrote its results into it. With an
        // unusable operator the base price falls back to the price, 100, and not to the header's
        // rate.
        line = goods("PO0", 1, "P1", 2, 100, "IP5");
        ASSERT_EQ(lp_po_line_taxes(&ctx, &lp, &line, 2, 1, &head, supplier, 2, ""), -1);
        EXPECT_NEAR(line.tran_exp_cost, 100, 1e-9);
        pohead_row other = header("PO0", 2);
        // XXX has neither a currency row nor a pair. The operator is set back to '*' next, so the
        // currency is the only thing wrong in this case.
        field_set(other.currency_code, "XXX");
        std::memcpy(supplier + 134, "*", 2);
        line = goods("PO0", 1, "P1", 2, 100, "IP5");
        ASSERT_EQ(lp_po_line_taxes(&ctx, &lp, &line, 2, 1, &other, supplier, 2, ""), -1);
        EXPECT_NEAR(line.tran_exp_cost, 100, 1e-9);
    });
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
