// The rules and charges of a charge scheme on a temporary company: a rule
// of two lines made in the program and read back, the checks of a rule
// line and of the charge kinds in their order, the deletion of a rule
// closing the gap with all it compiled, an insert after the last rule, and
// the question before a cumulative threshold of a scheme in use changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "sales/charge_maintenance/charge_kinds.h"
#include "sales/charge_maintenance/scheme_header.h"
#include "sales/charge_maintenance/scheme_rules.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"
#include "tables/common_browses.h"
#include "tables/customer_hierarchy.h"
#include "tables/sales_ledger.h"
#include "tables/prices.h"
#include "tables/sales_bodisc.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;
namespace fs = std::filesystem;

// Built before main starts, as a namespace constant, so the company stands ready for the first
// test; run_entry puts its scripts and transcripts under its root.
const auto* env = temp_company();

// The copy is cut to N - 1 characters and always closed with a zero, and the bytes after the zero
// keep what they held. A value meant to fill its field to the last byte would lose its last
// character here, so such fields are filled with memcpy.
template <size_t N>
void set(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value);
}

// Trailing blanks are dropped, so a field padded to its width compares equal to the plain value;
// leading blanks stay, which is why some expectations put trim around the result.
std::string text(const char* field, size_t n) { return std::string(rtrim(field_text(field, n))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// Reads a whole table in the order the database gives, which the tests rely on when they take row
// 0 or row 1. The loop ends at the first negative result, and a table that cannot be opened gives
// an empty list just as an empty one does, so a test must expect a size before it indexes.
template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    if (!h.ok()) return out;
    Row r{};
    char key[128] = {};
    for (int mode = DBI_FIRST; dbi_read(h.get(), mode, key, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) out.push_back(r);
    return out;
}

// The rows are read into a plain 2048 byte buffer whatever the table is, as just their number is
// wanted.
size_t count_rows(const char* path) { return rows_of<std::array<char, 2048>>(path).size(); }

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

// The scheme header and what is compiled from it. The tests count rows over whole tables, so a row
// left by an earlier test would upset them; SetUp empties the list, and a test that runs two
// programs empties it again between them.
const char* const SCHEME_TABLES[] = {"ce/cgchgsch.m", "ce/cggrpsch.m", "ce/cgsrule.m",  "ce/cgchcode.m",
                                     "ce/cgchgdet.m", "ce/cgratcod.m", "ce/cgratdet.m", "ce/cgbascal.m",
                                     "ce/cgbasseq.m", "ce/cgcrit.m"};

// A valid scheme header at line level that is not free of charge, all other fields zero. A test
// that needs a different level or a new scheme changes its own copy.
cgchgsch_row line_scheme(const char* code) {
    cgchgsch_row h{};
    set(h.scheme_code, code);
    set(h.priority, "05");
    set(h.order_line, "L");
    set(h.calculation, "L");
    set(h.foc, "N");
    return h;
}

// A valid rule line: the numbers go through cg_number_text, so 1 is stored as "0001", and a start
// date is always given because rule_line_check refuses a line without one.
cg_rule_line rule_line(int rule, int line, const char* charge, const char* category, const char* warehouse = "",
                       const char* product = "") {
    cg_rule_line l{};
    set(l.rule_number, cg_number_text(rule).c_str());
    set(l.line_number, cg_number_text(line).c_str());
    set(l.charge_code, charge);
    set(l.category, category);
    set(l.warehouse, warehouse);
    set(l.product, product);
    set(l.start_date, "01/01/26");
    set(l.description, "Rule");
    return l;
}

// Gives each test empty scheme tables and the few master records that a valid rule needs: ledger
// code 4000, warehouse 01, product P1 and unit EA. The failing cases depend on what is absent as
// well, such as warehouse 09 and unit BOX.
class SchemeRules : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : SCHEME_TABLES) clear_table(t);
        for (const char* t : {"op/opheadsc.m", "op/ophead.m"}) clear_table(t);
        set_key("NLCODESTR", "4");
        // Only the first four bytes are filled; the rest of the ledger row stays zero.
        static char nl[1192] = {};
        std::memcpy(nl, "4000", 4);
        const dbi_handle table(dbi_open("nl/nlmast.m", 1, 0, 1));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its ledger code.
        ASSERT_TRUE(table.ok());
        dbi_write(table.get(), nl, sizeof nl, 0);
        stkwh_row wh{};
        set(wh.warehouse, "01");
        put_row("st/stkwh.m", wh);
        static stock_row item{};
        std::memcpy(item.warehouse, "01", 2);
        set(item.product, "P1");
        put_row("st/stock.m", item);
        stunitd_row unit{};
        set(unit.unit_code, "EA");
        put_row("st/stunitd.m", unit);
    }
};

