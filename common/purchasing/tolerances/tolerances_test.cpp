// Tolerance texts: which parse, the limits they give, where a value lies
// against them, and the text that applies to a product.
#include "common/purchasing/tolerances/tolerances.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "tables/purchase_users.h"
#include "tables/stock_groups.h"

namespace {

using namespace common_test;

// The initialiser calls temp_company() as the program starts, ahead of the tests.
TempCompanyEnvironment* const company = temp_company();

TEST(Tolerances, TextsOfAtMostTwoSignedTermsParse) {
    // The pairs to compare are "-%150" with "+%150", as only the lower percentage is capped, and
    // "+%10" with "+1%", as '%' is taken only ahead of the digits.
    const struct {
        const char* text;
        int valid;
    } cases[] = {
        {"", 1},         {"+10", 1},      {"+10 -5", 1},  {"+%10 -%2.5", 1}, {"-5", 1},     {"0 -3", 1},
        {"+1 +2", 0},    {"-1 -2", 0},    {"+1 -2 +3", 0}, {"+1%", 0},        {"+1x", 0},    {"-%150", 0},
        {"+%150", 1},    {"%%5", 0},
    };
    // The text is printed in quotes so that a failure of the empty case can be seen.
    for (const auto& c : cases) EXPECT_EQ(tol_check_syntax(c.text), c.valid) << '"' << c.text << '"';
}

// The error of each refused text, and its message through the remembered
// key.
TEST(Tolerances, RefusedTextsNameTheirFault) {
    // The last text has just two terms and is refused for its length, which is tested before the
    // text is split.
    const struct {
        const char* text;
        int code;
        const char* key;
    } cases[] = {
        {"10%", TOLERR_TOO_MANY_PERCENT, "tolerr_too_many_%s"},
        {"+5 +3", TOLERR_TOO_MANY_UP, "tolerr_too_many_up"},
        {"-5 -3", TOLERR_TOO_MANY_LOW, "tolerr_too_many_low"},
        {"1 2 3", TOLERR_TOO_MANY_LIMITS, "tolerr_too_many_lims"},
        {"-%150", TOLERR_LOWER_EXCEEDS, "tolerr_lower_exceeds"},
        {"+1a", TOLERR_ILLEGAL_CHAR, "tolerr_illegal_char"},
        {"+1.2.3", TOLERR_ILLEGAL_CHAR, "tolerr_illegal_char"},
        {"+1                             -2", TOLERR_TOO_LONG, "tolerr_too_long"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tol_check_syntax(c.text), 0) << c.text;
        EXPECT_EQ(tol_last_error(), c.code) << c.text;
        // Must come right after the refused check, as code 0 reads whatever key was remembered
        // last.
        EXPECT_EQ(tol_error_text(0), fmsg(c.key)) << c.text;
    }
    // A code other than 0 replaces the remembered key without any text being refused. 42 is no
    // known code and so ends in the default key.
    EXPECT_EQ(tol_error_text(TOLERR_LOWER_TOO_LOW), nullptr);
    EXPECT_EQ(tol_error_text(0), fmsg("tolerr_lower_too_low"));
    tol_error_text(42);
    EXPECT_EQ(tol_error_text(0), fmsg("tolerr_unknown_error"));
    // No text would give -7 around a base of 50 as its upper limit, so an unchanged value shows
    // that nothing was written.
    double upper = -7, lower = -7;
    EXPECT_EQ(tol_limits("+5 +3", 50, &upper, &lower), 0);
    EXPECT_EQ(upper, -7) << "limits untouched";
}

TEST(Tolerances, LimitsAroundABase) {
    // "-80" would put the lower limit at 50 - 80 = -30 and is raised to 0. "-%2.5" of 40 is 1,
    // which leaves 39.
    const struct {
        const char* text;
        double base, upper, lower;
    } cases[] = {
        {"", 50, 50, 0},       {"+%10", 50, 55, 0},     {"+10 -5", 50, 60, 45},  {"+%5 -%10", 200, 210, 180},
        {"0 -2", 50, 50, 48},  {"-%100", 50, 50, 0},    {"-80", 50, 50, 0},      {"-%2.5", 40, 40, 39},
    };
    for (const auto& c : cases) {
        // -1 is not among the expected limits, so an output that was never written fails the
        // comparison.
        double upper = -1, lower = -1;
        ASSERT_EQ(tol_limits(c.text, c.base, &upper, &lower), 1) << c.text;
        EXPECT_DOUBLE_EQ(upper, c.upper) << c.text;
        EXPECT_DOUBLE_EQ(lower, c.lower) << c.text;
    }
}

TEST(Tolerances, ValuesAgainstTheLimits) {
    // "+2 -%10" around 100 allows 90 to 102. At 0 decimals 102.4 is over by 0.4, which rounds to 0
    // and passes. "+5 +3" does not parse, so even 1000 is answered with 0.
    const struct {
        const char* text;
        double base, value;
        int decimals, where;
    } cases[] = {
        {"", 50, 50.01, 2, 1},     {"", 50, 50, 2, 0},        {"", 50, 0, 2, 0},       {"", 50, 25, 2, 0},
        {"+%10", 50, 55, 2, 0},    {"+%10", 50, 55.01, 2, 1}, {"+%10", 50, 0, 2, 0},   {"+%10", 50, 55.004, 2, 0},
        {"-1", 50, 50.00, 2, 0},   {"-1", 50, 50.01, 2, 1},   {"-1", 50, 49.99, 2, -1},
        {"+2 -%10", 100, 44, 0, -1}, {"+2 -%10", 100, 90, 0, 0}, {"+2 -%10", 100, 102.4, 0, 0},
        {"+5 +3", 50, 1000, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tol_check_value(c.text, c.base, c.value, c.decimals), c.where)
            << '"' << c.text << "\" " << c.base << " " << c.value;
}

// The text that applies to a product: its own, its group's (by the group
// letter), the system default.
class ApplicableTolerance : public ::testing::Test {
protected:
    // Runs once for the fixture: the group and its texts are only read by the tests, while the
    // keys they change are set again in SetUp.
    static void SetUpTestSuite() {
        set_projects({"DA0533"});
        stkpg_row group{};
        field_set(group.code, "GRP1");
        put_row("st/stkpg.m", group);
        // The group's texts live in its extension row.
        char ext[74] = {};
        // The row is laid out by hand: the code in 12 bytes, the receipt text at 12 and the
        // call-off text at 43, 31 bytes each, 74 in all. A change to the extension's columns has
        // to be followed here.
        std::memset(ext, 0, sizeof ext);
        std::snprintf(ext, 12, "%s", "GRP1");
        std::snprintf(ext + 12, 31, "%s", "+%3");
        std::snprintf(ext + 43, 31, "%s", "+7");
        put_row("st/stkpgtx.m", ext);
    }
    // Each source has a different text for each kind, so the result alone tells which source
    // answered. Setting all four keys before every test undoes the letters an earlier test
    // changed.
    void SetUp() override {
        set_key("PORECTOLQ", "+%9");
        set_key("POCALLTOLQ", "+%8");
        set_key("POTOLGROUP", "B");
        set_key("POCOTGROUP", "B");
    }
    // The two texts on the company opened afresh, as a program starts
    // (the system keys read are kept for the company open).
    static std::string texts(const char* own_receipt, const char* own_calloff, int mode, const char* group_b,
                             bool read_record) {
        const std::string out = (temp_company()->root() / "tol").string();
        // An old result is removed first, so that a run which writes nothing can't pass on the
        // previous answer.
        std::remove(out.c_str());
        in_process([&] {
            stock_row stock{};
            stock_record_clear(stock);
            stock_row_key_set(stock, "01", "WIDGET");
            field_set(stock.pgroup_b, group_b);
            field_set(stock.description, "Widget");
            stock_x x{};
            field_set(x.delivery_qty_tol, own_receipt);
            field_set(x.call_off_qty_tol, own_calloff);
            char line[140];
            // The code goes in without a NUL and is ended by the blanks around it. 116 is the
            // place of group B, the letter SetUp chooses.
            std::memset(line, ' ', sizeof line);
            std::memcpy(line + 116, group_b, std::strlen(group_b));
            std::string a, b;
            if (read_record) {
                FXMarkColumns(STOCK_FILE, -1);
                ASSERT_GE(FileWritex(STOCK_FILE, 1, -1, &stock, &x, 0, sizeof stock, sizeof x), 0);
                // Only the key is set, so the description and the group code can come only from
                // the read.
                stock_row keyed{};
                stock_row_key_set(keyed, "01", "WIDGET");
                a = tol_receipt_text(0, &keyed, nullptr, nullptr);
                b = tol_calloff_text(0, &keyed, nullptr, nullptr);
                EXPECT_EQ(field_text(keyed.description), "Widget") << "the record is read into the buffer";
            } else {
                // Mode 0 hands over the extension, so the stock record isn't read again. Other
                // modes pass none, which leaves the own texts out of play.
                a = tol_receipt_text(mode, &stock, mode == 0 ? &x : nullptr, line);
                b = tol_calloff_text(mode, &stock, mode == 0 ? &x : nullptr, line);
            }
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%s|%s", a.c_str(), b.c_str());
            std::fclose(f);
        });
        return slurp(out);
    }
};

TEST_F(ApplicableTolerance, OwnThenGroupThenDefault) {
    EXPECT_EQ(texts("+1", "+2", 0, "GRP1", false), "+1|+2");
    EXPECT_EQ(texts("", "", 0, "GRP1", false), "+%3|+7");
    EXPECT_EQ(texts("", "", 0, "NOGROUP", false), "+%9|+%8");
    EXPECT_EQ(texts("", "", 1, "GRP1", false), "+%3|+7") << "group code from the line record";
    // Neither letter is A, B or C, so the group is skipped although GRP1 has both texts.
    set_key("POTOLGROUP", "D");
    set_key("POCOTGROUP", "X");
    EXPECT_EQ(texts("", "", 0, "GRP1", false), "+%9|+%8");
}

// The stored receipt text is the product's own and the call-off text is blank, so a single product
// shows both paths after the read: its own text, and the group's through the group code just read.
TEST_F(ApplicableTolerance, ProductReadByItsKey) {
    EXPECT_EQ(texts("-%4", "", 0, "GRP1", true), "-%4|+7");
}

// The six texts differ, so a field copied to the wrong place shows up in the joined result.
TEST(Tolerances, UserTextsFromTheUsersRow) {
    set_projects({"DA0616"});
    const std::string out = (temp_company()->root() / "user").string();
    in_process([&] {
        pouser_row row{};
        field_set(row.user_id, ch_getuser());
        pouser_x x{};
        field_set(x.rdelqtytol, "+1");
        field_set(x.rinvprtol, "+2");
        field_set(x.rinvqtytol, "+3");
        field_set(x.rinvvaltol, "+4");
        field_set(x.rinvtotvaltol, "+5");
        field_set(x.rconcalltol, "+6");
        FXMarkColumns(26, -1);
        ASSERT_GE(FileWritex(26, 1, -1, &row, &x, 0, sizeof row, sizeof x), 0);
        tol_record t{};
        tol_user_groups(t);
        // The lambda hands its result back through a file, which the test reads once in_process
        // has returned.
        FILE* f = std::fopen(out.c_str(), "w");
        std::fprintf(f, "%s %s %s %s %s %s", t.delivery_qty, t.invoice_price, t.invoice_qty, t.invoice_value,
                     t.invoice_total, t.call_off);
        std::fclose(f);
    });
    EXPECT_EQ(slurp(out), "+1 +2 +3 +4 +5 +6");
    // Empties the project list again for the tests that run after this one.
    set_projects({});
}

}  // namespace
