// The packaging services of a stock record: structures of the warehouse's
// packaging company, the erasure of a product's structures per unit, and
// the packaging fields of the page of alternatives.
#include "stock/packaging/packaging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extensions/stock.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/screen_scripted.h"
#include "stock/packaging/packaging_test_support.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using namespace wp_test;

// Initialised at namespace scope, ahead of the tests, because the fixture's set-up writes its
// tables into the temporary company.
TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& transcript, const std::string& text) { return transcript.find(text) != std::string::npos; }

class Packaging : public ::testing::Test {
protected:
    // Tables and keys are filled anew before each test, so rows that one test erases or adds do
    // not reach the next.
    void SetUp() override { setup_packaging(); }
};

// The first two characters of the stock key pick the warehouse, and its extension row names the
// company whose wpshead.m is searched: W1SHIRT goes to W1 and so to t2, where PALLET is on file
// and LOCAL is not. O'BOX and O' show that a quote in a code is matched literally and that the
// leading part of a code does not count.
TEST_F(Packaging, StructuresComeFromTheWarehousesPackagingCompany) {
    const struct {
        const char* stock_key;
        const char* code;
        int expect;
    } cases[] = {
        {"W1SHIRT", "PALLET", -1}, {"W1SHIRT", "O'BOX", -1}, {"W1SHIRT", "O'", 1},
        {"W1SHIRT", "LOCAL", 1},    // another company's structure
        {"W2SHIRT", "LOCAL", -1},   // no packaging company: the current company's
        {"W2SHIRT", "PALLET", 1},
        {"W1SHIRT", "", 1},         {"W3SHIRT", "PALLET", 1},  // a packaging company not on file
        {"W9SHIRT", "PALLET", 1},   // no such warehouse
    };
    for (const auto& c : cases) {
        int result = 0;
        const std::string t =
            screen_scripted("ENTER\nENTER\n", [&] { result = wp_structure_valid(c.stock_key, nullptr, c.code); });
        EXPECT_EQ(result, c.expect) << c.stock_key << " " << c.code << "\n" << t;
    }
    char directory[256];
    EXPECT_TRUE(wp_pack_directory("W1SHIRT", directory, sizeof directory));
    // The key WPFILESDD of t2 is "wp", which gives the subdirectory; the trailing slash lets
    // callers append the table name directly.
    EXPECT_EQ(std::string(directory), db_company_dir("t2") + "wp/");
    EXPECT_FALSE(wp_pack_directory("W3SHIRT", directory, sizeof directory));
}

TEST_F(Packaging, BrowseOfTheStructures) {
    // The browse starts at "P", so of CRATE, O'BOX and PALLET it opens on PALLET, and F9 takes
    // that row.
    char code[11] = "P", description[31] = "";
    int chosen = 0;
    std::string t = screen_scripted("F9\n", [&] { chosen = wp_structure_browse("W1SHIRT", nullptr, code, description); });
    EXPECT_EQ(chosen, -1) << t;
    EXPECT_EQ(std::string(code), "PALLET");
    EXPECT_EQ(std::string(description), "Euro pallet");
    EXPECT_FALSE(has(t, "LOCAL")) << t;
    t = screen_scripted("F1\n", [&] { chosen = wp_structure_browse("W1SHIRT", nullptr, code, description); });
    // Leaving with F1 reports 0, and the code of the earlier choice stays in the buffer.
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(std::string(code), "PALLET");
}

TEST_F(Packaging, ErasesEveryRowOfOneProduct) {
    // W1AB begins with W1A, so its rows would go too if the erasure compared less than the padded
    // key; W1O'NEIL brings a quote into the key.
    for (const char* key : {"W1A", "W1O'NEIL", "W1AB", "W2A"})
        for (const char* unit : {"BOX", "EA"}) unit_row(key, unit, "PALLET");
    EXPECT_EQ(wp_uom_struct_erase_all("W1A", "st"), 1);
    EXPECT_TRUE(unit_rows("W1A").empty());
    EXPECT_EQ(unit_rows("W1AB").size(), 2u);
    EXPECT_EQ(unit_rows("W2A").size(), 2u);
    EXPECT_EQ(wp_uom_struct_erase_all("W1O'NEIL", "st/"), 1);
    EXPECT_TRUE(unit_rows("W1O'NEIL").empty());
    EXPECT_EQ(unit_rows("W1AB").size(), 2u);
    // A product without rows counts as erased, so the first structures of a product can be saved
    // through the same erase-then-write path.
    EXPECT_EQ(wp_uom_struct_erase_all("W1NONE", "st"), 1);
}

TEST_F(Packaging, ARowHeldByAnotherUserStopsTheErasure) {
    unit_row("W1A", "BOX", "PALLET");
    unit_row("W1A", "EA", "CRATE");
    // The lock key is laid out as in the table: the stock key padded to 22 characters, then the
    // unit.
    with_row_locked("st/wppkuom.m", "W1A                   EA", [] {
        EXPECT_EQ(wp_uom_struct_erase_all("W1A", "st"), 0);
        EXPECT_EQ(errcode, LOCKED);
    });
    // BOX sorts before EA and is already gone when the held row stops the run. No transaction is
    // open here, so it stays erased; the structure screen wraps the same call in one to get such
    // rows back.
    EXPECT_EQ(unit_rows("W1A"), std::vector<std::string>{"EA=CRATE"});
}

// The page of alternatives as the stock record program has it.
const char* const kAlternatives = R"(
form alternatives
  field  packaging_msg      -S20  1 2
  field  recover_packaging   S1   1 24 init="1"
  field  packaging_help     -S30  1 28
  field  structure_msg      -S20  2 2
  field  default_structure   S10  2 24 init="PALLET"
  field  struct_desc_msg    -S20  3 2
  field  structure_desc     -S30  3 24
end
)";

TEST_F(Packaging, FieldsOfThePageOfAlternatives) {
    const child_result r = with_form_file(
        "wp_alternatives", kAlternatives,
        [] {
            stock_row record{};
            stock_x x{};
            wp_default_structure(&record, &x);
            EXPECT_EQ(std::string(x.recover), "1");
            EXPECT_EQ(std::string(x.structure), "PALLET");

            openform("alternatives");
            wp_show_labels();
            // Numbering goes on after 3: the recovery flag becomes field 4 and the structure field
            // 5, where the counter stops.
            int number = 3;  // three fields bound before
            int recover = 0, structure = 0;
            // CRATE differs from the form's initial PALLET, so the READ line in the transcript
            // proves that the field shows the struct's value.
            field_set(x.structure, "CRATE");
            wp_bind_fields(&number, &x, &recover, &structure);
            EXPECT_EQ(number, 5);
            EXPECT_EQ(recover, 4);
            EXPECT_EQ(structure, 5);
            // Reading starts at field 4: the script types 0 there, tabs to field 5, types O'BOX
            // and ends with F9.
            newget(4);
            EXPECT_EQ(std::string(x.recover), "0");
            EXPECT_EQ(std::string(x.structure), "O'BOX");
        },
        "=0\nTAB\n=O'BOX\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "packaging_msg = \"Recover packaging\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "struct_desc_msg = \"Description\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ alternatives.default_structure = \"CRATE\"")) << r.transcript;
}

}  // namespace
