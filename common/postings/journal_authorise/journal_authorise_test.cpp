// The authorisation of held journals on both back ends: who may authorise,
// the checks in their order with their result codes, disputes, the
// control lines of an inter-entity journal, and the authorisation log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/postings/journal_authorise/journal_authorise.h"
#include "common/ledgers/journals/journal_disputes.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/tables/journal_io.h"
#include "records/testing/backend_company.h"
#include "tables/ledger_controls.h"
#include "tables/nominal.h"
#include "tables/user_activity.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

// Its root directory also holds the small files through which the runs below hand results back to
// the tests.
TempCompanyEnvironment* const company_env = temp_company();

// The manager links form the chain that the authorisation follows upwards. A limit of -1 does not
// stop C from authorising 300.
void put_user(const char* user, const char* manager, const char* allow, double limit) {
    nluact_row row{};
    field_set(row.user, user);
    field_set(row.manager, manager);
    field_set(row.name, (std::string("Name of ") + user).c_str());
    field_set(row.allow_authorise, allow);
    row.authorise_limit = limit;
    put_row("nl/nluact.m", row);
}

// The defaults describe a balanced journal that names B and that C can authorise, so a test states
// only what differs. The table of cases below fills the members by position: a new member belongs
// at the end, or the values shift.
struct journal_spec {
    const char* number = "000000070 ";
    const char* authoriser = "B";
    double debit = 300, credit = 300;
    const char* second_code = "5678-100-AA";
    bool error_flag = false;
    const char* target = "";
};

// Writes a held journal of two lines, 300 to 1234 and -300 to the second
// code (an invalid code on a deleted line too).
void write_journal(const journal_spec& j) {
    nljrn_record r{};
    std::snprintf(r.key, sizeof r.key, "%-14.14s", j.number);
    field_set(r.hold, "H");
    field_set(r.journal_date, "01/03/26");
    field_set(r.line_date, "01/03/26");
    field_set(r.posting_period, "03");
    r.debit_total = j.debit;
    r.credit_total = j.credit;
    // The same first slot as in the code under test. Writing from slot 0 in the native layout
    // would put the first line where the validation does not look.
    const int f = nljrn_native_layout() ? 1 : 0;
    field_set(r.code[f], "1234-100-AA");
    r.base_amount[f] = 300;
    field_set(r.code[f + 1], j.second_code);
    r.base_amount[f + 1] = -300;
    // As a posting code this text would fail, so a result of 0 also shows that deleted lines are
    // skipped.
    field_set(r.code[f + 2], "*DELETED*");
    field_set(r.record_lines, "  3");
    nljrn_x x{};
    field_set(x.authoriser, j.authoriser);
    field_set(x.orig_target_co, j.target);
    // Marks the second line: index 2 when slots start at 0, index 4 in the native layout.
    if (j.error_flag) x.error_flag[2 * (f + 1)] = 'E';
    ASSERT_TRUE(nljrn_slot_writex(&r, &x, 1)) << errcode;
    FileClosex(NLJRN_FILE, 1);
}

// found tells a record that could not be read from one whose fields are merely blank.
struct stored {
    std::string hold, by, name, date;
    bool found = false;
};

