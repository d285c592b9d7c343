// New template codes from FATEMPLATE, the default templates of order
// lines and the asset numbers they reserve, on a temporary company with
// project DA0476 and the register installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/fixed_assets.h"

namespace {

using namespace common_test;

// Checks how a template code is drawn from the FATEMPLATE counter, how a default template is found
// through less and less specific keys, and how an asset number avoids those in use. SetUp leaves
// empty tables and both counters at 41, so the first free number is 42 and the expected values can
// be counted by hand. Where a counter is involved, the test compares the number handed out and
// also the value left in the system key, as the two must move together.
TempCompanyEnvironment* const company = temp_company();

void put_code(const char* code, const char* asset = "") {
    fatemp_row t{};
    field_set(t.template_code, code);
    field_set(t.status, "0");
    field_set(t.asset_no, asset);
    put_row("fa/fatemp.m", t);
}

// Each part is padded to ten characters, the same form in which fa_default_template_find builds
// its keys. An empty customer or product becomes ten blanks, which is what the search uses for a
// part it leaves out.
void put_default(const char* code, const char* customer, const char* product, const char* description) {
    fadeftp_row d{};
    char key[40];
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s%-10.10s", code, customer, product);
    std::memcpy(d.fa_code, key, 30);
    field_set(d.template_type, "N");
    field_set(d.description, description);
    put_row("fa/fadeftp.m", d);
}

class TemplateCodes : public ::testing::Test {
protected:
    void SetUp() override {
        install_projects({"DA0476"});
        for (const char* t : {"fa/fatemp.m", "fa/fatempa.m", "fa/famast.m", "fa/fadeftp.m"}) clear_table(t);
        set_key("FA_INSTAL", "YES");
        set_key("FAPERIOD", "11/05");
        set_key("FAPERIODS", "12");
        set_key("FAVALDEC", "2");
        set_key("FATEMPLATE", "00041");
        set_key("FALASTNO", "0000000041");
        fa_int_init(ctx);
    }
    fa_context ctx;
};

// 99999 is the last number and is followed by 1; with T00001 and T00002 on file the search goes on
// to T00003. The counter keeps the number finally given, so skipped codes are not tried again by
// the next call. Passing -1 makes the function open the template table itself.
TEST_F(TemplateCodes, NextCodeWrapsAndSkipsCodesThatExist) {
    struct code_case {
        const char* last;
        std::vector<const char*> existing;
        const char* expected;
        const char* stored;
    };
    const code_case cases[] = {
        {"00041", {}, "T00042", "00042"},
        {"99999", {}, "T00001", "00001"},
        {"99999", {"T00001", "T00002"}, "T00003", "00003"},
        {"00041", {"T00042"}, "T00043", "00043"},
    };
    for (const auto& c : cases) {
        clear_table("fa/fatemp.m");
        for (const char* code : c.existing) put_code(code);
        set_key("FATEMPLATE", c.last);
        char out[16] = {};
        ASSERT_EQ(fa_template_code_next(out, -1), 1) << c.last;
        EXPECT_STREQ(out, c.expected) << c.last;
        EXPECT_EQ(key_value("FATEMPLATE"), c.stored) << c.last;
    }
}

// The message waits for a key, hence the scripted ENTER. The call must return 0 before it touches
// the buffer, so "kept" survives, and it must not create the missing counter.
TEST_F(TemplateCodes, MissingKeyGivesNoCode) {
    set_key("FATEMPLATE", nullptr);
    const child_result r = in_process(
        [] {
            char out[16] = "kept";
            EXPECT_EQ(fa_template_code_next(out, -1), 0);
            EXPECT_STREQ(out, "kept");
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FATEMPLATE is missing"), std::string::npos) << r.transcript;
    EXPECT_EQ(key_value("FATEMPLATE"), "<missing>");
}

// Two clerks taking codes at the same moment never get the same one.
TEST_F(TemplateCodes, ProcessesTakingCodesAtOnceGetDistinctCodes) {
    const std::filesystem::path dir = company->root() / "codes";
    std::filesystem::create_directories(dir);
    at_once(4, [&](int p) {
        std::ofstream out(dir / std::to_string(p));
        for (int i = 0; i < 5; ++i) {
            char code[16] = {};
            if (!fa_template_code_next(code, -1)) return 1;
            out << code << "\n";
        }
        return 0;
    });
    std::set<std::string> codes;
    for (int p = 0; p < 4; ++p) {
        std::ifstream in(dir / std::to_string(p));
        for (std::string line; std::getline(in, line);) codes.insert(line);
    }
    // Four processes with five codes each, counting on from 00041, give T00042 to T00061. Twenty
    // different codes between exactly these ends leave room for neither a duplicate nor a gap.
    EXPECT_EQ(codes.size(), 20u);
    EXPECT_EQ(*codes.begin(), "T00042");
    EXPECT_EQ(*codes.rbegin(), "T00061");
    EXPECT_EQ(key_value("FATEMPLATE"), "00061");
}

TEST_F(TemplateCodes, DefaultTemplateFallsBackThroughTheSevenKeysInOrder) {
    // Each row is removed in turn: the next key of the order must answer.
    const char* const rows[7][4] = {
        {"PLANT", "CUST01", "MODEL9", "code cust product"}, {"PLANT", "CUST01", "", "code customer"},
        {"PLANT", "", "MODEL9", "code product"},                {"PLANT", "", "", "code"},
        {"", "CUST01", "MODEL9", "cust product"},           {"", "CUST01", "", "customer"},
        {"", "", "MODEL9", "product"},
    };
    for (const auto& r : rows) put_default(r[0], r[1], r[2], r[3]);
    // A row of a different code must not answer for PLANT at any step of the search.
    put_default("OTHER", "", "", "another code");
    for (const auto& r : rows) {
        fadeftp_row d{};
        ASSERT_EQ(fa_default_template_find("PLANT", "CUST01", "MODEL9", &d), -1) << r[3];
        EXPECT_EQ(field_text(d.description), r[3]);
        const dbi_handle h(dbi_open("fa/fadeftp.m", 1, 0, 1));
        char key[40];
        std::snprintf(key, sizeof key, "%-10.10s%-10.10s%-10.10s", r[0], r[1], r[2]);
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
        // The erase takes no key and works on the row just read, so the read above has to find
        // exactly the row that answered in this round.
        ASSERT_GE(dbi_erase(h.get(), 0), 0);
    }
    fadeftp_row d{};
    // Filled with 'x' beforehand, so that zero bytes throughout prove the failed search cleared
    // the record and did not merely leave it alone.
    std::memset(&d, 'x', sizeof d);
    EXPECT_EQ(fa_default_template_find("PLANT", "CUST01", "MODEL9", &d), 0);
    EXPECT_EQ(std::count(reinterpret_cast<char*>(&d), reinterpret_cast<char*>(&d) + sizeof d, '\0'),
              static_cast<long>(sizeof d));
}

// Number 42 is held only by a template and 43 only by an asset, so 44 comes out only when both
// tables are searched.
TEST_F(TemplateCodes, AssetNumberSkipsTemplatesAndAssetsOfTheRegister) {
    put_code("T00001", "0000000042");
    famast_row a{};
    field_set(a.asset_no, "0000000043");
    put_row("fa/famast.m", a);
    char out[16] = {};
    ASSERT_EQ(fa_next_number_unused(out, ctx), 1);
    EXPECT_STREQ(out, "0000000044");
    EXPECT_EQ(key_value("FALASTNO"), "0000000044");
}

}  // namespace
