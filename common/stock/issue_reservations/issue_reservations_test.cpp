// The project reservation routines of the stock issue on a temporary
// company: the draw right under DA0555, the reserved walk over a
// project's layers with its audit rows, the layer rules of the walk, the
// choice of another project's stock, and the allocation taking reserved
// stock through these routines.
#include "common/stock/issue_reservations/issue_reservations.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/projects/project_authority/project_authority.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/reservation_hooks.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_screens.h"
#include "common/stock/stock_reservations/reservation_test_support.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "tables/project_authority.h"
#include "tables/project_bom.h"
#include "tables/projects.h"
#include "tables/stock_history.h"

namespace {

using namespace common_test;
using namespace resv_test;
using stock_test::start;

// Set during static initialisation, so it exists before gtest runs a test. Its root() is where the
// work tables are counted and where issue_for_project leaves its result file.
TempCompanyEnvironment* const company = temp_company();

using rows = std::vector<std::string>;

// The project authority double: the flags each project gets.
std::map<std::string, long>& authority() {
    // The map lives as long as the process and outlasts a single test, so SetUp clears it. Tests
    // fill it before in_process starts the child that asks for the rights.
    static std::map<std::string, long> flags;
    return flags;
}
long authority_of(const char* project) {
    // The code may arrive padded with blanks while the map's keys are bare, so it is trimmed
    // before the lookup.
    const auto it = authority().find(std::string(rtrim(project)));
    // A project without an entry has no rights at all: P3 gets 0 in the DA0555 cases without being
    // named in the map.
    return it == authority().end() ? 0 : it->second;
}
// The bit that lets a project draw reserved stock. In decimal it is 131072, the text the project
// authority row holds in the test with the clerk's authority.
constexpr long DRAW = 0x20000;

stock_row item() {
    stock_row s{};
    stock_record_clear(s);
    // Only the 22 character product key is set on a cleared record; a 28 character layer key is
    // this part followed by the six digits of the layer.
    stock_row_key_set(s, std::string_view(kItem, 22));
    return s;
}

// The reserved walk of an issue as the automatic issue makes it: the
// project's rows of the product in key order, each layer checked, up to
// asked taken from the reservations (for stolen stock project is the
// owner and other the issuing project). The quantity taken.
double walk(const char* project, double asked, char letter = 'I', const char* other = "", int stolen = 0) {
    dir_table resv("STFILESDD", "stresrv.m", 1, 1);
    // Two handles, because the reservation walk must keep its position in resv while layers are
    // read, locked and unlocked through queue.
    dir_table queue("STFILESDD", "stque.m", 1, 1);
    EXPECT_TRUE(resv.ok() && queue.ok());
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.22s", kItem);
    // Reads with the product part alone to place the handle just before the product's first
    // reservation row. The result is not looked at: what counts is the position from which the
    // first NEXT goes on.
    ARead(resv.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    double issued = 0;
    int seen = 0;
    stresrv_row r{};
    // Ends when enough is taken, at the end of the table, or at the first row whose 22 character
    // product differs. Rows are read without lock here, as many of them are passed over.
    while (issued < asked && ARead(resv.handle, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 &&
           std::memcmp(r.stock_key, kItem, 22) == 0) {
        stque_row layer{};
        // Also passes over rows of other projects and rows with nothing left. A refused layer
        // carries no lock, so there is nothing to release before going on; an accepted one stays
        // locked until the end of the pass.
        if (!fifo_resv_layer_check(r, queue.handle, layer, &seen, project, 1, letter, 0, today())) continue;
        // The same row again, now with lock: fifo_resv_reduce rewrites or erases the row it finds
        // locked on this handle, and the quantity must be the one that holds under the lock.
        ARead(resv.handle, DBI_EQUAL, key, 1, 1, &r, sizeof r);
        // Takes no more than is still wanted and no more than the row has. Asked 5 from rows of 3
        // and 4, the first pass takes 3 and the second min(2, 4) = 2.
        const double take = std::min(asked - issued, double(r.res_qty));
        // When take empties the row it is erased, and the handle and key are set back so that the
        // loop's NEXT finds the following row instead of skipping it.
        EXPECT_EQ(fifo_resv_reduce(r, layer, project, other, key, resv.handle, take, letter, 0, stolen),
                  -1);
        issued += take;
        // The layer is let go only after its reservation has been lowered, so no other process can
        // work on the layer between the check and the change.
        dbi_unlock(queue.handle, 0);
    }
    // Less than asked when the project's rows run out first.
    return issued;
}

class IssueReservations : public ::testing::Test {
protected:
    void SetUp() override {
        setup();
        stock_record(kItem, 20);
        // Rights given by an earlier test would otherwise still count. A test that turns DA0555 on
        // has to grant the draw bit itself.
        authority().clear();
        st_resv_set_project_authority(authority_of);
    }
    // The switches and the registered check outlive a test, so both are put back to nothing for
    // the next one.
    void TearDown() override {
        set_projects({});
        st_resv_set_project_authority(nullptr);
    }
};

TEST_F(IssueReservations, TheDrawRightFollowsTheAuthorityCheckUnderDA0555) {
    authority()["P1"] = DRAW;
    // 0x10000 is not zero but lacks the draw bit, so a check that took any authority as the right
    // to draw would fail on P2.
    authority()["P2"] = DRAW >> 1;  // another right, not the draw
    const struct {
        bool da0555;
        const char* project;
        bool registered;
        int expected;
    } cases[] = {
        {false, "P2", true, -1},  // no control: every project draws
        {true, "P1", true, -1},
        {true, "P2", true, 0},
        {true, "P3", true, 0},
        {true, "P1", false, 0},  // no authority check: nobody can be shown to draw
    };
    for (const auto& c : cases) {
        // DA0558 stays on in both branches, so the cases differ only in DA0555.
        if (c.da0555)
            set_projects({"DA0558", "DA0555"});
        else
            set_projects({"DA0558"});
        // A child process for each case: taking the authority check away in the last one cannot
        // reach the parent or another case.
        const child_result r = in_process([&] {
            if (!c.registered) st_resv_set_project_authority(nullptr);
            // An arbitrary value set beforehand shows that the check leaves errcode as it found
            // it, whichever way it decides.
            errcode = -4;
            EXPECT_EQ(fifo_resv_check(c.project), c.expected) << c.project << " " << c.da0555;
            EXPECT_EQ(errcode, -4);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
}

// The draw right as the bundles register it: the reserve bit of the
// clerk's project authority, inherited from a parent project; every
// project draws without project authority.
TEST_F(IssueReservations, TheDrawRightFollowsTheClerksProjectAuthority) {
    set_projects({"DA0558", "DA0555"});
    // P2 has P1 as its parent, P1 and P3 have none. With a single authority row on P1, P2 can pass
    // only through its parent and P3 not at all.
    for (const auto& [code, parent] : {std::pair{"P1", ""}, std::pair{"P2", "P1"}, std::pair{"P3", ""}}) {
        prpj_row p{};
        field_set(p.prpjkey_string, code);
        field_pad(p.prpjkey2_string, 20, parent);
        put_row("pr/prpj.m", p);
    }
    pruspa_row row{};
    field_pad(row.user, sizeof row.user, "ISSUER");
    field_pad(row.project, sizeof row.project, "P1");
    field_pad(row.code, sizeof row.code, "STOCK");
    // The authority is kept as decimal text: 131072 is 0x20000, the same bit as DRAW.
    field_set(row.authority, "131072");
    put_row("pr/pruspa.m", row);
    const struct {
        const char* pr_auth;
        const char* project;
        int expected;
    } cases[] = {{"YES", "P1", -1}, {"YES", "P2", -1}, {"YES", "P3", 0}, {"NO", "P3", -1}};
    for (const auto& c : cases) {
        set_key("PR_AUTH", c.pr_auth);
        const child_result r = in_process([&] {
            setenv("VESTRA_USER", "ISSUER", 1);
            // Replaces the double that SetUp registered by the real check, in the child only.
            st_resv_set_project_authority(pr_auth_project);
            EXPECT_EQ(fifo_resv_check(c.project), c.expected) << c.pr_auth << " " << c.project;
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    // The setting is not undone by TearDown, so the test takes it back itself.
    set_key("PR_AUTH", nullptr);
}

TEST_F(IssueReservations, AProjectsTwoReservationsGiveFiveAsThreeAndTwoWithTheirAudit) {
    layer("000001", 3, 3, "L1");
    layer("000002", 4, 4, "L2");
    layer("000003", 5, 5, "L3");
    reserved("000001", "PRJ1", 3);
    // With 3 on the first layer and 4 on the second, an issue of 5 has to empty one reservation
    // and split the next, which covers both the erase and the rewrite.
    reserved("000002", "PRJ1", 4);
    reserved("000003", "P2", 5);  // another project's, never walked for PRJ1
    const child_result r = in_process([] {
        start(0);
        // The texts are kept in the process, so they have to be set in the same child as the walk
        // and before it; the audit rows below are checked for both.
        fifo_resv_issue_texts("op", "ORD0000001");
        EXPECT_DOUBLE_EQ(fifo_reserved_qty(read_layer("000002"), "PRJ1"), 4);
        EXPECT_DOUBLE_EQ(fifo_reserved_qty(read_layer("000002"), ""), 0);
        EXPECT_DOUBLE_EQ(walk("PRJ1", 5), 5);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The emptied reservation of layer 000001 is gone, not left with 0; 000002 keeps 4 - 2 = 2 and
    // P2's row is untouched.
    EXPECT_EQ(reservations(), (rows{"W1WIDGET              000002|PRJ1=2", "W1WIDGET              000003|P2=5"}));
    const auto audit = audit_rows();
    ASSERT_EQ(audit.size(), 2u);
    const struct {
        const char* layer;
        const char* batch;
        double before, after;
    } expected[] = {{"000001", "L1", 3, 0}, {"000002", "L2", 4, 2}};
    for (size_t i = 0; i < 2; ++i) {
        // The audit key starts with the project padded to 20 characters, followed by the 28
        // character layer key: 48 characters in all.
        EXPECT_EQ(std::string(audit[i].audit_key, 48), "PRJ1                " + layer_key(expected[i].layer));
        EXPECT_STREQ(audit[i].batch_no, expected[i].batch);
        EXPECT_DOUBLE_EQ(audit[i].old_qty, expected[i].before);
        EXPECT_DOUBLE_EQ(audit[i].new_qty, expected[i].after);
        EXPECT_EQ(std::string(rtrim(audit[i].module)), "op");
        EXPECT_EQ(std::string(rtrim(audit[i].issue_doc_ref)), "ORD0000001");
        EXPECT_EQ(std::string(rtrim(audit[i].issue_trans_ref)), "");  // not stolen
        EXPECT_EQ(std::string(rtrim(audit[i].application)), "FIFO_OUT");
    }
    // Without the switch a layer has nothing reserved for anybody.
    set_projects({});
    const child_result off = in_process([] { EXPECT_DOUBLE_EQ(fifo_reserved_qty(read_layer("000002"), "PRJ1"), 0); });
    EXPECT_EQ(off.status, 0) << off.transcript;
}

TEST_F(IssueReservations, StolenStockIsAuditedUnderItsOwnerWithTheIssuingProject) {
    layer("000001", 6, 6, "L1");
    reserved("000001", "P2", 6);
    const child_result r = in_process([] {
        start(0);
        fifo_resv_issue_texts("st", "TRF001");
        // For stolen stock the walk runs over the owner's rows, so P2 is the project and P1, which
        // issues, is only the other one.
        EXPECT_DOUBLE_EQ(walk("P2", 4, 'I', "P1", 1), 4);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|P2=2"});
    const auto audit = audit_rows();
    ASSERT_EQ(audit.size(), 1u);
    // The audit stays under the owner P2, whose reservation fell from 6 to 2; the issuing project
    // shows up only in issue_trans_ref.
    EXPECT_EQ(std::string(audit[0].audit_key, 20), "P2                  ");
    EXPECT_EQ(std::string(rtrim(audit[0].issue_trans_ref)), "P1");
    EXPECT_DOUBLE_EQ(audit[0].old_qty, 6);
    EXPECT_DOUBLE_EQ(audit[0].new_qty, 2);
}

TEST_F(IssueReservations, TheLayerRulesDecideWhichReservedLayersAnIssueTakes) {
    // Read once and used both for the expiry days and as the check's today, so a run across
    // midnight cannot shift the cases.
    const long day = today();
    const struct {
        const char* name;
        char letter;
        char passed;
        bool held;
        int first_pass;
        long expiry_day;  // 0: none
        const char* script;
        int expected;
        int seen;
    } cases[] = {
        {"plain layer", 'I', 'Y', false, 1, 0, "", -1, 0},
        {"held, sale", 'S', 'Y', true, 1, 0, "", 0, 0},
        {"held, transfer", 'T', 'Y', true, 1, 0, "", -1, 0},
        {"uninspected, first pass", 'S', 'N', false, 1, 0, "", 0, 1},
        {"uninspected, batch return", 'B', 'N', false, 1, 0, "", -1, 0},
        {"uninspected, second pass", 'S', 'N', false, 0, 0, "", -1, 0},
        {"inspected, second pass", 'S', 'Y', false, 0, 0, "", 0, 0},
        {"expired, declined", 'S', 'Y', false, 1, day - 1, "F1\n", 0, 0},
        {"expired, taken", 'S', 'Y', false, 1, day - 1, "F9\n", -1, 0},
        {"expires today", 'S', 'Y', false, 1, day, "", -1, 0},
    };
    set_projects({"DA0558", "DA0545"});
    for (const auto& c : cases) {
        // Each case builds layer 000001 anew. A hold row left by the case before would make the
        // next layer count as held.
        clear_table("st/stque.m");
        clear_table("st/stquea.m");
        layer("000001", 5, 5, "L1", c.passed, c.expiry_day ? datconv(c.expiry_day).c_str() : "");
        // The hold is not on the layer itself but in a separate row under the same layer key.
        if (c.held) {
            stquea_row a{};
            field_set(a.base_key, layer_key("000001"));
            field_set(a.stock_held_flag, "y");
            put_row("st/stquea.m", a);
        }
        const child_result r = in_process(
            [&] {
                start(0);
                setapp("st", "lifo_fifo", 10);
                dir_table queue("STFILESDD", "stque.m", 1, 1);
                stresrv_row resv{};
                // A reservation row begins with the 28 character layer key, so copying it fills
                // product and layer at once. The row exists only in memory; the check is given it
                // by reference and reads just the layer from the table.
                std::memcpy(&resv, layer_key("000001").data(), 28);
                field_set(resv.project_code, "P1");
                resv.res_qty = 5;
                stque_row got{};
                int seen = 0;
                // Expiry is on here, so the cases dated yesterday ask once and use up their one
                // scripted key. A layer that expires today is still good and must pass without a
                // question.
                EXPECT_EQ(fifo_resv_layer_check(resv, queue.handle, got, &seen, "P1", c.first_pass, c.letter, 1, day),
                          c.expected)
                    << c.name;
                EXPECT_EQ(seen, c.seen) << c.name;
                // Another project's row, or one with nothing left, is never taken.
                EXPECT_EQ(fifo_resv_layer_check(resv, queue.handle, got, &seen, "P2", 1, c.letter, 0, day), 0);
                resv.res_qty = 0;
                EXPECT_EQ(fifo_resv_layer_check(resv, queue.handle, got, &seen, "P1", 1, c.letter, 0, day), 0);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
        // Guards the cases with an empty script as well: they must be decided without waiting for
        // a key.
        EXPECT_EQ(r.transcript.find("SCRIPT ENDED"), std::string::npos) << c.name << "\n" << r.transcript;
    }

    // A reserved layer that is gone is told and passed over.
    clear_table("st/stque.m");
    const child_result r = in_process(
        [] {
            start(0);
            setapp("st", "lifo_fifo", 10);
            dir_table queue("STFILESDD", "stque.m", 1, 1);
            stresrv_row resv{};
            std::memcpy(&resv, layer_key("000001").data(), 28);
            field_set(resv.project_code, "P1");
            resv.res_qty = 5;
            stque_row got{};
            // No flag is passed for uninspected layers: the layer is missing, so there is no
            // inspection to report.
            EXPECT_EQ(fifo_resv_layer_check(resv, queue.handle, got, nullptr, "P1", 1, 'S', 0, today()), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("no longer exists"), std::string::npos) << r.transcript;
}

TEST_F(IssueReservations, TheStealChoiceListsOnlyProjectsThatMayDraw) {
    set_projects({"DA0558", "DA0555"});
    authority()["P2"] = DRAW;
    authority()["P3"] = 0;  // holds stock but may not draw it
    layer("000001", 5, 5, "L1");
    layer("000002", 5, 5, "L2");
    reserved("000001", "P2", 3);
    // P2 holds 3 + 1.5 = 4.5 over two layers. The browse must show this total on one decimal,
    // which is why the first call passes 1 for decimals.
    reserved("000002", "P2", 1.5);
    reserved("000002", "P3", 2);
    // Counts the files under the company whose names begin with wk. The same count before and
    // after shows that the work table was dropped both after a choice and after leaving the
    // browse.
    const auto work_tables = [] {
        int n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(company->root()))
            if (e.path().filename().string().rfind("wk", 0) == 0) ++n;
        return n;
    };
    const int before = work_tables();
    const struct {
        const char* script;
        int expected;
        const char* project;
    } cases[] = {{"F9\n", -1, "P2"}, {"F1\n", 0, ""}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                start(0);
                setapp("st", "lifo_fifo", 10);
                // Starts with the issuing project's code, so the test sees it replaced by the
                // choice or blanked, never left standing.
                char project[FIFO_RESV_PROJECT_SIZE] = "P1";
                EXPECT_EQ(fifo_steal_reservation(project, item(), 1), c.expected);
                EXPECT_EQ(std::string(rtrim(project)), c.project);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("Projects holding stock of W1WIDGET"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("4.5"), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("P3"), std::string::npos) << r.transcript;
    }
    EXPECT_EQ(work_tables(), before);  // the work table is gone

    // Nobody else may draw: nothing is offered and the code is blanked.
    authority()["P2"] = 0;
    // The child is started after P2 lost its right, so it sees the changed map. P2 and P3 still
    // hold stock, but neither may draw it.
    const child_result r = in_process(
        [] {
            start(0);
            setapp("st", "lifo_fifo", 10);
            char project[FIFO_RESV_PROJECT_SIZE] = "P1";
            EXPECT_EQ(fifo_steal_reservation(project, item(), 0), 0);
            EXPECT_EQ(std::string(rtrim(project)), "");
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("No other project holds stock"), std::string::npos) << r.transcript;
}

TEST_F(IssueReservations, TakingReservedStockBringsTheCommitmentsDown) {
    layer("000001", 5, 5, "L1");
    reserved("000001", "P1", 5);
    bom_commitment("P1", 5);
    const child_result r = in_process([] {
        start(0);
        // Lowers the reservation from 5 to 2 first: the commitments are brought down to what is
        // still reserved, so the other order would find 5 and change nothing.
        EXPECT_DOUBLE_EQ(walk("P1", 3), 3);
        EXPECT_EQ(fifo_project_resv_take("P1", item()), -1);
        EXPECT_EQ(fifo_project_resv_take("", item()), -1);  // no project: nothing to do
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_DOUBLE_EQ(bom_detail().committed, 2);
}

// The allocation's reservation pass with these routines registered: the
// clerk takes reserved stock first ("use_res_first" answered 9), 4 come
// from the project's reservation and 2 from free stock.
TEST_F(IssueReservations, TheAllocationTakesTheProjectsReservedStockFirst) {
    layer("000001", 4, 4, "L1");
    layer("000002", 10, 10, "L2");
    reserved("000001", "P1", 4);
    set_key("STBATINFO", "NO");
    set_key("STINSPECT", "NONE");
    const child_result r = in_process(
        [] {
            start(0);
            // Done in the child, so the registration ends with it and other tests run without it.
            fifo_resv_services_register();
            stock_row s = item();
            s.traceability[0] = 'N';
            char project[ALLOC_PROJECT_SIZE] = "P1";
            EXPECT_DOUBLE_EQ(fifo_allocate_select('S', "op", s, 0, 6, "", "00000001  0001", "", project), 6);
        },
        "F9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Stock is reserved for this project"), std::string::npos) << r.transcript;
    EXPECT_EQ(reservations(), rows{});
    EXPECT_DOUBLE_EQ(item_total(), 0);
    // Free stock of the first layer is 0 because all 4 were reserved; of the second layer's 10, 2
    // were taken, which leaves 8.
    EXPECT_DOUBLE_EQ(read_layer("000001").free_quantity, 0);
    EXPECT_DOUBLE_EQ(read_layer("000002").free_quantity, 8);
    std::map<std::string, double> allocated;
    const int h = dbi_open("st/stalloc.m", 0, 0, 0);
    stalloc_row a{};
    // Adds up no quantities: each allocation row is entered under its first 28 characters, the
    // layer key. If the table cannot be opened the map stays empty and the comparison fails.
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &a, sizeof a) >= 0; mode = DBI_NEXT)
        allocated[std::string(reinterpret_cast<const char*>(&a), 28)] = a.alloc_qty;
    if (h >= 0) dbi_close(h, 0);
    const std::map<std::string, double> expected = {{layer_key("000001"), 4}, {layer_key("000002"), 2}};
    EXPECT_EQ(allocated, expected);
}

// The automatic issue of 5 of the item for project PRJ1 (letter I) in a
// run of the given mode under script; the quantity issued (-1 when the
// child failed) and the transcript.
std::pair<double, std::string> issue_for_project(int run_mode, const std::string& script = "") {
    const std::string result = (company->root() / "issue-result").string();
    // A result left by an earlier call would otherwise be taken for this one if the child fails
    // before writing its own.
    std::remove(result.c_str());
    const child_result r = in_process(
        [&] {
            start(run_mode);
            setapp("st", "lifo_fifo", 10);
            dir_table stock_table("STFILESDD", "stock.m", 1, 1);
            stock_row stock{};
            char key[32];
            std::snprintf(key, sizeof key, "%s", kItem);
            // A failure here leaves only the lambda, before the result file is written, and the
            // caller then gets -1. The record is read with lock, as the issue will change it.
            ASSERT_GE(ARead(stock_table.handle, DBI_EQUAL, key, 1, 1, &stock, sizeof stock), 0);
            // fifo_issue_queue is called directly here and not through fifo_issue, which would set
            // the texts at its start, so they are set by hand.
            fifo_resv_issue_texts("st", "ISS001");
            int failure = 0;
            stock_movement move;
            const double issued = fifo_issue_queue('I', "st", stock_table.handle, stock, 5, "01/06/26", "ACC",
                                                   "ISS001", "MOVE", "Issue", "", "", "", "", &failure, "PRJ1", move);
            // The quantity is handed back through a file, because the child's memory is lost when
            // it ends.
            if (FILE* f = std::fopen(result.c_str(), "w")) {
                std::fprintf(f, "%g\n", issued);
                std::fclose(f);
            }
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    double issued = -1;
    if (FILE* f = std::fopen(result.c_str(), "r")) {
        EXPECT_EQ(std::fscanf(f, "%lf", &issued), 1);
        std::fclose(f);
    }
    return {issued, r.transcript};
}

class ReservedIssue : public IssueReservations {
protected:
    void SetUp() override {
        IssueReservations::SetUp();
        // Movements written by earlier tests would count in the checks that add up the history, so
        // these tables start empty.
        for (const char* t : {"st/stkhst.m", "st/stkhstc.m", "st/stkhstt.m", "st/sthsts.m", "st/stkhstsr.m",
                              "st/stmem.m", "st/stmemt.m"})
            clear_table(t);
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
    }
};

TEST_F(ReservedIssue, TheProjectsReservationsAreIssuedFirstAndTheTotalFallsWithThem) {
    layer("000001", 3, 3, "L1");
    layer("000002", 4, 4, "L2");
    layer("000003", 5, 5, "L3");  // free, later in the queue
    reserved("000001", "PRJ1", 3);
    reserved("000002", "PRJ1", 4);
    EXPECT_DOUBLE_EQ(item_total(), 7);
    // Takes 3 from the first reservation and 2 from the second. The free layer 000003 is not
    // needed, and the reserved total falls from 7 to 2.
    EXPECT_DOUBLE_EQ(issue_for_project(2).first, 5);
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000002|PRJ1=2"});
    EXPECT_DOUBLE_EQ(read_layer("000001").quantity, 0);
    EXPECT_DOUBLE_EQ(read_layer("000002").quantity, 2);
    EXPECT_DOUBLE_EQ(read_layer("000002").free_quantity, 0);  // reserved stock was not free
    EXPECT_DOUBLE_EQ(read_layer("000003").quantity, 5);
    const auto audit = audit_rows();
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_DOUBLE_EQ(audit[0].old_qty, 3);
    EXPECT_DOUBLE_EQ(audit[0].new_qty, 0);
    EXPECT_DOUBLE_EQ(audit[1].old_qty, 4);
    EXPECT_DOUBLE_EQ(audit[1].new_qty, 2);
    EXPECT_DOUBLE_EQ(item_total(), 2);
}

TEST_F(ReservedIssue, AShortIssueMayTakeAnotherProjectsStockUnderItsOwner) {
    layer("000001", 3, 3, "L1");
    layer("000002", 4, 4, "L2");
    reserved("000001", "PRJ1", 3);
    reserved("000002", "P2", 4);
    // Short by 2: the question shows 2.00 although the item has no
    // decimals; P2 is chosen in the browse. Both come before the issue
    // writes anything, its own reservation's part among it: no wait of the
    // clerk's holds the company's writes or the work directory's.
    const std::string check =
        (std::filesystem::temp_directory_path() / ("steal-idle-" + std::to_string(getpid()) + ".txt")).string();
    std::remove(check.c_str());
    std::pair<double, std::string> result;
    {
        // The scope covers just the issue and closes before its file is read below.
        const common_test::idle_check_scope listed(check);
        // The project's own 3 leave it short by 2 and there is no free stock. The first F9 accepts
        // the question, the second picks P2 in the browse.
        result = issue_for_project(0, "F9\nF9\n");
    }
    const auto& [issued, t] = result;
    std::ifstream in(check);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "") << t;
    std::remove(check.c_str());
    EXPECT_DOUBLE_EQ(issued, 5) << t;
    EXPECT_NE(t.find("      2.00"), std::string::npos) << t;
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000002|P2=2"});
    const auto audit = audit_rows();
    ASSERT_EQ(audit.size(), 2u);
    // Keyed by owner, so the check does not depend on the order in which the two audit rows come
    // back.
    std::map<std::string, std::string> others;
    for (const auto& a : audit)
        others[std::string(rtrim(std::string_view(a.audit_key, 20)))] = std::string(rtrim(a.issue_trans_ref));
    EXPECT_EQ(others["PRJ1"], "");
    EXPECT_EQ(others["P2"], "PRJ1");
    EXPECT_DOUBLE_EQ(item_total(), 2);
}

TEST_F(ReservedIssue, AProjectWithoutTheDrawRightLeavesItsReservationsAlone) {
    set_projects({"DA0558", "DA0555"});
    // A right other than the draw: the project's own reservation is refused to it, although DA0558
    // is on and the stock is there.
    authority()["PRJ1"] = DRAW >> 1;
    layer("000001", 3, 3, "L1");
    layer("000002", 5, 5, "L2");
    reserved("000001", "PRJ1", 3);
    // All 5 come from the free layer 000002, even though the reserved layer 000001 stands before
    // it in the queue.
    EXPECT_DOUBLE_EQ(issue_for_project(2).first, 5);
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|PRJ1=3"});
    EXPECT_DOUBLE_EQ(read_layer("000001").quantity, 3);
    EXPECT_DOUBLE_EQ(read_layer("000002").quantity, 0);
    EXPECT_TRUE(audit_rows().empty());
    EXPECT_DOUBLE_EQ(item_total(), 3);
}

TEST_F(ReservedIssue, TwoProcessesNeverIssueOneReservationTwice) {
    for (int i = 1; i <= 3; ++i) {
        char seq[8];
        std::snprintf(seq, sizeof seq, "%06d", i);
        layer(seq, 4, 4, "L");
        reserved(seq, "PRJ1", 4);
    }
    // The connection is closed before the fork so that the children do not share it; each child
    // opens its own, and the parent opens one again after both have ended.
    dbi_shutdown();
    pid_t pids[2];
    for (pid_t& pid : pids) {
        pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            unsetenv("SLEEP");  // the waits are real: a second between tries
            start(2);
            setapp("st", "lifo_fifo", 10);
            for (int n = 0; n < 2; ++n) {
                // One transaction for each issue: the stock record stays locked until the commit,
                // so the other process reads the total and the reservations only once they are
                // complete.
                dbi_transaction tx;
                dir_table stock_table("STFILESDD", "stock.m", 1, 1);
                stock_row stock{};
                char key[32];
                std::snprintf(key, sizeof key, "%s", kItem);
                // The caller's wait for the stock record the other process holds.
                if (alloc_read_locked(stock_table.handle, 1, key, &stock, sizeof stock, "stock_locked", key) < 0)
                    _exit(2);
                int failure = 0;
                stock_movement move;
                fifo_issue_queue('I', "st", stock_table.handle, stock, 4, "01/06/26", "ACC", "ISS", "MOVE", "Issue",
                                 "", "", "", "", &failure, "PRJ1", move);
                if (tx.commit() < 0) _exit(3);
            }
            dbi_shutdown();
            // Leaves without running the test framework's exit handling, which the child inherited
            // from the parent; that is why the database is shut down explicitly just before.
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    db_company_open("t1");
    // 16 asked, 12 reserved: every unit issued once, from its layer, its
    // reservation and the product's total alike.
    double layers_left = 0, reserved_left = 0;
    for (int i = 1; i <= 3; ++i) {
        char seq[8];
        std::snprintf(seq, sizeof seq, "%06d", i);
        const stque_row q = read_layer(seq);
        EXPECT_GE(double(q.quantity), 0) << seq;
        layers_left += q.quantity;
    }
    // Each text ends in the quantity after the equals sign, as in PRJ1=2; only that part is added
    // up.
    for (const std::string& r : reservations()) reserved_left += std::stod(r.substr(r.find('=') + 1));
    EXPECT_DOUBLE_EQ(layers_left, 0);
    EXPECT_DOUBLE_EQ(reserved_left, 0);
    EXPECT_DOUBLE_EQ(item_total(), 0);
    // Issues stand in the history as negative quantities, so subtracting them gives what went out:
    // 3 layers of 4 make 12, although the two processes asked for 2 x 2 x 4 = 16.
    double history_out = 0;
    const int h = dbi_open("st/stkhst.m", 0, 0, 0);
    stkhst_row row{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        history_out -= row.quantity;
    if (h >= 0) dbi_close(h, 0);
    EXPECT_DOUBLE_EQ(history_out, 12);
}

}  // namespace
