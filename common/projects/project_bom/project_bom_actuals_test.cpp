// Booking project actuals on the bill of materials: where a booking goes
// (the target link, an actuals line found in the tree, one made for it
// beside the top level, under a start link or as a new tree), what it
// adds, and the bookings that are refused with a run-log line.
#include "common/projects/project_bom/project_bom_actuals.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/projects/project_bom/project_bom_edit_test_support.h"
#include "platform/base/messages.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/lists/project_bom_tree.h"

namespace {

using namespace pbom_test;

// Initialising this at namespace scope calls temp_company() before main starts, so the call has
// been made by the time the first fixture runs.
TempCompanyEnvironment* const company_env = temp_company();

// Reads the whole run log afresh on each call. A log that cannot be opened reads as "", so a test
// may take its length before anything was logged.
std::string log_text() {
    std::ifstream in(runlog_path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of a message of the booking's own section.
std::string booking_text(const char* key, const char* argument = "") {
    // The scope object is named so that it lives until fmsg has returned; an unnamed temporary
    // would end before the message is looked up.
    const app_context_scope context("pb", "pb_actuals_posting", 0);
    return fmsg(key, argument);
}

// Gives each test a resource LAB-01 and the two system keys a booking for ledger PL reads:
// "PBPOST" + "PL" names expense code ACT-PL, and PREXPSTR is 3. What a booking keeps for the run
// is forgotten before and after each test, so neither a key value nor a last link carries over.
class ProjectBomActuals : public on_both_back_ends {
protected:
    void SetUp() override {
        on_both_back_ends::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the set-up
        // would go on and write keys and rows although the PostgreSQL company was not opened.
        if (IsSkipped()) return;
        pb_actuals_forget();
        set_key("PBPOSTPL", "ACT-PL");
        set_key("PREXPSTR", "3");
        // The array's size is the length write_row stores, so it has to be the full record. The
        // code starts at 0, the short text at 21, the type at 32 and the description at 34;
        // everything else stays zero.
        char resource[109] = {};
        std::snprintf(resource, 22, "%s", "LAB-01");
        std::snprintf(resource + 21, 11, "%s", "LABOUR");
        // A booking takes an expense code as a resource only when its type is 'E' or 'B'.
        resource[32] = 'E';
        std::snprintf(resource + 34, 41, "%s", "Fitters' hours");
        write_row("pr/prer.m", resource);
    }
    void TearDown() override {
        pb_actuals_forget();
        on_both_back_ends::TearDown();
    }
};

// A top-level link with a detail of kind for the resource.
void top_link(const char* id, char kind, const char* resource, const char* next = "", const char* prev = "") {
    put_link(id, next, prev);
    std::vector<char> d = make_detail({kind, "P1"});
    // The key is the id padded to nine characters and the version: "T1" gives "T1", seven blanks
    // and "001". Size 13 leaves room for the NUL.
    std::snprintf(d.data(), 13, "%-9.9s001", id);
    field_set(d.data() + PBD_RESOURCE, 21, resource);
    // write_row takes its length from the array type, and make_detail's vector is one byte longer
    // than a row, so the row is copied into an array of the exact length.
    char row[PB_DETAIL_LENGTH];
    std::memcpy(row, d.data(), PB_DETAIL_LENGTH);
    write_row("pb/pbldet.m", row);
}

// Ids of the stored details of kind '0', in ascending order because details() is a map.
std::vector<std::string> actuals_lines() {
    std::vector<std::string> out;
    for (const auto& [id, row] : details())
        if (row[PBD_KIND] == '0') out.push_back(id);
    return out;
}

// Equality compares doubles exactly. That holds here because the tests book whole numbers, whose
// sums a double represents without rounding.
struct totals {
    double quantity, amount, actual_quantity, actual_amount;
    bool operator==(const totals&) const = default;
};

// Reads the table again on each call and so sees the latest booking. The row is copied because the
// map is a temporary; id must be that of a stored detail, as the values are read at fixed offsets.
totals totals_of(const std::string& id) {
    const std::string row = details()[id];
    return {value(row, PBD_QTY_TOTAL), value(row, PBD_VALUE_TOTAL), value(row, PBD_ACTUAL_QTY),
            value(row, PBD_ACTUAL_VALUE)};
}

// Lets a failed comparison print the four numbers, for example 3/75/3/75, instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const totals& t) {
    return o << t.quantity << "/" << t.amount << "/" << t.actual_quantity << "/" << t.actual_amount;
}

TEST_P(ProjectBomActuals, PostingsOfOneResourceAndCodeBookOnOneActualsLine) {
    // With a top level the line is added after its last link; without a
    // top link it becomes a tree of its own and the version's top link.
    for (const bool with_top : {true, false}) {
        // The fixture empties the tables once per test, so each pass clears them itself. The link
        // counter is not reset, which is why the new line's id is taken from
        // pb_actuals_last_link() and not written out.
        for (const char* t : {"pb/pblink.m", "pb/pbldet.m", "pb/pbvers.m"}) clear_table(t);
        if (with_top) {
            top_link("T1", '1', "OTHER", "T2");
            top_link("T2", '1', "OTHER", "", "T1");
        }
        put_version("P1", "001", with_top ? "T1" : "");
        ASSERT_EQ(pb_actuals_post("P1", "LAB-01", "PL", nullptr, nullptr, 50.0, 2.0), -1);
        const std::string first = pb_actuals_last_link();
        // Blank links count as none, just like the null ones above. This booking therefore has to
        // find the first line by searching: 50 + 25 gives 75 and 2 + 1 gives 3.
        ASSERT_EQ(pb_actuals_post("P1", "LAB-01", "PL", "", "", 25.0, 1.0), -1);
        EXPECT_EQ(pb_actuals_last_link(), first);
        ASSERT_EQ(actuals_lines(), std::vector<std::string>{first}) << with_top;
        EXPECT_EQ(totals_of(first), (totals{3, 75, 3, 75}));

        const std::string line = details()[first];
        EXPECT_EQ(trimmed(line.data() + PBD_ITEM, 22), "ACT-PL");
        EXPECT_EQ(trimmed(line.data() + PBD_PROJECT, 20), "P1");
        EXPECT_EQ(trimmed(line.data() + PBD_RESOURCE, 20), "LAB-01");
        EXPECT_EQ(trimmed(line.data() + PBD_DESCRIPTION, 40), "Fitters' hours");
        EXPECT_EQ(trimmed(line.data() + PBD_CODE_SHORT, 10), "LABOUR");
        EXPECT_EQ(trimmed(line.data() + PBD_CODE_LONG, 20), "LAB");  // PREXPSTR characters of the code
        EXPECT_EQ(trimmed(line.data() + PBD_PURPOSE, 60), booking_text("purpose_string"));
        auto l = links();
        if (with_top) {
            // Both directions of the chain are checked, since adding a line also has to change the
            // former last link T2.
            EXPECT_EQ(field(l["T2"], PBL_NEXT), first);
            EXPECT_EQ(field(l[first], PBL_PREV), "T2");
        } else {
            EXPECT_EQ(field(rows("pb/pbvers.m", PB_VERSION_LENGTH)[0], PBV_TOP_LINK), first);
        }
        EXPECT_EQ(field(l[first], PBL_PARENT), "");
    }
}

TEST_P(ProjectBomActuals, TheTargetLinkIsBookedOnlyWhenItMayBe) {
    struct {
        const char* why;
        char kind;
        const char* resource;
        bool on_target;
        totals target;  // what the target then holds
    } cases[] = {
        // Another kind than '0' gets only the first pair of totals.
        {"an ordinary detail of the resource", '1', "LAB-01", true, {2, 50, 0, 0}},
        {"an actuals line of the resource", '0', "LAB-01", true, {2, 50, 2, 50}},
        {"another project's bill", '5', "LAB-01", false, {0, 0, 0, 0}},
        {"another resource", '1', "MAT-01", false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (const char* t : {"pb/pblink.m", "pb/pbldet.m", "pb/pbvers.m"}) clear_table(t);
        top_link("K1", c.kind, c.resource);
        put_version("P1", "001", "K1");
        ASSERT_EQ(pb_actuals_post("P1", "LAB-01", "PL", "K1", nullptr, 50.0, 2.0), -1) << c.why;
        // Converting one side to std::string compares the characters; two const char pointers
        // would compare addresses.
        EXPECT_EQ(pb_actuals_last_link() == std::string("K1"), c.on_target) << c.why;
        EXPECT_EQ(totals_of("K1"), c.target) << c.why;
        // A refused target does not fail the booking: it still returns -1, K1 keeps its zeros, and
        // the full 50 and 2 stand on the one line made for them.
        if (!c.on_target) {
            const std::vector<std::string> lines = actuals_lines();
            ASSERT_EQ(lines.size(), 1u) << c.why;
            EXPECT_EQ(totals_of(lines[0]), (totals{2, 50, 2, 50})) << c.why;
        }
    }
}

TEST_P(ProjectBomActuals, AStartLinkWithoutActualsTakesTheLineUnderIt) {
    struct {
        const char* why;
        double posted;         // a posted value marks the start link in use
        bool under_start;
    } cases[] = {
        {"a start link not in use", 0, true},
        {"a start link in use", 12.5, false},
    };
    for (const auto& c : cases) {
        for (const char* t : {"pb/pblink.m", "pb/pbldet.m", "pb/pbvers.m"}) clear_table(t);
        top_link("S1", '1', "OTHER");
        // Puts the posted value into the stored detail by reading it, emptying the table and
        // writing it back. S1 is the only detail at this point, so nothing else is lost.
        if (c.posted != 0) {
            std::string row = details()["S1"];
            field_put_double(row.data() + PBD_POSTED_A, c.posted);
            clear_table("pb/pbldet.m");
            char r[PB_DETAIL_LENGTH];
            std::memcpy(r, row.data(), PB_DETAIL_LENGTH);
            write_row("pb/pbldet.m", r);
        }
        put_version("P1", "001", "S1");
        ASSERT_EQ(pb_actuals_post("P1", "LAB-01", "PL", nullptr, "S1", 50.0, 2.0), -1) << c.why;
        const std::string line = pb_actuals_last_link();
        auto l = links();
        // Not in use, S1 becomes the parent and its sub link names the line. In use, the line
        // follows S1 on the top level, with a blank parent.
        EXPECT_EQ(field(l[line], PBL_PARENT), c.under_start ? "S1" : "") << c.why;
        EXPECT_EQ(field(l["S1"], c.under_start ? PBL_SUB : PBL_NEXT), line) << c.why;
    }
}

TEST_P(ProjectBomActuals, RefusedBookingsWriteNothing) {
    top_link("T1", '1', "OTHER");
    put_version("P1", "001", "T1");
    // Despite its name this takes a snapshot whenever it is called: once before the loop and again
    // after each refused booking. The unit table is included so that a stray unit total would show
    // too.
    const auto before = [] {
        std::vector<std::string> all;
        for (const char* t : {"pb/pblink.m", "pb/pbldet.m", "pb/pbvers.m", "pr/prun.m"})
            for (const std::string& r : rows(t, 1024)) all.push_back(r);
        return all;
    };
    const std::vector<std::string> stored = before();
    struct {
        const char* why;
        const char* project;
        const char* posting_key;  // the value of PBPOSTPL
        const char* logged;       // "" for no log line
    } cases[] = {
        {"a blank posting key", "P1", "", "PBPOSTPL"},
        {"a project without version", "P9", "ACT-PL", ""},
    };
    for (const auto& c : cases) {
        set_key("PBPOSTPL", c.posting_key);
        // The log keeps growing, so only the text added after this length belongs to the booking
        // under test.
        const size_t log_before = log_text().size();
        EXPECT_EQ(pb_actuals_post(c.project, "LAB-01", "PL", nullptr, nullptr, 50.0, 2.0), 0) << c.why;
        EXPECT_EQ(before(), stored) << c.why;
        const std::string logged = log_text().substr(log_before);
        if (*c.logged) {
            // The key's ledger part is padded to four characters, so "PL" is logged as "PBPOSTPL"
            // with two trailing blanks.
            EXPECT_NE(logged.find(booking_text("syskey_missing", "PBPOSTPL  ")), std::string::npos) << logged;
            EXPECT_NE(logged.find(booking_text("pbom_post_failed")), std::string::npos) << logged;
            EXPECT_NE(logged.find("50.0000"), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged, "") << c.why;
        }
    }
}

TEST_P(ProjectBomActuals, WithProjectUnitsTheAmountGoesToTheDetailsUnit) {
    install_projects_of(company(), {"DA0556"});
    top_link("K1", '0', "LAB-01");
    {
        std::string row = details()["K1"];
        field_set(row.data() + PBD_UNIT_CODE, 11, "HOURS");
        clear_table("pb/pbldet.m");
        char r[PB_DETAIL_LENGTH];
        std::memcpy(r, row.data(), PB_DETAIL_LENGTH);
        write_row("pb/pbldet.m", r);
    }
    put_version("P1", "001", "K1");
    ASSERT_EQ(pb_actuals_post("P1", "LAB-01", "PL", "K1", nullptr, 50.0, 2.0), -1);
    ASSERT_EQ(pb_actuals_post("P1", "LAB-01", "PL", "K1", nullptr, 25.0, 1.0), -1);
    const std::vector<std::string> units = rows("pr/prun.m", PR_UNIT_LENGTH);
    // Emptied again before the next ASSERT, because a failing ASSERT leaves the test at once and
    // the installed project would stay for later tests.
    install_projects_of(company(), {});
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(trimmed(units[0].data(), 20), "P1");
    EXPECT_EQ(trimmed(units[0].data() + 21, 10), "HOURS");
    // Both bookings add to the same project and unit row: 50 + 25 = 75.
    EXPECT_EQ(value(units[0], 32), 75);
}

// Runs each test once per back end, with the back end's name in the test name; the "pg" runs are
// skipped when no server is configured or reachable.
INSTANTIATE_TEST_SUITE_P(BackEnds, ProjectBomActuals, ::testing::Values("native", "pg"), back_end_name);

}  // namespace
