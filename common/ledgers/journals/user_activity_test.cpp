// The user activity table on both back ends: who may authorise which
// value, the default authoriser up the chain of managers, the authoriser
// named on a journal and his managers, chains that close on themselves,
// and the authoriser fields of a new held journal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/journals/user_activity.h"
#include "common/ledgers/journals/user_activity_screens.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/password.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "tables/user_activity.h"

namespace {

using common_test::clear_table;
using common_test::put_row;
using common_test::set_key;

TempCompanyEnvironment* const company_env = temp_company();

std::string nl(const char* table) {
    std::string dir = common_test::key_value("NLFILESDD");
    if (dir == "<missing>") dir.clear();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + table;
}

void put_user(const char* user, const char* manager, const char* allow, double limit, const char* expiry = "",
              const char* name = nullptr) {
    nluact_row row{};
    field_set(row.user, user);
    field_set(row.manager, manager);
    field_set(row.name, name ? name : (std::string("Name of ") + user).c_str());
    field_set(row.allow_authorise, allow);
    field_set(row.expiry_date, expiry);
    row.authorise_limit = limit;
    put_row(nl("nluact.m").c_str(), row);
}

class UserActivity : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        FileCloseAll();
        clear_table(nl("nluact.m").c_str());
        // B raises up to 500 and answers to C, who has no limit and is his
        // own manager; D may authorise anything but stands outside B's
        // chain; E has the right in capitals only.
        put_user("B", "C", "y", 500);
        put_user("C", "C", "y", -1);
        put_user("D", "D", "y", -1);
        put_user("E", "C", "Y", -1);
        put_user("F", "C", "y", 0);
        put_user("G", "G", "y", -1, datconv(today()).c_str());
        put_user("H", "H", "y", -1, datconv(today() - 1).c_str());
        put_user("K", "L", "y", 100);  // L has no row
        put_user("X", "Y", "n", 0);    // X and Y close a chain on each other
        put_user("Y", "X", "n", 0);
        put_user("R", "X", "y", 10);  // a raiser below the closed chain
    }
    void TearDown() override {
        FileCloseAll();
        BackendCompanyTest::TearDown();
    }
};

