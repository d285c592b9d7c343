// EAN codes of products: check digits, what a clerk may enter, and the
// rows kept in line with the entries, on a temporary company.
#include "common/ean_codes/ean_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/common_test_support.h"
#include "tables/stock_ean.h"

namespace {

using common_test::in_child;
using common_test::set_key;

const auto* env = temp_company();

// The stored code of a type, warehouse and product; "<none>" when missing.
std::string stored(int type, const char* warehouse, const char* product) {
    const int h = dbi_open("ce/ceean.m", 0, 0, 0);
    if (h < 0) return "<none>";
    char key[32];
    std::snprintf(key, sizeof key, "%1d%-2.2s%-20.20s", type, warehouse, product);
    ceean_row row{};
    const int st = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    dbi_close(h, 0);
    return st < 0 ? "<none>" : std::string(rtrim(field_text(row.ean)));
}

// Stores code (with its check digit) as the type's row of the product.
void store(int type, const char* warehouse, const char* product, const char* code) {
    ean_entry e;
    ean_init(type, warehouse, product, &e);
    ean_read(0, &e);
    field_set(e.code, code);
    ean_set_check_digit(&e);
    ean_save(&e);
}

struct EanCodes : ::testing::Test {
    static void SetUpTestSuite() { common_test::set_projects({"DA0658"}); }
    void SetUp() override {
        common_test::clear_table("ce/ceean.m");
        set_key("CEDUPEAN", "");
        set_key("STPRODEAN", "NO");
    }
};

TEST_F(EanCodes, CheckDigitsAreThoseOfTheArticleNumbers) {
    const struct {
        const char* code;
        const char* full;
    } cases[] = {
        {"400638133393", "4006381333931"},   // 12 digits: EAN-13
        {"9638507", "96385074"},             // 7 digits: EAN-8
        {"0000000", "00000000"},             // seven zeros
        {"1234567890123", "12345678901231"},  // 13 digits: 14-digit number
    };
    for (const auto& c : cases) {
        ean_entry e;
        ean_init(EAN_STOCK, "01", "P1", &e);
        field_set(e.code, c.code);
        EXPECT_EQ(ean_validate(&e), -1) << c.code;
        EXPECT_STREQ(ean_full_code(&e), c.full) << c.code;
    }
}

TEST_F(EanCodes, CodesOfTheWrongFormAreRefused) {
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"123456", "ean_bad_length"},   {"12345678", "ean_bad_length"}, {"00123456789", "ean_bad_length"},
        {"12345A7", "invalid_ean"},     {"123 4567", "invalid_ean"},    {"  1234567  ", nullptr},
    };
    for (const auto& c : cases) {
        const auto r = in_child(
            [&] {
                ean_entry e;
                ean_init(EAN_STOCK, "01", "P1", &e);
                field_set(e.code, c.code);
                EXPECT_EQ(ean_validate(&e), c.message ? 0 : -1);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.code << r.transcript;
        if (c.message)
            EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.message), std::string::npos) << r.transcript;
        else
            EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    }
}

TEST_F(EanCodes, DuplicatesFollowTheSiteRule) {
    store(EAN_STOCK, "01", "OTHER", "400638133393");
    store(EAN_STOCK, "02", "P1", "9638507");
    const struct {
        const char* rule;
        const char* product_rule;
        const char* code;
        const char* answer;  // the key answering the pop-up, "" for none
        int result;
    } cases[] = {
        {"", "NO", "400638133393", "ENTER", 0},       // another product: refused
        {"REFUSE", "NO", "400638133393", "ENTER", 0},
        {"ALLOW", "NO", "400638133393", "", -1},
        {"WARN", "NO", "400638133393", "F1", 0},
        {"WARN", "NO", "400638133393", "F9", -1},
        {"", "NO", "9638507", "ENTER", 0},            // the same product in another warehouse
        {"", "YES", "9638507", "", -1},               // ... allowed by STPRODEAN
        {"", "YES", "400638133393", "ENTER", 0},      // but never on two products
    };
    for (const auto& c : cases) {
        set_key("CEDUPEAN", c.rule);
        set_key("STPRODEAN", c.product_rule);
        const auto r = in_child(
            [&] {
                ean_entry e;
                ean_init(EAN_STOCK, "01", "P1", &e);
                field_set(e.code, c.code);
                EXPECT_EQ(ean_validate(&e), c.result);
            },
            std::string(c.answer) + "\n");
        EXPECT_EQ(r.status, 0) << c.rule << " " << c.code << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("is held by product") != std::string::npos, *c.answer != '\0')
            << c.rule << " " << c.code << "\n" << r.transcript;
    }
}

TEST_F(EanCodes, SavingKeepsTheRowInLineWithTheEntry) {
    ean_entry e;
    ean_init(EAN_RECEIPT, "01", "P1", &e);
    EXPECT_EQ(ean_read(0, &e), 0);
    ean_save(&e);  // nothing entered: nothing written
    EXPECT_EQ(stored(EAN_RECEIPT, "01", "P1"), "<none>");

    field_set(e.code, "400638133393");
    ASSERT_EQ(ean_validate(&e), -1);
    ean_save(&e);
    EXPECT_FALSE(ean_save_failed());
    EXPECT_EQ(stored(EAN_RECEIPT, "01", "P1"), "4006381333931");

    ASSERT_EQ(ean_read(0, &e), -1);
    EXPECT_STREQ(e.code, "400638133393");
    EXPECT_STREQ(e.check_digit, "1");
    ean_save(&e);  // unchanged
    EXPECT_EQ(stored(EAN_RECEIPT, "01", "P1"), "4006381333931");

    field_set(e.code, "9638507");
    ASSERT_EQ(ean_validate(&e), -1);
    ean_save(&e);
    EXPECT_EQ(stored(EAN_RECEIPT, "01", "P1"), "96385074");

    ean_read(0, &e);
    e.code[0] = '\0';
    ean_save(&e);  // cleared: the row goes
    EXPECT_EQ(stored(EAN_RECEIPT, "01", "P1"), "<none>");
}

TEST_F(EanCodes, AProductsFourRowsAreDeletedTogether) {
    store(EAN_RECEIPT, "01", "P1", "9638507");
    store(EAN_CONSUMER, "01", "P1", "400638133393");
    store(EAN_STOCK, "01", "P2", "0000000");
    ean_set set;
    ean_init_all("01", "P1", &set);
    ean_read_all(0, &set);
    EXPECT_EQ(set.receipt.found, -1);
    EXPECT_EQ(set.stock.found, 0);
    ean_delete_all(&set);
    EXPECT_FALSE(ean_save_failed());
    EXPECT_EQ(stored(EAN_RECEIPT, "01", "P1"), "<none>");
    EXPECT_EQ(stored(EAN_CONSUMER, "01", "P1"), "<none>");
    EXPECT_EQ(stored(EAN_STOCK, "01", "P2"), "00000000");
}

}  // namespace
