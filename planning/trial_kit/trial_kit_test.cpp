// The trial kit's explosion on a temporary company: the figures of its
// rows, the maximum production, phantoms, dated lines, bulk issues and a
// bill that names itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "planning/trial_kit/trial_kit.h"
#include "planning/trial_kit/trial_kit_enquiry.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/units.h"
#include "tables/works_bills.h"

namespace {

using namespace common_test;

// Namespace-scope variables in one file are initialised in the order they are written, so
// VESTRA_HOME is set before temp_company() runs for the variable below. A value already in the
// environment is kept, and the source tree is only the fallback.
const bool home_set = [] {
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    return true;
}();
// One company serves the whole file, so rows put by one test would still be there for the next.
// Tests that use tables therefore start with a kit_company, which empties the ones they share.
const auto* env = temp_company();

// Puts a stock row in warehouse 01. The record is cleared before the fields are filled, so
// whatever is not named here holds the cleared value. In particular no unit code and no
// alternative are set, and tests that need those build their row by hand.
void put_stock(const char* product, double physical, double allocated = 0, const char* bulk = "n") {
    stock_row s{};
    stock_record_clear(s);
    std::memcpy(s.warehouse, "01", 2);
    field_set(s.product, product);
    field_set(s.bulk_issue, bulk);
    s.units = physical;
    s.allocated_qty = allocated;
    put_row("st/stock.m", s);
}

// Puts the header that makes a product an assembly, under the same key that trial_kit_key gives to
// explode() and to the enquiry. With phantom "Y" the explosion lists the assembly's components in
// its place.
void put_assembly(const char* product, const char* phantom = "N", const char* description = "") {
    bmassh_row h{};
    field_set(h.assembly, trial_kit_key("01", product));
    field_set(h.phantom, phantom);
    field_set(h.description, description);
    field_set(h.quantity_decimals, "0");
    put_row("bm/bmassh.m", h);
}

// Puts one component line under an assembly. The fixed-width fields are filled with memcpy, so seq
// must have at least three characters and expiry six, and the key text must have 22: two for the
// warehouse and twenty for the product. Two lines may share a seq if their expiry differs, which
// makes them versions of one line.
void put_bill_line(const char* assembly, const char* seq, const char* component, double qty,
                   const char* expiry = "999999", char type = 'P') {
    bmassd_row l{};
    std::memcpy(l.parent_key, trial_kit_key("01", assembly).data(), 22);
    std::memcpy(l.position, seq, 3);
    l.alternative = ' ';
    std::memcpy(l.expiry_day, expiry, 6);
    std::memcpy(l.sequence, "01", 2);
    std::memcpy(l.comp_warehouse, "01", 2);
    field_set(l.comp_product, component);
    l.comp_type[0] = type;
    l.qty_per_bundle = qty;
    put_row("bm/bmassd.m", l);
}

// Declare this first in a test, before any row is put, because its constructor empties the bill
// and stock tables. The unit tables are not among them, so the test that uses those clears them
// itself.
struct kit_company {
    kit_company() {
        for (const char* t : {"bm/bmassh.m", "bm/bmassd.m", "st/stock.m"}) clear_table(t);
        set_key("ST_INSTAL", "YES");
    }
    // A destructor also runs when a failed ASSERT leaves the test early, so the setting does not
    // carry over into the next test.
    ~kit_company() { set_key("ST_INSTAL", nullptr); }
};

// Gives the requirement of a product on a level, or -1 when it has no row, so that an absent
// component differs from one that needs 0. The first two characters of the component are the
// warehouse and are skipped. The first matching row wins, so a sum over repeated lines shows here
// only if explode() has merged them into one row.
double required_of(const trial_kit& k, int level, const char* product) {
    for (const trial_kit_row& r : k.rows(level))
        if (rtrim(field_text(r.component + 2, 20)) == product) return r.requirement;
    return -1;
}

// A allows 10 / 2 = 5 kits and B allows 4 / 3 = 1.33, so B sets the limit. For the two kits asked
// for, A needs 4 of its 10 and is not short, while B needs 6 of its 4 and is short by 2.
TEST(TrialKit, MaximumProductionAndShortages) {
    kit_company co;
    put_stock("A", 10);
    put_stock("B", 4);
    put_assembly("KIT");
    put_bill_line("KIT", "001", "A", 2);
    put_bill_line("KIT", "002", "B", 3);
    trial_kit k;
    ASSERT_TRUE(k.ok());
    k.options.quantity = 2;
    k.explode(1, trial_kit_key("01", "KIT"), 2, false);
    EXPECT_EQ(k.max_production(1, 0), 1);
    // The second argument is the number of decimals: the same 1.333 gives 1 with none and 1.33
    // with two. The comparison has a tolerance because 1.33 has no exact binary form.
    EXPECT_NEAR(k.max_production(1, 2), 1.33, 1e-9);
    for (const trial_kit_row& r : k.rows(1)) {
        const trial_kit_figures f = k.figures(r, 2);
        if (rtrim(field_text(r.component + 2, 20)) == "B") EXPECT_EQ(f.shortage, 2);
        else EXPECT_EQ(f.shortage, 0);
    }
}

// No table is needed, as the row is filled by hand and its other figures are zero. With 3 required
// and -5 in stock, mode 'R' gives 3, the requirement alone, while mode 'S' also makes up the
// negative stock: 3 + 5 = 8.
TEST(TrialKit, ShortageOfNegativeStockByMode) {
    trial_kit k;
    trial_kit_row r{};
    r.requirement = 3;
    r.physical = -5;
    k.short_mode = 'R';
    EXPECT_EQ(k.figures(r, 1).shortage, 3);
    k.short_mode = 'S';
    EXPECT_EQ(k.figures(r, 1).shortage, 8);
}

// A zero requirement sets no limit, and is never divided by.
TEST(TrialKit, AZeroRequirementIsNoLimit) {
    kit_company co;
    put_stock("A", 10);
    put_stock("B", 0);
    put_assembly("KIT");
    put_bill_line("KIT", "001", "A", 2);
    put_bill_line("KIT", "002", "B", 0);
    trial_kit k;
    k.explode(1, trial_kit_key("01", "KIT"), 1, false);
    // A alone decides: 10 / 2 = 5. B has no stock either, so if its line counted as a limit the
    // answer would drop to 0.
    EXPECT_EQ(k.max_production(1, 0), 5);
}

TEST(TrialKit, PhantomsDatedLinesDuplicatesAndBulkIssues) {
    kit_company co;
    put_stock("A", 10);
    put_stock("C", 10);
    put_stock("BULK", 10, 0, "y");
    put_stock("PH", 0);
    put_assembly("KIT");
    put_assembly("PH", "Y");
    put_bill_line("PH", "001", "C", 4);
    // This line and the next share position 001 and differ in their expiry. Day 100 lies before
    // the run day of 1000 set below, whereas the default 999999 lies after it.
    put_bill_line("KIT", "001", "A", 1, "000100");  // expired before the run day
    put_bill_line("KIT", "001", "A", 2);            // the version in force
    put_bill_line("KIT", "002", "PH", 3);
    put_bill_line("KIT", "003", "A", 5);            // the same component again
    put_bill_line("KIT", "004", "BULK", 1);
    trial_kit k;
    // The options are set before explode(), which picks the lines while it walks the bill.
    k.options.run_day = 1000;
    k.options.no_bulk_issues = true;
    k.explode(1, trial_kit_key("01", "KIT"), 1, false);
    // The line in force and the repeated component add up: 2 + 5 = 7. Counting the expired line as
    // well would give 8.
    EXPECT_EQ(required_of(k, 1, "A"), 7);
    // Three PH for each KIT, with four C in each PH, make 3 x 4 = 12.
    EXPECT_EQ(required_of(k, 1, "C"), 12) << "the phantom's components, multiplied";
    EXPECT_EQ(required_of(k, 1, "PH"), -1);
    EXPECT_EQ(required_of(k, 1, "BULK"), -1);
    // A and C remain: the two lines of A share one row, the phantom gives way to its component,
    // and the bulk item is left out by the option.
    EXPECT_EQ(k.rows(1).size(), 2u);
}

// With BMMULTUNIT a line in another unit than the stock's is converted;
// without a stock unit it stays as it is.
TEST(TrialKit, LinesInAnotherUnitAreConverted) {
    kit_company co;
    // kit_company does not empty the unit tables, so units and conversions from elsewhere are
    // removed here.
    clear_table("st/stunitd.m");
    clear_table("st/stunitc.m");
    stunitd_row each{};
    field_set(each.unit_code, "EA");
    put_row("st/stunitd.m", each);
    stunitd_row dozen{};
    field_set(dozen.unit_code, "DZ");
    put_row("st/stunitd.m", dozen);
    stunitc_row conv{};
    // The unit codes are padded with blanks to the six characters that memcpy copies; a shorter
    // literal would be read past its end.
    std::memcpy(conv.from_unit, "DZ    ", 6);
    std::memcpy(conv.to_unit, "EA    ", 6);
    conv.method = ' ';
    // With method '*' the quantity is multiplied by the factor, so one DZ becomes 12 EA.
    conv.conv_factor = 12;
    conv.conv_method[0] = '*';
    put_row("st/stunitc.m", conv);
    put_stock("A", 100);
    {
        // Built by hand because put_stock sets no unit code, and without one there is no unit to
        // convert the line into.
        stock_row s{};
        stock_record_clear(s);
        std::memcpy(s.warehouse, "01", 2);
        field_set(s.product, "A");
        field_set(s.unit_code, "EA");
        field_set(s.number_of_dp, "0");
        s.units = 100;
        put_row("st/stock.m", s);
    }
    put_assembly("KIT");
    // Built by hand as well, since put_bill_line leaves the unit of the line unset. Here the line
    // asks for 2 DZ.
    bmassd_row l{};
    std::memcpy(l.parent_key, trial_kit_key("01", "KIT").data(), 22);
    std::memcpy(l.position, "001", 3);
    l.alternative = ' ';
    std::memcpy(l.expiry_day, "999999", 6);
    std::memcpy(l.comp_warehouse, "01", 2);
    field_set(l.comp_product, "A");
    field_set(l.unit, "DZ");
    l.comp_type[0] = 'P';
    l.qty_per_bundle = 2;
    put_row("bm/bmassd.m", l);
    const child_result r = in_process([] {
        trial_kit k;
        k.multi_unit = true;
        k.explode(1, trial_kit_key("01", "KIT"), 1, false);
        // 2 x 12 = 24 in the stock's unit; an unconverted line would give 2.
        EXPECT_EQ(required_of(k, 1, "A"), 24);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Phantoms that name each other end the walk.
TEST(TrialKit, ABillThatNamesItselfStops) {
    kit_company co;
    put_stock("A", 1);
    put_stock("B", 1);
    put_assembly("A", "Y");
    put_assembly("B", "Y");
    put_bill_line("A", "001", "B", 1);
    put_bill_line("B", "001", "A", 1);
    trial_kit k;
    k.explode(1, trial_kit_key("01", "A"), 1, false);
    // A leads to B and B back to A, and both are phantoms, so no component is left to list.
    // Reaching this line at all shows that the walk ended.
    EXPECT_TRUE(k.rows(1).empty());
}

// ---------------------------------------------------------------- screens

child_result enquire(const char* quantity, const std::string& script, const char* assembly = "KIT") {
    const std::string key = trial_kit_key("01", assembly);
    return in_process([&] { trial_kit_enquiry("op", "order_entry", key.c_str(), quantity); }, script);
}

TEST(TrialKitEnquiry, TheLevelOfTheLinesQuantity) {
    kit_company co;
    put_stock("A", 10);
    put_stock("B", 4);
    put_assembly("KIT");
    put_bill_line("KIT", "001", "A", 2);
    put_bill_line("KIT", "002", "B", 3);
    const child_result r = enquire("2", "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Most that can be made: 1"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM setup_window"), std::string::npos) << r.transcript;
    // The typed 0 is refused with a popup, which ENTER dismisses; the window is still open, and
    // the 2 typed next is accepted.
    const child_result asked = enquire("0", "=0\nF9\nENTER\n=2\nF9\nF1\n");
    EXPECT_NE(asked.transcript.find("FORM setup_window"), std::string::npos) << asked.transcript;
    EXPECT_NE(asked.transcript.find("POPUP quantity_invalid"), std::string::npos) << asked.transcript;
    EXPECT_NE(asked.transcript.find("Most that can be made: 1"), std::string::npos) << asked.transcript;
    const child_result past = enquire("0", "=2\nTAB\n=01/01/20\nF9\nENTER\nF1\n");
    EXPECT_NE(past.transcript.find("POPUP date_invalid"), std::string::npos) << past.transcript;
    // The application is blank here, so the enquiry stops at the popup and ENTER is all the script
    // needs.
    const child_result bad = in_process([] { trial_kit_enquiry("op", "", "01KIT", "1"); }, "ENTER\n");
    EXPECT_NE(bad.transcript.find("POPUP illegal_param"), std::string::npos) << bad.transcript;
}

// A chain of assemblies each short of the next: F5 from three levels
// down comes back to level 1; on level 21 the path rings the bell.
TEST(TrialKitEnquiry, WalkingDownTheBill) {
    kit_company co;
    // Each of S1 to S23 needs one of the next and nothing is in stock, so a level always has a
    // shortage to go down into. The chain is longer than 21, so level 21 still has a component to
    // show.
    for (int n = 1; n <= 23; ++n) {
        const std::string name = "S" + std::to_string(n);
        const std::string next = "S" + std::to_string(n + 1);
        put_stock(name.c_str(), 0);
        put_assembly(name.c_str());
        put_bill_line(name.c_str(), "001", next.c_str(), 1);
    }
    put_stock("S24", 0);
    const child_result top = enquire("1", "F2\nF2\nF2\nF5\nF1\n", "S1");
    EXPECT_EQ(top.status, 0) << top.transcript;
    // The screen shows level 1 at the start too, so the search begins at the F5 key and finds only
    // what was shown after it.
    const size_t f5 = top.transcript.find("KEY F5");
    ASSERT_NE(f5, std::string::npos) << top.transcript;
    EXPECT_NE(top.transcript.find("level = \"1\"", f5), std::string::npos) << top.transcript;
    std::string script;
    // Twenty presses of F2 lead from level 1 to level 21. Levels below the first are shown between
    // asterisks.
    for (int n = 1; n < 21; ++n) script += "F2\n";
    script += "F7\nF5\nF1\n";
    const child_result deep = enquire("1", script, "S1");
    EXPECT_EQ(deep.status, 0) << deep.transcript;
    EXPECT_NE(deep.transcript.find("level = \"*21*\""), std::string::npos) << deep.transcript;
    const size_t f7 = deep.transcript.find("KEY F7");
    ASSERT_NE(f7, std::string::npos) << deep.transcript;
    EXPECT_NE(deep.transcript.find("BELL", f7), std::string::npos) << deep.transcript;
}

// Shortages only with nothing short leaves the level with "no_shortages";
// an assembly without component lines with "no_components".
TEST(TrialKitEnquiry, NothingShortAndNoComponents) {
    kit_company co;
    put_stock("A", 10);
    put_assembly("KIT");
    put_assembly("EMPTY");
    put_bill_line("KIT", "001", "A", 1);
    // The third field of the setup window, reached by two TABs, asks for shortages only. One A is
    // needed and 10 are there, so with "y" the level has nothing to show and ends after the popup,
    // without an F1.
    const child_result only = enquire("0", "=1\nTAB\nTAB\n=y\nF9\nENTER\n");
    EXPECT_EQ(only.status, 0) << only.transcript;
    EXPECT_NE(only.transcript.find("POPUP no_shortages"), std::string::npos) << only.transcript;
    const child_result all = enquire("0", "=1\nTAB\nTAB\n=n\nF9\nF1\n");
    EXPECT_EQ(all.transcript.find("POPUP no_shortages"), std::string::npos) << all.transcript;
    EXPECT_NE(all.transcript.find("product_code[1] = \"A\""), std::string::npos) << all.transcript;
    // The quantity is given, so the setup window is skipped and ENTER answers the popup.
    const child_result none = enquire("1", "ENTER\n", "EMPTY");
    EXPECT_EQ(none.status, 0) << none.transcript;
    EXPECT_NE(none.transcript.find("POPUP no_components"), std::string::npos) << none.transcript;
}

// F9 shows the picked component's details; F10 prints the level with the
// figures the screen shows.
TEST(TrialKitEnquiry, DetailsAndPrint) {
    kit_company co;
    put_stock("A", 10);
    put_stock("B", 4);
    put_assembly("KIT", "N", "Kit of the longest description it may have");
    put_bill_line("KIT", "001", "A", 2);
    put_bill_line("KIT", "002", "B", 3);
    // Typing 2 picks the second row, B, and F9 opens its details. For two kits B needs 3 x 2 = 6,
    // has 4 and is short by 2. The ENTERs close the details and the print message.
    const child_result r = enquire("2", "=2\nF9\nENTER\nF10\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    const size_t details = t.find("FORM details");
    ASSERT_NE(details, std::string::npos) << t;
    for (const char* shown : {"product_code = \"B\"", "reqd_qty = \"6\"", "free_qty = \"4\"", "short_qty = \"2\""})
        EXPECT_NE(t.find(shown, details), std::string::npos) << shown << "\n" << t;
    EXPECT_NE(t.find("POPUP print_done"), std::string::npos) << t;
    for (const char* shown : {"reqd_qty[1] = \"4\"", "free_qty[1] = \"10\"", "short_qty[1] = \"0\"",
                              "reqd_qty[2] = \"6\"", "short_qty[2] = \"2\""})
        EXPECT_NE(t.find(shown), std::string::npos) << shown << "\n" << t;
    const std::string spool = newest_spool_text();
    EXPECT_NE(spool.find("Most that can be made: 1"), std::string::npos) << spool;
    // Read on the clerk's 80 columns, the assembly's description whole.
    EXPECT_NE(spool.find("Kit of the longest description it may ha"), std::string::npos) << spool;
    {
        std::istringstream lines(spool);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line << "\n" << spool;
    }
    // Each row of the print carries the screen's required, available and short.
    std::vector<std::string> rows;
    std::istringstream in(spool);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        // A component row splits into five words: warehouse, product, required, free and short.
        // Comparing words leaves the spacing out of this check; the columns are checked further
        // down.
        if (w.size() == 5 && w[0] == "01") rows.push_back(w[1] + " " + w[2] + " " + w[3] + " " + w[4]);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"A 4 10 0", "B 6 4 2"})) << spool;
    // The columns are named over the figures, as on the screen.
    const size_t heading = spool.find("Wh ");
    ASSERT_NE(heading, std::string::npos) << spool;
    const std::string names = spool.substr(heading, spool.find('\n', heading) - heading);
    // Finds the new line before the first row under the heading, which is A's; the + 1 below steps
    // over it.
    const size_t row_b = spool.find("\n01", heading);
    ASSERT_NE(row_b, std::string::npos) << spool;
    const std::string first_row = spool.substr(row_b + 1, spool.find('\n', row_b + 1) - row_b - 1);
    for (const char* name : {"Product", "Required", "Free", "Short"})
        EXPECT_NE(names.find(name), std::string::npos) << name << "\n" << spool;
    EXPECT_EQ(first_row.find('A'), names.find("Product")) << spool;
    // A's row reads 4, 10 and 0, so the first '4' in it is the required quantity, and it must
    // start in the same column as its heading.
    EXPECT_EQ(first_row.find('4'), names.find("Required")) << spool;
}

// F4 takes an alternative of the picked component, and the walk goes
// down into the alternative's own bill.
TEST(TrialKitEnquiry, AnAlternativeIsWalkedInto) {
    kit_company co;
    {
        // Built by hand because put_stock sets no alternatives. B has no stock, and C is its first
        // alternative.
        stock_row b{};
        stock_record_clear(b);
        stock_row_key_set(b, "01", "B");
        b.units = 0;
        stock_alt_set(b, 1, trial_kit_key("01", "C"));
        put_row("st/stock.m", b);
    }
    put_stock("C", 0);
    put_stock("D", 1);
    put_assembly("KIT");
    put_assembly("C");
    put_bill_line("KIT", "001", "B", 1);
    put_bill_line("C", "001", "D", 5);
    const child_result r = enquire("2", "=1\nF4\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    const size_t f4 = t.find("KEY F4");
    ASSERT_NE(f4, std::string::npos) << t;
    EXPECT_NE(t.find("level = \"*2*\"", f4), std::string::npos) << t;
    EXPECT_NE(t.find("product_code[1] = \"D\"", f4), std::string::npos) << t;
    // Two kits need two C in place of B, and each C takes five D: 2 x 5 = 10.
    EXPECT_NE(t.find("reqd_qty[1] = \"10\"", f4), std::string::npos) << t;
}

// The program of its own: a blank key walks the assemblies, F2 browses
// them, a key not on file is refused, and the level screen follows the
// setup window.
TEST(TrialKitEnquiry, TheProgramOfItsOwn) {
    kit_company co;
    put_stock("A", 10);
    put_assembly("KIT");
    put_assembly("LAMP");
    put_bill_line("KIT", "001", "A", 2);
    put_bill_line("LAMP", "001", "A", 1);
    // F9 on blank fields moves on to the next assembly, so the fields are blanked again between
    // the steps. NOPE is then refused, and KIT is typed with a quantity of 3, which needs 2 x 3 =
    // 6 of A.
    const child_result walk = in_process([] { trial_kit_enquiry("", "", "", ""); },
                                       "F9\n=\nTAB\n=\nF9\n=\nTAB\n=\nF9\nF9\nTAB\n=NOPE\nF9\nENTER\nTAB\n=KIT\nF9\n=3\nF9\nF1\nF1\n");
    EXPECT_EQ(walk.status, 0) << walk.transcript;
    const std::string& t = walk.transcript;
    const size_t kit = t.find("assembly = \"KIT\"");
    ASSERT_NE(kit, std::string::npos) << t;
    // Each search starts from the hit before it, so the order of the assemblies is checked and not
    // just their presence.
    const size_t lamp = t.find("assembly = \"LAMP\"", kit);
    ASSERT_NE(lamp, std::string::npos) << t;
    EXPECT_NE(t.find("assembly = \"KIT\"", lamp), std::string::npos) << "from the start after the end\n" << t;
    EXPECT_NE(t.find("POPUP ass_not_on_file"), std::string::npos) << t;
    EXPECT_NE(t.find("FORM setup_window"), std::string::npos) << t;
    EXPECT_NE(t.find("reqd_qty[1] = \"6\""), std::string::npos) << t;
    // put_assembly sets no alpha code, so the two headers are put again with one for the browse
    // below.
    for (const auto& [assembly, alpha] : {std::pair{"KIT", "KITS"}, std::pair{"LAMP", "LAMPS"}}) {
        bmassh_row h{};
        field_set(h.assembly, trial_kit_key("01", assembly));
        field_set(h.alpha_code, alpha);
        field_set(h.quantity_decimals, "0");
        put_row("bm/bmassh.m", h);
    }
    // With warehouse "a/" the browse is by the alpha code typed.
    const child_result by_alpha =
        in_process([] { trial_kit_enquiry("", "", "", ""); }, "=a/\nTAB\n=LA\nF2\nF9\nF1\n");
    EXPECT_EQ(by_alpha.status, 0) << by_alpha.transcript;
    EXPECT_NE(by_alpha.transcript.find("LAMPS"), std::string::npos) << by_alpha.transcript;
    // KITS sorts before the typed LA, so a browse that starts there does not show it.
    EXPECT_EQ(by_alpha.transcript.find("KITS"), std::string::npos) << by_alpha.transcript;
    EXPECT_NE(by_alpha.transcript.find("assembly = \"LAMP\""), std::string::npos) << by_alpha.transcript;
    // DOWN moves from KIT to LAMP in the browse and the first F9 chooses it. One LAMP takes one A,
    // hence the 1 expected below.
    const child_result browsed =
        in_process([] { trial_kit_enquiry("", "", "", ""); }, "F2\nDOWN\nF9\nF9\n=1\nF9\nF1\nF1\n");
    EXPECT_EQ(browsed.status, 0) << browsed.transcript;
    const size_t chosen = browsed.transcript.find("KEY F9");
    ASSERT_NE(chosen, std::string::npos) << browsed.transcript;
    EXPECT_NE(browsed.transcript.find("assembly = \"LAMP\"", chosen), std::string::npos) << browsed.transcript;
    EXPECT_NE(browsed.transcript.find("reqd_qty[1] = \"1\""), std::string::npos) << browsed.transcript;
}

// `vestras trial_kit_enquiry` itself, scripted: an assembly typed, the
// setup window, the level with its shortage, and F1 twice to the end.
TEST(TrialKitEnquiry, TheProgramOfVestras) {
    kit_company co;
    put_stock("A", 10);
    put_stock("B", 4);
    put_assembly("KIT");
    put_bill_line("KIT", "001", "A", 2);
    put_bill_line("KIT", "002", "B", 3);
    const std::filesystem::path dir = env->root();
    const std::filesystem::path script = dir / "vestras-script.txt", transcript = dir / "vestras-transcript.txt";
    // The stream is a temporary that is closed at the end of this statement, so the script is
    // complete on disk before the program starts.
    std::ofstream(script) << "=01\nTAB\n=KIT\nF9\n=2\nF9\nF1\nF1\n";
    // A transcript left from an earlier run would otherwise be read as this one's if the program
    // wrote none.
    std::filesystem::remove(transcript);
    std::vector<std::string> environment = program_environment(dir, "t1");
    environment.push_back("VESTRA_SCRIPT=" + script.string());
    environment.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    // The program runs as a process of its own on company t1, so this process shuts its database
    // access down first and opens the company again once the program has ended.
    dbi_shutdown();
    const int status = run_program({VESTRAS_BIN, "trial_kit_enquiry"}, environment, dir / "vestras-err.txt");
    db_company_open("t1");
    const std::string t = read_file(transcript);
    EXPECT_EQ(status, 0) << t << read_file(dir / "vestras-err.txt");
    EXPECT_NE(t.find("HEADER \"Trial kit\" \"6.23\""), std::string::npos) << t;
    EXPECT_NE(t.find("FORM setup_window"), std::string::npos) << t;
    EXPECT_NE(t.find("Most that can be made: 1"), std::string::npos) << t;
    EXPECT_NE(t.find("short_qty[2] = \"2\""), std::string::npos) << t;
    EXPECT_NE(t.find("END"), std::string::npos) << t;
}

}  // namespace
