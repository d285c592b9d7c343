// Reproducing stock records from stock record maintenance, through the
// real vestras bundle under a script (or the reproduction in a child
// process where a test holds a table): copies under another code and into
// other warehouses, the copy of a whole family, and families of sizes and
// colours.
#include "stock/reproduction/reproduction.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "stock/stock_maint/stock_maint_state.h"
#include "stock/warehouse_copy/warehouse_copy_test_support.h"
#include "tables/edition.h"

namespace {

// Numbers of the packed rows are compared by value (+row.field): a
// reference to such a member would be unaligned.

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

using strings = std::vector<std::string>;

// The script types the two key fields and opens the record with F9. It ends on the open record, so
// a caller appends just the keys its own case needs.
std::string open_record(const char* warehouse, const char* product) {
    return std::string("=") + warehouse + "\nTAB\n=" + product + "\nF9\n";
}

// Trailing blanks are cut, so a field reset to blanks compares equal to "" and a filled one to its
// plain text.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// Takes the width from the array type, so the whole field is compared without the caller naming
// its size. A bare pointer needs the form above.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

// A record with stock, orders, figures, dates, costs and alternatives.
void busy(stock_row& r, stock_x&) {
    // Every figure set here is non-zero, so one that the reset leaves behind shows up in a copy.
    // The three costs differ from each other (10, 11, 12), so a cost copied into the wrong field
    // would show too.
    r.units = 7;
    r.allocated_qty = 2;
    r.back_order_qty = 1;
    r.forward_order_qty = 1;
    r.on_order_qty = 4;
    r.uninspected = 1;
    r.average_sales = 3;
    r.standard_cost = 10;
    r.current_cost = 11;
    r.expected_cost = 12;
    r.last_revalued = 500;
    // Slot 13 of the issues holds 6. It is the slot whose fate depends on period_slots: 12 leaves
    // the 6 in place, 13 clears it.
    stock_series_set(r, stock_series::issues, 13, 6);
    stock_series_set(r, stock_series::period_demand, 1, 8);
    stock_series_set(r, stock_series::month_to_date, 3, 2);
    field_set(r.delivery_date, "01/02/24");
    field_set(r.activity_text, "ABCDEF");
    r.batches_received = 3;
    r.activity_count = 4;
    // Description and unit are outside the reset; the tests use them to see that a copy still
    // carries its source's own data.
    field_set(r.description, "Widget");
    field_set(r.unit_code, "EA");
}

// The same with an alternative and a superseding product, both on file.
void with_alternatives(const stkcr_company& co, const char* product) {
    co.add_stock("02", "ALT");
    co.add_stock("02", "NEW");
    co.add_stock("01", product, [](stock_row& r, stock_x& x) {
        busy(r, x);
        // The keys set below are warehouse followed by product, so "02ALT" is the product ALT of
        // warehouse 02 added above.
        stock_alt_set(r, 1, "02ALT");
        stock_super_set(r, "02NEW");
        field_set(r.super_date, "01/03/24");
    });
}

// The warehouse is matched as a prefix of the key, so "0" gathers warehouses 01, 02 and 03
// together. The order is that of wc_stock_keys, and the tests that compare whole lists depend on
// it.
strings keys_in(const stkcr_company& co, const char* warehouse) {
    strings out;
    for (const std::string& k : wc_stock_keys(co))
        if (k.rfind(warehouse, 0) == 0) out.push_back(k);
    return out;
}

// ---------------------------------------------------------------- F8, plain

TEST(Reproduction, F8CopiesTheRecordWithoutItsFiguresAndLogsIt) {
    stkcr_company co;
    co.set_key("VXFAMCODE", "4");  // WIDGET is a product, not a family
    with_alternatives(co, "WIDGET");
    const std::string source = wc_key("01", "WIDGET");
    // The page numbers leave a gap on purpose of the check below: a copy that renumbered its pages
    // would give 002 where 005 is expected.
    wc_add_page(co, source, 1, "Page one");
    wc_add_page(co, source, 5, "Page five");
    wc_add_foreign(co, source, "FR", "Machin");
    // WIDGET2 is made; then again: it exists.
    const stkcr_run r = co.run({"ALL"}, open_record("01", "WIDGET") + "F8\n=WIDGET2\nF9\nENTER\n" +
                                           "=WIDGET2\nF9\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    // Two attempts but one completion: the second WIDGET2 ends in the record_exists pop-up, and
    // its ENTER in the script answers that pop-up.
    EXPECT_EQ(count_of(r.transcript, "POPUP reprod_complete"), 1) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP record_exists (\"01WIDGET2\")"), std::string::npos) << r.transcript;
    const auto c = co.stock("01", "WIDGET2");
    ASSERT_TRUE(c) << r.transcript;
    EXPECT_EQ(text_of(c->description), "Widget");
    EXPECT_EQ(text_of(c->unit_code), "EA");
    // The costs belong in this list of zeros because the test leaves STCOPYSTDC unset; the blank
    // alternatives further down rest on STCOPYALTS in the same way.
    for (double v : {c->units, c->allocated_qty, c->back_order_qty, c->forward_order_qty, c->on_order_qty,
                     c->uninspected, c->average_sales, c->standard_cost, c->current_cost, c->expected_cost})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(stock_series_get(*c, stock_series::issues, 13), 0);
    EXPECT_EQ(stock_series_get(*c, stock_series::period_demand, 1), 0);
    EXPECT_EQ(stock_series_get(*c, stock_series::month_to_date, 3), 0);
    EXPECT_EQ(+c->last_revalued, 0);
    EXPECT_EQ(+c->batches_received, 0);
    EXPECT_EQ(+c->activity_count, 0);
    EXPECT_EQ(text_of(c->delivery_date), "");
    EXPECT_EQ(text_of(c->activity_text), "");
    EXPECT_EQ(std::string(rtrim(stock_alt_key(*c, 1))), "");
    EXPECT_EQ(std::string(rtrim(stock_super_key(*c))), "");
    EXPECT_EQ(wc_pages(co, wc_key("01", "WIDGET2")), (strings{"001 Page one", "005 Page five"}));
    EXPECT_EQ(wc_foreign(co, wc_key("01", "WIDGET2")), (strings{"FR Machin"}));
    // The source was saved first, the copy logged with its source.
    EXPECT_EQ(r.log, "15/01/24 10:00:00 Stock record 01WIDGET\n  Record amended\n"
                     "15/01/24 10:00:00 Stock record 01WIDGET2\n  Reproduced from 01WIDGET\n");
    // The reset must work on the copy alone: the source keeps its 7 units after being saved and
    // reproduced.
    EXPECT_EQ(+co.stock("01", "WIDGET")->units, 7);
}

// Each case turns one setting on and the other off, which shows that they act independently. With
// STCOPYSTDC YES and STCOPYALTS NO the copy has costs 10, 11 and 12 but no alternative; the second
// case is the reverse.
TEST(Reproduction, CostsAndAlternativesAreKeptOnlyBySetting) {
    const struct {
        const char* stdc;
        const char* alts;
    } cases[] = {{"YES", "NO"}, {"NO", "YES"}};
    for (const auto& c : cases) {
        stkcr_company co;
        co.set_key("VXFAMCODE", "4");
        co.set_key("STCOPYSTDC", c.stdc);
        co.set_key("STCOPYALTS", c.alts);
        with_alternatives(co, "WIDGET");
        const stkcr_run r = co.run({"ALL"}, open_record("01", "WIDGET") + "F8\n=COPY\nF9\nENTER\nF1\nF1\n");
        EXPECT_RAN(r);
        const auto copy = co.stock("01", "COPY");
        ASSERT_TRUE(copy) << r.transcript;
        const bool costs = std::string(c.stdc) == "YES", alts = std::string(c.alts) == "YES";
        EXPECT_EQ(+copy->standard_cost, costs ? 10 : 0);
        EXPECT_EQ(+copy->current_cost, costs ? 11 : 0);
        EXPECT_EQ(+copy->expected_cost, costs ? 12 : 0);
        EXPECT_EQ(std::string(rtrim(stock_alt_key(*copy, 1))), alts ? "02ALT" : "");
        EXPECT_EQ(std::string(rtrim(stock_super_key(*copy))), alts ? "02NEW" : "");
        // Stock and allocations are cleared whichever setting is on.
        EXPECT_EQ(+copy->units, 0);
        EXPECT_EQ(+copy->allocated_qty, 0);
    }
}

// ---------------------------------------------------------------- F4

TEST(Reproduction, F4CopiesIntoOtherWarehousesOnFileOnly) {
    stkcr_company co;
    co.set_key("VXFAMCODE", "4");
    co.add_warehouse("03", "South");
    co.add_stock("01", "WIDGET", busy);
    // F8 is not a key for a record that is no family; 07 is not on file.
    const stkcr_run r = co.run({"ALL"}, open_record("01", "WIDGET") + "F4\nF8\n=07\nF9\nENTER\n=02\nF9\nENTER\n" +
                                           "=03\nF9\nENTER\nF1\nF3\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP wh_not_on_file"), std::string::npos) << r.transcript;
    // The prefix "0" covers all the warehouses used here, so a record wrongly made in the refused
    // 07 would appear in the list.
    EXPECT_EQ(keys_in(co, "0"), (strings{"01WIDGET", "02WIDGET", "03WIDGET"}));
    EXPECT_EQ(+co.stock("02", "WIDGET")->units, 0);
    // F3 at the prompt brings the last copy back.
    EXPECT_NE(r.transcript.find("KEYS \"F1 Exit, F2 Search, F3 Last reproduced"), std::string::npos);
    // Two copies were made, 02 and then 03; F3 must recall the later one.
    EXPECT_NE(r.transcript.find("warehouse = \"03\""), std::string::npos);
}

