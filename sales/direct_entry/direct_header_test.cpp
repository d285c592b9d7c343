// The header screens of direct entry driven through the real vestrad
// bundle (or the test bundle where the EC trade and invoice engine calls
// are logged) under the script driver, on a company of its own on each
// back end: the checks of the customer screen and of the details, the
// settlement terms, the exchange rate of a foreign credit note, the EC
// trade details and the customer's charge schemes; and the credit check
// of the document's customer on ledger items and outstanding orders.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/direct_entry/direct_entry_internal.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/common_browses.h"
#include "tables/project_authority.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DirectHeader : public opord_backend_test {};

void install_projects(const opord_company& co, const char* projects) {
    const auto file = co.dir() / "oe" / "projects";
    {
        std::ifstream in(file);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::filesystem::exists(file) && now == projects) return;
    }
    std::ofstream(file) << projects;
    // The runtime reads the list again when its time has moved on.
    static int changes = 0;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(10 * ++changes));
    // This process reads it again at its next question.
    projects_forget();
    using_forget_kept();
}

void prepare(opord_company& co) {
    co.program = "vstr_opdord";
    co.add_customer({"C001", "SMITH"});
}

// Number, customer, then details_keys typed on the details before F9.
std::string document(const std::string& number, const std::string& customer, const std::string& details_keys = "") {
    return "=" + number + "\nF9\nTAB\nTAB\n=" + customer + "\nF9\n" + details_keys + "F9\n";
}

// A comment line on the line screen: a document without lines is not kept.
const std::string NOTE = "=d\nF9\n=Note\nF9\n";

// Tabs to the n-th field of a form (the first is where the cursor starts).
std::string to_field(int n) {
    std::string keys;
    for (int i = 1; i < n; ++i) keys += "TAB\n";
    return keys;
}

// Erases the document's header and lines, so that the next case starts
// without it.
void erase_header(const char* number) {
    dbi_transaction txn;
    const int h = FileOpen(OPHEAD_FILE, 1);
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    if (dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_erase(h, 0);
    const int lines = FileOpen(OPDET_FILE, 1);
    for (int line = 1; line < 10; ++line) {
        char line_key[32];
        std::snprintf(line_key, sizeof line_key, "%-10.10s%4d", number, line);
        if (dbi_read(lines, DBI_EQUAL, line_key, 1, 1, nullptr, 0) >= 0) dbi_erase(lines, 0);
    }
    txn.commit();
}

}  // namespace

