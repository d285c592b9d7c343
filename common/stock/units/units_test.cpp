/*
 * Checks the unit library from plain quantity arithmetic up to the settling of a line's unit, the
 * despatch check and the unit records with their formats. The arithmetic tests need no data, while
 * the tests of the Units fixture start from the same few unit and conversion rows, written afresh
 * each time. Calls that show messages run through in_process with the keys to be pressed, and the
 * returned status and transcript are checked afterwards. System keys that the library reads once
 * must be set before the call that first reads them. Library results kept in shared rows are
 * compared before the next call.
 */
#include "common/stock/units/unit_records.h"
#include "common/stock/units/units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;

// Obtained while the file's static data is initialised. The tests reach tables and system keys
// through the support functions, not through this pointer.
TempCompanyEnvironment* const company = temp_company();

// The one description goes into both the short and the long field. Decimals are a digit text, as
// in the table, not a number.
stunitd_row unit(const char* code, const char* description, const char* decimals) {
    stunitd_row r{};
    field_set(r.unit_code, code);
    field_set(r.description, description);
    field_set(r.long_description, description);
    field_set(r.no_of_decs, decimals);
    return r;
}

// The row holds for one direction only: KG to G does not answer G to KG. The blank method matches
// the " " the tests pass to unit_conv_exists, and the operator goes into the first character of
// conv_method. A break of 0 stands for no quantity step.
stunitc_row conversion(const char* from, const char* to, double factor, char method, double to_from_break = 0) {
    stunitc_row r{};
    field_pad(r.from_unit, sizeof r.from_unit, from);
    field_pad(r.to_unit, sizeof r.to_unit, to);
    r.method = ' ';
    r.conv_factor = factor;
    r.conv_method[0] = method;
    r.to_to_from_break = to_from_break;
    return r;
}

// Warehouse and product together give the key "W1SHIRT" passed to the library. All other fields
// are zero, so a test has no sales, purchase or despatch unit and no own factor until it sets
// them. Empty decimals mean the product has none of its own.
stock_row product(const char* stock_unit, const char* decimals = "") {
    stock_row s{};
    std::memcpy(s.warehouse, "W1", 2);
    field_set(s.product, "SHIRT");
    field_set(s.unit_code, stock_unit);
    field_set(s.number_of_dp, decimals);
    return s;
}

class Units : public ::testing::Test {
protected:
    // Both tables are emptied first, so rows left by an earlier test cannot answer a lookup.
    // STUNITDEF and STQTYDEC are not set here; a test that depends on them sets them itself.
    void SetUp() override {
        clear_table("st/stunitd.m");
        clear_table("st/stunitc.m");
        put_row("st/stunitd.m", unit("EA", "Each", "0"));
        put_row("st/stunitd.m", unit("KG", "Kilogram", "3"));
        put_row("st/stunitd.m", unit("G", "Gram", "1"));
        put_row("st/stunitd.m", unit("BOX", "Box", "0"));
        // Two decimals for a pack are what the despatch test needs: 10 EA become 3.33 packs, which
        // give back 9.99 and not 10.
        put_row("st/stunitd.m", unit("PK3", "Pack of 3", "2"));
        put_row("st/stunitc.m", conversion("KG", "G", 1000, '*'));
        // The last argument is the quantity step that unit_check hands back through to_from_break.
        put_row("st/stunitc.m", conversion("BOX", "EA", 12, '*', 12));
        put_row("st/stunitc.m", conversion("PK3", "EA", 3, '*'));
        // With this key the product's own sales and purchase factors take part in unit_conv_check.
        set_key("STPRODCONV", "YES");
        set_key("OPCHKDESP", nullptr);
    }
};

// ---------------------------------------------------------------- quantities

