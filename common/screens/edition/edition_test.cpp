/*
 * Checks the loading of the code lengths, the splitting of product codes, the browses and the run
 * log against a temporary company. Each test first puts its system keys and rows in place, then
 * calls the code under test through in_process or in_child, where a script of keys answers the
 * screens, and last looks at the exit status and the transcript. The fixture sets the lengths to
 * 6, 3 and 3 before each test, which is why the product codes are mostly 12 characters, such as
 * "ABC123M  RED". A test that needs other keys must set them before the configuration block is
 * loaded.
 */
#include "common/screens/edition/edition_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/edition.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Made during static initialisation, before the tests run; the run log test takes the company's
// root directory from it.
TempCompanyEnvironment* const company = temp_company();

// The lengths are passed as texts, not numbers, so that a test can also store leading zeros
// ("006") or letters ("AB"). The three keys are always written together, so no length is left over
// from an earlier case.
void set_lengths(const char* f, const char* s, const char* c) {
    set_key("VXFAMCODE", f);
    set_key("VXSIZCODE", s);
    set_key("VXCOLCODE", c);
}

// Builds a stock row in which fields not given stay zero. Exactly two bytes of the warehouse are
// copied, so the argument must be at least two characters long.
stock_row stock(const char* warehouse, const char* product, const char* alpha, const char* description) {
    stock_row r{};
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.product, product);
    field_set(r.alpha_code, alpha);
    field_set(r.description, description);
    return r;
}

opdet_row line(const char* order, int number, char type, const char* warehouse, const char* product) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    field_set(r.warehouse, warehouse);
    field_set(r.product, product);
    return r;
}

class Edition : public ::testing::Test {
protected:
    // Runs before each test. A null value leaves a key missing, so the three switches start at
    // their defaults. The size and colour tables are not cleared here; a test that counts on their
    // contents clears them itself.
    void SetUp() override {
        set_lengths("6", "3", "3");
        for (const char* k : {"VX17773", "VXPOMATPRT", "VXLOGGING"}) set_key(k, nullptr);
        clear_table("st/stock.m");
        clear_table("op/opdet.m");
    }
};

TEST_F(Edition, LengthsGiveFormatsAndSplitProductCodes) {
    const child_result r = in_process([] {
        vestra_code_config c{};
        // Set before the load on purpose: the check further down shows that the loader does not
        // overwrite it.
        std::strcpy(c.program_name, "opord");
        sizecol_load_config(&c);
        EXPECT_EQ(c.family_length, 6);
        EXPECT_EQ(c.size_length, 3);
        EXPECT_EQ(c.colour_length, 3);
        EXPECT_STREQ(c.family_print_format, "%-6.6s");
        EXPECT_STREQ(c.family_field_format, "S6");
        EXPECT_STREQ(c.size_field_format, "S3");
        EXPECT_STREQ(c.colour_field_format, "S3");
        EXPECT_STREQ(c.variant_key_format, "%-2.2s%-6.6s%-3.3s%-3.3s");
        EXPECT_STREQ(c.size_table_path, "op/opprdsiz.m");
        EXPECT_STREQ(c.colour_table_path, "op/opprdcol.m");
        EXPECT_STREQ(c.op_directory, "op");
        EXPECT_STREQ(c.work_directory, "work");
        EXPECT_STREQ(c.program_name, "opord");  // the loader leaves it alone
        EXPECT_EQ(c.po_matrix_print, -1);         // missing key: on
        EXPECT_EQ(c.family_from_alpha, 0);

        char family[21], size[21], colour[21];
        // The code is cut at 6, 9 and 12 characters. The size "M" fills only one of its three
        // places, and the two blanks after it must survive the split, or the parts could no longer
        // be joined to the same product code.
        sizecol_split_product(&c, "ABC123M  RED", family, size, colour);
        EXPECT_STREQ(family, "ABC123");
        EXPECT_STREQ(size, "M  ");
        EXPECT_STREQ(colour, "RED");
        char key[40];
        // Joins the parts again behind a two-character warehouse, which shows that the format and
        // the split agree on the lengths.
        std::snprintf(key, sizeof key, c.variant_key_format, "W1", family, size, colour);
        EXPECT_STREQ(key, "W1ABC123M  RED");

        // The tables of the codes are there to be opened.
        for (const char* path : {c.size_table_path, c.colour_table_path}) {
            // A handle of 0 is valid; only a negative result means that the table could not be
            // opened.
            const int h = dbi_open(path, 0, 0, 0);
            EXPECT_GE(h, 0) << path;
            dbi_close(h, 0);
        }
    });
    EXPECT_EQ(r.status, 0);
}