// Runs "<bundle> charge_scheme_entry_main ''" under the script.
child_result run_entry(const char* bundle, const std::string& script) {
    // The process number and this counter make the file names unique, so two runs in one test, or
    // two test processes at once, do not overwrite each other's script or transcript.
    static int runs = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++runs);
    const fs::path script_path = env->root() / ("sr-script-" + tag);
    const fs::path transcript = env->root() / ("sr-transcript-" + tag);
    const fs::path err = env->root() / ("sr-err-" + tag);
    std::ofstream(script_path) << script;
    std::vector<std::string> e = program_environment(env->root(), "t1");
    e.push_back("VESTRA_SCRIPT=" + script_path.string());
    e.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    // The test lets go of its own database before the child program works on the same company, and
    // opens the company again afterwards so that the rows the child wrote can be read back.
    dbi_shutdown();
    child_result r;
    r.status = run_program({bundle, "charge_scheme_entry_main", ""}, e, err);
    db_company_open("t1");
    // The error output is joined to the transcript, so a failed expectation that prints it also
    // shows what the program complained about.
    r.transcript = read_file(transcript) + read_file(err);
    return r;
}

// A new line scheme, its header, then rule 1 of two lines: "A" on
// warehouse 01 and "S" on product P1 with a 12.5 % simple charge.
const char* const NEW_SCHEME_SCRIPT =
    "=LS01\nF9\n"
    "=7\nENTER\n=Line discount\nENTER\n=L\nENTER\nENTER\n=L\nENTER\nENTER\nENTER\nENTER\nENTER\n=4000\nF9\n"
    "F4\n"
    "=01\nENTER\nENTER\nENTER\nENTER\nENTER\n=A\nF9\n"
    "ENTER\nENTER\n=P1\nENTER\nENTER\nENTER\n=S\nF9\n"
    "=%\nENTER\nENTER\n=12.5\nF9\n"
    "F1\nF1\n";

// Follows the script from the keyboard to the tables. The line of kind "A" is joined to the next
// one, so no charge screen comes after it; the line of kind "S" ends the rule, brings up the
// simple charge form and causes the compile.
TEST_F(SchemeRules, ARuleOfTwoLinesMadeInTheProgram) {
    install_projects({"DA0514"});
    for (const char* bundle : {VESTRAD_BIN, VESTRAP_BIN}) {
        // Both programs key in the same scheme LS01, so the second must not find what the first
        // one stored.
        for (const char* t : SCHEME_TABLES) clear_table(t);
        const child_result r = run_entry(bundle, NEW_SCHEME_SCRIPT);
        ASSERT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "FORM static_rules_one")) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "FORM simple")) << r.transcript;
        const auto headers = rows_of<cgchgsch_row>("ce/cgchgsch.m");
        ASSERT_EQ(headers.size(), 1u) << r.transcript;
        // Priority was keyed as 7 and is stored with two digits.
        EXPECT_EQ(text(headers[0].priority), "07");
        EXPECT_EQ(text(headers[0].new_record), "");
        EXPECT_EQ(text(headers[0].order_line), "L");
        const auto groups = rows_of<cggrpsch_row>("ce/cggrpsch.m");
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(text(groups[0].group_flag), "S");
        const auto rules = rows_of<cgsrule_row>("ce/cgsrule.m");
        ASSERT_EQ(rules.size(), 1u);
        // The key is the scheme code in four characters followed by the rule number in four. A
        // shorter code is padded with blanks, as in "DR  0001".
        EXPECT_EQ(std::string(rules[0].rule_key, 8), "LS010001");
        // Two lines make one rule row, and it carries the kind of the last line; the conditions of
        // both lines are kept in the criteria.
        EXPECT_EQ(text(rules[0].category), "S");
        EXPECT_EQ(text(rules[0].charge_code), "0001");
        // The rule comes back as its two lines.
        const rule_list lines = scheme_rules_load("LS01");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(text(lines[0].warehouse), "01");
        EXPECT_EQ(text(lines[0].category), "A");
        EXPECT_EQ(text(lines[1].product), "P1");
        EXPECT_EQ(text(lines[1].category), "S");
        EXPECT_EQ(text(lines[1].line_number), "0002");
        // The charge as compiled, and nothing else.
        const auto rates = rows_of<cgratcod_row>("ce/cgratcod.m");
        ASSERT_EQ(rates.size(), 1u);
        EXPECT_EQ(text(rates[0].rate_qualifier), "PERCENTAGE");
        const auto details = rows_of<cgratdet_row>("ce/cgratdet.m");
        ASSERT_EQ(details.size(), 1u);
        EXPECT_EQ(std::string(trim(text(details[0].rate_value))), "12.5");
        const auto codes = rows_of<cgchcode_row>("ce/cgchcode.m");
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(std::string(codes[0].code_key, 8), "LS010001");
        EXPECT_EQ(text(codes[0].gl_code), "4000");
        EXPECT_EQ(text(codes[0].split_discount), "N");
        EXPECT_EQ(count_rows("ce/cgchgdet.m"), 1u);
        EXPECT_EQ(count_rows("ce/cgbascal.m"), 1u);
        EXPECT_EQ(count_rows("ce/cgbasseq.m"), 1u);
        // The texts are joined before the search, so the test does not depend on which criteria
        // row holds which condition.
        std::string criteria;
        for (const cgcrit_row& c : rows_of<cgcrit_row>("ce/cgcrit.m")) {
            EXPECT_EQ(c.crit_type, 'C') << "only the rule's criteria";
            criteria += text(c.criteria_text);
        }
        EXPECT_TRUE(has(criteria, "001_WAREHOUSE==\"01\"")) << criteria;
        EXPECT_TRUE(has(criteria, "002_PRODUCT==\"P1\"")) << criteria;
    }
    // Back to no projects for the tests that follow.
    install_projects({});
}