TEST(UnitQuantities, ConvertByOperator) {
    // The apply and unapply functions share one signature, so a pointer in each row lets a single
    // table drive them and their aliases.
    struct qty_case {
        const char* what;
        double (*fn)(double, int, double, const char*);
        double qty;
        int decimals;
        double factor;
        const char* op;
        double expect;
    };
    // Unapply works the operator backwards: "*" 3 on 10 gives 10 / 3 = 3.33, and "/" 3 on 1 gives
    // 1 x 3 = 3. "R" gives 1 / 4 = 0.25 in both directions, whatever the factor. A zero factor or
    // an unknown operator yields 0 and not the quantity, so a caller cannot take the result for a
    // 1:1 conversion.
    const qty_case cases[] = {
        {"zero factor", unit_qty_apply, 10, 2, 0, "*", 0},
        {"reciprocal ignores the factor", unit_qty_apply, 4, 2, 3, "R", 0.25},
        {"reciprocal of zero", unit_qty_apply, 0, 2, 3, "R", 0},
        {"divide, rounded", unit_qty_apply, 1, 2, 3, "/", 0.33},
        {"multiply", unit_qty_apply, 2, 2, 12, "*", 24},
        {"purchase factor divides", unit_qty_apply, 24, 2, 12, "/", 2},
        {"unknown operator", unit_qty_apply, 5, 2, 2, "x", 0},
        {"unapply multiply", unit_qty_unapply, 10, 2, 3, "*", 3.33},
        {"unapply divide", unit_qty_unapply, 1, 2, 3, "/", 3},
        {"unapply reciprocal", unit_qty_unapply, 4, 2, 3, "R", 0.25},
        {"unapply zero factor", unit_qty_unapply, 4, 2, 0, "/", 0},
        {"alias apply2", unit_qty_apply2, 1, 3, 3, "/", 0.333},
        {"alias unapply3", unit_qty_unapply3, 1, 0, 3, "/", 3},
    };
    for (const qty_case& c : cases) EXPECT_DOUBLE_EQ(c.fn(c.qty, c.decimals, c.factor, c.op), c.expect) << c.what;
}

TEST(UnitQuantities, TwoStepConversions) {
    EXPECT_DOUBLE_EQ(unit_qty_reconvert(7.777, 2, 5, "*", 5, "/"), 7.777);  // cancelling pair: unrounded
    // Worked step by step this would be 7.777 / 5 = 1.56 and then 1.56 x 5 = 7.8, so the unchanged
    // 7.777 proves that the steps were skipped.
    EXPECT_DOUBLE_EQ(unit_qty_apply_both(7.777, 2, 5, "/", 5, "*"), 7.777);
    // 2 x 12 = 24, then 24 / 4 = 6.
    EXPECT_DOUBLE_EQ(unit_qty_apply_both(2, 2, 12, "*", 4, "/"), 6);
    // The first conversion is taken back, 24 / 12 = 2, and the second applied, 2 x 3 = 6.
    EXPECT_DOUBLE_EQ(unit_qty_reconvert(24, 2, 12, "*", 3, "*"), 6);
    EXPECT_DOUBLE_EQ(unit_qty_apply_both(1, 2, 3, "/", 3, "/"), 0.11);  // each step rounded
}

TEST(UnitQuantities, WholeMultiples) {
    struct multiple_case {
        double qty, step;
        int expect;
    };
    // Step 0 accepts any quantity. 2.9999999999 passes as 3, so the small residue of
    // floating-point arithmetic does not spoil a whole multiple, while 2.5 by 1 fails. Neither
    // number need be whole: 0.75 is three steps of 0.25.
    const multiple_case cases[] = {
        {12, 0, 1}, {12, 4, 1}, {2.9999999999, 1, 1}, {2.5, 1, 0}, {-2.5, 1, 1}, {10, 3, 0}, {0.75, 0.25, 1},
    };
    for (const multiple_case& c : cases) EXPECT_EQ(qty_is_multiple(c.qty, c.step), c.expect) << c.qty << " by " << c.step;
}

