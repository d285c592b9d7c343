// Rolled extension tables: a site whose base table holds the columns of
// its extension table (FILEXROLL) reads and writes them in the base row
// and never opens the extension table.
//
// Each test gives its company a data home of its own, in which the
// surcharge codes (ceexcod.m, 74 bytes as the programs hold it) carry the
// columns of their extension table cesurch.m behind the programs' row.
// The table definitions of a home are read once per process, so every test
// runs in a process of its own: as ctest runs them, or run again alone in a
// program of its own when the test program runs whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/catalogue/catalogue.h"
#include "records/services/services_test_support.h"
#include "records/testing/fresh_program.h"

namespace {

constexpr int kCodes = 191;      // ceexcod.m
constexpr int kSurcharge = 868;  // cesurch.m: surcharge 8, sur_description 31, sur_gl_code 17, sur_perc_ind 2
constexpr int kRow = 74;
constexpr int kStruct = 58;

// The surcharge codes with the given columns after the programs' 74 bytes.
std::string codes_table(const std::string& rolled_columns, int length) {
    return "table ceexcod.m excise_code " + std::to_string(length) + " CEFILESDD\n"
           "  col code text 0 4\n"
           "  col description text 4 31\n" +
           rolled_columns + "  key 1 unique code\nend\n";
}

const std::string all_columns =
    "  col surcharge double 74 8\n"
    "  col sur_description text 82 31\n"
    "  col sur_gl_code text 113 17\n"
    "  col sur_perc_ind text 130 2\n";

class RolledExtensions : public ServicesTest {
protected:
    // A home whose only definition of ceexcod.m is the given one, a
    // company "t" on it with FILEXROLL YES and the surcharges installed.
    // False when this process runs other tests too: the test has then run
    // in a program of its own, and ends here.
    bool site(const std::string& definition) {
        if (!own_program()) return false;
        namespace fs = std::filesystem;
        use_test_home({{"tables/zz_rolled_codes.tbl", definition}});
        for (const fs::directory_entry& e : fs::directory_iterator(root_ / "home" / "data" / "tables")) {
            if (!e.is_symlink()) continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            const size_t at = s.find("table ceexcod.m ");
            if (at == std::string::npos) continue;
            s.erase(at, s.find("\nend", at) + 4 - at);
            fs::remove(e.path());  // the link, never the file it names
            std::ofstream(e.path()) << s;
        }
        make_company("t");
        set_projects("t", {"DA0690"});
        set_key("t", "FILEXROLL", "YES");
        return true;
    }
    static bool own_program() {
        constexpr const char* kOwn = "VESTRA_FX_ROLLED_ALONE";
        if (std::getenv(kOwn) || ::testing::UnitTest::GetInstance()->test_to_run_count() == 1) return true;
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(t->test_suite_name()) + "." + t->name();
        EXPECT_TRUE(passes_in_fresh_program(name.c_str(), kOwn)) << name << " in a program of its own";
        return false;
    }
    child_run run(const std::function<void()>& body) {
        return in_child([&] {
            open_company("t");
            body();
            if (::testing::Test::HasFailure()) {
                std::fflush(nullptr);
                _exit(3);
            }
        }, "", child_end::checked_by_caller);
    }
};

std::string row_of(const char* key) {
    const int h = FileOpen(kCodes, 1);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    std::string row(static_cast<size_t>(FileRecLen(kCodes)), '\0');
    if (dbi_read(h, DBI_EQUAL, k, 1, 0, row.data(), static_cast<int>(row.size())) < 0) return "";
    return row;
}

double number(const std::string& bytes, size_t at) {
    double v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

std::string text(const std::string& bytes, size_t at) { return std::string(bytes.c_str() + at); }

void put(std::string& bytes, size_t at, const std::string& t) { std::memcpy(&bytes[at], t.c_str(), t.size() + 1); }

TEST_F(RolledExtensions, ColumnsLiveInTheBaseRowAndTheTableIsNeverOpened) {
    if (!site(codes_table(all_columns, 132))) return;
    const child_run r = run([] {
        EXPECT_TRUE(FileHasRolledColumns(kCodes));
        EXPECT_EQ(FXTableCount(kCodes), 1);
        std::string base(kRow, '\0'), x(kStruct, '\0');
        put(base, 0, "F1");
        put(base, 4, "Fuel surcharge");
        const double rate = 2.5;
        std::memcpy(&x[0], &rate, sizeof rate);
        put(x, 8, "Fuel");
        put(x, 39, "GL1");
        put(x, 56, "Y");
        FXMarkColumns(kCodes, -1);
        ASSERT_EQ(FileWritex(kCodes, 2, -1, base.data(), x.data(), 0, 0, kStruct), 1) << errcode;
        std::string row = row_of("F1");
        ASSERT_EQ(row.size(), 132u);
        EXPECT_EQ(number(row, 74), 2.5);
        EXPECT_EQ(text(row, 82), "Fuel");
        EXPECT_EQ(text(row, 113), "GL1");
        EXPECT_EQ(text(row, 130), "Y");

        // Reads give the programs' 74 bytes and nothing past them.
        char key[RECORD_KEY_MAX + 1] = "F1";
        std::string read(kRow + 16, '\x7f'), got(kStruct, '\x55');
        FXMarkColumns(kCodes, -1);
        ASSERT_EQ(FileReadx(kCodes, 1, -1, 'D', 1, key, 0, read.data(), got.data(), 0, 0, kStruct), 1);
        EXPECT_EQ(read.substr(0, kRow), base);
        EXPECT_EQ(read.substr(kRow), std::string(16, '\x7f'));
        EXPECT_EQ(got, x);
        read.assign(kRow + 16, '\x7f');
        ASSERT_EQ(FileRead(kCodes, 2, 'D', 1, key, 1, read.data(), 0), 1);
        EXPECT_EQ(read.substr(kRow), std::string(16, '\x7f'));

        // A plain rewrite keeps the columns as read; an extended one
        // changes them.
        put(read, 4, "Fuel surcharge 2");
        ASSERT_EQ(FileRewrite(kCodes, 2, read.data()), 1) << errcode;
        row = row_of("F1");
        EXPECT_EQ(text(row, 4), "Fuel surcharge 2");
        EXPECT_EQ(number(row, 74), 2.5);
        EXPECT_EQ(text(row, 113), "GL1");
        ASSERT_EQ(FileRead(kCodes, 2, 'D', 1, key, 1, read.data(), 0), 1);
        put(x, 39, "GL2");
        FXMarkColumns(kCodes, -1);
        ASSERT_EQ(FileRewritex(kCodes, 2, -1, read.data(), x.data(), nullptr, 0, kStruct), 1) << errcode;
        EXPECT_EQ(text(row_of("F1"), 113), "GL2");

        // A plain write of a new row leaves them empty.
        std::string other(kRow, '\0');
        put(other, 0, "F2");
        ASSERT_EQ(FileWrite(kCodes, 2, other.data(), 0), 1);
        EXPECT_EQ(row_of("F2").substr(kRow), std::string(132 - kRow, '\0'));

        ASSERT_EQ(FileRead(kCodes, 2, 'D', 1, key, 1, read.data(), 0), 1);
        ASSERT_EQ(FileErase(kCodes, 2), 1);
        EXPECT_EQ(row_of("F1"), "");
        for (int h : FileEntry(kSurcharge, "test").handles) EXPECT_LT(h, 0);
    });
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(RolledExtensions, ARewriteWithoutARowReadEndsTheProgram) {
    if (!site(codes_table(all_columns, 132))) return;
    const child_run r = run([] {
        std::string path = std::string(FilePrefix(kCodes)) + FileName(kCodes);
        const int h = dbi_open(path.c_str(), 1, 0, 1);  // a handle of nobody's record layer
        ASSERT_GE(h, 0);
        std::string base(kRow, '\0');
        put(base, 0, "F3");
        rewritex(kCodes, h, base.data(), nullptr, nullptr, 0, 0);
        note("went on");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ceexcod.m: no row was read before the rewrite"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("went on"), std::string::npos);
}

TEST_F(RolledExtensions, ARollLeftHalfWayEndsTheProgram) {
    if (!site(codes_table("  col surcharge double 74 8\n", 82))) return;
    const child_run r = run([] {
        FXTableCount(kCodes);
        note("went on");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ceexcod.m: only some columns of extension table cesurch.m"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("went on"), std::string::npos);
}

TEST_F(RolledExtensions, ARollOfTheLaterColumnsAloneIsAccepted) {
    if (!site(codes_table("  col sur_gl_code text 74 17\n  col sur_perc_ind text 91 2\n", 93))) return;
    const child_run r = run([] {
        const fx_definition* c = Fxi(kCodes);
        ASSERT_EQ(c->items.size(), 1u);
        EXPECT_TRUE(c->items[0].rolled);
        EXPECT_EQ(c->items[0].rolled_columns.size(), 2u);
        std::string base(kRow, '\0'), x(kStruct, '\0');
        put(base, 0, "F4");
        put(x, 39, "GL4");
        put(x, 56, "N");
        FXMarkColumns(kCodes, -1);
        ASSERT_EQ(FileWritex(kCodes, 2, -1, base.data(), x.data(), 0, 0, kStruct), 1) << errcode;
        EXPECT_EQ(text(row_of("F4"), 74), "GL4");
        std::string got(kStruct, '\x55');
        char key[RECORD_KEY_MAX + 1] = "F4";
        FXMarkColumns(kCodes, -1);
        ASSERT_EQ(FileReadx(kCodes, 1, -1, 'D', 1, key, 0, base.data(), got.data(), 0, 0, kStruct), 1);
        EXPECT_EQ(text(got, 39), "GL4");
        EXPECT_EQ(text(got, 56), "N");
    });
    EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