// F2 on a rule line's customer lists the customers and on its price list
// the price lists; what is chosen with F9 stands on the line and is kept
// with the rule. F2 on a field without a list says so.
TEST_F(SchemeRules, TheRuleLineBrowsesCustomersAndPriceLists) {
    install_projects({"DA0514"});
    // SetUp does not empty these two tables. With one row in each, F9 directly after F2 can choose
    // nothing but C1 and P01.
    clear_table("sl/slcust.m");
    clear_table("op/oplist.m");
    slcust_row customer{};
    set(customer.customer, "C1");
    set(customer.name, "First customer");
    put_row("sl/slcust.m", customer);
    oplist_row list{};
    std::memcpy(list.list_code, "P01", 3);
    put_row("op/oplist.m", list);
    const std::string script =
        "=LS02\nF9\n"
        "=7\nENTER\n=Line discount\nENTER\n=L\nENTER\nENTER\n=L\nENTER\nENTER\nENTER\nENTER\nENTER\n=4000\nF9\n"
        "F4\n"
        "=01\nENTER\nF2\nF9\nENTER\nENTER\nENTER\nENTER\n=S\nENTER\nF2\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nF2\nF9\nF9\n"
        "=%\nENTER\nENTER\n=12.5\nF9\n"
        "F1\nF1\n";
    const child_result r = run_entry(VESTRAD_BIN, script);
    // Reset before the first ASSERT, which would leave the test at once and skip a reset further
    // down.
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "no_browse")) << "F2 on the description";
    const rule_list lines = scheme_rules_load("LS02");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(text(lines[0].customer), "C1") << r.transcript;
    EXPECT_EQ(text(lines[0].price_list), "P01") << r.transcript;
    EXPECT_EQ(text(lines[0].category), "S");
}

// The forms drawn together with the first block of form: the FORM lines
// and their field lines just before it in the transcript.
std::vector<std::string> forms_shown_with(const std::string& transcript, const std::string& form) {
    // Returns the form names nearest first, and an empty list when the form was never shown, so a
    // caller must first make sure that it was.
    std::vector<std::string> lines;
    std::istringstream in(transcript);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::vector<std::string> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A search from position 0 that gives 0 means "starts with". The blank after the name
        // keeps "simple" from matching a longer form name that begins the same way.
        if (lines[i].rfind("FORM " + form + " ", 0) != 0) continue;
        for (size_t j = i; j-- > 0;) {
            // The name lies between "FORM " and the next blank: "FORM abc 1" gives "abc". Field
            // lines, indented by two blanks and holding " = ", are passed over, and any other line
            // ends the block.
            if (lines[j].rfind("FORM ", 0) == 0) out.push_back(lines[j].substr(5, lines[j].find(' ', 5) - 5));
            else if (lines[j].rfind("  ", 0) != 0 || lines[j].find(" = ") == std::string::npos) break;
        }
        break;
    }
    return out;
}

// The charge screen is drawn on the rows of the rule line, so the rule
// line must be off the screen while it is read.
TEST_F(SchemeRules, TheChargeScreenIsNotDrawnOverTheRuleLine) {
    install_projects({"DA0514"});
    const child_result r = run_entry(VESTRAD_BIN, NEW_SCHEME_SCRIPT);
    ASSERT_EQ(r.status, 0) << r.transcript;
    // Needed before the loop: without the form the list would be empty and the loop would pass
    // without checking anything.
    ASSERT_TRUE(has(r.transcript, "FORM simple")) << r.transcript;
    for (const std::string& f : forms_shown_with(r.transcript, "simple"))
        EXPECT_NE(f, "charge_scheme_rules") << r.transcript;
    install_projects({});
}