TEST(UnitQuantities, OperatorInverted) {
    // The operators are changed in place, so they must be writable arrays and not literals. "R"
    // stays as it is because a reciprocal undoes itself: 4 gives 0.25, and 0.25 gives 4.
    char a[2] = "*", b[2] = "/", c[2] = "R";
    unit_op_invert(a);
    unit_op_invert(b);
    unit_op_invert(c);
    EXPECT_STREQ(a, "/");
    EXPECT_STREQ(b, "*");
    EXPECT_STREQ(c, "R");
}

// ---------------------------------------------------------------- codes

TEST_F(Units, DescriptionsAndExistence) {
    EXPECT_STREQ(unit_description(1, "BOX"), "Box");
    EXPECT_STREQ(unit_description(1, "*BOX"), "Box");  // the star is ignored
    // Flag 0 switches the lookup off, so the text is empty although BOX has a row.
    EXPECT_STREQ(unit_description(0, "BOX"), "");
    EXPECT_STREQ(unit_description(1, "*value"), "");
    EXPECT_STREQ(unit_description(1, "NONE"), "");
    EXPECT_EQ(unit_exists(1, "KG"), 1);
    EXPECT_EQ(unit_exists(1, "NONE"), 0);
    // With flag 0 nothing is checked and even a code without a row passes; a blank code passes
    // with the flag set as well.
    EXPECT_EQ(unit_exists(0, "NONE"), 1);
    EXPECT_EQ(unit_exists(1, "      "), 1);
    // Equal codes need no conversion row; the table holds none from KG to KG.
    EXPECT_EQ(unit_conv_exists("KG", "KG", " "), 1);
    EXPECT_EQ(unit_conv_exists("KG", "G", " "), 1);
    // Only the KG to G row exists, and it is not read backwards.
    EXPECT_EQ(unit_conv_exists("G", "KG", " "), 0);
}

TEST_F(Units, DecimalsOfAQuantity) {
    char text[2];
    // "*value" has no unit row, so the 3 can only come from the line's own digit.
    EXPECT_EQ(unit_decimals(1, "*value", text, "3", 2), 3);  // the line's own, even with check
    EXPECT_STREQ(text, "3");
    // A blank counts as no digit of its own, and without a unit row the default 2 remains.
    EXPECT_EQ(unit_decimals(1, "*value", text, " ", 2), 2);
    EXPECT_EQ(unit_decimals(1, "KG", text, "", 2), 3);  // the unit's own
    EXPECT_EQ(unit_decimals(1, "*KG", text, "", 2), 3);
    EXPECT_EQ(unit_decimals(0, "KG", text, "", 2), 2);  // without check: the default
    // The line's own 1 goes before the 3 of the KG row.
    EXPECT_EQ(unit_decimals(1, "KG", text, "1", 2), 1);
    // A unit without a row is no error here; the default is used and also written into the text.
    EXPECT_EQ(unit_decimals(1, "NONE", text, "", 4), 4);
    EXPECT_STREQ(text, "4");
}

TEST_F(Units, DefaultUnitAndUnitOfAUse) {
    // Set before the lambda runs, because the library reads the default unit once and keeps it.
    set_key("STUNITDEF", "EA");
    EXPECT_EQ(in_process([] {
                  char u[7];
                  unit_default_code(u);
                  // The default unit comes back filled with blanks to 6 characters, whereas the
                  // units taken from the product below come back without them. A caller comparing
                  // codes has to allow for both forms.
                  EXPECT_STREQ(u, "EA    ");
                  stock_row s = product("KG");
                  field_set(s.selling_units, "BOX");
                  unit_code_of(u, &s, UNIT_USE_SALES);
                  EXPECT_STREQ(u, "BOX");
                  unit_code_of(u, &s, UNIT_USE_PURCHASE);  // no purchase unit: the stock unit
                  EXPECT_STREQ(u, "KG");
                  stock_row none{};
                  unit_code_of(u, &none, UNIT_USE_STOCK);  // nothing at all: the default
                  EXPECT_STREQ(u, "EA    ");
              }).status,
              0);
}

