// Values of project bills of materials on the real tables of a temporary
// company: derived values, the roll-up to the ancestors, the walks, the
// running total, project units, hooks and the default code.
#include "common/projects/project_bom/project_bom_values.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/print/runlog.h"
#include "records/testing/backend_company.h"
#include "records/testing/project_bom_rows.h"
#include "records/testing/second_company.h"
#include "records/testing/read_back.h"
#include "tables/projects.h"

namespace {

using namespace common_test;
using namespace pbom_rows;

TempCompanyEnvironment* const bom_company = temp_company();

// The six summed values of a detail, in their order.
struct six {
    // The tests fill this by position, so the order is part of the fixture: {12, 6, 18, 2, 3, 4}
    // is cost 12, second 6, sales 18, then the fourth to the sixth.
    double cost, second, sales, fourth, fifth, sixth;
};

// Sets the six summed fields only. Unit values and margins stay as the row had them until the code
// under test derives them.
void put_six(pbldet_row& d, const six& v) {
    d.cost_value = v.cost;
    d.second_value = v.second;
    d.sales_value = v.sales;
    d.value4 = v.fourth;
    d.value5 = v.fifth;
    d.value6 = v.sixth;
}

// Must list the fields in the same order as put_six, or a row written and read back would compare
// unequal with swapped values.
six six_of(const pbldet_row& d) {
    return {d.cost_value, d.second_value, d.sales_value, d.value4, d.value5, d.value6};
}

// Exact comparison of doubles holds here because the tests sum small whole numbers, which binary
// floating point adds without error.
bool operator==(const six& a, const six& b) {
    return a.cost == b.cost && a.second == b.second && a.sales == b.sales && a.fourth == b.fourth &&
           a.fifth == b.fifth && a.sixth == b.sixth;
}

// Lets gtest print the six values when a comparison fails; it is found because it stands in the
// same namespace as the type.
std::ostream& operator<<(std::ostream& o, const six& v) {
    return o << "{" << v.cost << " " << v.second << " " << v.sales << " " << v.fourth << " " << v.fifth << " "
             << v.sixth << "}";
}

// A detail with values at version 001.
void valued(const char* id, char kind, const six& v, double quantity = 1, const char* project = "PROJ1") {
    // The row carries its values as given and nothing is derived on the way in, so a margin read
    // back later shows that the roll-up worked it out.
    pbldet_row d = make_detail(id, "001", "", kind, {}, project);
    put_six(d, v);
    d.quantity = quantity;
    put("pb/pbldet.m", d);
}

std::string trimmed(const char* text, size_t width) {
    // Table fields are padded with blanks and may fill their whole width, so the length is bounded
    // by the width. On an all-blank field find_last_not_of gives npos, and adding 1 wraps to 0,
    // which leaves an empty string.
    std::string s(text, strnlen(text, width));
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The installed projects of the company the test works on, seen at once.
void installed(const char* company, std::initializer_list<const char*> codes) {
    // Counts the calls, so that each one stamps the file ten seconds further ahead than the last:
    // the third is 30 seconds in the future. Two quick rewrites thus never share a file time.
    static int changes = 0;
    const std::filesystem::path file = db_company_dir(company) + "projects";
    {
        // The inner block closes the stream before the time is set. A flush after that would put
        // the file's time back to the present.
        std::ofstream out(file);
        for (const char* c : codes) out << c << "\n";
    }
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(10 * ++changes));
    projects_forget();
}

class ProjectBomValues : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // The base may skip or fail, and that does not end this function by itself; without the
        // return the table work below would run with no company ready for it.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"pb/pblink.m", "pb/pbldet.m", "pb/pbattcom.m", "pb/pbvers.m", "pr/prun.m", "pr/prpj.m"})
            empty(t);
        // The decimals are read once and kept, so the setting has to be in place before the kept
        // values are forgotten and read afresh by the test.
        set_key("STVALDEC", "2");
        pblink_forget();
        pbom_values_forget();
    }
    void TearDown() override {
        // Kept values are dropped while the base fixture still stands, so that the next test does
        // not start from this one's hooks, code or total.
        pbom_values_forget();
        pblink_forget();
        BackendCompanyTest::TearDown();
    }
};

