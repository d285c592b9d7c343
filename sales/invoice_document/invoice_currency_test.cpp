// A foreign invoice converted through rate records, on a temporary company
// with the rate tables of the currency tests: the document's rate record at
// its rate date, the cost of a line in its own rate carried into the
// document currency, and the document totals in the base currency.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/document_print/invoice_fields.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "tables/sales_ledger.h"
#include "tables/sales_order_print_fields.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

void customer(const char* code, const char* currency) {
    slcust_row c{};
    field_set(c.customer, code);
    field_set(c.currency, currency);
    field_set(c.name, "Name");
    put_row("sl/slcust.m", c);
}

int no_post(invoice_run_context&, invp_posting&) { return 0; }
int no_check(invoice_run_context&) { return 0; }

// The rates against the base currency GBP for the spot type of 2024: USD
// at 1.25, CHF through the euro (0.95 to the euro, 1.20 on to GBP); SEK
// through the euro, which has no SEK rate.
class InvoiceCurrency : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        currency_test::write_classic("t1");
        set_key("BASECURR", "GBP");
        set_key("LOCALDEC", "2");
        set_key("OPVATCODE", "S");
        cevat_row vat{};
        field_set(vat.vat_code, "S");
        vat.rate = 17.5;
        put_row("ce/cevat.m", vat);
        for (const auto& [code, currency] :
             {std::pair{"CUSD", "USD"}, {"CCHF", "CHF"}, {"CSEK", "SEK"}, {"CGBP", ""}})
            customer(code, currency);
        install_projects({"DA0659"});
    }
    static void TearDownTestSuite() { set_projects({}); }

    // The context of a run on the 18/12/26 document date whose rates are
    // those of period 03 of the year 24, for the order of customer.
    int header_of(invoice_run_context& ctx, const char* customer_code) {
        ctx.doc_decimals = ctx.local_decimals = 2;
        field_set(ctx.invoice_date, "18/12/26");
        field_set(ctx.effective_date, "18/12/26");
        field_set(ctx.sl_year, "24");
        field_set(ctx.sl_period, "03");
        field_set(ctx.sl_curr_type, "SP");
        field_set(ctx.default_vat_code, "S");
        ctx.default_vat_rate = 17.5;
        ctx.units.post_amount = no_post;
        ctx.units.line_accounts_check = no_check;
        for (invp_vat_slot& s : ctx.vat_slots) s.vat_code[0] = '}';
        std::snprintf(ctx.order_header.order_number, sizeof ctx.order_header.order_number, "%-10.10s", "OP1");
        field_set(ctx.order_header.customer, customer_code);
        AOpen("sl/slcust.m", nullptr, 0, &ctx.slcust_handle, 0, 0);
        return invp_doc_header(ctx);
    }
};

// The document takes the rate record from its currency into the base
// currency; the plain rate the other units read is the record's single
// rate. Without a rate the document is not made at all (never at par).
TEST_F(InvoiceCurrency, TheDocumentTakesItsRateRecord) {
    const struct {
        const char* customer;
        const char* currency;  // of the document
        double rate, cross;
        const char* op;
        double factor;
        int answer;  // of the header
    } cases[] = {
        {"CUSD", "USD", 1.25, 0, "/", 1.25, 0},
        {"CCHF", "CHF", 0.95, 1.20, "/", 1.14, 0},
        {"CSEK", "SEK", 0, 0, "", 1, INVP_NO_RATE},
        {"CGBP", "", 0, 0, "", 1, 0},
    };
    for (const auto& c : cases) {
        const child_result run = in_process([&] {
            invoice_run_context ctx;
            EXPECT_EQ(header_of(ctx, c.customer), c.answer);
            EXPECT_STREQ(ctx.doc_currency, c.currency);
            if (c.answer != 0) return;
            EXPECT_DOUBLE_EQ(ctx.doc_rate_record.rate, c.rate);
            EXPECT_DOUBLE_EQ(ctx.doc_rate_record.cross_rate, c.cross);
            EXPECT_NEAR(ctx.doc_rate_factor, c.factor, 1e-9);
            if (*c.currency) {
                EXPECT_EQ(std::string(ctx.doc_rate_record.target, 3), "GBP");
                EXPECT_EQ(std::string(ctx.doc_rate_record.source, 3), c.currency);
                EXPECT_EQ(ctx.doc_rate_operator, c.op[0]);
            }
            dbi_close(ctx.slcust_handle, 0);
        });
        EXPECT_EQ(run.status, 0) << c.customer << "\n" << run.transcript;
    }
}

