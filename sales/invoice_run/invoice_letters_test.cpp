// The letters service of the invoice run on a temporary company with the
// letters module, on both back ends: the document's letter total split by
// the order's letter terms into letters of the statement account, through
// the service the run registers.
#include "sales/invoice_run/invoice_letters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/letter_generation/letter_charges.h"
#include "common/postings/letter_generation/letter_generation.h"
#include "common/postings/letter_statuses/letter_statuses.h"
#include "common/postings/letters/letter_test_support.h"
#include "common/postings/letters/letters.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "extensions/ledgers.h"
#include "extensions/sales.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "records/testing/read_back.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/extensions_ledgers.h"
#include "tables/letters.h"
#include "tables/payment_terms.h"
#include "tables/letter_charges.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"

namespace {

using common_test::put_row;
using common_test::set_key;
using letter_test::empty;
using read_back::rows_of;

// Set up during static initialisation, so the temporary company is asked for before any test of
// this unit runs.
TempCompanyEnvironment* const letters_company = temp_company();

// Gives each test the same start: emptied letter, letter-term and customer tables, a known last
// letter number, one payment type and one paying account. The tests count rows exactly and name
// letter numbers outright, so they hold only from this state. Orders, documents and charges are
// left to the test that needs them.
class InvoiceLetters : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so it has
        // to be asked for here before the tables are touched.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"cm/cmpaytyp.m", "cm/cmletts.m", "cm/cmlettc.m", "cm/cmlette.m", "op/oplttrm.m",
                              "op/oplttrc.m", "sl/slcust.m", "sl/slcustc.m"})
            empty(t);
        // Numbering goes on from this value: the first letter a test makes is 000501, the next
        // 000502.
        set_key("CMLASTLETT", "000500    ");
        // Twelve bands for the keys CMBREAK01 to CMBREAK12, each starting one above the end of the
        // one before. The loop below counts to 12 by hand, so a band added or removed must change
        // it too.
        const char* bands[] = {"0 to 100", "101 to 500", "501 to 1.000", "1.001 to 2.000", "2.001 to 5.000",
                               "5.001 to 10.000", "10.001 to 20.000", "20.001 to 50.000", "50.001 to 100.000",
                               "100.001 to 200.000", "200.001 to 500.000", "500.001 to 900.000"};
        for (int k = 0; k < 12; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "CMBREAK%02d", k + 1);
            set_key(name, bands[k]);
        }
        // With the module on, the letter run keeps the order's payment category instead of looking
        // up the customer's payment method. Without it the letter charges service would return 0
        // before working anything out.
        letter_test::installed(company(), {"DA0417"});
        // This payment type names no charge code; the charges test replaces it with one that does.
        cmpaytyp_row t{};
        field_set(t.pay_type, "PT01");
        field_set(t.description, "Bill");
        field_set(t.posting_class, "D");
        put_row("cm/cmpaytyp.m", t);
        // The account the letters are drawn on. Its letter threshold stays at zero, so no positive
        // letter total falls below it.
        slcust_row c{};
        field_set(c.customer, "STMT0001");
        field_set(c.name, "Paying account");
        field_set(c.bank_account, "99887766");
        field_set(c.bank_name, "Town bank");
        put_row("sl/slcust.m", c);
        forget();
    }
    void TearDown() override {
        // Open files are closed before the base class does its own tear-down.
        forget();
        BackendCompanyTest::TearDown();
    }
    static void forget() {
        cm_letters_forget();
        cm_letter_statuses_forget();
        cm_charges_forget();
        cm_letter_generation_forget();
        FileCloseAll();
    }
};

