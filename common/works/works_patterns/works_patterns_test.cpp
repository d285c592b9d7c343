// Works patterns on a temporary company: headers and details in the
// combined table (the test company's storage) and in their own tables
// (project DA0459), the existence test and the header browse.
#include "common/screens/testing/same_process.h"
#include "common/works/works_patterns/works_patterns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/works_test_support.h"
#include "common/works/works_tables/works_lines.h"
#include "platform/base/strings.h"
#include "tables/works_patterns.h"

namespace {

using common_test::in_process;

// Set during static initialisation, so the temporary company stands before the first test runs.
const auto* env = temp_company();

// Builds the 21 characters as 1 + 1 + 10 + 6 + 3, the code padded with blanks and the numbers with
// zeros: 'D', 'X', "DAYS", 45000 and 1 give DXDAYS, six blanks, then 045000001. The fixed widths
// make the text order the order of letter, kind, code, date and number. A start above 999999 or a
// number above 999 would widen the key.
std::string pattern_key(char type, char kind, const char* code, long start, int number) {
    char key[WS_PATTERN_KEY_FIELD];
    std::snprintf(key, sizeof key, "%c%c%-10.10s%6.6ld%3.3d", type, kind, code, start, number);
    return key;
}

// The row starts zeroed, so bytes that no field sets are known and the tests can compare whole
// records with memcmp.
wspatth_row header(char kind, const char* code, long start, int cycle, const char* description) {
    wspatth_row h{};
    field_set(h.pattern_key, pattern_key('H', kind, code, start, 0));
    field_set(h.text, "SHIFT");
    h.cycle = cycle;
    field_set(h.description, description);
    h.number = 9;
    return h;
}

// The eight values differ from each other and from those of other numbers (number 2 gives 20 to
// 27), so a field that is shifted or swapped shows in a byte comparison.
wspattd_row detail(char kind, const char* code, long start, int number) {
    wspattd_row d{};
    field_set(d.pattern_key, pattern_key('D', kind, code, start, number));
    d.number = number;
    int32_t* values[] = {&d.value_1, &d.value_2, &d.value_3, &d.value_4, &d.value_5, &d.value_6, &d.value_7, &d.value_8};
    for (int i = 0; i < 8; ++i) *values[i] = number * 10 + i;
    return d;
}

// Reads the table through a handle of its own, past the pattern calls, so the tests see the stored
// layout and not the converted one. The rows come in key order as strings of the full length, zero
// bytes included; a table that does not open gives no rows.
std::vector<std::string> raw_rows(const char* path, int length) {
    std::vector<std::string> rows;
    const int h = dbi_open(path, 0, 0, 0);
    std::vector<char> row(static_cast<size_t>(length));
    while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, row.data(), length) >= 0) rows.emplace_back(row.data(), row.size());
    if (h >= 0) dbi_close(h, 0);
    return rows;
}

// Each test begins with empty tables in combined storage. The projects are reset afterwards too,
// so that a test which sets DA0459 does not change the storage for the next.
struct WorksPatterns : ::testing::Test {
    void SetUp() override {
        works_test::use_projects({});
        for (const char* t : {"ws/wspatt.m", "ws/wspatth.m", "ws/wspattd.m"}) common_test::clear_table(t);
    }
    void TearDown() override { works_test::use_projects({}); }
};

