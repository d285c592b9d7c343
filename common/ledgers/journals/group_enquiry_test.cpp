// The transaction group enquiry on both back ends under the scripted
// driver: its pages and the page prompt, the views F11 cycles, the rows a
// user group may not see (on screen and in print), the selection by
// transaction reference, and the texts of journal lines (DA0583).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/ledgers/journals/group_enquiry.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/testing/backend_company.h"
#include "tables/extensions_base.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

// Initialised at namespace scope, so temp_company() has been called before the first test runs;
// newest_spool calls it again for the root directory.
TempCompanyEnvironment* const company_env = temp_company();

// Byte offset in nlmast_row at which put_code writes the access code. It has to follow the row's
// layout, since the copy goes by offset and not by a field name.
constexpr int SECURITY_AT = 226;

// The row starts zeroed and the access code is copied without a terminator, so an empty access
// leaves those bytes zero.
void put_code(const char* code, const char* access) {
    nlmast_row m{};
    field_set(m.nominal_code, code);
    field_set(m.description, std::string("Code ") + code);
    field_set(m.account_currency, "GBP");
    std::memcpy(reinterpret_cast<char*>(&m) + SECURITY_AT, access, std::strlen(access));
    put_row("nl/nlmast.m", m);
}

// A transaction of group, with its reference, sequence, origin and base
// amount, posted to code.
void put_tran(const char* group, const char* reference, int sequence, const char* code, double amount,
              const char* origin = "NJ", const char* period = "03") {
    nltran_row t{};
    // The key is 26, the code padded to 16 characters, then the period: 1234-100-AA in period 03
    // gives 26, the code with five blanks, and 03, 20 characters in all.
    std::snprintf(t.balance_key, sizeof t.balance_key, "%02d%-16.16s%2.2s", 26, code, period);
    field_set(t.reference, reference);
    field_set(t.journal_date, "01/03/26");
    field_set(t.narrative, "Rent");
    field_set(t.origin, origin);
    field_set(t.currency, "GBP");
    // The three amounts differ by a factor so that a view showing the wrong one is caught: 12.5
    // stands as 12.50 in base, 25.00 in transaction and 37.50 in reporting amounts.
    t.base_amount = amount;
    t.amount = amount * 2;
    t.report_amount = amount * 3;
    std::memcpy(t.transaction_group, group, std::strlen(group));
    // Zero-padded to ten digits, the form the transcripts are searched for: 9 becomes 0000000009.
    std::snprintf(t.sequence, sizeof t.sequence, "%010d", sequence);
    put_row("nl/nltran.m", t);
}

// Picks the .txt file whose name starts with the highest number, compared as a number so that 10
// comes after 9. A missing spool directory sets ec instead of throwing, and the result is then
// empty, as it is for a directory without prints.
std::string newest_spool(const char* company) {
    std::filesystem::path newest;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_company()->root() / company / "spool", ec)) {
        if (e.path().extension() != ".txt") continue;
        if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
            newest = e.path();
    }
    return newest.empty() ? "" : common_test::slurp(newest);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives each test empty tables, security off, GBP as base currency and two posting codes:
// 1234-100-AA without an access code and 9999-100-ZZ with SEC1. A test that needs security sets
// the key and its own cesec.m row.
class GroupEnquiry : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so it must be tested here
        // before the tables are touched.
        if (IsSkipped()) return;
        set_key("SECURITY", nullptr);
        set_key("NLBASECURR", "GBP");
        for (const char* t : {"nl/nltran.m", "nl/nlmast.m", "ce/cesec.m", "ce/cegtext.m"}) clear_table(t);
        put_code("1234-100-AA", "");
        put_code("9999-100-ZZ", "SEC1");
    }
    void TearDown() override {
        if (!IsSkipped()) {
            // Undoes what single tests switch on, so that neither SECURITY nor DA0583 carries over
            // into the next one.
            set_key("SECURITY", nullptr);
            common_test::set_projects({}, company());
        }
        BackendCompanyTest::TearDown();
    }
    child_result run(const char* group, const char* reference, const std::string& script) {
        // The lambda captures string copies, so it does not depend on the caller's pointers.
        const std::string g = group, r = reference;
        return in_process([g, r] { nl_group_enquiry(g.c_str(), r.c_str()); }, script, company());
    }
};

