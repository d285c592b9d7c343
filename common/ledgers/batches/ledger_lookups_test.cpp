#include "common/ledgers/batches/ledger_lookups.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// ---------------------------------------------------------------- vote-ledger suspense

void put_mapping(const char* code, const char* mapped) {
    std::array<char, VL_MAP_ROW> row{};
    std::snprintf(row.data(), 33, "%-4.4s%-4.4s%-8.8s%-16.16s", "P1", "M1", "CO1", code);
    std::snprintf(row.data() + 33, 17, "%s", mapped);
    put_row("gc/gclist.m", row);
}

void put_nominal(const char* code) {
    std::array<char, 1192> row{};
    std::snprintf(row.data(), 17, "%-16.16s", code);
    put_row("nl/nlmast.m", row);
}

struct suspense_case {
    const char* code;
    int answer;
    const char* message;
};

// Runs the cases in a process of their own (system keys are read once).
void expect_suspense(const std::vector<suspense_case>& cases) {
    const auto r = in_process([&] {
        for (const auto& c : cases) {
            char message[13] = "x";
            EXPECT_EQ(vl_suspense_check(c.code, message), c.answer) << c.code;
            EXPECT_STREQ(message, c.message) << c.code;
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(VoteLedgerSuspense, CodesMapToExistingNominalCodes) {
    clear_table("gc/gclist.m");
    clear_table("nl/nlmast.m");
    put_mapping("4000", "9000");
    put_mapping("4100", "9999");  // mapped to a code that is not on file
    put_mapping("4000'X", "9000");
    put_nominal("9000");
    set_key("VLMAPPLAN", "P1");
    set_key("VLMAPCODE", "M1");
    set_key("VLMAPCOMP", "CO1");
    set_key("VLCOMPANY", nullptr);

    const std::vector<suspense_case> controlled = {
        {"4000", VL_SUSPENSE_OK, ""},
        {"4000'X", VL_SUSPENSE_OK, ""},
        {"4100", VL_SUSPENSE_FAIL, "no_code_susp"},
        {"4200", VL_SUSPENSE_FAIL, "no_map_susp"},
        {"", VL_SUSPENSE_FAIL, "no_map_susp"},
    };
    for (const char* action : {"STOP", "WARN"}) {
        SCOPED_TRACE(action);
        set_key("NLSUSPACT", action);
        expect_suspense(controlled);
    }

    // The nominal master of the vote-ledger company (here the company
    // itself, opened by company code); a company that cannot be found has
    // none of the codes.
    set_key("NLSUSPACT", "STOP");
    set_key("VLCOMPANY", "t1");
    expect_suspense(controlled);
    set_key("VLCOMPANY", "NOSUCH");
    expect_suspense({{"4000", VL_SUSPENSE_FAIL, "no_code_susp"}, {"4200", VL_SUSPENSE_FAIL, "no_map_susp"}});
    set_key("VLCOMPANY", nullptr);

    // Suspense control off: every code passes.
    for (const char* action : {"", "stop", "NO"}) {
        set_key("NLSUSPACT", *action ? action : nullptr);
        expect_suspense({{"4200", VL_SUSPENSE_OK, ""}, {"4100", VL_SUSPENSE_OK, ""}});
    }
}

// ---------------------------------------------------------------- slcust.m opener

TEST(CustomerOpener, OneCachedHandle) {
    const auto r = in_process([] {
        EXPECT_EQ(slcust_file_gen(0, 0), -1);
        const int h = slcust_file_gen(1, 0);
        ASSERT_GE(h, 0);
        EXPECT_EQ(slcust_file_gen(1, 0), h);  // open while open: the same handle
        EXPECT_EQ(slcust_file_gen(2, 0), -1);
        EXPECT_EQ(slcust_file_gen(4, 17), 17);
        EXPECT_EQ(slcust_file_gen(4, -1), -1);
        const int again = slcust_file_gen(1, 0);
        ASSERT_GE(again, 0);
        // Closed by the runtime (close of every table): not handed out again.
        dbi_close(again, 0);
        EXPECT_EQ(slcust_file_gen(0, 0), -1);
        EXPECT_GE(slcust_file_gen(1, 0), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// ---------------------------------------------------------------- invoice archive

void put_archive(const char* supplier, const char* invoice) {
    std::array<char, 499> row{};
    std::snprintf(row.data(), 19, "%-8.8s%s", supplier, invoice);
    put_row("po/poinvha.m", row);
}

bool archive_has(const char* key) {
    const int h = dbi_open("po/poinvha.m", 0, 0, 0);
    char k[64] = {};
    std::snprintf(k, sizeof k, "%s", key);
    const bool found = dbi_read(h, DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0;
    dbi_close(h, 0);
    return found;
}

TEST(InvoiceArchive, RemovesTheRowOfTheKeyUnlessHeld) {
    clear_table("po/poinvha.m");
    put_archive("S0001", "INV1");
    put_archive("S0001", "INV2");
    const auto r = in_process([] {
        EXPECT_EQ(poinvha_remove("S0001   INV1"), -1);
        EXPECT_EQ(poinvha_remove("S0001   INV1"), 0);  // gone already
        EXPECT_EQ(poinvha_remove("S0002   INV1"), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(archive_has("S0001   INV1"));
    EXPECT_TRUE(archive_has("S0001   INV2"));

    with_row_locked("po/poinvha.m", "S0001   INV2", [] {
        EXPECT_EQ(in_process([] { EXPECT_EQ(poinvha_remove("S0001   INV2"), 0); }).status, 0);
    });
    EXPECT_TRUE(archive_has("S0001   INV2"));
}

// ---------------------------------------------------------------- register history suffix

// A history key: "PI", batch, supplier, reference, "/" and three digits,
// the first of which (character 25) is the suffix.
std::string history_key(char suffix, const char* rest = "01") {
    char k[32];
    std::snprintf(k, sizeof k, "PI0001S0001   REF001    /%c%s", suffix, rest);
    return k;
}

void put_history(const std::string& key, const char* mark) {
    std::array<char, PLREGHST_ROW> row{};
    std::memcpy(row.data(), key.data(), key.size());
    std::snprintf(row.data() + 100, 16, "%s", mark);
    put_row("pl/plreghst.m", row);
}

TEST(RegisterHistory, NextSuffixOfAKey) {
    struct history_case {
        std::vector<char> suffixes;  // rows on file
        char given;                  // suffix of the key asked
        int answer;
        const char* row_left;        // mark of the row left in the buffer (null: none)
    };
    const char high = HighChar();
    const std::vector<history_case> cases = {
        {{}, '5', 0, nullptr},                 // nothing on file
        {{'5'}, '5', 1, "row5"},               // no '0' row, the key itself exists
        {{'0'}, '5', 1, nullptr},              // '0' only
        {{'0', '1', '2'}, '1', 1, "row1"},     // raised while rows exist
        {{'0', '1', '3'}, '0', 1, "row0"},     // a gap ends the search
    };
    for (const auto& c : cases) {
        clear_table("pl/plreghst.m");
        for (char s : c.suffixes) put_history(history_key(s), (std::string("row") + s).c_str());
        const std::string key = history_key(c.given);
        const auto r = in_process([&] {
            const int h = dbi_open("pl/plreghst.m", 0, 0, 0);
            std::array<char, PLREGHST_ROW> row{};
            std::array<char, PLREGHST_EXT> x{};
            EXPECT_EQ(plreghst_next_suffix(key.c_str(), row.data(), x.data(), h), c.answer) << key;
            if (c.row_left) {
                EXPECT_STREQ(row.data() + 100, c.row_left) << key;
            }
            dbi_close(h, 0);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }

    // Every suffix up to the all-high character taken: 2.
    clear_table("pl/plreghst.m");
    for (unsigned char s = '0';; ++s) {
        put_history(history_key(static_cast<char>(s)), "full");
        if (s == static_cast<unsigned char>(high)) break;
    }
    const std::string key = history_key('0');
    const auto r = in_process([&] {
        const int h = dbi_open("pl/plreghst.m", 0, 0, 0);
        std::array<char, PLREGHST_ROW> row{};
        std::array<char, PLREGHST_EXT> x{};
        EXPECT_EQ(plreghst_next_suffix(key.c_str(), row.data(), x.data(), h), 2);
        EXPECT_EQ(std::string(row.data(), key.size()), key);
        dbi_close(h, 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(ShortCodes, TheCheckHasNoEffect) {
    clear_table("pl/plreghst.m");
    put_history(history_key('0'), "row0");
    const int h = dbi_open("pl/plreghst.m", 1, 0, 1);
    EXPECT_EQ(short_code_check(h, nullptr, "PI0001S000", 0), 0);
    EXPECT_EQ(short_code_check(h, nullptr, "ZZ", 1), 0);
    dbi_close(h, 0);
    // The row is neither changed nor held.
    with_row_locked("pl/plreghst.m", history_key('0').c_str(), [] {});
}

}  // namespace
