// The header forms of sales order entry driven through the program: the
// customer's credit limit in the order currency, what an existing order
// shows on arrival, the defaults an order takes from its customer, the
// customer's columns taken under their switches,
// the payment details of a customer with a payment method, and the
// branch restriction of the number screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/screens/extended_texts/extended_texts.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/common_browses.h"
#include "tables/original_orders.h"
#include "tables/payment_terms.h"
#include "tables/project_authority.h"
#include "tables/settlement_terms.h"
#include "tables/vat_registers.h"

namespace {

constexpr int ORIGINAL_LINE_FILE = 1168;  // oporigx.m

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A new order typed as number for customer, both header forms accepted,
// a comment line entered (an order without lines is not kept), line entry
// left and the order accepted on the finish menu. after_header: the keys
// of pop-ups that F9 on the header form shows. For the test bundle.
std::string new_order(const std::string& number, const std::string& customer, const std::string& after_header = "") {
    return "=" + number + "\nF9\nTAB\nTAB\nTAB\nTAB\n=" + customer + "\nF9\n" + after_header + "F9\nF9\n" +
           OPORD_NOTE_LINE + "F1\nF9\n";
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

namespace {

// The order's own defaults as the header keeps them, by name.
std::map<std::string, std::string> header_defaults(const ophead_row& h) {
    return {{"territory", row_text(h.territory)},
            {"industry_class", row_text(h.industry_class)},
            {"grid", row_text(h.grid_code)},
            {"discount_code", row_text(h.discount_code)},
            {"code2", row_text(h.cust_code2)},
            {"code3", row_text(h.cust_code3)},
            {"invoice", row_text(h.invoice_account)},
            {"statement", row_text(h.statement_account)},
            {"group", row_text(h.group_reference)},
            {"price_list", row_text(h.price_list)},
            {"vat_type", row_text(h.customer_code)},
            {"language", row_text(h.language)},
            {"delivery_method", row_text(h.delivery_method)},
            {"carrier", row_text(h.carrier)},
            {"payer_reference", row_text(h.payer_reference)},
            {"payer_response", row_text(h.payer_response)},
            {"ship_note", row_text(h.ship_note_flag)},
            {"delivery_reason", row_text(h.delivery_reason)},
            {"shipper1", row_text(h.shipper1)},
            {"shipper2", row_text(h.shipper2)},
            {"shipper3", row_text(h.shipper3)},
            {"direct_debit", row_text(h.direct_debit)},
            {"produce_invs", row_text(h.produce_invs)},
            {"consolidate", row_text(h.consol_flag)},
            {"comment_only", row_text(h.comment_only)}};
}

// A general address that a shipper code names.
void shipper(const char* code) {
    ceaddr_row row{};
    std::snprintf(row.address_code, sizeof row.address_code, "%s", code);
    std::snprintf(row.name, sizeof row.name, "Shipper %s", code);
    write_row("ce/ceaddr.m", row);
}

}  // namespace

// What an order takes from its customer on F9 of the header form: a new
// order, and an order moved to another customer, take the customer's
// codes, accounts, delivery defaults and flags (the flags in upper case);
// an order whose customer stays keeps its own; what the clerk types on
// the details afterwards stands. A customer without a ship-note, comment-
// only or produce-invoices flag leaves the order's, as no order is
// without them.
TEST(OrderEntryHeader, TheCustomerBringsItsDefaults) {
    opord_company co;
    co.add_customer({"C100", "FULL"});
    co.add_customer({"C200", "STATES"});
    co.add_customer({"C300", "SPARSE"});
    co.change_customer("C100", [](slcust_row& c) {
        field_set(c.territory, "NORTH");
        field_set(c.industry_class, "RETAIL");
        field_set(c.grid_code, "G1");
        field_set(c.discount_code, "D1");
        field_set(c.cust_code2, "A");
        field_set(c.cust_code3, "B");
        field_set(c.statement_account, "C200");
        field_set(c.group_reference, "C200");
        field_set(c.price_list, "P1");
        field_set(c.vat_type, "T1");
        field_set(c.language, "EN");
        field_set(c.delivery_method, "VAN");
        field_set(c.carrier, "DHL");
        field_set(c.payer_reference, "PR1");
        field_set(c.payer_response, "RESP");
        field_set(c.ship_note_flag, "N");
        field_set(c.delivery_reason, "DR1");
        field_set(c.shipper1, "SHIP1");
        field_set(c.shipper3, "SHIP3");
        field_set(c.direct_debit, "d");
        field_set(c.produce_invs, "n");
        field_set(c.consol_flag, "o");
        field_set(c.comment_only, "n");
    });
    co.add_price_list("P1", "");
    co.add_price_list("P2", "");
    for (const char* code : {"SHIP1", "SHIP2", "SHIP3"}) shipper(code);
    const std::map<std::string, std::string> full = {
        {"territory", "NORTH"}, {"industry_class", "RETAIL"}, {"grid", "G1"}, {"discount_code", "D1"},
        {"code2", "A"}, {"code3", "B"}, {"invoice", "C100"}, {"statement", "C200"}, {"group", "C200"},
        {"price_list", "P1"}, {"vat_type", "T1"}, {"language", "EN"}, {"delivery_method", "VAN"},
        {"carrier", "DHL"}, {"payer_reference", "PR1"}, {"payer_response", "RESP"}, {"ship_note", "N"},
        {"delivery_reason", "DR1"}, {"shipper1", "SHIP1"}, {"shipper2", ""}, {"shipper3", "SHIP3"},
        {"direct_debit", "D"}, {"produce_invs", "N"}, {"consolidate", "O"}, {"comment_only", "N"}};
    // An order's own values, none of them the customers'.
    auto own = [](const char* customer) {
        return std::map<std::string, std::string>{
            {"territory", "SOUTH"}, {"industry_class", "TRADE"}, {"grid", "G9"}, {"discount_code", "D9"},
            {"code2", "X"}, {"code3", "Y"}, {"invoice", customer}, {"statement", customer}, {"group", "C300"},
            {"price_list", "P2"}, {"vat_type", "T9"}, {"language", "FR"}, {"delivery_method", "AIR"},
            {"carrier", "UPS"}, {"payer_reference", "PR9"}, {"payer_response", "OWN"}, {"ship_note", "Y"},
            {"delivery_reason", "DR9"}, {"shipper1", ""}, {"shipper2", "SHIP2"}, {"shipper3", ""},
            {"direct_debit", "D"}, {"produce_invs", "Y"}, {"consolidate", "O"}, {"comment_only", "N"}};
    };
    auto add_own_order = [&](const char* number, const char* customer) {
        co.add_order(number, '5', customer);
        co.change_order(number, [&](ophead_row& h, ophead_x&) {
            field_set(h.territory, "SOUTH");
            field_set(h.industry_class, "TRADE");
            field_set(h.grid_code, "G9");
            field_set(h.discount_code, "D9");
            field_set(h.cust_code2, "X");
            field_set(h.cust_code3, "Y");
            field_set(h.group_reference, "C300");
            field_set(h.price_list, "P2");
            field_set(h.customer_code, "T9");
            field_set(h.language, "FR");
            field_set(h.delivery_method, "AIR");
            field_set(h.carrier, "UPS");
            field_set(h.payer_reference, "PR9");
            field_set(h.payer_response, "OWN");
            field_set(h.ship_note_flag, "Y");
            field_set(h.delivery_reason, "DR9");
            field_set(h.shipper2, "SHIP2");
            field_set(h.direct_debit, "D");
            field_set(h.consol_flag, "O");
        });
    };
    add_own_order("E1", "C100");
    add_own_order("E2", "C300");
    add_own_order("E3", "C100");
    auto with = [](std::map<std::string, std::string> m, std::map<std::string, std::string> changes) {
        for (auto& [k, v] : changes) m[k] = v;
        return m;
    };
    // The sparse customer keeps no defaults: the codes go, the accounts
    // are its own, the flags that are never blank stay the order's.
    std::map<std::string, std::string> sparse;
    for (const auto& [k, v] : full) sparse[k] = "";
    sparse = with(sparse, {{"invoice", "C300"}, {"statement", "C300"}, {"ship_note", "Y"}, {"produce_invs", "Y"},
                           {"comment_only", "N"}});
    const struct {
        const char* number;
        const char* customer;       // typed on the header form; null: the order's stays
        const char* details_keys;   // typed first in the second group of the details
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"N1", "C100", "", full},
        // The territory is the first field of the second group.
        {"N2", "C100", "=EAST\n", with(full, {{"territory", "EAST"}})},
        {"E1", nullptr, "", own("C100")},
        {"E2", "C100", "", full},
        {"E3", "C300", "", sparse},
    };
    for (const auto& c : cases) {
        std::string script = "=" + std::string(c.number) + "\nF9\n";
        if (c.customer) script += "TAB\nTAB\nTAB\nTAB\n=" + std::string(c.customer) + "\n";
        script += "F9\nF9\n" + std::string(c.details_keys) + "F9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n";
        const opord_run_result r = co.run("", script, true);
        EXPECT_EQ(r.status, 0) << c.number << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "POPUP")) << c.number << r.transcript;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h) << c.number << r.transcript;
        const auto got = header_defaults(*h);
        for (const auto& [name, value] : c.expected) EXPECT_EQ(got.at(name), value) << c.number << " " << name;
    }
}