// What the units read once of a company is read anew when a company is
// opened, as at a program's start: the default unit from the system key
// and the unit records through a handle of the company just opened.
TEST_F(Units, ACompanyOpenedAnewIsReadAnew) {
    set_key("STUNITDEF", "EA");
    const child_result r = in_process([] {
        char u[7];
        unit_default_code(u);
        EXPECT_STREQ(u, "EA    ");
        // This read makes the library use its unit table before the shutdown, so the reads after
        // reopening would fail on a handle kept from the earlier opening.
        EXPECT_STREQ(unit_description(1, "KG"), "Kilogram");
        // The library already holds EA at this point; the new key value can reach it only through
        // the reopening below.
        set_key("STUNITDEF", "BOX");
        dbi_shutdown();
        ASSERT_EQ(db_company_open("t1"), 0);
        unit_default_code(u);
        EXPECT_STREQ(u, "BOX   ");
        EXPECT_STREQ(unit_description(1, "KG"), "Kilogram");
        // A second code, so the answer cannot come from the row left by the KG read.
        EXPECT_STREQ(unit_description(1, "G"), "Gram");
    });
    EXPECT_EQ(r.status, 0);
}

TEST_F(Units, ProductFactorsByUse) {
    struct factor_case {
        const char* what;
        int use;
        const char* unit;
        int found;
        double factor;
        char op;
    };
    // Both factors are 12, so the operator alone shows which of the two units was applied.
    stock_row s = product("EA");
    field_set(s.selling_units, "DOZ");
    field_set(s.purchase_units, "CASE");
    s.selling_factor = 12;
    s.purchase_factor = 12;
    // A sales unit converts to stock with "*", a purchase unit with "/". The sales use looks at
    // the sales unit alone, so CASE is not found there, while the stock use considers both units.
    const factor_case cases[] = {
        {"sales unit", UNIT_USE_SALES, "DOZ", 1, 12, '*'},
        {"purchase unit", UNIT_USE_PURCHASE, "CASE", 1, 12, '/'},
        {"sales use, other unit", UNIT_USE_SALES, "CASE", 0, 0, 0},
        {"stock use, purchase unit", UNIT_USE_STOCK, "CASE", 1, 12, '/'},
        {"stock use, sales unit", UNIT_USE_STOCK, "DOZ", 1, 12, '*'},
    };
    for (const factor_case& c : cases) {
        ASSERT_EQ(unit_product_factor(&s, c.use, c.unit), c.found) << c.what;
        // Without a match the work row holds nothing that belongs to this case, so it is not
        // compared.
        if (!c.found) continue;
        EXPECT_DOUBLE_EQ(unit_work_factor(), c.factor) << c.what;
        EXPECT_EQ(unit_work_operator()[0], c.op) << c.what;
    }
    // 2 sales units are 24 stock units; 24 purchase units are 2 stock units.
    unit_product_factor(&s, UNIT_USE_SALES, "DOZ");
    EXPECT_DOUBLE_EQ(unit_qty_apply(2, 2, unit_work_factor(), unit_work_operator()), 24);
    unit_product_factor(&s, UNIT_USE_PURCHASE, "CASE");
    EXPECT_DOUBLE_EQ(unit_qty_apply(24, 2, unit_work_factor(), unit_work_operator()), 2);

    // A purchase unit whose factor is 1 decides alone, even when it is the
    // sales unit as well.
    field_set(s.purchase_units, "DOZ");
    // The sales factor is still 12, so a result of 1 would mean that the sales unit had been tried
    // after the purchase unit.
    s.purchase_factor = 1;
    EXPECT_EQ(unit_product_factor(&s, UNIT_USE_STOCK, "DOZ"), 0);
}

// ---------------------------------------------------------------- settling

