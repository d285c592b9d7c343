// The save of order lines on a temporary company: numbering, the rate
// stamp, transport demand codes, the price audit, deleted lines with their
// memo rows, refused bundles, companion rows through the registered
// services and the copy of the partial-release mark to bundle components.
#include "sales/line_save/line_save.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_save/line_save_test_support.h"
#include "sales/transport_lines/transport_hooks.h"
#include "tables/cost_helpers.h"
#include "tables/sales_line_save.h"
#include "tables/stock_history.h"
#include "tables/transport_planning.h"

namespace {

using namespace common_test;
using namespace line_save_test;

// The call runs during static initialisation, ahead of every test body below.
const auto* env = temp_company();

// Both bits are passed to every line_pass below, so each save in these tests runs as order entry
// of a sales order.
constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;

// What the registered services were asked, in order.
std::vector<std::string> calls;
// What record_original returns. Zero lets the save pass quietly; a test sets a negative value to
// play a failed companion write.
int answer_original = 0;

// Logs the line number and the demand code in one string, so a test can compare both and the order
// of the calls with a single vector. The zero reports success.
int record_demand(const opdet_row& line, int code) {
    calls.push_back("demand " + std::to_string(opdet_line_number(line)) + " " + std::to_string(code));
    return 0;
}
int record_transport(order_entry_context&, line_entry_work&) {
    calls.push_back("transport");
    return 0;
}
// The call is logged before the answer is given, so a service told to fail still shows up in
// calls.
int record_original(order_entry_context&, line_entry_work&, int mode) {
    calls.push_back("original " + std::to_string(mode));
    return answer_original;
}
// For a bundle service zero means the bundle was not exploded, and the save then gives up the
// line; for the recorders above zero means success.
int refuse_bundle(order_entry_context&, line_entry_work&, product_work&) {
    calls.push_back("bundle");
    return 0;
}

// The table is filled by position, so the entries must keep the order in which opdet_save_services
// declares its members. A null entry is a service that is not registered.
const opdet_save_services recording{
    refuse_bundle, refuse_bundle, record_demand, record_transport, nullptr, record_original,
    nullptr, nullptr, nullptr};

// Every test starts from a new order with no projects set and ends with no services registered, so
// a test that needs a service or a project must install it itself.
class LineWrite : public ::testing::Test {
protected:
    // calls and answer_original live outside the fixture object and would carry over from the test
    // before, so they are reset here together with the company's settings.
    void SetUp() override {
        set_projects({});
        set_key("STLIFOFIFO", "");
        fresh_order("5");
        calls.clear();
        answer_original = 0;
    }
    // Registration is global and holds a pointer, so it is dropped even when a test stops early on
    // a failed ASSERT.
    void TearDown() override { opdet_set_save_services(nullptr); }
};

// ---------------------------------------------------------------- numbering

TEST_F(LineWrite, NextLineKeyFollowsTheHighestLineOfTheOrder) {
    // A key is 14 characters, with the order number at the left and the line number right-aligned
    // at the end. An order without lines starts at 1.
    EXPECT_STREQ(opdet_next_line_key(ORDER), "SO1          1");
    opdet_x x{};
    // The numbers leave a gap on purpose: the next key must be 13, one above the highest, and
    // neither 4 (the count plus one) nor 3 (the first free number).
    for (const int n : {1, 2, 12}) ASSERT_TRUE(opdet_write(-1, product_line(n, 1, 1, 1), x));
    // Lines of an order whose number starts the same do not count.
    opdet_row other{};
    opdet_x other_x{};
    opdet_new_line(other, other_x, "SO10", 40, "EA");
    ASSERT_TRUE(opdet_write(-1, other, other_x));
    EXPECT_STREQ(opdet_next_line_key(ORDER), "SO1         13");
    EXPECT_STREQ(opdet_next_line_key("SO10"), "SO10        41");
    // SO0 has no lines but sorts just before SO1, so a search that runs on into the neighbouring
    // order would pick up a wrong number here.
    EXPECT_STREQ(opdet_next_line_key("SO0"), "SO0          1");
}

// Lines are entered with number 0 and get their number from the save. It also moves last_line on,
// and the second entry takes that value over, so a product line and a comment line share one run
// of numbers.
TEST_F(LineWrite, FirstLineOfAnOrderIsLineOne) {
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.enter(product_line(0, 2, 2, 3.00), 0);
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        EXPECT_EQ(std::string(pass.work.line.line_key, 14), "SO1          1");
        EXPECT_EQ(pass.work.last_line, 1);
        pass.enter(comment_line(0), pass.work.last_line);
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        EXPECT_EQ(std::string(pass.work.line.line_key, 14), "SO1          2");
    });
    EXPECT_EQ(line_rows(), 2);
}

