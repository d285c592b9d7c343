// Extended description pages on a temporary company: lines copied between
// owners and kinds, erased, and edited page by page through the screen
// driver.
#include "common/screens/description_pages/description_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/works_test_support.h"
#include "common/works/works_tables/works_lines.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"

namespace {

using common_test::in_process;

const auto* env = temp_company();

// The tables of the line kinds used here: bill line and works order line
// circuit references (laid out by the works orders, made here), a table of
// kind 'O' lines whose rows are two bytes longer than the kind's, so that
// every write of a 68-byte row fails, and the works-order line table of
// kind 'W' (the combined one, as the test company's storage is).
constexpr const char* kBillRefs = "bm/bmassc.m";
constexpr const char* kOrderRefs = "bm/bmwoc.m";
constexpr const char* kBadRows = "ws/wsbad.m";
constexpr const char* kWoLines = "ws/wswox.m";

struct table_kind {
    int length, key_width, text_at;
};
const std::map<std::string, table_kind> kTables = {
    {kBillRefs, {54, 28, 32}}, {kOrderRefs, {42, 16, 20}}, {kBadRows, {70, 11, 16}}, {kWoLines, {122, 15, 26}}};

// Writes a line row straight into the table.
void put_line(const char* path, const char* owner, int line, const char* text) {
    const table_kind& k = kTables.at(path);
    std::string row(static_cast<size_t>(k.length), '\0');
    char key[48];
    std::snprintf(key, sizeof key, "%-*.*s%03d", k.key_width, k.key_width, owner, line);
    std::memcpy(row.data(), key, std::strlen(key));
    if (path == std::string(kWoLines)) std::memcpy(row.data() + 20, "     ", 5);
    std::memcpy(row.data() + k.text_at, text, std::strlen(text));
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << path;
    EXPECT_GE(dbi_write(h, row.data(), k.length, 0), 0) << path;
    dbi_close(h, 0);
}

// The owner's lines on file: line number and text.
std::map<int, std::string> lines(const char* path, const char* owner) {
    const table_kind& k = kTables.at(path);
    std::map<int, std::string> out;
    char padded[40];
    std::snprintf(padded, sizeof padded, "%-*.*s", k.key_width, k.key_width, owner);
    const int h = dbi_open(path, 0, 0, 0);
    std::string row(static_cast<size_t>(k.length), '\0');
    while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, row.data(), k.length) >= 0)
        if (row.compare(0, static_cast<size_t>(k.key_width), padded) == 0)
            out[std::atoi(row.substr(static_cast<size_t>(k.key_width), 3).c_str())] =
                std::string(field_text(row.data() + k.text_at, 51));
    if (h >= 0) dbi_close(h, 0);
    return out;
}

using line_map = std::map<int, std::string>;

struct DescriptionPages : ::testing::Test {
    void SetUp() override {
        works_test::use_projects({});
        for (const auto& [path, k] : kTables) {
            common_test::clear_table(path.c_str());
            if (path != kWoLines) works_test::make_table(path.c_str(), k.length, k.key_width + 3);
        }
    }
};

// The bill line owner "%-22.22s%06.6d" and the works order line owner
// "%-10.10s%06.6d".
const char* const kBillLine = "ASSEMBLY-1            000010";
const char* const kOrderLine = "W000123   000010";

// Runs body with the table at path open for update.
template <class Body>
void with_table(const char* path, Body body) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << path;
    body(h);
    dbi_close(h, 0);
}

