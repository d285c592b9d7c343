/*
 * Exercises receipt entry, type checking, printing and deletion by running the functions under
 * scripted keys and then reading the tables, keys and spool they leave behind. Checks that need a
 * screen look for pop-up names in the run's transcript, while stored results are read back from
 * ce/cerect.m. The enter helper carries the outcome of a scripted entry back to the test through a
 * small file. Tests share the company's tables and keys, so the fixture sets the receipt table and
 * number sequence to a known start before each one.
 */
#include "common/postings/cash_book/cash_receipts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/postings/cash_book/cash_book_test_support.h"
#include "common/screens/testing/same_process.h"
#include "tables/ledger_xrefs.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"

namespace {

using namespace cb_test;

// The sequence restarts at zero for each test, which is why tests can expect exact numbers such as
// 0000000001. Printing starts switched off; a test that wants spool output must set AUTORECPRT to
// YES itself.
class Receipts : public ::testing::Test {
protected:
    void SetUp() override {
        cash_book_company();
        clear_table("ce/cerect.m");
        // Two words are listed so that both CASH and NOTES class as cash. VISA is in neither list,
        // so the tests use it as a card.
        set_key("CASHRTYPE", "CASH NOTES");
        set_key("CHEQRTYPE", "CHEQUE");
        set_key("CBLASTRECP", "0000000000");
        set_key("CBFORMRECP", "##########");
        set_key("AUTORECPRT", "NO");
        slcust_row c{};
        field_set(c.customer, "CUST01");
        field_set(c.name, "Payer and Sons");
        field_set(c.address1, "1 Mill Lane");
        put_row("sl/slcust.m", c);
    }
};

// Reads the table through index 1 from the first row until a read returns a negative status, so an
// empty table gives an empty vector.
std::vector<cerect_row> receipts() {
    std::vector<cerect_row> rows;
    const dbi_handle h(dbi_open("ce/cerect.m", 0, 0, 0));
    cerect_row r{};
    char key[64] = {};
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r))
        rows.push_back(r);
    return rows;
}

// Builds a row holding just the fields receipt_check is tested on; the rest stay zeroed.
cerect_row receipt(const char* type, const char* card, const char* expiry, const char* auth, const char* cheque,
                   const char* cheque_date) {
    cerect_row r{};
    field_set(r.receipt_type, type);
    field_set(r.card_number, card);
    field_set(r.expiry_date, expiry);
    field_set(r.auth_code, auth);
    field_set(r.cheque_number, cheque);
    field_set(r.cheque_date, cheque_date);
    return r;
}

TEST_F(Receipts, TheFieldsATypeNeeds) {
    // The field is the number receipt_check must return, and a null message means that no pop-up
    // may appear. "CHEQUE 1" still classes as a cheque because only its first word counts, so its
    // empty cheque number gives 5. For the card, 13/25 has no such month and 1225 lacks the slash;
    // both give 3.
    struct {
        cerect_row row;
        int field;
        const char* message;
    } cases[] = {
        {receipt("", "", "", "", "", ""), 1, "may_not_be_blank"},
        {receipt("CHEQUE 1", "", "", "", "", ""), 5, "cheque_num_blank"},
        {receipt("CHEQUE", "", "", "", "100200", ""), 6, "cheque_dat_blank"},
        {receipt("CHEQUE", "4111", "", "", "100200", "01/04/09"), 2, "card_num_not_blank"},
        {receipt("CHEQUE", "", "", "", "100200", "01/04/09"), 0, nullptr},
        {receipt("CASH", "", "", "", "100200", ""), 5, "cheque_num_not_blank"},
        {receipt("NOTES", "", "", "", "", ""), 0, nullptr},
        {receipt("VISA", "4111", "13/25", "A1", "", ""), 3, "card_num_bad_format"},
        {receipt("VISA", "4111", "1225", "A1", "", ""), 3, "card_num_bad_format"},
        {receipt("VISA", "", "12/25", "A1", "", ""), 2, "card_num_blank"},
        {receipt("VISA", "4111", "12/25", "", "", ""), 4, "auth_blank"},
        {receipt("VISA", "4111 1111 1111 1111", "12/25", "A1", "", ""), 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row.receipt_type) + " " + c.row.expiry_date);
        // The single ENTER answers the pop-up that a failing row raises.
        const child_result r = in_process([&] { EXPECT_EQ(receipt_check(c.row), c.field); }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.message) EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.message), std::string::npos) << r.transcript;
        else EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    }
}

