// The capital-allowance switch, the asset codes of its browses by number
// and the totals lines of its reports, on a temporary company.
#include "common/postings/fixed_assets/capital_allowances.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/testing/second_company.h"
#include "tables/fixed_assets.h"

namespace {

using namespace common_test;

// The run-log and progress tests also write their small result files under this company's root.
TempCompanyEnvironment* const company = temp_company();

TEST(CapitalAllowances, AssetCodesOfTheBrowseByNumber) {
    struct code_case {
        const char* numbers;
        const char* typed;
        const char* browsed;
    };
    // Each typed text holds the number in its first ten characters and the suffix from the
    // eleventh. The second and third cases show that suffix 0 and a missing suffix both become
    // four blanks; the last three must come back untouched.
    const code_case cases[] = {
        {"YES", "42        3   ", "00000000420003"},
        {"YES", "42        0   ", "0000000042    "},
        {"YES", "42", "0000000042    "},
        {"YES", "", ""},
        {"YES", "0         3   ", "0         3   "},
        {"NO", "42        3   ", "42        3   "},
    };
    for (const auto& c : cases) {
        set_key("FANUMBERS", c.numbers);
        char asset[16] = {};
        std::snprintf(asset, sizeof asset, "%s", c.typed);
        cca_asset_number_form(asset);
        EXPECT_STREQ(asset, c.browsed) << c.numbers << " [" << c.typed << "]";
    }
    // The browse starts at the code so formed and gives the chosen one.
    set_key("FANUMBERS", "YES");
    clear_table("fa/famast.m");
    // The neighbours on both sides make the start key matter: a browse that began at the first row
    // would give the asset ending in 410000 on F9.
    for (const char* number : {"00000000410000", "00000000420003", "00000000430000"}) {
        famast_row a{};
        field_set(a.asset_no, number);
        field_set(a.description, "Asset");
        put_row("fa/famast.m", a);
    }
    const child_result r = in_process(
        [] {
            const dbi_handle h(dbi_open("fa/famast.m", 0, 0, 0));
            // The code is passed as typed, so the test also covers the forming done inside
            // cca_browse_by_number.
            char asset[16] = "42        3   ";
            EXPECT_TRUE(cca_browse_by_number(h.get(), asset));
            EXPECT_STREQ(asset, "00000000420003");
        },
        "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(CapitalAllowances, TheSwitchIsReadOnceWhileTheCompanyIsOpen) {
    set_key("CCA_INSTAL", "YES");
    const child_result r = in_process([] {
        EXPECT_EQ(cca_installed(), 1);
        // The key changes while the company stays open, so the second call must still give the
        // remembered 1.
        set_key("CCA_INSTAL", "NO");
        EXPECT_EQ(cca_installed(), 1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // A fresh run must not inherit the answer of the one before, and so reads the "NO" written
    // there.
    const child_result again = in_process([] { EXPECT_EQ(cca_installed(), 0); });
    EXPECT_EQ(again.status, 0) << again.transcript;
}

// The switch is the open company's: a second company opened in the same
// process answers its own, and the first, opened again, its own again.
TEST(CapitalAllowances, TheSwitchIsTheOpenCompanys) {
    open_second_company("cca2");
    // set_key writes to whichever company is open, so each answer is stored right after its own
    // company has been opened.
    set_key("CCA_INSTAL", "NO");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    set_key("CCA_INSTAL", "YES");
    // Opening the company again drops what was remembered, so the next call has to read the "YES"
    // just stored.
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(cca_installed(), 1);
    ASSERT_EQ(db_company_open("cca2"), 0) << dbi_errmsg();
    // This fails if the 1 of the first company outlives the change of company.
    EXPECT_EQ(cca_installed(), 0);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(cca_installed(), 1);
    set_key("CCA_INSTAL", nullptr);
}

TEST(CapitalAllowances, GrandTotalsPrintTheirOwnLines) {
    const child_result r = in_process([] {
        app_context_scope app("ca", "cca_dep_calc", 10);
        const int spool = spoolopn(2, "Capital allowances");
        ASSERT_EQ(useprint("cca_totals", spool), 0);
        const double amounts[7] = {100, 200, 300, 400, 500, 600, 700};
        cca_totals_record sorted;
        // last_level 0 differs from the line's level 1, so no extra blank line precedes the sort
        // total.
        cca_totals_new(sorted, '*', "%20.2f", 0, 1);
        cca_totals_fill(sorted, "A1", "Plant", "PLNT", 12, amounts, 1);
        cca_print_totals(sorted);
        cca_totals_record grand;
        cca_totals_new(grand, '*', "%20.2f", 0, 5);
        // The grand totals still need a code, because a blank one would print only a blank line.
        // The analysis key is passed on purpose, to show that level 11 drops it.
        cca_totals_fill(grand, "A1", "All", "PLNT", 12, amounts, 11);
        EXPECT_EQ(field_text(grand.analysis_key), "");
        cca_print_totals(grand);
        // The form is detached before its spool is closed, and the text is read only after that.
        endprint();
        spoolcl(spool);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string text = newest_spool_text();
    // Layout 1 prints four amounts under its sort total.
    EXPECT_NE(text.find("PLNT"), std::string::npos) << text;
    EXPECT_NE(text.find("400.00"), std::string::npos) << text;
    const size_t grand = text.find("Grand totals");
    // The assertion has to stop the test here, since substr from npos would throw.
    ASSERT_NE(grand, std::string::npos) << text;
    // The grand totals carry all seven amounts and no analysis key.
    const std::string line = text.substr(grand, text.find('\n', grand) - grand);
    // 700 is the seventh amount, which layout 5 alone prints.
    EXPECT_NE(line.find("700.00"), std::string::npos) << line;
    EXPECT_EQ(line.find("PLNT"), std::string::npos) << line;
    // Counting the key over the whole spool shows that it stands on the sort total's line and
    // nowhere else.
    size_t sorted_lines = 0;
    for (size_t at = text.find("PLNT"); at != std::string::npos; at = text.find("PLNT", at + 1)) ++sorted_lines;
    EXPECT_EQ(sorted_lines, 1u) << text;
}

// The run log names the options given and leaves out the blank ones; its
// end stage closes the entry.
TEST(CapitalAllowances, TheRunLogNamesTheOptionsGiven) {
    const std::string path = (company->root() / "runlog-path").string();
    const child_result r = in_process([&] {
        // Type -1 asks for the year-to-date caption. Summary and consolidate are empty, so their
        // captions must be missing from the log; both selection bounds are given.
        cca_run_log(1, "Depreciation", -1, "By category", "", "N", "Y", "", "PLNT", "VEHI");
        // The end stage uses only the title, so the other arguments can stay empty.
        cca_run_log(2, "Depreciation", 0, "", "", "", "", "", "", "");
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f, "%s", runlog_path().c_str());
        std::fclose(f);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The run left the log's path in a small file, so the inner slurp reads the path and the outer
    // one the log itself.
    const std::string log = slurp(slurp(path));
    for (const char* wanted : {"Depreciation", "Year to date", "By category", "Print zeroes", "PLNT", "VEHI"})
        EXPECT_NE(log.find(wanted), std::string::npos) << wanted << "\n" << log;
    // These are the captions of the blank options and of the report type that was not chosen.
    for (const char* absent : {"Summary", "Consolidate", "Period ", "sys_log_body]"})
        EXPECT_EQ(log.find(absent), std::string::npos) << absent << "\n" << log;
}

// The progress form answers the clerk's key; the tick and the notice show
// their texts.
TEST(CapitalAllowances, ProgressTickAndNoticeForms) {
    const std::string out = (company->root() / "progress-key").string();
    const child_result r = in_process(
        [&] {
            int opened = 0;
            // The first call with opened 0 opens the form, and the flag is then the test's view of
            // its state.
            cca_tick_show(opened, "Asset 0000000042");
            EXPECT_EQ(opened, 1);
            cca_tick_close(opened);
            EXPECT_EQ(opened, 0);
            cca_report_notice("Asset register");
            cca_report_notice_close();
            // Of all the calls here only this one waits for a key, so the single F9 in the input
            // belongs to it. The key number is passed out through a file.
            const int key = cca_progress("Step one done", "", "", "", "", "Last line");
            std::FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d", key);
            std::fclose(f);
        },
        "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(slurp(out), "9") << r.transcript;
    // The transcript must show the message texts joined with what was passed in, such as the
    // report's name in the notice.
    for (const char* wanted : {"Calculating capital allowances", "Asset 0000000042", "Creating the report Asset register",
                               "Step one done", "Last line", "F9 Continue"})
        EXPECT_NE(r.transcript.find(wanted), std::string::npos) << wanted << "\n" << r.transcript;
}

}  // namespace
