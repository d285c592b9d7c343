// The screens of an inter-entity journal under the scripted driver: the
// details screen (its browses, its checks on their fields, F9 and F1) and
// the project defaults with the authoriser of project DA0594.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/postings/inter_entity/ie_journal_screens.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/catalogue/system_keys.h"
#include "tables/inter_entity.h"
#include "tables/user_activity.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::install_projects;
using common_test::put_row;
using common_test::set_key;

// Drives the journal details screen and the project defaults screen with scripted keys, then
// checks the records they fill and the transcript of what was shown. The fixture gives the tests
// the same three companies, one link between two of them and three users with different limits. A
// test hands in_process a function that calls the screen and a script of keys. Expectations inside
// the function concern the journal page and its extension, while those after it concern the popups
// and reads in the transcript. Keys and projects that a test switches on for itself are put back
// at its end.
TempCompanyEnvironment* const company = temp_company();

// Trailing blanks are dropped, so an expected value is written without the padding of its field,
// and a blank field equals the empty string.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Only AAA gets the directory "t1", which is how the tests tell the company they run in from the
// others. A pseudo_ind of "Y" makes a company that the target field must refuse.
void put_company(const char* code, const char* pseudo_ind, const char* wd, const char* description) {
    iecodet_row r{};
    field_set(r.company_code, code);
    field_set(r.description, description);
    field_set(r.pseudo_co_ind, pseudo_ind);
    field_set(r.wd_co, wd);
    field_set(r.account_type, "TAT");
    put_row("ie/iecodet.m", r);
}

// The name is built from the user code, so a test can work out the expected authoriser_name: user
// C is "Name of C".
void put_user(const char* user, const char* manager, double limit) {
    nluact_row row{};
    field_set(row.user, user);
    field_set(row.manager, manager);
    field_set(row.name, (std::string("Name of ") + user).c_str());
    field_set(row.allow_authorise, "y");
    row.authorise_limit = limit;
    put_row("nl/nluact.m", row);
}

void write_ini(const std::string& body) {
    std::string dir(rtrim(syskey_get("CEFILESDD", "00")));
    // The key may hold the directory without its last slash, and the file name would then run into
    // it. An empty value is left alone, so the path stays relative.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::filesystem::path ini = rmc((dir + "trans.ini").c_str());
    // A relative directory is taken from the folder t1 of the temporary company, not from where
    // the test program was started.
    if (!ini.is_absolute()) ini = company->root() / "t1" / ini;
    std::ofstream(ini) << body;
}

class JournalScreens : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"ie/iecodet.m", "ie/iectcs.m", "ie/iectcc.m", "ie/iectctsn.m", "nl/nluact.m",
                              "nl/nlmast.m", "pr/prpj.m"})
            clear_table(t);
        put_company("AAA", "N", "t1", "Our company");
        put_company("BBB", "N", "other", "Target company");
        put_company("PPP", "Y", "other", "A pseudo company");
        // The only link runs from AAA to BBB. Its mapping company MAP has to turn up in
        // x.mapping_co once BBB is taken as the target.
        iectcs_row link{};
        field_pad(link.source_co, sizeof link.source_co, "AAA");
        field_set(link.target_co, "BBB");
        field_set(link.mapping_co, "MAP");
        put_row("ie/iectcs.m", link);
        // JNL is the section name that the first test types as its short name, so it must exist
        // before a details screen is run.
        write_ini("[JNL]\nDESCRIPTION=\"Journals\"\n");
        set_key("IE_INSTAL", "YES");
        set_key("PR_INSTAL", "NO");
        // The limits lie on both sides of the 300 used below: B may authorise it, K may not and
        // falls back on his manager C. C is his own manager, and his limit of -1 does not stop him
        // at 300.
        put_user("B", "C", 500);
        put_user("C", "C", -1);
        put_user("K", "C", 100);
    }
};

