// The invoice's fields that other services give, printed through the real
// print runtime on a temporary company and read back from the spool: the
// line's original customer, vehicle, customer order and EAN codes; the
// amounts in the alternative print currency with the currency codes; the
// company's and customers' tax registrations, the reference number and the
// credited invoice in the headers; the sales taxes, per-code totals, ship
// number, gross sale and fiscal tax form of the tail.
//
// Some switches keep their first answer for the rest of the process, so
// the projects they ask are installed before anything asks them, in a
// process of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <thread>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/stock/ean_codes/ean_codes.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "sales/invoice_print/invoice_print.h"
#include "sales/invoice_print/invoice_print_state.h"
#include "sales/invoice_print/invoice_print_test_support.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "tables/company_tax.h"
#include "tables/sales_ledger.h"
#include "tables/sales_order_print_fields.h"
#include "tables/sales_orders.h"
#include "tables/stock_ean.h"
#include "tables/vat.h"

namespace {

using namespace common_test;
using namespace invoice_print_test;

TempCompanyEnvironment* const company = temp_company();

// Installed for the whole process: customer order numbers, Australian tax,
// EAN codes, sales and withholding taxes with their foreign amounts, and
// the Indian tax registrations (whose extension columns, as those of the
// alternative print currency, are laid out once the process first reads
// the customer and the order).
void install(std::initializer_list<const char*> more) {
    std::vector<const char*> codes = {"DA0408", "DA0418", "DA0658", "DA0460", "DA0525", "DA0689"};
    codes.insert(codes.end(), more.begin(), more.end());
    const std::string file = (temp_company()->root() / "t1" / "projects").string();
    {
        std::ofstream out(file);
        for (const char* c : codes) out << c << "\n";
    }
    static int changes = 0;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(10 * ++changes));
    projects_forget();
}

void put_order(const ophead_row& h, const ophead_x& x = {}) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    FXMarkColumns(44, -1);
    ophead_row old{};
    ophead_x old_x{};
    FileReadx(44, 1, -1, 'D', 1, key, 1, &old, &old_x, 0, sizeof old, sizeof old_x);
    if (errcode >= 0) FileErasex(44, 1, -1, key, 1);
    FileUnlock(44, 1);
    FXMarkColumns(44, -1);
    FileWritex(44, 1, -1, &h, &x, 0, sizeof h, sizeof x);
    ASSERT_GE(errcode, 0) << h.order_number;
}

void put_customer(const char* account, const slcust_x& x, const char* currency = "GBP") {
    slcust_row c{};
    field_set(c.customer, account);
    field_set(c.name, std::string("Customer ") + account);
    field_set(c.currency, currency);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", account);
    FXMarkColumns(18, -1);
    slcust_row old{};
    slcust_x old_x{};
    FileReadx(18, 1, -1, 'D', 1, key, 1, &old, &old_x, 0, sizeof old, sizeof old_x);
    if (errcode >= 0) FileErasex(18, 1, -1, key, 1);
    FileUnlock(18, 1);
    FXMarkColumns(18, -1);
    FileWritex(18, 1, -1, &c, &x, 0, sizeof c, sizeof x);
    ASSERT_GE(errcode, 0) << account;
}

slcust_x registrations(const char* cst, const char* sst, const char* et) {
    slcust_x x{};
    field_set(x.cst_reg_no, cst);
    field_set(x.sst_reg_no, sst);
    field_set(x.et_reg_no, et);
    return x;
}

class InvoicePrintFields : public ::testing::Test {
protected:
    invoice_run_context ctx;
    app_context_scope application{"op", "spool_invoices", 10};

