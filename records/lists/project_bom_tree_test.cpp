#include "records/lists/project_bom_tree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "records/lists/message_routing.h"
#include "records/testing/backend_company.h"
#include "records/testing/project_bom_rows.h"
#include "records/testing/temp_company.h"

namespace {

TempCompanyEnvironment* const tree_company = temp_company();

using namespace pbom_rows;

// Where the object stands: "B1", "A2" on a component, the link id on the
// link.
std::string where(pblink_object* o) {
    char id[PB_LINK_ID + 1];
    int number = 0;
    char kind = 0;
    if (!pblink_where(o, id, &number, &kind)) return "?";
    if (kind) return std::string(1, kind) + std::to_string(number);
    std::string s(id);
    return s.substr(0, s.find(' '));
}

// The elements a walk passes through, in order, until the move fails.
template <class Move>
std::vector<std::string> walk(pblink_object* o, Move move) {
    std::vector<std::string> seen{where(o)};
    for (int i = 0; i < 50 && move(o); ++i) seen.push_back(where(o));
    return seen;
}

using names = std::vector<std::string>;

// Each test runs on a company of the native back end and, with a
// PostgreSQL server at hand, on one whose tables lie there.
class ProjectBomTree : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"pb/pblink.m", "pb/pbldet.m", "pb/pbattcom.m", "pb/pbunatt.m", "pb/pbvers.m"})
            empty(t);
        pblink_forget();
    }
    void TearDown() override {
        pblink_forget();
        BackendCompanyTest::TearDown();
    }
};

TEST_P(ProjectBomTree, VersionedReadsTellMissingEndedAndLaterRows) {
    tree_link("L1", "001");
    tree_link("L2", "001", "002");  // ended at version 002
    tree_link("L3", "005");         // exists from version 005 only
    tree_link("L4", "001", "003");
    tree_link("L4", "004");  // a later row of the same link
    detail("L2", "001", "002");
    component("L1", 'B', 1, "005", 0, 0);
    struct row_case {
        const char* table;
        const char* id;
        const char* version;  // null: without a version
        int result;
        int error;
        const char* version_read;  // of the row read
    };
    const row_case cases[] = {
        {"link", "L1", "001", -1, 0, "001"},
        {"link", "L1", nullptr, -1, 0, "001"},
        {"link", "L1", "009", -1, 0, "001"},
        {"link", "L2", "002", -1, 0, "001"},  // the stamp is not below the version
        {"link", "L2", "003", 0, 3, "001"},
        {"link", "L2", nullptr, 0, 3, "001"},  // any stamp ends a current read
        {"link", "L3", "002", 0, 4, "005"},
        {"link", "L3", "006", -1, 0, "005"},
        {"link", "L3", nullptr, -1, 0, "005"},
        {"link", "L4", "002", -1, 0, "001"},
        {"link", "L4", "005", -1, 0, "004"},
        {"link", "L9", "001", 0, 2, nullptr},
        {"link", "L9", nullptr, 0, 2, nullptr},
        {"detail", "L2", "001", -1, 0, "001"},
        {"detail", "L2", "004", 0, 3, "001"},
        {"detail", "L1", "001", 0, 2, nullptr},
        {"component", "L1", "003", 0, 4, "005"},
        {"component", "L1", "005", -1, 0, "005"},
        {"component", "L2", "005", 0, 2, nullptr},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.id + " at " + (c.version ? c.version : "(none)"));
        pb_error = 0;
        char row[PB_DETAIL_LENGTH] = {};
        const std::string table = c.table;
        const int r = table == "link"     ? pblink_read(c.id, c.version, row)
                      : table == "detail" ? pbldet_read(c.id, c.version, row)
                                          : pbattcom_read(c.id, 'B', 1, c.version, row);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(pb_error, c.error);
        const int at = table == "component" ? PBC_VERSION : 9;
        if (c.version_read) {
            EXPECT_EQ(std::string(row + at, 3), c.version_read);
        }
    }
    struct stamp_case {
        const char* stamp;
        const char* version;
        int result;
    };
    for (const stamp_case& c : {stamp_case{"   ", "005", 0}, stamp_case{"004", "005", -1}, stamp_case{"005", "005", 0},
                                stamp_case{"006", "005", 0}})
        EXPECT_EQ(pb_ended_before(c.stamp, c.version), c.result) << c.stamp << " at " << c.version;
}

