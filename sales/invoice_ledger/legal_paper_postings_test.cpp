// The postings of invoices with legal papers on documents. A binary of its
// own: the legal-paper switch keeps the first answer a process gets, so the
// system key is set before anything asks it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "records/services/using.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_ledger/invoice_distribution.h"
#include "sales/invoice_ledger/invoice_ledger.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_invoice_ledger.h"

namespace {

using namespace common_test;

[[maybe_unused]] const auto* const company = temp_company();

struct work_table {
    std::string path;
    int handle = -1;
    explicit work_table(int reclen) {
        char p[256];
        EXPECT_GE(wk_create(p, sizeof p, reclen, 28), 0);
        path = p;
        handle = dbi_open(p, 1, 0, 1);
    }
    ~work_table() { wk_remove(path.c_str()); }
};

// Order OP1 of customer C1 with legal papers: ICMS and ICMS discount
// accounts on its legal-paper header, the document's three contra
// accounts, and its line OP1/1 of goods 100.00 with IPI 10.00, ICMS 18.00
// and an ICMS discount of 2.00.
struct legal_document {
    std::unique_ptr<invoice_run_context> owned = std::make_unique<invoice_run_context>();
    invoice_run_context& ctx = *owned;
    work_table invoices{INVP_DIST_ROW_BYTES};

    legal_document(char full_posting, bool credit) {
        field_set(ctx.batch_ref, "SI0015");
        std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10s", credit ? "CN1" : "OP1");
        field_set(ctx.doc_number, credit ? "CN/0000007" : "OP/0000125");
        field_set(ctx.doc_date, "18/12/26");
        field_set(ctx.default_vat_code, "1");
        field_set(ctx.nl_vat_acc, "2200");
        field_set(ctx.cos_posting, "NO");
        ctx.is_credit_note = credit ? -1 : 0;
        ctx.doc_decimals = ctx.local_decimals = 2;
        ctx.doc_rate_factor = 1;
        field_set(ctx.order_header.order_number, credit ? "CN1" : "OP1");
        for (char* account : {ctx.order_header.customer, ctx.order_header.invoice_account,
                              ctx.order_header.statement_account})
            field_set(account, 9, "C1");
        field_set(ctx.order_header.status, "7");
        ctx.invoice_work_table = invoices.handle;
        invoice_units u;
        invp_invoice_ledger_install(u);
        ctx.units = u;

        ctx.legal_header.full_posting[0] = full_posting;
        field_set(ctx.legal_header.icms_account, "ICMSACC");
        field_set(ctx.legal_header.icms_disc_account, "ICMSDISC");
        field_set(ctx.doc_icms_contra, "ICMSCON");
        field_set(ctx.doc_disc_contra, "DISCCON");
        field_set(ctx.doc_ipi_contra, "IPICON");

        opdet_row& line = ctx.order_line;
        field_set(line.line_key, "OP1          1");
        field_set(line.line_type, "P");
        field_set(line.nominal_code1, "4000");
        field_set(line.vat_code, "1");
        ctx.legal_line.icms_value = 18;
        ctx.legal_line.icms_discount = 2;
        ctx.line_net = 100;
        ctx.line_vat = 10;
    }

    // The sum of the slots of nominal in the current row; NaN when none.
    double slot(const char* nominal) const {
        double sum = std::nan("");
        for (int i = 0; i < INVP_VAT_SLOTS; ++i)
            if (invp_slot_nominal(ctx.invoice_row, i) == nominal)
                sum = (std::isnan(sum) ? 0 : sum) + invp_slot_amount(ctx.invoice_row, i);
        return sum;
    }
};

class LegalPaperPostings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_company();
        set_key("LEGALPAPER", "INVOICE");
        ASSERT_NE(using_legal_paper_doc(), 0);
    }
    void SetUp() override {
        clear_table("sl/slinv.m");
        clear_table("sl/slcust.m");
    }
};