// Traces of the first and last rows: with quantity 4, 20 / 4 = 5 and 30 / 4 = 7.5, the margin is
// 30 - 10 = 20 and 20 / 30 gives 66.67 percent. With quantity -2 the unit values turn negative, 3
// / -2 = -1.5, and the margin 4 - 5 = -1 is -25 percent of 4. Cost and fourth value are themselves
// rounded in place, 1.236 to 1.24.
TEST_P(ProjectBomValues, DerivedValuesRoundAndGuardTheirDivisors) {
    struct derive_case {
        double quantity, cost, second, sales, fourth;
        double unit_second, unit_sales, margin, margin_pct;
        double cost_after, fourth_after;
    };
    const derive_case cases[] = {
        {4, 10.004, 20, 30, 1.236, 5, 7.5, 20, 66.67, 10, 1.24},
        {0, 10, 20, 30, 0, 0, 0, 20, 66.67, 10, 0},  // no quantity: no unit values
        {3, 10, 10, 0, 0, 3.33, 0, -10, 0, 10, 0},   // no sales: no margin percent
        {-2, 5, 3, 4, 0, -1.5, -2, -1, -25, 5, 0},
    };
    for (const derive_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "quantity " << c.quantity << " sales " << c.sales);
        pbldet_row d = make_detail("D1", "001");
        d.quantity = c.quantity;
        d.cost_value = c.cost;
        d.second_value = c.second;
        d.sales_value = c.sales;
        d.value4 = c.fourth;
        // Leftovers from an earlier derivation. Where the divisor is zero the result must be
        // written as 0, so a 99 that survives would show a skipped assignment.
        d.unit_second = 99;
        d.unit_sales = 99;
        d.margin_pct = 99;
        pbom_detail_derive(reinterpret_cast<char*>(&d));
        EXPECT_DOUBLE_EQ(d.unit_second, c.unit_second);
        EXPECT_DOUBLE_EQ(d.unit_sales, c.unit_sales);
        EXPECT_DOUBLE_EQ(d.margin, c.margin);
        EXPECT_DOUBLE_EQ(d.margin_pct, c.margin_pct);
        EXPECT_DOUBLE_EQ(d.cost_value, c.cost_after);
        EXPECT_DOUBLE_EQ(d.value4, c.fourth_after);
    }
    EXPECT_EQ(pbom_value_decimals(), 2);
    set_key("STVALDEC", "4");
    EXPECT_EQ(pbom_value_decimals(), 2);  // read once for the run
    EXPECT_DOUBLE_EQ(pbom_round_value(1.23456), 1.23);
    // Room for the blanks and the end mark: nine and three characters are filled, then the
    // terminator.
    char nine[10], three[4];
    pbom_blank9(nine);
    pbom_blank3(three);
    EXPECT_STREQ(nine, "         ");
    EXPECT_STREQ(three, "   ");
}

// The decimals and the default code are the company's: a second company
// rounds by its own STVALDEC and starts without a code, and the first,
// opened again, rounds by its own again.
TEST_P(ProjectBomValues, TheDecimalsAndTheDefaultCodeAreOfTheCompanyOpen) {
    EXPECT_EQ(pbom_value_decimals(), 2);
    // Gives the first company a default code, so that the blank asked for after the switch would
    // come back as ASSET1 if the code were carried over.
    char code[8] = "ASSET1";
    pbom_code_default(code, sizeof code);
    const std::string second = std::string(company()) + "b";
    // The second company is opened on the backend this run is parameterised with, so the switch
    // stays within one kind of store.
    open_second_company(second.c_str(), GetParam() == "pg" ? db_backend::postgres : db_backend::native);
    set_key("STVALDEC", "4");
    ASSERT_EQ(db_company_open(second.c_str()), 0) << dbi_errmsg();
    EXPECT_EQ(pbom_value_decimals(), 4);
    // At four decimals 1.23456 becomes 1.2346; at the first company's two it would be 1.23, so the
    // figure tells which setting was used.
    EXPECT_DOUBLE_EQ(pbom_round_value(1.23456), 1.2346);
    char blank[8] = "";
    pbom_code_default(blank, sizeof blank);
    EXPECT_STREQ(blank, "");
    ASSERT_EQ(db_company_open(company()), 0) << dbi_errmsg();
    EXPECT_EQ(pbom_value_decimals(), 2);
}