    void SetUp() override {
        static const bool installed = [] {
            install({"DA0659"});
            put_customer("C1", slcust_x{});
            ophead_row h{};
            field_set(h.order_number, "OP0");
            put_order(h);
            install({});
            return true;
        }();
        (void)installed;
        for (const char* t : {"ce/cevat.m", "op/ophead.m", "op/opdet.m", "ce/ceean.m", "ce/comptax.m"}) clear_table(t);
        cevat_row vat{};
        field_set(vat.vat_code, "S");
        field_set(vat.description, "Standard rate");
        vat.rate = 17.5;
        put_row("ce/cevat.m", vat);
        set_key("BASECURR", "GBP");
        set_key("LEGALPAPER", nullptr);
        ctx = invoice_run_context{};
        invp_invoice_print_install(ctx.units);
        ctx.doc_decimals = 2;
        ctx.stock_qty_decimals = 2;
        ctx.opdet_handle = -1;
        field_set(ctx.doc_currency, "GBP");
        field_set(ctx.company_address[0], "Vestra Test Co");
        header("OP7");
        for (invp_vat_slot& s : ctx.vat_slots) s.vat_code[0] = '}';
    }
    void TearDown() override { invp_spools_close(ctx); }

    void header(const char* order, char status = '7') {
        ctx.order_header = ophead_row{};
        ctx.order_header_x = ophead_x{};
        std::snprintf(ctx.order_header.order_number, sizeof ctx.order_header.order_number, "%-10.10s", order);
        field_set(ctx.order_header.customer, "C1");
        field_set(ctx.order_header.invoice_account, "C1");
        field_set(ctx.order_header.statement_account, "C1");
        ctx.order_header.status[0] = status;
        std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "IN/%07d", 42);
        field_set(ctx.doc_date, "18/12/26");
    }

    // The document of the order, printed and read back with its blanks
    // squeezed.
    std::string printed(const std::vector<opdet_row>& lines) {
        print_document(ctx, lines);
        invp_spools_close(ctx);
        const std::string title = ctx.is_credit_note ? "Credit notes" : "Invoices";
        return squeezed(spool_of(title));
    }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ------------------------------------------------------------------ lines

ceean_row ean(int type, const char* product, const char* code) {
    ceean_row r{};
    r.ean_type = static_cast<char>('0' + type);
    std::memcpy(r.warehouse, "01", 2);
    field_set(r.product, product);
    field_set(r.ean, code);
    return r;
}

// A line carries the vehicle it went out on, the customer's own order
// number, the EAN codes of its product (a service line its service's) and,
// on a consolidated order, the account and name of the order it came from
// where that order's header is there.
TEST_F(InvoicePrintFields, LineFieldsOfTheLinesServices) {
    put_row("ce/ceean.m", ean(EAN_STOCK, "PROD1", "5012345678900"));
    put_row("ce/ceean.m", ean(EAN_OP_SERVICE, "PROD1", "4006381333931"));
    put_row("ce/ceean.m", ean(EAN_STOCK, "PROD2", "5099999999990"));
    put_row("ce/ceean.m", ean(EAN_OP_SERVICE, "PROD2", "4001234567891"));
    ophead_row source{};
    field_set(source.order_number, "OP70");
    field_set(source.customer, "C70");
    field_set(source.address1, "Depot Road");
    put_order(source);
    struct line_case {
        const char* order;
        char status;
        const char* source;  // the header's source order
        char type;
        const char* vehicle;
        const char* customer_order;
        const char* printed;  // the line's rows below its description, squeezed
        const char* absent;
    } cases[] = {
        {"OP1", '7', "", 'P', "VAN 7", "PO-55", "\n VAN 7\n PO-55 501234567890 0\n", "400638133393"},
        {"OP2", '7', "", 'S', "", "", "\n 400123456789 1\n", "509999999999"},
        {"OP3", 'C', "OP70", 'P', "", "", "\n C70 Depot Road\n 501234567890 0\n", nullptr},
        {"OP4", 'C', "OP71", 'P', "", "", "\n 501234567890 0\n", "Depot Road"},
        {"OP5", '7', "OP70", 'P', "", "", "\n 501234567890 0\n", "Depot Road"},
    };
    for (const line_case& c : cases) {
        header(c.order, c.status);
        field_set(ctx.order_header.source_order, c.source);
        opdet_row line = order_line(c.order, 1, c.type, 10, 1, "S");
        if (c.type == 'S') field_set(line.product, "PROD2");
        field_set(line.pick_stamp, c.vehicle);
        ctx.order_line_x = opdet_x{};
        field_set(ctx.order_line_x.customer_order_no, c.customer_order);
        const std::string text = printed({line});
        EXPECT_TRUE(has(text, c.printed)) << c.order << "\n" << text;
        if (c.absent) {
            EXPECT_FALSE(has(text, c.absent)) << c.order << "\n" << text;
        }
    }
}

