// Letters at sales-ledger posting on a temporary company, on both back
// ends: invoices split into instalments, payments allocated to the open
// letters, letters posted as ledger items, the risk that a letter item
// counts in the credit check, and invoices over the customer's letter
// threshold through the real invoice posting.
#include "common/postings/letter_posting/letter_posting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/postings/letter_statuses/letter_statuses.h"
#include "common/postings/letters/letter_test_support.h"
#include "common/postings/letters/letters.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "common/postings/sales_ledger_items/sales_ledger_items.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/credit_check/credit_check.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/ledgers.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen_state.h"
#include "platform/screen/test_programs.h"
#include "records/testing/fresh_program.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "records/testing/backend_company.h"
#include "records/testing/read_back.h"
#include "tables/currencies.h"
#include "tables/extensions_base.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/extensions_sales.h"
#include "tables/ledger_services.h"
#include "tables/ledger_xrefs.h"
#include "tables/letters.h"
#include "tables/nominal.h"
#include "tables/payment_terms.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_ledger_items.h"
#include "tables/sales_orders.h"
#include "tables/vat_registers.h"

namespace {

using common_test::put_row;
using common_test::set_key;
using read_back::rows_of;

// Taken while the program's statics are initialised, so the temporary company is asked for before
// any test runs. The printing test asks temp_company() again when it needs the path of the
// company's spool.
TempCompanyEnvironment* const letters_company = temp_company();

using letter_test::empty;
using letter_test::installed;

// Takes back the letters' services a run registered with the invoice
// posting, so that the next run starts as a program that registered none.
void letter_services_taken_back() {
    sl_set_letter_check(nullptr);
    sl_set_letter_post(nullptr);
    sl_set_letter_spool(nullptr);
    sl_set_letter_due_amount(nullptr);
}

// Runs body as a run started afresh on company, under the script driver
// with script as the clerk's keys; its reports are closed and the letters'
// services taken back at its end. 1 when an expectation inside it failed,
// else what body returned.
int in_company_run(const char* company, const std::function<int()>& body, const std::string& script = "") {
    // What the body answers comes back through the captured status, and r.status tells of failures
    // inside the run. A failure wins: the answer is then 1 whatever the body returned. A body
    // whose own result may be 1 must therefore shift it out of the way, as post() does by adding
    // 100.
    int status = 0;
    const common_test::child_result r = common_test::in_process(
        [&] {
            status = body();
            print_close_all();
            letter_services_taken_back();
        },
        script, company);
    return r.status != 0 ? 1 : status;
}

// Makes a string of its own from the trimmed view, so the result may be kept after the record it
// was read from has gone out of scope.
std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// ---------------------------------------------------------------- reference rows

void category(const char* code, int instalments) {
    // Tests call this again for "BE01" with another instalment count and without emptying
    // cm/cmpaycat.m, so they count on put_row leaving the new row in force. The count should agree
    // with the number of lines given to terms() when a test expects letters; the fixture starts
    // with 3.
    cmpaycat_row c{};
    field_set(c.category, code);
    field_set(c.description, "Letters");
    field_set(c.uses_terms, "Y");
    field_set(c.due_rule, "I");
    c.instalments = instalments;
    put_row("cm/cmpaycat.m", c);
}

// One instalment of the terms. A line fills one of three things: a percentage of the total, a
// fixed amount, or the mark "B", which takes the balance. The default of 30 days turns the invoice
// date 15/01/09 into the due date 14/02/09 that the tests look for.
struct term_line {
    double percentage;
    double fixed;
    const char* balance;
    const char* days = "30";
};

// Writes the lines under the category code, "CLASS1" and "S1", the same class and sales type that
// create() and invoice_row() put on their side. Change one of them alone and the terms are no
// longer found. The order of the vector is the order of the instalments.
void terms(const char* code, const std::vector<term_line>& lines) {
    int seq = 0;
    for (const term_line& l : lines) {
        cmpayt_row r{};
        // The key parts are copied at their full width without a terminator, the class padded to
        // eight with blanks. Four bytes are read from code, so it must have at least four
        // characters.
        std::memcpy(r.category, code, 4);
        std::memcpy(r.terms_class, "CLASS1  ", 8);
        std::memcpy(r.sales_type, "S1", 2);
        char sequence[16];
        // The counter goes up before it is printed, so the first line is "001", the next "002",
        // and the ten-line case reaches "010" with the keys still sorting in order.
        std::snprintf(sequence, sizeof sequence, "%03d", ++seq);
        field_set(r.sequence, sequence);
        field_set(r.terms, l.days);
        r.apportion = l.percentage;
        r.amount = l.fixed;
        field_set(r.balance_ind, l.balance);
        field_set(r.payment_type, "PT01");
        field_set(r.status, "A");
        put_row("cm/cmpayt.m", r);
    }
}

// A payment type lies in two tables under one code: the type itself and the extension row with its
// risk days. The letter risk tests need both, since the two risk days of "PT01" decide whether a
// letter one or three days past due still counts.
void pay_type(const char* code, const char* risk_days) {
    cmpaytyp_row t{};
    field_set(t.pay_type, code);
    field_set(t.description, "Bill");
    field_set(t.posting_class, "D");
    put_row("cm/cmpaytyp.m", t);
    cmptypex_row x{};
    field_set(x.base_key, code);
    field_set(x.risk_days, risk_days);
    put_row("cm/cmptypex.m", x);
}

// The threshold and the flag are the two things the letter check weighs. With a threshold of 50 an
// invoice of 300.00 is over it, with 500 it is not; "N" and "Y" then tell letters at posting from
// letters after the item.
void customer(const char* code, double threshold, const char* letter_flag) {
    slcust_row c{};
    field_set(c.customer, code);
    field_set(c.alpha, "ALPHA");
    field_set(c.name, "Letter customer");
    field_set(c.sales_type, "S1");
    c.min_letter_amount = threshold;
    field_set(c.letter_flag, letter_flag);
    put_row("sl/slcust.m", c);
}

// An unposted invoice row of batch SI0081 in base currency: with a rate of 1 the gross and the
// base amount are both the total. It carries no posting lines; a test that posts the row adds its
// nominal slots itself.
slinv_row invoice_row(const char* cust, const char* number, double total) {
    slinv_row r{};
    char key[40];
    // The key is 6 characters of batch, 8 of customer, 10 of invoice number, a slash and a
    // three-digit row, 28 in all, and just those are copied without the terminator. The number
    // therefore starts at offset 14, which posted() relies on. The number is padded on its left,
    // the customer on its right.
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s/%03d", "SI0081", cust, number, 1);
    std::memcpy(r.invoice_key, key, 28);
    field_set(r.order_no, "ORD0000081");
    field_set(r.invoice_date, "15/01/09");
    field_set(r.due_date, "15/02/09");
    field_set(r.source, "s");
    // The split leaves the items after the text untouched, so it needs the zeroed row above: the
    // two items behind the six characters of CLASS1 must read as empty when the flags are joined
    // again.
    cm_flags_split(r.letter_flags, "CLASS1");
    r.exchange_rate = 1;
    r.gross_amount = total;
    r.base_amount = total;
    field_set(r.posted, "N");
    return r;
}

// The common fixture of the letter tests, run on each back end. SetUp lays down a small company:
// the category BE01, the payment type PT01 and the customer C0000001. The static helpers then add
// invoice letters, letters or an invoice's split to it. State kept in memory between tests is
// dropped by forget() at both ends.
class LetterPosting : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip or a fatal failure in the base's SetUp returns only from that function, so it
        // must be asked for here. Without the return the rows below would be written to a company
        // that was not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"cm/cmpaycat.m", "cm/cmpayt.m", "cm/cmpaytyp.m", "cm/cmptypex.m", "cm/cmilett.m",
                              "cm/cmilette.m", "cm/cmletts.m", "cm/cmlettc.m", "cm/cmlette.m", "cm/cmletaud.m",
                              "cm/cmmatrix.m", "sl/slitem.m", "sl/slitemc.m", "sl/slcust.m", "sl/slcustc.m",
                              "sl/slxrefr.m", "sl/slxref.m"})
            empty(t);
        set_key("LOCALDEC", "2");
        set_key("BASECURR", "GBP");
        // Tests that need further projects name DA0417 again in their own call, so that the
        // letters module stays in force beside them.
        installed(company(), {"DA0417"});
        category("BE01", 3);
        pay_type("PT01", "2");
        customer("C0000001", 50, "N");
        // Comes last, so that the test body starts with closed files and nothing remembered from
        // before the keys, projects and rows above were laid down.
        forget();
    }
    // The files are closed and the kept state dropped before the base takes its company down, not
    // after, as they belong to that company.
    void TearDown() override {
        forget();
        BackendCompanyTest::TearDown();
    }
    // Drops what outlives a single test in this process: the services registered with the invoice
    // posting, the letters' and the statuses' kept values, and the open files. A test that
    // registers the letter rule would otherwise hand it on to the next one, perhaps on the other
    // back end.
    static void forget() {
        sl_set_letter_check(nullptr);
        sl_set_letter_post(nullptr);
        sl_set_letter_due_amount(nullptr);
        cm_letters_forget();
        cm_letter_statuses_forget();
        FileCloseAll();
    }

    // The invoice letters of the invoice, in sequence order.
    static std::vector<cmilett_row> invoice_letters() {
        // Nothing is filtered here: whatever cm/cmilett.m holds comes back, of any invoice. A test
        // that makes letters more than once must empty the table between the rounds or its counts
        // will be off.
        std::vector<cmilett_row> out;
        for (const cmilett_row& r : rows_of<cmilett_row>("cm/cmilett.m")) out.push_back(r);
        return out;
    }

    // Makes the letters of C0000001's invoice INV0000001 from the terms.
    static int create(double total, int decimals = 2, const char* source = "s") {
        // The customer is built in memory and not read from sl/slcust.m, so what a test writes
        // there has no effect on this path. The terms are found through the category in the
        // extension columns, the class on the item and the customer's sales type.
        slcust_row cust{};
        field_set(cust.customer, "C0000001");
        field_set(cust.sales_type, "S1");
        slcust_x cx{};
        slinv_row invoice = invoice_row("C0000001", "INV0000001", total);
        field_set(invoice.source, source);
        slinv_x ix{};
        field_set(ix.payment_category, "BE01");
        cm_letter_item item;
        field_set(item.account, "C0000001");
        field_set(item.invoice, "INV0000001");
        field_set(item.order, "ORD0000081");
        field_set(item.date, "15/01/09");
        item.amount = total;
        item.base_amount = total;
        field_set(item.terms_class, "CLASS1");
        field_set(item.short_name, "ALP");
        // The origin stays "s" even when the test passes another source: it is the source field of
        // the invoice row that makes the split turn to the order's own letter terms.
        return cm_invoice_letters_create("R", decimals, cust, cx, item, invoice, ix, "s");
    }

    // Puts an invoice letter of amount (and as much open).
    static void put_invoice_letter(const char* sequence, double amount) {
        // The key is the ledger code, 8 characters of account, 10 of invoice and 3 of sequence, 22
        // bytes in all. They are copied onto the start of the row, which works because the key
        // fields stand first and without gaps. A sequence of two digits gets a blank behind it.
        cmilett_row r{};
        char key[24];
        std::snprintf(key, sizeof key, "%-1.1s%-8.8s%-10.10s%-3.3s", "R", "C0000001", "INV0000001", sequence);
        std::memcpy(&r, key, 22);
        field_set(r.payment_type, "PT01");
        r.amount = amount;
        r.open_amount = amount;
        put_row("cm/cmilett.m", r);
    }

    // Writes a letter of the invoice through the letter update.
    static void put_letter(long number, const char* invoice, double amount, const char* due, char status = 'A') {
        // The letter's number, invoice and amounts go into its main row, while the payment type
        // and category lie in the extension columns. The payment type matters to the callers: the
        // risk days and the status matrix are both found by it. Status 'A' stands for an accepted
        // letter, 'U' for an unaccepted one.
        cmletts_row l{};
        field_set(l.letter_no, cm_letter_number(number));
        field_set(l.account_invoice, cm_letter_invoice_key("C0000001", invoice));
        field_set(l.invoice_date, "15/01/09");
        field_set(l.due_date, due);
        l.amount = amount;
        l.currency_amount = amount;
        cm_letter_set_trans(l, "CP", status);
        cmletts_x x{};
        field_set(x.pay_type, "PT01");
        field_set(x.payment_category, "BE01");
        // The assertion leaves just this helper, which is why it returns void. The calling test
        // goes on with the failure recorded, so look at the first failure when several follow.
        ASSERT_EQ(cm_letter_update(&l, &x, '1'), 1) << errcode;
    }
};

