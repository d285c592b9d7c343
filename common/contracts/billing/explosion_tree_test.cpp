// The contract trees on a temporary company with contract billing
// installed: what each line holds, paging, the search redisplay and the
// sections tree, built on the real forms.
#include "common/contracts/billing/explosion_tree.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "platform/base/globals.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/access/contract_keys.h"
#include "records/services/services_test_support.h"

namespace {

// Builds the contract trees on a temporary company and compares what they hold with small sets of
// rows whose layout can be worked out by hand. Rows are zero-filled strings with the key at the
// front and fields copied in at fixed offsets; they are stored before the run that opens the
// company. Within a run a context selects the contract, a builder fills an explosion_tree, and
// cells() turns its shown nodes into one comparable text. What only the form displays, such as
// descriptions and coverage marks, is checked in the run's transcript, and scripted keys drive the
// menu.
std::string row_of(int length, const std::string& key) {
    std::string r(static_cast<size_t>(length), '\0');
    std::memcpy(r.data(), key.data(), key.size());
    return r;
}
// Copies the characters without a NUL, so a text shorter than its field ends at the zeros from
// row_of. The row must already be long enough for offset plus text, as nothing here extends it.
void put_text(std::string& r, int offset, const char* text) { std::memcpy(r.data() + offset, text, std::strlen(text)); }
// Stores the eight bytes of the double as they lie in memory; memcpy is used because the offsets,
// such as 55 and 63, need not be aligned for a double.
void put_number(std::string& r, int offset, double value) { std::memcpy(r.data() + offset, &value, sizeof value); }

// The shown cells of the page as "line.level=code" in line order.
std::string cells(const explosion_tree& tree) {
    // Tests the shown mark and not the code, for two reasons: a blank node still counts and gives
    // "0.0= ", while a parent's code carried on to a later line does not count.
    std::string out;
    for (int line = 0; line < RB_TREE_LINES; ++line)
        for (int level = 0; level < RB_TREE_LEVELS; ++level)
            if (tree.shown[line][level])
                out += std::to_string(line) + "." + std::to_string(level) + "=" + tree.codes[line][level] + " ";
    return out;
}

rb_maint_context contract_context(const char* contract) {
    rb_maint_context c;
    // The context is a plain local with no values of its own until this call, so clearing has to
    // come before the fields are set. Tests that need a user or a group add them afterwards.
    RBClearMaintContext(&c);
    std::snprintf(c.contract, sizeof c.contract, "%s", contract);
    c.show_actuals = 1;
    return c;
}

class ContractTreesTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        set_key("c1", "STVALDEC", "2");
    }
    // Only collects the row in links; the test still has to store the list. The owner says whose
    // group is meant: "K1" goes with rows keyed by contract K1, while "" becomes fifteen blanks
    // and goes with rows keyed by a blank contract, as in the paging test.
    void link(const char* contract, const char* group, const char* owner) {
        std::string r = row_of(71, RBKey15_10(contract, group));
        char padded[16];
        std::snprintf(padded, sizeof padded, "%-15s", owner);
        put_text(r, 26, padded);
        links.push_back(r);
    }
    // Contract K1's own group G1 with its description.
    void own_group(const char* description) {
        // Linked before the list is stored, so the group is among the rows written. Links
        // collected earlier by the test go in with it.
        link("K1", "G1", "K1");
        put_rows("c1", "rb/rbcontc.m", links);
        std::string group = row_of(108, RBKey15_10("K1", "G1"));
        put_text(group, 26, description);
        put_rows("c1", "rb/rbcovgp.m", {group});
    }
    std::vector<std::string> links;
};

