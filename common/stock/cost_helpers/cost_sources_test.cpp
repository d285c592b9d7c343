/*
 * Exercises percentages, currency conversion, costing dates, order line links and the cost source
 * of a warehouse against a temporary company. The plain tests need no stored rows or write the
 * ones they read, while the CostSources fixture writes warehouses, look-ups and prices once for
 * its tests to share. Checks that depend on settings or on user input run through in_process,
 * which takes the key presses as text and gives back a status and a transcript. Settings outlive a
 * test, so the tests take back the keys they set; only the fixture's BASECURR and LOCALDEC stay.
 */
#include "common/stock/cost_helpers/cost_sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/ledgers/nominal_codes/code_split.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "tables/common_browses.h"
#include "tables/cost_helpers.h"
#include "tables/extensions_stock.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_child;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;
using common_test::set_projects;

// The initialiser does the work: it runs at program start, before any test writes a row or sets a
// key.
TempCompanyEnvironment* const company = temp_company();

// Fields other than these three stay zero, so a test sees only the effect of rate, operator and
// decimals.
rate_record rate(double value, const char* op, int decimals) {
    rate_record r{};
    r.rate = value;
    field_set(r.op, op);
    r.target_decimals = decimals;
    return r;
}

TEST(CostHelpers, PercentagesAndConversions) {
    const rate_record one = rate(1, "*", 2);
    // The percentage is taken of the amount itself: 10 percent of 200 is 20, giving 220 when added
    // and 180 when taken off.
    EXPECT_DOUBLE_EQ(opc_apply_discount(&one, 200, 10, 1, 0, 1, 2), 220);
    EXPECT_DOUBLE_EQ(opc_apply_discount(&one, 200, 10, 0, 0, 1, 2), 180);
    EXPECT_DOUBLE_EQ(opc_apply_discount(&one, 200.123, 0, 1, 0, 0, 2), 200.123);  // no percentage, no rounding
    // Rounding depends on the round flag, not on the percentage: 10.005 at 0 percent still becomes
    // 10.01.
    EXPECT_DOUBLE_EQ(opc_apply_discount(&one, 10.005, 0, 1, 0, 1, 2), 10.01);

    // The record's 0 decimals differ on purpose from the 2 passed as argument below, so the
    // results show which of the two was used.
    const rate_record times = rate(4, "*", 0);
    const rate_record divide = rate(4, "/", 0);
    struct {
        const rate_record* r;
        double amount;
        int direction;
        int round;
        double result;
    } cases[] = {
        {&one, 123.456, 0, 0, 123.456},  // a rate of 1 changes nothing
        {&times, 10, 0, 0, 40},
        {&times, 10, 1, 0, 2.5},
        {&divide, 10, 0, 0, 2.5},
        {&divide, 10, 1, 0, 40},
        {&times, 10.001, 1, 1, 2.5},  // rounded to the decimals given
    };
    // The last case divides 10.001 by 4, which is 2.50025, and rounds it to 2.5. The null DA0659
    // rate is enough here because that project's conversion is not used.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(opc_convert_currency(c.r, c.amount, c.direction, 0, c.round, 2, nullptr), c.result)
            << c.r->op << " " << c.direction;
    // The rate record's decimals only under OPCURECDEC.
    EXPECT_DOUBLE_EQ(opc_convert_currency(&times, 10.3, 0, 1, 1, 2, nullptr), 41.2);
    // 10.3 times 4 is 41.2, which the 2 decimals passed leave alone; with the key set the record's
    // 0 decimals apply and give 41.
    set_key("OPCURECDEC", "YES");
    EXPECT_EQ(in_process([&] { EXPECT_DOUBLE_EQ(opc_convert_currency(&times, 10.3, 0, 1, 1, 2, nullptr), 41); }).status,
              0);
    // A null value takes the key away again, so later tests meet the default behaviour.
    set_key("OPCURECDEC", nullptr);
}

