/*
 * Checks the invoice services by storing rows, calling one service and reading the tables back.
 * Invoice rows are built from short lists of analysis lines, so a test states just the amounts
 * that matter to it. The fixture empties the tables and makes GBP the base currency before each
 * test. The reconcile tests compare the stored base amounts before and after the call, and the
 * numbering tests first build or clear a number range. Success is not one value here: reconcile
 * returns 1 after a change, the history write 0, and the number service -1.
 */
#include "common/postings/sales_invoice_posting/invoice_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/common_sales_invoice_posting.h"
#include "tables/currencies.h"

namespace {

using namespace common_test;

// One analysis line of an invoice row; the tests use type 'G' for goods and 'V' for VAT.
struct slot_spec {
    char type;
    double amount;  // currency
    double base;
};

// Builds a row whose key is batch (6), customer (8) and number (10), blank-padded, then a slash
// and a three-digit row number: 28 characters. Slots beyond the given list stay zero, so they add
// nothing to the invoice's sums. The list must not hold more than SL_INVOICE_SLOTS entries.
slinv_row row_of(const char* batch, const char* cust, const char* number, int row_no,
                 const std::vector<slot_spec>& slots) {
    slinv_row r{};
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/%03d", batch, cust, number, row_no);
    // Only the 28 key characters are copied; the terminator that snprintf wrote stays behind.
    std::memcpy(r.invoice_key, key, 28);
    field_set(r.currency, "USD");
    field_set(r.posted, "N");
    for (size_t i = 0; i < slots.size(); ++i) {
        // Nominal codes stand 18 bytes apart and line types 2 bytes apart, hence the two strides.
        std::snprintf(r.nominal_code + i * 18, 18, "4000-%03zu", i);
        r.dist_type[i * 2] = slots[i].type;
        slinv_slot_put_amount(r, static_cast<int>(i), slots[i].amount);
        slinv_slot_put_base(r, static_cast<int>(i), slots[i].base);
    }
    return r;
}

// The base amounts of the rows of the invoice, slot by slot.
std::vector<double> bases(const char* batch, const char* cust, const char* number) {
    std::vector<double> out;
    const int h = dbi_open("sl/slinv.m", 0, 0, 0);
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s", batch, cust, number);
    // The comparison uses a copy of the 24 characters, so it does not depend on what the reads do
    // to key.
    const std::string prefix(key, 24);
    slinv_row r{};
    // This key has no row number, so the read only sets the position before the invoice's first
    // row and its status is not looked at. Each row then adds SL_INVOICE_SLOTS values, unused
    // slots included, so slot 0 of the second row follows the whole first row.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::memcmp(r.invoice_key, prefix.data(), 24) == 0)
        for (int i = 0; i < SL_INVOICE_SLOTS; ++i) out.push_back(slinv_slot_get(r, i).base);
    dbi_close(h, 0);
    return out;
}

// The operator "*" means that USD times rate gives GBP: 100.00 at 1.5 is 150.00.
rate_record rate_of(double rate) {
    rate_record r{};
    field_set(r.target, "GBP");
    field_set(r.source, "USD");
    r.rate = rate;
    field_set(r.op, "*");
    r.target_decimals = 2;
    r.source_decimals = 2;
    return r;
}

class InvoiceServices : public ::testing::Test {
protected:
    // Stores GBP with two decimals as a currency, matching BASECURR and LOCALDEC. Tests that use
    // the number range tables clear those themselves.
    void SetUp() override {
        temp_company();
        for (const char* t : {"sl/slinv.m", "sl/slinvh.m", "sl/slcust.m", "ce/cencur.m"}) clear_table(t);
        set_key("BASECURR", "GBP");
        set_key("LOCALDEC", "2");
        cencur_row c{};
        std::memset(&c, ' ', 11);
        std::memcpy(c.currency_b, "GBP", 3);
        c.terminator = '\0';
        field_set(c.operator_, "*");
        c.decimals = 2;
        put_row("ce/cencur.m", c);
    }
};

TEST_F(InvoiceServices, ReconcilePutsTheDifferenceOnTheLargestGoodsLineOnce) {
    // 100.00 USD at 1.5 is 150.00 GBP; the lines hold 149.98.
    put_row("sl/slinv.m", row_of("SI0001", "C1", "INV1", 1,
                                 {{'G', 33.33, 50.00}, {'G', 33.34, 50.01}, {'V', 33.33, 49.97}}));
    const int h = dbi_open("sl/slinv.m", 1, 0, 1);
    rate_record rate = rate_of(1.5);
    // The bases add up to 149.98, so the missing 0.02 goes to the second goods line, from 50.01 to
    // 50.03. Its 33.34 is larger than the 33.33 of the first.
    EXPECT_EQ(sl_invoice_reconcile(h, &rate, "SI0001", "C1", "INV1", 0, 0), 1);
    std::vector<double> b = bases("SI0001", "C1", "INV1");
    EXPECT_DOUBLE_EQ(b[0], 50.00);
    EXPECT_DOUBLE_EQ(b[1], 50.03);  // the goods line of the largest amount
    EXPECT_DOUBLE_EQ(b[2], 49.97);
    // The bases now add up to 150.00, so a second call finds no difference and reports no change.
    EXPECT_EQ(sl_invoice_reconcile(h, &rate, "SI0001", "C1", "INV1", 0, 0), 0);
    dbi_close(h, 0);
}

TEST_F(InvoiceServices, ReconcileChoosesAcrossRowsAndTypes) {
    struct table_case {
        const char* name;
        std::vector<slot_spec> row1, row2;
        int changed_index;  // into both rows' slots (10 a row)
    };
    // At rate 1.0 the bases must end equal to the currency amounts. The first case holds 30.01
    // against 30, so its second line drops to 20.00. The last holds 60.02 against 60, so the goods
    // line in row 2 drops from 10 to 9.98 although the VAT line is larger.
    const table_case cases[] = {
        // All VAT lines: the largest VAT line.
        {"all VAT", {{'V', 10, 10}, {'V', 20, 20.01}}, {}, 1},
        // A goods line of zero base does not block a larger VAT line.
        {"zero goods", {{'G', 0, 0}, {'V', 30, 29.99}}, {}, 1},
        // The goods line wins over a larger VAT line, in the second row.
        {"goods in row 2", {{'V', 50, 50.02}}, {{'G', 10, 10}}, 10},
    };
    for (const auto& c : cases) {
        // The cases share one invoice key, so the rows of the case before must be gone first.
        clear_table("sl/slinv.m");
        put_row("sl/slinv.m", row_of("SI0002", "C1", "INV2", 1, c.row1));
        if (!c.row2.empty()) put_row("sl/slinv.m", row_of("SI0002", "C1", "INV2", 2, c.row2));
        const std::vector<double> before = bases("SI0002", "C1", "INV2");
        rate_record rate = rate_of(1.0);
        const int h = dbi_open("sl/slinv.m", 1, 0, 1);
        EXPECT_EQ(sl_invoice_reconcile(h, &rate, "SI0002", "C1", "INV2", 0, 0), 1) << c.name;
        dbi_close(h, 0);
        const std::vector<double> after = bases("SI0002", "C1", "INV2");
        for (size_t i = 0; i < after.size(); ++i)
            if (static_cast<int>(i) != c.changed_index) { EXPECT_DOUBLE_EQ(after[i], before[i]) << c.name << " " << i; }
        EXPECT_NE(after[c.changed_index], before[c.changed_index]) << c.name;
        double sum = 0, currency = 0;
        for (double v : after) sum += v;
        for (const auto& s : c.row1) currency += s.amount;
        for (const auto& s : c.row2) currency += s.amount;
        // Sums of decimal fractions are not exact in binary, so the totals are compared with a
        // tolerance.
        EXPECT_NEAR(sum, currency, 1e-9) << c.name;
    }
}

TEST_F(InvoiceServices, ReconcileWithoutRowsReturnsZero) {
    rate_record rate = rate_of(1.0);
    const int h = dbi_open("sl/slinv.m", 1, 0, 1);
    EXPECT_EQ(sl_invoice_reconcile(h, &rate, "SI0404", "C1", "NONE", 0, 0), 0);
    dbi_close(h, 0);
}

// The customer's own category applies when SLCREDREF is unset or "DELIVERY". With "INVOICE" the
// category comes from the invoice account, B1, and falls back to the customer's own when that
// account, here ZZ, has no row.
TEST_F(InvoiceServices, CreditReferenceOwnOrOfTheInvoiceAccount) {
    slcust_row a{}, b{};
    field_set(a.customer, "A1");
    field_set(a.credit_category, "AAA");
    field_set(a.invoice_account, "B1");
    field_set(b.customer, "B1");
    field_set(b.credit_category, "BBB");
    put_row("sl/slcust.m", a);
    put_row("sl/slcust.m", b);
    set_key("SLCREDREF", nullptr);
    EXPECT_STREQ(cust_credit_ref(-1, &a), "AAA");
    set_key("SLCREDREF", "DELIVERY");
    EXPECT_STREQ(cust_credit_ref(-1, &a), "AAA");
    const child_result r = in_process([&] {
        set_key("SLCREDREF", "INVOICE");
        EXPECT_STREQ(cust_credit_ref(-1, &a), "BBB");
        slcust_row c = a;
        field_set(c.invoice_account, "ZZ");
        EXPECT_STREQ(cust_credit_ref(-1, &c), "AAA");
    });
    EXPECT_EQ(r.status, 0);
}

// The first write adds the history row, the second rewrites it with the new amount and posted
// flag, and mode 1 erases it.
TEST_F(InvoiceServices, HistoryRowAddedRewrittenAndErased) {
    slinv_row r = row_of("SI0003", "C1", "INV3", 1, {{'G', 10, 10}});
    field_set(r.order_no, "ORD1");
    r.base_amount = 10;
    EXPECT_EQ(slinvh_write(&r, 0), 0);
    r.base_amount = 12;
    field_set(r.posted, "Y");
    EXPECT_EQ(slinvh_write(&r, 0), 0);
    const int h = dbi_open("sl/slinvh.m", 0, 0, 0);
    char key[40] = {};
    // The history key is the invoice key without the row number; the zeroed buffer terminates it.
    std::memcpy(key, r.invoice_key, 24);
    slinvh_row hist{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &hist, sizeof hist), 0);
    EXPECT_DOUBLE_EQ(hist.base_amount, 12);
    EXPECT_EQ(field_text(hist.posted), "Y");
    EXPECT_EQ(field_text(hist.order_no), "ORD1");
    dbi_close(h, 0);
    EXPECT_EQ(slinvh_write(&r, 1), 0);
    const int h2 = dbi_open("sl/slinvh.m", 0, 0, 0);
    EXPECT_EQ(dbi_read(h2, DBI_EQUAL, key, 1, 0, &hist, sizeof hist), MISSING);
    dbi_close(h2, 0);
    EXPECT_EQ(slinvh_write(&r, 1), 0);  // missing with mode 1: nothing
}

}  // namespace