// ---------------------------------------------------------------- invoice letters

TEST_P(LetterPosting, InvoicesSplitIntoTheirInstalments) {
    // One way of splitting: the lines of the terms, the invoice total, and the amounts expected in
    // sequence order. The number of amounts is also the number of letters expected, which may be
    // smaller than the number of lines.
    struct split_case {
        const char* what;
        int instalments;
        std::vector<term_line> lines;
        double total;
        std::vector<double> amounts;
    };
    std::vector<term_line> tenths(10, term_line{10, 0, ""});
    // In the second case 33.33 percent of 100.00 is taken twice, 66.66 together, and the last
    // instalment gets the 33.34 left. In the third, 80.00 is gone and 20.00 remains, so the fixed
    // 50 does not fit and the balance line follows as the second letter. In the credit the fixed
    // 30 takes the sign of the total: -30.00, then -70.00. The ten tenths carry the sequences past
    // "09".
    const split_case cases[] = {
        {"percentages and the balance", 3, {{50, 0, ""}, {30, 0, ""}, {0, 0, "B"}}, 1000.00, {500.00, 300.00, 200.00}},
        {"the last takes the rest", 3, {{33.33, 0, ""}, {33.33, 0, ""}, {33.33, 0, ""}}, 100.00, {33.33, 33.33, 33.34}},
        {"a fixed line above the rest is skipped", 3, {{80, 0, ""}, {0, 50, ""}, {0, 0, "B"}}, 100.00, {80.00, 20.00}},
        {"a credit gives negative amounts", 2, {{0, 30, ""}, {0, 0, "B"}}, -100.00, {-30.00, -70.00}},
        {"ten instalments", 10, tenths, 1000.00, std::vector<double>(10, 100.00)},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Terms and letters of the case before must both go: a shorter set of terms would
        // otherwise keep the longer one's last lines, and old letters would be counted with the
        // new.
        empty("cm/cmpayt.m");
        empty("cm/cmilett.m");
        FileCloseAll();
        category("BE01", c.instalments);
        terms("BE01", c.lines);
        ASSERT_EQ(create(c.total), 0) << errcode;
        const auto letters = invoice_letters();
        ASSERT_EQ(letters.size(), c.amounts.size());
        for (size_t i = 0; i < letters.size(); ++i) {
            char seq[24];
            // Sequences run without a gap even where a line was skipped: in the fixed-amount case
            // the balance comes from the third line but its letter is "02".
            std::snprintf(seq, sizeof seq, "%02zu", i + 1);
            EXPECT_EQ(trimmed(field_text(letters[i].sequence)), seq);
            EXPECT_DOUBLE_EQ(letters[i].amount, c.amounts[i]) << "letter " << seq;
            EXPECT_DOUBLE_EQ(letters[i].open_amount, c.amounts[i]);
            EXPECT_EQ(trimmed(field_text(letters[i].payment_type)), "PT01");
            // Thirty days from 15/01/09: sixteen bring it to the end of January, fourteen more to
            // 14/02/09.
            EXPECT_EQ(trimmed(field_text(letters[i].due_date)), "14/02/09");
            EXPECT_EQ(trimmed(field_text(letters[i].create_letter)), "Y");
        }
    }
    // The ten letters of the last case are still on file, which gives the first call its hit. The
    // other two change one part of the key each, the invoice number and then the ledger code, and
    // must find nothing.
    EXPECT_EQ(cm_invoice_has_letters("C0000001INV0000001", "R"), -1);
    EXPECT_EQ(cm_invoice_has_letters("C0000001INV0000002", "R"), 0);
    EXPECT_EQ(cm_invoice_has_letters("C0000001INV0000001", "P"), 0);
}

TEST_P(LetterPosting, AMissingPaymentTypeWritesNoLetter) {
    // Both lines name PT01, whose row is then taken away. The payment types must be looked up
    // before a letter is written, as the first half of the invoice must not be left behind either.
    terms("BE01", {{50, 0, ""}, {0, 0, "B"}});
    empty("cm/cmpaytyp.m");
    FileCloseAll();
    EXPECT_EQ(create(100.00), -1);
    EXPECT_TRUE(invoice_letters().empty());
}

