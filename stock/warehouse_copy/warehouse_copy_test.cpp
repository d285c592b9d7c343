// The warehouse copy run as a clerk runs it: the real vestras bundle under
// a script on a company of its own (or the copy of one warehouse in a
// child process where a test needs a failing table): the questions about
// existing records, the reset of the copies, the rows that travel with
// them, the settings, and the refusals of bad selections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/change_faults.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "stock/warehouse_copy/warehouse_copy.h"
#include "stock/warehouse_copy/warehouse_copy_test_support.h"

namespace {

// Numbers of the packed rows are compared by value (+row.field): a
// reference to such a member would be unaligned.

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

using strings = std::vector<std::string>;

// The first screen: the copy type and the from warehouse.
std::string first(const char* type, const char* from) {
    // For "I" and "01" the script is "=I", TAB, "=01", F9: a line that starts with "=" types into
    // the current field, TAB moves to the next one and F9 accepts the screen.
    return std::string("=") + type + "\nTAB\n=" + from + "\nF9\n";
}
// The target of an 'I' copy, and the ranges left blank.
std::string into(const char* to) { return std::string("=") + to + "\nF9\n"; }
// Accepting the range screen with nothing typed leaves every range open, so the whole from
// warehouse is chosen.
const std::string ALL_RANGES = "F9\n";

// The engine's selection of every record of the warehouse.
whcpy_selection every_record_of(const char* warehouse) {
    // The upper ends are filled with the highest character over their full width, with no
    // terminator, so that no code sorts above them. The widths 20 and 10 must follow those of the
    // fields.
    whcpy_selection sel;
    field_set(sel.from_wh, warehouse);
    std::memset(sel.end_prod, HighChar(), 20);
    std::memset(sel.end_alpha, HighChar(), 10);
    for (auto& e : sel.end_group) std::memset(e, HighChar(), 10);
    return sel;
}

// The script must hold a key for each screen, question and popup the run will show, in that order;
// the tests count their F and ENTER keys accordingly.
stkcr_run copy(const stkcr_company& co, const std::string& script) {
    return co.run_entry("vstr_stkwhcpy", {}, script);
}

// Trailing blanks are trimmed, so a blank field compares equal to "". Tests that care about the
// blanks themselves build a string from the raw bytes instead.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// Takes the width from the array itself, so a caller cannot pass one that differs from the
// field's.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

// A source record with stock, orders, costs, figures, dates and
// alternatives.
void busy(stock_row& r, stock_x&) {
    // Every figure is non-zero, so one that is wrongly carried into a copy shows up. The standard,
    // current and expected costs are 10, 11 and 12 so that a mix-up between them shows too.
    r.units = 7;
    r.allocated_qty = 2;
    r.back_order_qty = 1;
    r.forward_order_qty = 1;
    r.on_order_qty = 4;
    r.uninspected = 1;
    r.average_sales = 3;
    r.standard_cost = 10;
    r.standard_labour = 1;
    r.current_cost = 11;
    r.current_material = 2;
    r.expected_cost = 12;
    r.last_revalued = 500;
    stock_series_set(r, stock_series::issues, 1, 5);
    // Period 13 is set beside period 1 because the two are treated differently: the copy resets
    // periods 1 to 12 and carries the thirteenth.
    stock_series_set(r, stock_series::issues, 13, 6);
    stock_series_set(r, stock_series::period_demand, 12, 8);
    stock_series_set(r, stock_series::month_to_date, 3, 2);
    stock_series_set(r, stock_series::year_to_date, 10, 2);
    stock_series_set(r, stock_series::month_sales, 2, 9);
    field_set(r.delivery_date, "01/02/24");
    field_set(r.last_issue_date, "02/01/24");
    field_set(r.stock_take_date, "03/01/24");
    field_set(r.activity_text, "ABCDEF");
    r.batches_received = 3;
    r.lowest_level = 2;
    r.activity_count = 4;
    // The alternative and the superseding product are stock keys, warehouse first; they reach a
    // copy only when STCOPYALTS is YES.
    stock_alt_set(r, 1, "02ALT");
    stock_super_set(r, "02NEW");
    field_set(r.super_date, "01/03/24");
    field_set(r.description, "Red pen");
}

// The description travels with every copy, so a different text in source and target tells
// afterwards whether the target was overwritten.
void described(stock_row& r, const char* text) { field_set(r.description, text); }

// ---------------------------------------------------------------- one warehouse

TEST(WarehouseCopy, OneWarehouseAsksAboutExistingRecordsAndCopiesTheRest) {
    // Three products cover the three outcomes: P1 exists in 02 and is empty, P2 exists and holds
    // stock, P3 is new there. Both projects are set so that the two extension tables take part.
    stkcr_company co;
    co.set_projects({"DA0481", "DA0483"});
    const std::string p1 = wc_key("01", "P1"), t1 = wc_key("02", "P1");
    co.add_stock("01", "P1", busy);
    // The source has 4.5 and the target 9, so the value read after the run tells whose extension
    // survived.
    wc_add_extension(co, p1, 4.5, 2);
    wc_add_page(co, p1, 1, "Source page one");
    wc_add_page(co, p1, 5, "Source page five");
    co.add_stock("02", "P1", [](stock_row& r, stock_x&) { described(r, "Old pen"); });
    wc_add_extension(co, t1, 9, 0);
    // The target has pages 1 to 3 and the source 1 and 5. Ending with exactly 1 and 5 proves that
    // page 1 was replaced, 2 and 3 were deleted and 5 was added.
    for (int page = 1; page <= 3; ++page) wc_add_page(co, t1, page, "Old page");
    // Only the target has an EC row, which checks that a satellite the source lacks is removed
    // from an overwritten record and not left behind.
    wc_add_ec(co, t1, "1111");
    co.add_stock("01", "P2");
    // Five units make this target non-empty, so the F3 given for it leads to the non_zero popup,
    // which the script's last ENTER dismisses.
    co.add_stock("02", "P2", [](stock_row& r, stock_x&) { r.units = 5; });
    co.add_stock("01", "P3", [](stock_row& r, stock_x&) { described(r, "Blue pen"); });
    const std::string p3 = wc_key("01", "P3"), t3 = wc_key("02", "P3");
    wc_add_extension(co, p3, 1.25, 3);
    wc_add_ec(co, p3, "8471");
    wc_add_foreign(co, p3, "FR", "Stylo bleu");

    // P1 and P2 exist in 02: F3 for each; P2 holds stock ("non_zero").
    const stkcr_run r = copy(co, first("I", "01") + into("02") + ALL_RANGES + "F3\nF3\nENTER\n");
    EXPECT_RAN(r);
    // P3 raises no question, because it has no record in 02 yet.
    EXPECT_EQ(count_of(r.transcript, "exists already"), 2) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP non_zero (\"02P2\")"), std::string::npos) << r.transcript;
    // P1 and P3 are counted; P2 was confirmed by the clerk but refused, so it is not.
    EXPECT_NE(r.transcript.find("count = \"2\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("The copy is complete: records copied 2, warehouses 1"), std::string::npos)
        << r.transcript;

    // P1 overwritten: the source's details, nothing of its figures, its
    // own extension kept.
    const auto c1 = co.stock("02", "P1");
    ASSERT_TRUE(c1);
    EXPECT_EQ(text_of(c1->description), "Red pen");
    // The costs are expected to be zero along with the quantities because this test does not
    // switch STCOPYSTDC on.
    for (double v : {c1->units, c1->allocated_qty, c1->back_order_qty, c1->forward_order_qty, c1->on_order_qty,
                     c1->uninspected, c1->average_sales, c1->standard_cost, c1->standard_labour, c1->current_cost,
                     c1->current_material, c1->expected_cost})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(+c1->last_revalued, 0);
    EXPECT_EQ(+c1->batches_received, 0);
    EXPECT_EQ(+c1->lowest_level, 0);
    EXPECT_EQ(+c1->activity_count, 0);
    // The series differ in length, so the loop stops at the series' own size, and at 12 at most
    // because period 13 is expected to keep its value.
    for (auto s : {stock_series::issues, stock_series::period_demand, stock_series::month_to_date,
                   stock_series::year_to_date, stock_series::month_sales})
        for (int k = 1; k <= 12 && k <= stock_series_size(s); ++k) EXPECT_EQ(stock_series_get(*c1, s, k), 0);
    EXPECT_EQ(stock_series_get(*c1, stock_series::issues, 13), 6);  // the thirteenth period travels
    // The raw eight bytes are compared because a reset date must be blanks; a trimmed comparison
    // would not tell them from an empty string.
    EXPECT_EQ(std::string(c1->delivery_date, 8), "        ");
    EXPECT_EQ(std::string(c1->last_issue_date, 8), "        ");
    EXPECT_EQ(std::string(c1->stock_take_date, 8), "        ");
    EXPECT_EQ(std::string(c1->activity_text, 6), "      ");
    // An overwritten record keeps its own extension (9), while the new record P3 below receives
    // the source's 1.25.
    EXPECT_EQ(wc_assess_value(co, t1), 9);
    EXPECT_EQ(wc_pages(co, t1), (strings{"001 Source page one", "005 Source page five"}));
    EXPECT_EQ(wc_ec(co, t1), "");  // the source has no EC row

    // P2 holds stock: untouched.
    EXPECT_EQ(+co.stock("02", "P2")->units, 5);

    // P3 new: the source's extension, but no reservation.
    ASSERT_TRUE(co.stock("02", "P3"));
    EXPECT_EQ(text_of(co.stock("02", "P3")->description), "Blue pen");
    EXPECT_EQ(wc_assess_value(co, t3), 1.25);
    // The source has 3 reserved. A reservation belongs to the stock of its own warehouse, and the
    // copy starts without any.
    EXPECT_EQ(wc_reserved_qty(co, t3), 0);
    EXPECT_EQ(wc_ec(co, t3), "8471");
    EXPECT_EQ(wc_foreign(co, t3), (strings{"FR Stylo bleu"}));

    // The source is as it was.
    EXPECT_EQ(+co.stock("01", "P1")->units, 7);
    EXPECT_EQ(wc_pages(co, p1).size(), 2u);
}

// F4 and F8 both end the questions, but F8 leaves the current record and lets the earlier answer
// stand for later ones. Given first, it leaves P1 to P3 alone; after F3 for P1 it leaves P2, and
// P3 is then overwritten unasked.
TEST(WarehouseCopy, TheAnswerToTheQuestionHoldsForTheRestOfTheRun) {
    const struct {
        const char* name;
        std::string answers;
        strings overwritten;  // of P1 to P3, which exist in 02 and are empty
        int questions;
    } cases[] = {
        {"F4 overwrites every later empty one", "F4\n", {"P1", "P2", "P3"}, 1},
        {"F8 leaves every later one", "F8\n", {}, 1},
        {"F9 leaves one", "F9\nF3\nF9\n", {"P2"}, 3},
        {"F8 after F3 still overwrites", "F3\nF8\n", {"P1", "P3"}, 2},
    };
    for (const auto& c : cases) {
        // A new company for each case, since the run before has changed the descriptions the next
        // one would judge by.
        stkcr_company co;
        for (const char* p : {"P1", "P2", "P3", "P4"}) {
            co.add_stock("01", p, [](stock_row& r, stock_x&) { described(r, "Copied"); });
            // P4 is missing from 02, so it must be copied whatever the answers were, even after
            // F8.
            if (std::string(p) != "P4") co.add_stock("02", p, [](stock_row& r, stock_x&) { described(r, "Old"); });
        }
        const stkcr_run r = copy(co, first("I", "01") + into("02") + ALL_RANGES + c.answers);
        EXPECT_RAN(r);
        // The number of questions separates a standing answer from a repeated one: "F9 F3 F9" asks
        // three times, F4 once.
        EXPECT_EQ(count_of(r.transcript, "exists already"), c.questions) << c.name << "\n" << r.transcript;
        for (const char* p : {"P1", "P2", "P3"}) {
            const bool expected = std::find(c.overwritten.begin(), c.overwritten.end(), p) != c.overwritten.end();
            EXPECT_EQ(text_of(co.stock("02", p)->description), expected ? "Copied" : "Old") << c.name << " " << p;
        }
        EXPECT_TRUE(co.stock("02", "P4")) << c.name;
        // One is added for P4. With "F3 F8" the overwritten records are P1 and P3, so the count
        // shown is 3.
        const std::string count = "count = \"" + std::to_string(c.overwritten.size() + 1) + "\"";
        EXPECT_NE(r.transcript.find(count), std::string::npos) << c.name << "\n" << r.transcript;
    }
}

// F1 ends the run but does not undo it: what was written in the current warehouse before the
// question stays, and the warehouses still to come are not started.
TEST(WarehouseCopy, F1AtTheQuestionCommitsTheWarehouseAndEndsTheRun) {
    stkcr_company co;
    co.add_warehouse("03", "South");
    for (const char* p : {"P1", "P2", "P3"}) co.add_stock("01", p);
    co.add_stock("02", "P2");
    // Into 02 and 03: P1 is written in 02, F1 at P2 stops.
    const stkcr_run r = copy(co, first("R", "01") + "=02\nTAB\n=03\nF9\n" + ALL_RANGES + "F1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(co.stock("02", "P1"));
    EXPECT_FALSE(co.stock("02", "P3"));
    // 02P1 is there, 02P3 is not, and no key begins with 03, so the run stopped inside the first
    // target warehouse. The completion message is shown all the same.
    EXPECT_EQ(wc_stock_keys(co), (strings{"01P1", "01P2", "01P3", "02P1", "02P2"}));
    EXPECT_NE(r.transcript.find("The copy is complete"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- settings

TEST(WarehouseCopy, CostsAndAlternativesTravelOnlyBySetting) {
    // Each setting is switched on alone once, so a field that follows the wrong setting fails in
    // one of the cases.
    const struct {
        const char* stdc;
        const char* alts;
    } cases[] = {{"NO", "NO"}, {"YES", "NO"}, {"NO", "YES"}};
    for (const auto& c : cases) {
        stkcr_company co;
        co.set_key("STCOPYSTDC", c.stdc);
        co.set_key("STCOPYALTS", c.alts);
        co.add_stock("01", "P1", busy);
        co.add_stock("01", "P2", [](stock_row& r, stock_x&) { described(r, "Copied"); });
        // A target with a current cost is never overwritten.
        co.add_stock("02", "P2", [](stock_row& r, stock_x&) {
            described(r, "Old");
            r.current_cost = 3;
        });
        // F3 agrees to overwrite P2 and ENTER dismisses the refusal that follows; P1 is new in 02
        // and asks nothing.
        const stkcr_run r = copy(co, first("I", "01") + into("02") + ALL_RANGES + "F3\nENTER\n");
        EXPECT_RAN(r);
        const bool costs = std::string(c.stdc) == "YES";
        const bool alts = std::string(c.alts) == "YES";
        const auto t = co.stock("02", "P1");
        ASSERT_TRUE(t) << r.transcript;
        // Every cost is checked by its own value, 10, 1, 11, 2 and 12, and the revaluation figure
        // goes with them.
        EXPECT_EQ(+t->standard_cost, costs ? 10 : 0);
        EXPECT_EQ(+t->standard_labour, costs ? 1 : 0);
        EXPECT_EQ(+t->current_cost, costs ? 11 : 0);
        EXPECT_EQ(+t->current_material, costs ? 2 : 0);
        EXPECT_EQ(+t->expected_cost, costs ? 12 : 0);
        EXPECT_EQ(+t->last_revalued, costs ? 500 : 0);
        // The alternative, the superseding product and its date travel together under the one
        // setting.
        EXPECT_EQ(std::string(rtrim(stock_alt_key(*t, 1))), alts ? "02ALT" : "");
        EXPECT_EQ(std::string(rtrim(stock_super_key(*t))), alts ? "02NEW" : "");
        EXPECT_EQ(text_of(t->super_date), alts ? "01/03/24" : "");
        EXPECT_EQ(+t->units, 0);  // quantities whatever the settings
        // The current cost of 3 protects P2 in all three cases, also when costs are copied.
        EXPECT_EQ(text_of(co.stock("02", "P2")->description), "Old") << c.stdc;
        EXPECT_NE(r.transcript.find("POPUP non_zero (\"02P2\")"), std::string::npos) << r.transcript;
    }
}

// P2 is a master and P3 is obsolete. The cases switch the two settings on one after the other, so
// the list of copies grows by one record each time.
TEST(WarehouseCopy, SiteRowsTravelAndMastersAndObsoleteRecordsOnlyBySetting) {
    const struct {
        const char* masters;
        const char* obsolete;
        strings copied;
    } cases[] = {{"NO", "NO", {"02P1"}}, {"YES", "NO", {"02P1", "02P2"}}, {"YES", "YES", {"02P1", "02P2", "02P3"}}};
    for (const auto& c : cases) {
        stkcr_company co;
        // Site rows and their flags are taken into account with this key on, so all three cases
        // set it.
        co.set_key("VX18546", "YES");
        co.set_key("VXCOPYMAST", c.masters);
        co.set_key("VXCOPYOBS", c.obsolete);
        co.add_stock("01", "P1");  // without a site row
        co.add_stock("01", "P2");
        // The flags are given as obsolete, then master: 'N', 'Y' makes P2 a master, and 'Y', 'N'
        // below makes P3 obsolete.
        wc_add_site(co, wc_key("01", "P2"), 'N', 'Y');
        co.add_stock("01", "P3");
        wc_add_site(co, wc_key("01", "P3"), 'Y', 'N');
        const stkcr_run r = copy(co, first("I", "01") + into("02") + ALL_RANGES);
        EXPECT_RAN(r);
        strings in_02;
        for (const std::string& k : wc_stock_keys(co))
            if (k.rfind("02", 0) == 0) in_02.push_back(k);
        EXPECT_EQ(in_02, c.copied) << c.masters << c.obsolete;
        // The source P1 has no site row, yet its copy gets one with both flags at N.
        EXPECT_EQ(wc_site(co, wc_key("02", "P1")), "NN");
        if (c.copied.size() > 1) {
            EXPECT_EQ(wc_site(co, wc_key("02", "P2")), "NN");  // a copy is no master
        }
        if (c.copied.size() > 2) {
            // The obsolete flag is carried over, unlike the master flag, which is reset in the
            // copy.
            EXPECT_EQ(wc_site(co, wc_key("02", "P3")), "YN");
        }
    }
}

// The types cover every combination: 1 is only in the source, 2 is in both with different codes, 3
// is in neither and 4 is only in the target. The target must end as an exact image of the source.
TEST(WarehouseCopy, EanCodesTravelWithTheProjectAndTheSetting) {
    stkcr_company co;
    co.set_projects({"DA0658"});
    co.set_key("STPRODEAN", "YES");
    const std::string source = wc_key("01", "P1"), target = wc_key("02", "P1");
    co.add_stock("01", "P1");
    co.add_stock("02", "P1");
    wc_add_ean(co, source, 1, "96385074");
    wc_add_ean(co, source, 2, "40123455");
    wc_add_ean(co, target, 2, "12345670");  // replaced
    wc_add_ean(co, target, 4, "73513537");  // removed: the source has none
    // The single F3 answers the question about P1, which exists in 02; the codes are replaced as
    // part of that overwrite.
    const stkcr_run r = copy(co, first("I", "01") + into("02") + ALL_RANGES + "F3\n");
    EXPECT_RAN(r);
    EXPECT_EQ(wc_ean(co, target, 1), "96385074");
    EXPECT_EQ(wc_ean(co, target, 2), "40123455");
    EXPECT_EQ(wc_ean(co, target, 4), "");
    EXPECT_EQ(wc_ean(co, target, 3), "");
}

// ---------------------------------------------------------------- selections

TEST(WarehouseCopy, BadSelectionsAreRefusedAndNothingIsWritten) {
    stkcr_company co;
    co.add_stock("01", "P1");
    // After a refusal the clerk is back on the screen refused, so each script needs one F1 for
    // every screen opened so far: one for a bad type, two for a bad target, three for a bad range.
    const std::string back = "F1\nF1\nF1\n";  // ranges, target, first screen
    // Range fields are reached by TAB in the order product, alpha code, group A, group B, from
    // before to. Two TABs lead to the alpha code and six to group B. A from value with a blank to,
    // such as "=P1" alone, is refused like a reversed range.
    const struct {
        std::string script;
        const char* popup;
    } cases[] = {
        {first("X", "01") + "ENTER\nF1\n", "POPUP invalid_type (\"X\")"},
        {first("I", "07") + "ENTER\nF1\n", "POPUP wh_not_found (\"07\")"},
        {first("I", "01") + into("07") + "ENTER\nF1\nF1\n", "POPUP wh_not_found (\"07\")"},
        {first("R", "01") + "=03\nTAB\n=02\nF9\nENTER\nF1\nF1\n", "POPUP bad_wh_range"},
        {first("I", "01") + into("02") + "=P1\nF9\nENTER\n" + back, "POPUP bad_prod_range"},
        {first("I", "01") + into("02") + "=P2\nTAB\n=P1\nF9\nENTER\n" + back, "POPUP bad_prod_range"},
        {first("I", "01") + into("02") + "TAB\nTAB\n=A\nF9\nENTER\n" + back, "POPUP bad_alpha_range"},
        {first("I", "01") + into("02") + "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=G\nF9\nENTER\n" + back,
         "POPUP bad_anal_range"},
    };
    for (const auto& c : cases) {
        const stkcr_run r = copy(co, c.script);
        EXPECT_RAN(r);
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.script << "\n" << r.transcript;
        // The cases share one company, because none of them may leave anything behind; a stray
        // record would also fail the cases after it.
        EXPECT_EQ(wc_stock_keys(co), (strings{"01P1"})) << c.script;
    }
}

// Both ends of a range belong to it: P2 to P2 copies one record, and O'NEIL to P1 copies two and
// leaves P2 out.
TEST(WarehouseCopy, RangesChooseTheRecords) {
    const struct {
        std::string ranges;
        strings copied;
    } cases[] = {
        {"=O'NEIL\nTAB\n=P1\nF9\n", {"02O'NEIL", "02P1"}},
        {"=P2\nTAB\n=P2\nF9\n", {"02P2"}},
        {"TAB\nTAB\n=B\nTAB\n=B\nF9\n", {"02P2"}},                      // alpha code
        {"TAB\nTAB\nTAB\nTAB\n=G1\nTAB\n=G1\nF9\n", {"02O'NEIL"}},       // group A
        {"TAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=H\nTAB\n=H\nF9\n", {"02P1"}},  // group B
    };
    for (const auto& c : cases) {
        stkcr_company co;
        // The apostrophe checks that a quote in a product code gets through the selection. Each
        // record carries a single code the others lack, so a range on that code must pick it alone
        // and pass over the blank ones.
        co.add_stock("01", "O'NEIL", [](stock_row& r, stock_x&) { field_set(r.pgroup_a, "G1"); });
        co.add_stock("01", "P1", [](stock_row& r, stock_x&) { field_set(r.pgroup_b, "H"); });
        co.add_stock("01", "P2", [](stock_row& r, stock_x&) { field_set(r.alpha_code, "B"); });
        const stkcr_run r = copy(co, first("I", "01") + into("02") + c.ranges);
        EXPECT_RAN(r);
        strings in_02;
        for (const std::string& k : wc_stock_keys(co))
            if (k.rfind("02", 0) == 0) in_02.push_back(k);
        EXPECT_EQ(in_02, c.copied) << c.ranges << "\n" << r.transcript;
    }
}

// The from warehouse lies inside the target range, and F4 says yes to overwriting. Copying 01P1
// onto itself would reset its own figures, so the source has to be spared even then.
TEST(WarehouseCopy, ARangeHoldingTheFromWarehouseNeverOverwritesIt) {
    stkcr_company co;
    const std::string p1 = wc_key("01", "P1");
    co.add_stock("01", "P1", busy);
    wc_add_page(co, p1, 1, "Page one");
    wc_add_page(co, p1, 5, "Page five");
    wc_add_ec(co, p1, "8471");
    co.add_stock("01", "P2");
    // 01 and 02: 01's records are offered as existing; F4 answers.
    const stkcr_run r = copy(co, first("R", "01") + "=01\nTAB\n=02\nF9\n" + ALL_RANGES + "F4\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("Stock record 01P1 exists already"), std::string::npos) << r.transcript;
    // The units would be 0 had the record been copied onto itself, since a copy starts without
    // stock.
    EXPECT_EQ(+co.stock("01", "P1")->units, 7);
    EXPECT_EQ(+co.stock("01", "P1")->standard_cost, 10);
    EXPECT_EQ(wc_pages(co, p1), (strings{"001 Page one", "005 Page five"}));
    EXPECT_EQ(wc_ec(co, p1), "8471");
    EXPECT_EQ(wc_stock_keys(co), (strings{"01P1", "01P2", "02P1", "02P2"}));
    // The warehouse after the spared one is still copied in full, pages included.
    EXPECT_EQ(wc_pages(co, wc_key("02", "P1")), (strings{"001 Page one", "005 Page five"}));
}

TEST(WarehouseCopy, MarkedWarehousesAreCopiedIntoInTurn) {
    stkcr_company co;
    co.add_warehouse("03", "South");
    co.add_stock("01", "P1");
    // The browse shows 01, 02, 03: 03 and 02 are marked.
    const stkcr_run r = copy(co, first("B", "01") + "DOWN\nDOWN\nSPACE\nUP\nSPACE\nF9\n" + ALL_RANGES);
    EXPECT_RAN(r);
    EXPECT_EQ(wc_stock_keys(co), (strings{"01P1", "02P1", "03P1"}));
    // The run follows the order of marking, not that of the warehouse codes: 03 was marked first
    // and is copied first.
    EXPECT_LT(r.transcript.find("to_warehouse = \"03\""), r.transcript.find("to_warehouse = \"02\"")) << r.transcript;
}

// ---------------------------------------------------------------- the engine

TEST(WarehouseCopy, AFailedWriteLeavesNoSatellitesAndNoCount) {
    // The source has three kinds of satellites. If any were written without its stock record, rows
    // would be left under a key that does not exist.
    stkcr_company co;
    const std::string p1 = wc_key("01", "P1"), t1 = wc_key("02", "P1");
    co.add_stock("01", "P1");
    wc_add_page(co, p1, 1, "Page one");
    wc_add_ec(co, p1, "8471");
    wc_add_foreign(co, p1, "FR", "Stylo");
    // The engine is called directly in a child process, because the failing handle has to be put
    // in place between opening and copying, which no script can do.
    const stkcr_run r = co.child(
        [] {
            setapp("st", "st_warehouse_copy", 10);
            whcpy_run run;
            ASSERT_TRUE(st_whcpy_open(run));
            // The target table is open for reading only: every write fails.
            dbi_close(run.target, 0);
            // The new handle takes the place of the closed one in the run, so the engine uses it
            // unknowingly and st_whcpy_close closes it at the end.
            ASSERT_GE(AOpen("st/stock.m", nullptr, 0, &run.target, 0, 0), 0);
            st_whcpy_copy_warehouse(run, every_record_of("01"), "02");
            // A record counts only once it has been written, so the refused one must leave the
            // count at 0.
            EXPECT_EQ(run.count, 0);
            st_whcpy_close(run);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP write_failed (\"02P1\""), std::string::npos) << r.transcript;
    EXPECT_FALSE(co.stock("02", "P1"));
    EXPECT_TRUE(wc_pages(co, t1).empty());
    EXPECT_EQ(wc_ec(co, t1), "");
    EXPECT_TRUE(wc_foreign(co, t1).empty());
}

// A row that goes with a copied record (its EC row, its site row) that
// cannot be written undoes the whole warehouse: the records copied before
// it in the same warehouse go too, nothing is counted, the clerk is told.
TEST(WarehouseCopy, ASatelliteThatCannotBeWrittenUndoesTheWarehouse) {
    constexpr int STOCKE_FILE = 30;  // stocke.m in the catalogue
    // The first case fails before anything is complete; the other two fail when P1 has already
    // been written, which shows that the undo reaches back over earlier records.
    const struct {
        const char* name;
        int nth;  // the failing change: 2 is the second record's
        bool site;
    } cases[] = {{"ec row of the first record", 1, false},
                 {"ec row of the second record", 2, false},
                 {"site row of the second record", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stkcr_company co;
        // With this key on, every copy gets a site row even though the sources have none, so the
        // second change to that table belongs to P2.
        co.set_key("VX18546", "YES");
        co.add_stock("01", "P1");
        co.add_stock("01", "P2");
        wc_add_ec(co, wc_key("01", "P1"), "8471");
        wc_add_ec(co, wc_key("01", "P2"), "8472");
        const bool site = c.site;
        const int nth = c.nth;
        const stkcr_run r = co.child(
            [site, nth] {
                setapp("st", "st_warehouse_copy", 10);
                // This fault is set by table name and can be armed before the run opens its
                // tables. The EC fault works through a catalogue file and needs run.ec, so it
                // waits until after the open.
                if (site) TableFailChange("bsstockext.m", nth, DBI_ERROR);
                whcpy_run run;
                ASSERT_TRUE(st_whcpy_open(run));
                if (!site) {
                    // Held by the catalogue (as when the table is audited),
                    // so that the file's fault switch sees its changes.
                    FileAssociate(STOCKE_FILE, 1, run.ec, 1);
                    FileFailChange(STOCKE_FILE, nth, DBI_ERROR);
                }
                st_whcpy_copy_warehouse(run, every_record_of("01"), "02");
                EXPECT_EQ(run.count, 0);
                EXPECT_TRUE(run.failed);
                // The fault switch is cleared before the close, so that it cannot affect what
                // follows the checked copy.
                FileFailChangesClear();
                st_whcpy_close(run);
            },
            "ENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        // The popup names the record whose satellite failed, 02P1 for the first change and 02P2
        // for the second. A second popup names the warehouse, hence the two ENTER keys.
        const std::string failed = nth == 1 ? "02P1" : "02P2";
        EXPECT_NE(r.transcript.find("POPUP write_failed (\"" + failed + "\""), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP warehouse_not_copied (\"02\")"), std::string::npos) << r.transcript;
        // In the cases that fail at P2, P1 was written without trouble and must be gone
        // nevertheless, together with its EC and site rows.
        EXPECT_FALSE(co.stock("02", "P1"));
        EXPECT_FALSE(co.stock("02", "P2"));
        EXPECT_EQ(wc_ec(co, wc_key("02", "P1")), "");
        EXPECT_EQ(wc_site(co, wc_key("02", "P1")), "");
    }
}

// Each row sets one field of a cleared record, so the result depends on that field alone. Period
// 13 and the price do not count as figures, in keeping with the copy, which carries the thirteenth
// period.
TEST(WarehouseCopy, ATargetIsEmptyOnlyWhenEveryFigureIsZero) {
    stkcr_company co;
    const struct {
        const char* name;
        void (*set)(stock_row&);
        // The standard costs block an overwrite only while costs are not copied: with
        // standard_cost = 1 the target is not empty without the setting and empty with it. Current
        // and expected costs block it either way.
        bool empty_without_costs;  // STCOPYSTDC not YES
        bool empty_with_costs;
    } cases[] = {
        {"nothing", [](stock_row&) {}, true, true},
        {"physical", [](stock_row& r) { r.units = 1; }, false, false},
        {"allocated", [](stock_row& r) { r.allocated_qty = 1; }, false, false},
        {"on order", [](stock_row& r) { r.on_order_qty = 1; }, false, false},
        {"current labour", [](stock_row& r) { r.current_labour = 1; }, false, false},
        {"expected cost", [](stock_row& r) { r.expected_cost = 1; }, false, false},
        {"standard cost", [](stock_row& r) { r.standard_cost = 1; }, false, true},
        {"standard subcontract", [](stock_row& r) { r.standard_subcon = 1; }, false, true},
        {"issues of period 12",
         [](stock_row& r) { stock_series_set(r, stock_series::issues, 12, 1); }, false, false},
        {"issues of period 13",
         [](stock_row& r) { stock_series_set(r, stock_series::issues, 13, 1); }, true, true},
        {"demand of period 1",
         [](stock_row& r) { stock_series_set(r, stock_series::period_demand, 1, 1); }, false, false},
        {"year to date 10",
         [](stock_row& r) { stock_series_set(r, stock_series::year_to_date, 10, 1); }, false, false},
        {"month sales 3",
         [](stock_row& r) { stock_series_set(r, stock_series::month_sales, 3, 1); }, false, false},
        {"price", [](stock_row& r) { r.price = 5; }, true, true},
    };
    for (const auto& c : cases) {
        stock_row r{};
        // The record is cleared before the field is set; the other way round the clear would wipe
        // the figure under test.
        stock_record_clear(r);
        c.set(r);
        EXPECT_EQ(st_whcpy_target_empty(r, false), c.empty_without_costs) << c.name;
        EXPECT_EQ(st_whcpy_target_empty(r, true), c.empty_with_costs) << c.name;
    }
}

}  // namespace
