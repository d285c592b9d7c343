// Order amounts in the alternative currency during order entry, on the
// currency test company (the euro against the pound): the choice of the
// alternative currency and the rate from the order's or the base
// currency, the line details shown converted and the rate record given
// back, the keeper of the line's tax texts, and amounts taken back to the
// base currency.
#include "common/orders/alt_currency/order_alt_currency.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/tax_details.h"
#include "extensions/sales.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "tables/cost_helpers.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace currency_test;

// Runs the currency displays against a scripted screen and looks for the expected fields in the
// text the script returns. Each test starts from the same company keys, with no figures source, no
// held tax texts and no open forms, because all of these live in the process and would carry over.
// Most conversions expect a pound to euro rate of 1.13. Where a test needs another data home or
// another company, it forks, and the child reports through its exit status.
const auto* const env = environment();

// A plain substring search. Expected texts therefore include the " = " after the field name, which
// keeps order_value from matching order_value_g.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An order context with what these displays read.
struct order_fixture {
    ophead_row header{};
    slcust_x customer_x{};
    order_currency currency{};
    decimals_block decimals{};
    // Holds pointers to the members above, so a copied fixture would still point into the
    // original; use it where it was built.
    order_entry_context context{};
    // An empty order currency stands for an order in the base currency; an empty alt leaves the
    // choice to SLALTCURR.
    order_fixture(const char* order_currency, const char* alt) {
        field_set(header.order_number, "ORD1");
        field_set(currency.code, order_currency);
        field_set(currency.op, "*");
        currency.rate = 1;
        field_set(customer_x.alt_currcode, alt);
        decimals.value_dp = 2;
        decimals.currency_dp = 2;
        field_set(decimals.currency, order_currency);
        context.header = &header;
        context.customer_x = &customer_x;
        context.currency = &currency;
        context.decimals = &decimals;
        context.rows = 8;
    }
};

class OrderAltCurrency : public ::testing::Test {
protected:
    // The company is selected first, then its keys are given known values, so a key changed by one
    // test does not reach the next.
    void SetUp() override {
        use_company(kClassic);
        set_key(kClassic, "BASECURR", "GBP");
        set_key(kClassic, "SLCURRTYPE", "SP");
        set_key(kClassic, "SLYEAR", "24");
        set_key(kClassic, "SLPERIOD", "12");
        // Blank, so a test gets an alternative currency only from its customer or by setting this
        // key itself.
        set_key(kClassic, "SLALTCURR", "");
        set_key(kClassic, "OPAMENDCST", "YES");
        opdet_set_order_figures(nullptr);
        // Operation 2 with empty texts is the way to empty the keeper; without it a VAT text from
        // an earlier test would appear on the line form.
        opdet_saved_line_state(2, "", "", "");
        // The screen as a program starts it: an earlier test's forms and
        // key lines are not this test's.
        closeall_forms();
        blkscn();
    }
};

TEST_F(OrderAltCurrency, AlternativeCurrencyOfTheOrder) {
    // One row per way of choosing the currency; result, alt and source are what the call must
    // leave behind.
    struct rate_case {
        const char* what;
        const char* order_currency;
        const char* customer_alt;
        const char* slaltcurr;
        int result;
        const char* alt;      // chosen
        const char* source;   // of the rate set up, "" when none
    };
    const rate_case cases[] = {
        {"base-currency order with SLALTCURR converts from the base", "", "", "EURO", 0, "EUR", "GBP"},
        {"the customer's own comes first", "", "EUR", "USD", 0, "EUR", "GBP"},
        {"neither the customer's nor SLALTCURR", "", "", "", -1, "", ""},
        {"an unknown currency", "", "XYZ", "", -1, "XYZ", ""},
    };
    // Each failing case raises a pop-up that takes one key, so the script needs as many ENTER
    // lines as there are failures, here two.
    std::string keys;
    for (const rate_case& c : cases)
        if (c.result != 0) keys += "ENTER\n";
    const std::string shown = screen_scripted(keys, [&] {
        for (const rate_case& c : cases) {
            set_key(kClassic, "SLALTCURR", c.slaltcurr);
            order_fixture o(c.order_currency, c.customer_alt);
            // Filled with a marker, so the empty code expected in the third case proves that the
            // function wrote the buffer.
            char alt[4] = "???";
            // Puts a pound to pound rate of 1 in the shared record, so a rate left by the case
            // before cannot satisfy the checks.
            curr_convert_with_rates("GBP", "GBP", 1, "*", 0, "", "15/03/24", "", 0, 0);
            EXPECT_EQ(opdet_alt_currency_rate(&o.context, alt), c.result) << c.what;
            EXPECT_STREQ(alt, c.alt) << c.what;
            // After a failure the record is not examined; only the return value and the code
            // handed back are.
            if (c.result == 0) {
                EXPECT_STREQ(curr_last_rate().target, c.alt) << c.what;
                EXPECT_STREQ(curr_last_rate().source, c.source) << c.what;
                EXPECT_DOUBLE_EQ(+curr_last_rate().rate, 1.13) << c.what;
            }
        }
    });
    // The pop-up carries the rejected code: empty when there was none to try, "XYZ" when it was
    // unknown.
    EXPECT_TRUE(has(shown, "POPUP alt_curr_not_avail (\"\")")) << shown;
    EXPECT_TRUE(has(shown, "POPUP alt_curr_not_avail (\"XYZ\")")) << shown;
}

