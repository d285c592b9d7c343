/*
 * Exercises the dictionary helpers that describe tables, columns and keys, and those that turn
 * stored column values into text, check them, convert them and compare them. The DictionaryTypes
 * and DictionaryValues tests work on columns built by hand. The DictionaryHelpers tests first
 * create and open a company, so that real table descriptions can be read. Tests of browses, forms
 * and pop-ups pass a lambda and a script of keys to a runner, then compare what the lambda noted
 * (run.out) and what the screen layer logged (run.transcript). Many of the checks answer in three
 * ways: 1 for a match, 0 for a refusal and -1 where there was nothing to restrict or look up.
 */
#include "records/tables/dbfuncs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "records/services/services_test_support.h"

namespace {

// The name follows from the position, so column(1, 8, 4) is called "c8". For texts, terminated
// means that the width counts a closing NUL: width 5 then holds four characters, and five when it
// is false.
db_column column(int type, int position, int width, bool terminated = true) {
    db_column c;
    c.name = "c" + std::to_string(position);
    c.type = type;
    c.position = position;
    c.width = width;
    c.terminated = terminated;
    return c;
}

// Gives the value's memory image as a string, in the machine's own byte order. The length is
// passed explicitly because the image of a number usually contains zero bytes, which would
// otherwise cut it short.
template <class T>
std::string bytes(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Converts one stored value through DbValToString and returns the text, or "(unknown type)" when
// the call answers 0. That marker keeps an unsupported type apart from a value whose text is
// empty, such as day 0.
std::string value_string(const std::string& stored, int type, int width = 0, const char* decimals = "",
                         int out_len = 60) {
    char out[128];
    // The filler makes a missing terminator visible: the result would then run on into '#'
    // characters and fail the comparison, while the NUL in the last byte keeps the read inside the
    // buffer.
    std::memset(out, '#', sizeof out);
    out[sizeof out - 1] = '\0';
    if (!DbValToString(out, stored.data(), type, width, decimals, out_len)) return "(unknown type)";
    return out;
}

// A script of n Enter keys.
std::string enter_keys(int n) {
    std::string script;
    for (int i = 0; i < n; ++i) script += "ENTER\n";
    return script;
}

// Both fields are arrays of eight, matching the slots[8][21] that the key part test passes, and
// each name holds 20 characters plus a NUL in its slot.
const char* KEY_FORMS = R"(form keys
  field key_column_name  -S20  2 2   array=8
  field range_separator  -S1   2 24  array=8
end
)";

class DictionaryHelpers : public ServicesTest {
protected:
    // The form file and the company must exist before db_company_open. A failed ASSERT here also
    // keeps the body of the test from running, so no test goes on without an open company.
    void SetUp() override {
        ServicesTest::SetUp();
        use_test_home({{"forms/tt/keys.frm", KEY_FORMS}});
        make_company("c1");
        ASSERT_EQ(db_company_open("c1"), 0);
    }
};

// ---------------------------------------------------------------- kinds and types

TEST(DictionaryTypes, KindLettersAndColumnTypeTests) {
    // An empty or null list of letters means no restriction and answers -1, even for kind 7. With
    // a list the answer is 1 or 0; kinds 5 and -1 are refused although all five letters are given.
    EXPECT_EQ(dd_table_kind_allowed(0, ""), -1);
    EXPECT_EQ(dd_table_kind_allowed(7, ""), -1);
    EXPECT_EQ(dd_table_kind_allowed(7, nullptr), -1);
    EXPECT_EQ(dd_table_kind_allowed(0, "SA"), 1);
    EXPECT_EQ(dd_table_kind_allowed(4, "SA"), 1);
    EXPECT_EQ(dd_table_kind_allowed(2, "SA"), 0);
    EXPECT_EQ(dd_table_kind_allowed(5, "SUTGA"), 0);
    EXPECT_EQ(dd_table_kind_allowed(-1, "SUTGA"), 0);

    // These types pass under both letters, while the next group passes under 'E' but not under
    // 'A'. Type 2 passes under neither. A blank or NUL letter asks for no test and gives -1 even
    // for type 99, and a letter without a meaning, 'Q', gives 0.
    for (int type : {1, 3, 5, 7, 53}) {
        EXPECT_EQ(dd_column_type_allowed(type, 'A'), 1) << type;
        EXPECT_EQ(dd_column_type_allowed(type, 'E'), 1) << type;
    }
    for (int type : {8, 9, 52}) {
        EXPECT_EQ(dd_column_type_allowed(type, 'A'), 0) << type;
        EXPECT_EQ(dd_column_type_allowed(type, 'E'), 1) << type;
    }
    EXPECT_EQ(dd_column_type_allowed(2, 'E'), 0);
    EXPECT_EQ(dd_column_type_allowed(2, ' '), -1);
    EXPECT_EQ(dd_column_type_allowed(99, '\0'), -1);
    EXPECT_EQ(dd_column_type_allowed(1, 'Q'), 0);
}

TEST(DictionaryTypes, FormWidthsLettersAndDecimals) {
    // Texts are shown at their own width up to 78, so 100 becomes 78 and 12 stays 12. The given
    // number of decimals survives for the fractional types, becomes '0' for whole numbers and a
    // blank for the rest. Types 0, 20 and 61 are treated like text.
    struct type_case {
        int type;
        int width;   // of a 100-byte column
        char letter;
        char decimals;  // given '4'
    } cases[] = {
        {1, 78, 'S', ' '},  {2, 1, 'Y', ' '},   {50, 1, 'Y', ' '},  {3, 5, 'N', '0'},  {4, 5, 'N', '0'},
        {5, 15, 'N', '4'},  {6, 15, 'M', '4'},  {7, 8, 'D', ' '},   {8, 8, 'D', ' '},  {9, 78, 'S', ' '},
        {12, 15, 'N', '4'}, {60, 15, 'N', '4'}, {51, 5, 'N', '0'},  {52, 5, 'N', '0'}, {53, 8, 'D', ' '},
        {57, 8, 'D', ' '},  {58, 78, 'S', ' '}, {20, 78, 'S', ' '}, {61, 78, 'S', ' '}, {0, 78, 'S', ' '},
    };
    for (const type_case& c : cases) {
        EXPECT_EQ(dd_display_width(c.type, 100), c.width) << c.type;
        EXPECT_EQ(dd_field_type_letter(c.type), c.letter) << c.type;
        EXPECT_EQ(dd_field_decimals(c.type, '4'), c.decimals) << c.type;
    }
    EXPECT_EQ(dd_display_width(1, 12), 12);
}

// ---------------------------------------------------------------- values

TEST(DictionaryValues, StoredValuesAsText) {
    const long day = daynum(2024, 3, 5);
    // Three things can end a text: the column width (4 gives "ABCD"), a NUL inside that width,
    // and, with width 0, the output length (3 gives "ABC").
    EXPECT_EQ(value_string("ABCDEF", 1, 4), "ABCD");
    EXPECT_EQ(value_string(std::string("AB\0CD", 5), 1, 5), "AB");
    EXPECT_EQ(value_string("ABCDEFGH", 1, 0, "", 3), "ABC");
    EXPECT_EQ(value_string("Y", 2), "Y");
    EXPECT_EQ(value_string(bytes<int32_t>(-42), 3), "-42");
    EXPECT_EQ(value_string(bytes<double>(3.14159), 5, 0, "2"), "3.14");
    EXPECT_EQ(value_string(bytes<double>(2.5), 5, 0, ""), "2.5");
    EXPECT_EQ(value_string(bytes<int32_t>(static_cast<int32_t>(day)), 7), "05/03/24");
    // Day number 0 stands for no date and gives an empty text rather than the first day of the
    // calendar.
    EXPECT_EQ(value_string(bytes<int32_t>(0), 7), "");
    // Type 8 holds the day number as digits without a terminator. The "99" behind it shows that
    // reading stops at the width; with those digits included the day would be a different one.
    EXPECT_EQ(value_string(std::to_string(day) + "99", 8, static_cast<int>(std::to_string(day).size())),
              "05/03/24");
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, hence 01:02:05. Types 9 and 11 take them as a 32-bit
    // number and type 10 as digits.
    EXPECT_EQ(value_string(bytes<int32_t>(3725), 9), "01:02:05");
    EXPECT_EQ(value_string("3725", 10, 4), "01:02:05");
    EXPECT_EQ(value_string(bytes<int32_t>(3725), 11), "1 hours 2 minutes 5 seconds");
    EXPECT_EQ(value_string(bytes<int16_t>(-7), 51), "-7");
    EXPECT_EQ(value_string(bytes<int32_t>(123456), 52), "123456");
    // Types 58 and 59 count minutes, not seconds: 125 is 2 * 60 + 5, and 62 is one hour and two
    // minutes, with the seconds shown as 00.
    EXPECT_EQ(value_string(bytes<int32_t>(125), 58), "2 hours 5 minutes");
    EXPECT_EQ(value_string(bytes<int32_t>(62), 59), "01:02:00");
    EXPECT_EQ(value_string("x", 6), "(unknown type)");

    // An unknown type must leave the caller's buffer as it was, so a caller may keep its earlier
    // text when the answer is 0.
    char out[8] = "keep";
    EXPECT_EQ(DbValToString(out, "x", 99, 1, "", 7), 0);
    EXPECT_STREQ(out, "keep");
}

// dd_value_text takes the size of the whole buffer, NUL included, so 64 bytes give 63 characters.
// It answers -1 when it has written a text, and 0 with the buffer untouched for type 2.
TEST(DictionaryValues, ValueTextOfAColumn) {
    char out[64];
    const db_column text = column(1, 0, 300);
    const std::string long_text(250, 'a');
    EXPECT_EQ(dd_value_text(&text, out, sizeof out, long_text.c_str(), 0), -1);
    EXPECT_EQ(std::string(out), std::string(63, 'a'));  // cut to the buffer
    const db_column money = column(5, 0, 8);
    const double amount = 12.345;
    // The last argument is the number of decimals: 12.345 with 1 gives "12.3".
    EXPECT_EQ(dd_value_text(&money, out, sizeof out, &amount, 1), -1);
    EXPECT_STREQ(out, "12.3");
    // Type 53 stores a date as text, yet it isn't copied as it stands: it is brought to the
    // two-digit form, so "5/3/2024" comes out as "05/03/24".
    const db_column datetext = column(53, 0, 9);
    EXPECT_EQ(dd_value_text(&datetext, out, sizeof out, "5/3/2024", 0), -1);
    EXPECT_STREQ(out, "05/03/24");
    std::strcpy(out, "untouched");
    const db_column yesno = column(2, 0, 1);
    EXPECT_EQ(dd_value_text(&yesno, out, sizeof out, "Y", 0), 0);
    EXPECT_STREQ(out, "untouched");

    // Nine bytes hold both forms of a date, DD/MM/YY and DDMMYYYY, since each has eight characters
    // and a NUL. Zero and negative days give the empty text.
    char date[9];
    dd_date_text(date, 0);
    EXPECT_STREQ(date, "");
    dd_date_text(date, -5);
    EXPECT_STREQ(date, "");
    dd_date_text(date, daynum(1999, 12, 31));
    EXPECT_STREQ(date, "31/12/99");
}

// Every day of four centuries goes to its text and back to itself: outside
// the two-digit window the text carries the century.
TEST(DictionaryValues, EveryDateTextReadsBackToItsDay) {
    const long first = daynum(1800, 1, 1);
    const long last = daynum(2199, 12, 31);
    long wrong = 0;
    long first_wrong = 0;
    for (long day = first; day <= last; ++day) {
        char text[9];
        dd_date_text(text, day);
        // The counter moves only on a mismatch, because && skips its right side otherwise. As the
        // old value is compared with 0, first_wrong keeps the earliest failing day and not the
        // last.
        if (datchk(text) != day && wrong++ == 0) first_wrong = day;
    }
    EXPECT_EQ(wrong, 0) << "first at " << datconv4(first_wrong);
    // The cases sit on the edges of the window: 1970 and 2069 still get two-digit years, while
    // 2070 and 1965 are written with four digits and without slashes, so that 1965 can't be read
    // back as 2065.
    struct {
        int y, m, d;
        const char* text;
    } cases[] = {{2069, 12, 31, "31/12/69"}, {2070, 1, 1, "01012070"}, {1970, 1, 1, "01/01/70"},
                 {1965, 3, 15, "15031965"}, {1899, 1, 1, "01011899"}};
    for (const auto& c : cases) {
        char text[9];
        dd_date_text(text, daynum(c.y, c.m, c.d));
        EXPECT_STREQ(text, c.text);
    }
}

TEST(DictionaryValues, ValueChecksWithoutPopUps) {
    const db_column text = column(1, 0, 5);           // four characters and the NUL
    const db_column full = column(1, 0, 5, false);    // five characters
    const db_column whole = column(52, 0, 4);
    const db_column decimal = column(5, 0, 8);
    const db_column date = column(7, 0, 4);
    // Trailing blanks don't count towards the length: seven characters are given here, but the
    // four that matter fit the column.
    EXPECT_EQ(dd_value_check(&text, "ABCD   ", 0), -1);
    EXPECT_EQ(dd_value_check(&text, "ABCDE", 0), 0);
    EXPECT_EQ(dd_value_check(&full, "ABCDE", 0), -1);
    EXPECT_EQ(dd_value_check(&whole, "123", 0), -1);
    // A refused number also leaves errcode negative, which the next check relies on; keep the two
    // together, since a later call may change errcode.
    EXPECT_EQ(dd_value_check(&whole, "1.5", 0), 0);
    EXPECT_LT(errcode, 0);
    EXPECT_EQ(dd_value_check(&decimal, "1.5", 0), -1);
    EXPECT_EQ(dd_value_check(&decimal, "abc", 0), 0);
    EXPECT_EQ(dd_value_check(&date, "05/03/24", 0), -1);
    // An empty date is accepted as no date, whereas a day the calendar lacks, such as 31 February,
    // is refused. Type 2 is refused below even for a plausible "Y".
    EXPECT_EQ(dd_value_check(&date, "", 0), -1);
    EXPECT_EQ(dd_value_check(&date, "31/02/24", 0), 0);
    const db_column yesno = column(2, 0, 1);
    EXPECT_EQ(dd_value_check(&yesno, "Y", 0), 0);
}

TEST(DictionaryValues, ConversionsBetweenDisplayedAndStoredForms) {
    // Direction 'I' goes from the displayed to the stored form and 'O' goes back. For numbers, 'I'
    // keeps the leading blanks and 'O' drops them; dates are normalised both ways. Type 2 keeps
    // the first character in the case it was typed, so "n" stays "n".
    struct conversion {
        const char* text;
        int type;
        char direction;
        const char* out;
    } conversions[] = {
        {"Yes please", 2, 'I', "Y"},
        {"No", 2, 'I', "N"},
        {"n", 2, 'I', "n"},  // the first letter of "No" is upper case
        {"N", 2, 'O', "N"},
        {"Y", 2, 'O', "Y"},
        {" 12.50", 5, 'I', " 12.50"},
        {"   12.5", 5, 'O', "12.5"},
        {"5/3/2024", 7, 'I', "05/03/24"},
        {"5/3/24", 53, 'O', "05/03/24"},
        {"12:30", 9, 'I', "12:30"},
    };
    for (const conversion& c : conversions) {
        char out[64];
        EXPECT_EQ(dd_value_convert(out, sizeof out, c.text, c.type, c.direction), -1) << c.text;
        EXPECT_STREQ(out, c.out) << c.text;
    }
    // The size includes the terminator: four bytes take "a l" and a NUL, and the cut still counts
    // as success.
    char small[4];
    EXPECT_EQ(dd_value_convert(small, sizeof small, "a long text", 1, 'I'), -1);
    EXPECT_STREQ(small, "a l");
    // In place.
    char out[64] = "  7";
    // Source and destination are the same buffer, so the conversion must not overwrite characters
    // that it has still to read while it drops the leading blanks.
    EXPECT_EQ(dd_value_convert(out, sizeof out, out, 3, 'O'), -1);
    EXPECT_STREQ(out, "7");
}

TEST(DictionaryValues, DisplayTextsOfPeriodUnitsAndUnknownValues) {
    char out[32];
    // The fourth argument marks the column as a period unit, whose codes are replaced by words.
    // The answer is 1 for a known code, -1 for a blank code or an ordinary value, and 0 for an
    // unknown one. The last argument chooses whether an unknown value shows as "Unknown" or as an
    // empty text.
    EXPECT_EQ(DbValToExternal(out, "001", 1, 1, 4, "", 20, 0), 1);
    EXPECT_STREQ(out, "Days");
    EXPECT_EQ(DbValToExternal(out, "004", 1, 1, 4, "", 3, 0), 1);
    EXPECT_STREQ(out, "Yea");
    EXPECT_EQ(DbValToExternal(out, "", 1, 1, 4, "", 20, 1), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(DbValToExternal(out, "009", 1, 1, 4, "", 20, 0), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(DbValToExternal(out, "009", 1, 1, 4, "", 20, 1), 0);
    EXPECT_STREQ(out, "Unknown");
    const int32_t seconds = 3725;
    EXPECT_EQ(DbValToExternal(out, &seconds, 9, 0, 4, "", 20, 1), -1);
    EXPECT_STREQ(out, "01:02:05");
    const double amount = 1.5;
    EXPECT_EQ(DbValToExternal(out, &amount, 5, 0, 8, "2", 20, 1), -1);
    EXPECT_STREQ(out, "1.50");
    EXPECT_EQ(DbValToExternal(out, "Y", 2, 0, 1, "", 20, 1), -1);
    EXPECT_STREQ(out, "Y");
    EXPECT_EQ(DbValToExternal(out, "x", 99, 0, 1, "", 20, 1), 0);
    EXPECT_STREQ(out, "Unknown");
}

TEST(DictionaryValues, PeriodUnitColumns) {
    // The answer depends on table and column together: charge_period_unit counts in rb_charge but
    // not in rb_contract. Trailing blanks of either name are ignored, but the rest must match in
    // full, so price_units is not taken for price_unit.
    EXPECT_EQ(dd_period_unit_column("rb_meter_card", "charge_period_unit"), 1);
    EXPECT_EQ(dd_period_unit_column("rb_charge", "charge_period_unit"), 1);
    EXPECT_EQ(dd_period_unit_column("rb_contract", "charge_period_unit"), 0);
    EXPECT_EQ(dd_period_unit_column("rb_model", "warranty_term_unit   "), 1);
    EXPECT_EQ(dd_period_unit_column("rb_model  ", "warranty_term_unit"), 1);
    EXPECT_EQ(dd_period_unit_column("sop_order", "price_unit"), 0);
    EXPECT_EQ(dd_period_unit_column("rb_equipment", "price_units"), 0);
    EXPECT_EQ(dd_period_unit_column("rb_equipment", "price_unit"), 1);
}

TEST(DictionaryValues, ComparisonsByType) {
    const db_column text = column(1, 0, 8);
    // The last argument turns case sensitivity on; with it "abc" sorts behind "ABC", because lower
    // case letters have the higher character codes. Trailing blanks don't count even then.
    EXPECT_LT(dd_compare_values(&text, "abc", "ABD", -1, 0), 0);
    EXPECT_EQ(dd_compare_values(&text, "abc", "ABC", -1, 0), 0);
    EXPECT_GT(dd_compare_values(&text, "abc", "ABC", -1, 1), 0);
    EXPECT_EQ(dd_compare_values(&text, "AB", "AB   ", -1, 1), 0);
    const db_column whole = column(52, 0, 4);
    // The two values lie 4,000,000,000 apart, more than 32 bits can hold with a sign. A comparison
    // that merely subtracted them as 32-bit numbers could come out with the wrong sign.
    const int32_t big = 2000000000, small = -2000000000;
    EXPECT_GT(dd_compare_values(&whole, &big, &small, -1, 1), 0);
    EXPECT_LT(dd_compare_values(&whole, &small, &big, -1, 1), 0);
    const db_column decimal = column(5, 0, 8);
    // With -1 the full values are compared and 1.004 is the greater. With 2 decimals both become
    // 1.00 and count as equal.
    const double a = 1.004, b = 1.001;
    EXPECT_EQ(dd_compare_values(&decimal, &a, &b, -1, 1), 1);
    EXPECT_EQ(dd_compare_values(&decimal, &a, &b, 2, 1), 0);
    EXPECT_EQ(dd_compare_values(&decimal, &b, &a, -1, 1), -1);
    const db_column datetext = column(53, 0, 9);
    // As plain text "31/12/23" would sort behind "01/01/24"; the result shows that type 53 is
    // compared by day.
    EXPECT_LT(dd_compare_values(&datetext, "31/12/23", "01/01/24", -1, 1), 0);
    const db_column yesno = column(2, 0, 1);
    EXPECT_EQ(dd_compare_values(&yesno, "Y", "N", -1, 1), 0);
}

TEST(DictionaryValues, RowsThatDifferOnlyBehindATextsEndCompareEqual) {
    // The columns fill the 16 bytes without gaps: text at 0 to 7, number at 8 to 11, a single
    // character at 12 and an unterminated text at 13 to 15. A changed byte therefore belongs to
    // one known column.
    db_description d;
    d.reclen = 16;
    d.columns = {column(1, 0, 8), column(52, 8, 4), column(2, 12, 1), column(1, 13, 3, false)};
    std::string a(16, '\0'), b(16, '\0');
    std::memcpy(&a[0], "ABC\0junk", 8);
    std::memcpy(&b[0], "ABC\0else", 8);
    // The second argument is a column index, and -1 compares the whole row. The bytes behind the
    // NUL differ ("junk" against "else") but carry no data, so the rows are equal.
    EXPECT_EQ(dd_compare_rows(&d, -1, a.data(), b.data()), 0);
    EXPECT_EQ(dd_compare_rows(&d, 0, a.data(), b.data()), 0);
    // Byte 12 is column 2, so the change shows for the whole row and for index 2, but not for
    // index 1. Type 2 does count here, although dd_compare_values gives 0 for "Y" against "N".
    b[12] = 'Y';
    EXPECT_NE(dd_compare_rows(&d, -1, a.data(), b.data()), 0);
    EXPECT_NE(dd_compare_rows(&d, 2, a.data(), b.data()), 0);
    EXPECT_EQ(dd_compare_rows(&d, 1, a.data(), b.data()), 0);
    b[12] = '\0';
    std::memcpy(&b[0], "ABD", 3);
    // The answer 1 means different, not greater: "ABC" sorts before "ABD" and the result is still
    // 1. Don't use it for sorting.
    EXPECT_EQ(dd_compare_rows(&d, -1, a.data(), b.data()), 1);
    // A full-width text ends at its width.
    std::memcpy(&b[0], "ABC", 3);
    std::memcpy(&a[13], "XYZ", 3);
    std::memcpy(&b[13], "XYZ", 3);
    EXPECT_EQ(dd_compare_column(&d.columns[3], a.data(), b.data()), 0);
    b[15] = 'Q';
    EXPECT_EQ(dd_compare_column(&d.columns[3], a.data(), b.data()), 1);
}

// ---------------------------------------------------------------- a real description

TEST_F(DictionaryHelpers, PrimaryKeyOfARealDescription) {
    db_description* d = dd_describe("ce_narr_code", "test");
    ASSERT_NE(d, nullptr);
    const db_key* key = dd_unique_key(d, nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->number, 1);
    int first = -1, length = -1, parts = -1;
    PrimaryKeyProperties(d, &first, &length, &parts);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(length, 13);
    EXPECT_EQ(parts, 2);
    // Each result pointer may be null when the caller doesn't need that property.
    PrimaryKeyProperties(d, nullptr, &length, nullptr);
    EXPECT_EQ(dd_key_has_column("code", key), 1);
    EXPECT_EQ(dd_key_has_column("description", key), 0);
    char name[21];
    EXPECT_EQ(dd_longest_column_name(d, name), 11);
    EXPECT_STREQ(name, "description");
    const db_column* found = nullptr;
    int index = -1;
    // The index counts columns from 0, while position is the byte offset in the row: code is the
    // second column, index 1, and starts at byte 3.
    EXPECT_EQ(dd_column_find(d, "code  ", &found, &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(found->position, 3);
    EXPECT_EQ(dd_column_find(d, "nothing", &found, &index), 0);
    EXPECT_EQ(dd_column_check(d, "description", 'A', 0, &found, &index), 1);
    EXPECT_EQ(dd_column_check(d, "description", ' ', 0, nullptr, nullptr), -1);
    EXPECT_EQ(dd_column_check(d, "nothing", ' ', 0, nullptr, nullptr), 0);
    db_undescribe(d);

    db_description* tables = dd_describe("dd_tables", "test");
    const db_key* unique = dd_unique_key(tables, "test");
    EXPECT_EQ(unique->number, 1);
    // With key_selection at 0 the primary marks decide. When no key is marked, a null routine name
    // makes dd_unique_key return null; with a name given, a missing key ends the program, as
    // FailuresThatEndTheProgram shows.
    tables->key_selection = 0;  // then the key marked primary
    tables->keys[0].primary = false;
    tables->keys[1].primary = true;
    EXPECT_EQ(dd_unique_key(tables, nullptr)->number, 2);
    tables->keys[1].primary = false;
    EXPECT_EQ(dd_unique_key(tables, nullptr), nullptr);
    db_undescribe(tables);
}

TEST_F(DictionaryHelpers, TableColumnAndKeyChecks) {
    db_description* d = nullptr;
    // A check that succeeds hands over a description which the caller must release with
    // db_undescribe. The answer is -1 without a list of kinds and 1 when the kind is in the list.
    EXPECT_EQ(dd_table_check("ce_narr_code   ", "", 0, &d), -1);
    ASSERT_NE(d, nullptr);
    db_undescribe(d);
    EXPECT_EQ(dd_table_check("ce_narr_code", "S", 0, &d), 1);
    db_undescribe(d);
    // At this point d still holds the address released just before. The null test after the call
    // proves that a refusal clears the pointer, so the caller can't release the same description
    // twice.
    EXPECT_EQ(dd_table_check("ce_narr_code", "UT", 0, &d), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(dd_table_check("no_such_table", "", 0, &d), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(dd_table_check("   ", "", 0, &d), 0);
    EXPECT_EQ(dd_table_check("ce_narr_code", "", 0, nullptr), -1);

    // For a blank name the last argument is the answer, so the caller decides whether a blank is
    // acceptable. The column check below treats a blank column the same way.
    EXPECT_EQ(dd_table_name_check("", "", 0, -1), -1);
    EXPECT_EQ(dd_table_name_check("", "", 0, 0), 0);
    EXPECT_EQ(dd_table_name_check("ce_narr_type", "S", 0, 0), 1);

    EXPECT_EQ(dd_table_column_check("", "ce_narr_code", ' ', "", 0, -1), -1);
    EXPECT_EQ(dd_table_column_check("code", "ce_narr_code", 'E', "", 0, 0), 1);
    EXPECT_EQ(dd_table_column_check("code", "no_such_table", 'E', "", 0, 0), 0);
    EXPECT_EQ(dd_table_column_check("nothing", "ce_narr_code", ' ', "", 0, 0), 0);

    // dd_tables has two keys.
    EXPECT_EQ(dd_key_number_check("0", "dd_tables", "", 0), -1);
    // Key numbers run from 1 to the number of keys, and 0 is accepted as well. With two keys, "3"
    // and "-1" are refused.
    EXPECT_EQ(dd_key_number_check("2", "dd_tables", "", 0), -1);
    EXPECT_EQ(dd_key_number_check("3", "dd_tables", "", 0), 0);
    EXPECT_EQ(dd_key_number_check("-1", "dd_tables", "", 0), 0);
    EXPECT_EQ(dd_key_number_check("1", "no_such_table", "", 0), 0);

    EXPECT_STREQ(dd_table_title("ce_narr_code"), "Narrative codes");
    EXPECT_STREQ(dd_table_title("no_such_table"), "");
    EXPECT_EQ(db_stmt_available(), Ansisql() ? 1 : 0);
}

TEST_F(DictionaryHelpers, TableDefinitionsByFileName) {
    const int handle = dd_dict_open(DD_TABLES, 0);
    ASSERT_GE(handle, 0) << dbi_errmsg();
    char row[DD_TABLE_ROW];
    EXPECT_EQ(dd_table_def_read(handle, "cenacode.m", nullptr, row), 1);
    EXPECT_STREQ(row, "ce_narr_code");
    // Clearing the row makes sure that the name compared next comes from the second read and isn't
    // left over from the first.
    std::memset(row, 0, sizeof row);
    EXPECT_EQ(dd_table_def_read(handle, "cenacodem", nullptr, row), 1);
    EXPECT_STREQ(row, "ce_narr_code");
    EXPECT_EQ(dd_table_def_read(handle, "cenacode.m", "", row), 1);  // rows without an owner
    // A null owner matches any row and an empty one matches rows without an owner, so this row is
    // not found under a named owner.
    EXPECT_EQ(dd_table_def_read(handle, "cenacode.m", "someone", row), 0);
    EXPECT_EQ(dd_table_def_read(handle, "nothing.m", nullptr, row), 0);
    // A name that only begins like a table's is not that table.
    EXPECT_EQ(dd_table_def_read(handle, "cenacod.m", nullptr, row), 0);
    dbi_close(handle, 0);
    EXPECT_LT(dd_dict_open(7, 0), 0);
}

TEST_F(DictionaryHelpers, TableBrowseShowsTheAllowedKindsAndGivesTheChoice) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The text already in the buffer sets where the browse starts: "ce_narr" lands on
            // ce_narr_code, DOWN moves to ce_narr_type and F9 takes it. In the second browse no
            // table is of kind G, so F1 leaves it and "kept" survives.
            char table[21] = "ce_narr";
            note("chosen", dd_table_browse(table, "S"));
            note("table", table);
            std::strcpy(table, "kept");
            note("left", dd_table_browse(table, "G"));
            note("table", table);
        },
        "DOWN\nF9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(run.out, "chosen=1\ntable=ce_narr_type\nleft=0\ntable=kept\n");
    EXPECT_EQ(count_lines(run.transcript, "  >  ce_narr_code         Narrative codes"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "BROWSE \"Tables\""), 2) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "(nothing to show)"), 1) << run.transcript;
}

TEST_F(DictionaryHelpers, ColumnBrowseStaysInsideItsTable) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The table has three columns, listed by name, and the script presses DOWN four times.
            // The choice is still "type", so the cursor stops at the last column and doesn't run
            // on into another table's.
            char column[21] = "";
            note("chosen", dd_column_browse(column, "ce_narr_code"));
            note("column", column);
        },
        "DOWN\nDOWN\nDOWN\nDOWN\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(run.out, "chosen=1\ncolumn=type\n");
    EXPECT_EQ(count_lines(run.transcript, "BROWSE \"Columns of ce_narr_code\""), 1) << run.transcript;
    for (const char* column : {"code", "description", "type"})
        EXPECT_GE(count_lines(run.transcript, std::string("  ") + column), 1) << column << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "validate"), 0) << run.transcript;
}