// The source family has five records. With both settings NO the two flagged variants, M  R and L
// R, stay behind; with both YES they are copied too. Either way 02SHIRT1S  G is in the list
// because it was there beforehand.
TEST(Reproduction, F8AtTheWarehouseCopiesTheFamilyWithoutMastersObsoleteOrExistingOnes) {
    const struct {
        const char* masters;
        const char* obsolete;
        strings copied;
    } cases[] = {
        {"NO", "NO", {"02SHIRT1", "02SHIRT1S  G", "02SHIRT1S  R"}},
        {"YES", "YES", {"02SHIRT1", "02SHIRT1L  R", "02SHIRT1M  R", "02SHIRT1S  G", "02SHIRT1S  R"}},
    };
    for (const auto& c : cases) {
        stkcr_company co;  // families of 6, sizes and colours of 3
        co.set_projects({"DA0483"});
        co.set_key("VX18546", "YES");
        co.set_key("VXCOPYMAST", c.masters);
        co.set_key("VXCOPYOBS", c.obsolete);
        // SHIRT1 is exactly six characters, as long as a family code here, so it is the
        // family-level record. In SHIRT1S  R the family is followed by the size in three
        // characters, "S  ", and then the colour R.
        co.add_stock("01", "SHIRT1", busy);
        co.add_stock("01", "SHIRT1S  R", busy);
        // Only this variant gets the value 7.5. Finding it on the copy shows that the extension
        // was read for the variant itself and not taken from the family record.
        wc_add_extension(co, wc_key("01", "SHIRT1S  R"), 7.5, 0);
        co.add_stock("01", "SHIRT1M  R");
        wc_add_site(co, wc_key("01", "SHIRT1M  R"), 'N', 'Y');
        co.add_stock("01", "SHIRT1L  R");
        wc_add_site(co, wc_key("01", "SHIRT1L  R"), 'Y', 'N');
        co.add_stock("01", "SHIRT1S  G");
        // The record in the target has a description of its own, so an overwrite would be visible.
        // A family copy passes over it without the record_exists pop-up that a single copy gives.
        co.add_stock("02", "SHIRT1S  G", [](stock_row& r, stock_x&) { field_set(r.description, "Already here"); });
        // SHIRT2 differs from the family in the sixth character only; a match on a shorter prefix
        // would bring it into warehouse 02.
        co.add_stock("01", "SHIRT2");  // another family
        const stkcr_run r = co.run({"ALL"}, open_record("01", "SHIRT1") + "F4\n=02\nF8\nENTER\nF1\nF1\n");
        EXPECT_RAN(r);
        EXPECT_EQ(keys_in(co, "02"), c.copied) << c.masters << "\n" << r.transcript;
        EXPECT_EQ(count_of(r.transcript, "POPUP reprod_complete"), 1) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP record_exists"), std::string::npos) << r.transcript;
        // Each copy has its own source's extension and figures cleared.
        EXPECT_EQ(wc_assess_value(co, wc_key("02", "SHIRT1S  R")), 7.5);
        EXPECT_EQ(+co.stock("02", "SHIRT1S  R")->units, 0);
        EXPECT_EQ(text_of(co.stock("02", "SHIRT1S  G")->description), "Already here");
    }
}