// T (top) -> G (kind '7', kept beside its own row) -> P -> C: a change of C
// reaches P and T; G is passed over.
class ProjectBomRollup : public ProjectBomValues {
protected:
    void SetUp() override {
        ProjectBomValues::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // After the version come the end version, next and previous sibling, parent and first
        // child. Both directions have to agree: T names G as its child and G names T as its
        // parent.
        tree_link("T", "001", "", "", "", "", "G");
        tree_link("G", "001", "", "", "", "T", "P");
        tree_link("P", "001", "", "", "", "G", "C");
        tree_link("C", "001", "", "", "", "P");
        valued("T", '1', {100, 50, 160, 4, 5, 6});
        valued("G", '7', {100, 50, 160, 4, 5, 6});
        valued("P", '1', {30, 10, 40, 1, 1, 1});  // its own values, before a child hangs under it
        valued("C", '1', {12, 6, 18, 2, 3, 4}, 3);
    }
    // Copies of what SetUp stores, for comparison after a change. Alter them together with the
    // values given there.
    const six t_before{100, 50, 160, 4, 5, 6};
    const six p_before{30, 10, 40, 1, 1, 1};
    const six child{12, 6, 18, 2, 3, 4};
};

TEST_P(ProjectBomRollup, TheFirstChildGivesItsDirectParentItsValues) {
    pblink_object* c = pblink_load_full("C", 0, 0, "001");
    ASSERT_NE(c, nullptr);
    // The 1 says the child is the first under its parent, so the parent takes over the child's
    // values instead of adding them to its own. The list collected here is what the roll-up works
    // on until it is dropped.
    ASSERT_EQ(pbom_ancestors_collect(c, 1), -1);
    EXPECT_TRUE(pbom_ancestors_active());
    const pbldet_row new_child = stored_detail("C", "001");
    EXPECT_EQ(pbom_rollup_add(reinterpret_cast<const char*>(&new_child)), -1);
    pbom_ancestors_drop();
    EXPECT_FALSE(pbom_ancestors_active());

    const pbldet_row p = stored_detail("P", "001");
    EXPECT_EQ(six_of(p), child);
    EXPECT_DOUBLE_EQ(p.margin, 6);  // derived again: 18 - 12
    EXPECT_DOUBLE_EQ(p.margin_pct, 33.33);
    // T loses P's values of before and gains the child's.
    const six t = six_of(stored_detail("T", "001"));
    // Each value is T's own less P's old one plus the child's: 100 - 30 + 12 = 82, 50 - 10 + 6 =
    // 46, 160 - 40 + 18 = 138, then 4 - 1 + 2 = 5, 5 - 1 + 3 = 7 and 6 - 1 + 4 = 9.
    EXPECT_EQ(t, (six{82, 46, 138, 5, 7, 9}));
    EXPECT_EQ(six_of(stored_detail("G", "001")), t_before);  // kind '7' is passed over
    // The running total moves by the cost of the added child, not by the changes in the ancestors.
    EXPECT_DOUBLE_EQ(pbom_total(), 12);
    // The loaded object belongs to the caller and has to be released here.
    xfree(c);
}

TEST_P(ProjectBomRollup, ASiblingAddsToEveryAncestorAndARemovalTakesOff) {
    // The key is the id padded to nine characters followed by the version. C is taken out and
    // linked again because it now needs C2 as its next sibling.
    erase("pb/pblink.m", "C        001");
    tree_link("C", "001", "", "C2", "", "P");
    tree_link("C2", "001", "", "", "C", "P");
    valued("C2", '1', {1, 2, 3, 4, 5, 6});
    pblink_object* c2 = pblink_load_full("C2", 0, 0, "001");
    ASSERT_NE(c2, nullptr);
    // With 0 the parent already has a child, so its values are added to and not replaced.
    ASSERT_EQ(pbom_ancestors_collect(c2, 0), -1);
    const pbldet_row sibling = stored_detail("C2", "001");
    EXPECT_EQ(pbom_rollup_add(reinterpret_cast<const char*>(&sibling)), -1);
    // P gains the sibling's values one by one: 30 + 1, 10 + 2, 40 + 3, 1 + 4, 1 + 5 and 1 + 6. T
    // gains the same six, since nothing is exchanged on this path.
    EXPECT_EQ(six_of(stored_detail("P", "001")), (six{31, 12, 43, 5, 6, 7}));
    EXPECT_EQ(six_of(stored_detail("T", "001")), (six{101, 52, 163, 8, 10, 12}));
    // Taking it out again puts every ancestor back.
    EXPECT_EQ(pbom_rollup_remove(reinterpret_cast<const char*>(&sibling)), -1);
    pbom_ancestors_drop();
    EXPECT_EQ(six_of(stored_detail("P", "001")), p_before);
    EXPECT_EQ(six_of(stored_detail("T", "001")), t_before);
    // Adding moved the total up by the cost 1 and removing moved it down again, so it ends at
    // nought.
    EXPECT_DOUBLE_EQ(pbom_total(), 0);
    // Without a list only the running total moves.
    EXPECT_EQ(pbom_rollup(reinterpret_cast<const char*>(&sibling), nullptr), -1);
    EXPECT_EQ(six_of(stored_detail("P", "001")), p_before);
    EXPECT_DOUBLE_EQ(pbom_total(), 1);
    xfree(c2);
}