// Runs the screen for CUST01 with a fixed cash receipt of 25.50. The number is both input and
// output, and the caller's buffer must hold at least 11 bytes because the result is written back
// with that limit.
bool enter(const char* batch, char* number, const std::string& script, std::string* transcript = nullptr) {
    const std::string result = (cb_test::company->root() / "receipt-result").string();
    // Without this, a run that ends before writing its result would pick up the previous call's
    // answer. With no file, ok stays 0 and the number comes back empty.
    std::filesystem::remove(result);
    const std::string given = number;
    const child_result r = in_process(
        [&] {
            char n[11] = {};
            std::snprintf(n, sizeof n, "%s", given.c_str());
            // The arguments are chosen to differ from what is stored: " GBP" is expected back as
            // "GBP", the empty reference as the receipt number, and "Someone" gives way to the
            // name on the customer's record.
            const bool ok = receipt_entry("cb", "CUST01", n, "CASH", batch, "BANK1", "15/04/09", " GBP",
                                          "", 25.5, 2, "Someone");
            std::ofstream(result) << (ok ? 1 : 0) << " " << n << "\n";
        },
        script);
    if (transcript) *transcript = r.transcript;
    std::ifstream in(result);
    int ok = 0;
    std::string n;
    in >> ok >> n;
    std::snprintf(number, 11, "%s", n.c_str());
    return ok == 1;
}

TEST_F(Receipts, ANewReceiptTakesANumberAndIsAccepted) {
    char number[11] = "";
    std::string transcript;
    EXPECT_TRUE(enter("B1", number, "F9\n", &transcript)) << transcript;
    EXPECT_STREQ(number, "0000000001");
    auto rows = receipts();
    ASSERT_EQ(rows.size(), 1u);
    // The key is the payer padded to 8 characters followed by the 10-character number.
    EXPECT_EQ(std::string(rows[0].receipt_key, 18), "CUST01  0000000001");
    // Two characters of source, then the batch padded to 8.
    EXPECT_EQ(std::string(rows[0].source_batch, 10), "cbB1      ");
    EXPECT_STREQ(rows[0].payer_name, "Payer and Sons");
    EXPECT_STREQ(rows[0].payer_addr1, "1 Mill Lane");
    EXPECT_STREQ(rows[0].currency, "GBP");
    EXPECT_STREQ(rows[0].receipt_type, "CASH");
    EXPECT_STREQ(rows[0].printed, "n");
    EXPECT_STREQ(rows[0].reference, "0000000001");
    EXPECT_DOUBLE_EQ(rows[0].amount, 25.5);

    // Abandoned: no row, but the number stays used.
    number[0] = '\0';
    EXPECT_FALSE(enter("B1", number, "F1\n"));
    EXPECT_EQ(receipts().size(), 1u);
    // The abandoned entry consumed 0000000002, so the next accepted one must get 0000000003.
    EXPECT_EQ(key_value("CBLASTRECP"), "0000000002");
    number[0] = '\0';
    EXPECT_TRUE(enter("B1", number, "F9\n"));
    EXPECT_STREQ(number, "0000000003");
}

TEST_F(Receipts, AGivenNumber) {
    char number[11] = "R100";
    EXPECT_TRUE(enter("B1", number, "F9\n"));
    // Of another batch: refused, the receipt untouched.
    std::string transcript;
    // The amendment below reuses the number this call hands back, so a refusal must leave R100 in
    // it; an empty number would create a second row.
    EXPECT_FALSE(enter("B2", number, "ENTER\n", &transcript));
    EXPECT_NE(transcript.find("POPUP receipt_exists"), std::string::npos) << transcript;
    // Of the same batch: amended.
    EXPECT_TRUE(enter("B1", number, "=CHEQUE\nENTER\nENTER\nENTER\nENTER\n=000777\nENTER\n=14/04/09\nF9\n",
                      &transcript))
        << transcript;
    const auto rows = receipts();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(rows[0].source_batch, 10), "cbB1      ");
    EXPECT_STREQ(rows[0].receipt_type, "CHEQUE");
    EXPECT_STREQ(rows[0].cheque_number, "000777");
}

TEST_F(Receipts, ACardReceiptWithABadExpiryStaysOnTheScreen) {
    // The first F9 raises the pop-up and ENTER clears it. The script then types 12/25 without
    // moving, so it relies on the cursor returning to the expiry field.
    char number[11] = "";
    std::string transcript;
    // VISA is a card: the wrong expiry is refused, then corrected.
    EXPECT_TRUE(enter("B1", number,
                      "=VISA\nENTER\n=4111222233334444\nENTER\n=13/25\nENTER\n=A77\nF9\nENTER\n=12/25\nF9\n",
                      &transcript))
        << transcript;
    EXPECT_NE(transcript.find("POPUP card_num_bad_format"), std::string::npos) << transcript;
    const auto rows = receipts();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].card_number, "4111222233334444");
    EXPECT_STREQ(rows[0].expiry_date, "12/25");
    EXPECT_STREQ(rows[0].auth_code, "A77");
}

