// The budget check of a requisition on the temporary company: budgets,
// postings and commitments of its accounts against its coding rows; the
// screen, the clerk's decision under WARN and PREVENT, the referral to the
// budget holder, the log, and project budgets beside nominal ones.
#include "common/purchasing/requisition_budget/requisition_budget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "tables/commitments.h"
#include "tables/nominal.h"
#include "tables/po_line_coding.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"

namespace {

using namespace common_test;

// The call is made during static initialisation, before any test starts; check() asks
// temp_company() again for the root directory.
TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// Both ids are blank-padded to eight characters, the width po_budget_check uses when it looks the
// user up.
void put_user(const char* id, const char* holder) {
    pouser_row u{};
    std::snprintf(u.user_id, sizeof u.user_id, "%-8.8s", id);
    std::snprintf(u.budget_manager, sizeof u.budget_manager, "%-8.8s", holder);
    put_row(path_of(26, "pouser.m").c_str(), u);
}

void put_code(int line, int sequence, const char* account, double value) {
    ponlcode_row row{};
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%-10.10s%04d", "R1", line);
    ponl_key('R', line_key, sequence, row.coding_key);
    field_set(row.account, account);
    row.value = value;
    row.base_value = value;
    put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), row);
}

// A single period carries the whole figure, which is enough because the check adds up all periods
// unless it runs cumulatively. A negative actual means that no nlmast.m row is written.
void put_budget(const char* code, const char* account, double budget, double actual) {
    nlforc_row b{};
    std::snprintf(b.forc_key, sizeof b.forc_key, "%-4.4s%-16.16s", code, account);
    b.budget_3 = budget;
    put_row("nl/nlforc.m", b);
    if (actual < 0) return;
    nlmast_row m{};
    std::snprintf(m.nominal_code, sizeof m.nominal_code, "%-16.16s", account);
    m.period_actual02 = actual;
    put_row("nl/nlmast.m", m);
}

// rest completes the key behind the sixteen-character account and has to differ between
// commitments of one account.
void put_commitment(const char* account, const char* rest, double value) {
    nlpocom_row c{};
    std::snprintf(c.pocomkey, sizeof c.pocomkey, "%-16.16s%s", account, rest);
    c.basevalue = value;
    put_row("nl/nlpocom.m", c);
}

// The sequence is fixed at 0, so the project belongs to the coding row that put_code wrote for the
// same line with sequence 0.
void put_project(int line, const char* project, const char* expense) {
    ponlext_row p{};
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%-10.10s%04d", "R1", line);
    ponl_key('R', line_key, 0, p.coding_key);
    field_set(p.project_code, project);
    field_set(p.exprev_code, expense);
    put_row(path_of(365, "ponlext.m").c_str(), p);
}

// Six blanks as period make a budget that counts whatever the commitment period is.
void put_project_budget(const char* code, const char* project, const char* period, double amount) {
    prbj_row b{};
    std::snprintf(b.budget_key, sizeof b.budget_key + 1, "%-4.4s%-20.20s%-6.6s", code, project, period);
    b.amount = amount;
    put_row(path_of(359, "prbj.m").c_str(), b);
}

struct outcome {
    // Stays at -1 when the check left no usable result, so that expecting either 0 or 1 fails.
    int result = -1;
    char status = 0;
    char flag = 0;
    std::string budget_id;
    std::string transcript;
};