TEST_P(UserActivity, CheckTakesRightLimitAndExpiry) {
    struct {
        const char* user;
        double value;
        int want;
    } cases[] = {
        {"B", 500, -1},   // a value equal to the limit passes
        {"B", 500.01, 0},
        {"C", 1e9, -1},   // -1 is no limit
        {"E", 1, 0},      // 'Y' is not 'y'
        {"F", 0, -1},     // a limit of 0 allows only 0
        {"F", 0.01, 0},
        {"G", 1, -1},     // expiring today still allows
        {"H", 1, 0},      // expired yesterday
        {"NOBODY", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(nluact_check(c.user, c.value), c.want) << c.user << " " << c.value;
    EXPECT_EQ(nluact_may_authorise("B"), -1);
    EXPECT_EQ(nluact_may_authorise("F"), 0);
    EXPECT_EQ(nluact_may_authorise("E"), 0);
    EXPECT_STREQ(nluact_read("B"), "Name of B");
    EXPECT_STREQ(nluact_read("NOBODY"), "");
}

TEST_P(UserActivity, DefaultAuthoriserWalksUpTheManagers) {
    struct {
        const char* raiser;
        double value;
        const char* want;
    } cases[] = {
        {"B", 499, "B"},        // within his own limit
        {"B", 500, "C"},        // equal to the limit does not qualify here
        {"K", 500, "L"},        // a manager without a row is answered
        {"X", 1, "Y"},          // a closed chain stops where it closed
        {"R", 50, "Y"},
        {"NOBODY", 1, "NOBODY"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(nluact_find_authoriser(c.raiser, c.value), c.want) << c.raiser << " " << c.value;
}

TEST_P(UserActivity, NamedAuthoriserAndHisManagersMayAuthorise) {
    struct {
        const char* user;
        const char* authoriser;
        double value;
        int want;
    } cases[] = {
        {"B", "B", 300, -1},
        {"C", "B", 300, -1},   // B's manager
        {"B", "C", 300, 0},    // B is below C, not above
        {"D", "B", 300, 0},    // outside the chain
        {"E", "B", 300, 0},    // 'Y'
        {"B", "B", 600, 0},    // above his limit
        {"H", "H", 1, 0},      // expired
        {"D", "NOBODY", 300, -1},  // an authoriser without a row
        {"C", "R", 5, 0},      // R's chain closes on X and Y without C
        {"NOBODY", "B", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nluact_authorise_ok(c.user, c.authoriser, c.value), c.want)
            << c.user << " for " << c.authoriser << " " << c.value;
}

TEST_P(UserActivity, NewHeldJournalTakesTheLedgersDefaultAuthoriser) {
    set_key("SLDEFAUTH", "B");
    set_key("PLDEFAUTH", "");
    set_key("NLDEFAUTH", "C");
    put_user(ch_getuser().c_str(), "C", "n", 0, "", "The clerk");
    nljrn_x x{};
    nljrn_authoriser_default(&x, "SL");
    EXPECT_EQ(rtrim(field_text(x.authoriser)), "B");
    EXPECT_EQ(rtrim(field_text(x.authoriser_name)), "Name of B");
    EXPECT_EQ(rtrim(field_text(x.creator)), ch_getuser());
    EXPECT_EQ(rtrim(field_text(x.creator_name)), "The clerk");
    EXPECT_EQ(rtrim(field_text(x.create_date)), datconv(today()));
    nljrn_x p{};
    nljrn_authoriser_default(&p, "PL");  // a blank ledger key falls back to NLDEFAUTH
    EXPECT_EQ(rtrim(field_text(p.authoriser)), "C");
    set_key("SLDEFAUTH", nullptr);
    set_key("PLDEFAUTH", nullptr);
    set_key("NLDEFAUTH", nullptr);
}

// The stored form of a password as it was kept before (old) or is kept now,
// under key (null: the built-in key).
std::string old_form(const char* password, const char* key) {
    char out[PWCRYP_LENGTH + 1];
    pwcryp_old(password, key ? key : PWCRYP_BUILT_IN_KEY, out);
    return out;
}
std::string new_form(const char* password, const char* user, const char* key) {
    char out[PWCRYP_LENGTH + 1];
    pwcryp(password, user, key ? key : PWCRYP_BUILT_IN_KEY, out);
    return out;
}

void put_user_with_password(const char* user, const std::string& password) {
    nluact_row row{};
    field_set(row.user, user);
    field_set(row.manager, user);
    field_set(row.name, (std::string("Name of ") + user).c_str());
    field_set(row.allow_authorise, "y");
    std::memcpy(row.password, password.data(), sizeof row.password);
    row.authorise_limit = -1;
    put_row(nl("nluact.m").c_str(), row);
}

std::string stored_of(const char* user) {
    const dbi_handle h(dbi_open(nl("nluact.m").c_str(), 0, 0, 0));
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", user);
    nluact_row row{};
    if (dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return "";
    return std::string(row.password, sizeof row.password);
}

TEST_P(UserActivity, LoginAsksThePasswordOfAnotherUserOnly) {
    const std::string me = ch_getuser();
    put_user_with_password(me.c_str(), new_form("mine", me.c_str(), nullptr));
    put_user_with_password("P", new_form("open sesame", "P", nullptr));
    put_user_with_password("Q", new_form("site secret", "Q", "site-key"));
    put_user_with_password("R", old_form("old one", "site-key"));
    struct {
        int accept_current;
        const char* key;    // the company's NLPWKEY, null for none
        const char* blank;  // the company's NLPWBLANK, null for none
        const char* env;    // NLPWKEY of the environment, null for none
        std::string script;
        const char* want;
        std::vector<std::string> shown, not_shown;
    } cases[] = {
        // The current user is never asked for his password.
        {1, nullptr, nullptr, nullptr, "", me.c_str(), {}, {"READ login"}},
        {0, nullptr, nullptr, nullptr, "F9\n", me.c_str(), {"READ login.user_id"}, {"PASSWORD"}},
        // Another user without a password is refused, unless the
        // administrator lets users without one pass.
        {0, nullptr, nullptr, nullptr, "=B\nF9\nENTER\nF1\n", "", {"POPUP no_password_set (\"B\")"}, {"PASSWORD"}},
        {0, nullptr, "NO", nullptr, "=B\nF9\nENTER\nF1\n", "", {"POPUP no_password_set (\"B\")"}, {"PASSWORD"}},
        {0, nullptr, "YES", nullptr, "=B\nF9\n", "B", {}, {"PASSWORD"}},
        {0, nullptr, nullptr, nullptr, "=NOBODY\nF9\nENTER\nF1\n", "", {"POPUP invalid_user (\"NOBODY\")"}, {}},
        {0, nullptr, nullptr, nullptr, "=P\nF9\n=open sesame\nENTER\n", "P", {"PASSWORD", "TYPE (not shown)"}, {"sesame"}},
        // A blank password is no password.
        {0, nullptr, "YES", nullptr, "=P\nF9\nENTER\nENTER\nF1\n", "", {"POPUP passwd_wrong"}, {}},
        // Three wrong passwords are told so; the fourth ends the login.
        {0, nullptr, nullptr, nullptr,
         "=P\nF9\n=a1\nENTER\nENTER\nF9\n=a2\nENTER\nENTER\nF9\n=a3\nENTER\nENTER\nF9\n=a4\nENTER\nENTER\n", "",
         {"POPUP passwd_wrong", "POPUP passwd_wrong", "POPUP passwd_wrong", "POPUP too_many_retries"}, {"a1", "a4"}},
        // A password stored under the company's own key verifies when its
        // NLPWKEY names it, not under the built-in key, and never because
        // the environment names the key.
        {0, "site-key", nullptr, nullptr, "=Q\nF9\n=site secret\nENTER\n", "Q", {}, {"secret"}},
        {0, nullptr, nullptr, nullptr, "=Q\nF9\n=site secret\nENTER\nENTER\nF1\n", "", {"POPUP passwd_wrong"}, {"secret"}},
        {0, nullptr, nullptr, "site-key", "=Q\nF9\n=site secret\nENTER\nENTER\nF1\n", "", {"POPUP passwd_wrong"}, {"secret"}},
    };
    for (const auto& c : cases) {
        set_key("NLPWKEY", c.key);
        set_key("NLPWBLANK", c.blank);
        const common_test::child_result r = common_test::in_process(
            [&] {
                if (c.env) setenv("NLPWKEY", c.env, 1);
                EXPECT_STREQ(nluact_login(c.accept_current), c.want);
                unsetenv("NLPWKEY");
            },
            c.script, company());
        EXPECT_EQ(r.status, 0) << c.script << r.transcript;
        size_t at = 0;
        for (const std::string& s : c.shown) {
            at = r.transcript.find(s, at);
            EXPECT_NE(at, std::string::npos) << s << "\n" << r.transcript;
            if (at == std::string::npos) break;
            at += s.size();
        }
        for (const std::string& s : c.not_shown) EXPECT_EQ(r.transcript.find(s), std::string::npos) << s << r.transcript;
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    }
    set_key("NLPWBLANK", nullptr);

    // A password of the old form passes once and is stored anew: the row
    // then holds the slow, salted form, which the same password passes.
    set_key("NLPWKEY", "site-key");
    for (int round = 0; round < 2; ++round) {
        const common_test::child_result r = common_test::in_process(
            [] { EXPECT_STREQ(nluact_login(0), "R"); }, "=R\nF9\n=old one\nENTER\n", company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(stored_of("R"), new_form("old one", "R", "site-key")) << round;
        EXPECT_EQ(stored_of("R")[0], '$');
    }
    // A wrong one leaves the old form as it is.
    put_user_with_password("R", old_form("old one", "site-key"));
    const common_test::child_result wrong = common_test::in_process(
        [] { EXPECT_STREQ(nluact_login(0), ""); }, "=R\nF9\n=old two\nENTER\nENTER\nF1\n", company());
    EXPECT_EQ(wrong.status, 0) << wrong.transcript;
    EXPECT_EQ(stored_of("R"), old_form("old one", "site-key"));
    set_key("NLPWKEY", nullptr);
}

TEST_P(UserActivity, TheAuthoriserBrowseListsThoseWhoMayAuthoriseTheValue) {
    const common_test::child_result r = common_test::in_process(
        [] {
            char user[9] = "";
            EXPECT_EQ(nluact_authoriser_browse(user, 500), 9);
            EXPECT_STREQ(user, "C");
        },
        "DOWN\nF9\n", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    // B (limit 500), C, D and G may; E ('Y'), F (0), H (expired), K (100)
    // and the others may not.
    const size_t browse = r.transcript.find("BROWSE");
    ASSERT_NE(browse, std::string::npos) << r.transcript;
    const std::string page = r.transcript.substr(browse);
    for (const char* shown : {"Name of B", "Name of C", "Name of D", "Name of G"})
        EXPECT_NE(page.find(shown), std::string::npos) << shown << page;
    for (const char* hidden : {"Name of E", "Name of F", "Name of H", "Name of K", "Name of X"})
        EXPECT_EQ(page.find(hidden), std::string::npos) << hidden << page;
}

TEST_P(UserActivity, ThePromptOffersTheDefaultAuthoriserAndF1KeepsTheGivenOne) {
    for (const auto& [script, want] : {std::pair{"F9\n", "C"}, std::pair{"=D\nF9\n", "D"}, std::pair{"F1\n", "Z"}}) {
        const common_test::child_result r = common_test::in_process(
            [want = want] { EXPECT_STREQ(nluact_authoriser_prompt("Z", "B", 600), want); }, script, company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("READ pr_defaults.authoriser = \"C\""), std::string::npos) << r.transcript;
    }
}

BACKEND_TESTS(UserActivity);

}  // namespace