// ------------------------------------------------------------------ alternative currency

// With conversion through rate records, the order's fixed rate into the
// customer's alternative print currency converts the line's and the tail's
// amounts, and the customer's and the alternative currency are printed;
// without it the "_alt" amounts are blank and the document's currency
// prints.
TEST_F(InvoicePrintFields, AmountsInTheAlternativePrintCurrency) {
    // The customer's and order's extension columns of the alternative print
    // currency are laid out with the project installed (each test lays them
    // out afresh).
    install({"DA0659"});
    currency_test::write_classic("t1");
    curr_cache_clear();
    slcust_x alt{};
    field_set(alt.alt_currcode, "EUR");
    alt.print_base_curr[0] = 'Y';
    put_customer("C1", alt);
    ophead_x x{};
    field_set(x.alt_currcode, "EUR");
    x.alt_rate1 = 1.13;
    field_set(x.alt_op1, "*");
    put_order(ctx.order_header, x);
    cealtrp_row setup{};
    std::snprintf(reinterpret_cast<char*>(&setup), 41, "%-20.20s%-20s", getprog().c_str(), "");
    setup.convert_total = 'Y';
    setup.convert_detail = 'Y';
    clear_table("ce/cealtrp.m");
    put_row("ce/cealtrp.m", setup);
    struct currency_case {
        bool rate_records;
        const char* line;  // the line's alternative row: price, net, gross, VAT, the code
        const char* tail;  // goods, VAT, total, then the first code's total and its VAT
    } cases[] = {
        {true, "\n 226.00 226.00 265.55 39.55 EUR\n", " 226.00 39.55 265.55 EUR\n"},
        {false, "\nCurrency GBP\n", nullptr},
    };
    for (const currency_case& c : cases) {
        install(c.rate_records ? std::initializer_list<const char*>{"DA0659"} : std::initializer_list<const char*>{});
        header("OP7");
        // The list as the document's header starts it.
        if (c.rate_records) {
            op_doc_list(&ctx.order_header_x, OP_DOC_EXTENSION, ctx.doc_decimals);
            op_doc_list(&ctx.order_header, OP_DOC_START, ctx.doc_decimals);
        } else {
            op_doc_list(nullptr, OP_DOC_OFF, ctx.doc_decimals);
        }
        const std::string text = printed({order_line("OP7", 1, 'P', 200, 1, "S")});
        EXPECT_TRUE(has(text, c.line)) << c.rate_records << "\n" << text;
        if (c.tail) {
            EXPECT_TRUE(has(text, c.tail)) << text;
            EXPECT_TRUE(has(text, "\nVAT 39.55 226.00 265.55\n")) << "the first code's VAT, goods and total\n" << text;
        } else {
            EXPECT_FALSE(has(text, "226.00")) << text;
        }
    }
    install({});
}

// ------------------------------------------------------------------ settlement levels

