// The structure screen of a product, run under scripts: the rows it shows,
// the units added, changed and removed, and the rows left behind.
#include "stock/packaging/uom_struct_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/stock.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_scripted.h"
#include "stock/packaging/packaging.h"
#include "stock/packaging/packaging_test_support.h"

namespace {

using namespace common_test;
using namespace wp_test;

bool has(const std::string& transcript, const std::string& text) { return transcript.find(text) != std::string::npos; }

using rows = std::vector<std::string>;

class StructureScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setup_packaging();
        setapp("st", "st_stock_maint", 10);
        unit_row("W1SHIRT", "BOX", "PALLET");
        unit_row("W1SHIRT", "EA", "CRATE");
        unit_row("W1OTHER", "EA", "CRATE");
    }
    // The screen for W1SHIRT under the keys; its result in *result.
    std::string run(const std::string& keys, const char* mode = "", int* result = nullptr) {
        stock_x x{};
        int r = 1;
        const std::string t = screen_scripted(keys, [&] { r = wp_uom_struct_maint(&x, "W1SHIRT", "st", mode); });
        if (result) *result = r;
        EXPECT_FALSE(has(t, "UNUSED")) << t;
        EXPECT_FALSE(has(t, "SCRIPT ENDED")) << t;
        return t;
    }
};

TEST_F(StructureScreen, ShowsTheProductsUnitsWithTheirDescriptions) {
    int result = 1;
    const std::string t = run("F1\n", "", &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(has(t, "FORM uom_struct (st/st_stock_maint)")) << t;
    for (const char* shown : {"unit_of_measure[1] = \"BOX\"", "unit_desc[1] = \"Box\"",
                              "default_structure[1] = \"PALLET\"", "structure_desc[1] = \"Euro pallet\"",
                              "unit_of_measure[2] = \"EA\"", "structure_desc[2] = \"Crate\"",
                              "HEADER \"Packaging structures\" \"Z9/6.211.1.14\""})
        EXPECT_TRUE(has(t, shown)) << shown << "\n" << t;
    EXPECT_EQ(unit_rows("W1SHIRT"), (rows{"BOX=PALLET", "EA=CRATE"}));
    EXPECT_EQ(unit_rows("W1OTHER"), (rows{"EA=CRATE"}));
}

TEST_F(StructureScreen, F1LeavesExactlyTheListedRows) {
    // Add KG, change EA to O'BOX, remove BOX.
    const std::string t = run(
        "F8\nF9\n=KG\nTAB\n=CRATE\nF9\n"        // a new unit
        "F3\nDOWN\nF9\nTAB\n=O'BOX\nF9\n"      // EA's structure (rows: BOX, EA, KG)
        "F3\nF5\nF9\n"                          // remove BOX
        "F1\n");
    EXPECT_EQ(unit_rows("W1SHIRT"), (rows{"EA=O'BOX", "KG=CRATE"})) << t;
    EXPECT_EQ(unit_rows("W1OTHER"), (rows{"EA=CRATE"}));
}

TEST_F(StructureScreen, RefusesWhatCannotBeStored) {
    const struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"F8\nF9\n=BOX\nTAB\n=CRATE\nF9\nENTER\nF1\nF1\n", "POPUP invalid_record (\"BOX\")"},
        {"F8\nF9\n=XX\nTAB\n=CRATE\nF9\nENTER\nF1\nF1\n", "POPUP invalid_uom (\"XX\")"},
        {"F8\nF9\n=KG\nTAB\n=NOPE\nF9\nENTER\nF1\nF1\n", "POPUP invalid_structure (\"NOPE\")"},
        {"F8\nF9\n=KG\nTAB\n=LOCAL\nF9\nENTER\nF1\nF1\n", "POPUP invalid_structure (\"LOCAL\")"},
        {"F8\nF9\n=KG\nF9\nENTER\nF1\nF1\n", "POPUP invalid_structure (\"\")"},
        {"F9\n=EA\nF9\nENTER\nF1\nF1\n", "POPUP invalid_record (\"EA\")"},  // BOX changed to a listed unit
    };
    for (const auto& c : cases) {
        const std::string t = run(c.keys);
        EXPECT_TRUE(has(t, c.shown)) << c.keys << "\n" << t;
        EXPECT_EQ(unit_rows("W1SHIRT"), (rows{"BOX=PALLET", "EA=CRATE"})) << c.keys;
    }
    // A wholly blank row is read again without a message.
    const std::string t = run("F8\nF9\nF9\nF1\nF1\n");
    EXPECT_FALSE(has(t, "POPUP")) << t;
}