// Every byte of the tree's rows comes back as written: the detail's item
// runs on past the order key's column, and its values, component numbers
// and codes lie in bytes the older columns never named.
TEST_P(ProjectBomTree, RowsOfTheTreeComeBackByteForByte) {
    pbldet_row d = make_detail("L1", "001", "", '5', {1, 9998, 2, 9999}, "PROJECT-OF-20-CHARS!");
    std::memcpy(d.order_key, "ITEM-OF-TWENTY-", 15);
    const char tail[] = "TWO-CHR";  // the rest of the 22 characters, then its NUL at 64
    std::memcpy(reinterpret_cast<char*>(&d) + 57, tail, 7);
    std::snprintf(d.description, sizeof d.description, "%s", "Forty characters of description, exactly");
    std::snprintf(d.code_short, sizeof d.code_short, "%s", "CODE-SHORT");
    std::snprintf(d.code_long, sizeof d.code_long, "%s", "CODE-LONG-OF-20-CHRS");
    std::snprintf(d.purpose, sizeof d.purpose, "%s", "purpose");
    std::snprintf(d.unit_code, sizeof d.unit_code, "%s", "UNIT-CODE1");
    // The values lie at the row's own offsets, not on double boundaries:
    // they are copied in, never written through a double pointer.
    double v = 0.5;
    for (size_t at : {offsetof(pbldet_row, quantity), offsetof(pbldet_row, unit_second),
                      offsetof(pbldet_row, cost_value), offsetof(pbldet_row, second_value),
                      offsetof(pbldet_row, unit_sales), offsetof(pbldet_row, sales_value), offsetof(pbldet_row, margin),
                      offsetof(pbldet_row, margin_pct), offsetof(pbldet_row, value4), offsetof(pbldet_row, value5),
                      offsetof(pbldet_row, value6), offsetof(pbldet_row, posted_a), offsetof(pbldet_row, posted_b),
                      offsetof(pbldet_row, actual_qty), offsetof(pbldet_row, actual_value),
                      offsetof(pbldet_row, value_total), offsetof(pbldet_row, qty_total)}) {
        v += 1.25;
        std::memcpy(reinterpret_cast<char*>(&d) + at, &v, sizeof v);
    }
    put("pb/pbldet.m", d);
    char row[PB_DETAIL_LENGTH];
    ASSERT_EQ(pbldet_read("L1", "001", row), -1);
    EXPECT_EQ(std::memcmp(row, &d, sizeof d), 0);
    EXPECT_EQ(std::string(row + PBD_ITEM), "ITEM-OF-TWENTY-TWO-CHR");

    pbattcom_row c{};
    std::memcpy(&c, "L1       A0042001", 17);
    std::memset(c.body, 'b', sizeof c.body);
    c.flag = 'F';
    c.next_number = 43;
    c.prev_number = 41;
    put("pb/pbattcom.m", c);
    char component_row[PB_COMPONENT_LENGTH];
    ASSERT_EQ(pbattcom_read("L1", 'A', 42, "001", component_row), -1);
    EXPECT_EQ(std::memcmp(component_row, &c, sizeof c), 0);
}

TEST_P(ProjectBomTree, LatestVersionOfAProject) {
    char v[4] = {};
    pb_error = 0;
    pr_gen_flag(1, 0);
    EXPECT_EQ(pbvers_latest(v, "PROJ1", nullptr), 0);
    EXPECT_STREQ(v, "001");
    EXPECT_EQ(pb_error, PB_ERR_NO_VERSION);
    EXPECT_EQ(pr_gen_flag(0, 0), 13);
    EXPECT_EQ(pblink_load_project("PROJ1", nullptr), nullptr);
    EXPECT_EQ(pb_error, PB_ERR_NO_VERSION);

    version_row("PROJ1", "001", "T1");
    version_row("PROJ1", "002", "T2");
    version_row("PROJ10", "007", "T9");  // a longer key must not pass for it
    tree_link("T1", "001");
    tree_link("T2", "002");
    char row[PB_VERSION_LENGTH] = {};
    EXPECT_EQ(pbvers_latest(v, "PROJ1", row), -1);
    EXPECT_STREQ(v, "002");
    EXPECT_EQ(std::string(row + PBV_TOP_LINK, 2), "T2");

    pblink_object* at_latest = pblink_load_project("PROJ1", nullptr);
    ASSERT_NE(at_latest, nullptr);
    EXPECT_EQ(where(at_latest), "T2");
    pblink_object* at_first = pblink_load_project("PROJ1", "001");
    ASSERT_NE(at_first, nullptr);
    EXPECT_EQ(where(at_first), "T1");
    EXPECT_EQ(pblink_load_project("PROJ1", "003"), nullptr);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    xfree(at_latest);
    xfree(at_first);
    xfree(nullptr);
}