// Where the phase keeps further settlement levels, an invoice's tail shows
// each level that gives an amount with its percentage, date and texts, and
// nothing of one that does not; so does a credit note with its own texts
// (none "Settlement discount of  was allowed" for a level that allowed
// nothing).
TEST_F(InvoicePrintFields, FurtherSettlementLevelsInTheTail) {
    struct level_case {
        bool credit;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {false,
         {"Settlement discount of 4.00 may be deducted", "if paid by 01/01/27", " 4.00 2.00 01/01/27 ",
          "Settlement discount of 2.00 may be deducted", "if paid by 15/01/27", " 2.00 1.00 15/01/27\n"},
         {"if paid by 08/01/27", "was allowed"}},
        {true,
         {"Settlement discount of 4.00 was allowed", "Settlement discount of 2.00 was allowed",
          " 4.00 2.00 01/01/27 "},
         {"may be deducted", "08/01/27", "Settlement discount of was allowed"}},
    };
    for (const level_case& c : cases) {
        // A credit note is an order numbered CN...
        const char* order = c.credit ? "CN8" : "OP8";
        header(order);
        ctx.settle_disc_total = 1;
        ctx.doc_goods_total = 200;
        ctx.doc_gross_total = 235;
        ctx.order_header.settle_percent1 = 2;
        ctx.order_header.settle_percent2 = 0;
        ctx.order_header.settle_percent3 = 1;
        field_set(ctx.settle_level_dates[0], "01/01/27");
        field_set(ctx.settle_level_dates[1], "08/01/27");
        field_set(ctx.settle_level_dates[2], "15/01/27");
        const std::string text = printed({order_line(order, 1, 'P', 200, 1, "S")});
        for (const char* p : c.present) EXPECT_TRUE(has(text, p)) << c.credit << " " << p << "\n" << text;
        for (const char* a : c.absent) EXPECT_FALSE(has(text, a)) << c.credit << " " << a << "\n" << text;
    }
}

// ------------------------------------------------------------------ headers

// With the Indian taxes the first header carries the company's
// registrations (its row keyed by its first address line), the second the
// invoice customer's and, where the delivery customer has a CST number,
// the delivery customer's; with reference ranges the document's reference
// number prints; an automatic credit note names the invoice it credits.
TEST_F(InvoicePrintFields, RegistrationsReferenceAndCreditedInvoiceInTheHeaders) {
    install({"DA0689", "DA0687"});
    comptax_row co{};
    field_set(co.company_key, "Vestra Test Co");
    field_set(co.cst_reg_no, "CST-CO");
    field_set(co.et_division, "DIV-4");
    field_set(co.excise_range5, "RANGE-5");
    put_row("ce/comptax.m", co);
    put_customer("C1", registrations("CST-C1", "SST-C1", "ET-C1"));
    put_customer("C2", registrations("CST-C2", "SST-C2", ""));
    put_customer("C3", registrations("", "SST-C3", ""));
    ophead_row credited{};
    field_set(credited.order_number, "OP5");
    std::memcpy(credited.reserved_354, "IN/0000005", 10);
    put_order(credited);
    struct header_case {
        const char* order;
        const char* delivery;
        const char* company_line;  // first address line
        const char* range;
        const char* credits;       // the credited order
        const char* first;         // the first header's tax row
        const char* second;        // the second header's
    } cases[] = {
        {"CN1", "C2", "Vestra Test Co", "INV", "OP5",
         "\nTax CST-CO\n DIV-4 RANGE-5\nReference number IN/0000042\nCredits IN/0000005\n",
         "\nCustomer tax CST-C1 SST-C1 ET-C1\nDelivered to CST-C2 SST-C2\n"},
        {"OP2", "C3", "Vestra Test Co", "", "OP6", "\nTax CST-CO\n DIV-4 RANGE-5\nCredits OP6\n",
         "\nCustomer tax CST-C1 SST-C1 ET-C1\n\nProduct"},
        // Without registrations, reference or credited invoice the first
        // header carries none of their labels.
        {"OP3", "C1", "Other Co", "", "", "\n Your order\n\n\n\nInvoice to:",
         "\nCustomer tax CST-C1 SST-C1 ET-C1\nDelivered to CST-C1"},
    };
    for (const header_case& c : cases) {
        header(c.order);
        field_set(ctx.order_header.customer, c.delivery);
        field_set(ctx.company_address[0], c.company_line);
        field_set(ctx.inv_range_code, c.range);
        field_set(ctx.order_header_x.acn_from_order, c.credits);
        const std::string text = printed({order_line(c.order, 1, 'P', 10, 1, "S")});
        EXPECT_TRUE(has(text, c.first)) << c.order << "\n" << text;
        EXPECT_TRUE(has(text, c.second)) << c.order << "\n" << text;
    }
    install({});
}