// Each case starts from a line that passes and spoils one thing, or changes the arguments around
// it, so the check that answers is the one named. The check must give 0 with the right form field,
// or -1 where cursor is 0.
TEST_F(SchemeRules, RuleLineChecksInTheirOrder) {
    // before and stored are the kind the line had earlier and the kind on file, foc and level the
    // header's free of charge flag and its order or line level.
    struct check_case {
        const char* what;
        cg_rule_line line;
        const char* qty;
        const char* before;
        const char* stored;
        const char* foc;
        const char* level;
        int cursor;  // 0: passes
        const char* message;
    };
    // Takes the line by value, so base stays valid for the cases after it.
    auto with = [](cg_rule_line l, auto change) {
        change(l);
        return l;
    };
    const cg_rule_line base = rule_line(1, 1, "0001", "S", "01", "P1");
    // Some cases hang on more than one value. The end date 31/12/25 must fail against the start
    // 01/01/26 although its text sorts after it, so the two have to be compared as dates. Kind "S"
    // is fine by itself, but fails when the line was "A" before, since further lines of the rule
    // follow, and when "T" is on file. A quantity of 5 in EA fails without the expressed flag and
    // passes with "Y".
    const check_case cases[] = {
        {"plain", base, "", "", "", "N", "L", 0, ""},
        {"unknown warehouse", with(base, [](auto& l) { set(l.warehouse, "09"); }), "", "", "", "N", "L", 1,
         "invalid_whouse"},
        {"quote in a warehouse", with(base, [](auto& l) { set(l.warehouse, "0\""); }), "", "", "", "N", "L", 1,
         "invalid_whouse"},
        {"bars in a product", with(base, [](auto& l) { set(l.product, "P||1"); }), "", "", "", "N", "L", 3,
         "invalid_product"},
        {"bracket in a price list", with(base, [](auto& l) { set(l.price_list, "A)"); }), "", "", "", "N", "L", 12,
         "invalid_pr_list"},
        {"no start date", with(base, [](auto& l) { set(l.start_date, ""); }), "", "", "", "N", "L", 4,
         "invalid_start_date"},
        {"part on an order scheme", with(base, [](auto& l) { set(l.category, "P"); }), "", "", "", "N", "O", 6,
         "invalid_part"},
        {"free kind on a plain scheme", with(base, [](auto& l) { set(l.category, "F"); }), "", "", "", "N", "L", 6,
         "invalid_cat_type"},
        {"plain kind on a free scheme", base, "", "", "", "Y", "L", 6, "only_foc"},
        {"a joined line made last", base, "", "A", "A", "N", "L", 6, "more_criteria_exist"},
        {"a saved kind changed", base, "", "S", "T", "N", "L", 6, "cannot_change_calc"},
        {"unit word", with(base, [](auto& l) { set(l.unit, "BOX"); }), "", "", "", "N", "L", 8,
         "invalid_unit_type"},
        {"end before start", with(base, [](auto& l) { set(l.end_date, "31/12/25"); }), "", "", "", "N", "L", 9,
         "invalid_end_date"},
        {"unknown customer hierarchy", with(base, [](auto& l) { set(l.cust_hier, "H1"); }), "", "", "", "N", "L", 10,
         "invalid_cust_hier"},
        {"quantity without its flag", with(base, [](auto& l) { set(l.unit, "EA"); }), "5", "", "", "N", "L", 13,
         "required_unit_exp"},
        {"in this unit without a unit", with(base, [](auto& l) { set(l.expressed, "Y"); }), "5", "", "", "N", "L", 13,
         "invalid_unit_exp"},
        {"quantity in a unit",
         with(base,
              [](auto& l) {
                  set(l.unit, "EA");
                  set(l.expressed, "Y");
              }),
         "5", "", "", "N", "L", 0, ""},
        {"below 0",
         with(base,
              [](auto& l) {
                  set(l.unit, "EA");
                  set(l.expressed, "N");
              }),
         "-1", "", "", "N", "L", 5, "invalid_quantity"},
    };
    // One ENTER a case is enough to close the pop-up of each failing one; the two cases that pass
    // leave theirs unused.
    std::string keys;
    for (size_t i = 0; i < std::size(cases); ++i) keys += "ENTER\n";
    const child_result r = in_process(
        [&] {
            for (const auto& c : cases) {
                // A copy, because the check writes the minimum quantity into the line and the case
                // itself is const.
                cg_rule_line l = c.line;
                int cursor = 0;
                EXPECT_EQ(rule_line_check(l, c.qty, &cursor, c.before, c.stored, c.foc, c.level), c.cursor ? 0 : -1)
                    << c.what;
                if (c.cursor) {
                    EXPECT_EQ(cursor, c.cursor) << c.what;
                }
            }
        },
        keys);
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The pop-ups can be looked for only now, when the transcript of the whole run is at hand.
    for (const auto& c : cases)
        if (c.cursor) {
            EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.message)) << c.what;
        }
}

