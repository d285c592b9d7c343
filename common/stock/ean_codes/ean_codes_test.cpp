// EAN codes of products: check digits, what a clerk may enter, and the
// rows kept in line with the entries, on a temporary company.
#include "common/stock/ean_codes/ean_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/stock.h"
#include "platform/base/env.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "records/access/extension_engine.h"
#include "tables/common_browses.h"
#include "tables/stock.h"
#include "tables/stock_ean.h"

namespace {

using common_test::in_child;
using common_test::in_process;
using common_test::set_key;

const auto* env = temp_company();

// The stored code of a type, warehouse and product; "<none>" when missing.
std::string stored(int type, const char* warehouse, const char* product) {
    const int h = dbi_open("ce/ceean.m", 0, 0, 0);
    if (h < 0) return "<none>";
    char key[32];
    // Fixed widths: 1 for the type, 2 for the warehouse, 20 for the product. Receipt type 1, "01"
    // and "P1" give "101P1" and 18 blanks, 23 characters in all.
    std::snprintf(key, sizeof key, "%1d%-2.2s%-20.20s", type, warehouse, product);
    ceean_row row{};
    const int st = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    dbi_close(h, 0);
    return st < 0 ? "<none>" : std::string(rtrim(field_text(row.ean)));
}

// Stores code (with its check digit) as the type's row of the product.
void store(int type, const char* warehouse, const char* product, const char* code) {
    // ean_validate is not called, so a test can plant a code without a duplicate rule or a pop-up
    // getting in the way. The check digit then needs a call of its own.
    ean_entry e;
    ean_init(type, warehouse, product, &e);
    ean_read(0, &e);
    field_set(e.code, code);
    ean_set_check_digit(&e);
    ean_save(&e);
}

// The project is switched on once for the suite, while the table and both site keys are set back
// before each test, so no test starts with rows or rules left by the one before.
struct EanCodes : ::testing::Test {
    static void SetUpTestSuite() { common_test::set_projects({"DA0658"}); }
    void SetUp() override {
        common_test::clear_table("ce/ceean.m");
        set_key("CEDUPEAN", "");
        set_key("STPRODEAN", "NO");
    }
};

// The entered digits are weighted 3, 1, 3, 1 and so on from the right, and the check digit fills
// the sum up to the next ten. 9638507 gives 21+0+15+8+9+6+27 = 86, so 4; 400638133393 gives 89, so
// 1.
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
        // -1 is the accepting answer, 0 the refusing one. ean_set_check_digit is not called here:
        // validating has to be enough for ean_full_code to give the complete number.
        EXPECT_EQ(ean_validate(&e), -1) << c.code;
        EXPECT_STREQ(ean_full_code(&e), c.full) << c.code;
    }
}

// A code is entered without its check digit, so 7 digits pass and the 8 of 12345678 do not. Wrong
// characters are told before a wrong length: "123 4567" has 8 characters but gives invalid_ean.
// Blanks around a code are ignored, blanks inside it are not. A null message marks the case that
// must pass.
TEST_F(EanCodes, CodesOfTheWrongFormAreRefused) {
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"12345", "ean_bad_length"},    {"123456", "ean_bad_length"},   {"12345678", "ean_bad_length"},
        {"123456789", "ean_bad_length"}, {"1234567890", "ean_bad_length"}, {"00123456789", "ean_bad_length"},
        {"12345A7", "invalid_ean"},     {"123 4567", "invalid_ean"},    {"4006381333A3", "invalid_ean"},
        {"4006381 33393", "invalid_ean"}, {"  1234567  ", nullptr},
    };
    for (const auto& c : cases) {
        const auto r = in_process(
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

// Each case enters a code for P1 in warehouse 01. 400638133393 is already held by OTHER in that
// warehouse and 9638507 by P1 itself in warehouse 02, which separates the rule of CEDUPEAN from
// the exception of STPRODEAN. Under WARN the clerk decides: F9 keeps the code, F1 refuses it.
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
        const auto r = in_process(
            [&] {
                ean_entry e;
                ean_init(EAN_STOCK, "01", "P1", &e);
                field_set(e.code, c.code);
                EXPECT_EQ(ean_validate(&e), c.result);
            },
            std::string(c.answer) + "\n");
        EXPECT_EQ(r.status, 0) << c.rule << " " << c.code << "\n" << r.transcript;
        // The pop-up has to appear exactly in the cases that script an answer, so ALLOW must
        // accept without showing it.
        EXPECT_EQ(r.transcript.find("is held by product") != std::string::npos, *c.answer != '\0')
            << c.rule << " " << c.code << "\n" << r.transcript;
        // The pop-up names the other row's warehouse and product.
        if (*c.answer) {
            EXPECT_NE(r.transcript.find(std::string(c.code)[0] == '4' ? "product OTHER in warehouse 01"
                                                                     : "product P1 in warehouse 02"),
                      std::string::npos)
                << r.transcript;
        }
    }
}