// An invoice of a sales order ("o") is split by the order's own letter
// terms, not by the category's.
TEST_P(LetterPosting, AnOrdersInvoiceSplitsByTheOrdersLetterTerms) {
    // The category would give 500.00 and 500.00, the order's own terms below give 600.00 and
    // 400.00, so the amounts alone show which terms were used.
    terms("BE01", {{50, 0, ""}, {0, 0, "B"}});
    empty("op/oplttrm.m");
    empty("op/oplttrc.m");
    FileCloseAll();
    // The order terms file has to be open for writing while oplttrm_update runs. It is closed
    // again after the loop, before create() goes to read the same terms by itself.
    ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
    // Sixty percent, then the balance. Unlike the category's terms, these lines keep the balance
    // mark and the payment type in the extension columns.
    for (const auto& [sequence, percentage, balance] : {std::tuple{"001", 60.0, ""}, std::tuple{"002", 0.0, "B"}}) {
        oplttrm_row r{};
        std::memcpy(r.order_number, "ORD0000081", 10);
        field_set(r.sequence, sequence);
        field_set(r.terms, "30");
        r.apportion = percentage;
        oplttrm_x x{};
        field_set(x.balance_ind, balance);
        field_set(x.payment_type, "PT01");
        ASSERT_EQ(oplttrm_update(&r, &x, '1'), 1) << errcode;
    }
    oplttrm_file(CM_CLOSE, 0);
    category("BE01", 2);
    // Source "o" on the invoice leads to the terms of ORD0000081, the order that create() names.
    // Sixty percent of 1000.00 is 600.00, and the balance line takes 400.00.
    ASSERT_EQ(create(1000.00, 2, "o"), 0) << errcode;
    const auto letters = invoice_letters();
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_DOUBLE_EQ(letters[0].amount, 600.00);
    EXPECT_DOUBLE_EQ(letters[1].amount, 400.00);
}

// ---------------------------------------------------------------- payments

TEST_P(LetterPosting, PaymentsSettleTheOpenLettersInOrder) {
    // A payment against two open letters of 100 each, the answer expected, and what stays open on
    // the first and on the second.
    struct pay_case {
        double amount;
        int result;
        double open1, open2;
    };
    // 150 clears the first letter and takes 50 off the second: used up, so -1. 250 clears both and
    // has 50 left, so 0. Exactly 100 is the edge: it is used up by the first letter, answers -1
    // and must not touch the second. 30 leaves 70 open on the first.
    const pay_case cases[] = {
        {150, -1, 0, 50},
        {250, 0, 0, 0},
        {100, -1, 0, 100},
        {30, -1, 70, 100},
    };
    for (const pay_case& c : cases) {
        SCOPED_TRACE(c.amount);
        // The allocation rewrites the open amounts in place, so each case needs two new letters of
        // 100. Otherwise the second case would start from what the first one left.
        empty("cm/cmilett.m");
        FileCloseAll();
        put_invoice_letter("01", 100);
        put_invoice_letter("02", 100);
        EXPECT_EQ(cm_letters_apply_payment("C0000001INV0000001", c.amount, 2, "RJ", 0, ""), c.result);
        const auto letters = invoice_letters();
        ASSERT_EQ(letters.size(), 2u);
        EXPECT_DOUBLE_EQ(letters[0].open_amount, c.open1);
        EXPECT_DOUBLE_EQ(letters[1].open_amount, c.open2);
    }
}

TEST_P(LetterPosting, ALetterHeldByAnotherProcessFailsTheAllocation) {
    put_invoice_letter("01", 100);
    put_invoice_letter("02", 100);
    // In force just for the stretch in which the row is held, and unset afterwards so that the
    // wait of later tests is not changed by it.
    setenv("SLEEP", "1", 1);
    char key[24];
    // Names the second letter, not the first. The payment of 150 must first rewrite letter 01 and
    // then run into the lock on 02, as only then is there something for the abort to undo.
    std::snprintf(key, sizeof key, "%-1.1s%-8.8s%-10.10s%-3.3s", "R", "C0000001", "INV0000001", "02");
    common_test::with_row_locked("cm/cmilett.m", key, [&] {
        // The transaction is opened here, by the caller, so that the test can see the allocation
        // abort a transaction that it did not begin.
        ASSERT_EQ(dbi_beginx(), 0);
        EXPECT_EQ(cm_letters_apply_payment("C0000001INV0000001", 150, 2, "RJ", 0, ""), -2);
        // The caller's transaction is gone: its commit keeps nothing.
        EXPECT_EQ(dbi_commitx(), DBI_ERROR);
    }, company());
    unsetenv("SLEEP");
    // The handles used inside the failed transaction are closed before the rows are read back, so
    // the amounts below are the stored ones.
    FileCloseAll();
    const auto letters = invoice_letters();
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_DOUBLE_EQ(letters[0].open_amount, 100) << "the first letter's allocation was undone";
    EXPECT_DOUBLE_EQ(letters[1].open_amount, 100);
    EXPECT_NE(common_test::slurp(runlog_path()).find("Letter R" "C0000001INV000000102 is in use"),
              std::string::npos)
        << common_test::slurp(runlog_path());
}

// ---------------------------------------------------------------- letters as items

TEST_P(LetterPosting, LettersBecomeLedgerItemsOrNothingIsWritten) {
    // No invoice row, extension or currency is given: the pointers stay null and the currency
    // empty, which is enough for letters in base currency. The amount of 300 is the sum of the two
    // letters laid down below.
    cm_letter_post_args args;
    args.customer = "C0000001";
    args.invoice_number = "INV0000001";
    args.amount = 300;
    args.decimals = 2;
    args.control = "1100-100";
    EXPECT_EQ(cm_letters_post_invoice(args), 3) << "no letters";
    EXPECT_TRUE(rows_of<slitem_row>("sl/slitem.m").empty());

    put_letter(1, "INV0000001", 100, "14/02/09");
    put_letter(2, "INV0000001", 200, "14/03/09", 'U');
    // One item is in the ledger already: nothing of the invoice is posted.
    {
        // The item already on file is that of the second letter, not the first. A posting that
        // looked for duplicates only as it wrote would have put the first letter's item in before
        // it noticed.
        char row[SLITEM_ROW] = {};
        // Eight characters of account, the code and eight of letter number make 18; the size of 19
        // leaves room for the terminator. The number is padded with two blanks, as in the item
        // keys that the posting makes.
        std::snprintf(row, 19, "%-8.8s%2.2s%-8.8s", "C0000001", "CP", "000002");
        row_text_put(row, sl_item::STATUS, 2, "C");
        const int h = dbi_open("sl/slitem.m", 1, 0, 1);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }
    FileCloseAll();
    // The answer 1 is given before anything is written: the one item keeps its status "C", there
    // is no second item, and no audit row either.
    EXPECT_EQ(cm_letters_post_invoice(args), 1);
    ASSERT_EQ(rows_of<slitem_row>("sl/slitem.m").size(), 1u);
    EXPECT_EQ(trimmed(field_text(rows_of<slitem_row>("sl/slitem.m")[0].status)), "C") << "unchanged";
    EXPECT_TRUE(rows_of<cmletaud_row>("cm/cmletaud.m").empty());

    // With the item in the way gone, the same arguments must post both letters. This also shows
    // that the refused call before left nothing that hinders a second try.
    empty("sl/slitem.m");
    FileCloseAll();
    ASSERT_EQ(cm_letters_post_invoice(args), 0) << errcode;
    const auto items = rows_of<slitem_row>("sl/slitem.m");
    ASSERT_EQ(items.size(), 2u);
    // The item key in full: account, "CP" and the letter number padded to eight. The invoice is no
    // longer part of the key, so the item carries its number as the order reference.
    EXPECT_EQ(std::string(items[0].account, 18), "C0000001CP000001  ");
    EXPECT_EQ(row_text_at(&items[0], sl_item::ORDER_REF, 11), "INV0000001");
    EXPECT_EQ(row_text_at(&items[0], sl_item::DUE_DATE, 10), "14/02/09");
    EXPECT_EQ(row_text_at(&items[0], sl_item::STATUS, 2), "O");
    EXPECT_DOUBLE_EQ(items[0].base_amount, 100);
    EXPECT_DOUBLE_EQ(items[0].outstanding, 100);
    EXPECT_DOUBLE_EQ(items[1].outstanding, 200);
    // Without matrix rows an accepted letter posts to the contra account
    // "AC", an unaccepted one to "UC"; without those, the default.
    EXPECT_FALSE(trimmed(field_text(items[0].control_account)).empty());
    const auto audit = rows_of<cmletaud_row>("cm/cmletaud.m");
    ASSERT_EQ(audit.size(), 2u);
    // The two amounts of an audit row are equal and opposite: 100 leaves the default control
    // account and goes to the letter's own account.
    EXPECT_EQ(trimmed(field_text(audit[0].account1)), "1100-100");
    EXPECT_DOUBLE_EQ(audit[0].amount1, -100);
    EXPECT_DOUBLE_EQ(audit[0].amount2, 100);
}