class JournalAuthorise : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // The base class may skip the test, and then there is no company whose keys and tables
        // could be set.
        if (IsSkipped()) return;
        // The structure 4-3-2 fits codes such as 1234-100-AA. The keys after it switch off the
        // cost-centre check, the control lines and the dispute check, so each test turns on only
        // what it needs.
        set_key("NLCODESTR", "4-3-2");
        set_key("NLCCSTR", nullptr);
        set_key("NLACSTR", nullptr);
        set_key("IE_INSTAL", "NO");
        set_key("NLDISPACT", nullptr);
        // Emptied before each test, so that journals, users and disputes of one test cannot decide
        // the outcome of another.
        for (const char* t : {"nl/nlmast.m", "nl/nlcode.m", "nl/nljrn.m", "nl/nljrnie.m", "nl/nljrnauth.m",
                              "nl/nljrng.m", "nl/nljrne.m", "nl/nljrngv.m", "nl/nluact.m", "ce/cegtext.m"})
            clear_table(t);
        // Only these two codes exist, which is what makes 9999-999-ZZ invalid further down.
        for (const char* code : {"1234-100-AA", "5678-100-AA"}) {
            nlmast_row m{};
            field_set(m.nominal_code, code);
            field_set(m.description, "A code");
            m.direct_posting = 'Y';
            m.status = ' ';
            put_row("nl/nlmast.m", m);
        }
        // B reports to C, and C and D are their own managers, so D stands outside B's chain. E is
        // like C except for the capital Y. X and Y manage each other, so a search up that chain
        // has to notice the loop to come to an end.
        put_user("B", "C", "y", 500);
        put_user("C", "C", "y", -1);
        put_user("D", "D", "y", -1);
        put_user("E", "C", "Y", -1);
        put_user("X", "Y", "y", 100);
        put_user("Y", "X", "y", 100);
        // Held journals name their authoriser under DA0594.
        common_test::set_projects({"DA0594"}, company());
        common_test::see_projects();
    }
    void TearDown() override {
        if (!IsSkipped()) common_test::set_projects({}, company());
        BackendCompanyTest::TearDown();
    }
    // nljrn_authorise for user in a run of the company; its result.
    int authorise(const char* user, const char* journal = "000000070 ", const std::string& script = "ENTER\n") {
        // got starts negative and is filled through a reference, so a run that never reaches the
        // call cannot pass for a result. Negative answers become 200, a number that no result code
        // uses, so no expected value matches them by accident.
        int got = -1;
        const child_result r = in_process(
            [&] {
                nl_valid_context context{};
                nl_open_files(-1, &context, 0);
                got = nljrn_authorise(user, journal, &context);
                nl_close_files(&context);
            },
            script, company());
        // Kept for the failure messages and for the tests that look for a popup text.
        transcript_ = r.transcript;
        EXPECT_EQ(r.status, 0) << r.transcript;
        return got < 0 ? 200 : got;
    }
    // The run writes a 1 and then four values, one per line; a journal that cannot be read leaves
    // the file empty and found false.
    stored read_back(const char* journal = "000000070 ") {
        const std::string path = (company_env->root() / "auth-out").string();
        in_process(
            [&] {
                nljrn_record r{};
                nljrn_x x{};
                char key[32];
                std::snprintf(key, sizeof key, "%-14.14s", journal);
                FILE* f = std::fopen(path.c_str(), "w");
                if (nljrn_slot_readx(&r, &x, 0, 1, 'D', 1, key) && errcode >= 0)
                    std::fprintf(f, "1\n%s\n%s\n%s\n%s\n", std::string(rtrim(field_text(r.hold))).c_str(),
                                 std::string(rtrim(field_text(x.authorised_by))).c_str(),
                                 std::string(rtrim(field_text(x.authorised_name))).c_str(),
                                 std::string(rtrim(field_text(x.auth_date))).c_str());
                std::fclose(f);
            },
            "", company(), false);
        stored s;
        const std::string all = common_test::slurp(path);
        std::vector<std::string> lines;
        size_t at = 0;
        // Blank values must stay as lines of their own: a cleared hold is an empty second line,
        // and dropping it would move the user into its place. The loop relies on each line ending
        // with a newline, as the writer above ensures.
        while (at < all.size()) {
            const size_t end = all.find('\n', at);
            lines.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        if (lines.size() >= 5 && lines[0] == "1") {
            s.found = true;
            s.hold = lines[1];
            s.by = lines[2];
            s.name = lines[3];
            s.date = lines[4];
        }
        return s;
    }
    std::string transcript_;
};

