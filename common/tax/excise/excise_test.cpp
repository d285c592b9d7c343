// Use and excise codes on a temporary company: the excise of a line, the
// excise share of discount lines, the checks of the code tables, the
// running tables of the tax form and the tax reporting rows.
#include "common/screens/testing/same_process.h"
#include "common/tax/excise/excise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/excise.h"
#include "tables/narrative.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Initialised at namespace level, so the temporary company is there before the first test runs.
TempCompanyEnvironment* const company = temp_company();

// The description is built from the code, so "Excise E10" can be looked for in results and
// transcripts.
ceexcod_row excise_code(const char* code, double rate, const char* exempt = "N") {
    ceexcod_row r{};
    field_set(r.excise_code, code);
    field_set(r.description, std::string("Excise ") + code);
    field_set(r.exempt, exempt);
    r.rate = rate;
    return r;
}

// kind is 'A' for an account type and 'I' for an item type; the same code under the other kind is
// a different row.
ceextyp_row excise_type(char kind, const char* code) {
    ceextyp_row r{};
    r.kind = kind;
    field_set(r.code, code);
    field_set(r.description, code);
    return r;
}

// Takes the item type before the account type, the reverse of excmatrix_read.
ceexmat_row excise_matrix(const char* item, const char* account, const char* code) {
    ceexmat_row r{};
    field_pad(r.item_type, sizeof r.item_type, item);
    field_set(r.account_type, account);
    field_set(r.excise_code, code);
    return r;
}

// The flags are passed as plain characters so that cases can try lower case too.
opdet_x line_ext(const char* code, char included, char exempt) {
    opdet_x x{};
    field_set(x.excise_code, code);
    x.excise_included[0] = included;
    x.excise_exempt[0] = exempt;
    return x;
}

// Every test starts from the same few rows: two excise codes, one account type, one item type and
// the matrix row that joins the types to E10.
class Excise : public ::testing::Test {
protected:
    void SetUp() override {
        // Rows left by an earlier test would change numbering and browse order, so the tables are
        // emptied first.
        for (const char* t : {"ce/ceexcod.m", "ce/ceextyp.m", "ce/ceexmat.m", "ce/ceusecod.m", "ce/cetaxrph.m",
                              "ce/cetaxrpd.m", "ce/ceforms.m"})
            clear_table(t);
        put_row("ce/ceexcod.m", excise_code("E10", 10));
        // EX0 has a rate of 12 but is exempt, which lets a test tell the flag's effect from that
        // of a zero rate.
        put_row("ce/ceexcod.m", excise_code("EX0", 12, "Y"));
        put_row("ce/ceextyp.m", excise_type('A', "TRADE"));
        put_row("ce/ceextyp.m", excise_type('I', "DISC"));
        put_row("ce/ceexmat.m", excise_matrix("DISC", "TRADE", "E10"));
        // The settings are put back here because the discount test changes them.
        set_key("OPSPLITVAT", nullptr);
        set_key("OPDISCEXC", "DISC");
    }
};

TEST_F(Excise, ExciseOfALineByItsCodeAndFlags) {
    struct excise_case {
        const char* what;
        const char* code;
        char included, exempt;
        double amount, excise;
    };
    // Included excise is taken out of the amount, 110 - 110 / 1.1 = 10; otherwise it is worked out
    // on the amount, 110 * 0.1 = 11. In the last case 0.055 rounds to 0.06.
    const excise_case cases[] = {
        {"included in 110 at 10 %", "E10", 'Y', 'N', 110, 10},
        {"included, lower case flag", "E10", 'y', 'N', 110, 10},
        {"on top of 110 at 10 %", "E10", 'N', 'N', 110, 11},
        {"exempt line", "E10", 'N', 'Y', 110, 0},
        {"exempt line, lower case", "E10", 'Y', 'y', 110, 0},
        {"code not on file", "ZZZ", 'N', 'N', 110, 0},
        {"blank code", "", 'N', 'N', 110, 0},
        {"rounded to the decimals", "E10", 'N', 'N', 0.55, 0.06},
    };
    for (const excise_case& c : cases) {
        const opdet_x x = line_ext(c.code, c.included, c.exempt);
        // Each case is worked out three ways, from the extension, from loose values and from a
        // rate already stored in the extension, and all must agree.
        EXPECT_DOUBLE_EQ(excise_value(c.amount, &x, 2), c.excise) << c.what;
        EXPECT_DOUBLE_EQ(excise_value_tax(c.amount, c.code, c.included, c.exempt, 2), c.excise) << c.what;
        // The extension's own rate gives the same amount.
        opdet_x own = x;
        // For the missing and the blank code the rate is 0, so this way also ends at no excise.
        own.excise_rate = excise_rate(c.code);
        excise_line_set(&own, c.amount, 2);
        EXPECT_DOUBLE_EQ(own.excise_amount, c.excise) << c.what;
    }
    // A rate of -100 included would divide by zero: no excise.
    opdet_x odd = line_ext("", 'Y', 'N');
    odd.excise_rate = -100;
    excise_line_set(&odd, 50, 2);
    EXPECT_DOUBLE_EQ(odd.excise_amount, 0);
    EXPECT_DOUBLE_EQ(excise_rate("E10"), 10);
    // An unknown code gives rate 0 and an empty description.
    EXPECT_DOUBLE_EQ(excise_rate("NOP"), 0);
    EXPECT_STREQ(excise_code_desc("E10"), "Excise E10");
    EXPECT_STREQ(excise_code_desc("NOP"), "");
}