// ---------------------------------------------------------------- rate stamp

TEST_F(LineWrite, ForeignCurrencyRateIsStampedOnServiceAndNewLines) {
    struct rate_case {
        const char* what;
        const char* currency;
        char type;
        bool amended;
        bool product_changed;
        bool stamped;
    };
    // A service line is stamped even when amended without a change. A product line is stamped when
    // it is new or its product changes; otherwise an amendment keeps what the line had. Comment
    // lines and orders in local currency, where the code is empty, get no stamp.
    const rate_case cases[] = {
        {"service line amended without a change", "USD", 'S', true, false, true},
        {"new product line", "USD", 'P', false, false, true},
        {"amended product line, same product", "USD", 'P', true, false, false},
        {"amended product line, other product", "USD", 'P', true, true, true},
        {"new comment line", "USD", 'C', false, false, false},
        {"local currency", "", 'S', false, false, false},
    };
    run([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            clear_lines();
            line_pass pass(ORDER_MODE, "5");
            field_set(pass.currency.code, c.currency);
            pass.currency.rate = 1.25;
            opdet_row line = c.type == 'S' ? service_line(1, 1, 10, 5)
                             : c.type == 'C' ? comment_line(1)
                                             : product_line(1, 1, 1, 10);
            if (c.amended) {
                // An amendment needs both states of the line. With the product unchanged the two
                // rows are identical, which shows that saving alone does not stamp a product line.
                opdet_row now = c.product_changed ? product_line(1, 1, 1, 10, OTHER_ITEM) : line;
                pass.amend(line, now);
            } else {
                pass.enter(line, 0);
            }
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
            opdet_row stored{};
            ASSERT_TRUE(stored_line(1, stored));
            // Reads three neighbouring fields in one go: 14 characters of code, one of operator
            // and 20 of rate. From offset 14 a rate of 1.25 therefore reads as the slash,
            // 1.250000000 and nine blanks. This holds as long as the fields stay adjacent in the
            // row.
            const std::string rate(stored.rate_code, 14 + 1 + 20);
            if (c.stamped)
                EXPECT_EQ(rate.substr(14), "/1.250000000         ") << rate;
            else
                EXPECT_EQ(stored.rate_operator, '\0') << rate;
        }
    });
}

