/*
 * Checks the conversion of posted amounts into an account's currency, the reading of contra
 * accounts and the vote-ledger look-ups against tables written into a temporary company. The tests
 * seed rows and system keys first and then call the functions, often inside in_process, whose
 * status carries failures back to the test. They share one company, so rows, keys and installed
 * projects can outlast the test that sets them, and a new test has to write or clear whatever it
 * depends on. The last test also opens a second company, to show that answers kept for one are not
 * given for another.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/ledgers/ledger_services/account_amount.h"
#include "common/ledgers/ledger_services/contra_accounts.h"
#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/second_company.h"
#include "records/testing/without_clerk.h"
#include "tables/extensions_ledgers.h"
#include "tables/ledger_controls.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"

namespace {

using common_test::clear_table;
using common_test::child_result;
using common_test::in_child;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;
using common_test::set_projects;

// Created during static initialisation, before any fixture or test body runs, because they all
// write their tables and keys into this company.
TempCompanyEnvironment* const company = temp_company();

// ---------------------------------------------------------------- account currency

void put_posting_code(const char* code, const char* currency) {
    // Only the code and the currency matter here; the other fields stay zero from the initialiser.
    // An empty currency stands for an account kept in the base currency.
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.account_currency, currency);
    put_row("nl/nlmast.m", r);
}

class AccountAmount : public ::testing::Test {
protected:
    // Runs once for the whole suite, so both tests read the same three codes. AB-NONE is left out
    // on purpose: it is the code that cannot be found. AB-SEK is added later by the test that
    // needs it.
    static void SetUpTestSuite() {
        currency_test::write_classic("t1");
        set_key("NLBASECURR", "GBP");
        put_posting_code("AB-USD", "USD");
        put_posting_code("AB-BASE", "");
        put_posting_code("AB-EUR", "EUR");
    }
};

// One call and what it must give. The transaction amount (250), the base amount (100), the year
// and the rate type are the same for every case and stand in the loop instead.
struct amount_case {
    const char* code;
    const char* transaction_currency;
    const char* period;
    const char* date;
    int answer;
    double amount;
    const char* account_currency;
};

// Covers the three sources of the answer: the transaction amount when the account has the
// transaction's currency, the base amount when it has none, and a conversion of the base amount
// when it has a third currency.
TEST_F(AccountAmount, TheAmountInTheCurrencyOfTheAccount) {
    // The rate of EUR against GBP on 01/03/24, as the rate look-up gives it.
    ASSERT_EQ(currency_period_rate("EUR", "24", "GBP", "SP", "03", "01/03/24", nullptr), 0);
    // The look-up leaves its result in the global curr_rate_now, so the parts needed are copied
    // out before the calls under test, which may look up rates themselves.
    const double rate = curr_rate_now.rate;
    const bool divides = curr_rate_now.operator_ == '/';
    // The expected figure starts from the base amount 100, not from the 250 of the transaction.
    // The operator tells which way the rate is quoted: a rate of 1.25 with '/' gives 100 * 1.25 =
    // 125, and a rate of 0.8 without it gives 100 / 0.8 = 125 as well. It is rounded to the
    // decimals of the rate, so a change of rounding in the function shows up here.
    const double converted = pellround(divides ? 100 * rate : 100 / rate, curr_rate_now.decimals);
    const amount_case cases[] = {
        {"AB-USD", "USD", "03", "01/03/24", 0, 250, "USD"},   // the transaction amount, whatever the rate
        {"AB-USD", "USD", "", "", 0, 250, "USD"},
        {"AB-BASE", "USD", "", "", 0, 100, ""},               // no currency: the base amount
        {"AB-EUR", "USD", "03", "01/03/24", 0, converted, "EUR"},
        {"AB-EUR", "USD", "", "01/03/24", -2, -1, "EUR"},    // a third currency needs the period
        {"AB-EUR", "USD", "03", "", -2, -1, "EUR"},
        {"AB-NONE", "USD", "03", "01/03/24", -1, -1, "?"},
    };
    for (const amount_case& c : cases) {
        // The presets tell a refusal from an answer. After -2 the amount is still -1 but the
        // currency is already "EUR", since the account was found; after -1 for AB-NONE the
        // currency is still "?".
        double amount = -1;
        char currency[4] = "?";
        EXPECT_EQ(nl_account_amount(&amount, 250, 100, c.transaction_currency, c.code, "24", "SP", c.period, c.date,
                                    currency),
                  c.answer)
            << c.code << " " << c.period << " " << c.date;
        EXPECT_NEAR(amount, c.amount, 1e-9) << c.code;
        EXPECT_STREQ(currency, c.account_currency) << c.code;
    }
    double amount = -1;
    char currency[4] = "?";
    // With a period and a date given, the alternative entry point must agree with the conversion
    // worked out above.
    EXPECT_EQ(nl_account_amount_alt(&amount, 250, 100, "USD", "AB-EUR", "24", "SP", "03", "01/03/24", currency), 0);
    EXPECT_NEAR(amount, converted, 1e-9);
    // The caller names the account currency: the code is not read.
    amount = -1;
    // The blank period and date do no harm while the named currency equals the transaction's. With
    // "EUR" in the last call a rate is needed, and the same blanks are refused with -2.
    EXPECT_EQ(nl_account_amount_for(&amount, 250, 100, "USD", "AB-NONE", "24", "SP", "", "", "USD"), 0);
    EXPECT_DOUBLE_EQ(amount, 250);
    EXPECT_EQ(nl_account_amount_for(&amount, 250, 100, "USD", "AB-NONE", "24", "SP", "", "", "EUR"), -2);
}

// With DA0659 the blank date is refused even for AB-USD, where no conversion is needed; without
// the project the same kind of call answered 0 in the test above.
TEST_F(AccountAmount, RateRecordsTestTheArgumentsFirst) {
    set_projects({"DA0659"});
    const child_result run = in_process([] {
        double amount = -1;
        char currency[4] = "";
        EXPECT_EQ(nl_account_amount(&amount, 250, 100, "USD", "AB-USD", "24", "SP", "03", "", currency), -2);
        EXPECT_EQ(nl_account_amount(&amount, 250, 100, "USD", "AB-USD", "24", "SP", "03", "01/03/24", currency), 0);
        EXPECT_DOUBLE_EQ(amount, 250);
        EXPECT_EQ(nl_account_amount(&amount, 250, 100, "USD", "AB-EUR", "24", "SP", "03", "01/03/24", currency), 0);
        // The converted figure is not worked out here. It is enough that it is positive and
        // differs from the base amount 100, which would mean that no conversion took place.
        EXPECT_GT(amount, 0);
        EXPECT_NE(amount, 100);
        // A pair without a rate cannot be converted.
        put_posting_code("AB-SEK", "SEK");
        // The code has just been written, so this -1 comes from the missing rate and not from a
        // missing account, which gives the same answer.
        EXPECT_EQ(nl_account_amount(&amount, 250, 100, "USD", "AB-SEK", "24", "SP", "03", "01/03/24", currency), -1);
    });
    // Put back before the result is judged, so that a failure inside the run does not leave the
    // project installed for later tests.
    set_projects({});
    EXPECT_EQ(run.status, 0) << run.transcript;
}

// ---------------------------------------------------------------- contra accounts

cecont_row contra(const char* key, const char* control, const char* exchange = "ED1") {
    cecont_row r{};
    // The key is ten characters: the ledger letter and three codes of three characters, with
    // blanks for a code that takes no part. "RABC      " is ledger R with the first code only.
    field_set(r.contra_key, key);
    field_set(r.control_account, control);
    field_set(r.allowed_discount, "ASD1");
    field_set(r.other_discount, "USD1");
    field_set(r.exchange_difference, exchange);
    field_set(r.journal_account, "JA1");
    return r;
}

class ContraAccounts : public ::testing::Test {
protected:
    // Runs before each test, so rows added and methods changed by one test do not reach the next:
    // the table is rebuilt and the methods go back to 3 and 5.
    void SetUp() override {
        clear_table("ce/cecont.m");
        put_row("ce/cecont.m", contra("RABC      ", "CA-ABC"));
        put_row("ce/cecont.m", contra("RABCDEFGHI", "CA-ALL"));
        put_row("ce/cecont.m", contra("R         ", "CA-DEFAULT"));
        // Holds the second code alone and no exchange-difference account. Under method 5 the key
        // is "P   DEFGHI", which this row does not match, and ledger P gets no default row to fall
        // back on.
        put_row("ce/cecont.m", contra("P   DEF   ", "CA-P-DEF", ""));
        set_key("SLCONTMETH", "3");
        set_key("PLCONTMETH", "5");
    }
};

// The control account the row read for the ledger and codes has; "" when
// none was found.
std::string control_of(const char* ledger, const char* check = "") {
    cecont_row row{};
    const int h = FileOpen(299, 1);
    // The null extension keeps the extension accounts out of the decision, so only the key, the
    // default row and check settle whether a row is usable.
    if (!contra_read(ledger, "ABC", "DEF", "GHI", &row, nullptr, h, check)) return "";
    // Copied into a string because the row ends with this function.
    return std::string(field_text(row.control_account));
}

// The steps build on each other: each key set and each row put stays in force for the lines below
// it, so their order matters.
TEST_F(ContraAccounts, TheMethodChoosesTheCodesOfTheKey) {
    EXPECT_EQ(in_process([] {
                  EXPECT_EQ(control_of("R"), "CA-ABC");  // method 3: the first code only
                  set_key("SLCONTMETH", "1");
                  // Method 1 uses all three codes, which makes the key "RABCDEFGHI" and finds
                  // CA-ALL instead of the row with the first code only.
                  EXPECT_EQ(control_of("R"), "CA-ALL");
                  set_key("SLCONTMETH", "9");  // outside 0 to 6: the default row
                  EXPECT_EQ(control_of("R"), "CA-DEFAULT");
                  set_key("SLCONTMETH", "2");  // no row for ABC DEF: the default row
                  EXPECT_EQ(control_of("R"), "CA-DEFAULT");
                  EXPECT_EQ(control_of("P"), "");        // method 5: DEF GHI, and no default
                  set_key("PLCONTMETH", "5");
                  // The first code is left blank in the key because method 5 does not use it,
                  // although control_of passes "ABC" for it.
                  put_row("ce/cecont.m", contra("P   DEFGHI", "CA-P", ""));
                  EXPECT_EQ(control_of("P"), "CA-P");
                  EXPECT_EQ(control_of("P", "C"), "");   // no exchange-difference account
                  EXPECT_EQ(control_of("I"), "");        // nothing for the ledger at all
              }).status,
              0);
}

TEST_F(ContraAccounts, NamedAccountsOfTheRow) {
    EXPECT_EQ(in_process([] {
                  // 17 bytes hold a 16-character account and its terminator. The preset text shows
                  // afterwards whether the call wrote anything.
                  char account[17] = "unchanged";
                  EXPECT_EQ(contra_code_get("R", "ABC", "", "", "ASD", account), -1);
                  EXPECT_STREQ(account, "ASD1");
                  std::strcpy(account, "unchanged");
                  // -1 says only that the row was found. A name that is not served leaves the
                  // buffer alone, so a caller cannot tell from the answer that it got an account.
                  EXPECT_EQ(contra_code_get("R", "ABC", "", "", "UC", account), -1);  // no DA0417
                  EXPECT_STREQ(account, "unchanged");
                  EXPECT_EQ(contra_code_get("I", "ABC", "", "", "CA", account), 0);
                  cecont_row row = contra("R", "CA");
                  // Without extension accounts the sign of the amount plays no part: the negative
                  // amount still gets the row's own account.
                  EXPECT_STREQ(contra_exchange_account("sl", &row, nullptr, -5), "ED1");
              }).status,
              0);
}

TEST_F(ContraAccounts, AccountsOfTheExtensionWithTheProject) {
    set_projects({"DA0331"});
    cecontx_row x{};
    // The extension row is tied to its contra row by carrying the same ten-character key.
    field_set(x.base_key, "RABC      ");
    // All four accounts are filled because an extension with one of them missing makes the whole
    // row unusable.
    field_set(x.unrealised_gains, "UG");
    field_set(x.unrealised_losses, "UL");
    field_set(x.ex_diff_gains_bs, "GAINS");
    field_set(x.ex_diff_losses_bs, "LOSSES");
    put_row("ce/cecontx.m", x);
    EXPECT_EQ(in_process([] {
                  cecont_row row{};
                  cecont_x ext{};
                  ASSERT_EQ(contra_read("R", "ABC", "", "", &row, &ext, FileOpen(299, 1), ""), -1);
                  EXPECT_STREQ(ext.ex_diff_gains_bs, "GAINS");
                  // The four calls pair both signs with both kinds of ledger. A negative amount is
                  // a loss for "pl" but a gain for "sl", so swapping the two accounts or dropping
                  // the ledger test breaks at least one of them.
                  EXPECT_STREQ(contra_exchange_account("pl", &row, &ext, -1), "LOSSES");
                  EXPECT_STREQ(contra_exchange_account("pl", &row, &ext, 1), "GAINS");
                  EXPECT_STREQ(contra_exchange_account("sl", &row, &ext, -1), "GAINS");
                  EXPECT_STREQ(contra_exchange_account("sl", &row, &ext, 1), "LOSSES");
                  // The default row has no extension accounts: not usable.
                  set_key("SLCONTMETH", "0");
                  // Method 0 uses no codes and leads to the default row. The extension written
                  // above belongs to the ABC key, so nothing completes the default row.
                  EXPECT_EQ(contra_read("R", "ABC", "", "", &row, &ext, FileOpen(299, 1), ""), 0);
              }).status,
              0);
    set_projects({});
}

// Kept at namespace level because log_sink is a plain function and cannot capture. Each line is
// copied, as a string_view does not own its text.
std::vector<std::string> logged;
void log_sink(std::string_view line) { logged.emplace_back(line); }

// Under multi-company posting each account of the row must be on the
// nominal master with the company's letter in place of its first
// character; each one missing is written to the run log.
TEST_F(ContraAccounts, AccountsAreCheckedInTheOtherCompany) {
    clear_table("nl/nlmast.m");
    // Company "A2": CA1, ASD1, USD1 and ED1 are looked for as AA1, ASD1,
    // ASD1 and AD1.
    put_posting_code("AA1", "");
    // One row serves two accounts: with the letter A in front, both ASD1 and USD1 become ASD1.
    // Only the exchange-difference account is then missing.
    put_posting_code("ASD1", "");
    const cecont_row row = contra("RABC", "CA1");
    std::error_code ec;
    // Removes earlier lines, so that what is found below was written by this test. The error code
    // keeps a log that does not exist yet from throwing.
    std::filesystem::remove(runlog_path(), ec);
    const child_result r = in_process([&row] {
        // The same incomplete accounts pass when multi-company posting is off.
        EXPECT_EQ(contra_codes_check(&row, nullptr, "NO", "A2"), -1);
        EXPECT_EQ(contra_codes_check(&row, nullptr, "YES", "A2"), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    std::ifstream in(runlog_path());
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log must name the missing AD1 and must not name AA1, which exists: only failures are
    // written.
    EXPECT_NE(log.find(fmsg("multi_comp_err", "A2", "AD1")), std::string::npos) << log;
    EXPECT_EQ(log.find("AA1"), std::string::npos) << log;
    // Adding the one missing account is enough to turn the answer from 0 to -1.
    put_posting_code("AD1", "");
    EXPECT_EQ(in_process([&row] { EXPECT_EQ(contra_codes_check(&row, nullptr, "YES", "A2"), -1); }).status, 0);
    clear_table("nl/nlmast.m");
}

// ---------------------------------------------------------------- vote ledger

TEST(VoteSettings, BanksVatMethodsAndControlAccounts) {
    // No VLSRBANK01 is written, which leaves the receipts look-up to fall back on VLBANK01.
    set_key("VLBANK01", "BANK-ONE");
    set_key("VLSPBANK01", "BANK-SUPP");
    // One character per method: '2' is the default of the first and '1' of the second, used for
    // codes that vlvat.m does not hold.
    set_key("VLVATMETH", "21");
    // Two bank keys make the search step past a row that does not match before it reaches ACC-8.
    set_key("CBBANK07", "ACC-7");
    set_key("CBBANK08", "ACC-8");
    vlvat_row v{};
    field_set(v.vat_code, "S1");
    field_set(v.method1, "3");
    field_set(v.method2, "4");
    put_row("vl/vlvat.m", v);
    // The VAT control keys are read from the vote ledger's own sysdir.m, so they are written to
    // that table directly and not through set_key.
    const int h = dbi_open("vl/sysdir.m", 1, 0, 1);
    ASSERT_GE(h, 0);
    sysdir_rec k{};
    field_set(k.key, "VLVATCONTA");
    field_set(k.value, "VAT-CONTROL-A");
    dbi_write(h, &k, sizeof k, 0);
    // The key without a letter answers for codes that have no key of their own, such as "B" below.
    field_set(k.key, "VLVATCONT");
    field_set(k.value, "VAT-CONTROL");
    dbi_write(h, &k, sizeof k, 0);
    dbi_close(h, 0);

    EXPECT_EQ(in_process([] {
                  EXPECT_STREQ(vl_bank_code("01"), "BANK-ONE");
                  EXPECT_EQ(vl_bank_code(""), nullptr);
                  EXPECT_EQ(vl_bank_code("02"), nullptr);
                  EXPECT_STREQ(vl_sp_bank_code("01", 1), "BANK-SUPP");
                  EXPECT_STREQ(vl_sp_bank_code("01", 0), "BANK-ONE");  // no VLSRBANK01: its VLBANK
                  EXPECT_EQ(vl_vat_method1("S1"), 3);
                  EXPECT_EQ(vl_vat_method2("S1"), 4);
                  EXPECT_EQ(vl_vat_method1("XX"), 2);  // not in vlvat.m: VLVATMETH
                  EXPECT_EQ(vl_vat_method2("XX"), 1);
                  // The answer is the character '3', not the number; vl_vat_method1 turns it into
                  // 3.
                  EXPECT_EQ(vl_vat_methods(0, "S1"), '3');
                  // The account is filled with blanks to 16 characters: 13 of text and 3 blanks
                  // here, 11 and 5 in the next line.
                  EXPECT_STREQ(vl_vat_control("A"), "VAT-CONTROL-A   ");
                  EXPECT_STREQ(vl_vat_control("B"), "VAT-CONTROL     ");
                  char bank[3] = "";
                  EXPECT_EQ(cb_bank_of_account("ACC-8", bank), 1);
                  EXPECT_STREQ(bank, "08");
                  EXPECT_EQ(cb_bank_of_account("ACC-9", bank), 0);
              }).status,
              0);
}

TEST(VoteSettings, StartOfALedgerPeriod) {
    currency_test::write_calendar("t1");
    char date[9] = "";
    EXPECT_EQ(in_process([&] {
                  // "24" is the year and "03" the period; counting April, May, June gives the
                  // first of June.
                  finper_date("2403", date);
                  EXPECT_STREQ(date, "01/06/24");  // the third period of the year that starts in April
              }).status,
              0);
}

gclist_row mapping(const char* code, const char* mapped) {
    gclist_row r{};
    // The plan, code and company are filled with blanks to their full widths because the look-up
    // searches with a key padded in the same way.
    field_pad(r.map_plan, sizeof r.map_plan, "PL1");
    field_pad(r.map_code, sizeof r.map_code, "MC1");
    field_pad(r.map_company, sizeof r.map_company, "COMP");
    field_set(r.nominal_code, code);
    field_set(r.mapped_code, mapped);
    return r;
}

TEST(VoteSettings, NominalCodesAreMappedThroughThePlan) {
    set_key("VLMAPPLAN", "PL1");
    set_key("VLMAPCODE", "MC1");
    set_key("VLMAPCOMP", "COMP");
    put_row("gc/gclist.m", mapping("AB-123", "MAPPED-1"));
    gcmaph_row header{};
    field_set(header.map_code, "MC1");
    field_set(header.default_code, "DEFAULT-1");
    put_row("gc/gcmaph.m", header);
    EXPECT_EQ(in_process([] {
                  EXPECT_STREQ(vl_gcmap_code("AB-123"), "MAPPED-1");
                  // The same code again is answered without reading.
                  put_row("gc/gclist.m", mapping("AB-123", "MAPPED-2"));
                  EXPECT_STREQ(vl_gcmap_code("AB-123"), "MAPPED-1");
                  // Asking for another code replaces the one kept, so the next question for AB-123
                  // reads the table again and finds the changed row.
                  EXPECT_STREQ(vl_gcmap_code("AB-999"), "DEFAULT-1");
                  EXPECT_STREQ(vl_gcmap_code("AB-123"), "MAPPED-2");
              }).status,
              0);

    // A run without a user gives up on a table held by another process.
    common_test::with_table_held("gc/gclist.m", [] {
        const child_result run = in_process([] {
            const without_clerk background;
            logged.clear();
            set_runlog_sink(log_sink);
            // An answer kept for AB-123 would come back before the table is opened, so the blank
            // one shows that the lock was met.
            EXPECT_STREQ(vl_gcmap_code("AB-123"), "");
            runlog_init();  // the run log's own sink again
            // Exactly one line: giving up is logged once and not for each try. The check also
            // guards the access to logged[0].
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find("AB-123"), std::string::npos);
        });
        EXPECT_EQ(run.status, 0);
    });
}

// The VAT methods and the code mapping are the company's: a company opened
// anew answers from its own keys and rows, though the code asked is the
// one asked last of the test company, and the test company its own again
// when it is opened after it.
TEST(VoteSettings, ACompanyOpenedAnewAnswersFromItsOwnKeys) {
    // Writes into whichever company is open at the time, so it has to be called after that company
    // has been opened.
    const auto company_of = [](const char* methods, const char* map_code, const char* default_code) {
        set_key("VLVATMETH", methods);
        set_key("VLMAPPLAN", "PL1");
        set_key("VLMAPCODE", map_code);
        set_key("VLMAPCOMP", "COMP");
        clear_table("vl/vlvat.m");
        clear_table("gc/gclist.m");
        clear_table("gc/gcmaph.m");
        gcmaph_row header{};
        field_set(header.map_code, map_code);
        field_set(header.default_code, default_code);
        put_row("gc/gcmaph.m", header);
    };
    struct answers {
        int method1 = 0, method2 = 0;
        // A string and not a pointer, because vl_gcmap_code answers in a static buffer that the
        // next company's answer overwrites.
        std::string mapped;
    };
    const auto answers_of = [](const char* company) {
        answers a;
        // Opening the company is the step under test: it must drop what is kept. The same codes
        // are then asked each time, so an answer left over from the other company would show.
        EXPECT_EQ(db_company_open(company), 0) << dbi_errmsg();
        a.method1 = vl_vat_method1("XX");
        a.method2 = vl_vat_method2("XX");
        a.mapped = vl_gcmap_code("AB-123");
        return a;
    };
    company_of("21", "MC1", "DEFAULT-1");
    // Only the first company maps AB-123. The second has just the header, so it must answer with
    // its own default.
    put_row("gc/gclist.m", mapping("AB-123", "MAPPED-1"));
    const answers first = answers_of("t1");
    EXPECT_EQ(first.method1, 2);
    EXPECT_EQ(first.method2, 1);
    EXPECT_EQ(first.mapped, "MAPPED-1");
    open_second_company("t2");
    company_of("43", "MC2", "DEFAULT-2");
    const answers second = answers_of("t2");
    EXPECT_EQ(second.method1, 4);
    EXPECT_EQ(second.method2, 3);
    EXPECT_EQ(second.mapped, "DEFAULT-2") << "the second company maps nothing of its own";
    const answers again = answers_of("t1");
    EXPECT_EQ(again.method1, 2);
    EXPECT_EQ(again.mapped, "MAPPED-1");
    // The first company is open again here, so this clears what the test put there.
    for (const char* k : {"VLVATMETH", "VLMAPPLAN", "VLMAPCODE", "VLMAPCOMP"}) set_key(k, nullptr);
    clear_table("gc/gclist.m");
    clear_table("gc/gcmaph.m");
}

}  // namespace
