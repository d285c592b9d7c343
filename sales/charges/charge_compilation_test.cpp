// Rules and charges compiled into criteria rows and base calculations on a
// temporary company, and read back by the engine.
#include "sales/charges/charge_compilation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_test_rows.h"
#include "sales/charges/criteria_solving.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

using namespace charge_test;

// The call is made while the program's globals are initialised, before a test body runs; the tests
// below use its company without naming the pointer.
TempCompanyEnvironment* const company = temp_company();

// The array size is deduced from the field, so a longer value is cut to N-1 characters and the
// field still ends in a null: "0001" just fills a char[5].
template <size_t N>
void set(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value);
}

// Fields not named here stay zero, so a line has no minimum quantity, unit or dates unless the
// test adds them; an empty warehouse, product or customer adds no condition to the criteria.
cg_rule_line rule_line(int rule, const char* category, const char* warehouse, const char* product,
                       const char* customer = "") {
    cg_rule_line l{};
    std::snprintf(l.rule_number, sizeof l.rule_number, "%04d", rule);
    set(l.charge_code, "0001");
    set(l.warehouse, warehouse);
    set(l.product, product);
    set(l.customer, customer);
    set(l.category, category);
    set(l.expressed, "N");
    return l;
}

// The scheme code is fixed at "RC", but the compile functions for charges take their key
// separately, which is how tests below write under "TH" and "FO" with this same header.
cgchgsch_row header(const char* order_line, const char* calculation, const char* after = "", const char* services = "N") {
    cgchgsch_row h{};
    set(h.scheme_code, "RC");
    set(h.order_line, order_line);
    set(h.calculation, calculation);
    set(h.after_discount, after);
    set(h.include_services, services);
    return h;
}

std::string criteria_of(const char* owner_scheme, const char* code) {
    std::string text;
    CGLoadCriteria(text, ("C" + cg_rule_criteria_owner(owner_scheme, code)).c_str());
    return text;
}

int criteria_rows(char type, const char* owner) {
    int n = 0;
    for (int line = 1; line < 20; ++line) {
        std::string one;
        char key[24];
        std::snprintf(key, sizeof key, "%s", cg_criteria_key(type, owner, line).c_str());
        cgcrit_row row{};
        if (!FileRead(CG_CRITERIA_FILE, 1, 'D', 1, key, 0, &row, 0) || errcode != 0) break;
        EXPECT_LT(std::strlen(row.criteria_text), 95u) << line;
        ++n;
    }
    // The failed read that ends the loop leaves an error code behind; it is reset so that the next
    // call does not start with it.
    errcode = 0;
    return n;
}

std::vector<std::string> base_lines(const char* code) {
    std::vector<std::string> out;
    std::string joined;
    for (int n = 1; n < 10; ++n) {
        std::string one;
        char seq[8];
        std::snprintf(seq, sizeof seq, "%04d", n);
        char key[32];
        std::snprintf(key, sizeof key, "%s", cg_base_line_key(code, seq).c_str());
        cgbasseq_row row{};
        // A read that succeeds is not enough: the first 20 bytes, the calculation's own code, must
        // equal the key's, or a row of another calculation would be taken for a further line.
        if (!FileRead(CG_BASE_LINES_FILE, 1, 'D', 1, key, 0, &row, 0) || errcode != 0 ||
            std::memcmp(row.base_calc_code, key, 20) != 0)
            break;
        out.emplace_back(row.expression, strnlen(row.expression, sizeof row.expression));
    }
    errcode = 0;
    return out;
}

