// The sales order enquiry run as a clerk runs it: in a child process
// under the script driver on the test company (both back ends where rows
// are written), and the real vestrad bundle end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/startup/programs.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/process.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/screen_state.h"
#include "platform/base/build_paths.h"
#include "platform/screen/test_programs.h"
#include "records/testing/backend_company.h"
#include "records/testing/fresh_program.h"
#include "records/catalogue/catalogue.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/order_enquiry/order_enquiry.h"
#include "sales/order_enquiry/order_enquiry_test_support.h"
#include "tables/edition.h"
#include "tables/line_codes.h"
#include "tables/payment_terms.h"
#include "tables/extended_texts.h"
#include "tables/calendar.h"
#include "tables/cost_helpers.h"
#include "tables/sales_invoices.h"
#include "tables/vat.h"

namespace {

using namespace openq_test;
using common_test::set_key;
using common_test::tables_picture;

#define EXPECT_SHOWS(r, text) EXPECT_NE((r).transcript.find(text), std::string::npos) << (r).transcript
#define EXPECT_LACKS(r, text) EXPECT_EQ((r).transcript.find(text), std::string::npos) << (r).transcript

TempCompanyEnvironment* const enquiry_company = temp_company();

class OrderEnquiry : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        company_setup();
        add_customer("C1", "First customer");
        add_customer("C2", "Second customer");
    }
};
BACKEND_TESTS(OrderEnquiry);

// An order of n goods lines of product P<i>, each 2 ordered.
void order_of_lines(const char* number, int n, char status = '1', const char* customer = "C1") {
    put_order(order(number, customer, status));
    for (int i = 1; i <= n; ++i) {
        char product[16];
        std::snprintf(product, sizeof product, "P%d", i);
        put_line(line(number, i, product, 2, 2, 2));
    }
}

// Expects that no family work table numbered from `from` on is left in
// the work directory (each run makes one from uniqueno).
void expect_work_tables_gone(long from, int runs) {
    for (long n = from; n < from + runs; ++n) {
        char name[32], path[256];
        std::snprintf(name, sizeof name, "GA%ld.t", n);
        buildpath(path, "WORKDD", name);
        EXPECT_NE(dbi_exists(path), 1) << path;
    }
}

// ---------------------------------------------------------------- modes

TEST_P(OrderEnquiry, DirectModeShowsTheOrderAndEndsWhenItsPagesAreLeft) {
    order_of_lines("A1", 2);
    const child_result r = run("F1\n", "A1", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "HEADER \"Sales order enquiry\" \"Z9/6.165.1.7\"");
    EXPECT_SHOWS(r, "order_no = \"A1\"");
    EXPECT_SHOWS(r, "product[2] = \"P2\"");
    EXPECT_LACKS(r, "FORM ord_enq_menu");

    // An order that does not exist: told without the continue choice.
    const child_result none = run("ENTER\n", "NOSUCH1", "", company());
    EXPECT_EQ(none.status, 0) << none.transcript;
    EXPECT_SHOWS(none, "POPUP no_key_rec (\"Order number\", \"NOSUCH1\")");
    EXPECT_LACKS(none, "F9 Continue");
    EXPECT_LACKS(none, "FORM ord_enq_menu");
}

// A called enquiry gives its caller back the screen it had and its
// application, also when the order is missing or legal papers refuse it.
TEST_P(OrderEnquiry, CalledModeReturnsToItsCallerWithItsScreen) {
    struct {
        const char* what;
        const char* legal;
        const char* popup;
    } cases[] = {
        {"missing order", nullptr, "POPUP ordnotfound (\"NOSUCH1\")"},
        {"legal papers without purchase ledger", "INVOICE", "POPUP need_AP"},
    };
    for (const auto& c : cases) {
        set_key("LEGALPAPER", c.legal);
        set_key("PL_INSTAL", nullptr);
        const long next = uniqueno() + 1;
        const child_result r = common_test::in_process(
            [] {
                setapp("op", "order_entry", 10);
                openform("select_quantity");
                const char* values[] = {"", "NOSUCH1"};
                EXPECT_EQ(vstr_openq(program_params{2, values}), 0);
                EXPECT_STREQ(c_appid, "op/order_entry");
                const open_form* caller = find_open_form("select_quantity");
                ASSERT_NE(caller, nullptr);
                EXPECT_TRUE(caller->visible);
            },
            "ENTER\n", company());
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        EXPECT_SHOWS(r, c.popup);
        expect_work_tables_gone(next, 3);
    }
    set_key("LEGALPAPER", nullptr);
}

// ---------------------------------------------------------------- the header page

TEST_P(OrderEnquiry, TheHeaderPageFollowsTheStageOfTheOrder) {
    struct {
        const char* order;
        char status;
        const char* form;
        const char* text;
    } cases[] = {
        {"CN1", '7', "FORM detail_enquiry_desp", "status_message = \"Credit note\""},
        {"CN2", '8', "FORM detail_enquiry_desp", "status_message = \"Credit note sent\""},
        {"Q1", 'Q', "FORM detail_enquiry_reqd", "status_message = \"Quotation\""},
        {"S1", 'S', "FORM detail_enquiry_reqd", "status_message = \"Standard order\""},
        {"F1", '1', "FORM detail_enquiry_reqd", "status_message = \"Forward order\""},
    };
    for (const auto& c : cases) {
        put_order(order(c.order, "C1", c.status));
        put_line(line(c.order, 1, "P1", 5, 3, 1));
        const child_result r = run("F1\n", c.order, "", company());
        EXPECT_SHOWS(r, c.form);
        EXPECT_SHOWS(r, c.text);
        // Quotations, standard and forward orders show what was ordered.
        if (c.status == 'Q' || c.status == 'S' || c.status == '1') {
            EXPECT_SHOWS(r, "quantity[1] = \"5.00\"");
        }
    }

    // Awaiting despatch: the allocation form, allocated quantities except
    // on back-order lines, which show what was ordered.
    put_order(order("AL1", "C1", '5'));
    put_line(line("AL1", 1, "P1", 5, 3, 0));
    opdet_row back = line("AL1", 2, "P2", 7, 1, 0);
    back.line_state[0] = 'B';
    put_line(back);
    const child_result r = run("F1\n", "AL1", "", company());
    EXPECT_SHOWS(r, "FORM detail_enquiry_alloc");
    EXPECT_SHOWS(r, "quantity[1] = \"3.00\"");
    EXPECT_SHOWS(r, "quantity[2] = \"7.00\"");
}

// The margin over the order's value: nothing to earn on a value of zero
// or below.
TEST_P(OrderEnquiry, TheMarginOfAnOrderWithoutAPositiveValueIsZero) {
    set_key("OPORDMARG", "YES");
    const struct {
        const char* order;
        double price;
        const char* margin;
    } cases[] = {{"MG1", 10, "60.00000"}, {"MG2", 0, "0.00000"}, {"MG3", -10, "0.00000"}};
    for (const auto& c : cases) {
        put_order(order(c.order, "C1", '1'));
        opdet_row l = line(c.order, 1, "P1", 1, 0, 0, c.price);
        l.sell_unit_cost = 4;
        put_line(l);
        const child_result r = run("F1\n", c.order, "", company());
        EXPECT_SHOWS(r, std::string("order_margin = \"") + c.margin + "\"");
    }
    set_key("OPORDMARG", nullptr);
}

TEST_P(OrderEnquiry, LinesArePagedEightToAPage) {
    order_of_lines("N9", 9);
    order_of_lines("N8", 8);
    order_of_lines("N20", 20);
    const child_result nine = run("F6\nF1\n", "N9", "", company());
    EXPECT_SHOWS(nine, "pages = \"Page 1 of 2\"");
    EXPECT_SHOWS(nine, "pages = \"Page 2 of 2\"");
    EXPECT_SHOWS(nine, "product[1] = \"P9\"");

    // One page: F6 shows the same page again (the screen does not change).
    const child_result eight = run("F6\nF1\n", "N8", "", company());
    EXPECT_SHOWS(eight, "pages = \"Page 1 of 1\"");
    EXPECT_SHOWS(eight, "product[8] = \"P8\"");
    EXPECT_LACKS(eight, "Page 2");
    EXPECT_LACKS(eight, "BELL");

    // F3 from page 3 goes back to page 1.
    const child_result twenty = run("F6\nF6\nF3\nF1\n", "N20", "", company());
    const size_t third = twenty.transcript.find("pages = \"Page 3 of 3\"");
    ASSERT_NE(third, std::string::npos) << twenty.transcript;
    EXPECT_NE(twenty.transcript.find("pages = \"Page 1 of 3\"", third), std::string::npos) << twenty.transcript;
    EXPECT_NE(twenty.transcript.find("product[1] = \"P1\"", third), std::string::npos) << twenty.transcript;
}

// ---------------------------------------------------------------- line rows