// ---------------------------------------------------------------- families

// Sizes S (Small) and M (Medium), colours R, G, B.
void size_and_colour_codes(const stkcr_company& co) {
    // The sequence numbers run against the alphabetical order in which the browse shows the codes:
    // S has 0001 and M 0002, while R, G and B have 0001 to 0003.
    const struct {
        const char* table;
        const char* code;
        const char* sequence;
        const char* text;
        const char* long_text;
    } rows[] = {
        {"op/opprdsiz.m", "S", "0001", "Small", "Small size"},
        {"op/opprdsiz.m", "M", "0002", "Medium", "Medium size"},
        {"op/opprdcol.m", "R", "0001", "Red", "Bright red"},
        {"op/opprdcol.m", "G", "0002", "Green", "Dark green"},
        {"op/opprdcol.m", "B", "0003", "Blue", "Navy blue"},
    };
    for (const auto& r : rows) {
        // One row type serves both tables: the colours are written through the size row, and only
        // the table name differs.
        opprdsiz_row row{};
        field_set(row.code, r.code);
        field_set(row.sequence, r.sequence);
        field_set(row.description, r.text);
        field_set(row.long_description, r.long_text);
        co.put_row(r.table, &row, sizeof row);
    }
}

// The browse keys that mark S then M (shown M, S), and R, G, B (shown B,
// G, R), each chosen by code.
const std::string CHOOSE_SIZES = "ENTER\nDOWN\nSPACE\nUP\nSPACE\nF9\n";
// The cursor starts on B, so two DOWN reach R; each UP then moves to G and to B, and SPACE marks
// the line before the cursor moves on.
const std::string CHOOSE_COLOURS = "ENTER\nDOWN\nDOWN\nSPACE\nUP\nSPACE\nUP\nSPACE\nF9\n";