// The zeros stay in the format texts while the numeric length is a plain 6. The size is passed
// here as "M" without blanks, and the format itself pads it to three places, so the key comes out
// the same as with the length texts "6", "3" and "3".
TEST_F(Edition, LengthTextsKeepTheirLeadingZeros) {
    set_lengths("006", "03", "3");
    EXPECT_EQ(in_process([] {
                  vestra_code_config c{};
                  sizecol_load_config(&c);
                  EXPECT_EQ(c.family_length, 6);
                  EXPECT_STREQ(c.family_field_format, "S006");
                  EXPECT_STREQ(c.variant_key_format, "%-2.2s%-006.006s%-03.03s%-3.3s");
                  char key[40];
                  std::snprintf(key, sizeof key, c.variant_key_format, "W1", "ABC123", "M", "RED");
                  EXPECT_STREQ(key, "W1ABC123M  RED");
              }).status,
              0);
}

TEST_F(Edition, BadLengthsEndTheProgramWithTheirText) {
    struct bad_case {
        const char* family;
        const char* size;
        const char* colour;
        const char* text;
    };
    // "0" and "17" lie just outside the family's range of 1 to 16, and "11" just above the size's
    // 10. "0006" fails because its first three characters give a length of 0. In the last case
    // each length is allowed by itself, but 10 + 6 + 5 is 21, one above the limit for the sum.
    const bad_case cases[] = {
        {"0", "3", "3", "System key VXFAMCODE is invalid"},
        {"17", "3", "3", "System key VXFAMCODE is invalid"},
        {"AB", "3", "3", "System key VXFAMCODE is invalid"},
        {"0006", "3", "3", "System key VXFAMCODE is invalid"},  // only "000" counts
        {"6", "11", "3", "System Key VXSIZCODE is invalid"},
        {"6", "3", "0", "System Key VXCOLCODE is invalid"},
        {"10", "6", "5", "VXFAMCODE/VXSIZCODE/VXCOLCODE cannot be > 20 char"},
    };
    for (const bad_case& c : cases) {
        set_lengths(c.family, c.size, c.colour);
        // The loader ends the program here, so the case runs through in_child and its exit status
        // of 1 is checked from outside. The scripted F1 leaves the pop-up that shows the fault.
        const child_result r = in_child(
            [] {
                vestra_code_config block{};
                sizecol_load_config(&block);
            },
            "F1\n");
        EXPECT_EQ(r.status, 1) << c.family << " " << c.size << " " << c.colour;
        EXPECT_NE(r.transcript.find(c.text), std::string::npos) << r.transcript;
    }
    // 10 + 5 + 5 is exactly 20, so the limit itself must still load.
    set_lengths("10", "5", "5");  // 20 is allowed
    EXPECT_EQ(in_process([] {
                  vestra_code_config block{};
                  sizecol_load_config(&block);
                  EXPECT_EQ(block.family_length + block.size_length + block.colour_length, 20);
              }).status,
              0);
}