TEST_P(OrderEnquiry, LineRowsShowPricesWithoutVatAndBundleLinesWithoutVat) {
    put_order(order("V1", "C1", '1'));
    opdet_row inclusive = line("V1", 1, "P1", 1, 0, 0, 12);
    inclusive.vat_inclusive[0] = 'Y';
    inclusive.vat_amount = 2;
    inclusive.vat_rate = 20;
    put_line(inclusive);
    opdet_row bundle = line("V1", 2, "P2", 1, 0, 0, 5);
    bundle.line_type[0] = 'b';
    bundle.vat_amount = 1;
    bundle.vat_rate = 20;
    put_line(bundle);
    opdet_row backed = line("V1", 3, "P3", 1, 0, 0, 5);
    backed.line_state[0] = 'B';
    backed.vat_amount = 1;
    backed.vat_rate = 17.5;
    put_line(backed);
    const child_result r = run("F1\n", "V1", "", company());
    EXPECT_SHOWS(r, "price[1] = \"10.00\"");
    EXPECT_SHOWS(r, "vat[1] = \"2.00\"");
    EXPECT_SHOWS(r, "vat[2] = \"0.00\"");
    // The VAT rate stands beside the description; none on a bundle line
    // or a back-ordered one.
    EXPECT_SHOWS(r, "vat_rate[1] = \" 20.00\"");
    EXPECT_SHOWS(r, "vat_rate[2] = \"  0.00\"");
    EXPECT_SHOWS(r, "vat_rate[3] = \"  0.00\"");
    EXPECT_SHOWS(r, "vat[3] = \"0.00\"");
}

TEST_P(OrderEnquiry, BackToBackOrdersOfferTheirPurchaseOrdersOnlyBeforeAllocation) {
    struct {
        const char* order;
        char status;
        char flag;
        bool offered;
    } cases[] = {{"B1", '5', 'y', false}, {"B2", '1', 'y', true}, {"B3", '7', 'c', true}, {"B4", '1', 'N', false}};
    for (const auto& c : cases) {
        ophead_row h = order(c.order, "C1", c.status);
        h.back_to_back[0] = c.flag;
        put_order(h);
        put_line(line(c.order, 1, "P1", 1));
        const child_result r = run("F1\n", c.order, "", company());
        if (c.offered) {
            EXPECT_SHOWS(r, "F2 Purchase orders");
        } else {
            EXPECT_LACKS(r, "F2 Purchase orders");
        }
    }
}

// The payment terms of an order, where terms are in use and the order has
// a method: shown in their own window and left with F1. A method gone
// from the file is told first; with payment charges the window says how
// charges stand.
TEST_P(OrderEnquiry, TheTermsWindowShowsTheOrdersPaymentMethod) {
    set_key("CM_INSTAL", "YES");
    common_test::clear_table("sl/slpaym.m");
    slpaym_row method{};
    field_set(method.method, "CA");
    field_set(method.description, "Cash");
    common_test::put_row("sl/slpaym.m", method);
    for (const char* m : {"CA", "ZZ"}) {
        ophead_row h = order(m == std::string("CA") ? "TM1" : "TM3", "C1", '1');
        std::memcpy(h.payment_method, m, 2);
        put_order(h);
    }
    put_line(line("TM1", 1, "P1", 1));
    order_of_lines("TM2", 1);
    const struct {
        const char* order;
        const char* charges;
        const char* script;
        const char* method;
        bool missing;
    } cases[] = {
        {"TM1", nullptr, "F4\nF1\nF1\n", "CA", false},
        {"TM1", "YES", "F4\nF1\nF1\n", "CA", false},
        {"TM3", nullptr, "F4\nENTER\nF1\nF1\n", "ZZ", true},
    };
    for (const auto& c : cases) {
        set_key("CMCHARGE", c.charges);
        const child_result r = run(c.script, c.order, "", company());
        EXPECT_EQ(r.status, 0) << c.order << r.transcript;
        EXPECT_SHOWS(r, "F4 Terms");
        EXPECT_SHOWS(r, "FORM payment_details");
        EXPECT_SHOWS(r, std::string("method = \"") + c.method + "\"");
        if (c.missing) {
            EXPECT_SHOWS(r, "POPUP method_not_on_file");
        } else {
            EXPECT_LACKS(r, "POPUP method_not_on_file");
        }
        if (c.charges) {
            EXPECT_SHOWS(r, "charge_field = \"Charges (I)ncluded/(E)xcluded\"");
        } else {
            EXPECT_LACKS(r, "Charges (I)ncluded");
        }
    }
    set_key("CMCHARGE", nullptr);
    const child_result none = run("F1\n", "TM2", "", company());
    set_key("CM_INSTAL", nullptr);
    EXPECT_LACKS(none, "F4 Terms");
}

TEST_P(OrderEnquiry, LineDetailPagesComeRoundToTheNormalRows) {
    common_test::set_projects({"DA0431"}, company());
    common_test::see_projects();
    order_of_lines("D1", 2);
    // Four steps forward come back to the rows; Left on the rows stays
    // there; F12 then opens the first detail page again.
    const child_result r = run("F12\nF12\nF12\nF12\nLEFT\nF12\nF1\n", "D1", "", company());
    common_test::set_projects({}, company());
    common_test::see_projects();
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "heading = \"Line details page 1\""), 2) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "heading = \"Line details page 3\""), 1) << r.transcript;
    EXPECT_LACKS(r, "Line details page 4");
}

// With extended line texts (DA0730) the one detail page marks the lines
// that have a text.
TEST_P(OrderEnquiry, TheLineTextPageMarksLinesWithTexts) {
    common_test::set_projects({"DA0730"}, company());
    common_test::see_projects();
    order_of_lines("LT1", 2);
    opxtxt_row lt{};
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s%4d001", "LT1", 2);
    field_pad(lt.text_key, sizeof lt.text_key, key);
    field_set(lt.text, "Engraved");
    common_test::put_row("op/opxtxt.m", lt);
    const child_result r = run("F12\nF12\nF1\n", "LT1", "", company());
    common_test::set_projects({}, company());
    common_test::see_projects();
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "F12 Line texts");
    EXPECT_SHOWS(r, "tpresent[2] = \"Y\"");
    EXPECT_LACKS(r, "tpresent[1] = \"Y\"");
    EXPECT_LACKS(r, "Line details page 2");
}

// ---------------------------------------------------------------- searches

// Menu option n (1 order number ... 5 family): the keys that select it.
std::string option(int n) {
    std::string keys;
    for (int i = 1; i < n; ++i) keys += "DOWN\n";
    return keys + "F9\n";
}

TEST_P(OrderEnquiry, OrderNumberSearchGoesOnFromTheNearestOrder) {
    order_of_lines("A10", 1);
    order_of_lines("A20", 1);
    // Between two orders: told, F9 shows the next one.
    const child_result between = run(option(1) + "=A15\nF9\nF9\nF1\nF1\nF1\n", "", "", company());
    EXPECT_EQ(between.status, 0) << between.transcript;
    EXPECT_SHOWS(between, "Nothing for Order number A15");
    EXPECT_SHOWS(between, "order_no = \"A20\"");
    // Past the last order: the first.
    const child_result after = run(option(1) + "=Z9\nF9\nF9\nF1\nF1\nF1\n", "", "", company());
    EXPECT_SHOWS(after, "order_no = \"A10\"");
    // F7 is no key of the order-number option.
    const child_result f7 = run(option(1) + "F7\nF1\nF1\n", "", "", company());
    EXPECT_EQ(f7.status, 0) << f7.transcript;
    EXPECT_LACKS(f7, "FORM cust_summary");
    EXPECT_LACKS(f7, "FORM detail_enquiry");
}

TEST_P(OrderEnquiry, CustomerSearchWalksItsOrdersThenAsksAtTheNextCustomer) {
    order_of_lines("K3", 1, '1', "C1");
    order_of_lines("K1", 1, '1', "C1");
    order_of_lines("K2", 1, '1', "C1");
    order_of_lines("K9", 1, '1', "C2");
    const child_result r = run(option(3) + "=C1\nF9\nF9\nF9\nF9\nF1\nF1\nF1\n", "", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t k3 = r.transcript.find("order_no = \"K3\"");
    const size_t k1 = r.transcript.find("order_no = \"K1\"");
    const size_t k2 = r.transcript.find("order_no = \"K2\"");
    ASSERT_NE(k3, std::string::npos) << r.transcript;
    // In the order the customer key holds them: as they were written.
    EXPECT_LT(k3, k1);
    EXPECT_LT(k1, k2);
    EXPECT_SHOWS(r, "Next Customer number: C2");
    EXPECT_LACKS(r, "order_no = \"K9\"");

    // An empty customer starts at the first customer's orders unasked.
    const child_result empty = run(option(3) + "F9\nF1\nF1\nF1\n", "", "", company());
    EXPECT_SHOWS(empty, "order_no = \"K3\"");
    EXPECT_LACKS(empty, "Nothing for");
}

TEST_P(OrderEnquiry, ProductSearchShowsEachOrderOnceAndSkipsComments) {
    put_order(order("M1", "C1", '1'));
    put_line(line("M1", 1, "PROD1", 1));
    put_comment("M1", 2, "A comment");
    put_line(line("M1", 3, "PROD1", 2));
    put_order(order("M2", "C1", '1'));
    put_line(line("M2", 1, "PROD1", 1));
    put_line(line("M2", 2, "PROD2", 1));
    const child_result r = run(option(4) + "=PROD1\nF9\nF9\nF9\nF1\nF1\nF1\n", "", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "order_no = \"M1\""), 1) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "order_no = \"M2\""), 1) << r.transcript;
    EXPECT_SHOWS(r, "Next Product code: PROD2");
}