TEST_F(DictionaryHelpers, KeyBrowseWritesKeyNumbersOneToNine) {
    // A dictionary row of a made-up table with a key numbered 10.
    std::string row(DD_KEY_ROW, '\0');
    // The table name fills bytes 0 to 19, the next name bytes 20 to 39, and the key number is
    // right-justified in the four bytes from 43. Names are padded with blanks, not NULs.
    std::memcpy(&row[0], "zz_made_up          ", 20);
    std::memcpy(&row[20], "tenth               ", 20);
    std::memcpy(&row[43], "  10", 4);
    put_rows("c1", "dict/dbkey.m", {row});
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The buffer first receives "2" after DOWN and F9. The plain browse then gives "1" on
            // F9 alone, so it starts at the first key and not at the number in the buffer.
            // Choosing key 10 still answers 1 but leaves "x", as numbers above nine aren't
            // written.
            char number[3] = "x";
            note("chosen", dd_key_browse(number, "dd_tables", "Keys"));
            note("number", number);
            note("chosen", dd_key_browse_plain(number, "dd_tables"));
            note("number", number);
            std::strcpy(number, "x");
            note("tenth", dd_key_browse(number, "zz_made_up", nullptr));
            note("number", number);
        },
        "DOWN\nF9\nF9\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(run.out, "chosen=1\nnumber=2\nchosen=1\nnumber=1\ntenth=1\nnumber=x\n");
    EXPECT_EQ(count_lines(run.transcript, "BROWSE \"Keys\""), 1) << run.transcript;
    EXPECT_GE(count_lines(run.transcript, "table_name"), 1) << run.transcript;
}