TEST_P(InvoiceLetters, TheRunsLettersServiceSplitsTheDocument) {
    ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
    // The first term takes 40 percent of 1000.00, which is 400.00. The second gives no percentage
    // but carries the balance mark, so it takes the remaining 600.00.
    const double percentages[] = {40, 0};
    const char* balance[] = {"", "B"};
    for (int i = 0; i < 2; ++i) {
        oplttrm_row r{};
        // Copies exactly the ten characters of the order number, without a terminator.
        std::memcpy(r.order_number, "ORD0000042", 10);
        char sequence[16];
        std::snprintf(sequence, sizeof sequence, "%03d", i + 1);
        field_set(r.sequence, sequence);
        field_set(r.terms, "30");
        r.apportion = percentages[i];
        oplttrm_x x{};
        field_set(x.balance_ind, balance[i]);
        field_set(x.payment_type, "PT01");
        ASSERT_EQ(oplttrm_update(&r, &x, '1'), 1) << errcode;
    }
    oplttrm_file(CM_CLOSE, 0);
    FileCloseAll();

    invoice_run_context ctx;
    field_set(ctx.order_no, "ORD0000042");
    field_set(ctx.doc_number, "0000000077");
    field_set(ctx.doc_date, "15/01/09");
    // The statement account is taken before the order's customer. ORDCUST1 has no customer row, so
    // a letter drawn on it by mistake would show in the account and bank checks below.
    field_set(ctx.statement_account, "STMT0001");
    field_set(ctx.customer.customer, "ORDCUST1");
    field_set(ctx.order_header_x.payment_category, "BE01");
    ctx.doc_decimals = 2;
    // A letter total other than zero is what gets split; the document's gross total is then not
    // looked at.
    ctx.letter_total = 1000.00;
    ctx.letters_wanted = -1;
    const opinv_later_services* services = opinv_later_services_built();
    ASSERT_NE(services->letters, nullptr);
    // The run calls it inside the document's transaction.
    ASSERT_EQ(dbi_beginx(), 0);
    // The service turns the number of letters into a status: 0 when at least one was written, -1
    // when none was.
    EXPECT_EQ(services->letters(ctx), 0);
    EXPECT_EQ(dbi_commitx(), 0);
    FileCloseAll();

    const auto letters = rows_of<cmletts_row>("cm/cmletts.m");
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(std::string(field_text(letters[0].letter_no, 10)), "000501    ");
    EXPECT_EQ(std::string(field_text(letters[1].letter_no, 10)), "000502    ");
    EXPECT_DOUBLE_EQ(letters[0].amount, 400.00);
    EXPECT_DOUBLE_EQ(letters[1].amount, 600.00);
    for (const cmletts_row& l : letters) {
        // The eight characters of the account followed directly by the ten of the invoice number.
        EXPECT_EQ(std::string(rtrim(field_text(l.account_invoice, 18))), "STMT00010000000077");
        EXPECT_EQ(std::string(rtrim(field_text(l.reference))), "ORD0000042");
        EXPECT_EQ(std::string(rtrim(field_text(l.bank_account))), "99887766");
        EXPECT_EQ(std::string(rtrim(field_text(l.bank_name))), "Town bank");
    }
    // Each letter has its extension row: the category comes from the order header, the payment
    // type from the letter term.
    const auto ext = rows_of<cmlettc_row>("cm/cmlettc.m");
    ASSERT_EQ(ext.size(), 2u);
    EXPECT_EQ(std::string(rtrim(field_text(ext[0].payment_category))), "BE01");
    EXPECT_EQ(std::string(rtrim(field_text(ext[0].pay_type))), "PT01");
}

// A document whose letter total was not made before its body (it was not
// yet known to draw letters) splits its gross total.
TEST_P(InvoiceLetters, WithoutALetterTotalTheDocumentsTotalIsSplit) {
    FileCloseAll();
    invoice_run_context ctx;
    field_set(ctx.order_no, "ORD0000043");
    field_set(ctx.doc_number, "0000000078");
    field_set(ctx.doc_date, "15/01/09");
    field_set(ctx.statement_account, "STMT0001");
    field_set(ctx.order_header_x.payment_category, "BE01");
    ctx.doc_decimals = 2;
    // Zero means no letter total was made, so the amount becomes the gross total less the
    // document's letter charges. There are none here, which leaves the full 239.94.
    ctx.letter_total = 0;
    ctx.doc_gross_total = 239.94;
    EXPECT_EQ(opinv_later_services_built()->letters(ctx), 0);
    FileCloseAll();
    const auto letters = rows_of<cmletts_row>("cm/cmletts.m");
    ASSERT_EQ(letters.size(), 1u) << "no letter terms: one letter";
    EXPECT_DOUBLE_EQ(letters[0].amount, 239.94);
}