// The goods post with their IPI; the line's ICMS and ICMS discount go
// against the document's contra accounts, its IPI against the IPI contra.
// A document not posted in full posts no goods and writes a gross of 0.
TEST_F(LegalPaperPostings, IcmsAndIpiGoAgainstTheDocumentsContraAccounts) {
    struct legal_case {
        char full_posting;
        double goods;  // NaN: no goods posted
        double gross;
    };
    const legal_case cases[] = {{'Y', 110, 110}, {'n', std::nan(""), 0}, {'N', std::nan(""), 0}};
    for (const legal_case& c : cases) {
        clear_table("sl/slinv.m");
        legal_document d(c.full_posting, false);
        ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0) << c.full_posting;
        if (std::isnan(c.goods))
            EXPECT_TRUE(std::isnan(d.slot("4000"))) << c.full_posting;
        else
            EXPECT_DOUBLE_EQ(d.slot("4000"), c.goods) << c.full_posting;
        const struct {
            const char* nominal;
            double amount;
        } expected[] = {{"ICMSACC", 18}, {"ICMSCON", -18}, {"ICMSDISC", -2}, {"DISCCON", 2},
                        {"2200", 10},    {"IPICON", -10}};
        for (const auto& e : expected) EXPECT_DOUBLE_EQ(d.slot(e.nominal), e.amount) << c.full_posting << e.nominal;

        d.ctx.doc_goods_total = 100;
        d.ctx.doc_vat_total = 10;
        d.ctx.doc_gross_total = 110;
        ASSERT_EQ(d.ctx.units.cost_analysis(d.ctx), 0);
        ASSERT_EQ(d.ctx.units.ledger_write(d.ctx), 0);
        slinv_row r{};
        const int h = dbi_open("sl/slinv.m", 0, 0, 0);
        ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, &r, sizeof r), 0);
        dbi_close(h, 0);
        EXPECT_DOUBLE_EQ(r.gross_amount, c.gross) << c.full_posting;
        EXPECT_DOUBLE_EQ(r.base_amount, 110) << c.full_posting;
    }
}

// A credit note of legal papers not posted in full posts nothing at all.
TEST_F(LegalPaperPostings, ACreditNoteNotPostedInFullPostsNothing) {
    legal_document d('n', true);
    ASSERT_EQ(d.ctx.units.line_postings(d.ctx), 0);
    for (int i = 0; i < INVP_VAT_SLOTS; ++i) EXPECT_EQ(invp_slot_nominal(d.ctx.invoice_row, i), "") << i;
}

// The VAT rounded and posted per slot also goes against the IPI contra.
TEST_F(LegalPaperPostings, SlotVatGoesAgainstTheIpiContra) {
    set_key("OPVATROUND", "0");
    legal_document d('Y', false);
    d.ctx.units.post_amount = [](invoice_run_context& c, invp_posting& line) {
        return invp_dist_add(c, line) < 0 ? -1 : 0;
    };
    for (invp_vat_slot& s : d.ctx.vat_slots) s.vat_code[0] = '}';
    d.ctx.doc_goods_total = 100;
    invp_slot_add(d.ctx, "1", 10, 100, 9.6, 100);
    invp_vat_slots_post(d.ctx);
    EXPECT_DOUBLE_EQ(d.slot("2200"), 10);
    EXPECT_DOUBLE_EQ(d.slot("IPICON"), -10);
    set_key("OPVATROUND", nullptr);
}

// The contra accounts of a document: the run's, replaced by those of its
// customer's ICMS tax operation where that has a row.
TEST_F(LegalPaperPostings, TheTaxOperationChoosesTheContraAccounts) {
    clear_table("ce/cetaxex.m");
    cetaxex_row row{};
    field_set(row.tax_operation, "101");
    field_set(row.icms_contra, "OWNICMS");
    field_set(row.ipi_contra, "OWNIPI");
    put_row("ce/cetaxex.m", row);
    struct contra_case {
        const char* operation;
        const char *icms, *discount, *ipi;
    };
    const contra_case cases[] = {{"101", "OWNICMS", "RUNDISC", "OWNIPI"}, {"999", "RUNICMS", "RUNDISC", "RUNIPI"}};
    for (const contra_case& c : cases) {
        legal_document d('Y', false);
        field_set(d.ctx.lp_icms_contra, "RUNICMS");
        field_set(d.ctx.lp_disc_contra, "RUNDISC");
        field_set(d.ctx.lp_ipi_contra, "RUNIPI");
        field_set(d.ctx.legal_header.cust_icms_op, c.operation);
        ASSERT_NE(d.ctx.units.contra_accounts, nullptr);
        d.ctx.units.contra_accounts(d.ctx);
        EXPECT_STREQ(d.ctx.doc_icms_contra, c.icms) << c.operation;
        EXPECT_STREQ(d.ctx.doc_disc_contra, c.discount) << c.operation;
        EXPECT_STREQ(d.ctx.doc_ipi_contra, c.ipi) << c.operation;
    }
}

}  // namespace