// With conversion through rate records the stamp is the single rate that
// takes the order currency into the base currency GBP, also through a
// cross currency (CHF: 0.95 to the euro, 1.20 on to GBP); the order's plain
// rate plays no part, and a currency without a rate stamps nothing.
TEST_F(LineWrite, RateRecordIsStampedOnNewLines) {
    // The flag keeps the rate records from being written a second time when the test is repeated
    // in the same process.
    static bool written = false;
    if (!written) currency_test::write_classic("t1");
    written = true;
    set_key("BASECURR", "GBP");
    set_key("SLCURRTYPE", "SP");
    set_key("SLYEAR", "24");
    set_key("SLPERIOD", "03");
    install_projects({"DA0659"});
    // The CHF stamp is the product of the two steps, 0.95 x 1.20 = 1.14, so one rate stands for
    // the whole way to GBP.
    const struct {
        const char* currency;
        const char* stamp;  // "" for none
    } cases[] = {{"USD", "/1.250000000         "}, {"CHF", "/1.140000000         "}, {"SEK", ""}};
    run([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.currency);
            clear_lines();
            line_pass pass(ORDER_MODE, "5");
            field_set(pass.currency.code, c.currency);
            field_set(pass.decimals.currency, c.currency);
            // A rate that matches none of the expected stamps: if the save fell back on the
            // order's plain rate, the stored text would begin with /3.000000000 and the case would
            // fail.
            pass.currency.rate = 3;
            pass.enter(service_line(1, 1, 10, 5), 0);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
            opdet_row stored{};
            ASSERT_TRUE(stored_line(1, stored));
            const std::string rate(stored.rate_code, 14 + 1 + 20);
            if (*c.stamp)
                EXPECT_EQ(rate.substr(14), c.stamp) << rate;
            else
                EXPECT_EQ(stored.rate_operator, '\0') << rate;
        }
    });
    set_projects({});
}

// ---------------------------------------------------------------- transport demand

TEST(LineWriteRules, TransportDemandCodes) {
    struct demand_case {
        const char* what;
        double before_qty, qty;
        const char* before_date;
        const char* date;
        bool product_changed;
        int code;
    };
    // The checks rank product, then quantity, then date, and the first difference decides. From 10
    // to 8 with a new product gives 5 and not 2; from 10 to 8 with a later date gives 2 and not 4.
    // An empty date counts as later than any date, so setting one gives 3 and clearing one gives
    // 4.
    const demand_case cases[] = {
        {"10 to 8", 10, 8, "", "", false, 2},
        {"8 to 10", 8, 10, "", "", false, 1},
        {"product and quantity changed", 10, 8, "", "", true, 5},
        {"date brought forward", 10, 10, "20/03/27", "10/03/27", false, 3},
        {"date put back", 10, 10, "10/03/27", "20/03/27", false, 4},
        {"date set", 10, 10, "", "10/03/27", false, 3},
        {"date cleared", 10, 10, "10/03/27", "", false, 4},
        {"quantity before date", 10, 8, "10/03/27", "20/03/27", false, 2},
        {"nothing changed", 10, 10, "10/03/27", "10/03/27", false, 0},
    };
    for (const auto& c : cases) {
        opdet_row stored = product_line(1, c.before_qty, c.before_qty, 1);
        field_set(stored.ship_date, c.before_date);
        opdet_row line = product_line(1, c.qty, c.qty, 1, c.product_changed ? OTHER_ITEM : ITEM);
        field_set(line.ship_date, c.date);
        EXPECT_EQ(opdet_transport_demand_code(line, stored), c.code) << c.what;
    }
}

TEST_F(LineWrite, WorksOrderLineWritesItsTransportDemand) {
    // Both projects together put transport planning in force, as the table of the refusal test
    // further down also has it.
    install_projects({"DA0746", "DA0820"});
    run([] {
        opdet_set_save_services(&recording);
        struct demand_case {
            const char* item;
            double qty;
            const char* flag;
            const char* expected;
        };
        // The quantity falls from 10 to 8 in every case. With the same item this gives code 2,
        // with the other item 5, and without the works-order flag no demand is written at all.
        const demand_case cases[] = {
            {ITEM, 8, "C", "demand 1 2"},
            {OTHER_ITEM, 8, "C", "demand 1 5"},
            {ITEM, 8, "N", nullptr},  // only works-order lines
        };
        for (const auto& c : cases) {
            clear_lines();
            calls.clear();
            line_pass pass(ORDER_MODE, "5");
            opdet_row before = product_line(1, 10, 10, 1);
            field_set(before.works_order_flag, c.flag);
            opdet_row after = product_line(1, c.qty, c.qty, 1, c.item);
            field_set(after.works_order_flag, c.flag);
            pass.amend(before, after);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
            // The general transport update is expected for every line, also where no demand is
            // due, and after the demand record. The vectors are compared whole, so a swapped order
            // fails as well.
            std::vector<std::string> expected;
            if (c.expected) expected.push_back(c.expected);
            expected.push_back("transport");
            EXPECT_EQ(calls, expected) << c.item << c.flag;
        }
    });
    install_projects({});
}