TEST_F(OrderAltCurrency, LineDetailsShowConvertedAndTheRateRecordComesBack) {
    // Stored before the display opens, because the form takes VAT and gross from the keeper and
    // not from the texts passed in.
    opdet_saved_line_state(2, "Y", "20.00", "120.00");
    order_fixture o("", "EUR");
    opdet_row line{};
    line.unit_cost = 40;
    alt_line_texts texts;
    texts.line = &line;
    texts.list_price = "100.00";
    texts.price = "80.00";
    texts.value = "800.00";
    // Has to equal the special_price message, since the display recognises a special price by
    // comparing the two texts.
    texts.discount = "SPECIAL PRICE";
    texts.cost = "40.00";
    curr_convert_with_rates("GBP", "GBP", 1, "*", 0, "", "15/03/24", "", 0, 0);
    // A copy taken before the call, to be compared with the shared record afterwards.
    const rate_record before = curr_last_rate();
    const std::string shown = screen_scripted("F14\n", [&] {
        // Line entry runs in the order entry application.
        setapp("op", "order_entry", 0);
        opdet_alt_currency_line(&o.context, texts);
    });
    EXPECT_TRUE(has(shown, "FORM price_alt_curr (op/order_entry)")) << shown;
    EXPECT_TRUE(has(shown, "alt_currency = \"EUR\"")) << shown;
    EXPECT_TRUE(has(shown, "list_price = \"113.00\"")) << shown;
    EXPECT_TRUE(has(shown, "price = \"90.40\"")) << shown;
    EXPECT_TRUE(has(shown, "value = \"904.00\"")) << shown;
    // (100 - 80) / 100 * 100 = 20, shown as a percent and not multiplied by 1.13.
    EXPECT_TRUE(has(shown, "discount = \"20.00\"")) << "a special price shows its percent\n" << shown;
    // Comes from the cost text, 40.00 * 1.13, and needs OPAMENDCST to be YES as SetUp leaves it.
    EXPECT_TRUE(has(shown, "cost = \"45.20\"")) << shown;
    // The stored tax texts are converted as well: 20.00 * 1.13 = 22.60, and the gross 120.00 gives
    // 135.60.
    EXPECT_TRUE(has(shown, "vat = \"22.60\"")) << shown;
    EXPECT_TRUE(has(shown, "gross = \"135.60\"")) << shown;
    EXPECT_TRUE(has(shown, "KEYS \"F14 Switch currency\"")) << shown;
    // The percent is also written into the caller's line, which started at 0.
    EXPECT_DOUBLE_EQ(line.discount, 20);
    EXPECT_EQ(std::memcmp(&curr_last_rate(), &before, sizeof before), 0) << "the rate record is given back";
    EXPECT_EQ(fnkey, 0);
}

// The installed projects of the classic company, seen by this process at
// its next question.
void classic_projects(const char* list) {
    // The temporary stream closes at the end of this statement, so the list is on disk before the
    // remembered one is dropped.
    std::ofstream((env->root() / kClassic / "projects").string()) << list;
    projects_forget();
}

