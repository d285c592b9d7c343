// The letter charges billed on sales invoices, on a temporary company with
// the letters module installed, on both back ends: a charge invoice raised
// in pages of ten lines, numbered from the order series and posted at once,
// and the charges added to the lines of an unposted sales invoice.
#include "common/postings/letter_generation/charge_invoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/postings/letter_generation/letter_charges.h"
#include "common/postings/letters/letter_test_support.h"
#include "common/postings/letters/letters.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "records/testing/read_back.h"
#include "tables/currencies.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"
#include "tables/payment_terms.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"

namespace {

using common_test::key_value;
using common_test::put_row;
using common_test::set_key;
using letter_test::empty;
using letter_test::installed;
using read_back::rows_of;

TempCompanyEnvironment* const charge_company = temp_company();

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

class ChargeInvoice : public BackendCompanyTest {
protected:
    // The expected numbers, page counts and item counts are absolute, so each test starts from
    // empty tables, fixed system keys and a new work table. The base set-up comes first; when it
    // skips or fails, nothing here runs and no work table exists.
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m",
                              "nl/nltrane.m", "nl/nljrn.m", "sl/slinv.m", "sl/slinve.m", "sl/slitem.m",
                              "sl/slitemc.m", "sl/slcust.m", "ce/cecont.m", "cm/cmpaytyp.m"})
            empty(t);
        // OPIBATCH supplies the first six characters of the keys of raised invoices. OPLASTINV is
        // empty and OPLASTORD stands at 000041, so unless a test changes them the next invoice is
        // OP/I000042.
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4-3"},   {"NLPERIOD", "05"},     {"NLYEAR", "26"},       {"NLBASECURR", "GBP"},
            {"BASECURR", "GBP"},    {"NLCURRTYPE", "01"},   {"NLROUNDACC", "9999-999"},
            {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},      {"NLSEQUENCE", "0000000100"},
            {"NLSEQGROUP", "0000000500"}, {"NLLASTJRN", "000000012 "}, {"NL_INSTAL", "YES"},
            {"SLNLPOST", "NO"},     {"SLPERIOD", "5"},      {"SLYEAR", "2026"},     {"SLCURRTYPE", "01"},
            {"SLCONTPOST", "DETAIL"}, {"SLINVPOST", "NO"},  {"SLMULTCOMP", "NO"},   {"SLNLCONTRL", "1100-100"},
            {"NLGROUPNO", "0000000100"}, {"JC_INSTAL", "NO"}, {"PR_INSTAL", "NO"}, {"SLCREDDAYS", "99999"},
            {"SLLASTVPI", "000000"}, {"SLLASTVPC", "000000"}, {"SLCRCHECK", "DUE"}, {"CM_INSTAL", "NO"},
            {"OPIBATCH", "SI0100"}, {"OPLASTINV", ""},      {"OPLASTORD", "000041"},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        installed(company(), {"DA0417"});
        slcust_row c{};
        field_set(c.customer, "C0000001");
        field_set(c.name, "Customer C0000001");
        put_row("sl/slcust.m", c);
        cecont_row k{};
        std::snprintf(k.contra_key, sizeof k.contra_key, "%-10.10s", "R");
        field_set(k.control_account, "1100-100");
        put_row("ce/cecont.m", k);
        pay_type("PT01", "C1 ");
        pay_type("PT02", "C1 I");
        FileCloseAll();
        // Spool files of an earlier test would otherwise be read by spooled() as output of this
        // one.
        std::filesystem::remove_all(spool_dir());
        ASSERT_TRUE(cm_charge_work_create(work_path, sizeof work_path)) << errcode;
        work = dbi_open(work_path, 1, 0, 0);
        ASSERT_GE(work, 0);
    }
    // gtest runs this after a skipped or failed SetUp too, hence the checks on work and work_path.
    // The work table is closed before it is dropped.
    void TearDown() override {
        if (work >= 0) dbi_close(work, 0);
        if (*work_path) cm_charge_work_drop(work_path);
        cm_charges_forget();
        cm_letters_forget();
        BackendCompanyTest::TearDown();
    }
    static void pay_type(const char* code, const char* charge) {
        cmpaytyp_row t{};
        field_set(t.pay_type, code);
        field_set(t.description, "Bill");
        std::snprintf(t.charge_code, sizeof t.charge_code, "%s", charge);
        field_set(t.posting_class, "D");
        put_row("cm/cmpaytyp.m", t);
    }
    // A work row of the type with n charge lines of amount each.
    void work_row(const char* type, int n, double amount) {
        // Unused lines stay zeroed. Kinds alternate G and V from the first line, so both occur
        // once n is 2. n must not exceed the lines that a row holds.
        charge_work_row r{};
        field_set(r.pay_type, type);
        for (int i = 0; i < n; ++i) {
            field_set(r.nominal[i], "7000");
            char d[32];
            std::snprintf(d, sizeof d, "Charge %d", i + 1);
            field_set(r.description[i], d);
            r.amount[i] = amount;
            field_set(r.kind[i], i % 2 ? "V" : "G");
            field_set(r.vat_code[i], "S21");
        }
        ASSERT_GE(dbi_write(work, &r, sizeof r, 0), 0) << errcode;
    }
    struct page_seen {
        std::string key;
        int lines = 0;
        double amount = 0;
        std::string posted;
    };
    // The tests index the result, so they rely on rows_of giving the pages in page order. A key is
    // 28 characters: batch 6, account 8, number 10, a slash and page 3. A slot counts as a line
    // when its nominal is filled.
    static std::vector<page_seen> pages() {
        std::vector<page_seen> out;
        for (const slinv_row& r : rows_of<slinv_row>("sl/slinv.m")) {
            page_seen p{std::string(r.invoice_key, 28), 0, r.gross_amount, trimmed(field_text(r.posted))};
            for (int s = 0; s < SL_INVOICE_SLOTS; ++s)
                if (!slinv_slot_get(r, s).nominal.empty()) ++p.lines;
            out.push_back(p);
        }
        return out;
    }
    std::filesystem::path spool_dir() const { return temp_company()->root() / company() / "spool"; }
    // The text of the spool jobs written since the fixture began.
    std::string spooled() const {
        std::string out;
        // With the error code, a spool directory that does not exist yields an empty text instead
        // of an exception.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(spool_dir(), ec))
            if (e.path().extension() == ".txt") out += common_test::slurp(e.path());
        return out;
    }
    int raise(char* number, double charges) {
        // The empty charge code bills all rows of the work table. charges is passed separately
        // from the lines, so a test has to keep it equal to the sum of the amounts it wrote.
        const int n = cm_charge_invoice_create(&work, "C0000001", "15/05/26", "BE01", charges, "INV0000001", "", "",
                                               number);
        return n;
    }

    char work_path[256] = {};
    int work = -1;
};