TEST(Compilation, RuleLinesBecomeTheirCriteria) {
    // Line positions become the prefixes 001 and 002. Category "A" joins two lines with &&, "O"
    // with ||, and only a joined rule gets the extra outer brackets; a rule without any condition
    // still gives "()".
    const struct {
        std::vector<cg_rule_line> lines;
        const char* text;
    } cases[] = {
        {{rule_line(1, "S", "01", "P1")}, "(001_WAREHOUSE==\"01\" && 001_PRODUCT==\"P1\")"},
        {{rule_line(1, "A", "01", ""), rule_line(1, "S", "", "P1")}, "((001_WAREHOUSE==\"01\")&&(002_PRODUCT==\"P1\"))"},
        {{rule_line(1, "O", "01", ""), rule_line(1, "S", "02", "")}, "((001_WAREHOUSE==\"01\")||(002_WAREHOUSE==\"02\"))"},
        {{rule_line(1, "S", "", "")}, "()"},
    };
    for (const auto& c : cases) {
        std::string refused;
        const std::vector<std::string> rows = rule_criteria_rows(c.lines, 0, &refused);
        ASSERT_EQ(rows.size(), 1u) << c.text;
        EXPECT_EQ(rows[0], c.text);
    }
    // With expressed "N" the unit goes into the variable's name and one comparison is enough. With
    // "Y" the quantity is compared as it stands, so a second condition must pin the unit. Either
    // way 2.5 is written as 2.50.
    cg_rule_line qty = rule_line(1, "S", "", "");
    set(qty.unit, "BOX");
    qty.min_qty = 2.5;
    std::string refused;
    EXPECT_EQ(rule_criteria_rows({qty}, 0, &refused).at(0), "(001_SALESQTY_SALESUNIT_BOX_STOCKCODE>=2.50)");
    set(qty.expressed, "Y");
    EXPECT_EQ(rule_criteria_rows({qty}, 0, &refused).at(0), "(001_SALESQTY>=2.50 && 001_SALESUNIT==\"BOX\")");
}

TEST(Compilation, CodesThatWouldChangeTheTextAreRefused) {
    for (const char* bad : {"P\"1", "P|1", "P(1", "P)1", "P 1"}) {
        std::string refused;
        EXPECT_TRUE(rule_criteria_rows({rule_line(1, "S", "01", bad)}, 0, &refused).empty()) << bad;
        EXPECT_EQ(refused, "product") << bad;
        EXPECT_EQ(compile_rule_criteria(header("L", "L"), {rule_line(3, "S", "01", bad)}, 0), 1) << bad;
    }
    // The count is 0 only while no row exists for RC 0001. Tests further down write rows for that
    // same owner, so this one has to run before them.
    EXPECT_EQ(criteria_rows('C', cg_rule_criteria_owner("RC", "0001").c_str()), 0) << "nothing written";
}

TEST(Compilation, LongRulesSpanRowsThatJoinBackAndShrinkWithoutOrphans) {
    std::vector<cg_rule_line> lines;
    // Three "O" lines and a closing "S" make one rule of four lines. Index 2 is passed below to
    // show that a line in the middle also yields the whole rule.
    for (int i = 0; i < 4; ++i) lines.push_back(rule_line(1, i < 3 ? "O" : "S", "01", "PRODUCT-NUMBER-LONG", "CUSTOMER"));
    std::string refused;
    const std::vector<std::string> rows = rule_criteria_rows(lines, 2, &refused);
    // More than two rows are needed here, so that the one-row rule compiled later has several old
    // rows to erase.
    ASSERT_GT(rows.size(), 2u);
    ASSERT_EQ(compile_rule_criteria(header("L", "L"), lines, 2), 0);
    const std::string owner = cg_rule_criteria_owner("RC", "0001");
    EXPECT_EQ(criteria_rows('C', owner.c_str()), static_cast<int>(rows.size()));
    std::string joined;
    for (const std::string& r : rows) joined += r;
    EXPECT_EQ(criteria_of("RC", "0001"), joined) << "the rows join back into the text";
    ASSERT_EQ(compile_rule_criteria(header("L", "L"), {rule_line(1, "S", "01", "P1")}, 0), 0);
    EXPECT_EQ(criteria_rows('C', owner.c_str()), 1) << "no rows of the longer text are left";
}