TEST(CostHelpers, SettingsThatConflict) {
    set_key("OPAMENDCST", "YES");
    set_key("OPTRCOST", "YES");
    // The pop-up waits for a key, so the run is given an ENTER to go on with.
    const child_result run = in_process([] { EXPECT_EQ(opc_check_cost_keys(), -1); }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP both_cost_keys_yes"), std::string::npos) << run.transcript;
    // OPTRCOST is still "YES" here: one of the two keys alone is no conflict.
    set_key("OPAMENDCST", "NO");
    EXPECT_EQ(in_process([] { EXPECT_EQ(opc_check_cost_keys(), 0); }).status, 0);
    set_key("OPAMENDCST", nullptr);
    set_key("OPTRCOST", nullptr);
}

TEST(CostHelpers, SplittingCodesOfThreeSegments) {
    // Segments of 2, 2 and 1 characters; the zero lengths are unused segments. "ABCD" fills two of
    // them, so it becomes "AB-CD" with the answer 2, while a code already split gives 0 and a bad
    // character gives -1, both leaving the text as it was.
    const int lengths[5] = {2, 2, 1, 0, 0};
    struct {
        const char* code;
        int result;
        const char* after;
    } cases[] = {{"AB-CD-E", 0, "AB-CD-E"}, {"ABCD", 2, "AB-CD"}, {"AB#D", -1, "AB#D"}};
    for (const auto& c : cases) {
        // The code is rewritten in place and grows by its separators, so it needs a writable
        // buffer longer than the text.
        char code[24];
        std::snprintf(code, sizeof code, "%s", c.code);
        EXPECT_EQ(op_split_code(code, sizeof code, lengths), c.result) << c.code;
        EXPECT_STREQ(code, c.after) << c.code;
    }
}

TEST(CostHelpers, CostingDateOfAnOrder) {
    // The dates are filled from the lowest precedence to the highest, so each step shows the new
    // date overriding the one before.
    ophead_row h{};
    field_set(h.date_required, "03/03/24");
    EXPECT_STREQ(opc_cost_date(&h), "03/03/24");
    field_set(h.price_date, "02/03/24");
    EXPECT_STREQ(opc_cost_date(&h), "02/03/24");
    field_set(h.date_despatched, "01/03/24");
    EXPECT_STREQ(opc_cost_date(&h), "01/03/24");
    const ophead_row none{};
    // Refreshes sysdate, which the fallback for a header without dates is compared with.
    gettime();
    EXPECT_STREQ(opc_cost_date(&none), sysdate);
}

TEST(CostHelpers, LinksOfOrderLines) {
    opdeth_row link{};
    field_set(link.link_key, "ORD0000001001");
    field_set(link.line_key, "ORD0000002001");
    put_row("op/opdeth.m", link);
    // The same row object is reused, so both keys must be set again before the second write.
    field_set(link.link_key, "ORD0000003001");
    field_set(link.line_key, "ORD0000003001");
    put_row("op/opdeth.m", link);
    EXPECT_EQ(opdeth_exists("ORD0000001001"), 1);
    EXPECT_EQ(opdeth_exists("ORD0000003001"), 0);  // stands for itself
    EXPECT_EQ(opdeth_exists("ORD0000009001"), 0);
}

// Writes a warehouse as two rows, the base row and its extension, tied together by the same code.
// Currency, owner and access flag live in the extension, which is where the warehouse check finds
// them.
void put_warehouse(const char* code, const char* currency, const char* owner, const char* access) {
    stkwh_row w{};
    field_set(w.warehouse, code);
    put_row("st/stkwh.m", w);
    stkwhmt_row x{};
    field_set(x.base_key, code);
    field_set(x.currency, currency);
    field_set(x.company, owner);
    field_set(x.central_local, access);
    put_row("st/stkwhmt.m", x);
}

// The dating goes into the sequence field, blank for a standing price and "01" for a dated one,
// and the look-up unit goes into the customer field. The price unit is separate: it is compared
// with the stock unit and does not select the row.
void put_price(const char* list, const char* product, const char* dating, const char* unit, double price,
               const char* from = "", const char* to = "", const char* price_unit = "EACH") {
    oplist_row r{};
    field_pad(r.list_code, sizeof r.list_code, list);
    field_pad(r.product, sizeof r.product, product);
    field_pad(r.sequence, sizeof r.sequence, dating);
    field_pad(r.customer, sizeof r.customer, unit);
    r.price = price;
    field_set(r.valid_from, from);
    field_set(r.valid_to, to);
    field_set(r.price_unit, price_unit);
    put_row("op/oplist.m", r);
}

class CostSources : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests rely on these rows staying as they
    // are, so a changed price or flag here shifts expectations in several of them.
    static void SetUpTestSuite() {
        currency_test::write_classic("t1");
        set_key("BASECURR", "GBP");
        set_key("LOCALDEC", "2");
        set_projects({"DA0398"});
        put_warehouse("W1", "GBP", "t1", "L");
        put_warehouse("W2", "USD", "other", "c");  // another company's, open to all
        put_warehouse("W3", "USD", "other", "L");
        put_warehouse("W4", "", "t1", "L");
        // Lists L1 and L2 with unit BOX for W2; the fixed cost of 7.5 differs from every list
        // price, so a result of 7.5 can only be the fallback.
        opwhlup_row l{};
        field_set(l.warehouse, "W2");
        field_set(l.price_list1, "L1");
        field_set(l.price_list2, "L2");
        field_set(l.pricing_unit, "BOX");
        l.fixed_cost = 7.5;
        put_row("op/opwhlup.m", l);
        // Unit and fixed cost carry over from W2. The blank first list makes the check turn to L9,
        // for which no price row is written.
        field_set(l.warehouse, "W3");
        field_set(l.price_list1, "");
        field_set(l.price_list2, "L9");
        put_row("op/opwhlup.m", l);
        put_price("L1", "WIDGET", "  ", "BOX", 12.5);
        // Same list, product and unit as the standing price, but valid in February 2024 only, so
        // the costing date decides between 11.0 and 12.5.
        put_price("L1", "WIDGET", "01", "BOX", 11.0, "01/02/24", "29/02/24");
        put_price("L2", "GADGET", "  ", "", 3.0, "", "", "KG");
    }
    static void TearDownTestSuite() { set_projects({}); }
};

