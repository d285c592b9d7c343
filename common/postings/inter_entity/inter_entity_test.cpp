// The inter-entity services on a temporary company: companies and their
// pseudo companies, the links between companies by pairs and by
// transaction types, the settings of a type, the sequence numbers and the
// year of an adjusting journal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/postings/inter_entity/ie_companies.h"
#include "common/postings/inter_entity/ie_links.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/access/record_access.h"
#include "tables/extensions_projects_works.h"
#include "tables/inter_entity.h"

namespace {

using common_test::clear_table;
using common_test::in_process;
using common_test::key_value;
using common_test::put_row;
using common_test::set_key;
using common_test::set_projects;

// The temporary company that the tests below share. Its tables and system keys outlive a single
// test, so a test that needs rows clears the tables first and one that turns on a key or project
// turns it off again at its end. Only the settings test uses the pointer itself, to find the
// directory t1 under root().
TempCompanyEnvironment* const company = temp_company();

// Adds one company. wd is the directory the company works in and pseudo the code of its pseudo
// company, "" for none; the pseudo company needs a row of its own, with pseudo_ind "Y", before it
// counts as existing. The description becomes "Company AAA" for the code AAA.
void put_company(const char* code, const char* pseudo_ind, const char* pseudo, const char* wd) {
    iecodet_row r{};
    field_set(r.company_code, code);
    field_set(r.description, std::string("Company ") + code);
    field_set(r.pseudo_co_ind, pseudo_ind);
    field_set(r.pseudo_co, pseudo);
    field_set(r.wd_co, wd);
    put_row("ie/iecodet.m", r);
}

// Links a to b in that direction only, so a test that needs the way back must add a second pair.
// The expense map is not a field of the pair row but lies in the extension table, which is why two
// rows are written.
void put_pair(const char* a, const char* b, const char* route, const char* mapping, const char* period,
              const char* account, const char* expense) {
    iectcs_row r{};
    field_pad(r.source_co, sizeof r.source_co, a);
    field_set(r.target_co, b);
    field_set(r.next_co, route);
    field_set(r.mapping_co, mapping);
    field_set(r.period_map, period);
    field_set(r.account_map, account);
    put_row("ie/iectcs.m", r);
    iectcsx1_row x{};
    // The key of the extension row is both codes joined, each padded or cut to three characters,
    // so (YYY, XXX) gives "YYYXXX". The fixed width keeps the second code at the fourth character
    // even when the first is shorter.
    std::snprintf(x.base_key, sizeof x.base_key, "%-3.3s%-3.3s", a, b);
    field_set(x.expense_map, expense);
    put_row("ie/iectcsx1.m", x);
}

// Adds the link from a to b through the control company c. The maps are fixed to P3, AM3 and EM3,
// values no pair row here uses, so a test can see from the result alone that the triple row was
// read.
void put_triple(const char* a, const char* b, const char* c, const char* mapping, const char* short_name) {
    iectcc_row r{};
    field_pad(r.source_co, sizeof r.source_co, a);
    field_pad(r.target_co, sizeof r.target_co, b);
    field_set(r.ie_control_co, c);
    field_set(r.mapping_co, mapping);
    field_set(r.period_map, "P3");
    field_set(r.account_map, "AM3");
    field_set(r.short_name, short_name);
    put_row("ie/iectcc.m", r);
    iectccx1_row x{};
    // Three codes of three characters each, "AAABPPCPP" for the only triple of these tests.
    std::snprintf(x.base_key, sizeof x.base_key, "%-3.3s%-3.3s%-3.3s", a, b, c);
    field_set(x.expense_map, "EM3");
    put_row("ie/iectccx1.m", x);
}

// Adds the settings of transaction type t between a and b. Period and expense map stay blank
// because r starts zeroed; the type test relies on that to see them come from the pair row. The
// fixed target_proj "Y" and bulk "N" are the values the settings test expects back.
void put_type(const char* a, const char* b, const char* t, const char* auto_post, const char* account) {
    iectctsn_row r{};
    field_pad(r.first_co, sizeof r.first_co, a);
    field_pad(r.second_co, sizeof r.second_co, b);
    field_pad(r.trans_type, sizeof r.trans_type, t);
    field_set(r.auto_post, auto_post);
    field_set(r.target_proj, "Y");
    field_set(r.bulk, "N");
    field_set(r.account_map, account);
    put_row("ie/iectctsn.m", r);
}

// Empties the base tables together with their extension tables, so that no expense map of an
// earlier test is left for a pair that is added again under the same key.
void reset_links() {
    clear_table("ie/iecodet.m");
    clear_table("ie/iectcs.m");
    clear_table("ie/iectcc.m");
    clear_table("ie/iectcsx1.m");
    clear_table("ie/iectccx1.m");
    clear_table("ie/iectctsn.m");
}

// The five output texts of ie_company_link with its result. Each text starts as "-", which tells
// an output the call left alone ("-") from one it set to blank (""). The sizes leave room for 3,
// 4, 2, 4 and 3 characters, so test values must not be longer.
struct link_out {
    char o1[4] = "-", o2[5] = "-", o3[3] = "-", o4[5] = "-", o5[4] = "-";
    int result = 0;
};

// Starts from a fresh link_out on every call, so nothing of an earlier link can pass for a result
// of this one.
link_out link(const char* route, const char* type, const char* s, const char* t, const char* c) {
    link_out o;
    // As the checks below show, the outputs are in this order: mapping company, account map,
    // period map, expense map and short name.
    o.result = ie_company_link(route, type, s, t, c, o.o1, o.o2, o.o3, o.o4, o.o5, 1, 1);
    return o;
}

// ---------------------------------------------------------------- years, statuses, sequence

TEST(InterEntity, YearOfAnAdjustingJournal) {
    // "A" takes the year before and "X" and "C" the year after, both wrapping at the century: 00
    // gives 99 and 99 gives 00. "O", blank and an empty kind keep the year and only pad it, 7 to
    // 07.
    struct row {
        const char *kind, *year, *want;
    } cases[] = {
        {"A", "00", "99"}, {"A", "10", "09"}, {"X", "99", "00"}, {"C", "05", "6"},
        {"O", "7", "07"},  {" ", "7", "07"},  {"", "12", "12"},
    };
    for (const row& c : cases) {
        // Four characters of junk, longer than any result, so a missing terminator would show as
        // "99nk" instead of "99".
        char out[8] = "junk";
        const char* got = ie_year_adjust(c.kind, c.year, out);
        // A year after is "%d" first and then padded to two characters.
        const std::string want = std::strlen(c.want) < 2 ? std::string("0") + c.want : c.want;
        EXPECT_EQ(std::string(got), want) << c.kind << "/" << c.year;
        EXPECT_EQ(std::string(out), want) << c.kind << "/" << c.year;
    }
    // A null buffer is allowed; the result is then read from the returned pointer alone.
    EXPECT_STREQ(ie_year_adjust("A", "01", nullptr), "00");
}

// The key holds the last number taken, not the next one: from 122 the first call gives 123. The
// caller gets ten digits with leading zeros, while the key reads back as plain 124.
TEST(InterEntity, SequenceNumbersArePaddedAndStored) {
    set_key("IESEQNUM", "122");
    EXPECT_EQ(in_process([] {
                  char seq[11] = {};
                  // ASSERT_EQ leaves the function it stands in with a bare return, so it compiles
                  // here only because the lambda returns nothing. Success is -1, not 1.
                  ASSERT_EQ(ie_next_seq(seq), -1);
                  EXPECT_STREQ(seq, "0000000123");
                  ASSERT_EQ(ie_next_seq(seq), -1);
                  EXPECT_STREQ(seq, "0000000124");
              }, "", "t1", false).status,
              0);
    EXPECT_EQ(key_value("IESEQNUM"), "124");

    // A missing series takes nothing.
    set_key("IESEQNUM", nullptr);
    EXPECT_EQ(in_process([] {
                  char seq[11] = "untouched";
                  EXPECT_EQ(ie_next_seq(seq), 0);
              }, "ENTER\n").status,
              0);
    // A value longer than ten characters is refused.
    set_key("IESEQNUM", "12345678901");
    EXPECT_EQ(in_process([] {
                  // Thirteen bytes would hold even the eleven digits of the key, so the buffer is
                  // not what makes the call fail.
                  char seq[13] = "";
                  EXPECT_EQ(ie_next_seq(seq), 0);
              }, "ENTER\nENTER\n").status,
              0);
    // Puts back a value of ten characters, which is within the limit, so later users of the series
    // do not meet the refused one.
    set_key("IESEQNUM", "0000000000");
}

TEST(InterEntity, StatusTextsAndSmallChecks) {
    EXPECT_EQ(in_process([] {
                  EXPECT_STREQ(ie_status_text("P"), "Posted");
                  EXPECT_STREQ(ie_status_text("Q"), "ie_status_Q");  // no text: the key
                  // Trailing blanks do not count, so five characters with two blanks at the end
                  // are still a code of three. A blank inside the code or fewer than three
                  // characters give 0.
                  EXPECT_EQ(ie_code3_valid("ABC  ", 5), -1);
                  EXPECT_EQ(ie_code3_valid("A C", 3), 0);
                  EXPECT_EQ(ie_code3_valid("AB", 2), 0);
                  EXPECT_EQ(ie_code3_valid("ABCD", 3), -1);  // only len characters count
                  // Says whether the text is a yes or a no, not which of the two, so "y" and "n"
                  // both give 1. Unlike ie_code3_valid it answers 1 and not -1; a caller must not
                  // compare both with the same value.
                  EXPECT_EQ(ie_yes_no("y"), 1);
                  EXPECT_EQ(ie_yes_no("n"), 1);
                  EXPECT_EQ(ie_yes_no("X"), 0);
                  EXPECT_EQ(ie_yes_no(""), 0);
              }).status,
              0);
}

// ---------------------------------------------------------------- companies

TEST(InterEntity, CompaniesPseudoCompaniesAndDirectories) {
    // AAA, APP and ZZZ share the directory t1 and BBB alone has "other". BPP is named by BBB but
    // gets no row.
    reset_links();
    put_company("AAA", "N", "APP", "t1");
    put_company("APP", "Y", "", "t1");
    put_company("BBB", "N", "BPP", "other");
    put_company("ZZZ", "n", "", "t1");
    const auto r = in_process([] {
        EXPECT_EQ(ie_company_exists(1, "AAA"), 1);
        EXPECT_EQ(ie_company_exists(1, "QQQ"), 0);
        EXPECT_EQ(ie_company_is_pseudo(1, "APP"), 1);
        EXPECT_EQ(ie_company_is_pseudo(1, "AAA"), 0);
        char pseudo[4] = "";
        EXPECT_EQ(ie_company_pseudo_of("AAA", pseudo, 1), -1);
        EXPECT_STREQ(pseudo, "APP");
        // The buffer starts filled to show that a company that is not found leaves the caller's
        // text as it was.
        char kept[4] = "XX";
        EXPECT_EQ(ie_company_pseudo_of("QQQ", kept, 1), 0);
        EXPECT_STREQ(kept, "XX");

        char other[4] = "";
        // A directory is free for a company when no other company has it: nobody has "nowhere",
        // and "other" belongs to BBB itself. For AAA the same "other" is taken, and the code of
        // its holder comes back in the last argument.
        EXPECT_EQ(ie_wdco_free(1, "nowhere", "AAA", other), 1);
        EXPECT_EQ(ie_wdco_free(1, "other", "BBB", other), 1);
        EXPECT_EQ(ie_wdco_free(1, "other", "AAA", other), 0);
        EXPECT_STREQ(other, "BBB");

        char own[4] = "";
        EXPECT_EQ(ie_company_of_dir(own), 1);
        EXPECT_STREQ(own, "AAA");  // the first in code order

        // The list must be set up before the first fill and freed after the last. Fills add to
        // what is there: "ALL" takes the companies of the directory, a single code is taken from
        // any directory, and the result counts only new entries, so 3 + 1 + 0 gives the 4 of
        // list.count.
        ll_list list{};
        ie_company_list_init(&list);
        EXPECT_EQ(ie_company_list_fill(&list, "ALL"), 3);  // AAA, APP, ZZZ of t1
        EXPECT_EQ(ie_company_list_fill(&list, "BBB"), 1);
        EXPECT_EQ(ie_company_list_fill(&list, "AAA"), 0);  // already listed
        EXPECT_EQ(list.count, 4);
        ie_company_list_free(&list);

        // A real company passes with -1. The pseudo company and the unknown one each bring up a
        // message, which the two ENTER lines of the input answer.
        EXPECT_EQ(ie_company_valid_real("AAA"), -1);
        EXPECT_EQ(ie_company_valid_real("APP"), 0);
        EXPECT_EQ(ie_company_valid_real("QQQ"), 0);
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Both refusals return 0, so only the text of the message tells a pseudo company from one that
    // does not exist.
    EXPECT_NE(r.transcript.find("Company APP is a pseudo company"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Company QQQ does not exist"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- links

TEST(InterEntity, LinksByCompanyPairs) {
    // With no project installed the expense map is not read, which the blank o4 below depends on.
    // The rows hold one direct pair, one pair that exists only to the pseudo company BPP, and a
    // triple that runs between pseudo companies after AAA.
    common_test::install_projects({});
    reset_links();
    put_company("XXX", "N", "", "t1");
    put_company("YYY", "N", "", "t1");
    put_company("AAA", "N", "", "t1");
    put_company("BBB", "N", "BPP", "t1");
    put_company("CCC", "N", "CPP", "t1");
    put_company("BPP", "Y", "", "t1");
    put_company("CPP", "Y", "", "t1");
    put_pair("YYY", "XXX", "YYY", "MYX", "YX", "AYX", "EYX");
    put_pair("AAA", "BPP", "BPP", "BPP", "AB", "AAB", "EAB");
    put_triple("AAA", "BPP", "CPP", "CPP", "TY3");
    const auto r = in_process([] {
        // Route T from X to Y reads the pair (Y, X); S reads (X, Y), which
        // has no row.
        link_out t = link("T", "", "XXX", "YYY", "");
        EXPECT_EQ(t.result, -1);
        EXPECT_STREQ(t.o1, "-");  // T without a third company fills none of the four
        t = link("R", "", "XXX", "YYY", "");
        EXPECT_EQ(t.result, -1);
        EXPECT_STREQ(t.o1, "-");  // R fills only out5
        EXPECT_STREQ(t.o5, "");
        EXPECT_EQ(link("S", "", "XXX", "YYY", "").result, 0);
        link_out s = link("S", "", "YYY", "XXX", "");
        EXPECT_EQ(s.result, -1);
        EXPECT_STREQ(s.o1, "MYX");
        EXPECT_STREQ(s.o2, "AYX");
        EXPECT_STREQ(s.o3, "YX");
        EXPECT_STREQ(s.o4, "");  // the expense map is an extension of DA0582

        // Only (A, Bp) has a row: found for (A, B), Bp reported as B.
        s = link("S", "", "AAA", "BBB", "");
        EXPECT_EQ(s.result, -1);
        EXPECT_STREQ(s.o1, "BBB");
        EXPECT_STREQ(s.o2, "AAB");

        // Through C: the triple row of the pair found and Cp, Cp as C.
        s = link("S", "", "AAA", "BBB", "CCC");
        EXPECT_EQ(s.result, -1);
        EXPECT_STREQ(s.o1, "CCC");
        EXPECT_STREQ(s.o2, "AM3");
        EXPECT_STREQ(s.o5, "TY3");
        // Same three companies as above but another route: C reports the company of the pair row,
        // BPP turned back into BBB, where S reported the control company.
        link_out c = link("C", "", "AAA", "BBB", "CCC");
        EXPECT_EQ(c.result, -1);
        EXPECT_STREQ(c.o1, "BBB");

        // A third company without a triple row fails though the pair exists.
        EXPECT_EQ(link("S", "", "YYY", "XXX", "AAA").result, 0);
        // A company that does not exist, and a blank route.
        EXPECT_EQ(link("S", "", "QQQ", "XXX", "").result, 0);
        EXPECT_EQ(link(" ", "", "YYY", "XXX", "").result, 0);
    }, "", "t1", false);
    EXPECT_EQ(r.status, 0);
}

// Type rows are looked at only with both IE_INSTAL and project DA0582 on, so both are set before
// the links are asked for and taken back at the end.
TEST(InterEntity, LinksByTransactionTypes) {
    set_key("IE_INSTAL", "YES");
    common_test::install_projects({"DA0582"});
    reset_links();
    put_company("AAA", "N", "APP", "t1");
    put_company("BBB", "N", "BPP", "t1");
    put_company("APP", "Y", "", "t1");
    put_company("BPP", "Y", "", "t1");
    // The type row of the pseudo pair gives the account map; the rest
    // comes from the real pair's row; the type row's blank expense map is
    // taken from the pair row.
    put_type("APP", "BPP", "JNL", "Y", "TAM");
    put_pair("AAA", "BBB", "APP", "BPP", "PB", "PAM", "PEM");
    const auto r = in_process([] {
        // The type row's TAM wins over the pair row's PAM, while period PB and expense PEM come
        // from the pair row.
        link_out s = link("S", "JNL", "AAA", "BBB", "");
        EXPECT_EQ(s.result, -1);
        EXPECT_STREQ(s.o1, "BBB");  // the pseudo company as the real one
        EXPECT_STREQ(s.o2, "TAM");
        EXPECT_STREQ(s.o3, "PB");
        EXPECT_STREQ(s.o4, "PEM");
        // A type row alone is no link.
        EXPECT_EQ(link("S", "JNL", "APP", "BPP", "").result, 0);
    }, "", "t1", false);
    EXPECT_EQ(r.status, 0);
    common_test::install_projects({});
    set_key("IE_INSTAL", "NO");
}

// Settings come from two places, the section of trans.ini named after the type and the type row.
// XYZ has AUTOPOST "N" in the file and "Y" in its row, so the value returned shows which one wins.
TEST(InterEntity, SettingsOfATransactionType) {
    reset_links();
    put_company("AAA", "N", "APP", "t1");
    put_company("BBB", "N", "", "t1");
    put_type("APP", "BBB", "XYZ", "Y", "");
    // Builds the path of trans.ini from the key CEFILESDD, adding a slash if it lacks one. A
    // relative path is taken from the directory t1, where the code under test runs.
    std::string dir(rtrim(syskey_get("CEFILESDD", "00")));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::filesystem::path ini = rmc((dir + "trans.ini").c_str());
    if (!ini.is_absolute()) ini = company->root() / "t1" / ini;
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the settings are read. The entries have the equals sign with and without blanks
    // around it, and all forms must be understood.
    std::ofstream(ini) << "[ABC]\n"
                          "DESCRIPTION=\"First type\"\n"
                          "AUTHORISER =\"CLERK1\"\n"
                          "SRCJRNTIME = \"12:30\"\n"
                          "[XYZ]\n"
                          "TRANTYPE=\"JNL\"\n"
                          "AUTOPOST=\"N\"\n"
                          "JOURNAL = \"Y\"\n";
    set_key("IE_INSTAL", "YES");
    common_test::install_projects({"DA0582"});
    const auto r = in_process([] {
        trans_settings s{};
        // Fills the whole structure with "x" and leaves no terminator in it, so a field reads as
        // blank afterwards only if ie_trans_settings cleared it. The zeroing above would hide a
        // field that was skipped.
        std::memset(&s, 'x', sizeof s);
        ie_trans_settings(&s, "XYZ", "AAA", "BBB");
        EXPECT_STREQ(s.description, "");  // nothing from the ABC section
        EXPECT_STREQ(s.authoriser, "");
        EXPECT_STREQ(s.src_jrn_time, "");
        EXPECT_STREQ(s.trans_type, "JNL");
        EXPECT_STREQ(s.journal, "Y");
        EXPECT_STREQ(s.auto_post, "Y");  // the type row of (Ap, B) wins
        EXPECT_STREQ(s.target_proj, "Y");
        EXPECT_STREQ(s.bulk, "N");
        // The structure is used again without clearing. auto_post was "Y" and must now be blank,
        // since ABC has no AUTOPOST entry and no type row.
        ie_trans_settings(&s, "ABC", "AAA", "BBB");
        EXPECT_STREQ(s.description, "First type");
        EXPECT_STREQ(s.authoriser, "CLERK1");
        EXPECT_STREQ(s.src_jrn_time, "12:30");
        EXPECT_STREQ(s.auto_post, "");
    }, "", "t1", false);
    EXPECT_EQ(r.status, 0);
    common_test::install_projects({});
    // Without DA0582 only the description and the type are read.
    const auto plain = in_process([] {
        trans_settings s{};
        ie_trans_settings(&s, "ABC", "AAA", "BBB");
        EXPECT_STREQ(s.description, "First type");
        EXPECT_STREQ(s.authoriser, "");
    }, "", "t1", false);
    EXPECT_EQ(plain.status, 0);
    set_key("IE_INSTAL", "NO");
}

}  // namespace