TEST(Compilation, CompiledCriteriaDecideAnOrderLine) {
    order_header("RC00000001", "CUST01");
    order_line("RC00000001", 1, "01", "P1", 100);
    order_line("RC00000001", 2, "01", "P2", 100);
    ASSERT_EQ(compile_rule_criteria(header("L", "L"), {rule_line(1, "S", "01", "P1")}, 0), 0);
    const std::string text = criteria_of("RC", "0001");
    for (const auto& [line, holds] : {std::pair{"RC000000010001", -1}, std::pair{"RC000000010002", 0}}) {
        CGCacheList(2, nullptr);
        std::memset(&cgglob, 0, sizeof cgglob);
        std::snprintf(cgglob.option_name, sizeof cgglob.option_name, "op_order_entry");
        std::snprintf(cgglob.calculation_entity, sizeof cgglob.calculation_entity, "sop_order_detail");
        std::snprintf(cgglob.entity_key, sizeof cgglob.entity_key, "%s", line);
        CGEntityList* entities = CGEntityListNew();
        cgglob.entity_list = entities;
        // The start value 7 counts as true, so the second order line, whose product P2 does not
        // fit, passes only if the engine really stores 0.
        int result = 7;
        // The return value is -1 for both order lines, since it does not carry the verdict;
        // whether the criteria hold comes back through result.
        EXPECT_EQ(SolveCriteria(text.c_str(), &result), -1) << line << " " << text;
        EXPECT_EQ(result ? -1 : 0, holds) << line;
        CGCacheList(2, nullptr);
        CGEntityListFree(entities);
    }
}

TEST(Compilation, TheGroupConditionsAreWrittenOnce) {
    ASSERT_EQ(group_conditions_ensure(), 0);
    std::string text;
    CGLoadCriteria(text, "G9001");
    EXPECT_EQ(text, "001_LINETYPE==\"S\"||(002_LINETYPE==\"P\"&&002_BUNDLE==\"\"||003_LINETYPE==\"B\"&&003_BUNDLE==\"B\"||"
                    "004_LINETYPE==\"P\"&&004_BUNDLE==\"b 1\")");
    // Replaces row 9002 with a different text, so that the second ensure call would be caught if
    // it wrote over a row already present.
    ASSERT_EQ(cg_replace_criteria('G', "9002", "(001_LINETYPE==\"P\")"), 1);  // a site's own
    ASSERT_EQ(group_conditions_ensure(), 0);
    CGLoadCriteria(text, "G9002");
    EXPECT_EQ(text, "(001_LINETYPE==\"P\")") << "a row that is there stays";
}

TEST(Compilation, ChargesGetTheirBaseCalculations) {
    cg_simple_rate pct;
    pct.value = "12.5";
    pct.qualifier = "PERCENTAGE";
    // The key is the scheme padded to four characters plus the charge code; detail 0001 appended
    // gives the base calculation "RC  00010001" read on the next line.
    ASSERT_EQ(compile_simple(pct, "RC  0001", header("L", "D", "AB12")), 0);
    EXPECT_EQ(base_lines("RC  00010001"), std::vector<std::string>{"SALESQTY*LISTPRICE-AFTERDISC_\"L\"_\"AB12\""});
    ASSERT_EQ(compile_simple(pct, "RC  0002", header("O", "K")), 0);
    EXPECT_EQ(base_lines("RC  00020001"), std::vector<std::string>{"LINEVALUE_SUM_9002+ALLLINEDISC-AFTERDISC_\"O\"_\"\""});
    cgratdet_row rd{};
    char key[24] = "RC  00010001    0001";
    // Fills the four blanks at offset 12, which makes the key "RC  0001" followed by "0001" three
    // times.
    std::memcpy(key + 12, "0001", 4);
    ASSERT_TRUE(FileRead(CG_RATE_DETAILS_FILE, 1, 'D', 1, key, 0, &rd, 0));
    EXPECT_STREQ(rd.rate_value, "12.5");

    cg_part_full_rate box;
    box.full = 5;
    box.part = 1;
    box.qualifier = "GBP";
    box.unit = "BOX";
    ASSERT_EQ(compile_part_full(box, "RC  0003", header("L", "L")), 0);
    EXPECT_EQ(base_lines("RC  00030001"), std::vector<std::string>{"SALESQTY_SALESUNIT_BOX_STOCKCODE_FULL"});
    // Adding 0.499999 before rounding turns a started unit into a whole one: 0.25 of a box gives
    // 0.749999 and rounds to 1, while 0 stays 0.
    EXPECT_EQ(base_lines("RC  00030002"),
              std::vector<std::string>{"(SALESQTY_SALESUNIT_BOX_STOCKCODE_PART+0.499999)ROUND 0"});
    box.qualifier = "PERCENTAGE";
    ASSERT_EQ(compile_part_full(box, "RC  0003", header("L", "L")), 0);
    // A percentage needs a value, not a count of boxes. For 2.5 boxes the full part is 2, and
    // 2/2.5 takes 0.8 of the sales quantity, which is then priced at list. The text is long enough
    // to need two lines.
    EXPECT_EQ(base_lines("RC  00030001"),
              (std::vector<std::string>{
                  "SALESQTY_SALESUNIT_BOX_STOCKCODE_FULL/SALESQTY_SALESUNIT_BOX_STOCKCODE*SALESQTY", "*LISTPRICE"}));
    box.qualifier = "GBP";
    ASSERT_EQ(compile_part_full(box, "RC  0003", header("L", "L")), 0);
    EXPECT_EQ(base_lines("RC  00030001").size(), 1u) << "the second line of the longer text is gone";
}

