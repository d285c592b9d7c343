/*
 * Checks the IPI and ICMS tax rules of the legal papers against small tables of cases. The choice
 * of a treatment is tested on matrices built in memory and then on tax operation codes stored in a
 * cetaxop table; a further test covers the memo that tells a real change of the tax inputs from
 * noise. The totals tests write orders and schedules as rows on file and compare the sums with
 * figures spelled out in the expectations. The tax routines answer -1 for done or changed and 0
 * for refused, not found or unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/legal_paper_screens/legal_paper_totals.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_orders.h"
#include "tables/scheduled_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The matrix of six tax types (IPI state, second, product; ICMS state,
// second, product), each candidate's exemption text "X" and its place.
lp_tax_matrix matrix_of(const char* types) {
    // Zeroed first, so a blank among the six letters leaves the type byte NUL: "11111 " gives five
    // types and an ICMS product without one. Each candidate has its own text, X0 to X5, so the
    // text found in a key tells which entry it was copied from.
    lp_tax_matrix m{};
    for (int i = 0; i < 6; ++i) {
        if (types[i] != ' ') m.entry[i][0] = types[i];
        std::snprintf(m.entry[i] + LP_MATRIX_TYPE, LP_MATRIX_EXEMPT, "X%d", i);
    }
    return m;
}

// Cuts one field out of the flat key. strnlen stops at the width, so a field that fills its width
// without a closing NUL does not run into the next.
std::string part(const char* key, int at, int width) { return std::string(key + at, strnlen(key + at, width)); }

// ---------------------------------------------------------------- the choice

TEST(LegalPaperTaxChoice, TheStrongestTreatmentWinsAndNamesItsCandidate) {
    // Read together, the rows give an order of strength: 2 beats 3, 3 beats 4 and 4 beats 1, and a
    // tie goes to the earlier candidate. "321111" has the IPI types 3, 2, 1, so the second wins as
    // 2/2/X1; in "133111" two candidates have type 3 and the second is named, not the product. A
    // winner of type 1 brings no exemption text, though its matrix entry holds one. One bad type
    // spoils the whole matrix.
    struct {
        const char* types;  // IPI x3, ICMS x3
        bool valid;
        const char* ipi;    // object, type, exemption text
        const char* icms;
    } cases[] = {
        // ICMS: state 1, second 3, product 2: the product's exemption wins.
        {"111132", true, "1/1/", "3/2/X5"},
        {"111111", true, "1/1/", "1/1/"},
        {"123111", true, "2/2/X1", "1/1/"},
        {"321111", true, "2/2/X1", "1/1/"},
        {"133111", true, "2/3/X1", "1/1/"},
        {"113111", true, "3/3/X2", "1/1/"},
        {"111413", true, "1/1/", "3/3/X5"},  // type 3 beats the state's type 4
        {"111411", true, "1/1/", "1/4/X3"},
        {"111211", true, "1/1/", "1/2/X3"},
        {"111141", false, "", ""},  // type 4 is the state's only
        {"411111", false, "", ""},  // and never an IPI type
        {"11111 ", false, "", ""},
        {"1 1111", false, "", ""},
        {"511111", false, "", ""},
    };
    for (const auto& c : cases) {
        const lp_tax_matrix m = matrix_of(c.types);
        char key[LP_COMMENT_KEY];
        // Filled with a letter so that stale bytes show: a valid choice has to end its short
        // fields itself, or "1" would be read as "1x", and an invalid one has to clear the entire
        // key.
        std::memset(key, 'x', sizeof key);
        EXPECT_EQ(lp_tax_choose(&m, key), c.valid ? -1 : 0) << c.types;
        if (!c.valid) {
            EXPECT_EQ(std::string(key, sizeof key), std::string(LP_COMMENT_KEY, '\0')) << c.types;
            continue;
        }
        const std::string ipi = part(key, LP_IPI_OBJECT_AT, 2) + "/" + part(key, LP_IPI_TYPE_AT, 2) + "/" +
                                part(key, LP_IPI_EXEMPT_AT, 7);
        const std::string icms = part(key, LP_ICMS_OBJECT_AT, 2) + "/" + part(key, LP_ICMS_TYPE_AT, 2) + "/" +
                                 part(key, LP_ICMS_EXEMPT_AT, 7);
        EXPECT_EQ(ipi, c.ipi) << c.types;
        EXPECT_EQ(icms, c.icms) << c.types;
    }
}

// A tax operation code in the table of the directory.
void tax_op(const char* dirkey, const char* code, char ipi, char icms, const char* exempt) {
    cetaxop_row r{};
    field_set(r.tax_op_code, code);
    r.ipi_tax[0] = ipi;
    r.icms_tax[0] = icms;
    field_set(r.tax_op_exempt, exempt);
    char path[512];
    buildpath(path, dirkey, "cetaxop.m");
    put_row(path, r);
}

TEST(LegalPaperTaxChoice, CommentKeysComeFromTheTaxOperationCodes) {
    set_key("LEGALPAPER", "INVOICE");
    // The codes stand in the sales ledger's directory only, where the
    // catalogue keeps them.
    tax_op("SLFILESDD", "T11", '1', '1', "");
    tax_op("SLFILESDD", "T32", '3', '2', "ISENTO");
    tax_op("SLFILESDD", "T23", '2', '3', "NT");
    // Each row lists three IPI codes, then three ICMS codes, and one code carries a type for both
    // taxes. In the first row the ICMS types of T11, T23 and T32 are 1, 3 and 2, so the product's
    // 2 wins and brings its text ISENTO. In the second, T32 stands among the IPI codes, where its
    // IPI type 3 beats the two 1s.
    struct {
        const char* codes[6];
        int result;
        const char* ipi_type;
        const char* icms_type;
        const char* icms_exempt;
    } cases[] = {
        {{"T11", "T11", "T11", "T11", "T23", "T32"}, -1, "1", "2", "ISENTO"},
        {{"T11", "T32", "T11", "T11", "T11", "T11"}, -1, "3", "1", ""},
        // A code not on file: no key can be trusted.
        {{"T11", "T11", "T11", "T11", "T11", "T99"}, 0, "", "", ""},
    };
    for (const auto& c : cases) {
        char codes[24] = {};
        // The codes lie in slots of four bytes, three characters and a NUL, so the sixth starts at
        // byte 20 and its NUL is the last of the 24 bytes.
        for (int i = 0; i < 6; ++i) std::snprintf(codes + 4 * i, 4, "%s", c.codes[i]);
        char path[512];
        buildpath(path, "SLFILESDD", "cetaxop.m");
        const int h = dbi_open(path, 0, 0, 0);
        ASSERT_GE(h, 0);
        char key[LP_COMMENT_KEY] = {};
        EXPECT_EQ(lp_tax_comment_keys(codes, key, h), c.result);
        dbi_close(h, 0);
        char own[LP_COMMENT_KEY] = {};
        EXPECT_EQ(lp_tax_comment_keys_open(codes, own), c.result);
        for (const char* k : {static_cast<const char*>(key), static_cast<const char*>(own)}) {
            if (c.result == 0) continue;
            EXPECT_EQ(part(k, LP_IPI_TYPE_AT, 2), c.ipi_type);
            EXPECT_EQ(part(k, LP_ICMS_TYPE_AT, 2), c.icms_type);
            EXPECT_EQ(part(k, LP_ICMS_EXEMPT_AT, 7), c.icms_exempt);
        }
    }
    // A code's own type, and a missing code.
    char type[2] = {'x', 'x'};
    // The last argument picks the tax: 1 for IPI, 2 for ICMS, and T32 was stored with 3 and 2.
    // Both bytes of the buffer start as x, so the string comparison also proves that a closing NUL
    // is written.
    EXPECT_EQ(lp_tax_op_type("T32", type, 2), -1);
    EXPECT_STREQ(type, "2");
    EXPECT_EQ(lp_tax_op_type("T32", type, 1), -1);
    EXPECT_STREQ(type, "3");
    int result = 1;
    // The scripted ENTER answers the pop-up for the missing code. The buffer still holds "3" from
    // the call before, so the empty string checked below means that it was cleared.
    const std::string shown = screen_scripted("ENTER\n", [&] { result = lp_tax_op_type("T99", type, 1); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(type[0], '\0');
    EXPECT_NE(shown.find("POPUP invalid_tax_op (\"T99\")"), std::string::npos) << shown;
}

// ---------------------------------------------------------------- the change test

TEST(LegalPaperChangeTest, OnlyAChangeAtSixDecimalsCounts) {
    // One memo runs through the whole test, so the steps depend on their order: each is compared
    // with what the calls before it left.
    lp_change_memo memo{};
    EXPECT_EQ(lp_tax_key_changed("1", "2", "1", "3", "Y", 18, 5, &memo), -1);  // from nothing
    // At six decimals 18.0000004 is 18.000000 and 4.9999996 is 5.000000, so that step changes
    // nothing, while 18.000002 differs in the sixth place. A change in one code, in the flag or in
    // one amount is enough.
    struct {
        const char* codes[4];
        const char* flag;
        double a1, a2;
        int changed;
    } steps[] = {
        {{"1", "2", "1", "3"}, "Y", 18, 5, 0},
        {{"1", "2", "1", "3"}, "Y", 18.0000004, 4.9999996, 0},  // beyond the sixth decimal
        {{"1", "2", "1", "3"}, "Y", 18.000002, 5, -1},
        {{"1", "2", "1", "3"}, "Y", 18.000002, 5, 0},  // the memo took the new values
        {{"1", "2", "4", "3"}, "Y", 18.000002, 5, -1},
        {{"1", "2", "4", "3"}, "N", 18.000002, 5, -1},
        {{"1", "2", "4", "3"}, "N", 18.000002, 6, -1},
        {{"1", "2", "4", "3"}, "N", 18.000002, 6, 0},
    };
    for (const auto& s : steps)
        EXPECT_EQ(lp_tax_key_changed(s.codes[0], s.codes[1], s.codes[2], s.codes[3], s.flag, s.a1, s.a2, &memo),
                  s.changed)
            << s.codes[2] << s.flag << " " << s.a1 << " " << s.a2;
}

// ---------------------------------------------------------------- order totals

struct line_case {
    int number;
    const char* type;
    const char* warehouse;
    const char* product;
    double value, vat;
    const char* icms_type;  // null: no legal-paper row
    double icms, discount;
};

// Builds an order as four kinds of rows: its header, its legal-paper header, its lines and, where
// a line has a tax type, the line's legal-paper row. An ASSERT that fails leaves this helper only;
// the calling test goes on with the failure recorded.
void put_order(const char* order, const char* del_state, const char* fixed_asset,
               const std::vector<line_case>& lines) {
    ophead_row h{};
    ophead_x hx{};
    field_set(h.order_number, order);
    ASSERT_EQ(ophead_write(-1, h, hx), 1);
    opheadl_row lh{};
    field_set(lh.order_no, order);
    field_set(lh.del_state, del_state);
    field_set(lh.fixed_asset_sale, fixed_asset);
    ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &lh, LP_ORDER_HEAD), -1);
    for (const auto& l : lines) {
        opdet_row row;
        opdet_x x;
        ASSERT_EQ(opdet_new_line(row, x, order, l.number, "EA"), 0);
        field_set(row.line_type, l.type);
        field_set(row.warehouse, l.warehouse);
        field_set(row.product, l.product);
        row.net_value = l.value;
        row.vat_amount = l.vat;
        ASSERT_EQ(opdet_write(-1, row, x), 1);
        if (!l.icms_type) continue;
        opdetl_row lp{};
        std::snprintf(lp.line_key, sizeof lp.line_key, "%-10.10s%4d", order, l.number);
        field_set(lp.icms_tax_type, l.icms_type);
        lp.icms_value = l.icms;
        lp.icms_discount = l.discount;
        ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &lp, LP_ORDER_LINE), -1);
    }
}

TEST(LegalPaperTotals, AnOrdersLinesAddUpByTheirTaxTypes) {
    set_key("LEGALPAPER", "INVOICE");
    set_key("LPFREIGHT", "FRETE");
    set_key("LPINSURE", "SEGURO");
    cestate_row state{};
    field_set(state.statcode, "MG");
    // Found through the delivery state in the legal-paper header and applied to a fixed-asset sale
    // alone: both orders below go to MG, yet only TOT2 has its base halved.
    state.fa_base_percent = 50;
    char path[512];
    buildpath(path, "CEFILESDD", "cestate.m");
    put_row(path, state);
    const std::vector<line_case> lines = {
        {1, "G", "W1", "P1", 100.004, 10.004, "1", 18.004, 2.004},  // taxed
        {2, "G", "W1", "P2", 50, 5, "4", 9, 1},                     // taxed with a discount
        {3, "G", "W1", "P3", 40, 4, "2", 7, 0},                     // exempt: no ICMS base
        {4, "G", "W1", "P4", 30, 3, "3", 5, 0},                     // not taxed: no ICMS base
        {5, "C", "", "", 999, 99, "1", 99, 99},                     // a comment adds nothing
        {6, "S", "", "FRETE", 20, 2, "1", 0, 0},                    // freight
        {7, "S", "", "SEGURO", 10, 1, "1", 0, 0},                   // insurance
        {8, "S", "", "TAXA", 5, 0.5, "1", 0, 0},                    // other expenses
        {9, "G", "W1", "P9", 70, 7, nullptr, 0, 0},                 // no row: the totals stop here
        {10, "G", "W1", "P1", 80, 8, "1", 14, 0},
    };
    put_order("TOT1", "MG", "N", lines);
    put_order("TOT2", "MG", "y", lines);  // a fixed-asset sale: the base at 50 %
    // The base takes the net value plus the ICMS discount of goods of types 1 and 4, and the net
    // value of services without their VAT: 102 + 51 + 35 = 188. TOT2, marked with a lower-case y,
    // gets half of each part, 94 in all.
    struct {
        const char* order;
        double icms_base;
    } cases[] = {{"TOT1", 100 + 2 + 50 + 1 + 20 + 10 + 5}, {"TOT2", 51 + 25.5 + 10 + 5 + 2.5}};
    for (const auto& c : cases) {
        lp_totals t{};
        const lp_total_flags all{1, 1, 1, 1, 1};
        // Empty on entry, so the routine fills in the product names from LPFREIGHT and LPINSURE.
        // Service lines with these products go to freight and insurance, VAT included (20 + 2 and
        // 10 + 1), the rest to other expenses.
        char freight[21] = {}, insurance[21] = {};
        EXPECT_EQ(lp_order_tax_totals(&t, &all, c.order, -1, freight, insurance, 2), -1);
        EXPECT_STREQ(freight, "FRETE");
        EXPECT_STREQ(insurance, "SEGURO");
        EXPECT_DOUBLE_EQ(t.freight, 22);
        EXPECT_DOUBLE_EQ(t.insurance, 11);
        EXPECT_DOUBLE_EQ(t.other, 5.5);
        EXPECT_DOUBLE_EQ(t.icms_value, 18 + 9 + 7 + 5);
        EXPECT_DOUBLE_EQ(t.icms_discount, 2 + 1);
        EXPECT_NEAR(t.icms_base, c.icms_base, 1e-9) << c.order;
        EXPECT_DOUBLE_EQ(t.vat, 10 + 5 + 4 + 3 + 2 + 1 + 0.5);
    }
    // Only the flagged totals are added, onto what the record held; a
    // freight product given is kept.
    lp_totals t{};
    // Starting figures other than zero tell adding from overwriting: 1 + 39 makes 40 of ICMS, and
    // the freight of 100 stays because its flag is off.
    t.icms_value = 1;
    t.freight = 100;
    const lp_total_flags icms_only{0, 1, 0, 0, 0};
    char freight[21] = "OWN", insurance[21] = {};
    EXPECT_EQ(lp_order_tax_totals(&t, &icms_only, "TOT1", -1, freight, insurance, 2), -1);
    EXPECT_DOUBLE_EQ(t.icms_value, 40);
    EXPECT_DOUBLE_EQ(t.freight, 100);
    EXPECT_DOUBLE_EQ(t.vat, 0);
    EXPECT_STREQ(freight, "OWN");
    // An order not on file adds nothing.
    EXPECT_EQ(lp_order_tax_totals(&t, &icms_only, "TOT9", -1, freight, insurance, 2), 0);
    EXPECT_DOUBLE_EQ(t.icms_value, 40);
}

// A scheduled order's lines (sodet.m) add up as an order's do: by their
// tax types, comments skipped, freight and insurance apart, the ICMS base
// whole (no fixed-asset share), up to the first line without its
// legal-paper row; the lines of another schedule are not taken.
TEST(LegalPaperTotals, AScheduledOrdersLinesAddUp) {
    set_key("LEGALPAPER", "INVOICE");
    set_key("LPFREIGHT", "FRETE");
    set_key("LPINSURE", "SEGURO");
    set_key("SOFILESDD", "so");
    char path[512];
    buildpath(path, "SOFILESDD", "sodet.m");
    dbi_handle details;
    AOpen(path, nullptr, 0, details.out(), 1, 0);
    ASSERT_TRUE(details.ok());
    struct so_line {
        const char* schedule;
        int number;
        const char* type;
        const char* warehouse;
        const char* product;
        double value, vat;
        const char* icms_type;
        double icms, discount;
    };
    const so_line lines[] = {
        {"SCH1", 1, "G", "W1", "P1", 100, 10, "1", 18, 2},
        {"SCH1", 2, "C", "", "", 999, 99, "1", 99, 99},
        {"SCH1", 3, "S", "", "FRETE", 20, 2, "1", 0, 0},
        {"SCH1", 4, "G", "W1", "P4", 30, 3, "3", 5, 0},
        {"SCH1", 5, "G", "W1", "P5", 70, 7, nullptr, 0, 0},
        {"SCH1", 6, "G", "W1", "P6", 80, 8, "1", 14, 0},
        {"SCH2", 1, "G", "W1", "P1", 500, 50, "1", 90, 0},
    };
    for (const so_line& l : lines) {
        sodet_row row{};
        char key[32];
        // Unlike an order line's key, this one pads the schedule to fifteen characters and fills
        // the number with zeros, as in 001. The detail row and its legal-paper row get the same
        // key, which pairs them.
        std::snprintf(key, sizeof key, "%-15.15s%03d", l.schedule, l.number);
        field_set(row.detail_key, key);
        field_set(row.line_type, l.type);
        field_set(row.warehouse, l.warehouse);
        field_set(row.product, l.product);
        row.line_value = l.value;
        row.vat_amount = l.vat;
        ASSERT_GE(dbi_write(details.get(), &row, sizeof row, 0), 0) << key;
        if (!l.icms_type) continue;
        sodetl_row lp{};
        field_set(lp.line_key, key);
        field_set(lp.icms_tax_type, l.icms_type);
        lp.icms_value = l.icms;
        lp.icms_discount = l.discount;
        ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &lp, LP_SCHED_LINE), -1) << key;
    }
    lp_totals t{};
    const lp_total_flags all{1, 1, 1, 1, 1};
    char freight[21] = {}, insurance[21] = {};
    EXPECT_EQ(lp_so_tax_totals(&t, &all, "SCH1", details.get(), freight, insurance, 2), -1);
    EXPECT_DOUBLE_EQ(t.freight, 22);
    EXPECT_DOUBLE_EQ(t.icms_value, 18 + 5);
    EXPECT_DOUBLE_EQ(t.icms_discount, 2);
    EXPECT_DOUBLE_EQ(t.icms_base, 100 + 2 + 20);
    EXPECT_DOUBLE_EQ(t.vat, 10 + 2 + 3);
    // A schedule without lines adds nothing.
    lp_totals none{};
    // Success with zero totals, whereas an order number not on file gives 0.
    EXPECT_EQ(lp_so_tax_totals(&none, &all, "SCH9", details.get(), freight, insurance, 2), -1);
    EXPECT_DOUBLE_EQ(none.vat, 0);
    set_key("SOFILESDD", nullptr);
}

}  // namespace