// With OPCOSADJ a line's cost in its own rate goes into the base currency
// and from there into the document's currency by the document's rate
// record; the document's totals come back into the base currency for the
// run's totals by the same record.
TEST_F(InvoiceCurrency, CostAndTotalsGoThroughTheDocumentsRecord) {
    set_key("OPCOSADJ", "YES");
    const struct {
        const char* customer;
        double line_rate;
        char line_op;
        double cost;         // 2 x 6.00 in the line's rate, in the document currency
        double base_goods;   // 100.00 of goods in base
        double base_vat;     // 17.50 of VAT in base
    } cases[] = {
        {"CUSD", 2, '/', 7.5, 80, 14},        // 12 / 2 = 6 GBP = 7.50 USD
        {"CCHF", 1.14, '/', 12, 87.72, 15.35},  // 12 / 1.14 = 10.53 GBP = 12 CHF
        {"CGBP", 2, '*', 24, 100, 17.5},
    };
    for (const auto& c : cases) {
        const child_result run = in_process([&] {
            invoice_run_context ctx;
            header_of(ctx, c.customer);
            opdet_row& l = ctx.order_line;
            std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", "OP1", 1);
            l.line_type[0] = 'P';
            field_set(l.warehouse, "01");
            field_set(l.product, "P1");
            field_set(l.unit, "EA");
            l.list_price = l.net_price = 50;
            l.despatched_qty = 2;
            l.net_value = 100;
            l.unit_cost = 6;
            field_set(l.vat_code, "S");
            oi_line_key_set_qty(c.line_rate, c.line_op, 9, l.rate_code);
            invp_line_values(ctx);
            EXPECT_NEAR(ctx.line_cost, c.cost, 1e-9);

            ctx.doc_goods_total = 100;
            ctx.doc_vat_total = 17.5;
            ctx.doc_cost_total = 0;
            invp_doc_totals(ctx);
            EXPECT_NEAR(ctx.print_goods, c.base_goods, 0.005);
            EXPECT_NEAR(ctx.print_vat, c.base_vat, 0.005);
            dbi_close(ctx.slcust_handle, 0);
        });
        EXPECT_EQ(run.status, 0) << c.customer << "\n" << run.transcript;
    }
    set_key("OPCOSADJ", nullptr);
}