// The divisor comes first: 10 in packs of 3 needs 4. A divisor of zero or below gives 0 packs, and
// half a unit in packs of 4 still needs one.
TEST_F(Excise, PackagesRoundUp) {
    const struct {
        int divisor;
        double quantity;
        int packs;
    } cases[] = {{3, 10, 4}, {3, 9, 3}, {0, 10, 0}, {-2, 10, 0}, {5, 0, 0}, {4, 0.5, 1}};
    for (const auto& c : cases) EXPECT_EQ(ceil_div(c.divisor, c.quantity), c.packs) << c.divisor << " " << c.quantity;
}

TEST_F(Excise, DiscountLinesTakeTheExciseOfTheAccountsType) {
    struct disc_case {
        const char* what;
        const char* split;
        const char* disc_type;  // OPDISCEXC
        const char* account_type;
        double vat, excise;  // after the call, from VAT 50 and excise 3
    };
    // With the split off, the old excise of 3 always leaves the VAT. Only when a rate is found
    // does the -10 join both: VAT 50 - 3 - 10 = 37, excise 3 - 10 = -7.
    const disc_case cases[] = {
        // 10 % of the line's -100: the old excise 3 leaves the VAT, -10 joins both.
        {"split off", nullptr, "DISC", "TRADE", 50 - 3 - 10, 3 - 10},
        {"split on keeps both", "YES", "DISC", "TRADE", 50, 3},
        {"account type not on file", nullptr, "DISC", "NOPE", 50 - 3, 3},
        {"no discount item type", nullptr, nullptr, "TRADE", 50 - 3, 3},
        {"blank account type without a matrix row", nullptr, "DISC", "", 50 - 3, 3},
    };
    for (const disc_case& c : cases) {
        // Both keys are set before in_process is called, so the callback works under this case's
        // settings.
        set_key("OPSPLITVAT", c.split);
        set_key("OPDISCEXC", c.disc_type);
        EXPECT_EQ(in_process([&c] {
                      opdet_row line{};
                      line.net_value = -100;
                      ophead_x header{};
                      field_set(header.excise_type, c.account_type);
                      double vat = 50, excise = 3;
                      excise_disc_vat(&line, &vat, &excise, 2, &header);
                      EXPECT_DOUBLE_EQ(vat, c.vat) << c.what;
                      EXPECT_DOUBLE_EQ(excise, c.excise) << c.what;
                  }).status,
                  0)
            << c.what;
    }
    // An exempt code gives discount lines no excise.
    put_row("ce/ceexmat.m", excise_matrix("DISC", "TRADE", "EX0"));
    // Set again so that this part does not depend on which case came last in the loop.
    set_key("OPSPLITVAT", nullptr);
    set_key("OPDISCEXC", "DISC");
    // The rate of EX0 is 12, so the 0 can only come from its exempt flag.
    EXPECT_EQ(in_process([] { EXPECT_DOUBLE_EQ(excise_disc_rate("TRADE"), 0); }).status, 0);
}