// The hook receives a project key and no argument of its own, so what it hears has to be kept at
// namespace level and cleared before each step.
std::vector<std::string> heard;
void hear(const char* project_key) { heard.push_back(trimmed(project_key, 20)); }

// Two roll-ups run with and without the switch: one changes the costs of P and T, the other leaves
// them as they were. Only the first under DA0556 may call the hook.
TEST_P(ProjectBomRollup, TheValueHookHearsOfCostChangesUnderDA0556) {
    pblink_object* c = pblink_load_full("C", 0, 0, "001");
    ASSERT_NE(c, nullptr);
    const pbldet_row new_child = stored_detail("C", "001");
    pbldet_row same_cost = new_child;
    same_cost.cost_value = 30;  // P's own cost: taking the child's values leaves it
    // Puts P and T back to their first values, since each roll-up writes to them. T is placed in
    // PROJ0 so that the two calls of the hook can be told apart.
    const auto reset = [] {
        erase("pb/pbldet.m", "T        001");
        erase("pb/pbldet.m", "P        001");
        valued("T", '1', {100, 50, 160, 4, 5, 6}, 1, "PROJ0");
        valued("P", '1', {30, 10, 40, 1, 1, 1});
    };
    pbom_set_hooks(hear, nullptr);
    for (const bool with_switch : {false, true}) {
        SCOPED_TRACE(with_switch ? "DA0556" : "without DA0556");
        installed(company(), {with_switch ? "DA0556" : "DA0001"});
        // The answer about the switch is kept once asked, so it is forgotten after the file
        // changes; otherwise the second round would still see the first round's answer.
        using_forget_kept();
        reset();
        heard.clear();
        ASSERT_EQ(pbom_ancestors_collect(c, 0), -1);
        EXPECT_EQ(pbom_rollup_add(reinterpret_cast<const char*>(&new_child)), -1);
        pbom_ancestors_drop();
        // The direct parent is heard first, then the ancestor above it: P of PROJ1, then T of
        // PROJ0.
        EXPECT_EQ(heard, with_switch ? (std::vector<std::string>{"PROJ1", "PROJ0"}) : std::vector<std::string>{});
        reset();
        heard.clear();
        // As a first child its cost of 30 replaces P's 30, and T goes from 100 - 30 + 30 back to
        // 100, so neither cost moves although other values do.
        ASSERT_EQ(pbom_ancestors_collect(c, 1), -1);
        EXPECT_EQ(pbom_rollup_add(reinterpret_cast<const char*>(&same_cost)), -1);
        pbom_ancestors_drop();
        EXPECT_EQ(heard, std::vector<std::string>{});  // no cost changed
    }
    // The hook outlives the test body unless it is unregistered, and later tests would then still
    // fill the list.
    pbom_set_hooks(nullptr, nullptr);
    installed(company(), {});
    xfree(c);
}

struct visit_log {
    std::vector<std::string> ids;
    // Left empty it matches no visited id, and the walk runs to its natural end.
    std::string stop_at;
};

// Notes the id first and then decides, so the id that stops the walk is the last in the list. Any
// answer but 0 ends the walk and comes back as its result; 7 is chosen to differ from the walk's
// own 0 and -1.
int note_visit(char* detail, void* argument) {
    auto* log = static_cast<visit_log*>(argument);
    log->ids.push_back(trimmed(detail, 9));
    return log->ids.back() == log->stop_at ? 7 : 0;
}

