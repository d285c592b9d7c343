// The project analysis of works orders on a temporary company: the posting
// buffer a stock movement reads, the expense codes of lines and headers
// and their re-derivation, the project checks of a works order posting,
// the project periods, and the blank header and line.
#include "common/projects/works_projects/works_order_projects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/movement_accounts/movement_accounts.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/testing/read_back.h"
#include "tables/extensions_projects_works.h"
#include "tables/extensions_stock.h"
#include "tables/nominal.h"
#include "tables/project_bom.h"
#include "tables/project_costs.h"
#include "tables/project_posting.h"
#include "tables/projects.h"
#include "tables/stock.h"
#include "tables/stock_code_lookups.h"
#include "tables/stock_posting.h"
#include "tables/works_orders.h"

namespace {

using namespace common_test;
using read_back::rows_of;

// Initialised with the other globals of the file, so temp_company() has been called by the time a
// test here runs. The tests share this one company, which is why they clear the tables they count
// on being empty.
TempCompanyEnvironment* const company = temp_company();

// Trailing padding is cut off, so the expected values below are written without it and a
// blank-filled code compares equal to "".
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// Takes the width from the array type. A field reached through a char pointer has lost its size
// and needs the other overload with an explicit width.
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// Works-order project postings on, with the default expense codes.
void switches_on(const char* breakdown) {
    set_projects({"DA0550"});
    set_key("PR_INSTAL", "YES");
    set_key("BM_INSTAL", "YES");
    // A test may override a single switch after calling switches_on, as the empty-buffer test does
    // by setting this key to NO.
    set_key("BMPRPOST", "YES");
    // The tests pass either "" or "TOTAL". Under TOTAL just the material code is settled and
    // checked.
    set_key("BMPRMATBRK", breakdown);
    // The four defaults differ from one another and from the H-, L- and C- codes of the tests, so
    // an expected value shows by itself where a code came from.
    set_key("STPRMATEXP", "MAT-DEF");
    set_key("STPROVREXP", "OVR-DEF");
    set_key("STPRLABEXP", "LAB-DEF");
    set_key("STPROUTEXP", "OUT-DEF");
}

// codes must hold four entries in the order material, overhead, labour, outwork, since the loop
// indexes them without looking at the size. An empty string leaves that code blank.
void put_header_codes(const char* order, const char* project, const char* source, std::vector<const char*> codes) {
    bmwohpr_row r{};
    field_set(r.base_key, order);
    field_set(r.project, project);
    field_set(r.expense_source, source);
    char* fields[4] = {r.material_expense, r.overhead_expense, r.labour_expense, r.outwork_expense};
    for (size_t i = 0; i < 4; ++i) field_set(fields[i], WO_CODE_SIZE, codes[i]);
    put_row("bm/bmwohpr.m", r);
}

std::string line_key(const char* order, int line) {
    char key[20];
    std::snprintf(key, sizeof key, "%-10s%03d0", order, line);
    return key;
}

// Writes a line as two rows under the same key: type and component in the base table, the expense
// codes in the extension table. A second call for the same key has to replace both rows, because
// the refresh test writes its lines before each case and still counts four at the end.
void put_line(const char* order, int number, const char* type, const char* component,
              std::vector<const char*> codes) {
    bmwod_row l{};
    field_set(l.line_key, line_key(order, number));
    field_set(l.line_type, type);
    field_set(l.component, component);
    field_set(l.description, "Line");
    put_row("bm/bmwod.m", l);
    bmwodpr_row r{};
    field_set(r.base_key, line_key(order, number));
    // The same order of the four codes is used by the header rows, by codes_of and by the expected
    // lists; changing it in one place would compare the wrong fields.
    char* fields[4] = {r.material_expense, r.overhead_expense, r.labour_expense, r.outwork_expense};
    for (size_t i = 0; i < 4; ++i) field_set(fields[i], WO_CODE_SIZE, codes[i]);
    put_row("bm/bmwodpr.m", r);
}

std::vector<std::string> codes_of(const char* const fields[4]) {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) out.push_back(text(fields[i], WO_CODE_SIZE));
    return out;
}

// Reads the buffer behind wo_project_buffer() at the moment of the call, so the load under test
// must come first.
std::vector<std::string> buffer_codes() {
    const bmwohpr_row& b = *wo_project_buffer();
    const char* const f[4] = {b.material_expense, b.overhead_expense, b.labour_expense, b.outwork_expense};
    return codes_of(f);
}

