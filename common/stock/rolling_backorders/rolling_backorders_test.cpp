// The works-order back orders of a product as goods in shows them: a page
// of rows, the end marked in the row after the last, paging that stops at
// the end, the first page again, the print of all with the total, and
// nothing at all without works orders.
#include "common/screens/testing/same_process.h"
#include "common/stock/rolling_backorders/rolling_backorders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "tables/works_backorders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

void add_backorder(int n, const char* stock_key, double qty) {
    bmwobo_row row{};
    std::snprintf(row.stock_key, sizeof row.stock_key, "%-22.22s", stock_key);
    std::snprintf(row.works_order, sizeof row.works_order, "WO%04d", n);
    std::snprintf(row.works_date, sizeof row.works_date, "15/01/24");
    std::snprintf(row.works_unit, sizeof row.works_unit, "EACH");
    std::snprintf(row.works_for, sizeof row.works_for, "FOR%04d", n);
    row.quantity = qty;
    put_row("bm/bmwobo.m", row);
}

// The value of an element in the last form shown before the text at ("":
// a blank element, which the transcript leaves out).
std::string shown(const std::string& transcript, size_t at, const std::string& element) {
    const size_t form = transcript.rfind("FORM details", at);
    if (form == std::string::npos) return "<none>";
    const std::string probe = "\n  " + element + " = \"";
    const size_t p = transcript.find(probe, form);
    if (p == std::string::npos || p > at) return "";
    const size_t start = p + probe.size();
    return transcript.substr(start, transcript.find('"', start) - start);
}

class RollingBackorders : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("bm/bmwobo.m");
        set_key("BM_INSTAL", "YES");
    }
};

TEST_F(RollingBackorders, AFullPageThenTheEndThenTheFirstPageAgain) {
    // Exactly one page of rows (the form has twelve), and a row of another
    // product after them.
    for (int n = 1; n <= 12; ++n) add_backorder(n, "01LAMP", n);
    add_backorder(50, "01LAMPSHADE", 99);
    const child_result r = in_process(
        [] {
            setapp("st", "st_goods_in", 10);
            st_rolling_backorder_show("01LAMP", "%.2f", "st_goods_in", "st");
            // The caller's application is selected again.
            EXPECT_NE(std::string(c_appid).find("st_goods_in"), std::string::npos) << c_appid;
        },
        "F6\nF6\nF3\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    const size_t first_f6 = t.find("KEY F6");
    ASSERT_NE(first_f6, std::string::npos) << t;
    // The first page: twelve rows, no end text.
    EXPECT_EQ(shown(t, first_f6, "works_order[1]"), "WO0001");
    EXPECT_EQ(shown(t, first_f6, "works_order[12]"), "WO0012");
    EXPECT_EQ(shown(t, first_f6, "works_qty[12]"), "12.00");
    EXPECT_EQ(t.substr(0, first_f6).find("End of back orders"), std::string::npos) << t;
    // F6: the end text in the first row, the rest blank.
    const size_t second_f6 = t.find("KEY F6", first_f6 + 1);
    ASSERT_NE(second_f6, std::string::npos);
    EXPECT_EQ(shown(t, second_f6, "lo_works_order[1]"), "** End of back orders **");
    EXPECT_EQ(shown(t, second_f6, "works_order[1]"), "") << t;
    EXPECT_EQ(shown(t, second_f6, "works_order[2]"), "");
    // F6 again changes nothing; F3 starts again from the first.
    const size_t f3 = t.find("KEY F3");
    ASSERT_NE(f3, std::string::npos);
    EXPECT_EQ(shown(t, f3, "lo_works_order[1]"), "** End of back orders **");
    const size_t f1 = t.find("KEY F1", f3);
    EXPECT_EQ(shown(t, f1, "works_order[1]"), "WO0001");
    EXPECT_EQ(shown(t, f1, "lo_works_order[1]"), "");
    EXPECT_EQ(t.find("LAMPSHADE"), std::string::npos);
}

TEST_F(RollingBackorders, ThePrintListsAllWithTheirTotal) {
    for (int n = 1; n <= 14; ++n) add_backorder(n, "01LAMP", 1.5);
    add_backorder(50, "02LAMP", 99);
    const child_result r = in_process(
        [] { st_rolling_backorder_show("01LAMP", "%.2f", "st_goods_in", "st"); }, "F10\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string spool = newest_spool_text();
    EXPECT_NE(spool.find("WO0001"), std::string::npos) << spool;
    EXPECT_NE(spool.find("WO0014"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("WO0050"), std::string::npos) << spool;
    EXPECT_NE(spool.find("21.00"), std::string::npos) << spool;
}

TEST_F(RollingBackorders, AProductWithoutBackOrdersShowsTheEndAtOnce) {
    const child_result r = in_process(
        [] { st_rolling_backorder_show("01NONE", "%.0f", "st_goods_in", "st"); }, "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(shown(r.transcript, r.transcript.find("KEY F1"), "lo_works_order[1]"), "** End of back orders **");
}

TEST_F(RollingBackorders, WithoutWorksOrdersNothingShows) {
    set_key("BM_INSTAL", "NO");
    add_backorder(1, "01LAMP", 3);
    const child_result r = in_process(
        [] { st_rolling_backorder_show("01LAMP", "%.2f", "st_goods_in", "st"); }, "");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM details"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("WO0001"), std::string::npos) << r.transcript;
}

}  // namespace
