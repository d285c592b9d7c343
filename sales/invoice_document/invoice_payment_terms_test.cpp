// The due date, terms text and letters flag that an invoice document takes
// from its payment category, the order's letter terms, the category's
// payment terms and the customer's credit category, on both back ends;
// and the document's own steps with the services vestrad registers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <string>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/payment_terms/payterms.h"
#include "common/orders/order_payments/order_payments.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/sales.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/pg_store.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/letter_due_dates.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Built during static initialisation, so the company environment stands before gtest runs a
// fixture.
TempCompanyEnvironment* const company = temp_company();

// A byte position in slcust_row, counted from 0. It must equal the constant of the same name in
// invoice_payment_terms.cpp, which reads one character there.
constexpr int CUST_NO_LETTERS = 744;

// Stores one payment category for the letters module. draws lands in uses_terms, where category_of
// takes 'Y' as drawing letters and 'N' as expressly not drawing them; instalments above 0 sends an
// invoice through due_by_terms instead of the credit category.
void category(const char* code, const char* draws, int instalments, char rule, int days) {
    cmpaycat_row c{};
    field_set(c.category, code);
    field_set(c.uses_terms, draws);
    c.instalments = instalments;
    c.due_rule[0] = rule;
    c.days = days;
    put_row("cm/cmpaycat.m", c);
}

// Stores a customer whose credit category X leads to the key SLCREDCATX. pay_method matters for
// categories without instalments: with it, the terms class and the sales type all blank,
// invp_payment_terms leaves the due date alone. has_bank false leaves account and bank name both
// blank, which is the condition for the log entry.
void customer(const char* code, bool refuses_letters, const char* pay_method = "", bool has_bank = true) {
    slcust_row c{};
    field_set(c.customer, code);
    field_set(c.name, std::string("Customer ") + code);
    if (has_bank) {
        field_set(c.bank_account, "40112233");
        field_set(c.bank_name, "Northern Bank");
    }
    field_set(c.credit_category, "X");
    field_set(c.pay_method, pay_method);
    if (refuses_letters) reinterpret_cast<char*>(&c)[CUST_NO_LETTERS] = 'Y';
    put_row("sl/slcust.m", c);
}

// A letter term of an order with its payment type.
void letter_term(const char* order, const char* sequence, const char* days, const char* type = "") {
    // The table is opened and closed within the helper, so no handle stays open for the code under
    // test, which opens the table itself when it finds it closed.
    oplttrm_file(CM_OPEN, 0);
    oplttrm_row row{};
    char padded[16];
    // The order number is stored padded to ten characters, because first_letter_term builds its
    // key with the same padding before the three-digit sequence.
    std::snprintf(padded, sizeof padded, "%-10.10s", order);
    std::memcpy(row.order_number, padded, sizeof row.order_number);
    field_set(row.sequence, sequence);
    field_set(row.terms, days);
    oplttrm_x x{};
    field_set(x.payment_type, type);
    EXPECT_EQ(oplttrm_update(&row, &x, '1'), 1) << order << sequence;
    oplttrm_file(CM_CLOSE, 0);
}

// Runs each test once per back end, named by the parameter. SetUp opens the company, empties the
// tables and writes a fixed set of categories, terms, customers and letter terms; the tests then
// vary the letters module, two system keys and the document. TearDown puts the shared state back,
// since services, projects and the open company outlive a test.
class InvoicePaymentTerms : public ::testing::TestWithParam<std::string> {
protected:
    const char* company_code() const { return GetParam() == "pg" ? "p1" : "t1"; }