// ------------------------------------------------------------------ tail

// The tail carries the document's sales and withholding taxes (blank where
// an amount rounds to zero; the foreign amounts only for a document in
// another currency), the total of each VAT code with the ten-code tail and
// the order's ship number; an Australian sale of type 'I' shows its goods
// inclusive of the tax and its lines' gross prices as their prices.
TEST_F(InvoicePrintFields, SalesTaxesCodeTotalsAndGrossSalesInTheTail) {
    install({"DA0464"});
    struct tail_case {
        const char* name;
        const char* currency;
        char sale_type;
        std::vector<const char*> printed;
        std::vector<const char*> absent;
    } cases[] = {
        {"base currency", "GBP", ' ',
         {"\nTotal per code 117.50\n", "\nShip SH0042\n", "\nST1 State tax 12.50\nWT2 Withholding\n", "Goods 100.00\n"},
         {"15.00", "Tax inclusive"}},
        {"foreign", "USD", ' ', {"\nST1 State tax 12.50 15.00\nWT2 Withholding\n"}, {"Tax inclusive"}},
        {"gross sale", "GBP", 'I', {"Goods 117.50\n Tax inclusive\n", "1.00 117.50 117.50 S"}, {"ST1"}},
    };
    for (const tail_case& c : cases) {
        header("OP7");
        field_set(ctx.doc_currency, c.currency);
        ctx.order_header.cust_code2[0] = c.sale_type;
        field_set(ctx.order_header.reserved_628, "SH0042");
        std::memcpy(ctx.order_header_x.stax_code, "ST1 WT2     ", 12);
        const double amounts[3] = {12.5, 0.004, 0}, foreign[3] = {15, 0.001, 0};
        std::memcpy(ctx.order_header_x.stax_amount, amounts, sizeof amounts);
        std::memcpy(ctx.order_header_x.stax_amountf, foreign, sizeof foreign);
        field_set(ctx.tax_descriptions[0], "State tax");
        field_set(ctx.tax_descriptions[1], "Withholding");
        opdet_row line = order_line("OP7", 1, 'P', 100, 1, "S");
        line.vat_rate = 17.5;
        const std::string text = printed({line});
        for (const char* part : c.printed) EXPECT_TRUE(has(text, part)) << c.name << ": " << part << "\n" << text;
        for (const char* part : c.absent) EXPECT_FALSE(has(text, part)) << c.name << ": " << part << "\n" << text;
    }
    install({});
}

// Under Indian legal papers the headers and the tail carry the fiscal tax
// form (the excise of each code with its excisable value, and the totals)
// beside the order's shipping fields and the company's tax address.
TEST_F(InvoicePrintFields, FiscalTaxFormUnderIndianLegalPapers) {
    set_key("LEGALPAPER", "INDIA");
    header("OP7");
    // The excise total in words needs the currency's word tables.
    ctx.doc_currency[0] = '\0';
    field_set(ctx.order_header.shipping_text, "By road");
    for (taxcode_slot& s : ctx.excise_slots) s.code[0] = '}';
    for (pack_slot& s : ctx.package_slots) s.code[0] = '}';
    field_set(ctx.excise_slots[0].code, "E1");
    ctx.excise_slots[0].rate = 12;
    ctx.excise_slots[0].base = 100;
    ctx.excise_slots[0].tax = 12;
    ctx.doc_excise_total = 12;
    field_set(ctx.tax_address[0], "Tax Office 3");
    const std::string text = printed({order_line("OP7", 1, 'P', 100, 1, "S")});
    EXPECT_TRUE(has(text, "Total 117.50\nE1 12.00 12.00 100.00 12.00 100.00\n")) << text;
    EXPECT_TRUE(has(text, "\nTax Office 3 By road\n")) << text;
    EXPECT_EQ(occurrences(text, "By road"), 2) << "the first header and the tail\n" << text;
    set_key("LEGALPAPER", nullptr);
}

}  // namespace