// A contract without coverage groups: one shown cell on line 0, blank,
// and asking for its charges rings the bell.
TEST_F(ContractTreesTest, AContractWithoutGroupsShowsOneBlankCell) {
    // The contract header is the only row stored, so the builder finds no group to show.
    put_rows("c1", "rb/rbconth.m", {row_of(433, "K1             ")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            // Held in a named object so that the context lasts to the end of the lambda; an
            // unnamed temporary would be gone after this statement.
            const app_context_scope app("rb", "system", 0);
            rb_maint_context c = contract_context("K1");
            explosion_tree tree;
            // The result is 0 although one cell is shown: the blank cell gives the cursor a place
            // to stand but is not counted as a used line.
            note("used", RBExplodeContractCoverage("explode_contract_cgs", &c, &tree, 'I'));
            note("cells", cells(tree));
            note("lines", tree.lines_per_page);
            // F5 is not a key the menu deals with itself, so it returns at once, leaving the key
            // in gotkey and the cursor on the blank cell 0.0.
            RBExplodeMenu(&tree);
            note("key", gotkey);
            note("cursor", std::to_string(tree.cursor_line) + "." + std::to_string(tree.cursor_level));
            // Passes the blank code under the cursor. With no group to ask about, the enquiry
            // answers with the bell.
            RBExplodeActualCharges(&tree, tree.cursor_line, tree.cursor_level,
                                   tree.codes[tree.cursor_line][tree.cursor_level]);
        },
        "F5\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "used"), "0");
    EXPECT_EQ(child_value(run.out, "cells"), "0.0= ");
    EXPECT_EQ(child_value(run.out, "lines"), "16");
    EXPECT_EQ(child_value(run.out, "key"), "5");
    EXPECT_EQ(child_value(run.out, "cursor"), "0.0");
    EXPECT_NE(run.transcript.find("BELL"), std::string::npos) << run.transcript;
}

// Two charges, the first with three price categories of which the first
// has four bands: seven lines, the bands on the first four.
TEST_F(ContractTreesTest, TheExampleGroupFillsSevenLines) {
    own_group("Printers");
    std::string c1 = row_of(310, RBKey15_10_10("K1", "G1", "C1")), c2 = row_of(310, RBKey15_10_10("K1", "G1", "C2"));
    put_text(c1, 36, "Rental");
    put_text(c2, 36, "Service");
    put_rows("c1", "rb/rbcharg.m", {c1, c2});
    put_rows("c1", "rb/rbprcat.m",
             {row_of(125, RBKey15_10x3Seq("K1", "G1", "C1", "P1", 261201)),
              row_of(125, RBKey15_10x3Seq("K1", "G1", "C1", "P2", 261201)),
              row_of(125, RBKey15_10x3Seq("K1", "G1", "C1", "P3", 261201))});
    std::vector<std::string> bands;
    for (int b = 1; b <= 4; ++b) {
        // The band number is part of the key, as text, after the category's own key. The four
        // bands therefore hang under P1 and leave P2 and P3 with one line each.
        std::string r = row_of(79, RBKey15_10x3SeqNum("K1", "G1", "C1", "P1", 261201, std::to_string(b).c_str()));
        put_number(r, 55, b * 100.0);
        // Each band gets its own value, 11 to 14, so finding "14.00" in the transcript proves that
        // the fourth and last band was drawn, at the two decimals set by STVALDEC.
        put_number(r, 63, 10.0 + b);
        bands.push_back(r);
    }
    put_rows("c1", "rb/rbprban.m", bands);
    const child_run run = in_process([] {
        open_company("c1");
        const app_context_scope app("rb", "system", 0);
        rb_maint_context c = contract_context("K1");
        explosion_tree tree;
        note("used", RBExplodeContractCoverage("explode_contract_cgs", &c, &tree, 'I'));
        note("cells", cells(tree));
        note("continued", std::string(tree.codes[3][0]) + "/" + tree.codes[3][1]);
        note("owner", tree.line_owner[6]);
        note("more", tree.more_to_come);
        note("page_number", tree.page);
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "used"), "7");
    EXPECT_EQ(child_value(run.out, "cells"), "0.0=G1 0.1=C1 0.2=P1 4.2=P2 5.2=P3 6.1=C2 ");
    EXPECT_EQ(child_value(run.out, "continued"), "G1/C1");
    EXPECT_EQ(child_value(run.out, "owner"), "K1             ");
    EXPECT_EQ(child_value(run.out, "more"), "0");
    EXPECT_NE(run.transcript.find("Printers"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("14.00"), std::string::npos) << run.transcript;
}

// A group's description longer than its column is cut at the column's
// width, so that it does not run over the charge beside it.
TEST_F(ContractTreesTest, ALongDescriptionKeepsToItsColumn) {
    // Sixteen characters, longer than the column. Twelve of them fit, "Parts and la", so the
    // checks below want those twelve present and the thirteenth absent.
    own_group("Parts and labour");
    put_rows("c1", "rb/rbcharg.m", {row_of(310, RBKey15_10_10("K1", "G1", "01"))});
    const child_run run = in_process([] {
        open_company("c1");
        const app_context_scope app("rb", "system", 0);
        rb_maint_context c = contract_context("K1");
        explosion_tree tree;
        RBExplodeContractCoverage("explode_contract_cgs", &c, &tree, 'I');
        note("cells", cells(tree));
        flushscr();
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "cells"), "0.0=G1 0.1=01 ");
    EXPECT_NE(run.transcript.find("Parts and la"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("Parts and lab"), std::string::npos) << run.transcript;
}

// Forty price categories under one charge take three pages: F7 from page
// 2 shows page 1, F6 after the last page shows page 1, and the search for
// a category on page 3 shows that page with the cursor on it.
TEST_F(ContractTreesTest, PagingAndTheSearchRedisplay) {
    // The blank owner makes G1 a group outside the contract, so its charge and categories are
    // keyed with a blank contract.
    link("K1", "G1", "");
    put_rows("c1", "rb/rbcontc.m", links);
    put_rows("c1", "rb/rbcharg.m", {row_of(310, RBKey15_10_10("", "G1", "C1"))});
    std::vector<std::string> cats;
    for (int n = 1; n <= 40; ++n) {
        char code[8];
        // Two digits keep the key order equal to the number order; without the zero, P10 would
        // sort before P2. At 16 lines a page the pages then start at P01, P17 and P33, and the
        // last one holds eight categories.
        std::snprintf(code, sizeof code, "P%02d", n);
        cats.push_back(row_of(125, RBKey15_10x3Seq("", "G1", "C1", code, 261201)));
    }
    put_rows("c1", "rb/rbprcat.m", cats);
    const child_run run = in_process([] {
        open_company("c1");
        const app_context_scope app("rb", "system", 0);
        rb_maint_context c = contract_context("K1");
        explosion_tree tree;
        auto page = [&](const char* name, int key, char mode) {
            // Mode 'P' takes its direction from the global fnkey, so it is set before each call.
            // The other modes are given 0, so that no key from an earlier step is left behind.
            fnkey = key;
            RBExplodeContractCoverage("explode_contract_cgs", &c, &tree, mode);
            // Page number, first category and more-to-come mark together identify a page:
            // "2:P17:1" is page 2, starting at P17, with more to follow.
            note(name, std::to_string(tree.page) + ":" + tree.codes[0][2] + ":" + std::to_string(tree.more_to_come));
        };
        page("first", 0, 'I');
        page("next", 6, 'P');
        page("back", 7, 'P');
        page("two", 6, 'P');
        page("three", 6, 'P');
        // F6 on page 3, where nothing more is to come, goes round to page 1. The 'R' that follows
        // must stay there, showing that redisplay does not move the page.
        page("past_last", 6, 'P');
        page("again", 0, 'R');
        // The search needs the code at every level down to the wanted node. Group and charge lead
        // to the subtree, and P35 picks the category in it.
        std::snprintf(tree.start_keys[0], sizeof tree.start_keys[0], "G1");
        std::snprintf(tree.start_keys[1], sizeof tree.start_keys[1], "C1");
        std::snprintf(tree.start_keys[2], sizeof tree.start_keys[2], "P35");
        // Starts from page 1, so the builder has to find for itself that P35 lies on page 3.
        page("search", 0, 'S');
        note("cursor", std::to_string(tree.cursor_line) + "." + std::to_string(tree.cursor_level) + " at " +
                           std::to_string(tree.menu_position));
        note("line0", cells(tree).substr(0, 7));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "first"), "1:P01:1");
    EXPECT_EQ(child_value(run.out, "next"), "2:P17:1");
    EXPECT_EQ(child_value(run.out, "back"), "1:P01:1");
    EXPECT_EQ(child_value(run.out, "two"), "2:P17:1");
    EXPECT_EQ(child_value(run.out, "three"), "3:P33:0");
    EXPECT_EQ(child_value(run.out, "past_last"), "1:P01:1");
    EXPECT_EQ(child_value(run.out, "again"), "1:P01:1");
    EXPECT_EQ(child_value(run.out, "search"), "3:P33:0");
    EXPECT_EQ(child_value(run.out, "cursor"), "2.2 at 5");
    // A page that starts inside a subtree shows its parents again on line 0.
    EXPECT_EQ(child_value(run.out, "line0"), "0.0=G1 ");
}

// In enquiry the sections tree lists only the groups with a live section
// of the user; in maintenance every group of the user's currency, marked
// "n" where the user has none.
TEST_F(ContractTreesTest, TheSectionsTreeByMode) {
    auto customer = [](const char* code, const char* currency) {
        std::string r(1302, '\0');
        // Size 9 allows for eight characters of code and the NUL. The currency is copied as
        // exactly three bytes, without one.
        std::snprintf(r.data(), 9, "%s", code);
        std::memcpy(r.data() + 234, currency, 3);
        return r;
    };
    put_rows("c1", "sl/slcust.m", {customer("C1", "EUR")});
    auto group = [](const char* contract, const char* code, const char* currency) {
        std::string r = row_of(108, RBKey15_10(contract, code));
        std::memcpy(r.data() + 83, currency, 3);
        return r;
    };
    // The user's currency is EUR, so G2 in USD is the group that maintenance must leave out; G1
    // and G3 both qualify, one owned by the contract and one not.
    put_rows("c1", "rb/rbcovgp.m", {group("K1", "G1", "EUR"), group("", "G2", "USD"), group("", "G3", "EUR")});
    put_rows("c1", "rb/rbcontc.m",
             {row_of(71, RBKey15_10("K1", "G1")), row_of(71, RBKey15_10("K1", "G2")),
              row_of(71, RBKey15_10("K1", "G3"))});
    // The only live section is for G3, which makes G1 the group without one. Its price category
    // PC7 differs from the equipment's PC9, so the transcript can tell which of the two was shown.
    std::string section = row_of(118, RBKey15_8_10("K1", "C1", "G3"));
    put_text(section, 107, "PC7");
    put_rows("c1", "rb/rbconts.m", {section});
    put_rows("c1", "rb/rbcontu.m", {row_of(33, RBKey15_8("K1", "C1"))});
    std::string equipment = row_of(241, RBKey15_8_10x3("K1", "C1", "G3", "S1", ""));
    put_text(equipment, 62, "PC9");
    put_rows("c1", "rb/rbcoveq.m", {equipment});
    put_rows("c1", "rb/rbinsys.m", {row_of(369, "S1        ")});
    const child_run run = in_process([] {
        open_company("c1");
        const app_context_scope app("rb", "system", 0);
        for (int enquiry = 0; enquiry <= 1; ++enquiry) {
            // Context and tree are made anew for each mode, so the enquiry pass cannot pick up
            // anything from the maintenance pass.
            rb_maint_context c = contract_context("K1");
            c.enquiry = enquiry;
            explosion_tree tree;
            RBExplodeSections("explode_sections", &c, &tree, 'I');
            note(enquiry ? "enquiry" : "maintenance", cells(tree));
        }
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "maintenance"), "0.0=C1 0.1=G1 1.1=G3 1.2=S1 ");
    EXPECT_EQ(child_value(run.out, "enquiry"), "0.0=C1 0.1=G3 0.2=S1 ");
    // The line of the group and its first system shows the equipment's
    // price category.
    EXPECT_NE(run.transcript.find("price_category[1] = \"PC9\""), std::string::npos) << run.transcript;
}

}  // namespace

namespace {

// A covered system takes a line of its own, not offered in the menu
// below it, and one line per component; a component covered through its
// whole system shows " ", one covered itself "y".
TEST_F(ContractTreesTest, TheSystemsTreeOfAUserAndGroup) {
    // The first row, with a blank component, covers the whole of S1; the second covers M2 by
    // itself. M1 has no row of its own and is covered only through the system.
    put_rows("c1", "rb/rbcoveq.m",
             {row_of(241, RBKey15_8_10x3("K1", "C1", "G3", "S1", "")),
              row_of(241, RBKey15_8_10x3("K1", "C1", "G3", "S1", "M2"))});
    std::string m1 = row_of(415, RBKey10_10B("S1", "M1")), m2 = row_of(415, RBKey10_10B("S1", "M2"));
    put_text(m1, 21, "Drum unit");
    put_rows("c1", "rb/rbincom.m", {m1, m2});
    const child_run run = in_process([] {
        open_company("c1");
        const app_context_scope app("rb", "system", 0);
        rb_maint_context c = contract_context("K1");
        // This tree starts below the user and the group, so both must be in the context as well as
        // the contract.
        std::snprintf(c.user, sizeof c.user, "C1");
        std::snprintf(c.coverage_group, sizeof c.coverage_group, "G3");
        explosion_tree tree;
        note("used", RBExplodeSystems("explode_systems", &c, &tree, 'I'));
        note("cells", cells(tree));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "used"), "3");
    EXPECT_EQ(child_value(run.out, "cells"), "0.0=S1 1.1=M1 2.1=M2 ");
    EXPECT_NE(run.transcript.find("covered[2] = \" \""), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("covered[3] = \"y\""), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("Drum unit"), std::string::npos) << run.transcript;
}

}  // namespace

namespace {

// F12 on a charge of a group's charges tree asks for the actual charges of
// that group and charge of the tree's contract; the menu then runs on.
TEST_F(ContractTreesTest, ActualChargesOfAChargeNode) {
    std::string c1 = row_of(310, RBKey15_10_10("K1", "G1", "C1"));
    put_text(c1, 36, "Rental");
    put_rows("c1", "rb/rbcharg.m", {c1, row_of(310, RBKey15_10_10("K1", "G1", "C2"))});
    // The only actual charge is for C2, the second node, so the cursor has to be moved before F12
    // is pressed.
    put_rows("c1", "rb/rbacchg.m", {row_of(369, RBKey15_8_10x5Num("K1", "U1", "G1", "C2", "", "", "", 1))});
    const child_run run = in_process(
        [] {
            open_company("c1");
            const app_context_scope app("rb", "system", 0);
            rb_maint_context c = contract_context("K1");
            // The charges tree is built for one group, which is named by its coverage contract and
            // code together; the contract alone is not enough.
            std::snprintf(c.coverage_contract, sizeof c.coverage_contract, "K1");
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
            explosion_tree tree;
            note("used", RBExplodeCharges("explode_charges", &c, &tree, 'I'));
            // DOWN moves to C2 and F12 opens its actual charges from inside the menu. F1 is taken
            // by that enquiry, and F9 is the key that finally ends the menu, so gotkey holds 9.
            RBExplodeMenu(&tree);
            note("key", gotkey);
            note("cursor", std::to_string(tree.cursor_line) + "." + std::to_string(tree.cursor_level));
        },
        "DOWN\nF12\nF1\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "used"), "2");
    EXPECT_EQ(child_value(run.out, "key"), "9");
    EXPECT_EQ(child_value(run.out, "cursor"), "1.0");
    EXPECT_NE(run.transcript.find("Coverage group G1, Charge C2"), std::string::npos) << run.transcript;
}

}  // namespace

namespace {

// A level beyond those declared ends the program before anything is
// written past the tree's arrays.
TEST_F(ContractTreesTest, ALevelTooManyEndsTheProgram) {
    // Run by in_child, and no status of 0 is asked for, because the program is meant to end in the
    // middle of the body.
    const child_run run = in_child(
        [] {
            open_company("c1");
            const app_context_scope app("rb", "system", 0);
            // The form must be open before a level is declared, as AddSelRec takes the lines per
            // page from the rows of the level's field on it.
            openform("explode_allowed_pcs");
            explosion_tree tree;
            // One level is announced, so 0 is the only valid level number and the call for level 1
            // below is the one too many.
            RBInitExplosionTree("explode_allowed_pcs", &tree, 1, RB_ALLOWED_PRICE_CAT, "", 0, 0);
            AddSelRec(&tree, 0, "price_category", "S10", RB_ALLOWED_PRICE_CAT);
            note("rows", tree.lines_per_page);
            AddSelRec(&tree, 1, "category_description", "S40", RB_ALLOWED_PRICE_CAT);
            note("went_on", 1);
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "rows"), "16");
    // A name that was never noted reads as an empty string, which shows that the second AddSelRec
    // did not return.
    EXPECT_EQ(child_value(run.out, "went_on"), "");
    EXPECT_NE(run.transcript.find("AddSelRec - too many elements"), std::string::npos) << run.transcript;
}

}  // namespace

namespace {

// With DA0669 a live section and covered equipment whose coverage has
// ended show the "coverage_ended" text instead of "y"; without it "y".
TEST_F(ContractTreesTest, EndedCoverageWithTheProject) {
    put_rows("c1", "rb/rbcontc.m", {row_of(71, RBKey15_10("K1", "G3"))});
    std::string section = row_of(118, RBKey15_8_10("K1", "C1", "G3"));
    const std::int32_t ended = 1000;  // long before today
    // The end of the section's coverage. The equipment row below is given no end date of its own,
    // so the two marks can differ.
    std::memcpy(section.data() + 47, &ended, sizeof ended);
    put_rows("c1", "rb/rbconts.m", {section});
    put_rows("c1", "rb/rbcontu.m", {row_of(33, RBKey15_8("K1", "C1"))});
    std::string equipment = row_of(241, RBKey15_8_10x3("K1", "C1", "G3", "S1", ""));
    put_rows("c1", "rb/rbcoveq.m", {equipment});
    // The same tree is built twice by the same code, so the project set between the two runs is
    // the only thing that can change the marks.
    auto marks = [this] {
        return in_process([] {
            open_company("c1");
            const app_context_scope app("rb", "system", 0);
            rb_maint_context c = contract_context("K1");
            c.enquiry = 1;
            explosion_tree tree;
            RBExplodeSections("explode_sections", &c, &tree, 'I');
            note("cells", cells(tree));
        });
    };
    const child_run plain = marks();
    ASSERT_EQ(plain.status, 0) << plain.out << plain.transcript;
    EXPECT_NE(plain.transcript.find("live_section[1] = \"y\""), std::string::npos) << plain.transcript;
    // Set outside the runs; the second run opens the company again and so sees the project.
    set_projects("c1", {"DA0669"});
    const child_run project = marks();
    ASSERT_EQ(project.status, 0) << project.out << project.transcript;
    EXPECT_EQ(child_value(project.out, "cells"), "0.0=C1 0.1=G3 0.2=S1 ");
    EXPECT_NE(project.transcript.find("live_section[1] = \"E\""), std::string::npos) << project.transcript;
    // The equipment keeps its "y" with the project on, although its section has ended: each mark
    // follows the end date of its own row.
    EXPECT_NE(project.transcript.find("covered[1] = \"y\""), std::string::npos) << project.transcript;
}

}  // namespace
