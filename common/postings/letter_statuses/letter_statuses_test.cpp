// Letter statuses and the status matrix on a temporary company, both back
// ends: the control account of a letter by its payment type and status
// (matrix rows, their defaults, contra and bank accounts, the suspense
// switch), the letter of a ledger item's key, the audit rows, the
// remittance batches and the letter browse.
#include "common/postings/letter_statuses/letter_statuses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/postings/letters/letter_test_support.h"
#include "extensions/ledgers.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/testing/backend_company.h"
#include "tables/extensions_ledgers.h"
#include "tables/ledger_services.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/letters.h"
#include "tables/payment_terms.h"

namespace {

using namespace letter_test;
using common_test::set_key;

// Initialised at namespace scope, so the temporary company is asked for before the test runner
// starts its first test.
TempCompanyEnvironment* const statuses_company = temp_company();

// Reads at most n bytes and drops the trailing blanks, so a blank-padded column and a null-ended
// one both compare with a plain literal: the stored "000001    " reads back as "000001".
std::string text(const char* s, size_t n) { return std::string(rtrim(field_text(s, n))); }
// Takes the column width from the field itself, so the argument must be the array member; with a
// pointer, sizeof would give the size of the pointer.
#define TEXT(field) text(field, sizeof field)

// Puts one row into the status matrix. The type is laid over four blanks because the look-up
// compares four characters, "LC" being stored as "LC  ", so type may have at most four. An
// argument left out gives a blank column, which is not the same as having no row: a blank action
// answers 0, a missing row takes the default of the status.
void matrix(const char* type, char status, const char* action, const char* allowed = "",
            const char* second = "", const char* kind = "") {
    cmmatrix_row m{};
    std::memcpy(m.pay_type, "    ", 4);
    std::memcpy(m.pay_type, type, std::strlen(type));
    m.status[0] = status;
    field_set(m.control_action, action);
    field_set(m.allowed, allowed);
    field_set(m.second_action, second);
    field_set(m.document_kind, kind);
    put("cm/cmmatrix.m", m);
}

// Runs every test on both back ends with the same starting rows: one contra row, one complete bank
// and an empty matrix. Tests add their own matrix rows, letters and batches on top, and expect the
// account names given here.
class LetterStatuses : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so it has
        // to be asked for here; otherwise the table writes below would run without a usable
        // company.
        if (IsSkipped() || HasFatalFailure()) return;
        // Both sets of letter tables are emptied, those of the switch on and those of the switch
        // off, since the audit test writes to each. A row left behind would also spoil the cases
        // that count on finding none.
        for (const char* t : {"cm/cmmatrix.m", "ce/cecont.m", "ce/cecontx.m", "cb/cbbank.m", "cb/cbbanke.m",
                              "cb/cbbankc.m", "cm/cmletts.m", "sl/sllett.m", "cm/cmletaud.m", "sl/slletaud.m",
                              "cm/cmbat.m", "sl/slrem.m"})
            empty(t);
        // Installed anew for every test rather than taken as it stands, because the last pass of
        // the audit test leaves the company with an empty project list.
        installed(company(), {"DA0417"});
        // The receivables ledger's default contra row with the letters'
        // accounts of the extension.
        cecont_row c{};
        // The key is the ledger letter and nine blanks. The tests pass empty company and account
        // arguments, so their contra look-ups end at this row.
        field_set(c.contra_key, "R         ");
        field_set(c.control_account, "CA-ACC");
        put("ce/cecont.m", c);
        cecontx_row cx{};
        field_set(cx.base_key, "R         ");
        field_set(cx.acc_comm_pap, "AC-ACC");
        field_set(cx.unacc_comm_pap, "UC-ACC");
        // This column is where the action text "Dishonour ctrl" finds its account, as the DC-ACC
        // case of the matrix test shows.
        field_set(cx.spare_acc3, "DC-ACC");
        put("ce/cecontx.m", cx);
        // Bank B1 with every account; B8 names a bank that is not there.
        set_key("CBBANKB1", "BANK1");
        set_key("CBBANKB8", "NOBANK");
        // A null value leaves B9 without any system key. That is a different failure from B8,
        // whose key exists but names a bank with no row, and each has its own pop-up.
        set_key("CBBANKB9", nullptr);
        set_key("CBSUSPENSE", "NO");
        cbbank_row b{};
        field_set(b.bank_account, "BANK1");
        field_set(b.nominal_account, "NL-BANK");
        field_set(b.receipt_suspense, "RS-SUSP");
        field_set(b.payment_suspense, "PS-SUSP");
        put("cb/cbbank.m", b);
        // The accounts of one bank are spread over three tables joined by its code: cbbank.m has
        // the nominal and suspense accounts, cbbanke.m the presented one, cbbankc.m those for
        // dishonour, loan and discount. Each account has a name of its own, so a read of the wrong
        // column fails the comparison.
        cbbanke_row be{};
        field_set(be.base_key, "BANK1");
        field_set(be.presented_acc, "P-ACC");
        put("cb/cbbanke.m", be);
        cbbankc_row bc{};
        field_set(bc.base_key, "BANK1");
        field_set(bc.dishon_code, "D-ACC");
        field_set(bc.loan_code, "L-ACC");
        field_set(bc.discount_code, "d-ACC");
        put("cb/cbbankc.m", bc);
    }
};

