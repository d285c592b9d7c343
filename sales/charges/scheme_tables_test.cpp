/*
 * Checks the key formats, the saving of rules with their criteria, and the reset of the
 * calculation block. The table tests write through cg_save_rule and read the stored rows back with
 * rows_from, so they see what is in the files and not what the functions report. The steps inside
 * a test build on each other: the second save needs the rows of the first, and the numbering
 * checks need both rules. The block test likewise plants values between two calls of
 * CGStartCalculation to see them cleared.
 */
#include "sales/charges/scheme_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "sales/charges/calculation_block.h"
#include "tables/charge_schemes.h"

namespace {

using namespace common_test;

// Initialised before main runs, so the company is asked for before the first test touches a table.
TempCompanyEnvironment* const company = temp_company();

// Both sides are whole strings, so the padding at the end of a key is compared as well; a group
// key must end in "AB" and two blanks.
TEST(ChargeSchemeTables, KeysPadShortCodesAndNumberInFourDigits) {
    const struct {
        std::string key;
        std::string expected;
    } cases[] = {
        {cg_charge_code_key("AB", "0001"), "AB  0001"},
        {cg_rule_key("AB", 12), "AB  0012"},
        {cg_number_text(7), "0007"},
        {cg_detail_code("AB  0001", "0002"), "AB  00010002"},
        {cg_rate_detail_key("AB  00010001", "0001"), "AB  000100010001"},
        {cg_group_key("SPIL", "AB"), "SPIL" + std::string(16, ' ') + "AB  "},
        {cg_option_key("OPT", "G1"), "OPT" + std::string(17, ' ') + "G1" + std::string(18, ' ')},
        {cg_base_line_key("AB  00010001", "0003"), "AB  00010001" + std::string(8, ' ') + "0003"},
        {cg_criteria_key('C', cg_rule_criteria_owner("AB", "0001").c_str(), 2), "CAB  0001        0002"},
        {cg_criteria_key('G', "9001", 1), "G9001            0001"},
        {cg_start_date_text(datchk("05/06/27")), "05/06/27"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.key, c.expected);
}

// The rows of a table whose key 1 begins with prefix, raw.
template <class Row>
std::vector<Row> rows_from(int file, const std::string& prefix) {
    // Slot 3 keeps this walk apart from slots 1 and 2, which the tested functions use.
    std::vector<Row> rows;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    Row row{};
    bool got = FileRead(file, 3, 'D', 1, key, 0, &row, 0) && errcode == 0;
    // A prefix shorter than the key matches no row exactly, so the walk starts at the row that
    // follows its place.
    if (!got) got = FileRead(file, 3, 'N', 1, key, 0, &row, 0) && errcode == 0;
    // The comparison looks at the first bytes of the row, so it works for tables whose key 1
    // stands at the start of the row.
    for (; got && std::memcmp(&row, prefix.data(), prefix.size()) == 0;
         got = FileRead(file, 3, 'N', 1, key, 0, &row, 0) && errcode == 0)
        rows.push_back(row);
    // The read that ended the walk may leave errcode set; it is cleared for the calls that follow.
    errcode = 0;
    return rows;
}

TEST(ChargeSchemeTables, ARuleOfSeveralLinesHasOneRuleRowAndItsCriteriaWithoutGaps) {
    // 90 + 2 + 100 = 192 characters, which need three criteria lines: 94, 94 and 4. The "&&" falls
    // at the end of the first line.
    const std::string long_criteria = std::string(90, 'A') + "&&" + std::string(100, 'B');
    ASSERT_EQ(cg_save_rule("AB", 1, "0001", "First rule", 'S', long_criteria), 0);
    const auto rules = rows_from<cgsrule_row>(CG_RULES_FILE, "AB  ");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_STREQ(rules[0].rule_key, "AB  0001");
    EXPECT_STREQ(rules[0].charge_code_key, "AB  0001");
    EXPECT_EQ(rules[0].category[0], 'S');
    // Bytes no column covers stay zero.
    const char* raw = reinterpret_cast<const char*>(&rules[0]);
    for (int i = 56; i < 111; ++i) EXPECT_EQ(raw[i], '\0') << i;

    // The type 'C', the scheme padded to 4 and the charge code padded to 12: the 17 characters in
    // front of the line number.
    const std::string owner = "CAB  0001        ";
    auto lines = rows_from<cgcrit_row>(CG_CRITERIA_FILE, owner);
    ASSERT_EQ(lines.size(), 3u);
    std::string joined;
    for (const cgcrit_row& l : lines) {
        EXPECT_LT(std::strlen(l.criteria_text), 95u);
        joined += l.criteria_text;
    }
    // Joined without separators, the lines must give the text back exactly, wherever it was cut.
    EXPECT_EQ(joined, long_criteria);
    EXPECT_STREQ(lines[2].crit_line, "0003");

    // Saved again, shorter: still one rule row, and the old lines go.
    ASSERT_EQ(cg_save_rule("AB", 1, "0001", "First rule", 'T', "X==1"), 0);
    EXPECT_EQ(rows_from<cgsrule_row>(CG_RULES_FILE, "AB  ").size(), 1u);
    lines = rows_from<cgcrit_row>(CG_CRITERIA_FILE, owner);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_STREQ(lines[0].criteria_text, "X==1");

    EXPECT_EQ(cg_next_charge_code("AB"), "0002");
    ASSERT_EQ(cg_save_rule("AB", 2, "0005", "Second", 'S', "Y==2"), 0);
    // Rule 2 carries code 0005, so the next code follows the highest code and not the number of
    // rules.
    EXPECT_EQ(cg_next_charge_code("AB"), "0006");
    EXPECT_EQ(cg_next_charge_code("ZZ"), "0001");
}

// One call record is used three times with a few fields changed, so a value that survives from an
// earlier start shows up.
TEST(ChargeCalculationBlock, EachCalculationStartsFromAClearedBlock) {
    cg_calculation_call call{};
    call.option_name = "A VERY LONG OPTION NAME THAT IS CUT";
    call.calculation_entity = "sop_order_header";
    call.entity_type = "OPORD";
    call.entity_key = "00000001~~~~";
    call.basecurr = "GBP";
    call.trancurr = "USD";
    call.line_order = "O";
    call.calc_mode = 1;
    CGStartCalculation(call);
    EXPECT_STREQ(cgglob.trancurr, "USD");
    // The name is cut to its first 20 characters.
    EXPECT_STREQ(cgglob.option_name, "A VERY LONG OPTION N");
    EXPECT_STREQ(cgglob.system_date, datconv(today()).c_str());
    EXPECT_EQ(unit_conv_warning, -1);
    // Values a calculation would leave behind, planted so that the next start has something to
    // clear.
    std::snprintf(cgglob.current_scheme, sizeof cgglob.current_scheme, "SCH1");
    cgstate.g_charge_count = 4;
    cgstate.g_base_value = 2.5;
    unit_conv_warning = 0;  // the pop-up came in this calculation

    call.trancurr = "";
    call.calc_mode = 0;
    CGStartCalculation(call);
    EXPECT_STREQ(cgglob.trancurr, "GBP") << "no transaction currency: the base currency, not the last call's";
    EXPECT_STREQ(cgglob.current_scheme, "");
    EXPECT_EQ(cgglob.calc_mode, 0);
    EXPECT_EQ(cgstate.g_charge_count, 0);
    // An exact comparison is right here: the value is reset to zero, not computed.
    EXPECT_EQ(cgstate.g_base_value, 0.0);
    EXPECT_EQ(unit_conv_warning, -1) << "the pop-up may come again in the next calculation";
    // A null currency must act as the empty one above and fall back to the base currency.
    call.trancurr = nullptr;
    CGStartCalculation(call);
    EXPECT_STREQ(cgglob.trancurr, "GBP");
}

}  // namespace