// The refusals of the two screens, each leaving nothing written, beside
// the cases that pass them. Details of an invoice here: territory,
// industry class, grid, due date, price list (5), comment only (6),
// produce invoices (7); with OPSMTDISC the settlement rate and days come
// fifth and sixth.
TEST_P(DirectHeader, ChecksOfTheHeader) {
    opord_company co;
    prepare(co);
    co.set_key("BASECURR", "GBP");
    co.add_customer({"C002", "JONES"});
    co.add_customer({"C003", "DUPONT", "EUR"});
    co.add_price_list("EUR", "EUR");
    co.add_price_list("GBP", "GBP");
    co.add_price_list("ANY", "");
    slcustz_row pending{};
    std::snprintf(pending.customer, sizeof pending.customer, "C002");
    {
        int h = -1;
        AOpen("sl/slcustz.m", nullptr, 0, &h, 1, 0);
        ASSERT_GE(h, 0);
        ASSERT_GE(AWrite(h, &pending, sizeof pending, 0), 0);
        dbi_close(h, 0);
    }
    const struct {
        const char* what;
        const char* kind;
        std::vector<std::pair<const char*, const char*>> keys;
        const char* projects;
        std::string script;
        const char* shows;
        bool written;
    } cases[] = {
        {"a price list in another currency", "I", {}, "", document("INV0100", "C001", to_field(5) + "=EUR\n") + "ENTER\nF1\nF1\nF1\n",
         "POPUP different_currency (\"EUR\")", false},
        {"a price list in the document's currency", "I", {}, "",
         document("INV0100", "C003", to_field(5) + "=EUR\n") + "ENTER\n" + NOTE + "F1\nF1\nF1\n", "FORM line_details (op/order_entry)", true},
        {"a price list in the base currency on a local document", "I", {}, "",
         document("INV0100", "C001", to_field(5) + "=GBP\n") + NOTE + "F1\nF1\nF1\n", "FORM line_details (op/order_entry)", true},
        {"a price list of no currency is in the base currency", "I", {}, "",
         document("INV0100", "C001", to_field(5) + "=ANY\n") + NOTE + "F1\nF1\nF1\n", "FORM line_details (op/order_entry)", true},
        {"a price list not on file", "I", {}, "", document("INV0100", "C001", to_field(5) + "=XYZ\n") + "ENTER\nF1\nF1\nF1\n",
         "POPUP list_not_on_file (\"XYZ\")", false},
        {"OPFOLIO NO lets the price list be blank", "I", {{"OPFOLIO", "NO"}}, "",
         document("INV0100", "C001") + NOTE + "F1\nF1\nF1\n", "FORM line_details (op/order_entry)", true},
        {"a customer awaiting authorisation", "I", {}, "DA0555\n", document("INV0100", "C002") + "ENTER\nF1\nF1\n",
         "POPUP not_auth_cust (\"C002\")", false},
        {"an authorised customer", "I", {}, "DA0555\n", document("INV0100", "C001") + NOTE + "F1\nF1\nF1\n",
         "FORM line_details (op/order_entry)", true},
        {"without authorisation the row is not asked", "I", {}, "", document("INV0100", "C002") + NOTE + "F1\nF1\nF1\n",
         "FORM line_details (op/order_entry)", true},
        {"OPAMENDCUS NO still lets a new document take its customer", "I", {{"OPAMENDCUS", "NO"}}, "",
         document("INV0100", "C001") + NOTE + "F1\nF1\nF1\n", "READ main.customer_number", true},
        {"comment only must be N or Y", "I", {}, "", document("INV0100", "C001", to_field(6) + "=X\n") + "ENTER\nF1\nF1\nF1\n",
         "POPUP inval_comonly (\"X\")", false},
        {"a credit note produces credit notes N or Y", "C", {}, "",
         document("100", "C001", to_field(7) + "=X\n") + "ENTER\nF1\nF1\nF1\n", "POPUP inval_prod_credits (\"X\")", false},
        {"direct debit blank or D", "I", {}, "", document("INV0100", "C001", to_field(8) + "=X\n") + "ENTER\nF1\nF1\nF1\n",
         "POPUP inval_direct_deb (\"X\")", false},
        {"settlement days below 0", "I", {{"OPSMTDISC", "YES"}}, "",
         document("INV0100", "C001", to_field(6) + "=-3\n") + "ENTER\nF1\nF1\nF1\n", "POPUP invalid_days (\"-3\")", false},
        {"a settlement rate of six decimals", "I", {{"OPSMTDISC", "YES"}}, "",
         document("INV0100", "C001", to_field(5) + "=1.123456\n") + "ENTER\nF1\nF1\nF1\n", "POPUP too_many_decimals", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [k, v] : c.keys) co.set_key(k, v);
        install_projects(co, c.projects);
        const opord_run_result r = co.run(c.kind, c.script);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.shows)) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        const char* number = std::string(c.kind) == "C" ? "CN100" : "INV0100";
        EXPECT_EQ(co.order(number).has_value(), c.written) << r.transcript;
        for (const auto& [k, v] : c.keys) co.set_key(k, "");
        erase_header(number);
    }
    install_projects(co, "");
}