// Transport planning's own services write the demand record of the
// changed works-order line for the planner.
TEST_F(LineWrite, TransportPlanningWritesTheDemandRecordOfAChangedWorksOrderLine) {
    install_projects({"DA0746", "DA0820"});
    // The check below takes the first record of the table, so nothing may be left in it from
    // before.
    clear_table("op/opdmsup.m");
    run([] {
        // Static because the registration keeps the address: the table must outlive this lambda,
        // as it stays registered until TearDown. The remaining entries still come from the
        // recorders.
        static const opdet_save_services planning = [] {
            opdet_save_services s = recording;
            s.transport_demand = tplan_save_demand;
            s.transport_update = tplan_save_update;
            return s;
        }();
        opdet_set_save_services(&planning);
        clear_lines();
        line_pass pass(ORDER_MODE, "5");
        opdet_row before = product_line(1, 10, 10, 1);
        field_set(before.works_order_flag, "C");
        opdet_row after = product_line(1, 8, 8, 1);
        field_set(after.works_order_flag, "C");
        pass.amend(before, after);
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
    });
    const dbi_handle table(dbi_open("op/opdmsup.m", 0, 0, 0));
    char key[64] = {};
    opdmsup_row row{};
    ASSERT_GE(dbi_read(table.get(), DBI_FIRST, key, 1, 0, &row, sizeof row), 0);
    // The record carries code 2 for the drop from 10 to 8, and the new quantity 8 rather than the
    // difference of 2.
    EXPECT_EQ(static_cast<int>(row.change_code), 2);
    EXPECT_EQ(static_cast<int>(row.quantity), 8);
    EXPECT_EQ(std::string(row.no_works_order, 1), "Y");
    install_projects({});
}

// ---------------------------------------------------------------- price audit

std::vector<oppaud_row> audit_rows() {
    std::vector<oppaud_row> rows;
    const int h = dbi_open("op/oppaud.m", 0, 0, 0);
    oppaud_row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        rows.push_back(r);
    if (h >= 0) dbi_close(h, 0);
    return rows;
}

TEST_F(LineWrite, TypedPriceLeavesOneAuditRow) {
    run([] {
        line_pass pass(ORDER_MODE, "5");
        const opdet_row before = product_line(1, 2, 2, 10.00);
        opdet_row after = before;
        after.list_price = 12.50;
        after.net_price = 11.25;
        pass.amend(before, after);
        // The save learns of a typed price from this switch and from the prices kept before the
        // typing. The audit row then pairs 10.00 with 12.50 for the list price and 10.00 with
        // 11.25 for the net price.
        pass.work.list_price_changed = -1;
        pass.work.kept_list_price = 10.00;
        pass.work.kept_net_price = 10.00;
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));

        // A line whose prices were not typed leaves none.
        line_pass plain(ORDER_MODE, "5");
        plain.enter(product_line(2, 1, 1, 4.00), 1);
        ASSERT_TRUE(opdet_write_line(plain.context, plain.work, plain.product));
    });
    const auto rows = audit_rows();
    // Two lines were saved, so exactly one row shows both that the typed price was audited and
    // that the plain line was not.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(rows[0].line_key, 14), "SO1          1");
    EXPECT_FALSE(rtrim(field_text(rows[0].user_name)).empty());
    EXPECT_EQ(field_text(rows[0].audit_date).size(), 8u);
    EXPECT_DOUBLE_EQ(double(rows[0].old_list_price), 10.00);
    EXPECT_DOUBLE_EQ(double(rows[0].new_list_price), 12.50);
    EXPECT_DOUBLE_EQ(double(rows[0].old_price), 10.00);
    EXPECT_DOUBLE_EQ(double(rows[0].new_price), 11.25);
}