// One call of the matrix with the answer expected. A result of -1 does not promise an account:
// status C without a row answers -1 with an empty one, while 0 is kept for a row whose action is
// blank.
struct matrix_case {
    const char* type;
    char status;
    const char* ledger;
    const char* suspense;  // CBSUSPENSE
    int result;
    const char* account;
};

TEST_P(LetterStatuses, TheMatrixGivesTheAccountOfALetterItem) {
    matrix("LC", 'A', "4000-ACC");             // an account code, no action text
    matrix("LC", 'U', "");                     // blank: no account
    matrix("LC", 'P', "Bank presented");       // the action texts of the messages
    matrix("LC", 'D', "Dishonour ctrl");
    // The action deliberately names another kind than the status. Status L would by default give
    // L-ACC, so the expected NL-BANK shows that the row's text decides and not the status; the row
    // for d does the same with CA-ACC in place of d-ACC.
    matrix("LC", 'L', "Bank honoured");
    matrix("LC", 'd', "Control");
    const matrix_case cases[] = {
        // A type without rows takes the defaults of the statuses.
        {"XX", 'A', "R", "NO", -1, "AC-ACC"},
        {"XX", 'U', "R", "NO", -1, "UC-ACC"},
        {"XX", 'D', "R", "NO", -1, "D-ACC"},
        {"XX", 'L', "R", "NO", -1, "L-ACC"},
        {"XX", 'P', "R", "NO", -1, "P-ACC"},
        {"XX", 'd', "R", "NO", -1, "d-ACC"},
        {"XX", 'C', "R", "NO", -1, ""},
        // Honoured: the bank's account, or with suspense the receipt or
        // payment suspense account by the ledger.
        {"XX", 'H', "R", "NO", -1, "NL-BANK"},
        {"XX", 'H', "R", "YES", -1, "RS-SUSP"},
        {"XX", 'H', "P", "YES", -1, "PS-SUSP"},
        // Rows of the type.
        {"LC", 'A', "R", "NO", -1, "4000-ACC"},
        {"LC", 'U', "R", "NO", 0, ""},
        {"LC", 'P', "R", "NO", -1, "P-ACC"},
        {"LC", 'D', "R", "NO", -1, "DC-ACC"},
        {"LC", 'L', "R", "NO", -1, "NL-BANK"},
        {"LC", 'L', "R", "YES", -1, "RS-SUSP"},
        {"LC", 'd', "R", "NO", -1, "CA-ACC"},
        {"LC", 'H', "R", "NO", -1, "NL-BANK"},  // no row for H: its default
    };
    for (const matrix_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.status << " " << c.ledger << " " << c.suspense);
        // Written before the run starts, because in_company opens the company afresh and answers
        // kept from an earlier case are settled again only then. This is also why each case has a
        // run of its own.
        set_key("CBSUSPENSE", c.suspense);
        const auto r = in_company(company(), [&] {
            char account[LETTER_ACCOUNT_SIZE];
            // Filled with a letter and no terminator, so the cases that expect an empty account
            // pass only when the call itself clears the buffer.
            std::memset(account, 'Z', sizeof account);
            EXPECT_EQ(cm_status_matrix_apply(c.type, c.status, c.ledger, "", "", "", "B1", account), c.result);
            EXPECT_STREQ(account, c.account);
        });
        EXPECT_EQ(r.status, 0);
    }
}

