/*
 * Scripted key presses drive the vote-entry pop-up and the check made before a transaction is
 * saved, and the stored batch rows and the pop-up names in the transcript show the outcome. The
 * fixture sets the vote-ledger company up again for each test. Both helpers pass their answer out
 * of the run through a small file under the company's root, so a test judges three things: that
 * answer, the transcript and the rows left in vlbatch.m. The last tests cover the deletion of an
 * entry with its document, including an erase that fails.
 */
#include "common/ledgers/vote_ledger/vote_entry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/ledgers/vote_ledger/vote_check.h"
#include "common/ledgers/vote_ledger/vote_test_support.h"
#include "common/screens/testing/same_process.h"
#include "records/access/change_faults.h"

namespace {

using namespace vote_test;

class VoteEntry : public ::testing::Test {
protected:
    void SetUp() override { vote_ledger_company(); }

    // The vote-entry pop-up of a receipt of 100.00 under the script; the
    // key it answered.
    int entry(const std::string& key, const std::string& script, std::string* transcript = nullptr,
              double amount = 100.0) {
        // The old result file goes first, so that a run that ends early cannot be mistaken for a
        // success: with nothing to read, key_out keeps -99, which is no key of the pop-up.
        const std::string out = (company->root() / "entry-result").string();
        std::filesystem::remove(out);
        const child_result r = in_process(
            [&] {
                // A new row takes its fields from this document, so it has to be handed over
                // before the pop-up starts. The date 10/05/26 is also what gives the row its
                // period 05.
                vl_document d;
                field_set(d.reference, "REC0001");
                field_set(d.name, "A payer");
                field_set(d.date, "10/05/26");
                vl_entry_document(d);
                std::ofstream(out) << vl_vote_entry("CR", key.c_str(), "", "01", amount) << "\n";
            },
            script);
        if (transcript) *transcript = r.transcript;
        EXPECT_EQ(r.status, 0) << r.transcript;
        std::ifstream in(out);
        int key_out = -99;
        in >> key_out;
        return key_out;
    }
};

// From the date to the first amount, the second amount, and from there to
// the second code.
const char* kToFirstAmount = "ENTER\nENTER\nENTER\nENTER\n";
const char* kToSecondCode = "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n";

// 60.10 and 39.90 have no exact binary form, so that case depends on the sum being compared at the
// screen's decimals. 60.00 and 39.99 make 99.99, one penny short of 100.00, and must be refused.
TEST_F(VoteEntry, TheAmountsMustMakeTheTransactionsAmountAtTheScreensDecimals) {
    struct amount_case {
        const char* first;
        const char* second;
        bool accepted;
    };
    const amount_case cases[] = {{"60.00", "40.00", true}, {"60.10", "39.90", true}, {"60.00", "39.99", false}};
    for (const auto& c : cases) {
        // The cases share one key. A row left by the case before would be an older row to the
        // pop-up, which F1 keeps, and the count of 0 below would fail.
        clear_table("nl/vlbatch.m");
        // Only the second line's code is typed. V1 on the first line has to come from the default,
        // because entry() hands over an empty code and the pop-up then takes VLDEFAULT.
        const std::string key = document_key("CR00000010");
        // The clerk's terminal of 80 by 24 holds the pop-up.
        std::string script = std::string("SIZE 80x24\n") + kToFirstAmount + "=" + c.first + "\nENTER\n=" + c.second + "\n" +
                             kToSecondCode + "=V2\nF9\n";
        // After a refusal the pop-up is still open: ENTER answers the message and F1 leaves the
        // line screen.
        if (!c.accepted) script += "ENTER\nF1\n";
        std::string transcript;
        const int key_out = entry(key, script, &transcript);
        if (c.accepted) {
            EXPECT_EQ(key_out, 9) << transcript;
            const vlbatch_row r = read_batch("CR", key);
            EXPECT_EQ(std::string(vb_code(r, 0)), "V1");
            EXPECT_EQ(std::string(vb_code(r, 1)), "V2");
            EXPECT_DOUBLE_EQ(vb_amount(r, 0), std::atof(c.first));
            EXPECT_DOUBLE_EQ(vb_amount(r, 1), std::atof(c.second));
            EXPECT_EQ(std::string(r.period), "05");
            EXPECT_EQ(r.status[0], 'N');
            EXPECT_DOUBLE_EQ(r.control_total, 100.0);
            EXPECT_NE(std::string(r.vote_desc02).find("Vote code V2"), std::string::npos);
        } else {
            // The message carries the sum of the lines, here 60.00 + 39.99, not the transaction's
            // amount.
            EXPECT_NE(transcript.find("POPUP total_err (\"99.99\")"), std::string::npos) << transcript;
            EXPECT_EQ(key_out, 1);
            EXPECT_EQ(batch_count(), 0) << "escape on a new row leaves none";
        }
    }
}

// With the third line counted the sum would be 105 and F9 would be refused. The answer 9 therefore
// shows that the amount without a code is dropped before the total is checked.
TEST_F(VoteEntry, ALineWithoutACodeLosesItsAmountAndAFutureDateIsRefused) {
    const std::string key = document_key("CR00000011");
    // 60 on V1, 40 on V2 and 5 on a third line without a code.
    std::string script = std::string(kToFirstAmount) + "=60\nENTER\n=40\nENTER\n=5\n" +
                         "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n=V2\nF9\n";
    std::string transcript;
    EXPECT_EQ(entry(key, script, &transcript), 9) << transcript;
    const vlbatch_row r = read_batch("CR", key);
    EXPECT_DOUBLE_EQ(vb_amount(r, 2), 0);
    EXPECT_DOUBLE_EQ(vb_amount(r, 0) + vb_amount(r, 1), 100);

    // A date after today, and an older row left as it was on escape.
    EXPECT_EQ(entry(key, "=25/05/26\nF9\nENTER\nF1\n", &transcript), 1);
    EXPECT_NE(transcript.find("POPUP invalid_vldate"), std::string::npos) << transcript;
    const vlbatch_row kept = read_batch("CR", key);
    // The second pop-up found the row that the first one saved, so F1 must leave its date and
    // amounts alone instead of erasing it.
    EXPECT_EQ(std::string(kept.tran_date), "10/05/26");
    EXPECT_DOUBLE_EQ(vb_amount(kept, 1), 40);
}

// The amounts make 100, so the code VZ is the one thing left to refuse. The row was created by
// this pop-up and goes again on F1.
TEST_F(VoteEntry, AnUnknownVoteCodeIsRefused) {
    const std::string key = document_key("CR00000012");
    std::string transcript;
    const std::string script = std::string(kToFirstAmount) + "=60\nENTER\n=40\n" + kToSecondCode + "=VZ\nF9\nENTER\nF1\n";
    EXPECT_EQ(entry(key, script, &transcript), 1);
    EXPECT_NE(transcript.find("POPUP invalid_short_code (\"VZ\")"), std::string::npos) << transcript;
    EXPECT_EQ(batch_count(), 0);
}

// ---------------------------------------------------------------- the check

struct check_result {
    int answer = -99;
    int open = -99;
    std::string transcript;
};

// fnkey is set to 9 before the call because a passed check answers the caller's own fnkey. That
// keeps a pass (9) apart from a ledger not in use (4) and a refusal (0).
check_result check(const char* type, const std::string& key, double amount, const std::string& script = "") {
    const std::string out = (company->root() / "check-result").string();
    std::filesystem::remove(out);
    const child_result r = in_process(
        [&] {
            fnkey = 9;
            const int answer = vl_vote_check(type, "01", key.c_str(), amount);
            std::ofstream(out) << answer << "\n";
        },
        script);
    check_result c;
    std::ifstream in(out);
    in >> c.answer;
    c.transcript = r.transcript;
    return c;
}

TEST_F(VoteEntry, TheCheckPassesAMatchingEntryAndNamesThePartyOfAMissingOne) {
    const std::string cash = document_key("CP00000001", "PAYEE042");
    batch_row("CP", cash, "", "05", {{0, "V1", 100.00}});
    EXPECT_EQ(check("CP", cash, 100.00).answer, 9);

    // One penny less than the payment counts as no entry at all: the answer is 0 and the message
    // names the payee from the transaction key.
    batch_row("CP", cash, "", "05", {{0, "V1", 99.99}});
    check_result c = check("CP", cash, 100.00, "ENTER\n");
    EXPECT_EQ(c.answer, 0);
    EXPECT_NE(c.transcript.find("POPUP no_vote_entry (\"Payee No PAYEE042\")"), std::string::npos) << c.transcript;

    // A sales receipt names the customer of characters 7-14.
    const std::string sales = "SR0001CUST0042" + std::string(26, ' ');
    c = check("SR", sales, 50.00, "ENTER\n");
    EXPECT_EQ(c.answer, 0);
    EXPECT_NE(c.transcript.find("Customer No CUST0042"), std::string::npos) << c.transcript;
}

TEST_F(VoteEntry, WithoutTheVoteLedgerTheCheckPassesAndTheEntryGoes) {
    const std::string key = document_key("CP00000002");
    batch_row("CP", key, "", "05", {{0, "V1", 10.00}});
    set_key("VL_INSTAL", "NO");
    // The entry holds 10.00 and the check is asked about 99.00. The answer 4 without a pop-up
    // shows that amounts are not compared when the ledger is not installed.
    check_result c = check("CP", key, 99.00);
    EXPECT_EQ(c.answer, 4);
    EXPECT_EQ(c.transcript.find("POPUP"), std::string::npos) << c.transcript;
    EXPECT_EQ(batch_count(), 1) << "a ledger not installed touches no row";

    // Installed, but no bank for the company: a set-up fault that keeps
    // the entry and fails the check.
    set_key("VL_INSTAL", "YES");
    // Writing the same key again leaves one row, not two, as the count of 1 further down requires.
    batch_row("CP", key, "", "05", {{0, "V1", 10.00}});
    set_key("VLBANK01", nullptr);
    c = check("CP", key, 10.00, "ENTER\n");
    EXPECT_EQ(c.answer, 0);
    EXPECT_NE(c.transcript.find("POPUP system_key_missing (\"VLBANK01\")"), std::string::npos) << c.transcript;
    EXPECT_EQ(batch_count(), 1);

    // Deleting a document without a row changes nothing.
    set_key("VLBANK01", "9000");
    // The key matches no row, so the call has to end normally and leave the other document's entry
    // in place.
    EXPECT_EQ(in_process([] { vl_delete_document("CP", "NOSUCHDOC", "01"); }).status, 0);
    EXPECT_EQ(batch_count(), 1);
    EXPECT_EQ(in_process([&] { vl_delete_document("CP", key.c_str(), "01"); }).status, 0);
    EXPECT_EQ(batch_count(), 0);
}

// The entry of a deleted document that cannot be erased is told and the
// call says so, so that its caller keeps the document: left behind, the
// entry would still count against its vote.
TEST_F(VoteEntry, AnEntryThatCannotBeErasedIsToldAndStays) {
    const std::string key = document_key("CP00000003");
    batch_row("CP", key, "", "05", {{0, "V1", 10.00}});
    const child_result r = in_process([&] {
        // The injected error makes the erase of the batch row fail. The call must then answer
        // false, and the ENTER of the script answers the message it shows.
        TableFailChange("vlbatch.m", 1, DBI_ERROR);
        EXPECT_FALSE(vl_delete_document("CP", key.c_str(), "01"));
        // The fault has to be cleared before the second call, which is expected to find the row
        // still there and erase it.
        FileFailChangesClear();
        // Without a fault the same call erases it.
        EXPECT_TRUE(vl_delete_document("CP", key.c_str(), "01"));
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP vote_erase_failed"), std::string::npos) << r.transcript;
    EXPECT_EQ(batch_count(), 0);
}

}  // namespace