// Two sizes by three colours give six variants, which with the family record make the seven keys
// expected. The family is then run a second time to see that existing variants are left alone.
TEST(Reproduction, AFamilyOfTwoSizesAndThreeColoursIsSixProductsSizeFirst) {
    stkcr_company co;
    co.set_key("VXSTDESC", "YES");
    size_and_colour_codes(co);
    co.add_stock("01", "SHIRT1", [](stock_row& r, stock_x& x) {
        busy(r, x);
        field_set(r.description, "Shirt");
        field_set(r.long_description, "Cotton shirt");
    });
    // F8 and F9: a family; any key but F1 and F8 creates it.
    const stkcr_run r = co.run({"ALL"}, open_record("01", "SHIRT1") + "F8\nF9\nENTER\n" + CHOOSE_SIZES +
                                           CHOOSE_COLOURS + "ENTER\nF1\n");
    EXPECT_RAN(r);
    const strings made{"01SHIRT1S  R", "01SHIRT1S  G", "01SHIRT1S  B",
                       "01SHIRT1M  R", "01SHIRT1M  G", "01SHIRT1M  B"};
    // In the order of the log: sizes first.
    size_t at = 0;
    // Each search starts where the previous entry was found, so the entries must follow one
    // another in this order. A run that went through the colours first would fail at the second or
    // third key.
    for (const std::string& k : made) {
        at = r.log.find("Stock record " + k + "\n  Reproduced from 01SHIRT1", at);
        ASSERT_NE(at, std::string::npos) << k << "\n" << r.log;
    }
    EXPECT_EQ(keys_in(co, "01").size(), 7u);
    const auto sr = co.stock("01", "SHIRT1S  R");
    ASSERT_TRUE(sr);
    // The text is the family's description, the size's and the colour's, joined by commas.
    // "Shirt,Small,Red" is 15 characters, and comparing 20 checks the blank padding as well; the
    // long text is built likewise from the long descriptions.
    EXPECT_EQ(std::string(sr->description, 20), "Shirt,Small,Red     ");
    EXPECT_EQ(std::string(sr->long_description, 40), "Cotton shirt,Small size,Bright red      ");
    EXPECT_EQ(+sr->units, 0);
    EXPECT_EQ(count_of(r.transcript, "POPUP reprod_complete"), 1) << r.transcript;

    // The same family again: every variant exists, nothing is written and
    // no completion is told.
    const stkcr_run again = co.run({"ALL"}, open_record("01", "SHIRT1") + "F8\nF9\nENTER\n" + CHOOSE_SIZES +
                                               CHOOSE_COLOURS + "F1\n");
    // This script has one ENTER less than the first: with nothing written there is no completion
    // pop-up to answer.
    EXPECT_RAN(again);
    EXPECT_EQ(keys_in(co, "01").size(), 7u);
    EXPECT_EQ(count_of(again.transcript, "POPUP reprod_complete"), 0) << again.transcript;
    EXPECT_EQ(again.log.find("Reproduced"), std::string::npos) << again.log;
}