TEST_F(Edition, MissingLengthKeyEndsTheProgram) {
    set_key("VXCOLCODE", nullptr);
    const child_result r = in_child(
        [] {
            vestra_code_config block{};
            sizecol_load_config(&block);
        },
        "F1\n");
    EXPECT_EQ(r.status, 1);
    // The transcript must hold both the name of the pop-up and the missing key, so that the user
    // can see which key to set.
    EXPECT_NE(r.transcript.find("syskey_not_found"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("VXCOLCODE"), std::string::npos);
}

TEST_F(Edition, SwitchesReadByTheirRules) {
    struct switch_case {
        const char* value;  // of VXPOMATPRT and VX17773
        int po_matrix_print;
        int family_from_alpha;
    };
    // The same value goes into both keys because they have opposite defaults: only "NO" turns the
    // matrix print off, and only "YES" turns the alpha code rule on. Lower-case "no" matches
    // neither, so both switches stay at their defaults, -1 and 0.
    for (const switch_case& c : {switch_case{"NO", 0, 0}, switch_case{"YES", -1, -1}, switch_case{"no", -1, 0}}) {
        set_key("VXPOMATPRT", c.value);
        set_key("VX17773", c.value);
        const int expect_print = c.po_matrix_print, expect_alpha = c.family_from_alpha;
        EXPECT_EQ(in_process([&] {
                      vestra_code_config block{};
                      sizecol_load_config(&block);
                      EXPECT_EQ(block.po_matrix_print, expect_print);
                      EXPECT_EQ(block.family_from_alpha, expect_alpha);
                  }).status,
                  0)
            << c.value;
    }
}

// The two rows are chosen for their key order: a product without a record of its own is judged by
// the record that follows it. "ABC123L  RED" is followed by "ABC123M  RED", whose first six
// characters match, so that record's alpha code gives the family XYZ789. "ABC999L  RED" is
// followed by DEF456, which does not match, so the product's own start is used.
TEST_F(Edition, FamilyFromTheAlphaCodeOfTheNextRecord) {
    put_row("st/stock.m", stock("W1", "ABC123M  RED", "XYZ789M  RED", "Shirt"));
    put_row("st/stock.m", stock("W1", "DEF456S  BLU", "QQQ111S  BLU", "Sock"));
    EXPECT_EQ(in_process([] {
                  vestra_code_config c{};
                  sizecol_load_config(&c);
                  char family[21];
                  sizecol_family_of_product(&c, "W1", "ABC123L  RED", family);
                  EXPECT_STREQ(family, "ABC123");  // switch off: the product's own start
                  // Switched on in the loaded block itself; the system key is still missing, so
                  // this shows that the function goes by the block.
                  c.family_from_alpha = -1;
                  sizecol_family_of_product(&c, "W1", "ABC123M  RED", family);
                  EXPECT_STREQ(family, "XYZ789");  // its own record's alpha code
                  sizecol_family_of_product(&c, "W1", "ABC123L  RED", family);
                  EXPECT_STREQ(family, "XYZ789");  // the next record is of the same family
                  sizecol_family_of_product(&c, "W1", "ABC999L  RED", family);
                  EXPECT_STREQ(family, "ABC999");  // the next record is of another family
                  sizecol_family_of_product(&c, "W9", "ABC123L  RED", family);
                  EXPECT_STREQ(family, "ABC123");  // no next record at all
              }).status,
              0);
}

TEST_F(Edition, CheckProductNeedsTheFamilyProduct) {
    put_row("st/stock.m", stock("W1", "ABC123", "ABC123", "Shirt family"));
    EXPECT_EQ(in_process([] {
                  vestra_code_config c{};
                  sizecol_load_config(&c);
                  // The text "unset" is a marker: if it is still there after a call, the colour
                  // was not written.
                  char family[21] = {}, colour[11] = "unset";
                  EXPECT_EQ(sizecol_check_product(&c, "W1", "ABC123M  RED", family, colour), -1);
                  EXPECT_STREQ(family, "ABC123");
                  EXPECT_STREQ(colour, "RED");
                  // Warehouse W2 has no record of the family product, hence the 0, yet the colour
                  // is still filled in. A caller must therefore not take a filled colour as a sign
                  // that the family exists.
                  EXPECT_EQ(sizecol_check_product(&c, "W2", "ABC123M  BLU", family, colour), 0);
                  EXPECT_STREQ(colour, "BLU");
                  std::strcpy(colour, "unset");
                  EXPECT_EQ(sizecol_check_product(&c, "W1", "AB", family, colour), 0);
                  EXPECT_STREQ(colour, "unset");  // a short family leaves the colour alone
              }).status,
              0);
}

TEST_F(Edition, OrderFamiliesListedOncePerWarehouse) {
    put_row("st/stock.m", stock("W1", "ABC123M  RED", "", "Red shirt M"));
    put_row("st/stock.m", stock("W1", "ABC123L  RED", "", "Red shirt L"));
    put_row("st/stock.m", stock("W2", "ABC123M  RED", "", "Red shirt in W2"));
    put_row("op/opdet.m", line("A100", 1, 'P', "W1", "ABC123M  RED"));
    put_row("op/opdet.m", line("A100", 2, 'P', "W1", "ABC123L  RED"));
    put_row("op/opdet.m", line("A100", 3, 'C', "W1", "ABC123L  RED"));
    put_row("op/opdet.m", line("A100", 4, 'P', "W2", "ABC123M  RED"));
    put_row("op/opdet.m", line("A100", 5, 'P', "W1", "AB"));  // shorter than a family
    put_row("op/opdet.m", line("A101", 1, 'P', "W1", "ABC123M  RED"));
    const child_result r = in_process(
        [] {
            vestra_code_config c{};
            sizecol_load_config(&c);
            char family[23] = "x";
            EXPECT_EQ(sizecol_order_family_browse(&c, "A100", family, "op"), -1);
            // Two characters of warehouse and the family padded to 20 make the 22 characters; the
            // blanks are part of the result.
            EXPECT_STREQ(family, "W1ABC123              ");
            // Leaving with F1 must also empty the text that the first call put into the buffer.
            EXPECT_EQ(sizecol_order_family_browse(&c, "A100", family, "op"), 0);  // left with F1
            EXPECT_STREQ(family, "");
        },
        "F9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Red shirt M"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Red shirt in W2"), std::string::npos);
    EXPECT_EQ(r.transcript.find("Red shirt L"), std::string::npos);  // the first line of a family describes it
}

// "ABC123M  RED" is longer than the family's six characters and must stay out of the list, while
// both six-character products are offered.
TEST_F(Edition, FamilyChoiceOffersOnlyFamilyProducts) {
    put_row("st/stock.m", stock("W1", "ABC123", "ALPHA1", "Shirt family"));
    put_row("st/stock.m", stock("W1", "ABC123M  RED", "", "Red shirt M"));
    put_row("st/stock.m", stock("W2", "DEF456", "", "Sock family"));
    const child_result r = in_process(
        [] {
            // An empty buffer starts the browse at the first row, so F9 at once takes W1 ABC123.
            // Unlike the order family browse, the chosen text comes back here without trailing
            // blanks.
            char buffer[23] = "";
            EXPECT_EQ(sizecol_choose_family(buffer, 1), 9);
            EXPECT_STREQ(buffer, "W1ABC123");
            char product[21] = "";
            EXPECT_EQ(sizecol_choose_family(product, 0), 9);
            EXPECT_STREQ(product, "ABC123");
        },
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Choose a product family"), std::string::npos);
    EXPECT_NE(r.transcript.find("Sock family"), std::string::npos);
    EXPECT_EQ(r.transcript.find("Red shirt M"), std::string::npos) << r.transcript;
}

TEST_F(Edition, SizeBrowseLeavesTheChosenRow) {
    clear_table("op/opprdsiz.m");
    for (const char* code : {"S", "M", "L"}) {
        opprdsiz_row r{};
        // The code is stored padded to its 10 characters, the form in which a chosen row returns
        // it.
        std::snprintf(r.code, sizeof r.code, "%-10.10s", code);
        std::snprintf(r.sequence, sizeof r.sequence, "%04d", static_cast<int>(std::strlen(code)));
        field_set(r.description, std::string("Size ") + code);
        put_row("op/opprdsiz.m", r);
    }
    const child_result r = in_process(
        [] {
            const int h = dbi_open("op/opprdsiz.m", 0, 0, 0);
            opprdsiz_row row{};
            // The start is given without padding; the browse replaces it with the stored row, as
            // the padded code below shows.
            std::strcpy(row.code, "M");
            EXPECT_EQ(sizecol_browse(h, &row, 'S'), -1);  // the cursor starts on M
            EXPECT_STREQ(row.code, "M         ");
            // The size table is browsed a second time as kind 'C', so this call checks the title
            // "Colours" and the 0 after F1, not colour rows.
            EXPECT_EQ(sizecol_browse(h, &row, 'C'), 0);
            dbi_close(h, 0);
        },
        "F9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("BROWSE \"Sizes\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("BROWSE \"Colours\""), std::string::npos);
    EXPECT_NE(r.transcript.find("Size M"), std::string::npos);
}

TEST_F(Edition, RunLogWritesOnlyWhenOn) {
    const std::filesystem::path dir = company->root() / "t1" / "log";
    // Collects the paths before they are used, so that the removal below does not change the
    // directory while it is being read. The comparison with rfind from position 0 accepts only
    // names that begin with the prefix.
    auto log_files = [&] {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("z9.vestra", 0) == 0) files.push_back(e.path());
        return files;
    };
    // Logs left by earlier tests or runs would spoil both the check for no file and the later
    // count of exactly one.
    for (const auto& f : log_files()) std::filesystem::remove(f);
    EXPECT_EQ(in_process([] {
                  // A non-zero value set beforehand shows that errcode is kept even when logging
                  // is off and only the key is read.
                  errcode = -4;
                  edition_log("one", "two");
                  EXPECT_EQ(errcode, -4);
              }).status,
              0);
    EXPECT_TRUE(log_files().empty());

    set_key("VXLOGGING", "YES");
    EXPECT_EQ(in_process([] {
                  errcode = -2;
                  edition_log("first text", "");
                  EXPECT_EQ(errcode, -2);
              }).status,
              0);
    const auto files = log_files();
    ASSERT_EQ(files.size(), 1u);
    // Fetches the date again here and takes the same three pairs of characters as the log's file
    // name.
    gettime();
    const std::string day = std::string(sysdate, 2) + std::string(sysdate + 3, 2) + std::string(sysdate + 6, 2);
    EXPECT_EQ(files[0].filename().string(), "z9.vestra" + day);
    const std::string text = slurp(files[0]);
    const std::string dashes(80, '-');
    // The entry must begin with the dashes, and the text must be followed directly by the closing
    // dashes, which rules out an empty line in between.
    EXPECT_EQ(text.rfind(dashes + "\n", 0), 0u);
    EXPECT_NE(text.find("\nfirst text\n" + dashes + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n\n"), std::string::npos);  // no line for the empty second text
}

}  // namespace