TEST_F(OrderAltCurrency, ALineEarningFreeQuantitiesShowsItAsItsDiscount) {
    // Line 1 of ORD1 has a line-history link of its own; line 2 has none.
    const int h = dbi_open("op/opdeth.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    opdeth_row link{};
    // Ten characters of order number followed by the line number in four, the same layout as the
    // line_key values in the cases below.
    field_set(link.link_key, "ORD1         1");
    field_set(link.line_key, "ORD1         0");
    dbi_write(h, &link, sizeof link, 0);
    dbi_close(h, 0);
    // The first case differs from the second only in the line key and from the third only in
    // project DA0514, so both conditions are shown to be needed.
    const struct {
        const char* what;
        const char* projects;
        const char* line_key;
        const char* discount;
    } cases[] = {
        {"linked line with the project", "DA0659\nDA0514\n", "ORD1         1", "discount = \"FREE QUANTITY\""},
        {"a line without a link", "DA0659\nDA0514\n", "ORD1         2", "discount = \"11.30\""},
        {"without the project", "DA0659\n", "ORD1         1", "discount = \"11.30\""},
    };
    for (const auto& c : cases) {
        classic_projects(c.projects);
        order_fixture o("", "EUR");
        opdet_row line{};
        field_set(line.line_key, c.line_key);
        alt_line_texts texts;
        texts.line = &line;
        texts.list_price = "100.00";
        texts.price = "90.00";
        // An ordinary numeric discount, shown as 10.00 * 1.13 = 11.30 whenever the free quantity
        // text does not take its place.
        texts.discount = "10.00";
        curr_convert_with_rates("GBP", "GBP", 1, "*", 0, "", "15/03/24", "", 0, 0);
        const std::string shown = screen_scripted("F14\n", [&] {
            setapp("op", "order_entry", 0);
            opdet_alt_currency_line(&o.context, texts);
        });
        EXPECT_TRUE(has(shown, c.discount)) << c.what << "\n" << shown;
    }
    // Leaves the company with the single project again, because the file outlasts this test.
    classic_projects("DA0659\n");
}

TEST_F(OrderAltCurrency, TotalsNeedTheOrderFigures) {
    // Without the figures of the order's values nothing opens, and neither
    // does it without an alternative currency.
    order_fixture o("", "");
    // One ENTER answers the pop-up. No F14 is scripted, as the display must return before it
    // reaches its wait.
    const std::string shown = screen_scripted("ENTER\n", [&] { opdet_alt_currency_totals(&o.context, 1); });
    EXPECT_TRUE(has(shown, "POPUP alt_curr_not_avail")) << shown;
    EXPECT_FALSE(has(shown, "KEYS \"F14")) << shown;
}

// The figures of order-input values, as its double.
int figures_double(const order_entry_context*, alt_order_figures* f) {
    f->value_total = 1000;
    f->gross_total = 1200;
    f->cost_total = 500;
    f->outstanding_balance = 300;
    f->sl_balance = 400;
    // Shows the discount field; the cost option and the decimals switch keep their default of 0,
    // so values are shown as values.
    f->show_discount = 1;
    return 0;
}

// A data home whose order entry forms also hold stand-ins of the line
// screen's forms "main" and "line_details" with the fields the display
// fills; every other data folder is the installed one.
std::string home_with_line_screen() {
    namespace fs = std::filesystem;
    const fs::path dir = temp_folder_make("vestra-altcur");
    const fs::path real = fs::path(vestra_home()) / "data";
    fs::create_directories(dir / "data");
    // Everything but the forms is linked rather than copied; the forms are copied next, so that
    // editing them leaves the installed ones alone.
    for (const auto& e : fs::directory_iterator(real))
        if (e.path().filename() != "forms") fs::create_directory_symlink(e.path(), dir / "data" / e.path().filename());
    fs::copy(real / "forms", dir / "data" / "forms", fs::copy_options::recursive);
    // The stand-ins replace forms of those names the installed file holds.
    const fs::path file = dir / "data" / "forms" / "op" / "order_entry.frm";
    std::string kept, line;
    bool skipping = false;
    for (std::ifstream in(file); std::getline(in, line);) {
        // The blank after each name keeps forms whose names merely begin with it.
        if (line.rfind("form main ", 0) == 0 || line.rfind("form line_details ", 0) == 0) skipping = true;
        if (!skipping) kept += line + "\n";
        // Tested after the line had its chance to be kept, so the closing "end" of a replaced form
        // is dropped with it.
        if (skipping && line == "end") skipping = false;
    }
    std::ofstream(file) << kept << R"(
form main title="Lines"
  field  currcode             -S3   1 2
  field  currdesc             -S30  1 6
  field  order_value          -S20  2 2
  field  order_value_g        -S20  3 2
  field  order_cost           -S20  4 2
  field  order_discount       -S20  5 2
  field  credit_limit         -S20  6 2
  field  outstanding_balance  -S20  7 2
  field  sl_balance           -S20  8 2
end
form line_details title="Line values"
  field  value      -S20  10 2  array=8
  field  line_cost  -S20  10 30 array=8
end
)";
    return dir.string();
}

