// The checks of a journal's inter-entity details on a temporary company:
// the source company of the current directory, company fields, the
// phantom indicator, the company link and the posting window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/postings/inter_entity/ie_journal_checks.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/system_keys.h"
#include "tables/inter_entity.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

// The temporary company shared by the tests of this unit. The fixture refills its tables before
// each test; the pointer is needed for the paths of trans.ini and of the file that carries results
// back.
TempCompanyEnvironment* const company = temp_company();

// Adds one company with its directory and account type. The fixture gives each real company a
// different account type, so a copied value shows which company it was taken from.
void put_company(const char* code, const char* pseudo_ind, const char* wd, const char* account_type) {
    iecodet_row r{};
    field_set(r.company_code, code);
    field_set(r.pseudo_co_ind, pseudo_ind);
    field_set(r.wd_co, wd);
    field_set(r.account_type, account_type);
    put_row("ie/iecodet.m", r);
}

// Links a to b in that direction only, with fixed maps; "MAP" is what a journal must carry once
// its link has been found.
void put_pair(const char* a, const char* b) {
    iectcs_row r{};
    field_pad(r.source_co, sizeof r.source_co, a);
    field_set(r.target_co, b);
    field_set(r.mapping_co, "MAP");
    field_set(r.period_map, "PM");
    field_set(r.account_map, "AMAP");
    put_row("ie/iectcs.m", r);
}

// Replaces the whole trans.ini, so sections written earlier are gone. The file is closed when the
// statement ends and can be read at once.
void write_ini(const std::string& body) {
    std::string dir(rtrim(syskey_get("CEFILESDD", "00")));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::filesystem::path ini = rmc((dir + "trans.ini").c_str());
    if (!ini.is_absolute()) ini = company->root() / "t1" / ini;
    std::ofstream(ini) << body;
}

// Gives each test the same small set of companies and a way to run ie_details_check on a journal
// and look at what it left behind.
class JournalChecks : public ::testing::Test {
protected:
    // Runs before every test, which also undoes the trans.ini that the window test rewrites. AAA
    // is the only company of t1, so a blank source has just one answer, and AAA to BBB is the only
    // link.
    void SetUp() override {
        for (const char* t : {"ie/iecodet.m", "ie/iectcs.m", "ie/iectcc.m", "ie/iectctsn.m"}) clear_table(t);
        put_company("AAA", "N", "t1", "SAT");
        put_company("BBB", "N", "other", "TAT");
        put_company("CCC", "N", "other", "CAT");
        put_company("PPP", "Y", "other", "");
        put_pair("AAA", "BBB");
        write_ini("[JNL]\nDESCRIPTION=\"Journals\"\n");
        set_key("IE_INSTAL", "YES");
    }
    struct outcome {
        int result = -9;
        std::string field, source, mapping, account_type, log;
    };
    // ie_details_check in batch on a journal with the given details.
    outcome check(const char* target, const char* source, const char* iec, char phantom_ind = 'N',
                  const char* phantom = "", char kind = ' ') {
        // The results leave the body of in_process through this file, one value per line. It is
        // opened for writing on each call, so a longer earlier result leaves nothing behind.
        const std::string out = (company->root() / "check-out").string();
        const child_result r = in_process(
            [&] {
                // Both records start zeroed, so a detail that is passed as "" is truly blank for
                // the checks.
                nljrn_record page{};
                nljrn_x x{};
                page.year_indicator[0] = kind;
                field_set(page.posting_period, "03");
                field_set(x.orig_target_co, target);
                field_set(x.orig_source_co, source);
                field_set(x.iec_co, iec);
                field_set(x.short_name, "JNL");
                x.phantom_ind[0] = phantom_ind;
                field_set(x.phantom_co, phantom);
                // The last argument 1 is batch, where a failure is told only by the result and
                // ie_check_field. The call also changes x: it fills in the source, mapping company
                // and account type, so these are read from x afterwards.
                const int got = ie_details_check(&page, &x, 1);
                FILE* f = std::fopen(out.c_str(), "w");
                std::fprintf(f, "%d\n%s\n%s\n%s\n%s\n", got, ie_check_field(),
                             std::string(field_text(x.orig_source_co)).c_str(),
                             std::string(field_text(x.mapping_co)).c_str(),
                             std::string(field_text(x.account_type)).c_str());
                std::fclose(f);
            },
            "", "t1", false);
        EXPECT_EQ(r.status, 0);
        outcome o;
        // The lines are read in the order they were written. A blank value still has its line, so
        // the values after it keep their place.
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        o.result = std::atoi(line.c_str());
        std::getline(in, o.field);
        std::getline(in, o.source);
        std::getline(in, o.mapping);
        std::getline(in, o.account_type);
        return o;
    }
};

TEST_F(JournalChecks, ABlankSourceIsTheCompanyOfTheDirectory) {
    // Only the target is given. The source must come from the directory t1, and without it no link
    // could be found.
    const outcome o = check("BBB", "", "");
    EXPECT_EQ(o.result, 1) << o.field;
    EXPECT_EQ(o.source, "AAA");
    EXPECT_EQ(o.mapping, "MAP");        // from the company link
    EXPECT_EQ(o.account_type, "TAT");  // of the target for a source journal
}

