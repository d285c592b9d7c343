// Maintaining the bill-of-materials tree: links inserted beside a link,
// hung under it and appended at the end of a level; the positions where
// an insertion is refused; components attached on both sides; another
// project's bill hung under a link; a version repointed; and failures that
// leave nothing of themselves, inside a caller's transaction or not.
#include "common/projects/project_bom/project_bom_links_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/projects/project_bom/project_bom_edit_test_support.h"
#include "platform/db/dbi.h"
#include "records/lists/project_bom_tree.h"

namespace {

using namespace pbom_test;

// Set while the program's statics are initialised, so temp_company() has run before a test body
// asks company() for anything.
TempCompanyEnvironment* const company_env = temp_company();

// Carries the back end as its parameter. The instantiation at the end passes "native" and "pg", so
// an expectation written here has to hold on both.
class ProjectBomLinksEdit : public on_both_back_ends {};

// Owns an object handed out by a load or a create and frees it at the end of the scope, also when
// an ASSERT leaves the test early. It must not be copied: both copies would free the same object.
struct object_ptr {
    pblink_object* o;
    ~object_ptr() { xfree(o); }
};

// A level of three links L1 - L2 - L3 in version 001 with details.
void three_links() {
    // put_link takes the next link before the previous one, then optionally the parent and the
    // sub-link. Both directions have to be given, as "L1", "L2", "" and "L2", "L3", "L1" do.
    put_link("L1", "L2", "");
    put_link("L2", "L3", "L1");
    put_link("L3", "", "L2");
    for (const char* id : {"L1", "L2", "L3"}) put_detail(id, {});
}

// The link the object stands on now, read from its own row. An insertion moves the object, so the
// same call before and after it can give two different ids.
std::string id_of(const pblink_object* o) { return trimmed(o->link_row, PB_LINK_ID); }

TEST_P(ProjectBomLinksEdit, NewLinksTakeTheNextNumberAndPassOverOnesTaken) {
    // The sequence gives 101 first. The second call would get 102, finds it taken by this row and
    // goes on to 103.
    put_link("000000102");  // a number the sequence has not reached yet
    char row[PB_LINK_LENGTH + 1] = {};
    ASSERT_EQ(pbom_link_row_new("001", row), -1);
    // The row begins with its key: nine characters of link number, then three of version, so
    // "000000101" and "001".
    EXPECT_EQ(trimmed(row, 12), "000000101001");
    ASSERT_EQ(pbom_link_row_new("002", row), -1);
    EXPECT_EQ(trimmed(row, 12), "000000103002");
    const auto l = links();
    ASSERT_EQ(l.count("000000103"), 1u);
    const std::string& r = l.at("000000103");
    EXPECT_EQ(r[PBL_STATUS], 'C');
    // Each neighbour field is compared over ten bytes, nine blanks and the terminator, so a field
    // left as zero bytes would fail as well as one holding an id.
    for (const int at : {PBL_NEXT, PBL_PREV, PBL_PARENT, PBL_SUB}) {
        EXPECT_EQ(r.substr(static_cast<size_t>(at), 10), std::string(9, ' ') + '\0') << at;
    }

    // Without the sequence key there is no number to be had, and the call has to end with its own
    // code, not with a write error.
    set_key("PBLASTLINK", nullptr);
    EXPECT_EQ(pbom_link_row_new("001", row), 0);
    EXPECT_EQ(pb_error, PB_ERR_NUMBER);
}

TEST_P(ProjectBomLinksEdit, InsertingBesideALinkChainsItInOnItsSide) {
    three_links();
    // A middle link on both sides, then the two ends of the chain. After L2 the level reads L1 -
    // L2 - new - L3, so the new link's next is L3 and its previous L2; before L2 it reads L1 - new
    // - L2 - L3.
    struct {
        const char* at;
        char side;
        const char* next;  // the new link's neighbours
        const char* prev;
    } cases[] = {
        {"L2", 'A', "L3", "L2"},
        {"L2", 'B', "L2", "L1"},
        {"L3", 'A', "", "L3"},  // after the last: its next stays blank
        {"L1", 'B', "L1", ""},
    };
    // Each round starts from the same three links, which the later count of four rows relies on.
    // The new link's number is not fixed in the table of cases; it is read from the object after
    // the insertion.
    for (const auto& c : cases) {
        for (const char* t : {"pb/pblink.m", "pb/pbldet.m"}) clear_table(t);
        three_links();
        const object_ptr at{pblink_load_full(c.at, 0, ' ', "001")};
        ASSERT_NE(at.o, nullptr);
        // The buffer has to be writable and belong to the caller: the insertion puts the new
        // link's id and version into its key.
        std::vector<char> d = make_detail({});
        ASSERT_EQ(pbom_link_insert(at.o, d.data(), nullptr, "001", c.side), -1) << c.at << c.side << " " << pb_error;
        const std::string made = id_of(at.o);
        EXPECT_EQ(pblink_status(at.o), 'D');
        EXPECT_EQ(trimmed(d.data(), 12), made + "001");  // the caller's detail has its key
        auto l = links();
        ASSERT_EQ(l.count(made), 1u);
        EXPECT_EQ(field(l[made], PBL_NEXT), c.next) << c.at << c.side;
        EXPECT_EQ(field(l[made], PBL_PREV), c.prev) << c.at << c.side;
        // The neighbours point at it; nothing else moved.
        if (*c.next) {
            EXPECT_EQ(field(l[c.next], PBL_PREV), made);
        }
        if (*c.prev) {
            EXPECT_EQ(field(l[c.prev], PBL_NEXT), made);
        }
        EXPECT_EQ(l.size(), 4u);
        EXPECT_EQ(details().count(made), 1u);
    }
}

TEST_P(ProjectBomLinksEdit, NoLinkGoesBetweenALinkAndItsComponents) {
    // L1 has components B1, B2 before and A1, A2 after it; L2 follows.
    put_link("L1", "L2", "");
    put_link("L2", "", "L1");
    put_detail("L1", {});
    put_detail("L2", {});
    pbom_attachment part{"BOLT", "Bolt", {}, 'Y'};
    {
        // The object moves to each new component, so the second call works from B1 and puts B2
        // before it. The numbers therefore count outwards from the link: B2, B1, L1.
        const object_ptr o{pblink_load_full("L1", 0, ' ', "001")};
        ASSERT_NE(o.o, nullptr);
        ASSERT_EQ(pbom_attach_b(o.o, &part, "001"), -1) << pb_error;  // B1 before the link
        EXPECT_EQ(pblink_status(o.o), 'B');
        ASSERT_EQ(pbom_attach_b(o.o, &part, "001"), -1) << pb_error;  // B2 before B1
    }
    {
        // Loaded afresh because the object above ended on B2. From the link itself the first
        // component becomes A1, and A2 follows after it.
        const object_ptr o{pblink_load_full("L1", 0, ' ', "001")};
        ASSERT_EQ(pbom_attach_a(o.o, &part, "001"), -1) << pb_error;  // A1 after the link
        ASSERT_EQ(pbom_attach_a(o.o, &part, "001"), -1) << pb_error;  // A2 after A1
    }
    // The walk of the level: B2, B1, L1, A1, A2, L2.
    {
        const object_ptr o{pblink_load_full("L1", 0, ' ', "001")};
        ASSERT_EQ(pblink_first(o.o), -1);
        std::vector<std::string> seen;
        // pblink_where leaves kind at zero on a link and gives the side on a component, which
        // decides whether the id or side and number are noted. The limit of 20 ends the loop if
        // the walk should go round in circles; six elements are expected.
        do {
            char id[PB_LINK_ID + 1];
            int n = 0;
            char kind = 0;
            pblink_where(o.o, id, &n, &kind);
            seen.push_back(kind ? std::string(1, kind) + std::to_string(n) : trimmed(id, PB_LINK_ID));
        } while (pblink_next(o.o) && seen.size() < 20);
        EXPECT_EQ(seen, (std::vector<std::string>{"B2", "B1", "L1", "A1", "A2", "L2"}));
    }

    // Of the eight positions only the outer ends are free, after A2 and before B2. Anywhere else
    // the new link would separate L1 from one of its components.
    struct {
        const char* at;  // "L1", or a component "A1" of L1
        char side;
        int result;
    } cases[] = {
        {"L1", 'A', 0},  // the next element is A1
        {"A1", 'A', 0},  // the next element is A2
        {"A2", 'A', -1},
        {"B1", 'A', 0},  // on a 'B' component
        {"L1", 'B', 0},  // the previous element is B1
        {"B1", 'B', 0},  // the previous element is B2
        {"B2", 'B', -1},
        {"A1", 'B', 0},  // on an 'A' component
    };
    for (const auto& c : cases) {
        // Splits the short name for the load: "A2" becomes side 'A' and number 2, "L1" a blank
        // side and number 0. The number is a single digit, so a case cannot name a component above
        // 9.
        const char kind = c.at[0] == 'L' ? ' ' : c.at[0];
        const int number = c.at[0] == 'L' ? 0 : c.at[1] - '0';
        const object_ptr o{pblink_load_full("L1", number, kind, "001")};
        ASSERT_NE(o.o, nullptr) << c.at;
        // pb_error keeps its value from one call to the next. Clearing it makes sure that the code
        // checked below comes from this round.
        pb_error = 0;
        EXPECT_EQ(pbom_link_op_allowed(o.o, c.side), c.result) << c.at << " " << c.side;
        if (c.result == 0) {
            EXPECT_EQ(pb_error, PB_ERR_POSITION) << c.at << " " << c.side;
            // The insertion has to make the same position test before it creates anything, so the
            // number of link rows may not change.
            const size_t before = links().size();
            std::vector<char> d = make_detail({});
            EXPECT_EQ(pbom_link_insert(o.o, d.data(), nullptr, "001", c.side), 0);
            EXPECT_EQ(pb_error, PB_ERR_POSITION);
            EXPECT_EQ(links().size(), before) << "nothing written";
        }
    }
}

TEST_P(ProjectBomLinksEdit, TheTenThousandthComponentOfASideIsRefused) {
    put_link("L1");
    put_detail("L1", {});
    char row[PB_COMPONENT_LENGTH] = {};
    // The key is nine characters of link id, the side, four digits of component number and the
    // version: 9 + 1 + 4 + 3 = 17 characters, 18 with the terminator.
    std::snprintf(row, 18, "%-9.9sA9999001", "L1");
    // A blank stamp and status 'C' make this a current row. Writing it directly saves attaching
    // 9999 components one by one.
    std::snprintf(row + PBC_STAMP, 4, "   ");
    row[PBC_STATUS] = 'C';
    write_row("pb/pbattcom.m", row);
    int number = 0;
    // Each side is numbered by itself. Side 'B' has no component and starts at 1, while on side
    // 'A' the next number would be 9999 + 1 = 10000, which no longer fits four digits.
    EXPECT_EQ(pbom_attach_new("L1", 'B', &number), -1);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(pbom_attach_new("L1", 'A', &number), 0);
    EXPECT_EQ(pb_error, PB_ERR_COMPONENTS);
    const object_ptr o{pblink_load_full("L1", 0, ' ', "001")};
    pbom_attachment part{"NUT", "Nut", {}, 'N'};
    const size_t before = rows("pb/pbattcom.m", PB_COMPONENT_LENGTH).size();
    EXPECT_EQ(pbom_attach_a(o.o, &part, "001"), 0);
    EXPECT_EQ(pb_error, PB_ERR_COMPONENTS);
    EXPECT_EQ(rows("pb/pbattcom.m", PB_COMPONENT_LENGTH).size(), before);
}

TEST_P(ProjectBomLinksEdit, HangingUnderALinkReplacesItsSubLink) {
    three_links();
    // One object serves both calls, which works only because hanging a link under L2 leaves the
    // object on L2.
    const object_ptr at{pblink_load_full("L2", 0, ' ', "001")};
    std::vector<char> first = make_detail({});
    ASSERT_EQ(pbom_link_op_d(at.o, first.data(), nullptr, "001"), -1) << pb_error;
    // As the object does not move, the new link's id is taken from the key that the operation
    // wrote into the caller's detail.
    const std::string one = trimmed(first.data(), PB_LINK_ID);
    std::vector<char> second = make_detail({});
    ASSERT_EQ(pbom_link_op_d(at.o, second.data(), nullptr, "001"), -1) << pb_error;
    const std::string two = trimmed(second.data(), PB_LINK_ID);
    auto l = links();
    // A link has room for one sub-link, so the second call puts its id over the first. The first
    // link keeps its row and still names L2 as its parent, but L2 no longer leads to it.
    EXPECT_EQ(field(l["L2"], PBL_SUB), two);
    EXPECT_EQ(field(l[one], PBL_PARENT), "L2");
    EXPECT_EQ(field(l[two], PBL_PARENT), "L2");
    EXPECT_EQ(id_of(at.o), "L2");  // the object stays on the link

    // Only on a link row.
    const object_ptr nowhere{pblink_load_full("L3", 0, ' ', "001")};
    // Setting the status by hand makes the object look as if it stood on a component, so the
    // refusal can be tried without attaching one.
    nowhere.o->status[0] = 'A';
    EXPECT_EQ(pbom_link_op_d(nowhere.o, first.data(), nullptr, "001"), 0);
    EXPECT_EQ(pb_error, PB_ERR_POSITION);
}

TEST_P(ProjectBomLinksEdit, AppendingGoesAfterTheLastLinkOfTheLevel) {
    three_links();
    // The object starts on the first link to show that the operation finds the end itself. From L1
    // it has to go by way of L2 to L3 before it inserts.
    const object_ptr at{pblink_load_full("L1", 0, ' ', "001")};
    std::vector<char> d = make_detail({});
    ASSERT_EQ(pbom_links_validate(at.o, d.data(), nullptr, "001"), -1) << pb_error;
    const std::string made = id_of(at.o);
    auto l = links();
    EXPECT_EQ(field(l["L3"], PBL_NEXT), made);
    EXPECT_EQ(field(l[made], PBL_PREV), "L3");
    EXPECT_EQ(field(l[made], PBL_NEXT), "");

    // A level whose chain comes back on itself is not followed for ever.
    put_link("C1", "C2", "");
    // C2 names C1 as its next, so the level has no link with a blank next and a search for the
    // last one would never end by itself.
    put_link("C2", "C1", "C1");
    const object_ptr loop{pblink_load("C1", "001")};
    ASSERT_NE(loop.o, nullptr);
    // The append has to give up before it creates its link; otherwise a row without a place in any
    // level would remain.
    const size_t before = links().size();
    EXPECT_EQ(pbom_link_append(loop.o, d.data(), nullptr, "001"), 0);
    EXPECT_EQ(links().size(), before);
}

TEST_P(ProjectBomLinksEdit, AnotherProjectsBillHangsUnderTheNewLink) {
    // PROJ2's latest version has the level S1 - S2.
    put_version("PROJ2", "001", "OLD");
    // Two versions with different top links show which one is taken. Were it the first, the new
    // link's sub-link would read OLD instead of S1.
    put_version("PROJ2", "002", "S1");
    put_link("S1", "S2", "");
    put_link("S2", "", "S1");
    // For kind '5' the third value, the item, names the project whose bill is hung; the second is
    // the project that the detail itself belongs to.
    std::vector<char> d = make_detail({'5', "PROJ1", "PROJ2"});
    const object_ptr made{pbom_link_create(d.data(), nullptr, "001")};
    ASSERT_NE(made.o, nullptr) << pb_error;
    const std::string id = id_of(made.o);
    auto l = links();
    EXPECT_EQ(field(l[id], PBL_SUB), "S1");
    // The parent is written to the whole level and not only to its top link, so S2 can name the
    // link above it without going back to S1.
    EXPECT_EQ(field(l["S1"], PBL_PARENT), id);
    EXPECT_EQ(field(l["S2"], PBL_PARENT), id);

    // A project without a version hangs nothing.
    std::vector<char> none = make_detail({'5', "PROJ1", "PROJ9"});
    // A missing bill is no failure: the link is created all the same and its sub-link stays blank.
    const object_ptr plain{pbom_link_create(none.data(), nullptr, "001")};
    ASSERT_NE(plain.o, nullptr);
    EXPECT_EQ(field(links()[id_of(plain.o)], PBL_SUB), "");
}

TEST_P(ProjectBomLinksEdit, RepointingAVersion) {
    put_version("TOP", "001", "T1");
    put_project("TOP", "");
    put_link("T1");
    put_link("N1");
    const std::vector<std::string> links_before = rows("pb/pblink.m", PB_LINK_LENGTH);
    char version[PB_VERSION_LENGTH] = {};
    // The first 23 bytes are the key, the project padded to 20 characters and the version in 3;
    // the size of 24 leaves room for the terminator.
    std::snprintf(version, 24, "%-20.20s001", "TOP");
    // Without a parent project only the version row changes.
    ASSERT_EQ(pbom_version_repoint(version, "N1"), -1) << pb_error;
    EXPECT_EQ(field(rows("pb/pbvers.m", PB_VERSION_LENGTH)[0], PBV_TOP_LINK), "N1");
    // The whole link table is compared. N1 becomes the top link without any change to its own row,
    // since there is no link above to connect it to.
    EXPECT_EQ(rows("pb/pblink.m", PB_LINK_LENGTH), links_before);

    // Under a parent project, the parent's kind '5' detail for it holds
    // the new top level.
    put_project("SUB", "TOP");
    // SUB hangs in TOP's bill at H1: H1 has U1 as its sub-link, U1 has H1 as its parent, and H1's
    // kind '5' detail refers to SUB. The repointing has to find H1 by that detail.
    put_version("SUB", "001", "U1");
    put_link("U1", "", "", "H1");
    put_link("U2");
    put_link("H1", "", "", "", "U1");
    put_detail("H1", {'5', "TOP", "SUB"});
    std::snprintf(version, 24, "%-20.20s001", "SUB");
    ASSERT_EQ(pbom_version_repoint(version, "U2"), -1) << pb_error;
    auto l = links();
    // Both ends of the connection have to change together, H1's sub-link and U2's parent, or
    // walking down and walking up would disagree.
    EXPECT_EQ(field(l["H1"], PBL_SUB), "U2");
    EXPECT_EQ(field(l["U2"], PBL_PARENT), "H1");

    // No such detail: nothing changes, not even the version row.
    put_project("LOST", "TOP");
    // LOST has a parent project and a version row, but no detail in TOP refers to it. If the
    // version row is written before that search fails, the write has to be undone.
    put_version("LOST", "001", "U1");
    const std::vector<std::string> versions_before = rows("pb/pbvers.m", PB_VERSION_LENGTH);
    std::snprintf(version, 24, "%-20.20s001", "LOST");
    EXPECT_EQ(pbom_version_repoint(version, "U2"), 0);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    EXPECT_EQ(rows("pb/pbvers.m", PB_VERSION_LENGTH), versions_before);

    // A project without a version row fails with the same code, so the code alone does not tell
    // which of the two rows was missing.
    std::snprintf(version, 24, "%-20.20s001", "NOWHERE");
    EXPECT_EQ(pbom_version_repoint(version, "U2"), 0);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
}

TEST_P(ProjectBomLinksEdit, AFailedInsertionLeavesNothingInsideTheCallersTransactionOrNot) {
    for (const bool in_transaction : {false, true}) {
        for (const char* t : {"pb/pblink.m", "pb/pbldet.m"}) clear_table(t);
        three_links();
        const std::vector<std::string> links_before = rows("pb/pblink.m", PB_LINK_LENGTH);
        const std::vector<std::string> details_before = rows("pb/pbldet.m", PB_DETAIL_LENGTH);
        // L3 is held by another user: L2 is relinked before L3 is reached.
        with_row_locked("pb/pblink.m", "L3       001", [&] {
            if (in_transaction) {
                // An ASSERT inside the lambda leaves only the lambda. The comparisons after it
                // still run.
                ASSERT_EQ(dbi_beginx(), 0);
            }
            const object_ptr at{pblink_load_full("L2", 0, ' ', "001")};
            ASSERT_NE(at.o, nullptr);
            std::vector<char> d = make_detail({});
            EXPECT_EQ(pbom_link_op_a(at.o, d.data(), nullptr, "001"), 0);
            EXPECT_EQ(pb_error, PB_ERR_LOCKED);
            // The object too has to be back where it was, on L2, and not on the link that was
            // taken back.
            EXPECT_EQ(id_of(at.o), "L2");
            if (in_transaction) {
                // The caller's transaction goes on and commits its own work.
                put_link("X1");
                EXPECT_EQ(dbi_commitx(), 0);
            }
        }, company());
        std::vector<std::string> expected = links_before;
        if (in_transaction) {
            // X1 is the caller's own work and was committed. The rows now in the table are
            // gathered without it, and they have to equal the ones read before the attempt.
            expected.clear();
            for (const auto& [id, row] : links())
                if (id != "X1") expected.push_back(row);
            EXPECT_EQ(links().count("X1"), 1u);
        }
        EXPECT_EQ(expected, links_before) << (in_transaction ? "in" : "outside") << " a transaction";
        // The detail table is compared as a whole as well, since the new link's detail may not
        // stay behind without its link.
        EXPECT_EQ(rows("pb/pbldet.m", PB_DETAIL_LENGTH), details_before);
    }
}

TEST_P(ProjectBomLinksEdit, AmendmentsOfALaterVersionKeepTheEarlierRows) {
    put_link("L1");
    put_detail("L1", {'1', "PROJ1", "ITEM", 10.0});
    struct {
        const char* version;
        double cost;
        size_t rows;          // detail rows of L1 afterwards
        double at_001;        // the cost read at version 001
    } cases[] = {
        {"001", 12.0, 1, 12.0},  // the same version: rewritten in place
        {"002", 15.0, 2, 12.0},  // a later one: the 001 row ends at 001
        {"002", 15.0, 2, 12.0},  // the same values again: nothing new
    };
    // The rounds build on one another and nothing is cleared between them. After the second, the
    // 001 row holds 12 and is stamped 001, and the 002 row holds 15 with a blank stamp; the third
    // finds the 002 row and has nothing to add.
    for (const auto& c : cases) {
        const object_ptr o{pblink_load_full("L1", 0, ' ', c.version)};
        ASSERT_NE(o.o, nullptr) << c.version;
        // The amendment starts from a copy of the stored detail, so the cost is the only value
        // that differs and that can call for a new version row.
        std::vector<char> d(o.o->detail_row, o.o->detail_row + PB_DETAIL_LENGTH);
        field_put_double(d.data() + PBD_COST, c.cost);
        ASSERT_EQ(pbom_detail_amend(o.o, d.data(), nullptr, c.version), -1) << c.version << " " << pb_error;
        EXPECT_EQ(rows("pb/pbldet.m", PB_DETAIL_LENGTH).size(), c.rows) << c.version;
        char row[PB_DETAIL_LENGTH + 1] = {};
        ASSERT_EQ(pbldet_read("L1", "001", row), -1);
        EXPECT_EQ(field_double(row + PBD_COST), c.at_001) << c.version;
        ASSERT_EQ(pbldet_read("L1", c.version, row), -1);
        EXPECT_EQ(field_double(row + PBD_COST), c.cost) << c.version;
    }
    const std::vector<std::string> all = rows("pb/pbldet.m", PB_DETAIL_LENGTH);
    // The stamp is the last version the row is valid for: amended at 002, it ends at 002 - 1 =
    // 001. The checks by position expect the 001 row ahead of the 002 row.
    EXPECT_EQ(trimmed(all[0].data() + PBD_STAMP, 3), "001");
    EXPECT_EQ(all[0][PBD_STATUS], 'A');
    EXPECT_EQ(trimmed(all[1].data() + PBD_STAMP, 3), "");
    EXPECT_EQ(all[1][PBD_STATUS], 'C');

    // A component amended at a later version keeps its earlier row too.
    pbom_attachment part{"BOLT", "Bolt", {}, 'Y'};
    const object_ptr o{pblink_load_full("L1", 0, ' ', "002")};
    // Attached at 001 although the object was loaded at 002, so that the amendment at 002 is later
    // than the stored row and has to write a second one.
    ASSERT_EQ(pbom_attach_a(o.o, &part, "001"), -1) << pb_error;
    pbom_attachment longer{"BOLT", "Longer bolt", {}, 'Y'};
    ASSERT_EQ(pbom_attach_amend(o.o, &longer, "002"), -1) << pb_error;
    char c[PB_COMPONENT_LENGTH + 1] = {};
    ASSERT_EQ(pbattcom_read("L1", 'A', 1, "001", c), -1);
    EXPECT_EQ(trimmed(c + PBC_DESCRIPTION, 40), "Bolt");
    ASSERT_EQ(pbattcom_read("L1", 'A', 1, "002", c), -1);
    EXPECT_EQ(trimmed(c + PBC_DESCRIPTION, 40), "Longer bolt");
    // This object stands on the link and not on a component, so there is nothing to amend and the
    // call is refused.
    const object_ptr link{pblink_load("L1", "002")};
    EXPECT_EQ(pbom_attach_amend(link.o, &longer, "002"), 0);
    EXPECT_EQ(pb_error, PB_ERR_NOT_ATTACHED);
}

TEST_P(ProjectBomLinksEdit, ADeletedLinkEndsWithItsBranchAndComponents) {
    // L1 - L2 - L3; under L2 the level S1 - S2; L2 has a component after it.
    put_link("L1", "L2", "");
    put_link("L2", "L3", "L1", "", "S1");
    put_link("L3", "", "L2");
    for (const char* id : {"L1", "L2", "L3"}) put_detail(id, {});
    // S1 and S2 name L2 as their parent and L2 names S1 as its sub-link, which makes them the
    // branch that has to end together with L2.
    put_link("S1", "S2", "", "L2");
    put_link("S2", "", "S1", "L2");
    put_detail("S1", {});
    put_detail("S2", {});
    pbom_attachment part{"BOLT", "Bolt", {}, 'Y'};
    {
        const object_ptr o{pblink_load_full("L2", 0, ' ', "001")};
        ASSERT_EQ(pbom_attach_a(o.o, &part, "001"), -1) << pb_error;
    }
    // Loaded and deleted at 002, one version after the rows were written, so they have to remain
    // readable at 001.
    const object_ptr o{pblink_load_full("L2", 0, ' ', "002")};
    ASSERT_NE(o.o, nullptr);
    ASSERT_EQ(pbom_element_delete(o.o, "002"), -1) << pb_error;
    auto l = links();
    // The deleted link gets 'D' and the links of its branch 'd', which tells the one chosen from
    // those that went with it. All three are stamped 001, the last version they belong to, while
    // L1 and L3 stay current.
    struct {
        const char* id;
        char status;
        const char* stamp;
    } expected[] = {{"L1", 'C', ""}, {"L2", 'D', "001"}, {"L3", 'C', ""}, {"S1", 'd', "001"}, {"S2", 'd', "001"}};
    for (const auto& e : expected) {
        EXPECT_EQ(l[e.id][PBL_STATUS], e.status) << e.id;
        EXPECT_EQ(trimmed(l[e.id].data() + PBL_STAMP, 3), e.stamp) << e.id;
        // The details end with the same status as their links, in the branch as well.
        EXPECT_EQ(details()[e.id][PBD_STATUS], e.status) << e.id;
    }
    char row[PB_LINK_LENGTH + 1] = {};
    EXPECT_EQ(pblink_read("L2", "001", row), -1);  // still there for version 001
    EXPECT_EQ(pblink_read("L2", "002", row), 0);
    EXPECT_EQ(pb_error, PB_ERR_NOT_VALID);
    char c[PB_COMPONENT_LENGTH + 1] = {};
    // The component of the deleted link is gone at 002 and still found at 001. The status looked
    // at below comes from this second read.
    EXPECT_EQ(pbattcom_read("L2", 'A', 1, "002", c), 0);
    EXPECT_EQ(pbattcom_read("L2", 'A', 1, "001", c), -1);
    EXPECT_EQ(c[PBC_STATUS], 'D');
}

TEST_P(ProjectBomLinksEdit, AComponentPlacedBesideTheOtherSideBelongsToTheNeighbour) {
    three_links();
    pbom_attachment part{"PIN", "Pin", {}, 'N'};
    // An 'A' component always follows its link and a 'B' component comes before its link. One
    // placed on the far side of L2 therefore goes to the neighbour there: 'A' before L2 is L1's,
    // 'B' after L2 is L3's. Without a neighbour the position is refused.
    struct {
        const char* at;
        char side, direction;
        const char* owner;  // the link the component goes to, "" when refused
    } cases[] = {
        {"L2", 'A', 'A', "L2"},  // after the link: its first 'A' component
        {"L2", 'B', 'B', "L2"},  // before the link: its last 'B' component
        {"L2", 'A', 'B', "L1"},  // an 'A' component before L2 follows L1
        {"L2", 'B', 'A', "L3"},  // a 'B' component after L2 comes before L3
        {"L1", 'A', 'B', ""},    // nothing comes before L1
        {"L3", 'B', 'A', ""},    // nor after L3
    };
    for (const auto& c : cases) {
        // The details are written anew along with the cleared components because they hold the
        // number of the first component on each side. One left from the round before would point
        // to a row that is gone.
        clear_table("pb/pbattcom.m");
        clear_table("pb/pbldet.m");
        for (const char* id : {"L1", "L2", "L3"}) put_detail(id, {});
        const object_ptr o{pblink_load_full(c.at, 0, ' ', "001")};
        ASSERT_NE(o.o, nullptr);
        const int done = pbom_attach_insert(o.o, &part, c.side, "001", c.direction);
        const std::vector<std::string> made = rows("pb/pbattcom.m", PB_COMPONENT_LENGTH);
        if (!*c.owner) {
            EXPECT_EQ(done, 0) << c.at << c.side << c.direction;
            EXPECT_EQ(pb_error, PB_ERR_POSITION);
            EXPECT_TRUE(made.empty());
            continue;
        }
        ASSERT_EQ(done, -1) << c.at << c.side << c.direction << " " << pb_error;
        ASSERT_EQ(made.size(), 1u);
        // The component's key starts with the owner's id in nine characters and the side, so ten
        // bytes show whom it belongs to.
        EXPECT_EQ(made[0].substr(0, 10), id9(c.owner) + c.side) << c.at << c.side << c.direction;
        EXPECT_EQ(pblink_status(o.o), c.side);
        const std::string owner = details()[c.owner];
        const int first = c.side == 'A' ? PBD_AFTER_FIRST : PBD_BEFORE_FIRST;
        int32_t n = 0;
        // The number is stored as four binary bytes inside a character row, and memcpy reads it
        // without depending on its alignment. It is 1 because the side had no component before.
        std::memcpy(&n, owner.data() + first, 4);
        EXPECT_EQ(n, 1) << c.at << c.side << c.direction;
    }
}

TEST_P(ProjectBomLinksEdit, ADetailHeldByAnotherUserIsWaitedForThenGivenUp) {
    put_link("L1");
    put_detail("L1", {});
    pbom_attachment part{"PIN", "Pin", {}, 'N'};
    // The lock is held for as long as the lambda runs, so the wait cannot end by getting the row,
    // only by giving up.
    with_row_locked("pb/pbldet.m", "L1       001", [&] {
        const object_ptr o{pblink_load_full("L1", 0, ' ', "001")};
        ASSERT_NE(o.o, nullptr);
        EXPECT_EQ(pbom_attach_a(o.o, &part, "001"), 0);
        EXPECT_EQ(pb_error, PB_ERR_LOCKED);
    }, company());
    // The component may not be there without the detail that refers to it.
    EXPECT_TRUE(rows("pb/pbattcom.m", PB_COMPONENT_LENGTH).empty());
}

TEST_P(ProjectBomLinksEdit, AKindSevenDetailIsWrittenWithItsUnattachedRow) {
    std::vector<char> d = make_detail({'7'});
    char unattached[PB_UNATTACHED_LENGTH] = {};
    // The first 12 bytes are the key and byte 12 its terminator, so the content starts at 13. The
    // key is left empty here because the creation fills it in.
    std::snprintf(unattached + 13, 20, "%s", "kept beside it");
    const object_ptr made{pbom_link_create(d.data(), unattached, "001")};
    ASSERT_NE(made.o, nullptr) << pb_error;
    const std::vector<std::string> kept = rows("pb/pbunatt.m", PB_UNATTACHED_LENGTH);
    ASSERT_EQ(kept.size(), 1u);
    // The unattached row has to carry the same link id and version as the detail, since that key
    // is what connects the two.
    EXPECT_EQ(kept[0].substr(0, 12), std::string(d.data(), 12));
    EXPECT_EQ(trimmed(kept[0].data() + 13, 20), "kept beside it");
    char row[PB_UNATTACHED_LENGTH + 1] = {};
    EXPECT_EQ(pblink_unattached(made.o, row), -1);
}

TEST_P(ProjectBomLinksEdit, NewLinksRollTheirValuesUpToEveryAncestor) {
    // G1 on top holds L1, whose own values it carries so far.
    put_link("G1", "", "", "", "L1");
    put_link("L1", "", "", "G1");
    // The last six values are cost, second value, sales and values 4 to 6. G1 and L1 start with 7
    // throughout, so a value added where it should replace would show as 17 instead of 10.
    put_detail("G1", {'1', "PROJ1", "", 7, 7, 7, 7, 7, 7});
    put_detail("L1", {'1', "PROJ1", "", 7, 7, 7, 7, 7, 7});
    const int summed[] = {PBD_COST, PBD_SECOND, PBD_SALES, PBD_VALUE4, PBD_VALUE5, PBD_VALUE6};
    const auto values_of = [&](const char* id) {
        std::vector<double> v;
        const std::string row = details()[id];
        for (const int at : summed) v.push_back(value(row, at));
        return v;
    };

    // The first child hung under L1 gives it the child's values; G1 moves
    // with L1.
    const object_ptr l1{pblink_load_full("L1", 0, ' ', "001")};
    std::vector<char> child = make_detail({'1', "PROJ1", "", 10, 4, 15, 1, 2, 3});
    // As L1 has no child yet, its own 7s give way to the child's values. G1 held 7 on account of
    // L1 and has to arrive at the same figures.
    ASSERT_EQ(pbom_link_op_d(l1.o, child.data(), nullptr, "001"), -1) << pb_error;
    const std::vector<double> first{10, 4, 15, 1, 2, 3};
    EXPECT_EQ(values_of("L1"), first);
    EXPECT_EQ(values_of("G1"), first);
    // The margin is sales less cost, here 15 - 10 = 5.
    EXPECT_EQ(value(details()["L1"], PBD_MARGIN), 5);  // derived again

    // A sibling of the child adds to both.
    const std::string child_id = trimmed(child.data(), PB_LINK_ID);
    const object_ptr at{pblink_load_full(child_id.c_str(), 0, ' ', "001")};
    std::vector<char> sibling = make_detail({'1', "PROJ1", "", 5, 1, 5, 1, 1, 1});
    // L1 already has a child, so the sibling's values are added this time: cost 10 + 5 = 15, sales
    // 15 + 5 = 20, and the same again in G1.
    ASSERT_EQ(pbom_link_op_a(at.o, sibling.data(), nullptr, "001"), -1) << pb_error;
    const std::vector<double> both{15, 5, 20, 2, 3, 4};
    EXPECT_EQ(values_of("L1"), both);
    EXPECT_EQ(values_of("G1"), both);

    // Deleting the sibling takes its values out again.
    const object_ptr gone{pblink_load_full(trimmed(sibling.data(), PB_LINK_ID).c_str(), 0, ' ', "002")};
    ASSERT_NE(gone.o, nullptr);
    // The deletion subtracts what the insertion added, 15 - 5 = 10 for the cost, on both levels
    // above.
    ASSERT_EQ(pbom_element_delete(gone.o, "002"), -1) << pb_error;
    EXPECT_EQ(values_of("L1"), first);
    EXPECT_EQ(values_of("G1"), first);
}

// The hooks are plain functions without an argument for the test's own data, so what they hear is
// collected here. The test empties it before each round.
std::vector<std::string> heard;

void hear_value(const char* project) { heard.push_back("value " + trimmed(project, 20)); }
// Notes the message, the project that is hung or taken out, the project of the detail and the key
// in brackets, in the order the expected lines are written in.
void hear_reassign(const char* project, const char* detail_project, const char* key, const char* message) {
    heard.push_back(std::string(message) + " " + trimmed(project, 20) + " " + trimmed(detail_project, 20) + " [" +
                    trimmed(key, 9) + "]");
}

TEST_P(ProjectBomLinksEdit, TheHooksHearOfCostValuesAndOfBillsHungOrTakenOut) {
    heard.clear();
    pbom_set_hooks(hear_value, hear_reassign);
    put_version("PROJ2", "001", "S1");
    put_link("S1");
    // The two hooks depend on different switches. The notifications alone give one line for
    // hanging PROJ2 and one for taking it out; the installed project alone gives a single line,
    // for the cost value at creation.
    struct {
        const char* projects;  // installed
        bool notifications;
        std::vector<std::string> expected;
    } cases[] = {
        {"", false, {}},
        {"", true, {"proj_reassign_add PROJ2 PROJ1 []", "proj_reassign_del PROJ2 PROJ1 []"}},
        {"DA0556", false, {"value PROJ1"}},
    };
    for (const auto& c : cases) {
        heard.clear();
        // An empty text stands for no project at all and must not be passed on as a project with
        // an empty name, hence the separate call with an empty list.
        if (*c.projects) {
            install_projects_of(company(), {c.projects});
        } else {
            install_projects_of(company(), {});
        }
        // The switch outlives a round, so it is set either way each time. The last case turns it
        // off, and so it stays for the tests that follow.
        if (c.notifications) {
            pbom_reassign_msgs_on();
        } else {
            pbom_reassign_msgs_off();
        }
        EXPECT_EQ(pbom_reassign_msgs(), c.notifications ? -1 : 0);
        // The cost of 12.5 is needed for the value hook, which hears only of a detail that has a
        // cost value.
        std::vector<char> d = make_detail({'5', "PROJ1", "PROJ2", 12.5});
        const object_ptr made{pbom_link_create(d.data(), nullptr, "001")};
        ASSERT_NE(made.o, nullptr) << pb_error;
        ASSERT_EQ(pbom_element_delete(made.o, "002"), -1) << pb_error;
        EXPECT_EQ(heard, c.expected) << c.projects << c.notifications;
    }
    // Takes DA0556 out again, so that the next test does not start with it installed.
    install_projects_of(company(), {});
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ProjectBomLinksEdit, ::testing::Values("native", "pg"), back_end_name);

}  // namespace