TEST_F(CostSources, WarehousesOfOtherCompanies) {
    set_key("STMULTCOMP", "YES");
    set_key("STMULTCURR", "YES");
    struct {
        const char* warehouse;
        int valid;
        const char* message;
    } cases[] = {
        {"W1", -1, ""},
        {"W2", -1, ""},  // access flag 'c' in lower case: any company may use it
        {"W3", 0, "no_access_warehouse"},
        {"W4", 0, "currency_blank"},
        {"W9", 0, "warehouse_missing"},
    };
    for (const auto& c : cases) {
        // Mode 0 shows nothing and asks nothing, yet the message text still reaches the buffer,
        // which is what the failing cases compare.
        const child_result run = in_process([&c] {
            stkwh_x x{};
            char message[OPC_MESSAGE_SIZE] = "";
            EXPECT_EQ(opc_warehouse_check(c.warehouse, &x, 0, message), c.valid) << c.warehouse;
            if (*c.message) {
                EXPECT_EQ(std::string(message), fmsg(c.message, c.warehouse)) << c.warehouse;
            }
        });
        EXPECT_EQ(run.status, 0) << c.warehouse;
    }
    // Without multi-company and multi-currency keys every warehouse is the
    // company's own, without a currency.
    set_key("STMULTCOMP", nullptr);
    set_key("STMULTCURR", nullptr);
    EXPECT_EQ(in_process([] {
                  stkwh_x x{};
                  EXPECT_EQ(opc_warehouse_check("W3", &x, 0, nullptr), -1);
                  EXPECT_STREQ(x.currency, "");
              }).status,
              0);
}