TEST_P(JournalAuthorise, TheNamedAuthorisersManagerAuthorisesOthersAreRefused) {
    // All the steps below use this one journal, so the refusals have to come before the release by
    // C.
    in_process([] { write_journal({}); }, "", company(), false);
    EXPECT_EQ(authorise("D"), 3) << transcript_;  // outside B's chain
    EXPECT_NE(transcript_.find("You may not authorise this journal"), std::string::npos) << transcript_;
    EXPECT_EQ(authorise("E"), 3) << transcript_;  // 'Y' is not the right
    // Neither refusal may have touched the record.
    EXPECT_EQ(read_back().hold, "H");
    // Neither this release nor the repeated attempt further down raises a popup in
    // nljrn_authorise, unlike the refusals.
    EXPECT_EQ(authorise("C", "000000070 ", ""), 0) << transcript_;
    const stored s = read_back();
    EXPECT_EQ(s.hold, "");
    EXPECT_EQ(s.by, "C");
    EXPECT_EQ(s.name, "Name of C");
    EXPECT_EQ(s.date, datconv(today()));
    EXPECT_EQ(authorise("C", "000000070 ", ""), 2) << transcript_;  // not awaiting any more
    // No journal with this number was written, so the locked read fails.
    EXPECT_EQ(authorise("C", "000000099 "), 1) << transcript_;
    EXPECT_NE(transcript_.find("POPUP not_found"), std::string::npos) << transcript_;
}

TEST_P(JournalAuthorise, TheChecksGiveTheirCodes) {
    // Each case has its own journal number, so earlier records do not get in the way. The first
    // has equal totals of 0 and so passes the balance check before it is refused for having no
    // value. In the fifth the value of 50 is below both limits of 100, so the refusal comes from D
    // not being in the chain.
    struct {
        journal_spec j;
        const char* user;
        int want;
    } cases[] = {
        {{"000000071 ", "B", 0, 0}, "C", 24},                  // no value
        {{"000000072 ", "B", 300, 299.99}, "C", 4},             // the smallest decimal differs
        {{"000000073 ", "B", 300, 300, "9999-999-ZZ"}, "C", 6},  // an invalid posting code
        {{"000000074 ", "B", 300, 300, "5678-100-AA", true}, "C", 5},
        {{"000000075 ", "X", 50, 50}, "D", 3},                  // X and Y close a chain without D
        {{"000000076 ", "NOBODY", 300, 300}, "D", 0},           // an authoriser without a row
    };
    for (const auto& c : cases) {
        in_process([&] { write_journal(c.j); }, "", company(), false);
        // An invalid code is told by the validation, then by the refusal.
        EXPECT_EQ(authorise(c.user, c.j.number, "ENTER\nENTER\n"), c.want) << c.j.number << transcript_;
        // The hold must go exactly when the result is 0; any other result has to leave the journal
        // as it was.
        EXPECT_EQ(read_back(c.j.number).hold, c.want == 0 ? "" : "H") << c.j.number;
    }
}

TEST_P(JournalAuthorise, AnUnbalancedInterEntityJournalGetsNoControlLines) {
    // With the module on and a target company in the journal, the conditions for control lines are
    // met, so only the earlier comparison of the totals keeps them from being made.
    set_key("IE_INSTAL", "YES");
    set_key("NLFORCEIEC", "YES");
    journal_spec j;
    j.number = "000000077 ";
    j.credit = 299.99;
    j.target = "BBB";
    in_process([&] { write_journal(j); }, "", company(), false);
    EXPECT_EQ(authorise("C", j.number), 4) << transcript_;
    const child_result r = in_process(
        [] {
            nljrn_record page{};
            nljrn_x x{};
            char key[32];
            std::snprintf(key, sizeof key, "%-14.14s", "000000077 ");
            ASSERT_TRUE(nljrn_slot_readx(&page, &x, 0, 1, 'D', 1, key));
            // The indicators are still zero as write_journal left them, and the count is still its
            // 3 lines; a control line would show in one or the other.
            for (int slot = 0; slot < nljrn_line_slots(); ++slot) EXPECT_EQ(x.ie_indicator[2 * slot], '\0') << slot;
            EXPECT_EQ(std::atoi(std::string(field_text(page.record_lines)).c_str()), 3);
        },
        "", company(), false);
    EXPECT_EQ(r.status, 0);
    set_key("IE_INSTAL", "NO");
}

