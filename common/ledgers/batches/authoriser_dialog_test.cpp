/*
 * Drives the authoriser dialog with scripted keys in a separate run and checks the returned code,
 * the caller's buffers and the transcript of forms and pop-ups. The fixture lays down two users
 * who fail in different ways: ANNA is allowed up to 1000.00, BOB has the higher limit but not the
 * right. A script must also hold a key for each pop-up, so its F9 lines are not all answers to the
 * form.
 */
#include "common/ledgers/batches/authoriser_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "tables/purchase_users.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

void put_authoriser(const char* code, const char* name, char allowed, double limit) {
    pouser_row u{};
    field_set(u.user_id, code);
    field_set(u.users_name, name);
    u.invoice_authorise = allowed;
    u.invoice_limit = limit;
    put_row("po/pouser.m", u);
}

// Both keys and the table are set again before each test, because one test switches checking and
// purchasing off and would otherwise affect the next.
class AuthoriserDialog : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("POPLAUTVAL", "YES");
        set_key("PO_INSTAL", "YES");
        clear_table("po/pouser.m");
        put_authoriser("ANNA", "Anna Berg", 'Y', 1000.00);
        put_authoriser("BOB", "Bob Stone", 'N', 5000.00);
    }
};

bool has(const std::string& transcript, const std::string& text) { return transcript.find(text) != std::string::npos; }

// The first F9 submits BOB, the second closes the refusal, and the last submits ANNA. The value
// equals her limit, which still passes. BOB's name appears because the form looks up the code it
// was opened with.
TEST_F(AuthoriserDialog, AsksUntilAnAllowedAuthoriserIsEntered) {
    const auto r = in_process(
        [] {
            char code[11] = "BOB";
            char sent[9] = "";
            EXPECT_EQ(authoriser_validate("pl", code, sent, 1000.00, 0, 0), -1);
            EXPECT_STREQ(code, "ANNA");
            EXPECT_STREQ(sent, "03/05/24");
        },
        // BOB may not authorise; ANNA may, up to her limit.
        "F9\nF9\n=ANNA\nTAB\n=03/05/24\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM authoriser_details")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "auth_name = \"Bob Stone\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BOB may not authorise invoices"));
    EXPECT_TRUE(has(r.transcript, "F2 Search"));
}

// F1 comes without an F9 before it, so no check is made and ZED, who is not on file, causes no
// pop-up. Both typed texts are dropped for the saved ones.
TEST_F(AuthoriserDialog, AbandoningRestoresTheCodeAndTheDate) {
    const auto r = in_process(
        [] {
            char code[11] = "ZED";
            char sent[9] = "01/02/24";
            EXPECT_EQ(authoriser_validate("pl", code, sent, 10.0, 0, 0), 0);
            EXPECT_STREQ(code, "ZED");
            EXPECT_STREQ(sent, "01/02/24");
        },
        "=ANNA\nTAB\n=09/09/24\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(AuthoriserDialog, ModesThatCheckWithoutAsking) {
    // Mode 2 checks once: no form, the refusal shown unless quiet.
    auto r = in_process(
        [] {
            char code[11] = "ANNA";
            char sent[9] = "";
            // One cent above the limit. Of the three calls only this one raises a pop-up, which
            // takes the single F9 of the script.
            EXPECT_EQ(authoriser_validate("pl", code, sent, 1000.01, 0, 2), 0);
            EXPECT_EQ(authoriser_validate("pl", code, sent, 1000.01, 1, 2), 0);
            EXPECT_EQ(authoriser_validate("pl", code, sent, 1000.00, 1, 2), -1);
        },
        "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM authoriser_details")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "above the limit of ANNA")) << r.transcript;

    // Mode 1 falls back to asking when the check fails; a code that passes
    // never shows the form.
    r = in_process(
        [] {
            char code[11] = "BOB";
            char sent[9] = "";
            // The check comes before the form here: the first F9 closes BOB's refusal, and only
            // then is ANNA typed and submitted.
            EXPECT_EQ(authoriser_validate("pl", code, sent, 10.0, 0, 1), -1);
            EXPECT_STREQ(code, "ANNA");
        },
        "F9\n=ANNA\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM authoriser_details")) << r.transcript;
    // No script is given, since a code that passes the first check needs no key at all.
    r = in_process([] {
        char code[11] = "ANNA";
        char sent[9] = "";
        EXPECT_EQ(authoriser_validate("pl", code, sent, 10.0, 0, 1), -1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM authoriser_details")) << r.transcript;
}

// F2 opens the browse, the first F9 takes the row it stands on, ANNA, and the second submits the
// form. Her name shows because the form is filled again after the pick.
TEST_F(AuthoriserDialog, SearchPicksAPurchaseOrderUser) {
    const auto r = in_process(
        [] {
            char code[11] = "";
            char sent[9] = "";
            EXPECT_EQ(authoriser_validate("pl", code, sent, 10.0, 0, 0), -1);
            EXPECT_STREQ(code, "ANNA");
        },
        "F2\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BROWSE \"Purchase order users\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "auth_name = \"Anna Berg\"")) << r.transcript;
}

// Either setting alone would let authoriser_check accept any code on the "sl" ledger. The search
// depends on purchasing alone: with PO_INSTAL at "NO" F2 is not among the allowed keys, so the F2
// in the script opens nothing.
TEST_F(AuthoriserDialog, WithoutCheckingAnyCodeIsAcceptedAndNoSearchIsOffered) {
    set_key("POPLAUTVAL", "NO");
    set_key("PO_INSTAL", "NO");
    const auto r = in_process(
        [] {
            char code[11] = "";
            char sent[9] = "";
            EXPECT_EQ(authoriser_validate("sl", code, sent, 1e9, 0, 0), -1);
            EXPECT_STREQ(code, "NOBODY");
        },
        "F2\n=NOBODY\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "F2 Search")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "BROWSE")) << r.transcript;
}

}  // namespace
