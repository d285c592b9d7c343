/*
 * Runs the tax document functions against a test company and compares the rows and series keys
 * they leave. SetUp gives each company test empty tables and the keys at 41 and 7, so the expected
 * numbers start at 42 and 8. The fixture's helpers store an invoice, make the call through
 * in_process and read the documents back; the wrap test alone needs no company.
 */
#include "common/postings/tax_documents/tax_documents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/backend_company.h"
#include "tables/sales_cash_posting.h"
#include "tables/sales_invoices.h"
#include "tables/sales_tax_window.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company_env = temp_company();

// One tax slot of a test invoice. code must fit the four bytes a slot has in vat_code.
struct slot_spec {
    char kind;
    const char* code;
    double taxable;
    double tax;
};

class TaxDocuments : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it must be
        // tested here before the tables are touched.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"sl/slinv.m", "ce/cestaxa.m", "ce/cestax.m", "ce/cewtaxa.m", "ce/cewtax.m"}) clear_table(t);
        set_key("CELASTSTAX", "0000000041");
        set_key("CELASTWTAX", "0000000007");
        // Only ST1 is put on file, so a code such as XX9 takes the path without a description.
        cestax_row code{};
        field_set(code.code, "ST1");
        field_set(code.description, "State tax of the county");
        put_row("ce/cestax.m", code);
    }

    // Stores one row, numbered /001, in which the position in slots is the slot number: kinds sit
    // two bytes apart and codes four. The list may not be longer than the row has slots.
    static void invoice(const char* number, const std::vector<slot_spec>& slots) {
        slinv_row row{};
        std::snprintf(row.invoice_key, sizeof row.invoice_key, "%-6.6s%-8.8s%-10.10s/001", "SI0001", "C0000001", number);
        field_set(row.invoice_date, "14/05/26");
        int i = 0;
        for (const slot_spec& s : slots) {
            row.dist_type[i * 2] = s.kind;
            std::memcpy(row.vat_code + i * 4, s.code, std::strlen(s.code));
            slinv_slot_put_amount(row, i, s.taxable);
            slinv_slot_put_base(row, i, s.tax);
            ++i;
        }
        put_row("sl/slinv.m", row);
    }

    // Reads until the first failing read. The rows come in the order of key 1, and the tests rely
    // on that being document number order.
    static std::vector<cestaxa_row> documents() {
        std::vector<cestaxa_row> out;
        const dbi_handle h(dbi_open("ce/cestaxa.m", 0, 0, 0));
        cestaxa_row r{};
        for (int m = DBI_FIRST; dbi_read(h.get(), m, nullptr, 1, 0, &r, sizeof r) >= 0; m = DBI_NEXT) out.push_back(r);
        return out;
    }

    int assign(const char* number) {
        char key[32];
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s", "SI0001", "C0000001", number);
        // Starts at a value the function does not return, so a run that ends before the assignment
        // fails the caller's check for 0.
        int got = -99;
        const child_result r = in_process([&] { got = tax_doc_number_assign(key, "AR"); }, "", company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        return got;
    }
};

// One goods slot stands between the two tax slots, yet both documents must show the full 8.00 +
// 2.00 = 10.00.
TEST_P(TaxDocuments, TwoTaxSlotsGetConsecutiveNumbersWithTheGoodsTaxTotal) {
    invoice("INV1", {{'G', "ST1", 100.00, 8.00}, {'T', "ST1", 100.00, 5.00}, {'G', "", 50.00, 2.00},
                     {'T', "XX9", 150.00, 3.00}});
    ASSERT_EQ(assign("INV1"), 0);
    const auto docs = documents();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(std::string(field_text(docs[0].document_no)), "0000000042");
    EXPECT_EQ(std::string(field_text(docs[1].document_no)), "0000000043");
    EXPECT_EQ(std::string(rtrim(field_text(docs[0].description))), "State tax");
    EXPECT_EQ(std::string(rtrim(field_text(docs[1].description))), "");  // a code not on file
    for (const auto& d : docs) EXPECT_DOUBLE_EQ(d.g_tax_total, 10.00);
    EXPECT_DOUBLE_EQ(docs[0].tax_amount, 5.00);
    EXPECT_EQ(std::string(rtrim(field_text(docs[0].invoice_no))), "INV1");
    EXPECT_EQ(key_value("CELASTSTAX"), "0000000043");
}

TEST_P(TaxDocuments, GoodsOnlyWritesNothingAndANumberOnFileIsPassedOver) {
    invoice("INV2", {{'G', "ST1", 100.00, 8.00}});
    ASSERT_EQ(assign("INV2"), 0);
    EXPECT_TRUE(documents().empty());
    EXPECT_EQ(key_value("CELASTSTAX"), "0000000041");

    // With 42 already on file the next document gets 43. The planted row sorts first, so the new
    // one is docs[1].
    cestaxa_row taken{};
    field_set(taken.document_no, "0000000042");
    put_row("ce/cestaxa.m", taken);
    invoice("INV3", {{'T', "ST1", 100.00, 5.00}});
    ASSERT_EQ(assign("INV3"), 0);
    const auto docs = documents();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(std::string(field_text(docs[1].document_no)), "0000000043");
    EXPECT_EQ(key_value("CELASTSTAX"), "0000000043");
}

TEST_P(TaxDocuments, WithholdingSlotsAboveZeroAreNumbered) {
    std::vector<char> payment(1952);
    std::snprintf(payment.data(), 31, "%-6.6s%-8.8s%-10.10s/001", "SC0001", "C0000001", "CSH1");
    std::snprintf(payment.data() + 30, 9, "%s", "14/05/26");
    const double amount = 500.00;
    std::memcpy(payment.data() + 106, &amount, sizeof amount);
    // This block has no amount above zero and must leave the key at 7, or the later document would
    // not get 8. In the other block W1 is numbered and the negative W2 is passed over.
    wht_block none{};
    wht_block block{};
    std::snprintf(block.code[0], 4, "%s", "W1");
    block.amount[0] = 12.50;
    std::snprintf(block.code[1], 4, "%s", "W2");
    block.amount[1] = -1.00;
    const child_result r = in_process(
        [&] {
            EXPECT_EQ(wht_doc_number_assign(payment.data(), &none, nullptr, nullptr, "AR"), 0);
            EXPECT_EQ(wht_doc_number_assign(payment.data(), &block, nullptr, nullptr, "AR"), 0);
        },
        "", company());
    ASSERT_EQ(r.status, 0) << r.transcript;
    const dbi_handle h(dbi_open("ce/cewtaxa.m", 0, 0, 0));
    cewtaxa_row d{};
    ASSERT_GE(dbi_read(h.get(), DBI_FIRST, nullptr, 1, 0, &d, sizeof d), 0);
    EXPECT_EQ(std::string(field_text(d.document_no)), "0000000008");
    EXPECT_EQ(std::string(rtrim(field_text(d.payer_code))), "C0000001W1");
    EXPECT_DOUBLE_EQ(d.wht_amount, 12.50);
    // The payment's rate bytes are zero, so 500.00 is stored undivided whether or not the
    // extension is in use.
    EXPECT_DOUBLE_EQ(d.payment_amount, 500.00);
    EXPECT_LT(dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, &d, sizeof d), 0);
    EXPECT_EQ(key_value("CELASTWTAX"), "0000000008");
}

TEST(TaxDocumentSeries, WrapsAfterTheLargestNumber) {
    EXPECT_EQ(tax_doc_next(41), 42);
    EXPECT_EQ(tax_doc_next(9999999999L), 1);
}

BACKEND_TESTS(TaxDocuments);

}  // namespace