// Runs one check of R1 with the scripted keys and brings the outcome back through a small file.
// Each call builds a fresh header with status '3', so a referral in one call does not carry over
// into the next.
outcome check(const char* user, const char* script) {
    const std::string out = (temp_company()->root() / "budget").string();
    // The file of an earlier call must go first, or a run that ends before writing would report
    // the old outcome.
    std::remove(out.c_str());
    outcome o;
    const child_result r = in_process(
        [&] {
            poreq_row h{};
            h.current_status = '3';
            std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
            poreq_x x{};
            std::snprintf(x.act_comm_year, sizeof x.act_comm_year, "26");
            std::snprintf(x.act_comm_period, sizeof x.act_comm_period, "03");
            const int result = po_budget_check(user, h, x);
            FILE* f = std::fopen(out.c_str(), "w");
            // A referral to HOLDER is written as "02FHOLDER": result 0, status '2', flag 'F', then
            // the id. A zero character becomes '-', which keeps the positions read below fixed.
            std::fprintf(f, "%d%c%c%.8s", result, h.current_status ? h.current_status : '-',
                         h.budget_flag ? h.budget_flag : '-', h.budget_id);
            std::fclose(f);
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string s = slurp(out);
    if (s.size() >= 3) {
        o.result = s[0] - '0';
        o.status = s[1];
        o.flag = s[2];
        o.budget_id = rtrim(s.substr(3));
    }
    o.transcript = r.transcript;
    return o;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RequisitionBudget : public ::testing::Test {
protected:
    void SetUp() override {
        // Rows written by one test would otherwise add to the sums of the next.
        for (const char* t : {"nl/nlforc.m", "nl/nlmast.m", "nl/nlpocom.m"}) clear_table(t);
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        clear_table(path_of(26, "pouser.m").c_str());
        clear_table(path_of(365, "ponlext.m").c_str());
        clear_table(path_of(359, "prbj.m").c_str());
        install_projects({"DA0246"});
        set_key("NL_INSTAL", "YES");
        set_key("POCOMMST", "NLCODE");
        set_key("POBUDGEXCD", "WARN");
        set_key("NLBUDCODE", "B1");
        // Cleared because the project test leaves values in these keys.
        set_key("POBUDGLVL", nullptr);
        set_key("PR_INSTAL", nullptr);
        set_key("PRBUDCODE", nullptr);
        // Together with the commitments below, account 5000 has 1000 - 700 - 150 - 50 = 100 left;
        // the amounts in the tests are chosen around that limit.
        put_budget("B1", "5000", 1000, 700);
        put_budget("B0", "5000", 99999, -1);  // another budget code is no concern
        put_commitment("5000", "R0000000001", 150);
        put_commitment("5000", "R0000000002", 50);
        // Belongs to another account; if it were counted, 5000 would be far overdrawn and the test
        // at the exact limit would fail.
        put_commitment("6000", "R0000000003", 5000);
        put_user("CLERK", "HOLDER");
        // HOLDER is his own budget holder, which gives the tests a user whose requisition need not
        // be referred.
        put_user("HOLDER", "HOLDER");
    }
};

// 60 and 50 would each fit into the 100 that is left; only their sum of 110 exceeds it.
TEST_F(RequisitionBudget, AnAmountAboveWhatIsLeftIsShownAndTwoRowsOfOneCodeAddUp) {
    put_code(1, 0, "5000", 60);
    put_code(2, 0, "5000", 50);
    const outcome o = check("CLERK", "F1\n");
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(has(o.transcript, "FORM exceeded_budgets")) << o.transcript;
    EXPECT_TRUE(has(o.transcript, "gl_code[1] = \"5000\"")) << o.transcript;
    EXPECT_TRUE(has(o.transcript, "to_be_committed[1] = \"110.0000")) << o.transcript;
    EXPECT_TRUE(has(o.transcript, "available_budget[1] = \"100.0000")) << o.transcript;
    EXPECT_FALSE(has(o.transcript, "gl_code[2] = \"5000\"")) << "one entry for the code";
    EXPECT_TRUE(has(newest_spool_text(), "Abandoned")) << newest_spool_text();
}

// 60 + 40 uses up exactly the 100 that is left. The script is empty because no screen may ask for
// a key, and the unchanged newest spool text shows that no log was printed.
TEST_F(RequisitionBudget, AnAmountEqualToWhatIsLeftPassesWithoutScreenOrLog) {
    put_code(1, 0, "5000", 60);
    put_code(1, 1, "5000", 40);
    const std::string before = newest_spool_text();
    const outcome o = check("CLERK", "");
    EXPECT_EQ(o.result, 1) << o.transcript;
    EXPECT_FALSE(has(o.transcript, "exceeded_budgets")) << o.transcript;
    EXPECT_EQ(newest_spool_text(), before);
}

TEST_F(RequisitionBudget, WarnLetsTheClerkCommitOrAbandonAndLogsIt) {
    put_code(1, 0, "5000", 110);
    const outcome committed = check("CLERK", "F9\n");
    EXPECT_EQ(committed.result, 1) << committed.transcript;
    EXPECT_EQ(committed.status, '3');
    EXPECT_TRUE(has(committed.transcript, "F9 Commit")) << committed.transcript;
    const std::string log = newest_spool_text();
    EXPECT_TRUE(has(log, "Committed")) << log;
    EXPECT_TRUE(has(log, "CLERK")) << log;
    EXPECT_TRUE(has(log, "5000")) << log;
    EXPECT_TRUE(has(log, "110.0000")) << log;

    // The same rows exceed the budget again, since passing the first check wrote no commitment.
    const outcome abandoned = check("CLERK", "F1\n");
    EXPECT_EQ(abandoned.result, 0);
    EXPECT_TRUE(has(newest_spool_text(), "Abandoned")) << newest_spool_text();
}

TEST_F(RequisitionBudget, PreventRefersTheRequisitionToTheBudgetHolder) {
    set_key("POBUDGEXCD", "PREVENT");
    put_code(1, 0, "5000", 110);
    // F9 leaves the budget screen and ENTER answers the pop-up announcing the referral.
    const outcome referred = check("CLERK", "F9\nENTER\n");
    EXPECT_EQ(referred.result, 0) << referred.transcript;
    EXPECT_EQ(referred.status, '2');
    EXPECT_EQ(referred.flag, 'F');
    EXPECT_EQ(referred.budget_id, "HOLDER");
    EXPECT_TRUE(has(referred.transcript, "is not his own budget holder")) << referred.transcript;

    // The user matches the holder, so no pop-up appears, F9 alone is enough and the header keeps
    // its status.
    const outcome own = check("HOLDER", "F9\n");
    EXPECT_EQ(own.result, 1) << own.transcript;
    EXPECT_EQ(own.status, '3');
    EXPECT_EQ(own.flag, '-');
}

TEST_F(RequisitionBudget, WithLocationsPreventOffersNoCommit) {
    install_projects({"DA0246", "DA0361"});
    set_key("POBUDGEXCD", "PREVENT");
    put_code(1, 0, "5000", 110);
    // The acting id is blank here even for HOLDER, so F9 does not end the screen and F1 has to.
    // Status '3' shows that no referral took place.
    const outcome o = check("HOLDER", "F9\nF1\n");
    EXPECT_EQ(o.result, 0) << o.transcript;
    EXPECT_FALSE(has(o.transcript, "F9 Commit")) << o.transcript;
    EXPECT_EQ(o.status, '3');
}

TEST_F(RequisitionBudget, WithoutPurchaseBudgetsTheCheckPasses) {
    install_projects({});
    put_code(1, 0, "5000", 5000);
    const outcome o = check("CLERK", "");
    EXPECT_EQ(o.result, 1) << o.transcript;
    EXPECT_FALSE(has(o.transcript, "FORM")) << o.transcript;
}

// The nominal amount of 110 is over the 100 left on account 5000 but well within the project
// budget of 10000, so the level alone decides the result.
TEST_F(RequisitionBudget, BothLevelsFailWhenOnlyTheNominalBudgetIsExceeded) {
    install_projects({"DA0246", "DA0585"});
    set_key("PR_INSTAL", "YES");
    set_key("PRBUDCODE", "P1");
    set_key("NLCOMMCURR", "YES");
    put_code(1, 0, "5000", 110);
    put_project(1, "PROJ1", "EXP1");
    put_project_budget("P1", "PROJ1", "      ", 10000);

    set_key("POBUDGLVL", "PROJ");
    const outcome project_only = check("CLERK", "");
    EXPECT_EQ(project_only.result, 1) << project_only.transcript;

    set_key("POBUDGLVL", "BOTH");
    const outcome both = check("CLERK", "F1\n");
    EXPECT_EQ(both.result, 0) << both.transcript;
    EXPECT_TRUE(has(both.transcript, "FORM enh_exceeded_budgets")) << both.transcript;
    // The nominal check failed first, so the project screen must not come up.
    EXPECT_FALSE(has(both.transcript, "pr_exceeded_budgets")) << both.transcript;

    // Writes the same key again with 50. The failure expected below depends on the row being
    // replaced, as a second row would bring the sum to 10050.
    put_project_budget("P1", "PROJ1", "      ", 50);
    set_key("POBUDGLVL", "PROJ");
    const outcome over = check("CLERK", "F1\n");
    EXPECT_EQ(over.result, 0) << over.transcript;
    EXPECT_TRUE(has(over.transcript, "FORM pr_exceeded_budgets")) << over.transcript;
    EXPECT_TRUE(has(over.transcript, "proj_code[1] = \"PROJ1\"")) << over.transcript;

    // Without PR_INSTAL the project level is refused with a message, which ENTER answers, before
    // any budget is compared.
    set_key("PR_INSTAL", nullptr);
    const outcome refused = check("CLERK", "ENTER\n");
    EXPECT_EQ(refused.result, 0);
    EXPECT_TRUE(has(refused.transcript, "inv_prinst")) << refused.transcript;
}

}  // namespace