TEST_F(DictionaryHelpers, KeyPartsShownOnAForm) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            db_description* d = dd_describe("ce_narr_code", "test");
            // Each slot takes 20 characters and a NUL: the column name padded to 19 and a colon.
            // Slots beyond the last key part come back empty, which the brackets around slot 3
            // make visible.
            char slots[8][21];
            setapp("tt", "keys", 10);
            openform("keys");
            dd_key_fields_put("keys", slots, &d->keys[0], 1);
            note("slot1", slots[0]);
            note("slot2", slots[1]);
            note("slot3", std::string("[") + slots[2] + "]");
            getkey();
            int counter = 4;
            // What is noted is the function's return value, not the variable counter. The last
            // argument 0 leaves out the range marks, so the second form in the transcript has no
            // range_separator lines.
            note("counter", dd_key_fields(slots, &counter, &d->keys[0], 0));
            getkey();
            db_undescribe(d);
        },
        "ENTER\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(run.out, "slot1=type               :\nslot2=code               :\nslot3=[]\ncounter=20\n");
    // Put with the range marks, then shown without them.
    EXPECT_EQ(run.transcript,
              "FORM keys (tt/keys)\n"
              "  key_column_name[1] = \"type               :\"\n"
              "  key_column_name[2] = \"code               :\"\n"
              "  range_separator[1] = \"-\"\n"
              "  range_separator[2] = \"-\"\n"
              "KEY ENTER\n"
              "FORM keys (tt/keys)\n"
              "  key_column_name[1] = \"type               :\"\n"
              "  key_column_name[2] = \"code               :\"\n"
              "KEY ENTER\n"
              "END\n");
}