TEST_F(CostSources, RetriesAsTheUserAsks) {
    // The key presses are used in order: F9 and F1 by the first check, ENTER by the
    // acknowledgement of the second.
    const child_result run = in_process(
        [] {
            char message[OPC_MESSAGE_SIZE] = "";
            EXPECT_EQ(opc_warehouse_check("W9", nullptr, 1, message), 0);  // F9, then F1
            EXPECT_EQ(opc_warehouse_check("W9", nullptr, 3, message), 0);
            EXPECT_EQ(opc_retry_prompt("text", 0, message), 0);
            EXPECT_STREQ(message, "text");
        },
        "F9\nF1\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    // A second list pop-up proves that F9 made the check run again and fail again, rather than
    // just closing the first one.
    size_t first = run.transcript.find("POPLIST");
    EXPECT_NE(first, std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("POPLIST", first + 1), std::string::npos) << run.transcript;
}

// Kept at namespace level because the sink is a plain function and cannot capture a local vector.
std::vector<std::string> logged;
// The view is copied into a string, so the line can be read after the sink returns.
void log_sink(std::string_view line) { logged.emplace_back(line); }

TEST_F(CostSources, ARunWithoutAUserLogsInsteadOfAsking) {
    const child_result run = in_process([] {
        // With _testing at 0 the run counts as one without a user, so mode 1 logs its message
        // instead of showing the pop-up.
        _testing = 0;
        set_runlog_sink(log_sink);
        EXPECT_EQ(opc_warehouse_check("W9", nullptr, 1, nullptr), 0);
        // Exactly one line also shows that no retry took place. The assertion stops the lambda
        // before logged[0] is read from an empty vector.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], fmsg("warehouse_missing", "W9"));
    });
    EXPECT_EQ(run.status, 0);
}

TEST_F(CostSources, RatesOfTheCostCurrency) {
    const child_result run = in_process([] {
        rate_record r{};
        // Both currencies are blank and become GBP, so the pair is one currency: rate 1 with the 2
        // decimals of LOCALDEC.
        EXPECT_EQ(opc_rate_find("", "", "GBP", &r, "24", "SP", "03", "01/03/24", 0, nullptr), -1);
        EXPECT_DOUBLE_EQ(r.rate, 1);
        EXPECT_STREQ(r.op, "*");
        EXPECT_EQ(r.target_decimals, 2);
        EXPECT_EQ(opc_rate_find("JPY", "JPY", "GBP", &r, "24", "SP", "03", "01/03/24", 0, nullptr), -1);
        EXPECT_EQ(r.target_decimals, 0);  // the currency's own decimals
        EXPECT_EQ(opc_rate_find("USD", "", "GBP", &r, "24", "SP", "03", "01/03/24", 0, nullptr), -1);
        EXPECT_DOUBLE_EQ(r.rate, 1.25);
        char message[OPC_MESSAGE_SIZE] = "";
        EXPECT_EQ(opc_rate_find("SEK", "", "GBP", &r, "24", "SP", "03", "01/03/24", 0, message), 0);
        // The message takes period, year and type in that order, unlike the call, which takes
        // year, type and period.
        EXPECT_EQ(std::string(message), fmsg("missing_exch_rate", "SEK", "GBP", "03", "24", "SP"));
    });
    EXPECT_EQ(run.status, 0);
}

TEST_F(CostSources, TheCostSourceOfAWarehouse) {
    set_key("OPCOSTSRC", "PL");
    set_key("PLYEAR", "24");
    set_key("PLCURRTYPE", "SP");
    set_key("PLPERIOD", "03");
    set_key("STMULTCOMP", "YES");
    set_key("STMULTCURR", "YES");
    const child_result run = in_process([] {
        rate_record r{};
        opwhlup_row lookup{};
        stkwh_x x{};
        // Three letters of currency code and the terminating zero.
        char currency[4] = "";
        // The year, type and period given are not used under OPCOSTSRC PL.
        EXPECT_EQ(opc_get_cost_source("W2", "GBP", "GBP", &r, "99", "XX", "99", "01/03/24", &lookup, &x, currency, 0,
                                      nullptr, nullptr),
                  -1);
        EXPECT_STREQ(currency, "USD");
        EXPECT_DOUBLE_EQ(r.rate, 1.25);
    });
    for (const char* k : {"OPCOSTSRC", "PLYEAR", "PLCURRTYPE", "PLPERIOD", "STMULTCOMP", "STMULTCURR"})
        set_key(k, nullptr);
    EXPECT_EQ(run.status, 0);
}

TEST_F(CostSources, PricesOfTheLookUpLists) {
    set_key("OPTRCOST", "YES");
    const child_result run = in_process(
        [] {
            opwhlup_row l{};
            char message[OPC_MESSAGE_SIZE] = "";
            // OPTRCOST is "YES" here, without which the look-up check would clear the row and
            // answer valid for all three warehouses.
            EXPECT_EQ(opc_lookup_check("W2", &l, 0, message), -1);
            EXPECT_STREQ(l.price_list1, "L1");
            EXPECT_EQ(opc_lookup_check("W3", &l, 0, message), 0);
            EXPECT_EQ(std::string(message), fmsg("price_list_missing", "L9", "W3"));
            EXPECT_EQ(opc_lookup_check("W1", &l, 0, message), 0);
            EXPECT_EQ(std::string(message), fmsg("wh_look_up_missing", "W1"));
            EXPECT_EQ(opc_price_list_exists("", "L2"), -1);
            EXPECT_EQ(opc_price_list_exists("", "L3"), 0);

            // The failed checks above used the same row, so W2's look-up is loaded again before
            // prices are asked for.
            opc_lookup_check("W2", &l, 0, nullptr);
            stock_row stock{};
            // The record starts with its key, two characters of warehouse and then the product, so
            // the bytes are copied over its start without a terminating zero.
            std::memcpy(reinterpret_cast<char*>(&stock), "W2WIDGET", 8);
            field_set(stock.unit_code, "EACH");
            // 15/02/24 lies between 01/02/24 and 29/02/24, so 11.0 wins over the standing price;
            // 15/03/24 lies outside and gets 12.5.
            EXPECT_DOUBLE_EQ(opc_price_list_price(&l, &stock, "15/02/24", 0), 11.0);  // the dated price
            EXPECT_DOUBLE_EQ(opc_price_list_price(&l, &stock, "15/03/24", 0), 12.5);  // the standing price
            std::memcpy(reinterpret_cast<char*>(&stock), "W2GADGET", 8);
            // Not in the first list: the second list with a blank unit,
            // whose unit differs from the stock unit.
            EXPECT_DOUBLE_EQ(opc_price_list_price(&l, &stock, "15/03/24", 1), 3.0);
            std::memcpy(reinterpret_cast<char*>(&stock), "W2NOTHING", 9);
            EXPECT_DOUBLE_EQ(opc_price_list_price(&l, &stock, "15/03/24", 0), 0);

            ophead_row h{};
            field_set(h.order_number, "ORD1");
            movement_cost_of_sale cos;
            OPStockHistoryCOS(&h, "W2", "", &l, &stock, "15/03/24", "", 0, 0, cos);
            EXPECT_EQ(cos.set, -1);
            EXPECT_DOUBLE_EQ(cos.value, 7.5);  // no price: the fixed cost
            // The trailing blank matters: "W2NOTHING" is one character longer, and without it the
            // product would read "WIDGETG".
            std::memcpy(reinterpret_cast<char*>(&stock), "W2WIDGET ", 9);
            movement_cost_of_sale again;
            // Same warehouse, order and date as before, so the rate may come from the cache, but
            // the price must be looked up anew for the other product.
            OPStockHistoryCOS(&h, "W2", "", &l, &stock, "15/03/24", "", 0, 0, again);
            EXPECT_DOUBLE_EQ(again.value, 12.5);
            EXPECT_STREQ(again.currency, cos.currency) << "the rate found for the order and day is kept";
            movement_cost_of_sale given;
            // With value_passed set, the 99 is taken as given, although the lists hold a price of
            // 12.5 for this product.
            OPStockHistoryCOS(&h, "W2", "", &l, &stock, "15/03/24", "", 1, 99, given);
            EXPECT_DOUBLE_EQ(given.given_value, 99);
            EXPECT_EQ(given.given, -1);
            movement_cost_of_sale none;
            OPStockHistoryCOS(&h, "W2", "", nullptr, &stock, "15/03/24", "", 0, 0, none);  // only a warning
        },
        "ENTER\nENTER\n");
    set_key("OPTRCOST", nullptr);
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find(fmsg("different_unit")), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find(fmsg("cos_no_lookup")), std::string::npos) << run.transcript;
}

}  // namespace