TEST_P(JournalAuthorise, DisputesWarnOrPrevent) {
    common_test::set_projects({"DA0594", "DA0583"}, company());
    common_test::see_projects();
    // A dispute on the third line of the continuation record /001.
    cegtext_row t{};
    const int line = 3 + (nljrn_native_layout() ? 30 : 10);
    nljrn_text_key(t.text_key, "000000078 ", "/001", line);
    field_set(t.dispute_reason, "01");
    field_set(t.dispute_date, "01/03/26");
    put_row("ce/cegtext.m", t);
    journal_spec j;
    j.number = "000000078 ";
    // Writes the header record alone. Record /001 is never stored, so the dispute is found from
    // its text row.
    in_process([&] { write_journal(j); }, "", company(), false);
    const child_result q = in_process(
        [&] {
            EXPECT_EQ(nljrn_has_dispute("000000078 "), -1);
            EXPECT_EQ(nljrn_has_dispute("000000070 "), 0);
            // Here the line counts within its record, so the same 3 on the header record is a
            // different, undisputed line.
            EXPECT_EQ(nljrn_line_disputed("000000078 /001", 3), -1);
            EXPECT_EQ(nljrn_line_disputed("000000078 /001", 2), 0);
            EXPECT_EQ(nljrn_line_disputed("000000078     ", 3), 0);
        },
        "", company(), false);
    EXPECT_EQ(q.status, 0);
    set_key("NLDISPACT", "PREVENT");
    EXPECT_EQ(authorise("C", j.number), 21) << transcript_;
    set_key("NLDISPACT", "WARN");
    // Key 1 declines the warning and key 9 accepts it. The accepting run comes last because it
    // releases the journal that the refusing runs need on hold.
    EXPECT_EQ(authorise("C", j.number, "F1\n"), 21) << transcript_;
    EXPECT_NE(transcript_.find("Journal 000000078 is disputed"), std::string::npos) << transcript_;
    EXPECT_EQ(read_back(j.number).hold, "H");
    EXPECT_EQ(authorise("C", j.number, "F9\n"), 0) << transcript_;
    EXPECT_EQ(read_back(j.number).by, "C");
    set_key("NLDISPACT", nullptr);
    // Without DA0583 nothing is disputed.
    common_test::set_projects({"DA0594"}, company());
    common_test::see_projects();
    const child_result none = in_process(
        [] {
            common_test::see_projects();
            EXPECT_EQ(nljrn_has_dispute("000000078 "), 0);
        },
        "", company(), false);
    EXPECT_EQ(none.status, 0);
}

TEST_P(JournalAuthorise, TheLogPrintsTheOutcome) {
    in_process([] { write_journal({}); }, "", company(), false);
    const std::string log = (company_env->root() / "log-path").string();
    const child_result r = in_process(
        [&] {
            EXPECT_EQ(nljrn_awaiting_authorisation("000000070 "), -1);
            EXPECT_EQ(nljrn_authorise_logged("D", "000000070 "), 0);
            EXPECT_EQ(nljrn_authorise_logged("C", "000000070 "), -1);
            EXPECT_EQ(nljrn_authorise_logged("C", "000000070 "), -1);  // not awaiting any more
            EXPECT_EQ(nljrn_awaiting_authorisation("000000070 "), 0);
            FILE* f = std::fopen(log.c_str(), "w");
            std::fprintf(f, "%s", runlog_path().c_str());
            std::fclose(f);
        },
        "ENTER\n", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The inner read gives the path of the run log, the outer one its text.
    const std::string text = common_test::slurp(common_test::slurp(log));
    EXPECT_NE(text.find("You may not authorise this journal"), std::string::npos) << text;
    const size_t authorised = text.find("000000070   Authorised");
    EXPECT_NE(authorised, std::string::npos) << text;
    // The search starts at the Authorised line, which proves that the second attempt by C was
    // logged after the release.
    EXPECT_NE(text.find("The journal is not awaiting authorisation", authorised), std::string::npos) << text;
}

BACKEND_TESTS(JournalAuthorise);

}  // namespace
