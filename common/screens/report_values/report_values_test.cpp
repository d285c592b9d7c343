/*
 * Checks currency, rate and unit lookups, and the reading and writing of dictionary columns,
 * against a temporary company filled with known reference rows. Static objects fix the date and
 * create the company; ReferenceData then writes currencies, rate types, rates and units before the
 * first test runs. The tests share that data and the kept entries behind the lookups, so the
 * expected rates and decimals trace back to rows in SetUp. Column tests build rows in memory with
 * row_of, describe a column by hand in an rl_column and pass both to the read and write functions.
 * Cases that end the program run in a child process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/report_values/money_cache.h"
#include "common/screens/report_values/report_values.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "records/testing/temp_company.h"

namespace {

// Today is 15/03/24 and the nominal period 03 for every test here.
struct clock_setting {
    // The last argument replaces a date already in the environment, so the expected rates do not
    // depend on the machine's settings.
    clock_setting() { setenv("VESTRA_TODAY", "20240315", 1); }
} const clock_set;
// Must stand below clock_set: statics of one source file are set up in the order they are written,
// so the fixed date is in place before the company is created.
const auto* const company = temp_company();

// A row of a dictionary table built column by column.
class row_of {
public:
    // The row starts as reclen zero bytes, so a column that a test does not set holds NULs rather
    // than blanks.
    explicit row_of(const char* table) : d_(db_describe(table, 0)) {
        EXPECT_NE(d_, nullptr) << table;
        if (d_) bytes_.assign(static_cast<size_t>(d_->reclen), '\0');
    }
    ~row_of() { db_undescribe(d_); }
    // Returns the row itself so that calls can be chained on a temporary, which lives until the
    // full statement ends, after write() has run. Columns with a terminator go through field_set,
    // the others through field_pad.
    row_of& text(const char* column, const char* value) {
        const db_column* c = db_findcol(d_, column);
        EXPECT_NE(c, nullptr) << column;
        if (c && c->terminated) field_set(bytes_.data() + c->position, static_cast<size_t>(c->width), value);
        if (c && !c->terminated) field_pad(bytes_.data() + c->position, static_cast<size_t>(c->width), value);
        return *this;
    }
    // Copies the bytes of the double as they are; memcpy is used because a column's position need
    // not be aligned for a double.
    row_of& number(const char* column, double value) {
        const db_column* c = db_findcol(d_, column);
        EXPECT_NE(c, nullptr) << column;
        if (c) std::memcpy(bytes_.data() + c->position, &value, sizeof value);
        return *this;
    }
    row_of& date(const char* column, const char* date) {
        char digits[16];
        // Eight digits with leading zeros fill the column; the buffer's terminator is not copied,
        // so the byte after the column stays untouched.
        std::snprintf(digits, sizeof digits, "%08ld", datchk(date));
        const db_column* c = db_findcol(d_, column);
        if (c) std::memcpy(bytes_.data() + c->position, digits, 8);
        return *this;
    }
    // Counts from 0 in the order of the description, as rl_money_unit expects; the -1 for an
    // unknown name is also its mark for no column.
    int index(const char* column) const {
        for (size_t i = 0; i < d_->columns.size(); ++i)
            if (d_->columns[i].name == column) return static_cast<int>(i);
        return -1;
    }
    const db_column* col(const char* column) const { return db_findcol(d_, column); }
    // Opens and closes the table for each row, so a good write leaves no handle behind for the
    // lookups to meet. The ASSERT macros return from write() alone, so SetUp goes on to the next
    // row after a failure.
    void write() {
        char path[512];
        buildpath(path, d_->directory.c_str(), d_->file.c_str());
        const int h = dbi_open(path, 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        ASSERT_EQ(dbi_write(h, bytes_.data(), static_cast<int>(bytes_.size()), 0), 0) << d_->file;
        dbi_close(h, 0);
    }
    char* data() { return bytes_.data(); }

private:
    db_description* d_;
    std::vector<char> bytes_;
};

// gtest runs SetUp once, after static initialisation and before the first test. The rows have to
// be there by then: lookups are kept for the whole run, missing ones included, so a row added by a
// test could stay unseen if its code was asked for earlier.
class ReferenceData : public ::testing::Environment {
public:
    void SetUp() override {
        // The current nominal period.
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        char key[16] = "NLPERIOD";
        sysdir_rec r{};
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &r, sizeof r), 0);
        // Period 03 makes 1.16 the expected MO rate of EUR, between 1.14 for period 02 and 1.18
        // for period 04.
        field_set(r.value, "03");
        ASSERT_EQ(dbi_rewrt(h, &r, sizeof r, 0), 0);
        dbi_close(h, 0);
        struct {
            const char* code;
            const char* method;
            const char* precision;
        } currencies[] = {{"GBP", "*", "2"}, {"EUR", "*", "2"}, {"USD", "/", "2"}, {"JPY", "/", "0"}};
        for (const auto& c : currencies)
            row_of("currency_code")
                .text("currency_code", c.code)
                .text("base_currency", "GBP")
                .text("description", c.code)
                .text("conversion_method", c.method)
                .text("display_precision", c.precision)
                .text("rounding_method", "1")
                .number("smallest_unit", 0.01)
                .write();
        // Each literal holds two values: the first two characters are the type and the text from
        // index 3 is the frequency, so "MO P" gives type MO with frequency P.
        for (const char* t : {"SP S", "MO P", "YR Y"})
            row_of("currency_type").text("currency_type", std::string(t, 2).c_str()).text("frequency", t + 3).write();
        struct {
            const char* module;
            const char* transaction;
            const char* type;
        } defaults[] = {{"sy", "", "SP"}, {"op", "", "MO"}, {"po", "INV", "YR"}};
        // po has a row for INV alone. A further row for po with a blank transaction type would
        // break the MoneyColumns test, which relies on the search passing on to ("sy", "") and its
        // SP.
        for (const auto& d : defaults)
            row_of("currency_def_type")
                .text("module", d.module)
                .text("transaction_type", d.transaction)
                .text("currency_type", d.type)
                .write();
        struct {
            const char* year;
            const char* code;
            const char* type;
            const char* date;
            const char* period;
            double rate;
        } rates[] = {
            {"24", "EUR", "SP", "01/03/24", "", 1.15}, {"24", "EUR", "SP", "10/03/24", "", 1.17},
            {"24", "EUR", "SP", "16/03/24", "", 1.20},  // tomorrow
            {"23", "USD", "SP", "01/06/23", "", 1.30}, {"23", "USD", "SP", "01/11/23", "", 1.27},
            {"22", "USD", "SP", "01/12/22", "", 1.40}, {"24", "EUR", "MO", "", "02", 1.14},
            {"24", "EUR", "MO", "", "03", 1.16},       {"24", "EUR", "MO", "", "04", 1.18},
            {"24", "JPY", "YR", "", "", 160},          {"23", "JPY", "YR", "", "", 150},
        };
        for (const auto& r : rates) {
            row_of row("currency_rate");
            row.text("year", r.year)
                .text("currency_code", r.code)
                .text("currency_type", r.type)
                .text("base_currency", "GBP")
                .text("period", r.period)
                .number("rate", r.rate);
            // Rates per period or per year have no date; their from_date keeps the zero bytes of
            // the new row.
            if (*r.date) row.date("from_date", r.date);
            row.write();
        }
        row_of("st_unit_desc").text("unit", "BOX").text("description", "Box").text("dec_places", "0").write();
        row_of("st_unit_desc").text("unit", "KG").text("description", "Kilogram").text("dec_places", "3").write();
        row_of("st_unit_conv")
            .text("unit", "BOX")
            .text("converted_unit", "EACH")
            .text("conv_method", "*")
            .number("conv_factor", 12)
            .write();
        // Sets alt_unit, which the EACH row leaves unset, so the lookup test can see the flag come
        // through. That test also expects this conversion second, after EACH.
        row_of("st_unit_conv")
            .text("unit", "BOX")
            .text("converted_unit", "KG")
            .text("alt_unit", "Y")
            .text("conv_method", "R")
            .number("conv_factor", 2.5)
            .write();
        row_of("st_unit_conv")
            .text("unit", "KG")
            .text("converted_unit", "G")
            .text("conv_method", "/")
            .number("conv_factor", 0.001)
            .write();
    }
};
// gtest takes ownership of the object and deletes it; the variable exists so that the registration
// runs during static initialisation, ahead of the tests.
const auto* const reference = ::testing::AddGlobalTestEnvironment(new ReferenceData);

TEST(Interning, EqualCodesShareOneAddress) {
    // Two strings hold the same text at different addresses, so equal results show that the text
    // decides and not the pointer passed in.
    const std::string a = "EUR", b = "EUR";
    EXPECT_EQ(code_intern(a.c_str()), code_intern(b.c_str()));
    EXPECT_NE(code_intern("EUR"), code_intern("USD"));
    EXPECT_STREQ(code_intern("EUR"), "EUR");
    EXPECT_EQ(code_intern(nullptr), nullptr);
    EXPECT_STREQ(qmx_basecurr(), "GBP");
    EXPECT_EQ(money_base_currency(), code_intern("GBP"));
}

TEST(MoneyReference, CurrenciesTypesAndDefaults) {
    const money_currency_entry* usd = money_currency("USD");
    ASSERT_NE(usd, nullptr);
    EXPECT_EQ(usd->conversion, '/');
    EXPECT_EQ(usd->precision, 2);
    EXPECT_EQ(money_currency("XYZ"), nullptr);
    EXPECT_EQ(money_currency("XYZ"), nullptr);  // kept as missing
    // Four characters are one too many. EUR is on file, so a null here also shows that the code is
    // refused rather than cut to three.
    EXPECT_EQ(money_currency("EURO"), nullptr);
    EXPECT_EQ(money_type("MO")->kind, 1);
    EXPECT_EQ(money_type("ZZ"), nullptr);
    EXPECT_STREQ(money_default_type(nullptr, nullptr), "SP");
    EXPECT_STREQ(money_default_type("op", "ORD"), "MO");  // (op, "")
    EXPECT_STREQ(money_default_type("po", "INV"), "YR");
    EXPECT_STREQ(money_default_type("st", "ADJ"), "SP");  // ("sy", "")
}

TEST(MoneyReference, TheRateInForce) {
    const money_currency_entry* eur = money_currency("EUR");
    const money_currency_entry* usd = money_currency("USD");
    const money_currency_entry* gbp = money_currency("GBP");
    // Tomorrow's rate is not used; the latest up to today is.
    ASSERT_NE(money_rate(eur, "SP", "GBP"), nullptr);
    // 1.17 starts on 10/03/24 and replaces the 1.15 of 01/03/24; 1.20 starts one day after the
    // test date.
    EXPECT_DOUBLE_EQ(money_rate(eur, "SP", "GBP")->rate, 1.17);
    // No rate this year: the latest of the last year that has one.
    EXPECT_DOUBLE_EQ(money_rate(usd, "SP", "GBP")->rate, 1.27);
    // Per period: the current period's; per year: this year's.
    EXPECT_DOUBLE_EQ(money_rate(eur, "MO", "GBP")->rate, 1.16);
    // JPY has a yearly rate for both 24 and 23; the current year's 160 goes before the 150.
    EXPECT_DOUBLE_EQ(money_rate(money_currency("JPY"), "YR", "GBP")->rate, 160);
    // USD has rates for SP only, and a type without a rate is not replaced by another type.
    EXPECT_EQ(money_rate(usd, "MO", "GBP"), nullptr);
    // Through the base currency: multiplied for different methods, divided
    // for the same; the base currency against another inverts.
    EXPECT_DOUBLE_EQ(money_rate(eur, "SP", "USD")->rate, 1.17 * 1.27);
    // Fits the same rule with 1 as the base currency's own rate. GBP and EUR both have method '*',
    // so 1 is divided by 1.17; USD has '/', so in the next check 1 is multiplied by 1.27 and the
    // rate stays as it is.
    EXPECT_DOUBLE_EQ(money_rate(gbp, "SP", "EUR")->rate, 1 / 1.17);
    EXPECT_DOUBLE_EQ(money_rate(gbp, "SP", "USD")->rate, 1.27);
}

TEST(MoneyReference, UnitsWithTheirConversions) {
    const unit_entry* box = unit_lookup("BOX");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->decimals, 0);
    ASSERT_EQ(box->conversions.size(), 2u);
    EXPECT_EQ(box->conversions[0].to, code_intern("EACH"));
    EXPECT_EQ(box->conversions[1].method, 'R');
    EXPECT_EQ(box->conversions[1].alternative, 'Y');
    // PALLET has six characters, the longest length allowed, and fails because it is not on file;
    // TOOLONG has seven and is refused for its length.
    EXPECT_EQ(unit_lookup("PALLET"), nullptr);
    EXPECT_EQ(unit_lookup("TOOLONG"), nullptr);
}

// A money column of the rate table: its amount is the rate, its currency
// the row's currency code, its rate type the row's type.
struct money_column {
    row_of row{"currency_rate"};
    rl_money_unit mu;
    rl_column col;
    money_column() {
        mu.code_column = row.index("currency_code");
        mu.second_column = row.index("currency_type");
        mu.module = "po";
        col.table = "currency_rate";
        col.type = RL_MONEY;
        // Points into the same object, so a money_column has to stay where it was built: a copy
        // would still refer to the mu of the first one.
        col.money_unit = &mu;
        col.offset = row.col("rate")->position;
        col.length = 8;
    }
};

TEST(MoneyColumns, CurrencyAndRateTypeOfARow) {
    money_column m;
    m.row.text("currency_code", "EUR").text("currency_type", "MO").number("rate", 12.5);
    money_value v;
    moneycol_read(&m.col, m.row.data(), &v);
    EXPECT_EQ(v.amount, 12.5);
    EXPECT_EQ(v.currency, code_intern("EUR"));
    EXPECT_EQ(v.rate_type, code_intern("MO"));
    // A blank code is the base currency; a blank rate type the default of
    // the module (po) and transaction type.
    m.row.text("currency_code", "").text("currency_type", "");
    moneycol_read(&m.col, m.row.data(), &v);
    EXPECT_EQ(v.currency, code_intern("GBP"));
    EXPECT_STREQ(v.rate_type, "SP");
    m.mu.transaction_type = "INV";
    moneycol_read(&m.col, m.row.data(), &v);
    EXPECT_STREQ(v.rate_type, "YR");
    // Without a code column: the base currency.
    m.mu.code_column = -1;
    // With USD in the row, GBP can come only from the rule for a missing code column and not from
    // a blank code.
    m.row.text("currency_code", "USD");
    moneycol_read(&m.col, m.row.data(), &v);
    EXPECT_EQ(v.currency, code_intern("GBP"));
}

TEST(MoneyColumns, WritingPutsTheCodesBack) {
    money_column m;
    rl_value v;
    v.money.amount = 99.5;
    v.money.currency = code_intern("USD");
    v.money.rate_type = code_intern("YR");
    // code_table names no foreign table, so both codes lie in this row and are written along with
    // the amount. The row was empty before, so whatever is read back came from this call.
    col_write(&m.col, m.row.data(), &v);
    money_value back;
    moneycol_read(&m.col, m.row.data(), &back);
    EXPECT_EQ(back.amount, 99.5);
    EXPECT_STREQ(back.currency, "USD");
    EXPECT_STREQ(back.rate_type, "YR");
    rl_value got;
    col_read(&m.col, m.row.data(), &got);
    // Comparing addresses shows that the code is interned on the way through col_read too.
    EXPECT_EQ(got.money.currency, code_intern("USD"));
}

// A unit column of the conversion table: its quantity is the factor, its
// unit and decimals override those of the unit row the row's unit finds.
struct unit_column {
    row_of row{"st_unit_conv"};
    // Supplies column numbers of st_unit_desc for the foreign-row test; its own bytes are not
    // used.
    row_of unit_row{"st_unit_desc"};
    rl_money_unit mu;
    rl_column col;
    unit_column() {
        mu.code_column = row.index("converted_unit");
        mu.second_column = row.index("alt_unit");
        col.table = "st_unit_conv";
        col.type = RL_UNIT;
        col.money_unit = &mu;
        col.offset = row.col("conv_factor")->position;
        col.length = 8;
        // Differs from the decimals of BOX (0) and KG (3), so a 4 can come only from this default.
        col.default_decimals = 4;
    }
};

TEST(UnitColumns, DecimalsFromTheUnitOrTheOverride) {
    unit_column u;
    u.row.text("converted_unit", "KG").number("conv_factor", 2.5);
    unit_value v;
    unitcol_read(&u.col, u.row.data(), &v);
    EXPECT_EQ(v.quantity, 2.5);
    EXPECT_EQ(v.unit, code_intern("KG"));
    EXPECT_EQ(v.decimals, 3);  // the unit's own
    // alt_unit stands in as the override column: its digit 1 goes before the 3 of KG.
    u.row.text("alt_unit", "1");
    unitcol_read(&u.col, u.row.data(), &v);
    EXPECT_EQ(v.decimals, 1);  // whatever the unit
    u.row.text("alt_unit", "").text("converted_unit", "PALLET");
    unitcol_read(&u.col, u.row.data(), &v);
    EXPECT_EQ(v.decimals, 4);  // an unknown unit: the column's default
    u.row.text("converted_unit", "");
    unitcol_read(&u.col, u.row.data(), &v);
    // A blank code gives a null unit, not an interned empty text.
    EXPECT_EQ(v.unit, nullptr);
    // Writing decimals -1 leaves a blank override.
    rl_value w;
    w.unit.quantity = 7;
    w.unit.unit = code_intern("BOX");
    w.unit.decimals = -1;
    col_write(&u.col, u.row.data(), &w);
    EXPECT_EQ(u.row.data()[u.row.col("alt_unit")->position], ' ');
    unitcol_read(&u.col, u.row.data(), &v);
    EXPECT_EQ(v.unit, code_intern("BOX"));
    // The override is blank again, so the 0 is that of the BOX row.
    EXPECT_EQ(v.decimals, 0);
    w.unit.decimals = 2;
    col_write(&u.col, u.row.data(), &w);
    // The override is stored as the character of the digit, not as a binary number.
    EXPECT_EQ(u.row.data()[u.row.col("alt_unit")->position], '2');
}

TEST(UnitColumns, TheUnitOfAForeignRow) {
    // The conversion row's unit finds its unit row; that row's unit and
    // decimals override count.
    unit_column u;
    // Key 1 of the conversion row is built from that row and looked up as key 1 of st_unit_desc,
    // so unit KG finds the KG row written by SetUp.
    u.mu.code_table = {"st_unit_desc", 1, 1};
    // From here both column numbers count the columns of st_unit_desc, because the code now lies
    // in the foreign table.
    u.mu.code_column = u.unit_row.index("unit");
    u.mu.second_column = u.unit_row.index("dec_places");
    u.row.text("unit", "KG").number("conv_factor", 1000);
    unit_value v;
    unitcol_read(&u.col, u.row.data(), &v);
    EXPECT_EQ(v.unit, code_intern("KG"));
    EXPECT_EQ(v.decimals, 3);
    u.row.text("unit", "NONE");
    unitcol_read(&u.col, u.row.data(), &v);
    EXPECT_EQ(v.unit, nullptr);
    // Without a foreign row the decimals stay -1; the column's default of 4 is not used, unlike
    // for an unknown code in the owning row.
    EXPECT_EQ(v.decimals, -1);
    rl_value w;
    // The exit happens in a child process, so the test itself goes on. Even a value without a unit
    // ends the program here.
    EXPECT_EXIT(col_write(&u.col, u.row.data(), &w), ::testing::ExitedWithCode(1),
                "col_write: cannot update foreign unit info");
}

TEST(UnitColumns, AnIllegalOverrideEndsTheProgram) {
    unit_column u;
    u.row.text("converted_unit", "KG").text("alt_unit", "x");
    unit_value v;
    // x is neither blank nor a digit, and the program ends instead of falling back to the 3
    // decimals of KG.
    EXPECT_EXIT(unitcol_read(&u.col, u.row.data(), &v), ::testing::ExitedWithCode(1),
                "unitcol_read: illegal override dp x");
}

TEST(PlainColumns, ReadAndWriteThroughTheValue) {
    row_of row("currency_rate");
    char text[8] = {};
    // The values follow the field order of rl_column: table, type, money_unit, offset, length. A
    // plain column needs no money_unit.
    rl_column code{"currency_rate", DB_TEXT, nullptr, row.col("currency_code")->position, 4};
    rl_value v;
    v.text = text;
    v.text_size = sizeof text;
    std::strcpy(text, "CHF");
    col_write(&code, row.data(), &v);
    // Emptied so that CHF can come back only from the row.
    std::strcpy(text, "");
    col_read(&code, row.data(), &v);
    EXPECT_STREQ(text, "CHF");
    rl_column rate{"currency_rate", DB_DOUBLE, nullptr, row.col("rate")->position, 8};
    v.number = 3.25;
    col_write(&rate, row.data(), &v);
    v.number = 0;
    col_read(&rate, row.data(), &v);
    EXPECT_EQ(v.number, 3.25);
    // Type 40 lies outside the ranges of plain_type and is neither money (6) nor unit (12), so the
    // read has no way to handle it.
    rl_column bad{"currency_rate", 40, nullptr, 0, 4};
    EXPECT_EXIT(col_read(&bad, row.data(), &v), ::testing::ExitedWithCode(1), "col_read");
}

}  // namespace