namespace {

// A failed ASSERT leaves only this function, and gtest allows it only where the return type is
// void.
void put_raw(const char* path, const std::string& row) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << path << ": " << dbi_errmsg();
    ASSERT_GE(dbi_write(h, row.data(), static_cast<int>(row.size()), 0), 0) << path << ": " << dbi_errmsg();
    dbi_close(h, 0);
}

// The batch number range SLLASTINV of ledger "SL": four-digit numbers from
// next, valid from 2020.
void batch_range(const char* next) {
    clear_table("ce/ceirang.m");
    clear_table("ce/ceirand.m");
    // Both rows are laid out by byte offset in zero-filled strings, so text copied without a
    // terminator still ends in a zero byte. The keys are blank-padded parts of ten characters
    // each.
    std::string range(153, '\0');
    std::snprintf(range.data(), 21, "%-10.10s%-10.10s", "SL", "SLLASTINV");
    std::memcpy(range.data() + 22, "Batches", 7);
    range[64] = 'N';
    const int32_t start = 0, length = 4;
    std::memcpy(range.data() + 66, &start, 4);
    std::memcpy(range.data() + 70, &length, 4);
    put_raw("ce/ceirang.m", range);
    std::string row(219, '\0');
    // The start date is stored as the text of its day number, not as a date.
    const std::string from = std::to_string(datchk("01/01/20"));
    std::snprintf(row.data(), 31, "%-10.10s%-10.10s%-10.10s", "SL", "SLLASTINV", from.c_str());
    std::memcpy(row.data() + 114, "9999", 4);
    std::memcpy(row.data() + 158, next, std::strlen(next));
    put_raw("ce/ceirand.m", row);
}

}  // namespace

