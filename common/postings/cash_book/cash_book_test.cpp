/*
 * Checks the cash-book routines against the tables and system keys of a temporary company. A test
 * first writes its rows and keys, then makes its calls through in_process, often with a script of
 * keys to answer the pop-ups, and last looks at the status, the transcript or the rows left in the
 * tables. The fixture empties the main cash-book tables before each test; tests that count rows in
 * another table clear that one themselves. Many of the routines answer -1 for yes and 0 for no, so
 * the checks compare with the number.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/postings/cash_book/cash_book_tables.h"
#include "common/postings/cash_book/cash_book_test_support.h"
#include "common/postings/cash_book/cash_history.h"
#include "common/postings/cash_book/cheque_numbers.h"
#include "common/postings/cash_book/cheque_texts.h"
#include "common/postings/cash_book/purchase_cash.h"
#include "common/ledgers/nominal_validation/code_audit_image.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers_cash.h"
#include "platform/base/globals.h"
#include "tables/cash.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"

namespace {

using namespace cb_test;

// Starts a test with an empty cash book in period 04 of 2009, today set to 15/04/09, six-digit
// cheque numbers and duplicate cheques refused.
class CashBook : public ::testing::Test {
protected:
    void SetUp() override {
        cash_book_company();
        set_key("CECHEQNUM", "6");
        set_key("CBDUPCHEQ", "NO");
    }
};

// Puts a cheque on file as already used. The number must be given as the routines would write it,
// zeros included, since the key holds characters: with six digits 123 is looked for as "000123".
void cheque(const char* bank, const char* number) {
    cbchq_row c{};
    field_fill(c.chq_key, sizeof c.chq_key, cbchq_key_pack(bank, number));
    c.status = 'O';
    put_row("cb/cbchq.m", c);
}

// Rows that differ only in the line number belong to one document, which lets a test give a
// document several lines.
void batch_line(const char* batch, const char* document, const char* account, int line) {
    cbbatch_row b{};
    field_fill(b.batch_key, sizeof b.batch_key, cbbatch_key_pack(batch, document, account, line));
    field_set(b.payee1, std::string("Payee ") + document);
    field_fill(b.batch_date, sizeof b.batch_date, "10/04/09");
    put_row("cb/cbbatch.m", b);
}

// With six digits 123 becomes "000123", and type 'P' adds a check digit, here 6, behind it. Type
// 'C' adds none, and the fraction of 123.9 is cut off, not rounded up to 124.
TEST_F(CashBook, ChequeNumberTexts) {
    EXPECT_EQ(in_process([] {
                  EXPECT_STREQ(cb_cheque_number_text(123, 'P'), "0001236");
                  EXPECT_STREQ(cb_cheque_number_text(123.9, 'C'), "000123");
              }).status,
              0);
    set_key("CECHEQNUM", "8");
    EXPECT_EQ(in_process([] {
                  // Eight digits, the check digit still over six.
                  EXPECT_STREQ(cb_cheque_number_text(123, 'P'), "000001236");
                  EXPECT_STREQ(cb_cheque_number_text(12345678, 'P'), "123456785");
                  EXPECT_STREQ(cb_cheque_number_text(123, 'R'), "00000123");
              }).status,
              0);
}

// The rule of CBDUPCHEQ for a cheque already written on the bank.
TEST_F(CashBook, DuplicateCheques) {
    cheque("BANK1", "000123");
    struct {
        const char* rule;
        const char* keys;
        int used;         // cb_cheque_dup_ok of the used number
        const char* shown;
    } cases[] = {
        {"NO", "ENTER\n", 0, "duplicate_cheque"},
        {"WARN", "F9\n", -1, "F9 use this cheque number"},
        {"WARN", "F1\n", 0, "000123 has already been used"},
        {"WARN", "ENTER\n", -1, "000123 has already been used"},  // no answer: the cheque passes
        {"YES", "", -1, nullptr},
        {"MAYBE", "ENTER\n", 0, "invalid_cbdupcheq"},
    };
    // The key of a case answers the one question about the used number 000123. The free number
    // 000124 has to pass under each rule without asking, as the script holds no key for it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " " + c.keys);
        set_key("CBDUPCHEQ", c.rule);
        const child_result r = in_process(
            [&] {
                EXPECT_EQ(cb_cheque_dup_ok("000123", "BANK1"), c.used);
                EXPECT_EQ(cb_cheque_dup_ok("000124", "BANK1"), -1);  // a free number
            },
            c.keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.shown) EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << r.transcript;
        else EXPECT_EQ(r.transcript.find("duplicate_cheque"), std::string::npos) << r.transcript;
    }
}

// The number is passed by address and comes back as the first one that may be used. accept and
// skip are passed by address as well, so an answer for a whole run can outlast the call.
TEST_F(CashBook, TheNextFreeCheque) {
    cheque("BANK1", "000123");
    cheque("BANK1", "000124");
    // "YES": the first duplicate accepts every one of the run.
    set_key("CBDUPCHEQ", "YES");
    EXPECT_EQ(in_process([] {
                  long n = 123;
                  int accept = 0, skip = 0;
                  EXPECT_EQ(cb_cheque_next_free(&n, "BANK1", 'C', &accept, &skip), -1);
                  EXPECT_EQ(n, 123);
                  EXPECT_EQ(accept, 1);
              }).status,
              0);
    // Skipping passes over the used numbers.
    set_key("CBDUPCHEQ", "NO");
    // With skip set, 123 and 124 are passed over without a question although the rule is NO, and n
    // ends on 125.
    EXPECT_EQ(in_process([] {
                  long n = 123;
                  int accept = 0, skip = 1;
                  EXPECT_EQ(cb_cheque_next_free(&n, "BANK1", 'C', &accept, &skip), -1);
                  EXPECT_EQ(n, 125);
              }).status,
              0);
    // "WARN": a key other than F1 or F9 asks again for the same number.
    set_key("CBDUPCHEQ", "WARN");
    // Three keys serve two calls: ENTER repeats the question, F9 takes 123, and F1 refuses it in
    // the second call. That the second call asks at all shows that F9 accepts one number and does
    // not set accept for the run.
    const child_result warn = in_process(
        [] {
            long n = 123;
            int accept = 0, skip = 0;
            EXPECT_EQ(cb_cheque_next_free(&n, "BANK1", 'C', &accept, &skip), -1);
            EXPECT_EQ(n, 123);
            EXPECT_EQ(cb_cheque_next_free(&n, "BANK1", 'C', &accept, &skip), 0);
        },
        "ENTER\nF9\nF1\n");
    EXPECT_EQ(warn.status, 0) << warn.transcript;
}

// Empty, blank, partly numeric and negative texts are refused, each with a pop-up that takes one
// ENTER of the script. A refusal leaves the caller's number alone, so n is still -1 after the
// four. A leading blank is allowed, as " 42" shows.
TEST_F(CashBook, TypedChequeNumbers) {
    const child_result r = in_process(
        [] {
            long n = -1;
            for (const char* bad : {"", "   ", "12a", "-5"}) EXPECT_EQ(cb_cheque_number_valid(bad, &n), 0) << bad;
            EXPECT_EQ(n, -1);
            EXPECT_EQ(cb_cheque_number_valid(" 42", &n), -1);
            EXPECT_EQ(n, 42);
        },
        "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("invalid_cheque_no"), std::string::npos) << r.transcript;
}

// One cheque per document of the batch, numbered one after another; the
// rows of the next batch are not counted.
TEST_F(CashBook, TheChequesOfABatch) {
    // Four rows but three documents: the two lines of D1 share one cheque, so batch B1 needs two
    // numbers and not three.
    batch_line("B1", "D1", "ACC1", 1);
    batch_line("B1", "D1", "ACC1", 2);
    batch_line("B1", "D2", "ACC2", 1);
    batch_line("B2", "D3", "ACC3", 1);
    cheque("BANK1", "000101");
    cheque("BANK1", "000202");
    const child_result r = in_process(
        [] {
            char batch[16];
            // The batch stands right-aligned in the first eight characters of the key, so B1 has
            // to be given with six blanks in front, as cbbatch_key_pack writes it.
            std::snprintf(batch, sizeof batch, "%8.8s", "B1");
            EXPECT_EQ(cb_batch_cheques_check(batch, "BANK1", 100, 'C'), 0);  // 101 is used
            EXPECT_EQ(cb_batch_cheques_check(batch, "BANK1", 200, 'C'), -1);  // 200, 201: B2 would take 202
            // D1 would take 201, which is free, but D2 would need 202, which is used.
            EXPECT_EQ(cb_batch_cheques_check(batch, "BANK1", 201, 'C'), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(CashBook, TableFamiliesAndBanks) {
    bank("BANK1");
    // Three bank codes for three outcomes: 01 names a bank on file, its trailing blanks making no
    // difference, 02 has no system key at all, and 03 names a bank without a row.
    set_key("CBBANK01", "BANK1          ");
    set_key("CBBANK03", "NOSUCH");
    batch_line("B1", "D1", "ACC1", 1);
    batch_line("B1", "D2", "ACC1", 1);
    batch_line("B2", "D1", "ACC1", 1);
    const child_result r = in_process(
        [] {
            for (auto handle : {cbbatch_handle, cbtranh_handle, cbdisth_handle, cbchq_handle, cbbank_handle,
                                cb_slcust_handle}) {
                for (int type : {0, 1, 2, 4, 5}) EXPECT_EQ(handle(type, 1), -1);
                EXPECT_GE(handle(3, 1), 0);
            }
            cbbank_row b{};
            EXPECT_EQ(cbbank_by_code("01", &b), -1);
            EXPECT_STREQ(b.bank_account, "BANK1");
            EXPECT_EQ(cbbank_by_code("02", &b), 0);
            EXPECT_EQ(cbbank_by_code("03", &b), 0);
            char batch[16];
            std::snprintf(batch, sizeof batch, "%8.8s", "B1");
            // The batch alone is given as the key, without reference, account or line, and the
            // walk must still begin at the batch's first row.
            cbbatch_range_start(batch, 0, 1);
            cbbatch_row row{};
            std::vector<std::string> seen;
            while (cbbatch_range_next(&row)) seen.push_back(std::string(row.batch_key + 8, 10));
            // The reference is the ten characters after the batch, padded on the left. The D1 of
            // batch B2 must not turn up here.
            EXPECT_EQ(seen, (std::vector<std::string>{"        D1", "        D2"}));
            // The row that ended the walk is the next batch's.
            EXPECT_EQ(std::string(row.batch_key, 8), "      B2");
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("cbbank_not_found"), std::string::npos);
    EXPECT_NE(r.transcript.find("cb_acc_not_found"), std::string::npos);
}

TEST_F(CashBook, PurchaseCashRows) {
    clear_table("pl/plcash.m");
    const child_result r = in_process(
        [] {
            // A key here is batch (6), account (8), reference (10) and a suffix (4), 28 characters
            // in all; the first two rows share a batch.
            const char* keys[] = {"000001ACC00001REF0000001/001", "000001ACC00001REF0000001/002",
                                  "000002ACC00002REF0000002/001"};
            for (const char* k : keys) {
                plcash_row row{};
                std::memcpy(&row, k, 24);
                std::memcpy(row.suffix, k + 24, 4);
                field_set(row.trans_date, "01/04/09");
                EXPECT_TRUE(pl_cash_write(&row, 2));
            }
            plcash_row row{};
            std::memcpy(&row, keys[0], 28);
            // pl_batch_first already stands on the row "/001", so the first pl_batch_next gives
            // "/002" and the second one leaves the batch.
            EXPECT_EQ(pl_batch_first(keys[0], 0, 1), -1);
            EXPECT_EQ(pl_batch_next(&row), 1);
            EXPECT_EQ(std::string(row.suffix, 4), "/002");
            EXPECT_EQ(pl_batch_next(&row), 0);
            EXPECT_EQ(std::string(row.batch_ref, 6), "000002");  // the next batch's first row
            std::string batch, account, reference;
            EXPECT_EQ(pl_cash_key_split(keys[1], batch, account, reference), 2);
            EXPECT_EQ(account, "ACC00001");
            char key[64] = {};
            std::snprintf(key, sizeof key, "%s", keys[0]);
            EXPECT_TRUE(pl_item_read(&row, 0, 1, 'D', 1, key));
            EXPECT_EQ(pl_cash_date(&row), "01/04/09");
            // A mode that is not known fails with errcode -1 and a pop-up, which takes the ENTER
            // of the script.
            EXPECT_FALSE(pl_item_read(&row, 0, 1, 'X', 1, key));
            EXPECT_EQ(errcode, -1);
            EXPECT_EQ(pl_item_file(2, 0), -1);  // closing a closed table
            EXPECT_GE(pl_item_file(1, 0), 0);
            EXPECT_EQ(pl_item_file(2, 0), -1);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("invalid read mode"), std::string::npos) << r.transcript;
}

TEST_F(CashBook, TheAuditImageOfAPostingCode) {
    clear_table("nl/nlamast.m");
    // The log is checked below for a line that appears once, so lines of earlier runs must be
    // gone.
    std::filesystem::remove(runlog_path());
    const child_result r = in_process(
        [] {
            nlmast_row code{};
            field_set(code.nominal_code, "12-345");
            field_set(code.description, "Audited code");
            const dbi_handle audit(dbi_open("nl/nlamast.m", 1, 0, 1));
            // Both calls add an audit row, but just the second, with 628 and post type P, prints
            // to the run log.
            EXPECT_GE(nlmst_audit_print(audit.get(), &code, 244, "", "c"), 0);
            EXPECT_GE(nlmst_audit_print(audit.get(), &code, 628, "P", "u"), 0);
        },
        "", "t1", false);
    EXPECT_EQ(r.status, 0);
    std::vector<nlamast_row> rows;
    const dbi_handle h(dbi_open("nl/nlamast.m", 0, 0, 0));
    nlamast_row a{};
    char key[64] = {};
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &a, sizeof a); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &a, sizeof a))
        rows.push_back(a);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].nominal_code, "12-345");
    EXPECT_EQ(rows[0].audit_type, 'c');
    EXPECT_EQ(rows[1].audit_type, 'u');
    EXPECT_STREQ(rows[0].audit_date, "15/04/09");
    // Only the project rule's change is printed, once.
    const std::string log = run_log();
    const size_t at = log.find("Posting code 12-345");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("Posting code 12-345", at + 1), std::string::npos) << log;
    EXPECT_NE(log.find("post type P"), std::string::npos) << log;
}

// Builds a cbtran row for the history routines. The row is filled with blanks first, so text
// fields not set here read as blank; the period and the source are copied without a terminator.
cbtran_row tran(const char* bank, int number, const char* period, const char* source) {
    cbtran_row t;
    std::memset(&t, ' ', sizeof t);
    field_fill(t.tran_key, sizeof t.tran_key, cbtran_key_pack(bank, number));
    std::memcpy(t.period, period, 5);
    field_set(t.reference, "000555");
    field_set(t.tran_date, "12/04/09");
    std::memcpy(t.source, source, 3);
    field_set(t.account, "CUST01");
    t.amount = 12.5;
    return t;
}

TEST_F(CashBook, HistoryNumbersAndChequeRows) {
    const child_result r = in_process(
        [] {
            // The transaction's own number first, then the highest of the
            // bank and month plus 1.
            EXPECT_EQ(cbtranh_number(tran("BANK1", 7, "0904C", "C/B"), "", 0), 7);
            // 7 was free and taken as it is; 3 is free as well, although lower; 3 again is now in
            // use, so the month's highest, 7, gives 8. This works only because each call leaves
            // its number taken.
            EXPECT_EQ(cbtranh_number(tran("BANK1", 3, "0904C", "C/B"), "", 0), 3);
            EXPECT_EQ(cbtranh_number(tran("BANK1", 3, "0904C", "C/B"), "", 0), 8);
            EXPECT_EQ(cbtranh_number(tran("BANK1", 3, "0905C", "C/B"), "", 0), 3);  // another month
            // A refund's cheque without its refund row keeps today's date.
            const int n = cb_history_post(tran("BANK1", 20, "0904C", "S/L"), "B1", "D1", 'C', nullptr, "");
            EXPECT_EQ(n, 20);
        },
        "", "t1", false);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const dbi_handle h(dbi_open("cb/cbchq.m", 0, 0, 0));
    cbchq_row c{};
    char key[64] = {};
    ASSERT_GE(dbi_read(h.get(), DBI_FIRST, key, 1, 0, &c, sizeof c), 0);
    EXPECT_EQ(std::string(c.chq_key, sizeof c.chq_key), cbchq_key_pack("BANK1", "000555"));
    // This is today as set by the fixture, not the transaction's own 12/04/09.
    EXPECT_EQ(std::string(c.cheque_date, 8), "15/04/09");
    EXPECT_EQ(std::string(c.history_no, 5), "   20");
    EXPECT_EQ(c.status, 'O');
}

// The currency extension of a history row goes with it only when the row
// carries a currency.
TEST_F(CashBook, TheHistoryRowsCurrencyExtension) {
    install_projects({"DA0659", "DA0813"});
    clear_table("cb/cbtrnhmc.m");
    const child_result r = in_process(
        [] {
            // Three history rows go in, with Y, with N and with no extension, and just the first
            // may leave a row in cbtrnhmc.m. Each needs its own number, as the three share bank,
            // year and month.
            cbtranh_row row{};
            field_fill(row.hist_key, sizeof row.hist_key, cbtranh_key_pack("BANK1", "09", "04", 1));
            cbtranh_x x{};
            std::memcpy(x.trn_mc_extension, "Y", 2);
            std::memcpy(x.trn_currency, "EUR", 4);
            x.trn_amount = 115;
            EXPECT_TRUE(cbtranh_write_ext(&row, &x, 2, 0));
            field_fill(row.hist_key, sizeof row.hist_key, cbtranh_key_pack("BANK1", "09", "04", 2));
            std::memcpy(x.trn_mc_extension, "N", 2);
            EXPECT_TRUE(cbtranh_write_ext(&row, &x, 2, 0));
            field_fill(row.hist_key, sizeof row.hist_key, cbtranh_key_pack("BANK1", "09", "04", 3));
            EXPECT_TRUE(cbtranh_write_ext(&row, nullptr, 2, 0));
        },
        "", "t1", false);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const dbi_handle h(dbi_open("cb/cbtrnhmc.m", 0, 0, 0));
    char ext[54] = {};
    char key[64] = {};
    int rows = 0;
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, ext, sizeof ext); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, ext, sizeof ext)) {
        ++rows;
        EXPECT_STREQ(ext + 28, "EUR");
    }
    EXPECT_EQ(rows, 1);
    // The fixture does not reset the installed projects, so they are taken out again for the tests
    // that follow.
    install_projects({});
}

TEST_F(CashBook, ChequeFieldTexts) {
    set_key("CHEQUEFILL", "*");
    set_key("CHEQPAYSUF", "");
    const child_result r = in_process(
        [] {
            // The form is chosen once; the calls after it name only a field and take its width
            // from that form. chq_name is 20 wide, so the five letters of Smith get 15 fill
            // characters.
            cheque_field_name("cheque_form", 1);
            EXPECT_STREQ(cheque_field_pad_prefix("Smith   ", "chq_name"), ("Smith" + std::string(15, '*')).c_str());
            // As long as the field or longer: one fill all the same.
            EXPECT_STREQ(cheque_field_pad_prefix("Twenty characters ab", "chq_name"), "Twenty characters ab*");
            // Not on the form: unchanged.
            EXPECT_STREQ(cheque_field_pad_prefix("Smith   ", "no_field"), "Smith   ");
            EXPECT_STREQ(cheque_words_line("ONE", "1.00", "no_field"), "");
            char words[64] = "One hundred   ";
            // line1 is 60 wide: 11 characters and 49 of fill. The trailing blanks are dropped
            // before the fill is added.
            EXPECT_STREQ(cheque_text_fill(words, "line1", 1), ("One hundred" + std::string(49, '*')).c_str());
            char amount[32] = "100.00  ";
            EXPECT_STREQ(cheque_payee_text(amount, "cheque_amount_s"), ("**100.00" + std::string(12, '*')).c_str());
        },
        "", "t1", false);
    EXPECT_EQ(r.status, 0) << r.transcript;
    set_key("CHEQUEFILL", "");
    const child_result off = in_process(
        [] {
            cheque_field_name("cheque_form", 1);
            char words[32] = "One   ";
            // Without a fill character the caller's own buffer comes back, trailing blanks and
            // all, whereas cheque_field_pad_prefix still drops them.
            EXPECT_EQ(cheque_text_fill(words, "line1", 1), words);
            EXPECT_STREQ(words, "One   ");
            EXPECT_STREQ(cheque_field_pad_prefix("Smith   ", "chq_name"), "Smith");
        },
        "", "t1", false);
    EXPECT_EQ(off.status, 0) << off.transcript;
}

}  // namespace