// A letter of an invoice in another currency keeps its own amount and
// takes its base amount at the invoice's rates, which its item keeps too;
// the last letter's base amount is what the invoice has left, so that the
// letters' base amounts add up to the invoice's whatever the rounding.
TEST_P(LetterPosting, ForeignCurrencyLettersAddUpToTheInvoicesBaseAmount) {
    installed(company(), {"DA0417", "DA0659", "DA0766"});
    set_key("BASECURR", "GBP");
    // The letters add up to 300.01 dollars. Divided by the rate of 3 the first two give 33.33
    // each, 66.66 together. The third would round to 33.34 by itself, but the invoice's base
    // amount is 100.01, so it gets the 33.35 that is left.
    put_letter(1, "INV0000001", 100, "14/02/09");
    put_letter(2, "INV0000001", 100, "14/03/09");
    put_letter(3, "INV0000001", 100.01, "14/04/09");
    FileCloseAll();
    // The same posting is run twice, first without and then with the currencies on file. The
    // extension row lives inside the lambda, which is long enough because the arguments pointing
    // to it are used up by the call in the same block.
    const auto post = [] {
        slinv_x ix{};
        ix.exrate1 = 3;
        field_set(ix.exop1, "/");
        cm_letter_post_args args;
        args.customer = "C0000001";
        args.invoice_number = "INV0000001";
        args.invoice_ext = &ix;
        args.currency = "USD";
        args.amount = 100.01;
        args.control = "1100-100";
        return cm_letters_post_invoice(args);
    };
    // Without the currencies on file the rates cannot be set up.
    auto r = letter_test::in_company(company(), [&] {
        EXPECT_EQ(post(), 2);
        EXPECT_TRUE(rows_of<slitem_row>("sl/slitem.m").empty());
    }, "", false);
    EXPECT_EQ(r.status, 0);

    // Ten-character keys with the currency in the middle: five blanks, the code, two blanks. The
    // blanks count, as the bytes are copied straight onto the start of the row.
    for (const char* key10 : {"     GBP  ", "     USD  "}) {
        cencur_row row{};
        std::memcpy(&row, key10, 10);
        field_set(row.operator_, "*");
        row.decimals = 2;
        put_row("ce/cencur.m", row);
    }
    {
        // The pair's definition: sterling from dollars.
        cencur_row row{};
        // The pair's key fills all ten characters, both currencies included. The extension row
        // below repeats it, so that the two rows are found together.
        std::memcpy(&row, "GBP09USDYR", 10);
        field_set(row.operator_, "/");
        put_row("ce/cencur.m", row);
        cencure_row ext{};
        field_set(ext.cencur_key, "GBP09USDYR");
        field_set(ext.currency_pair_key, "GBPUSD");
        ext.significant_digits = 4;
        field_set(ext.fixed_indicator, "N");
        field_set(ext.sub_denomination, "N");
        field_set(ext.obsolete_indicator, "N");
        put_row("ce/cencure.m", ext);
    }
    r = letter_test::in_company(company(), [&] {
        ASSERT_EQ(post(), 0) << errcode;
        const auto items = rows_of<slitem_row>("sl/slitem.m");
        ASSERT_EQ(items.size(), 3u);
        const double base[] = {33.33, 33.33, 33.35};
        const double own[] = {100, 100, 100.01};
        for (size_t i = 0; i < 3; ++i) {
            // Compared with a small tolerance, as the last base amount comes from subtraction:
            // 100.01 less 66.66 in binary fractions need not be the very double written as 33.35.
            EXPECT_NEAR(items[i].base_amount, base[i], 1e-9) << i;
            EXPECT_NEAR(items[i].outstanding, base[i], 1e-9) << i;
            EXPECT_NEAR(items[i].currency_amount, own[i], 1e-9) << i;
            EXPECT_EQ(trimmed(field_text(items[i].currency)), "USD");
        }
        // The first letter was converted at the rate and the last one took the remainder. Both are
        // read to show that the last item keeps the invoice's rate and operator as well, though
        // its amount was not worked out from them.
        for (const char* letter : {"000001", "000003"}) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-8.8s%2.2s%-8.8s", "C0000001", "CP", letter);
            slitem_row item{};
            slitem_x x{};
            // The columns wanted are marked before the read that brings back the item together
            // with its extension columns.
            FXMarkColumns(76, -1);
            ASSERT_TRUE(FileReadx(76, 1, -1, 'D', 1, key, 0, &item, &x, 0, sizeof item, sizeof x)) << letter;
            EXPECT_DOUBLE_EQ(x.exrate1, 3) << letter;
            EXPECT_EQ(trimmed(field_text(x.exop1)), "/") << letter;
        }
    }, "", false);
    EXPECT_EQ(r.status, 0);
    // The currency rows and the base currency key are not among what the fixture's SetUp empties,
    // so they are taken back here.
    set_key("BASECURR", nullptr);
    common_test::clear_table("ce/cencur.m");
    common_test::clear_table("ce/cencure.m");
}

// With numbered cross references (DA0167) each letter's item is tied to
// its invoice both ways, numbered on from what each key holds.
TEST_P(LetterPosting, LetterItemsAreCrossReferencedToTheirInvoice) {
    // DA0167 is what sends the references to sl/slxrefr.m with a number in their key. The test
    // after this one posts without it and finds them in sl/slxref.m.
    installed(company(), {"DA0417", "DA0167"});
    put_letter(1, "INV0000001", 100, "14/02/09");
    put_letter(2, "INV0000001", 200, "14/03/09");
    FileCloseAll();
    cm_letter_post_args args;
    args.customer = "C0000001";
    args.invoice_number = "INV0000001";
    args.amount = 300;
    args.control = "1100-100";
    ASSERT_EQ(cm_letters_post_invoice(args), 0) << errcode;
    std::vector<std::string> rows;
    // The key shown is 23 characters: 18 of the item it belongs to and 5 of the running number.
    // Casting the amount to int keeps the text short and loses nothing, since the letters have
    // whole amounts.
    for (const slxrefr_row& r : rows_of<slxrefr_row>("sl/slxrefr.m"))
        rows.push_back(std::string(r.xref_key, 23) + ">" + trimmed(field_text(r.item_reference)) + " " +
                       trimmed(field_text(r.xref_date)) + " " + std::to_string(static_cast<int>(r.amount)));
    // Numbering starts anew for each item key. Both letters hold their first reference, 00001,
    // while the invoice, tied to two letters, holds 00001 and 00002. From the letter's side the
    // date is the letter's due date, from the invoice's side it is today's.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "C0000001CP000001  00001>INV0000001 14/02/09 100",
                        "C0000001CP000002  00001>INV0000001 14/03/09 200",
                        "C0000001INV000000100001>CP000001 " + std::string(sysdate) + " 100",
                        "C0000001INV000000100002>CP000002 " + std::string(sysdate) + " 200",
                    }));
}

// Without numbering the same two ties go to the transactions' cross
// references.
TEST_P(LetterPosting, WithoutNumberingLetterItemsAreCrossReferencedAsTransactions) {
    // Runs with the projects of SetUp, so without DA0167. One letter is enough here, because there
    // is no numbering to follow: it must give two rows, one from each side.
    put_letter(1, "INV0000001", 100, "14/02/09");
    FileCloseAll();
    cm_letter_post_args args;
    args.customer = "C0000001";
    args.invoice_number = "INV0000001";
    args.amount = 100;
    args.control = "1100-100";
    ASSERT_EQ(cm_letters_post_invoice(args), 0) << errcode;
    std::vector<std::string> rows;
    for (const slxref_row& r : rows_of<slxref_row>("sl/slxref.m"))
        rows.push_back(std::string(r.account, 8) + trimmed(field_text(r.reference)) + ">" +
                       trimmed(field_text(r.item_reference)) + " " + trimmed(field_text(r.xref_date)) + " " +
                       std::to_string(static_cast<int>(r.amount)));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "C0000001CP000001>INV0000001 14/02/09 100",
                        "C0000001INV0000001>CP000001 " + std::string(sysdate) + " 100",
                    }));
    // The references go to one table or the other, not to both.
    EXPECT_TRUE(rows_of<slxrefr_row>("sl/slxrefr.m").empty());
}

// ---------------------------------------------------------------- credit check