// The customer and its hierarchy together: the hierarchy on file, so that
// the check reached is the one of both given.
TEST_F(SchemeRules, ACustomerAndItsHierarchyTogether) {
    // Without H1 on file the check would stop at the unknown hierarchy and return to field 10.
    slcusths_row hier{};
    std::memcpy(hier.parent, "0000000001", 10);
    set(hier.code, "H1");
    put_row("sl/slcusths.m", hier);
    static slcust_row customer{};
    set(customer.customer, "C1");
    put_row("sl/slcust.m", customer);
    const child_result r = in_process(
        [] {
            cg_rule_line l = rule_line(1, 1, "0001", "S", "01");
            set(l.customer, "C1");
            set(l.cust_hier, "H1");
            int cursor = 0;
            EXPECT_EQ(rule_line_check(l, "", &cursor, "", "", "N", "L"), 0);
            // The clerk is sent back to the customer, field 2, not to the hierarchy in field 10.
            EXPECT_EQ(cursor, 2);
        },
        "ENTER\n");
    EXPECT_TRUE(has(r.transcript, "POPUP cust_or_hier")) << r.transcript;
}

// Calls the checks of the simple, threshold and free of charge kinds directly. They give -1 for
// valid and 0 after a pop-up, as rule_line_check does, but name the field to return to by its text
// instead of a number.
TEST_F(SchemeRules, ChargeChecks) {
    const child_result r = in_process(
        [] {
            std::string cursor;
            size_t row = 0;
            simple_rate s{};
            set(s.rate_qualifier, "%");
            set(s.split_discount, "N");
            set(s.amount_perc, "12.5");
            set(s.per_unit, "Y");
            set(s.unit, "EA");
            // A percentage cannot be charged per unit, so per_unit "Y" is refused although EA is a
            // known unit.
            EXPECT_EQ(simple_rate_check(s, &cursor, "L"), 0);
            EXPECT_EQ(cursor, "per_unit");
            // The short "%" is replaced by the full word in the caller's record, even though the
            // check as a whole failed.
            EXPECT_EQ(text(s.rate_qualifier), "PERCENTAGE");
            set(s.per_unit, "N");
            set(s.unit, "");
            EXPECT_EQ(simple_rate_check(s, &cursor, "L"), -1);
            // Eleven bytes hold the ten characters of "PERCENTAGE" and the closing zero; the full
            // word is written over the short one in place.
            char qualifier[11] = "T";
            EXPECT_TRUE(rate_qualifier_check(qualifier, sizeof qualifier));
            EXPECT_EQ(std::string(qualifier), "TRANCURR");

            const cgchgsch_row h = line_scheme("TH");
            auto band = [](double from, double to, const char* value) {
                threshold_band b{};
                set(b.threshold_type, "T");
                set(b.rate_qualifier, "%");
                set(b.split_discount, "N");
                set(b.unit_type, "EA");
                set(b.value_perc, value);
                b.from_value = from;
                b.to_value = to;
                return b;
            };
            // The second band starts at 50, inside the first one that runs to 100, so the pop-up
            // points at row 1, counted from 0.
            std::vector<threshold_band> overlap = {band(0, 100, "5"), band(50, 500, "10")};
            EXPECT_EQ(threshold_bands_check(overlap, &cursor, &row, "", h), 0);
            EXPECT_EQ(cursor, "from_value");
            EXPECT_EQ(row, 1u);
            // A band may start exactly where the one before it ends: 100 after 0 to 100 is no
            // overlap.
            std::vector<threshold_band> touching = {band(0, 100, "5"), band(100, 500, "10"), band(0, 0, "")};
            EXPECT_EQ(threshold_bands_check(touching, &cursor, &row, "", h), -1) << "a trailing blank band is left";
            // A blank band is refused when a filled one follows, and the row given back is that of
            // the filled band, 2, not of the blank one.
            std::vector<threshold_band> gap = {band(0, 100, "5"), band(0, 0, ""), band(200, 500, "10")};
            EXPECT_EQ(threshold_bands_check(gap, &cursor, &row, "", h), 0);
            EXPECT_EQ(row, 2u);
            // The band is valid by itself; it fails because the "C" passed in is not what the
            // band's own cumulative field holds, which is blank.
            std::vector<threshold_band> changed = {band(0, 100, "5")};
            EXPECT_EQ(threshold_bands_check(changed, &cursor, &row, "C", h), 0);
            EXPECT_EQ(cursor, "cum_thresh");

            foc_head head{};
            set(head.multiple, "N");
            set(head.step, "5");
            foc_line free{};
            set(free.quantity, "1");
            set(free.unit_type, "EA");
            set(free.product_code, "P1");
            // With multiple "N" a step has no meaning, so the 5 left in it is refused and the
            // cursor goes to value_qty.
            EXPECT_EQ(free_of_charge_check({free}, &cursor, &row, head, "L"), 0);
            EXPECT_EQ(cursor, "value_qty");
            set(head.multiple, "Q");
            set(head.step_unit, "BOX");
            // Under "Q" the same step of 5 is accepted, and the check gets as far as the step's
            // unit, BOX, which is not on file.
            EXPECT_EQ(free_of_charge_check({free}, &cursor, &row, head, "L"), 0);
            EXPECT_EQ(cursor, "curr_unit");
            set(head.step_unit, "EA");
            EXPECT_EQ(free_of_charge_check({free}, &cursor, &row, head, "L"), -1);
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Six calls above are refused, each with its own message and each using one of the six ENTER
    // keys.
    for (const char* m : {"invalid_per_unit", "invalid_qty_from", "no_blank_line", "no_change_thresh", "must_be_blank",
                          "invalid_unit"})
        EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + m)) << m << r.transcript;
}