// The start itself is not visited. A depth of -1 sets no limit, 2 stops after P and G, and 0
// visits nothing. G appears here although the roll-up passes over it: the walk does not look at
// the kind.
TEST_P(ProjectBomRollup, WalksUpStopAtTheTopTheDepthOrTheFunction) {
    pblink_object* c = pblink_load_full("C", 0, 0, "001");
    ASSERT_NE(c, nullptr);
    struct up_case {
        int depth;
        const char* stop_at;
        int result;
        std::vector<std::string> ids;
    };
    for (const up_case& u : {up_case{-1, "", 0, {"P", "G", "T"}}, up_case{2, "", 0, {"P", "G"}},
                             up_case{0, "", 0, {}}, up_case{-1, "G", 7, {"P", "G"}}}) {
        visit_log log{{}, u.stop_at};
        EXPECT_EQ(pbom_walk_up(c, u.depth, note_visit, &log), u.result) << u.depth << " " << u.stop_at;
        EXPECT_EQ(log.ids, u.ids) << u.depth << " " << u.stop_at;
    }
    xfree(c);
}

TEST_P(ProjectBomRollup, ACycleOfParentsEndsTheWalkAndTheCollection) {
    // T's parent is C: up from C the walk would come back to it.
    erase("pb/pblink.m", "T        001");
    tree_link("T", "001", "", "", "", "C", "G");
    pblink_object* c = pblink_load_full("C", 0, 0, "001");
    ASSERT_NE(c, nullptr);
    visit_log log;
    // P, G and T are each visited once; the step from T back to C, where the walk began, is what
    // fails it.
    EXPECT_EQ(pbom_walk_up(c, -1, note_visit, &log), -1);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    EXPECT_EQ(log.ids, (std::vector<std::string>{"P", "G", "T"}));
    // A collection that fails answers 0 and leaves no list behind, so there is nothing to drop
    // afterwards.
    EXPECT_EQ(pbom_ancestors_collect(c, 1), 0);
    EXPECT_FALSE(pbom_ancestors_active());
    // A parent that exists only at a later version ends the walk as the
    // top would; one that is missing fails it.
    erase("pb/pblink.m", "T        001");
    tree_link("T", "002");
    log = {};
    EXPECT_EQ(pbom_walk_up(c, -1, note_visit, &log), -1);  // only a later row: pb_error 4
    erase("pb/pblink.m", "T        002");
    tree_link("T", "001", "001");
    // Loaded at version 002, while T's row is valid only up to 001. At that version G therefore
    // has no parent, and the walk ends normally after P and G.
    pblink_object* at_two = pblink_load_full("C", 0, 0, "002");
    ASSERT_NE(at_two, nullptr);
    log = {};
    EXPECT_EQ(pbom_walk_up(at_two, -1, note_visit, &log), 0);  // T ended before version 002
    EXPECT_EQ(log.ids, (std::vector<std::string>{"P", "G"}));
    xfree(at_two);
    xfree(c);
}

// Top level T1 (with A and B below; A with A1 below, B a reference to
// another project's bill R1), T2.
class ProjectBomDown : public ProjectBomValues {
protected:
    void SetUp() override {
        ProjectBomValues::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // T1 and T2 are siblings at the top, A and B siblings under T1. R1 hangs under B, the
        // detail of kind '5', which makes B the way into another bill.
        tree_link("T1", "001", "", "T2", "", "", "A");
        tree_link("T2", "001", "", "", "T1", "", "X");
        tree_link("A", "001", "", "B", "", "T1", "A1");
        tree_link("B", "001", "", "", "A", "T1", "R1");
        tree_link("A1", "001", "", "", "", "A");
        tree_link("R1", "001", "", "", "", "B");
        tree_link("X", "001", "", "", "", "T2");
        valued("T1", '1', {10, 0, 0, 0, 0, 0});
        valued("T2", '1', {5, 0, 0, 0, 0, 0});
        valued("A", '1', {6, 0, 0, 0, 0, 0});
        valued("B", '5', {4, 0, 0, 0, 0, 0});
        valued("A1", '1', {6, 0, 0, 0, 0, 0});
        valued("R1", '1', {4, 0, 0, 0, 0, 0});
        valued("X", '6', {5, 0, 0, 0, 0, 0});
        component("A", 'B', 1, "001", 0, 0);  // never visited: walks pass over components
    }
};