TEST_F(DictionaryHelpers, FailuresThatEndTheProgram) {
    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // hold all the cases.
    struct fatal_case {
        void (*call)();
        const char* text;
    } cases[] = {
        {[] { dd_describe("no_such_table", "the_caller"); }, "the_caller"},
        {[] {
             db_description* d = dd_describe("dd_tables", "test");
             // Marking all the keys as allowing duplicates leaves no unique key to choose, which
             // forces the failure.
             for (db_key& k : d->keys) k.duplicates = true;
             dd_unique_key(d, "the_routine");
         },
         "failed to find primary key in the_routine"},
        {[] {
             db_description* d = dd_describe("dd_tables", "test");
             d->keys[0].parts[0].column = "not_a_column";
             PrimaryKeyProperties(d, nullptr, nullptr, nullptr);
         },
         "PrimaryKeyProperties can't find column"},
    };
    for (const fatal_case& c : cases) {
        void (*call)() = c.call;
        // Each case gets a child of its own, because the call is expected to end the process.
        // Status 1 together with the absence of "returned" proves that it stopped inside the call
        // and didn't merely report an error.
        const child_run run = in_child([call] {
            open_company("c1");
            call();
            note("returned");
        }, "", child_end::checked_by_caller);
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_EQ(count_lines(run.out, "returned"), 0) << c.text;
        EXPECT_EQ(count_lines(run.out, c.text), 1) << run.out;
    }
}