// A level of three links: L1 with two components before it and one after
// it, L2 plain, L3 with one component after it that ended at version 002
// and one that is still current.
class ProjectBomWalk : public ProjectBomTree {
protected:
    void SetUp() override {
        ProjectBomTree::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        tree_link("L1", "001", "", "L2", "");
        tree_link("L2", "001", "", "L3", "L1");
        tree_link("L3", "001", "", "", "L2");
        detail("L1", "001", "", '1', {1, 2, 1, 1});
        detail("L2", "001");
        detail("L3", "001", "", '1', {0, 0, 1, 2});
        component("L1", 'B', 1, "001", 2, 0);
        component("L1", 'B', 2, "001", 0, 1);
        component("L1", 'A', 1, "001", 0, 0);
        component("L3", 'A', 1, "001", 2, 0, "001");
        component("L3", 'A', 2, "001", 0, 1);
    }
};

TEST_P(ProjectBomWalk, ComponentsBeforeTheLinkThenItThenThoseAfter) {
    pblink_object* o = pblink_load("L2", "003");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(pblink_first(o), -1);
    EXPECT_EQ(walk(o, pblink_next), (names{"B1", "B2", "L1", "A1", "L2", "L3", "A2"}));
    EXPECT_EQ(pb_error, PB_ERR_MISSING);  // the level ends
    // Put back by the caller, the object walks the same way again.
    ASSERT_EQ(pblink_position(o, "L2", 'N'), -1);
    EXPECT_EQ(walk(o, pblink_next), (names{"L2", "L3", "A2"}));
    ASSERT_EQ(pblink_position(o, "L1", 'N'), -1);
    EXPECT_EQ(walk(o, pblink_next), (names{"B1", "B2", "L1", "A1", "L2", "L3", "A2"}));
    // Placed on a link by hand, as the maintenance of the tree does.
    pblink_object* l1 = pblink_load_full("L1", 0, 0, "003");
    ASSERT_NE(l1, nullptr);
    std::memcpy(o->link_row, l1->link_row, PB_LINK_LENGTH);
    std::memcpy(o->detail_row, l1->detail_row, PB_DETAIL_LENGTH);
    o->status[0] = 'D';
    xfree(l1);
    EXPECT_EQ(walk(o, pblink_next), (names{"L1", "A1", "L2", "L3", "A2"}));
    ASSERT_EQ(pblink_last(o), -1);
    EXPECT_EQ(walk(o, pblink_prev), (names{"A2", "L3", "L2", "A1", "L1", "B2", "B1"}));
    EXPECT_EQ(pb_error, PB_ERR_MISSING);

    // Read at version 001 the first 'A' component of L3 is still valid.
    pblink_object* early = pblink_load("L3", "001");
    ASSERT_NE(early, nullptr);
    ASSERT_EQ(pblink_last(early), -1);
    EXPECT_EQ(walk(early, pblink_prev), (names{"A2", "A1", "L3", "L2", "A1", "L1", "B2", "B1"}));
    xfree(o);
    xfree(early);
}

