// The registry of amounts shown in an alternative currency, on the
// currency test companies (rates of the euro against the pound): one
// entry per field, toggling, the one pop-up for an account without an
// alternative currency, refused parameters, and nothing at all without
// the project that brings the facility.
#include "common/orders/alt_currency/alt_currency.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_test_support.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "tables/sales_ledger.h"

namespace {

using namespace currency_test;

const auto* const env = environment();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void customer(const char* code, const char* alt_currency) {
    slcust_row row{};
    field_set(row.customer, code);
    field_set(row.currency, "GBP");
    slcust_x x{};
    field_set(x.alt_currcode, alt_currency);
    // Each test writes its own customers: one an earlier test wrote goes.
    char key[16];
    std::snprintf(key, sizeof key, "%s", code);
    FXMarkColumns(18, -1);
    if (FileRead(18, 2, 'D', 1, key, 1, nullptr, 0)) FileErasex(18, 2, -1, key, 1);
    FXMarkColumns(18, 891);
    ASSERT_TRUE(FileWritex(18, 2, -1, &row, &x, 0, sizeof row, sizeof x)) << errcode;
}

// A register call for a field of the sales-tax window's one-currency form.
altcurr_args reg(const char* account, const char* field, double amount) {
    altcurr_args a;
    a.operation = ALTCURR_REGISTER;
    a.kind = ALTCURR_CUSTOMER;
    a.account = account;
    a.form = "tax_detail_display";
    a.field = field;
    a.amount = amount;
    a.currency = "GBP";
    a.prompt_field = "taxcodemsg";
    a.rate_args[0] = "SP";
    a.rate_args[1] = "24";
    a.rate_args[2] = "";
    a.rate_args[3] = "10/03/24";
    return a;
}

altcurr_args show(int state, const char* field = nullptr) {
    altcurr_args a;
    a.operation = ALTCURR_SHOW;
    a.state_wanted = state;
    a.form = field ? "tax_detail_display" : nullptr;
    a.field = field;
    return a;
}

altcurr_args remove_all() {
    altcurr_args a;
    a.operation = ALTCURR_REMOVE;
    return a;
}

class AltCurrency : public ::testing::Test {
protected:
    void SetUp() override {
        use_company(kClassic);
        set_key(kClassic, "SLALTCURR", "");
        set_key(kClassic, "BASECURR", "GBP");
        customer("USD1", "USD");
        customer("NONE", "");
        customer("EUR1", "EUR");
    }
    void TearDown() override {
        if (altcurr_entries() > 0) altcurr_convert(remove_all(), nullptr);
    }
};

TEST_F(AltCurrency, OneEntryPerFieldTogglesBetweenTheTwoCurrencies) {
    const std::string shown = screen_scripted("ENTER\n", [&] {
        setapp("ce", "cetaxfns", 5);
        openform("tax_detail_display");
        altcurr_out out;
        ASSERT_EQ(altcurr_convert(reg("EUR1", "head_s", 100), &out), 0);
        EXPECT_STREQ(out.text, "100.00");
        EXPECT_STREQ(out.currency, "GBP");
        EXPECT_EQ(out.state, 1);
        ASSERT_EQ(altcurr_convert(reg("EUR1", "head_s", 200), &out), 0);
        EXPECT_EQ(altcurr_entries(), 1) << "the same form, field and row is one entry";
        EXPECT_STREQ(out.text, "200.00");

        // State 0 toggles: to the dollar and back.
        ASSERT_EQ(altcurr_convert(show(0), &out), 0);
        EXPECT_EQ(out.state, 2);
        EXPECT_STREQ(out.currency, "EUR");
        const std::string euros = out.text;
        EXPECT_NE(euros, "200.00");
        // The spot rate of the financial year of the date: 1.13.
        EXPECT_EQ(euros, "226.00");
        ASSERT_EQ(altcurr_convert(show(0), &out), 0);
        EXPECT_EQ(out.state, 1);
        EXPECT_STREQ(out.text, "200.00");

        // Shown in euros, a new registration that converts keeps the state.
        altcurr_convert(show(2), &out);
        ASSERT_EQ(altcurr_convert(reg("EUR1", "head_s", 200), &out), 0);
        EXPECT_EQ(out.state, 2);
        EXPECT_EQ(std::string(out.text), euros);
        // One that cannot convert (no rate for the year) goes back to the pound.
        altcurr_args no_rate = reg("EUR1", "head_s", 200);
        no_rate.rate_args[0] = "YR";
        no_rate.rate_args[1] = "25";
        ASSERT_EQ(altcurr_convert(no_rate, &out), 0);
        EXPECT_EQ(out.state, 1);

        // A second field; removal by field, then of all.
        ASSERT_EQ(altcurr_convert(reg("EUR1", "tax_line1", 5), &out), 0);
        EXPECT_EQ(altcurr_entries(), 2);
        altcurr_args gone;
        gone.operation = ALTCURR_REMOVE;
        gone.form = "tax_detail_display";
        gone.field = "head_s";
        altcurr_convert(gone, nullptr);
        EXPECT_EQ(altcurr_entries(), 1);
        altcurr_convert(remove_all(), nullptr);
        EXPECT_EQ(altcurr_entries(), 0);
    });
    EXPECT_TRUE(has(shown, "head_s = \"" )) << shown;
    EXPECT_TRUE(has(shown, "taxcodemsg = \"EUR\"")) << shown;
    EXPECT_TRUE(has(shown, "POPUP alt_curr_invalid (\"GBP\", \"EUR\")")) << "the registry's first entry tells\n"
                                                                           << shown;
}

// A show that finds no rate names the whole look-up that failed: from the
// amount's currency (the base currency when the amount has none) to the
// alternative, for the rate type and year registered with it.
TEST_F(AltCurrency, AShowWithoutARateNamesTheLookUpThatFailed) {
    const struct {
        const char* currency;
        const char* type;
        const char* year;
        const char* popup;
    } cases[] = {
        {"GBP", "YR", "25", "POPUP no_rate_source_targ (\"GBP\", \"EUR\", \"YR\", \"25\")"},
        {"", "YR", "21", "POPUP no_rate_source_targ (\"GBP\", \"EUR\", \"YR\", \"21\")"},
    };
    for (const auto& c : cases) {
        const std::string shown = screen_scripted("ENTER\nENTER\n", [&] {
            setapp("ce", "cetaxfns", 5);
            openform("tax_detail_display");
            altcurr_args a = reg("EUR1", "head_s", 200);
            a.currency = c.currency;
            a.rate_args[0] = c.type;
            a.rate_args[1] = c.year;
            altcurr_out out;
            ASSERT_EQ(altcurr_convert(a, &out), 0);
            ASSERT_EQ(altcurr_convert(show(2), &out), 0);
            EXPECT_EQ(out.state, 1) << "without a rate the amount stays in its own currency";
            altcurr_convert(remove_all(), nullptr);
        });
        EXPECT_TRUE(has(shown, c.popup)) << c.currency << c.type << "\n" << shown;
        EXPECT_EQ(count(shown, "POPUP no_rate_source_targ"), 1) << shown;
    }
}

TEST_F(AltCurrency, NoAlternativeCurrencyIsToldOncePerShow) {
    const std::string shown = screen_scripted("ENTER\nENTER\n", [&] {
        setapp("ce", "cetaxfns", 5);
        openform("tax_detail_display");
        altcurr_out out;
        altcurr_convert(reg("NONE", "tax_line1", 10), &out);
        altcurr_convert(reg("NONE", "tax_line2", 20), &out);
        altcurr_convert(reg("NONE", "tax_line3", 30), &out);
        ASSERT_EQ(altcurr_convert(show(2), &out), 0);
        EXPECT_EQ(out.state, 1);
        EXPECT_STREQ(out.text, "30.00");
        EXPECT_STREQ(out.currency, "GBP");
        // Removal and show of an empty registry.
        altcurr_convert(remove_all(), nullptr);
        altcurr_convert(show(0), &out);
    });
    EXPECT_EQ(count(shown, "POPUP alt_curr_not_avail"), 1) << shown;
    EXPECT_EQ(count(shown, "POPUP missing_entry"), 1) << shown;
    EXPECT_TRUE(has(shown, "tax_line3 = \"30.00\"")) << shown;
}

TEST_F(AltCurrency, InvalidParametersAreRefused) {
    struct bad_case {
        const char* what;
        altcurr_args args;
    };
    altcurr_args no_account = reg("", "head_s", 1);
    altcurr_args bad_kind = reg("USD1", "head_s", 1);
    bad_kind.kind = 3;
    altcurr_args no_rate_type = reg("USD1", "head_s", 1);
    no_rate_type.rate_args[0] = "";
    altcurr_args bad_row = reg("USD1", "head_s", 1);
    bad_row.row = -1;
    altcurr_args bad_mode = reg("USD1", "head_s", 1);
    bad_mode.put_mode = 5;
    altcurr_args field_alone = remove_all();
    field_alone.field = "head_s";
    altcurr_args bad_state = show(3);
    altcurr_args bad_operation;
    bad_operation.operation = 7;
    const bad_case cases[] = {
        {"register without account", no_account}, {"register of kind 3", bad_kind},
        {"register without rate type", no_rate_type}, {"register of row -1", bad_row},
        {"register in put mode 5", bad_mode}, {"remove of a field without form", field_alone},
        {"show of state 3", bad_state}, {"operation 7", bad_operation},
    };
    std::string keys;
    for (size_t i = 0; i < std::size(cases); ++i) keys += "ENTER\n";
    const std::string shown = screen_scripted(keys, [&] {
        for (const bad_case& c : cases) {
            EXPECT_EQ(altcurr_convert(c.args, nullptr), 1) << c.what;
            EXPECT_EQ(altcurr_entries(), 0) << c.what;
        }
    });
    EXPECT_EQ(count(shown, "POPUP invalid_parameters"), static_cast<int>(std::size(cases))) << shown;
}

TEST_F(AltCurrency, NothingHappensWithoutTheProject) {
    // The other test company has the pair tables' project only; the switch
    // is kept for the process, so the run is a child's.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        use_company(kPairs);
        const std::string shown = screen_scripted("", [&] {
            altcurr_out out;
            out.state = 9;
            const int registered = altcurr_convert(reg("USD1", "head_s", 100), &out);
            altcurr_args bad;
            bad.operation = 7;
            const int refused = altcurr_convert(bad, nullptr);
            const int showed = altcurr_convert(show(0), nullptr);
            _exit(registered == 0 && refused == 0 && showed == 0 && out.state == 9 && altcurr_entries() == 0 ? 0 : 1);
        });
        _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