// The settlement terms a customer brings. In the interface phase its
// category's steps, or none when the category is not on file; otherwise
// the company's default rate and days, or those its category has a key
// for, and nothing without the settlement discount.
TEST(OrderEntryHeader, TheCustomerBringsItsSettlementTerms) {
    opord_company co;
    co.set_key("OPSMTPC", "02.50 30");
    co.set_key("OPSMTPCB2", "05.00 14");
    cesett_row steps{};
    field_set(steps.code, "A1");
    steps.days1 = 10;
    steps.rate1 = 3;
    steps.days2 = 20;
    steps.rate2 = 2;
    steps.days3 = 30;
    steps.rate3 = 1;
    steps.days4 = 40;
    steps.rate4 = 0.5;
    write_row("ce/cesett.m", steps);
    const struct {
        const char* number;
        bool intphase;
        const char* smt_disc;  // OPSMTDISC
        const char* category;  // the customer's
        const char* order_category;
        double percent;
        int days;
        double tier_percent[3];
        int tier_days[3];
    } cases[] = {
        {"S1", true, "NO", "A1", "A1", 3, 10, {2, 1, 0.5}, {20, 30, 40}},
        {"S2", true, "NO", "ZZ", "ZZ", 0, 0, {0, 0, 0}, {0, 0, 0}},
        {"S3", false, "YES", "B2", "", 5, 14, {0, 0, 0}, {0, 0, 0}},
        {"S4", false, "YES", "C3", "", 2.5, 30, {0, 0, 0}, {0, 0, 0}},
        {"S5", false, "YES", "", "", 2.5, 30, {0, 0, 0}, {0, 0, 0}},
        {"S6", false, "NO", "B2", "", 0, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        co.set_key("OPSMTDISC", c.smt_disc);
        co.extra_environment = c.intphase ? std::vector<std::string>{} : std::vector<std::string>{"INTPHASE=4"};
        const std::string account = std::string("C") + c.number;
        co.add_customer({account.c_str()});
        co.change_customer(account.c_str(), [&](slcust_row& row) { field_set(row.settle_category, c.category); });
        const opord_run_result r = co.run("", new_order(c.number, account) + "F1\n", true);
        EXPECT_EQ(r.status, 0) << c.number << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "POPUP")) << c.number << r.transcript;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h) << c.number << r.transcript;
        EXPECT_EQ(row_text(h->settle_category), c.order_category) << c.number;
        EXPECT_DOUBLE_EQ(+(h->settlement_percent), c.percent) << c.number;
        EXPECT_EQ(+(h->settlement_days), c.days) << c.number;
        const double percents[3] = {h->settle_percent1, h->settle_percent2, h->settle_percent3};
        const int days[3] = {h->settle_days1, h->settle_days2, h->settle_days3};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(percents[i], c.tier_percent[i]) << c.number << " tier " << i + 1;
            EXPECT_EQ(days[i], c.tier_days[i]) << c.number << " tier " << i + 1;
        }
    }
}