// ---------------------------------------------------------------- deleted lines

TEST_F(LineWrite, DeletedLineLeavesWithItsMemoRows) {
    // The layer key is blank-filled first and gets its six characters without a terminator. The
    // document number holds the full line key, which is what ties a memo row to its order line.
    auto memo = [](const char* line_key, const char* number) {
        opmem_row m{};
        std::memset(m.layer_key, ' ', sizeof m.layer_key);
        std::memcpy(m.layer_key, "LAYER1", 6);
        field_set(m.memo_number, number);
        field_set(m.document_number, line_key);
        m.quantity = 1;
        put_row("op/opmem.m", m);
    };
    // Two memo rows belong to the line to be deleted and one to its neighbour, so a deletion that
    // stops after the first row shows up, and so does one that clears the whole order.
    memo("SO1          1", "000001");
    memo("SO1          1", "000002");
    memo("SO1          2", "000003");
    const std::string transcript = run([] {
        opdet_set_save_services(&recording);
        line_pass pass(ORDER_MODE, "5");
        // Switches the original-order records on, so that the deletion has to call their service.
        pass.context.original_orders = -1;
        opdet_x x{};
        ASSERT_TRUE(opdet_write(-1, product_line(2, 1, 1, 1), x));
        opdet_row gone = product_line(1, 3, 3, 1);
        pass.amend(gone, gone);
        // The type D on the line in the work area is what turns the save into a deletion. It is
        // set after amend, so the row handed over as the stored one keeps its own type.
        field_set(pass.work.line.line_type, "D");
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        // A deletion reaches the original-order service with mode 9 and calls no other recorded
        // service.
        EXPECT_EQ(calls, (std::vector<std::string>{"original 9"}));
    });
    opdet_row row{};
    EXPECT_FALSE(stored_line(1, row));
    EXPECT_TRUE(stored_line(2, row));
    int memos = 0, of_line_2 = 0;
    const int h = dbi_open("op/opmem.m", 0, 0, 0);
    opmem_row m{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &m, sizeof m) >= 0; mode = DBI_NEXT) {
        ++memos;
        if (std::strncmp(m.document_number, "SO1          2", 14) == 0) ++of_line_2;
    }
    if (h >= 0) dbi_close(h, 0);
    EXPECT_EQ(memos, 1);
    EXPECT_EQ(of_line_2, 1);
}

// ---------------------------------------------------------------- bundles and companions

TEST_F(LineWrite, BundleWithoutItsServiceIsRefused) {
    const std::string transcript = run(
        [] {
            line_pass pass(ORDER_MODE, "5");
            opdet_row bundle = product_line(0, 1, 1, 10);
            field_set(bundle.line_type, "B");
            pass.enter(bundle, 3);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
            EXPECT_EQ(pass.work.last_line, 3);

            // A registered bundle service that refuses the explosion.
            opdet_set_save_services(&recording);
            pass.enter(bundle, 3);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
            EXPECT_EQ(pass.work.last_line, 3);
            // The service was asked once, which tells this refusal from the first one, where no
            // service was registered to ask.
            EXPECT_EQ(calls, std::vector<std::string>{"bundle"});
        },
        "ENTER\nENTER\n");
    EXPECT_NE(transcript.find("POPUP bundles_not_available"), std::string::npos) << transcript;
    EXPECT_EQ(line_rows(), 0);
}