TEST_F(JournalChecks, EachFailingCheckNamesItsField) {
    // Each row goes wrong in one way and names the field that must be reported. The first row has
    // the details that pass in the test above, except for the kind "O". In the last row CCC is a
    // valid company, yet the missing link is reported on the target.
    struct row {
        const char *target, *source, *iec;
        char phantom_ind;
        const char* phantom;
        char kind;
        const char* field;
    } cases[] = {
        {"BBB", "", "", 'N', "", 'O', "orig_target_co"},      // opening balances
        {"QQQ", "", "", 'N', "", ' ', "orig_target_co"},      // no such company
        {"PPP", "", "", 'N', "", ' ', "orig_target_co"},      // a pseudo company
        {"BBB", "CCC", "", 'N', "", ' ', "orig_source_co"},   // not this directory's
        {"BBB", "AAA", "PPP", 'N', "", ' ', "iec_co"},
        {"BBB", "AAA", "CCC", 'Y', "", ' ', "iec_co"},        // phantom with a control company
        {"", "AAA", "", 'Y', "", ' ', "phantom_ind"},
        {"BBB", "AAA", "", 'N', "CCC", ' ', "phantom_co"},
        {"BBB", "AAA", "", 'Y', "PPP", ' ', "phantom_co"},
        {"CCC", "AAA", "", 'N', "", ' ', "orig_target_co"},   // no link from AAA to CCC
    };
    for (const row& c : cases) {
        const outcome o = check(c.target, c.source, c.iec, c.phantom_ind, c.phantom, c.kind);
        EXPECT_EQ(o.result, 0) << c.field << " " << c.target << "/" << c.source << "/" << c.iec;
        EXPECT_EQ(o.field, c.field) << c.target << "/" << c.source << "/" << c.iec;
    }
}

TEST_F(JournalChecks, APhantomWithAControlCompanyIsShownOnTheControlCompany) {
    // The same details fail in batch in the table above; here they are checked with messages on,
    // and the ENTER line answers the pop-up.
    const child_result r = in_process(
        [] {
            nljrn_record page{};
            nljrn_x x{};
            field_set(x.orig_target_co, "BBB");
            field_set(x.orig_source_co, "AAA");
            field_set(x.iec_co, "CCC");
            x.phantom_ind[0] = 'Y';
            // 0 as the last argument turns the messages on. The message speaks of the phantom
            // indicator while the field reported is the control company, so the two have to be
            // checked apart.
            EXPECT_EQ(ie_details_check(&page, &x, 0), 0);
            EXPECT_STREQ(ie_check_field(), "iec_co");
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP phantom_ind_Y"), std::string::npos) << r.transcript;
}

TEST_F(JournalChecks, ThePostingWindow) {
    // Today is 10/03/26 at 12:00; the window counts from day 05/03/26.
    const long day = daynum(2026, 3, 5);
    // The limit is the journal's day plus SRCJOURNAL: 05/03 plus 4 is 09/03 and past, plus 5 is
    // 10/03 and today. Only on the limit day itself does the cut-off time decide, 11:30 being over
    // at 12:00 and 12:30 not.
    struct row {
        const char* days;   // SRCJOURNAL
        const char* cutoff; // SRCJRNTIME
        int want;
    } cases[] = {
        {"4", "", 0},       // the limit lay yesterday
        {"5", "", -1},      // today is the limit day
        {"5", "11:30", 0},  // a cut-off half an hour ago
        {"5", "12:30", -1}, // half an hour ahead
        {"40", "", -1},     // 40 acts as 25
        {"-40", "", 0},
    };
    for (const row& c : cases) {
        write_ini(std::string("[JNL]\nSRCJOURNAL =\"") + c.days + "\"\nSRCJRNTIME =\"" + c.cutoff + "\"\n");
        common_test::install_projects({"DA0582"});
        const child_result r = in_process(
            [&] {
                // Fixes the day and time before the first check, so the result does not depend on
                // the clock; the 1 replaces a value that is already set.
                setenv("VESTRA_TODAY", "20260310", 1);
                setenv("VESTRA_TIME", "12:00:00", 1);
                EXPECT_EQ(ie_period_window_ok("AAA", "BBB", "JNL", "S", day), c.want) << c.days << " " << c.cutoff;
                // Shows the cap from both sides: 20 days before 05/03 is 13/02, and 25 days on is
                // 10/03, today. One day earlier ends on 09/03 and is refused, though 40 days would
                // have let it through.
                if (std::string(c.days) == "40") {
                    // 25 days on: the last day still inside.
                    EXPECT_EQ(ie_period_window_ok("AAA", "BBB", "JNL", "S", day - 20), -1);
                    EXPECT_EQ(ie_period_window_ok("AAA", "BBB", "JNL", "S", day - 21), 0);
                }
            },
            "", "t1", false);
        EXPECT_EQ(r.status, 0) << c.days << " " << c.cutoff;
    }
    // Without a window there is no limit.
    write_ini("[JNL]\nDESCRIPTION=\"Journals\"\n");
    // The section has no SRCJOURNAL and the key is removed as well, so neither gives a window. A
    // journal 400 days older, far beyond the cap of 25, must then pass.
    set_key("NLSWINDOW", nullptr);
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ie_period_window_ok("AAA", "BBB", "JNL", "S", day - 400), -1); }, "", "t1",
                       false)
                  .status,
              0);
    // Removes the project that the loop installed, so it does not stay on after this test.
    common_test::install_projects({});
}

}  // namespace