TEST_F(Excise, ChecksOfTheCodeTables) {
    struct check_case {
        const char* what;
        // The arguments are the code, whether to show a message, and whether blank is allowed.
        // Lambdas without captures fit this pointer and supply the kind that excise_type_exists
        // wants first.
        int (*check)(const char*, int, int);
        const char* code;
        int blank_ok;
        int result;
    };
    // Results are 1 for a code on file, 0 for a refused one and -1 for a blank one that is
    // allowed. DISC is on file only as an item type, so asking for it as an account type gives 0.
    const check_case cases[] = {
        {"excise code on file", excise_code_check, "E10", 0, 1},
        {"excise code missing", excise_code_check, "XYZ", 0, 0},
        {"blank excise code allowed", excise_code_check, "", 1, -1},
        {"blank excise code refused", excise_code_check, "", 0, 0},
        {"account excise type", [](const char* c, int s, int b) { return excise_type_exists('A', c, s, b); },
         "TRADE", 0, 1},
        {"item type is not an account type",
         [](const char* c, int s, int b) { return excise_type_exists('A', c, s, b); }, "DISC", 0, 0},
        {"use code missing", usecode_exists, "U1", 0, 0},
    };
    for (const check_case& c : cases) EXPECT_EQ(c.check(c.code, 0, c.blank_ok), c.result) << c.what;

    // Asked to, the checks say why; silent ones show nothing.
    const child_result r = in_process(
        [] {
            // The first three calls ask for a message, which the three ENTER keys answer; the
            // fourth is silent and needs none.
            EXPECT_EQ(excise_code_check("XYZ", 1, 0), 0);
            EXPECT_EQ(excise_code_check("", 1, 0), 0);
            // The row pointer may be null when only the existence of the code matters.
            EXPECT_EQ(excise_code_read("XYZ", nullptr, 1), 0);
            EXPECT_EQ(excise_code_read("XYZ", nullptr, 0), 0);
            ceexcod_row row{};
            EXPECT_EQ(excise_code_read("E10", &row, 1), 1);
            EXPECT_DOUBLE_EQ(row.rate, 10);
            char code[4] = {};
            // Here the account type comes before the item type; swapped arguments would miss the
            // row.
            EXPECT_EQ(excmatrix_read(code, "TRADE", "DISC"), 1);
            EXPECT_STREQ(code, "E10");
            EXPECT_EQ(excmatrix_read(code, "OTHER", "DISC"), 0);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Excise code XYZ does not exist"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Excise code must not be blank"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("exc_code_missing (\"XYZ\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
}

TEST_F(Excise, TheBrowseOffersTheCodesAndHandsBackTheChosenOne) {
    const child_result r = in_process(
        [] {
            // The browse starts from "E", so E10 comes first; DOWN moves to EX0 and F9 chooses it.
            char code[4] = "E";
            EXPECT_EQ(excise_code_browse(-1, code), 1);
            EXPECT_STREQ(code, "EX0");
            char type[11] = "";
            EXPECT_EQ(excise_type_browse(-1, type, 'I'), 1);
            EXPECT_STREQ(type, "DISC");  // the only item type
            // F1 leaves the browse: the result is 0 and the code passed in stays as it was.
            EXPECT_EQ(excise_code_browse(-1, code), 0);
            EXPECT_STREQ(code, "EX0");
        },
        "DOWN\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Excise E10"), std::string::npos) << r.transcript;
    // TRADE is an account type, so a browse limited to kind 'I' must not list it.
    EXPECT_EQ(r.transcript.find("TRADE"), std::string::npos) << r.transcript;
}

TEST_F(Excise, MatrixAndTaxFormBrowsesHandBackTheirKeys) {
    ceusemat_row use{};
    field_pad(use.item_type, sizeof use.item_type, "GOODS");
    field_set(use.account_type, "RETAIL");
    field_set(use.description, "Goods sold retail");
    field_set(use.use_code, "U7");
    // SetUp does not clear this table, so the test does it before adding its only row.
    clear_table("ce/ceusemat.m");
    put_row("ce/ceusemat.m", use);
    ceforms_row form{};
    form.ledger = 'S';
    field_pad(form.form_name, sizeof form.form_name, "FORM-A");
    field_set(form.issue_collect, "I");
    field_set(form.description, "Issued form A");
    put_row("ce/ceforms.m", form);
    // Each browse has a single row to offer, so one F9 for each is enough.
    const child_result r = in_process(
        [] {
            char item[11] = "", account[11] = "";
            EXPECT_EQ(usematrix_browse(-1, item, account), 1);
            EXPECT_STREQ(item, "GOODS");
            EXPECT_STREQ(account, "RETAIL");
            char ledger[2] = "", name[11] = "", issue[2] = "";
            EXPECT_EQ(taxform_browse(-1, ledger, name, issue), 1);
            EXPECT_STREQ(ledger, "S");
            EXPECT_STREQ(name, "FORM-A");
            EXPECT_STREQ(issue, "I");
            EXPECT_EQ(taxform_exists("S", "FORM-A", "I", 0, 0), 1);
            // Only the form name differs from the stored row, which shows that it is part of the
            // key.
            EXPECT_EQ(taxform_exists("S", "FORM-B", "I", 0, 0), 0);
            // All three key parts are blank and blank is allowed, hence -1.
            EXPECT_EQ(taxform_exists("", "", "", 0, 1), -1);
            char code[11] = "";
            // The read takes the account type first, while the browse above hands back the item
            // type first.
            EXPECT_EQ(usematrix_read(code, "RETAIL", "GOODS"), 1);
            EXPECT_STREQ(code, "U7");
        },
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("GOODS / RETAIL"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Issued form A"), std::string::npos) << r.transcript;
}

// Follows the running tables from clearing and adding through to the filled print area.
TEST_F(Excise, RunningTablesAddIntoTheirCodesSlot) {
    taxcode_slot totals[TAXFORM_SLOTS];
    taxcode_totals_clear(totals);
    const struct {
        const char* code;
        double base, rate, tax;
    } adds[] = {{"A", 100, 10, 10}, {"B", 50, 5, 2.5}, {"A", 20, 10, 2}, {"C", 1, 1, 0.01},
                {"D", 2, 2, 0.04},  {"E", 1000, 20, 200}};
    // A, B, C and D take the four slots and the second A joins the first: base 100 + 20, tax 10 +
    // 2.
    for (const auto& a : adds) taxcode_totals_add(totals, a.code, a.base, a.rate, a.tax);
    // The fifth code finds every slot taken and adds into slot 1.
    EXPECT_STREQ(totals[0].code, "A");
    // Slot 1 keeps A's rate although E came with 20; only base and tax grow, to 120 + 1000 and 12
    // + 200.
    EXPECT_DOUBLE_EQ(totals[0].rate, 10);
    EXPECT_DOUBLE_EQ(totals[0].base, 1120);
    EXPECT_DOUBLE_EQ(totals[0].tax, 212);
    EXPECT_STREQ(totals[1].code, "B");
    EXPECT_DOUBLE_EQ(totals[1].base, 50);
    EXPECT_STREQ(totals[3].code, "D");

    pack_slot packs[TAXFORM_SLOTS];
    pack_counts_clear(packs);
    pack_count_add(packs, "BOX", 3);
    pack_count_add(packs, "BOX", 4);
    EXPECT_STREQ(packs[0].code, "BOX");
    EXPECT_EQ(packs[0].count, 7);
    // A slot that was never used keeps the free mark, by which taxform_fill skips it.
    EXPECT_EQ(packs[1].code[0], TAXFORM_FREE);

    taxform_area area;
    const char* texts[6] = {"one", nullptr, "three", "", "", ""};
    // The currency is null, so no amount in words is made and the currency file is not needed.
    taxform_fill(&area, totals, packs, 1234.5, 99, "%12.2f", nullptr, 0, texts, nullptr);
    // Width 12 puts five blanks before the seven characters of 1234.50.
    EXPECT_STREQ(area.total, "     1234.50");
    EXPECT_STREQ(area.bases[0], "     1120.00");
    EXPECT_STREQ(area.taxes[1], "        2.50");
    EXPECT_STREQ(area.pack_counts[0], "7");
    EXPECT_STREQ(area.pack_codes[1], "");
    EXPECT_STREQ(area.texts[2], "three");
    EXPECT_STREQ(area.second_total, "       99.00");
    // A format that does not print one number is not used.
    taxform_fill(&area, nullptr, nullptr, 5, 0, "%s%s", nullptr, 0, nullptr, nullptr);
    // "%s%s" has two conversions, so the default of width 20 is used. The null tables and texts
    // are accepted as well.
    EXPECT_STREQ(area.total, "                5.00");
}

TEST_F(Excise, ReportingLinesAreNumberedWithinPrefixAndReference) {
    char key[18];
    // Asking for a key reserves nothing; the number stays 1 until taxrep_line writes a row.
    EXPECT_EQ(taxrep_next_key(key, "SI", "INV1"), 1);
    EXPECT_STREQ(key, "SI  INV1      001");
    opdet_row line{};
    field_set(line.warehouse, "01");
    field_set(line.product, "WIDGET");
    field_set(line.vat_code, "S");
    line.net_value = 110;
    opdet_x tax = line_ext("E10", 'Y', 'N');
    tax.excise_amount = 10;
    tax.excise_rate = 10;
    // Seven rows at rate 2, each numbered by a fresh look at the file.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(taxrep_line("SI", "INV1", &line, &tax, "C1", "K", 2, 2), 1);
    ASSERT_EQ(taxrep_line("SI", "INV2", &line, &tax, "C1", "K", 0, 2), 1);  // another reference
    // The rows of INV2 sort after those of INV1 and must not disturb its numbering.
    EXPECT_EQ(taxrep_next_key(key, "SI", "INV1"), 8);
    EXPECT_STREQ(key, "SI  INV1      008");
    EXPECT_EQ(taxrep_next_key(key, "SI", "INV2"), 2);
    // INV0 sorts before every stored row, so stepping back finds nothing and numbering starts at
    // 1.
    EXPECT_EQ(taxrep_next_key(key, "SI", "INV0"), 1);

    const int h = dbi_open("ce/cetaxrpd.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    char k[32] = "SI  INV1      007";
    cetaxrpd_row row{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row), 0);
    // The warehouse takes the first two characters and the product follows directly.
    EXPECT_EQ(rtrim(field_text(row.stock_key)), "01WIDGET");
    EXPECT_EQ(field_text(row.excise_code), "E10");
    // At rate 2 the net value 110 becomes 55 and the excise 10 becomes 5.
    EXPECT_DOUBLE_EQ(row.line_amount_cur, 55);
    EXPECT_DOUBLE_EQ(row.excise_amount_cur, 5);
    std::snprintf(k, sizeof k, "SI  INV2      001");
    ASSERT_GE(dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row), 0);
    EXPECT_DOUBLE_EQ(row.line_amount_cur, 110);  // rate 0 counts as 1
    dbi_close(h, 0);
}

// A second call with the same key must change the row in place, texts and amount alike.
TEST_F(Excise, TheReportingHeaderIsWrittenOnceAndKeptCurrent) {
    ASSERT_EQ(taxrep_row(10, "SI", "INV1", "T1", "T2"), 1);
    ASSERT_EQ(taxrep_row(25, "SI", "INV1", "U1", "U2"), 1);
    // Reads the table through its own handle, apart from taxrep_row's file slots. std::to_string
    // prints six decimals, hence "25.000000".
    auto stored = [] {
        const int h = dbi_open("ce/cetaxrph.m", 0, 0, 0);
        char k[32] = "SI  INV1";
        cetaxrph_row row{};
        const int st = dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row);
        dbi_close(h, 0);
        return st < 0 ? std::string("<none>") : std::string(field_text(row.text1)) + "/" + std::to_string(row.amount);
    };
    EXPECT_EQ(stored(), "U1/25.000000");
    // Held by another process: waited for, then given up with a run-log
    // line; the row is not touched.
    setenv("SLEEP", "1", 1);
    // The row is locked while the callback runs, so taxrep_row in there cannot get it.
    with_row_locked("ce/cetaxrph.m", "SI  INV1", [] {
        EXPECT_EQ(in_process([] {
                      EXPECT_EQ(taxrep_row(99, "SI", "INV1", "V1", "V2"), 0);
                      // errcode still says LOCKED after the return, which tells the caller why the
                      // result is 0.
                      EXPECT_EQ(errcode, LOCKED);
                  }).status,
                  0);
    });
    // Removed again so that the setting does not reach later tests.
    unsetenv("SLEEP");
    EXPECT_EQ(stored(), "U1/25.000000");
}

}  // namespace
