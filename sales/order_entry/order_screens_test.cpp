// The screens order entry opens beside the lines, each tried from the
// whole program as a clerk reaches it: the sales tax of the order after
// its lines, the order in the alternative currency from the line screen,
// and the legal-paper details of the order. What they show is read from
// the transcript, what they store from the tables.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/orders/sales_tax_window/sales_tax_window.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/brazil_taxes.h"
#include "tables/extensions_sales.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/sales_tax_window.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr int CUSTOMER_TAX_FILE = 526;
constexpr int HEADER_TAX_FILE = 533;
constexpr int HEADER_FOREIGN_TAX_FILE = 939;
constexpr int HEADER_GEOGRAPHY_FILE = 1015;
constexpr int VAT_FILE = 3;
constexpr int STOCK_FILE = 8;
constexpr int COMMENT_FILE = 23;
constexpr int CUSTOMER_LEGAL_FILE = 81;
constexpr int TAX_OPERATION_FILE = 82;
constexpr int OPERATION_CODE_FILE = 83;
constexpr int STATE_FILE = 84;
constexpr int PRODUCT_LEGAL_FILE = 88;
constexpr int LEGAL_LINE_FILE = 89;
constexpr int LEGAL_HEADER_FILE = 90;

// Writes row to the table of file.
template <class Row>
void put_row(int file, const Row& row) {
    const int h = FileOpen(file, 1);
    ASSERT_GE(h, 0) << file;
    ASSERT_GE(AWrite(h, &row, sizeof row, 0), 0) << file << " " << errcode;
}

class OrderScreens : public ::testing::Test {
protected:
    // The company's installed projects, seen by this process and by the
    // program it starts: the list's time is set ahead of any it had and a
    // second is waited, as the runtime looks at it at most once a second.
    void install(std::initializer_list<const char*> codes) {
        static int changes = 0;
        const auto file = co_.dir() / "oe" / "projects";
        {
            std::ofstream out(file);
            for (const char* c : codes) out << c << "\n";
        }
        std::filesystem::last_write_time(
            file, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(10 * ++changes));
        projects_forget();
    }

    // The customer, liable to the sales taxes of codes (none when empty).
    // Its extension row is written as a row of its own: the switches of
    // the projects are settled once per process, and this process may
    // have asked them before this test installed its own.
    void customer(const char* code, std::initializer_list<const char*> codes = {}) {
        co_.add_customer({code, code, "", -2, 0, "1 High Street"});
        if (codes.size() == 0) return;
        slcusta_row x{};
        std::snprintf(x.base_key, sizeof x.base_key, "%-8.8s", code);
        int k = 0;
        for (const char* c : codes) field_set(x.stax_code + 4 * k++, 4, c);
        put_row(CUSTOMER_TAX_FILE, x);
    }

    // An order awaiting despatch of customer with one product line worth
    // value.
    void order(const char* number, const char* customer, double value) {
        co_.add_order(number, '5', customer);
        co_.add_line(number, 1, 0, 0, value);
    }