TEST(Compilation, ThresholdBandsAndFreeItemsGetTheirTexts) {
    char kg[104] = {};
    std::memcpy(kg, "KG", 2);
    // The unit must be in the units table before the bands are compiled, because that is how "KG"
    // is told apart from a currency.
    write_row("STFILESDD", "stunitd.m", kg);
    std::vector<cg_threshold_band> bands(2);
    for (size_t i = 0; i < bands.size(); ++i) {
        bands[i].type = 'C';
        bands[i].qualifier = "GBP";
        bands[i].value = i == 0 ? "1.5" : "1.0";
        bands[i].from = i == 0 ? 0 : 100;
        bands[i].to = i == 0 ? 100 : 200;
    }
    ASSERT_EQ(compile_threshold("TH  0001", bands, "KG", header("L", "L"), ""), 0);
    // The first band runs from 0 to 100. For 150 KG, (150-0) MIN 100 gives 100, and the second
    // line turns that into 100/150 of the line's list value.
    EXPECT_EQ(base_lines("TH  00010001"), (std::vector<std::string>{
                                              "((SALESQTY_SALESUNIT_KG_STOCKCODE-0.00)MIN 100.00)*SALESQTY",
                                              "/SALESQTY_SALESUNIT_KG_STOCKCODE*LISTPRICE"}));
    std::string band;
    CGLoadCriteria(band, ("R" + cg_rate_detail_key("TH  00010001", "0001")).c_str());
    EXPECT_EQ(band, "SALESQTY_SALESUNIT_KG_STOCKCODE>=0.00");
    EXPECT_EQ(base_lines("TH  00010002").size(), 2u);
    bands.pop_back();
    // Compiling again with one band must remove detail 0002 completely, both its expression lines
    // and the "R" condition that selects it.
    ASSERT_EQ(compile_threshold("TH  0001", bands, "KG", header("L", "L"), ""), 0);
    EXPECT_TRUE(base_lines("TH  00010002").empty()) << "the dropped band leaves no lines";
    CGLoadCriteria(band, ("R" + cg_rate_detail_key("TH  00010002", "0001")).c_str());
    EXPECT_EQ(band, "") << "nor its condition";

    cg_foc_line free;
    free.product = "P9";
    free.unit = "EA";
    free.quantity = "2";
    free.multiple = "Q";
    ASSERT_EQ(compile_free_of_charge("FO  0001", {free}, "", 0, "KG", "10", "", header("L", "")), 0);
    // Subtracting 0.499999 before rounding counts only completed steps: 25 KG in steps of 10 gives
    // 2.5, then 2.000001, rounded to 2, and 2 free units per step make 4.
    EXPECT_EQ(base_lines("FO  00010001"),
              std::vector<std::string>{"(((SALESQTY_SALESUNIT_KG_STOCKCODE/10)-0.499999)ROUND 0)*2"});
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", cg_base_line_key("FO  00010001", "0001").c_str());
    cgbasseq_row line{};
    ASSERT_TRUE(FileRead(CG_BASE_LINES_FILE, 1, 'D', 1, key, 0, &line, 0));
    EXPECT_STREQ(line.foc_quantity, "2");
}

}  // namespace