TEST_P(LetterPosting, ALetterCountsAsRiskUntilItsRiskDaysHavePassed) {
    // A letter item by its distance from the due date, its full and its open amount, the mode of
    // the credit check, and the amount that should count as risk.
    struct risk_case {
        long days_past;
        double amount, open;
        char mode;
        double counted;
    };
    // The payment type allows two risk days, so one day past due is inside them and three days are
    // outside. The fourth case has -100 with -80 still open: what was paid of it counts, -80 less
    // -100, which is 20. Once its risk days are over, the same item counts with its open -80.
    const risk_case cases[] = {
        {1, 100, 80, 'a', 80},  // within the two risk days: what is open
        {3, 100, 80, 'a', 0},   // past them: a paid-up risk
        {1, 100, 80, 'c', 0},   // a debit item asked for credit items
        {1, -100, -80, 'a', 20},
        {3, -100, -80, 'a', -80},
        {1, 100, 80, 'n', 0},
    };
    for (const risk_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.days_past << " days past, amount " << c.amount << " mode " << c.mode);
        empty("cm/cmletts.m");
        empty("cm/cmlettc.m");
        FileCloseAll();
        // Due dates are reckoned back from today, because the check itself goes by today's date;
        // fixed dates would move out of their risk days as time passes.
        const std::string due = datconv(today() - c.days_past);
        put_letter(7, "INV0000007", c.amount, due.c_str());
        // The item is not written to the ledger: the function is given the row in memory. The
        // letter it belongs to must be on file, though, as the number 000007 in the item key leads
        // to letter 7 and through it to the payment type and its risk days.
        char row[SLITEM_ROW] = {};
        std::snprintf(row, 19, "%-8.8s%2.2s%-8.8s", "C0000001", "CP", "000007");
        row_text_put(row, sl_item::DUE_DATE, 10, due);
        row_double_put(row, sl_item::AMOUNT, c.amount);
        row_double_put(row, sl_item::OUTSTANDING, c.open);
        EXPECT_DOUBLE_EQ(cm_letter_due_amount(reinterpret_cast<const slitem_row*>(row), c.mode), c.counted);
    }
}

// ---------------------------------------------------------------- flags

TEST_P(LetterPosting, TermsClassTravelsAsEightFlags) {
    char items[16];
    // Cleared first because the split stops at the end of the text. Six characters fill twelve
    // bytes, and the join would run on into the last two items if they held anything.
    std::memset(items, 0, sizeof items);
    cm_flags_split(items, "CLASS1");
    // The terminator before the 1 is written with three octal digits. An octal escape takes at
    // most three, so the 1 after them stays a character of its own; written shorter, the two would
    // merge into one byte.
    EXPECT_EQ(std::string(items, 12), std::string("C\0L\0A\0S\0S\0001\0", 12));
    char joined[9];
    cm_flags_join(joined, items);
    EXPECT_STREQ(joined, "CLASS1");
    // Ten characters into eight items: the last two are dropped. No empty item is left to stop the
    // join, so this is also the case that fills all nine bytes of joined, terminator included.
    cm_flags_split(items, "ABCDEFGHIJ");
    cm_flags_join(joined, items);
    EXPECT_STREQ(joined, "ABCDEFGH") << "eight at most";
}

// The credit check of a customer with letter items, through the
// registered letter rule: a letter counts while its risk days last.
TEST_P(LetterPosting, TheCreditCheckCountsALetterWhileItsRiskDaysLast) {
    installed(company(), {"DA0417", "DA0799"});
    set_key("SLCREDCCY", "UNCONVERTED");
    set_key("SLCREDDAYS", "30");
    // A null takes a key away. These are cleared so that a value set elsewhere does not change
    // what the credit check adds up.
    for (const char* k : {"OPSTATORD", "SLCREDCRN", "OPOUTORD", "SLCRCHECK"}) set_key(k, nullptr);
    // Registered in the test's own process and not in a run of its own, so the rule stays until
    // forget() takes it back in TearDown.
    letter_posting_register();
    struct credit_case {
        long days_past;
        int result;
    };
    // The limit is 1000. One day past due the letter counts: 200 and the invoice of 900 with the
    // 50 asked for make 1150, over the limit. Three days past due the letter drops out and 950 is
    // within it.
    for (const credit_case& c : {credit_case{1, SL_CREDIT_OVER_LIMIT}, credit_case{3, SL_CREDIT_OK}}) {
        SCOPED_TRACE(c.days_past);
        // The customer table is emptied too, since the customer of SetUp has no credit limit; the
        // one written below has.
        for (const char* t : {"sl/slitem.m", "cm/cmletts.m", "cm/cmlettc.m", "sl/slcust.m"}) empty(t);
        FileCloseAll();
        slcust_row cust{};
        field_set(cust.customer, "C0000001");
        cust.credit_limit = 1000;
        put_row("sl/slcust.m", cust);
        const std::string due = datconv(today() - c.days_past);
        const std::string current = datconv(today());
        put_letter(9, "INV0000009", 200, due.c_str());
        // The letter's item is keyed by "CP" and the number of the letter just written, which is
        // how the registered rule can find it. The other item is a plain invoice of today that
        // counts in both cases.
        for (const auto& [reference, type, amount, date] :
             {std::tuple{"CP000009", "COP", 200.0, due}, std::tuple{"INV0000010", "INV", 900.0, current}}) {
            char row[SLITEM_ROW] = {};
            std::snprintf(row, 19, "%-8.8s%-10.10s", "C0000001", reference);
            row_text_put(row, sl_item::TYPE, 4, type);
            row_text_put(row, sl_item::STATUS, 2, "O");
            row_text_put(row, sl_item::DATE, 10, date);
            row_text_put(row, sl_item::DUE_DATE, 10, date);
            row_double_put(row, sl_item::AMOUNT, amount);
            row_double_put(row, sl_item::CURRENCY_AMOUNT, amount);
            row_double_put(row, sl_item::OUTSTANDING, amount);
            row_double_put(row, sl_item::OUTSTANDING_CUR, amount);
            const int h = dbi_open("sl/slitem.m", 1, 0, 1);
            ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
            dbi_close(h, 0);
        }
        FileCloseAll();
        EXPECT_EQ(sl_credit_check("C0000001", "", 50, nullptr, 0), c.result);
    }
}

// ---------------------------------------------------------------- credit notes

TEST_P(LetterPosting, CreditNoteTermsMustBeOnFile) {
    // Puts terms on file for BE01, CLASS1 and S1. The last two cases each miss them by one part,
    // the category or the class, and must fail on a different check.
    terms("BE01", {{50, 0, ""}, {0, 0, "B"}});
    FileCloseAll();
    struct note_case {
        const char* what;
        const char *type, *method, *terms_class, *sales_type;
        int result;
        const char* popup;  // the pop-up shown, "" for none
    };
    // With all terms blank there is nothing to check, and an invoice passes even with a category
    // that is not on file, as the rule is for credit notes. Both answer -1, just like the note
    // whose terms exist.
    const note_case cases[] = {
        {"no terms", "CN", "", "", "", -1, ""},
        {"an invoice", "IN", "ZZZZ", "CLASS1", "S1", -1, ""},
        {"terms on file", "CN", "BE01", "CLASS1", "S1", -1, ""},
        {"no such category", "CN", "ZZZZ", "CLASS1", "S1", 0, "Payment method is not on file"},
        {"no such terms", "CN", "BE01", "NOCLASS", "S1", 0, "No payment terms on file"},
    };
    for (const note_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pop-up waits for the clerk, so a case that expects one gets an ENTER to answer it; the
        // others get no keys.
        const std::string script = *c.popup ? "ENTER\n" : "";
        const int status = in_company_run(company(), [&] {
            // A wrong answer gives 2, which keeps it apart from the 1 that in_company_run uses for
            // a failed expectation.
            return cm_credit_note_terms_check(c.type, c.method, c.terms_class, c.sales_type) == c.result ? 0 : 2;
        }, script);
        EXPECT_EQ(status, 0);
    }
}

// Tests with parameters run only once they are instantiated for their fixture. This covers the
// tests of LetterPosting on the back ends; the fixture derived from it below needs a call of its
// own.
BACKEND_TESTS(LetterPosting);

// ---------------------------------------------------------------- the invoice posting