// The print totals of a foreign document go into the base currency by the
// rate records of the customer's currency at the date, unrounded; the
// fourth amount only under Indian legal papers. No currency, no customer
// or no rate: the amounts stay as they are.
TEST_F(InvoiceCurrency, PrintTotalsGoIntoTheBaseCurrency) {
    set_key("SLYEAR", "24");
    set_key("SLPERIOD", "03");
    set_key("SLCURRTYPE", "SP");
    const struct {
        const char* customer;
        const char* legal_paper;
        double goods, vat, cost, excise;  // from 125.00, 21.875, 62.50 and 12.50
    } cases[] = {
        {"CUSD", "", 100, 17.5, 50, 12.5},  // 1.25 dollars to the pound
        {"CUSD", "INDIA", 100, 17.5, 50, 10},
        {"CCHF", "", 125 / 1.14, 21.875 / 1.14, 62.5 / 1.14, 12.5},  // through the euro
        {"CSEK", "", 125, 21.875, 62.5, 12.5},  // the euro has no krona rate
        {"CGBP", "", 125, 21.875, 62.5, 12.5},  // no currency of its own
        {"NOSUCH", "", 125, 21.875, 62.5, 12.5},
    };
    for (const auto& c : cases) {
        set_key("LEGALPAPER", *c.legal_paper ? c.legal_paper : nullptr);
        const child_result run = in_process([&] {
            ophead_row h{};
            field_set(h.order_number, "OP1");
            field_set(h.customer, c.customer);
            int handle = -1;
            AOpen("sl/slcust.m", nullptr, 0, &handle, 0, 0);
            double goods = 125, vat = 21.875, cost = 62.5, excise = 12.5;
            invp1_currency(&h, &goods, &vat, &cost, handle, 0, "18/12/26", &excise);
            dbi_close(handle, 0);
            EXPECT_NEAR(goods, c.goods, 1e-9);
            EXPECT_NEAR(vat, c.vat, 1e-9);
            EXPECT_NEAR(cost, c.cost, 1e-9);
            EXPECT_NEAR(excise, c.excise, 1e-9);
        });
        EXPECT_EQ(run.status, 0) << c.customer << " " << c.legal_paper << "\n" << run.transcript;
    }
    for (const char* k : {"LEGALPAPER", "SLYEAR", "SLPERIOD", "SLCURRTYPE"}) set_key(k, nullptr);
}

// The document's alternative print list: under rate records it takes the
// rate fixed on the order (dollars shown in pounds at 1.25) and the
// run's setup row, so its totals print converted; without rate records the
// next document prints none, though the list of the one before was on.
TEST_F(InvoiceCurrency, TheHeaderStartsTheAlternativePrintList) {
    slcust_row c{};
    slcust_x cx{};
    field_set(c.customer, "CALT");
    field_set(c.name, "Name");
    field_set(c.currency, "USD");
    field_set(cx.alt_currcode, "GBP");
    FXMarkColumns(18, -1);
    ASSERT_TRUE(FileWritex(18, 1, -1, &c, &cx, 0, sizeof c, sizeof cx));
    ophead_row h{};
    ophead_x hx{};
    field_set(h.order_number, "OP1");
    field_set(h.customer, "CALT");
    field_set(h.invoice_account, "CALT");
    // The rate fixed on the order when it was spooled.
    field_set(hx.alt_currcode, "GBP");
    hx.alt_rate1 = 1.25;
    field_set(hx.alt_op1, "/");
    FXMarkColumns(44, -1);
    ASSERT_TRUE(FileWritex(44, 1, -1, &h, &hx, 0, sizeof h, sizeof hx));
    cealtrp_row setup{};
    std::snprintf(reinterpret_cast<char*>(&setup), 41, "%-20s%-20s", "vstr_opinv", "");
    setup.convert_total = 'Y';
    setup.convert_detail = 'N';
    put_row("ce/cealtrp.m", setup);

    const child_result run = in_process([&] {
        setprog("vstr_opinv");
        invoice_run_context ctx;
        field_set(ctx.order_header.invoice_account, "CALT");
        header_of(ctx, "CALT");
        EXPECT_STREQ(ctx.doc_currency, "USD");
        EXPECT_STREQ(op_doc_list(nullptr, OP_DOC_ALT_CODE, 2), "GBP");
        EXPECT_EQ(std::string(trim(op_doc_list("125.00", OP_DOC_TOTAL, 2))), "100.00");
        EXPECT_STREQ(op_doc_list("125.00", OP_DOC_DETAIL, 2), "");

        install_projects({});
        invoice_run_context next;
        header_of(next, "CGBP");
        EXPECT_STREQ(op_doc_list("125.00", OP_DOC_TOTAL, 2), "");
        EXPECT_STREQ(op_doc_list(nullptr, OP_DOC_ALT_CODE, 2), "");
        install_projects({"DA0659"});
        dbi_close(ctx.slcust_handle, 0);
        dbi_close(next.slcust_handle, 0);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}

}  // namespace