TEST_F(DictionaryHelpers, ChecksPopTheirFaultsWhenAsked) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            db_description* d = nullptr;
            // The argument 1 asks for pop-ups. Eleven calls from here on each raise one fault, and
            // each takes one of the eleven Enter keys, so a new case needs another key and another
            // expected line.
            dd_table_check("", "", 1, &d);
            dd_table_check("no_such_table", "", 1, &d);
            dd_table_check("ce_narr_code", "U", 1, &d);
            dd_table_column_check("nothing", "ce_narr_code", ' ', "", 1, 0);
            dd_table_column_check("code", "ce_narr_code", 'Q', "", 1, 0);
            dd_table_column_check("", "ce_narr_code", ' ', "", 1, 0);
            dd_key_number_check("9", "dd_tables", "", 1);
            const db_column text = column(1, 0, 5);
            // The pop-up names the usable length: a terminated column of width 5 reports "4".
            dd_value_check(&text, "too long", 1);
            const db_column decimal = column(5, 0, 8);
            dd_value_check(&decimal, "x", 1);
            char out[16];
            dd_value_convert(out, sizeof out, "99/99/99", 7, 'I');
            dd_value_convert(out, sizeof out, "?", 98, 'I');
        },
        enter_keys(11));
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    const char* expected[] = {
        "POPUP table_blank",
        "POPUP table_missing (\"no_such_table\")",
        "POPUP invalid_table_type (\"ce_narr_code\")",
        "POPUP column_missing (\"nothing\", \"ce_narr_code\")",
        "POPUP invalid_column_type (\"code\", \"ce_narr_code\")",
        "POPUP column_blank",
        "POPUP keyno_missing (\"9\", \"dd_tables\")",
        "POPUP too_many_characters (\"4\")",
        "| Invalid number",
        "POPUP invalid_date",
        "POPUP cannot_valid_dbtype (\"?\")",
    };
    for (const char* line : expected) EXPECT_EQ(count_lines(run.transcript, line), 1) << line << "\n" << run.transcript;
}

}  // namespace