TEST_F(JournalScreens, DetailsTakeTheTargetFromTheBrowseAndNameTheCompaniesInTheDescription) {
    const child_result r = in_process(
        [] {
            nljrn_record page{};
            nljrn_x x{};
            field_set(page.description, "Rent of the quarter");
            field_set(page.posting_period, "03");
            // F9 on a complete page returns 1, and F1 returns 0, as the next test shows.
            EXPECT_EQ(ie_journal_details(nullptr, "000000042 ", &page, &x), 1);
            EXPECT_EQ(text(x.orig_target_co, 4), "BBB");
            EXPECT_EQ(text(x.orig_source_co, 4), "AAA");  // the company of this directory
            EXPECT_EQ(text(x.ie_status, 2), "S");
            EXPECT_EQ(text(x.original_journal, 11), "000000042");
            EXPECT_EQ(text(x.mapping_co, 4), "MAP");
            // The description is cut to make room for the companies: the first 12 characters "Rent
            // of the " stay, and " BBB AAA" brings the text to 20.
            EXPECT_EQ(text(page.description, 22), "Rent of the  BBB AAA");
        },
        // F2 on the target lists the real companies; the second is BBB.
        "F2\nDOWN\nF9\n"
        "TAB\nTAB\nTAB\n=JNL\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Only the stretch from the browse to the next field read is searched, so a company name shown
    // elsewhere on the screen can neither satisfy nor spoil the two checks.
    const size_t browse = r.transcript.find("BROWSE");
    ASSERT_NE(browse, std::string::npos) << r.transcript;
    const std::string page = r.transcript.substr(browse, r.transcript.find("READ", browse) - browse);
    EXPECT_NE(page.find("Target company"), std::string::npos) << page;
    EXPECT_EQ(page.find("A pseudo company"), std::string::npos) << page;
}

TEST_F(JournalScreens, AFailingCheckPutsTheCursorOnItsFieldAndF1KeepsTheJournal) {
    const child_result r = in_process(
        [] {
            nljrn_record page{};
            nljrn_x x{};
            field_set(page.description, "Kept");
            // BBB has passed its checks when F1 is pressed, yet the target, the status and the
            // description must be as they were before the call.
            EXPECT_EQ(ie_journal_details(nullptr, "000000043 ", &page, &x), 0);
            EXPECT_EQ(text(x.orig_target_co, 4), "");
            EXPECT_EQ(text(x.ie_status, 2), "");
            EXPECT_EQ(text(page.description, 22), "Kept");
        },
        "=PPP\nF8\nENTER\n"  // a pseudo company is refused on its field
        "=BBB\nF8\n"         // the checks pass and the entry goes on
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t refused = r.transcript.find("POPUP ie_musnt_be_pseudo (\"PPP\")");
    ASSERT_NE(refused, std::string::npos) << r.transcript;
    // The search starts at the popup, so the read that first took PPP does not count. What is
    // proved is that the cursor came back to the target field with the refused value still in it.
    EXPECT_NE(r.transcript.find("READ ie_details.orig_target_co = \"PPP\"", refused), std::string::npos)
        << r.transcript;
}

TEST_F(JournalScreens, ProjectDefaultsNameTheAuthoriserAndRefuseOneWhoMayNot) {
    install_projects({"DA0594"});
    // The last two members are the authoriser left in the extension and a piece of transcript that
    // must appear. The third case expects an empty authoriser, because a refused name is cleared.
    struct {
        const char* user;
        std::string script;
        int want;
        const char *authoriser, *shown;
    } cases[] = {
        // B may authorise 300 himself; K's limit is 100, so his manager C.
        {"B", "F9\n", 1, "B", "READ pr_defaults.authoriser = \"B\""},
        {"K", "F9\n", 1, "C", "READ pr_defaults.authoriser = \"C\""},
        // Nobody of that name: refused and cleared, then left.
        {"K", "=NOBODY\nF9\nENTER\nF1\n", 0, "", "POPUP invalid_auth (\"NOBODY\")"},
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                nljrn_record page{};
                nljrn_x x{};
                // A total of 300 is above K's limit of 100 and below B's of 500, so the two users
                // get different authorisers from the same journal.
                page.debit_total = 300;
                page.credit_total = 300;
                EXPECT_EQ(ie_project_defaults(nullptr, &page, &x, nullptr, c.user, 1), c.want);
                EXPECT_EQ(text(x.authoriser, sizeof x.authoriser), c.authoriser);
                // When the screen is left with F1 there is no authoriser, hence no name to
                // compare.
                if (c.want) {
                    EXPECT_EQ(text(x.authoriser_name, sizeof x.authoriser_name), std::string("Name of ") + c.authoriser);
                }
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.script << r.transcript;
        EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.shown << r.transcript;
    }
    // The installed projects are shared by the tests of this program, so the list is emptied
    // again.
    install_projects({});
}

// K, with a limit of 100, is refused on a journal of 300 and needs an extra ENTER to close the
// popup. C may withdraw it.
TEST_F(JournalScreens, AnAuthorisedJournalIsWithdrawnOnlyByOneWhoMayAuthoriseIt) {
    install_projects({"DA0594"});
    for (const char* user : {"K", "C"}) {
        const child_result r = in_process(
            [&] {
                nljrn_record page{};
                nljrn_x x{};
                page.debit_total = 300;
                page.credit_total = 300;
                field_set(x.authoriser, "B");
                field_set(x.authorised_by, "C");
                field_set(x.auth_date, "01/01/26");
                // Both runs are left with F1 and return 0, but a withdrawal made with F8 stays in
                // x. The caller cannot tell from the result alone whether the authorisation is
                // gone.
                EXPECT_EQ(ie_project_defaults(nullptr, &page, &x, nullptr, user, 0), 0);
                // A withdrawal empties authorised_by and records who made it and the day. A
                // refusal must leave all three fields untouched.
                const bool may = std::string(user) == "C";
                EXPECT_EQ(text(x.authorised_by, sizeof x.authorised_by), may ? "" : "C");
                EXPECT_EQ(text(x.modifier, sizeof x.modifier), may ? "C" : "");
                EXPECT_EQ(text(x.modify_date, sizeof x.modify_date), may ? datconv(today()) : "");
            },
            std::string(user) == "C" ? "F8\nF1\n" : "F8\nENTER\nF1\n");
        EXPECT_EQ(r.status, 0) << user << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP cannot_deauth") != std::string::npos, std::string(user) == "K")
            << r.transcript;
    }
    install_projects({});
}

TEST_F(JournalScreens, APostingCodeWithAProjectIsRefusedAndKept) {
    set_key("PR_INSTAL", "YES");
    // The row is built as bare bytes: the code fills the first 21, terminator included, and the
    // rest stays zero.
    char project[745] = {};
    std::snprintf(project, 21, "%s", "PRJ1");
    put_row("pr/prpj.m", project);
    char code[1192] = {};
    std::snprintf(code, 17, "%s", "1234-100-AA");
    put_row("nl/nlmast.m", code);
    const child_result r = in_process(
        [] {
            nljrn_record page{};
            nljrn_x x{};
            // The posting code is refused because PRJ1 is already entered, but it stays in its
            // field. BTAB then goes back to the expense, where NOEXP is refused and cleared.
            // Unlike the details screen, this one leaves the entered values in x after F1.
            EXPECT_EQ(ie_project_defaults(nullptr, &page, &x, nullptr, "B", 0), 0);
            EXPECT_EQ(text(x.def_post_code, sizeof x.def_post_code), "1234-100-AA");
            EXPECT_EQ(text(x.def_expense, sizeof x.def_expense), "");  // an unknown expense is cleared
        },
        "=PRJ1\nTAB\nTAB\n=1234-100-AA\nF9\nENTER\n"
        "BTAB\n=NOEXP\nF9\nENTER\nF1\n");
    set_key("PR_INSTAL", "NO");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP error_proj_exp"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP exp_not_on_file (\"NOEXP\")"), std::string::npos) << r.transcript;
}

}  // namespace
