// The browses of the contract-billing fields on a temporary company with
// contract billing installed, driven by scripted keys.
#include "common/contracts/billing/browses.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/records.h"
#include "platform/base/globals.h"
#include "records/access/contract_keys.h"
#include "common/contracts/billing/contract_test_rows.h"
#include "records/services/services_test_support.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ContractBrowses : public ServicesTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, as the company and its key are made on top of it.
        // RB_INSTAL is what marks contract billing as installed for c1.
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
    }
};

// F8 in quick mode takes the line as F9 does; without quick mode F8 is no
// choice and the browse is left with F1.
TEST_F(ContractBrowses, QuickModeTakesTheContractWithF8) {
    // The key is written out to its full 15 columns because the contract number is a fixed-width
    // field at the start of the row; the description sits at offset 47.
    std::string first = row_of(433, "K1             ");
    put_text(first, 47, "First contract");
    std::string second = row_of(433, "K2             ");
    put_text(second, 47, "Second contract");
    put_rows("c1", "rb/rbconth.m", {first, second});
    const child_run run = in_process(
        [] {
            open_company("c1");
            char contract[16] = "";
            // The first browse starts with an empty code and so on K1. DOWN moves to K2 and the
            // first F8 takes it; the second F8 and the F1 are left for the browse without quick
            // mode.
            note("quick", RBContractBrowse(contract, "", 1) ? 1 : 0);
            note("contract", contract);
            note("gotkey", gotkey);
            char plain[16] = "";
            note("plain", RBContractBrowse(plain, "", 0) ? 1 : 0);
            // The brackets give an untouched, empty contract a visible value to compare, "[]".
            note("plain_contract", "[" + std::string(plain) + "]");
        },
        "DOWN\nF8\nF8\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "quick"), "1");
    EXPECT_EQ(child_value(run.out, "contract"), "K2");
    EXPECT_EQ(child_value(run.out, "gotkey"), "8");
    EXPECT_EQ(child_value(run.out, "plain"), "0");
    EXPECT_EQ(child_value(run.out, "plain_contract"), "[]");
    EXPECT_NE(run.transcript.find("Second contract"), std::string::npos) << run.transcript;
}

TEST_F(ContractBrowses, LeavingTheCustomerOrderChoiceShowsNoBrowse) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The buffer starts filled so that the test can tell an untouched code from a cleared
            // one. Order -1 asks for the order first, and F1 answers that question, so the word
            // BROWSE must not turn up in the transcript.
            char customer[9] = "C1";
            note("chosen", RBCustomerBrowse(customer, -1, 0, 1, "") ? 1 : 0);
            note("customer", customer);
        },
        "F1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "0");
    EXPECT_EQ(child_value(run.out, "customer"), "C1");
    EXPECT_EQ(run.transcript.find("BROWSE"), std::string::npos) << run.transcript;
}