TEST_P(OrderEnquiry, TheSearchFormRefusesUnknownCustomersAndShortFamilies) {
    const child_result customer = run(option(3) + "=NOBODY\nF9\nENTER\nF1\nF1\n", "", "", company());
    EXPECT_EQ(customer.status, 0) << customer.transcript;
    EXPECT_SHOWS(customer, "POPUP invalid_cust_code (\"NOBODY\")");
    const child_result family = run(option(5) + "=DRE\nF9\nENTER\nF1\nF1\n", "", "", company());
    EXPECT_EQ(family.status, 0) << family.transcript;
    EXPECT_SHOWS(family, "POPUP enter_family_code (\"6\")");
}

// ---------------------------------------------------------------- nothing written

// A family DRESS1 in warehouse 01 with sizes 001 to 020 in RED.
void dress_family() {
    add_stock("01", "DRESS1", "Dress");
    opprdcol_row colour{};
    field_set(colour.code, "RED");
    field_set(colour.sequence, "0001");
    field_set(colour.description, "Red");
    common_test::put_row("op/opprdcol.m", colour);
    for (int i = 1; i <= 20; ++i) {
        char code[8], seq[8], product[24];
        std::snprintf(code, sizeof code, "%03d", i);
        std::snprintf(seq, sizeof seq, "%04d", i);
        std::snprintf(product, sizeof product, "DRESS1%03dRED", i);
        opprdsiz_row size{};
        field_set(size.code, code);
        field_set(size.sequence, seq);
        field_set(size.description, std::string("S") + code);
        common_test::put_row("op/opprdsiz.m", size);
        add_stock("01", product);
    }
}


TEST_P(OrderEnquiry, NoRunWritesACompanyTable) {
    common_test::clear_table("op/opprdsiz.m");
    common_test::clear_table("op/opprdcol.m");
    dress_family();
    put_order(order("W1", "C1", '5'));
    put_line(line("W1", 1, "DRESS1001RED", 2, 2));
    put_line(line("W1", 2, "DRESS1002RED", 3, 3));
    order_of_lines("W2", 3, '7', "C2");
    const auto before = tables_picture();
    const long next = uniqueno() + 1;
    const struct {
        const char* first;
        std::string script;
        const char* shows;
        const char* second = "";
    } runs[] = {
        {"W1", "F6\nF8\nENTER\nF10\nF1\n", "FORM del_address"},
        {"", "F5\nF9\nF9\nF10\nF10\nF1\n", "FORM matrix", "W1"},
        {"", option(1) + "F9\nF9\nF9\nENTER\nF1\nF1\n", "order_no = \"W2\""},
        {"", option(3) + "=C1\nF7\nF6\nF10\nF1\nF1\nF1\n", "FORM cust_summary"},
        {"", option(4) + "=P1\nF7\nF1\nF1\nF1\n", "FORM prod_summary"},
        {"", option(5) + "=DRESS1\nF7\nF1\nF1\nF1\n", "FORM family_summary"},
        {"", option(5) + "=DRESS1\nF9\nF1\nF1\nF1\n", "order_no = \"W1\""},
    };
    for (const auto& c : runs) {
        const child_result r = run(c.script, c.first, c.second, company());
        EXPECT_EQ(r.status, 0) << c.script << r.transcript;
        EXPECT_SHOWS(r, c.shows);
        EXPECT_LACKS(r, "UNUSED");
    }
    EXPECT_EQ(tables_picture(), before);
    // The work table of each run is gone with it.
    expect_work_tables_gone(next, 12);
}