// The invoice posting of a company with the letters module: an invoice
// over the customer's letter threshold whose order names a letter
// category.
class LetterInvoicePosting : public LetterPosting {
protected:
    // Adds to the letter fixture what a real invoice posting needs: nominal accounts, currencies,
    // the contra account, period and sequence keys, and an order that names the letter category.
    // It starts from the rows of the base SetUp and changes some, such as the instalment count.
    void SetUp() override {
        LetterPosting::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m", "nl/nltrane.m",
                              "nl/nljrn.m", "ce/cencur.m", "sl/slinv.m", "sl/slinvc.m", "ce/cecont.m",
                              "ce/cevatreg.m", "op/ophead.m", "op/opheadc.m"})
            empty(t);
        // A null value means that the key is to be absent, not empty. They are spelled out so that
        // nothing left by another test decides how the posting behaves.
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4-3"},   {"NLCCSTR", nullptr},   {"NLACSTR", nullptr},
            {"NLPERIOD", "05"},     {"NLYEAR", "26"},       {"NLBASECURR", "GBP"},
            {"NLCURRTYPE", "01"},   {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"},
            {"NLSEQUENCE", "0000000100"}, {"NLSEQGROUP", "0000000500"}, {"NLPDETBAL", "YES"},
            {"NLYDETBAL", "YES"},   {"NLADETBAL", "YES"},   {"NLADJPRINT", "YES"},
            {"NLADJOPEN", "YES"},   {"NLMULTI", nullptr},   {"NLREPTBAL", nullptr},
            {"NLPOSTZERO", nullptr}, {"NLAUTO", nullptr},   {"CONNLDISCR", nullptr},
            {"NLLASTJRN", "000000012 "}, {"NL_INSTAL", "YES"}, {"SLNLPOST", "YES"},
            {"SLPERIOD", "5"},      {"SLYEAR", "2026"},     {"SLCURRTYPE", "01"},
            {"SLCONTPOST", "DETAIL"}, {"SLINVPOST", "NO"},  {"SLMULTCOMP", "NO"},
            {"SLNLCONTRL", "1100-100"}, {"NLGROUPNO", "0000000100"}, {"JC_INSTAL", "NO"},
            {"PR_INSTAL", "NO"},    {"SLCREDDAYS", "99999"}, {"SLLASTVPI", "000000"},
            {"SLLASTVPC", "000000"}, {"SLCRCHECK", "DUE"},  {"SLCLOSZERO", nullptr},
            {"CM_INSTAL", "YES"},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        // Each account is there twice, as the bare code and with its cost part, to fit the code
        // structure "4-3" above. The accounts that the tests expect letters, sales, VAT and
        // rounding to reach are all in this list.
        for (const char* c : {"4000", "4000-100", "2200", "2200-100", "1100", "1100-100", "1200", "1200-100", "1300",
                              "1300-100", "9999", "9999-999"}) {
            nlmast_row m{};
            field_set(m.nominal_code, c);
            field_set(m.description, "Code");
            m.direct_posting = 'Y';
            m.status = ' ';
            put_row("nl/nlmast.m", m);
        }
        cencur_row gbp{};
        // The key of a currency row is ten characters and a terminator. All eleven bytes are
        // blanked first, then the code is set in, and the terminator put back last since the
        // blanking has overwritten it.
        std::memset(&gbp, ' ', 11);
        std::memcpy(gbp.currency_b, "GBP", 3);
        gbp.terminator = '\0';
        field_set(gbp.description, "GBP");
        field_set(gbp.operator_, "*");
        gbp.decimals = 2;
        put_row("ce/cencur.m", gbp);
        // The row of the currency type has the type filled in and the currencies blank, the
        // reverse of the row before it. Its "01" is the type that NLCURRTYPE and SLCURRTYPE name.
        cencur_row daily{};
        std::memset(&daily, ' ', 11);
        std::memcpy(daily.currency_type, "01", 2);
        daily.terminator = '\0';
        field_set(daily.type_description, "Daily");
        put_row("ce/cencur.m", daily);
        cecont_row contra{};
        std::snprintf(contra.contra_key, sizeof contra.contra_key, "%-10.10s", "R");
        field_set(contra.control_account, "1100-100");
        put_row("ce/cecont.m", contra);
        terms("BE01", {{50, 0, ""}, {0, 0, "B"}});
        // The terms have two lines, so the count of 3 from the base fixture is replaced by 2.
        category("BE01", 2);
        // The order names the letter category.
        ophead_row head{};
        ophead_x hx{};
        field_set(head.order_number, "ORD0000081");
        field_set(hx.payment_category, "BE01");
        ASSERT_TRUE(ophead_write(-1, head, hx)) << errcode;
        FileCloseAll();
    }

    // The invoice of 300.00 with its category in the extension columns.
    static void put_invoice(const char* number, const char* category = "BE01") {
        // One goods line that carries the whole 300.00, so that the slots add up to the invoice's
        // total. An empty category leaves the terms to be found through the order.
        slinv_row r = invoice_row("C0000001", number, 300.00);
        std::snprintf(r.nominal_code, 18, "%s", "4000-100");
        r.dist_type[0] = 'G';
        std::snprintf(r.vat_code, 4, "%s", "S");
        slinv_slot_put_amount(r, 0, 300.00);
        slinv_slot_put_base(r, 0, 300.00);
        slinv_x x{};
        field_set(x.payment_category, category);
        FXMarkColumns(156, -1);
        ASSERT_TRUE(FileWritex(156, 2, -1, &r, &x, 0, sizeof r, sizeof x)) << errcode;
        FileCloseAll();
    }

    // Posts the batch as a bundle would, as a run started afresh.
    int post() {
        // The count is moved up by 100 on its way out and back down here, to keep it apart from
        // the 1 of a failed run. One invoice posted travels as 101 and gives 1; a negative count
        // travels as 99 and gives -1; a failed expectation gives 1 less 100, which is -99.
        return in_company_run(company(), [] {
                   letter_posting_register();
                   const int n = sl_invoice_post_entry("SI0081", "", 0, "op", 0);
                   return n < 0 ? 99 : 100 + n;
               }) - 100;
    }

    static std::string posted(const char* number) {
        // The number is cut from the key at offset 14, behind 6 characters of batch and 8 of
        // customer. The answer is the flag of the first row with that number, or "?" when there is
        // none.
        for (const slinv_row& r : rows_of<slinv_row>("sl/slinv.m"))
            if (std::string(r.invoice_key + 14, 10) == number) return std::string(field_text(r.posted));
        return "?";
    }

    // The invoice's own payment method and its letters' category, as a run
    // started now reads them ("?" when the invoice cannot be read).
    std::pair<std::string, std::string> categories(const char* number) {
        std::pair<std::string, std::string> out{"?", "?"};
        // Read in a run of its own so that the columns are settled by the projects in force now.
        // The pair is filled through the captured reference; the returned 0 has no meaning here.
        in_company_run(company(), [&] {
            char key[RECORD_KEY_MAX + 1] = {};
            // The row is built just for its key; the total of 0 plays no part in it.
            std::memcpy(key, invoice_row("C0000001", number, 0).invoice_key, 28);
            slinv_row r{};
            slinv_x x{};
            FXMarkColumns(156, -1);
            if (FileReadx(156, 1, -1, 'D', 1, key, 0, &r, &x, 0, sizeof r, sizeof x))
                out = {trimmed(field_text(r.payment_category)), trimmed(field_text(x.payment_category))};
            FileCloseAll();
            return 0;
        });
        return out;
    }
};

