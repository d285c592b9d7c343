/*
 * Tests the code structure helpers, the validation context and the posting helpers against one
 * temporary company. The string helpers are mostly driven by tables of cases. The other tests
 * write the system keys and rows they depend on before they call the code, since what one test
 * stores can still be there for the next. The posting tests set counters to known values and tell
 * from the numbers drawn which counter was used.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_codes/posting_helpers.h"
#include "common/ledgers/nominal_validation/nominal_browses.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/system_keys.h"
#include "records/testing/temp_company.h"
#include "tables/extensions_base.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"

namespace {

TempCompanyEnvironment* const company = temp_company();

// The structure of seven ones fills the five entries and stops; the blank one is a single run that
// atoi reads as 0.
TEST(CodeStructure, SegmentLengthsOfAStructure) {
    struct {
        const char* structure;
        int lengths[NL_SEGMENTS];
        int last;
    } cases[] = {
        {"4-3-2", {4, 3, 2, 0, 0}, 2},
        {"10-4", {10, 4, 0, 0, 0}, 4},
        {"", {0, 0, 0, 0, 0}, 0},
        {"   ", {0, 0, 0, 0, 0}, 0},
        {"1-1-1-1-1-1-1", {1, 1, 1, 1, 1}, 1},  // further segments ignored
        {"6", {6, 0, 0, 0, 0}, 6},
    };
    for (const auto& c : cases) {
        // Filled with nines, so an entry that codestr_parse failed to clear would show.
        int lengths[NL_SEGMENTS] = {9, 9, 9, 9, 9};
        EXPECT_EQ(codestr_parse(c.structure, lengths), c.last) << c.structure;
        for (int i = 0; i < NL_SEGMENTS; ++i) EXPECT_EQ(lengths[i], c.lengths[i]) << c.structure << " " << i;
    }
    const int l[NL_SEGMENTS] = {4, 3, 2, 0, 0};
    const int none[NL_SEGMENTS] = {};
    // 4 + 1 + 3 + 1 + 2 makes 11; the first entry alone has no hyphen, and the zero entries in the
    // call over five add nothing.
    EXPECT_EQ(codeseg_length(l, 3), 11);
    EXPECT_EQ(codeseg_length(l, 1), 4);
    EXPECT_EQ(codeseg_length(l, 5), 11);
    EXPECT_EQ(codeseg_length(none, 5), 0);
}

void put_key(const char* name, const char* value) {
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    char key[13] = {};
    std::snprintf(key, sizeof key, "%s", name);
    sysdir_rec row{};
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    std::snprintf(row.key, sizeof row.key, "%s", name);
    // A row read above still holds the old value, whose tail would stay behind a shorter new one.
    std::memset(row.value, 0, sizeof row.value);
    std::snprintf(row.value, sizeof row.value, "%s", value);
    if (found) dbi_rewrt(h, &row, sizeof row, 0);
    else dbi_write(h, &row, sizeof row, 0);
    dbi_close(h, 0);
}

TEST(NominalContext, OpensTheNominalTablesOfTheCompany) {
    put_key("NLCODESTR", "4-3-2");
    put_key("NLCCSTR", "4");
    put_key("NLACSTR", "3-2");
    // Another process holds the cost centres for itself alone, so that
    // they cannot be opened; the other tables can.
    nl_valid_context c;
    common_test::with_table_held("nl/nlcost.m", [&] {
        // Junk in the whole context shows that opening clears it: popups and the message are
        // checked below.
        std::memset(&c, 0x55, sizeof c);
        // One table that fails is enough for -2, yet the others are open and have to be closed.
        EXPECT_EQ(nl_open_files(-1, &c, 0), NL_HANDLE_FAILED);
        EXPECT_STREQ(c.directory, "nl");
        EXPECT_GE(c.nlmast_handle, 0);
        EXPECT_GE(c.nlcode_handle, 0);
        EXPECT_EQ(c.nlcost_handle, NL_HANDLE_FAILED);
        EXPECT_GE(c.nlacc_handle, 0);
        EXPECT_EQ(c.code_structure[0], 4);
        EXPECT_EQ(c.code_structure[2], 2);
        // NLCCSTR is 4, so no hyphen counts; NLACSTR is 3-2 and makes 3 + 1 + 2 = 6.
        EXPECT_EQ(c.cc_length, 4);
        EXPECT_EQ(c.ac_length, 6);
        EXPECT_EQ(c.popups, 0);
        EXPECT_EQ(c.message[0], '\0');
        nl_close_files(&c);
        char key[20] = "";
        // The handle keeps its number after closing, so it can be used to show that a read through
        // it now fails.
        EXPECT_EQ(dbi_read(c.nlmast_handle, DBI_FIRST, key, 1, 0, nullptr, 0), DBI_ERROR);  // closed

        // Mode 1 does not look at the outcome.
        EXPECT_EQ(nl_open_files(-1, &c, 1), 0);
        EXPECT_GE(c.nlmast_handle, 0);
        EXPECT_LT(c.nlcost_handle, 0);
        nl_close_files(&c);
    });

    // Without a cost-centre structure only two tables are opened.
    put_key("NLCCSTR", "");
    EXPECT_EQ(nl_open_files(-1, &c, 0), 0);
    EXPECT_EQ(c.cc_length, 0);
    // Still -1 and not NL_HANDLE_FAILED, because opening was not attempted.
    EXPECT_EQ(c.nlcost_handle, -1);
    EXPECT_EQ(c.nlacc_handle, -1);
    nl_close_files(&c);
}

// ---------------------------------------------------------------- hyphens and elements

TEST(CodeStructure, CodesSplitByAStructure) {
    // An empty structure gives no length, so nothing is taken and the whole code is left over.
    // With 12-4 the single character A is a short first segment, and the hyphen put after it comes
    // off again.
    struct {
        const char* code;
        const char* structure;
        const char* out;
        int left_over;
    } cases[] = {
        {"ABCD123XY45", "4-3-2", "ABCD-123-XY", 1},
        {"ABCD12", "4-3-2", "ABCD-12", 0},       // ends inside a segment
        {"AB-CD 12 3", "4-3-2", "ABCD-123", 0},  // hyphens and blanks go first
        {"ABCD123XY", "", "", 1},
        {"A", "12-4", "A", 0},
    };
    for (const auto& c : cases) {
        char code[32], out[64] = "?";
        std::snprintf(code, sizeof code, "%s", c.code);
        EXPECT_EQ(code_split_struct(out, sizeof out, code, c.structure), c.left_over) << c.code;
        EXPECT_STREQ(out, c.out) << c.code;
    }
    const int lengths[NL_SEGMENTS] = {4, 3, 2, 0, 0};
    char code[32] = "ABCD-123-XY45";
    // Room for seven characters of ABCD-123-XY and the NUL; the answer 1 below comes from the 45
    // left over, not from this cut.
    char out[8];
    EXPECT_EQ(code_split_struct(out, sizeof out, code, lengths), 1);
    EXPECT_STREQ(code, "ABCD123XY45");  // stripped in place
    EXPECT_STREQ(out, "ABCD-12");       // cut to the output's size

    EXPECT_EQ(codestr_next_segment("12-4", 1), 12);
    // The walk goes on in the copy kept from the call before, so the null structure is not used.
    EXPECT_EQ(codestr_next_segment(nullptr, 0), 4);
    EXPECT_EQ(codestr_next_segment(nullptr, 0), 0);
    EXPECT_EQ(codestr_next_segment(nullptr, 0), 0);
    EXPECT_EQ(codestr_next_segment("  ", 1), 0);

    // Counting stops at the first blank, so "2-3 junk" gives 2 + 1 + 3 = 6.
    struct {
        const char* structure;
        int length;
    } lengths_of[] = {{"4-3-2", 11}, {"6", 6}, {"10-4", 15}, {"2-3 junk", 6}, {"", 0}};
    for (const auto& l : lengths_of) EXPECT_EQ(codestr_length(l.structure), l.length) << l.structure;

    char hyphenated[32];
    code_insert_hyphens(lengths, hyphenated, sizeof hyphenated, "ABCD123XY");
    EXPECT_STREQ(hyphenated, "ABCD-123-XY");
    code_insert_hyphens(lengths, hyphenated, sizeof hyphenated, "ABCD123XY45");
    EXPECT_STREQ(hyphenated, "ABCD-123-XY45");  // no hyphen after the last segment
    code_insert_hyphens(lengths, hyphenated, 6, "ABCD123XY");
    EXPECT_STREQ(hyphenated, "ABCD-");
    char stripped[] = " AB-CD - E ";
    code_strip_hyphens(stripped);
    EXPECT_STREQ(stripped, "ABCDE");
}

TEST(CodeStructure, ElementsOfACode) {
    char code[17], e2[17], e3[17], e4[17], e5[17];
    nl_code_elements("AB-CD", code, e2, e3, e4, e5);
    EXPECT_STREQ(code, "AB-CD           ");
    // The code is padded to 16 first, and e2 is what follows the first three of those characters:
    // CD and 11 blanks.
    EXPECT_STREQ(e2, "CD           ");
    EXPECT_STREQ(e3, " ");
    EXPECT_STREQ(e5, " ");
    nl_code_elements("A-B-C-D-E", code, e2, e3, e4, e5);
    // Up to the third hyphen six of the 16 characters are gone, so ten remain.
    EXPECT_STREQ(e4, "D-E       ");

    EXPECT_STREQ(nl_code_element("AB-CD-EF", 3), "EF");
    EXPECT_STREQ(nl_code_element("AB-CD-EF", 1), "AB");
    EXPECT_STREQ(nl_code_element("AB-CD-EF", 4), "");
    // Eight answers stay valid; a ninth call takes the first buffer again.
    const char* answers[9];
    for (int i = 0; i < 9; ++i) answers[i] = nl_code_element("AB-CD", 1 + i % 2);
    EXPECT_EQ(answers[8], answers[0]);
    EXPECT_NE(answers[7], answers[0]);
    EXPECT_STREQ(answers[7], "CD");
    // This reads what the ninth call wrote, which is AB again.
    EXPECT_STREQ(answers[0], "AB");

    const int segments[NL_SEGMENTS] = {2, 3, 0, 0, 0};
    // nl_code_fields takes its lengths from these browse segments and not from a parameter.
    nl_browse_segments_set(segments);
    char f16[17], f14[15], f12[13], f10[11], f8[9];
    nl_code_fields("AB-123", f16, f14, f12, f10, f8);
    EXPECT_STREQ(f16, "AB              ");
    EXPECT_STREQ(f14, "123           ");
    EXPECT_STREQ(f12, "            ");
    EXPECT_STREQ(f8, "        ");
}

using common_test::clear_table;
using common_test::in_child;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

// The ninth field of a row's code fields stands fifth in its code text.
TEST(CodeStructure, TheCodeTextOfNineFields) {
    char record[18] = {};
    const char* fields = "abcd\0fghi";  // the fifth field empty
    // Copied by index, since the NUL in the middle would end a string copy after abcd.
    for (int i = 0; i < 9; ++i) record[2 * i] = fields[i];
    char text[10];
    nlmst_code_text(record, text);
    // After abcd come the ninth field i, a blank for the empty fifth, and then f, g and h.
    EXPECT_STREQ(text, "abcdi fgh");
}

TEST(CodeStructure, CostCentresOfTheStructure) {
    set_key("NLCCSTR", "2-2");
    nlcost_row cost{};
    field_set(cost.cost_code, "AB-CD");
    put_row("nl/nlcost.m", cost);
    EXPECT_EQ(in_process([] {
                  char code[24] = "ABCD";
                  EXPECT_EQ(cc_code_valid(code, sizeof code), 1);
                  EXPECT_STREQ(code, "AB-CD");
                  EXPECT_EQ(cc_browse_segments()[1], 2);
                  // Fits the structure as AB-XX but has no row in nlcost.m.
                  char missing[24] = "ABXX";
                  EXPECT_EQ(cc_code_valid(missing, sizeof missing), 0);
                  char partial[24] = "AB";  // only the first segment
                  EXPECT_EQ(cc_code_valid(partial, sizeof partial), 0);
              }).status,
              0);
    set_key("NLCCSTR", nullptr);
}

TEST(NominalContext, ResetAndAnotherCompanysTables) {
    nl_valid_context c{};
    EXPECT_EQ(nl_ctx_reset(&c, 0), &c);
    EXPECT_NE(c.short_codes, 0);
    EXPECT_NE(c.direct_check, 0);
    EXPECT_NE(c.popups, 0);
    EXPECT_NE(c.no_auto_create, 0);
    nl_ctx_reset(&c, -1);
    EXPECT_EQ(c.no_auto_create, 0);

    set_key("NLCODESTR", "4-3-2");
    set_key("NLCCSTR", "");
    nl_valid_context other{};
    // A blank company stands for the current one, and -1 for its system keys.
    EXPECT_EQ(nl_open_files_company("", -1, &other, 0), 0);
    EXPECT_GE(other.nlmast_handle, 0);
    EXPECT_GE(other.nlcode_handle, 0);
    EXPECT_EQ(other.code_structure[1], 3);
    EXPECT_EQ(other.short_codes, 0);  // the switches start off
    nl_close_files(&other);
    // A company that does not exist opens nothing.
    EXPECT_EQ(nl_open_files_company("nosuch", -1, &other, 0), NL_HANDLE_FAILED);
    // The keys still come from the current company through -1; it is the tables that do not open.
    EXPECT_EQ(other.nlmast_handle, NL_HANDLE_FAILED);
}

// ---------------------------------------------------------------- group and sequence numbers

std::string key_value(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

TEST(PostingHelpers, GroupAndSequenceNumbers) {
    // Four counters far enough apart that a number shows which one it was drawn from; a draw adds
    // 1 and gives the new value.
    set_key("NLGROUPNO", "0000000100");
    set_key("NLGGROUPNO", "0000000500");
    set_key("NLSEQUENCE", "0000001000");
    set_key("NLSEQGROUP", "0000005000");
    EXPECT_EQ(in_process([] {
                  nltran_row row{};
                  char group[11] = "", g_group[11] = "G000000007";
                  // Kind G with its group given: only NLSEQGROUP is drawn.
                  ASSERT_EQ(nl_group_sequence_assign(-1, group, g_group, &row, "G"), 0);
                  EXPECT_EQ(std::string(row.transaction_group, 10), "G000000007");
                  EXPECT_STREQ(row.sequence, "0000005001");
                  EXPECT_EQ(std::string(row.batch_reference), std::string(10, ' '));
                  EXPECT_EQ(key_value("NLGGROUPNO"), "0000000500");
                  EXPECT_EQ(key_value("NLGROUPNO"), "0000000100");
                  EXPECT_EQ(key_value("NLSEQUENCE"), "0000001000");
                  // Kind G without a group takes one from NLGGROUPNO.
                  g_group[0] = '\0';
                  ASSERT_EQ(nl_group_sequence_assign(-1, group, g_group, &row, "G"), 0);
                  EXPECT_STREQ(g_group, "0000000501");
                  EXPECT_STREQ(row.sequence, "0000005002");
                  // Any other kind: the group from NLGROUPNO, the sequence from NLSEQUENCE.
                  ASSERT_EQ(nl_group_sequence_assign(-1, group, g_group, &row, "N"), 0);
                  EXPECT_STREQ(group, "0000000101");
                  // The N posting overwrites the group left by the G posting before it.
                  EXPECT_STREQ(g_group, "0000000101");
                  EXPECT_EQ(std::string(row.transaction_group, 10), "0000000101");
                  EXPECT_STREQ(row.sequence, "0000001001");
                  // A group once taken is kept.
                  ASSERT_EQ(nl_group_sequence_assign(-1, group, g_group, &row, "N"), 0);
                  EXPECT_STREQ(group, "0000000101");
                  EXPECT_STREQ(row.sequence, "0000001002");
              }).status,
              0);
}

TEST(PostingHelpers, TheKindIsTheDirectPostingFlagOfTheCode) {
    set_key("NLGROUPNO", "0000000100");
    set_key("NLSEQGROUP", "0000005000");
    set_key("NLSEQUENCE", "0000001000");
    nlmast_row code{};
    field_set(code.nominal_code, "GG-123");
    // This flag on the master row outweighs the N passed in below.
    code.direct_posting = 'G';
    put_row("nl/nlmast.m", code);
    EXPECT_EQ(in_process([] {
                  const int h = dbi_open("nl/nlmast.m", 0, 0, 0);
                  nltran_row row{};
                  // The code is written straight at byte 2 of the row, where the lookup is
                  // expected to find it.
                  std::memcpy(reinterpret_cast<char*>(&row) + 2, "GG-123", 6);
                  char group[11] = "", g_group[11] = "G1";
                  ASSERT_EQ(nl_group_sequence_assign(h, group, g_group, &row, "N"), 0);
                  // 5000 + 1, so NLSEQGROUP was drawn and not NLSEQUENCE, which would have given
                  // 1001.
                  EXPECT_STREQ(row.sequence, "0000005001");  // kind G from the code
                  dbi_close(h, 0);
                  // Without the key nothing is numbered.
                  set_key("NLSEQGROUP", nullptr);
                  EXPECT_EQ(nl_group_sequence_assign(-1, group, g_group, &row, "G"), -1);
              },
                       "ENTER\n")
                  .status,
              0);
}

TEST(PostingHelpers, CurrencyRecordAgainstTheNominalBase) {
    set_key("NLBASECURR", "GBP");
    clear_table("ce/cencur.m");
    // The keys are ten characters: five blanks, a currency and two blanks for a currency by
    // itself, or a pair beginning with the base currency.
    for (const char* key : {"     GBP  ", "     USD  ", "GBP24USDSP"}) {
        currency_rec row{};
        std::memcpy(&row, key, 10);
        // Of the three rows the pair alone gets a slash, so the operator tells which row was read.
        field_set(row.operator_, std::string(key, 3) == "GBP" ? "/" : "+");
        row.decimals = 2;
        put_row("ce/cencur.m", row);
    }
    EXPECT_EQ(in_process([] {
                  const int h = dbi_open("ce/cencur.m", 0, 0, 0);
                  currency_rec r{};
                  // USD is answered by the pair row GBP24USDSP and not by the row of USD alone:
                  // the first currency is GBP and the operator the slash.
                  EXPECT_EQ(nl_currency_record(h, "USD", &r), 1);
                  EXPECT_EQ(std::string(r.currency_a, 3), "GBP");
                  EXPECT_STREQ(r.operator_, "/");
                  EXPECT_EQ(nl_currency_record(h, "", &r), 1);  // the base currency itself
                  // The GBP row stored above has a plus sign, so the asterisk does not come from
                  // it.
                  EXPECT_STREQ(r.operator_, "*");
                  EXPECT_EQ(nl_currency_record(h, "JPY", &r), 0);
                  const int decimals = r.decimals;  // a packed field
                  // The rows above have 2 decimals, so 0 shows that a miss does not leave their
                  // value in r.
                  EXPECT_EQ(decimals, 0);
                  nl_money_format f{};
                  EXPECT_EQ(nl_amount_format(h, "USD", "SP", 12.5, &f), 1);
                  // The currency's two decimals go into both formats; the amount itself stays
                  // 12.5, with no conversion.
                  EXPECT_STREQ(f.screen_format, "N20.2");
                  EXPECT_STREQ(f.print_format, "%20.2f");
                  EXPECT_STREQ(f.op, "/");
                  EXPECT_DOUBLE_EQ(f.amount, 12.5);
                  dbi_close(h, 0);
              }).status,
              0);
}

}  // namespace