// Customs duty (on the customs value of what went or was ordered, or on
// the line's cost without one), the surcharge and the assessable value
// of the lines stand in the header with the projects that bring them, and
// not without.
TEST_P(OrderEnquiry, TheHeaderShowsCustomsDutySurchargeAndAssessableValue) {
    // A process settles the extension columns of the installed projects
    // once: the test runs in a program of its own, the projects installed
    // before it starts.
    constexpr const char* kFresh = "ORDER_ENQUIRY_LINE_EXTRAS";
    if (!std::getenv(kFresh)) {
        const std::string test = std::string("Backends/OrderEnquiry.TheHeaderShowsCustomsDutySurchargeAndAssessableValue/") +
                                 GetParam();
        EXPECT_TRUE(passes_in_fresh_program(test.c_str(), kFresh));
        // Without the projects the header has none of the three.
        order_of_lines("X1", 2);
        const child_result r = run("F1\n", "X1", "", company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_SHOWS(r, "order_no = \"X1\"");
        EXPECT_LACKS(r, "Customs duty");
        EXPECT_LACKS(r, "Total surcharge");
        return;
    }
    common_test::set_projects({"DA0515", "DA0690"}, company());
    common_test::see_projects();
    put_order(order("X1", "C1", '1'));
    const struct {
        double ordered, despatched, cost, customs_value, rate, surcharge, assessable;
    } lines[] = {{2, 0, 4, 5, 10, 1.5, 7}, {3, 0, 4, 0, 10, 0, 0}, {4, 1, 4, 5, 20, 0, 0}, {5, 2, 10, 0, 10, 0, 0}};
    {
        const dbi_handle table(dbi_open("op/opdet.m", 1, 0, 1));
        int n = 0;
        for (const auto& l : lines) {
            opdet_row row = line("X1", ++n, "P1", l.ordered, 0, l.despatched);
            row.unit_cost = l.cost;
            opdet_x x{};
            x.cost_for_customs = l.customs_value;
            x.customs_rate = l.rate;
            x.surcharge = l.surcharge;
            x.assessable_value = l.assessable;
            ASSERT_TRUE(opdet_write(table.get(), row, x)) << errcode;
        }
    }
    // 1.00 + 1.20 + 1.00 + 5.00: the last line's cost on all it ordered.
    const child_result r = run("F1\n", "X1", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const char* text : {"customs_duty_prompt = \"Customs duty\"", "customs_duty = \"8.20\"",
                             "total_surcharge = \"3.00\"", "tot_assessable_promp = \"Total assessable value\"",
                             "total_assessable_val = \"14.00\""})
        EXPECT_SHOWS(r, text);
    common_test::set_projects({}, company());
}

// With project reservations the page names each line's project where the
// description stood; a line without a project row shows none.
TEST_P(OrderEnquiry, WithProjectReservationsTheRowsShowEachLinesProject) {
    set_key("PR_INSTAL", "YES");
    common_test::set_projects({"DA0558"}, company());
    common_test::see_projects();
    common_test::clear_table("op/opdetpr.m");
    order_of_lines("PJ1", 2, '5');
    opdetpr_row project{};
    std::snprintf(project.line_key, sizeof project.line_key, "%-10.10s%4d", "PJ1", 1);
    field_set(project.project, "BRIDGE-7");
    common_test::put_row("op/opdetpr.m", project);
    const child_result r = run("F1\n", "PJ1", "", company());
    common_test::set_projects({}, company());
    set_key("PR_INSTAL", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "FORM det_enquiry_alloc_pr");
    EXPECT_SHOWS(r, "proj_code[1] = \"BRIDGE-7\"");
    EXPECT_SHOWS(r, "product[2] = \"P2\"");
    EXPECT_LACKS(r, "proj_code[2] = \"B");
}

// F14 with the alternative currency facility: the header totals and the
// line money of the page turn into the customer's alternative currency
// (the euro at the budget rate 1.16 of year 24) with its code, and back;
// a page turned to meanwhile follows the currency shown. Without a rate
// for the year the pop-up says so and the page keeps its own currency;
// without the facility F14 is not offered.
TEST_P(OrderEnquiry, F14ShowsThePageInTheAlternativeCurrencyAndBack) {
    currency_test::write_classic(company());
    set_key("BASECURR", "GBP");
    set_key("SLALTCURR", "EUR");
    set_key("SLCURRTYPE", "YR");
    put_order(order("E1", "C1", '1'));
    for (int i = 1; i <= 9; ++i) {
        char product[8];
        std::snprintf(product, sizeof product, "P%d", i);
        put_line(line("E1", i, product, 2, 0, 0, i == 9 ? 50 : 10));
    }
    const auto before = tables_picture();
    struct {
        const char* what;
        const char* year;
        bool facility;
        const char* script;
    } cases[] = {{"rate", "24", true, "F14\nF6\nF14\nF1\n"},
                 // The pop-ups of the failed conversion each take a key.
                 {"no rate", "21", true, "ENTER\nF14\nENTER\nF1\n"},
                 {"without the facility", "24", false, "F14\nF1\n"}};
    for (const auto& c : cases) {
        set_key("SLYEAR", c.year);
        common_test::set_projects(c.facility ? std::initializer_list<const char*>{"DA0659"}
                                             : std::initializer_list<const char*>{},
                                  company());
        const child_result r = common_test::in_process(
            [] {
                common_test::see_projects();
                setenv("VESTRA_TODAY", "20240115", 1);
                const char* values[] = {"E1", ""};
                vstr_openq(program_params{2, values});
            },
            c.script, company());
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        const size_t toggled = r.transcript.find("KEY F14");
        ASSERT_NE(toggled, std::string::npos) << c.what << r.transcript;
        const std::string after = r.transcript.substr(toggled);
        if (!c.facility) {
            EXPECT_LACKS(r, "F14 Switch currency");
            EXPECT_EQ(after.find("currency_code = \"EUR\""), std::string::npos) << after;
            continue;
        }
        EXPECT_SHOWS(r, "F14 Switch currency");
        if (std::string(c.year) == "21") {
            EXPECT_SHOWS(r, "POPUP alt_curr_invalid");
            EXPECT_NE(after.find("POPUP no_rate_source_targ"), std::string::npos) << after;
            EXPECT_EQ(after.find("currency_code = \"EUR\""), std::string::npos) << after;
            continue;
        }
        // 8 x 20 + 50 x 2 = 260 pounds; 301.60 euros.
        const size_t back = after.find("KEY F14", 1);
        ASSERT_NE(back, std::string::npos) << after;
        const std::string in_euros = after.substr(0, back);
        const std::string in_pounds = after.substr(back);
        EXPECT_NE(in_euros.find("order_value = \"301.60\""), std::string::npos) << in_euros;
        EXPECT_NE(in_euros.find("currency_code = \"EUR\""), std::string::npos) << in_euros;
        EXPECT_NE(in_euros.find("value[1] = \"23.20\""), std::string::npos) << in_euros;
        // Page 2 (the ninth line) comes in euros as well.
        EXPECT_NE(in_euros.find("value[1] = \"116.00\""), std::string::npos) << in_euros;
        EXPECT_NE(in_pounds.find("order_value = \"260.00\""), std::string::npos) << in_pounds;
        EXPECT_NE(in_pounds.find("value[1] = \"100.00\""), std::string::npos) << in_pounds;
        EXPECT_NE(in_pounds.find("currency_code = \"\""), std::string::npos) << in_pounds;
    }
    // Switching currencies writes nothing.
    EXPECT_EQ(tables_picture(), before);
    common_test::set_projects({}, company());
    for (const char* k : {"SLALTCURR", "SLCURRTYPE", "SLYEAR"}) set_key(k, nullptr);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- summaries

// The block of the form shown after the text at, up to the next key.
std::string block_after(const std::string& transcript, const std::string& text) {
    const size_t at = transcript.find(text);
    if (at == std::string::npos) return "";
    const size_t start = transcript.rfind("FORM ", at);
    const size_t end = transcript.find("KEY", at);
    return transcript.substr(start, end - start);
}

TEST_P(OrderEnquiry, ACustomerSummaryPagesItsOrdersTenAtATime) {
    for (int i = 1; i <= 25; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "O%02d", i);
        order_of_lines(number, 1);
    }
    const child_result chosen =
        run(option(3) + "=C1\nF7\nF7\n=3\nF9\nF7\n=2\nF9\nF1\nF1\nF1\n", "", "", company());
    const child_result next = run(option(3) + "=C1\nF7\nF6\nF1\nF1\nF1\n", "", "", company());
    EXPECT_EQ(chosen.status, 0) << chosen.transcript;
    EXPECT_SHOWS(chosen, "pages = \"Page 1 of 3\"");
    EXPECT_SHOWS(chosen, "order_number[5] = \"O25\"");
    const std::string by_list = block_after(chosen.transcript.substr(chosen.transcript.find("Page 3 of 3")),
                                            "pages = \"Page 2 of 3\"");
    const std::string by_f6 = block_after(next.transcript, "pages = \"Page 2 of 3\"");
    EXPECT_NE(by_list.find("order_number[1] = \"O11\""), std::string::npos) << chosen.transcript;
    EXPECT_EQ(by_list, by_f6);
}

TEST_P(OrderEnquiry, DeletedAndConsolidatedOrdersAddNothingToTheTotals) {
    for (const auto& [number, status] : {std::pair{"T1", '1'}, {"T2", '9'}, {"T3", 'C'}}) {
        put_order(order(number, "C2", status));
        put_line(line(number, 1, "P1", 2, 0, 0, 10));
    }
    const child_result r = run(option(3) + "=C2\nF7\nF1\nF1\nF1\n", "", "", company());
    EXPECT_SHOWS(r, "total_value = \"20.00\"");
    EXPECT_SHOWS(r, "status[2] = \"Deleted\"");
    EXPECT_SHOWS(r, "status[3] = \"Consolidated\"");
}

TEST_P(OrderEnquiry, AProductSummaryAddsItsQuantitiesByTheStageOfEachOrder) {
    put_order(order("X1", "C1", '8'));
    put_line(line("X1", 1, "PX", 5, 5, 5));
    put_order(order("CN1", "C1", '8'));
    put_line(line("CN1", 1, "PX", 2, 2, 2));
    put_order(order("X3", "C1", '3'));
    put_line(line("X3", 1, "PX", 10, 4, 0));
    put_order(order("X4", "C1", '1'));
    put_line(line("X4", 1, "PX", 7));
    const child_result r = run(option(4) + "=PX\nF7\nF1\nF1\nF1\n", "", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "invoiced_qty = \"3.00\"");
    EXPECT_SHOWS(r, "alloc_qty = \"4.00\"");
    EXPECT_SHOWS(r, "backorder = \"6.00\"");
    EXPECT_SHOWS(r, "fwd_order = \"7.00\"");
}

// ---------------------------------------------------------------- families

TEST_P(OrderEnquiry, AFamilySummaryHasOneRowAnOrder) {
    common_test::clear_table("op/opprdsiz.m");
    common_test::clear_table("op/opprdcol.m");
    dress_family();
    put_order(order("FA1", "C1", '1'));
    for (int i = 1; i <= 20; ++i) {
        char product[24];
        std::snprintf(product, sizeof product, "DRESS1%03dRED", i);
        put_line(line("FA1", i, product, 1));
    }
    // Shorter than the family: never one of it.
    put_order(order("FA2", "C1", '1'));
    put_line(line("FA2", 1, "DRESS", 1));
    put_order(order("FQ", "C1", 'Q'));
    put_line(line("FQ", 1, "DRESS1001RED", 1));
    put_order(order("FC", "C1", 'C'));
    put_line(line("FC", 1, "DRESS1002RED", 1, 1, 1));
    // The next family: the first family-length characters of the product
    // that ended the summary.
    put_order(order("FB1", "C2", '1'));
    put_line(line("FB1", 1, "DRESS2001RED", 3));
    const child_result r = run(option(5) + "=DRESS1\nF7\nF9\nF9\nENTER\nF1\nF1\n", "", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "search_key = \"Product family DRESS2\"");
    EXPECT_SHOWS(r, "order_number[1] = \"FB1\"");
    EXPECT_SHOWS(r, "POPUP end_of_file");
    EXPECT_LACKS(r, "UNUSED");
    EXPECT_SHOWS(r, "order_number[1] = \"FA1\"");
    EXPECT_SHOWS(r, "quantity[1] = \"20.00\"");
    EXPECT_LACKS(r, "\"FA2\"");
    EXPECT_SHOWS(r, "\"Quotation\"");
    EXPECT_SHOWS(r, "\"Consolidated\"");
    EXPECT_SHOWS(r, "pages = \"Page 1 of 1\"");
    // The family's own stock record heads the summary.
    EXPECT_SHOWS(r, "description = \"Dress\"");
}

TEST_P(OrderEnquiry, TheFamilyGridOfAnOrderShowsItsQuantitiesAndWritesNoLine) {
    common_test::clear_table("op/opprdsiz.m");
    common_test::clear_table("op/opprdcol.m");
    dress_family();
    put_order(order("G1", "C1", '1'));
    put_line(line("G1", 1, "DRESS1001RED", 4));
    put_line(line("G1", 2, "DRESS1003RED", 6));
    put_order(order("G2", "C1", '1'));
    put_line(line("G2", 1, "PLAIN", 1));
    const auto before = tables_picture();
    // F5, the family chosen in its browse, then F9 and F1 in the grid.
    const child_result grid = run("F5\nF9\nF9\nF5\nF9\nF1\nF1\n", "G1", "", company());
    EXPECT_EQ(grid.status, 0) << grid.transcript;
    EXPECT_SHOWS(grid, "FORM matrix");
    EXPECT_SHOWS(grid, "quantities[1] = \"      4.00\"");
    EXPECT_SHOWS(grid, "quantities[21] = \"      6.00\"");
    EXPECT_SHOWS(grid, "total_qty = \"     10.00\"");
    // The order's page and its keys come back after the grid.
    const size_t left = grid.transcript.rfind("FORM matrix");
    EXPECT_NE(grid.transcript.find("KEYS \"F9 Next order", left), std::string::npos) << grid.transcript;
    // No family on the order: F5 does nothing.
    const child_result none = run("F5\nF1\n", "G2", "", company());
    EXPECT_EQ(none.status, 0) << none.transcript;
    EXPECT_LACKS(none, "FORM matrix");
    EXPECT_LACKS(none, "BROWSE");
    EXPECT_EQ(tables_picture(), before);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the print

// The text of the newest spool job of the company.
std::string newest_spool(const char* company) {
    std::filesystem::path newest;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_company()->root() / company / "spool", ec)) {
        if (e.path().extension() != ".txt") continue;
        if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
            newest = e.path();
    }
    return newest.empty() ? "" : common_test::slurp(newest);
}