TEST_P(GroupEnquiry, AGroupOfExactlyOnePageAndThePagePrompt) {
    // The form holds eight transactions a page.
    for (int i = 1; i <= 8; ++i) put_tran("G000000001", "JNL0000001", i, "1234-100-AA", i % 2 ? 100 : -100);
    // F6 on the single page brings up last_page, which ENTER clears. F7 opens the page prompt,
    // where 0 and then 2 are refused and 1 is accepted; F1 leaves the enquiry.
    child_result r = run("G000000001", "", "F6\nENTER\nF7\n=0\nF9\nENTER\n=2\nF9\nENTER\n=1\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "page = \"00001\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "total_pages = \"00001\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "nitems = \"000008\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP last_page")) << r.transcript;
    // Page 0 and a page beyond the last are refused alike.
    const size_t first = r.transcript.find("POPUP invalid_page");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    // Searching on from just past the first popup proves that there were two, one for each refused
    // page.
    EXPECT_NE(r.transcript.find("POPUP invalid_page", first + 1), std::string::npos) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;

    // A ninth transaction makes a second page, which F6 reaches and F3 leaves.
    put_tran("G000000001", "JNL0000001", 9, "1234-100-AA", 50);
    // The first F6 moves to page 2, the second is refused there with last_page; F3 then goes back
    // and F1 leaves.
    r = run("G000000001", "", "F6\nF6\nENTER\nF3\nF1\n");
    EXPECT_TRUE(has(r.transcript, "total_pages = \"00002\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "page = \"00002\"")) << r.transcript;
    // With eight rows a page, transaction 9 is the first row of page 2.
    EXPECT_TRUE(has(r.transcript, "sequence[1] = \"0000000009\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP last_page")) << r.transcript;
}

TEST_P(GroupEnquiry, F11CyclesTheViewsAndEachShowsItsAmount) {
    put_tran("G000000002", "JNL0000002", 1, "1234-100-AA", 12.5);
    put_tran("G000000002", "JNL0000002", 2, "1234-100-AA", -12.5);
    // Three presses go to Reporting, to Transaction and round to Base again.
    const child_result r = run("G000000002", "", "F11\nF11\nF11\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t base = r.transcript.find("currency = \"Base\"");
    const size_t reporting = r.transcript.find("currency = \"Reporting\"");
    const size_t transaction = r.transcript.find("currency = \"Transaction\"");
    ASSERT_NE(base, std::string::npos) << r.transcript;
    ASSERT_NE(reporting, std::string::npos) << r.transcript;
    ASSERT_NE(transaction, std::string::npos) << r.transcript;
    EXPECT_LT(base, reporting);
    EXPECT_LT(reporting, transaction);
    // The search starts at the Transaction view, so it finds the return to Base and not the
    // opening view.
    EXPECT_NE(r.transcript.find("currency = \"Base\"", transaction), std::string::npos) << r.transcript;
    // A debit stands under "debit", a credit under "credit", each as its
    // absolute value.
    EXPECT_TRUE(has(r.transcript, "debit[1] = \"               12.50\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "credit[2] = \"               12.50\"")) << r.transcript;
    // 12.5 times 3, the reporting amount; the next check takes 12.5 times 2, the transaction
    // amount. The text is 20 characters wide, hence the 15 leading blanks.
    EXPECT_TRUE(has(r.transcript, "debit[1] = \"               37.50\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "debit[1] = \"               25.00\"")) << r.transcript;
}

