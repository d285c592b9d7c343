// New records preset from form defaults, on a temporary company whose data
// home adds a table of every column kind and forms that preset it.
#include "common/screens/record_defaults/record_defaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/db/dictionary.h"
#include "platform/screen/appctx.h"

namespace {

namespace fs = std::filesystem;
using common_test::in_process;

// A data home that is the real one plus the test table and forms. False
// (and nothing changed) when it cannot be made.
bool make_test_home() {
    const fs::path real = fs::path(vestra_home()) / "data";
    const fs::path mine = fs::path(build_source_dir()) / "common" / "screens" / "record_defaults" / "testdata";
    const std::string home = temp_folder_make("vestra-ddhome");
    if (home.empty()) return false;
    const fs::path data = fs::path(home) / "data";
    std::error_code ec;
    fs::create_directories(data / "tables", ec);
    fs::create_directories(data / "forms" / "zt", ec);
    for (const auto& e : fs::directory_iterator(real, ec)) {
        const auto name = e.path().filename();
        // The tables and forms folders must be real ones, because the test files are added to
        // them. Everything else of the real data home is only linked.
        if (name != "tables" && name != "forms") fs::create_directory_symlink(e.path(), data / name, ec);
    }
    for (const auto& e : fs::directory_iterator(real / "tables", ec))
        fs::copy_file(e.path(), data / "tables" / e.path().filename(), ec);
    for (const auto& e : fs::directory_iterator(real / "forms", ec))
        fs::create_directory_symlink(e.path(), data / "forms" / e.path().filename(), ec);
    fs::copy_file(mine / "record_defaults_test.tbl", data / "tables" / "zz_record_defaults_test.tbl", ec);
    // Each filesystem call sets or clears ec anew, so this test speaks for the copy just above it.
    // That is why the two copies of test files are each followed by a test of their own.
    if (ec) return false;
    fs::copy_file(mine / "forms" / "zt" / "defaults.frm", data / "forms" / "zt" / "defaults.frm", ec);
    if (ec) return false;
    // Set only after both test files are in place, so a failed copy leaves VESTRA_HOME as it was.
    setenv("VESTRA_HOME", home.c_str(), 1);
    return true;
}

// Variables of one file are initialised from top to bottom, so VESTRA_HOME points to the new home
// before temp_company() runs on the next line. Swapping the two would make the company with the
// old home.
const bool home_ready = make_test_home();
const auto* env = temp_company();

#pragma pack(push, 1)
// The row as the dictionary lays it out, without gaps: 9 + 21 + 4 + 8 + 4 + 1 + 4 + 13 = 64 bytes.
// Unpacked, qty would move from offset 30 to 32 and the columns after it would no longer match the
// table.
struct test_row {
    char code[9];
    char name[21];
    int32_t qty;
    double price;
    int32_t due;
    char flag;
    int32_t at;
    char note[13];
};
#pragma pack(pop)
static_assert(sizeof(test_row) == 64);

// A row whose every byte is 'x', so that what is left alone shows.
test_row untouched() {
    test_row r;
    std::memset(&r, 'x', sizeof r);
    return r;
}

test_row filled(const char* form, int first, int all) {
    test_row r = untouched();
    // Date and time are fixed before the child starts, so that it inherits them and "?" and "="
    // give texts the tests can name.
    setenv("VESTRA_TODAY", "20240315", 1);
    setenv("VESTRA_TIME", "10:20:30", 1);
    const auto run = in_process([&] {
        setapp("zt", "defaults", 10);
        EXPECT_EQ(dd_init_record("dd_test_defaults", form, &r, first, all), 1);
        // The child's row goes back through a file of the company.
        FILE* f = std::fopen((temp_company()->root() / "row").c_str(), "wb");
        std::fwrite(&r, sizeof r, 1, f);
        std::fclose(f);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    FILE* f = std::fopen((temp_company()->root() / "row").c_str(), "rb");
    // The r of this process was not touched by the child. Without the file it is still all 'x',
    // and the tests of filled columns fail.
    if (f) {
        EXPECT_EQ(std::fread(&r, sizeof r, 1, f), 1u);
        std::fclose(f);
    }
    return r;
}

// A column of the packed row as a plain value (never a reference to it).
template <class T>
T value(T v) {
    return v;
}

bool same(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

struct RecordDefaults : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(home_ready) << "the test data home could not be made"; }
};

TEST_F(RecordDefaults, ColumnsTakeTheFormsInitialValues) {
    const test_row x = untouched();
    const test_row r = filled("entry", 0, 0);
    EXPECT_STREQ(r.code, "15/03/24") << "? gives today";
    EXPECT_STREQ(r.name, "10:20:30") << "= gives the time";
    EXPECT_EQ(value(r.qty), 12);
    EXPECT_EQ(value(r.due), daynum(2024, 2, 1));
    // A time column holds seconds since midnight: 07:45 is 25200 + 2700 = 27900.
    EXPECT_EQ(value(r.at), 7 * 3600 + 45 * 60);
    // Empty initial values leave their columns as they were.
    EXPECT_TRUE(same(&r.price, &x.price, sizeof r.price));
    EXPECT_EQ(r.flag, 'x');
    EXPECT_TRUE(same(r.note, x.note, sizeof r.note));
}

TEST_F(RecordDefaults, TheAllFlagWritesEmptyValuesButNeverAnEmptyDate) {
    const test_row r = filled("entry", 0, 1);
    EXPECT_EQ(value(r.price), 0.0);
    EXPECT_EQ(r.flag, 'N');
    // All 13 bytes are compared, so a lone terminator followed by left-over 'x' bytes would not
    // pass.
    EXPECT_EQ(std::string(r.note, sizeof r.note), std::string(sizeof r.note, '\0'));
    const test_row d = filled("no_due", 0, 1);
    EXPECT_STREQ(d.code, "FIXED");
    EXPECT_EQ(value(d.due), value(untouched().due)) << "an empty date is never written";
    EXPECT_EQ(value(d.qty), 0) << "a field the form lacks is empty";
}

TEST_F(RecordDefaults, ColumnsBeforeTheFirstAreLeftAlone) {
    const test_row x = untouched();
    // Columns count from 0, so code, name and qty are 0 to 2 and due, column 3, is the first one
    // written.
    const test_row r = filled("entry", 3, 0);
    EXPECT_TRUE(same(r.code, x.code, sizeof r.code));
    EXPECT_TRUE(same(r.name, x.name, sizeof r.name));
    EXPECT_EQ(value(r.qty), value(x.qty));
    EXPECT_EQ(value(r.due), daynum(2024, 2, 1));
}

TEST_F(RecordDefaults, ATableTheDictionaryLacksIsToldAndTheRowKept) {
    const auto run = in_process(
        [] {
            test_row r = untouched();
            // With all set to 1 even empty values would be written, so an unchanged row shows that
            // the call stopped before the first column.
            EXPECT_EQ(dd_init_record("no_such_table", "entry", &r, 0, 1), 0);
            const test_row x = untouched();
            EXPECT_TRUE(same(&r, &x, sizeof r));
        },
        "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP bad_dbtable_name (\"no_such_table\")"), std::string::npos)
        << run.transcript;
}

TEST(RecordDefaultsWidth, TheWorkWidthIsTheWidestColumnFromTheFirst) {
    db_description d;
    // Widths 40, 4 and 8: from column 0 the widest is 40; from column 1 it is 8, which is raised
    // to 10. A null description also gives 10.
    d.columns.resize(3);
    d.columns[0].width = 40;
    d.columns[1].width = 4;
    d.columns[2].width = 8;
    EXPECT_EQ(dd_value_width(&d, 0), 40);
    EXPECT_EQ(dd_value_width(&d, 1), 10);
    EXPECT_EQ(dd_value_width(nullptr, 0), 10);
}

}  // namespace
