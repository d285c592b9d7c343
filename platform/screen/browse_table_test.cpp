// Browses over a table of a company and the access checks, run through
// the test bundle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse_memory.h"
#include "platform/screen/screen_test_support.h"

namespace {

// Writes one row into a table, opening and closing it for that row alone. Each field is a byte
// offset and the text put there, without its NUL. The two tables named in the code are opened by
// bare name; the others go through buildpath.
void put_row(const char* table, std::initializer_list<std::pair<int, std::string>> fields, int length) {
    char path[512];
    if (std::strcmp(table, "tsbrowse.m") == 0 || std::strcmp(table, "tsproj.m") == 0)
        std::snprintf(path, sizeof path, "%s", table);
    else
        buildpath(path, "CEFILESDD", table);
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    // The zero fill ends each text that leaves a gap before the next field, since the memcpy below
    // copies only the characters. Offset plus text must stay within length, as nothing here checks
    // it.
    std::vector<char> row(static_cast<size_t>(length), '\0');
    for (const auto& [at, text] : fields) std::memcpy(row.data() + at, text.data(), text.size());
    ASSERT_EQ(dbi_write(h, row.data(), length, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// Thirty rows: the key K001 to K030 at offset 0, the group G0 to G2 at 11 and the name at 17. The
// group is the remainder of the number by 3, so K010 and K019 both fall in G1 and each group has
// ten rows.
class TableBrowse : public ::testing::Test {
protected:
    void SetUp() override {
        home_.make_company();
        for (int i = 1; i <= 30; ++i) {
            char k1[8], k2[4], name[16];
            std::snprintf(k1, sizeof k1, "K%03d", i);
            std::snprintf(k2, sizeof k2, "G%d", i % 3);
            std::snprintf(name, sizeof name, "Name %d", i);
            put_row("tsbrowse.m", {{0, k1}, {11, k2}, {17, name}}, 40);
        }
    }
    screen_test_home home_;
};

// The range holds ten rows, which fit on the first page, so Page Down only brings up the
// end_of_file popup. The first ENTER closes that popup, END moves to K019, F9 chooses it and the
// last ENTER closes the popup with the result.
TEST_F(TableBrowse, ARangeLimitsTheRowsAndTheLastPageIsReached) {
    const bundle_run r = home_.run({"vstr_tstable", "1", "0", "K010", "K019"}, "PGDN\nENTER\nEND\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    const size_t first = r.transcript.find("BROWSE \"Table\"");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    // Cuts out the text from the first drawing of the browse to the first key, so that the checks
    // for absent rows look at this page alone.
    const std::string page = r.transcript.substr(first, r.transcript.find("KEY PGDN") - first);
    EXPECT_NE(page.find("  >  K010 G1    Name 10"), std::string::npos) << page;
    EXPECT_NE(page.find("     K019 G1    Name 19"), std::string::npos) << page;
    EXPECT_EQ(page.find("K009"), std::string::npos) << page;
    EXPECT_EQ(page.find("K020"), std::string::npos) << page;
    EXPECT_NE(r.transcript.find("POPUP end_of_file"), std::string::npos);
    EXPECT_NE(r.transcript.find("POPUP ts_table_chosen (\"9\", \"K019\", \"Name 19\")"), std::string::npos)
        << r.transcript;
}

// Ordered by group, each group is shown by its lowest K key: K003 for G0, K001 for G1, K002 for
// G2. DOWN therefore lands on G1, and the key handed back is the group, not K001.
TEST_F(TableBrowse, RowsOfOneKeyAreShownOnceAndF1LeavesTheBuffersAsTheyWere) {
    bundle_run r = home_.run({"vstr_tstable", "2", "2"}, "DOWN\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    EXPECT_NE(r.transcript.find("  >  K003 G0    Name 3\n     K001 G1    Name 1\n     K002 G2    Name 2\n"),
              std::string::npos)
        << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP ts_table_chosen (\"9\", \"G1\", \"Name 1\")"), std::string::npos)
        << r.transcript;

    // Paging and moving read other rows into the buffers before F1, so the empty key and name in
    // the popup show that the browse put the old contents back.
    r = home_.run({"vstr_tstable", "1"}, "PGDN\nDOWN\nF1\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    EXPECT_NE(r.transcript.find("  >  K019 G1    Name 19"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("     K030 G0    Name 30"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP ts_table_chosen (\"1\", \"\", \"\")"), std::string::npos) << r.transcript;
}

// Columns padded to their widths, one blank between, trailing blanks cut.
std::string columns_line(std::initializer_list<std::pair<std::string, int>> cells) {
    std::string line;
    for (const auto& [text, width] : cells) {
        if (!line.empty()) line += ' ';
        // A text must not be longer than its width: the subtraction is unsigned and would wrap
        // round to a huge count.
        line += text + std::string(static_cast<size_t>(width) - text.size(), ' ');
    }
    // The callers put a newline straight after the result, so the padding of the last cell has to
    // go: "K001" in 20 columns would otherwise leave 16 blanks before it.
    return std::string(rtrim(line));
}

// What follows the n-th line of the transcript that starts with what.
std::string after_key(const std::string& transcript, const std::string& what, int n) {
    size_t at = std::string::npos;
    for (int i = 0; i < n; ++i) {
        // Resuming one character after the last match still leaves its closing newline to open the
        // next one, so the same key on two lines in a row counts twice.
        at = transcript.find("\n" + what + "\n", at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return "";
    }
    // The 2 skips the newlines on both sides of the line. When the line is not found the result is
    // "", in which the callers' find never gives 0, so their checks fail.
    return transcript.substr(at + what.size() + 2);
}

// Rows wider than the screen (85 characters of 76) scroll a column at a
// time with the first column in place, until the rest fits; a browse that
// does not ask for it rings the bell as before.
TEST_F(TableBrowse, WideRowsScrollSidewaysOnlyWhenTheBrowseAsksForIt) {
    const bundle_run r = home_.run({"vstr_tstable", "1", "0", "", "", "1"}, "RIGHT\nRIGHT\nRIGHT\nLEFT\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    const std::string whole = columns_line({{"Key", 4}, {"Group", 5}, {"Name", 12}, {"Note", 40}, {"Last", 20}});
    // The widths add up to 81 and the four blanks make 85. The first Right hides Group and its
    // blank, leaving 79, still above 76; the second hides Name, leaving 66, which fits. Hence two
    // scrolled pages and no third.
    const struct {
        int right;  // the page after that Right
        std::string heading, row;
    } pages[] = {
        {1, columns_line({{"Key", 4}, {"Name", 12}, {"Note", 40}, {"Last", 20}}),
         columns_line({{"K001", 4}, {"Name 1", 12}, {"Name 1", 40}, {"K001", 20}})},
        {2, columns_line({{"Key", 4}, {"Note", 40}, {"Last", 20}}),
         columns_line({{"K001", 4}, {"Name 1", 40}, {"K001", 20}})},
    };
    EXPECT_NE(r.transcript.find("     " + whole + "\n"), std::string::npos) << r.transcript;
    for (const auto& p : pages) {
        const std::string page = after_key(r.transcript, "KEY RIGHT", p.right);
        // Position 0 demands that the new page follows the key directly, with no bell or popup
        // between them.
        EXPECT_EQ(page.find("BROWSE \"Table\"\n     " + p.heading + "\n  >  " + p.row + "\n"), 0u)
            << p.right << "\n" << page;
    }
    EXPECT_EQ(after_key(r.transcript, "KEY RIGHT", 3).find("BELL\n"), 0u) << "the rest fits\n" << r.transcript;
    // One Left after two effective Rights brings back Name but not Group, which is the heading of
    // the first scrolled page.
    const std::string back = after_key(r.transcript, "KEY LEFT", 1);
    EXPECT_EQ(back.find("BROWSE \"Table\"\n     " + pages[0].heading + "\n"), 0u) << back;
    EXPECT_NE(r.transcript.find("POPUP ts_table_chosen (\"9\", \"K001\", \"Name 1\")"), std::string::npos)
        << "a scrolled browse still chooses\n" << r.transcript;

    // The same browse without the last argument does not offer the sideways keys, so both ring the
    // bell although the rows are just as wide.
    const bundle_run plain = home_.run({"vstr_tstable", "1"}, "RIGHT\nLEFT\nF1\nENTER\n");
    EXPECT_EQ(plain.status, 0) << plain.err << plain.transcript;
    EXPECT_EQ(after_key(plain.transcript, "KEY RIGHT", 1).find("BELL\n"), 0u) << plain.transcript;
    EXPECT_EQ(after_key(plain.transcript, "KEY LEFT", 1).find("BELL\n"), 0u) << plain.transcript;
}

// The user tester belongs to group CLERK, which has rows for A1 and B2 only; ZZ is held by BOSS
// alone. P1, P2 and P4 carry a code at offset 11, while P3 has none and is thus unprotected.
class AccessCodes : public ::testing::Test {
protected:
    void SetUp() override {
        home_.make_company();
        put_row("secuser.m", {{0, "tester"}, {9, "CLERK"}}, 32);
        put_row("secacc.m", {{0, "CLERK"}, {11, "A1"}, {22, "Y"}, {23, "N"}}, 48);
        put_row("secacc.m", {{0, "CLERK"}, {11, "B2"}, {22, "N"}, {23, "N"}}, 48);
        put_row("secacc.m", {{0, "BOSS"}, {11, "ZZ"}, {22, "Y"}, {23, "Y"}}, 48);
        put_row("tsproj.m", {{0, "P1"}, {11, "A1"}}, 40);
        put_row("tsproj.m", {{0, "P2"}, {11, "B2"}}, 40);
        put_row("tsproj.m", {{0, "P3"}}, 40);
        put_row("tsproj.m", {{0, "P4"}, {11, "ZZ"}}, 40);
    }
    screen_test_home home_;
};

TEST_F(AccessCodes, AGroupHasOnlyTheCodesItHolds) {
    // Codes A1 B2 C3 ZZ for viewing, A1 for posting; nothing noted; P1 P2 P3
    // noted and asked; P4 secured, then no longer secured.
    bundle_run r = home_.run({"vstr_tsaccess"}, "ENTER\n", {"VESTRA_USER=tester"});
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    // The first block grants only A1 for viewing and refuses posting, as its row has Y at 22 and N
    // at 23. The second starts with 0 for nothing noted, then gives pairs of noted and asked: P1
    // 11, P2 10, P3 11. The last is P4, refused while secured and open afterwards.
    EXPECT_NE(r.transcript.find("POPUP ts_access (\"10000 0111011 01\")"), std::string::npos) << r.transcript;
    // A user without a group has no code at all; unprotected rows stay open.
    r = home_.run({"vstr_tsaccess"}, "ENTER\n", {"VESTRA_USER=nobody"});
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP ts_access (\"00000 0101011 01\")"), std::string::npos) << r.transcript;
}

}  // namespace

// A browse over rows in memory finds a key exactly, stands between rows
// for a key it lacks, and steps to both ends.
TEST(MemoryBrowse, ReadsFindStepAndStopAtTheEnds) {
    // br_memory_read needs members called key and row, and copies row with memcpy, so row must be
    // a plain value such as this int.
    struct entry {
        std::string key;
        int row;
    };
    const std::vector<entry> rows{{"B", 2}, {"D", 4}, {"F", 6}};
    br_memory<entry> at{&rows};
    // Three characters and a NUL: with key_length 3 the read may write four bytes.
    char key[4] = "D";
    int row = 0;
    EXPECT_EQ(br_memory_read<entry>(1, key, 3, &row, sizeof row, &at), 0);
    EXPECT_EQ(row, 4);
    std::snprintf(key, sizeof key, "C");
    // The scan stops at D, index 1, leaving next at 1 and prev at 0, so a forward read gives D and
    // a backward read gives B.
    EXPECT_EQ(br_memory_read<entry>(1, key, 3, &row, sizeof row, &at), MISSING);
    EXPECT_EQ(br_memory_read<entry>(2, key, 3, &row, sizeof row, &at), 0);
    EXPECT_STREQ(key, "D");
    // The forward read has moved the position and overwritten key with "D", so the search for C is
    // made again before stepping back.
    std::snprintf(key, sizeof key, "C");
    br_memory_read<entry>(1, key, 3, &row, sizeof row, &at);
    EXPECT_EQ(br_memory_read<entry>(3, key, 3, &row, sizeof row, &at), 0);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(br_memory_read<entry>(3, key, 3, &row, sizeof row, &at), ENDFILE);
    // The last row is index 2, which sets next to 3, the number of rows, and so the forward read
    // after it answers ENDFILE.
    EXPECT_EQ(br_memory_read<entry>(5, key, 3, &row, sizeof row, &at), 0);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(br_memory_read<entry>(2, key, 3, &row, sizeof row, &at), ENDFILE);
    // A key that only begins like a row's key is not that row.
    std::snprintf(key, sizeof key, "DD");
    EXPECT_EQ(br_memory_read<entry>(1, key, 3, &row, sizeof row, &at), MISSING);
    EXPECT_EQ(br_memory_read<entry>(7, key, 3, &row, sizeof row, &at), DBI_ERROR);
}