// A companion row that fails is handled differently from a missing service: the error code goes
// into a popup, but the save still answers true and the order line is kept.
TEST_F(LineWrite, FailedCompanionRowIsShownAndTheLineStays) {
    const std::string transcript = run(
        [] {
            opdet_set_save_services(&recording);
            answer_original = -8;
            line_pass pass(ORDER_MODE, "5");
            pass.context.original_orders = -1;
            pass.enter(product_line(0, 1, 1, 10), 0);
            EXPECT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "ENTER\nENTER\n");
    EXPECT_NE(transcript.find("POPUP companion_write_failed (\"-8\")"), std::string::npos) << transcript;
    EXPECT_EQ(line_rows(), 1);
}

// A feature in force whose companion rows only its own service writes: with
// nothing registered the line is refused, and nothing of it is stored,
// rather than stored without them.
TEST_F(LineWrite, AFeatureInForceWithoutItsServiceRefusesTheLine) {
    // install is a plain function pointer, so the lambdas in the table must not capture anything.
    struct feature_case {
        const char* what;
        void (*install)();
        bool original_orders;
    };
    // The first two features are put in force by projects, the third by a switch in the order
    // context. No services are registered in this test, so each case must be refused for its own
    // feature.
    const feature_case cases[] = {
        {"transport planning", [] { install_projects({"DA0746", "DA0820"}); }, false},
        {"free-of-charge lines", [] { install_projects({"DA0514"}); }, false},
        {"original-order records", [] { install_projects({}); }, true},
    };
    for (const auto& c : cases) {
        // install replaces the projects of the case before, so that one feature at a time is in
        // force.
        c.install();
        clear_lines();
        const std::string transcript = run(
            [&] {
                line_pass pass(ORDER_MODE, "5");
                pass.context.original_orders = c.original_orders ? -1 : 0;
                pass.enter(product_line(0, 1, 1, 10), 0);
                EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product)) << c.what;
            },
            "ENTER\n");
        EXPECT_NE(transcript.find("POPUP feature_not_available"), std::string::npos) << c.what << transcript;
        // The popup alone would not prove the refusal; the count shows that the line was not
        // written before the feature was checked.
        EXPECT_EQ(line_rows(), 0) << c.what;
    }
    install_projects({});
}

// ---------------------------------------------------------------- EC trade and line history

std::vector<std::string> ec_calls;
// The source is cut of its trailing blanks and put in brackets, so that stray padding would be
// visible in a failed comparison.
int record_ec(order_entry_context&, line_entry_work& work, int kind, const char* source) {
    ec_calls.push_back(std::to_string(opdet_line_number(work.line)) + " " + std::to_string(kind) + " [" +
                       std::string(rtrim(source)) + "]");
    return 0;
}

TEST_F(LineWrite, EcTradeStatisticsByKindOfLine) {
    set_key("SL_INSTAL", "YES");
    run([] {
        // All other entries stay null. That is allowed here because none of the features that
        // insist on a service is in force.
        opdet_save_services ec{};
        ec.ec_trade_record = record_ec;
        opdet_set_save_services(&ec);
        line_pass pass(ORDER_MODE, "5");
        pass.enter(product_line(0, 1, 1, 10), 0);
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        pass.enter(service_line(0, 1, 10, 5), pass.work.last_line);
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        pass.enter(comment_line(0), pass.work.last_line);
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        // The product line is reported as kind 4 with its stock code and the service line as kind
        // 3 with its service code. The comment line, though saved as the third line, is not
        // reported.
        EXPECT_EQ(ec_calls, (std::vector<std::string>{"1 4 [W1SHIRT]", "2 3 [FITTING]"}));
        // ec is local to this lambda, so it has to be unregistered before it goes out of scope;
        // TearDown would come too late.
        opdet_set_save_services(nullptr);
    });
    set_key("SL_INSTAL", nullptr);
}

// Each pair holds the link key and the line key, cut to 14 characters because the fields are taken
// by length. As with the audit rows, a table that does not open gives an empty result.
std::vector<std::pair<std::string, std::string>> history_rows() {
    std::vector<std::pair<std::string, std::string>> rows;
    const int h = dbi_open("op/opdeth.m", 0, 0, 0);
    opdeth_row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        rows.emplace_back(std::string(r.link_key, 14), std::string(r.line_key, 14));
    if (h >= 0) dbi_close(h, 0);
    return rows;
}