TEST_F(DescriptionPages, ACopyKeepsTheLineNumbersAndLeavesBlankLinesOut) {
    put_line(kBillRefs, kBillLine, 0, "R1 R2");
    put_line(kBillRefs, kBillLine, 1, "R3");
    put_line(kBillRefs, kBillLine, 2, "   ");
    put_line(kBillRefs, kBillLine, 4, "R7");
    put_line(kBillRefs, "ASSEMBLY-2            000010", 0, "not mine");
    const auto r = in_process([] {
        with_table(kBillRefs, [](int from) {
            with_table(kOrderRefs, [from](int to) { EXPECT_EQ(ws_detail_copy(from, 'C', kBillLine, to, 'D', kOrderLine), 0); });
        });
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(kOrderRefs, kOrderLine), (line_map{{0, "R1 R2"}, {1, "R3"}, {4, "R7"}}));
}

TEST_F(DescriptionPages, ACopyToShorterLinesSaysSoAndKeepsTheirBeginning) {
    const std::string long_text = "Assemble the frame, then fit the panel with eight";
    put_line(kWoLines, "W000123   0010D", 0, long_text.c_str());
    put_line(kWoLines, "W000123   0010D", 1, "Short");
    const auto r = in_process(
        [] {
            with_table(kWoLines, [](int from) {
                with_table(kOrderRefs, [from](int to) { EXPECT_EQ(ws_detail_copy(from, 'W', "W000123   0010D", to, 'D', kOrderLine), 0); });
            });
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP truncating"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(kOrderRefs, kOrderLine), (line_map{{0, long_text.substr(0, 20)}, {1, "Short"}}));
}

TEST_F(DescriptionPages, AFailedCopyWritesNothingAndSaysWhy) {
    put_line(kBillRefs, kBillLine, 0, "R1");
    put_line(kBillRefs, kBillLine, 1, "R2");
    put_line(kOrderRefs, kOrderLine, 1, "already there");
    const auto r = in_process(
        [] {
            with_table(kBillRefs, [](int from) {
                with_table(kOrderRefs, [from](int to) { EXPECT_EQ(ws_detail_copy(from, 'C', kBillLine, to, 'D', kOrderLine), DUPLICATE); });
            });
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP detail_write_failed (\"-3\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(kOrderRefs, kOrderLine), (line_map{{1, "already there"}}));
}

TEST_F(DescriptionPages, DeletingErasesTheOwnersLinesOnly) {
    put_line(kOrderRefs, kOrderLine, 0, "A");
    put_line(kOrderRefs, kOrderLine, 7, "B");
    put_line(kOrderRefs, "W000123   000020", 0, "next owner");
    put_line(kOrderRefs, "W000123   000000", 0, "owner before");
    const auto r = in_process([] { with_table(kOrderRefs, [](int h) { EXPECT_EQ(ws_detail_delete(h, 'D', kOrderLine), 0); }); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(lines(kOrderRefs, kOrderLine).empty());
    EXPECT_EQ(lines(kOrderRefs, "W000123   000020").size(), 1u);
    EXPECT_EQ(lines(kOrderRefs, "W000123   000000").size(), 1u);
}

// Runs the page screen over the owner's lines in the table at path.
common_test::child_result run_pages(const char* path, char kind, const char* owner, int view_only,
                                    const std::string& script) {
    return in_process(
        [=] {
            with_table(path, [=](int h) { EXPECT_EQ(ws_detail_pages(h, owner, kind, view_only), -1); });
            EXPECT_STREQ(c_appid, "");  // the caller's context is back
        },
        script);
}

TEST_F(DescriptionPages, ABlankedLineLeavesAGapAndComesBackInPlace) {
    put_line(kOrderRefs, kOrderLine, 0, "A");
    put_line(kOrderRefs, kOrderLine, 1, "B");
    put_line(kOrderRefs, kOrderLine, 2, "C");
    auto r = run_pages(kOrderRefs, 'D', kOrderLine, 0, "TAB\n=\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(lines(kOrderRefs, kOrderLine), (line_map{{0, "A"}, {2, "C"}}));
    r = run_pages(kOrderRefs, 'D', kOrderLine, 1, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The blank line is in its place (the transcript leaves empty elements out).
    EXPECT_NE(r.transcript.find("description[1] = \"A\"\n  description[3] = \"C\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Page 1 of 1"), std::string::npos) << r.transcript;
}

TEST_F(DescriptionPages, LinesAreInsertedAndDeletedAtTheCursor) {
    put_line(kOrderRefs, kOrderLine, 0, "A");
    put_line(kOrderRefs, kOrderLine, 1, "B");
    put_line(kOrderRefs, kOrderLine, 9, "J");  // the last line of the first page
    // F4 on line 2: a blank line there, B moves down, and J goes to a
    // second page; F5 on line 1 takes A out.
    const auto r = run_pages(kOrderRefs, 'D', kOrderLine, 0, "TAB\nF4\n=new\nBTAB\nF5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(lines(kOrderRefs, kOrderLine), (line_map{{0, "new"}, {1, "B"}, {9, "J"}}));
}

TEST_F(DescriptionPages, PagesEndBeforeTheNinetySeventhAtTenLinesAPage) {
    std::string script;
    for (int i = 0; i < 95; ++i) script += "F6\n";
    script += "=last page\nF6\nENTER\nF9\n";
    const auto r = run_pages(kOrderRefs, 'D', kOrderLine, 0, script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Page 96 of 96"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_more_pages"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("Page 97"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(kOrderRefs, kOrderLine), (line_map{{950, "last page"}}));
}

// Line 999 lies beyond the 96 pages of 10 lines that the screen can have:
// the screen says so, and saving the lines it holds leaves that row as it
// is; a copy, which is not bound to the screen's pages, takes it along.
TEST_F(DescriptionPages, LinesBeyondTheLastPageStayOnFileAndAreCopied) {
    put_line(kOrderRefs, kOrderLine, 0, "first");
    put_line(kOrderRefs, kOrderLine, 999, "last");
    auto r = run_pages(kOrderRefs, 'D', kOrderLine, 0, "ENTER\n=changed\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_more_pages"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Page 1 of 96"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(kOrderRefs, kOrderLine), (line_map{{0, "changed"}, {999, "last"}}));
    r = in_process([] {
        with_table(kOrderRefs, [](int h) { EXPECT_EQ(ws_detail_copy(h, 'D', kOrderLine, h, 'D', "W000124   000010"), 0); });
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(lines(kOrderRefs, "W000124   000010"), (line_map{{0, "changed"}, {999, "last"}}));
}

TEST_F(DescriptionPages, ViewingMovesRoundThePagesAndChangesNothing) {
    put_line(kOrderRefs, kOrderLine, 0, "first");
    put_line(kOrderRefs, kOrderLine, 12, "second page");
    // F7 from page 1 to the last, F6 at the last rings the bell, F3 back.
    const auto r = run_pages(kOrderRefs, 'D', kOrderLine, 1, "F7\nF6\nF3\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Page 2 of 2"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(kOrderRefs, kOrderLine), (line_map{{0, "first"}, {12, "second page"}}));
}

TEST_F(DescriptionPages, AFailedSaveKeepsTheLinesOnFile) {
    put_line(kBadRows, "ORDER1", 0, "old one");
    put_line(kBadRows, "ORDER1", 1, "old two");
    const auto r = run_pages(kBadRows, 'O', "ORDER1", 0, "=changed\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP detail_write_failed"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(kBadRows, "ORDER1"), (line_map{{0, "old one"}, {1, "old two"}}));
}

TEST_F(DescriptionPages, CombinedWorksOrderLinesAreWrittenInTheirLayout) {
    const auto r = run_pages(kWoLines, 'W', "W000200   0010D", 0, "=Weld the seams\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(lines(kWoLines, "W000200   0010D"), (line_map{{0, "Weld the seams"}}));
    // The same line read by the line layer as a description line.
    const auto check = in_process([] {
        char key[WS_WO_KEY_FIELD] = "W000200   0010D000";
        char record[72] = {};
        ASSERT_NE(wswoe_read(key, 0, record), 0) << errcode;
        EXPECT_STREQ(record + 20, "Weld the seams");
    });
    EXPECT_EQ(check.status, 0) << check.transcript;
}

}  // namespace
