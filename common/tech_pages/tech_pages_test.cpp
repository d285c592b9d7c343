// The technical description pages of a stock item, run through the screen
// driver on a temporary company: pages made, kept, erased and walked.
#include "common/tech_pages/tech_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/common_test_support.h"

namespace {

using common_test::in_child;

const auto* env = temp_company();

// The page numbers of the item's rows in sttech.m.
std::vector<std::string> pages(const char* stock_key) {
    std::vector<std::string> out;
    const int h = dbi_open("st/sttech.m", 0, 0, 0);
    if (h < 0) return out;
    char key[32];
    std::snprintf(key, sizeof key, "%-22.22s", stock_key);
    char row[820];
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, row, sizeof row) >= 0 && std::string(row, 22) == std::string(key, 22))
        out.emplace_back(row + 22, 3);
    dbi_close(h, 0);
    return out;
}

void run(const std::string& script, int maintain) {
    const auto r = in_child([&] { techdesc_pages("01WIDGET", maintain, 1, 5, "st", "st_stock_maint", 0); }, script);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

struct TechPages : ::testing::Test {
    void SetUp() override { common_test::clear_table("st/sttech.m"); }
};

TEST_F(TechPages, ABlankNewPageIsNotKeptAndAPageWithTextIs) {
    run("F9\nF9\n", 1);  // page 1 made, left blank
    EXPECT_TRUE(pages("01WIDGET").empty());
    run("F9\n=Steel, zinc plated\nF9\n", 1);
    EXPECT_EQ(pages("01WIDGET"), (std::vector<std::string>{"001"}));
}

TEST_F(TechPages, PagesAreMadeForNumbersWithinTheRange) {
    run("F9\n=First page\nF4\n=3\nF9\n=Third page\nF9\n", 1);
    EXPECT_EQ(pages("01WIDGET"), (std::vector<std::string>{"001", "003"}));
    // Out of the range, and, only reading, a number without a page.
    const auto r = in_child([] { techdesc_pages("01WIDGET", 0, 1, 5, "st", "st_stock_maint", 0); },
                            "=9\nF9\nENTER\n=2\nF9\nENTER\nF6\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP page_range_err"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP page_does_not_exist"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Third page"), std::string::npos) << r.transcript;
}

TEST_F(TechPages, AnItemWithoutPagesIsToldWhenOnlyReading) {
    const auto r = in_child([] { techdesc_pages("01NONE", 0, 1, 5, "st", "st_stock_maint", 0); }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_tech_recs"), std::string::npos) << r.transcript;
}

}  // namespace
