/*
 * Builds small language tables in a temporary company, spells amounts through lang_load and
 * compares the print lines, the rewritten amount text, the screen transcript and the run log with
 * fixed expectations. Tests of the AmountsInWords fixture share the tables on disk, the CHEQDPTEXT
 * key and the word list lang_load keeps in memory, so its SetUp drops the list and rewrites the
 * tables and the key before each of them. A test that needs other rules writes its own table under
 * another code first and then calls spell(). The plain tests at the end check the operator test,
 * the filling of marks in a text and the table of cheque languages without that fixture.
 */
#include "records/lists/amounts_in_words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen_scripted.h"
#include "records/lists/language_texts.h"
#include "records/testing/temp_company.h"

namespace {

// Initialised with the statics of the program, so temp_company() has run before a test uses
// _mdpath or opens a table.
TempCompanyEnvironment* const words_company = temp_company();

// A word row: number, multiplier flag, first-part rule (op, operand),
// word, second-part rule (op, operand), joining text.
struct word_spec {
    // The key of the row, kept as text because the fixed words have letters ("D1", "S", "W1")
    // where the others have a value.
    const char* number;
    const char* type;
    // This rule decides whether the multiplier is spoken. With "=" and "1" on the row 100, 100
    // gives "hundred" and 200 "two hundred"; the row 1000 of the local table has no rule, so 1000
    // gives "one thousand".
    const char* first_op;
    const char* first_val;
    // A dot comes out as a blank, and two that meet give one: "two." and ".hundred." read "two
    // hundred". The row "S" differs, its text being the decimal mark itself.
    const char* word;
    // This rule looks at what is left after the word. With "X" and "0" the joining text appears
    // when the remainder is not zero: 34 is "thirty-four", but 20 is plain "twenty".
    const char* second_op;
    const char* second_val;
    const char* joining;
};

// The local language: the rows of the classic cheque example (hundred
// stands alone for 100) with unit words in pounds and pence.
const std::vector<word_spec> local_words = {
    {"0", "", "", "", "zero.", "", "", ""},        {"1", "", "", "", "one.", "", "", ""},
    {"2", "", "", "", "two.", "", "", ""},         {"3", "", "", "", "three.", "", "", ""},
    {"4", "", "", "", "four.", "", "", ""},        {"5", "", "", "", "five.", "", "", ""},
    {"6", "", "", "", "six.", "", "", ""},         {"7", "", "", "", "seven.", "", "", ""},
    {"8", "", "", "", "eight.", "", "", ""},       {"9", "", "", "", "nine.", "", "", ""},
    {"10", "", "", "", "ten.", "", "", ""},        {"11", "", "", "", "eleven.", "", "", ""},
    {"12", "", "", "", "twelve.", "", "", ""},     {"13", "", "", "", "thirteen.", "", "", ""},
    {"14", "", "", "", "fourteen.", "", "", ""},   {"15", "", "", "", "fifteen.", "", "", ""},
    {"16", "", "", "", "sixteen.", "", "", ""},    {"17", "", "", "", "seventeen.", "", "", ""},
    {"18", "", "", "", "eighteen.", "", "", ""},   {"19", "", "", "", "nineteen.", "", "", ""},
    {"20", "", "", "", "twenty", "X", "0", "-"},   {"30", "", "", "", "thirty", "X", "0", "-"},
    {"40", "", "", "", "forty", "X", "0", "-"},    {"50", "", "", "", "fifty", "X", "0", "-"},
    {"60", "", "", "", "sixty", "X", "0", "-"},    {"70", "", "", "", "seventy", "X", "0", "-"},
    {"80", "", "", "", "eighty", "X", "0", "-"},   {"90", "", "", "", "ninety", "X", "0", "-"},
    {"100", "Y", "=", "1", ".hundred.", "X", "0", "and."},
    {"1000", "Y", "", "", ".thousand.", "", "", ""},
    {"1000000", "Y", "", "", ".million.", "", "", ""},
    // The fixed words in key order: sub-unit plural and singular, the
    // decimal separator, unit plural and singular.
    {"D1", "", "", "", ".pence", "", "", ""},      {"D2", "", "", "", ".penny", "", "", ""},
    {"S", "", "", "", ".", "", "", ""},            {"W1", "", "", "", ".pounds.", "", "", ""},
    {"W2", "", "", "", ".pound.", "", "", ""},
};

// A second language with other rules: hundred and thousand stand alone
// for one, seventeen to nineteen are ten and the units, a comma as the
// decimal mark.
const std::vector<word_spec> french_words = {
    {"0", "", "", "", "zero.", "", "", ""},      {"1", "", "", "", "un.", "", "", ""},
    {"2", "", "", "", "deux.", "", "", ""},      {"3", "", "", "", "trois.", "", "", ""},
    {"4", "", "", "", "quatre.", "", "", ""},    {"5", "", "", "", "cinq.", "", "", ""},
    {"6", "", "", "", "six.", "", "", ""},       {"7", "", "", "", "sept.", "", "", ""},
    {"8", "", "", "", "huit.", "", "", ""},      {"9", "", "", "", "neuf.", "", "", ""},
    {"10", "", "", "", "dix.", "", "", ""},      {"11", "", "", "", "onze.", "", "", ""},
    {"12", "", "", "", "douze.", "", "", ""},    {"13", "", "", "", "treize.", "", "", ""},
    {"14", "", "", "", "quatorze.", "", "", ""}, {"15", "", "", "", "quinze.", "", "", ""},
    {"16", "", "", "", "seize.", "", "", ""},
    // 17 to 19 are ten and the units: the remainder offset 7 gives 17 - 10.
    {"17", "", "", "", "dix", ">", "0", "-"},
    {"20", "", "", "", "vingt", "X", "0", "-"},  {"30", "", "", "", "trente", "X", "0", "-"},
    {"100", "Y", "=", "1", ".cent.", "", "", ""},
    {"1000", "Y", "=", "1", ".mille.", "", "", ""},
    {"D1", "", "", "", ".centimes", "", "", ""}, {"D2", "", "", "", ".centime", "", "", ""},
    {"S", "", "", "", ",", "", "", ""},          {"W1", "", "", "", ".euros.", "", "", ""},
    {"W2", "", "", "", ".euro.", "", "", ""},
};

// The code goes into the name as it stands, neither trimmed nor cut, so callers pass it without
// trailing blanks and with at most 4 characters to reach the table lang_load will open. _mdpath
// must not be empty, since back() is called on it.
std::string table_of(const char* language) {
    std::string master = _mdpath;
    if (master.back() != '/') master += '/';
    return master + language + "lang.m";
}

// Replaces the whole content of the table, so rows of an earlier test cannot mix with the new
// ones. An empty list leaves a table without rows.
void put_words(const char* language, const std::vector<word_spec>& words) {
    const int h = dbi_genopen(table_of(language).c_str(), "lang_words", 1, 0, 1);
    // A failed ASSERT leaves this helper but not the test that called it; the test goes on with
    // the failure recorded.
    ASSERT_GE(h, 0) << dbi_errmsg();
    lang_word_row old;
    char key[16] = {};
    // The first read takes the first row and later ones go on from the row just erased, until a
    // read finds nothing more.
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, &old, sizeof old) >= 0; mode = DBI_NEXT) dbi_erase(h, 0);
    for (const word_spec& w : words) {
        // Zeroed first, because word_spec has no second operators, divisor offset or remainder
        // offset; those fields stay empty texts.
        lang_word_row row{};
        // Seven characters fit beside the NUL, which "1000000" uses up exactly; a longer number
        // would be cut and become another key.
        std::snprintf(row.number, sizeof row.number, "%s", w.number);
        std::snprintf(row.type, sizeof row.type, "%s", w.type);
        std::snprintf(row.first_op1, sizeof row.first_op1, "%s", w.first_op);
        std::snprintf(row.first_operand1, sizeof row.first_operand1, "%s", w.first_val);
        std::snprintf(row.word, sizeof row.word, "%s", w.word);
        std::snprintf(row.second_op1, sizeof row.second_op1, "%s", w.second_op);
        std::snprintf(row.second_operand1, sizeof row.second_operand1, "%s", w.second_val);
        std::snprintf(row.joining, sizeof row.joining, "%s", w.joining);
        ASSERT_GE(dbi_write(h, &row, sizeof row, 0), 0) << w.number << " " << dbi_errmsg();
    }
    dbi_close(h, 0);
}