// Four rules, each with a compiled simple charge.
void four_rules() {
    // Goes through the same order as the program: header, rule rows, then for each rule its
    // criteria and its charge. The ASSERT macros leave only this helper, so a failure is recorded
    // but the calling test carries on.
    cgchgsch_row h = line_scheme("DR");
    ASSERT_EQ(charge_scheme_header_save(h), 0);
    rule_list lines;
    for (int n = 1; n <= 4; ++n) lines.push_back(rule_line(n, 1, cg_number_text(n).c_str(), "S", "01"));
    ASSERT_EQ(scheme_rules_write(lines, "DR"), 0);
    for (int n = 1; n <= 4; ++n) {
        // Rules are numbered from 1 while the list is indexed from 0.
        ASSERT_EQ(compile_rule_criteria(h, lines, static_cast<size_t>(n - 1)), 0);
        cg_simple_rate rate;
        // The rate equals the rule number, so the four charges differ from each other.
        rate.value = std::to_string(n);
        rate.qualifier = "PERCENTAGE";
        const std::string key = cg_charge_code_key("DR", cg_number_text(n).c_str());
        ASSERT_EQ(compile_simple(rate, key.c_str(), h), 0);
        cgchcode_row code{};
        set(code.code_key, key.c_str());
        set(code.gl_code, "4000");
        // The charge code row is put in here by hand, as no charge screen runs to save it.
        put_row("ce/cgchcode.m", code);
    }
}