TEST_F(OrderAltCurrency, TotalsAndPageShowConvertedAndComeBackInTheOrderCurrency) {
    const std::string home = home_with_line_screen();
    struct totals_case {
        const char* what;
        double credit_limit;
        bool balances;
    };
    const totals_case cases[] = {{"a credit limit shows the balances", 5000, true},
                                 {"a credit limit of -2 hides the balances", -2, false}};
    for (const totals_case& c : cases) {
        // Empties the output buffers before the fork, otherwise parent and child could both print
        // what was pending.
        std::fflush(nullptr);
        // The child changes its environment, messages and figures source without touching the
        // parent's, so each case starts alike.
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("VESTRA_HOME", home.c_str(), 1);
            // Has to follow the change of VESTRA_HOME, so that messages are loaded with the new
            // home in place.
            msg_reload();
            opdet_set_order_figures(figures_double);
            opdet_row line{};
            // Built with the same format as the key the display reads by, so this record is row 1
            // of page 1.
            std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "ORD1", 1);
            line.line_type[0] = 'S';
            line.net_value = 100;
            line.unit_cost = 10;
            line.ordered_qty = 3;
            // Differs from the ordered 3 on purpose for status 8: 10 * 2 = 20 converts to 22.60,
            // where the ordered quantity would give 33.90.
            line.despatched_qty = 2;
            FileWrite(45, 2, &line, 0);
            opdet_row comment{};
            std::snprintf(comment.line_key, sizeof comment.line_key, "%-10.10s%4d", "ORD1", 2);
            // A line of type 'C' must leave its row blank although it has a net value.
            comment.line_type[0] = 'C';
            comment.net_value = 5;
            FileWrite(45, 2, &comment, 0);
            order_fixture o("", "EUR");
            // The header keeps a discount as a negative amount; the display is expected to show it
            // positive, as 56.50 and later 50.00.
            o.header.order_discount = -50;
            o.header.credit_limit = c.credit_limit;
            field_set(o.header.status, "8");
            // F14 ends the converted display, and ENTER ends the extra wait that brings out the
            // restored screen.
            const std::string shown = screen_scripted("F14\nENTER\n", [&] {
                setapp("op", "order_entry", 0);
                openform("main");
                openform("line_details");
                opdet_alt_currency_totals(&o.context, 1);
                // One more wait, so that the screen as it is left is shown.
                allowkey({KEY_ENTER_KEY, 0});
                getkey();
            });
            // The log is split where the F14 press is recorded: before it stand the converted
            // figures, after it the restored ones. The key line is logged as KEYS, so it does not
            // match.
            const size_t back = shown.find("KEY F14");
            const std::string during = shown.substr(0, back), after = shown.substr(back);
            int faults = 0;
            // Counts mismatches as well as reporting them, because the parent learns of them only
            // through the exit status.
            const auto expect = [&](const std::string& text, const std::string& part, bool wanted) {
                if (has(text, part) != wanted) {
                    ++faults;
                    ADD_FAILURE() << c.what << ": " << part << (wanted ? " missing" : " shown") << "\n" << text;
                }
            };
            // Converted at 1.13.
            expect(during, "currcode = \"EUR\"", true);
            expect(during, "order_value = \"1130.00\"", true);
            expect(during, "order_value_g = \"1356.00\"", true);
            expect(during, "order_cost = \"565.00\"", true);
            expect(during, "order_discount = \"56.50\"", true);
            expect(during, "value[1] = \"113.00\"", true);
            expect(during, "line_cost[1] = \"22.60\"", true) ;  // from the despatched quantity at status 8
            // Row 2 is the comment line with net value 5; both 5.00 and a converted 5.65 would
            // begin this way.
            expect(during, "value[2] = \"5", false);
            expect(during, "credit_limit = \"5650.00\"", c.balances);
            expect(during, "outstanding_balance = \"339.00\"", c.balances);
            expect(during, "sl_balance = \"452.00\"", c.balances);
            // And back in the order's own currency (the base here: no code).
            expect(after, "order_value = \"1000.00\"", true);
            expect(after, "order_discount = \"50.00\"", true);
            expect(after, "value[1] = \"100.00\"", true);
            expect(after, "line_cost[1] = \"20.00\"", true);
            expect(after, "sl_balance = \"400.00\"", c.balances);
            // Leaves at once, so the child does not go on to run the remaining tests as a second
            // copy of the program.
            _exit(faults == 0 && !::testing::Test::HasFailure() ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Tells a child that crashed from one that finished and found differences.
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
    }
    temp_folder_remove(home);
}