    void SetUp() override {
        if (GetParam() == "pg") {
            std::string why;
            // Without the environment variable or a reachable server the pg instance is skipped,
            // while the sqlite one still runs. TearDown runs after a skip too.
            if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why)) GTEST_SKIP() << "no PostgreSQL server";
            // The static makes the company once per process; later tests reuse it and see the same
            // result, so a failed creation fails each of them here.
            static const bool made =
                db_company_create_on("p1", "Payment terms on PostgreSQL", db_backend::postgres, "") == 0;
            ASSERT_TRUE(made) << dbi_errmsg();
            FileCloseAll();
            ASSERT_EQ(db_company_open("p1"), 0) << dbi_errmsg();
        }
        // Rows of an earlier test would otherwise remain beside the ones written below.
        for (const char* t : {"cm/cmpaycat.m", "cm/cmpayt.m", "cm/cmpaytyp.m", "cm/cmforbid.m", "sl/slcust.m",
                              "sl/slpaym.m", "sl/slpayt.m", "op/oplttrm.m", "op/oplttrc.m", "op/opdet.m"})
            clear_table(t);
        // The plain SLCREDCAT stays absent, so the credit value can come only from the customer's
        // own key, set next: rule letter E with 30 days.
        for (const char* k : {"CM_INSTAL", "SLCREDCAT", "SLCREDCATX", "SLCREDREF", "SLCPINDD"}) set_key(k, nullptr);
        set_key("SLCREDCATX", "E030");
        // LETT draws letters over two instalments, NOLT has two instalments without letters, and
        // PLAI has no instalments and falls due by its own rule N after 10 days.
        category("LETT", "Y", 2, 'I', 0);
        category("NOLT", "N", 2, 'I', 0);
        category("PLAI", "N", 0, 'N', 10);
        cmpayt_row line{};
        // The three key parts are written at full width with their spaces, as first_payment_term
        // pads its search key with "%-4.4s%-8.8s%-2.2s".
        std::memcpy(line.category, "LETT", 4);
        std::memcpy(line.terms_class, "CLASS1  ", 8);
        std::memcpy(line.sales_type, "S1", 2);
        field_set(line.sequence, "001");
        field_set(line.terms, "30");
        field_set(line.description, "Two letters");
        put_row("cm/cmpayt.m", line);
        // The row is reused: sequence 001 and the 30 days carry over from LETT, and only category
        // and description change.
        std::memcpy(line.category, "NOLT", 4);
        field_set(line.description, "Two payments");
        put_row("cm/cmpayt.m", line);
        // The counterpart of the categories for runs without the letters module, where category_of
        // reads the payment method instead.
        slpaym_row method{};
        field_set(method.method, "CH");
        method.instalments = 2;
        field_set(method.letters_in_use, "Y");
        put_row("sl/slpaym.m", method);
        // No terms are set on this line, so its days are blank and first_due_date falls back to
        // the 30 credit days of E030.
        slpayt_row sl_line{};
        std::memcpy(sl_line.method, "CH", 2);
        std::memcpy(sl_line.terms_class, "CLASS1  ", 8);
        std::memcpy(sl_line.sales_type, "S1", 2);
        field_set(sl_line.sequence, "001");
        field_set(sl_line.description, "Cheque terms");
        put_row("sl/slpayt.m", sl_line);
        // Type PT names the code AU, and the calendar below closes August 2009. A date that falls
        // in that month has to move to 01/09/09.
        cmpaytyp_row type{};
        field_set(type.pay_type, "PT");
        field_set(type.forbidden_dates, "AU");
        put_row("cm/cmpaytyp.m", type);
        cmforbid_row calendar{};
        field_set(calendar.calendar, "AU09");
        field_set(calendar.from_1, "01/08/09");
        field_set(calendar.to_1, "31/08/09");
        put_row("cm/cmforbid.m", calendar);
        customer("C1", false, "CH");
        customer("C2", true);
        customer("C3", false, "CH", false);
        letters(true);
        // With two instalments, SLCPINDD LAST makes the key "OP1" plus 001, and the row after it
        // is 002 with 75 days. Otherwise the key ends in 000 and the next row is 001 with 45 days.
        letter_term("OP1", "001", "45");
        letter_term("OP1", "002", "75");
        letter_term("OP3", "001", "31", "PT");
        letters(false);
    }
    void TearDown() override {
        letters(false);
        // The registered services are shared by the process, so a test that sets them must not
        // leave them for the next one.
        invp_document_set_services(nullptr);
        for (const char* k : {"CM_INSTAL", "SLCREDCATX", "SLCPINDD"}) set_key(k, nullptr);
        FileCloseAll();
        db_company_open("t1");
    }
    // Switches project DA0417 for the company in use. The remembered answers are dropped
    // afterwards, so that using_da0417 sees the change within the same process.
    void letters(bool on) {
        if (on) set_projects({"DA0417"}, company_code());
        else set_projects({}, company_code());
        projects_forget();
        using_forget_kept();
    }
};