TEST_P(LetterInvoicePosting, AnInvoiceOverTheThresholdPostsAsLetters) {
    // Letters at posting: the customer's letter flag is "N"; the letters
    // are the invoice's open items, the invoice's own item is closed.
    put_letter(1, "0000000811", 100, "14/02/09");
    // With the letter before it this makes 300, the invoice's total. One is accepted and one is
    // not, so that each takes a different row of the matrix below.
    put_letter(2, "0000000811", 200, "14/03/09", 'U');
    // Accepted letters post to 1200-100, unaccepted ones to 1300-100.
    for (const auto& [status, account] : {std::pair{"A", "1200-100"}, std::pair{"U", "1300-100"}}) {
        cmmatrix_row m{};
        std::memcpy(m.pay_type, "PT01", 4);
        field_set(m.status, status);
        field_set(m.control_action, account);
        put_row("cm/cmmatrix.m", m);
    }
    FileCloseAll();
    put_invoice("0000000811");
    // The one invoice of the batch is posted. The later parts of this test expect 1 again, because
    // the invoices posted before them stay on file marked "Y" and are not taken a second time.
    ASSERT_EQ(post(), 1) << common_test::slurp(runlog_path());
    EXPECT_EQ(posted("0000000811"), "Y");
    std::vector<std::string> keys;
    double open = 0;
    for (const slitem_row& i : rows_of<slitem_row>("sl/slitem.m")) {
        keys.emplace_back(i.account, 18);
        open += i.outstanding;
    }
    // The invoice's item is there beside the letters' items but with nothing open, or the sum of
    // the open amounts would be 600. Digits sort before letters, hence its place at the front.
    EXPECT_EQ(keys, (std::vector<std::string>{"C00000010000000811", "C0000001CP000001  ", "C0000001CP000002  "}));
    EXPECT_DOUBLE_EQ(open, 300.00) << "only the letters are open";
    EXPECT_EQ(rows_of<cmletaud_row>("cm/cmletaud.m").size(), 2u);
    // Each letter moves its amount off the control account, told apart by
    // its status.
    std::string narratives;
    // All narratives are strung together, since the test asks only whether each text turns up and
    // not in which row.
    for (const nltran_row& t : rows_of<nltran_row>("nl/nltran.m")) narratives += trimmed(field_text(t.narrative)) + "|";
    EXPECT_NE(narratives.find("Accepted letters"), std::string::npos) << narratives;
    EXPECT_NE(narratives.find("Unaccepted letters"), std::string::npos) << narratives;
    std::string controls;
    for (const slitem_row& i : rows_of<slitem_row>("sl/slitem.m")) controls += trimmed(field_text(i.control_account)) + "|";
    // The letters' control accounts must follow one another in this order: first the accepted
    // letter, then the unaccepted one.
    EXPECT_NE(controls.find("1200-100|1300-100"), std::string::npos) << controls;
    empty("cm/cmmatrix.m");

    // Letters after the item: the customer's flag is "Y"; the invoice is
    // an open item and its instalments are made from the terms of its
    // order's category (it names none of its own).
    customer("C0000001", 50, "Y");
    // The items of the first part are removed so that the next one can be counted by itself.
    empty("sl/slitem.m");
    FileCloseAll();
    put_invoice("0000000812", "");
    ASSERT_EQ(post(), 1) << common_test::slurp(runlog_path());
    const auto items = rows_of<slitem_row>("sl/slitem.m");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(trimmed(field_text(items[0].status)), "O");
    EXPECT_DOUBLE_EQ(items[0].outstanding, 300.00);
    const auto letters = invoice_letters();
    // Half of 300.00 by the first line of the terms, the other half as the balance.
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_DOUBLE_EQ(letters[0].amount, 150.00);
    EXPECT_DOUBLE_EQ(letters[1].amount, 150.00);

    // Below the threshold: a plain item, no letters.
    customer("C0000001", 500, "N");
    empty("sl/slitem.m");
    empty("cm/cmilett.m");
    FileCloseAll();
    put_invoice("0000000813");
    ASSERT_EQ(post(), 1) << common_test::slurp(runlog_path());
    ASSERT_EQ(rows_of<slitem_row>("sl/slitem.m").size(), 1u);
    EXPECT_TRUE(invoice_letters().empty());
}

// Where the letter check finds the invoice's terms: a charge row of the
// invoice comes before its order and makes the invoice's own category
// count as the order's would; without one, the own category with the
// customer's flag "N" makes letters only in the sales ledger's own
// posting, never outside a run of it.
TEST_P(LetterInvoicePosting, ChargeRowsComeBeforeTheOrder) {
    // One setting of the letter check: the projects in force, where the charge row lies if there
    // is one, the order number, the customer's flag, and the answer expected.
    struct check_case {
        std::initializer_list<const char*> projects;
        const char* pr_instal;
        const char* charge_table;  // where the invoice has a charge row ("" none)
        const char* order;
        const char* letter_flag;
        int result;
        bool told;  // the run log names the invoice
    };
    // The first and fourth cases differ in DA0477 alone: without it the charge row is not looked
    // at, and the answer falls from 1 to 0. The first and second differ in the flag, 1 for "N" and
    // 2 for "Y". An order number beginning with CN gives 2 in spite of the flag "N". The last two
    // have no charge row, and there the flag decides between 0 and 2.
    const check_case cases[] = {
        {{"DA0417", "DA0477"}, "NO", "sl/slinvag.m", "ORD0000099", "N", 1, false},
        {{"DA0417", "DA0477"}, "NO", "sl/slinvag.m", "ORD0000099", "Y", 2, false},
        {{"DA0417", "DA0477"}, "NO", "sl/slinvag.m", "CN00000099", "N", 2, false},
        {{"DA0417"}, "NO", "sl/slinvag.m", "ORD0000099", "N", 0, false},
        {{"DA0417", "DA0554"}, "YES", "sl/slinvsag.m", "ORD0000099", "N", 1, false},
        {{"DA0417", "DA0554"}, "YES", "", "ORD0000099", "N", 0, false},
        {{"DA0417", "DA0477"}, "NO", "", "ORD0000099", "Y", 2, false},
    };
    int n = 0;
    for (const check_case& c : cases) {
        SCOPED_TRACE(std::string(c.charge_table) + " " + c.order + " " + c.letter_flag + " case " + std::to_string(n));
        empty("sl/slinv.m");
        empty("sl/slinvc.m");
        empty("sl/slinvag.m");
        empty("sl/slinvsag.m");
        // The run log is cut to nothing for each case, so a message found below belongs to this
        // case.
        std::ofstream(runlog_path(), std::ios::trunc).close();
        installed(company(), c.projects);
        // Which projects are in use is remembered once asked for, so it must be forgotten after
        // each change or the case would run under the projects of the one before.
        using_forget_kept();
        set_key("PR_INSTAL", c.pr_instal);
        customer("C0000001", 50, c.letter_flag);
        char number[11];
        // Numbers run from 841 up, a different one for each case. Together with the emptied tables
        // this keeps a case from meeting a row of an earlier one.
        std::snprintf(number, sizeof number, "%010d", 840 + ++n);
        slinv_row r = invoice_row("C0000001", number, 300.00);
        // ORD0000099 is not on file, as the fixture writes just ORD0000081. The order can
        // therefore not supply a category, and the charge row or the invoice's own category has
        // to.
        field_set(r.order_no, c.order);
        slinv_x x{};
        field_set(x.payment_category, "BE01");
        FXMarkColumns(156, -1);
        ASSERT_TRUE(FileWritex(156, 2, -1, &r, &x, 0, sizeof r, sizeof x)) << errcode;
        if (*c.charge_table) {
            slinvag_row charge{};
            // The charge is tied to the invoice by the full 28 characters of its key. The same row
            // layout serves both charge tables.
            std::memcpy(charge.base_key, r.invoice_key, 28);
            field_set(charge.chargekey, "CHARGE");
            put_row(c.charge_table, charge);
        }
        FileCloseAll();
        EXPECT_EQ(sl_invoice_letter_check(r, "C0000001", nullptr), c.result);
        const std::string log = common_test::slurp(runlog_path());
        EXPECT_EQ(log.find("The letters of invoice " + std::string(number) + " are not generated") != std::string::npos,
                  c.told)
            << log;
        FileCloseAll();
    }
    // Puts back the key, the projects and the remembered answers, as this test has changed all
    // three in the process that runs the following tests.
    set_key("PR_INSTAL", "NO");
    installed(company(), {"DA0417"});
    using_forget_kept();
}