// The lines' codes by line key, from the extension table.
std::vector<std::string> line_codes(const std::string& key) {
    // Reads the table itself and not the posting buffer, so a refresh passes only when its codes
    // were really written.
    for (const bmwodpr_row& r : rows_of<bmwodpr_row>("bm/bmwodpr.m"))
        if (text(r.base_key) == key) {
            const char* const f[4] = {r.material_expense, r.overhead_expense, r.labour_expense, r.outwork_expense};
            return codes_of(f);
        }
    // One entry can never equal a list of four codes, so a lost row fails the comparison and is
    // not mistaken for a line with blank codes.
    return {"<missing>"};
}

// The pop-ups of a transcript, one "POPUP key (args)" line each.
std::vector<std::string> popups(const std::string& transcript) {
    std::vector<std::string> out;
    for (size_t at = 0; at < transcript.size();) {
        // For a last line without a newline find gives npos, which min turns into the size; at
        // then becomes size + 1 and ends the loop. With "POPUP a\nb" the first pass takes 0 to 7,
        // the second looks at "b" and stops.
        const size_t end = std::min(transcript.find('\n', at), transcript.size());
        if (transcript.compare(at, 6, "POPUP ") == 0) out.push_back(transcript.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// ---------------------------------------------------------------- the buffer

TEST(WorksOrderBuffer, EachCodeIsTheLinesElseTheHeadersElseTheDefault) {
    // Rows of other tests would otherwise supply codes, and the cases for a missing header and a
    // missing line depend on those rows not being there.
    for (const char* t : {"bm/bmwohpr.m", "bm/bmwodpr.m"}) clear_table(t);
    put_header_codes("WO0001", "P1", "", {"H-MAT", "H-OVR", "", ""});
    // Just the overhead is set, so this line shows all three sources at once: its own overhead,
    // the header's material and the defaults for the two codes that neither row has.
    put_line("WO0001", 1, "P", "01WIDGET", {"", "L-OVR", "", ""});
    put_line("WO0001", 2, "P", "01WIDGET", {"L-MAT", "L-OVR", "L-LAB", ""});
    put_line("WO0002", 1, "P", "01WIDGET", {"", "L-OVR", "", ""});  // no header row
    struct buffer_case {
        const char* what;
        const char* breakdown;
        const char* order;
        int line;
        const char* project;
        std::vector<std::string> codes;
    } cases[] = {
        {"line, header, default", "", "WO0001", 1, "P1", {"H-MAT", "L-OVR", "LAB-DEF", "OUT-DEF"}},
        {"the line's own codes first", "", "WO0001", 2, "P1", {"L-MAT", "L-OVR", "L-LAB", "OUT-DEF"}},
        // TOTAL settles only the material code; the rest stays the header's.
        {"TOTAL: the header's material", "TOTAL", "WO0001", 1, "P1", {"H-MAT", "H-OVR", "", ""}},
        {"TOTAL: the line's material", "TOTAL", "WO0001", 2, "P1", {"L-MAT", "H-OVR", "", ""}},
        {"no header row", "", "WO0002", 1, "", {"MAT-DEF", "L-OVR", "LAB-DEF", "OUT-DEF"}},
        {"no line row", "", "WO0001", 9, "P1", {"H-MAT", "H-OVR", "", ""}},
    };
    for (const buffer_case& c : cases) {
        const child_result r = in_process([&] {
            switches_on(c.breakdown);
            // The result is 0 in all the cases, with the header or the line missing too, so it
            // does not tell a caller whether a row was found.
            EXPECT_EQ(wo_project_buffer_load(c.order, line_key(c.order, c.line).c_str()), 0) << c.what;
            EXPECT_EQ(text(wo_project_buffer()->project), c.project) << c.what;
            EXPECT_EQ(buffer_codes(), c.codes) << c.what;
        });
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

TEST(WorksOrderBuffer, WithoutWorksOrderProjectPostingsTheBufferStaysEmpty) {
    // The header row is on file, so an empty project below is due to the switch and not to missing
    // data.
    put_header_codes("WO0001", "P1", "", {"H-MAT", "", "", ""});
    const child_result r = in_process([] {
        switches_on("");
        set_key("BMPRPOST", "NO");
        // Fills the buffer with rubbish first; blank fields afterwards then prove that the load
        // cleared it even though postings are off.
        std::memset(wo_project_buffer(), 'x', sizeof(bmwohpr_row));
        EXPECT_EQ(wo_project_buffer_load("WO0001", line_key("WO0001", 1).c_str()), 0);
        EXPECT_EQ(text(wo_project_buffer()->project), "");
        EXPECT_EQ(buffer_codes(), (std::vector<std::string>{"", "", "", ""}));
    });
    EXPECT_EQ(r.status, 0);
}

// ---------------------------------------------------------------- line and header codes

TEST(WorksOrderLineCodes, TheItemsTypeAndTheBreakdownDecideTheCodes) {
    clear_table("st/stprmc.m");
    stock_row s{};
    stock_row_key_set(s, "W1", "WIDGET");
    put_row("st/stock.m", s);
    stockpr_row spr{};
    // The key is the warehouse in 2 characters and the product in 20, blanks included, hence the
    // explicit length of 22.
    field_set(spr.base_key, std::string_view("W1WIDGET              ", 22));
    field_set(spr.material_category, "STEEL");
    put_row("st/stockpr.m", spr);
    stprmc_row cat{};
    field_set(cat.material_category, "STEEL");
    field_set(cat.material_code, "C-MAT");
    field_set(cat.overhead_code, "C-OVR");
    // Left blank on purpose for the cases below: a category without a labour code leads to
    // LAB-DEF, even where the line already had L1.
    field_set(cat.labour_code, "");
    field_set(cat.outwork_code, "C-OUT");
    put_row("st/stprmc.m", cat);
    struct code_case {
        const char* what;
        const char* breakdown;
        // 1 lets the codes be derived from the item, 0 keeps what the line has. TOTAL still acts
        // with 0: O1 and L1 are blanked in the last case although nothing is filled in.
        int fill;
        // C and the two-letter SP lead to four blanks, and a small p works like P. An empty type
        // is filled from the defaults alone: W1WIDGET then gives MAT-DEF, although its category
        // holds C-MAT.
        const char* type;
        const char* item;
        // The material code decides. When it is set, as M1, the other three stay blank and nothing
        // is derived. When it is blank and the item has a category, codes already present give
        // way: O1 becomes C-OVR and L1 becomes LAB-DEF. Without a category L1 is kept and just the
        // blanks take defaults.
        std::vector<const char*> in;
        std::vector<std::string> out;
    } cases[] = {
        {"type C: four blanks", "", 1, "C", "W1WIDGET", {"M", "O", "L", "W"}, {"", "", "", ""}},
        {"a type of two letters", "", 1, "SP", "W1WIDGET", {"M", "O", "L", "W"}, {"", "", "", ""}},
        {"the category of the item", "", 1, "p", "W1WIDGET", {"", "", "", ""}, {"C-MAT", "C-OVR", "LAB-DEF", "C-OUT"}},
        {"the category replaces set codes", "", 1, "P", "W1WIDGET", {"", "O1", "L1", ""},
         {"C-MAT", "C-OVR", "LAB-DEF", "C-OUT"}},
        {"an empty type counts as an item", "", 1, "", "W1WIDGET", {"", "", "", ""},
         {"MAT-DEF", "OVR-DEF", "LAB-DEF", "OUT-DEF"}},
        {"no category: the defaults", "", 1, "P", "W1NOTHERE", {"", "", "L1", ""},
         {"MAT-DEF", "OVR-DEF", "L1", "OUT-DEF"}},
        {"TOTAL: only material", "TOTAL", 1, "P", "W1WIDGET", {"", "O1", "L1", "W1"}, {"C-MAT", "", "", ""}},
        {"a material code set: nothing filled", "", 1, "P", "W1WIDGET", {"M1", "", "", ""}, {"M1", "", "", ""}},
        {"not from the item: nothing filled", "", 0, "P", "W1WIDGET", {"", "O1", "", ""}, {"", "O1", "", ""}},
        {"not from the item, TOTAL", "TOTAL", 0, "S", "W1WIDGET", {"", "O1", "L1", ""}, {"", "", "", ""}},
    };
    for (const code_case& c : cases) {
        const child_result r = in_process([&] {
            switches_on(c.breakdown);
            char codes[4][WO_CODE_SIZE] = {};
            for (int i = 0; i < 4; ++i) field_set(codes[i], WO_CODE_SIZE, c.in[static_cast<size_t>(i)]);
            // The four buffers are both input and output: the function reads the codes in them and
            // changes them in place.
            wo_line_expense_codes(c.fill, c.type, c.item, codes[0], codes[1], codes[2], codes[3]);
            const char* const f[4] = {codes[0], codes[1], codes[2], codes[3]};
            EXPECT_EQ(codes_of(f), c.out) << c.what;
        });
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

TEST(WorksOrderLineCodes, ARefreshRederivesTheItemLinesOfOneOrder) {
    for (const char* t : {"bm/bmwod.m", "bm/bmwodpr.m", "st/stprmc.m"}) clear_table(t);
    stock_row s{};
    stock_row_key_set(s, "W1", "WIDGET");
    put_row("st/stock.m", s);
    stockpr_row spr{};
    field_set(spr.base_key, std::string_view("W1WIDGET              ", 22));
    field_set(spr.material_category, "STEEL");
    put_row("st/stockpr.m", spr);
    stprmc_row cat{};
    // This category carries no labour or outwork code, so a refreshed line mixes C-MAT and C-OVR
    // with the defaults LAB-DEF and OUT-DEF.
    field_set(cat.material_category, "STEEL");
    field_set(cat.material_code, "C-MAT");
    field_set(cat.overhead_code, "C-OVR");
    put_row("st/stprmc.m", cat);
    // Run before each case, because a refresh changes the stored codes and the next case must
    // start from the same four lines.
    const auto lines = [] {
        put_line("WO0001", 1, "P", "W1WIDGET", {"", "", "", ""});
        put_line("WO0001", 2, "S", "W1BOLT", {"OLD", "OLD", "OLD", "OLD"});
        // A line of type C is not refreshed, whatever the source: its codes, the blank ones too,
        // have to come back unchanged.
        put_line("WO0001", 3, "C", "W1WIDGET", {"KEEP", "", "KEEP", ""});
        put_line("WO0002", 1, "P", "W1WIDGET", {"OTHER", "", "", ""});
    };
    struct refresh_case {
        const char* source;
        // Source A or a blanks the codes of the P and S lines, set ones included, and leaves the
        // filling to the time of posting, where the header's codes come in. With no source, blank
        // codes are derived from the item and stored.
        std::vector<std::vector<std::string>> codes;  // lines 1 to 3 of WO0001, line 1 of WO0002
    } cases[] = {
        {"A", {{"", "", "", ""}, {"", "", "", ""}, {"KEEP", "", "KEEP", ""}, {"OTHER", "", "", ""}}},
        {"a", {{"", "", "", ""}, {"", "", "", ""}, {"KEEP", "", "KEEP", ""}, {"OTHER", "", "", ""}}},
        // The material line's codes were set: they stay.
        {"",
         {{"C-MAT", "C-OVR", "LAB-DEF", "OUT-DEF"}, {"OLD", "OLD", "OLD", "OLD"}, {"KEEP", "", "KEEP", ""},
          {"OTHER", "", "", ""}}},
    };
    for (const refresh_case& c : cases) {
        lines();
        const child_result r = in_process([&] {
            switches_on("");
            EXPECT_TRUE(wo_lines_expense_refresh("WO0001", c.source)) << c.source;
        });
        EXPECT_EQ(r.status, 0) << c.source;
        const std::string keys[4] = {line_key("WO0001", 1), line_key("WO0001", 2), line_key("WO0001", 3),
                                     line_key("WO0002", 1)};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(line_codes(keys[i]), c.codes[i]) << "source " << c.source << " " << keys[i];
    }
    // Every base line is still there, as it was.
    EXPECT_EQ(rows_of<bmwod_row>("bm/bmwod.m").size(), 4u);
}

// Run-log lines of the child.
std::vector<std::string> run_log;
// Appends to a vector at namespace scope, as the sink is a plain function and can capture nothing.
// The line is copied into a string because a string_view does not keep its text alive.
void log_capture(std::string_view line) { run_log.emplace_back(line); }

TEST(WorksOrderLineCodes, ALineAnotherUserHoldsIsWaitedForThenTheRefreshStops) {
    for (const char* t : {"bm/bmwod.m", "bm/bmwodpr.m"}) clear_table(t);
    // Three lines with the middle one held show what happens before, at and after the lock.
    for (int n = 1; n <= 3; ++n) put_line("WO0001", n, "P", "W1WIDGET", {"OLD", "OLD", "OLD", "OLD"});
    const std::vector<std::string> old = {"OLD", "OLD", "OLD", "OLD"};
    const std::vector<std::string> blanks = {"", "", "", ""};
    // A run without a user gives up after its tries: the lines before the
    // held one are done, the rest are not.
    with_row_locked("bm/bmwod.m", line_key("WO0001", 2).c_str(), [&] {
        // The row is held around the child's whole run, so the refresh meets the lock as that of
        // another user.
        const child_result r = in_child([] {
            // Makes this the run without a user. The second half leaves the setting alone and
            // answers the pop-ups from a script.
            _testing = 0;
            set_runlog_sink(log_capture);
            switches_on("");
            EXPECT_FALSE(wo_lines_expense_refresh("WO0001", "A"));
            // The status stays in errcode after the refusal, so a caller can tell a held line from
            // another failure.
            EXPECT_EQ(errcode, LOCKED);
            // ASSERT leaves the lambda when the count is wrong, so run_log[0] is not read from an
            // empty vector.
            ASSERT_EQ(run_log.size(), 1u);
            EXPECT_NE(run_log[0].find("WO0001    0020 is in use by another user"), std::string::npos) << run_log[0];
        });
        EXPECT_EQ(r.status, 0);
    });
    EXPECT_EQ(line_codes(line_key("WO0001", 1)), blanks);
    EXPECT_EQ(line_codes(line_key("WO0001", 2)), old);
    EXPECT_EQ(line_codes(line_key("WO0001", 3)), old);
    // A clerk is told and the line tried again after each answer; a
    // program that ends meanwhile leaves every line as it was.
    put_line("WO0001", 1, "P", "W1WIDGET", {"OLD", "OLD", "OLD", "OLD"});
    with_row_locked("bm/bmwod.m", line_key("WO0001", 2).c_str(), [&] {
        const child_result r = in_child([] {
            switches_on("");
            // Not expected to return. The row stays held and the script has two answers, so the
            // program ends while it waits for a third.
            wo_lines_expense_refresh("WO0001", "A");
            ADD_FAILURE() << "the refresh went on past the held line";
        }, "ENTER\nENTER\n");
        EXPECT_NE(r.status, 0) << "the script ran out while the line was still held";
        // One pop-up for the first try and one more after each of the two answers make three.
        EXPECT_EQ(popups(r.transcript).size(), 3u) << r.transcript;
    });
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(line_codes(line_key("WO0001", n)), old) << n;
}

TEST(WorksOrderLineCodes, UnderExpenseSourceABlankLineCodeTakesTheHeaders) {
    struct settle_case {
        const char* what;
        const char* breakdown;
        // A and a both bring in the header; B and a blank source skip it, so a blank code goes
        // straight to its default.
        const char* source;
        std::vector<const char*> line;
        // Under A with just L-LAB on the line, H-MAT and H-OVR come from the header, L-LAB stays,
        // and outwork ends at OUT-DEF because the header has none. TOTAL drops even the line's own
        // L-OVR.
        std::vector<std::string> out;
    } cases[] = {
        {"source A", "", "A", {"", "", "L-LAB", ""}, {"H-MAT", "H-OVR", "L-LAB", "OUT-DEF"}},
        {"source a", "", "a", {"", "", "", ""}, {"H-MAT", "H-OVR", "LAB-DEF", "OUT-DEF"}},
        {"another source", "", "B", {"", "", "L-LAB", ""}, {"MAT-DEF", "OVR-DEF", "L-LAB", "OUT-DEF"}},
        {"no source", "", "", {"L-MAT", "", "", ""}, {"L-MAT", "OVR-DEF", "LAB-DEF", "OUT-DEF"}},
        {"TOTAL under A", "TOTAL", "A", {"", "L-OVR", "", ""}, {"H-MAT", "", "", ""}},
    };
    for (const settle_case& c : cases) {
        const child_result r = in_process([&] {
            switches_on(c.breakdown);
            // Labour and outwork stay blank in this header, so the step from header to default is
            // covered as well.
            bmwoh_x header{};
            field_set(header.project, "P1");
            field_set(header.expense_source, c.source);
            field_set(header.material_expense, "H-MAT");
            field_set(header.overhead_expense, "H-OVR");
            bmwod_x line{};
            char* fields[4] = {line.material_expense, line.overhead_expense, line.labour_expense, line.outwork_expense};
            for (size_t i = 0; i < 4; ++i) field_set(fields[i], WO_CODE_SIZE, c.line[i]);
            char codes[4][WO_CODE_SIZE] = {};
            wo_line_project_codes(header, line, codes[0], codes[1], codes[2], codes[3]);
            const char* const f[4] = {codes[0], codes[1], codes[2], codes[3]};
            EXPECT_EQ(codes_of(f), c.out) << c.what;
        });
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

// ---------------------------------------------------------------- checks and periods

class WorksOrderChecks : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The rows and keys are shared by its tests, so
    // a test that changes one of these keys sets it back at its end.
    static void SetUpTestSuite() {
        currency_test::write_calendar("t1");
        set_key("NLCODESTR", "2-3");
        set_key("PRPERIOD", "2401");
        set_key("PRPOSTMISS", "ERROR");
        set_key("STYEAR", "24");
        set_key("STPERIOD", "03");
        set_key("ST_INSTAL", "YES");
        for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/prig.m", "nl/nlmast.m"}) clear_table(t);
        prpj_row p{};
        field_set(p.prpjkey_string, "P1");
        field_set(p.project_status, "LIVE");
        field_set(p.post_status, "O");
        // First link of the chain that yields an account: the project names IC2, the IC2 row below
        // has the mask AB-123, and a nominal account of that code exists. A posting that passes
        // therefore ends with AB-123.
        std::memcpy(p.integration_code, "IC2", 3);
        put_row("pr/prpj.m", p);
        // These four are the expense codes on file, so a code ending in -X in the tests below is
        // refused as unknown.
        for (const char* code : {"MAT-1", "OVR-1", "LAB-1", "OUT-1"}) {
            prer_row e{};
            field_set(e.code, code);
            field_set(e.code_type, "E");
            put_row("pr/prer.m", e);
        }
        prig_row ig{};
        field_set(ig.integration_code, "IC2");
        field_set(ig.mask1, "AB-123");
        put_row("pr/prig.m", ig);
        nlmast_row n{};
        field_set(n.nominal_code, "AB-123");
        n.code_type[0] = 'P';
        put_row("nl/nlmast.m", n);
    }
};

TEST_F(WorksOrderChecks, EachCodeIsCheckedInTurnAndTotalChecksOnlyTheMaterial) {
    struct check_case {
        const char* what;
        const char* breakdown;
        std::vector<const char*> codes;
        // -1 means that the posting may go ahead, 0 that it was refused.
        int result;
        // The check stops at the first refusal. With LAB-X the accounts of material and overhead
        // are already filled in, while labour and outwork stay blank and OUT-X raises no pop-up of
        // its own.
        std::vector<std::string> accounts;
        std::vector<std::string> messages;
    } cases[] = {
        {"all four pass", "", {"MAT-1", "OVR-1", "LAB-1", "OUT-1"}, -1, {"AB-123", "AB-123", "AB-123", "AB-123"}, {}},
        {"labour fails: outwork not checked", "", {"MAT-1", "OVR-1", "LAB-X", "OUT-X"}, 0,
         {"AB-123", "AB-123", "", ""}, {"POPUP invalid_expense (\"LAB-X\")"}},
        {"material fails first", "", {"MAT-X", "OVR-X", "LAB-1", "OUT-1"}, 0, {"", "", "", ""},
         {"POPUP invalid_expense (\"MAT-X\")"}},
        {"TOTAL: only the material", "TOTAL", {"MAT-1", "OVR-X", "LAB-X", "OUT-X"}, -1, {"AB-123", "", "", ""}, {}},
    };
    for (const check_case& c : cases) {
        const child_result r = in_process([&] {
            set_key("BMPRMATBRK", c.breakdown);
            wo_project_posting posting{};
            field_set(posting.project, "P1");
            for (size_t i = 0; i < 4; ++i) field_set(posting.expense[i], WO_CODE_SIZE, c.codes[i]);
            EXPECT_EQ(wo_project_post_check("01/03/24", posting), c.result) << c.what;
            std::vector<std::string> accounts;
            for (int i = 0; i < 4; ++i) accounts.push_back(text(posting.account[i], WO_ACCOUNT_SIZE));
            EXPECT_EQ(accounts, c.accounts) << c.what;
        }, "ENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        // Compares the whole list, so a second pop-up after the first refusal would fail the case
        // too.
        EXPECT_EQ(popups(r.transcript), c.messages) << c.what;
    }
    // The last case used TOTAL; later tests of the suite need the four codes checked separately.
    set_key("BMPRMATBRK", "");
}

TEST_F(WorksOrderChecks, TheHeaderAndLineChecksSettleTheirCodesFirst) {
    const child_result r = in_process([] {
        set_key("BMPRMATBRK", "");
        set_key("STPRMATEXP", "MAT-1");
        set_key("STPROVREXP", "OVR-1");
        set_key("STPRLABEXP", "LAB-1");
        // The default is not a code on file, so the result depends on where the outwork code comes
        // from: OUT-1 of the header passes, this one is refused.
        set_key("STPROUTEXP", "OUT-X");
        bmwoh_x header{};
        field_set(header.project, "P1");
        field_set(header.expense_source, "A");
        field_set(header.outwork_expense, "OUT-1");
        // A blank line: its codes can come from nothing but the header and the defaults.
        bmwod_x line{};
        wo_project_posting posting{};
        EXPECT_EQ(wo_line_project_check(header, line, "01/03/24", posting), -1) << "outwork from the header";
        EXPECT_EQ(text(posting.project), "P1");
        EXPECT_EQ(text(posting.expense[3], WO_CODE_SIZE), "OUT-1");
        // Without the source A the line no longer sees the header's OUT-1 and falls back to OUT-X.
        field_set(header.expense_source, "");
        EXPECT_EQ(wo_line_project_check(header, line, "01/03/24", posting), 0) << "outwork from OUT-X";
        // Starts from an empty posting, so no code or account of the line checks can carry over
        // into the header check.
        posting = wo_project_posting{};
        // The header uses its own OUT-1 although its expense source is blank; the source governs
        // just what the lines take over.
        EXPECT_EQ(wo_header_project_check(header, "01/03/24", posting), -1);
        EXPECT_EQ(text(posting.expense[0], WO_CODE_SIZE), "MAT-1");
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_expense"), std::string::npos) << r.transcript;
}

TEST_F(WorksOrderChecks, TheStockPeriodCountsOnlyWithStockControl) {
    struct period_case {
        const char* installed;
        const char* stock_period;
        // Year and period are joined, 24 and 03 giving 2403. Without stock control the STPERIOD of
        // 03 is ignored and PRPERIOD supplies 2401.
        const char* period;
    } cases[] = {
        {"YES", "03", "2403"},
        {"YES", "01", "2401"},
        {"NO", "03", "2401"},  // no stock period: the project period
    };
    for (const period_case& c : cases) {
        set_key("ST_INSTAL", c.installed);
        set_key("STPERIOD", c.stock_period);
        const child_result r = in_process([&] { EXPECT_STREQ(wo_project_period(), c.period) << c.installed; });
        EXPECT_EQ(r.status, 0) << c.installed << " " << c.stock_period;
    }
    // Back to the values of SetUpTestSuite for the other tests.
    set_key("ST_INSTAL", "YES");
    set_key("STPERIOD", "03");
}

TEST_F(WorksOrderChecks, AMovementTakesTheProjectsAccountOrFallsBackToItsTypesAccount) {
    // The account of last resort in this test, used when the project refuses and no element
    // account was passed in.
    set_key("STNLWOIACC", "5200");
    struct movement_case {
        const char* what;
        const char* expense;
        // The account passed in with the movement. When MAT-X is refused, 5300 given here goes
        // before the 5200 of the key; when MAT-1 is accepted, the project's AB-123 is used.
        const char* element;
        const char* account;
        bool project_account;
    } cases[] = {
        {"the project's account", "MAT-1", "", "AB-123", true},
        {"refused: the type's key", "MAT-X", "", "5200", false},
        {"refused: the element's account", "MAT-X", "5300", "5300", false},
    };
    for (const movement_case& c : cases) {
        const child_result r = in_process([&] {
            stnlmov_row rec{};
            field_set(rec.move_date, "05/03/24");
            char nl_account[ACCOUNT_BUFFER] = {};
            field_set(nl_account, sizeof nl_account, c.element);
            char out[WO_ACCOUNT_SIZE] = {};
            // A result above 0 says that out holds the project's account. After a refusal out is
            // filled all the same, with the fallback, so the account alone does not show which
            // happened.
            EXPECT_EQ(movement_project_period("P1", c.expense, rec, nl_account, 'Q', out) > 0, c.project_account)
                << c.what;
            EXPECT_EQ(text(out, sizeof out), c.account) << c.what;
        });
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
    }
}

// ---------------------------------------------------------------- the order's project

TEST_F(WorksOrderChecks, TheOrdersProjectIsRememberedUntilTheNextRefresh) {
    switches_on("");
    for (const char* t : {"bm/bmwoh.m", "bm/bmwohpr.m"}) clear_table(t);
    bmwoh_row h{};
    field_set(h.order_number, "WO0001");
    put_row("bm/bmwoh.m", h);
    put_header_codes("WO0001", "P1", "", {"", "", "", ""});
    // This order has a base row but no project row, which makes it an order without a project and
    // not an unknown one.
    bmwoh_row other{};
    field_set(other.order_number, "WO0003");
    put_row("bm/bmwoh.m", other);
    const child_result r = in_process([] {
        see_projects();
        char project[WO_CODE_SIZE] = {};
        std::vector<char> record(WO_PROJECT_RECORD_SIZE);
        // The first argument asks for a fresh lookup. With 0 the order number is not looked at:
        // asking for WO0003 still gives P1 until the next call with 1.
        wo_order_project(1, "WO0001", project, record.data());
        EXPECT_STREQ(project, "P1");
        EXPECT_EQ(text(reinterpret_cast<const prpj_row*>(record.data())->prpjkey_string), "P1");
        wo_order_project(0, "WO0003", project, record.data());
        EXPECT_STREQ(project, "P1") << "without refresh the remembered one";
        wo_order_project(1, "WO0003", project, record.data());
        EXPECT_STREQ(project, "") << "an order of no project";
        EXPECT_EQ(text(reinterpret_cast<const prpj_row*>(record.data())->prpjkey_string), "");
        // The record may be left out with a null pointer when just the project code is wanted.
        wo_order_project(1, "WO9999", project, nullptr);
        EXPECT_STREQ(project, "") << "no such order";
    });
    EXPECT_EQ(r.status, 0);
    // switches_on was called outside the child here, so its project setting is taken back for the
    // tests that follow.
    set_projects({});
}

// ---------------------------------------------------------------- blank records

TEST(WorksOrderBlanks, EachTextBlanksToItsCharactersAndEveryNumberIsZero) {
    bmwoh_row h;
    bmwoh_x hx;
    // Filled with x, so a byte that the clearing misses shows up in the comparisons.
    std::memset(&h, 'x', sizeof h);
    std::memset(&hx, 'x', sizeof hx);
    wo_project_clear(h, hx);
    bmwod_row l;
    bmwod_x lx;
    std::memset(&l, 'x', sizeof l);
    std::memset(&lx, 'x', sizeof lx);
    wo_line_project_clear(l, lx);
    // Copies by position and length, so NULs inside or after a text are compared like other
    // characters.
    const auto bytes = [](const void* row, int at, int n) {
        return std::string(static_cast<const char*>(row) + at, static_cast<size_t>(n));
    };
    // Built from a count, because a string made from the literal "\0" would be empty.
    const std::string zeros8(8, '\0');
    struct field_case {
        const char* what;
        const void* row;
        // Byte positions in the stored row. Inserting or widening a field shifts those after it,
        // and this table then has to follow.
        int offset;
        // Its length sets how many bytes are compared: the order number expects 10 blanks and 2
        // NULs, so bytes 0 to 11 are checked. The warehouse fills its 2 bytes, and the product
        // starts right after it at 14.
        std::string expected;
    } cases[] = {
        {"order number: 10 of 12", &h, 0, std::string(10, ' ') + std::string(2, '\0')},
        {"warehouse: 2, no terminator", &h, 12, "  "},
        {"product: 20 of 22", &h, 14, std::string(20, ' ') + std::string(2, '\0')},
        {"description: 40 of 42", &h, 60, std::string(40, ' ') + std::string(2, '\0')},
        {"status: 1 of 2", &h, 250, std::string(" ") + '\0'},
        {"the text of 80 before the numbers", &h, 494, std::string(80, ' ') + std::string(2, '\0')},
        {"quantity required", &h, 576, zeros8},
        {"the last cost", &h, 784, zeros8},
        {"line sequence and counters", &h, 792, std::string(24, '\0')},
        {"batch mode and firm planned", &h, 816, std::string(" ") + '\0' + " " + '\0'},
        {"line key: 14 of 16", &l, 0, std::string(14, ' ') + std::string(2, '\0')},
        {"component: 22 of 24", &l, 18, std::string(22, ' ') + std::string(2, '\0')},
        {"three flags of one byte", &l, 144, "   "},
        {"the text of 4 in 5", &l, 171, std::string(4, ' ') + '\0'},
        {"the first number", &l, 176, zeros8},
        {"the unit before conversion: 8, no terminator", &l, 400, std::string(8, ' ')},
        {"the line sequence", &l, 408, std::string(4, '\0')},
    };
    for (const field_case& c : cases)
        EXPECT_EQ(bytes(c.row, c.offset, static_cast<int>(c.expected.size())), c.expected) << c.what;
    // The extension structs are cleared to zeros throughout, their texts too, unlike the rows with
    // their blanks.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&hx), sizeof hx), std::string(sizeof hx, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&lx), sizeof lx), std::string(sizeof lx, '\0'));
}

}  // namespace