TEST_P(ProjectBomWalk, TheSkipFlagGoesFromLinkToLink) {
    pblink_object* o = pblink_load("L1", "001");
    ASSERT_NE(o, nullptr);
    pblink_skip_attach_on();
    EXPECT_EQ(pblink_skip_attach_get(), -1);
    ASSERT_EQ(pblink_first(o), -1);
    EXPECT_EQ(walk(o, pblink_next), (names{"L1", "L2", "L3"}));
    ASSERT_EQ(pblink_last(o), -1);
    EXPECT_EQ(walk(o, pblink_prev), (names{"L3", "L2", "L1"}));
    pblink_skip_attach_set(0);
    EXPECT_EQ(pblink_skip_attach_get(), 0);
    xfree(o);
}

TEST_P(ProjectBomWalk, PositionAndComponentWalksPassRowsNotValidForTheVersion) {
    erase("pb/pblink.m", "L2       001");
    tree_link("L2", "001", "002", "L3", "L1");  // ended at version 002
    pblink_object* o = pblink_load("L1", "003");
    ASSERT_NE(o, nullptr);
    pblink_skip_attach_on();
    EXPECT_EQ(pblink_position(o, "L2", 'N'), -1);
    EXPECT_EQ(where(o), "L3");
    EXPECT_EQ(pblink_position(o, "L2", 'P'), -1);
    EXPECT_EQ(where(o), "L1");
    pblink_skip_attach_off();
    EXPECT_EQ(pblink_position(o, "L2", 'P'), -1);
    EXPECT_EQ(where(o), "A1");  // backwards a link is entered at its last 'A' component
    EXPECT_EQ(pblink_position(o, "", 'N'), 0);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    EXPECT_EQ(pblink_position(o, "L7", 'N'), 0);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);

    EXPECT_EQ(pbattcom_walk(o, "L3", 'A', 1, 'N'), -1);  // component 1 ended: on to 2
    EXPECT_EQ(where(o), "A2");
    EXPECT_EQ(pbattcom_walk(o, "L3", 'A', 0, 'N'), 0);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    EXPECT_EQ(pbattcom_walk(o, "L3", 'A', 7, 'N'), 0);
    EXPECT_EQ(where(o), "A2");  // a failed walk leaves the object where it was
    xfree(o);
}

