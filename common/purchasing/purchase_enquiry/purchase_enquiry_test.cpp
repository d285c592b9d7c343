/*
 * Checks the user rights, the department mode and the small text helpers against records and keys
 * written to a temporary company. Tests that need the database write their data first and then
 * call the functions, while the helper tests need no records.
 */
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/testing/second_company.h"
#include "tables/purchase_users.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The flags are four characters for the statuses 0, 1, 3 and 4, in that order. Status 2 hangs on
// the limit instead, and 5 on the extension, which is not filled here.
void put_user(const char* code, const char* flags, double limit) {
    pouser_row u{};
    field_set(u.user_id, code);
    u.status_0 = flags[0];
    u.status_1 = flags[1];
    u.status_3 = flags[2];
    u.status_4 = flags[3];
    u.authorise_limit = limit;
    put_row("po/pouser.m", u);
}

TEST(PurchaseUsers, StatusRights) {
    // Upper and lower case are both given, since either grants the right. The limit of 0 must
    // refuse status 2, and the 0.01 of BOSS must allow it.
    put_user("CLERK", "YyNN", 0);
    put_user("BOSS", "NNNN", 0.01);
    EXPECT_EQ(in_process([] {
                  const std::pair<char, int> clerk[] = {{'0', 1}, {'1', 1}, {'3', 0}, {'4', 0}, {'5', 0},
                                                        {'2', 0}, {'E', 1}, {'P', 1}, {'R', 1}, {'X', 0}};
                  for (const auto& [status, allowed] : clerk)
                      EXPECT_EQ(pouser_status_allowed("CLERK", status), allowed) << status;
                  EXPECT_EQ(pouser_status_allowed("BOSS", '2'), 1);
                  // 'E' is open to every user on file, so this shows that the user must exist.
                  EXPECT_EQ(pouser_status_allowed("NOBODY", 'E'), 0);
                  pouser_row row{};
                  EXPECT_EQ(pouser_read("BOSS", &row), 1);
                  EXPECT_DOUBLE_EQ(row.authorise_limit, 0.01);
                  EXPECT_EQ(pouser_read("NOBODY", nullptr), 0);
              }).status,
              0);
}

TEST(PurchaseUsers, DepartmentMode) {
    // Pairs a key value with the expected mode, which is one less than the value from 1 to 3. The
    // rest covers both sides of the range, an empty value and a null one.
    const std::pair<const char*, int> cases[] = {{"1", 0}, {"3", 2}, {"4", -1}, {"0", -1}, {"", -1}, {nullptr, -1}};
    for (const auto& [value, mode] : cases) {
        set_key("PODEPTCODE", value);
        EXPECT_EQ(in_process([mode = mode] { EXPECT_EQ(po_dept_mode(), mode); }).status, 0) << (value ? value : "none");
    }
}

// The department mode is the company's: a second company opened in the same
// program carries the department in its own analysis code, and the first,
// opened again, in its own again.
TEST(PurchaseUsers, TheDepartmentModeIsOfTheCompanyOpen) {
    set_key("PODEPTCODE", "1");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(po_dept_mode(), 0);
    // Not t2: the parties' tests make that one for themselves.
    open_second_company("t3");
    set_key("PODEPTCODE", "3");
    ASSERT_EQ(db_company_open("t3"), 0) << dbi_errmsg();
    EXPECT_EQ(po_dept_mode(), 2);
    // The mode kept at this point is 2, so getting 0 again proves that opening a company discards
    // it.
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(po_dept_mode(), 0);
    set_key("PODEPTCODE", nullptr);
}

TEST(PurchaseHelpers, SmallTests) {
    EXPECT_EQ(show_detail_valid(' '), 1);
    EXPECT_EQ(show_detail_valid('V'), 1);
    EXPECT_EQ(show_detail_valid('X'), 0);
    // The single "d" has no second character and is treated as if a blank followed.
    for (const char* t : {"d ", "dd", "dr", "dx", "d"}) EXPECT_EQ(is_desc_line_type(t), 1) << t;
    // Covers another first letter, an unlisted second one, an empty text and a capital, as the
    // test is case-sensitive.
    for (const char* t : {"s ", "dz", "", "D "}) EXPECT_EQ(is_desc_line_type(t), 0) << t;
    EXPECT_STREQ(code3_or_default("GBP", "  "), "GBP");
    EXPECT_STREQ(code3_or_default("GBP", "US"), "US ");
    EXPECT_STREQ(code3_or_default("GBP", nullptr), "GBP");
}

TEST(PurchaseHelpers, UserIdIsEightCharacters) {
    setenv("VESTRA_USER", "longername", 1);
    EXPECT_EQ(std::string(user_id8()).size(), 8u);
    // The ten letters are cut to eight, and the shorter name below is padded to the same length.
    EXPECT_STREQ(user_id8(), "longerna");
    setenv("VESTRA_USER", "ann", 1);
    EXPECT_STREQ(user_id8(), "ann     ");
    unsetenv("VESTRA_USER");
}

}  // namespace