TEST_F(SchemeRules, DeletingARuleClosesTheGapAndTakesAllItCompiled) {
    four_rules();
    ASSERT_EQ(scheme_rule_delete("DR", 2), 0);
    const auto rules = rows_of<cgsrule_row>("ce/cgsrule.m");
    ASSERT_EQ(rules.size(), 3u);
    // The rule numbers close up but the charge codes stay with their rules: old rule 3 becomes
    // rule 2 and keeps code 0003. The compiled rows are filed under the charge code, so they need
    // no renumbering.
    const char* expected[][2] = {{"DR  0001", "0001"}, {"DR  0002", "0003"}, {"DR  0003", "0004"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(rules[i].rule_key, 8), expected[i][0]);
        EXPECT_EQ(text(rules[i].charge_code), expected[i][1]);
    }
    // This is the scheme with charge code 0002, the one the deleted rule had. The same eight
    // characters are still a valid key in cgsrule.m, where they now mean rule 2.
    const std::string gone = "DR  0002";
    for (const auto& c : rows_of<cgchcode_row>("ce/cgchcode.m")) EXPECT_NE(std::string(c.code_key, 8), gone);
    for (const auto& c : rows_of<cgchgdet_row>("ce/cgchgdet.m")) EXPECT_NE(std::string(c.detail_code, 8), gone);
    for (const auto& c : rows_of<cgratcod_row>("ce/cgratcod.m")) EXPECT_NE(std::string(c.rate_code, 8), gone);
    for (const auto& c : rows_of<cgratdet_row>("ce/cgratdet.m")) EXPECT_NE(std::string(c.rate_detail_key, 8), gone);
    for (const auto& c : rows_of<cgbascal_row>("ce/cgbascal.m")) EXPECT_NE(std::string(c.base_calc_code, 8), gone);
    for (const auto& c : rows_of<cgbasseq_row>("ce/cgbasseq.m")) EXPECT_NE(std::string(c.base_calc_code, 8), gone);
    // The owner is compared over its full 16 characters, so the key is written out with its
    // blanks.
    for (const auto& c : rows_of<cgcrit_row>("ce/cgcrit.m")) EXPECT_NE(std::string(c.crit_owner, 16), "DR  0002        ");
    EXPECT_EQ(count_rows("ce/cgchgdet.m"), 3u);
    EXPECT_EQ(count_rows("ce/cgcrit.m"), 3u);
    // The list read back, and a rule inserted after the last: the next
    // number, and a charge code above the highest in use.
    rule_list list = scheme_rules_load("DR");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(text(list[1].charge_code), "0003");
    // The codes in use are 0001, 0003 and 0004. The new one is one above the highest, 0005; the
    // freed 0002 is not given out again.
    const size_t at = rule_line_insert(3, list);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(text(list[at].rule_number), "0004");
    EXPECT_EQ(text(list[at].charge_code), "0005");
    // Inserted after the first: the others move one up.
    const size_t first = rule_line_insert(1, list);
    // The list now holds five lines, and the three after the new one go from numbers 2, 3 and 4 to
    // 3, 4 and 5.
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(text(list[first].rule_number), "0002");
    EXPECT_EQ(text(list[2].rule_number), "0003");
    EXPECT_EQ(text(list[4].rule_number), "0005");
    // Moving rule 4 to position 1.
    rule_line_move(4, 1, list);
    // Before the move the codes of rules 1 to 5 were 0001, 0006, 0003, 0004 and 0005. Rule 4 goes
    // to the front with its code, rules 1 to 3 each move one down, and rule 5 stays.
    EXPECT_EQ(text(list[0].charge_code), "0004");
    EXPECT_EQ(text(list[0].rule_number), "0001");
    EXPECT_EQ(text(list[1].rule_number), "0002");
    EXPECT_EQ(text(list[1].charge_code), "0001");
}

// Whether a scheme is in use is found in two steps: opheadsc.m names the orders that carry the
// scheme, and ophead.m gives the status of each order. Both rows must therefore agree on order
// number 0000000042.
TEST_F(SchemeRules, ACumulativeThresholdAsksOnlyWhileAnOpenOrderUsesTheScheme) {
    cgchgsch_row h = line_scheme("CU");
    set(h.order_line, "O");
    opheadsc_row used{};
    // The code is written with its blanks to the full four characters, as it stands in the keys.
    std::memcpy(used.scheme, "CU  ", 4);
    std::memcpy(used.order_number, "0000000042", 10);
    std::memcpy(used.line_number, "0000", 4);
    std::memcpy(used.sequence, "000001", 6);
    put_row("op/opheadsc.m", used);
    static ophead_row order{};
    std::memcpy(order.order_number, "0000000042", 10);
    set(order.status, "1");
    put_row("op/ophead.m", order);
    // Open: the clerk is asked; F1 keeps, F9 changes.
    const child_result asked = in_child(
        [&] {
            // The two keys of the script answer these two calls in turn, so their order matters.
            EXPECT_FALSE(scheme_change_confirm(h));
            EXPECT_TRUE(scheme_change_confirm(h));
        },
        "F1\nF9\n");
    EXPECT_EQ(asked.status, 0) << asked.transcript;
    EXPECT_TRUE(has(asked.transcript, "confirm_change")) << asked.transcript;
    // Invoiced: no question.
    set(order.status, "8");
    // The same order is written again with status 8, while its opheadsc.m row stays. The scheme is
    // still named by an order, but no longer by an open one.
    put_row("op/ophead.m", order);
    const child_result quiet = in_child([&] { EXPECT_TRUE(scheme_change_confirm(h)); });
    EXPECT_EQ(quiet.status, 0) << quiet.transcript;
    EXPECT_FALSE(has(quiet.transcript, "confirm_change")) << quiet.transcript;
}