TEST_P(ChargeInvoice, TwentyThreeLinesMakeThreePagesNumberedFromTheOrderSeries) {
    // The rows hold 10 + 10 + 3 = 23 lines of 1.00, hence the total 23.00 and pages of 10, 10 and
    // 3 lines. Each row has a type of its own because the type is the key of the work table.
    work_row("PT01", 10, 1.00);
    work_row("PT03", 10, 1.00);
    work_row("PT04", 3, 1.00);
    char number[16] = {};
    ASSERT_EQ(raise(number, 23.00), 1);
    FileCloseAll();
    // An empty OPLASTINV: the invoice continues the order numbers.
    EXPECT_EQ(trimmed(number), "OP/I000042");
    // The number is drawn from the order series itself, so the key moves on from 000041 instead of
    // staying behind the invoice.
    EXPECT_EQ(trimmed(key_value("OPLASTORD")), "000042");
    const auto seen = pages();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].key, "SI0100C0000001OP/I000042/001");
    EXPECT_EQ(seen[2].key, "SI0100C0000001OP/I000042/003");
    EXPECT_EQ(seen[0].lines, 10);
    EXPECT_EQ(seen[1].lines, 10);
    EXPECT_EQ(seen[2].lines, 3);
    // Each page carries the total of the whole invoice, not the share of its own lines.
    for (const page_seen& p : seen) {
        EXPECT_DOUBLE_EQ(p.amount, 23.00);
        EXPECT_EQ(p.posted, "Y") << p.key;
    }
    // Posted: the invoice's item is in the ledger, pointing at the invoice
    // its letters came from.
    const auto items = rows_of<slitem_row>("sl/slitem.m");
    // Three pages still make one ledger item, since the item stands for the invoice.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::string(items[0].reference, 10), "OP/I000042");
    EXPECT_EQ(trimmed(field_text(items[0].item_text)), "INV0000001");
    EXPECT_DOUBLE_EQ(items[0].outstanding, 23.00);
    // The proof list shows the page in hand: its three lines.
    const std::string list = spooled();
    EXPECT_NE(list.find("CHARGE INVOICE PROOF LIST   Batch SI0100"), std::string::npos) << list;
    EXPECT_NE(list.find("OP/I000042"), std::string::npos) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n') >= 8, true) << list;
    EXPECT_NE(list.find("Charge 3"), std::string::npos) << list;
}