TEST_F(StructureScreen, RemovingAsksFirst) {
    std::string t = run("F5\nF1\nF1\n");
    EXPECT_TRUE(has(t, "CONFIRM")) << t;
    EXPECT_EQ(unit_rows("W1SHIRT"), (rows{"BOX=PALLET", "EA=CRATE"}));
    // Nothing to remove on the free row after the last.
    t = run("F8\nF5\nF1\n");
    EXPECT_FALSE(has(t, "CONFIRM")) << t;
    EXPECT_EQ(unit_rows("W1SHIRT"), (rows{"BOX=PALLET", "EA=CRATE"}));
    t = run("F5\nF9\nF5\nF9\nF1\n");
    EXPECT_TRUE(has(t, "Delete BOX?")) << t;
    EXPECT_EQ(unit_rows("W1SHIRT"), rows{}) << t;
}

TEST_F(StructureScreen, LookupsOfUnitAndStructure) {
    // The unit browse from "K", the structure browse from the start.
    const std::string t = run("F8\nF9\n=K\nF2\nF9\nTAB\nF2\nF9\nF9\nF1\n");
    EXPECT_TRUE(has(t, "BROWSE \"Units of measure\"")) << t;
    EXPECT_TRUE(has(t, "BROWSE \"Packaging structures\"")) << t;
    EXPECT_TRUE(has(t, "unit_desc[3] = \"Kilogram\"")) << t;
    EXPECT_TRUE(has(t, "structure_desc[3] = \"Crate\"")) << t;
    EXPECT_EQ(unit_rows("W1SHIRT"), (rows{"BOX=PALLET", "EA=CRATE", "KG=CRATE"})) << t;
}

TEST_F(StructureScreen, PagesOfUnits) {
    const char* units[] = {"U01", "U02", "U03", "U04", "U05", "U06", "U07", "U08", "U09", "U10", "U11", "U12", "U13"};
    for (const char* u : units) unit_row("W1SHIRT", u, "PALLET");
    const std::string t = run("F6\nF7\nF6\nF3\nF1\n");
    // 15 rows on pages of 12: the second page starts at U11.
    EXPECT_TRUE(has(t, "unit_of_measure[1] = \"U11\"")) << t;
    EXPECT_TRUE(has(t, "unit_of_measure[3] = \"U13\"")) << t;
    EXPECT_EQ(unit_rows("W1SHIRT").size(), 15u);
}

TEST_F(StructureScreen, EnquiryChangesNothing) {
    int result = 1;
    const std::string t = run("F9\nF5\nF8\nF1\n", "ENQ", &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(has(t, "BELL")) << t;
    EXPECT_EQ(unit_rows("W1SHIRT"), (rows{"BOX=PALLET", "EA=CRATE"}));
}

TEST_F(StructureScreen, RowsAreReplacedInOneTransaction) {
    // Another user holds EA: BOX, erased first, comes back with the rest.
    with_row_locked("st/wppkuom.m", "W1SHIRT               EA", [&] {
        int result = 0;
        const std::string t = run("F8\nF9\n=KG\nTAB\n=CRATE\nF9\nF1\nENTER\n", "", &result);
        EXPECT_EQ(result, LOCKED) << t;
        EXPECT_TRUE(has(t, "POPUP uom_struct_failed")) << t;
    });
    EXPECT_EQ(unit_rows("W1SHIRT"), (rows{"BOX=PALLET", "EA=CRATE"}));
}

}  // namespace