// Follows two rows through the four questions asked of the matrix. The row for A is refused by its
// "n", has a second action that leads to B1's D-ACC, and its kind "C" reads as "COP". The row for
// P is allowed, has no second action, and its kind "I" reads as "INV".
TEST_P(LetterStatuses, TheMatrixRowsFlagsSecondActionAndDocumentKind) {
    matrix("LC", 'A', "Control", "n", "Bank dishonoured", "C");
    matrix("LC", 'P', "Control", "y", "", "I");
    const auto r = in_company(company(), [] {
        struct flag_case {
            const char* type;
            char status;
            int allows, second_set;
            const char* kind;
            int second_result;
            const char* second_account;
        };
        const flag_case cases[] = {
            {"LC", 'A', 0, 1, "COP", -1, "D-ACC"},
            {"LC", 'P', -1, 0, "INV", 0, ""},
            // Without a row: allowed, A and H have a second action (that
            // of D), others none.
            {"LC", 'H', -1, 1, "INV", -1, "D-ACC"},
            {"XX", 'A', -1, 1, "INV", -1, "D-ACC"},
            {"XX", 'U', -1, 0, "INV", 0, ""},
        };
        for (const flag_case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.type << " " << c.status);
            EXPECT_EQ(cm_status_matrix_allows(c.type, c.status), c.allows);
            EXPECT_EQ(cm_status_matrix_second_set(c.type, c.status), c.second_set);
            EXPECT_STREQ(cm_status_document_kind(c.type, c.status), c.kind);
            // Starts with other text so that the cases answering 0, such as P with its blank
            // second action, also prove that the account is emptied and not just left alone.
            char account[LETTER_ACCOUNT_SIZE] = "junk";
            EXPECT_EQ(cm_status_matrix_apply_second(c.type, c.status, "R", "", "", "", "B1", account), c.second_result);
            EXPECT_STREQ(account, c.second_account);
        }
    });
    EXPECT_EQ(r.status, 0);
}