TEST_F(OrderAltCurrency, SavedLineTextsAreCutAndFetched) {
    // The VAT text has 29 characters, two more than are kept, so its final "89" must be missing
    // after the fetch.
    opdet_saved_line_state(2, "Y", "12345678901234567890123456789", "99.50");
    char indicator[28], vat[28], gross[28];
    EXPECT_TRUE(opdet_saved_line_fetch(indicator, vat, gross));
    EXPECT_STREQ(indicator, "Y");
    EXPECT_STREQ(vat, "123456789012345678901234567");
    EXPECT_STREQ(gross, "99.50");
    // Operation 1 passes new texts that must be ignored; the earlier VAT text is expected to be
    // still there.
    opdet_saved_line_state(1, "N", "1", "2");
    EXPECT_TRUE(opdet_saved_line_fetch(indicator, vat, gross));
    EXPECT_STREQ(vat, "123456789012345678901234567") << "a fetch stores nothing";
    // Empty VAT and gross leave nothing held, so the fetch turns false.
    opdet_saved_line_state(2, "", "", "");
    EXPECT_FALSE(opdet_saved_line_fetch(indicator, vat, gross));
}

TEST_F(OrderAltCurrency, TaxDetailsScreenHandsItsTextsToTheKeeper) {
    // Registers the keeper directly, which also proves that its signature fits the tax screen's
    // hook.
    tax_set_saved_line_state(opdet_saved_line_state);
    line_tax_texts texts{};
    texts.vat_indicator = "N";
    texts.vat = "17.50";
    texts.gross = "117.50";
    // The script is empty, as showing the tax texts waits for no key.
    screen_scripted("", [&] { line_tax_show(texts); });
    // Taken off again so that later tax screens do not write into the keeper.
    tax_set_saved_line_state(nullptr);
    char indicator[28], vat[28], gross[28];
    EXPECT_TRUE(opdet_saved_line_fetch(indicator, vat, gross));
    EXPECT_STREQ(indicator, "N");
    EXPECT_STREQ(vat, "17.50");
    EXPECT_STREQ(gross, "117.50");
}

TEST_F(OrderAltCurrency, AmountsBackToTheBaseCurrency) {
    // With rate records (this company) the order's rate record is reversed.
    {
        order_fixture o("EUR", "");
        // The order's rate must already be in the shared record: reversing 1.25 turns 125 into
        // 100.
        curr_convert_with_rates("EUR", "GBP", 1.25, "*", 0, "", "15/03/24", "", 0, 0);
        EXPECT_DOUBLE_EQ(opdet_to_base_currency(125, &o.context), 100);
        order_fixture none("", "");
        // An order without a currency gets its amount back untouched, with the third decimal kept.
        EXPECT_DOUBLE_EQ(opdet_to_base_currency(125.555, &none.context), 125.555);
    }
    // Without them the order's own rate and operator; the switch is kept
    // for the process, so the run is a child's on the other company.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        use_company(kPairs);
        struct base_case {
            const char* op;
            double rate;
            double amount;
            double base;
        };
        // '*' divides on the way back and '/' multiplies: 101 at 2 gives 50.5 or 202. 100 / 3 is
        // rounded to 33.33, and a rate of 0 counts as 1, so 7 stays 7.
        const base_case cases[] = {{"*", 2, 101, 50.5}, {"/", 2, 101, 202}, {"*", 3, 100, 33.33}, {"*", 0, 7, 7}};
        int faults = 0;
        for (const base_case& c : cases) {
            order_fixture o("EUR", "");
            field_set(o.currency.op, c.op);
            o.currency.rate = c.rate;
            if (opdet_to_base_currency(c.amount, &o.context) != c.base) ++faults;
            // A rate of 0 must also have been replaced by 1 in the order's own currency block.
            if (c.rate == 0 && o.currency.rate != 1) ++faults;
        }
        // The exit status is the number of differences, so 0 means that every case agreed.
        _exit(faults);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "cases that differ";
}

}  // namespace