// The expected order goes deep first: A1, the child of A, comes before A's sibling B. T2 is never
// visited, because a walk covers what lies below its start and not what stands beside it.
TEST_P(ProjectBomDown, WalksDownVisitEachLevelBeforeGoingOn) {
    erase("pb/pbldet.m", "A        001");
    pbldet_row a = make_detail("A", "001", "", '1', {1, 1, 0, 0});
    // The row made anew replaces the one SetUp stored, so A's cost of 6 has to be set again.
    a.cost_value = 6;
    put("pb/pbldet.m", a);
    pblink_object* t1 = pblink_load_full("T1", 0, 0, "001");
    ASSERT_NE(t1, nullptr);
    struct down_case {
        int references;
        int depth;
        const char* stop_at;
        int result;
        std::vector<std::string> ids;
    };
    const down_case cases[] = {
        {0, -1, "", 0, {"A", "A1", "B"}},        // not below the reference B
        {1, -1, "", 0, {"A", "A1", "B", "R1"}},  // into the referenced bill too
        {1, 1, "", 0, {"A", "B"}},               // one level only
        {0, 0, "", 0, {}},
        {0, -1, "A1", 7, {"A", "A1"}},  // the function ends the walk
    };
    for (const down_case& d : cases) {
        visit_log log{{}, d.stop_at};
        EXPECT_EQ(pbom_walk_down(t1, d.references, d.depth, note_visit, &log), d.result)
            << d.references << " " << d.depth << " " << d.stop_at;
        EXPECT_EQ(log.ids, d.ids) << d.references << " " << d.depth << " " << d.stop_at;
    }
    EXPECT_EQ(pblink_skip_attach_get(), 0);  // as it was before the walks

    // The object stands on a component of A rather than on A's own detail, and a walk down cannot
    // begin from there.
    pblink_object* on_component = pblink_load_full("A", 1, 'B', "001");
    ASSERT_NE(on_component, nullptr);
    visit_log log;
    EXPECT_EQ(pbom_walk_down(on_component, 0, -1, note_visit, &log), -1);
    EXPECT_EQ(pb_error, PB_ERR_NOT_ATTACHED);
    xfree(on_component);

    // A1's level below points back up to A's: the walk ends.
    erase("pb/pblink.m", "A1       001");
    // Names A as the first child of A1, so the levels form a ring of A, A1 and A again.
    tree_link("A1", "001", "", "", "", "A", "A");
    log = {};
    EXPECT_EQ(pbom_walk_down(t1, 0, -1, note_visit, &log), -1);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    xfree(t1);
}

TEST_P(ProjectBomDown, TheTopTotalSumsTheTopLevel) {
    version_row("PROJ1", "001", "T2");
    pbvers_row v{};
    std::snprintf(v.top_link, sizeof v.top_link, "%-9.9s", "T2");
    // The sum covers the siblings on both sides of the link given: T1 stands before T2, and 10 + 5
    // = 15. The costs below them are left out, as they are already contained in the top level.
    EXPECT_DOUBLE_EQ(pbom_top_total(reinterpret_cast<const char*>(&v)), 15);  // from T2 its whole level
    EXPECT_DOUBLE_EQ(pbom_total(), 15);
    std::snprintf(v.top_link, sizeof v.top_link, "%-9.9s", "");
    // A blank link means there is no top level, which sums to nought and is not an error.
    EXPECT_DOUBLE_EQ(pbom_top_total(reinterpret_cast<const char*>(&v)), 0);
}

void project(const char* code, const char* parent, const char* contract, const char* customer) {
    prpj_row p{};
    std::snprintf(p.prpjkey_string, sizeof p.prpjkey_string, "%-20.20s", code);
    // The second key is the parent's code followed by the project's own, 20 characters each, so
    // the rows of one parent stand together in that order.
    std::snprintf(p.prpjkey2_string, sizeof p.prpjkey2_string, "%-20.20s%-20.20s", parent, code);
    std::snprintf(p.contract, sizeof p.contract, "%-8.8s", contract);
    std::snprintf(p.customer, sizeof p.customer, "%-8.8s", customer);
    put("pr/prpj.m", p);
}

struct leaf_log {
    std::vector<std::string> seen;  // id:inherit_a:inherit_b
};

// Reads the inherited fields straight from the detail by their offsets, since the walk hands over
// raw row text and not a typed row.
int note_leaf(char* detail, void* argument) {
    static_cast<leaf_log*>(argument)->seen.push_back(trimmed(detail, 9) + ":" + trimmed(detail + PBD_INHERIT_A, 8) +
                                                     ":" + trimmed(detail + PBD_INHERIT_B, 8));
    return 0;
}