TEST_P(GroupEnquiry, ARowTheGroupMayNotViewShowsNoCodeOrAmountOnScreenOrInPrint) {
    set_key("SECURITY", "YES");
    cesec_row denied{};
    // The rule is for the blank user group and for SEC1, the access code of 9999-100-ZZ.
    field_pad(denied.user_group, sizeof denied.user_group, "");
    field_pad(denied.access_code, sizeof denied.access_code, "SEC1");
    denied.view_access = 'n';
    // Posting stays allowed, so the hiding checked below can come from the view flag alone.
    denied.post_access = 'y';
    put_row("ce/cesec.m", denied);
    put_tran("G000000003", "JNL0000003", 1, "1234-100-AA", 111.11);
    put_tran("G000000003", "JNL0000003", 2, "9999-100-ZZ", -777.77);
    const child_result r = run("G000000003", "", "F10\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "posting_code[1] = \"1234-100-AA\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "debit[1] = \"              111.11\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "9999-100-ZZ")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "777.77")) << r.transcript;
    // The hidden row keeps its place and its sequence; the two checks that follow want its code
    // and amount fields not to be sent at all, not even as blanks.
    EXPECT_TRUE(has(r.transcript, "sequence[2] = \"0000000002\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "posting_code[2]")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "credit[2]")) << r.transcript;
    const std::string print = newest_spool(company());
    EXPECT_TRUE(has(print, "G000000003")) << print;
    EXPECT_TRUE(has(print, "1234-100-AA")) << print;
    // The print gives this amount with three decimals, where the screen shows two.
    EXPECT_TRUE(has(print, "111.110")) << print;
    EXPECT_TRUE(has(print, "0000000002")) << print;
    EXPECT_FALSE(has(print, "9999-100-ZZ")) << print;
    EXPECT_FALSE(has(print, "777.77")) << print;
}

TEST_P(GroupEnquiry, SelectionByGroupReferenceOrNeither) {
    // The apostrophe checks that a reference is matched as plain data, since a query that puts it
    // between quotes has to escape it.
    put_tran("G000000004", "REF'A", 1, "1234-100-AA", 10);
    put_tran("G000000004", "REF'B", 2, "1234-100-AA", -10);
    put_tran("G000000005", "REF'A", 3, "1234-100-AA", 20);
    // REF'A occurs in two groups, so without a group it counts 2 and shows Various; REF'B occurs
    // in one, whose number is shown.
    struct selection_case {
        const char *group, *reference;
        const char* shown;  // the group field, "" when nothing is found
        int count;
    } cases[] = {
        {"G000000004", "", "G000000004", 2},
        {"G000000004", "REF'A", "G000000004", 1},
        {"", "REF'A", "Various", 2},
        {"", "REF'B", "G000000004", 1},
        {"G000000009", "", "", 0},
    };
    for (const selection_case& c : cases) {
        // Starts at -1 so that a count left unset fails, also in the case that expects 0.
        int count = -1;
        EXPECT_EQ(nl_group_count(c.group, c.reference, &count, nullptr, nullptr), c.count > 0) << c.reference;
        EXPECT_EQ(count, c.count) << c.group << "/" << c.reference;
        // When nothing is found there is just a popup to acknowledge, so the script holds ENTER
        // and no F1.
        const child_result r = run(c.group, c.reference, c.count ? "F1\n" : "ENTER\n");
        if (c.count) {
            EXPECT_TRUE(has(r.transcript, std::string("group = \"") + c.shown + "\"")) << r.transcript;
        } else {
            EXPECT_TRUE(has(r.transcript, "POPUP no_trans_for_gr (\"G000000009\")")) << r.transcript;
        }
    }
}

TEST_P(GroupEnquiry, TextsAndDisputesOfJournalLinesOnly) {
    set_key("SECURITY", "YES");
    cesec_row denied{};
    field_pad(denied.user_group, sizeof denied.user_group, "");
    field_pad(denied.access_code, sizeof denied.access_code, "SEC1");
    denied.view_access = 'n';
    denied.post_access = 'n';
    put_row("ce/cesec.m", denied);
    put_tran("G000000006", "JNL0000006", 1, "1234-100-AA", 10);
    // Origin SL makes this the line that is not a journal line; the others take the default NJ.
    put_tran("G000000006", "SLB0000006", 2, "1234-100-AA", -5, "SL");
    put_tran("G000000006", "JNL0000006", 3, "9999-100-ZZ", -5);
    common_test::set_projects({"DA0583"}, company());
    common_test::see_projects();
    // F8 on the journal line opens its text; on the sales-ledger line and
    // on the line the group may not see it is refused.
    const child_result r = run("G000000006", "", "F8\nF1\nDOWN\nF8\nENTER\nDOWN\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM text_entry")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP option_not_available")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP enquiry_denied")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

TEST_P(GroupEnquiry, OpeningBroughtForwardAndAdjustmentPeriodsByTheirLetters) {
    // The last argument becomes the final two characters of the balance key: 00 is shown as O, 19
    // as A and 20 as B.
    put_tran("G000000007", "JNL0000007", 1, "1234-100-AA", 1, "NJ", "00");
    put_tran("G000000007", "JNL0000007", 2, "1234-100-AA", 1, "NJ", "19");
    put_tran("G000000007", "JNL0000007", 3, "1234-100-AA", -2, "NJ", "20");
    const child_result r = run("G000000007", "", "F10\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tran_period[1] = \"O\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tran_period[2] = \"A\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tran_period[3] = \"B\"")) << r.transcript;
    // The print knows no "B": the period stands as it is.
    const std::string print = newest_spool(company());
    for (const char* line : {"0000000001", "0000000002", "0000000003"}) EXPECT_TRUE(has(print, line)) << print;
    // Date, gap and period are matched as one string, because a lone O or A could be found
    // anywhere in the print.
    EXPECT_TRUE(has(print, "01/03/26       O ")) << print;
    EXPECT_TRUE(has(print, "01/03/26       A ")) << print;
    EXPECT_TRUE(has(print, "01/03/26       20 ")) << print;
}

// TEST_P bodies run only once the suite is instantiated with its parameters, which this does for
// the back ends.
BACKEND_TESTS(GroupEnquiry);

}  // namespace