TEST_P(ChargeInvoice, ANumberAlreadyUsedIsPassedOverAndIncludedChargesCloseTheItem) {
    // The next number would be 000999, which the item below occupies even with status C, so 001000
    // is taken and stored back in the key.
    set_key("OPLASTINV", "000998");
    // OP/I000999 is already an invoice of the ledger.
    slitem_row used{};
    std::memcpy(used.account, "C0000001", 8);
    std::memcpy(used.reference, "OP/I000999", 10);
    field_set(used.status, "C");
    put_row("sl/slitem.m", used);
    // Every row is of a type whose letters include their charges.
    work_row("PT02", 4, 2.50);
    char number[16] = {};
    ASSERT_EQ(raise(number, 10.00), 1);
    FileCloseAll();
    EXPECT_EQ(trimmed(number), "OP/I001000");
    EXPECT_EQ(trimmed(key_value("OPLASTINV")), "001000");
    // Without found the test would also pass when no item had been written, as the loop skips
    // other references such as the OP/I000999 put in above.
    bool found = false;
    for (const slitem_row& i : rows_of<slitem_row>("sl/slitem.m")) {
        if (std::string(i.reference, 10) != "OP/I001000") continue;
        found = true;
        EXPECT_EQ(i.status[0], 'C');
        EXPECT_DOUBLE_EQ(i.outstanding, 0);
    }
    EXPECT_TRUE(found);
}

TEST_P(ChargeInvoice, AMissingSeriesRaisesNothing) {
    set_key("OPLASTINV", nullptr);
    set_key("OPLASTORD", nullptr);
    work_row("PT01", 2, 1.00);
    // With neither key present there is no number to give, and the call has to fail before a page
    // is written. It also passes a null number.
    EXPECT_EQ(raise(nullptr, 2.00), 0);
    FileCloseAll();
    EXPECT_TRUE(pages().empty());
}

TEST_P(ChargeInvoice, ChargesGoAfterTheLastLineOfTheSalesInvoice) {
    // An unposted invoice whose last page holds 8 lines.
    slinv_row page{};
    std::memcpy(page.invoice_key, "SI0200C0000001INV0000001/001", 28);
    for (int s = 0; s < 8; ++s) {
        // nominal_code and dist_type are flat strings cut into slots of 18 and 2 characters, so
        // slot s begins at s * 18 and s * 2.
        std::snprintf(page.nominal_code + s * 18, 18, "4000");
        page.dist_type[s * 2] = 'G';
        slinv_slot_put_amount(page, s, 10);
        slinv_slot_put_base(page, s, 10);
    }
    page.gross_amount = page.base_amount = 80;
    field_set(page.posted, "N");
    put_row("sl/slinv.m", page);
    work_row("PT01", 4, 1.25);
    ASSERT_EQ(cm_charges_to_invoice(work, 5.00, "SI0200C0000001INV0000001"), 1);
    FileCloseAll();
    const auto seen = pages();
    // Of the 4 new lines, 2 fill the last slots of page 001 and 2 open page 002. The amount
    // becomes 80.00 + 4 x 1.25 = 85.00.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].lines, 10);
    EXPECT_EQ(seen[1].lines, 2);
    EXPECT_EQ(seen[1].key, "SI0200C0000001INV0000001/002");
    EXPECT_DOUBLE_EQ(seen[0].amount, 85.00);
    // An invoice that is not there is left alone.
    EXPECT_EQ(cm_charges_to_invoice(work, 5.00, "SI0200C0000001INV0000009"), 0);
}

BACKEND_TESTS(ChargeInvoice);

}  // namespace