// Before the document is valued its letters' charges are billed on the
// order as lines; the letters then split the letter total without them,
// and the document's VAT analysis reaches them code by code.
TEST_P(InvoiceLetters, TheChargesOfTheLettersAreBilledOnTheOrderFirst) {
    // Tables the common set-up leaves alone; the order line count at the end relies on this one
    // being empty.
    empty("cm/cmcharge.m");
    empty("ce/cevat.m");
    empty("op/opdet.m");
    cmcharge_row charge{};
    field_set(charge.charge_code, "C1");
    field_set(charge.description, "Bank charges");
    field_set(charge.part_desc1, "Handling");
    field_set(charge.part_nominal1, "7000");
    field_set(charge.part_type1, "V");
    // One charge part of 2.00 under a 21 percent VAT code: 0.42 of VAT, 2.42 in all.
    charge.part_value1 = 2.00;
    field_set(charge.part_vat1, "S21");
    put_row("cm/cmcharge.m", charge);
    cevat_row vat{};
    field_set(vat.vat_code, "S21");
    vat.rate = 21;
    put_row("ce/cevat.m", vat);
    cmpaytyp_row t{};
    field_set(t.pay_type, "PT01");
    field_set(t.description, "Bill");
    field_set(t.charge_code, "C1");
    field_set(t.posting_class, "D");
    // Emptied first so that PT01 exists once, in the form that carries the charge code.
    empty("cm/cmpaytyp.m");
    put_row("cm/cmpaytyp.m", t);
    opdet_row line{};
    field_set(line.line_key, "ORD0000044   1");
    field_set(line.line_type, "P");
    line.net_value = 1000.00;
    put_row("op/opdet.m", line);
    ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
    oplttrm_row r{};
    std::memcpy(r.order_number, "ORD0000044", 10);
    field_set(r.sequence, "001");
    field_set(r.terms, "30");
    r.apportion = 100;
    oplttrm_x x{};
    field_set(x.payment_type, "PT01");
    ASSERT_EQ(oplttrm_update(&r, &x, '1'), 1) << errcode;
    oplttrm_file(CM_CLOSE, 0);
    FileCloseAll();

    invoice_run_context ctx;
    field_set(ctx.order_no, "ORD0000044");
    field_set(ctx.doc_number, "0000000079");
    field_set(ctx.doc_date, "15/01/09");
    field_set(ctx.statement_account, "STMT0001");
    field_set(ctx.order_header_x.payment_category, "BE01");
    ctx.doc_decimals = 2;
    // The order line's 1000.00 plus 210.00 of VAT, before any charges. At zero the charges service
    // would return without billing a line.
    ctx.letter_total = 1210.00;
    ctx.letters_wanted = -1;
    int lines = -1;
    // The charges are written through this handle, which the letter run receives as its order
    // lines. It is opened after the FileCloseAll above, which would otherwise have closed it.
    AOpen("op/opdet.m", nullptr, 1, &lines, 1, 0);
    ASSERT_GE(lines, 0);
    ctx.opdet_handle = lines;
    const opinv_later_services* services = opinv_later_services_built();
    ASSERT_NE(services->letter_charges, nullptr);
    ASSERT_EQ(dbi_beginx(), 0);
    EXPECT_EQ(services->letter_charges(ctx), 0);
    // The document's figure is reset on each call while the run's is added to; they agree here
    // because this is the first document of the context.
    EXPECT_NEAR(ctx.doc_letter_charges, 2.42, 1e-9);
    EXPECT_NEAR(ctx.letter_charges, 2.42, 1e-9);

    // The document's VAT, handed over as running totals, reaches the
    // letters code by code.
    const invp_letter_vat entries[2] = {{"S21", 1000.00, 210.00, 1000.00, 210.00},
                                        {"Z00", 1100.00, 210.00, 1100.00, 210.00}};
    invp_letters_vat(ctx, entries, 2);
    ASSERT_EQ(ctx.letter_vat.size(), 2u);
    // The second entry's running totals less the first's: 1100.00 - 1000.00 leaves a base of
    // 100.00, and 210.00 - 210.00 leaves no VAT.
    EXPECT_DOUBLE_EQ(ctx.letter_vat[1].base, 100.00);
    EXPECT_DOUBLE_EQ(ctx.letter_vat[1].vat, 0.00);

    EXPECT_EQ(services->letters(ctx), 0);
    EXPECT_EQ(dbi_commitx(), 0);
    FileCloseAll();
    // Generating the letters clears the list, so the next document in the same context does not
    // inherit these amounts.
    EXPECT_TRUE(ctx.letter_vat.empty()) << "the list is the document's";
    const auto letters = rows_of<cmletts_row>("cm/cmletts.m");
    ASSERT_EQ(letters.size(), 1u);
    // Still 1210.00 and not 1212.42: the billed charges stay out of the amount the letters split.
    EXPECT_DOUBLE_EQ(letters[0].amount, 1210.00);
    const auto order_lines = rows_of<opdet_row>("op/opdet.m");
    // The line put in by the test and the one the charges service added; the latter holds net and
    // VAT apart, 2.00 and 0.42.
    ASSERT_EQ(order_lines.size(), 2u);
    EXPECT_EQ(std::string(rtrim(field_text(order_lines[1].description))), "Handling");
    EXPECT_NEAR(order_lines[1].net_value, 2.00, 1e-9);
    EXPECT_NEAR(order_lines[1].vat_amount, 0.42, 1e-9);
}

// TEST_P cases run only once they are instantiated with parameters, here the back ends.
BACKEND_TESTS(InvoiceLetters);

}  // namespace
