/*
 * Checks currency reads, cached answers, browses, the selection table and the ledger settings
 * against small test companies. The parameterised cases run once with a classic company and once
 * with a pair-table company, so one set of expectations holds both families to the same answers.
 * The current company, errcode and fnkey are shared by the whole process, so cases choose their
 * company through use_company and finish on the classic one. Browses are driven by scripted keys,
 * and the text they showed is searched afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/system_keys.h"

namespace {

using namespace currency_test;

const auto* const env = environment();

class Currencies : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { use_company(GetParam()); }
    // The handle is closed before the company changes, because cencur_file acts according to the
    // family in use at the time of the call.
    void TearDown() override {
        cencur_file(2, 0);
        use_company(kClassic);
    }
    bool pairs() const { return std::string(GetParam()) == kPairs; }
};

TEST_P(Currencies, ReadByHandleWithTheBaseCurrencyForABlankCode) {
    const int h = cencur_file(1, 0);
    EXPECT_EQ(h < 0, pairs());  // the pair tables need no cencur.m handle
    char code[4] = "";
    currency_rec r{};
    EXPECT_EQ(currency_read(h, code, &r), 1);
    EXPECT_STREQ(code, "GBP");
    EXPECT_STREQ(r.description, "Pound sterling");
    EXPECT_STREQ(r.operator_, "*");
    std::strcpy(code, "JPY");
    EXPECT_EQ(currency_read(h, code, &r), 1);
    EXPECT_EQ(+r.decimals, 0);
    std::strcpy(code, "XYZ");
    // The JPY read left 0 here already, so 7 is planted: the 0 expected below can then come only
    // from the failed read clearing the record.
    r.decimals = 7;
    EXPECT_EQ(currency_read(h, code, &r), 0);
    EXPECT_EQ(errcode, MISSING);
    EXPECT_EQ(+r.decimals, 0);  // a missing currency leaves the record cleared
    EXPECT_EQ(currency_decimals(h, "JPY"), 0);
    EXPECT_EQ(currency_decimals(h, ""), 2);
    EXPECT_EQ(currency_decimals(h, "XYZ"), 2);
    EXPECT_STREQ(currency_operator(h, "XYZ"), "*");
    EXPECT_EQ(currency_type_read(h, "MO", &r), 1);
    EXPECT_STREQ(r.type_description, "Monthly rates");
    EXPECT_STREQ(r.frequency, "P");
    EXPECT_EQ(currency_type_read(h, "", &r), 0);
    EXPECT_EQ(currency_type_read(h, "ZZ", &r), 0);
}

TEST_P(Currencies, CachedAnswers) {
    EXPECT_STREQ(curr_description("EUR"), "Euro");
    EXPECT_STREQ(curr_description("XYZ"), "");
    EXPECT_EQ(curr_decimals("JPY"), 0);
    EXPECT_EQ(curr_decimals(""), 2);     // LOCALDEC, not the base currency's decimals
    EXPECT_EQ(curr_decimals("XYZ"), 2);  // LOCALDEC as well
    EXPECT_TRUE(curr_cached("CHF"));
    EXPECT_FALSE(curr_cached("XYZ"));
    EXPECT_STREQ(curr_obsolete_indicator("CHF"), "N");
    EXPECT_STREQ(curr_type_description("SP"), "Spot rates");
    EXPECT_STREQ(curr_type_frequency("YR"), "Y");
    EXPECT_STREQ(curr_type_frequency("ZZ"), "");
    EXPECT_TRUE(curr_type_cached("YR"));
    EXPECT_EQ(curr_type_load(""), 0);
}

TEST_P(Currencies, AnotherCompanysCurrencies) {
    // Read from a company of the same family that has no currencies.
    use_company(pairs() ? kEmptyPairs : kEmptyClassic);
    currency_rec r{};
    EXPECT_EQ(curr_read_company(GetParam(), "EUR", &r), 1);
    EXPECT_STREQ(r.description, "Euro");
    EXPECT_EQ(curr_read_company(GetParam(), "", &r), 1);  // that company's base currency
    EXPECT_STREQ(r.description, "Pound sterling");
    // A blank company means the current one, which has no currencies. EUR was found two calls
    // earlier, so this also shows that the other company's record is not handed out for the
    // current one.
    EXPECT_EQ(curr_read_company("", "EUR", &r), 0);
    EXPECT_EQ(curr_decimals_company(GetParam(), "JPY"), 0);
    EXPECT_EQ(curr_decimals_company(GetParam(), "XYZ"), 2);
    EXPECT_EQ(curr_type_read_company(GetParam(), "SP", &r), 1);
    EXPECT_STREQ(r.frequency, "S");
    EXPECT_EQ(curr_type_read_company("", "SP", &r), 0);
    EXPECT_EQ(curr_read_company("nosuchco", "EUR", &r), 0);
    // With a blank code the company's BASECURR is needed first; for an unknown company that lookup
    // fails and the answer is 0 as well.
    EXPECT_EQ(curr_read_company("nosuchco", "", &r), 0);
}

TEST_P(Currencies, TheBrowseShowsEachCurrencyOnce) {
    // DOWN and F9 serve the first browse, F1 the second, which starts at EUR because code was
    // overwritten by the first choice.
    const std::string shown = screen_scripted("DOWN\nF9\nF1\n", [&] {
        const int h = cencur_file(1, 0);
        char code[4] = "CHF";
        currency_rec r{};
        EXPECT_TRUE(currency_browse(h, code, &r));
        EXPECT_STREQ(code, "EUR");  // CHF, then EUR
        EXPECT_STREQ(r.description, "Euro");
        EXPECT_FALSE(currency_browse(h, code, &r));
        EXPECT_EQ(fnkey, 0);
        EXPECT_STREQ(r.description, "");
    });
    // Rate definitions share the currency's code, yet each currency is
    // listed once: one line per code on the first page.
    const size_t page = shown.find("BROWSE");
    ASSERT_NE(page, std::string::npos) << shown;
    const std::string first_page = shown.substr(page, shown.find("KEYS", page) - page);
    for (const char* line : {"CHF Swiss franc", "EUR Euro", "GBP Pound sterling", "USD US dollar"}) {
        const size_t at = first_page.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << first_page;
        // The first four characters are the code and its blank, such as "CHF ". Searching from
        // just behind the first hit finds a second line for the same currency.
        EXPECT_EQ(first_page.find(std::string(line, 4), at + 4), std::string::npos) << line << "\n" << first_page;
    }
}

// The keys serve three browses. DOWN, SPACE, F9 mark only EUR, the second row. The next browse
// starts at EUR, since code still holds it, and marks that row and the one below, giving 2 and a
// blank code. F1 leaves the third, and the call with a limit of 0 returns without using a key.
TEST_P(Currencies, SelectionTableAndItsBrowse) {
    // One currency chosen, then two.
    screen_scripted("DOWN\nSPACE\nF9\nSPACE\nDOWN\nSPACE\nF9\nF1\n", [&] {
        int h = -1;
        EXPECT_EQ(currency_select_table_fill(&h, 0), 6);
        ASSERT_GE(h, 0);
        char code[4] = "";
        EXPECT_EQ(currency_select_browse(h, 5, code), 1);
        EXPECT_STREQ(code, "EUR");
        EXPECT_EQ(currency_select_browse(h, 5, code), 2);
        EXPECT_STREQ(code, "");
        EXPECT_EQ(currency_select_browse(h, 5, code), 0);  // F1
        EXPECT_EQ(currency_select_browse(h, 0, code), 0);
    });
    EXPECT_EQ(currency_select_table_drop(), -1);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, Currencies, ::testing::Values(kClassic, kPairs),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // The suffix becomes part of the test name, where googletest accepts
                             // only letters, digits and underscores.
                             return std::string(i.param) == kClassic ? "Classic" : "Pairs";
                         });

TEST(CurrencySettings, LedgerSettingsAndTheirChecks) {
    use_company(kClassic);
    set_key(kClassic, "PLCURRTYPE", "SP");
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    char year[32], type[32], base[32], period[32];
    pl_currency_settings(h, year, type, base, period);
    EXPECT_STREQ(type, "SP");
    EXPECT_STREQ(base, "GBP");
    EXPECT_EQ(std::strlen(year), 2u);
    pl_currency_setup(h, year, type, base);
    EXPECT_STREQ(type, "SP");
    set_key(kClassic, "SLCURRTYPE", "QQ");
    // The setup ends the program on the unknown type QQ. EXPECT_EXIT runs the call in a child
    // process, so this process goes on and can still close its handle.
    EXPECT_EXIT(sl_currency_setup(h, year, type, base), ::testing::ExitedWithCode(1),
                "currency type does not exist");
    dbi_close(h, 0);
}

TEST(CurrencyTypeBrowse, TheFrequencyFilterKeepsItsTypes) {
    use_company(kPairs);
    const std::string shown = screen_scripted("F9\nF9\n", [&] {
        char type[3] = "";
        cecutyp_row row{};
        // Of the types, SP has the letter S and is hidden by "PY"; MO (P) and YR (Y) remain, so F9
        // on the first row gives MO.
        EXPECT_TRUE(cecutyp_browse(type, &row, "PY"));
        EXPECT_STREQ(type, "MO");
        currency_rec r{};
        EXPECT_TRUE(currency_type_browse(-1, type, &r));  // no filter, from MO on
        EXPECT_STREQ(r.type_description, "Monthly rates");
    });
    // Only the first browse's page is searched: the second one has no filter and may show SP.
    const std::string first = shown.substr(0, shown.find("KEYS", shown.find("BROWSE")));
    EXPECT_EQ(first.find("SP"), std::string::npos) << first;
    EXPECT_NE(first.find("YR"), std::string::npos) << first;
    use_company(kClassic);
}

TEST(CurrencyHandles, PairTablesOpenNoClassicTable) {
    use_company(kPairs);
    EXPECT_EQ(cencur_file(1, 0), -1);
    const int h = cerate_file(1, 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(cerate_file(2, 0), -1);
    use_company(kClassic);
}

}  // namespace