// The context of a document of order for account with the payment
// category (the method without the letters module) and terms.
invoice_run_context document(const char* order, const char* account, const char* pay, bool credit_note,
                             const char* date) {
    invoice_run_context ctx;
    std::snprintf(ctx.order_header.order_number, sizeof ctx.order_header.order_number, "%-10.10s", order);
    field_set(ctx.order_header.customer, account);
    field_set(ctx.statement_account, account);
    // The terms go in through the same header that category_of and first_payment_term read back,
    // so the module setting has to be chosen before the document is built.
    payterms_header terms{};
    field_set(terms.method, pay);
    field_set(terms.terms_class, "CLASS1");
    field_set(terms.sales_type, "S1");
    op_paydet_header_put(&ctx.order_header, &ctx.order_header_x, &terms, 1, 0);
    // Set directly as well, because invp_credit_due_date reads this column itself and not the
    // header.
    field_set(ctx.order_header_x.payment_category, sizeof ctx.order_header_x.payment_category, pay);
    ctx.is_credit_note = credit_note ? -1 : 0;
    field_set(ctx.doc_date, date);
    // A marker: a case that still shows "preset" afterwards proves that no due date was written.
    field_set(ctx.due_date, "preset");
    return ctx;
}

TEST_P(InvoicePaymentTerms, TheDocumentFallsDueByItsTermsAndCategory) {
    // installed sets CM_INSTAL and last sets SLCPINDD; the final three members are the expected
    // results, with -1 for letters wanted.
    struct row {
        const char* what;
        bool letters, installed, last;
        const char* order;
        const char* account;
        const char* pay;
        bool credit_note;
        const char* date;
        const char* due;
        int letters_wanted;
        const char* terms_text;
    };
    // The dates count plain days from 15/01/09: 45 gives 01/03/09, 75 gives 31/03/09, 30 gives
    // 14/02/09 and 10 gives 25/01/09. OP3 counts 31 days from 15/07/09 to 15/08/09 and is pushed
    // out of August to 01/09/09. E030 gives 02/03/09, later than 30 plain days would.
    const row cases[] = {
        {"bills of exchange not installed", true, false, false, "OP1", "C1", "LETT", false, "15/01/09", "preset", 0, ""},
        {"the order's first letter term", true, true, false, "OP1", "C1", "LETT", false, "15/01/09", "01/03/09", -1,
         "Two letters"},
        {"the customer refuses letters", true, true, false, "OP1", "C2", "LETT", false, "15/01/09", "01/03/09", 0,
         "Two letters"},
        {"the last letter term with SLCPINDD LAST", true, true, true, "OP1", "C1", "LETT", false, "15/01/09",
         "31/03/09", -1, "Two letters"},
        {"no letter terms: the category's payment terms", true, true, false, "OP2", "C1", "LETT", false, "15/01/09",
         "14/02/09", -1, "Two letters"},
        {"the payment type's calendar", true, true, false, "OP3", "C1", "LETT", false, "15/07/09", "01/09/09", -1,
         "Two letters"},
        {"no instalments: the credit category", true, true, false, "OP2", "C1", "PLAI", false, "15/01/09", "25/01/09",
         0, ""},
        {"no instalments, no terms on the customer", true, true, false, "OP2", "C2", "PLAI", false, "15/01/09",
         "preset", 0, ""},
        {"a method's terms without days: the credit days", false, true, false, "OP2", "C1", "CH", false, "15/01/09",
         "02/03/09", -1, "Cheque terms"},
        {"a statement account not on file", true, true, false, "OP1", "C9", "LETT", false, "15/01/09", "preset", 0,
         ""},
        {"a credit note without letters: the credit category", false, false, false, "CN1", "C1", "CH", true,
         "15/01/09", "02/03/09", 0, ""},
        {"a credit note of a category with letters", true, false, false, "OP1", "C1", "LETT", true, "15/01/09",
         "01/03/09", 0, "Two letters"},
        {"a credit note in instalments without letters", true, false, false, "OP2", "C1", "NOLT", true, "15/01/09",
         "14/02/09", 0, "Two payments"},
        {"a credit note of a plain category", true, false, false, "CN1", "C1", "PLAI", true, "15/01/09", "25/01/09", 0,
         ""},
    };
    for (const row& c : cases) {
        letters(c.letters);
        set_key("CM_INSTAL", c.installed ? "YES" : nullptr);
        set_key("SLCPINDD", c.last ? "LAST" : nullptr);
        // A new context per case, so that no flag or text of the case before can satisfy the next
        // one.
        invoice_run_context ctx = document(c.order, c.account, c.pay, c.credit_note, c.date);
        invp_payment_terms(ctx);
        EXPECT_STREQ(ctx.due_date, c.due) << c.what;
        EXPECT_EQ(ctx.letters_wanted, c.letters_wanted) << c.what;
        EXPECT_STREQ(ctx.doc_terms_text, c.terms_text) << c.what;
    }
}

