/*
 * Exercises the ledger units through the unit table of a run context, against tables of a
 * temporary company. A test fills a document, posts amounts or whole lines into its distribution,
 * closes the last row and has the rows written to the ledger, then reads the work rows,
 * sl/slinv.m, the customers and the run log back. Tables, option keys, installed projects and the
 * registered EC service outlive a single test, so the fixture resets the common ones and a test
 * that changes others puts them back itself. Cases that need other projects run their bodies
 * through in_child or in_process and report by status.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/common_currency.h"
#include "extensions/stock.h"
#include "platform/base/messages.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_hooks.h"
#include "records/catalogue/catalogue.h"
#include "sales/invoice_ledger/charge_postings.h"
#include "sales/invoice_ledger/invoice_distribution.h"
#include "sales/invoice_ledger/invoice_ledger.h"
#include "sales/invoice_ledger/invoice_ledger_write.h"
#include "sales/invoice_ledger/line_postings.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/charge_repository.h"
#include "tables/common_ledger_analysis.h"
#include "tables/common_sales_invoice_posting.h"
#include "tables/cost_helpers.h"
#include "tables/excise.h"
#include "tables/nominal.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;

// Initialised with the namespace's statics, so a company is there before a fixture runs. Nothing
// reads the variable, hence maybe_unused.
[[maybe_unused]] const auto* const company = temp_company();

// Byte offsets into slcust_row for the columns the tests reach through row_double_at,
// row_double_put and row_text_at. They must follow the row's layout: a shifted column would make
// the tests read other bytes without a compile error.
constexpr int COST_TOTAL = 407, ORDER_VALUE = 423, LAST_DATE = 292;

// One work table of the run.
struct work_table {
    std::string path;
    int handle = -1;
    // wk_create hands the new table's path back in p; it is kept because the destructor removes
    // the table by path. The checks are EXPECT and not ASSERT, as ASSERT returns from the function
    // and cannot be used in a constructor.
    work_table(int reclen) {
        char p[256];
        EXPECT_GE(wk_create(p, sizeof p, reclen, 28), 0) << dbi_errmsg();
        path = p;
        handle = dbi_open(p, 1, 0, 1);
        EXPECT_GE(handle, 0) << dbi_errmsg();
    }
    ~work_table() { wk_remove(path.c_str()); }
};

// A context as the order loop leaves it when the document is numbered:
// order OP1 of customer C1 (also its invoice and statement account), batch
// SI0015, document OP/0000125, base currency, goods/stock/cost/VAT defaults.
struct document {
    // The declaration order matters here: owned is initialised before ctx binds to its object, and
    // the work tables exist before the constructor body copies their handles. On destruction the
    // order is reversed, so the tables are removed while the context still exists.
    std::unique_ptr<invoice_run_context> owned = std::make_unique<invoice_run_context>();
    invoice_run_context& ctx = *owned;
    work_table invoices{INVP_DIST_ROW_BYTES}, projects{INVP_PROJECT_ROW_BYTES}, analyses{INVP_ANALYSIS_ROW_BYTES},
        assets{INVP_ASSET_ROW_BYTES};

    explicit document(const char* number = "OP/0000125", const char* order = "OP1") {
        field_set(ctx.batch_ref, "SI0015");
        // The context's order number is padded to ten characters, "OP1" and seven blanks, while
        // the order header below holds the same number unpadded.
        std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10s", order);
        field_set(ctx.doc_number, number);
        field_set(ctx.doc_date, "18/12/26");
        field_set(ctx.due_date, "17/01/27");
        field_set(ctx.default_vat_code, "1");
        field_set(ctx.nl_vat_acc, "2200");
        field_set(ctx.nl_stock_acc, "1200");
        field_set(ctx.nl_cost_acc, "5000");
        field_set(ctx.cos_posting, "YES");
        field_set(ctx.service_cost, "NO");
        ctx.doc_decimals = ctx.local_decimals = 2;
        ctx.doc_rate_factor = 1;
        field_set(ctx.order_header.order_number, order);
        // The loop variable is a plain pointer, so the array size is lost and field_set needs the
        // width 9 spelled out. One customer plays all three roles; a test that wants separate
        // accounts overwrites a field afterwards.
        for (char* account : {ctx.order_header.customer, ctx.order_header.invoice_account,
                              ctx.order_header.statement_account})
            field_set(account, 9, "C1");
        field_set(ctx.order_header.cust_alpha, "ALPHA");
        field_set(ctx.order_header.date_despatched, "15/12/26");
        field_set(ctx.order_header.status, "7");
        ctx.invoice_work_table = invoices.handle;
        ctx.project_work_table = projects.handle;
        ctx.analysis_work_table = analyses.handle;
        ctx.asset_work_table = assets.handle;
        invoice_units u;
        // The table is filled by the function under test, so each call through ctx.units in the
        // tests goes by the route the engine uses.
        invp_invoice_ledger_install(u);
        ctx.units = u;
    }

    // Sends one posting through post_amount and returns its 0 or -1. Job, project, analysis codes
    // and EC fields are not parameters: the distribution takes them from the context's post_
    // fields, so a test sets those before the call they should apply to.
    int post(const char* type, const char* nominal, double amount, const char* vat = "1") {
        invp_posting line;
        field_set(line.type, type);
        field_set(line.nominal, nominal);
        field_set(line.vat_code, vat);
        line.amount = amount;
        return ctx.units.post_amount(ctx, line);
    }

    // Sets the document totals by hand, since post() only hands over postings. The gross is
    // derived, 100 and 17.5 giving 117.5, and the cost stays outside it.
    void totals(double goods, double vat, double cost) {
        ctx.doc_goods_total = goods;
        ctx.doc_vat_total = vat;
        ctx.doc_gross_total = goods + vat;
        ctx.doc_cost_total = cost;
    }

    // The last row of the distribution and the ledger rows.
    int finish() {
        // The last row must be flushed before the ledger write, which works from the finished
        // rows. When the flush fails the ledger write is not tried, so a refused document ends
        // here with -1.
        if (ctx.units.cost_analysis(ctx) != 0) return -1;
        return ctx.units.ledger_write(ctx);
    }
};

// Reads the whole ledger table in the order of its first index until a read fails. Tests rely on
// that order when they take rows[0] as part /001 and rows[1] as part /002.
std::vector<slinv_row> slinv_rows() {
    std::vector<slinv_row> rows;
    const int h = dbi_open("sl/slinv.m", 0, 0, 0);
    slinv_row r{};
    while (dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

// The starting values are chosen to show where a result came from. Cost 10 and order value 500
// tell an addition from an overwrite, and the alpha code CALPHA differs from the order header's
// ALPHA, which shows whether the ledger row took the customer's or the order's.
slcust_row customer_row(const char* account) {
    slcust_row c{};
    field_set(c.customer, account);
    field_set(c.alpha, "CALPHA");
    field_set(c.name, std::string("Customer ") + account);
    row_double_put(&c, COST_TOTAL, 10);
    row_double_put(&c, ORDER_VALUE, 500);
    return c;
}

slcust_row read_customer(const char* account);
double customer_value(const char* account, int offset) {
    const slcust_row c = read_customer(account);
    return row_double_at(&c, offset);
}

// Opens and closes the table for each read, so the stored row is seen and no handle is left
// behind. The key is copied into a writable buffer for dbi_read. An account not on file fails the
// EXPECT and yields a zeroed row, so later comparisons see 0.
slcust_row read_customer(const char* account) {
    slcust_row c{};
    const int h = dbi_open("sl/slcust.m", 0, 0, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%s", account);
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &c, sizeof c), 0) << account;
    dbi_close(h, 0);
    return c;
}

// Gives the whole run log and not just one test's part. Tests with several cases note its size
// first and look only at the text added after it.
std::string log_text() { return slurp(runlog_path()); }

// A child that runs with projects installed after its parent has used the
// tables makes the tables' extension definitions again, so that the
// extension tables of those projects are written and read.
void extensions_afresh() {
    // Walks the file numbers 1 to 3999 and asks for an entry only where the number is valid.
    // Resetting the pointer after the free is what lets the definition be built again, and it
    // keeps a freed one from being used.
    for (int file = 1; file < 4000; ++file) {
        if (!FileNumberValid(file)) continue;
        filedef& e = FileEntry(file, "extensions_afresh");
        if (e.extension) fx_context_free(e.extension);
        e.extension = nullptr;
    }
}

// Common ground of the tests: empty ledger tables, option keys back at their defaults and customer
// C1 on file. Tables outside this list, such as op/ophead.m or ce/ceexcod.m, are cleared by the
// tests that use them.
class InvoiceLedger : public ::testing::Test {
protected:
    void SetUp() override {
        temp_company();
        for (const char* t : {"sl/slinv.m", "sl/slcust.m", "sl/prsi.m", "sl/slanal.m", "ce/cgrepos.m",
                              "op/opdeth.m", "op/opdet.m"})
            clear_table(t);
        // Some tests end with these keys still set. The last case of the zero-slot test leaves
        // OPZEROGDS at YES, for example, which would change the slots of whatever test runs next.
        set_key("OPZEROGDS", nullptr);
        set_key("OPSPLITVAT", nullptr);
        set_key("OPVATROUND", nullptr);
        setapp("op", "spool_invoices", 10);
        put_row("sl/slcust.m", customer_row("C1"));
    }
};

// A one-line order: goods 100.00 with cost 60.00 and VAT 17.50 through the
// line postings, written as one slinv.m row; the customer gets the cost and
// loses the goods from its order value, once.
TEST_F(InvoiceLedger, OneLineInvoiceWritesItsRowAndUpdatesTheCustomerOnce) {
    // The line names all three of its accounts, so the defaults 1200 and 5000 of the context must
    // not appear in the row.
    document d;
    opdet_row& line = d.ctx.order_line;
    field_set(line.line_key, "OP1          1");
    field_set(line.line_type, "P");
    field_set(line.nominal_code1, "4000");
    field_set(line.nominal_code2, "1300");
    field_set(line.nominal_code3, "5100");
    field_set(line.vat_code, "1");
    d.ctx.line_net = 100;
    d.ctx.line_vat = 17.5;
    d.ctx.line_cost = 60;
    ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0);
    // The totals go in before finish(), because the ledger row takes its gross and VAT from them
    // and not from the sum of its slots.
    d.totals(100, 17.5, 60);
    ASSERT_EQ(d.finish(), 0);

    const auto rows = slinv_rows();
    ASSERT_EQ(rows.size(), 1u);
    const slinv_row& r = rows[0];
    char key[40];
    // The key is built from fixed widths: batch 6, account padded to 8, document number 10 and the
    // part suffix 4, together 28 characters. A shorter account code without its padding would give
    // another key.
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
    EXPECT_EQ(std::string(r.invoice_key), key);
    EXPECT_DOUBLE_EQ(r.gross_amount, 117.5);
    EXPECT_DOUBLE_EQ(r.vat_amount, 17.5);
    EXPECT_DOUBLE_EQ(r.base_amount, 117.5);
    EXPECT_DOUBLE_EQ(r.exchange_rate, 1.0);
    EXPECT_STREQ(r.posted, "n");
    EXPECT_STREQ(r.source, "o");
    EXPECT_STREQ(r.customer_name, "Customer C1");
    EXPECT_STREQ(r.order_no, "OP1");
    // Flags of the context use -1 for true; after a failed write this one stays 0.
    EXPECT_EQ(d.ctx.slinv_written, -1);

    struct expected_slot {
        const char* nominal;
        char type;
        double amount;
    };
    // Goods come first, then the cost as a pair, then VAT. The pair is +60 on stock and -60 on
    // cost, so it cancels and the four slots add up to the gross of 117.5. In base currency each
    // slot's base equals its amount.
    const expected_slot slots[] = {{"4000", 'G', 100}, {"1300", 'G', 60}, {"5100", 'G', -60}, {"2200", 'V', 17.5}};
    for (int i = 0; i < 4; ++i) {
        const slinv_slot s = slinv_slot_get(r, i);
        EXPECT_EQ(s.nominal, slots[i].nominal) << i;
        EXPECT_EQ(s.type, slots[i].type) << i;
        EXPECT_DOUBLE_EQ(s.amount, slots[i].amount) << i;
        EXPECT_DOUBLE_EQ(s.base, slots[i].amount) << i;
        EXPECT_EQ(s.vat_code, "1  ") << i;  // three characters
    }
    // The first unused slot has a blank nominal, which shows that the line made exactly four
    // postings.
    EXPECT_EQ(slinv_slot_get(r, 4).nominal, "");

    const slcust_row c = read_customer("C1");
    EXPECT_DOUBLE_EQ(row_double_at(&c, COST_TOTAL), 70);  // once, not once per account role
    // The order value falls by the goods without VAT: 500 - 100 = 400.
    EXPECT_DOUBLE_EQ(row_double_at(&c, ORDER_VALUE), 400);
}

TEST_F(InvoiceLedger, OtherAccountsGetTheDespatchDateAndNoCost) {
    put_row("sl/slcust.m", customer_row("C2"));
    document d;
    // C2 is now the invoice account alone, while C1 remains customer and statement account. The
    // cost of 20 reaches C1, 10 + 20 = 30, and so does the fall in order value, 500 - 50 = 450. C2
    // keeps both its values and gets the order's despatch date.
    field_set(d.ctx.order_header.invoice_account, "C2");
    d.post("G", "4000", 50);
    d.totals(50, 0, 20);
    ASSERT_EQ(d.finish(), 0);
    const slcust_row c2 = read_customer("C2");
    EXPECT_DOUBLE_EQ(row_double_at(&c2, COST_TOTAL), 10);
    EXPECT_EQ(row_text_at(&c2, LAST_DATE, 9), "15/12/26");
    EXPECT_DOUBLE_EQ(row_double_at(&c2, ORDER_VALUE), 500);
    const slcust_row c1 = read_customer("C1");
    EXPECT_DOUBLE_EQ(row_double_at(&c1, COST_TOTAL), 30);
    EXPECT_DOUBLE_EQ(row_double_at(&c1, ORDER_VALUE), 450);
}

TEST_F(InvoiceLedger, EqualPostingsShareASlotAndAnEleventhKeyStartsTheNextRow) {
    document d;
    d.post("G", "4000", 10);
    d.post("G", "4000", 5);  // merged
    // The accounts are 4011 to 4020. With 4000 in slot 0, the accounts 4011 to 4019 fill the other
    // nine slots of the row, and 4020 opens the second row. The amounts are 15 + 55, hence the
    // total of 70.
    for (int i = 1; i <= 10; ++i) d.post("G", ("40" + std::to_string(10 + i)).c_str(), i);
    d.totals(70, 0, 0);
    ASSERT_EQ(d.finish(), 0);
    const auto rows = slinv_rows();
    ASSERT_EQ(rows.size(), 2u);
    // The 24 characters skipped are batch, padded account and document number; what is left is the
    // part suffix.
    EXPECT_EQ(std::string(rows[0].invoice_key).substr(24), "/001");
    EXPECT_EQ(std::string(rows[1].invoice_key).substr(24), "/002");
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 0).amount, 15);
    EXPECT_EQ(slinv_slot_get(rows[1], 0).nominal, "4020");
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[1], 0).amount, 10);
    // Each part repeats the header values and the full gross of 70, not its own share, so adding
    // the gross over the parts of a document would count it twice.
    for (const slinv_row& r : rows) {
        EXPECT_DOUBLE_EQ(r.gross_amount, 70);
        EXPECT_STREQ(r.invoice_date, "18/12/26");
        EXPECT_STREQ(r.due_date, "17/01/27");
        EXPECT_STREQ(r.alpha_code, "CALPHA");
    }
}

TEST_F(InvoiceLedger, PostingsOfADifferentKeyOrJobKeepTheirOwnSlots) {
    document d;
    d.post("G", "4000", 10);
    d.post("V", "4000", 1);  // type differs
    d.post("G", "4000", 2, "2");  // VAT code differs
    // The job is no argument of the posting. It is read from the context at the time of the call,
    // so it applies to this posting and not to the three before it.
    field_set(d.ctx.post_job_no, "JOB1");
    d.post("G", "4000", 3);  // job differs
    // Only the flush is needed, because the test looks at the work table and writes nothing to the
    // ledger. The work row already has the key its ledger row would get.
    ASSERT_EQ(d.ctx.units.cost_analysis(d.ctx), 0);
    slinv_row w{};
    char key[40];
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
    ASSERT_GE(dbi_read(d.invoices.handle, DBI_EQUAL, key, 1, 0, &w, sizeof w), 0);
    // All four slots name the same account, which is only possible when type, VAT code and job
    // take part in the comparison that merges postings.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(invp_slot_nominal(w, i), "4000") << i;
    EXPECT_EQ(invp_slot_nominal(w, 4), "");
}

TEST_F(InvoiceLedger, NlAnalysisGivesEveryPostingItsSlotAndItsAnalysisRow) {
    document d;
    // With analysis on, equal postings are no longer merged: the 10 and the 5 below share type,
    // account and VAT code, yet they take slots 0 and 1. Otherwise the codes of one posting would
    // cover the amount of another.
    d.ctx.nl_analysis = -1;
    field_set(d.ctx.post_analysis[0], "AN1");
    d.post("G", "4000", 10);
    field_set(d.ctx.post_analysis[0], "");
    d.post("G", "4000", 5);  // same key, no codes: own slot, no row
    field_set(d.ctx.post_analysis[2], "AN3");
    d.post("G", "4000", 7);
    d.totals(22, 0, 0);
    ASSERT_EQ(d.finish(), 0);
    const auto rows = slinv_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 0).amount, 10);
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 1).amount, 5);
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 2).amount, 7);

    std::vector<nlanal_row> anal;
    const int h = dbi_open("sl/slanal.m", 0, 0, 0);
    nlanal_row a{};
    while (dbi_read(h, DBI_NEXT, nullptr, 1, 0, &a, sizeof a) >= 0) anal.push_back(a);
    dbi_close(h, 0);
    ASSERT_EQ(anal.size(), 2u);
    // The journal holds the account padded to ten, the document number and the posting's place in
    // four characters. The places are 0 and 2, because posting 1 had no codes and so has no
    // analysis row. The length is given since the comparison covers just these 24 characters.
    EXPECT_EQ(std::string(anal[0].journal, 24), "C1        OP/0000125   0");
    EXPECT_STREQ(anal[0].anal1, "AN1");
    EXPECT_EQ(std::string(anal[1].journal, 24), "C1        OP/0000125   2");
    EXPECT_STREQ(anal[1].anal3, "AN3");
}

TEST_F(InvoiceLedger, ProjectRowsCarryTheSlotsProjectCodes) {
    document d;
    d.ctx.project_installed = -1;
    field_set(d.ctx.post_project_code, "PRJ1");
    field_set(d.ctx.post_project_cost, "REV1");
    // The project fields count for a posting when this flag is set with them, so the test raises
    // it again before the second project. The third posting is made without raising it.
    d.ctx.post_project_pending = -1;
    d.post("G", "4000", 100);
    field_set(d.ctx.post_project_code, "PRJ2");
    field_set(d.ctx.post_project_cost, "REV2");
    d.ctx.post_project_pending = -1;
    // Type, account and VAT code equal those of the first posting, so it is the project alone that
    // keeps 40 apart from 100.
    d.post("G", "4000", 40);  // another project: a slot of its own
    d.post("G", "4100", 0);   // a zero slot carries no project
    d.totals(140, 0, 0);
    ASSERT_EQ(d.finish(), 0);

    prsi_row p{};
    const int h = dbi_open("sl/prsi.m", 0, 0, 0);
    ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, &p, sizeof p), 0);
    dbi_close(h, 0);
    char key[40];
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
    EXPECT_STREQ(p.invoice_key, key);
    EXPECT_STREQ(p.project_code, "PRJ1");
    EXPECT_STREQ(p.project_cost, "REV1");
    // The codes of consecutive slots lie 21 bytes apart within the row: slot 0 at 0, slot 1 at 21
    // and slot 2 at 42. Project and cost code both follow that step.
    EXPECT_STREQ(p.project_code + 21, "PRJ2");
    EXPECT_STREQ(p.project_cost + 21, "REV2");
    // An unused entry is ten blanks and not an empty string. The string ends at the terminator, so
    // the comparison also fixes its length.
    EXPECT_EQ(std::string(p.project_code + 42), std::string(10, ' '));
}

// A credit note posts with the sign of a debit; its ledger row and the
// customer's cost come out negative.
TEST_F(InvoiceLedger, CreditNoteNegatesSlotsTotalsAndCost) {
    document d("CN/0000007", "CN1");
    // Postings and totals are entered positive, as for an invoice; this flag alone makes the
    // written row negative.
    d.ctx.is_credit_note = -1;
    d.post("G", "4000", 100);
    d.post("V", "2200", 17.5);
    d.totals(100, 17.5, 60);
    ASSERT_EQ(d.finish(), 0);
    const auto rows = slinv_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].gross_amount, -117.5);
    EXPECT_DOUBLE_EQ(rows[0].base_amount, -117.5);
    EXPECT_DOUBLE_EQ(rows[0].vat_amount, -17.5);
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 0).amount, -100);
    // The sign is turned in the slot's amount and in its base, so the slots still add up to the
    // row's gross: -100 - 17.5 = -117.5.
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 1).amount, -17.5);
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 1).base, -17.5);
    const slcust_row c = read_customer("C1");
    // A credit lowers the customer's cost total, here below zero: 10 - 60 = -50.
    EXPECT_DOUBLE_EQ(row_double_at(&c, COST_TOTAL), 10 - 60);
}

// A foreign document converts every slot and carries the base total of all
// its rows in each row.
TEST_F(InvoiceLedger, ForeignDocumentWritesTheTotalBaseAmountIntoEveryRow) {
    document d;
    field_set(d.ctx.doc_currency, "USD");
    // The rate divides: an amount in the document's currency becomes base currency as amount / 2.
    d.ctx.doc_rate_factor = 2;
    // Eleven different accounts need two rows, ten slots and one. That shows whether the base
    // amount of a row covers the document or just the row's own slots.
    for (int i = 0; i < 11; ++i) d.post("G", ("40" + std::to_string(10 + i)).c_str(), 10.01);
    d.totals(110.11, 0, 0);
    ASSERT_EQ(d.finish(), 0);
    const auto rows = slinv_rows();
    ASSERT_EQ(rows.size(), 2u);
    // 11 slots of 10.01 / 2 = 5.005 -> 5.01 each (pellround) = 55.11
    for (const slinv_row& r : rows) {
        EXPECT_DOUBLE_EQ(r.exchange_rate, 2);
        // The base total is compared with eleven times a rounded slot, 55.11, and not with the
        // converted total, 110.11 / 2 = 55.055. The rows must carry the sum of their rounded
        // slots.
        EXPECT_NEAR(r.base_amount, 11 * slinv_slot_get(rows[0], 0).base, 1e-9);
        EXPECT_STREQ(r.currency, "USD");
    }
    EXPECT_NEAR(slinv_slot_get(rows[0], 0).base, 5.01, 1e-9);
    // The slot's amount stays in the document's currency; only its base is converted.
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[1], 0).amount, 10.01);
}

// Through rate records a foreign document converts its slots and its cost
// with the document's rate record, keeps the record in the row's extension
// and writes no plain rate. Where the pair is fixed at the document date
// (the euro against the Swiss franc) the base slots are made to add up to
// the converted total, the goods slot of the first largest base amount
// taking the difference, and the rows' base amount follows.
TEST_F(InvoiceLedger, RateRecordsConvertAForeignDocumentAndReconcileAFixedPair) {
    // The static flag lets the rate tables be written once per process, even when the test is
    // repeated.
    static bool written = false;
    if (!written) currency_test::write_classic("t1");
    written = true;
    struct posting {
        const char* type;
        const char* nominal;
        double amount;
    };
    // GBP/USD divides by 1.25: 12.5 gives 10, 2.5 gives 2 and the cost 6.25 gives 5. CHF/EUR
    // multiplies by 0.95: each 10.05 gives 9.5475, rounded to 9.55, and 0.05 gives 0.05, together
    // 19.15. The total 20.15 converts to 19.1425, rounded to 19.14, so 0.01 comes off the first
    // goods slot, leaving 9.54.
    const struct {
        const char* base;
        const char* currency;
        std::vector<posting> postings;
        double cost;
        double rate1;
        const char* op1;
        std::vector<double> bases;
        double base_amount;
        double cost_of_sales;
    } cases[] = {
        {"GBP", "USD", {{"G", "4010", 12.5}, {"V", "2200", 2.5}}, 6.25, 1.25, "/", {10, 2}, 12, 5},
        {"CHF", "EUR", {{"G", "4010", 10.05}, {"G", "4020", 10.05}, {"V", "2200", 0.05}}, 0, 0.95, "*",
         {9.54, 9.55, 0.05}, 19.14, 0},
    };
    // Installed before the children start, so that they open the invoice
    // table with its rate extension.
    install_projects({"DA0659"});
    for (const auto& c : cases) {
        // The keys are set before the child starts, so that the case's base currency, rate type
        // and period are in place when it first converts.
        set_key("BASECURR", c.base);
        set_key("SLCURRTYPE", "SP");
        set_key("SLYEAR", "24");
        set_key("SLPERIOD", "03");
        const child_result run = in_child([&] {
            extensions_afresh();
            clear_table("sl/slinv.m");
            clear_table("sl/slinve.m");
            // Puts C1 back to a cost of 10, so that the cost of the first case does not enter the
            // sum expected in the second.
            put_row("sl/slcust.m", customer_row("C1"));
            curr_cache_clear();
            document d;
            field_set(d.ctx.doc_currency, c.currency);
            // Called for its side effect. The amount is 0; what counts is that the rate found
            // becomes the last rate, which the next line takes as the document's record. Another
            // conversion in between would replace it.
            ASSERT_EQ(curr_convert_by_type(c.base, c.currency, "SP", "24", "03", "18/12/26", "", 0, 0), 0);
            d.ctx.doc_rate_record = curr_last_rate();
            // If the plain factor were used, 12.5 would become 1.79 instead of 10, so a wrong
            // choice cannot pass unnoticed.
            d.ctx.doc_rate_factor = 7;  // not the rate to use
            double goods = 0;
            for (const posting& p : c.postings) {
                d.post(p.type, p.nominal, p.amount);
                goods += p.amount;
            }
            d.totals(goods, 0, c.cost);
            ASSERT_EQ(d.finish(), 0);

            char key[40];
            std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
            slinv_row r{};
            slinv_x x{};
            FXMarkColumns(156, -1);
            // Reads the ledger row together with its extension, where the rate and its operator
            // are kept. A plain read through dbi_read, as in slinv_rows(), fills only the row.
            ASSERT_TRUE(FileReadx(156, 1, -1, 'D', 1, key, 0, &r, &x, 0, sizeof r, sizeof x)) << key;
            // The plain rate is 0 on purpose: with a rate record the rate is in the extension, so
            // a reader of this column alone must not divide by it.
            EXPECT_DOUBLE_EQ(r.exchange_rate, 0);
            EXPECT_DOUBLE_EQ(x.exrate1, c.rate1);
            EXPECT_DOUBLE_EQ(x.exrate2, 0);
            EXPECT_EQ(field_text(x.exop1), c.op1);
            for (size_t i = 0; i < c.bases.size(); ++i)
                EXPECT_NEAR(slinv_slot_get(r, static_cast<int>(i)).base, c.bases[i], 1e-9) << i;
            EXPECT_NEAR(r.base_amount, c.base_amount, 1e-9);
            EXPECT_NEAR(customer_value("C1", COST_TOTAL), 10 + c.cost_of_sales, 1e-9);
        });
        EXPECT_EQ(run.status, 0) << c.currency << "\n" << run.transcript;
    }
    // The fixture does not reset projects or base currency, so they are put back here for the
    // tests that follow.
    set_projects({});
    set_key("BASECURR", nullptr);
}

TEST_F(InvoiceLedger, ZeroSlotsAreBlankUnlessZeroVatOrZeroGoodsKeepThem) {
    struct zero_case {
        const char* name;
        bool zero_vat;
        bool zero_goods;
        char vat_type, goods_type;  // types written; ' ' blank
    };
    // Both options are tried alone, which shows that each keeps its own kind of zero slot and
    // leaves the other blank. Zero VAT is switched in the context, zero goods by a key.
    const zero_case cases[] = {
        {"neither", false, false, ' ', ' '},
        {"OPZEROVAT", true, false, 'V', ' '},
        {"OPZEROGDS", false, true, ' ', 'G'},
    };
    for (const zero_case& c : cases) {
        // The three cases use the same document number and thus the same invoice key; a row left
        // from the last case would make the write fail.
        clear_table("sl/slinv.m");
        set_key("OPZEROGDS", c.zero_goods ? "YES" : nullptr);
        document d;
        d.ctx.zero_vat = c.zero_vat ? 1 : 0;
        d.post("G", "4000", 50);
        d.post("V", "2200", 0);
        // Type 'Z' marks goods of zero value within the distribution. Where such a slot is kept,
        // the ledger row shows it as 'G', as the third case expects.
        d.post("Z", "4100", 0);
        d.totals(50, 0, 0);
        ASSERT_EQ(d.finish(), 0) << c.name;
        const auto rows = slinv_rows();
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(slinv_slot_get(rows[0], 1).type, c.vat_type) << c.name;
        EXPECT_EQ(slinv_slot_get(rows[0], 2).type, c.goods_type) << c.name;
        // A slot that is dropped loses its account as well as its type, so a reader of the ledger
        // row finds no account without a type.
        EXPECT_EQ(slinv_slot_get(rows[0], 1).nominal, c.vat_type == ' ' ? "" : "2200") << c.name;
        EXPECT_EQ(slinv_slot_get(rows[0], 2).nominal, c.goods_type == ' ' ? "" : "4100") << c.name;
    }
}

TEST_F(InvoiceLedger, SettlementDiscountAmountAndDate) {
    struct settle_case {
        double percent;
        bool on_gross;
        double amount;
        const char* date;
    };
    // 2.5 % of the goods of 100 is 2.50. On the gross it is 2.5 % of 117.5 = 2.9375, rounded to
    // 2.94. At 0 % the date stays blank too, although the context below holds one in every case.
    const settle_case cases[] = {{0, false, 0, ""}, {2.5, false, 2.5, "01/01/27"}, {2.5, true, 2.94, "01/01/27"}};
    for (const settle_case& c : cases) {
        clear_table("sl/slinv.m");
        document d;
        d.ctx.order_header.settlement_percent = c.percent;
        d.ctx.settle_calc_gross = c.on_gross ? -1 : 0;
        field_set(d.ctx.settle_date, "01/01/27");
        d.post("G", "4000", 100);
        d.post("V", "2200", 17.5);
        d.totals(100, 17.5, 0);
        ASSERT_EQ(d.finish(), 0);
        const auto rows = slinv_rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(rows[0].settle_disc_amount, c.amount) << c.percent;
        EXPECT_STREQ(rows[0].settle_disc_date, c.date) << c.percent;
    }
}

// The further settlement levels of the current posting phase, and the
// VAT date of a run: its effective date in the sales-ledger period.
TEST_F(InvoiceLedger, SettlementLevelsAndTheVatDateOfARun) {
    document d;
    // The level columns are addressed by byte offset, so the header is used as plain bytes. The
    // three percentages lie eight bytes apart, the size of a double.
    char* header = reinterpret_cast<char*>(&d.ctx.order_header);
    row_double_put(header, 945, 2.0);
    row_double_put(header, 953, 0.0);
    row_double_put(header, 961, 1.0);
    row_text_put(header, 930, 3, "AB");
    row_text_put(header, 969, 4, "XYZ");
    field_set(d.ctx.settle_level_dates[0], "05/01/27");
    // Level 2 has a date but a percentage of 0. The row must leave both its amount and its date
    // blank, while level 3 keeps its own place and does not move up.
    field_set(d.ctx.settle_level_dates[1], "10/01/27");
    field_set(d.ctx.settle_level_dates[2], "20/01/27");
    field_set(d.ctx.effective_date, "31/12/26");
    field_set(d.ctx.sl_period, "12");
    field_set(d.ctx.sl_year, "26");
    d.post("G", "4000", 100);
    d.totals(100, 0, 0);
    ASSERT_EQ(d.finish(), 0);
    const auto rows = slinv_rows();
    ASSERT_EQ(rows.size(), 1u);
    const slinv_row& r = rows[0];
    const double amounts[] = {2, 0, 1};
    const char* dates[] = {"05/01/27", "", "20/01/27"};
    for (int i = 0; i < 3; ++i) {
        // In the ledger row the three amounts follow each other at steps of 8 bytes and the dates
        // at steps of 9. With goods of 100 each amount equals its percentage.
        EXPECT_DOUBLE_EQ(row_double_at(&r, 1264 + i * 8), amounts[i]) << i;
        EXPECT_EQ(row_text_at(&r, 1288 + i * 9, 9), dates[i]) << i;
    }
    EXPECT_STREQ(r.vat_date, "31/12/26");
    EXPECT_STREQ(r.vat_period, "12");
    // The period's two-digit year 26 is written with its century.
    EXPECT_STREQ(r.vat_year, "2026");
    EXPECT_EQ(std::string(r.intphase_kind, 2), "AB");
    EXPECT_STREQ(r.intphase_code, "XYZ");
}

// The part suffix holds three digits: a 1000th row refuses the document,
// which then writes nothing to the ledger.
TEST_F(InvoiceLedger, AThousandthRowRefusesTheDocument) {
    document d;
    // The first call puts the document's key into the distribution. The postings below then
    // continue it, with the row count set by hand on the next line.
    d.ctx.units.cost_analysis(d.ctx);  // starts the document's distribution
    d.ctx.dist_row_count = 999;
    // Ten different accounts still fit into the open row, so these postings succeed. It is the
    // eleventh key that needs another row, and the limit is met there.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(d.post("G", ("40" + std::to_string(10 + i)).c_str(), 1), 0);
    EXPECT_EQ(d.post("G", "4999", 1), -1);
    EXPECT_EQ(d.ctx.dist_refused, -1);
    EXPECT_EQ(d.ctx.error_count, 1);
    // Once refused, the document takes no further posting. The call fails again, but the error
    // count stays at 1.
    EXPECT_EQ(d.post("G", "4000", 1), -1);
    EXPECT_EQ(d.ctx.error_count, 1);  // counted once
    // The two units are called one by one, because finish() would stop after the first. Both must
    // refuse on their own, so a caller that ignores the first result still writes nothing.
    EXPECT_EQ(d.ctx.units.cost_analysis(d.ctx), -1);
    EXPECT_EQ(d.ctx.units.ledger_write(d.ctx), -1);
    EXPECT_TRUE(slinv_rows().empty());
    EXPECT_NE(log_text().find("needs more than 999 ledger rows"), std::string::npos);
}

TEST_F(InvoiceLedger, AFailedSlinvWriteRefusesTheDocument) {
    document d;
    // A row that already holds the document's key makes the insert fail, which stands for a failed
    // write to the ledger.
    slinv_row held{};
    char key[40];
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
    field_set(held.invoice_key, key);
    put_row("sl/slinv.m", held);
    d.post("G", "4000", 10);
    d.totals(10, 0, 4);
    // The write comes before the customer update. With the reverse order C1 would already have the
    // cost, 14 instead of 10, for an invoice that is not in the ledger.
    EXPECT_EQ(d.finish(), -1);
    EXPECT_EQ(d.ctx.error_count, 1);
    EXPECT_EQ(d.ctx.slinv_written, 0);
    EXPECT_NE(log_text().find("the sales ledger invoice could not be written"), std::string::npos);
    const slcust_row c = read_customer("C1");
    EXPECT_DOUBLE_EQ(row_double_at(&c, COST_TOTAL), 10);  // no customer update after the failure
}

TEST_F(InvoiceLedger, AMissingCustomerIsLoggedAndCounted) {
    document d;
    // All three roles name the same unknown account, and the error is still counted once, as the
    // check on error_count shows.
    field_set(d.ctx.order_header.statement_account, "NOSUCH");
    field_set(d.ctx.order_header.customer, "NOSUCH");
    field_set(d.ctx.order_header.invoice_account, "NOSUCH");
    d.post("G", "4000", 10);
    d.totals(10, 0, 0);
    // A missing customer does not refuse the document. The row is written, with the alpha code of
    // the order header in place of the customer's.
    EXPECT_EQ(d.finish(), 0);
    EXPECT_EQ(d.ctx.error_count, 1);
    const std::string log = log_text();
    // The run log's own line, not the bare field list of a missing section.
    EXPECT_EQ(log.find("not_found_error"), std::string::npos) << log;
    EXPECT_NE(log.find("Customer NOSUCH"), std::string::npos) << log;
    EXPECT_NE(log.find("not on file, document OP/0000125"), std::string::npos) << log;
    const auto rows = slinv_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].alpha_code, "ALPHA");  // the order's, as the account is not on file
}

// A customer another run holds: a run without a clerk waits about a minute,
// logs "customer_locked" and refuses the document.
TEST_F(InvoiceLedger, ALockedCustomerIsGivenUpByARunWithoutAClerk) {
    // The row of C1 stays locked while the lambda runs. The customer is read again only after the
    // lock is gone, to show that its order value was left alone.
    with_row_locked("sl/slcust.m", "C1", [&] {
        document d;
        d.post("G", "4000", 10);
        d.totals(10, 0, 0);
        EXPECT_EQ(d.finish(), -1);
        EXPECT_EQ(d.ctx.error_count, 1);
        EXPECT_NE(log_text().find("Customer C1 is in use by another user"), std::string::npos);
    });
    const slcust_row c = read_customer("C1");
    EXPECT_DOUBLE_EQ(row_double_at(&c, ORDER_VALUE), 500);
}

// A consolidated invoice takes each line's value off the order value of
// the customer of the line's source order, not the invoice total.
TEST_F(InvoiceLedger, AConsolidatedInvoiceReducesEachSourceOrdersCustomer) {
    clear_table("op/ophead.m");
    put_row("sl/slcust.m", customer_row("C2"));
    put_row("sl/slcust.m", customer_row("C3"));
    struct source {
        const char* order;
        const char* customer;
        double value;
    };
    const source sources[] = {{"SRC1", "C2", 30}, {"SRC2", "C3", 45}, {"SRC3", "C2", 5}};
    int number = 0;
    for (const source& src : sources) {
        // Each source order exists only to name its customer: the lines below point to an order,
        // and that order's header leads to the customer whose value is reduced.
        ophead_row h{};
        field_set(h.order_number, src.order);
        field_set(h.customer, src.customer);
        put_row("op/ophead.m", h);
        opdet_row l{};
        char key[20];
        std::snprintf(key, sizeof key, "%-10s%4d", "CONS1", ++number);
        field_set(l.line_key, key);
        field_set(l.line_type, "P");
        l.net_value = src.value;
        // Writes the source order into the line's column at byte 483, ten characters and a
        // terminator.
        std::snprintf(reinterpret_cast<char*>(&l) + 483, 11, "%s", src.order);
        put_row("op/opdet.m", l);
    }
    // The same document runs twice over the same customers, first plainly and then with option
    // 'R'. The ledger table is emptied in between because the invoice key is the same.
    for (const char* option : {"", "R"}) {
        clear_table("sl/slinv.m");
        document d("OP/0000126", "CONS1");
        d.ctx.consolidation_on = -1;
        d.ctx.invoice_selection[158] = 'Y';
        d.ctx.order_header.consol_flag[0] = 'O';
        field_set(d.ctx.run_option, option);
        d.post("G", "4000", 80);
        d.totals(80, 0, 0);
        ASSERT_EQ(d.finish(), 0) << option;
    }
    // Taken off, then put back by the run option 'R'.
    for (const char* account : {"C1", "C2", "C3"}) {
        const slcust_row c = read_customer(account);
        EXPECT_DOUBLE_EQ(row_double_at(&c, ORDER_VALUE), 500) << account;
    }
    clear_table("sl/slinv.m");
    document d("OP/0000127", "CONS1");
    d.ctx.consolidation_on = -1;
    d.ctx.invoice_selection[158] = 'Y';
    d.ctx.order_header.consol_flag[0] = 'O';
    d.post("G", "4000", 80);
    d.totals(80, 0, 0);
    ASSERT_EQ(d.finish(), 0);
    // C1 is the customer in the header of the consolidated invoice and keeps its 500. C2 owns SRC1
    // and SRC3 and loses 30 + 5, leaving 465; C3 loses 45, leaving 455. Together that is the 80 of
    // goods.
    EXPECT_DOUBLE_EQ(customer_value("C1", ORDER_VALUE), 500);
    EXPECT_DOUBLE_EQ(customer_value("C2", ORDER_VALUE), 500 - 30 - 5);
    EXPECT_DOUBLE_EQ(customer_value("C3", ORDER_VALUE), 500 - 45);
}

// A foreign document without a rate converts to 0, never to infinity.
TEST_F(InvoiceLedger, AForeignDocumentWithoutARateHasZeroBaseAmounts) {
    document d;
    field_set(d.ctx.doc_currency, "USD");
    // A factor of 0 would mean a division by zero for the slot's 10 and the cost of 5. Both must
    // come out as 0, so the customer's cost total remains 10.
    d.ctx.doc_rate_factor = 0;
    d.post("G", "4000", 10);
    d.totals(10, 0, 5);
    ASSERT_EQ(d.finish(), 0);
    const auto rows = slinv_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].base_amount, 0);
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 0).base, 0);
    EXPECT_DOUBLE_EQ(customer_value("C1", COST_TOTAL), 10);
}

TEST_F(InvoiceLedger, ContraVatOfTheOtherSignTakesASlotOfItsOwn) {
    document d;
    // Under this VAT register setting the sign takes part in the comparison. Without it the three
    // postings would merge into one slot of 8, and the two directions could no longer be told
    // apart.
    d.ctx.vat_register_on = -1;
    d.ctx.vat_register_kind = 'C';
    d.post("V", "2200", 10);
    d.post("V", "2200", -4);
    d.post("V", "2200", 2);  // joins the positive slot
    ASSERT_EQ(d.ctx.units.cost_analysis(d.ctx), 0);
    slinv_row w{};
    char key[40];
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
    ASSERT_GE(dbi_read(d.invoices.handle, DBI_EQUAL, key, 1, 0, &w, sizeof w), 0);
    EXPECT_DOUBLE_EQ(invp_slot_amount(w, 0), 12);
    EXPECT_DOUBLE_EQ(invp_slot_amount(w, 1), -4);
}

// What one line posts, by line type and cost-of-sales settings.
TEST_F(InvoiceLedger, LinePostingsFollowTheLineTypeAndCostOfSales) {
    // One case of the table: the line's type and option settings, its amounts, and the slots it
    // must produce in their order. A null key value means the key is not set.
    struct line_case {
        const char* name;
        const char* type;
        const char* cos;
        const char* service_cost;
        const char* zero_goods;  // OPZEROGDS
        const char* vat_round;   // OPVATROUND
        double net, cost;
        std::vector<std::pair<std::string, double>> slots;  // nominal, amount
        char first_type;
    };
    // Cost of sales adds the pair of stock and cost slots; a service line gets it only with
    // service cost on. Blank accounts fall back to the context's 1200 and 5000. With OPVATROUND
    // "0" the line posts no VAT of its own. Goods of 0 keep a slot of type 'Z', so the cost still
    // has its goods beside it.
    const line_case cases[] = {
        {"VAT rounded per document", "P", "NO", "NO", nullptr, "0", 100, 60, {{"4000", 100}}, 'G'},
        {"product", "P", "YES", "NO", nullptr, nullptr, 100, 60,
         {{"4000", 100}, {"1300", 60}, {"5100", -60}, {"2200", 17.5}}, 'G'},
        {"no cost of sales", "P", "NO", "NO", nullptr, nullptr, 100, 60, {{"4000", 100}, {"2200", 17.5}}, 'G'},
        {"service without service cost", "S", "YES", "NO", nullptr, nullptr, 100, 60,
         {{"4000", 100}, {"2200", 17.5}}, 'G'},
        {"service with blank accounts", "S", "YES", "YES", nullptr, nullptr, 100, 60,
         {{"4000", 100}, {"1200", 60}, {"5000", -60}, {"2200", 17.5}}, 'G'},
        {"zero goods with a cost", "P", "YES", "NO", "YES", nullptr, 0, 60,
         {{"4000", 0}, {"1300", 60}, {"5100", -60}, {"2200", 17.5}}, 'Z'},
    };
    for (const line_case& c : cases) {
        set_key("OPZEROGDS", c.zero_goods);
        set_key("OPVATROUND", c.vat_round);
        document d;
        field_set(d.ctx.cos_posting, c.cos);
        field_set(d.ctx.service_cost, c.service_cost);
        opdet_row& line = d.ctx.order_line;
        field_set(line.line_key, "OP1          1");
        field_set(line.line_type, c.type);
        field_set(line.nominal_code1, "4000");
        // Only product lines get their own stock and cost accounts here. The service lines keep
        // them blank, which is what brings the defaults into play.
        if (c.type[0] == 'P') {
            field_set(line.nominal_code2, "1300");
            field_set(line.nominal_code3, "5100");
        }
        d.ctx.line_net = c.net;
        d.ctx.line_vat = 17.5;
        d.ctx.line_cost = c.cost;
        ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0) << c.name;
        ASSERT_EQ(d.ctx.units.cost_analysis(d.ctx), 0) << c.name;
        slinv_row w{};
        char key[40];
        std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
        ASSERT_GE(dbi_read(d.invoices.handle, DBI_EQUAL, key, 1, 0, &w, sizeof w), 0) << c.name;
        for (size_t i = 0; i < c.slots.size(); ++i) {
            EXPECT_EQ(invp_slot_nominal(w, static_cast<int>(i)), c.slots[i].first) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(invp_slot_amount(w, static_cast<int>(i)), c.slots[i].second) << c.name << " " << i;
        }
        // The slot behind the last expected one must be blank, so a posting too many fails the
        // case as well as a missing one.
        EXPECT_EQ(invp_slot_nominal(w, static_cast<int>(c.slots.size())), "") << c.name;
        EXPECT_EQ(invp_slot_type(w, 0), c.first_type) << c.name;
    }
}

// A double of the EC trade statistics service: what it was asked to keep.
struct ec_double {
    // The service consists of plain function pointers that carry no object, so what they receive
    // is kept in static vectors. These outlive the test, which therefore empties them before use.
    static inline std::vector<std::string> heads, lines;
    static int head(invoice_run_context&, const char* key) {
        heads.emplace_back(key);
        return 0;
    }
    static int line(invoice_run_context&, const char* key, const char* flag, const char* nature) {
        lines.push_back(std::string(key) + "|" + flag + "|" + nature);
        return 0;
    }
};

TEST_F(InvoiceLedger, EcTradeKeepsOneHeaderAndALinePerPostedSlot) {
    // Registration takes a pointer, so the service is static and remains valid as long as it is
    // registered.
    static const invp_ec_service service{ec_double::head, ec_double::line, nullptr};
    invp_ec_register(&service);
    ec_double::heads.clear();
    ec_double::lines.clear();
    {
        document d;
        field_set(d.ctx.post_ec_flag, "Y");
        field_set(d.ctx.post_ec_nature, "1");
        // The posting with index 3 has amount 0. It keeps its slot, and the slots after it keep
        // their numbers, but it must give no trade line.
        for (int i = 0; i < 10; ++i) d.post("G", ("40" + std::to_string(10 + i)).c_str(), i == 3 ? 0 : 1);
        d.post("G", "4999", 2);
        d.totals(11, 0, 0);
        ASSERT_EQ(d.finish(), 0);
    }
    // Taken out again before the checks, because an ASSERT that fails returns at once and would
    // leave the service registered for later tests.
    invp_ec_register(nullptr);
    char key[40];
    // The header key has no part suffix: it names the document, so one header serves both of its
    // rows.
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125", "C1");
    ASSERT_EQ(ec_double::heads.size(), 1u);
    EXPECT_EQ(ec_double::heads[0], key);
    ASSERT_EQ(ec_double::lines.size(), 10u);  // the slot of amount 0 has none
    // A line key adds the three-digit part and the slot number: "/0010" is part 001, slot 0. The
    // fourth entry is "/0014", since slot 3 was 0, and the last is "/0020", slot 0 of part 002.
    EXPECT_EQ(ec_double::lines[0], std::string(key) + "/0010|Y|1");
    EXPECT_EQ(ec_double::lines[3], std::string(key) + "/0014|Y|1");
    EXPECT_EQ(ec_double::lines[9], std::string(key) + "/0020|Y|1");
}

TEST_F(InvoiceLedger, VatSplitPutsTheRoundingDifferenceOnTheFirstLargestShare) {
    document d;
    const char* codes[] = {"1", "2", "3"};
    // All slots are first marked with '}', and then three get a real VAT code and goods of 50. The
    // split is expected over those three alone.
    for (auto& s : d.ctx.vat_slots) s.vat_code[0] = '}';
    for (int i = 0; i < 3; ++i) {
        field_set(d.ctx.vat_slots[i].vat_code, codes[i]);
        d.ctx.vat_slots[i].goods = 50;
    }
    invp_posting line;
    field_set(line.type, "G");
    field_set(line.nominal, "4900");
    line.amount = 10;
    ASSERT_EQ(invp_vat_split(d.ctx, line), 0);
    ASSERT_EQ(d.ctx.units.cost_analysis(d.ctx), 0);
    slinv_row w{};
    char key[40];
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
    ASSERT_GE(dbi_read(d.invoices.handle, DBI_EQUAL, key, 1, 0, &w, sizeof w), 0);
    // Equal goods give each code a third of 10, rounded to 3.33, together 9.99. The missing 0.01
    // goes to the largest share, and as all are equal, to the first of them.
    const double expected[] = {3.34, 3.33, 3.33};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(invp_slot_amount(w, i), expected[i], 1e-9) << i;
        EXPECT_EQ(invp_slot_vat(w, i), codes[i]) << i;
    }
    EXPECT_DOUBLE_EQ(line.amount, 10);  // the caller's amount is kept
}

// Order discount and its VAT as the totals hand them over: -10.00 to the
// discount account as goods, its VAT as 'V'.
TEST_F(InvoiceLedger, DiscountAndItsVatArePostedAsGoodsAndVat) {
    document d;
    field_set(d.ctx.nl_disc_acc, "4900");
    d.post("G", "4000", 100);
    d.post("G", d.ctx.nl_disc_acc, -10);
    d.post("V", "2200", -1.71);
    d.totals(90, -1.71, 0);
    ASSERT_EQ(d.finish(), 0);
    const auto rows = slinv_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(slinv_slot_get(rows[0], 1).nominal, "4900");
    EXPECT_EQ(slinv_slot_get(rows[0], 1).type, 'G');
    // The document is no credit note, so the minus sign is written as posted. A negative amount
    // does not change the slot's type either.
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 1).amount, -10);
    EXPECT_EQ(slinv_slot_get(rows[0], 2).type, 'V');
    EXPECT_DOUBLE_EQ(slinv_slot_get(rows[0], 2).amount, -1.71);
}

// Builds one discount entry in the charge repository. entity is an order number for level 'O' and
// a line key for level 'L'; seq keeps several entries of one entity apart. Kind "VAL" carries its
// value in amount, while for "FOC" the tests pass 0, as its value comes from the linked free line.
cgrepos_row disc_entry(const char* entity, const char* seq, char level, const char* kind, double amount,
                       const char* nominal) {
    cgrepos_row r{};
    field_set(r.repos_key1, CGRepKey('Y', "DISC", "OPORD", entity, seq));
    r.lineord[0] = level;
    field_set(r.chg_type, kind);
    r.chg_value = amount;
    field_set(r.gl_code, nominal);
    field_set(r.rcode, "DSC");
    return r;
}

TEST_F(InvoiceLedger, OrderDiscountChargesAreSplitUnlessTheGoodsTotalIsZero) {
    put_row("ce/cgrepos.m", disc_entry("OP1", "0001", 'O', "VAL", 10, "4900"));
    set_key("OPSPLITVAT", "YES");
    // 150 is the sum of the three goods shares. With 0 there is no total to divide by, so the
    // discount must go out unsplit although OPSPLITVAT is on and the shares are filled.
    for (double goods : {150.0, 0.0}) {
        document d;
        for (auto& s : d.ctx.vat_slots) s.vat_code[0] = '}';
        for (int i = 0; i < 3; ++i) {
            field_set(d.ctx.vat_slots[i].vat_code, std::to_string(i + 1));
            d.ctx.vat_slots[i].goods = 50;
        }
        d.ctx.doc_goods_total = goods;
        ASSERT_EQ(d.ctx.units.charge_lines(d.ctx), 0);
        ASSERT_EQ(d.ctx.units.cost_analysis(d.ctx), 0);
        slinv_row w{};
        char key[40];
        std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
        ASSERT_GE(dbi_read(d.invoices.handle, DBI_EQUAL, key, 1, 0, &w, sizeof w), 0);
        if (goods != 0) {
            // The entry's 10 is stored positive and posted negative, as it reduces income. The
            // split puts the odd 0.01 on the first share: -3.34, -3.33, -3.33.
            EXPECT_NEAR(invp_slot_amount(w, 0), -3.34, 1e-9);
            EXPECT_NEAR(invp_slot_amount(w, 1), -3.33, 1e-9);
            EXPECT_NEAR(invp_slot_amount(w, 2), -3.33, 1e-9);
        } else {
            EXPECT_NEAR(invp_slot_amount(w, 0), -10, 1e-9);
            EXPECT_EQ(invp_slot_vat(w, 0), "1");  // the default code
            EXPECT_EQ(invp_slot_nominal(w, 1), "");
        }
        EXPECT_EQ(invp_slot_nominal(w, 0), "4900");
    }
}

// Line-level entries: each discount, the free line's list value, and what
// the entries leave of the line's list value less its value on the account
// of the largest discount.
TEST_F(InvoiceLedger, LineDiscountChargesPostTheirResidueToTheLargestDiscount) {
    const char* line_key = "OP1          1";
    put_row("ce/cgrepos.m", disc_entry(line_key, "0001", 'L', "VAL", 5, "4901"));
    // The free-of-charge entry has no value of its own. It is worked out below from the free line,
    // at 7 x 3 = 21.
    put_row("ce/cgrepos.m", disc_entry(line_key, "0002", 'L', "FOC", 0, "4950"));
    put_row("ce/cgrepos.m", disc_entry(line_key, "0003", 'L', "VAL", 12, "4902"));
    opdet_row free{};
    field_set(free.line_key, "OP1          2");
    free.list_price = 7;
    free.despatched_qty = 3;
    put_row("op/opdet.m", free);
    // The link row leads from the discounted line to the free line. Without it the free-of-charge
    // entry could not be valued.
    opdeth_row link{};
    field_set(link.link_key, line_key);
    field_set(link.line_key, "OP1          2");
    put_row("op/opdeth.m", link);

    document d;
    field_set(d.ctx.order_line.line_key, line_key);
    // The list value is 10 x 10 = 100 and the line's value 80, so 20 of discount must be explained
    // by the entries.
    d.ctx.order_line.list_price = 10;
    d.ctx.order_line.despatched_qty = 10;
    d.ctx.order_line.net_value = 80;
    // The posting passed in has a type but no account; each entry supplies its own.
    invp_posting line;
    field_set(line.type, "G");
    ASSERT_EQ(invp_disc_charge_postings(d.ctx, line_key, line), 0);
    EXPECT_EQ(d.ctx.error_count, 0);
    ASSERT_EQ(d.ctx.units.cost_analysis(d.ctx), 0);
    slinv_row w{};
    char key[40];
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
    ASSERT_GE(dbi_read(d.invoices.handle, DBI_EQUAL, key, 1, 0, &w, sizeof w), 0);
    // 100 list less 80 value less 17 of discounts leaves 3, for the largest
    // entry: the free line's 21.
    const std::pair<const char*, double> expected[] = {{"4901", -5}, {"4950", -24}, {"4902", -12}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(invp_slot_nominal(w, i), expected[i].first) << i;
        EXPECT_DOUBLE_EQ(invp_slot_amount(w, i), expected[i].second) << i;
    }
    // The residue joins the slot of its account and must not show up as a fourth one.
    EXPECT_EQ(invp_slot_nominal(w, 3), "");
}

TEST_F(InvoiceLedger, AFreeOfChargeEntryWithoutItsLineIsLoggedAndNotPosted) {
    // The entry has no link row in op/opdeth.m, which the fixture has emptied, so there is no line
    // to take a value from.
    put_row("ce/cgrepos.m", disc_entry("OP1", "0001", 'O', "FOC", 0, "4950"));
    document d;
    // The unit still returns 0: the entry is reported through the log and the error count, and the
    // document goes on.
    ASSERT_EQ(d.ctx.units.charge_lines(d.ctx), 0);
    EXPECT_EQ(d.ctx.error_count, 1);
    EXPECT_NE(log_text().find("Free-of-charge line of OP1"), std::string::npos);
    // Nothing was posted, yet the flush starts the document and writes its empty first row. That
    // is why the read below finds a row and only its slot is blank.
    ASSERT_EQ(d.ctx.units.cost_analysis(d.ctx), 0);
    slinv_row w{};
    char key[40];
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
    ASSERT_GE(dbi_read(d.invoices.handle, DBI_EQUAL, key, 1, 0, &w, sizeof w), 0);
    EXPECT_EQ(invp_slot_nominal(w, 0), "");
}

// A nominal code that passes the account check: open to direct posting and with a blank status.
nlmast_row posting_code(const char* code) {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Code ") + code);
    r.direct_posting = 'Y';
    r.status = ' ';
    return r;
}

// Adds a nominal ledger to the fixture, with five valid codes and an open context for the check.
// Codes outside those five, such as NONE-100-AA, count as invalid.
class LineAccounts : public InvoiceLedger {
protected:
    void SetUp() override {
        InvoiceLedger::SetUp();
        for (const char* t : {"nl/nlmast.m", "nl/nlcode.m", "nl/nlcost.m", "nl/nlacc.m"}) clear_table(t);
        // The structure fits the codes used here: four, three and two characters, as in
        // GOOD-100-AA.
        set_key("NLCODESTR", "4-3-2");
        set_key("NLCCSTR", nullptr);
        set_key("NLACSTR", nullptr);
        for (const char* code : {"GOOD-100-AA", "SALE-100-AA", "STCK-100-AA", "COST-100-AA", "LINE-100-AA"})
            put_row("nl/nlmast.m", posting_code(code));
        // Opened last, after the structure keys and the codes are in place, so the context starts
        // from the finished set-up.
        ASSERT_EQ(nl_open_files(-1, &context_, 0), 0);
    }
    void TearDown() override { nl_close_files(&context_); }

    // The defaults go in as sales, goods, stock and cost, in that order. All four have the same
    // form, so exchanging two would compile and only show in which default is used. The two -1
    // stand where the unit passes its table handles; service cost is off and the nominal ledger is
    // installed.
    int check(opdet_row& line, const char* cos) {
        return invp_line_accounts_check(&line, &context_, cos, "SALE-100-AA", "GOOD-100-AA", "STCK-100-AA",
                                        "COST-100-AA", -1, -1, "NO", "Y", nullptr);
    }
    nl_valid_context context_{};
};

opdet_row line_with(const char* sales, const char* stock, const char* cost, const char* type = "P") {
    opdet_row l{};
    field_set(l.line_key, "OP1          1");
    field_set(l.line_type, type);
    field_set(l.nominal_code1, sales);
    field_set(l.nominal_code2, stock);
    field_set(l.nominal_code3, cost);
    return l;
}

TEST_F(LineAccounts, InvalidAccountsAreReplacedByTheDefaultsAndLogged) {
    struct account_case {
        const char* name;
        const char* cos;
        const char* sales;
        const char* stock;
        const char* cost;
        int result;
        const char* sales_after;
        const char* stock_after;
        const char* cost_after;
        const char* logged;
    };
    // Cost of sales decides the default for the sales account: the goods account when off, the
    // sales account when on. When off, the stock and cost accounts are not examined, so even
    // "BAD!" stays. A blank account is not invalid and is neither replaced nor logged.
    const account_case cases[] = {
        {"all valid", "YES", "LINE-100-AA", "STCK-100-AA", "COST-100-AA", 0, "LINE-100-AA", "STCK-100-AA",
         "COST-100-AA", nullptr},
        {"OPCOS NO: goods default, stock and cost not looked at", "NO", "NONE-100-AA", "BAD!", "BAD!", -1,
         "GOOD-100-AA", "BAD!", "BAD!", "the default goods account was used"},
        {"OPCOS YES: sales default", "YES", "NONE-100-AA", "STCK-100-AA", "COST-100-AA", -1, "SALE-100-AA",
         "STCK-100-AA", "COST-100-AA", "the default sales account was used"},
        {"invalid stock and cost", "YES", "LINE-100-AA", "NONE-100-AA", "NONE-200-AA", -1, "LINE-100-AA",
         "STCK-100-AA", "COST-100-AA", "the default cost account was used"},
        {"a blank stock account stays", "YES", "LINE-100-AA", "", "COST-100-AA", 0, "LINE-100-AA", "",
         "COST-100-AA", nullptr},
    };
    for (const account_case& c : cases) {
        const size_t before = log_text().size();
        opdet_row line = line_with(c.sales, c.stock, c.cost);
        // The check changes the line in place and returns -1 whether one account or two were
        // replaced, so the result does not tell how many.
        EXPECT_EQ(check(line, c.cos), c.result) << c.name;
        EXPECT_STREQ(line.nominal_code1, c.sales_after) << c.name;
        EXPECT_STREQ(line.nominal_code2, c.stock_after) << c.name;
        EXPECT_STREQ(line.nominal_code3, c.cost_after) << c.name;
        const std::string added = log_text().substr(before);
        if (c.logged) {
            EXPECT_NE(added.find(c.logged), std::string::npos) << c.name << "\n" << added;
            EXPECT_NE(added.find("Order OP1 "), std::string::npos) << c.name << "\n" << added;
            EXPECT_NE(added.find(" line    1 "), std::string::npos) << c.name << "\n" << added;
            // The name of the log section must not appear; the log has to hold the readable
            // message with order and line.
            EXPECT_EQ(added.find("acc_error"), std::string::npos) << c.name << "\n" << added;
        } else {
            EXPECT_EQ(added.find("Order OP1"), std::string::npos) << c.name << "\n" << added;
        }
    }
}

TEST_F(LineAccounts, BundleLinesAreCheckedEvenWithoutTheNominalLedger) {
    // With "N" for the nominal ledger the product line is passed over: result 0 and its invalid
    // account kept.
    opdet_row product = line_with("NONE-100-AA", "", "", "P");
    EXPECT_EQ(invp_line_accounts_check(&product, &context_, "NO", "SALE-100-AA", "GOOD-100-AA", "", "", -1, -1, "NO",
                                       "N", nullptr),
              0);
    EXPECT_STREQ(product.nominal_code1, "NONE-100-AA");
    // Account and settings are the same as for the product, so the type 'B' alone brings about the
    // check. Cost of sales is "NO", hence the goods default.
    opdet_row bundle = line_with("NONE-100-AA", "", "", "B");
    EXPECT_EQ(invp_line_accounts_check(&bundle, &context_, "NO", "SALE-100-AA", "GOOD-100-AA", "", "", -1, -1, "NO",
                                       "N", nullptr),
              -1);
    EXPECT_STREQ(bundle.nominal_code1, "GOOD-100-AA");
}

// The entry the document units log their line errors through (contract
// components of credit notes): the context's message as the line's account
// error on the run log.
TEST_F(InvoiceLedger, LineErrorOfTheDocumentGoesToTheRunLog) {
    // The table starts out zeroed, so a pointer that is not null can only come from the install
    // function. It is asserted before the call, as calling a null entry would end the test
    // program.
    invoice_units units{};
    invp_invoice_ledger_install(units);
    ASSERT_NE(units.acc_error_log, nullptr);
    document d;
    // The log line takes order and line number from the context's order line and its text from the
    // context's message, so both are set first.
    d.ctx.order_line = line_with("LINE-100-AA", "", "");
    d.ctx.message = "component 00001 is held";
    const size_t before = log_text().size();
    EXPECT_EQ(units.acc_error_log(d.ctx), 0);
    const std::string added = log_text().substr(before);
    EXPECT_NE(added.find("Order OP1 "), std::string::npos) << added;
    EXPECT_NE(added.find(" line    1 "), std::string::npos) << added;
    EXPECT_NE(added.find("component 00001 is held"), std::string::npos) << added;
}

// ------------------------------------------------------------------ variants of the line postings

// The product line OP1/1 of the variant tests: goods 100.00 to 4000, cost
// 60.00 from stock account 1300 to cost account 5100, VAT 17.50.
void variant_line(document& d) {
    opdet_row& line = d.ctx.order_line;
    field_set(line.line_key, "OP1          1");
    field_set(line.line_type, "P");
    field_set(line.nominal_code1, "4000");
    field_set(line.nominal_code2, "1300");
    field_set(line.nominal_code3, "5100");
    field_set(line.vat_code, "1");
    line.despatched_qty = 4;
    line.unit_cost = 7;
    d.ctx.line_net = 100;
    d.ctx.line_vat = 17.5;
    d.ctx.line_cost = 60;
}

// The amount of the distribution slots of nominal in the current row; NaN
// when none holds it.
double slot_of(const invoice_run_context& ctx, const char* nominal) {
    // Starting from NaN keeps a missing account apart from a slot of amount 0. The first match
    // replaces it by 0 before adding. Only the row still being filled is read, so a test must call
    // this before another row is started.
    double sum = std::nan("");
    for (int i = 0; i < INVP_VAT_SLOTS; ++i)
        if (invp_slot_nominal(ctx.invoice_row, i) == nominal)
            sum = (std::isnan(sum) ? 0 : sum) + invp_slot_amount(ctx.invoice_row, i);
    return sum;
}

// Customs duty: the issued quantities of the line at their layers' customs
// cost (else the layer's cost) give the average cost for customs and, at the
// line's customs rate, the duty, which moves from the cost account to the
// customs account.
TEST_F(InvoiceLedger, CustomsDutyOfTheIssuedLayersMovesFromCostToCustoms) {
    for (const char* t : {"op/opmem.m", "st/stque.m", "st/stqmmi.m"}) clear_table(t);
    struct layer {
        const char* sequence;
        double quantity, cost, customs_cost;
    };
    struct customs_case {
        const char* name;
        std::vector<layer> layers;
        double average, duty;
    };
    // In the first case 31.00 over 5 units gives the average of 6.2, and 10 % of 31.00 is the duty
    // of 3.10. With nothing issued the average is the line's unit cost of 7, and no duty is
    // posted.
    const customs_case cases[] = {
        // 2 x 8.00 (customs cost) + 3 x 5.00 (layer cost) = 31.00; 10 % of it.
        {"two layers", {{"000001", 2, 9, 8}, {"000002", 3, 5, 0}}, 6.2, 3.10},
        {"nothing issued", {}, 7, 0},
    };
    for (const customs_case& c : cases) {
        const child_result run = in_process([&] {
            install_projects({"DA0515"});
            int memo = 0;
            for (const layer& l : c.layers) {
                char layer_key[40];
                // The layer key is a 22-character stock part followed by a 6-character sequence,
                // both padded. It is copied with memcpy because the padding belongs to the key and
                // the field is filled by its full size.
                std::snprintf(layer_key, sizeof layer_key, "%-22.22s%-6.6s", "01P1", l.sequence);
                stque_row q{};
                stque_x qx{};
                std::memcpy(q.stock_key, layer_key, sizeof q.stock_key);
                field_set(q.sequence, l.sequence);
                q.unit_cost = l.cost;
                // A customs cost of 0 means none is given, and the layer's own cost is used in its
                // place, as for the second layer.
                qx.cost_for_customs = l.customs_cost;
                FXMarkColumns(65, -1);
                EXPECT_TRUE(FileWritex(65, 1, -1, &q, &qx, 0, sizeof q, sizeof qx)) << c.name;
                opmem_row m{};
                std::memcpy(m.layer_key, layer_key, sizeof m.layer_key);
                // Counts up from 100001, so each memo has a number of its own with six digits.
                const std::string number = std::to_string(100000 + ++memo).substr(0, 6);
                field_set(m.memo_number, number);
                // The memo carries the line key as its document number; this is what connects the
                // issued quantity to the order line.
                field_set(m.document_number, "OP1          1");
                m.quantity = l.quantity;
                put_row("op/opmem.m", m);
            }
            document d;
            variant_line(d);
            d.ctx.order_line_x.customs_rate = 10;
            field_set(d.ctx.order_line_x.gl_customs_acc, "CUSTOMS");
            ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0);
            EXPECT_NEAR(d.ctx.order_line_x.cost_for_customs, c.average, 1e-9) << c.name;
            // The duty adds to the negative cost posting, -60 - 3.10 = -63.10, and stands positive
            // on CUSTOMS. The two cancel, so the document's gross is not touched, and the stock
            // account keeps its 60.
            EXPECT_NEAR(slot_of(d.ctx, "5100"), -60 - c.duty, 1e-9) << c.name;
            if (c.duty != 0)
                EXPECT_NEAR(slot_of(d.ctx, "CUSTOMS"), c.duty, 1e-9) << c.name;
            else
                EXPECT_TRUE(std::isnan(slot_of(d.ctx, "CUSTOMS"))) << c.name;
            EXPECT_NEAR(slot_of(d.ctx, "1300"), 60, 1e-9) << c.name;
        });
        EXPECT_EQ(run.status, 0) << c.name;
        // Emptied after each case, or the layers of the first would be found by the second, which
        // expects none.
        for (const char* t : {"op/opmem.m", "st/stque.m", "st/stqmmi.m"}) clear_table(t);
    }
    set_projects({});
}

// A line's surcharge is income in the document's gross, posted to the
// surcharge account of its excise code; where that is not on file, to the
// line's sales account, so that the postings still add up to the gross.
TEST_F(InvoiceLedger, SurchargeIsPostedAndCountedInTheGross) {
    struct surcharge_case {
        const char* excise_code;
        const char* account;
    };
    // E1 is on file with a surcharge account. E9 is not on file and the last case has no code at
    // all; both fall back to the sales account 4000.
    const surcharge_case cases[] = {{"E1", "SURACC"}, {"E9", "4000"}, {"", "4000"}};
    const child_result run = in_process([&] {
        install_projects({"DA0690"});
        clear_table("ce/ceexcod.m");
        clear_table("ce/cesurch.m");
        ceexcod_row code{};
        ceexcod_x code_x{};
        field_set(code.excise_code, "E1");
        field_set(code.account, "EXCISE");
        // The surcharge account is in the extension of the excise code and differs from the code's
        // plain account, so mixing up the two would show.
        field_set(code_x.sur_gl_code, "SURACC");
        FXMarkColumns(191, -1);
        EXPECT_TRUE(FileWritex(191, 1, -1, &code, &code_x, 0, sizeof code, sizeof code_x));
        for (const surcharge_case& c : cases) {
            document d;
            variant_line(d);
            field_set(d.ctx.order_line_x.excise_code, c.excise_code);
            d.ctx.order_line_x.surcharge = 1.5;
            // Set before the line is posted, because the posting adds the surcharge to it: 1.5 x 4
            // = 6, and 117.5 + 6 = 123.5.
            d.ctx.doc_gross_total = 117.5;
            ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0);
            EXPECT_NEAR(d.ctx.doc_gross_total, 123.5, 1e-9) << c.excise_code;
            EXPECT_NEAR(d.ctx.doc_surcharge_total, 6, 1e-9) << c.excise_code;
            // On the sales account the surcharge merges with the goods into one slot of 100 + 6;
            // on its own account it stands alone.
            const double expected = std::string(c.account) == "4000" ? 106 : 6;  // with the goods where merged
            EXPECT_NEAR(slot_of(d.ctx, c.account), expected, 1e-9) << c.excise_code;
        }
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

// Indian legal papers: a line's excise goes to its excise code's account;
// a code not on file posts none.
TEST_F(InvoiceLedger, IndianExciseGoesToTheAccountOfItsCode) {
    set_key("LEGALPAPER", "INDIA");
    clear_table("ce/ceexcod.m");
    ceexcod_row code{};
    field_set(code.excise_code, "E1");
    field_set(code.account, "EXCACC");
    code.rate = 10;
    put_row("ce/ceexcod.m", code);
    // The amount of the excise is the same for both codes, so it is only the code's presence on
    // file that decides whether a slot appears. NaN from slot_of means that there is none.
    for (const char* excise_code : {"E1", "E9"}) {
        document d;
        variant_line(d);
        field_set(d.ctx.order_line_x.excise_code, excise_code);
        d.ctx.line_excise = 10;
        ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0);
        if (std::string(excise_code) == "E1")
            EXPECT_NEAR(slot_of(d.ctx, "EXCACC"), 10, 1e-9);
        else
            EXPECT_TRUE(std::isnan(slot_of(d.ctx, "EXCACC")));
    }
    // The fixture does not reset this key, and later tests expect the ordinary postings.
    set_key("LEGALPAPER", nullptr);
}

// The assessable value of a line goes with the slot of its goods into the
// invoice row's extension, row by row.
TEST_F(InvoiceLedger, AssessableValuesFollowTheirSlotsIntoTheInvoiceRows) {
    const child_result run = in_child([] {
        install_projects({"DA0483"});
        clear_table("sl/slinv.m");
        clear_table("sl/slinvvc.m");
        document d;
        variant_line(d);
        d.ctx.order_line_x.assess_value = 12.5;  // x 4 = 50.00
        ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0);
        // Fills the line afresh and then changes what differs. The goods account and VAT code stay
        // the same, so the goods of both lines share slot 0 and their assessable values add up to
        // 50 + 5 = 55.
        variant_line(d);
        field_set(d.ctx.order_line.line_key, "OP1          2");
        d.ctx.order_line.despatched_qty = 2;
        d.ctx.order_line_x.assess_value = 2.5;  // x 2 = 5.00, the same goods slot
        ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0);
        // The two lines take four slots: goods, stock, cost and VAT. These six postings fill the
        // row to ten, so that the next account opens the second row.
        for (int i = 0; i < 6; ++i) d.post("G", ("41" + std::to_string(10 + i)).c_str(), 1);
        // The value waits in the context for the next posting and must go with that posting into
        // the new row, not into the row being closed.
        d.ctx.post_assess_pending = 7;  // the first slot of the second row
        d.post("G", "4999", 1);
        d.totals(206, 35, 120);
        ASSERT_EQ(d.finish(), 0);

        // Slot 1 is 0 in both rows: the value belongs to the goods slot only, and the first row's
        // 55 must not be carried over into the second.
        const double expected[2][2] = {{55, 0}, {7, 0}};  // [row][slot 0, slot 1]
        for (int row = 0; row < 2; ++row) {
            char key[40];
            std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/%03d", "C1", row + 1);
            slinv_row r{};
            slinv_x x{};
            FXMarkColumns(156, -1);
            ASSERT_TRUE(FileReadx(156, 1, -1, 'D', 1, key, 0, &r, &x, 0, sizeof r, sizeof x)) << key;
            double values[10];
            // The extension keeps the ten values as one block of bytes, so they are copied out
            // into doubles before they are read.
            std::memcpy(values, x.assess_value, sizeof values);
            EXPECT_DOUBLE_EQ(values[0], expected[row][0]) << row;
            EXPECT_DOUBLE_EQ(values[1], expected[row][1]) << row;
        }
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

// EC trade: each line's goods carry its EC flag and nature; the first line
// of the document also gives them to the document (entry 10), which no
// flushed row clears. Without EC trade they are blank.
struct ec_lines_double {
    // Answers for the two lines of the test with different flags and natures; 1 means found and 0
    // not. The widths are given because the targets arrive as plain pointers.
    static int read(invoice_run_context&, const char* key, char* flag, char* nature) {
        if (std::string(key) == "OP1          1") {
            field_set(flag, 3, "Y");
            field_set(nature, 3, "1");
            return 1;
        }
        if (std::string(key) == "OP1          2") {
            field_set(flag, 3, "N");
            field_set(nature, 3, "2");
            return 1;
        }
        return 0;
    }
};

TEST_F(InvoiceLedger, TheFirstLineGivesTheDocumentItsEcFields) {
    static const invp_ec_service service{nullptr, nullptr, ec_lines_double::read};
    for (const bool in_use : {true, false}) {
        // A null pointer takes the service away, which is how the second pass runs without EC
        // trade.
        invp_ec_register(in_use ? &service : nullptr);
        document d;
        // Without cost of sales a line posts just goods and VAT, so the second line's goods are
        // expected in slot 2 when they are kept apart. When they merge with the first line's, slot
        // 2 stays blank.
        field_set(d.ctx.cos_posting, "NO");
        variant_line(d);
        ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0);
        variant_line(d);
        field_set(d.ctx.order_line.line_key, "OP1          2");
        ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0);
        const std::string first = std::string(d.ctx.ec_slots[10].flag) + d.ctx.ec_slots[10].nature;
        EXPECT_EQ(first, in_use ? "Y1" : "") << in_use;
        // The two lines' goods kept apart by their EC fields.
        EXPECT_EQ(invp_slot_nominal(d.ctx.invoice_row, 2), in_use ? "4000" : "") << in_use;
        // Ten more accounts do not fit beside the slots already used, so a row is flushed on the
        // way. Entry 10 lies behind the slots 0 to 9 of a row and must keep the first line's
        // values.
        for (int i = 0; i < 10; ++i) d.post("G", ("41" + std::to_string(10 + i)).c_str(), 1);
        EXPECT_EQ(std::string(d.ctx.ec_slots[10].flag) + d.ctx.ec_slots[10].nature, first) << in_use;
    }
    invp_ec_register(nullptr);
}

// Bills of exchange: the order's letter flags one character each, its
// letter bank and its method in the row, and its payment category whole
// in the row's extension.
TEST_F(InvoiceLedger, LetterColumnsOfTheInvoiceRow) {
    const child_result run = in_child([] {
        install_projects({"DA0417"});
        clear_table("sl/slinv.m");
        clear_table("sl/slinvc.m");
        document d;
        d.ctx.letters_wanted = -1;
        char* header = reinterpret_cast<char*>(&d.ctx.order_header);
        // These header columns are reached by their byte offsets: the method at 591, the two
        // letter flags at 594 and the bank at 603. The flags are copied with memcpy as two bare
        // characters without a terminator.
        row_text_put(header, 591, 3, "PC");
        std::memcpy(header + 594, "AB", 2);
        row_text_put(header, 603, 10, "BANK1");
        field_set(d.ctx.order_header_x.payment_category, "CAT1");
        d.post("G", "4000", 100);
        d.totals(100, 0, 0);
        ASSERT_EQ(d.finish(), 0);
        char key[40];
        std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
        slinv_row r{};
        slinv_x x{};
        // Read as a program started now reads it.
        FileCloseAll();
        // Goes with closing the files: the table is opened again and its extension definition
        // built again, so the values below come from what was stored.
        FileExtensionsForget();
        FXMarkColumns(156, -1);
        ASSERT_TRUE(FileReadx(156, 1, -1, 'D', 1, key, 0, &r, &x, 0, sizeof r, sizeof x));
        const auto rows = slinv_rows();
        ASSERT_EQ(rows.size(), 1u);
        // Each flag has two bytes in the row, its character and a terminator. The expected string
        // needs its length, as it would otherwise end at the first zero byte.
        EXPECT_EQ(std::string(rows[0].letter_flags, 4), std::string("A\0B\0", 4));
        EXPECT_STREQ(rows[0].letter_bank, "BANK1");
        // The order's method in the row's own column, the category whole
        // beside it.
        EXPECT_EQ(field_text(rows[0].payment_category), "PC");
        EXPECT_STREQ(x.payment_category, "CAT1");
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

}  // namespace
