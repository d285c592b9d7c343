// The tax basis of a product: its text, and its row kept across the
// stock record program's read, edit and save, on a temporary company.
#include "common/tax/australian_tax/australian_tax.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "tables/australian_tax.h"

namespace {

const auto* env = temp_company();

std::string stored_basis(const char* key) {
    const int h = dbi_open("st/stockaus.m", 0, 0, 0);
    if (h < 0) return "<none>";
    char k[32];
    std::snprintf(k, sizeof k, "%-22.22s", key);
    stockaus_row row{};
    const int st = dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    dbi_close(h, 0);
    return st < 0 ? "<none>" : std::string(rtrim(field_text(row.tax_basis)));
}

TEST(AustralianTaxBasis, TextsAreLettersWithAnOptionalSignedPercentage) {
    const struct {
        const char* text;
        bool valid;
        char letter;
        double percent;
    } cases[] = {
        {"", true, ' ', 0},      {"   ", true, ' ', 0},  {"S", true, 'S', 0},     {"C+10", true, 'C', 10},
        {"W-5", true, 'W', -5},  {"C+10  ", true, 'C', 10}, {"C10", false, ' ', 0}, {"X+5", false, ' ', 0},
        {"C+1 0", false, ' ', 0}, {"c+10", false, ' ', 0}, {"C+1.5", false, ' ', 0},
    };
    for (const auto& c : cases) {
        aus_tax_basis b;
        EXPECT_EQ(aus_tax_basis_parse(&b, c.text) != 0, c.valid) << '"' << c.text << '"';
        EXPECT_EQ(aus_tax_basis_valid(c.text) != 0, c.valid) << '"' << c.text << '"';
        if (!c.valid) continue;
        EXPECT_EQ(b.letter, c.letter) << c.text;
        EXPECT_DOUBLE_EQ(b.percent, c.percent) << c.text;
    }
}

TEST(AustralianTaxBasis, TheRowFollowsSetSaveCopyAndDelete) {
    const char* key = "01WIDGET";
    EXPECT_STREQ(aus_stock_tax(key, AUS_GET, nullptr, 0), "");  // no row yet
    aus_stock_tax(key, AUS_SET, "C+10", 0);
    aus_stock_tax(key, AUS_SAVE, nullptr, 0);
    EXPECT_FALSE(aus_stock_tax_failed());
    EXPECT_EQ(stored_basis(key), "C+10");

    aus_stock_tax(key, AUS_SET, "W", 0);
    aus_stock_tax(key, AUS_SAVE, nullptr, 0);
    EXPECT_EQ(stored_basis(key), "W");

    // A copy takes the last key's basis to the new key, and never replaces
    // a row that is there.
    aus_stock_tax("02WIDGET", AUS_ADD, nullptr, 0);
    EXPECT_EQ(stored_basis("02WIDGET"), "W");
    aus_stock_tax("01WIDGET", AUS_GET, nullptr, 0);
    aus_stock_tax("01WIDGET", AUS_SET, "S", 0);
    aus_stock_tax("02WIDGET", AUS_ADD, nullptr, 0);
    EXPECT_EQ(stored_basis("02WIDGET"), "W");

    // Another product reads its own row, not the cached one.
    EXPECT_STREQ(aus_stock_tax("02WIDGET", AUS_GET, nullptr, 0), "W");
    aus_stock_tax(key, AUS_DELETE, nullptr, 0);
    EXPECT_FALSE(aus_stock_tax_failed());
    EXPECT_EQ(stored_basis(key), "<none>");
    EXPECT_EQ(stored_basis("02WIDGET"), "W");
}

TEST(AustralianTaxBasis, ARowHeldElsewhereIsNeitherOverwrittenNorDuplicated) {
    const char* key = "03HELD";
    aus_stock_tax(key, AUS_SET, "C+1", 0);
    aus_stock_tax(key, AUS_SAVE, nullptr, 0);
    char k[32];
    std::snprintf(k, sizeof k, "%-22.22s", key);
    // Waited for a second a try (no pause under SLEEP), then given up.
    setenv("SLEEP", "1", 1);
    common_test::with_row_locked("st/stockaus.m", k, [&] {
        aus_stock_tax("04OTHER", AUS_GET, nullptr, 0);
        aus_stock_tax(key, AUS_SET, "S+2", 0);
        aus_stock_tax(key, AUS_SAVE, nullptr, 0);
        EXPECT_TRUE(aus_stock_tax_failed());
        EXPECT_EQ(errcode, LOCKED);
    });
    unsetenv("SLEEP");
    EXPECT_EQ(stored_basis(key), "C+1");
}

}  // namespace