// Letters are drawn on the customer's bank: a customer paying by letters
// without any bank details on file is written to the system log, one
// refusing letters or with a bank is not.
TEST_P(InvoicePaymentTerms, ACustomerPayingByLettersWithoutABankIsLogged) {
    letters(true);
    set_key("CM_INSTAL", "YES");
    app_context_scope application("op", "spool_invoices", 10);
    // Compares the log before and after one document, so entries written for earlier accounts do
    // not count. The context is new on each call, because bank_missing_told suppresses a second
    // entry within one context.
    const auto logged = [](const char* account) {
        const std::string before = read_file(runlog_path());
        invoice_run_context ctx = document("OP1", account, "LETT", false, "15/01/09");
        invp_payment_terms(ctx);
        const std::string after = read_file(runlog_path());
        // The min keeps substr within range should the log be shorter after the call than before.
        const std::string added = after.substr(std::min(before.size(), after.size()));
        return added.find(std::string("Customer ") + account) != std::string::npos &&
               added.find("has no bank details") != std::string::npos;
    };
    EXPECT_TRUE(logged("C3")) << "paying by letters, no bank";
    EXPECT_FALSE(logged("C1")) << "a bank on file";
    EXPECT_FALSE(logged("C2")) << "refuses letters";
}

// The document's own steps with the services vestrad registers: the due
// date of an invoice without one of its own by the customer's payment
// category, and the body that asks the payment terms before the header
// print.
TEST_P(InvoicePaymentTerms, TheDocumentAsksTheRegisteredServices) {
    invp_document_set_services(invp_document_services_built());
    letters(true);
    set_key("CM_INSTAL", "YES");
    invoice_run_context ctx = document("OP2", "C1", "PLAI", false, "15/01/09");
    ASSERT_EQ(invp_doc_due_date(ctx), 0);
    EXPECT_STREQ(ctx.due_date, "25/01/09") << "the category's rule N and 10 days";

    // Static, because the print hook below is a lambda without captures and can reach them only in
    // that form.
    static std::string due_at_print;
    static int letters_at_print = 0;
    ctx = document("OP1", "C1", "LETT", false, "15/01/09");
    int lines = -1;
    // SetUp emptied the order-line table, so the body runs with no lines and the test sees the
    // document's own steps alone.
    AOpen("op/opdet.m", nullptr, 0, &lines, 1, 0);
    ctx.opdet_handle = lines;
    ctx.units.print_header = [](invoice_run_context& c) {
        due_at_print = c.due_date;
        letters_at_print = c.letters_wanted;
        return 0;
    };
    // '}' in the first character marks a slot as free; invp_vat_slots_post passes over such slots.
    for (invp_vat_slot& s : ctx.vat_slots) s = invp_vat_slot{}, s.vat_code[0] = '}';
    ASSERT_EQ(invp_doc_body(ctx), 0);
    dbi_close(lines, 0);
    // The hook copied these during the header print. Had the terms been asked later, it would have
    // seen "preset" and no letters.
    EXPECT_EQ(due_at_print, "01/03/09");
    EXPECT_EQ(letters_at_print, -1);
}

// The parameter doubles as the test name's suffix, so it has to stay a plain word.
INSTANTIATE_TEST_SUITE_P(Backends, InvoicePaymentTerms, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