// Sets the remainder offset of a word row.
void set_remainder(const char* language, const char* number, const char* offset) {
    const int h = dbi_genopen(table_of(language).c_str(), "lang_words", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    lang_word_row row{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", number);
    // The read makes the row current for the rewrite and brings in its other fields, which would
    // be lost if only the offset were written. The row must exist, so put_words comes first.
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    std::snprintf(row.remainder_offset, sizeof row.remainder_offset, "%s", offset);
    ASSERT_GE(dbi_rewrt(h, &row, sizeof row, 0), 0);
    dbi_close(h, 0);
}

// Updates the key when sysdir.m has it and adds it otherwise, so a test may set the same key
// repeatedly.
void set_key(const char* name, const char* value) {
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    // Cleared after the result of the read is kept in found, so nothing of an old row, such as the
    // tail of a longer value, stays in the new one.
    row = sysdir_rec{};
    field_set(row.key, name);
    field_set(row.value, value);
    ASSERT_GE(found ? dbi_rewrt(h, &row, sizeof row, 0) : dbi_write(h, &row, sizeof row, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// Returns the whole log as it stands, so callers look for a piece of text instead of comparing it.
// If the log cannot be opened the text is empty and such a search finds nothing.
std::string log_text() {
    std::ifstream in(runlog_path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one call of lang_load leaves behind: the lines, the amount text after its decimal mark was
// replaced, and what the screen showed meanwhile.
struct spelled {
    lang_lines lines;
    std::string amount;
    std::string transcript;
    std::string line(int i) const { return lines[i].data(); }
};

// The amount is copied to a local buffer because lang_load changes it in place and the callers
// pass literals; 31 characters is the longest amount that fits. The lines start out empty, so a
// line that lang_load leaves alone compares equal to "".
spelled spell(const char* language, const char* amount, const char* form = "cheque_words") {
    spelled out{};
    char text[32];
    std::snprintf(text, sizeof text, "%s", amount);
    out.transcript = screen_scripted("F9\nF9\nF9\n", [&] { lang_load(out.lines, language, text, form, 1); });
    out.amount = text;
    return out;
}

class AmountsInWords : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this, lang_load could go on using the list of a language loaded by an earlier
        // test although its table has been rewritten since.
        lang_forget();
        put_words("LOC", local_words);
        put_words("FRA", french_words);
        // Has to follow put_words, which writes the row with an empty offset. With 7, 17 leaves 0
        // + 7 and reads "dix-sept", while 19 leaves 2 + 7 and reads "dix-neuf".
        set_remainder("FRA", "17", "7");
        // Decimals are printed as digits with this value; setting it here also undoes the "YES" of
        // another test.
        set_key("CHEQDPTEXT", "NO");
    }
};

TEST_F(AmountsInWords, ChequeTextsOfTheLocalLanguage) {
    // The sign of -100.10 is not spoken. For 45678.90 the first line holds 44 characters up to
    // "seventy-", and "eight" would make 49 where 48 fit, so it opens the second line.
    struct { const char* amount; const char* first; const char* second; } cases[] = {
        {"1234.56", "one thousand two hundred and thirty-four pounds", "and 56 pence"},
        {"0.00", "zero pounds and 00 pence", ""},
        {"1.01", "one pound and 01 penny", ""},
        {"-100.10", "hundred pounds and 10 pence", ""},
        {"20.00", "twenty pounds and 00 pence", ""},
        // The hyphen is a word of its own: the line may break after it.
        {"45678.90", "forty-five thousand six hundred and seventy-", "eight pounds and 90 pence"},
        {"  7  ", "seven pounds and 00 pence", ""},
    };
    for (const auto& c : cases) {
        const spelled s = spell("LOC", c.amount);
        EXPECT_EQ(s.line(0), c.first) << c.amount;
        EXPECT_EQ(s.line(1), c.second) << c.amount;
        EXPECT_EQ(s.line(2), "") << c.amount;
    }
}

TEST_F(AmountsInWords, TheAmountTextTakesTheLanguagesDecimalMark) {
    const spelled local = spell("", "12.50");
    EXPECT_EQ(local.line(0), "twelve pounds and 50 pence");
    EXPECT_EQ(local.amount, "12.50");
    // The trailing blank of the code is deliberate: it must reach the same table as "FRA".
    const spelled french = spell("FRA ", "2100.50");
    EXPECT_EQ(french.line(0), "deux mille cent euros 50 centimes");
    EXPECT_EQ(french.amount, "2100,50");
}

TEST_F(AmountsInWords, ASecondLanguagesOwnRules) {
    struct { const char* amount; const char* words; } cases[] = {
        {"1000.01", "mille euros 01 centime"},
        {"117.00", "cent dix-sept euros 00 centimes"},
        {"19.00", "dix-neuf euros 00 centimes"},
        {"10.00", "dix euros 00 centimes"},
        {"16.00", "seize euros 00 centimes"},
        {"1.00", "un euro 00 centimes"},
        {"3032.00", "trois mille trente-deux euros 00 centimes"},
    };
    for (const auto& c : cases) EXPECT_EQ(spell("FRA", c.amount).line(0), c.words) << c.amount;
}

TEST_F(AmountsInWords, DecimalsInWordsWhenTheSiteAsks) {
    set_key("CHEQDPTEXT", "YES");
    EXPECT_EQ(spell("LOC", "1234.56").line(1), "fifty-six pence");
    EXPECT_EQ(spell("LOC", "2.01").line(0), "two pounds one penny");
    EXPECT_EQ(spell("FRA", "0,00").line(0), "zero euros zero centimes");
}

TEST_F(AmountsInWords, WordsBreakAtWordBoundariesIntoTheLinesThatHoldThem) {
    const spelled s = spell("LOC", "777777.77");
    // These must agree with the widths of the line fields of the form "cheque_words", the default
    // form of spell().
    const int widths[] = {48, 48, 29};
    std::string joined;
    for (int i = 0; i < 3; ++i) {
        std::string line = s.line(i);
        EXPECT_LE(line.size(), static_cast<size_t>(widths[i])) << line;
        // A word's own trailing blank may end a line.
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) continue;
        EXPECT_NE(line.front(), ' ') << line;
        // One blank replaces the trailing blank removed above. This suits breaks between separate
        // words, as for this amount; a break after a hyphen would come out as "seventy- seven".
        joined += (joined.empty() ? "" : " ") + line;
    }
    // The line is 47 characters long with its trailing blank, so "hundred" no longer fits into 48.
    EXPECT_EQ(s.line(0), "seven hundred and seventy-seven thousand seven ");
    EXPECT_EQ(joined, "seven hundred and seventy-seven thousand seven hundred and seventy-seven pounds and 77 pence");
}

TEST_F(AmountsInWords, AnAmountLongerThanTheLinesGivesAsterisks) {
    // The full text would take 132 characters, and the three lines hold 48 + 48 + 29 = 125.
    const spelled s = spell("LOC", "777777777.77");
    // The asterisks fill the whole buffer of 100 characters, not just the width of the field.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.line(i), std::string(100, '*'));
    EXPECT_NE(log_text().find("text:     seven hundred and seventy-seven million seven"), std::string::npos);
}

TEST_F(AmountsInWords, AWordThatFitsNoLineFillsTheLinesWithAsterisks) {
    // The row keeps the first 50 of these 52 letters, still more than the widest line of 48.
    put_words("WIDE", {{"1", "", "", "", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", "", "", ""},
                       {"W1", "", "", "", ".units.", "", "", ""}});
    const spelled s = spell("WIDE", "1.00");
    const std::string stars(100, '*');
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.line(i), stars);
    // The form has three line fields, so the fourth line gets no asterisks; with a missing table
    // all ten do.
    EXPECT_EQ(s.line(3), "");
    const std::string log = log_text();
    EXPECT_NE(log.find("Text will not fit in field"), std::string::npos);
    EXPECT_NE(log.find("aword:    abcdefghij"), std::string::npos);
    EXPECT_NE(log.find("limits:   29"), std::string::npos);
}

TEST_F(AmountsInWords, MissingAndEmptyTablesGiveAsterisks) {
    const std::string stars(100, '*');
    const spelled missing = spell("XYZ", "5.00");
    for (int i = 0; i < LANG_LINES; ++i) EXPECT_EQ(missing.line(i), stars);
    EXPECT_NE(log_text().find("Missing language file:  "), std::string::npos);
    // A code that is not a plain name opens nothing.
    EXPECT_EQ(spell("../x", "5.00").line(0), stars);

    put_words("EMP", {});
    const spelled first = spell("EMP", "5.00");
    // Spelled again without lang_forget: the lines are still asterisks, but the message is
    // expected on the first call alone.
    const spelled second = spell("EMP", "5.00");
    EXPECT_EQ(first.line(9), stars);
    EXPECT_NE(first.transcript.find("empty_language_file"), std::string::npos) << first.transcript;
    EXPECT_EQ(second.transcript.find("empty_language_file"), std::string::npos) << second.transcript;
    EXPECT_NE(log_text().find("Empty language file:  "), std::string::npos);
}

TEST_F(AmountsInWords, AFormWithoutLineFieldsGivesEmptyLines) {
    const spelled s = spell("LOC", "5.00", "no_such_form");
    // Having no fields to fill is not treated as a word that does not fit, so the lines are empty
    // and hold no asterisks.
    for (int i = 0; i < LANG_LINES; ++i) EXPECT_EQ(s.line(i), "");
}

TEST_F(AmountsInWords, RulesThatNeverShrinkTheValueStopTheWalk) {
    // A remainder offset that grows the value would decompose for ever.
    put_words("LOOP", {{"1", "", "", "", "one.", "", "", ""}});
    // 1 leaves 1 - 1 + 5 = 6, more than it started from, so the walk has to notice that the value
    // grew and give up.
    set_remainder("LOOP", "1", "5");
    EXPECT_EQ(spell("LOOP", "1.00").line(0), std::string(100, '*'));
}

TEST(LanguageCompare, Operators) {
    EXPECT_TRUE(lang_compare('<', 1, 2));
    EXPECT_FALSE(lang_compare('<', 2, 2));
    EXPECT_TRUE(lang_compare('=', 2, 2));
    EXPECT_TRUE(lang_compare('>', 3, 2));
    EXPECT_TRUE(lang_compare('X', 3, 2));
    EXPECT_TRUE(lang_compare('x', 3, 2));
    EXPECT_FALSE(lang_compare('x', 2, 2));
    EXPECT_FALSE(lang_compare('?', 2, 2));
}

TEST(LanguageTexts, FillMarks) {
    // Must be an array, as the marks are filled in place. Blanks in the values are skipped, so the
    // six digits 1 2 0 3 2 0 take the first six of eight marks and the last two remain.
    char text[] = "?? - ?? - ????";
    EXPECT_STREQ(lang_fill_marks(text, "1 2 0 3 20"), "12 - 03 - 20??");
    char few[] = "a?b?";
    EXPECT_STREQ(lang_fill_marks(few, "   "), "a?b?");
}

}  // namespace

namespace {

TEST(ChequeLanguages, DescriptionsAndRows) {
    EXPECT_STREQ(cheque_lang_desc("LOC  "), "Local language");
    // An empty or unknown code gives an empty text, not a null pointer, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(cheque_lang_desc(""), "");
    EXPECT_STREQ(cheque_lang_desc("QQQ"), "");
    const int h = dbi_open((std::string(_mdpath) + "/cheqlan.m").c_str(), 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    cheqlan_row row{};
    std::snprintf(row.code, sizeof row.code, "LOC");
    std::snprintf(row.description, sizeof row.description, "Local");
    dbi_write(h, &row, sizeof row, 0);
    dbi_close(h, 0);
    cheqlan_row read{};
    EXPECT_EQ(cheqlan_read("LOC", &read, 0, 0), 1);
    EXPECT_STREQ(read.description, "Local");
    EXPECT_EQ(cheqlan_read("XYZ", &read, 0, 0), 0);
}

}  // namespace
