// Descriptions of products in other languages on a temporary company: the
// look-up of the document prints, the maintenance and enquiry screen run
// through the script driver, and the removal with the product.
#include "common/screens/foreign_descriptions/foreign_descriptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "records/services/narrative_codes.h"
#include "tables/stock_foreign_desc.h"

namespace {

using common_test::in_process;

// Set up once for the whole program, as the tests here share one temporary company.
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Puts a row straight into the table, with its key padded to 2, 20 and 10 characters as the
// program does it. An empty language makes the row of the blank language, and table picks the live
// or the archive file.
void put_desc(const char* warehouse, const char* product, const char* language, const char* short_desc,
              const char* long_desc = "", const char* table = "st/stfdesc.m") {
    stfdesc_row row{};
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%-10.10s", warehouse, product, language);
    std::memcpy(&row, key, 32);
    row.language[10] = '\0';
    field_set(row.short_desc, short_desc);
    field_set(row.long_desc, long_desc);
    common_test::put_row(table, row);
}

// The languages of the product with their short descriptions
// ("FR=Chaise"), in key order.
std::vector<std::string> rows(const char* warehouse, const char* product, const char* table = "st/stfdesc.m") {
    // Reads the table directly and not through the code under test, so a fault there cannot hide
    // itself. A table that does not open gives an empty list.
    std::vector<std::string> out;
    const int h = dbi_open(table, 0, 0, 0);
    if (h < 0) return out;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%-2.2s%-20.20s", warehouse, product);
    char key[40];
    std::snprintf(key, sizeof key, "%s", prefix);
    stfdesc_row row{};
    // Places the handle at the 22-character prefix; the loop then takes rows until the prefix
    // changes, so CHAIRS does not show up among the rows of CHAIR.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 && std::memcmp(&row, prefix, 22) == 0)
        out.push_back(std::string(rtrim(field_text(row.language))) + "=" + std::string(rtrim(field_text(row.short_desc))));
    dbi_close(h, 0);
    return out;
}

class ForeignDescriptions : public ::testing::Test {
  protected:
    // The prompt checks a language against the narrative codes of type 001, so these must exist
    // before a screen runs. XX is left out on purpose: a test types it as the unknown language.
    static void SetUpTestSuite() {
        narr_type_row type{};
        std::memcpy(type.type, "001", 3);
        type.validate = 'm';
        std::strcpy(type.code_val, "S10");
        std::strcpy(type.desc_val, "S60");
        common_test::put_row("ce/cenatype.m", type);
        for (const auto& [code, name] : std::vector<std::pair<const char*, const char*>>{
                 {"FR", "French"}, {"DE", "German"}, {"ES", "Spanish"}}) {
            narr_code_row c{};
            std::memcpy(c.type, "001", 3);
            std::snprintf(c.code, sizeof c.code + 1, "%-10.10s", code);
            std::snprintf(c.description, sizeof c.description, "%s", name);
            common_test::put_row("ce/cenacode.m", c);
        }
    }
    // Both tables start empty for each test, but the cases inside one test build on each other's
    // rows.
    void SetUp() override {
        common_test::clear_table("st/stfdesc.m");
        common_test::clear_table("st/afdesc.m");
    }
    // Runs the screen of 01/CHAIR in the mode with script.
    static common_test::child_result screen(int mode, const std::string& script, int archive = 0) {
        // The language and both outputs are null here, since the screen modes do not need them;
        // the language is typed by the script instead.
        const auto r = in_process([&] { EXPECT_EQ(st_foreign_desc("01", "CHAIR", nullptr, nullptr, nullptr, mode, archive), -1); },
                                script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        return r;
    }
};

TEST_F(ForeignDescriptions, TheLookUpGivesTheTextsOfOneLanguage) {
    put_desc("01", "CHAIR", "FR", "Chaise", "Chaise en bois");
    // The row that a null language must find: its key has ten blanks where the language goes.
    put_desc("01", "CHAIR", "", "Blank");
    put_desc("02", "CHAIR", "DE", "Stuhl");
    const struct {
        const char* warehouse;
        const char* language;  // null: the blank language
        int result;
        const char* short_desc;
        const char* long_desc;
    } cases[] = {
        {"01", "FR", -1, "Chaise", "Chaise en bois"},
        {"01", nullptr, -1, "Blank", ""},
        {"01", "DE", 0, "", ""},  // another warehouse's language
        {"02", "DE", -1, "Stuhl", ""},
        {"02", nullptr, 0, "", ""},
    };
    for (const auto& c : cases) {
        // Filled with x beforehand, so an empty result shows that the look-up cleared the outputs
        // even when it found nothing.
        char short_out[21] = "x", long_out[41] = "x";
        char language[11] = {};
        if (c.language) std::snprintf(language, sizeof language, "%s", c.language);
        EXPECT_EQ(st_foreign_desc(c.warehouse, "CHAIR", c.language ? language : nullptr, short_out, long_out, 0, 0),
                  c.result);
        EXPECT_EQ(std::string(rtrim(short_out)), c.short_desc);
        EXPECT_EQ(std::string(rtrim(long_out)), c.long_desc);
    }
}

TEST_F(ForeignDescriptions, ANewLanguageIsKeptOnlyWhenSaved) {
    // The cases run in order on one table. The second leaves FR=Chaise, the third adds DE=Stuhl,
    // and the later ones expect just these two, in key order.
    const struct {
        const char* note;
        const char* script;
        std::vector<std::string> rows;
        bool asked;
    } cases[] = {
        {"left at once", "=FR\nF9\nF1\nF1\n", {}, false},
        {"saved", "=FR\nF9\n=Chaise\nF9\nF1\n", {"FR=Chaise"}, false},
        // F1 after a change asks; F1 goes back to the texts, still typed.
        {"asked, then saved", "=DE\nF9\n=Stuhl\nF1\nF1\nF9\nF1\n", {"DE=Stuhl", "FR=Chaise"}, true},
        // Asked again, and left: the new row goes.
        {"asked, then left", "=ES\nF9\n=Silla\nF1\nF9\nF1\n", {"DE=Stuhl", "FR=Chaise"}, true},
        {"an unknown language", "=XX\nF9\nENTER\nF1\n", {"DE=Stuhl", "FR=Chaise"}, false},
    };
    for (const auto& c : cases) {
        const auto r = screen(1, c.script);
        // The rows are compared after the screen has ended: a language left without saving has a
        // row while its texts are on show, and it must be gone by now.
        EXPECT_EQ(rows("01", "CHAIR"), c.rows) << c.note << "\n" << r.transcript;
        EXPECT_EQ(has(r.transcript, "Leave without saving the changes?"), c.asked) << c.note << "\n" << r.transcript;
    }
}

TEST_F(ForeignDescriptions, AnExistingRowWithoutAShortTextCountsAsNew) {
    // The long text does not save this row: the blank short text alone makes it count as new.
    put_desc("01", "CHAIR", "FR", "", "Only the long text");
    put_desc("01", "CHAIR", "DE", "Stuhl");
    // F9 takes the language, the first F1 leaves the untouched texts without a question and erases
    // the row, and the second F1 leaves the prompt.
    screen(1, "=FR\nF9\nF1\nF1\n");
    EXPECT_EQ(rows("01", "CHAIR"), (std::vector<std::string>{"DE=Stuhl"}));
    // An existing text is changed, or deleted with F5 after the question.
    screen(1, "=DE\nF9\n=Sessel\nF9\nF1\n");
    EXPECT_EQ(rows("01", "CHAIR"), (std::vector<std::string>{"DE=Sessel"}));
    // F5 asks before it erases and the second F9 says yes; the last F1 leaves the prompt.
    const auto r = screen(1, "=DE\nF9\nF5\nF9\nF1\n");
    EXPECT_TRUE(rows("01", "CHAIR").empty()) << r.transcript;
}

TEST_F(ForeignDescriptions, TheEnquiryBrowsesOnlyTheProductsLanguages) {
    put_desc("01", "CHAIR", "DE", "Stuhl");
    put_desc("01", "CHAIR", "FR", "Chaise");
    // Each of these three rows misses the product in another way: a longer code that starts alike,
    // another warehouse, and another product.
    put_desc("01", "CHAIRS", "ES", "Sillas");
    put_desc("02", "CHAIR", "ES", "Silla");
    put_desc("01", "TABLE", "ES", "Mesa");
    // In the enquiry F2 opens the browse with no choice before it, F9 takes a row, and the two F1
    // leave the texts and the prompt.
    const auto r = screen(2, "F2\nF9\nF1\nF1\n");
    EXPECT_TRUE(has(r.transcript, "BROWSE")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Stuhl")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Chaise")) << r.transcript;
    for (const char* other : {"Sillas", "Silla ", "Mesa"}) EXPECT_FALSE(has(r.transcript, other)) << other << r.transcript;
    // A language without a description is told in the enquiry.
    const auto none = screen(2, "=ES\nF9\nENTER\nF1\n");
    EXPECT_TRUE(has(none.transcript, "POPUP no_desc")) << none.transcript;
    // Asking for ES must not have made a row, as maintenance would have done.
    EXPECT_EQ(rows("01", "CHAIR"), (std::vector<std::string>{"DE=Stuhl", "FR=Chaise"}));
}

TEST_F(ForeignDescriptions, DeletingAProductErasesItsRowsAndNoOthers) {
    for (const char* language : {"DE", "ES", "FR"}) put_desc("01", "CHAIR", language, "x");
    // CHAIRS begins with the erased code and sorts right after its rows, so it shows that the walk
    // stops at the full padded key.
    put_desc("01", "CHAIRS", "FR", "y");
    put_desc("02", "CHAIR", "FR", "z");
    put_desc("01", "CHAIR", "FR", "archived", "", "st/afdesc.m");
    // With the flag at 0 only the live table is touched; the archived FR row must still be there
    // until the second call.
    EXPECT_EQ(st_foreign_desc_delete("01", "CHAIR", 0), -1);
    EXPECT_TRUE(rows("01", "CHAIR").empty());
    EXPECT_EQ(rows("01", "CHAIRS"), (std::vector<std::string>{"FR=y"}));
    EXPECT_EQ(rows("02", "CHAIR"), (std::vector<std::string>{"FR=z"}));
    EXPECT_EQ(rows("01", "CHAIR", "st/afdesc.m"), (std::vector<std::string>{"FR=archived"}));
    // The archive's rows go with the archive flag.
    EXPECT_EQ(st_foreign_desc_delete("01", "CHAIR", 1), -1);
    EXPECT_TRUE(rows("01", "CHAIR", "st/afdesc.m").empty());
}

}  // namespace
