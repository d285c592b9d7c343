// The technical description pages of a stock item, run through the screen
// driver on a temporary company: pages made, kept, erased and walked.
#include "common/stock/tech_pages/tech_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"

namespace {

using common_test::in_child;
using common_test::in_process;

const auto* env = temp_company();

// The page numbers of the item's rows in sttech.m (or another table of
// pages).
std::vector<std::string> pages(const char* stock_key, const char* table = "st/sttech.m") {
    // The key has no page number, so the first read is only meant to place the table before the
    // item's pages; the loop then walks on until a row of another item. A table that does not open
    // also gives an empty list.
    std::vector<std::string> out;
    const int h = dbi_open(table, 0, 0, 0);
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
    // The pages allowed are 1 to 5. In the script a line with "=" types text and the others press
    // keys.
    const auto r = in_process([&] { techdesc_pages("01WIDGET", maintain, 1, 5, "st", "st_stock_maint", 0); }, script);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The tests share one company, so both tables are emptied before each of them.
struct TechPages : ::testing::Test {
    void SetUp() override {
        common_test::clear_table("st/sttech.m");
        common_test::clear_table("st/atech.m");
    }
};

// The first text line of a page of the item, without trailing blanks.
std::string first_line(const char* stock_key, int page, const char* table = "st/sttech.m") {
    const int h = dbi_open(table, 0, 0, 0);
    if (h < 0) return "?";
    char key[32];
    std::snprintf(key, sizeof key, "%-22.22s%03d", stock_key, page);
    char row[820] = {};
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0;
    dbi_close(h, 0);
    // "?" and "(none)" tell a table that does not open from a missing page, and neither equals a
    // text the tests expect.
    return found ? std::string(rtrim(std::string_view(row + 26, 60))) : "(none)";
}

TEST_F(TechPages, ABlankNewPageIsNotKeptAndAPageWithTextIs) {
    // The first F9 goes from the page prompt to the text, the second leaves the text. The page was
    // never written, so nothing has to be erased from the table.
    run("F9\nF9\n", 1);  // page 1 made, left blank
    EXPECT_TRUE(pages("01WIDGET").empty());
    run("F9\n=Steel, zinc plated\nF9\n", 1);
    EXPECT_EQ(pages("01WIDGET"), (std::vector<std::string>{"001"}));
}

TEST_F(TechPages, PagesAreMadeForNumbersWithinTheRange) {
    // F4 returns to the prompt with "First page" still unwritten; the F9 after "=3" writes page 1
    // and then makes page 3. Page 2 is never made.
    run("F9\n=First page\nF4\n=3\nF9\n=Third page\nF9\n", 1);
    EXPECT_EQ(pages("01WIDGET"), (std::vector<std::string>{"001", "003"}));
    // Out of the range, and, only reading, a number without a page.
    const auto r = in_process([] { techdesc_pages("01WIDGET", 0, 1, 5, "st", "st_stock_maint", 0); },
                            "=9\nF9\nENTER\n=2\nF9\nENTER\nF6\nF1\n");
    // 9 lies outside 1 to 5, while 2 is inside but has no row. Both leave page 1 current, so F6
    // finds page 3.
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP page_range_err"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP page_does_not_exist"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Third page"), std::string::npos) << r.transcript;
}

TEST_F(TechPages, AnItemWithoutPagesIsToldWhenOnlyReading) {
    // ENTER only answers the message; the screen then ends by itself, with no F1 needed.
    const auto r = in_process([] { techdesc_pages("01NONE", 0, 1, 5, "st", "st_stock_maint", 0); }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_tech_recs"), std::string::npos) << r.transcript;
}

TEST_F(TechPages, WalkingOffTheLastPageWrapsToTheFirst) {
    // Pages 1 and 3 of the range 1 to 3.
    run("F9\n=One\nF4\n=3\nF9\n=Three\nF9\n", 1);
    ASSERT_EQ(pages("01WIDGET"), (std::vector<std::string>{"001", "003"}));
    const auto r = in_process([] { techdesc_pages("01WIDGET", 1, 1, 3, "st", "st_stock_maint", 0); },
                            // To the text of page 1, on to page 3, then past the last.
                            "F9\nF6\nF6\n=One again\nF9\n");
    // The first F6 goes from 1 to 3 without making page 2. The second would give 4, above the last
    // page 3, so it returns to page 1, where the typed line replaces "One".
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(first_line("01WIDGET", 1), "One again");
    EXPECT_EQ(pages("01WIDGET"), (std::vector<std::string>{"001", "003"}));
}

TEST_F(TechPages, APageNumberGivenWhileMaintainingIsMadeBetweenOthers) {
    run("F9\n=One\nF4\n=3\nF9\n=Three\nF9\n", 1);
    // Page 1 exists now, so F9 opens its text. Going to 5 writes page 1 back unchanged and makes
    // neither page 4 nor a new page 3.
    run("F9\nF4\n=5\nF9\n=Five\nF9\n", 1);
    EXPECT_EQ(pages("01WIDGET"), (std::vector<std::string>{"001", "003", "005"}));
    EXPECT_EQ(first_line("01WIDGET", 5), "Five");
    EXPECT_EQ(first_line("01WIDGET", 3), "Three");
}

TEST_F(TechPages, DeletingAPageWithTextIsConfirmedFirst) {
    run("F9\n=One\nF4\n=2\nF9\n=Two\nF9\n", 1);
    // F5 answered with F1 keeps the page; answered with F5 it goes.
    auto r = in_process([] { techdesc_pages("01WIDGET", 1, 1, 5, "st", "st_stock_maint", 0); },
                      "F9\nF5\nF1\nF5\nF5\nF1\n");
    // The first F5 and F1 leave page 1 in place; the next two F5 erase it and show page 2, and the
    // last F1 leaves from the prompt.
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
    EXPECT_EQ(pages("01WIDGET"), (std::vector<std::string>{"002"}));
    // A blank page goes without a question.
    r = in_process([] { techdesc_pages("01WIDGET", 1, 1, 5, "st", "st_stock_maint", 0); },
                 "=4\nF9\nF5\nF1\n");
    // Page 1 is made blank on entry and dropped on the way to 4. Erasing the blank page 4 then
    // makes a blank page 5, which F1 drops, so only page 2 remains on file.
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
    EXPECT_EQ(pages("01WIDGET"), (std::vector<std::string>{"002"}));
}

TEST_F(TechPages, ArchivedStockKeepsItsPagesApart) {
    const auto r = in_process([] { techdesc_pages("01WIDGET", 1, 1, 5, "st", "st_stock_maint", 1); },
                            "F9\n=Archived text\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(pages("01WIDGET", "st/atech.m"), (std::vector<std::string>{"001"}));
    EXPECT_EQ(first_line("01WIDGET", 1, "st/atech.m"), "Archived text");
    // The same item and page number in the archive table must not appear in the table of current
    // stock.
    EXPECT_TRUE(pages("01WIDGET").empty());
}

TEST_F(TechPages, APageHeldByAnotherUserEndsTheScreenOnEntry) {
    run("F9\n=One\nF9\n", 1);
    char key[32];
    std::snprintf(key, sizeof key, "%-22.22s%03d", "01WIDGET", 1);
    common_test::with_row_locked("st/sttech.m", key, [] {
        const auto r = in_process([] { techdesc_pages("01WIDGET", 1, 1, 5, "st", "st_stock_maint", 0); }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        // The message leaves out the first two characters of the key, so "01WIDGET" is shown as
        // "WIDGET".
        EXPECT_NE(r.transcript.find("POPUP tech_locked (\"WIDGET\", \"1\")"), std::string::npos) << r.transcript;
    });
    // The held page was neither replaced by a blank one nor changed.
    EXPECT_EQ(first_line("01WIDGET", 1), "One");
}

}  // namespace