// The printed line of a product.
std::string printed_line(const std::string& spool, const std::string& product) {
    const size_t at = spool.find(product);
    if (at == std::string::npos) return "";
    const size_t start = spool.rfind('\n', at) + 1;
    return spool.substr(start, spool.find('\n', at) - start);
}

// The ten columns of a printed line from column at (from 1), trimmed.
std::string column(const std::string& line, size_t at) {
    if (line.size() < at) return "";
    std::string text = line.substr(at - 1, 10);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

TEST_P(OrderEnquiry, ThePrintShowsTheQuantityOfTheOrdersStage) {
    put_order(order("PF", "C1", '1'));
    put_line(line("PF", 1, "FWD1", 5, 3, 0));
    const child_result forward = run("F10\nF1\n", "PF", "", company());
    EXPECT_EQ(forward.status, 0) << forward.transcript;
    const std::string fwd = newest_spool(company());
    EXPECT_EQ(column(printed_line(fwd, "FWD1"), 46), "5.00") << fwd;
    EXPECT_EQ(column(printed_line(fwd, "FWD1"), 57), "0.00") << fwd;

    put_order(order("PD", "C1", '7'));
    put_line(line("PD", 1, "OPEN1", 5, 3, 2));
    opdet_row back = line("PD", 2, "BACK1", 5, 1, 4);
    back.line_state[0] = 'B';
    put_line(back);
    opdet_row sent = line("PD", 3, "SENT1", 5, 5, 4);
    sent.line_state[0] = 'D';
    put_line(sent);
    const child_result despatched = run("F10\nF1\n", "PD", "", company());
    EXPECT_EQ(despatched.status, 0) << despatched.transcript;
    const std::string desp = newest_spool(company());
    EXPECT_EQ(column(printed_line(desp, "OPEN1"), 57), "3.00") << desp;
    EXPECT_EQ(column(printed_line(desp, "BACK1"), 57), "1.00") << desp;
    EXPECT_EQ(column(printed_line(desp, "SENT1"), 57), "4.00") << desp;
    EXPECT_NE(desp.find("Despatched"), std::string::npos) << desp;
}

// Where order texts are in use (DA0720) the print carries the order's
// document texts and its lines' texts.
TEST_P(OrderEnquiry, ThePrintCarriesTheOrdersTexts) {
    common_test::set_projects({"DA0720"}, company());
    common_test::see_projects();
    put_order(order("TX1", "C1", '1'));
    put_line(line("TX1", 1, "P1", 1));
    const struct {
        const char* seq;
        const char* type;
        const char* text;
    } texts[] = {{"001", "d", "Deliver to the back door"}, {"002", "x", "Internal only"}};
    for (const auto& t : texts) {
        ophtxt_row row{};
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s%s", "TX1", t.seq);
        field_pad(row.text_key, sizeof row.text_key, key);
        field_set(row.prin, t.type);
        field_set(row.text, t.text);
        common_test::put_row("op/ophtxt.m", row);
    }
    opxtxt_row lt{};
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s%4d001", "TX1", 1);
    field_pad(lt.text_key, sizeof lt.text_key, key);
    field_set(lt.text, "Gift wrapped");
    common_test::put_row("op/opxtxt.m", lt);
    const child_result r = run("F10\nF1\n", "TX1", "", company());
    common_test::set_projects({}, company());
    common_test::see_projects();
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string spool = newest_spool(company());
    EXPECT_NE(spool.find("Deliver to the back door"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("Internal only"), std::string::npos) << spool;
    EXPECT_NE(spool.find("Gift wrapped"), std::string::npos) << spool;
}

// The print gives the order's settlement terms: the first and the three
// further ones.
TEST_P(OrderEnquiry, ThePrintCarriesTheSettlementTerms) {
    ophead_row h = order("ST1", "C1", '1');
    h.settlement_percent = 2.5;
    h.settlement_days = 30;
    h.settle_percent1 = 1.25;
    h.settle_days1 = 60;
    put_order(h);
    put_line(line("ST1", 1, "P1", 1));
    const child_result r = run("F10\nF1\n", "ST1", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string spool = newest_spool(company());
    const size_t at = spool.find("Settlement");
    ASSERT_NE(at, std::string::npos) << spool;
    const std::string terms = spool.substr(at, spool.find('\n', at) - at);
    EXPECT_TRUE(std::regex_search(terms, std::regex("Settlement +2\\.50 *% +30 +days +1\\.25 *% +60 +days")))
        << terms;
}

// With lots on the documents (DA0740) each goods line prints its lots as
// the lot service gives them; without the service, or without the
// project, no lot prints.
void two_lots(const opdet_row* line, std::vector<dl_lot_row>* rows) {
    if (std::string(line->product, 2) != "P1") return;
    rows->push_back({"LOT-A1", 3, "01/02/24"});
    rows->push_back({"LOT-B2", 5, "09/03/24"});
}

TEST_P(OrderEnquiry, ThePrintCarriesTheLotsOfEachLine) {
    put_order(order("LT1", "C1", '5'));
    put_line(line("LT1", 1, "P1", 8, 8));
    put_comment("LT1", 2, "Handle with care");
    put_line(line("LT1", 3, "P2", 1, 1));
    const struct {
        bool project, service;
    } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        common_test::set_projects(c.project ? std::initializer_list<const char*>{"DA0740"}
                                            : std::initializer_list<const char*>{},
                                  company());
        common_test::see_projects();
        const bool service = c.service;
        const child_result r = common_test::in_process(
            [service] {
                static const dl_services lots{nullptr, two_lots, nullptr};
                dl_set_services(service ? &lots : nullptr);
                setenv("VESTRA_TODAY", "20240115", 1);
                const char* values[] = {"LT1", ""};
                vstr_openq(program_params{2, values});
            },
            "F10\nF1\n", company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::string spool = newest_spool(company());
        const bool printed = c.project && c.service;
        EXPECT_EQ(spool.find("Lot LOT-A1                          3   01/02/24") != std::string::npos, printed) << spool;
        EXPECT_EQ(spool.find("LOT-B2") != std::string::npos, printed) << spool;
        EXPECT_EQ(count_of(spool, "Lot "), printed ? 2 : 0) << spool;
    }
    common_test::set_projects({}, company());
}

TEST_P(OrderEnquiry, AConsolidatedInvoicePrintsTheHeaderOfEachLinesOrder) {
    put_order(order("OR1", "C1", '8'));
    put_order(order("OR2", "C1", '8'));
    put_order(order("INV1", "C1", 'C'));
    const char* sources[] = {"OR1", "OR2", "GONE"};
    for (int i = 0; i < 3; ++i) {
        opdet_row l = line("INV1", i + 1, "PC", 1, 1, 1);
        std::memcpy(reinterpret_cast<char*>(&l) + 483, sources[i], std::strlen(sources[i]));
        put_line(l);
    }
    const child_result r = run("F10\nF1\n", "INV1", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string spool = newest_spool(company());
    EXPECT_NE(spool.find("Delivery of OR1"), std::string::npos) << spool;
    EXPECT_NE(spool.find("Delivery of OR2"), std::string::npos) << spool;
    // A line whose order is gone prints no block for it.
    EXPECT_EQ(count_of(spool, "From order"), 2) << spool;
}

}  // namespace

namespace {

// Under Indian legal papers the print takes a line's excise out of an
// excise-inclusive price and prints the line's excise beneath it.
TEST_P(OrderEnquiry, ThePrintCarriesTheExciseOfEachLine) {
    // The excise columns of the lines are settled once a process: the
    // test runs in a program of its own, the legal papers set before it.
    constexpr const char* kFresh = "ORDER_ENQUIRY_EXCISE";
    set_key("LEGALPAPER", "INDIA");
    set_key("PL_INSTAL", "YES");
    if (!std::getenv(kFresh)) {
        const std::string test =
            std::string("Backends/OrderEnquiry.ThePrintCarriesTheExciseOfEachLine/") + GetParam();
        EXPECT_TRUE(passes_in_fresh_program(test.c_str(), kFresh));
        set_key("LEGALPAPER", nullptr);
        set_key("PL_INSTAL", nullptr);
        return;
    }
    put_order(order("EX1", "C1", '1'));
    {
        const dbi_handle table(dbi_open("op/opdet.m", 1, 0, 1));
        const struct {
            const char* product;
            const char* included;
        } lines[] = {{"INCL1", "Y"}, {"EXCL1", "N"}};
        int n = 0;
        for (const auto& l : lines) {
            opdet_row row = line("EX1", ++n, l.product, 1, 0, 0, 100);
            opdet_x x{};
            field_set(x.excise_code, "EX1");
            field_set(x.excise_included, l.included);
            x.excise_amount = 12;
            x.excise_rate = 12;
            ASSERT_TRUE(opdet_write(table.get(), row, x)) << errcode;
        }
    }
    const child_result r = run("F10\nF1\n", "EX1", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string spool = newest_spool(company());
    EXPECT_EQ(column(printed_line(spool, "INCL1"), 68), "88.00") << spool;
    EXPECT_EQ(column(printed_line(spool, "EXCL1"), 68), "100.00") << spool;
    EXPECT_NE(spool.find("Excise EX1 "), std::string::npos) << spool;
    EXPECT_NE(spool.find("included Y 12.00"), std::string::npos) << spool;
    EXPECT_NE(spool.find("rate 12.000000"), std::string::npos) << spool;
}

// ---------------------------------------------------------------- later services

// What the doubles of the later services saw, in the child.
struct later_seen {
    int begun = 0, entries = 0, ended = 0;
    double order_base = 0, product_base = 0;
    int origins = -2;
};
later_seen& seen_later() {
    static later_seen seen;
    return seen;
}

// Doubles: line 1 bears a scheme discount of 5; the order's repository
// charges are 20; lines 1 came from order ORIG1 with 4; sections are
// read through the handle they are given.
openq_later_services later_doubles() {
    openq_later_services l;
    l.order_begin = [](const ophead_row&) { ++seen_later().begun; };
    l.line_entries = [](const ophead_row&, const opdet_row&) { ++seen_later().entries; };
    l.order_charges = [](const ophead_row&, double order_base, double product_base) {
        seen_later().order_base = order_base;
        seen_later().product_base = product_base;
    };
    l.line_discountable = [](const ophead_row&, const opdet_row& line) { return opdet_line_number(line) == 1; };
    l.line_discount = [](const ophead_row&, const opdet_row&, double, double) { return 5.0; };
    l.order_end = [] { ++seen_later().ended; };
    l.order_discount_charges = [](const ophead_row&) { return 20.0; };
    l.original_of = [](const opdet_row& line, double* quantity, std::string* order) {
        if (opdet_line_number(line) != 1) return false;
        *quantity = 4;
        *order = "ORIG1";
        return true;
    };
    l.section_text = [](const opdet_row&, int origins) {
        seen_later().origins = origins;
        return std::string("SECT");
    };
    return l;
}

// Discount charges of lines: with DA0514 alone each row gives up its share
// of the order's repository charges and the print's discount is the
// header's less them; with the discount schemes (DA0864 too) a line that
// bears a discount shows its value less it and the header's discount
// takes it in; a service line is outside the product base. Without the
// services the clerk is told once and the values stand.
TEST_P(OrderEnquiry, DiscountChargesComeThroughTheLaterServices) {
    put_order(order("DC1", "C1", '1'));
    put_line(line("DC1", 1, "P1", 1, 0, 0, 100));
    opdet_row service = line("DC1", 2, "FIT", 1, 0, 0, 100);
    service.line_type[0] = 'S';
    put_line(service);
    const auto before = tables_picture();
    struct {
        const char* what;
        std::initializer_list<const char*> projects;
        bool doubles;
        std::vector<const char*> shows;
        const char* discount;  // the order discount printed
    } cases[] = {
        {"repository charges", {"DA0514"}, true, {"value[1] = \"90.00\"", "value[2] = \"90.00\""}, "-20.00"},
        {"schemes", {"DA0514", "DA0864"}, true,
         {"value[1] = \"95.00\"", "value[2] = \"100.00\""}, "5.00"},
        {"no services", {"DA0514", "DA0864"}, false,
         {"POPUP discount_charges_not_shown", "value[1] = \"100.00\""}, "0.00"},
        {"no project", {}, true, {"value[1] = \"100.00\"", "value[2] = \"100.00\""}, "0.00"},
    };
    for (const auto& c : cases) {
        const std::string script = c.doubles ? "F10\nF1\n" : "ENTER\nF10\nF1\n";
        common_test::set_projects(c.projects, company());
        const child_result r = common_test::in_process(
            [&] {
                common_test::see_projects();
                setenv("VESTRA_TODAY", "20240115", 1);
                static openq_later_services services;
                services = later_doubles();
                openq_set_later_services(c.doubles ? &services : nullptr);
                seen_later() = later_seen{};
                const char* values[] = {"DC1", ""};
                vstr_openq(program_params{2, values});
                if (c.doubles && std::string(c.what) == "schemes") {
                    EXPECT_EQ(seen_later().begun, 1);
                    EXPECT_EQ(seen_later().entries, 2);
                    EXPECT_EQ(seen_later().ended, 1);
                    EXPECT_DOUBLE_EQ(seen_later().order_base, 200);
                    EXPECT_DOUBLE_EQ(seen_later().product_base, 100) << "the service is no product";
                }
            },
            script, company());
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        for (const char* text : c.shows) EXPECT_SHOWS(r, text) << c.what;
        EXPECT_EQ(count_of(r.transcript, "POPUP discount_charges_not_shown"), c.doubles ? 0 : 1) << c.what;
        const std::string spool = newest_spool(company());
        EXPECT_NE(spool.find(std::string("Discount ") + c.discount + " "), std::string::npos)
            << c.what << "\n"
            << spool;
    }
    common_test::set_projects({}, company());
    EXPECT_EQ(tables_picture(), before);
}

// With DA0514 the lines follow their links: a line inserted after line 1
// stands after it, a link whose line is gone takes no row, and the next
// page goes on after the last link shown. (An order without links shows
// its lines in their own order: the discount charges test has one.)
TEST_P(OrderEnquiry, LinesFollowTheirLinksWhereLinesCanBeInserted) {
    common_test::clear_table("op/opdeth.m");
    order_of_lines("LK1", 9);
    // Sequence: 1, 9 (inserted after 1), a link to the missing line 12,
    // then 2 to 8.
    auto link = [](int line, const char* sequence) {
        opdeth_row r{};
        std::snprintf(r.link_key, sizeof r.link_key, "%-10.10s%4d", "LK1", line);
        field_set(r.line_key, std::string("LK1       ") + sequence);
        common_test::put_row("op/opdeth.m", r);
    };
    link(1, "   1    ");
    link(9, "   10001");
    link(12, "   10002");
    for (int n = 2; n <= 8; ++n) {
        char sequence[16];
        std::snprintf(sequence, sizeof sequence, "%4d    ", n);
        link(n, sequence);
    }
    common_test::set_projects({"DA0514"}, company());
    const child_result r = common_test::in_process(
        [] {
            common_test::see_projects();
            static openq_later_services services;
            services = later_doubles();
            openq_set_later_services(&services);
            const char* values[] = {"LK1", ""};
            vstr_openq(program_params{2, values});
        },
        "F6\nF1\n", company());
    common_test::set_projects({}, company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t second = r.transcript.find("KEY F6");
    ASSERT_NE(second, std::string::npos) << r.transcript;
    const std::string first_page = r.transcript.substr(0, second);
    EXPECT_NE(first_page.find("product[2] = \"P9\""), std::string::npos) << first_page;
    EXPECT_NE(first_page.find("product[3] = \"P2\""), std::string::npos) << "the missing line takes no row\n"
                                                                         << first_page;
    EXPECT_NE(first_page.find("product[8] = \"P7\""), std::string::npos) << first_page;
    const std::string second_page = r.transcript.substr(second);
    EXPECT_NE(second_page.find("product[1] = \"P8\""), std::string::npos) << second_page;
}

// Original orders (DA0282) and sections (DA0277) come from their services:
// the print names the quantity and order a line had on its original order,
// a line without one prints none; the section service reads through the
// original-order records table that the enquiry opened.
TEST_P(OrderEnquiry, OriginalOrdersAndSectionsComeThroughTheLaterServices) {
    common_test::clear_table("op/oporigx.m");
    order_of_lines("OR1", 2);
    common_test::set_projects({"DA0277", "DA0282"}, company());
    const child_result r = common_test::in_process(
        [] {
            common_test::see_projects();
            static openq_later_services services;
            services = later_doubles();
            openq_set_later_services(&services);
            seen_later() = later_seen{};
            const char* values[] = {"OR1", ""};
            vstr_openq(program_params{2, values});
            EXPECT_GE(seen_later().origins, 0) << "the original-order records table is open";
        },
        "F10\nF1\n", company());
    common_test::set_projects({}, company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string spool = newest_spool(company());
    // The original order stands under the line it gave, on a line of its
    // own; a line without one prints none.
    const size_t p1 = spool.find("01 P1 "), p2 = spool.find("01 P2 ");
    ASSERT_TRUE(p1 != std::string::npos && p2 != std::string::npos) << spool;
    EXPECT_TRUE(std::regex_search(spool.substr(p1, p2 - p1), std::regex("\n +From order ORIG1 +quantity 4\\.00\n")))
        << spool;
    EXPECT_EQ(spool.find("From order", p2), std::string::npos) << spool;
}

// ---------------------------------------------------------------- the instant invoice

// The keys and rows the invoice engine needs to invoice an order at once:
// the financial calendar of the sales-ledger period, the nominal codes, the
// invoice series, the standard VAT code and a ledger without nominal
// posting.
void instant_invoice_company(const char* instant_batch) {
    common_test::clear_table("ce/cecaldr.m");
    const char* periods[][2] = {{"01", "20240101"}, {"03", "20240301"}, {"04", "20240401"}};
    for (const auto& p : periods) {
        cecaldr_row r{};
        field_pad(r.calendar, sizeof r.calendar, "FIN");
        field_pad(r.year, sizeof r.year, "2024");
        field_pad(r.period, sizeof r.period, p[0]);
        field_pad(r.calendar2, sizeof r.calendar2, "FIN");
        field_pad(r.start_date, sizeof r.start_date, p[1]);
        common_test::put_row("ce/cecaldr.m", r);
    }
    for (const char* t : {"sl/slinv.m", "sl/slbataud.m", "sl/slitem.m", "op/opaud.m", "op/opaudd.m", "op/opsahist.m",
                          "op/opsasumm.m", "ce/cevat.m"})
        common_test::clear_table(t);
    cevat_row vat{};
    field_set(vat.vat_code, "S");
    field_set(vat.description, "Standard rate");
    vat.rate = 17.5;
    common_test::put_row("ce/cevat.m", vat);
    for (const auto& [k, v] :
         {std::pair{"FINPERCAL", "FIN"}, {"OPNLGDS", "4000"}, {"OPNLSALES", "4100"}, {"OPNLDISC", "4200"},
          {"OPLASTINV", "0000124"}, {"OPIBATCH", instant_batch}, {"SLPERIOD", "03"}, {"SLYEAR", "24"},
          {"OPVATCODE", "S"}, {"OPSLPOST", "YES"}, {"SLINVPOST", "NO"}, {"SLNLPOST", "NO"}, {"NL_INSTAL", "NO"},
          {"BASECURR", "GBP"}, {"SLCURRTYPE", "01"}, {"SLCREDDAYS", "99999"}, {"SLMULTCOMP", "NO"}})
        set_key(k, v);
}

void instant_invoice_keys_forget() {
    for (const char* k : {"FINPERCAL", "OPNLGDS", "OPNLSALES", "OPNLDISC", "OPLASTINV", "OPIBATCH", "SLPERIOD",
                          "SLYEAR", "OPVATCODE", "OPSLPOST", "SLINVPOST", "SLNLPOST", "NL_INSTAL", "BASECURR",
                          "SLCURRTYPE", "SLCREDDAYS", "SLMULTCOMP"})
        set_key(k, nullptr);
}

// An order awaiting invoicing: two lines of 100.00 net at standard VAT.
void order_awaiting_invoice(const char* number) {
    ophead_row h = order(number, "C1", '7');
    h.produce_invs[0] = 'Y';
    field_set(h.statement_account, "C1");
    field_set(h.invoice_account, "C1");
    field_set(h.date_despatched, "01/01/24");
    h.net_total = 200;
    put_order(h);
    for (int i = 1; i <= 2; ++i) {
        opdet_row l = line(number, i, i == 1 ? "LAMP" : "SHADE", 1, 1, 1, 100);
        l.list_price = l.sell_list_price = 100;
        l.unit_cost = 60;
        l.unit_factor = 1;
        l.line_state[0] = 'D';
        field_set(l.vat_code, "S");
        put_line(l);
    }
}

ophead_row stored_order(const char* number) {
    ophead_row h{};
    const dbi_handle hh(dbi_open("op/ophead.m", 0, 0, 0));
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", number);
    dbi_read(hh.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h);
    return h;
}

int ledger_rows_of(const char* number) {
    const dbi_handle h(dbi_open("sl/slinv.m", 0, 0, 0));
    int n = 0;
    slinv_row r{};
    for (int st = dbi_read(h.get(), DBI_FIRST, nullptr, 1, 0, &r, sizeof r); st >= 0;
         st = dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, &r, sizeof r))
        if (std::string(rtrim(field_text(r.order_no))) == number) ++n;
    return n;
}

// F11 of a called enquiry hands the order to the invoice engine, which
// numbers, prints and posts its invoice as the invoice run would; the
// pages then go on over the tables the posting closed and show the
// order invoiced. Where the instant batch is not the one OPIBATCH names
// the engine refuses and nothing changes; F10 and F1 on the choice
// change nothing either.
TEST_P(OrderEnquiry, F11OfACalledEnquiryInvoicesTheOrderAtOnce) {
    struct {
        const char* what;
        const char* instant_batch;
        const char* script;
        bool invoiced;
        const char* shows;
    } cases[] = {
        {"invoiced", "SIINST", "F10\nF11\nF6\nF1\n", true, "status_message = \"Invoiced\""},
        {"another instant batch", "SI0100", "F10\nF11\nENTER\nF1\n", false, "POPUP invalid_inst_inv (\"SIINST\")"},
        {"the order printed", "SIINST", "F10\nF10\nF1\n", false, "KEYS \"Printing ...\""},
        {"the choice left", "SIINST", "F10\nF1\nF1\n", false, "F11 Print its invoice now"},
    };
    for (const auto& c : cases) {
        instant_invoice_company(c.instant_batch);
        company_setup();
        add_customer("C1", "First customer");
        order_awaiting_invoice("I7");
        const auto before = tables_picture();
        const long next = uniqueno() + 1;
        const child_result r = run(c.script, "", "I7", company());
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        EXPECT_SHOWS(r, c.shows);
        expect_work_tables_gone(next, 3);
        const ophead_row h = stored_order("I7");
        if (!c.invoiced) {
            EXPECT_EQ(tables_picture(), before) << c.what;
            continue;
        }
        EXPECT_EQ(h.status[0], '8') << r.transcript;
        EXPECT_EQ(std::string(rtrim(field_text(h.reserved_354))), "OP/0000125");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h) + 663, 6), "SIINST");
        EXPECT_EQ(ledger_rows_of("I7"), 1) << "the invoice's ledger row";
        const std::string invoice = newest_spool(company());
        EXPECT_NE(invoice.find("OP/0000125"), std::string::npos) << invoice;
        EXPECT_NE(invoice.find("235.00"), std::string::npos) << "200.00 and its VAT\n" << invoice;
        // After the invoice the pages still read the order's lines.
        const size_t after = r.transcript.find("KEY F11");
        ASSERT_NE(after, std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("product[2] = \"SHADE\"", after), std::string::npos) << r.transcript;
        // Invoiced, the order is shown as such by a later enquiry too.
        const child_result again = run("F1\n", "I7", "", company());
        EXPECT_SHOWS(again, "status_message = \"Invoiced\"");
    }
    instant_invoice_keys_forget();
}

// ---------------------------------------------------------------- archive sets

// The archive services of the test: sets in a folder of the test root,
// set "S1" chosen unless the clerk gives up.
bool& gives_up() {
    static bool value = false;
    return value;
}
// The archive sets lie in a folder of the company.
std::string& archive_root() {
    static std::string root;
    return root;
}
bool double_dir(const char* module, char* dir, size_t size, char* set, size_t set_size) {
    std::snprintf(dir, size, "%s/%s", archive_root().c_str(), module);
    std::snprintf(set, set_size, "*");
    return true;
}
bool double_choose(const char*, char*, size_t, char* set, size_t size, int) {
    if (gives_up()) return false;
    std::snprintf(set, size, "S1");
    return true;
}
std::string double_table(const char* dir, const char* set, const char* kind) {
    return std::string(dir) + "/" + set + "/" + (std::strcmp(kind, "o") == 0 ? "ophead.m" : "opdet.m");
}
std::string double_name(const char*, const char* set) { return std::string("Year end ") + set; }

TEST_P(OrderEnquiry, AnArchiveSetIsReadThroughTheArchiveServices) {
    archive_root() = (temp_company()->root() / company() / "archive").string();
    std::filesystem::create_directories(archive_root() + "/op/S1");
    const std::string head = archive_root() + "/op/S1/ophead.m";
    const std::string det = archive_root() + "/op/S1/opdet.m";
    {
        // The set's tables have the layouts of the company's, by their names.
        int h = -1, d = -1;
        ASSERT_GE(AOpen(head.c_str(), "sop_order_header", 0, &h, 1, 0), 0) << dbi_errmsg();
        ophead_row o = order("AR1", "C1", '8');
        ASSERT_EQ(dbi_write(h, &o, sizeof o, 0), 0) << dbi_errmsg();
        ASSERT_GE(AOpen(det.c_str(), "sop_order_detail", 0, &d, 1, 0), 0) << dbi_errmsg();
        opdet_row l = line("AR1", 1, "OLD1", 3, 3, 3);
        ASSERT_EQ(dbi_write(d, &l, sizeof l, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
        dbi_close(d, 0);
    }
    // The company itself holds another order of that number.
    put_order(order("AR1", "C2", '1'));
    put_line(line("AR1", 1, "NEW1", 1));
    auto run_archive = [&](bool give_up) {
        return common_test::in_process(
            [give_up] {
                const openq_archive_services services{double_dir, double_choose, double_table, double_name};
                openq_set_archive_services(&services);
                gives_up() = give_up;
                const char* values[] = {"ARCHIVE", ""};
                vstr_openq(program_params{2, values});
            },
            option(1) + "=AR1\nF9\nF1\nF1\nF1\n", company());
    };
    const auto before = tables_picture();
    const child_result r = run_archive(false);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(tables_picture(), before);
    EXPECT_SHOWS(r, "HEADER \"Sales order enquiry\" \"Z9/6.165.1.7  Archive set Year end S1\"");
    EXPECT_SHOWS(r, "product[1] = \"OLD1\"");
    EXPECT_LACKS(r, "NEW1");

    // Given up: the enquiry ends quietly, before any screen of its own,
    // its work table gone.
    const long next = uniqueno() + 1;
    const child_result quiet = run_archive(true);
    expect_work_tables_gone(next, 3);
    EXPECT_EQ(quiet.status, 0) << quiet.transcript;
    EXPECT_LACKS(quiet, "FORM");
    EXPECT_LACKS(quiet, "POPUP");

    // The company's own archive sets, and sales orders not archived: told
    // that archive sets are not in use.
    const child_result none = run("ENTER\n", "ARCHIVE", "", company());
    EXPECT_EQ(none.status, 0) << none.transcript;
    EXPECT_SHOWS(none, "POPUP archive_not_in_use");
}

// The company's archive sets: the current set of the settings is taken
// without the choice, its tables read in place of the company's, and a
// set whose tables are missing is refused on the form without any table
// being made.
TEST_P(OrderEnquiry, TheCompanysArchiveSetIsRead) {
    std::filesystem::create_directories(temp_company()->root() / company() / "arc");
    const std::string head = archive_table_name("arc/", "Y2001", "o");
    const std::string det = archive_table_name("arc/", "Y2001", "l");
    {
        int h = -1, d = -1;
        ASSERT_GE(AOpen(head.c_str(), archive_table_label("o"), 0, &h, 1, 0), 0) << dbi_errmsg();
        ophead_row o = order("AR2", "C1", '8');
        ASSERT_EQ(dbi_write(h, &o, sizeof o, 0), 0) << dbi_errmsg();
        ASSERT_GE(AOpen(det.c_str(), archive_table_label("l"), 0, &d, 1, 0), 0) << dbi_errmsg();
        opdet_row l = line("AR2", 1, "OLD2", 3, 3, 3);
        ASSERT_EQ(dbi_write(d, &l, sizeof l, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
        dbi_close(d, 0);
    }
    put_order(order("AR2", "C2", '1'));
    put_line(line("AR2", 1, "NEW2", 1));
    set_key("OPARCHIVE", "YES");
    set_key("OPARCHDD", "arc/");
    set_key("OPARCHSET", "Y2001");
    const auto before = tables_picture();
    const child_result r = run(option(1) + "=AR2\nF9\nF1\nF1\nF1\n", "ARCHIVE", "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(tables_picture(), before);
    EXPECT_LACKS(r, "FORM archive_set");
    EXPECT_SHOWS(r, "Archive set Y2001");
    EXPECT_SHOWS(r, "product[1] = \"OLD2\"");
    EXPECT_LACKS(r, "NEW2");

    // "*": the clerk is asked; a set without its tables is refused, F1
    // ends the enquiry.
    set_key("OPARCHSET", "*");
    const child_result asked = run("TAB\n=NOSET\nF9\nENTER\nF1\n", "ARCHIVE", "", company());
    EXPECT_EQ(asked.status, 0) << asked.transcript;
    EXPECT_SHOWS(asked, "FORM archive_set (op/archive)");
    EXPECT_SHOWS(asked, "POPUP set_not_found (\"NOSET\")");
    EXPECT_NE(dbi_exists(archive_table_name("arc/", "NOSET", "o").c_str()), 1);
    set_key("OPARCHIVE", nullptr);
}

// ---------------------------------------------------------------- a missing header

// A fatal end, its work table dropped with it.
TEST_P(OrderEnquiry, ALineWithoutItsHeaderIsAFatalEnd) {
    put_line(line("LOST1", 1, "ORPHAN", 1));
    const long next = uniqueno() + 1;
    const child_result fatal = run(option(4) + "=ORPHAN\nF9\n", "", "", company());
    EXPECT_NE(fatal.status, 0) << fatal.transcript;
    EXPECT_LACKS(fatal, "FORM detail_enquiry");
    expect_work_tables_gone(next, 4);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the bundle

// "vestrad vstr_openq" with an empty parameter, as a new user tries it:
// the menu, a customer's orders, their summary and the way out.
TEST(OrderEnquiryBundle, RunsEndToEndFromTheMenu) {
    common_test::set_key("VXFAMCODE", "6");
    company_setup();
    add_customer("C1", "First customer");
    order_of_lines("E1", 3, '5');
    order_of_lines("E2", 1, '1');
    const auto dir = temp_company()->root();
    const auto script = dir / "bundle_script.txt";
    const auto transcript = dir / "bundle_transcript.txt";
    std::ofstream(script) << option(3) + "=C1\nF9\nF6\nF9\nF1\nF7\nF1\nF1\nF1\n";
    std::vector<std::string> env = program_environment(dir, "t1");
    env.push_back("VESTRA_SCRIPT=" + script.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    dbi_shutdown();
    const int status = run_program({VESTRAD_BIN, "vstr_openq", ""}, env, dir / "bundle_err.txt");
    db_company_open("t1");
    const std::string text = read_file(transcript);
    EXPECT_EQ(status, 0) << text << read_file(dir / "bundle_err.txt");
    EXPECT_NE(text.find("FORM ord_enq_menu"), std::string::npos) << text;
    EXPECT_NE(text.find("order_no = \"E1\""), std::string::npos) << text;
    EXPECT_NE(text.find("order_no = \"E2\""), std::string::npos) << text;
    EXPECT_NE(text.find("FORM cust_summary"), std::string::npos) << text;
    EXPECT_EQ(text.find("UNUSED"), std::string::npos) << text;
}

}  // namespace

namespace {

// At a real terminal: the bundle in a tmux pane of 80 by 24, a clerk
// choosing the customer search, paging the order and leaving.
TEST(OrderEnquiryTerminal, AClerkFindsACustomersOrdersAndLeaves) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    company_setup();
    add_customer("C1", "First customer");
    order_of_lines("TT1", 10, '5');
    const auto dir = temp_company()->root();
    terminal_pane pane(tmux, dir);
    dbi_shutdown();
    ASSERT_TRUE(pane.start(program_environment(dir, "t1"), {VESTRAD_BIN, "vstr_openq", ""}));
    ASSERT_TRUE(pane.wait_for("Find orders by:")) << pane.screen();
    // The clerk sees the searches to choose from, not only the heading.
    for (const char* search : {"Order number", "Order alpha code", "Customer number", "Product code", "Product family"})
        EXPECT_NE(pane.screen().find(search), std::string::npos) << search << "\n" << pane.screen();
    pane.keys({"Down", "Down", "F9"});
    ASSERT_TRUE(pane.wait_for("F7 Summary")) << pane.screen();
    pane.type("C1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Page 1 of 2")) << pane.screen();
    EXPECT_NE(pane.screen().find("Awaiting despatch"), std::string::npos) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("Page 2 of 2")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F7 Summary")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Find orders by:")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    db_company_open("t1");
}

// At a terminal of 80 by 24 the order page shows a product of twenty
// characters whole and apart from its description, the customer named as
// the ledger holds him; a family's summary is headed by the family's own
// description, with nothing of the search left at its foot.
TEST(OrderEnquiryTerminal, ThePageAndTheFamilySummaryShowWhatTheyHold) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    company_setup();
    common_test::clear_table("op/opprdsiz.m");
    common_test::clear_table("op/opprdcol.m");
    add_customer("C1", "First customer");
    dress_family();
    put_order(order("W20", "C1", '1'));
    put_line(line("W20", 1, "PRODUCTCODE20CHARSXY", 2));
    put_line(line("W20", 2, "DRESS1001RED", 1));
    const auto dir = temp_company()->root();
    std::filesystem::create_directories(dir / "page");
    std::filesystem::create_directories(dir / "family");
    dbi_shutdown();
    {
        terminal_pane pane(tmux, dir / "page");
        ASSERT_TRUE(pane.start(program_environment(dir, "t1"), {VESTRAD_BIN, "vstr_openq", "W20"}));
        ASSERT_TRUE(pane.wait_for("PRODUCTCODE20CHARSXY")) << pane.screen();
        const std::string shown = pane.screen();
        EXPECT_NE(shown.find(" PRODUCTCODE20CHARSXY Desc P"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Name First customer"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Delivery of W20"), std::string::npos) << "the address is not the name\n" << shown;
        pane.keys({"F1"});
        EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    }
    {
        terminal_pane pane(tmux, dir / "family");
        ASSERT_TRUE(pane.start(program_environment(dir, "t1"), {VESTRAD_BIN, "vstr_openq", ""}));
        ASSERT_TRUE(pane.wait_for("Find orders by:")) << pane.screen();
        pane.keys({"Down", "Down", "Down", "Down", "F9"});
        ASSERT_TRUE(pane.wait_for("F7 Summary")) << pane.screen();
        pane.type("DRESS1");
        pane.keys({"F7"});
        ASSERT_TRUE(pane.wait_for("Page 1 of 1")) << pane.screen();
        const std::string shown = pane.screen();
        EXPECT_NE(shown.find(" Dress "), std::string::npos) << shown;
        EXPECT_EQ(shown.find("not on file"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Searching"), std::string::npos) << shown;
        pane.keys({"F1"});
        ASSERT_TRUE(pane.wait_for("F7 Summary")) << pane.screen();
        pane.keys({"F1"});
        ASSERT_TRUE(pane.wait_for("Find orders by:")) << pane.screen();
        pane.keys({"F1"});
        EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    }
    db_company_open("t1");
}

}  // namespace