TEST_F(Units, LineUnitSettledAgainstTheStockUnit) {
    // Three ENTER keys are supplied for the messages of the three refused calls at the end of the
    // lambda.
    const child_result r = in_process(
        [] {
            stock_row s = product("G");
            char unit[7] = "*KG", decs[2] = "", op[2] = "";
            // The breaks start at -1, a value no conversion row here holds, so a result that was
            // never written can be told from a break of 0.
            double factor = 0, ftb = -1, tfb = -1;
            ASSERT_EQ(unit_check("W1SHIRT", &s, unit, decs, UNIT_USE_SALES, op, &factor, 1, 2, 1, &ftb, &tfb,
                                 UNIT_OPT_PRODUCT, 0),
                      1);
            EXPECT_DOUBLE_EQ(factor, 1000);  // looked up as KG
            EXPECT_STREQ(op, "*");
            // The digit is that of the KG line unit, not the default 2 and not the 1 of the stock
            // unit G.
            EXPECT_STREQ(decs, "3");

            stock_row boxed = product("EA");
            std::strcpy(unit, "BOX");
            ASSERT_EQ(unit_check("W1SHIRT", &boxed, unit, decs, UNIT_USE_SALES, op, &factor, 1, 2, 1, &ftb, &tfb, 0, 0),
                      1);
            EXPECT_DOUBLE_EQ(factor, 12);
            // The step of 12 comes from the BOX to EA row.
            EXPECT_DOUBLE_EQ(tfb, 12);

            // A blank line unit takes the product's stock unit; the stock
            // unit's decimals are the product's own.
            stock_row own = product("KG", "1");
            char blank[7] = "";
            ASSERT_EQ(unit_check("W1SHIRT", &own, blank, decs, UNIT_USE_STOCK, op, &factor, 1, 2, 1, &ftb, &tfb,
                                 UNIT_OPT_PRODUCT, 0),
                      1);
            EXPECT_STREQ(blank, "KG");
            // KG itself has 3 decimals; the product's own digit goes before it.
            EXPECT_STREQ(decs, "1");
            EXPECT_DOUBLE_EQ(factor, 1);

            // Stock kept by value: 1:1.
            stock_row value = product("*value");
            std::strcpy(unit, "KG");
            ASSERT_EQ(unit_check("W1SHIRT", &value, unit, decs, UNIT_USE_SALES, op, &factor, 1, 2, 1, &ftb, &tfb, 0, 0),
                      1);
            EXPECT_DOUBLE_EQ(factor, 1);

            // Missing unit: its message and 0; no conversion: 0.
            std::strcpy(unit, "NONE");
            // The line unit is both input and output, so the buffer is filled again before each
            // call.
            EXPECT_EQ(unit_check("W1SHIRT", &s, unit, decs, UNIT_USE_SALES, op, &factor, 1, 2, 1, &ftb, &tfb, 0, 0), 0);
            // EA has a unit row, so this call gets past the unit check and fails for want of a
            // conversion from EA to G.
            std::strcpy(unit, "EA");
            EXPECT_EQ(unit_check("W1SHIRT", &s, unit, decs, UNIT_USE_SALES, op, &factor, 1, 2, 1, &ftb, &tfb, 0, 0), 0);
            // Mode -2 keeps the caller's conversion when none is found.
            factor = 7;
            std::strcpy(op, "/");
            EXPECT_EQ(unit_check("W1SHIRT", &s, unit, decs, UNIT_USE_SALES, op, &factor, 1, 2, 1, &ftb, &tfb, 0, -2), 0);
            EXPECT_DOUBLE_EQ(factor, 7);
            EXPECT_STREQ(op, "/");
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("missing_unit (\"NONE\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("unit_conv_missing"), std::string::npos);
}

TEST_F(Units, ConversionBetweenTwoUnits) {
    const child_result r = in_process(
        [] {
            double factor = 0;
            char op[2] = "";
            char from[7] = "KG";
            // The given pair 5 and "/" is the same in the calls without a product, so an outcome
            // of 5 with "*" shows that the given conversion was inverted and no row was used.
            EXPECT_EQ(unit_conv_check("", from, "", "*value", &factor, op, 5, "/", nullptr, UNIT_USE_SALES, 1), -1);
            EXPECT_DOUBLE_EQ(factor, 1);
            EXPECT_STREQ(op, "*");
            EXPECT_EQ(unit_conv_check("", from, "", "G", &factor, op, 5, "/", nullptr, UNIT_USE_SALES, 1), -1);
            EXPECT_DOUBLE_EQ(factor, 1000);
            // A blank unit on one side: the given conversion inverted.
            char blank[7] = "";
            // The default from is blank too, so the unit stays blank, which the next call relies
            // on. The result is -1, settled, although no row was read.
            EXPECT_EQ(unit_conv_check("", blank, "", "G", &factor, op, 5, "/", nullptr, UNIT_USE_SALES, 1), -1);
            EXPECT_DOUBLE_EQ(factor, 5);
            EXPECT_STREQ(op, "*");
            // A blank from unit takes the default from.
            EXPECT_EQ(unit_conv_check("", blank, "BOX", "EA", &factor, op, 5, "/", nullptr, UNIT_USE_SALES, 1), -1);
            EXPECT_STREQ(blank, "BOX   ");
            EXPECT_DOUBLE_EQ(factor, 12);
            // The product's own factors, both ways, with STPRODCONV.
            stock_row s = product("EA");
            // DOZ has neither a unit row nor a conversion row, so only the product's own factor
            // can settle it.
            field_set(s.selling_units, "DOZ");
            s.selling_factor = 12;
            char doz[7] = "DOZ";
            EXPECT_EQ(unit_conv_check("W1SHIRT", doz, "", "EA", &factor, op, 1, "*", &s, UNIT_USE_SALES, 2), -1);
            EXPECT_STREQ(op, "*");
            char ea[7] = "EA";
            // In the opposite direction the factor stays 12 and the operator turns: 24 EA / 12 = 2
            // DOZ.
            EXPECT_EQ(unit_conv_check("W1SHIRT", ea, "", "DOZ", &factor, op, 1, "*", &s, UNIT_USE_SALES, 2), -1);
            EXPECT_DOUBLE_EQ(factor, 12);
            EXPECT_STREQ(op, "/");
            // No conversion row: 0 and the given pair inverted.
            char g[7] = "G";
            // The outputs are the same as for the blank unit above; only the result, 0 against -1,
            // tells a missing conversion from a settled one.
            EXPECT_EQ(unit_conv_check("", g, "", "KG", &factor, op, 5, "/", nullptr, UNIT_USE_SALES, 1), 0);
            EXPECT_DOUBLE_EQ(factor, 5);
            EXPECT_STREQ(op, "*");
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(Units, DespatchQuantityAgainstTheDespatchUnit) {
    struct despatch_case {
        const char* mode;  // OPCHKDESP
        int quiet;
        const char* script;
        int expect;
        double qty_out;
        int decimals_out;
    };
    // 10 EA / 3 = 3.33 packs at the 2 decimals of PK3, and 3.33 x 3 = 9.99 does not give back 10.
    // An accepted check returns the 3.33 packs, a refused one the untouched 10 in stock units. "F"
    // refuses outright, "W" leaves it to the clerk unless the call is quiet.
    const despatch_case cases[] = {
        {"F", 0, "ENTER\n", 0, 10, 2},     // 3.33 packs do not give back 10
        {nullptr, 0, "", 1, 3.33, 2},      // no check
        {"W", 1, "", 1, 3.33, 2},          // a quiet warning accepts
        {"W", 0, "F9\n", 1, 3.33, 2},      // the clerk accepts the warning
        {"W", 0, "F1\n", 0, 10, 2},        // ... or refuses it
    };
    for (const despatch_case& c : cases) {
        set_key("OPCHKDESP", c.mode);
        const child_result r = in_process(
            [&] {
                stock_row s = product("EA", "2");
                field_set(s.despatch_units, "PK3");
                double qty = 0;
                int decimals = -1;
                EXPECT_EQ(despatch_conv_check(10, &qty, &decimals, c.quiet, &s), c.expect);
                EXPECT_DOUBLE_EQ(qty, c.qty_out);
                EXPECT_EQ(decimals, c.decimals_out);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << (c.mode ? c.mode : "none") << "\n" << r.transcript;
        // The mode is tested for null first, because a std::string must not be built from a null
        // pointer.
        if (c.mode && std::string(c.mode) == "F") { EXPECT_NE(r.transcript.find("desp_conv_bad"), std::string::npos); }
    }
    // A whole number of packs converts back exactly.
    set_key("OPCHKDESP", "F");
    EXPECT_EQ(in_process([] {
                  stock_row s = product("EA", "2");
                  field_set(s.despatch_units, "PK3");
                  double qty = 0;
                  int decimals = -1;
                  // 9 / 3 = 3 and 3 x 3 = 9, so the strict mode accepts it and no key press is
                  // supplied.
                  EXPECT_EQ(despatch_conv_check(9, &qty, &decimals, 0, &s), 1);
                  EXPECT_DOUBLE_EQ(qty, 3);
              }).status,
              0);
}

}  // namespace

// ---------------------------------------------------------------- unit records

TEST_F(Units, UnitRecordWithItsFormats) {
    set_key("STQTYDEC", "4");
    struct record_case {
        const char* code;
        const char* override_decimals;
        int found;
        int decimals;
        const char* format;
        const char* picture;
        const char* unit_code;
        const char* digit;
    };
    // An empty override counts as none, so "*KG" takes the 3 of its row. A code too long for the
    // field is cut to 6 characters, NOSUCHUNIT to NOSUCH. A unit not on file takes the override,
    // else STQTYDEC, and its row receives that digit as well. A blank code counts as found; its
    // row holds the STQTYDEC digit 4 even where the override 0 sets the decimals and formats.
    const record_case cases[] = {
        {"PK3", nullptr, 1, 2, "%-20.2f", "N20.2f", "PK3", "2"},
        {"PK3", "3", 1, 3, "%-20.3f", "N20.3f", "PK3", "2"},  // the override wins, the row keeps its own
        {"*KG", "", 1, 3, "%-20.3f", "N20.3f", "KG", "3"},
        {"NOSUCHUNIT", nullptr, 0, 4, "%-20.4f", "N20.4f", "NOSUCH", "4"},
        {"NONE", "1", 0, 1, "%-20.1f", "N20.1f", "NONE", "1"},
        {"", nullptr, 1, 4, "%-20.4f", "N20.4f", "", "4"},
        {"      ", "0", 1, 0, "%-20.0f", "N20.0f", "", "4"},
    };
    const child_result r = in_process([&] {
        unit_settings_load();  // this process may have loaded them before the key was set
        for (const record_case& c : cases) {
            SCOPED_TRACE(c.code);
            stunitd_row row;
            // Filling the row with 'x' first makes a field that the read leaves unwritten show up
            // in the comparisons below, above all where no unit is found.
            std::memset(&row, 'x', sizeof row);
            char format[UNIT_FORMAT_SIZE] = {}, picture[UNIT_FORMAT_SIZE] = {};
            int decimals = -1;
            EXPECT_EQ(unit_record_read(c.code, row, c.override_decimals, format, picture, &decimals), c.found);
            EXPECT_EQ(decimals, c.decimals);
            EXPECT_STREQ(format, c.format);
            EXPECT_STREQ(picture, c.picture);
            EXPECT_EQ(std::string(field_text(row.unit_code)), c.unit_code);
            EXPECT_EQ(std::string(field_text(row.no_of_decs, 1)), c.digit);
            if (!c.found) {
                EXPECT_EQ(std::string(field_text(row.long_description)), "** Unit not on file **");
                EXPECT_EQ(std::string(field_text(row.description)), "** Unit no");  // its first 10 characters
            }
        }
        EXPECT_GE(unit_desc_handle(), 0);
        EXPECT_EQ(unit_desc_open(), unit_desc_handle());  // one handle for the run
        EXPECT_GE(unit_conv_open(), 0);
        unit_desc_close();
        EXPECT_GE(unit_desc_handle(), 0);  // closing leaves the table open
    });
    EXPECT_EQ(r.status, 0);
}
