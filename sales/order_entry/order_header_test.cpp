// The header forms of sales order entry driven through the program: the
// customer's credit limit in the order currency, what an existing order
// shows on arrival, the customer's columns taken under their switches,
// the payment details of a customer with a payment method, and the
// branch restriction of the number screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "common/extended_texts/extended_texts.h"
#include "records/lists/linked_list.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/access/record_access.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/original_orders.h"
#include "tables/payment_terms.h"
#include "tables/settlement_terms.h"
#include "tables/vat_registers.h"

namespace {

constexpr int ORIGINAL_LINE_FILE = 1168;  // oporigx.m

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A new order typed as number for customer, both header forms accepted,
// line entry left and the order accepted on the finish menu.
// after_header: the keys of pop-ups that F9 on the header form shows.
std::string new_order(const std::string& number, const std::string& customer, const std::string& after_header = "") {
    return "=" + number + "\nF9\nTAB\nTAB\nTAB\nTAB\n=" + customer + "\nF9\n" + after_header + "F9\nF9\nF1\nF9\n";
}

void install_projects(const opord_company& co, const char* projects) {
    std::ofstream(co.dir() / "oe" / "projects") << projects;
}

// Writes row into the company's table (relative path), replacing nothing.
template <class Row>
void write_row(const char* path, const Row& row) {
    int h = -1;
    AOpen(path, nullptr, 0, &h, 1, 0);
    ASSERT_GE(h, 0) << path;
    EXPECT_GE(AWrite(h, &row, sizeof row, 0), 0) << path;
    dbi_close(h, 0);
}

// A VAT register of the type given.
ceregs_row vat_register(const char* code, char type) {
    ceregs_row row{};
    std::snprintf(row.register_, sizeof row.register_, "%-3.3s", code);
    std::snprintf(row.description, sizeof row.description, "Register %s", code);
    row.type[0] = type;
    return row;
}

}  // namespace

// ---------------------------------------------------------------- the customer's columns