TEST_F(InvoiceServices, NextBatchNumberPassesOverBatchesInUse) {
    batch_range("0007");
    // Batch SI0007 has rows: the number after it is given.
    put_row("sl/slinv.m", row_of("SI0007", "C1", "INV7", 1, {{'G', 1, 1}}));
    const child_result r = in_process([] {
        const int h = dbi_open("sl/slinv.m", 0, 0, 0);
        char out[16] = "x";
        // The range stands at 0007, but batch SI0007 is in use, so 0008 is given. The number comes
        // back without the "SI" prefix.
        EXPECT_EQ(sl_next_invoice_no(h, out), -1);
        EXPECT_STREQ(out, "0008");
        // No rows were stored for 0008, yet the next call gives 0009: a number is used up once it
        // is given.
        EXPECT_EQ(sl_next_invoice_no(h, out), -1);
        EXPECT_STREQ(out, "0009");
        dbi_close(h, 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(InvoiceServices, NextBatchNumberFailsWithoutARange) {
    clear_table("ce/ceirang.m");
    clear_table("ce/ceirand.m");
    const child_result r = in_process([] {
        const int h = dbi_open("sl/slinv.m", 0, 0, 0);
        char out[16] = "x";
        // The buffer starts as "x" to show that a failure empties it rather than leaving it alone.
        EXPECT_EQ(sl_next_invoice_no(h, out), 0);
        EXPECT_STREQ(out, "");
        dbi_close(h, 0);
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}