// The band screen of a threshold charge: bands added with F8 are checked,
// compiled and saved with the charge code row's type.
TEST_F(SchemeRules, AThresholdChargeEnteredOnItsScreen) {
    // The first F9 is refused, as the second band runs from 50 while the first ends at 100. ENTER
    // closes the pop-up with the cursor on the from value, so the script can type 100 there and
    // save with the second F9.
    const child_result r = in_process(
        [] {
            cgchgsch_row h = line_scheme("TS");
            set(h.new_record, "NEWREC");
            const std::string key = cg_charge_code_key("TS", "0001");
            cgchcode_row code{};
            set(code.code_key, key.c_str());
            set(code.gl_code, "4000");
            // Gives -1 once the charge is saved; the refused attempt before it does not end the
            // screen.
            EXPECT_EQ(charge_rate_threshold(key.c_str(), code, h, "", CHARGE_ENTRY), -1);
        },
        "=T\nENTER\n=%\nENTER\n=EA\nENTER\nENTER\n=0\nENTER\n=100\nENTER\n=5\nF8\n=50\nENTER\n=500\nENTER\n=10\n"
        "F9\nENTER\n=100\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_qty_from")) << r.transcript;
    const auto codes = rows_of<cgchcode_row>("ce/cgchcode.m");
    ASSERT_EQ(codes.size(), 1u);
    // The type was keyed on the band but is also kept on the charge code row.
    EXPECT_EQ(text(codes[0].threshold_type), "T");
    EXPECT_EQ(text(codes[0].split_discount), "N");
    const auto bands = rows_of<cgratdet_row>("ce/cgratdet.m");
    ASSERT_EQ(bands.size(), 2u) << r.transcript;
    EXPECT_EQ(text(bands[1].rate_value), "10");
    // The corrected value was stored, not the 50 typed first, and it is written with two decimals.
    EXPECT_EQ(std::string(trim(text(bands[1].from_value))), "100.00");
    EXPECT_EQ(text(rows_of<cgratcod_row>("ce/cgratcod.m")[0].rate_qualifier), "PERCENTAGE");
}

// F3 on the rules list: the fourth rule moved to the first place, the
// others following, as the rule rows are stored.
TEST_F(SchemeRules, ARuleMovedOnTheList) {
    four_rules();
    install_projects({"DA0514"});
    // Three DOWN keys reach rule 4 on the list; after F3 three UP keys bring the position to 1,
    // and F9 confirms it.
    const child_result r = run_entry(VESTRAD_BIN, "=DR\nF9\nF9\nDOWN\nDOWN\nDOWN\nF3\nUP\nUP\nUP\nF9\nF1\nF1\n");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto rules = rows_of<cgsrule_row>("ce/cgsrule.m");
    ASSERT_EQ(rules.size(), 4u) << r.transcript;
    // The rows come in rule number order, so this is the charge code now held by rules 1 to 4.
    // Each rule keeps its code, and through it the charge compiled earlier.
    const char* expected[] = {"0004", "0001", "0002", "0003"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(text(rules[i].charge_code), expected[i]) << i << r.transcript;
    EXPECT_EQ(scheme_rules_load("DR").size(), 4u) << "each rule still finds its criteria";
}

// F8 on the rules list by product hierarchy: the rule of a plain product
// comes before the rule of a hierarchy code.
TEST_F(SchemeRules, RulesPutInOrderByProductHierarchy) {
    cgchgsch_row h = line_scheme("RS");
    ASSERT_EQ(charge_scheme_header_save(h), 0);
    // The rules start in the wrong order on purpose: the first gets a product hierarchy code and
    // no product, the second names product P1.
    rule_list lines = {rule_line(1, 1, "0001", "S"), rule_line(2, 1, "0002", "S", "", "P1")};
    set(lines[0].prod_hier, "H1");
    ASSERT_EQ(scheme_rules_write(lines, "RS"), 0);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(compile_rule_criteria(h, lines, i), 0);
        cgchcode_row code{};
        set(code.code_key, cg_charge_code_key("RS", lines[i].charge_code).c_str());
        set(code.gl_code, "4000");
        put_row("ce/cgchcode.m", code);
    }
    install_projects({"DA0514"});
    // After F8 the menu opens on customer, so one DOWN is needed to choose product before F9.
    const child_result r = run_entry(VESTRAD_BIN, "=RS\nF9\nF9\nF8\nDOWN\nF9\nF1\nF1\n");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM Hierarchy")) << r.transcript;
    const auto rules = rows_of<cgsrule_row>("ce/cgsrule.m");
    ASSERT_EQ(rules.size(), 2u) << r.transcript;
    // The rows have changed places but not charge codes: rule 1 now holds 0002, the rule for P1.
    EXPECT_EQ(text(rules[0].charge_code), "0002") << r.transcript;
    EXPECT_EQ(text(rules[1].charge_code), "0001");
    // Loaded again to show that the criteria followed their rules, since the product and the
    // hierarchy code are read from the conditions.
    const rule_list back = scheme_rules_load("RS");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(text(back[0].product), "P1");
    EXPECT_EQ(text(back[1].prod_hier), "H1") << "a hierarchy code read back from its condition";
}

}  // namespace