TEST_P(ProjectBomWalk, LoadsAndWhatTheObjectShows) {
    // L1 and L2 hang under P1, whose parent link P0 is a reference to
    // another project's bill that is read as it stands now.
    tree_link("P0", "001", "", "", "", "", "P1");
    tree_link("P1", "001", "", "", "", "P0", "L1");
    detail("P0", "001", "", '5');
    detail("P1", "001", "", '7');
    erase("pb/pblink.m", "L1       001");
    tree_link("L1", "001", "", "L2", "", "P1");
    pbunatt_row u{};
    text(u.detail_key, "P1       001");
    text(u.body, "kept beside");
    put("pb/pbunatt.m", u);

    struct load_case {
        const char* id;
        int number;
        char kind;
        const char* version;
        const char* at;  // null: no object
    };
    for (const load_case& c : {load_case{"L1", 0, 0, "001", "L1"}, load_case{"L1", 2, 'B', "001", "B2"},
                               load_case{"L1", 3, 'B', "001", nullptr}, load_case{"L9", 0, 0, "001", nullptr},
                               load_case{"L3", 1, 'A', "002", nullptr}, load_case{"L3", 2, 'A', "002", "A2"}}) {
        pblink_object* o = pblink_load_full(c.id, c.number, c.kind, c.version);
        EXPECT_EQ(o ? where(o) : "none", c.at ? c.at : "none") << c.id << " " << c.kind << c.number;
        xfree(o);
    }
    pblink_object* missing = pblink_load("L9", "001");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    pblink_object* later = pblink_load("L1", "000");
    ASSERT_NE(later, nullptr);  // the row exists, at a later version only
    EXPECT_EQ(later->valid, 0);
    EXPECT_EQ(pb_error, PB_ERR_OTHER_VERSION);
    EXPECT_EQ(pblink_next(later), 0);
    EXPECT_EQ(pb_error, PB_ERR_OBJECT);
    xfree(later);

    pblink_object* o = pblink_load_full("L1", 1, 'A', "001");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(pblink_status(o), 'A');
    ASSERT_NE(pblink_attach_row(o), nullptr);
    EXPECT_STREQ(pblink_attach_row(o) + PBC_DESCRIPTION, "A1");
    EXPECT_EQ(pblink_no_sub(o), 1);
    EXPECT_EQ(pblink_sub(o), nullptr);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);

    pblink_object* parent = pblink_parent(o);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(where(parent), "P1");
    EXPECT_EQ(pblink_attach_row(parent), nullptr);
    EXPECT_EQ(pb_error, PB_ERR_NOT_ATTACHED);
    char kept[PB_UNATTACHED_LENGTH] = {};
    EXPECT_EQ(pblink_unattached(parent, kept), -1);
    EXPECT_STREQ(kept + 13, "kept beside");
    EXPECT_EQ(pblink_unattached(o, kept), 0);
    EXPECT_EQ(pb_error, PB_ERR_NOT_ATTACHED);
    pblink_object* sub = pblink_sub(parent);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(where(sub), "L1");
    EXPECT_EQ(pblink_status(sub), 'D');

    // A link for another project's bill reads its parent as the rows
    // stand now; any other link at its own version.
    tree_link("R0", "005");
    detail("R0", "005");
    tree_link("Q1", "001", "", "", "", "R0");
    detail("Q1", "001", "", '5');
    tree_link("Q2", "001", "", "", "", "R0");
    detail("Q2", "001");
    for (const char* child : {"Q1", "Q2"}) {
        pblink_object* q = pblink_load_full(child, 0, 0, "001");
        ASSERT_NE(q, nullptr);
        pb_error = 0;
        pblink_object* up = pblink_parent(q);
        EXPECT_EQ(up ? where(up) : "none", std::string(child) == "Q1" ? "R0" : "none") << child;
        EXPECT_EQ(pb_error, std::string(child) == "Q1" ? 0 : PB_ERR_OTHER_VERSION) << child;
        xfree(up);
        xfree(q);
    }
    EXPECT_EQ(pblink_parent(nullptr), nullptr);
    EXPECT_EQ(pb_error, PB_ERR_OBJECT);

    // From a link with a parent, the parent's level has a first element.
    EXPECT_EQ(pblink_parent_first(o), 0);  // not on the link itself
    o->status[0] = 'D';
    pblink_skip_attach_on();
    EXPECT_EQ(pblink_parent_first(o), -1);
    EXPECT_EQ(pblink_skip_attach_get(), -1);  // the flag is as it was
    EXPECT_EQ(pblink_parent_first(parent), -1);  // P0, the reference, is its own level
    pblink_object* reference = pblink_parent(parent);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(pblink_parent_first(reference), 0);  // the top has no parent
    xfree(reference);
    xfree(sub);
    xfree(parent);
    xfree(o);
}

TEST_P(ProjectBomTree, ChainsThatComeBackOnThemselvesEndTheWalk) {
    // L1 -> L2 -> L1 both ways.
    tree_link("L1", "001", "", "L2", "L2");
    tree_link("L2", "001", "", "L1", "L1");
    detail("L1", "001");
    detail("L2", "001");
    // L5's 'B' side runs 1 -> 2 -> 1.
    tree_link("L5", "001");
    detail("L5", "001", "", '1', {1, 2, 0, 0});
    component("L5", 'B', 1, "001", 2, 2);
    component("L5", 'B', 2, "001", 1, 1);
    pblink_object* o = pblink_load("L1", "001");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(pblink_first(o), 0);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    EXPECT_EQ(pblink_last(o), 0);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    struct cycle_case {
        const char* from;
        char direction;
        names seen;
    };
    const cycle_case cases[] = {
        {"L1", 'N', {"L1", "L2"}},
        {"L2", 'P', {"L2", "L1"}},
        {"L5", 'N', {"B1", "B2"}},
        {"L5", 'P', {"L5", "B2", "B1"}},
    };
    for (const cycle_case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.direction);
        ASSERT_EQ(pblink_position(o, c.from, c.direction), -1);
        EXPECT_EQ(walk(o, c.direction == 'N' ? pblink_next : pblink_prev), c.seen);
        EXPECT_EQ(pb_error, PB_ERR_MISSING);
    }
    xfree(o);
}

BACKEND_TESTS(ProjectBomTree);
BACKEND_TESTS(ProjectBomWalk);

}  // namespace