TEST_F(Receipts, PrintingAndDeletingTheReceiptsOfABatch) {
    // These become numbers 1 and 2 in batch B1 and 3 in batch B2.
    char a[11] = "", b[11] = "", c[11] = "";
    ASSERT_TRUE(enter("B1", a, "F9\n"));
    ASSERT_TRUE(enter("B1", b, "F9\n"));
    ASSERT_TRUE(enter("B2", c, "F9\n"));
    // Kept to show that the run with printing off adds no newer spool text.
    const std::string before = newest_spool_text();
    EXPECT_EQ(in_process([] { EXPECT_TRUE(receipt_print_source("cb", "B1")); }, "", "t1", false).status, 0);
    for (const auto& r : receipts())
        EXPECT_STREQ(r.printed, std::string(r.source_batch, 4) == "cbB1" ? "y" : "n");
    EXPECT_EQ(newest_spool_text(), before);  // AUTORECPRT not YES: nothing printed

    set_key("AUTORECPRT", "YES");
    EXPECT_EQ(in_process([] { EXPECT_TRUE(receipt_print_source("cb", "B2")); }, "", "t1", false).status, 0);
    EXPECT_NE(newest_spool_text().find("Received from Payer and Sons"), std::string::npos) << newest_spool_text();

    // Kind 3 removes just receipt a, leaving b and c.
    EXPECT_EQ(in_process([&] { EXPECT_TRUE(receipt_delete_source(3, "cb", "B1", "CUST01", "", a)); }, "", "t1", false)
                  .status,
              0);
    EXPECT_EQ(receipts().size(), 2u);
    // Kind 2 clears the rest of B1, which is b; c survives because it belongs to B2.
    EXPECT_EQ(in_process([] { EXPECT_TRUE(receipt_delete_source(2, "cb", "B1", "", "", "")); }, "", "t1", false).status,
              0);
    const auto left = receipts();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::string(left[0].source_batch, 4), "cbB2");
}


// A sales-ledger receipt prints the slots of the invoices it settled: its
// own payer's rows of the invoices its cross references name.
TEST_F(Receipts, ASalesLedgerReceiptPrintsTheInvoicesItSettled) {
    for (const char* t : {"sl/slxref.m", "sl/slinv.m"}) clear_table(t);
    set_key("AUTORECPRT", "YES");
    cerect_row r{};
    // The row is stored directly because enter works only for source "cb". Both keys are
    // fixed-width and filled exactly, 18 and 10 bytes, with no terminator.
    std::memcpy(r.receipt_key, "CUST01  R000000001", 18);
    std::memcpy(r.source_batch, "slB9      ", 10);
    field_set(r.printed, "n");
    field_set(r.payer_name, "Payer and Sons");
    // This reference, not the receipt number, links the receipt to its cross references.
    field_set(r.reference, "CASH01");
    r.amount = 100;
    r.decimals = 2;
    put_row("ce/cerect.m", r);
    const auto xref = [](const char* reference, const char* invoice) {
        slxref_row x{};
        field_pad(x.account, sizeof x.account, "CUST01");
        field_set(x.reference, reference);
        field_set(x.item_reference, invoice);
        put_row("sl/slxref.m", x);
    };
    xref("CASH01", "INV100");
    xref("CASH02", "INV200");
    // Fills the first two slots by byte offset: codes are 18 bytes apart from 142, amounts 8 bytes
    // apart from 902, so the second slot lies at 160 and 910.
    const auto invoice = [](const char* key, const char* code1, double amount1, const char* code2, double amount2) {
        slinv_row v{};
        field_set(v.invoice_key, key);
        char* row = reinterpret_cast<char*>(&v);
        field_set(row + 142, 18, code1);
        field_put_double(row + 902, amount1);
        field_set(row + 142 + 18, 18, code2);
        field_put_double(row + 910, amount2);
        put_row("sl/slinv.m", v);
    };
    // Only this invoice should print. INV200 is tied to CASH02, another reference, and the third
    // row has the right invoice number but belongs to CUST09. Each has its own code, so a wrongly
    // chosen row shows up as 4999 or 4888.
    invoice("B00001CUST01      INV100/001", "4000", 80, "2200", 20);
    invoice("B00002CUST01      INV200/001", "4999", 55, "", 0);
    invoice("B00003CUST09      INV100/001", "4888", 66, "", 0);
    EXPECT_EQ(in_process([] { EXPECT_TRUE(receipt_print_source("sl", "B9")); }, "", "t1", false).status, 0);
    const std::string spool = newest_spool_text();
    EXPECT_NE(spool.find("4000"), std::string::npos) << spool;
    EXPECT_NE(spool.find("80.00"), std::string::npos) << spool;
    EXPECT_NE(spool.find("2200"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("4999"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("4888"), std::string::npos) << spool;
}

}  // namespace