    // An extension row of the order's header as it stands on file.
    template <class Row>
    Row header_extension(int file, const char* number) const {
        Row row{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", number);
        EXPECT_GE(ARead(FileOpen(file, 1), DBI_EQUAL, key, 1, 0, &row, sizeof row), 0) << number;
        return row;
    }
    // The order's sales tax amount k as stored.
    double stax_amount(const char* number, int k) const {
        const opheada_row row = header_extension<opheada_row>(HEADER_TAX_FILE, number);
        double v = 0;
        std::memcpy(&v, row.stax_amount + 8 * k, sizeof v);
        return v;
    }

    // The currency tables with the euro at 1.13 to the pound, the base
    // currency, and the euro as the alternative currency of every customer.
    void alternative_currency() {
        currency_test::write_classic("oe");
        co_.set_key("BASECURR", "GBP");
        co_.set_key("SLCURRTYPE", "SP");
        co_.set_key("SLYEAR", "23");
        co_.set_key("SLPERIOD", "10");
        co_.set_key("SLALTCURR", "EUR");
    }

    // A stock record of the warehouse: 60 widgets at 12.50, VAT code 1.
    void widget(const char* warehouse) {
        co_.add_warehouse(warehouse);
        stock_row st{};
        stock_record_clear(st);
        std::memcpy(st.warehouse, warehouse, 2);
        field_set(st.product, "WIDGET");
        field_set(st.description, "Widget");
        field_set(st.unit_code, "EA");
        field_set(st.number_of_dp, "0");
        field_set(st.vat_type, "1");
        st.units = 60;
        st.price = 12.5;
        put_row(STOCK_FILE, st);
        cevat_row vat{};
        field_set(vat.vat_code, "1");
        vat.rate = 20;
        put_row(VAT_FILE, vat);
    }

    // The order's legal-paper row, going to state, as the header details
    // leave it with the codes of legal_codes and legal_customer.
    void legal_order(const char* number, const char* state) {
        opheadl_row legal{};
        field_set(legal.order_no, number);
        field_set(legal.del_state, state);
        field_set(legal.icms_on_ipi, "N");
        field_set(legal.full_posting, "Y");
        field_set(legal.fixed_asset_sale, "N");
        for (char* op : {legal.state_ipi_op, legal.cust_ipi_op}) field_set(op, 4, "IP1");
        for (char* op : {legal.state_icms_op, legal.cust_icms_op}) field_set(op, 4, "IC1");
        for (char* type : {legal.state_ipi_type, legal.cust_ipi_type, legal.state_icms_type, legal.cust_icms_type})
            field_set(type, 2, "1");
        legal.icms_rate = 18;
        put_row(LEGAL_HEADER_FILE, legal);
    }

    // The tax operations IP1 and IC1, taxed, and the state SP that goes by
    // them at 18 %.
    void legal_codes() {
        for (const char* code : {"IC1", "IP1"}) {
            cetaxop_row t{};
            field_set(t.tax_op_code, code);
            field_set(t.description, code);
            field_set(t.ipi_tax, "1");
            field_set(t.icms_tax, "1");
            put_row(TAX_OPERATION_FILE, t);
        }
        cestate_row st{};
        field_set(st.statcode, "SP");
        field_set(st.state_name, "Sao Paulo");
        field_set(st.ipi_tax, "IP1");
        field_set(st.icms_tax, "IC1");
        st.icms_rate = 18;
        st.fa_icms_rate = 12;
        put_row(STATE_FILE, st);
    }

    // The customer's legal-paper row with its IPI and ICMS tax operations.
    void legal_customer(const char* code, const char* ipi, const char* icms) {
        slcustl_row row{};
        field_set(row.customer, code);
        field_set(row.ipi_op, ipi);
        field_set(row.icms_op, icms);
        put_row(CUSTOMER_LEGAL_FILE, row);
    }

    // A legal-paper company selling widgets from warehouse 01 to C001 (tax
    // operations IP1 and IC1) from SP, with the second state RJ as given.
    void legal_widget_company(const cestate_row& rj) {
        co_.set_key("LEGALPAPER", "INVOICE");
        co_.set_key("LPLOCSTATE", "SP");
        co_.set_key("ST_INSTAL", "YES");
        co_.set_key("OPBACKORD", "YES");
        co_.set_key("NL_INSTAL", "NO");
        legal_codes();
        put_row(STATE_FILE, rj);
        customer("C001");
        legal_customer("C001", "IP1", "IC1");
        operation_code('5', "01", "Sale of goods");
        legal_widget();
    }

    // The widget of warehouse 01 with its legal-paper row: use code 01,
    // taxed by IP1 and IC1.
    void legal_widget() {
        widget("01");
        stockl_row sl{};
        std::memcpy(sl.warehouse, "01", 2);
        field_set(sl.product, "WIDGET");
        field_set(sl.use_code, "01");
        field_set(sl.icms_op, "IC1");
        field_set(sl.ipi_op, "IP1");
        put_row(PRODUCT_LEGAL_FILE, sl);
    }

    // Enters order number for C001, delivered in SP, with one line of four
    // widgets, and finishes it.
    opord_run_result enter_widget_order(const char* number) {
        std::string script = std::string("=") + number + "\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\n";
        script += "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=SP\nF9\nF9\n";
        script += "F7\n=01\nTAB\n=WIDGET\nF9\n=4\nTAB\n=4\nF9\nENTER\n=1\nF9\nF9\nF9\n";
        script += "F1\nF9\nF1\nF9\nF1\n";
        return co_.run("", script);
    }

    void operation_code(char transit, const char* use, const char* nature) {
        ceopcod_row op{};
        op.transit = transit;
        field_set(op.use_code, use);
        field_set(op.description, "Sale");
        field_set(op.nature_of_op, nature);
        put_row(OPERATION_CODE_FILE, op);
    }

    opheadl_row legal_row(const char* number) const {
        opheadl_row row{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", number);
        EXPECT_GE(ARead(FileOpen(LEGAL_HEADER_FILE, 1), DBI_EQUAL, key, 1, 0, &row, sizeof row), 0) << number;
        return row;
    }

    opord_company co_;
};

// The number, the header form, both groups of the header details: the
// clerk is on the line screen of the existing order.
std::string to_lines(const char* number) { return std::string("=") + number + "\nF9\nF9\nF9\nF9\n"; }

void put_tax_code(const char* code, const char* description, double rate) {
    cestax_row row{};
    field_set(row.code, code);
    field_set(row.description, description);
    row.rate = rate;
    const int h = FileOpen(CESTAX_FILE, 1);
    ASSERT_GE(h, 0);
    ASSERT_GE(AWrite(h, &row, sizeof row, 0), 0) << code;
}

}  // namespace

// A customer liable to sales tax: once the lines are left the clerk is
// offered the tax of the order; F9 shows it by code, and the codes and
// amounts are kept with the order.
TEST_F(OrderScreens, TheSalesTaxOfTheOrderIsOfferedAfterTheLines) {
    install({"DA0460"});
    customer("C001", {"ST", "", "CTY"});
    put_tax_code("ST", "State tax", 10);
    put_tax_code("CTY", "City tax", 2.5);
    order("T1", "C001", 500);
    const opord_run_result r = co_.run("", to_lines("T1") + "F1\nF9\nENTER\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "KEYS \"F1 Go on  F9 View the sales tax of the order\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM tax_detail_display")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tax_line1 = \"ST   State tax                   500.00       50.00\""))
        << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tax_line2 = \"\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tax_line3 = \"CTY  City tax                    500.00       12.50\""))
        << r.transcript;
    const opheada_row stored = header_extension<opheada_row>(HEADER_TAX_FILE, "T1");
    EXPECT_STREQ(stored.stax_code, "ST");
    EXPECT_STREQ(stored.stax_code + 8, "CTY");
    EXPECT_DOUBLE_EQ(stax_amount("T1", 0), 50);
    EXPECT_DOUBLE_EQ(stax_amount("T1", 1), 0);
    EXPECT_DOUBLE_EQ(stax_amount("T1", 2), 12.5);
    const auto h = co_.order("T1");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->status[0], '5');
}

