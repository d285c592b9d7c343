// Invoice print fields on a temporary company: totals in the customer's
// currency, a line's price per selling unit, the settlement and VAT texts
// of the foot, the batch lines and the small text helpers.
#include "sales/document_print/invoice_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "common/screens/testing/same_process.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/currencies.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"

namespace {

using namespace document_print_test;

// Checks the invp1 print functions by what they leave behind: amounts changed in place, texts in
// structs owned by the caller, or words found in a spool file. Stored data goes in through put_row
// and set_key, while headers, lines and stock rows are mostly built in memory and passed directly.
// Where print fields are bound, the spool is opened first, each printout follows its binding, and
// the text is read after spoolcl. Projects and EC services that a test installs are taken out
// again at its end.
const auto* env = temp_company();

// key10 must have at least 10 characters, because exactly that many bytes are copied over the
// start of the row, without a NUL. The keys used here hold base currency (3), year (2), currency
// (3) and rate type (2), so "     GBP  " leaves all but the currency blank.
void currency_row(const char* key10, const char* op, int decimals) {
    cencur_row r{};
    std::memcpy(&r, key10, 10);
    field_set(r.operator_, op);
    field_set(r.frequency, "Y");
    r.decimals = decimals;
    put_row("ce/cencur.m", r);
}

void customer(const char* code, const char* currency) {
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%s", code);
    std::snprintf(c.currency, sizeof c.currency, "%s", currency);
    put_row("sl/slcust.m", c);
}

// A company in pounds whose US customers' amounts are divided by 2.
void currencies() {
    // These values must agree with the rate rows below: GBP, 24 and YR are the parts of
    // "GBP24USDYR" around the customer's USD.
    set_key("BASECURR", "GBP");
    set_key("SLYEAR", "24");
    set_key("SLCURRTYPE", "YR");
    set_key("SLPERIOD", "03");
    currency_row("     GBP  ", "*", 2);
    currency_row("     USD  ", "*", 2);
    currency_row("        YR", "*", 0);
    currency_row("GBP24USDYR", "/", 0);
    cerate_row rate{};
    std::memcpy(&rate, "GBP24USDYR          ", 20);
    rate.rate = 2;
    put_row("ce/cerate.m", rate);
    customer("CUSD", "USD");
    customer("CGBP", "GBP");
    customer("CNONE", "");
    // CHF gets no currency row and no rate, which makes CCHF the case of a missing rate.
    customer("CCHF", "CHF");
}

struct Amounts {
    double a = 100, b = 20, c = 120, d = 40;
};

// Runs the conversion on fresh amounts, which invp1_currency changes through the pointers. The
// customer need not exist, as only the header names it; popup is 1 where a missing rate is to be
// reported.
Amounts converted(const char* cust, int popup = 0) {
    Amounts m;
    const ophead_row h = header("I1", cust);
    int handle = -1;
    AOpen("sl/slcust.m", nullptr, 0, &handle, 0, 0);
    invp1_currency(&h, &m.a, &m.b, &m.c, handle, popup, "15/03/24", &m.d);
    dbi_close(handle, 0);
    return m;
}

TEST(InvoiceCurrency, AmountsInTheCustomersCurrency) {
    currencies();
    struct Case {
        const char* customer;
        double a, b, c;
    } cases[] = {
        {"CUSD", 50, 10, 60},    // rate '/' 2
        {"CGBP", 100, 20, 120},  // the base currency: rate 1
        {"CNONE", 100, 20, 120}, // no currency: no conversion
        {"GONE", 100, 20, 120},  // no customer
    };
    for (const Case& c : cases) {
        const Amounts m = converted(c.customer);
        EXPECT_DOUBLE_EQ(m.a, c.a) << c.customer;
        EXPECT_DOUBLE_EQ(m.b, c.b) << c.customer;
        EXPECT_DOUBLE_EQ(m.c, c.c) << c.customer;
        EXPECT_DOUBLE_EQ(m.d, 40) << c.customer << ": the fourth amount only under LEGALPAPER INDIA";
    }
    // A missing rate, asked to tell: the message, amounts unchanged.
    const child_result run = in_process([] {
        // The expected message names the parts of the failed lookup: year 24 from SLYEAR, currency
        // CHF from the customer and type YR from SLCURRTYPE.
        const Amounts m = converted("CCHF", 1);
        EXPECT_DOUBLE_EQ(m.a, 100);
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP rate_missing (\"24\", \"CHF\", \"YR\")"), std::string::npos) << run.transcript;
}

// Rounding to the nearest would give 10.00 for 10.001, so 10.01 proves the rounding up. The price
// per stock unit is only formatted: 20.002 prints as 20.00, not 20.01. A factor of 0 cannot divide
// and falls back to the stock unit.
TEST(InvoiceLines, PricePerSellingUnitRoundsUp) {
    stock_row s{};
    std::snprintf(s.unit_code, sizeof s.unit_code, "EACH");
    std::snprintf(s.selling_units, sizeof s.selling_units, "BOX");
    s.selling_factor = 2;
    opdet_row l{};
    struct Case {
        int per_selling_unit;
        double factor;
        const char* price;
        const char* unit;
    } cases[] = {
        {1, 2, "10.01", "BOX   "},  // 20.002 / 2 = 10.001, rounded up at 2
        {0, 2, "20.00", "EACH"},    // per stock unit
        {1, 0, "20.00", "EACH"},    // no factor
    };
    for (const Case& c : cases) {
        s.selling_factor = c.factor;
        char price[32], unit[12];
        invp1_unit_price(&s, &l, 20.002, price, sizeof price, unit, "%.2f", c.per_selling_unit, 2);
        EXPECT_STREQ(price, +(c.price)) << c.per_selling_unit << " " << c.factor;
        EXPECT_STREQ(unit, c.unit);
    }
}

// The result tells where the decimals came from: -1 when the stock record gave them, copied to the
// line's stock_qty_decs, and 0 when no record was found and the default passed last went to the
// separate character.
TEST(InvoiceLines, StockDecimalsComeFromTheStockRecord) {
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    std::snprintf(s.product, sizeof s.product, "P1");
    std::snprintf(s.number_of_dp, sizeof s.number_of_dp, "3");
    std::snprintf(s.selling_units, sizeof s.selling_units, "BOX");
    put_row("st/stock.m", s);
    int handle = -1;
    AOpen("st/stock.m", nullptr, 0, &handle, 0, 0);
    opdet_row l{};
    std::memcpy(l.warehouse, "01", 2);
    std::snprintf(l.product, sizeof l.product, "P1");
    stock_row read{};
    char decimals = '?';
    EXPECT_EQ(invp1_stock_qty_decimals(&read, &l, &decimals, handle, '2'), -1);
    EXPECT_STREQ(l.stock_qty_decs, "3");
    EXPECT_EQ(decimals, '?');
    std::snprintf(l.product, sizeof l.product, "NONE");
    // Filled again so that the empty field after the call is shown to be cleared by the function
    // and not just left unset.
    std::snprintf(read.selling_units, sizeof read.selling_units, "BOX");
    EXPECT_EQ(invp1_stock_qty_decimals(&read, &l, &decimals, handle, '2'), 0);
    EXPECT_EQ(decimals, '2');
    EXPECT_STREQ(read.selling_units, "") << "a missing record prices per stock unit";
    dbi_close(handle, 0);
}

ophead_row settled(double percent, double p2, double p3, double p4) {
    ophead_row h = header("S1", "CGBP");
    h.settlement_percent = percent;
    h.settle_percent1 = p2;
    h.settle_percent2 = p3;
    h.settle_percent3 = p4;
    return h;
}

// Each amount is its percentage of the 200 passed, not of the total 240: 2.5 % gives 5.00, where
// 240 would give 6.00.
TEST(InvoiceFoot, SettlementTexts) {
    invp1_foot foot{};
    ophead_row h = settled(2.5, 1, 0.5, 0);
    // Stale text in the slot of the 0 % term: the call must blank the date along with the
    // percentage and amount.
    std::snprintf(foot.extra_date[2], sizeof foot.extra_date[2], "old");
    invp1_vat_analysis(&h, &foot, "%.2f", "%12.2f", -1, 2, 200, 240, 200, 1, nullptr, 0);
    EXPECT_STREQ(foot.settlement_percent, "  2.50");
    EXPECT_STREQ(foot.settlement_amount, "5.00");
    EXPECT_EQ(foot.settlement_flag, -1);
    EXPECT_STREQ(foot.extra_percent[0], "  1.00");
    EXPECT_STREQ(foot.extra_amount[0], "2.00");
    EXPECT_STREQ(foot.extra_percent[1], "  0.50");
    EXPECT_STREQ(foot.extra_amount[1], "1.00");
    EXPECT_STREQ(foot.extra_percent[2], "") << "a term of 0 % prints nothing";
    EXPECT_STREQ(foot.extra_amount[2], "");
    EXPECT_STREQ(foot.extra_date[2], "");
    EXPECT_STREQ(foot.goods_total, "      200.00");
    EXPECT_STREQ(foot.total1, "240.00");
    EXPECT_STREQ(foot.rate, "1.00000");

    // Without the settlement switch, or with no percentage, nothing shows.
    for (const auto& [settle, percent] : {std::pair{0, 2.5}, std::pair{-1, 0.0}}) {
        invp1_foot f{};
        f.settlement_flag = -1;
        h = settled(percent, 0, 0, 0);
        invp1_vat_analysis(&h, &f, "%.2f", "%12.2f", settle, 2, 200, 240, 200, 1, nullptr, 0);
        EXPECT_STREQ(f.settlement_percent, "");
        EXPECT_STREQ(f.settlement_amount, "");
        EXPECT_EQ(f.settlement_flag, 0);
    }
}

// With both keys on, the VAT of the row grows by VAT x discount / (goods - discount), with goods
// taken from the call and not from the row. For 40, 20 and 200 that adds 40 x 20 / 180 = 4.44.
// With goods equal to the discount the divisor would be 0, and the VAT stays 40.00.
TEST(InvoiceFoot, DiscountShareOfTheVat) {
    struct Case {
        const char* postdisc;
        const char* splitvat;
        double goods, discount;
        const char* vat;
    } cases[] = {
        {"YES", "NO", 200, 20, "40.00"},   // both keys are needed
        {"YES", "YES", 200, 20, "44.44"},  // 40 + 40 x 20 / 180
        {"YES", "YES", 20, 20, "40.00"},   // no base left: the share is skipped
        {"NO", "YES", 200, 20, "40.00"},
    };
    for (const Case& c : cases) {
        const child_result run = in_process([&] {
            set_key("OPPOSTDISC", c.postdisc);
            set_key("OPSPLITVAT", c.splitvat);
            ophead_row h = header("V1");
            h.order_discount = c.discount;
            invp1_vat_analysis_row rows[10] = {};
            rows[0].rate = 20;
            rows[0].vat = 40;
            rows[0].goods = 200;
            invp1_foot foot{};
            invp1_vat_analysis(&h, &foot, "%.2f", "%12.2f", 0, 2, c.goods, 0, 0, 1, rows, 0);
            EXPECT_STREQ(foot.row_vat[0], c.vat) << c.postdisc << c.splitvat << c.goods;
            EXPECT_STREQ(foot.row_rate[0], "20.000");
            EXPECT_STREQ(foot.row_goods[0], "200.00");
            EXPECT_STREQ(foot.row_vat[1], "0.00");
        });
        EXPECT_EQ(run.status, 0);
    }
}

// Each row is rate, VAT, goods. The totals fit the rows: 200 + 20 goods make 220, and 41 VAT
// brings 261. The settlement is 2.5 % of 220 = 5.50.
TEST(InvoiceFoot, FourRowsFromValues) {
    const ophead_row h = settled(2.5, 0, 0, 0);
    const double rows[4][3] = {{20, 40, 200}, {5, 1, 20}, {0, 0, 0}, {0, 0, 0}};
    invp1_foot foot{};
    invp1_vat_analysis_rows4(&h, &foot, "%.2f", "%12.2f", -1, 2, 220, 261, 220, 1, rows);
    EXPECT_STREQ(foot.settlement_amount, "5.50");
    EXPECT_STREQ(foot.row_rate[1], "5.000");
    EXPECT_STREQ(foot.row_vat[0], "40.00");
    EXPECT_STREQ(foot.row_goods[1], "20.00");
}

TEST(InvoiceLines, BatchLinesAndTheirContinuation) {
    opdet_row l{};
    std::memcpy(l.warehouse, "01", 2);
    std::snprintf(l.product, sizeof l.product, "P1");
    invp1_batch b{};
    std::snprintf(b.batch, sizeof b.batch, "BATCH7");
    std::snprintf(b.serial, sizeof b.serial, "S-ONE");
    // Three slots of 22 bytes laid end to end, each serial ending in its own NUL; the continuation
    // line is also given the number of slots.
    char serials[3 * 22] = {};
    std::snprintf(serials, 22, "SER-A");
    std::snprintf(serials + 22, 22, "SER-B");
    std::snprintf(serials + 44, 22, "SER-C");
    const child_result run = in_process([&] {
        install_projects({"DA0467"});
        ASSERT_GE(spoolopn(4, "batch lines"), 0);
        EXPECT_EQ(invp1_batch_line(&l, &b, "2.000", "EACH"), 10) << "DA0467: no expiry";
        printout("batch_line");
        EXPECT_EQ(invp1_batch_line_c(&l, &b, "3.000", "EACH", serials, 3), 12);
        printout("batch_line_c");
        spoolcl();
        const std::string text = newest_spool_text();
        EXPECT_NE(text.find("BATCH7"), std::string::npos) << text;
        EXPECT_NE(text.find("S-ONE"), std::string::npos) << text;
        for (const char* s : {"SER-A", "SER-B", "SER-C"}) EXPECT_NE(text.find(s), std::string::npos) << text;
        install_projects({});
    });
    EXPECT_EQ(run.status, 0);
    // Without DA0467 the expiry is added only where "print_form3" has it.
    const child_result plain = in_process([&] { EXPECT_EQ(invp1_batch_line(&l, &b, "1", "EACH"), 10); });
    EXPECT_EQ(plain.status, 0);
}

// Positions count from 1: position 2 with width 4 fills the second to fifth characters. 'l' keeps
// the start of a text that is too long and 'r' its end, so ABCDEF gives ABCD or CDEF.
TEST(InvoiceText, PlaceTextAndVatRows) {
    struct Case {
        char align;
        const char* text;
        int width, position;
        const char* target;
        int result;
    } cases[] = {
        {'l', "ABCDEF", 4, 2, ".ABCD.....", 3},
        {'r', "ABCDEF", 4, 2, ".CDEF.....", 3},
        {'r', "AB", 4, 3, "..AB......", 0},  // shorter: from its start
    };
    for (const Case& c : cases) {
        // The dots show which characters were touched: those outside the written text, and the
        // closing NUL, must survive.
        char target[11] = "..........";
        EXPECT_EQ(invp1_place_text(c.align, c.text, target, c.width, c.position), c.result);
        EXPECT_STREQ(target, c.target) << c.align << c.text;
    }
    invp1_vat_row rows[10];
    std::memset(rows, 'x', sizeof rows);
    invp1_vat_rows_init(rows, "", "S");
    // Beginning with a std::string makes each + append a character; chars alone would be added as
    // numbers.
    EXPECT_EQ(std::string(1, rows[0].type) + rows[1].type + rows[2].type + rows[3].type + rows[4].type, "GVGG ");
    EXPECT_STREQ(rows[3].code, "S");
    EXPECT_STREQ(rows[4].code, "");
    EXPECT_EQ(rows[9].amount1, 0);
    EXPECT_EQ(std::string(rows[9].text2), std::string(31, ' '));
    // Works on the rows left by the first call, where the third had type 'G', so the blank shows
    // that old rows are cleared.
    invp1_vat_rows_init(rows, "text", "Z");
    EXPECT_EQ(rows[2].type, ' ') << "with a text only rows 1 and 2 are set";
}

}  // namespace

namespace {

using namespace document_print_test;

// The form and section names must match the useprint and printout calls of the test. The form
// places only some of the fields that invp1_header_fields binds.
constexpr const char* HEADING_FORM = R"(
[]
form invoice_fixture
section head
|{order     } {invoice_number} {delref   } {shipno    } {carrier_code}
|{delivery_address1               } {delivery_address4               } {delivery_address5  }
|{date_in_words      } {client_inv_vat_state} {client_inv_vat_regno} {client_str_vat_state}
|{our_vat_state} {our_vat_regno  } {client_vat_state}
)";

// The functions are given by position, so their order must match invp1_ec_ops. The object has
// static storage, as only its address is handed to invp1_set_ec_ops.
const invp1_ec_ops ec_double = {
    [](const char* account, char* state, char* regno) {
        if (std::string(rtrim(account)) != "INV1") return false;
        std::snprintf(state, 4, "DE");
        std::snprintf(regno, 22, "DE123456789");
        return true;
    },
    [](const char*, char*) { return false; },
    [](char* state) {
        std::snprintf(state, 4, "GB");
        return true;
    },
    [](const char* state, char* regno) {
        // Builds the number from the state it is given, so GB999 in the print shows that our own
        // state was looked up first and passed on.
        std::snprintf(regno, 22, "%s999", state);
        return true;
    },
};

// Spool, form and fields come in that order. The section is printed twice, first without EC
// services and then with the double, so one spool text holds both results.
TEST(InvoiceHeading, FieldsOfTheHeaderAndTheVatStates) {
    const child_result run = in_process([] {
        const fixture_print_forms forms(HEADING_FORM);
        ophead_row h = header("H1", "DEL1");
        std::snprintf(h.invoice_account, sizeof h.invoice_account, "INV1");
        std::snprintf(h.statement_account, sizeof h.statement_account, "NOEC");
        std::snprintf(h.reserved_628, sizeof h.reserved_628, "0000000042");
        std::snprintf(h.carrier, sizeof h.carrier, "DHL");
        std::snprintf(h.address1, sizeof h.address1, "1 Quay Street");
        std::snprintf(h.address4, sizeof h.address4, "Harbour Town");
        std::snprintf(h.address5, sizeof h.address5, "HT1 2AB");
        invp1_heading heading{};
        std::snprintf(heading.invoice_number, sizeof heading.invoice_number, "INV0000777");
        std::snprintf(heading.invoice_date, sizeof heading.invoice_date, "05/03/24");
        ASSERT_GE(spoolopn(4, "heading"), 0);
        ASSERT_EQ(useprint("invoice_fixture"), 0);

        // Without EC services the states print blank.
        int n = invp1_header_fields(&h, &heading);
        EXPECT_GT(n, 60);
        printout("head");
        invp1_set_ec_ops(&ec_double);
        EXPECT_EQ(invp1_header_fields(&h, &heading), n) << "the same fields, whatever the answers";
        printout("head");
        invp1_set_ec_ops(nullptr);
        spoolcl();
        const std::string text = newest_spool_text();
        for (const char* s : {"H1", "INV0000777", "DEL1", "0000000042", "DHL", "1 Quay Street", "Harbour Town",
                              "HT1 2AB"})
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        // The number belongs to INV1 and to the second print, so it must occur exactly once:
        // another hit would mean that the first print or a different account had received it.
        const size_t second = text.find("DE123456789");
        EXPECT_NE(second, std::string::npos) << text;
        EXPECT_EQ(text.find("DE123456789", second + 1), std::string::npos) << "the second account has no EC data";
        EXPECT_NE(text.find("GB999"), std::string::npos) << text;
        EXPECT_EQ(text.find("DE123456789"), text.rfind("DE123456789")) << "the first print had none";
    });
    EXPECT_EQ(run.status, 0);
}

}  // namespace