TEST_P(LetterStatuses, ABankThatCannotBeFoundGivesNoAccountAfterItsPopUp) {
    matrix("LC", 'P', "Bank presented");
    // The script has one ENTER for each pop-up in the order they appear: the missing key of B9,
    // the missing bank of B8, and B8 once more through the matrix. Another failing look-up added
    // to the body needs another ENTER.
    const auto r = in_company(
        company(),
        [] {
            char account[LETTER_ACCOUNT_SIZE] = "junk";
            EXPECT_EQ(cm_bank_account("B9", BANK_PRESENTED, account), 0);  // no CBBANKB9
            EXPECT_STREQ(account, "");
            EXPECT_EQ(cm_bank_account("B8", BANK_PRESENTED, account), 0);  // no bank NOBANK
            EXPECT_STREQ(account, "");
            // The matrix's action matched: the account stays empty, the
            // action text is not taken for an account code.
            EXPECT_EQ(cm_status_matrix_apply("LC", 'P', "R", "", "", "", "B8", account), -1);
            EXPECT_STREQ(account, "");
            EXPECT_EQ(cm_bank_account("B1", 'Q', account), 0);  // no such kind
            EXPECT_EQ(cm_bank_account("B1", BANK_LOAN, account), 1);
            EXPECT_STREQ(account, "L-ACC");
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The return value is 0 for both failures, so only the transcript tells them apart: the first
    // pop-up names the system key, the second the bank code that the key held.
    EXPECT_NE(r.transcript.find("syskey_not_found (\"CBBANKB9\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("cannot_find_bank (\"NOBANK\")"), std::string::npos) << r.transcript;
}

TEST_P(LetterStatuses, StatusTextsAndTheLetterOfAnItemKey) {
    // A letter number that uses more than seven characters.
    put("cm/cmletts.m", letter(12345678, "CUST1", "INV1", 100));
    put("cm/cmletts.m", letter(1, "CUST1", "INV0", 100));
    put("cm/cmletts.m", letter(2, "CUST1", "INV0", 100));
    const auto r = in_company(company(), [] {
        struct text_case {
            char status;
            const char* text;
        };
        // "Dishonoured/honoured" is exactly 20 characters, the longest text that passes uncut. An
        // unknown code and a blank status both fall to the same text.
        for (const text_case& c : {text_case{'A', "Accepted"}, text_case{'d', "Discounted"},
                                   text_case{'I', "Dishonoured/honoured"}, text_case{'C', "Closed"},
                                   text_case{'x', "Not yet posted"}, text_case{' ', "Not yet posted"}}) {
            EXPECT_STREQ(cm_status_text(c.status), c.text) << c.status;
        }
        cmletts_row l = letter(1, "C", "I", 1, 'H');
        char column[21];
        cm_status_column(column, &l);
        EXPECT_STREQ(column, "Honoured");

        struct class_case {
            char status;
            const char* item_key;
            int result;
        };
        // In "CUST1   CP12345678" the account takes eight characters and the type two, so the
        // number starts at position 11 and is read to its full eight digits. The last two cases
        // answer 1 for different reasons: 12345679 has no letter, and "CUST1" ends before a number
        // could begin.
        const class_case cases[] = {
            {'A', "CUST1   CP12345678", 4}, {'L', "CUST1   CP12345678", 4}, {'U', "CUST1   CP12345678", 4},
            {'d', "CUST1   CP12345678", 4}, {'D', "CUST1   CP12345678", 2}, {'H', "CUST1   CP12345678", 3},
            {'A', "CUST1   CP12345679", 1}, {'A', "CUST1", 1},
        };
        for (const class_case& c : cases) {
            EXPECT_EQ(cm_letter_status_class(c.status, c.item_key), c.result) << c.status << " " << c.item_key;
        }
        EXPECT_LT(cm_letter_file(CM_HANDLE, 0), 0);  // opened and closed again
        // A caller stepping through the letters keeps its place.
        ASSERT_GE(cm_letter_file(CM_OPEN, 0), 0);
        cmletts_row step{};
        ASSERT_TRUE(cm_letter_next(0, 1, &step, nullptr));
        EXPECT_EQ(TEXT(step.letter_no), "000001");
        // The letter looked up here is the last by number. Had the look-up moved the caller's
        // handle, the next step would meet the end of the table instead of 000002.
        EXPECT_EQ(cm_letter_status_class('A', "CUST1   CP12345678"), 4);
        ASSERT_TRUE(cm_letter_next(0, 1, &step, nullptr));
        EXPECT_EQ(TEXT(step.letter_no), "000002");
        cm_letter_file(CM_CLOSE, 0);
    });
    EXPECT_EQ(r.status, 0);
}

// Runs the same body on both audit tables. Only the installed projects differ between the passes,
// so the row layout, the duplicate check and the wrapping must hold for either table.
TEST_P(LetterStatuses, AuditRowsFollowTheLetterSwitch) {
    struct audit_case {
        std::initializer_list<const char*> projects;
        const char* table;
    };
    for (const audit_case& k : {audit_case{{"DA0417"}, "cm/cmletaud.m"}, audit_case{{}, "sl/slletaud.m"}}) {
        SCOPED_TRACE(k.table);
        installed(company(), k.projects);
        const auto r = in_company(company(), [] {
            ASSERT_GE(cm_letaud_file(CM_OPEN, 1), 0) << errcode;
            cmletaud_row row{};
            // Written in descending order so that the ascending list read back below can only come
            // from the key. It also leaves letter 1 in row, which the repeated write then uses.
            for (long n : {2L, 1L}) {
                const cmletts_row l = letter(n, "CUST1", "INV1", 100.0 * static_cast<double>(n), 'A');
                cm_letaud_build(&row, &l, "DEF-CTRL", "AC-ACC", "GROUP1");
                ASSERT_TRUE(cm_letaud_write(&row)) << errcode;
            }
            // The same status change again: the write fails and says so.
            EXPECT_FALSE(cm_letaud_write(&row));
            EXPECT_EQ(errcode, DUPLICATE);
            cmletaud_row back{};
            // The key is the number padded to ten characters and then the status, so one letter
            // can have an audit row for each status but only one for the same status.
            ASSERT_TRUE(cm_letaud_read("000002    A", 1, 0, &back));
            EXPECT_EQ(TEXT(back.account_invoice), "CUST1   INV1");
            EXPECT_EQ(TEXT(back.reference), "ORDER1");
            EXPECT_EQ(TEXT(back.letter_date), "15/01/09");
            EXPECT_EQ(TEXT(back.due_date), "28/02/09");
            EXPECT_EQ(TEXT(back.account1), "DEF-CTRL");
            // Letter 2 was built with 100.0 * 2, so the default account carries -200 and the item
            // account 200: the two sides of an audit row cancel out.
            EXPECT_DOUBLE_EQ(back.amount1, -200);
            EXPECT_EQ(TEXT(back.account2), "AC-ACC");
            EXPECT_DOUBLE_EQ(back.amount2, 200);
            EXPECT_EQ(TEXT(back.account3), "");
            EXPECT_EQ(TEXT(back.bank), "B1");
            EXPECT_EQ(TEXT(back.nominal_group), "GROUP1");
            // Next wraps at the end of the table.
            ASSERT_TRUE(cm_letaud_position("", 1));
            // An empty key positions before the first row. The loop ends at the end of the table,
            // and the read after it must give letter 1 again, since the handle has been put back
            // to the start.
            std::vector<std::string> seen;
            while (cm_letaud_next(0, 1, &back)) seen.push_back(std::string(back.letter_no, 10));
            EXPECT_EQ(seen, (std::vector<std::string>{"000001    ", "000002    "}));
            ASSERT_TRUE(cm_letaud_next(0, 1, &back));
            EXPECT_EQ(std::string(back.letter_no, 10), "000001    ");
            cm_letaud_clear(&back);
            EXPECT_EQ(std::string(back.letter_no, 10), "000001    ");
            EXPECT_EQ(TEXT(back.account1), "");
            cm_letaud_file(CM_CLOSE, 0);
        });
        EXPECT_EQ(r.status, 0);
    }
}

TEST_P(LetterStatuses, RemittanceBatchesAreReadInBothForms) {
    // The batch itself (no letter) and two letters in it.
    cmbat_row b{};
    field_set(b.batch, "BAT1");
    field_set(b.bank, "B1");
    field_set(b.batch_date, "01/03/09");
    b.batch_total = 300;
    put("cm/cmbat.m", b);
    // The same struct is used again, so both letter rows keep the batch, bank, date and total of
    // the head row and differ from it only in letter number and amount.
    for (const char* n : {"000002", "000001"}) {
        field_set(b.letter_no, n);
        b.amount = 100;
        put("cm/cmbat.m", b);
    }
    const auto r = in_company(company(), [] {
        ASSERT_GE(cm_bat_file(CM_OPEN, 0), 0);
        // The buffer is exactly as long as the short form. The bytes read are then copied over a
        // zeroed full row, which makes visible where the short form stops.
        char batch[34];
        std::memset(batch, 'Z', sizeof batch);
        ASSERT_TRUE(cm_bat_read("BAT1", 1, 0, batch, sizeof batch));
        cmbat_row head{};
        std::memcpy(&head, batch, sizeof batch);
        EXPECT_EQ(TEXT(head.batch), "BAT1");
        EXPECT_DOUBLE_EQ(head.batch_total, 300);
        EXPECT_EQ(head.letter_no[0], 0);  // the short form ends before the letter
        cmbat_row full{};
        // The read above left the handle on the batch's own row, whose letter number is blank and
        // so sorts first. Stepping on from there gives only the two letters.
        std::vector<std::string> letters;
        while (cm_bat_next(0, 1, &full, sizeof full)) letters.push_back(TEXT(full.letter_no));
        EXPECT_EQ(letters, (std::vector<std::string>{"000001", "000002"}));
        EXPECT_EQ(errcode, ENDFILE);
        ASSERT_TRUE(cm_bat_next(0, 1, &full, sizeof full));  // from the start again
        EXPECT_EQ(TEXT(full.letter_no), "");
        // A key no row has positions where it would stand.
        ASSERT_TRUE(cm_bat_position("BAT1      0000015", 1));
        // In key order "0000015" comes after "000001" followed by blanks and before "000002", so
        // the next row is the second letter although no row has the key asked for.
        ASSERT_TRUE(cm_bat_next(0, 1, &full, sizeof full));
        EXPECT_EQ(TEXT(full.letter_no), "000002");
        cm_bat_file(CM_CLOSE, 0);
    });
    EXPECT_EQ(r.status, 0);
}

TEST_P(LetterStatuses, LettersAreBrowsedAndReadByEitherKey) {
    put("cm/cmletts.m", letter(2, "CUST1", "INV1", 200, 'A'));
    put("cm/cmletts.m", letter(1, "CUST2", "INV1", 100, 'D'));
    put("cm/cmletts.m", letter(3, "CUST0", "INV9", 300, ' '));
    const auto r = in_company(
        company(),
        [] {
            ASSERT_GE(cm_letter_file(CM_OPEN, 0), 0);
            cmletts_row l{};
            cmletts_x x{};
            struct order_case {
                int key_number;
                std::vector<std::string> letters;
            };
            // The letters are chosen so that the two orders are exact opposites: by number 1, 2,
            // 3, by account CUST0, CUST1, CUST2, which is 3, 2, 1. A call that used the wrong key
            // could not pass.
            for (const order_case& c : {order_case{1, {"000001", "000002", "000003"}},
                                        order_case{2, {"000003", "000002", "000001"}}}) {
                ASSERT_TRUE(cm_letter_position("", c.key_number));
                std::vector<std::string> seen;
                while (cm_letter_next(0, c.key_number, &l, &x)) seen.push_back(TEXT(l.letter_no));
                EXPECT_EQ(seen, c.letters) << c.key_number;
                EXPECT_EQ(errcode, ENDFILE);
            }
            ASSERT_TRUE(cm_letter_next(0, 1, &l, &x));  // wrapped to the start
            EXPECT_EQ(TEXT(l.letter_no), "000001");
            cm_letter_clear(&l, &x);
            EXPECT_EQ(TEXT(l.letter_no), "000001");
            EXPECT_EQ(TEXT(l.account_invoice), "");
            EXPECT_DOUBLE_EQ(l.amount, 0);

            char chosen[11] = "";
            // DOWN moves from the first letter to the second and F9 takes it. The number comes
            // back at its full ten characters, trailing blanks included, which is why the buffer
            // has 11 bytes.
            EXPECT_EQ(cm_letter_choose(cm_letter_file(CM_HANDLE, 0), chosen), 1);
            EXPECT_STREQ(chosen, "000002    ");
            // The F1 left in the script ends the second browse without a choice, and the text
            // placed here shows that the caller's number is then not touched.
            std::snprintf(chosen, sizeof chosen, "kept");
            EXPECT_EQ(cm_letter_choose(cm_letter_file(CM_HANDLE, 0), chosen), 0);
            EXPECT_STREQ(chosen, "kept");
            cm_letter_file(CM_CLOSE, 0);
        },
        "DOWN\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Choose a letter"), std::string::npos) << r.transcript;
    // These texts come from the status column: letter 1 has status D and letter 3 a blank one.
    EXPECT_NE(r.transcript.find("Dishonoured"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Not yet posted"), std::string::npos) << r.transcript;
}

TEST_P(LetterStatuses, PaymentTypesCloseAtPresentationByTheirFlagOrTheSystemKey) {
    struct type_row {
        const char* type;
        const char* cmclose;
    };
    // Each type needs its row in both tables, the payment type and its extension with the cmclose
    // column. BB has both rows with a blank flag, while ZZ, used below, has neither.
    for (const type_row& t : {type_row{"YY", "y"}, type_row{"NN", "n"}, type_row{"BB", ""}}) {
        cmpaytyp_row p{};
        field_set(p.pay_type, t.type);
        put("cm/cmpaytyp.m", p);
        cmptypex_row x{};
        field_set(x.base_key, t.type);
        field_set(x.cmclose, t.cmclose);
        put("cm/cmptypex.m", x);
    }
    struct close_case {
        const char* type;
        const char* cmclose_key;
        int closes;
    };
    // The flag of the type comes first: NN stays open although the system key says PRESENTED. The
    // key decides only where the flag is blank or the type has no row, and another value such as
    // HONOURED counts as no.
    const close_case cases[] = {
        {"YY", "", 1}, {"NN", "PRESENTED", 0}, {"BB", "PRESENTED", 1}, {"BB", "", 0}, {"ZZ", "PRESENTED", 1},
        {"ZZ", "HONOURED", 0},
    };
    for (const close_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.cmclose_key);
        set_key("CMCLOSE", c.cmclose_key);
        const auto r = in_company(company(), [&] { EXPECT_EQ(cm_paytype_closes_at_presentation(c.type), c.closes); });
        EXPECT_EQ(r.status, 0);
    }
}

TEST_P(LetterStatuses, ABatchWithoutACurrencyTakesTheLocalDecimalsAtRateOne) {
    set_key("LOCALDEC", "3");
    const auto r = in_company(company(), [] {
        // Blanks count as no currency. The decimals must then be the 3 of LOCALDEC, a value picked
        // to differ from the usual two.
        EXPECT_EQ(cm_batch_currency_setup("   "), 1);
        EXPECT_EQ(cm_batch_decimals(), 3);
        EXPECT_DOUBLE_EQ(cm_batch_rate(), 1.0);
    });
    EXPECT_EQ(r.status, 0);
}

// Tests written with TEST_P run only once they are given parameters; this line supplies the back
// ends.
BACKEND_TESTS(LetterStatuses);

}  // namespace
