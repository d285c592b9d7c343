#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/screen_helpers/screen_menus.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/screen_scripted.h"
#include "platform/screen/screen_state.h"
#include "records/testing/temp_company.h"
#include "tables/purchase_users.h"

namespace {

const auto* const company = temp_company();

TEST(ScreenMenus, BatchTypeMenuAnswersTheChosenEntry) {
    char out[2] = "";
    int key = 0;
    const std::string shown = screen_scripted("DOWN\nDOWN\nF9\n", [&] { key = batch_type_menu(out); });
    EXPECT_EQ(key, 9);
    EXPECT_STREQ(out, "3");
    EXPECT_NE(shown.find("Registered invoices"), std::string::npos) << shown;
    EXPECT_NE(shown.find("F10 Enquire and print"), std::string::npos) << shown;
    EXPECT_STREQ(c_appid, "sy/batch_type");
    closeall_forms();
}

TEST(ScreenMenus, InterestListsAreShownOnceEach) {
    const std::string path = "work/interest.t";
    dbi_drop(path.c_str(), 0, 0);
    ASSERT_EQ(dbi_create(path.c_str(), 0, 20, 0, 0, {{0, 10}}), 0);
    const int h = dbi_open(path.c_str(), 1, 0, 1);
    ASSERT_GE(h, 0);
    for (const char* r : {"AAA0000001", "AAA0000002", "BBB0000001", "CCC0000001"}) {
        char row[20] = {};
        std::memcpy(row, r, 10);
        ASSERT_EQ(dbi_write(h, row, sizeof row, 0), 0);
    }
    char code[4] = "AAA";
    bool chosen = false;
    const std::string shown = screen_scripted("DOWN\nF9\n", [&] { chosen = interest_list_browse(code, h); });
    EXPECT_TRUE(chosen);
    EXPECT_STREQ(code, "BBB");
    EXPECT_NE(shown.find("Interest lists"), std::string::npos) << shown;
    dbi_close(h, 0);
    dbi_drop(path.c_str(), 0, 0);
}

TEST(ScreenMenus, PurchaseOrderUsersBrowse) {
    char path[512];
    buildpath(path, "POFILESDD", "pouser.m");
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    for (const char* user : {"ANNE", "BOB", "CARL"}) {
        pouser_row row{};
        field_set(row.user_id, user);
        field_set(row.users_name, std::string(user) + " Smith");
        field_set(row.department, "BUYING");
        ASSERT_EQ(dbi_write(h, &row, sizeof row, 0), 0);
    }
    dbi_close(h, 0);
    setapp("ce", "currency", 0);
    char user[9] = "BOB";
    int answer = 0;
    const std::string shown = screen_scripted("DOWN\nF9\n", [&] { answer = pop_users_browse(user); });
    EXPECT_EQ(answer, -1);
    EXPECT_STREQ(user, "CARL");
    EXPECT_NE(shown.find("Purchase order users"), std::string::npos) << shown;
    EXPECT_NE(shown.find("BOB Smith"), std::string::npos) << shown;
    EXPECT_STREQ(c_appid, "ce/currency");
    screen_scripted("F1\n", [&] { answer = pop_users_browse(user); });
    EXPECT_EQ(answer, 0);
    EXPECT_STREQ(user, "CARL");
}

}  // namespace