TEST_F(WorksPatterns, CombinedStorageKeepsHeadersWholeAndTheFirst60BytesOfDetails) {
    const auto r = in_process([] {
        ASSERT_NE(ws_combined_tables(), 0);
        const wspatth_row h = header('X', "DAYS", 45000, 7, "Five day week");
        ASSERT_NE(WritePA(WS_PATTERN_HEADER, &h), 0) << errcode;
        wspattd_row d = detail('X', "DAYS", 45000, 1);
        // Marks the last 50 of the 110 bytes, which have no place in the combined row, so that
        // their loss can be seen.
        std::memset(reinterpret_cast<char*>(&d) + 60, 'z', 50);
        ASSERT_NE(WritePA(WS_PATTERN_DETAIL, &d), 0) << errcode;

        const auto rows = raw_rows("ws/wspatt.m", 108);
        ASSERT_EQ(rows.size(), 2u);
        // The detail first (its letter D sorts before H): key, then its
        // integers 2 bytes earlier than in its own table.
        EXPECT_EQ(std::string(rows[0].data(), 21), pattern_key('D', 'X', "DAYS", 45000, 1));
        // The 36 bytes are nine integers of 4 bytes, the number and the eight values: at 24 in the
        // detail's own layout, at 22 in the combined row.
        EXPECT_EQ(std::memcmp(rows[0].data() + 22, reinterpret_cast<const char*>(&d) + 24, 36), 0);
        EXPECT_EQ(std::memcmp(rows[1].data(), &h, sizeof h), 0);

        char key[WS_PATTERN_KEY_FIELD];
        std::snprintf(key, sizeof key, "%s", pattern_key('H', 'X', "DAYS", 45000, 0).c_str());
        wspatth_row hb{};
        ASSERT_NE(ReadPA(WS_PATTERN_HEADER, key, 0, &hb), 0);
        EXPECT_EQ(std::memcmp(&hb, &h, sizeof h), 0);

        // Reading the detail back fills its first 60 bytes; the rest of the
        // caller's buffer stays as it was.
        std::snprintf(key, sizeof key, "%s", pattern_key('D', 'X', "DAYS", 45000, 1).c_str());
        wspattd_row db;
        // A filler that differs from both zero and the 'z' of the written record, so that any byte
        // the read touches past 60 would show.
        std::memset(&db, 'q', sizeof db);
        ASSERT_NE(ReadPA(WS_PATTERN_DETAIL, key, 0, &db), 0);
        // The 60 bytes are the 24 of the key field and the 36 of the integers.
        EXPECT_EQ(std::memcmp(&db, &d, 60), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&db) + 60, 50), std::string(50, 'q'));

        // A detail read by a header's key finds nothing, though the row exists.
        std::snprintf(key, sizeof key, "%s", pattern_key('H', 'X', "DAYS", 45000, 0).c_str());
        // The key does exist in wspatt.m, as the header's; the letter alone makes this read fail.
        EXPECT_EQ(ReadPA(WS_PATTERN_DETAIL, key, 0, &db), 0);
        EXPECT_EQ(errcode, MISSING);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(WorksPatterns, ScansOfDetailsEndAtTheFirstHeader) {
    const auto r = in_process([] {
        for (int n = 1; n <= 3; ++n) {
            const wspattd_row d = detail('X', "DAYS", 45000, n);
            ASSERT_NE(WritePA0(WS_PATTERN_DETAIL, &d), 0);
        }
        // Kind A sorts before kind X, yet this row lies after the three details, because the type
        // letter comes first in the key.
        const wspatth_row h = header('A', "AAA", 45000, 7, "First header");
        ASSERT_NE(WritePA(WS_PATTERN_HEADER, &h), 0);
        char key[WS_PATTERN_KEY_FIELD] = "D";
        wspattd_row d{};
        std::vector<int> numbers;
        // No row has the key "D" alone, so the result is not tested. The call only sets the
        // position from which the next read reaches detail 1.
        wspatt_find(WS_PATTERN_DETAIL, key);
        while (ReadNEXTPA(WS_PATTERN_DETAIL, key, 0, &d)) numbers.push_back(d.number);
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(errcode, ENDFILE);
        // The key buffer has taken the key of the row that ended the scan, although the record was
        // not filled from it.
        EXPECT_EQ(key[0], 'H');
        // Back from the first header the header scan meets a detail.
        std::snprintf(key, sizeof key, "%s", pattern_key('H', 'A', "AAA", 45000, 0).c_str());
        wspatth_row hb{};
        // Read with lock 1 because the row is rewritten below, and the rewrite works on the
        // current row of the handle.
        ASSERT_NE(ReadPA(WS_PATTERN_HEADER, key, 1, &hb), 0);
        hb.cycle = 14;
        ASSERT_NE(ReWritePA(WS_PATTERN_HEADER, &hb), 0) << errcode;
        ReadPREVPA(WS_PATTERN_HEADER, key, 0, &hb);
        EXPECT_EQ(errcode, MISSING);
        // Detail 3 lies before this header. Its row must not be converted into the header record,
        // so the cycle set above is still there.
        EXPECT_EQ(hb.cycle, 14);
        // The two slots keep their own positions: the detail scan goes on
        // from where it was, after the header's read.
        std::snprintf(key, sizeof key, "%s", pattern_key('D', 'X', "DAYS", 45000, 1).c_str());
        ASSERT_NE(ReadPA(WS_PATTERN_DETAIL, key, 0, &d), 0);
        std::snprintf(key, sizeof key, "%s", pattern_key('H', 'A', "AAA", 45000, 0).c_str());
        ASSERT_NE(ReadPA(WS_PATTERN_HEADER, key, 0, &hb), 0);
        // The buffer holds the header's key at this point, so the answer 2 can only come from the
        // position kept by the detail handle. With one shared position the scan would go on from
        // the header.
        ASSERT_NE(ReadNEXTPA(WS_PATTERN_DETAIL, key, 0, &d), 0);
        EXPECT_EQ(d.number, 2);
        // Erase the current detail.
        EXPECT_GE(wspatt_erase(WS_PATTERN_DETAIL), 0);
        // Three details and one header were written; number 2, the row last read, is gone.
        EXPECT_EQ(raw_rows("ws/wspatt.m", 108).size(), 3u);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(WorksPatterns, APatternExistsWhateverItsStartDate) {
    const auto r = in_process([] {
        // The start dates of the two headers differ (45123 and 0), while the existence test is
        // given only kind and code.
        const wspatth_row later = header('X', "WEEKS", 45123, 7, "Later");
        const wspatth_row other = header('Y', "DAYS", 0, 7, "Other kind");
        // The second write runs only when the first succeeded, so one assertion covers both.
        ASSERT_NE(WritePA(WS_PATTERN_HEADER, &later) && WritePA(WS_PATTERN_HEADER, &other), 0);
        const wspattd_row d = detail('X', "DAYS", 0, 1);
        ASSERT_NE(WritePA(WS_PATTERN_DETAIL, &d), 0);
        wspatth_row work{};
        EXPECT_EQ(ws_pattern_exists('X', "WEEKS", &work), -1);
        EXPECT_STREQ(work.description, "Later");
        EXPECT_EQ(ws_pattern_exists('Y', "DAYS", &work), -1);
        // Two near matches must be refused here: the detail with the same kind and code, and the
        // header of kind Y with the same code.
        EXPECT_EQ(ws_pattern_exists('X', "DAYS", &work), 0);  // a detail only
        // WEEK is the beginning of WEEKS. The code takes all 10 characters of the key, blanks
        // included, so a beginning is no match.
        EXPECT_EQ(ws_pattern_exists('X', "WEEK", &work), 0);
        // Kind Z sorts after the last header, so there is no row left to compare.
        EXPECT_EQ(ws_pattern_exists('Z', "WEEKS", &work), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(WorksPatterns, TheBrowseOffersTheHeadersOfTheKind) {
    // The script after the lambda answers the browses in turn: F9 chooses in the first, F1 leaves
    // the second.
    const auto r = in_process(
        [] {
            for (const wspatth_row& h : {header('X', "DAYS", 45000, 7, "X days"), header('X', "WEEKS", 45100, 14, "X weeks"),
                                         header('Y', "SHIFTS", 45200, 21, "Y shifts")})
                ASSERT_NE(WritePA(WS_PATTERN_HEADER, &h), 0);
            // A detail of the same kind and code, which lies before the headers in wspatt.m and
            // must not be offered.
            const wspattd_row d = detail('X', "DAYS", 45000, 1);
            ASSERT_NE(WritePA(WS_PATTERN_DETAIL, &d), 0);
            wspatth_row chosen{};
            // Kind X from its first code: the first row chosen with F9.
            EXPECT_EQ(ws_pattern_choose('X', "", &chosen), -1);
            EXPECT_STREQ(chosen.description, "X days");
            EXPECT_EQ(chosen.cycle, 7);
            // Every kind; left with F1.
            wspatth_row none{};
            EXPECT_EQ(ws_pattern_choose(' ', "", &none), 0);
        },
        "F9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    // Splits the transcript at the second BROWSE. Were there none at all, npos + 1 would wrap to 0
    // and the second search would fail as well, so the assertion below catches both cases.
    const size_t second = t.find("BROWSE", t.find("BROWSE") + 1);
    ASSERT_NE(second, std::string::npos) << t;
    const std::string first_browse = t.substr(0, second), all_kinds = t.substr(second);
    EXPECT_NE(first_browse.find("X weeks"), std::string::npos) << t;
    // The first browse must stop at the end of kind X, though the Y header follows directly in the
    // table.
    EXPECT_EQ(first_browse.find("Y shifts"), std::string::npos) << t;
    EXPECT_NE(all_kinds.find("Y shifts"), std::string::npos) << t;
    EXPECT_NE(all_kinds.find("X days"), std::string::npos) << t;
}

TEST_F(WorksPatterns, PerTypeStorageUsesTheHeaderAndDetailTables) {
    works_test::use_projects({"DA0459"});
    // The script gives F9 to the browse and then one ENTER to each of the three pop-ups: from the
    // read, the write and the handle call.
    const auto r = in_process(
        [] {
            works_test::see_projects();
            ASSERT_EQ(ws_combined_tables(), 0);
            const wspatth_row h = header('X', "DAYS", 45000, 7, "Own table");
            wspattd_row d = detail('X', "DAYS", 45000, 1);
            std::memset(reinterpret_cast<char*>(&d) + 60, 'z', 50);
            ASSERT_NE(WritePA(WS_PATTERN_HEADER, &h) && WritePA(WS_PATTERN_DETAIL, &d), 0);
            EXPECT_EQ(raw_rows("ws/wspatth.m", 82).size(), 1u);
            const auto details = raw_rows("ws/wspattd.m", 110);
            ASSERT_EQ(details.size(), 1u);
            EXPECT_EQ(std::memcmp(details[0].data(), &d, sizeof d), 0);  // all 110 bytes
            // Nothing may go to the combined table in this storage.
            EXPECT_TRUE(raw_rows("ws/wspatt.m", 108).empty());
            wspatth_row work{};
            EXPECT_EQ(ws_pattern_exists('X', "DAYS", &work), -1);
            wspatth_row chosen{};
            EXPECT_EQ(ws_pattern_choose('X', "DAYS", &chosen), -1);
            EXPECT_STREQ(chosen.description, "Own table");
            // A type of neither kind does nothing and fails.
            char key[WS_PATTERN_KEY_FIELD] = "H";
            // The key has a valid letter, so it is the type 5 that makes the read fail.
            EXPECT_EQ(ReadPA(5, key, 0, &work), 0);
            EXPECT_LT(errcode, 0);
            EXPECT_EQ(WritePA(8, &h), 0);
            EXPECT_EQ(wspatt_handle(9), -1);
        },
        "F9\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP readpa_error"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP writepa_error"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP filetype_error"), std::string::npos) << r.transcript;
}

}  // namespace