// The columns the customer keeps in its extension tables reach a new
// order only under the switch that brings each into orders. This process
// keeps the first answer of each switch and the extension tables it found
// then: the test comes first in the file so that it is asked here first.
TEST(OrderEntryHeader, CustomerColumnsFollowTheirSwitches) {
    const struct {
        const char* projects;
        const char* vat_register;
        const char* channel;
        const char* payment_category;
    } cases[] = {
        // The set with every table installed comes first, so that the
        // columns are written for both runs.
        {"DA0370\nDA0417\nDA0476\n", "R1", "CH7", "PC1"},
        {"", "", "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The projects decide which extension tables a company has: one
        // company for each set.
        opord_company co;
        install_projects(co, c.projects);
        co.add_customer({"C001", "SMITH"});
        write_row("ce/ceregs.m", vat_register("R1", 'N'));
        slcust_x x{};
        std::snprintf(x.vat_register, sizeof x.vat_register, "R1");
        std::snprintf(x.channel_number, sizeof x.channel_number, "CH7");
        std::snprintf(x.payment_category, sizeof x.payment_category, "PC1");
        co.set_customer_columns("C001", x);
        const std::string number = "CX" + std::to_string(++n);
        const opord_run_result r = co.run("", new_order(number, "C001") + "F1\n", true);
        EXPECT_EQ(r.status, 0) << c.projects << r.transcript << r.err;
        ophead_x hx{};
        ASSERT_TRUE(co.order(number.c_str(), &hx)) << c.projects << r.transcript;
        EXPECT_EQ(row_text(hx.vat_register), c.vat_register) << c.projects;
        EXPECT_EQ(row_text(hx.channel_number), c.channel) << c.projects;
        EXPECT_EQ(row_text(hx.payment_category), c.payment_category) << c.projects;
    }
}

// ---------------------------------------------------------------- the credit limit

// The statement account's limit is kept in the base currency; the order
// carries it in its own currency, except for the two markers and where the
// ledger credit check keeps limits in the customer's currency. A currency
// without a rate is told and leaves the limit as it is.
TEST(OrderEntryCredit, LimitIsCarriedInTheOrderCurrency) {
    const struct {
        const char* customer;
        const char* currency;
        double limit;
        bool ledger_in_customer_currency;
        double header_limit;
        bool rate_missing;
    } cases[] = {
        {"C001", "", 1000, false, 1000, false},     // base currency
        {"C002", "USD", 1000, false, 1250, false},  // '/' multiplies
        {"C003", "EUR", 1000, false, 500, false},   // '*' divides
        {"C004", "USD", -1, false, -1, false},      // always stopped: never converted
        {"C005", "USD", -2, false, -2, false},      // never checked: never converted
        {"C006", "USD", 1000, true, 1000, false},   // SLCREDCCY CUSTOMER with the ledger check
        {"C007", "JPY", 1000, false, 1000, true},   // no rate: local currency
    };
    opord_company co;
    co.add_currency("USD", '/', 1.25);
    co.add_currency("EUR", '*', 2);
    int n = 0;
    for (const auto& c : cases) {
        co.add_customer({c.customer, "", c.currency, c.limit});
        co.set_key("SLCREDGEN", c.ledger_in_customer_currency ? "YES" : "NO");
        co.set_key("SLCREDCCY", c.ledger_in_customer_currency ? "CUSTOMER" : "");
        const std::string number = "CL" + std::to_string(++n);
        const opord_run_result r =
            co.run("", new_order(number, c.customer, c.rate_missing ? "ENTER\n" : "") + "F1\n", true);
        const std::string what = std::string(c.customer) + " " + c.currency;
        EXPECT_EQ(r.status, 0) << what << r.transcript << r.err;
        const auto h = co.order(number.c_str());
        ASSERT_TRUE(h) << what << r.transcript;
        EXPECT_NEAR(+(h->credit_limit), c.header_limit, 1e-9) << what;
        EXPECT_EQ(has(r.transcript, "POPUP rate_missing"), c.rate_missing) << what << r.transcript;
    }
}

// ---------------------------------------------------------------- arrival on an existing order

TEST(OrderEntryExisting, ArrivalShowsWhetherTheOrderIsPicked) {
    const struct {
        const char* parameter;
        char status;
        const char* picking_list;
        const char* shown;  // null: not shown in this mode
    } cases[] = {
        {"", '5', "PL0042", "picking_status = \"Picked on list PL0042\""},
        {"", '5', "", "picking_status = \"Not picked\""},
        {"Q", 'Q', "PL0043", nullptr},
        {"S", 'S', "", nullptr},
    };
    opord_company co;
    co.add_customer({"C001"});
    int n = 0;
    for (const auto& c : cases) {
        const std::string number = "PK" + std::to_string(++n);
        co.add_order(number.c_str(), c.status, "C001");
        co.change_order(number.c_str(), [&](ophead_row& h, ophead_x&) {
            std::snprintf(h.picking_status, sizeof h.picking_status, "%s", c.picking_list);
        });
        const opord_run_result r = co.run(c.parameter, "=" + number + "\nF9\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << number << r.transcript;
        if (c.shown)
            EXPECT_TRUE(has(r.transcript, c.shown)) << number << r.transcript;
        else
            EXPECT_FALSE(has(r.transcript, "picked") || has(r.transcript, "Picked")) << number << r.transcript;
    }
}

// ---------------------------------------------------------------- payment details

// With payment terms installed, an order whose statement account pays by a
// method goes through the terms screen after the header details: leaving
// it with F1 keeps the clerk on the details, accepting it lets the order
// on with the customer's method.
TEST(OrderEntryDetails, PaymentDetailsOfACustomerWithAPaymentMethod) {
    opord_company co;
    co.set_key("CM_INSTAL", "YES");
    co.add_customer({"C001", "SMITH"});
    co.add_customer({"C002", "JONES"});
    slpaym_row method{};
    std::snprintf(method.method, sizeof method.method, "CH");
    std::snprintf(method.description, sizeof method.description, "Cheque");
    method.instalments = 1;
    write_row("sl/slpaym.m", method);
    slpayt_row term{};
    std::memcpy(term.method, "CH", 2);
    std::memcpy(term.terms_class, "CLASS1  ", 8);
    std::memcpy(term.sales_type, "S1", 2);
    std::snprintf(term.sequence, sizeof term.sequence, "001");
    std::snprintf(term.terms, sizeof term.terms, "30");
    term.apportion = 100;
    std::snprintf(term.description, sizeof term.description, "Thirty days");
    write_row("sl/slpayt.m", term);
    co.change_customer("C001", [](slcust_row& c) {
        std::snprintf(c.pay_method, sizeof c.pay_method, "CH");
        std::snprintf(c.terms_class, sizeof c.terms_class, "CLASS1");
        std::snprintf(c.sales_type, sizeof c.sales_type, "S1");
    });
    // C002 has no method: no terms screen.
    const opord_run_result plain = co.run("", new_order("PD1", "C002") + "F1\n", true);
    EXPECT_EQ(plain.status, 0) << plain.transcript << plain.err;
    EXPECT_TRUE(co.order("PD1")) << plain.transcript;
    EXPECT_FALSE(has(plain.transcript, "FORM payment_details")) << plain.transcript;
    // C001: F1 on the terms screen goes back to the details; F9 there and
    // F9 on the terms accepts them.
    const std::string script = "=PD2\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\nF1\nF9\nF9\nF9\nENTER\nF1\nF9\nF1\n";
    const opord_run_result paid = co.run("", script, true);
    EXPECT_EQ(paid.status, 0) << paid.transcript << paid.err;
    const auto h = co.order("PD2");
    ASSERT_TRUE(h) << paid.transcript;
    EXPECT_EQ(row_text(h->payment_method).substr(0, 2), "CH") << paid.transcript;
    // F1 on the terms came back to the second group of the details.
    const size_t terms = paid.transcript.find("FORM payment_details");
    ASSERT_NE(terms, std::string::npos) << paid.transcript;
    const size_t abandoned = paid.transcript.find("KEY F1", terms);
    EXPECT_NE(paid.transcript.find("READ header_details.territory", abandoned), std::string::npos) << paid.transcript;
}

// ---------------------------------------------------------------- branches

// With branch restriction a clerk with no branch of his own may not take up
// an order with a product line, neither typed nor found by the blank
// number; an order without product lines is still his to amend.
TEST(OrderEntryNumber, OrdersOfBarredBranchesAreRefused) {
    opord_company co;
    install_projects(co, "DA0744\n");
    co.add_customer({"C001"});
    co.add_order("BR1", '5', "C001");
    co.add_line("BR1", 1, 0, 0);
    co.add_order("BR2", '5', "C001");
    // The blank number passes BR1 by and takes BR2; typed, BR1 is refused.
    const opord_run_result r = co.run("", "F9\nF1\n=BR1\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t typed = r.transcript.find("TYPE \"BR1\"");
    ASSERT_NE(typed, std::string::npos) << r.transcript;
    const size_t found = r.transcript.find("order_number = \"BR2");
    EXPECT_LT(found, typed) << r.transcript;
    // One refusal only, of the typed number.
    const size_t refused = r.transcript.find("POPUP invalid_det_branches");
    EXPECT_EQ(refused, r.transcript.find("POPUP invalid_det_branches (\"BR1\")", typed)) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP invalid_det_branches", refused + 1), std::string::npos) << r.transcript;
}

// Where transport planning links orders, a new number longer than they
// carry is taken only when the clerk insists with F9; F1 asks again.
TEST(OrderEntryNumber, ANumberLongerThanPlanningCarriesIsTakenOnlyWithF9) {
    opord_company co;
    install_projects(co, "DA0746\nDA0820\n");
    co.set_key("OPMAXORDLN", "6");
    co.add_customer({"C001"});
    const opord_run_result r = co.run("", "=LONGER1\nF9\nF1\n=LONGER1\nF9\nF9\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string told = "longer than 6 characters";
    const size_t first = r.transcript.find(told);
    ASSERT_NE(first, std::string::npos) << r.transcript;
    const size_t second = r.transcript.find(told, first + 1);
    ASSERT_NE(second, std::string::npos) << r.transcript;
    // F1 reads the number again; F9 goes on to the header.
    EXPECT_LT(r.transcript.find("READ main_1.order_number", first), second) << r.transcript;
    EXPECT_LT(r.transcript.find("FORM main (op/order_entry) \"Order header\""), std::string::npos) << r.transcript;
    EXPECT_GT(r.transcript.find("FORM main (op/order_entry) \"Order header\""), second) << r.transcript;
    // A number within the length is not asked about.
    const opord_run_result short_one = co.run("", "=SHORT1\nF9\nF1\nF1\nF1\n");
    EXPECT_EQ(short_one.transcript.find(told), std::string::npos) << short_one.transcript;
}

// ---------------------------------------------------------------- EC trade

// While EC trade is in use, a new order's EC record starts from its
// customer, F14 on the first group of the details shows it and leaving
// that group forward takes it from the customer again; without the EC
// trade calls F14 says so and the order goes on.
TEST(OrderEntryDetails, EcTradeDetailsOfTheOrder) {
    opord_company co;
    co.set_key("SL_INSTAL", "YES");
    co.add_customer({"C001"});
    const std::string script = "=EC1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF14\nF9\nF9\nF1\nF9\nF1\n";
    const opord_run_result r = co.run("", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(co.order("EC1")) << r.transcript;
    const std::string expected =
        "delete order=EC1 kind=8\n"
        "head order=EC1 customer=C001 statement=C001 kind=8 mode=1\n"
        "head order=EC1 customer=C001 statement=C001 kind=8 mode=0\n"
        "head order=EC1 customer=C001 statement=C001 kind=8 mode=1\n";
    EXPECT_EQ(r.ec_log, expected) << r.transcript;
    // The program without the EC trade calls.
    const opord_run_result plain = co.run("", "=EC2\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF14\nENTER\nF9\nF9\nF1\nF9\nF1\n");
    EXPECT_EQ(plain.status, 0) << plain.transcript << plain.err;
    EXPECT_TRUE(has(plain.transcript, "POPUP ec_trade_not_available")) << plain.transcript;
    EXPECT_TRUE(co.order("EC2")) << plain.transcript;
}

// ---------------------------------------------------------------- VAT registers

// With VAT registers an order may name a register of any kind; a purchase
// or cash register only for a customer whose own register is a normal one.
TEST(OrderEntryDetails, VatRegisterOfTheOrder) {
    const struct {
        const char* customer;
        const char* code;
        const char* refusal;  // null: the order is saved
    } cases[] = {
        {"C001", "R1", nullptr},
        {"C001", "R9", "POPUP invalid_vat_reg (\"R9\")"},
        {"C001", "P1", nullptr},
        {"C002", "P1", "POPUP invalid_normal_reg (\"\")"},
    };
    opord_company co;
    install_projects(co, "DA0370\n");
    write_row("ce/ceregs.m", vat_register("R1", 'N'));
    write_row("ce/ceregs.m", vat_register("P1", 'P'));
    co.add_customer({"C001"});
    co.add_customer({"C002"});
    // C001's own register, in its extension table: written as a row, since
    // this process may have asked the switch before the projects were in.
    struct {
        char base_key[10];
        char vat_register[4];
    } customer_register{};
    std::memcpy(customer_register.base_key, "C001    ", 8);
    std::memcpy(customer_register.vat_register, "R1", 2);
    write_row("sl/slcustg.m", customer_register);
    int n = 0;
    for (const auto& c : cases) {
        const std::string number = "VR" + std::to_string(++n);
        // Over territory, class, grid and price list to the register.
        std::string script = "=" + number + "\nF9\nTAB\nTAB\nTAB\nTAB\n=" + c.customer + "\nF9\nF9\n";
        script += "TAB\nTAB\nTAB\nTAB\n=" + std::string(c.code) + "\nF9\n";
        // A saved order is taken up again to show its register.
        script += c.refusal ? "ENTER\nF1\nF1\nF1\nF1\n" : "F1\nF9\n=" + number + "\nF9\nF9\nF9\nF1\nF1\nF1\nF1\n";
        const opord_run_result r = co.run("", script, true);
        const std::string what = std::string(c.customer) + " " + c.code;
        EXPECT_EQ(r.status, 0) << what << r.transcript << r.err;
        if (c.refusal) {
            EXPECT_TRUE(has(r.transcript, c.refusal)) << what << r.transcript;
            EXPECT_FALSE(co.order(number.c_str())) << what;
        } else {
            EXPECT_TRUE(co.order(number.c_str())) << what << r.transcript;
            const size_t again = r.transcript.rfind("TYPE \"" + number + "\"");
            ASSERT_NE(again, std::string::npos) << what << r.transcript;
            EXPECT_NE(r.transcript.find("vat_register = \"" + std::string(c.code) + "\"", again), std::string::npos)
                << what << r.transcript;
        }
    }
}

// ---------------------------------------------------------------- settlement discount

// In the interface phase the order's settlement discount comes from a
// category: F9 on the details enters its steps and keeps them in the
// header; an unknown category is refused and the clerk stays on it.
TEST(OrderEntryDetails, SettlementCategoryOfTheOrder) {
    opord_company co;
    co.set_key("OPSMTDISC", "YES");
    co.add_customer({"C001"});
    cesett_row category{};
    std::snprintf(category.code, sizeof category.code, "A1");
    category.days1 = 30;
    category.rate1 = 2.5;
    write_row("ce/cesett.m", category);
    // Over territory, class, grid, price list, due date and acknowledgement.
    const std::string to_category = "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\n";
    std::string script = "=SD1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\n" + to_category + "=ZZ\nF9\nENTER\n";
    script += "=A1\nF9\nF9\nF1\nF9\nF1\n";
    const opord_run_result r = co.run("", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_setdisc (\"ZZ\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "F3 Settlement discount")) << r.transcript;
    const auto h = co.order("SD1");
    ASSERT_TRUE(h) << r.transcript;
    EXPECT_EQ(row_text(h->settle_category), "A1");
    EXPECT_EQ(+(h->settlement_days), 30);
    EXPECT_DOUBLE_EQ(+(h->settlement_percent), 2.5);
}

// ---------------------------------------------------------------- header texts

// With header texts a new order starts with its customer's standard texts,
// which F12 on the first group of the details lets the clerk see and edit.
TEST(OrderEntryDetails, HeaderTextsComeFromTheCustomer) {
    opord_company co;
    install_projects(co, "DA0720\n");
    co.add_customer({"C001"});
    ll_list texts{};
    xtext_list_init(&texts);
    xtext_line line{};
    std::snprintf(line.text, sizeof line.text, "Deliver to the back door");
    std::snprintf(line.prin, sizeof line.prin, "ds");
    ll_write(&texts, &line);
    ASSERT_EQ(xtext_save_customer(&texts, "C001", 0), 0);
    ll_destroy(&texts);
    const std::string script = "=TX1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF12\nF1\nF9\nF9\nF1\nF9\nF1\n";
    const opord_run_result r = co.run("", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(co.order("TX1")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "F12 Notes")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "(sy/xtext_maintenance)")) << r.transcript;
    ll_list order_texts{};
    xtext_list_init(&order_texts);
    xtext_load_header(&order_texts, "TX1");
    xtext_line first{};
    ASSERT_TRUE(ll_read0_nth(&order_texts, 1, &first)) << r.transcript;
    EXPECT_STREQ(first.text, "Deliver to the back door");
    ll_destroy(&order_texts);
}

// ---------------------------------------------------------------- the sales-tax library

// With the sales-tax library a new order takes the company's address for
// the library, whose tax geography the clerk accepts before the codes of
// the order (F1 there goes back to the header form); the price date moves
// to those codes and the order type starts from OPORDTYP.
TEST(OrderEntryDetails, SalesTaxLibraryOrder) {
    opord_company co;
    install_projects(co, "DA0263\n");
    co.set_key("COMPADDR1", "1 Mill Lane");
    co.set_key("OPORDTYP", "RETAIL");
    // A customer abroad: the library does not check its addresses.
    co.set_key("COUNTRY", "US");
    co.add_customer({"C001"});
    // The first group offers nothing: it is shown with one key read.
    const std::string script = "=ST1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF1\nF9\nF9\nENTER\nF9\nF9\nF1\nF9\nF1\n";
    const opord_run_result r = co.run("", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t first = r.transcript.find("FORM ship_to_address");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ main.date_received", first), std::string::npos) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ ship_to_address.address[1] = \"1 Mill Lane\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ header_details.price_date")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "READ header_details.address")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "order_type = \"RETAIL\"")) << r.transcript;
    const auto h = co.order("ST1");
    ASSERT_TRUE(h) << r.transcript;
    EXPECT_EQ(row_text(h->address1), "1 Mill Lane");
}

// ---------------------------------------------------------------- supplementary tax

// With the supplementary tax the order's tax fields are entered with its
// codes and their row is written with the header.
TEST(OrderEntryDetails, SupplementaryTaxOfTheOrder) {
    opord_company co;
    install_projects(co, "DA0418\n");
    co.add_customer({"C001"});
    const std::string script = "=AT1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\nF1\nF9\nF1\n";
    const opord_run_result r = co.run("", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(co.order("AT1")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tax_type_prompt = \"Sales tax type\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP write_failed")) << r.transcript;
}

// ---------------------------------------------------------------- transport planning

// With transport planning the order's planning level must be 0, 1 or 2
// (0 not while the ship date rules the lines); an order planned as a whole
// has its plan entered when it is saved. Without the planning calls such
// an order cannot be planned and is not saved; an order whose plan is
// being worked on cannot be taken up.
TEST(OrderEntryDetails, TransportPlanningLevel) {
    opord_company co;
    install_projects(co, "DA0746\nDA0820\n");
    co.set_key("OPSHIPDATE", "YES");
    co.add_customer({"C001"});
    // The blank level, 3, and 0 with the ship date are refused; 2 is taken.
    std::string script = "=TP1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\nENTER\n";
    script += "=3\nF9\nENTER\n=0\nF9\nENTER\n=2\nF9\nF1\nF9\nF1\n";
    opord_run_result r = co.run("", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_planning_level (\"\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_planning_level (\"3\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_plan_level_sd")) << r.transcript;
    EXPECT_TRUE(co.order("TP1")) << r.transcript;
    EXPECT_EQ(r.ec_log.find("tplan lines"), std::string::npos) << r.ec_log;
    // Level 0 enters the order's plan; the program without the planning
    // calls refuses it.
    co.set_key("OPSHIPDATE", "NO");
    r = co.run("", "=TP2\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\nENTER\n=0\nF9\nF1\nF9\nF1\n", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(co.order("TP2")) << r.transcript;
    EXPECT_TRUE(has(r.ec_log, "tplan lines order=TP2 customer=C001")) << r.ec_log;
    r = co.run("", "=TP3\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\nENTER\n=0\nF9\nENTER\nF1\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP tplan_not_available")) << r.transcript;
    EXPECT_FALSE(co.order("TP3")) << r.transcript;
    // TP2, planned as a whole, while its plan is being worked on.
    co.extra_environment = {"OPORD_TPLAN_BUSY=1"};
    r = co.run("", "=TP2\nF9\nF9\nF1\n", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP tplan_in_prog (\"TP2\")")) << r.transcript;
    EXPECT_TRUE(has(r.ec_log, "tplan busy order=TP2 level=0 lines=0")) << r.ec_log;
}

// ---------------------------------------------------------------- postcode

// With postcodes on orders an empty postcode of the delivery address is
// refused, questioned or let through as POSTCODWRN says; one typed is kept
// in the order's extension.
TEST(OrderEntryDetails, PostcodeOfTheDeliveryAddress) {
    const struct {
        const char* rule;
        const char* after_f9;  // the keys after F9 on the first group
        const char* postcode;  // kept
        const char* shown;     // null: no pop-up
    } cases[] = {
        {"MANDATORY", "ENTER\n=AB1 2CD\nF9\n", "AB1 2CD", "POPUP error_postcode_empty"},
        {"WARN", "F1\n=ZZ9 9ZZ\nF9\n", "ZZ9 9ZZ", "The postcode is empty"},
        {"WARN", "F9\n", "", "The postcode is empty"},
        {"", "", "", nullptr},
    };
    opord_company co;
    install_projects(co, "DA0820\n");
    co.add_customer({"C001"});
    int n = 0;
    for (const auto& c : cases) {
        co.set_key("POSTCODWRN", c.rule);
        const std::string number = "PC" + std::to_string(++n);
        const std::string script = "=" + number + "\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\n" + c.after_f9 +
                                   "F9\nF1\nF9\nF1\n";
        const opord_run_result r = co.run("", script, true);
        const std::string what = std::string(c.rule) + " " + c.postcode;
        EXPECT_EQ(r.status, 0) << what << r.transcript << r.err;
        ASSERT_TRUE(co.order(number.c_str())) << what << r.transcript;
        // The postcode's extension row, read as a row: this process may
        // have settled its extension tables before the project was in.
        struct {
            char base_key[12];
            char postcode[34];
        } postcode{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
        int h = -1;
        AOpen("op/ophdrpc.m", nullptr, 0, &h, 1, 0);
        ASSERT_GE(h, 0) << what;
        EXPECT_GE(ARead(h, DBI_EQUAL, key, 1, 0, &postcode, sizeof postcode), 0) << what;
        dbi_close(h, 0);
        EXPECT_EQ(row_text(postcode.postcode), c.postcode) << what;
        if (c.shown)
            EXPECT_TRUE(has(r.transcript, c.shown)) << what << r.transcript;
        else
            EXPECT_FALSE(has(r.transcript, "POPUP")) << what << r.transcript;
    }
}

// ---------------------------------------------------------------- transaction types

// F2 on the transaction type of the header form offers the company's
// transaction types; the one chosen is the order's.
TEST(OrderEntryHeader, TransactionTypeChosenFromItsList) {
    opord_company co;
    co.add_customer({"C001"});
    std::string path = co.key("CEFILESDD");
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (!path.empty() && path.back() != '/') path += '/';
    path += "trans.ini";
    FILE* ini = topen(rmc(path.c_str()), "w");
    ASSERT_NE(ini, nullptr) << path;
    std::fputs("[ABC]\nDESCRIPTION=\"Sales between entities\"\n[CDE]\nDESCRIPTION=\"Sales abroad\"\n", ini);
    tclose(ini);
    const std::string script =
        "=TT1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nTAB\nTAB\nTAB\nTAB\nF2\nDOWN\nF9\nF9\nF9\nF9\nF1\nF9\nF1\n";
    const opord_run_result r = co.run("", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "Sales abroad")) << r.transcript;
    const auto h = co.order("TT1");
    ASSERT_TRUE(h) << r.transcript;
    EXPECT_EQ(row_text(h->transaction_type), "CDE");
}

// ---------------------------------------------------------------- original orders

// With original orders an order whose despatch note is out or that is
// despatched is only looked at; any other is taken up as its original
// order, through the original-orders call. The program without that call
// resolves nothing: the order is taken up as typed.
TEST(OrderEntryNumber, OriginalOrdersTakeTheOrderUpAsItsOriginal) {
    opord_company co;
    install_projects(co, "DA0282\n");
    co.add_customer({"C001"});
    co.add_order("OR0", '5', "C001");
    co.add_order("OR1", '5', "C001");
    co.add_order("OR2", '5', "C001");
    co.add_order("OR7", '7', "C001");
    co.add_order("OR8", '8', "C001");
    co.add_order("OR9", '8', "C001");
    // The first line of OR1 comes from line 3 of OR0; OR2 has no record.
    {
        oporigx_row link{};
        std::snprintf(link.line_key, sizeof link.line_key, "%-10.10s%4d", "OR1", 1);
        std::snprintf(link.original_key, sizeof link.original_key, "%-10.10s%-4.4s", "OR0", "3");
        std::snprintf(link.section_key, sizeof link.section_key, "%-10.10s%-10.10s", "OR0", "");
        const int h = FileOpen(ORIGINAL_LINE_FILE, 1);
        ASSERT_GE(h, 0);
        ASSERT_GE(AWrite(h, &link, sizeof link, 0), 0);
    }
    const struct {
        const char* typed;
        const char* original;  // OPORD_ORIGINAL of the test bundle
        const char* shown;
    } cases[] = {
        {"OR1", "OR1=OR0", "READ main.date_received = \"15/01/24\""},
        {"OR2", "OR2=OR9", "POPUP oo_no_amendment (\"OR9\")"},
        {"OR8", "OR8=OR8", "POPUP oo_no_amendment (\"OR8\")"},
        {"OR8", "", "POPUP no_amendment (\"OR8\")"},
        {"OR7", "", "KEYS \"F9 Accept, F1 Abandon\""},  // looked at only, not resolved
    };
    for (const auto& c : cases) {
        co.extra_environment = {std::string("OPORD_ORIGINAL=") + c.original};
        const std::string what = std::string(c.typed) + " " + c.original;
        const opord_run_result r = co.run("", "=" + std::string(c.typed) + "\nF9\nENTER\nF1\nF1\n", true);
        EXPECT_EQ(r.status, 0) << what << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.shown)) << what << r.transcript;
        EXPECT_EQ(has(r.ec_log, "original order=" + std::string(c.typed)), std::string(c.typed) != "OR7")
            << what << r.ec_log;
    }
    // The call reads the records through the table that order entry opened.
    co.extra_environment = {};
    for (const auto& [typed, record] : {std::pair{"OR1", "record=OR0       3"}, std::pair{"OR2", "record=none"}}) {
        const opord_run_result r = co.run("", "=" + std::string(typed) + "\nF9\nF1\nF1\n", true);
        EXPECT_EQ(r.status, 0) << typed << r.transcript << r.err;
        EXPECT_TRUE(has(r.ec_log, "original order=" + std::string(typed) + " " + record)) << typed << r.ec_log;
    }
    co.extra_environment = {"OPORD_ORIGINAL=OR1=OR0"};
    opord_run_result r = co.run("", "=OR1\nF9\nF1\nF1\n", true);
    EXPECT_TRUE(has(r.transcript, "order_number = \"OR0")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    // Without the call.
    r = co.run("", "=OR1\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "order_number = \"OR0")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
}