// A leaf has nothing below it, so A itself is not passed on but lends its two fields to A1. The
// walk also reaches T2's branch, where X drops out because of its kind.
TEST_P(ProjectBomDown, AProjectWalkPassesTheLeavesWithTheInheritedFields) {
    version_row("PROJ1", "001", "T1");
    erase("pb/pbldet.m", "A        001");
    pbldet_row a = make_detail("A", "001");
    std::snprintf(a.inherit_a, sizeof a.inherit_a, "%-8.8s", "OWN-A");
    std::snprintf(a.inherit_b, sizeof a.inherit_b, "%-8.8s", "OWN-B");
    put("pb/pbldet.m", a);
    project("PROJ1", "PARENT", "CON1", "");
    project("PARENT", "", "CON9", "CUST9");
    leaf_log log;
    EXPECT_EQ(pbom_project_walk("PROJ1", note_leaf, &log), 0);
    // A1 inherits from A; B is a reference and X of kind '6': no leaves.
    EXPECT_EQ(log.seen, (std::vector<std::string>{"A1:OWN-A:OWN-B"}));

    // Without the fields anywhere up the chain of projects: 15.
    erase("pr/prpj.m", "PARENT              ");
    project("PARENT", "", "", "");
    // PROJ1 has a contract of its own but no customer, and its parent now has neither, so the
    // search up the chain ends without both. The next two failures are a parent row that does not
    // exist and a project that has no version.
    EXPECT_EQ(pbom_project_walk("PROJ1", note_leaf, &log), -1);
    EXPECT_EQ(pb_error, PB_ERR_NO_PARENT_PROJECT);
    erase("pr/prpj.m", "PARENT              ");
    EXPECT_EQ(pbom_project_walk("PROJ1", note_leaf, &log), -1);
    EXPECT_EQ(pb_error, PB_ERR_MISSING);
    EXPECT_EQ(pbom_project_walk("NOBOM", note_leaf, &log), -1);
    EXPECT_EQ(pb_error, PB_ERR_NO_VERSION);
}

// The same project and unit share one row, so 5 + 5 is kept as 10, while another unit gets its own
// row.
TEST_P(ProjectBomValues, ProjectUnitsGatherTheirValues) {
    EXPECT_EQ(project_unit_add("PROJ1", "HOURS", 5), -1);
    EXPECT_EQ(project_unit_add("PROJ1", "HOURS", 5), -1);
    EXPECT_EQ(project_unit_add("PROJ1", "DAYS", 2.5), -1);
    EXPECT_EQ(project_unit_add("PROJ1'X", "HOURS", 1), -1);  // a quote is a plain character of the key
    std::vector<std::string> units;
    const int h = dbi_open("pr/prun.m", 0, 0, 0);
    prun_row r{};
    char key[64] = {};
    // Reads the whole table in key order until the read answers below zero. DAYS comes before
    // HOURS, and PROJ1 before PROJ1'X, because the padding blank sorts before the quote.
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        units.push_back(trimmed(r.project_key, 20) + "/" + trimmed(r.unit_code, 10) + "=" + std::to_string(r.value));
    dbi_close(h, 0);
    EXPECT_EQ(units, (std::vector<std::string>{"PROJ1/DAYS=2.500000", "PROJ1/HOURS=10.000000",
                                               "PROJ1'X/HOURS=1.000000"}));
}

TEST_P(ProjectBomValues, AProjectUnitHeldByAnotherUserIsGivenUpInARun) {
    ASSERT_EQ(project_unit_add("PROJ1", "HOURS", 5), -1);
    const int before = _testing;
    // With this off the held row makes the call give up instead of asking at the screen. The old
    // value is put back before any further check, so later tests run as before.
    _testing = 0;  // a run without a clerk
    with_row_locked("pr/prun.m", "PROJ1               HOURS     ", [&] {
        EXPECT_EQ(project_unit_add("PROJ1", "HOURS", 5), 0);
    }, company());
    _testing = before;
    // The refusal must leave a line in the run log naming the project and unit, since nobody at a
    // screen saw it.
    EXPECT_NE(slurp(runlog_path()).find("PROJ1               HOURS"), std::string::npos);
    EXPECT_EQ(project_unit_add("PROJ1", "HOURS", 1), -1);
    const int h = dbi_open("pr/prun.m", 0, 0, 0);
    prun_row r{};
    char key[64] = "PROJ1               HOURS     ";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0);
    dbi_close(h, 0);
    // 5 + 1 = 6; had the refused 5 been added later after all, the row would hold 11.
    EXPECT_DOUBLE_EQ(r.value, 6);  // the given-up addition left no trace
}

