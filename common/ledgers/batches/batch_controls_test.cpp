/*
 * Checks the batch controls at their edges: the roll-over of batch numbers, limits met exactly and
 * passed by a cent, cached switches and list locks. Pure functions are called directly, while
 * those that raise pop-ups or keep an answer for the process run in a separate one with scripted
 * keys. System keys and user rows are written before that run starts, so their order against it
 * matters.
 */
#include "common/ledgers/batches/batch_controls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "tables/purchase_users.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string next_of(const char* batch) {
    char b[5];
    // Five bytes take the terminator along, so the argument must be a text of exactly four
    // characters.
    std::memcpy(b, batch, 5);
    return batch_number_next(b, 0) ? std::string(b, 4) : "none";
}

// "12X4" fails on its number and "#001" on its prefix, although each has a valid other half.
// "a999" shows that small letters are not a series.
TEST(BatchNumbers, RollOverByPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"0001", "0002"}, {"0999", "1000"}, {"8999", "9000"}, {"9999", "A001"}, {"A998", "A999"},
        {"A999", "B001"}, {"Y999", "Z001"}, {"Z998", "Z999"}, {"Z999", "none"}, {"a999", "none"},
        {"#001", "none"}, {"12X4", "none"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(next_of(in), out) << in;
}

TEST(BatchNumbers, NoSuccessorIsShownWhenAsked) {
    const auto r = in_process(
        [] {
            char b[5] = "Z999";
            EXPECT_EQ(batch_number_next(b, -1), 0);
            // The refused number must stay as it was, since it is also the text shown in the
            // message.
            EXPECT_STREQ(b, "Z999");
        },
        "F9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("no batch number after Z999"), std::string::npos) << r.transcript;
}

TEST(Controls, CheckDigitAndRanges) {
    EXPECT_EQ(check_digit_731(123456), 5);
    EXPECT_EQ(check_digit_731(0), 0);
    EXPECT_EQ(check_digit_731(1), 1);  // 000001: the last weight is 1
    EXPECT_EQ(range_in_order("", "ABC"), -1);
    EXPECT_EQ(range_in_order("ABC", "   "), -1);
    EXPECT_EQ(range_in_order("ABC", "ABD"), -1);
    EXPECT_EQ(range_in_order("ABC", "ABC"), -1);
    EXPECT_EQ(range_in_order("ABD", "ABC"), 0);
}

void put_user(const char* code, char allowed, double limit) {
    pouser_row u{};
    field_set(u.user_id, code);
    u.invoice_authorise = allowed;
    u.invoice_limit = limit;
    put_row("po/pouser.m", u);
}

// PO_INSTAL at "YES" makes the "pl" ledger subject to the check. Only the refusals of BOB and
// NOBODY are not quiet, hence two F9 lines.
TEST(Authorisers, LimitAndRights) {
    set_key("PO_INSTAL", "YES");
    put_user("ANNA", 'Y', 1000.00);
    put_user("BOB", 'N', 5000.00);
    const auto r = in_process(
        [] {
            EXPECT_EQ(authoriser_check("pl", "ANNA", 1000.00, 1, 1), -1);
            EXPECT_EQ(authoriser_check("pl", "ANNA", 1000.01, 1, 1), 0);
            EXPECT_EQ(authoriser_check("pl", "BOB", 10.0, 1, 0), 0);
            EXPECT_EQ(authoriser_check("pl", "NOBODY", 10.0, 1, 0), 0);
            EXPECT_EQ(authoriser_check("pl", "NOBODY", 10.0, 0, 0), -1);  // checking off
        },
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("BOB may not authorise invoices"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Authoriser NOBODY is not on file"), std::string::npos);

    // Without purchasing, any authoriser passes outside the purchase ledger.
    set_key("PO_INSTAL", "NO");
    EXPECT_EQ(in_process([] {
                  EXPECT_EQ(authoriser_check("sl", "NOBODY", 10.0, 1, 1), -1);
                  // The "po" ledger is checked whatever PO_INSTAL says, so an unknown user is
                  // still refused.
                  EXPECT_EQ(authoriser_check("po", "NOBODY", 10.0, 1, 1), 0);
              }).status,
              0);
}

// Runs in its own process because the cached answers last as long as the process does.
TEST(Controls, LastNumberSwitchesAreAskedOnce) {
    set_key("PLLASTINVA", nullptr);
    set_key("SLLASTCSHA", "A00001");
    EXPECT_EQ(in_process([] {
                  EXPECT_EQ(pl_last_inv_a_unset(), 1);
                  EXPECT_EQ(sl_last_csh_a_unset(), 0);
                  set_key("PLLASTINVA", "X00001");
                  // Still 1 although the key now has a value: the first answer is kept.
                  EXPECT_EQ(pl_last_inv_a_unset(), 1);
              }).status,
              0);
}

TEST(InterestLists, ExclusiveUseOfAList) {
    clear_table("sl/slintl.m");
    // The rows are 150 bytes long, with the first 10 as the key: the list code followed by seven
    // more characters.
    ASSERT_GE(dbi_create("sl/slintl.m", 0, 150, -1, 1, {{0, 10}}), 0);
    const int h = dbi_open("sl/slintl.m", 1, 0, 1);
    char row[150] = {};
    std::memcpy(row, "AB1ROW0001", 10);
    ASSERT_GE(dbi_write(h, row, 150, 0), 0);
    dbi_close(h, 0);
    const auto r = in_child(
        [] {
            const int hh = dbi_open("sl/slintl.m", 1, 0, 1);
            EXPECT_EQ(interest_list_exists("AB1", hh), -1);
            // "AB" is a list of its own, "AB ", and not a prefix search; the row of "AB1" does not
            // count for it.
            EXPECT_EQ(interest_list_exists("AB", hh), 0);
            EXPECT_EQ(interest_list_lock("AB1", hh, 0), -1);
            // No such list exists, yet the answer is the same pop-up as for a list in use; the F9
            // closes it.
            EXPECT_EQ(interest_list_lock("ZZZ", hh, 0), 0);
            dbi_close(hh, 0);
        },
        "F9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("Interest list ZZZ is in use"), std::string::npos) << r.transcript;

    // Held by another user: refused; in a run the run ends.
    with_row_locked("sl/slintl.m", "AB1ROW0001", [] {
        const auto fatal = in_child([] {
            const int hh = dbi_open("sl/slintl.m", 1, 0, 1);
            interest_list_lock("AB1", hh, 1);
        });
        // The fatal path ends the child from within the lock call, which shows as a status other
        // than 0.
        EXPECT_NE(fatal.status, 0);
    });
}

}  // namespace