// Where sales tax goes by the order's addresses, the header details start
// with the order's tax geography: F1 there goes back to the header, what
// is accepted with F9 is kept with the order and the delivery address is
// then only shown.
TEST_F(OrderScreens, TheTaxGeographyOfTheOrderComesBeforeItsHeaderDetails) {
    install({"DA0263"});
    co_.set_key("COUNTRY", "USA");  // the customer is abroad: no address is validated
    customer("C001");
    order("T8", "C001", 100);
    std::string script = "=T8\nF9\nF9\n";                      // the order, its header
    script += "F1\nF9\n";                                       // left, and the header again
    script += "TAB\nTAB\nTAB\nTAB\nTAB\n=GEO1\nF9\n";          // the ship-to geo code
    script += "F9\nF9\nF1\nF9\nF1\n";                           // both groups, the lines, accept, exit
    const opord_run_result r = co_.run("", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    const size_t first = r.transcript.find("FORM ship_to_address");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    // F1 on the geography goes back to the header form; F9 there opens it
    // again.
    const size_t left = r.transcript.find("KEY F1", first);
    const size_t header = r.transcript.find("READ main.date_received", left);
    const size_t second = r.transcript.find("READ ship_to_address.address[1]", header);
    ASSERT_NE(second, std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("READ header_details", first), r.transcript.find("READ header_details", second))
        << r.transcript;
    EXPECT_TRUE(has(r.transcript.substr(first), "READ ship_to_address.geo_code = \"\"")) << r.transcript;
    // The delivery address is not read on the details.
    EXPECT_FALSE(has(r.transcript, "READ header_details.address")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ header_details.price_date")) << r.transcript;
    EXPECT_STREQ(header_extension<opheadus_row>(HEADER_GEOGRAPHY_FILE, "T8").ship_to, "GEO1");
    EXPECT_EQ(co_.order("T8")->status[0], '5');
}

// With foreign amounts kept, the taxes of a customer trading in another
// currency are worked out also when the clerk goes on with F1, and kept
// in both currencies at once.
TEST_F(OrderScreens, ForeignTaxAmountsAreKeptEvenWhenTheWindowIsNotAsked) {
    install({"DA0460", "DA0525"});
    alternative_currency();
    co_.add_customer({"C003", "C003", "EUR", -2, 0, "1 Rue Haute"});
    slcusta_row x{};
    std::snprintf(x.base_key, sizeof x.base_key, "%-8.8s", "C003");
    field_set(x.stax_code, 4, "ST");
    put_row(CUSTOMER_TAX_FILE, x);
    put_tax_code("ST", "State tax", 10);
    order("T4", "C003", 500);
    const opord_run_result r = co_.run("", to_lines("T4") + "F1\nF1\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "KEYS \"F1 Go on  F9 View the sales tax of the order\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM tax_details")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    const opheada_row stored = header_extension<opheada_row>(HEADER_TAX_FILE, "T4");
    EXPECT_STREQ(stored.stax_code, "ST");
    // 10 % of 500 in the order's currency; in the local currency at the
    // factor the window takes from the euro's rate record (1.13, '*').
    const opheadas_row foreign = header_extension<opheadas_row>(HEADER_FOREIGN_TAX_FILE, "T4");
    double order_tax = 0;
    std::memcpy(&order_tax, foreign.stax_amountf, sizeof order_tax);
    EXPECT_DOUBLE_EQ(order_tax, 50);
    EXPECT_DOUBLE_EQ(stax_amount("T4", 0), 56.5);
}

// F1 goes on without the window; a customer liable to no tax is not asked.
TEST_F(OrderScreens, TheSalesTaxIsLeftWithF1AndNotOfferedWithoutTaxCodes) {
    install({"DA0460"});
    customer("C001", {"ST"});
    customer("C002");
    put_tax_code("ST", "State tax", 10);
    order("T2", "C001", 500);
    order("T3", "C002", 500);
    const opord_run_result r = co_.run("", to_lines("T2") + "F1\nF1\nF9\n" + to_lines("T3") + "F1\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "FORM tax_detail_display")) << r.transcript;
    const size_t first = r.transcript.find("KEYS \"F1 Go on  F9 View the sales tax");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("KEYS \"F1 Go on  F9 View the sales tax", first + 1), std::string::npos)
        << r.transcript;
    // Nothing was worked out for the order left with F1.
    opheada_row none{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", "T2");
    if (ARead(FileOpen(HEADER_TAX_FILE, 1), DBI_EQUAL, key, 1, 0, &none, sizeof none) >= 0) {
        EXPECT_STREQ(none.stax_code, "");
    }
    EXPECT_EQ(co_.order("T3")->status[0], '5');
}

// F14 on the line screen shows the order's totals and the values of the
// page's lines in the alternative currency until F14 again; the order
// shows its own currency afterwards and nothing of it changes.
TEST_F(OrderScreens, TheLineScreenShowsTheOrderInTheAlternativeCurrency) {
    install({"DA0659"});
    alternative_currency();
    customer("C001");
    order("T5", "C001", 113);
    const opord_run_result r = co_.run("", to_lines("T5") + "F14\nF14\nF1\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    // The pound amounts at 1.13 to the euro, until F14 again.
    const size_t shown = r.transcript.find("KEY F14");
    const size_t back = r.transcript.find("KEY F14", shown + 1);
    ASSERT_NE(back, std::string::npos) << r.transcript;
    const std::string converted = r.transcript.substr(shown, back - shown);
    for (const char* field : {"currcode = \"EUR\"", "currdesc = \"Euro\"", "order_value = \"127.69\"",
                              "order_value_g = \"127.69\"", "value[1] = \"127.69\"", "KEYS \"F14 Switch currency\""})
        EXPECT_TRUE(has(converted, field)) << field << "\n" << converted;
    // A customer without a credit check shows no balances in either currency.
    EXPECT_TRUE(has(converted, "credit_limit = \"\"")) << converted;
    const std::string after = r.transcript.substr(back, r.transcript.find("READ", back) - back);
    for (const char* field : {"currcode = \"\"", "order_value = \"113.00\"", "value[1] = \"113.00\""})
        EXPECT_TRUE(has(after, field)) << field << "\n" << after;
    const auto h = co_.order("T5");
    ASSERT_TRUE(h);
    EXPECT_DOUBLE_EQ(h->net_total, 113);
    EXPECT_DOUBLE_EQ(co_.lines("T5").at(0).net_value, 113);
}

// With legal papers the order's legal-paper details follow its lines: the
// taxes of the lines are summed for the screen, a wrong surcharge is
// refused, and what the clerk accepts with F9 is stored with the order.
// A quotation gets the details screen of quotations.
TEST_F(OrderScreens, TheLegalPaperDetailsFollowTheLines) {
    co_.set_key("LEGALPAPER", "INVOICE");
    co_.set_key("LPLOCSTATE", "SP");
    customer("C001");
    order("T7", "C001", 100);
    legal_order("T7", "SP");
    legal_codes();
    legal_customer("C001", "IP1", "IC1");
    opdetl_row line_legal{};
    std::snprintf(line_legal.line_key, sizeof line_legal.line_key, "%-10.10s%4d", "T7", 1);
    line_legal.icms_value = 18;
    put_row(LEGAL_LINE_FILE, line_legal);
    operation_code('5', "01", "Sale of goods");
    const opord_run_result r = co_.run(
        "", to_lines("T7") + "F1\nF9\nTAB\nTAB\n=01\nTAB\nTAB\n=NF1\nF9\nENTER\n=1\nF9\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t form = r.transcript.find("FORM legal_paper_dets_ord");
    ASSERT_NE(form, std::string::npos) << r.transcript;
    const std::string screen = r.transcript.substr(form);
    // Outgoing to the home state: transit 5; the ICMS of the line summed.
    EXPECT_TRUE(has(screen, "transit_code = \"5\"")) << screen;
    EXPECT_TRUE(has(screen, "icms_tax_tot = \"               18.00\"")) << screen;
    EXPECT_TRUE(has(screen, "POPUP surcharge_invalid")) << screen;
    EXPECT_TRUE(has(screen, "nature_of_op = \"Sale of goods\"")) << screen;
    EXPECT_EQ(r.transcript.find("POPUP"), r.transcript.find("POPUP surcharge_invalid")) << r.transcript;
    const opheadl_row stored = legal_row("T7");
    EXPECT_STREQ(stored.transit_code, "5");
    EXPECT_STREQ(stored.use_code, "01");
    EXPECT_STREQ(stored.doc_layout, "NF1");
    EXPECT_STREQ(stored.surcharge, "1");
    EXPECT_DOUBLE_EQ(stored.icms_tax_tot, 18);
    EXPECT_STREQ(stored.del_state, "SP");
    EXPECT_EQ(co_.order("T7")->status[0], '5');
    // A quotation's details are those of a quotation.
    co_.add_order("T8", 'Q', "C001");
    co_.add_line("T8", 1, 0, 0, 100);
    co_.change_order("T8", [](ophead_row& h, ophead_x&) { field_set(h.quote, "Q"); });
    legal_order("T8", "SP");
    const opord_run_result q = co_.run("Q", to_lines("T8") + "F1\nF9\nF1\nF1\nF1\nF1\n");
    EXPECT_TRUE(has(q.transcript, "FORM legal_paper_dets_quo")) << q.transcript;
    EXPECT_FALSE(has(q.transcript, "FORM legal_paper_dets_ord")) << q.transcript;
    EXPECT_EQ(q.status, 0) << q.transcript << q.err;
}

// With legal papers an order moved to another customer goes to the
// customer's delivery state, where the customer keeps one; an order that
// stays with its customer keeps its own state, as does one moved to a
// customer without a state. The header details show the state the order
// would be saved with.
TEST_F(OrderScreens, TheCustomerBringsItsDeliveryState) {
    co_.set_key("LEGALPAPER", "INVOICE");
    co_.set_key("LPLOCSTATE", "SP");
    legal_codes();
    for (const char* code : {"C001", "C002", "C003"}) {
        customer(code);
        legal_customer(code, "IP1", "IC1");
    }
    co_.change_customer("C002", [](slcust_row& c) { field_set(c.del_state, "SP"); });
    const struct {
        const char* number;
        const char* customer;  // the order's
        const char* moved_to;  // typed on the header form; null: none
        const char* state;     // the order's before
        const char* shown;
    } cases[] = {
        {"LD1", "C001", "C002", "RJ", "SP"},
        {"LD2", "C002", nullptr, "RJ", "RJ"},
        {"LD3", "C002", "C003", "RJ", "RJ"},
        {"LD4", "C001", "C002", "", "SP"},
    };
    for (const auto& c : cases) {
        co_.add_order(c.number, '5', c.customer);
        legal_order(c.number, c.state);
        std::string script = std::string("=") + c.number + "\nF9\n";
        if (c.moved_to) script += std::string("TAB\nTAB\nTAB\nTAB\n=") + c.moved_to + "\n";
        // F1 on the details and on the header form: nothing is saved.
        script += "F9\nF1\nF1\nF1\n";
        const opord_run_result r = co_.run("", script);
        EXPECT_EQ(r.status, 0) << c.number << r.transcript << r.err;
        const size_t details = r.transcript.find("FORM header_details");
        ASSERT_NE(details, std::string::npos) << c.number << r.transcript;
        EXPECT_TRUE(has(r.transcript.substr(details), std::string("del_state = \"") + c.shown + "\""))
            << c.number << r.transcript.substr(details);
        EXPECT_STREQ(legal_row(c.number).del_state, c.state) << c.number;
    }
}

// F14 on the price of a line shows the line's prices and value in the
// alternative currency over the line details; the line keeps its own.
TEST_F(OrderScreens, TheLinePriceShowsTheLineInTheAlternativeCurrency) {
    install({"DA0659"});
    alternative_currency();
    co_.set_key("ST_INSTAL", "YES");
    co_.set_key("OPBACKORD", "YES");
    customer("C001");
    order("T6", "C001", 113);
    widget("01");
    std::string script = to_lines("T6") + "F7\n=01\nTAB\n=WIDGET\nF9\n";  // a product row
    script += "=4\nTAB\n=4\nF9\n";                                    // 4 ordered and allocated
    script += "F14\nF14\n";                                           // the price in euros and back
    script += "F1\nF1\nF1\nF9\nF1\n";  // back, abandon the line, leave, accept, exit
    const opord_run_result r = co_.run("", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t form = r.transcript.find("FORM price_alt_curr");
    ASSERT_NE(form, std::string::npos) << r.transcript;
    const std::string shown = r.transcript.substr(form, r.transcript.find("KEY F14", form) - form);
    for (const char* field : {"alt_currency = \"EUR\"", "list_price = \"14.13\"", "price = \"14.13\"",
                              "value = \"56.50\"", "KEYS \"F14 Switch currency\""})
        EXPECT_TRUE(has(shown, field)) << field << "\n" << shown;
    EXPECT_TRUE(has(r.transcript.substr(form), "READ details.list_price = \"12.50\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    // The abandoned line is not kept; the order's own line is as it was.
    ASSERT_EQ(co_.lines("T6").size(), 1u);
    EXPECT_DOUBLE_EQ(co_.lines("T6").at(0).net_value, 113);
}

// The three screens at a clerk's terminal of 80 by 24, with the keys a
// clerk has there: Shift-F2 is F14 on a terminal without that key.
TEST_F(OrderScreens, AClerkWalksTheScreensAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    install({"DA0460", "DA0659"});
    alternative_currency();
    co_.set_key("LEGALPAPER", "INVOICE");
    co_.set_key("LPLOCSTATE", "SP");
    customer("C001", {"ST"});
    put_tax_code("ST", "State tax", 10);
    order("T9", "C001", 500);
    legal_order("T9", "SP");
    legal_codes();
    legal_customer("C001", "IP1", "IC1");
    operation_code('5', "01", "Sale of goods");
    terminal_pane pane(tmux, co_.dir());
    ASSERT_TRUE(pane.start(co_.environment(), {VESTRAD_BIN, "vstr_opord", ""}));
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.type("T9");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Awaiting despatch")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Deliver to")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Territory")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F14 Switch currency")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("500.00")) << pane.screen();
    // The order's line in euros, and back.
    pane.keys({"S-F2"});
    ASSERT_TRUE(pane.wait_for("565.00")) << pane.screen();
    pane.keys({"S-F2"});
    ASSERT_TRUE(pane.wait_for("F1 Leave")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("500.00")) << pane.screen();
    // Out of the lines: the sales tax is offered and shown.
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F9 View the sales tax")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("State tax                   500.00       50.00")) << pane.screen();
    EXPECT_TRUE(pane.wait_for(" Sales tax of the order by tax code")) << pane.screen();
    pane.keys({"Enter"});
    // The packages and weight, then the legal-paper details: the
    // operation chosen from its browse, the layout and surcharge typed.
    ASSERT_TRUE(pane.wait_for("Packages")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F7 second document")) << pane.screen();
    pane.keys({"F2"});
    ASSERT_TRUE(pane.wait_for("Operation codes")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Sale of goods")) << pane.screen();
    pane.keys({"Tab", "Tab", "Tab", "Tab"});
    pane.type("NF1");
    pane.keys({"Tab"});
    pane.type("1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F1 Hold  F9 Accept")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_DOUBLE_EQ(stax_amount("T9", 0), 50);
    const opheadl_row legal = legal_row("T9");
    EXPECT_STREQ(legal.use_code, "01");
    EXPECT_STREQ(legal.doc_layout, "NF1");
    EXPECT_STREQ(legal.surcharge, "1");
}

// On the price of a line of a legal-paper order F3 takes the line's tax
// comments: a comment that is not on file is refused, the one accepted
// is kept with the line.
TEST_F(OrderScreens, TheTaxCommentsOfALineAreTakenOnItsPrice) {
    co_.set_key("LEGALPAPER", "INVOICE");
    co_.set_key("LPLOCSTATE", "SP");
    co_.set_key("ST_INSTAL", "YES");
    co_.set_key("OPBACKORD", "YES");
    co_.set_key("NL_INSTAL", "NO");
    customer("C001");
    order("T10", "C001", 100);
    opcomm_row comment{};
    field_set(comment.comment, "ISENT");
    field_set(comment.description, "Exempt");
    put_row(COMMENT_FILE, comment);
    legal_order("T10", "SP");
    {
        // The tax operations of the state and the customer, as the header
        // details leave them.
        opheadl_row l = legal_row("T10");
        field_set(l.state_ipi_op, "IP1");
        field_set(l.cust_ipi_op, "IP1");
        field_set(l.state_icms_op, "IC1");
        field_set(l.cust_icms_op, "IC1");
        ARewrite(FileOpen(LEGAL_HEADER_FILE, 1), &l, sizeof l, 0);
    }
    operation_code('5', "01", "Sale of goods");
    legal_widget();
    for (const char* code : {"IC1", "IP1"}) {
        cetaxop_row t{};
        field_set(t.tax_op_code, code);
        field_set(t.description, code);
        field_set(t.ipi_tax, "1");
        field_set(t.icms_tax, "1");
        put_row(TAX_OPERATION_FILE, t);
    }
    cestate_row st{};
    field_set(st.statcode, "SP");
    field_set(st.state_name, "Sao Paulo");
    field_set(st.ipi_tax, "IP1");
    field_set(st.icms_tax, "IC1");
    st.icms_rate = 18;
    put_row(STATE_FILE, st);
    legal_customer("C001", "IP1", "IC1");
    std::string script = to_lines("T10") + "F7\n=01\nTAB\n=WIDGET\nF9\n";
    script += "=4\nTAB\n=4\nF9\nENTER\n=1\nF9\n";
    script += "F9\nF3\nTAB\n=NOPE\nF9\nENTER\n=ISENT\nF9\nF9\n";
    script += "F1\nF9\nF1\nF9\nF1\n";
    const opord_run_result r = co_.run("", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t form = r.transcript.find("FORM get_comment_keys");
    ASSERT_NE(form, std::string::npos) << r.transcript;
    const std::string shown = r.transcript.substr(form);
    EXPECT_TRUE(has(shown, "icms_tax_type = \"Taxed\"")) << shown;
    EXPECT_TRUE(has(shown, "icms_object = \"Destination state\"")) << shown;
    EXPECT_TRUE(has(shown, "POPUP invalid_icmstaxcomm")) << shown;
    EXPECT_EQ(r.transcript.find("POPUP", r.transcript.find("POPUP invalid_icmstaxcomm") + 1), std::string::npos)
        << r.transcript;
    opdetl_row line_legal{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", "T10", 2);
    ASSERT_GE(ARead(FileOpen(LEGAL_LINE_FILE, 1), DBI_EQUAL, key, 1, 0, &line_legal, sizeof line_legal), 0)
        << r.transcript;
    EXPECT_STREQ(line_legal.icms_exempt, "ISENT");
    EXPECT_STREQ(line_legal.ipi_exempt, "");
    EXPECT_EQ(co_.lines("T10").size(), 2u);
}

// An order that shows VAT shows the line's VAT details on the tax display
// with the price; F14 then shows the line's VAT and gross converted too.
TEST_F(OrderScreens, TheLineVatIsShownWithThePriceAndInTheAlternativeCurrency) {
    install({"DA0659"});
    alternative_currency();
    co_.set_key("ST_INSTAL", "YES");
    co_.set_key("OPBACKORD", "YES");
    co_.set_key("OPSHOWVAT", "YES");
    customer("C001");
    order("T11", "C001", 113);
    widget("01");
    std::string script = to_lines("T11") + "F7\n=01\nTAB\n=WIDGET\nF9\n";
    script += "=4\nTAB\n=4\nF9\n";  // 4 at 12.50, VAT code 1 at 20 %
    script += "F14\nF14\n";
    script += "F1\nF1\nF1\nF9\nF1\n";
    const opord_run_result r = co_.run("", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t vat = r.transcript.find("FORM vat_details (op/tax_details)");
    ASSERT_NE(vat, std::string::npos) << r.transcript;
    const std::string shown = r.transcript.substr(vat);
    for (const char* field : {"vat = \"               10.00\"", "gross = \"               60.00\"",
                              "vatpc = \"              20.000\""})
        EXPECT_TRUE(has(shown, field)) << field << "\n" << shown;
    const size_t alt = r.transcript.find("FORM price_alt_curr", vat);
    ASSERT_NE(alt, std::string::npos) << r.transcript;
    const std::string converted = r.transcript.substr(alt, r.transcript.find("KEY F14", alt) - alt);
    for (const char* field : {"vat = \"11.30\"", "gross = \"67.80\""})
        EXPECT_TRUE(has(converted, field)) << field << "\n" << converted;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
}

// The first group of the header details of a legal-paper order: the
// delivery state and the three flags must be given, and the customer's
// tax operations must be on file (a customer without them is refused on
// the header form already); the order's legal-paper row then takes
// the codes, types and rates of customer and state (the fixed-asset rate
// for the sale of a fixed asset). Without the purchase ledger the program
// does not start.
TEST_F(OrderScreens, TheHeaderDetailsTakeTheTaxesOfStateAndCustomer) {
    co_.set_key("LEGALPAPER", "INVOICE");
    co_.set_key("LPLOCSTATE", "SP");
    legal_codes();
    customer("C001");
    legal_customer("C001", "IP1", "IC1");
    customer("C002");  // no legal-paper row
    customer("C003");
    legal_customer("C003", "IP1", "XX1");
    const struct {
        const char* customer;
        const char* state;
        const char* fixed_asset;
        const char* refusal;  // null: the order is saved
        double icms_rate;
        bool on_header = false;  // refused on the header form, with the customer
    } cases[] = {
        {"C001", "", "N", "POPUP state_not_found (\"\")", 0},
        {"C001", "RJ", "N", "POPUP state_not_found (\"RJ\")", 0},
        {"C002", "SP", "N", "POPUP cant_get_tax_op (\"\", \"\")", 0, true},
        {"C003", "SP", "N", "POPUP cant_get_tax_op (\"IP1\", \"XX1\")", 0, true},
        {"C001", "SP", "N", nullptr, 18},
        {"C001", "SP", "Y", nullptr, 12},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string number = "LP" + std::to_string(++n);
        // Over the address and price date to the state, then to the
        // fixed-asset flag.
        std::string script = "=" + number + "\nF9\nTAB\nTAB\nTAB\nTAB\n=" + c.customer + "\nF9\n";
        if (c.on_header) {
            script += "ENTER\nF1\nF1\n";
        } else {
            script += "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=" + std::string(c.state) + "\nTAB\nTAB\n=" + c.fixed_asset +
                      "\nF9\n";
            script += c.refusal ? "ENTER\nF1\nF1\nF1\n" : "F9\n" + OPORD_NOTE_LINE + "F1\nF9\nF1\nF9\nF1\n";
        }
        const opord_run_result r = co_.run("", script, true);
        EXPECT_EQ(r.status, 0) << number << r.transcript << r.err;
        if (c.refusal) {
            EXPECT_TRUE(has(r.transcript, c.refusal)) << number << r.transcript;
            EXPECT_EQ(has(r.transcript, "FORM header_details"), !c.on_header) << number << r.transcript;
            EXPECT_FALSE(co_.order(number.c_str())) << number;
            continue;
        }
        ASSERT_TRUE(co_.order(number.c_str())) << number << r.transcript;
        const opheadl_row l = legal_row(number.c_str());
        EXPECT_STREQ(l.del_state, "SP") << number;
        EXPECT_STREQ(l.state_ipi_op, "IP1") << number;
        EXPECT_STREQ(l.state_icms_op, "IC1") << number;
        EXPECT_STREQ(l.cust_ipi_op, "IP1") << number;
        EXPECT_STREQ(l.cust_icms_op, "IC1") << number;
        EXPECT_STREQ(l.cust_icms_type, "1") << number;
        EXPECT_STREQ(l.state_ipi_type, "1") << number;
        EXPECT_STREQ(l.icms_on_ipi, "N") << number;
        EXPECT_STREQ(l.full_posting, "Y") << number;
        EXPECT_STREQ(l.fixed_asset_sale, c.fixed_asset) << number;
        EXPECT_DOUBLE_EQ(l.icms_rate, c.icms_rate) << number;
    }
    // An existing order whose flags were never given is held on them.
    order("LP9", "C001", 0);
    opheadl_row bare{};
    field_set(bare.order_no, "LP9");
    field_set(bare.del_state, "SP");
    put_row(LEGAL_HEADER_FILE, bare);
    opord_run_result r = co_.run("", "=LP9\nF9\nF9\nF9\nENTER\nF1\nF1\nF1\n", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP icms_on_ipi_blank")) << r.transcript;
    // Legal papers without the purchase ledger.
    co_.set_key("PL_INSTAL", "NO");
    r = co_.run("", "F1\n", true);
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP need_AP")) << r.transcript;
}

// A product line of a new legal-paper order: the order's tax operations,
// taken on the header details, let the line's tax comments be settled.
// When the delivery state of the order changes, the taxes of its lines
// are worked out again at the new state's rate; when its customer
// changes, by the new customer's tax operations.
TEST_F(OrderScreens, TheLinesOfALegalPaperOrderGoByItsTaxes) {
    cestate_row rj{};
    field_set(rj.statcode, "RJ");
    field_set(rj.state_name, "Rio de Janeiro");
    field_set(rj.ipi_tax, "IP1");
    field_set(rj.icms_tax, "IC1");
    rj.icms_rate = 12;
    legal_widget_company(rj);
    opord_run_result r = enter_widget_order("LN1");
    std::string script;
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "POPUP tax_comment_err")) << r.transcript;
    ASSERT_EQ(co_.lines("LN1").size(), 1u) << r.transcript;
    auto line_legal = [] {
        opdetl_row row{};
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "LN1", 1);
        EXPECT_GE(ARead(FileOpen(LEGAL_LINE_FILE, 1), DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
        return row;
    };
    // 4 widgets at 12.50, ICMS at 18 % in SP.
    EXPECT_STREQ(line_legal().icms_tax_type, "1");
    EXPECT_DOUBLE_EQ(line_legal().icms_value, 9);
    // The order goes to RJ instead.
    script = "=LN1\nF9\nF9\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=RJ\nF9\nF9\nF1\nF9\nF1\nF9\nF1\n";
    r = co_.run("", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    EXPECT_DOUBLE_EQ(line_legal().icms_value, 6) << r.transcript;
    const opheadl_row l = legal_row("LN1");
    EXPECT_STREQ(l.del_state, "RJ");
    EXPECT_DOUBLE_EQ(l.icms_rate, 12);
    EXPECT_DOUBLE_EQ(l.icms_tax_tot, 6);
    // A new customer whose ICMS goes by another kind of operation: the
    // lines are checked again, and their tax comments no longer fit.
    cetaxop_row other{};
    field_set(other.tax_op_code, "IC5");
    field_set(other.description, "IC5");
    field_set(other.ipi_tax, "1");
    field_set(other.icms_tax, "5");
    put_row(TAX_OPERATION_FILE, other);
    customer("C004");
    legal_customer("C004", "IP1", "IC5");
    script = "=LN1\nF9\nTAB\nTAB\nTAB\nTAB\n=C004\nF9\nF9\nF9\nENTER\nF1\nF9\nF1\nF9\nF1\n";
    r = co_.run("", script);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP tax_comment_err")) << r.transcript;
    EXPECT_STREQ(legal_row("LN1").cust_icms_op, "IC5") << r.transcript;
}

// When the delivery state of an existing order changes to one that grants
// a discount on the ICMS, its lines are worked out again on the header
// details, and the clerk sees the lowered values at once: the order's
// value on the header and the line on the line screen, before the header
// is saved and the lines are entered.
TEST_F(OrderScreens, TheOrderIsShownAgainOnceItsLinesTaxesAreWorkedOutAgain) {
    // RJ takes the ICMS of SP and grants 10 % off its base.
    cestate_row rj{};
    field_set(rj.statcode, "RJ");
    field_set(rj.state_name, "Rio de Janeiro");
    field_set(rj.ipi_tax, "IP1");
    field_set(rj.icms_tax, "IC1");
    rj.icms_rate = 18;
    rj.icms_disc_rate = 10;
    legal_widget_company(rj);
    opord_run_result r = enter_widget_order("LS1");
    std::string script;
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_EQ(co_.lines("LS1").size(), 1u) << r.transcript;
    ASSERT_DOUBLE_EQ(co_.lines("LS1")[0].net_value, 50) << r.transcript;
    // The line's ICMS is of the kind that a state may discount.
    {
        const int h = FileOpen(LEGAL_LINE_FILE, 1);
        opdetl_row legal{};
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "LS1", 1);
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &legal, sizeof legal), 0);
        field_set(legal.icms_tax_type, "4");
        ASSERT_GE(ARewrite(h, &legal, sizeof legal, 0), 0);
        dbi_unlock(h, 0);
    }

    script = "=LS1\nF9\nF9\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=RJ\nF9\nF9\nF1\nF9\nF1\nF9\nF1\n";
    r = co_.run("", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    // 4 widgets at 12.50 less 10 % of the ICMS base.
    EXPECT_DOUBLE_EQ(co_.lines("LS1")[0].net_value, 45) << r.transcript;
    // What the screen showed from the F9 of the details to the line screen
    // that the save pass opens for the clerk.
    const size_t accepted = r.transcript.find("READ header_details.territory");
    ASSERT_NE(accepted, std::string::npos) << r.transcript;
    const size_t lines = r.transcript.find("READ line_details.", accepted);
    ASSERT_NE(lines, std::string::npos) << r.transcript;
    const std::string shown = r.transcript.substr(accepted, lines - accepted);
    EXPECT_TRUE(has(shown, "order_value = \"45.00\"")) << shown;
    EXPECT_FALSE(has(shown, "order_value = \"50.00\"")) << shown;
    EXPECT_TRUE(has(shown, "value[1] = \"45.00\"")) << shown;
}