// The new code must have the six characters of the family code, so SHIRT is refused and SHIRT2
// taken. No line is marked with SPACE in the browses here: F9 then takes the line under the
// cursor, S after one DOWN and R after two.
TEST(Reproduction, UnderVX17773AFamilyTakesANewFamilyCodeOfItsLength) {
    stkcr_company co;
    co.set_key("VX17773", "YES");
    size_and_colour_codes(co);
    co.add_stock("01", "SHIRT1", busy);
    // A code of 5 is refused; then SHIRT2, with size S and colour R.
    const stkcr_run r = co.run({"ALL"}, open_record("01", "SHIRT1") + "F8\nF9\nENTER\n=SHIRT\nF9\nENTER\n" +
                                           "=SHIRT2\nF9\nENTER\nDOWN\nF9\nENTER\nDOWN\nDOWN\nF9\nENTER\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("Invalid product code"), std::string::npos) << r.transcript;
    const auto made = co.stock("01", "SHIRT2S  R");
    ASSERT_TRUE(made) << r.transcript;
    // The alpha code holds the old family code with the same size and colour, so the new variant
    // can be traced to SHIRT1S  R although no such record exists.
    EXPECT_EQ(text_of(made->alpha_code), "SHIRT1S  R");
    // Only the variant is made under the new code; there is no family-level record SHIRT2.
    EXPECT_EQ(keys_in(co, "01"), (strings{"01SHIRT1", "01SHIRT2S  R"}));
}

// F8 at the question updates existing variants instead of creating new ones. In the colour browse
// the cursor goes from B to G and R, marking both, so the run meets one variant on file and one
// that is missing.
TEST(Reproduction, F8AtTheFamilyQuestionCopiesTheCostsIntoTheVariants) {
    stkcr_company co;
    size_and_colour_codes(co);
    co.add_stock("01", "SHIRT1", busy);
    // This variant is added without figures, so a standard cost of 10 afterwards can only have
    // come from the family record. Its units stay 0, since the family's 7 must not travel with the
    // costs.
    co.add_stock("01", "SHIRT1S  R");
    // S with R and G: the variant S G is missing and is told.
    const stkcr_run r = co.run({"ALL"}, open_record("01", "SHIRT1") + "F8\nF9\nF8\n" +
                                           "ENTER\nDOWN\nF9\nENTER\nDOWN\nSPACE\nDOWN\nSPACE\nF9\nENTER\nENTER\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(+co.stock("01", "SHIRT1S  R")->standard_cost, 10);
    EXPECT_EQ(+co.stock("01", "SHIRT1S  R")->units, 0);
    EXPECT_FALSE(co.stock("01", "SHIRT1S  G"));
    EXPECT_NE(r.transcript.find("POPUP record_not_found (\"01SHIRT1S  G\")"), std::string::npos) << r.transcript;
}

// SHIRT9 is not on file and has six characters, so F8 asks the family question before anything is
// saved. F1 there must leave neither a record nor a log entry.
TEST(Reproduction, F1AtTheFamilyQuestionLeavesTheRecordUnsaved) {
    stkcr_company co;
    const stkcr_run r = co.run({"ALL"}, open_record("01", "SHIRT9") + "=Never kept\nF8\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_FALSE(co.stock("01", "SHIRT9"));
    EXPECT_EQ(r.log, "");
}

TEST(Reproduction, ASizeTableThatCannotBeOpenedWritesNothing) {
    stkcr_company co;
    size_and_colour_codes(co);
    co.add_stock("01", "SHIRT1", busy);
    // Another process holds the size table for itself.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // The database is closed before the fork so that parent and child do not share open handles;
    // each opens the company again for itself.
    dbi_shutdown();
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        // The child has to close its own copy of this write end: its read below ends at end of
        // file, which comes only when no process holds the end open.
        close(done[1]);
        db_company_open("sm");
        // The answer goes through the pipe only after the open was tried, so the parent cannot
        // start the run before the table is held.
        const char c = dbi_open("op/opprdsiz.m", DBI_EXCLUSIVE, 0, 1) >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        char w;
        (void)!read(done[0], &w, 1);
        // _exit leaves out the exit handlers and stream buffers inherited from the test process,
        // which belong to the parent.
        _exit(0);
    }
    // With the parent's copy closed, a child that dies before writing makes the read below return
    // 0 instead of waiting for ever.
    close(ready[1]);
    close(done[0]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    db_company_open("sm");
    EXPECT_EQ(held, 'y');
    const stkcr_run r = co.run({"ALL"}, open_record("01", "SHIRT1") + "F8\nF9\nENTER\nENTER\nF1\n");
    // Closing the pipe lets the holder go. It must come after the run, which needs the table held,
    // and before waitpid, which would otherwise wait for a child that is itself still waiting.
    close(done[1]);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("No product size file"), std::string::npos) << r.transcript;
    EXPECT_EQ(keys_in(co, "01"), (strings{"01SHIRT1"}));
    // Just the entry of a copy is ruled out, not the whole log, because the family record itself
    // is saved before the reproduction begins.
    EXPECT_EQ(r.log.find("Reproduced"), std::string::npos) << r.log;
}

// ---------------------------------------------------------------- the reset of a copy

TEST(Reproduction, TheResetOfACopyKeepsTheThirteenthPeriodOnlyWhenAsked) {
    stkcr_company co;
    // With 12 slots the thirteenth issue figure (6) and the batches passed (3) survive; with 13
    // both are cleared. The two reserved quantities go to 0 in either pass, as they depend on
    // neither rule.
    for (int slots : {12, 13}) {
        stock_row r{};
        stock_x x{};
        stock_record_clear(r);
        busy(r, x);
        x.reserved_qty = 2;
        x.proj_res_qty = 1;
        x.batpass = 3;
        st_copy_rules rules;
        rules.period_slots = slots;
        rules.inspection_counts = slots == 13;
        st_copy_reset(r, x, rules);
        EXPECT_EQ(stock_series_get(r, stock_series::issues, 13), slots == 12 ? 6 : 0);
        EXPECT_EQ(+x.reserved_qty, 0);
        EXPECT_EQ(+x.proj_res_qty, 0);
        EXPECT_EQ(+x.batpass, slots == 12 ? 3 : 0);
        EXPECT_EQ(text_of(r.description), "Widget");
    }
}

}  // namespace
