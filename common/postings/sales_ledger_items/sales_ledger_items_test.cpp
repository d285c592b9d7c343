#include "common/postings/sales_ledger_items/sales_ledger_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/testing/second_company.h"
#include "tables/sales_ledger.h"
#include "tables/sales_ledger_items.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

slitem_row item(const char* customer, const char* reference, double amount, const char* status) {
    slitem_row r{};
    field_pad(r.account, sizeof r.account, customer);
    field_pad(r.reference, sizeof r.reference, reference);
    field_set(r.item_date, "01/03/24");
    field_set(r.item_type, "INV");
    r.base_amount = amount;
    r.outstanding = amount;
    field_set(r.status, status);
    return r;
}

slxref_source source(const char* customer, const char* invoice, const char* item_reference, double amount) {
    slxref_source s{};
    std::snprintf(s.customer, sizeof s.customer, "%s", customer);
    std::snprintf(s.invoice, sizeof s.invoice, "%s", invoice);
    std::snprintf(s.item_reference, sizeof s.item_reference, "%s", item_reference);
    std::snprintf(s.date, sizeof s.date, "15/03/24");
    s.amount = amount;
    std::snprintf(s.further1, sizeof s.further1, "CHQ123");
    return s;
}

TEST(SalesLedgerItems, CrossReferencesAreNumberedPerCustomerAndInvoice) {
    clear_table("sl/slxrefr.m");
    EXPECT_EQ(slxref_last_seq("C100", "INV0001"), 0);
    slxrefr_row row{};
    for (int i = 0; i < 2; ++i) {
        const int next = slxref_last_seq("C100", "INV0001") + 1;
        slxref_build(source("C100", "INV0001", i == 0 ? "PAY01" : "PAY02", 50), &row, next);
        ASSERT_TRUE(slxref_write(row));
    }
    // Another invoice of the same customer, and the same invoice number of
    // a customer whose code begins alike, count apart.
    slxref_build(source("C100", "INV0002", "PAY03", 5), &row, 7);
    ASSERT_TRUE(slxref_write(row));
    slxref_build(source("C1000", "INV0001", "PAY04", 5), &row, 9);
    ASSERT_TRUE(slxref_write(row));
    EXPECT_EQ(slxref_last_seq("C100", "INV0001"), 2);
    EXPECT_EQ(slxref_last_seq("C100", "INV0002"), 7);
    EXPECT_EQ(slxref_last_seq("C1000", "INV0001"), 9);

    slxrefr_row read{};
    ASSERT_TRUE(slxref_read_first("C100    INV0001   ", &read, 1, 0));
    EXPECT_EQ(std::string(read.xref_key, 23), "C100    INV0001   00001");
    EXPECT_STREQ(read.item_reference, "PAY01");
    EXPECT_DOUBLE_EQ(read.amount, 50);
    EXPECT_STREQ(read.further1, "CHQ123");
    // Key 2: customer, settling item and the date's day number.
    char second[27];
    std::snprintf(second, sizeof second, "C100    PAY01     %8ld", datchk("15/03/24"));
    EXPECT_EQ(std::string(read.item_key, 26), second);
    // Rows of a later key do not answer for an invoice without rows.
    EXPECT_FALSE(slxref_read_first("C100    INV0000   ", &read, 1, 0));
    EXPECT_FALSE(slxref_read_first("C099    ZZZ       ", &read, 1, 0));
}

// The shared item handle is the open company's: a second company opened
// in the same process reads its own items through it, and the first,
// opened again, its own again.
TEST(SalesLedgerItems, TheSharedItemHandleIsTheOpenCompanys) {
    clear_table("sl/slitem.m");
    put_row("sl/slitem.m", item("C100", "I1", 10, "O"));
    slitem_row row{};
    ASSERT_TRUE(slitem_read("C100    I1        ", 1, 0, &row));
    open_second_company("items2");
    clear_table("sl/slitem.m");
    put_row("sl/slitem.m", item("C100", "I1", 77, "O"));
    // A table of the second company opened first takes the handle number
    // the first company's item table had.
    const dbi_handle other(dbi_open("sl/slcust.m", 0, 0, 0));
    row = slitem_row{};
    EXPECT_TRUE(slitem_read("C100    I1        ", 1, 0, &row));
    EXPECT_DOUBLE_EQ(row.base_amount, 77);
    slitem_file(SL_HANDLE_CLOSE, 0);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    row = slitem_row{};
    EXPECT_TRUE(slitem_read("C100    I1        ", 1, 0, &row));
    EXPECT_DOUBLE_EQ(row.base_amount, 10);
    slitem_file(SL_HANDLE_CLOSE, 0);
}

TEST(SalesLedgerItems, TheItemWalkEndsAndStartsAgainFromTheFirstItem) {
    clear_table("sl/slitem.m");
    put_row("sl/slitem.m", item("C100", "I1", 10, "O"));
    put_row("sl/slitem.m", item("C200", "I2", 20, "C"));
    slitem_row row{};
    ASSERT_TRUE(slitem_read("C100    I1        ", 1, 0, &row));
    EXPECT_DOUBLE_EQ(row.base_amount, 10);
    ASSERT_TRUE(slitem_next(0, &row));
    EXPECT_EQ(std::string(row.account, 8), "C200    ");
    EXPECT_FALSE(slitem_next(0, &row));
    EXPECT_EQ(errcode, ENDFILE);
    ASSERT_TRUE(slitem_next(0, &row));
    EXPECT_EQ(std::string(row.account, 8), "C100    ");
    EXPECT_TRUE(slitem_open_filter(row));
    slitem_clear(&row);
    EXPECT_EQ(std::string(row.account, 8), "C100    ");
    EXPECT_DOUBLE_EQ(row.base_amount, 0);
    EXPECT_EQ(row.status[0], '\0');
    EXPECT_FALSE(slitem_read("C999    I1        ", 1, 0, &row));
    EXPECT_EQ(errcode, MISSING);
}

TEST(SalesLedgerItems, ChoosingAnItemOffersOpenItemsOfTheCustomerOrOfAll) {
    // The shared handle an earlier test's walk left open goes with the
    // table it was opened on.
    slitem_file(SL_HANDLE_CLOSE, 0);
    clear_table("sl/slitem.m");
    put_row("sl/slitem.m", item("C100", "I1", 10, "O"));
    put_row("sl/slitem.m", item("C100", "I9", 90, "C"));
    put_row("sl/slitem.m", item("C200", "I2", 20.5, "O"));
    put_row("sl/slitem.m", item("C300", "I3", 30, "O"));
    // A blank customer browses every customer; F9 on the second row.
    child_result r = in_process(
        [] {
            char reference[11] = "";
            char customer[9] = "";
            EXPECT_TRUE(slitem_choose(-1, reference, customer));
            EXPECT_STREQ(reference, "I2        ");
            EXPECT_STREQ(customer, "C200    ");
        },
        "DOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("C300"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("20.50"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("I9"), std::string::npos) << r.transcript;
    // One customer: only its open items; F1 chooses nothing.
    r = in_process(
        [] {
            char reference[11] = "I1";
            char customer[9] = "C100";
            EXPECT_FALSE(slitem_choose(-1, reference, customer));
            EXPECT_STREQ(reference, "I1");
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("C100"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("C200"), std::string::npos) << r.transcript;
}

}  // namespace
