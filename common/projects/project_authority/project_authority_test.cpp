/*
 * Tests the authority routines against rows written to the tables of a temporary company. Each
 * test starts from cleared tables and PR_AUTH set to YES, writes its rows through the put helpers,
 * and runs the calls through in_process with VESTRA_USER choosing the current user. Pop-ups and
 * browses are checked afterwards in the transcript of the run. The scripted keys are spent in the
 * order of the calls, so adding or moving a call that opens a pop-up means changing the script
 * with it.
 */
#include "common/projects/project_authority/project_authority.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "tables/project_authority.h"
#include "tables/projects.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

// Set while the program's globals are initialised, so the company exists before the first SetUp
// clears a table.
TempCompanyEnvironment* const company = temp_company();

void put_project(const char* code, const char* parent) {
    prpj_row r{};
    field_set(r.prpjkey_string, code);
    // Padded to 20 because pr_parent_project takes 20 characters of this field and trims them; an
    // empty parent thus reads as blank and marks the top of a tree.
    field_pad(r.prpjkey2_string, 20, parent);
    field_set(r.project_status, "LIVE");
    put_row("pr/prpj.m", r);
}

// The authority routines do not look at code; it lets one user have several rows for the same
// project, whose values are then ORed.
void put_user_authority(const char* user, const char* project, const char* code, const char* value) {
    pruspa_row r{};
    field_pad(r.user, sizeof r.user, user);
    field_pad(r.project, sizeof r.project, project);
    field_pad(r.code, sizeof r.code, code);
    field_set(r.authority, value);
    put_row("pr/pruspa.m", r);
}

// These rows belong to the project alone and count only when the user has none on it or its
// ancestors.
void put_project_authority(const char* project, const char* code, const char* value) {
    prpja_row r{};
    field_pad(r.project, sizeof r.project, project);
    field_pad(r.code, sizeof r.code, code);
    field_set(r.authority, value);
    put_row("pr/prpja.m", r);
}

// One row for each group of a user; the order of the group codes decides which groups a 0 cuts
// off.
void put_member(const char* user, const char* group) {
    prusg_row r{};
    field_pad(r.user, sizeof r.user, user);
    field_pad(r.group_code, sizeof r.group_code, group);
    put_row("pr/prusg.m", r);
}

void put_group_authority(const char* group, const char* code, const char* value) {
    prgpa_row r{};
    field_pad(r.group_code, sizeof r.group_code, group);
    field_pad(r.code, sizeof r.code, code);
    field_set(r.authority, value);
    put_row("pr/prgpa.m", r);
}

// Only the code is filled in, because authorisation depends on the row being there and not on what
// it holds.
void put_pending_customer(const char* code) {
    slcustz_row r{};
    field_set(r.customer, code);
    put_row("sl/slcustz.m", r);
}

void put_pending_supplier(const char* code) {
    plsuppu_row r{};
    field_set(r.supplier, code);
    put_row("pl/plsuppu.m", r);
}

void put_customer_project(const char* customer, const char* project) {
    prcpj_row r{};
    field_pad(r.customer, sizeof r.customer, customer);
    field_pad(r.project, sizeof r.project, project);
    put_row("pr/prcpj.m", r);
}

// Filled by keep_line while it is the run log's sink, so that a test can count the notes about
// cycles.
std::vector<std::string> run_log;
void keep_line(std::string_view line) { run_log.emplace_back(line); }

class ProjectAuthority : public ::testing::Test {
protected:
    // The tests share one company, so rows left by an earlier test would change the flags or the
    // lists of the next.
    void SetUp() override {
        for (const char* t : {"pr/prpj.m", "pr/pruspa.m", "pr/prpja.m", "pr/prusg.m", "pr/prgpa.m", "pr/prcpj.m",
                              "sl/slcustz.m", "pl/plsuppu.m"})
            clear_table(t);
        set_key("PR_AUTH", "YES");
    }
    void TearDown() override {
        // The key and the environment variable outlive the test, so both are taken back here.
        set_key("PR_AUTH", nullptr);
        unsetenv("VESTRA_USER");
    }
};