// With a clerk at the terminal the pop-up paces the tries: each key is
// one more try, and nothing is added while the row is held.
TEST(ProjectBomUnits, AClerkPacesTheWaitForAHeldUnit) {
    // This test has no fixture that empties the table, so rows of earlier tests are cleared here.
    clear_table("pr/prun.m");
    ASSERT_EQ(project_unit_add("PROJ1", "HOURS", 5), -1);
    const char* key = "PROJ1               HOURS     ";
    with_row_locked("pr/prun.m", key, [&] {
        const child_result r = in_child([] { project_unit_add("PROJ1", "HOURS", 5); }, "ENTER\nENTER\n");
        // Three pop-ups for two keys: the first try shows one, and each ENTER leads to another try
        // that shows it again. The third finds no key left in the script, which ends the child
        // with a status other than 0.
        EXPECT_EQ(read_back::count_of(r.transcript, std::string("POPUP record_locked (\"") + key + "\")"), 3)
            << r.transcript;
        EXPECT_NE(r.status, 0) << "the script ran out while the clerk was asked again";
    });
    const std::vector<prun_row> units = read_back::rows_of<prun_row>("pr/prun.m");
    ASSERT_EQ(units.size(), 1u);
    EXPECT_DOUBLE_EQ(units[0].value, 5);
}

int answer_three(void*) { return 3; }

// One registered hook is enough for the set to count as present, and the places left null still
// answer 0. Forgetting the kept values removes the hooks as well.
TEST(ProjectBomHooks, UnregisteredHooksAreSkippedAndAnswerNought) {
    pbom_values_forget();
    EXPECT_EQ(pbom_ext_hooks_set(), 0);
    int argument = 0;
    for (int (*hook)(void*) : {pbom_ext_hook1, pbom_ext_hook2, pbom_ext_hook3, pbom_ext_hook4})
        EXPECT_EQ(hook(&argument), 0);
    pbom_value_changed("PROJ1");  // nothing registered: nothing happens
    pbom_reassigned("PROJ1", "PROJ2", "", "proj_reassign_add");
    pbom_set_ext_hooks(nullptr, answer_three, nullptr, nullptr);
    EXPECT_EQ(pbom_ext_hooks_set(), -1);
    EXPECT_EQ(pbom_ext_hook1(&argument), 0);
    EXPECT_EQ(pbom_ext_hook2(&argument), 3);
    pbom_values_forget();
    EXPECT_EQ(pbom_ext_hooks_set(), 0);
}

TEST(ProjectBomCodes, TheDefaultCodeIsTheLastOneGiven) {
    pbom_values_forget();
    char code[8] = "";
    pbom_code_default(code, sizeof code);
    EXPECT_STREQ(code, "");  // blank before any was given
    // A code of blanks counts as none given: it is not remembered as the default, and the buffer
    // comes back empty.
    std::snprintf(code, sizeof code, "   ");
    pbom_code_default(code, sizeof code);
    EXPECT_STREQ(code, "");
    std::snprintf(code, sizeof code, "ASSET1");
    // A code that is not blank is left as it is and remembered; the blank buffer below is then
    // filled with it.
    pbom_code_default(code, sizeof code);
    char blank[8] = "";
    pbom_code_default(blank, sizeof blank);
    EXPECT_STREQ(blank, "ASSET1");
    char narrow[4] = "";
    // The size passed includes the end mark, so four bytes hold three characters of ASSET1.
    pbom_code_default(narrow, sizeof narrow);
    EXPECT_STREQ(narrow, "ASS");  // cut to the room there is
    pbom_values_forget();
}

// Bodies written with TEST_P run only for suites that are instantiated, so each of the three
// fixtures needs its own line; the plain tests above run once without a backend parameter.
BACKEND_TESTS(ProjectBomValues);
BACKEND_TESTS(ProjectBomRollup);
BACKEND_TESTS(ProjectBomDown);

}  // namespace