// With line insertion a new line is numbered after the order's last line
// and gets its line-history row; an inserted line takes the place of the
// last line, which the insertion has moved up.
TEST_F(LineWrite, LineInsertionNumbersFromTheOrderAndKeepsHistory) {
    install_projects({"DA0619"});
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, product_line(7, 1, 1, 1), x));
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.enter(product_line(0, 2, 2, 3), 2);  // the work area is behind the file
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        EXPECT_EQ(std::string(pass.work.line.line_key, 14), "SO1          8");
        EXPECT_EQ(pass.work.last_line, 8);

        line_pass insert(ORDER_MODE, "5");
        insert.enter(product_line(0, 5, 5, 3), 3);
        insert.work.insert_switch = -1;
        dbi_beginx();
        opdet_row last{};
        opdet_x last_x{};
        // The line to be replaced is read inside the same transaction, before the save writes over
        // it and the caller commits.
        ASSERT_TRUE(opdet_read(-1, ORDER, 8, 1, last, last_x));
        ASSERT_TRUE(opdet_write_line(insert.context, insert.work, insert.product));
        EXPECT_EQ(dbi_commitx(), 0);
        EXPECT_EQ(std::string(insert.work.line.line_key, 14), "SO1          8");
    });
    install_projects({});
    EXPECT_EQ(line_rows(), 2);
    opdet_row eighth{};
    ASSERT_TRUE(stored_line(8, eighth));
    EXPECT_DOUBLE_EQ(double(eighth.ordered_qty), 5);
    const auto rows = history_rows();
    // The one history row comes from the first save; the insertion into the existing place adds
    // none.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, "SO1          8");
    EXPECT_EQ(rows[0].second, "SO1          8");
}

// ---------------------------------------------------------------- partial release

TEST_F(LineWrite, PartialReleaseGoesToTheBundleComponents) {
    opdet_x x{};
    opdet_row header_line = product_line(1, 1, 1, 10);
    field_set(header_line.line_type, "B");
    ASSERT_TRUE(opdet_write(-1, header_line, x));
    for (const int n : {2, 3}) {
        opdet_row component = product_line(n, 1, 1, 0);
        field_set(component.bundle_link, "B   1");
        ASSERT_TRUE(opdet_write(-1, component, x));
    }
    ASSERT_TRUE(opdet_write(-1, product_line(4, 1, 1, 2), x));
    run([&] {
        line_pass pass(ORDER_MODE, "5");
        // The line is put straight into the work area, without enter or a save, because the copy
        // takes the bundle line and its mark from there.
        pass.work.line = header_line;
        field_set(pass.work.line_x.partial_release, "Y");
        dbi_beginx();
        // The copy answers -1 for success, unlike the services above with their 0. It runs inside
        // a transaction that the caller opens and commits.
        EXPECT_EQ(opdet_partrel_copy(pass.context, pass.work), -1);
        EXPECT_EQ(dbi_commitx(), 0);
    });
    // The mark lives in the extension rows of the lines.
    std::map<std::string, std::string> marks;
    const int h = dbi_open("op/opdetp.m", 0, 0, 0);
    // The rows are read as raw bytes: the line key takes the first 14, and the mark is a
    // one-character string at offset 16, which with its terminator fills the 18.
    char row[18];
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, row, sizeof row) >= 0; mode = DBI_NEXT)
        marks[std::string(row, 14)] = std::string(row + 16);
    if (h >= 0) dbi_close(h, 0);
    EXPECT_EQ(marks["SO1          2"], "Y");
    EXPECT_EQ(marks["SO1          3"], "Y");
    // A line without an extension row gives an empty string from the map and passes as not marked.
    // The bundle line itself is not marked either, as its Y was set in the work area alone and the
    // copy writes to the components.
    EXPECT_NE(marks["SO1          4"], "Y");
    EXPECT_NE(marks["SO1          1"], "Y");
}

}  // namespace