// An invoice with a charge row has its letter terms under its own
// number, not under its order's: its letters are cut by those terms.
// The sales ledger's own posting splits an invoice of its own category
// into letters as it posts it (customer flag "N") and prints them at the
// end of the run, one job per print group.
TEST_P(LetterInvoicePosting, TheSalesLedgersPostingGeneratesAndPrintsTheLetters) {
    // The last letter number used. The two letters of this run must continue from it as 000201 and
    // 000202.
    set_key("CMLASTLETT", "000200    ");
    set_key("SLBANK", "B9");
    const char* bands[] = {"0 to 100",          "101 to 500",         "501 to 1.000",       "1.001 to 2.000",
                           "2.001 to 5.000",    "5.001 to 10.000",    "10.001 to 20.000",   "20.001 to 50.000",
                           "50.001 to 100.000", "100.001 to 200.000", "200.001 to 500.000", "500.001 to 900.000"};
    // The keys are CMBREAK01 to CMBREAK12, one for each amount band in the list.
    for (int k = 0; k < 12; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "CMBREAK%02d", k + 1);
        set_key(name, bands[k]);
    }
    for (const char* t : {"cm/cmletts.m", "cm/cmlettc.m", "cm/cmlette.m", "sl/slitem.m", "cm/cmilett.m"}) empty(t);
    customer("C0000001", 50, "N");
    {
        // The customer's terms class picks the category's terms.
        slcust_row c{};
        // Written instead of the customer above because customer() sets no terms class. With no
        // order on the invoice, it is this class that finds the terms of the category.
        field_set(c.customer, "C0000001");
        field_set(c.alpha, "ALPHA");
        field_set(c.name, "Letter customer");
        field_set(c.sales_type, "S1");
        field_set(c.terms_class, "CLASS1");
        c.min_letter_amount = 50;
        field_set(c.letter_flag, "N");
        empty("sl/slcust.m");
        put_row("sl/slcust.m", c);
    }
    empty("op/oplttrm.m");
    empty("op/oplttrc.m");
    installed(company(), {"DA0417", "DA0370"});
    empty("ce/cecpvat.m");
    // Goods of 250.00 and VAT of 50.00 under code S: the letters share the
    // invoice's VAT.
    slinv_row r = invoice_row("C0000001", "0000000871", 300.00);
    // Without an order the category must come from the invoice itself, which with the flag "N"
    // gives letters only in the sales ledger's own posting.
    field_set(r.order_no, "");
    // Line two of the invoice lies right behind line one in each array: 18 bytes on for the
    // nominal code, 2 for the type and 4 for the VAT code. The goods of 250.00 and the VAT of
    // 50.00 make up the total of 300.00.
    std::snprintf(r.nominal_code, 18, "%s", "4000-100");
    std::snprintf(r.nominal_code + 18, 18, "%s", "2200-100");
    r.dist_type[0] = 'G';
    r.dist_type[2] = 'V';
    std::snprintf(r.vat_code, 4, "%s", "S");
    std::snprintf(r.vat_code + 4, 4, "%s", "S");
    slinv_slot_put_amount(r, 0, 250.00);
    slinv_slot_put_base(r, 0, 250.00);
    slinv_slot_put_amount(r, 1, 50.00);
    slinv_slot_put_base(r, 1, 50.00);
    slinv_x x{};
    field_set(x.payment_category, "BE01");
    FXMarkColumns(156, -1);
    ASSERT_TRUE(FileWritex(156, 2, -1, &r, &x, 0, sizeof r, sizeof x)) << errcode;
    FileCloseAll();
    const std::filesystem::path spool = temp_company()->root() / company() / "spool";
    // The spool is removed first, so that the text found in it afterwards was printed by this run.
    std::filesystem::remove_all(spool);
    // Calls in_process directly, since the transcript is wanted for the failure messages. The
    // posting is started with "sl" where post() uses "op", which is what lets the letters be made
    // and printed within the run. The keys answer the screens that come up on the way.
    const common_test::child_result run = common_test::in_process(
        [] {
            // The VAT registers were installed after this process asked.
            using_forget_kept();
            letter_posting_register();
            sl_invoice_post_entry("SI0081", "", 0, "sl", 0);
        },
        "F9\nENTER\nENTER\nENTER\n", company());
    EXPECT_EQ(posted("0000000871"), "Y") << run.transcript << common_test::slurp(runlog_path());
    const auto letters = rows_of<cmletts_row>("cm/cmletts.m");
    // Split by the category's terms: half and the balance.
    ASSERT_EQ(letters.size(), 2u) << run.transcript;
    EXPECT_EQ(trimmed(field_text(letters[0].letter_no)), "000201");
    EXPECT_DOUBLE_EQ(letters[0].amount, 150.00);
    EXPECT_DOUBLE_EQ(letters[1].amount, 150.00);
    // Each letter takes its half of the invoice's VAT (VAT registers).
    std::vector<std::string> keys;
    std::vector<double> shares;
    for (const cecpvat_row& v : rows_of<cecpvat_row>("ce/cecpvat.m")) {
        // Each key is the letter's item reference at 10 characters, the VAT code at 3 and the
        // ledger at 2, blanks included, which explains the gaps in the expected text.
        keys.push_back(std::string(v.reference, 10) + std::string(v.vat_code, 3) + std::string(v.ledger, 2));
        shares.push_back(v.initial1);
        EXPECT_EQ(trimmed(field_text(v.source_reference)), "0000000871");
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"CP000201  S  SL", "CP000202  S  SL"}));
    // Each letter is 150.00 of 300.00 and so takes half of the 50.00 VAT. 25.00 has an exact
    // binary form, so plain equality will do.
    EXPECT_EQ(shares, (std::vector<double>{25.00, 25.00}));
    std::string printed;
    // The error code keeps a missing spool directory from throwing: the loop then finds no files
    // and the expectation fails with the transcript and the run log shown.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(spool, ec))
        if (e.path().extension() == ".txt") printed += common_test::slurp(e.path());
    EXPECT_NE(printed.find("000201"), std::string::npos) << printed << run.transcript << common_test::slurp(runlog_path());
}

TEST_P(LetterInvoicePosting, AChargedInvoiceTakesTheLetterTermsOfItsOwnNumber) {
    empty("op/oplttrm.m");
    empty("op/oplttrc.m");
    empty("sl/slinvag.m");
    FileCloseAll();
    ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
    // Two sets of terms that give different letters for 300.00: sixty percent under the invoice's
    // number makes 180.00 and 120.00, ten percent under the order's number would make 30.00 and
    // 270.00.
    for (const auto& [order, percentage] : {std::pair{"0000000861", 60.0}, std::pair{"ORD0000099", 10.0}}) {
        for (const auto& [sequence, share, balance] : {std::tuple{"001", percentage, ""}, std::tuple{"002", 0.0, "B"}}) {
            oplttrm_row r{};
            std::memcpy(r.order_number, order, 10);
            field_set(r.sequence, sequence);
            field_set(r.terms, "30");
            r.apportion = share;
            oplttrm_x x{};
            field_set(x.balance_ind, balance);
            field_set(x.payment_type, "PT01");
            ASSERT_EQ(oplttrm_update(&r, &x, '1'), 1) << errcode;
        }
    }
    oplttrm_file(CM_CLOSE, 0);
    customer("C0000001", 50, "Y");
    FileCloseAll();
    // Written before the charge table is in use, so that its row is the
    // one laid down here.
    slinv_row r = invoice_row("C0000001", "0000000861", 300.00);
    // Source "r" leads to the stored letter terms when DA0477 is in force, which is switched on
    // further down.
    field_set(r.source, "r");
    field_set(r.order_no, "ORD0000099");
    field_set(r.payment_category, "PC");  // the order's method, as the invoice run writes it
    std::snprintf(r.nominal_code, 18, "%s", "4000-100");
    r.dist_type[0] = 'G';
    std::snprintf(r.vat_code, 4, "%s", "S");
    slinv_slot_put_amount(r, 0, 300.00);
    slinv_slot_put_base(r, 0, 300.00);
    slinv_x x{};
    field_set(x.payment_category, "BE01");
    FXMarkColumns(156, -1);
    ASSERT_TRUE(FileWritex(156, 2, -1, &r, &x, 0, sizeof r, sizeof x)) << errcode;
    slinvag_row charge{};
    std::memcpy(charge.base_key, r.invoice_key, 28);
    field_set(charge.chargekey, "CHARGE");
    put_row("sl/slinvag.m", charge);
    FileCloseAll();
    installed(company(), {"DA0417", "DA0477"});
    using_forget_kept();
    // The letters' category of four characters is read back whole, beside
    // the invoice's own method.
    EXPECT_EQ(categories("0000000861"), (std::pair<std::string, std::string>{"PC", "BE01"}));
    // The count is kept and checked only after the projects have been put back. An assertion here
    // would leave the test at once and pass DA0477 on to the next one.
    const int posted_count = post();
    installed(company(), {"DA0417"});
    using_forget_kept();
    ASSERT_EQ(posted_count, 1) << common_test::slurp(runlog_path());
    const auto letters = invoice_letters();
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_DOUBLE_EQ(letters[0].amount, 180.00);
    EXPECT_DOUBLE_EQ(letters[1].amount, 120.00);
}

// A letter whose audit row cannot be written fails the run: nothing of
// the invoice, not even the letters' items written before, stays.
TEST_P(LetterInvoicePosting, AFailedLetterWriteLeavesNothingOfTheInvoice) {
    put_letter(1, "0000000821", 100, "14/02/09");
    put_letter(2, "0000000821", 200, "14/03/09", 'U');
    // An audit row for letter 2 in status "U" is put in the way. Letter 1 goes through first, item
    // and audit row, so there is written work to undo when the second audit row is refused.
    cmletaud_row held{};
    field_set(held.letter_no, cm_letter_number(2));
    field_set(held.status, "U");
    put_row("cm/cmletaud.m", held);
    FileCloseAll();
    put_invoice("0000000821");
    EXPECT_LE(post(), 0);
    // The failure must reach the whole invoice: it stays unposted and can be posted again once the
    // cause is gone.
    EXPECT_EQ(posted("0000000821"), "N");
    EXPECT_TRUE(rows_of<slitem_row>("sl/slitem.m").empty());
    EXPECT_EQ(rows_of<cmletaud_row>("cm/cmletaud.m").size(), 1u) << "only the row that was there";
    EXPECT_NE(common_test::slurp(runlog_path()).find("The letters of invoice 0000000821 cannot be created"),
              std::string::npos)
        << common_test::slurp(runlog_path());
}

// Covers the tests named after this fixture. Those of LetterPosting are not run again here,
// although the class derives from it.
BACKEND_TESTS(LetterInvoicePosting);

}  // namespace
