// Route and works-order operation lines on a temporary company, in both
// storages: one table per kind (project DA0459 installed) and the combined
// table (a company without it, as the test company is).
#include "common/works/works_tables/works_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/works_test_support.h"
#include "platform/base/strings.h"
#include "tables/works_lines.h"

namespace {

using common_test::in_child;

const auto* env = temp_company();

// Builds an 18-character works-order line key, the numbers padded with zeros: wo_key("W1", 10,
// 'M', 1) gives "W1", eight blanks and "0010M001". The order takes offsets 0-9 and the operation
// 10-13, so the letter lands at 14, where the accessors look for it.
std::string wo_key(const char* order, int op, char letter, int line) {
    char key[WS_WO_KEY_FIELD];
    std::snprintf(key, sizeof key, "%-10.10s%4.4d%c%3.3d", order, op, letter, line);
    return key;
}

// The route counterpart has 22 + 4 + 1 + 3 = 30 characters, the letter at offset 26; with its
// terminator it fits the 32-byte key field.
std::string route_key(const char* route, int op, char letter, int line) {
    char key[WS_ROUTE_KEY_FIELD];
    std::snprintf(key, sizeof key, "%-22.22s%4.4d%c%3.3d", route, op, letter, line);
    return key;
}

wswoe_row wo_text(const std::string& key, const char* text) {
    wswoe_row r{};
    field_set(r.line_key, key);
    field_set(r.text, text);
    return r;
}

// The fixed description and extra texts put content into the fields the caller does not pass, so
// that a field lost or misplaced by the combined layout shows up in a comparison.
wswom_row wo_material(const std::string& key, const char* code, double a1, double a2, int number) {
    // Zeroed first, so that no indeterminate byte reaches the table or a memcmp of whole records.
    wswom_row r{};
    field_set(r.line_key, key);
    field_set(r.code, code);
    r.amount_1 = a1;
    r.amount_2 = a2;
    field_set(r.description, "Steel sheet 2mm");
    field_set(r.extra, "EXTRA");
    r.number = number;
    return r;
}

wswot_row wo_tool(const std::string& key, const char* code) {
    wswot_row r{};
    field_set(r.line_key, key);
    field_set(r.code, code);
    r.amount_1 = 1.5;
    field_set(r.description, "Press tool");
    r.number = -1;
    return r;
}

// The raw rows of a table at path, in key order.
template <int Length>
std::vector<std::string> raw_rows(const char* path) {
    // Reads through a handle of its own, past the accessors, to show what is really stored. Length
    // must be the table's record length: 122 for wswox.m, 110 for wsroutx.m.
    std::vector<std::string> rows;
    const int h = dbi_open(path, 0, 0, 0);
    // A table that cannot be opened gives the same empty result as one without rows.
    if (h < 0) return rows;
    // Rows hold binary numbers and zero bytes, so each becomes a string by its length and not by a
    // terminator.
    char row[Length];
    while (dbi_read(h, DBI_NEXT, nullptr, 1, 0, row, Length) >= 0) rows.emplace_back(row, Length);
    dbi_close(h, 0);
    return rows;
}

// Every test starts without projects, which means combined storage, and with the tables of both
// storages empty, since the tests count rows. A test that wants one table per kind sets DA0459
// itself.
struct WorksLines : ::testing::Test {
    void SetUp() override {
        works_test::use_projects({});
        for (const char* t : {"ws/wswoe.m", "ws/wswom.m", "ws/wswot.m", "ws/wswox.m", "ws/wsroute.m", "ws/wsroutm.m",
                              "ws/wsroutt.m", "ws/wsaltre.m", "ws/wsaltrm.m", "ws/wsaltrt.m", "ws/wsroutx.m"})
            common_test::clear_table(t);
    }
    void TearDown() override { works_test::use_projects({}); }
};

TEST_F(WorksLines, CombinedStorageWritesEveryKindIntoOneTableAndReadsItBack) {
    // An ASSERT that fails in the lambda leaves only the lambda, so the test itself is judged
    // afterwards by r.status, with the transcript as the message.
    const auto r = in_child([] {
        ASSERT_NE(ws_combined_tables(), 0);
        const wswom_row m = wo_material(wo_key("W1", 10, 'M', 1), "BOLT10", 4.25, -2, 77);
        ASSERT_NE(wswom_write(&m), 0) << errcode;
        // The row: the key, five blanks, and the fields 6 bytes further.
        const auto rows = raw_rows<122>("ws/wswox.m");
        ASSERT_EQ(rows.size(), 1u);
        const char* row = rows[0].data();
        EXPECT_EQ(std::string(row, 18), wo_key("W1", 10, 'M', 1));
        // The length 6 is given because the literal contains a NUL; without it the expected string
        // would stop after the five blanks.
        EXPECT_EQ(std::string(row + 20, 6), std::string("     \0", 6));
        const char* own = reinterpret_cast<const char*>(&m);
        // Pairs of offset and width in the M record. The combined layout moves what follows the
        // key by 6: the code from 20 to 26, the number from 112 to 118, where its 4 bytes end at
        // 122, the record length.
        for (const auto& [at, width] : std::vector<std::pair<int, int>>{{20, 24}, {44, 8}, {52, 8}, {60, 42}, {102, 10}, {112, 4}})
            EXPECT_EQ(std::memcmp(row + at + 6, own + at, width), 0) << "field at " << at;
        // Read back it is the same 116 bytes.
        char key[WS_WO_KEY_FIELD];
        std::snprintf(key, sizeof key, "%s", wo_key("W1", 10, 'M', 1).c_str());
        wswom_row back;
        // A byte that the read leaves unset keeps 0x55 and makes the memcmp below fail.
        std::memset(&back, 0x55, sizeof back);
        ASSERT_NE(wswom_read(key, 0, &back), 0) << errcode;
        EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);
        EXPECT_EQ(back.number, 77);
        EXPECT_DOUBLE_EQ(back.amount_2, -2);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(WorksLines, CombinedScansOfOneKindEndWhereTheNextKindBegins) {
    const auto r = in_child([] {
        // In key order the five rows stand as D000, D001, M000, M001, T000, because the letter
        // comes before the line number; the scans below cross from kind to kind in that order.
        const wswoe_row d1 = wo_text(wo_key("W2", 20, 'D', 0), "Cut to length");
        const wswoe_row d2 = wo_text(wo_key("W2", 20, 'D', 1), "Deburr");
        const wswom_row m1 = wo_material(wo_key("W2", 20, 'M', 0), "SHEET", 1, 2, 3);
        const wswom_row m2 = wo_material(wo_key("W2", 20, 'M', 1), "RIVET", 4, 5, 6);
        const wswot_row t1 = wo_tool(wo_key("W2", 20, 'T', 0), "PRESS");
        ASSERT_NE(wswoe_write(&d1) && wswoe_write(&d2) && wswom_write(&m1) && wswom_write(&m2) && wswot_write(&t1), 0);

        char key[WS_WO_KEY_FIELD];
        std::snprintf(key, sizeof key, "%s", wo_key("W2", 20, 'D', 0).substr(0, 15).c_str());
        ASSERT_EQ(wswoe_find(key), 0);  // the prefix is no line's key
        wswoe_row d{};
        std::vector<std::string> texts;
        while (wswoe_next(key, 0, &d)) texts.emplace_back(d.text);
        EXPECT_EQ(texts, (std::vector<std::string>{"Cut to length", "Deburr"}));
        EXPECT_EQ(errcode, ENDFILE);
        EXPECT_EQ(std::string(key), wo_key("W2", 20, 'M', 0));  // the key of the M line met
        EXPECT_STREQ(d.text, "Deburr");                         // the record untouched

        // M lines end at the first T line; going back from the first M line
        // meets a D line and gives MISSING.
        std::snprintf(key, sizeof key, "%s", wo_key("W2", 20, 'M', 0).c_str());
        wswom_row m{};
        ASSERT_NE(wswom_read(key, 0, &m), 0);
        ASSERT_NE(wswom_next(key, 0, &m), 0);
        EXPECT_STREQ(m.code, "RIVET");
        EXPECT_EQ(wswom_next(key, 0, &m), 0);
        EXPECT_EQ(errcode, ENDFILE);
        EXPECT_EQ(std::string(key), wo_key("W2", 20, 'T', 0));
        // The scan left the T line's key in the buffer, so the M key must be put back before the
        // read. The previous read then meets line D001.
        std::snprintf(key, sizeof key, "%s", wo_key("W2", 20, 'M', 0).c_str());
        ASSERT_NE(wswom_read(key, 0, &m), 0);
        wswom_prev(key, 0, &m);
        EXPECT_EQ(errcode, MISSING);
        EXPECT_STREQ(m.code, "SHEET");

        // A read by a key of another kind's letter finds nothing, though a
        // row of that key exists.
        std::snprintf(key, sizeof key, "%s", wo_key("W2", 20, 'M', 0).c_str());
        EXPECT_EQ(wswoe_read(key, 0, &d), 0);
        EXPECT_EQ(errcode, MISSING);
        // ... and it makes no table call: with no table at all the answer
        // is the same.
        wswo_set_handles(-1, -1, -1, -1);
        EXPECT_EQ(wswoe_read(key, 0, &d), 0);
        EXPECT_EQ(errcode, MISSING);
        std::snprintf(key, sizeof key, "%s", wo_key("W2", 20, 'D', 0).c_str());
        EXPECT_EQ(wswoe_read(key, 0, &d), 0);
        EXPECT_NE(errcode, MISSING);  // this one needs the table
        wswo_clear_handles();
        EXPECT_NE(wswoe_read(key, 0, &d), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(WorksLines, RewriteEraseAndUnlockActOnTheCurrentRow) {
    const auto r = in_child([] {
        // Assigned to back before the second read, so that the values checked come from the table
        // and not from the earlier copy.
        const wsroutm_row none{};
        wsroutm_row m{};
        field_set(m.line_key, route_key("ROUTE1", 10, 'M', 0));
        field_set(m.code, "BOLT10");
        m.amount_1 = 2;
        ASSERT_NE(wsroutm_write(&m), 0);
        EXPECT_EQ(wsroutm_write(&m), 0);
        EXPECT_EQ(errcode, DUPLICATE);
        char key[WS_ROUTE_KEY_FIELD];
        std::snprintf(key, sizeof key, "%s", route_key("ROUTE1", 10, 'M', 0).c_str());
        wsroutm_row back = none;
        // Reading with lock 1 makes the row current and locks it; the rewrite below acts on that
        // row and the unlock then releases it.
        ASSERT_NE(wsroutm_read(key, 1, &back), 0);
        back.amount_1 = 3.5;
        ASSERT_NE(wsroutm_rewrite(&back), 0) << errcode;
        EXPECT_EQ(wsroutm_unlock(), 0);
        back = none;
        ASSERT_NE(wsroutm_read(key, 0, &back), 0);
        EXPECT_DOUBLE_EQ(back.amount_1, 3.5);
        EXPECT_STREQ(back.code, "BOLT10");
        EXPECT_GE(wsroutm_erase(), 0);
        EXPECT_EQ(wsroutm_read(key, 0, &back), 0);
        EXPECT_TRUE(raw_rows<110>("ws/wsroutx.m").empty());
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(WorksLines, PerKindStorageUsesTheKindsTablesAndTheAlternativeRoutes) {
    works_test::use_projects({"DA0459"});
    const auto r = in_child(
        [] {
            works_test::see_projects();
            ASSERT_EQ(ws_combined_tables(), 0);
            wsroutm_row m{};
            field_set(m.line_key, route_key("ROUTE2", 10, 'M', 0));
            field_set(m.code, "MAIN");
            ASSERT_NE(wsroutm_write(&m), 0);
            ws_use_alt_routes();
            field_set(m.code, "ALTERNATIVE");
            // The key is the same as in the first write, so success shows that a second table took
            // the row; one shared table would answer DUPLICATE.
            ASSERT_NE(wsroutm_write(&m), 0);
            char key[WS_ROUTE_KEY_FIELD];
            std::snprintf(key, sizeof key, "%s", route_key("ROUTE2", 10, 'M', 0).c_str());
            wsroutm_row back{};
            ASSERT_NE(wsroutm_read(key, 0, &back), 0);
            EXPECT_STREQ(back.code, "ALTERNATIVE");
            ws_use_main_routes();
            ASSERT_NE(wsroutm_read(key, 0, &back), 0);
            EXPECT_STREQ(back.code, "MAIN");
            EXPECT_EQ(raw_rows<104>("ws/wsroutm.m").size(), 1u);
            EXPECT_EQ(raw_rows<104>("ws/wsaltrm.m").size(), 1u);
            EXPECT_TRUE(raw_rows<110>("ws/wsroutx.m").empty());

            // A D line goes to wswoe.m as it is; a kind outside 0-2 has no
            // table.
            const wswoe_row d = wo_text(wo_key("W3", 1, 'D', 0), "Paint");
            ASSERT_NE(wswoe_write(&d), 0);
            EXPECT_EQ(raw_rows<72>("ws/wswoe.m").size(), 1u);
            // This refusal and the one for kind -1 below show a popup each, answered by the two
            // ENTERs handed to in_child. Kind 5 on the main routes is refused without one.
            EXPECT_EQ(wswo_handle(3), -1);
            ws_use_alt_routes();
            EXPECT_EQ(wsrout_handle(-1), -1);
            ws_use_main_routes();
            EXPECT_EQ(wsrout_handle(5), -1);

            // Handles given by the caller are used until cleared.
            ASSERT_GE(dbi_create("ws/other_wswoe.m", 0, 72, 0, 1, {{0, 18}}), 0);
            const int other = dbi_open("ws/other_wswoe.m", 1, 0, 1);
            const wswoe_row o = wo_text(wo_key("W9", 1, 'D', 0), "Elsewhere");
            ASSERT_GE(dbi_write(other, &o, sizeof o, 0), 0);
            char wkey[WS_WO_KEY_FIELD];
            std::snprintf(wkey, sizeof wkey, "%s", wo_key("W9", 1, 'D', 0).c_str());
            wswoe_row got{};
            EXPECT_EQ(wswoe_read(wkey, 0, &got), 0);
            wswo_set_handles(other, -1, -1, -1);
            ASSERT_NE(wswoe_read(wkey, 0, &got), 0);
            EXPECT_STREQ(got.text, "Elsewhere");
            // Cleared before the close, so that the accessors do not keep a closed handle. The
            // table is dropped as well, because SetUp does not empty it.
            wswo_clear_handles();
            EXPECT_EQ(wswoe_read(wkey, 0, &got), 0);
            dbi_close(other, 0);
            dbi_drop("ws/other_wswoe.m", 0, 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Both refusals while the kind chose a table were shown.
    const size_t first = r.transcript.find("POPUP filetype_error");
    // Must hold before the second search, as npos + 1 wraps round to 0 and would search from the
    // start.
    ASSERT_NE(first, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP filetype_error", first + 1), std::string::npos) << r.transcript;
}

TEST_F(WorksLines, ConversionsCopyOnlyTheKindNamedByTheKey) {
    const wswot_row t = wo_tool(wo_key("W4", 5, 'T', 2), "DRILL");
    char combined[122];
    // The '#' marks the bytes the conversion leaves alone: the filler at 20-25 and the 12 bytes
    // from 110 on, past the T number at 106-109.
    std::memset(combined, '#', sizeof combined);
    wswo_to_combined(WS_KIND_T, &t, combined);
    EXPECT_EQ(std::string(combined + 20, 6), "######");  // the filler is not the layer's to fill
    EXPECT_EQ(std::memcmp(combined + 26, t.code, sizeof t.code), 0);
    EXPECT_EQ(std::memcmp(combined + 106, &t.number, 4), 0);
    EXPECT_EQ(std::string(combined + 110, 12), std::string(12, '#'));  // beyond the T fields
    wswot_row back;
    std::memset(&back, 0, sizeof back);
    wswo_from_combined(WS_KIND_T, &back, combined);
    EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);
    wswom_row m{};
    wswo_from_combined(WS_KIND_M, &m, combined);  // a T row: nothing copied
    EXPECT_EQ(m.line_key[0], '\0');
    wswo_to_combined(7, &t, combined);  // no such kind: nothing
    EXPECT_EQ(ws_kind_matches(t.line_key, WS_KIND_T), -1);
    EXPECT_EQ(ws_kind_matches(t.line_key, WS_KIND_M), 0);
    EXPECT_EQ(ws_kind_matches(t.line_key, 3), 0);
    const std::string rk = route_key("R", 1, 'D', 0);
    EXPECT_EQ(ws_route_kind_matches(rk.c_str(), WS_KIND_D), -1);
    EXPECT_EQ(ws_route_kind_matches(rk.c_str(), WS_KIND_T), 0);

    // A route text longer than its field is cut to the field.
    wsroute_row d{};
    field_set(d.line_key, rk);
    std::memset(d.text, 'x', sizeof d.text);  // no terminator
    // In the combined route row the text starts at 38, after the 32-byte key and 6 bytes of
    // filler. A length one below the field's size shows that its last byte is the terminator.
    char wide[110] = {};
    wsrout_to_combined(WS_KIND_D, &d, wide);
    EXPECT_EQ(std::strlen(wide + 38), sizeof d.text - 1);
}

}  // namespace