// One entry goes through the whole life of a row: missing, inserted, unchanged, replaced, deleted.
// Each step starts from the row the step before left, so their order matters.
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
    // The digit read with the old code was 1 and must be renewed along with the code, or the row
    // would end as 96385071.
    ASSERT_EQ(ean_validate(&e), -1);
    ean_save(&e);
    EXPECT_EQ(stored(EAN_RECEIPT, "01", "P1"), "96385074");

    ean_read(0, &e);
    // Only the code is emptied; check_digit still holds the 4 just read. The empty code alone
    // decides that the row is deleted.
    e.code[0] = '\0';
    ean_save(&e);  // cleared: the row goes
    EXPECT_EQ(stored(EAN_RECEIPT, "01", "P1"), "<none>");
}

// P1 has two of its four rows. The delete must pass over the two missing ones without reporting a
// failure, and must leave the row of P2 alone.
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

// A document form carrying every EAN field.
const char* kEanForm = R"(form ean_doc
section line
|{receipt_ean  }{receipt_ean_chk}{despatch_ean  }{despatch_ean_chk}{stock_ean    }{stock_ean_chk}
|{consumer_ean  }{consumer_ean_chk}{ean          }{ean_chk}
)";

class EanPrint : public EanCodes {
  protected:
    static void SetUpTestSuite() {
        // This static function hides the one of EanCodes, and the test framework calls just this
        // one. Without the call by name the project would not be switched on for the suite.
        EanCodes::SetUpTestSuite();
        namespace fs = std::filesystem;
        home_ = env->root() / "ean-home";
        // Making the links a second time would fail because they exist, so a home already built is
        // used again.
        if (fs::exists(home_)) return;
        const fs::path data = home_ / "data";
        const fs::path source = fs::path(vestra_home()) / "data";
        fs::create_directories(data / "print");
        // All but print is linked to the installed data. print is a real directory here, as a link
        // would send the test form into the installed one.
        for (const fs::directory_entry& e : fs::directory_iterator(source))
            if (e.path().filename() != "print") fs::create_directory_symlink(e.path(), data / e.path().filename());
        std::ofstream(data / "print" / "ean_test.prt") << kEanForm;
    }
    // The fields bind binds on the document form, as the plain line of a
    // section the form lacks, after the number of fields it bound.
    static std::string bound(const std::function<void(int*)>& bind) {
        const std::string out = (env->root() / "ean-bound").string();
        // The child's variables are lost when it ends, so the count comes back through the file
        // out. The changed VESTRA_HOME stays within the child too.
        const auto r = in_child([&] {
            setenv("VESTRA_HOME", home_.c_str(), 1);
            print_forms_reload();
            int spool = 0;
            ASSERT_GT(spoolopn(20, "EAN", &spool), 0);
            ASSERT_EQ(useprint("ean_doc"), 0);
            int count = 0;
            bind(&count);
            printout("dump");
            spoolcl(spool);
            std::ofstream(out) << count << " ";
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::string spooled = common_test::newest_spool_text();
        const size_t at = spooled.find("[dump]");
        return common_test::slurp(out) +
               (at == std::string::npos ? "" : spooled.substr(at, spooled.find('\n', at) - at));
    }
    static std::filesystem::path home_;
};
std::filesystem::path EanPrint::home_;

TEST_F(EanPrint, DocumentsBindTheCodesOfALine) {
    // Two of the four rows exist, yet 8 fields are expected below: a code and a digit for each
    // type, left empty where the row is missing.
    store(EAN_RECEIPT, "01", "P1", "9638507");
    store(EAN_CONSUMER, "01", "P1", "400638133393");
    store(EAN_OP_SERVICE, "  ", "SRV1", "0000000");
    // A product's four codes, found or not, in the order receipt,
    // despatch, stock, consumer.
    EXPECT_EQ(bound([](int* n) { ean_load_all_fields(n, "01", "P1"); }),
              "8 [dump] receipt_ean: 9638507 receipt_ean_chk: 4 despatch_ean:  despatch_ean_chk:  stock_ean:  "
              "stock_ean_chk:  consumer_ean: 400638133393 consumer_ean_chk: 1");
    // One type: bound only when its row exists.
    EXPECT_EQ(bound([](int* n) { ean_load_fields(n, EAN_OP_SERVICE, "  ", "SRV1"); }),
              "2 [dump] ean: 0000000 ean_chk: 0");
    EXPECT_EQ(bound([](int* n) { ean_load_fields(n, EAN_OP_SERVICE, "  ", "SRV2"); }), "0 [dump]");
}

TEST_F(EanPrint, WithoutTheProjectNothingIsReadWrittenOrBound) {
    // The switch is kept once asked: this process never asks it.
    ceean_row row{};
    std::memcpy(&row, "101P1                  ", 23);
    row.product[20] = '\0';
    field_set(row.ean, "96385074");
    // The row is put in place without the EAN routines, since store would ask for the switch and
    // its answer would be kept.
    common_test::put_row("ce/ceean.m", row);
    common_test::set_projects({});
    const auto r = in_process([] {
        common_test::see_projects();
        ean_entry e;
        ean_init(EAN_RECEIPT, "01", "P1", &e);
        EXPECT_EQ(ean_read(0, &e), 0);
        field_set(e.code, "12A");
        EXPECT_EQ(ean_validate(&e), -1);  // not even looked at
        field_set(e.code, "400638133393");
        ean_save(&e);
        ean_entry other;
        ean_init(EAN_STOCK, "01", "P9", &other);
        field_set(other.code, "400638133393");
        ean_save(&other);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(stored(EAN_RECEIPT, "01", "P1"), "96385074");
    EXPECT_EQ(stored(EAN_STOCK, "01", "P9"), "<none>");
    EXPECT_EQ(bound([](int* n) {
                  common_test::see_projects();
                  ean_load_all_fields(n, "01", "P1");
                  ean_load_fields(n, EAN_RECEIPT, "01", "P1");
              }),
              "0 [dump]");
    // The project is set once for the suite and not for each test, so it has to be put back for
    // tests that run after this one.
    common_test::set_projects({"DA0658"});
}

TEST_F(EanCodes, AnUnchangedCodeWritesNothing) {
    store(EAN_STOCK, "01", "P1", "9638507");
    ean_entry e;
    ean_init(EAN_STOCK, "01", "P1", &e);
    ASSERT_EQ(ean_read(0, &e), -1);
    // Another process holds the row: a rewrite would fail, nothing is
    // tried.
    char key[32];
    std::snprintf(key, sizeof key, "%1d%-2.2s%-20.20s", EAN_STOCK, "01", "P1");
    common_test::with_row_locked("ce/ceean.m", key, [&] {
        // The table holds this code under the entry's own row, and that must not count as a
        // duplicate.
        EXPECT_EQ(ean_validate(&e), -1);
        ean_save(&e);
        EXPECT_FALSE(ean_save_failed());
        // A change is tried and its failure told.
        field_set(e.code, "400638133393");
        ean_set_check_digit(&e);
        ean_save(&e);
        EXPECT_TRUE(ean_save_failed());
        EXPECT_EQ(errcode, LOCKED);
    });
    EXPECT_EQ(stored(EAN_STOCK, "01", "P1"), "96385074");
}

// Each type takes its unit from a different field: purchase_units for receipts, unit_code for
// stock, selling_units for despatch and consumer_unit of the second row for consumers. A service
// comes from op/opserv.m instead, under a blank warehouse.
TEST_F(EanCodes, ARowNamesItsItemWithTheUnitOfItsType) {
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    field_set(s.product, "P1");
    field_set(s.description, "Blue widget");
    field_set(s.purchase_units, "BOX");
    field_set(s.unit_code, "EA");
    field_set(s.selling_units, "PK");
    stock_x x{};
    field_set(x.consumer_unit, "PC");
    FXMarkColumns(8, -1);
    FileWritex(8, 1, -1, &s, &x, 0, sizeof s, sizeof x);
    ASSERT_GE(errcode, 0);
    opserv_row service{};
    field_set(service.service, "SRV1");
    field_set(service.description, "Fitting");
    field_set(service.unit, "HOUR");
    common_test::put_row("op/opserv.m", service);
    const struct {
        int type;
        const char* warehouse;
        const char* product;
        const char* description;
        const char* unit;
    } cases[] = {
        {EAN_RECEIPT, "01", "P1", "Blue widget", "BOX"}, {EAN_STOCK, "01", "P1", "Blue widget", "EA"},
        {EAN_DESPATCH, "01", "P1", "Blue widget", "PK"}, {EAN_CONSUMER, "01", "P1", "Blue widget", "PC"},
        {EAN_OP_SERVICE, "  ", "SRV1", "Fitting", "HOUR"}, {EAN_STOCK, "01", "NONE", "", ""},
    };
    // The cases run in order, so the missing product NONE also shows that the texts found for SRV1
    // just before are cleared.
    for (const auto& c : cases) {
        ceean_row row{};
        char key[32];
        std::snprintf(key, sizeof key, "%1d%-2.2s%-20.20s", c.type, c.warehouse, c.product);
        std::memcpy(&row, key, 23);
        ean_item_lookup(&row);
        EXPECT_STREQ(ean_item_description(), c.description) << c.type;
        EXPECT_STREQ(ean_item_unit(), c.unit) << c.type;
    }
}

}  // namespace