// With a warehouse on every order and OPCUSTWH the order starts from the
// customer's warehouse, which the clerk may change on the details; without
// OPCUSTWH the warehouse is the one typed on the header form.
TEST(OrderEntryHeader, TheCustomerBringsItsWarehouseWhereTheKeySaysSo) {
    opord_company co;
    co.set_key("ST_INSTAL", "YES");
    co.set_key("OPSAMEWH", "COPY");
    co.add_warehouse("01");
    co.add_warehouse("02");
    co.add_customer({"C001"});
    co.change_customer("C001", [](slcust_row& row) { field_set(row.warehouse, "02"); });
    // Past the customer: ship site, alpha code, works-order flag.
    const std::string on_header = "TAB\nTAB\nTAB\nTAB\n=01\n";
    // Territory, class, grid, price list, due date, acknowledgement and
    // the three transaction codes come first on the details.
    const std::string on_details = "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=01\n";
    const struct {
        const char* number;
        const char* custwh;
        const std::string header_keys, details_keys;
        const char* warehouse;
    } cases[] = {
        {"W1", "YES", "", "", "02"},
        {"W2", "YES", "", on_details, "01"},
        {"W3", "NO", on_header, "", "01"},
        {"W4", "NO", "", "", ""},
    };
    for (const auto& c : cases) {
        co.set_key("OPCUSTWH", c.custwh);
        std::string script = "=" + std::string(c.number) + "\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\n" + c.header_keys;
        script += "F9\nF9\n" + c.details_keys + "F9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n";
        const opord_run_result r = co.run("", script, true);
        EXPECT_EQ(r.status, 0) << c.number << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "POPUP")) << c.number << r.transcript;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h) << c.number << r.transcript;
        EXPECT_EQ(row_text(h->warehouse), c.warehouse) << c.number << r.transcript;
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
    const std::string script =
        "=PD2\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\nF1\nF9\nF9\nF9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n";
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
// that group forward takes it from the customer again. The program as
// built shows the order's EC trade screen on F14 and keeps the order's EC
// record from its customer.
TEST(OrderEntryDetails, EcTradeDetailsOfTheOrder) {
    opord_company co;
    co.set_key("SL_INSTAL", "YES");
    co.add_customer({"C001"});
    const std::string script = "=EC1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF14\nF9\nF9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n";
    const opord_run_result r = co.run("", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(co.order("EC1")) << r.transcript;
    const std::string expected =
        "delete order=EC1 kind=8\n"
        "head order=EC1 customer=C001 statement=C001 kind=8 mode=1\n"
        "head order=EC1 customer=C001 statement=C001 kind=8 mode=0\n"
        "head order=EC1 customer=C001 statement=C001 kind=8 mode=1\n";
    EXPECT_EQ(r.ec_log, expected) << r.transcript;
    // The program with its own EC trade services.
    co.add_dress();
    const opord_run_result plain =
        co.run("", "=EC2\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF14\nF1\nF9\nF9\n" + OPORD_DRESS_LINE + "F1\nF9\nF1\n");
    EXPECT_EQ(plain.status, 0) << plain.transcript << plain.err;
    EXPECT_TRUE(has(plain.transcript, "FORM ec_transaction_head (sy/ec_trade)")) << plain.transcript;
    EXPECT_FALSE(has(plain.transcript, "POPUP ec_trade_not_available")) << plain.transcript;
    EXPECT_TRUE(co.order("EC2")) << plain.transcript;
}

// While EC trade is in use the line details offer F14 on their key line
// and it opens the line's EC trade screen; what F9 accepts there (a
// commodity code typed) is kept for the line and stored with it, nothing
// being written while the clerk goes on with the line's fields.
TEST(OrderEntryDetails, EcTradeDetailsOfALine) {
    opord_company co;
    co.set_key("SL_INSTAL", "YES");
    co.set_key("ECSTATE", "GB");
    co.add_customer({"C001"});
    co.add_dress();
    const std::filesystem::path check = co.dir() / "idle_check.txt";
    co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
    const std::string line = "=W1\nTAB\n=DRESS\nF9\n=3\nF14\nTAB\nTAB\nTAB\n=6204\nF9\nF9\nF9\nF9\nF9\n";
    const opord_run_result r =
        co.run("", "=EC3\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n" + line + "F1\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    std::ifstream idle(check);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(idle), std::istreambuf_iterator<char>()), "")
        << "the EC screen's row waited with the clerk";
    EXPECT_TRUE(has(r.transcript, "F14 EC details")) << r.transcript;
    const size_t ec = r.transcript.find("FORM ec_transaction_det (sy/ec_trade)");
    ASSERT_NE(ec, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("F14 EC details", ec), std::string::npos)
        << "the details' own keys again after the EC screen\n" << r.transcript;
    ASSERT_EQ(co.lines("EC3").size(), 1u) << r.transcript;
    EXPECT_EQ(ec_line_of("EC3", 1), "6204") << r.transcript;

    // A line left with F1 after its EC screen leaves no EC row, and the
    // next line of that number does not take what was accepted for it.
    const std::string left = "=W1\nTAB\n=DRESS\nF9\n=3\nF14\nTAB\nTAB\nTAB\n=9999\nF9\nF1\n";
    const std::string plain = "=W1\nTAB\n=DRESS\nF9\n=3\nF9\nF9\nF9\nF9\nF9\n";
    const opord_run_result r2 =
        co.run("", "=EC4\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n" + left + plain + "F1\nF9\nF1\n");
    EXPECT_EQ(r2.status, 0) << r2.transcript << r2.err;
    ASSERT_EQ(co.lines("EC4").size(), 1u) << r2.transcript;
    EXPECT_NE(ec_line_of("EC4", 1), "9999") << r2.transcript;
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
        script += c.refusal ? "ENTER\nF1\nF1\nF1\nF1\n"
                            : OPORD_NOTE_LINE + "F1\nF9\n=" + number + "\nF9\nF9\nF9\nF1\nF1\nF1\nF1\n";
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
    script += "=A1\nF9\nF9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n";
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
    const std::string script =
        "=TX1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF12\nF1\nF9\nF9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n";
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
    const std::string script =
        "=ST1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF1\nF9\nF9\nENTER\nF9\nF9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n";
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
    const std::string script = "=AT1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n";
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
    script += "=3\nF9\nENTER\n=0\nF9\nENTER\n=2\nF9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n";
    opord_run_result r = co.run("", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_planning_level (\"\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_planning_level (\"3\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_plan_level_sd")) << r.transcript;
    EXPECT_TRUE(co.order("TP1")) << r.transcript;
    EXPECT_EQ(r.ec_log.find("tplan lines"), std::string::npos) << r.ec_log;
    // Level 0 enters the order's plan; the requirements screen of the
    // program left with F1 keeps the order from being saved.
    co.set_key("OPSHIPDATE", "NO");
    r = co.run("", "=TP2\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\nENTER\n=0\nF9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\n",
               true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(co.order("TP2")) << r.transcript;
    EXPECT_TRUE(has(r.ec_log, "tplan lines order=TP2 customer=C001")) << r.ec_log;
    r = co.run("", "=TP3\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\nENTER\n=0\nF9\nF1\nF1\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "FORM transport_planning (op/dps_interface)")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP tplan_not_available")) << r.transcript;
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
        const std::string script = "=" + number + "\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\n" + c.after_f9 + "F9\n" +
                                   OPORD_NOTE_LINE + "F1\nF9\nF1\n";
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
        "=TT1\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nTAB\nTAB\nTAB\nTAB\nF2\nDOWN\nF9\nF9\nF9\nF9\n" + OPORD_NOTE_LINE +
        "F1\nF9\nF1\n";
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

// Under customer authorisation a customer still awaiting it takes no order:
// F9 on the header form refuses it and nothing is written; once its row is
// gone the order is saved. Without the switch the row is not asked.
TEST(OrderEntryHeader, ACustomerAwaitingAuthorisationTakesNoOrder) {
    opord_company co;
    co.add_customer({"C001", "SMITH", "", -2, 0, "1 High Street"});
    co.add_customer({"C002", "JONES", "", -2, 0, "2 Low Road"});
    slcustz_row pending{};
    std::snprintf(pending.customer, sizeof pending.customer, "C002");
    write_row("sl/slcustz.m", pending);
    install_projects(co, "DA0555\n");
    const struct {
        const char* number;
        const char* customer;
        bool refused;
    } cases[] = {{"A1", "C002", true}, {"A2", "C001", false}};
    for (const auto& c : cases) {
        const std::string script = c.refused ? "=" + std::string(c.number) + "\nF9\nTAB\nTAB\nTAB\nTAB\n=" +
                                                   c.customer + "\nF9\nENTER\nF1\nF1\n"
                                             : new_order(c.number, c.customer) + "F1\n";
        const opord_run_result r = co.run("", script, true);
        EXPECT_EQ(r.status, 0) << c.number << r.transcript << r.err;
        EXPECT_EQ(has(r.transcript, "POPUP not_auth_cust (\"" + std::string(c.customer) + "\")"), c.refused)
            << c.number << r.transcript;
        EXPECT_EQ(co.order(c.number).has_value(), !c.refused) << c.number << r.transcript;
    }
    install_projects(co, "");
    const opord_run_result r = co.run("", new_order("A3", "C002") + "F1\n", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(co.order("A3").has_value()) << "without the switch the row is not asked\n" << r.transcript;
}