// Two users and two groups of one contract cover S1: the contract is
// listed once for S1, and once more for S2 that it also covers.
TEST_F(ContractBrowses, ACoveredSystemListsEachContractOnce) {
    // Four coverage rows make three lines: the first two differ in customer, group and component
    // but share the pair S1/K1. The lines are then S1/K1, S1/K2 and S2/K1, and two DOWN keys reach
    // the third.
    put_rows("c1", "rb/rbcoveq.m",
             {row_of(241, RBKey15_8_10x3("K1", "CUST1", "G1", "S1", "")),
              row_of(241, RBKey15_8_10x3("K1", "CUST2", "G2", "S1", "COMP1")),
              row_of(241, RBKey15_8_10x3("K2", "CUST1", "G1", "S1", "COMP2")),
              row_of(241, RBKey15_8_10x3("K1", "CUST1", "G1", "S2", ""))});
    const child_run run = in_process(
        [] {
            open_company("c1");
            char contract[16] = "", system[11] = "";
            note("chosen", RBCoveredSystemBrowse(contract, system, "", 0) ? 1 : 0);
            note("pair", std::string(system) + "/" + contract);
        },
        "DOWN\nDOWN\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "1");
    EXPECT_EQ(child_value(run.out, "pair"), "S2/K1");
    // The text is cut at the first DOWN so that the counts see one drawing of the list; a later
    // redraw could show the same lines again. The searched texts are the system padded to 10
    // columns, a blank, then the contract.
    const std::string first_page = run.transcript.substr(0, run.transcript.find("KEY DOWN"));
    EXPECT_EQ(count_of(first_page, "S1         K1"), 1u) << first_page;
    EXPECT_EQ(count_of(first_page, "S1         K2"), 1u) << first_page;
    EXPECT_EQ(count_of(first_page, "S2         K1"), 1u) << first_page;
}

// An asset used by a component of S1 is still free for S1; one used by S2
// is not.
TEST_F(ContractBrowses, AnAssetOfTheSystemsOwnComponentStaysInTheList) {
    auto asset = [](const char* number, const char* description) {
        std::string r = row_of(642, number);
        put_text(r, 26, description);
        return r;
    };
    put_rows("c1", "fa/famast.m", {asset("A1", "Own press"), asset("A2", "Other press"), asset("A3", "Free press")});
    auto component = [](const char* system, const char* component, const char* asset) {
        std::string r = row_of(415, RBKey10_10B(system, component));
        put_text(r, 94, asset);
        return r;
    };
    // Both components are called C1, so the component code alone can't tell them apart: the system
    // in the key has to decide that A1 stays and A2 goes. The asset number is at offset 94 of the
    // component row.
    put_rows("c1", "rb/rbincom.m", {component("S1", "C1", "A1"), component("S2", "C1", "A2")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            char asset[16] = "";
            note("chosen", RBAssetBrowse(asset, "S1") ? 1 : 0);
            note("asset", asset);
        },
        "F9\nDOWN\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "1");
    // One DOWN leads from A1 straight to A3, which shows that A2 is not a line of the list. Had
    // the first F9 already taken a line, the answer would be A1.
    EXPECT_EQ(child_value(run.out, "asset"), "A3");
    EXPECT_NE(run.transcript.find("Own press"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("Other press"), std::string::npos) << run.transcript;
}

// A usage type that is not exactly "Y" metered shows the consumption with
// its orders; the reading being entered comes first as the new line.
TEST_F(ContractBrowses, UsageHistoryOfAConsumableShowsItsOrdersAndTheNewLineFirst) {
    std::string type = row_of(77, "PAPER");
    // A lower-case y is used on purpose: it is close to "Y" but not equal, so the type has to be
    // treated as a consumable.
    type[75] = 'y';
    put_rows("c1", "rb/rbutype.m", {type});
    auto usage = [](const char* sequence, const char* order) {
        char key[80];
        // The key is 69 characters: 15 + 8 + 4 times 10 + 6. The sequence is right-aligned in its
        // 6 columns so that text order is number order, with "     2" before "    10".
        std::snprintf(key, sizeof key, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s%-10.10s%6s", "K1", "CUST1", "G1", "S1",
                      "", "PAPER", sequence);
        std::string r = row_of(240, key);
        put_text(r, 190, order);
        put_text(r, 127, "PAPER-A4");
        r[219] = 'Y';
        return r;
    };
    put_rows("c1", "rb/rbuhist.m", {usage("     1", "ORD001"), usage("     2", "ORD002")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            RBUsageHistoryBrowse(0, 0, "S", "S", 0, 0, 5, "K1", "CUST1", "G1", "S1", "", "PAPER", 1, 1);
            note("gotkey", gotkey);
        },
        "F8\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "gotkey"), "8");
    EXPECT_NE(run.transcript.find("FORM consumeables"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("record[1] = \"New"), std::string::npos) << run.transcript;
    // Sequence 2 directly under the new line proves the newest-first order, as the rows were
    // stored with sequence 1 first.
    EXPECT_NE(run.transcript.find("record[2] = \"     2"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("PAPER-A4"), std::string::npos) << run.transcript;
}

}  // namespace