// The user's rows of a project and its ancestors come first, then the
// project's own rows, then the user's groups; a 0 stops the walk up, and a
// project that is its own grandparent ends the walk instead of looping.
TEST_F(ProjectAuthority, TheFlagsComeFromTheUserTheProjectOrTheGroups) {
    // P3 -> P2 -> P1; P7 -> P4; P5 -> P6 -> P5.
    put_project("P1", "");
    put_project("P2", "P1");
    put_project("P3", "P2");
    put_project("P4", "");
    put_project("P7", "P4");
    put_project("P5", "P6");
    put_project("P6", "P5");
    put_project("P8", "P9");  // a parent that is not on file
    put_user_authority("ANN", "P3", "A", "4");
    put_user_authority("ANN", "P3", "B", "1");
    put_user_authority("ANN", "P2", "A", "0");
    put_user_authority("ANN", "P1", "A", "8");
    put_user_authority("BOB", "P1", "A", "8");
    put_user_authority("BOB", "P1", "B", "16");
    // BOB's row in the cycle sits on P6, so a walk from P5 has to climb one step before the loop
    // closes to find it.
    put_user_authority("BOB", "P6", "A", "2");
    put_user_authority("ANNE", "P4", "A", "4096");  // another user whose name begins with ANN
    put_project_authority("P4", "X", "32");
    put_project_authority("P4", "Y", "64");
    put_project_authority("P1", "X", "128");
    put_member("ANN", "G1");
    put_member("ANN", "G2");
    put_member("BOB", "G1");
    put_member("BOB", "GZ");
    put_member("BOB", "H3");  // after GZ in key order
    put_group_authority("G1", "A", "256");
    put_group_authority("G1", "B", "1");
    put_group_authority("G2", "A", "512");
    put_group_authority("GZ", "A", "0");
    put_group_authority("GZ", "B", "2048");
    put_group_authority("H3", "A", "1024");

    const child_result run = in_process([] {
        set_runlog_sink(keep_line);
        // The expected flags are the ORed values of the rows that should count. For ANN's groups
        // 769 is 256 + 1 from G1 and 512 from G2; for BOB's 2305 is 256 + 1 from G1 and 2048 from
        // GZ, without the 1024 of H3.
        const struct {
            const char* user;
            const char* project;
            int flags;
            const char* why;
        } cases[] = {
            {"ANN", "P3", 5, "the user's rows of P3; the 0 of P2 stops before P1"},
            {"ANN", "P2", 0, "the 0 of P2 itself: final, nothing from the groups"},
            {"BOB", "P3", 24, "no rows at P3 or P2: the walk goes on to P1"},
            {"ANN", "P4", 96, "no user rows: the project's own rows"},
            {"ANN", "P7", 769, "the project rows of the parent P4 do not count: the groups, ORed"},
            {"ANN", "", 769, "no project: the groups"},
            {"BOB", "", 2305, "the 0 of GZ ends the groups after GZ's own rows"},
            {"BOB", "P5", 2, "P5 -> P6 -> P5: the walk ends at P5 again with P6's row"},
            {"ANN", "P5", 769, "the cycle without rows falls to the groups"},
            {"ANN", "P8", 769, "a parent not on file ends the walk"},
            {"NOBODY", "P3", 0, "no rows anywhere"},
        };
        for (const auto& c : cases) {
            // The user is asked for anew in each pr_auth_check, so changing the variable between
            // cases is enough.
            setenv("VESTRA_USER", c.user, 1);
            pr_auth_check(c.project);
            EXPECT_EQ(pr_auth_flags(), c.flags) << c.user << " " << c.project << ": " << c.why;
        }
        int cycles = 0;
        // The note names the project the walk began with, so the two cases that start at P5 give
        // one line each and no other case adds to the count.
        for (const std::string& line : run_log) cycles += line.find("P5") != std::string::npos;
        EXPECT_EQ(cycles, 2) << "each walk that met the cycle says so in the run log";

        // The buffer has 21 bytes because the parent's code is written over the project's. The
        // three calls cover a parent found, a blank parent and a project that is not on file.
        char project[21] = "P3";
        EXPECT_TRUE(pr_parent_project(project));
        EXPECT_STREQ(project, "P2");
        char top[21] = "P1";
        EXPECT_FALSE(pr_parent_project(top));
        EXPECT_STREQ(top, "P1");
        char missing[21] = "NOPE";
        EXPECT_FALSE(pr_parent_project(missing));
        set_runlog_sink(nullptr);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}

TEST_F(ProjectAuthority, WithoutProjectAuthorityEveryBitIsSet) {
    // With PR_AUTH at YES this 0 would make ANN's flags for P1 0, so INT_MAX below shows that the
    // rows are not consulted at all.
    put_user_authority("ANN", "P1", "A", "0");
    // An empty value is tried as well as NO, since anything but a yes has to open every bit.
    for (const char* value : {"NO", ""}) {
        set_key("PR_AUTH", value);
        const child_result run = in_process([] {
            setenv("VESTRA_USER", "ANN", 1);
            pr_auth_check("P1");
            EXPECT_EQ(pr_auth_flags(), INT_MAX);
            pr_auth_check("");
            EXPECT_EQ(pr_auth_flags() & PR_AUTH_RESERVE, PR_AUTH_RESERVE);
        });
        EXPECT_EQ(run.status, 0) << value << ": " << run.transcript;
    }
}

// A code without a row awaiting authorisation is authorised; a user whose
// flags carry the kind's bit removes the row, any other is refused and the
// row stays.
TEST_F(ProjectAuthority, OnlyAUserWithTheBitAuthorisesACode) {
    put_member("BOSS", "MANAGERS");
    put_group_authority("MANAGERS", "A", "10");  // bits 2 and 8
    put_member("CLERK", "CLERKS");
    // The value 1 is neither 2 nor 8, so the clerk has authority rows and still lacks both rights.
    put_group_authority("CLERKS", "A", "1");
    put_pending_customer("C001");
    // Begins with the code that is authorised below. The key is padded to 8 characters, so erasing
    // C001 must not touch this row.
    put_pending_customer("C0011");
    put_pending_supplier("S001");

    const child_result run = in_process(
        [] {
            setenv("VESTRA_USER", "CLERK", 1);
            EXPECT_EQ(cust_user_authorised("C002"), 1) << "no row: authorised";
            EXPECT_EQ(cust_user_authorised("C001"), 0);
            EXPECT_EQ(supp_user_authorised("S001"), 0);
            EXPECT_EQ(supp_user_authorised("C002"), 1);
            EXPECT_EQ(cust_supp_authorised(PR_KIND_CUSTOMER, "BOSS", "C001"), 0) << "the same for every user";

            // Leaves the clerk's 1 in the flags. Each authorisation then misses its bit, takes the
            // flags once more, misses it again and shows its pop-up.
            pr_auth_check("");
            EXPECT_EQ(cust_supp_authorise(PR_KIND_CUSTOMER, "CLERK", "C001"), 0);
            EXPECT_EQ(cust_supp_authorise(PR_KIND_SUPPLIER, "CLERK", "S001"), 0);
            EXPECT_EQ(cust_user_authorised("C001"), 0) << "the row stays";
            EXPECT_EQ(supp_user_authorised("S001"), 0);

            // The boss's flags are not taken yet: the authorisation takes
            // them for no project.
            setenv("VESTRA_USER", "BOSS", 1);
            EXPECT_EQ(cust_supp_authorise(PR_KIND_CUSTOMER, "BOSS", "C001"), 1);
            EXPECT_EQ(cust_user_authorised("C001"), 1) << "the row is gone";
            EXPECT_EQ(cust_user_authorised("C0011"), 0) << "another customer's row stays";
            // The call for C001 left 10 in the flags, so bit 8 is already there and the supplier
            // needs no further check.
            EXPECT_EQ(cust_supp_authorise(PR_KIND_SUPPLIER, "BOSS", "S001"), 1);
            EXPECT_EQ(supp_user_authorised("S001"), 1);
            // The boss still has the right; this 0 comes from the row that is no longer there, and
            // no pop-up is shown for it.
            EXPECT_EQ(cust_supp_authorise(PR_KIND_CUSTOMER, "BOSS", "C001"), 0) << "nothing left to remove";

            // 1003 is neither kind. These two pop-ups and the clerk's two refusals take the four
            // ENTERs of the script.
            EXPECT_EQ(cust_supp_authorised(1003, "BOSS", "C001"), 0);
            EXPECT_EQ(cust_supp_authorise(1003, "BOSS", "C001"), 0);
        },
        "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    const std::string& t = run.transcript;
    EXPECT_NE(t.find("POPUP no_auth_cust_auth (\"C001\")"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP no_auth_supp_auth (\"S001\")"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP unknown_code (\"1003\")"), std::string::npos) << t;
}

// Deleting a customer clears its row awaiting authorisation and its project
// cross-references, no one else's; the check offers the list of them.
TEST_F(ProjectAuthority, ACustomersProjectsAreListedAndGoWithIt) {
    put_pending_customer("C002");
    for (const char* p : {"PA", "PB", "PC"}) put_customer_project("C002", p);
    // C0022 and C001 lie right after and right before C002 in key order, so a prefix or browse
    // range that is too wide would show or delete them.
    put_customer_project("C0022", "PZ");
    put_customer_project("C001", "PY");

    const child_result run = in_process(
        [] {
            // No pop-up opens here, so no key is spent. The next call takes F9 and F1, C001 takes
            // F1, the three refused kinds an ENTER each, and C0022 the last F1.
            EXPECT_EQ(cust_project_xref_check(PR_KIND_CUSTOMER, "C003"), 0);
            EXPECT_EQ(cust_project_xref_check(PR_KIND_CUSTOMER, "C002"), 1);  // F9: the browse, F1 leaves it
            EXPECT_EQ(cust_project_xref_check(PR_KIND_CUSTOMER, "C001"), 1);  // F1: no browse
            EXPECT_EQ(cust_project_xref_check(PR_KIND_SUPPLIER, "C002"), PR_KIND_REFUSED);
            EXPECT_EQ(cust_project_browse(PR_KIND_SUPPLIER, "C002"), PR_KIND_REFUSED);
            EXPECT_EQ(cust_auth_delete(PR_KIND_SUPPLIER, "ANN", "C002"), PR_KIND_REFUSED);

            EXPECT_EQ(cust_auth_delete(PR_KIND_CUSTOMER, "ANN", "C002"), 0);
            EXPECT_EQ(cust_user_authorised("C002"), 1);
            EXPECT_EQ(cust_project_xref_check(PR_KIND_CUSTOMER, "C002"), 0);
            EXPECT_EQ(cust_project_xref_check(PR_KIND_CUSTOMER, "C0022"), 1) << "a customer whose code begins alike";
            // Neither an awaiting row nor a cross-reference exists, and both misses have to count
            // as success.
            EXPECT_EQ(cust_auth_delete(PR_KIND_CUSTOMER, "ANN", "C009"), 0) << "nothing to delete";
        },
        "F9\nF1\nF1\nENTER\nENTER\nENTER\nF1\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    const std::string& t = run.transcript;
    const size_t browse = t.find("BROWSE \"Projects of customer C002\"");
    ASSERT_NE(browse, std::string::npos) << t;
    // Cut from the browse's title to the F1 that leaves it, so that text from other screens can
    // neither satisfy nor break the checks on the project codes.
    const std::string page = t.substr(browse, t.find("KEY F1", browse) - browse);
    for (const char* p : {"PA", "PB", "PC"}) EXPECT_NE(page.find(p), std::string::npos) << p << "\n" << page;
    EXPECT_EQ(page.find("PZ"), std::string::npos) << page;
    EXPECT_EQ(page.find("PY"), std::string::npos) << page;
    EXPECT_EQ(t.find("BROWSE", browse + 1), std::string::npos) << "F1 on the list shows no browse\n" << t;
    EXPECT_NE(t.find("POPUP unknown_code_cross (\"1002\")"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP unknown_code_browse (\"1002\")"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP unknown_delete (\"1002\")"), std::string::npos) << t;
}

// A deletion that cannot erase every row of the customer erases none: a
// cross-reference held by another process aborts the whole, its awaiting
// row and the other cross-references stay.
TEST_F(ProjectAuthority, ADeletionThatCannotEraseEveryRowErasesNone) {
    put_pending_customer("C002");
    for (const char* p : {"PA", "PB", "PC"}) put_customer_project("C002", p);
    // The full key of the middle row: the customer at 8 characters and the project at 20. In key
    // order PA comes before PB, so the deletion has begun when it meets the lock, and PA being
    // there afterwards shows that the erase was undone.
    const std::string held = std::string("C002    ") + "PB" + std::string(18, ' ');
    common_test::with_row_locked("pr/prcpj.m", held.c_str(), [] {
        const child_result run = in_process([] {
            // Only a status other than 0 is asked for, as which one a held row gives is left to
            // the record layer.
            EXPECT_NE(cust_auth_delete(PR_KIND_CUSTOMER, "ANN", "C002"), 0);
            EXPECT_EQ(cust_user_authorised("C002"), 0) << "the awaiting row stays";
        });
        EXPECT_EQ(run.status, 0) << run.transcript;
    });
    const child_result after = in_process(
        [] {
            // F9 opens the browse so that the transcript lists the rows that survived, and F1
            // leaves it. The deletion after it succeeds now that the lock is released.
            EXPECT_EQ(cust_project_xref_check(PR_KIND_CUSTOMER, "C002"), 1);
            EXPECT_EQ(cust_auth_delete(PR_KIND_CUSTOMER, "ANN", "C002"), 0) << "once the row is free";
            EXPECT_EQ(cust_project_xref_check(PR_KIND_CUSTOMER, "C002"), 0);
        },
        "F9\nF1\n");
    EXPECT_EQ(after.status, 0) << after.transcript;
    // The codes can only come from the browse made before the second deletion, so finding all
    // three shows that none was lost in the failed one.
    for (const char* p : {"PA", "PB", "PC"}) EXPECT_NE(after.transcript.find(p), std::string::npos) << p;
}

}  // namespace