// The statement account's credit limit, kept in the base currency, is the
// document's in its own currency; the limits -1 and -2 stay as they are.
TEST_P(DirectHeader, CreditLimitInTheDocumentCurrency) {
    opord_company co;
    co.program = "vstr_opdord";
    co.add_currency("EUR", '*', 2);
    co.add_currency("USD", '/', 1.25);
    co.add_customer({"C003", "DUPONT", "EUR", 1000});
    co.add_customer({"C004", "DOE", "USD", 1000});
    co.add_customer({"C005", "FREE", "EUR", -2});
    co.add_customer({"C006", "LOCAL", "", 1000});
    const struct {
        const char* number;
        const char* customer;
        double limit;
    } cases[] = {{"INV0131", "C003", 500}, {"INV0132", "C004", 1250}, {"INV0133", "C005", -2}, {"INV0134", "C006", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customer);
        const opord_run_result r = co.run("I", document(c.number, c.customer) + NOTE + "F1\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h.has_value()) << r.transcript;
        EXPECT_NEAR(static_cast<double>(h->credit_limit), c.limit, 0.005);
    }
}

// With currency pairs (DA0659) the limit goes into the document's currency
// by the pair's rate record, the way round the record is set up: the
// euro at 1.13 to the pound makes a limit of 1000 pounds 1130 euros.
TEST_P(DirectHeader, CreditLimitByTheCurrencyPair) {
    opord_company co;
    co.program = "vstr_opdord";
    currency_test::write_classic("oe");
    co.set_key("BASECURR", "GBP");
    co.set_key("SLCURRTYPE", "SP");
    co.set_key("SLYEAR", "23");
    co.set_key("SLPERIOD", "10");
    co.add_customer({"C003", "DUPONT", "EUR", 1000});
    co.add_customer({"C005", "FREE", "EUR", -2});
    install_projects(co, "DA0659\n");
    const struct {
        const char* number;
        const char* customer;
        double limit;
    } cases[] = {{"INV0135", "C003", 1130}, {"INV0136", "C005", -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customer);
        const opord_run_result r = co.run("I", document(c.number, c.customer) + NOTE + "F1\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h.has_value()) << r.transcript;
        EXPECT_NEAR(static_cast<double>(h->credit_limit), c.limit, 0.005);
    }
    install_projects(co, "");
}

// Changing the customer of an existing invoice takes the invoice's value
// off the balance of orders of the customer it had, with the header.
TEST_P(DirectHeader, ChangedCustomerGivesBackTheValue) {
    opord_company co;
    co.program = "vstr_opdord";
    co.add_customer({"C001", "SMITH", "", -2, 100});
    co.add_customer({"C002", "JONES", "", -2, 0});
    co.add_order("INV0060", '7', "C001", "N", "15/01/24", 100);
    const opord_run_result r = co.run("I", "=INV0060\nF9\nTAB\nTAB\n=C002\nF9\nF9\n" + NOTE + "F1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const auto h = co.order("INV0060");
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(row_text(h->customer), "C002") << r.transcript;
    EXPECT_NEAR(static_cast<double>(co.customer("C001")->balance), 0, 0.005) << r.transcript;
}

// A new document's settlement terms: OPSMTPC, or the key of the
// customer's settlement category where it has one; the clerk may change
// them on the details.
TEST_P(DirectHeader, SettlementTerms) {
    opord_company co;
    prepare(co);
    co.set_key("OPSMTDISC", "YES");
    co.set_key("OPSMTPC", "02.50 30");
    co.set_key("OPSMTPCB2", "05.00 14");
    co.add_customer({"C002", "JONES"});
    co.change_customer("C002", [](slcust_row& c) { std::snprintf(c.settle_category, sizeof c.settle_category, "B2"); });
    const struct {
        const char* number;
        const char* customer;
        std::string details_keys;
        double percent;
        int days;
    } cases[] = {
        {"INV0101", "C001", "", 2.5, 30},
        {"INV0102", "C002", "", 5, 14},
        {"INV0103", "C002", to_field(5) + "=1.25\nTAB\n=7\n", 1.25, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const opord_run_result r = co.run("I", document(c.number, c.customer, c.details_keys) + NOTE + "F1\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h.has_value()) << r.transcript;
        EXPECT_NEAR(static_cast<double>(h->settlement_percent), c.percent, 1e-9);
        EXPECT_EQ(static_cast<int>(h->settlement_days), c.days);
    }
}

// The exchange rate of a credit note in a foreign currency starts as the
// currency's rate of today and is handed to the invoice engine; a typed
// rate of 0 or below counts as one to one.
TEST_P(DirectHeader, ForeignCreditNoteRate) {
    opord_company co;
    prepare(co);
    co.add_currency("EUR", '*', 2);
    co.add_customer({"C003", "DUPONT", "EUR"});
    co.set_key("OPINSTINV", "YES");
    co.set_key("OPIBATCH", "SIAB");
    co.extra_environment = {"OPORD_ENGINE_RESULT=0"};
    const struct {
        const char* number;
        const char* typed;
        const char* handed;
    } cases[] = {{"300", "", "rate=2 "}, {"301", "0", "rate=1 "}, {"302", "-2", "rate=1 "}, {"303", "1.5", "rate=1.5 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string typed = *c.typed ? to_field(5) + "=" + c.typed + "\n" : "";
        const opord_run_result r = co.run("C", document(c.number, "C003", typed) + OPORD_NOTE_LINE + "F1\nF10\nENTER\nF1\nF1\n", true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        if (*c.typed) {
            EXPECT_TRUE(has(r.transcript, "READ header_details.ex_rate_value")) << r.transcript;
        }
        EXPECT_TRUE(has(r.ec_log, std::string("number=CN") + c.number + " " + c.handed)) << r.ec_log;
    }
    // A credit note in the local currency has no rate field.
    const opord_run_result r = co.run("C", document("304", "C001") + NOTE + "F1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "READ header_details.ex_rate_value")) << r.transcript;
}

// While EC trade is in use a new document's EC record starts from its
// customer, F14 on the details shows it and accepting them takes it from
// the customer again; without the EC trade calls F14 says so and the
// document goes on.
TEST_P(DirectHeader, EcTradeDetails) {
    opord_company co;
    prepare(co);
    co.set_key("SL_INSTAL", "YES");
    opord_run_result r = co.run("I", document("INV0110", "C001", "F14\n") + OPORD_NOTE_LINE + "F1\nF1\nF1\n", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(co.order("INV0110").has_value()) << r.transcript;
    EXPECT_EQ(r.ec_log,
              "delete order=INV0110 kind=8\n"
              "head order=INV0110 customer=C001 statement=C001 kind=8 mode=1\n"
              "head order=INV0110 customer=C001 statement=C001 kind=8 mode=0\n"
              "head order=INV0110 customer=C001 statement=C001 kind=8 mode=1\n")
        << r.transcript;
    // Left from the details, a new document keeps no EC record.
    r = co.run("I", "=INV0111\nF9\nTAB\nTAB\n=C001\nF9\nF1\nF1\nF1\n", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.ec_log, "delete order=INV0111 kind=8\n")) << r.ec_log;
    EXPECT_EQ(r.ec_log.rfind("delete"), r.ec_log.rfind('\n', r.ec_log.size() - 2) + 1) << r.ec_log;
    // The program as built, with its own EC trade screen.
    r = co.run("I", document("INV0112", "C001", "F14\nF1\n") + NOTE + "F1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "FORM ec_transaction_head (sy/ec_trade)")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP ec_trade_not_available")) << r.transcript;
    EXPECT_TRUE(co.order("INV0112").has_value()) << r.transcript;
}

// With charge schemes (DA0514) the accepted details narrow the schemes to
// the customer's through the registered calls, and the document's
// discounts are offered after its lines.
TEST_P(DirectHeader, ChargeSchemesOfTheCustomer) {
    opord_company co;
    prepare(co);
    static std::vector<std::string> calls;
    calls.clear();
    const dord_charge_services double_{[](const char* customer, const char* date) {
        calls.push_back(std::string(customer) + " " + date);
        return -1;
    }};
    dord_run r;
    std::snprintf(r.d.header.customer, sizeof r.d.header.customer, "C001");
    std::snprintf(r.d.header.price_date, sizeof r.d.header.price_date, "15/01/24");
    dord_set_charge_services(&double_);
    EXPECT_EQ(dord_charge_filter(r), 0) << "not installed";
    EXPECT_TRUE(calls.empty());
    install_projects(co, "DA0514\n");
    EXPECT_NE(dord_charge_filter(r), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "C001 15/01/24");
    dord_set_charge_services(nullptr);

    // The program as built narrows the schemes to the customer's without a
    // word and, after the lines, offers the document's discounts: F9
    // stores them and the document goes on.
    const opord_run_result run = co.run("I", document("INV0120", "C001") + NOTE + "F1\nF9\nF1\nF1\n");
    EXPECT_EQ(run.status, 0) << run.transcript << run.err;
    EXPECT_FALSE(has(run.transcript, "UNUSED")) << run.transcript;
    EXPECT_FALSE(has(run.transcript, "POPUP charge_filter_not_available")) << run.transcript;
    EXPECT_FALSE(has(run.transcript, "POPUP charge_recalc_not_available")) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "KEYS \"F4 Discounts  F9 Accept\"")) << run.transcript;
    EXPECT_TRUE(co.order("INV0120").has_value()) << run.transcript;
    install_projects(co, "");
}

// The credit check on the figures of the document: ledger balance 200,
// outstanding orders 1000 (two other orders of 500), a document of 400
// and a limit of 1000 stop the customer only when the outstanding orders
// count; a limit of 0 compares nothing but overdue items still stop; a
// limit of -2 reads no items.
TEST_P(DirectHeader, CreditCheckOnTheDocument) {
    opord_company co;
    prepare(co);
    co.set_key("SLCREDDAYS", "30");
    co.add_customer({"K1", "ORDERS", "", 1000, 1000});
    co.add_customer({"K2", "ZERO", "", 0});
    co.add_customer({"K3", "FREE", "", -2});
    auto add_item = [](const char* account, const char* reference, double outstanding, long due_days) {
        slitem_row row{};
        field_pad(row.account, sizeof row.account, account);
        field_pad(row.reference, sizeof row.reference, reference);
        field_set(row.item_type, "INV");
        field_set(row.status, "O");
        field_set(row.item_date, datconv(today() - due_days));
        field_set(row.due_date, datconv(today() - due_days));
        row.currency_amount = outstanding;
        row.outstanding = outstanding;
        row.outstanding_currency = outstanding;
        const int h = FileOpen(76, 1);
        ASSERT_GE(h, 0);
        dbi_transaction txn;
        ASSERT_GE(AWrite(h, &row, sizeof row, 0), 0);
        txn.commit();
    };
    add_item("K1", "I1", 200, 0);
    add_item("K2", "I2", 5000, 0);
    add_item("K3", "I3", 5000, 90);
    const struct {
        const char* what;
        const char* customer;
        const char* outstanding_orders;
        double limit, document;
        int stopped;
    } cases[] = {
        {"outstanding orders counted", "K1", "YES", 1000, 400, -1},
        {"outstanding orders not counted", "K1", "NO", 1000, 400, 0},
        {"a limit of 0 compares no balance", "K2", "NO", 0, 400, 0},
        {"a limit of -2 reads no items", "K3", "NO", -2, 400, 0},
    };
    // The check shows its figures: the screen of this process runs under
    // a script of no keys.
    const auto script = co.dir() / "credit-script.txt";
    std::ofstream(script) << "";
    setenv("VESTRA_SCRIPT", script.c_str(), 1);
    setenv("VESTRA_TRANSCRIPT", (co.dir() / "credit-transcript.txt").c_str(), 1);
    dord_run r;
    r.customer = FileOpen(18, 1);
    r.item = FileOpen(76, 1);
    ASSERT_GE(r.customer, 0);
    ASSERT_GE(r.item, 0);
    r.s.overdue_day = today() - 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r.s.outstanding = std::string(c.outstanding_orders) == "YES";
        r.d = dord_document{};
        std::snprintf(r.d.header.customer, sizeof r.d.header.customer, "%-8.8s", c.customer);
        std::snprintf(r.d.header.statement_account, sizeof r.d.header.statement_account, "%-8.8s", c.customer);
        r.d.header.credit_limit = c.limit;
        r.d.header.net_total = c.document;
        EXPECT_EQ(dord_credit_check(r, true), c.stopped);
    }
    // The overdue item of K3 stops it once it is credit checked.
    r.d.header.credit_limit = 0;
    EXPECT_EQ(dord_credit_check(r, true), -1);
    unsetenv("VESTRA_SCRIPT");
    unsetenv("VESTRA_TRANSCRIPT");
}

namespace {

// Sets the customer's despatch-held flag.
void hold_for_despatch(const char* code) {
    const int h = FileOpen(18, 1);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    slcust_row row{};
    ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0) << code;
    std::snprintf(row.despatch_held, sizeof row.despatch_held, "Y");
    ASSERT_GE(ARewrite(h, &row, sizeof row, 0), 0);
    dbi_unlock(h, 0);
}

// Sets the customer's invoice account.
void invoice_to(const char* code, const char* invoice_account) {
    const int h = FileOpen(18, 1);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    slcust_row row{};
    ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0) << code;
    std::snprintf(row.invoice_account, sizeof row.invoice_account, "%s", invoice_account);
    ASSERT_GE(ARewrite(h, &row, sizeof row, 0), 0);
    dbi_unlock(h, 0);
}

template <class Row>
void put_row(int file, const Row& row) {
    const int h = FileOpen(file, 1);
    ASSERT_GE(h, 0) << file;
    ASSERT_GE(AWrite(h, &row, sizeof row, 0), 0) << file << " " << errcode;
}

}  // namespace

// A new document of a customer held for despatch (or whose invoice
// customer is) shows the warning: F1 goes back to the customer, F9 goes
// on; an existing document is not asked again.
TEST_P(DirectHeader, DespatchHeldCustomer) {
    opord_company co;
    prepare(co);
    co.set_key("SL_INSTAL", "YES");
    co.add_customer({"C004", "HELD"});
    co.add_customer({"C005", "BILLED"});
    co.add_customer({"C006", "PAYER"});
    hold_for_despatch("C004");
    invoice_to("C005", "C006");
    hold_for_despatch("C006");
    const std::string header = "=INV0140\nF9\nTAB\nTAB\n=";
    const struct {
        const char* what;
        std::string script;
        const char* shows;
        bool written;
    } cases[] = {
        {"held, F1 back to the customer", header + "C004\nF9\nF1\nF1\nF1\n", "Customer C004 is held for despatch", false},
        {"held, F9 goes on", header + "C004\nF9\nF9\nF9\n" + NOTE + "F1\nF1\nF1\n", "Customer C004 is held for despatch", true},
        {"its invoice customer held", header + "C005\nF9\nF1\nF1\nF1\n",
         "Invoice customer C006 of customer C005 is held for despatch", false},
        {"a customer not held", header + "C001\nF9\nF9\n" + NOTE + "F1\nF1\nF1\n", "FORM line_details (op/order_entry)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const opord_run_result r = co.run("I", c.script);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.shows)) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_EQ(co.order("INV0140").has_value(), c.written) << r.transcript;
        if (c.written) {
            // Taken up again, the document is not warned of again.
            const opord_run_result again = co.run("I", "=INV0140\nF9\nF9\nF9\nF1\nF1\nF1\n", false, "again");
            EXPECT_EQ(again.status, 0) << again.transcript << again.err;
            EXPECT_FALSE(has(again.transcript, "held for despatch")) << again.transcript;
        }
        erase_header("INV0140");
    }
}

// Under legal papers: the customer's tax operations must be on file when
// the customer screen is accepted; the details ask the delivery state and
// the tax flags first (a new document's flags from the form), refuse a
// state not on file, and the header's legal-paper row takes the tax
// operations of the customer and the codes and rate of the state. Legal
// papers without the purchase ledger end the program.
TEST_P(DirectHeader, LegalPaperSteps) {
    opord_company co;
    prepare(co);
    co.set_key("LEGALPAPER", "INVOICE");
    co.set_key("PL_INSTAL", "YES");
    co.add_customer({"C007", "NOLEGAL"});
    for (const char* code : {"IC1", "IP1"}) {
        cetaxop_row t{};
        std::snprintf(t.tax_op_code, sizeof t.tax_op_code, "%s", code);
        std::snprintf(t.ipi_tax, sizeof t.ipi_tax, "1");
        std::snprintf(t.icms_tax, sizeof t.icms_tax, "1");
        put_row(82, t);
    }
    cestate_row state{};
    std::snprintf(state.statcode, sizeof state.statcode, "SP");
    std::snprintf(state.ipi_tax, sizeof state.ipi_tax, "IP1");
    std::snprintf(state.icms_tax, sizeof state.icms_tax, "IC1");
    state.icms_rate = 18;
    state.fa_icms_rate = 12;
    put_row(84, state);
    slcustl_row customer{};
    std::snprintf(customer.customer, sizeof customer.customer, "C001");
    std::snprintf(customer.ipi_op, sizeof customer.ipi_op, "IP1");
    std::snprintf(customer.icms_op, sizeof customer.icms_op, "IC1");
    put_row(81, customer);
    const struct {
        const char* what;
        std::string script;
        const char* shows;
        bool written;
    } cases[] = {
        {"a customer without tax operations", "=INV0150\nF9\nTAB\nTAB\n=C007\nF9\nENTER\nF1\nF1\n",
         "POPUP cant_get_tax_op", false},
        {"no delivery state", document("INV0150", "C001") + "ENTER\nF1\nF1\nF1\n", "POPUP state_not_found", false},
        {"a state not on file", document("INV0150", "C001", "TAB\n=RJ\n") + "ENTER\nF1\nF1\nF1\n",
         "POPUP state_not_found (\"RJ\")", false},
        // After the lines: the ship tail and the legal-paper details.
        {"delivered in SP", document("INV0150", "C001", "TAB\n=SP\n") + NOTE + "F1\nF9\nF1\nF1\nF1\n",
         "READ header_details.icms_on_ipi = \"N\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const opord_run_result r = co.run("I", c.script);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.shows)) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_EQ(co.order("INV0150").has_value(), c.written) << r.transcript;
        if (c.written) {
            opheadl_row legal{};
            char key[16];
            std::snprintf(key, sizeof key, "%-10.10s", "INV0150");
            ASSERT_GE(ARead(FileOpen(90, 1), DBI_EQUAL, key, 1, 0, &legal, sizeof legal), 0);
            EXPECT_EQ(std::string(legal.del_state, 2), "SP");
            EXPECT_EQ(std::string(legal.cust_ipi_op, 3), "IP1");
            EXPECT_EQ(std::string(legal.state_icms_op, 3), "IC1");
            EXPECT_EQ(legal.full_posting[0], 'Y');
            EXPECT_NEAR(static_cast<double>(legal.icms_rate), 18, 1e-9);
        }
        erase_header("INV0150");
    }
    co.set_key("PL_INSTAL", "NO");
    const opord_run_result r = co.run("I", "ENTER\n");
    EXPECT_NE(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP need_AP")) << r.transcript;
}

// With fixed assets (DA0476) an invoice's details take its order type (a
// narrative code of type "064", or blank) and its channel; on an existing
// invoice a changed type or channel is kept only when the clerk accepts
// the change, else both are put back. Details of an invoice here: eleven
// fields, ten of shipping, then the order type and the channel.
TEST_P(DirectHeader, OrderTypeAndChannelWithFixedAssets) {
    opord_company co;
    prepare(co);
    install_projects(co, "DA0476\n");
    // Order types are validated: none is on file.
    {
        narr_type_row type{};
        std::snprintf(type.type, sizeof type.type, "064");
        type.validate = 'v';
        std::snprintf(type.code_val, sizeof type.code_val, "S10");
        std::snprintf(type.desc_val, sizeof type.desc_val, "S60");
        int h = -1;
        AOpen("ce/cenatype.m", nullptr, 0, &h, 1, 0);
        ASSERT_GE(h, 0);
        ASSERT_GE(AWrite(h, &type, sizeof type, 0), 0);
        dbi_close(h, 0);
    }
    // The channel the invoice has on file, as the program shows it when
    // the invoice is taken up again (the details left with F1).
    const auto channel_shown = [&co](const std::string& expected) {
        const opord_run_result shown =
            co.run("I", "=INV0160\nF9\nF9\n" + to_field(23) + "F1\nF1\nF1\n", false, "shown");
        EXPECT_EQ(shown.status, 0) << shown.transcript << shown.err;
        return has(shown.transcript, "READ header_details.channel_number = \"" + expected + "\"");
    };
    opord_run_result r = co.run("I", document("INV0160", "C001", to_field(22) + "=BAD\n") + "ENTER\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_ordertype (\"BAD\")")) << r.transcript;
    EXPECT_FALSE(co.order("INV0160").has_value()) << r.transcript;

    r = co.run("I", document("INV0160", "C001", to_field(23) + "=CH1\n") + NOTE + "F1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    ASSERT_TRUE(co.order("INV0160").has_value()) << r.transcript;
    EXPECT_TRUE(channel_shown("CH1"));

    const struct {
        const char* what;
        const char* answer;
        const char* kept;
    } cases[] = {{"the change put back", "F1\nF9\n", "CH1"}, {"the change kept", "F9\n", "CH2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r = co.run("I", "=INV0160\nF9\nF9\n" + to_field(23) + "=CH2\nF9\n" + c.answer + "F1\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "The order type or channel changed")) << r.transcript;
        EXPECT_TRUE(channel_shown(c.kept));
    }
    install_projects(co, "");
}

// A new invoice takes its customer's ship-note setting (held ship notes,
// 'H', are printed: 'Y'), payer and shipping codes; a credit note none of
// them, and a customer without a setting leaves the document's own.
TEST_P(DirectHeader, ANewInvoiceTakesShipNotePayerAndShippingFromItsCustomer) {
    opord_company co;
    prepare(co);
    co.set_key("PL_INSTAL", "YES");
    plsupp_row shipper{};
    std::snprintf(shipper.supplier, sizeof shipper.supplier, "SH1");
    std::snprintf(shipper.name, sizeof shipper.name, "Carriers Ltd");
    put_row(19, shipper);
    const struct {
        const char* what;
        const char* kind;
        const char* typed;
        const char* number;
        const char* setting;  // the customer's ship-note setting
        char flag;            // the document's
        bool codes;           // payer and shipping codes taken
    } cases[] = {
        {"held ship notes are printed", "I", "INV0300", "INV0300", "H", 'Y', true},
        {"a ship note", "I", "INV0301", "INV0301", "Y", 'Y', true},
        {"no ship note", "I", "INV0302", "INV0302", "N", 'N', true},
        {"no setting", "I", "INV0303", "INV0303", "", 'N', true},
        {"a credit note takes none", "C", "304", "CN304", "H", 'N', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        co.change_customer("C001", [&](slcust_row& row) {
            std::snprintf(row.ship_note_flag, sizeof row.ship_note_flag, "%s", c.setting);
            std::snprintf(row.payer_reference, sizeof row.payer_reference, "PAY1");
            std::snprintf(row.payer_response, sizeof row.payer_response, "RESP1");
            std::snprintf(row.delivery_reason, sizeof row.delivery_reason, "DR1");
            std::snprintf(row.shipper1, sizeof row.shipper1, "SH1");
        });
        const opord_run_result r = co.run(c.kind, document(c.typed, "C001") + NOTE + "F1\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h.has_value()) << r.transcript;
        EXPECT_EQ(h->ship_note_flag[0], c.flag);
        EXPECT_EQ(row_text(h->payer_reference), c.codes ? "PAY1" : "");
        EXPECT_EQ(row_text(h->payer_response), c.codes ? "RESP1" : "");
        EXPECT_EQ(row_text(h->delivery_reason), c.codes ? "DR1" : "");
        EXPECT_EQ(row_text(h->shipper1), c.codes ? "SH1" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectHeader, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
