// The stock effects of sales order lines on a temporary company: the
// allocation rules against free stock, forward orders, the reversal modes
// around an amended line, the queue allocations of a FIFO product, the
// correction of an allocation below 0, the changed-line update, and two
// processes allocating one product at once.
#include "common/orders/order_stock/order_stock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/second_clerk.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/allocation_enquiry/allocation_enquiry.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;

// Made while the program loads, before any test runs; the tests take the paths of the system log
// and the work directory from it.
const auto* env = temp_company();

// Padded to the full 22 characters because it is used as a whole stock key: layer keys append
// their sequence to it, and stock keys of rows are compared with it over 22 characters.
constexpr const char* ITEM = "W1SHIRT               ";  // warehouse and product, 22
constexpr const char* ORDER = "SO1";

// The figures of a stock record that order lines move.
struct figures {
    // The zero defaults let a test pass {} for a record with no back orders or forward orders.
    double allocated = 0, back = 0, forward = 0;
};

stock_row item_record(double in_stock, double allocated, char tracking = 'N') {
    stock_row r = stock_test::widget_record(ITEM, tracking, "2");
    r.units = in_stock;
    r.allocated_qty = allocated;
    return r;
}

// The allocated quantity comes from its own parameter; start.allocated is not looked at. Tests
// that pass {20, 6, 9} therefore give 20 twice, and a change to one needs the other changed with
// it.
void put_item(double in_stock, double allocated, figures start = {}, double uninspected = 0, char tracking = 'N') {
    stock_row r = item_record(in_stock, allocated, tracking);
    r.back_order_qty = start.back;
    r.forward_order_qty = start.forward;
    r.uninspected = uninspected;
    put_row("st/stock.m", r);
}

stock_row read_item() {
    stock_row s{};
    char key[32];
    std::snprintf(key, sizeof key, "%s", ITEM);
    // A handle of its own is opened and closed here, so the position of the handle under test is
    // not moved.
    const int h = dbi_open("st/stock.m", 0, 0, 0);
    // A missing record fails the expectation but not the caller, which then gets a row of zeros.
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &s, sizeof s), 0);
    dbi_close(h, 0);
    return s;
}

// These are the figures on file. Tests compare them with product.stock, the copy in memory, to
// tell a change that was written from one left to the caller.
figures stored() {
    const stock_row s = read_item();
    return {s.allocated_qty, s.back_order_qty, s.forward_order_qty};
}

opdet_row product_line(int number, double ordered, double allocated = 0, const char* state = "") {
    opdet_row line{};
    opdet_x x{};
    // Sets up the key from ORDER and number; the extension it fills as well is dropped, since
    // these tests need just the row.
    opdet_new_line(line, x, ORDER, number, "EA");
    field_set(line.line_type, "P");
    field_set(line.warehouse, "W1");
    field_set(line.product, "SHIRT");
    field_set(line.line_state, state);
    line.ordered_qty = ordered;
    // The selling quantities equal the stock quantities, so a test that finds them apart
    // afterwards has found a change made to one of the two.
    line.sell_ordered_qty = ordered;
    line.allocated_qty = allocated;
    line.sell_allocated_qty = allocated;
    return line;
}

int stock_handle() { return FileOpen(8, 0); }

// Allocates the line by rule against the stored item; the answer of the rule.
int allocate(opdet_row& line, const char* rule, const char* inspect = "", int due = 0, int horizon = 0,
             double* free_qty = nullptr) {
    stock_row stock{};
    // Both answers start at -1, a value the allocation does not give, so an answer left unset
    // shows up as a failure.
    int decimals = -1, back = -1;
    // The record is read with lock and rewritten, so the two belong in one transaction; the commit
    // lets the next call, or another process, have the record.
    dbi_beginx();
    oi_line_stock_allocate(line, stock, rule, inspect, stock_handle(), -1, 2, &decimals, due, horizon, &back,
                           free_qty, 0);
    dbi_commitx();
    // The line has no decimals of its own, so the default of 2 passed in must come back.
    EXPECT_EQ(decimals, 2);
    return back;
}

// The order and line blocks of one line pass.
struct line_pass : order_line_test::order_line_blocks {
    // The pass opens its own stock handle and sets 2 quantity decimals, the rounding used for the
    // figures. A status of "1" makes the order a forward order.
    explicit line_pass(const char* status = "") : order_line_blocks(ORDER, 0x12) {
        field_set(header.status, status);
        decimals.qty_dp = 2;
        handles.stock = stock_handle();
        // Keeps the free stock message off the screen, so the scripts hold answers just for the
        // pop-ups a test is about.
        product.no_free_text = 1;
    }

    // Loads line as line entry does for an amendment: the before-values
    // of as_stored and the stock record held with lock.
    void amend(const opdet_row& as_stored, const opdet_row& changed) {
        work.amend = -1;
        // Marks the line as one on file, which is also what makes oi_relock_order_line read it
        // again.
        work.read_row = -1;
        work.last_line = opdet_line_number(as_stored);
        // The image holds what mode 6 takes off, while work.line holds what mode 2 takes up.
        // Keeping the two apart is what lets a test state a before and an after.
        work.image.ordered_qty = as_stored.ordered_qty;
        work.image.second_qty = as_stored.allocated_qty;
        field_set(work.image.line_state, field_text(as_stored.line_state));
        field_set(work.image.line_type, field_text(as_stored.line_type));
        // The before stock key is ITEM whatever product the lines name, so an amendment here does
        // not move a line between products.
        std::snprintf(work.image.stock_key, sizeof work.image.stock_key, "%s", ITEM);
        work.line = changed;
        hold_stock();
    }
    // A new line: no before-values.
    void enter(const opdet_row& line) {
        work.amend = 0;
        // One less than the line's own number marks it as new; amend sets the last number to the
        // line's own.
        work.last_line = opdet_line_number(line) - 1;
        work.line = line;
        hold_stock();
    }
    void hold_stock() {
        char key[32];
        std::snprintf(key, sizeof key, "%s", ITEM);
        // An ASSERT leaves just this function. The test that called it goes on with an empty stock
        // key, so the first failure reported is the one to look at.
        ASSERT_GE(ARead(handles.stock, DBI_EQUAL, key, 1, 1, &product.stock, sizeof product.stock), 0);
        std::snprintf(product.stock_key, sizeof product.stock_key, "%s", ITEM);
    }
    int reverse(int mode) { return oi_reverse_line(context, work, product, mode); }
};

class OrderStock : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied for each test, because allocations, layers or lines left by an earlier one would
        // change the sums read here.
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "op/opdet.m"}) clear_table(t);
        // The keys are set before start. Tests that set other values call start again inside their
        // own run.
        set_key("STLIFOFIFO", "");  // no stock queue unless a test says so
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_projects({});
        stock_test::start(0);
    }
};

// ---------------------------------------------------------------- allocation rules

TEST_F(OrderStock, RuleDecidesAgainstFreeStock) {
    // One row gives the stock before, the line ordered and the rule, then the figures expected on
    // the line and on the record. Free stock is not given but follows from the row.
    struct rule_case {
        const char* what;
        const char* rule;
        double in_stock, allocated, uninspected;
        const char* inspect;
        double ordered;
        double line_allocated, stock_allocated, back;
        int answer;
    };
    // In the first row free stock is 10 - 7 = 3, so of 5 ordered 3 are allocated and 2
    // back-ordered: the record goes from 7 to 10 allocated. With FORBIDDEN, free is 10 - 0 - 8 =
    // 2; with WARN the 8 stay free and all 5 are allocated.
    const rule_case cases[] = {
        {"B part-allocates free 3 of 5", "B", 10, 7, 0, "", 5, 3, 10, 2, 1},
        {"B with free 0 back-orders all", "B", 7, 7, 0, "", 5, 0, 7, 5, 1},
        {"B with negative free back-orders all", "B", 4, 7, 0, "", 5, 0, 7, 5, 1},
        {"B with enough free allocates all", "B", 10, 0, 0, "", 5, 5, 5, 0, 0},
        {"A with free equal to the order allocates all", "A", 12, 7, 0, "", 5, 5, 12, 0, 0},
        {"A short by one back-orders all", "A", 11, 7, 0, "", 5, 0, 7, 5, 1},
        {"E allocates on negative free", "E", 4, 7, 0, "", 5, 5, 12, 0, 0},
        {"another letter allocates nothing", "N", 100, 0, 0, "", 5, 0, 0, 5, 1},
        {"FORBIDDEN keeps uninspected stock out of free", "B", 10, 0, 8, "FORBIDDEN", 5, 2, 2, 3, 1},
        {"uninspected stock is free otherwise", "B", 10, 0, 8, "WARN", 5, 5, 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stores the item anew, so the figures one case leaves behind do not reach the next.
        put_item(c.in_stock, c.allocated, {}, c.uninspected);
        opdet_row line = product_line(1, c.ordered);
        double free_qty = 0;
        EXPECT_EQ(allocate(line, c.rule, c.inspect, 0, 0, &free_qty), c.answer);
        EXPECT_DOUBLE_EQ(line.allocated_qty, c.line_allocated);
        EXPECT_DOUBLE_EQ(line.sell_allocated_qty, c.line_allocated);
        // The line state must agree with the answer: "B" for any back order, and still empty after
        // a full allocation.
        EXPECT_EQ(line.line_state[0], c.answer ? 'B' : 0);
        const figures f = stored();
        EXPECT_DOUBLE_EQ(f.allocated, c.stock_allocated);
        EXPECT_DOUBLE_EQ(f.back, c.back);
        EXPECT_DOUBLE_EQ(f.forward, 0);
    }
}

TEST_F(OrderStock, OrderDueAfterTheHorizonIsOnlyForwardOrdered) {
    // The record starts with 1 back-ordered and 4 forward-ordered, so an addition to the wrong
    // figure is seen at once.
    put_item(10, 2, {0, 1, 4});
    opdet_row line = product_line(1, 5, 0);
    // Due day 200 lies beyond horizon 100, so the 5 go to the forward orders, 4 + 5 = 9, although
    // 8 are free and rule B could allocate them.
    allocate(line, "B", "", 200, 100);
    EXPECT_DOUBLE_EQ(line.allocated_qty, 0);
    const figures f = stored();
    EXPECT_DOUBLE_EQ(f.allocated, 2);
    EXPECT_DOUBLE_EQ(f.back, 1);
    EXPECT_DOUBLE_EQ(f.forward, 9);
    // Due on the horizon day itself: allocated as usual.
    line = product_line(2, 5, 0);
    allocate(line, "B", "", 100, 100);
    EXPECT_DOUBLE_EQ(line.allocated_qty, 5);
    // The first line allocated nothing, so the 2 of the start plus this line's 5 give 7.
    EXPECT_DOUBLE_EQ(stored().allocated, 7);
}

TEST_F(OrderStock, LinesThatMoveNoStockAreAllocatedWithoutTheStockRecord) {
    // No stock record at all: nothing is read or written.
    struct case_row {
        const char* type;
        int stock_switch;
    };
    // The service line keeps the stock switch on, and the product line has it at 0, so the two
    // reasons for leaving stock alone are tested apart.
    for (const case_row c : {case_row{"S", -1}, case_row{"P", 0}}) {
        SCOPED_TRACE(c.type);
        opdet_row line = product_line(1, 6);
        field_set(line.line_type, c.type);
        stock_row stock{};
        int back = -1;
        // Rule N would back-order everything. An answer of 0 with 6 allocated shows that the rule
        // was not asked.
        oi_line_stock_allocate(line, stock, "N", "", stock_handle(), c.stock_switch, 2, nullptr, 0, 0, &back,
                               nullptr, 0);
        EXPECT_EQ(back, 0);
        EXPECT_DOUBLE_EQ(line.allocated_qty, 6);
        EXPECT_DOUBLE_EQ(line.sell_allocated_qty, 6);
    }
    const int h = dbi_open("st/stock.m", 0, 0, 0);
    stock_row any{};
    // The table must still be empty: reading its first row fails.
    EXPECT_LT(dbi_read(h, DBI_FIRST, nullptr, 1, 0, &any, sizeof any), 0);
    dbi_close(h, 0);
}

TEST_F(OrderStock, ProjectWithoutAllocationBackOrdersEveryLine) {
    install_projects({"DA0546"});
    put_item(100, 0);
    EXPECT_EQ(in_process([] {
                  opdet_row line = product_line(1, 5);
                  // With 100 free, and rule E which allocates whatever is free, an allocation of 0
                  // can come just from the project turning the rule into N.
                  EXPECT_EQ(allocate(line, "E"), 1);
                  EXPECT_DOUBLE_EQ(line.allocated_qty, 0);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(stored().back, 5);
    EXPECT_DOUBLE_EQ(stored().allocated, 0);
    // Takes the project out again; left in, it would back-order the lines of the tests that
    // follow.
    install_projects({});
}

TEST_F(OrderStock, HeldStockRecordIsWaitedForWithItsPopup) {
    put_item(10, 0);
    with_row_locked("st/stock.m", ITEM, [] {
        const auto run = in_child(
            [] {
                opdet_row line = product_line(1, 5);
                // Every try finds the record held: the pop-up paces the
                // tries until the script runs out.
                allocate(line, "B");
            },
            "ENTER\n");
        // The run's status is not checked, because this run ends by using up its script and not by
        // finishing the allocation. The pop-up in the transcript is the evidence.
        EXPECT_NE(run.transcript.find("POPUP stock_locked (\"W1SHIRT"), std::string::npos) << run.transcript;
    });
}

// ---------------------------------------------------------------- reversal

// Mode 6 takes off the before-values of an amended line, mode 2 takes up
// the line as it now stands: together they move the stock figures by
// exactly the change of the line.
TEST_F(OrderStock, AmendedLineMovesItsFiguresByTheChangeOnly) {
    // The change is what both modes together must leave on the stock record, so a row with equal
    // before and after expects zeros even though each mode moves figures on its way.
    struct amend_case {
        const char* what;
        const char* status;  // of the order: '1' forward
        opdet_row before, after;
        figures change;
    };
    // For the filled back order, mode 6 takes off 3 allocated and 2 back-ordered, then mode 2 adds
    // 5 allocated: 20 - 3 + 5 = 22 and 6 - 2 = 4, a change of +2 and -2.
    const amend_case cases[] = {
        {"allocated line unchanged", "", product_line(1, 5, 5), product_line(1, 5, 5), {0, 0, 0}},
        {"allocated line raised", "", product_line(1, 5, 5), product_line(1, 7, 7), {2, 0, 0}},
        {"allocated line lowered", "", product_line(1, 5, 5), product_line(1, 1, 1), {-4, 0, 0}},
        {"back order unchanged", "", product_line(1, 5, 3, "B"), product_line(1, 5, 3, "B"), {0, 0, 0}},
        {"back order raised", "", product_line(1, 5, 3, "B"), product_line(1, 6, 3, "B"), {0, 1, 0}},
        {"back order filled", "", product_line(1, 5, 3, "B"), product_line(1, 5, 5), {2, -2, 0}},
        {"forward order unchanged", "1", product_line(1, 5, 0), product_line(1, 5, 0), {0, 0, 0}},
        {"forward order raised", "1", product_line(1, 5, 0), product_line(1, 8, 0), {0, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The three figures start apart and well above 0, so a mix-up between them shows and the
        // correction of a negative allocation stays out of play.
        const figures start{20, 6, 9};
        put_item(50, start.allocated, start);
        line_pass pass(c.status);
        pass.amend(c.before, c.after);
        dbi_beginx();
        // Taking off comes first: mode 2 puts the present line on top of what is left and writes
        // the record. Both run in one transaction, so other users do not see the figures with the
        // line missing.
        EXPECT_EQ(pass.reverse(6), OI_REVERSE_DONE);
        EXPECT_EQ(pass.reverse(2), OI_REVERSE_DONE);
        dbi_commitx();
        const figures f = stored();
        EXPECT_DOUBLE_EQ(f.allocated, start.allocated + c.change.allocated);
        EXPECT_DOUBLE_EQ(f.back, start.back + c.change.back);
        EXPECT_DOUBLE_EQ(f.forward, start.forward + c.change.forward);
    }
}

TEST_F(OrderStock, BundleHeaderAndUnknownModesChangeNothing) {
    put_item(50, 20, {20, 6, 9});
    // Both letters mark a bundle header, so the lower-case one is run through the same modes.
    for (const char* type : {"B", "b"}) {
        for (int mode = 1; mode <= 6; ++mode) {
            SCOPED_TRACE(std::string(type) + " mode " + std::to_string(mode));
            line_pass pass;
            opdet_row line = product_line(1, 5, 5);
            field_set(line.line_type, type);
            pass.amend(line, line);
            // The whole record is compared byte for byte, which also catches a change to a field
            // this test does not name.
            const stock_row held = pass.product.stock;
            EXPECT_EQ(pass.reverse(mode), OI_REVERSE_DONE);
            EXPECT_EQ(std::memcmp(&held, &pass.product.stock, sizeof held), 0);
        }
    }
    line_pass pass;
    pass.amend(product_line(1, 5, 5), product_line(1, 5, 5));
    // Modes 0 and 7 lie just outside the range on either side and must answer done, not refuse.
    EXPECT_EQ(pass.reverse(0), OI_REVERSE_DONE);
    EXPECT_EQ(pass.reverse(7), OI_REVERSE_DONE);
    EXPECT_DOUBLE_EQ(pass.product.stock.allocated_qty, 20);
    const figures f = stored();
    EXPECT_DOUBLE_EQ(f.allocated, 20);
    EXPECT_DOUBLE_EQ(f.back, 6);
    EXPECT_DOUBLE_EQ(f.forward, 9);
}

TEST_F(OrderStock, PartlyDespatchedLineMovesNoFigureInModeTwo) {
    put_item(50, 20, {20, 6, 9});
    line_pass pass;
    // If the line were taken up, 3 would be added to the allocated and 5 to the back-ordered
    // quantity.
    pass.amend(product_line(1, 5, 3), product_line(1, 8, 3));
    pass.product.partly_despatched = -1;
    // Whatever the record held in memory is not written.
    pass.product.stock.allocated_qty = 99;
    EXPECT_EQ(pass.reverse(2), OI_REVERSE_DONE);
    // Still 99 in memory and 20 on file: the record was neither read again nor written.
    EXPECT_DOUBLE_EQ(pass.product.stock.allocated_qty, 99);
    const figures f = stored();
    EXPECT_DOUBLE_EQ(f.allocated, 20);
    EXPECT_DOUBLE_EQ(f.back, 6);
    EXPECT_DOUBLE_EQ(f.forward, 9);
}

// Mode 5 takes a line's quantities off its stock record in memory; the
// caller writes it.
TEST_F(OrderStock, TakingOffTheLineQuantities) {
    // The change is negative throughout: what the line held is subtracted from the starting
    // figures 20, 6 and 9.
    struct off_case {
        const char* what;
        const char* status;
        opdet_row line;
        figures change;
    };
    // The part back order of 5 with 3 allocated takes 3 off the allocated and the other 2 off the
    // back orders. The forward order takes its ordered 5 off the forward orders and leaves the
    // other two figures alone.
    const off_case cases[] = {
        {"allocated line", "", product_line(1, 5, 5), {-5, 0, 0}},
        {"part back order", "", product_line(1, 5, 3, "B"), {-3, -2, 0}},
        {"whole back order", "", product_line(1, 5, 0, "B"), {0, -5, 0}},
        {"forward order", "1", product_line(1, 5, 0), {0, 0, -5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_item(50, 20, {20, 6, 9});
        line_pass pass(c.status);
        // The same line serves as before and after, because mode 5 works from the line as it
        // stands.
        pass.amend(c.line, c.line);
        EXPECT_EQ(pass.reverse(5), OI_REVERSE_DONE);
        EXPECT_DOUBLE_EQ(pass.product.stock.allocated_qty, 20 + c.change.allocated);
        EXPECT_DOUBLE_EQ(pass.product.stock.back_order_qty, 6 + c.change.back);
        EXPECT_DOUBLE_EQ(pass.product.stock.forward_order_qty, 9 + c.change.forward);
        EXPECT_DOUBLE_EQ(stored().allocated, 20);  // not written here
    }
}

// An allocation that would fall below 0 is set to 0, told to the clerk and
// logged on the system log.
TEST_F(OrderStock, AllocationBelowZeroBecomesZeroAndIsLogged) {
    // With 2 allocated on the record and 5 on the line, the take-off would give -3.
    put_item(50, 2);
    const auto run = in_process(
        [] {
            line_pass pass;
            // Loads the record with its 2 allocated into memory, the copy that mode 5 changes and
            // corrects.
            pass.amend(product_line(1, 5, 5), product_line(1, 5, 5));
            EXPECT_EQ(pass.reverse(5), OI_REVERSE_DONE);
            EXPECT_DOUBLE_EQ(pass.product.stock.allocated_qty, 0);
        },
        "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    // The key appears trimmed in the pop-up, so the closing quote follows directly on the product.
    EXPECT_NE(run.transcript.find("POPUP correct_neg_allocs (\"W1SHIRT\")"), std::string::npos) << run.transcript;
    const std::string log = slurp(env->root() / "t1" / "log" / "system.log");
    EXPECT_NE(log.find("Allocated quantity below 0 set to 0: stock W1SHIRT"), std::string::npos) << log;

    // At or above 0 nothing is told.
    stock_row stock = item_record(10, 0);
    oi_correct_neg_alloc(stock);
    // Exactly 0 is the edge of the rule. The call has no script to answer a pop-up, so it must
    // return without one.
    EXPECT_DOUBLE_EQ(stock.allocated_qty, 0);
}

TEST_F(OrderStock, ReturnChoice) {
    const stock_row stock = item_record(10, 0);
    struct choice_case {
        double qty;
        int stock_update;
        char letter;
        int ask, no_default;
        int expect;
    };
    // The rows follow the order of the tests in the function: quantity 0 wins over letter U, and a
    // switch of 0 wins over it too. Then U gives 4 and N gives 8, U with no_default falls through
    // to 0, and another letter without ask gives 0.
    const choice_case cases[] = {
        {0, -1, 'U', 0, 0, 0}, {5, 0, 'U', 0, 0, 8}, {5, -1, 'U', 0, 0, 4}, {5, -1, 'N', 0, 0, 8},
        {5, -1, 'U', 0, -1, 0}, {5, -1, 'A', 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + " qty " + std::to_string(c.qty));
        EXPECT_EQ(oi_stock_return_choice(c.qty, c.stock_update, c.letter, c.ask, c.no_default, stock), c.expect);
    }
    // Letter A settles nothing and ask is set, so the clerk's F8 decides and comes back as 8.
    const auto run = in_process([&] { EXPECT_EQ(oi_stock_return_choice(5, -1, 'A', -1, 0, stock), 8); }, "F8\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("W1SHIRT"), std::string::npos) << run.transcript;
}

// ---------------------------------------------------------------- changed lines

TEST_F(OrderStock, ChangedLineIsCutToFreeStock) {
    // free_qty is what the product work area says is free. The line has 5 ordered and 4 allocated
    // in every case.
    struct cut_case {
        const char* what;
        double free_qty;
        double line_allocated;
        figures change;
    };
    // With 2 free, the 4 allocated are cut to 2 and the 2 cut off join the 1 already outstanding,
    // giving a back order of 3. With -3 free the result equals that for 0: nothing allocated, 5
    // back-ordered.
    const cut_case cases[] = {
        {"enough free stock", 10, 4, {4, 1, 0}},
        {"free stock 2", 2, 2, {2, 3, 0}},
        {"no free stock", 0, 0, {0, 5, 0}},
        {"negative free stock", -3, 0, {0, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_item(50, 20, {20, 6, 9});
        const auto run = in_process(
            [&] {
                line_pass pass;
                pass.enter(product_line(1, 5, 4));
                // Set by hand after the line is entered, since the function compares with this
                // figure and does not work it out from the record, where 50 - 20 would give 30
                // free.
                pass.product.free_qty = c.free_qty;
                EXPECT_EQ(oi_line_stock_quantities(pass.context, pass.work, pass.product), 1);
                EXPECT_DOUBLE_EQ(pass.work.line.allocated_qty, c.line_allocated);
                // Just a cut line becomes a back order here. The line that keeps its 4 stays
                // without a state, although 1 of its 5 is outstanding.
                EXPECT_EQ(pass.work.line.line_state[0], c.line_allocated < 4 ? 'B' : 0);
                EXPECT_DOUBLE_EQ(pass.product.stock.allocated_qty, 20 + c.change.allocated);
                EXPECT_DOUBLE_EQ(pass.product.stock.back_order_qty, 6 + c.change.back);
                EXPECT_DOUBLE_EQ(pass.product.stock.forward_order_qty, 9);
            },
            c.line_allocated < 4 ? "ENTER\n" : "");
        EXPECT_EQ(run.status, 0) << run.transcript;
        // The pop-up must come when the line was cut and stay away when it was not, so both
        // directions are checked in one comparison.
        EXPECT_EQ(run.transcript.find("reducing_allocated") != std::string::npos, c.line_allocated < 4)
            << run.transcript;
    }
}

TEST_F(OrderStock, ChangedLineOfForwardOrderMovesOnlyForwardOrders) {
    put_item(50, 20, {20, 6, 9});
    line_pass pass("1");
    pass.enter(product_line(1, 5, 0));
    // No free stock at all: a forward order is not measured against it, so no pop-up comes and the
    // run needs no script.
    pass.product.free_qty = 0;
    EXPECT_EQ(oi_line_stock_quantities(pass.context, pass.work, pass.product), 1);
    EXPECT_DOUBLE_EQ(pass.product.stock.allocated_qty, 20);
    EXPECT_DOUBLE_EQ(pass.product.stock.back_order_qty, 6);
    // The full 5 ordered go on top of the 9 that were there.
    EXPECT_DOUBLE_EQ(pass.product.stock.forward_order_qty, 14);
}

TEST_F(OrderStock, ChangedLineRefusesAHeldOrMissingStockRecord) {
    put_item(50, 20);
    with_row_locked("st/stock.m", ITEM, [] {
        const auto run = in_process(
            [] {
                line_pass pass;
                // The line is put in place directly and not through enter, which would itself read
                // the stock record with lock and fail on the held one.
                pass.work.line = product_line(1, 5, 4);
                EXPECT_EQ(oi_line_stock_quantities(pass.context, pass.work, pass.product), 0);
            },
            "ENTER\n");
        EXPECT_EQ(run.status, 0) << run.transcript;
        EXPECT_NE(run.transcript.find("POPUP stock_locked"), std::string::npos) << run.transcript;
    });
    const auto run = in_process(
        [] {
            line_pass pass;
            opdet_row line = product_line(1, 5, 4);
            // The product has no stock record, so the read fails with a status other than LOCKED
            // and the other message is chosen.
            field_set(line.product, "NOSUCH");
            pass.work.line = line;
            EXPECT_EQ(oi_line_stock_quantities(pass.context, pass.work, pass.product), 0);
        },
        "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP prod_not_on_file1 (\"W1NOSUCH\")"), std::string::npos) << run.transcript;
}


// ---------------------------------------------------------------- queue allocations

double layer_free(const char* sequence) {
    stque_row q{};
    char key[40];
    // A layer key is the 22-character stock key followed by the six-digit sequence, which is why
    // ITEM must carry its padding.
    std::snprintf(key, sizeof key, "%s%s", ITEM, sequence);
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    const int found = dbi_read(h, DBI_EQUAL, key, 1, 0, &q, sizeof q);
    dbi_close(h, 0);
    // A layer that does not exist gives -1, so it cannot be mistaken for one that is used up,
    // which gives 0.
    return found >= 0 ? q.free_quantity : -1;
}

// The reference is "S" plus the line key: the order number padded to 10 characters and the line
// number right-aligned in 4. The blanks in the text count; with one less the sum would find
// nothing.
double held_by_line() { return sum_allocations("SSO1          1"); }

// A FIFO product: the queue allocations of a line follow its allocated
// quantity through entry, amendment and release.
TEST_F(OrderStock, QueueAllocationsFollowTheLine) {
    // The blocks below build on each other: each starts from the layers and allocations the one
    // before it left, so their order matters.
    set_key("STLIFOFIFO", "FIFO");
    put_item(10, 0);
    // The layers of 3 and 7 add up to the 10 in stock, and 3 is less than the first line needs, so
    // that line must draw on both.
    stock_test::put_passed_layer(ITEM, "000001", 3);
    stock_test::put_passed_layer(ITEM, "000002", 7);
    const auto run = in_process([] {
        // Run again because SetUp started the stock settings while the queue was still switched
        // off.
        stock_test::start(0);
        {
            SCOPED_TRACE("a new line of 4 takes the oldest layers first");
            line_pass pass;
            pass.enter(product_line(1, 4, 4));
            dbi_beginx();
            EXPECT_EQ(pass.reverse(2), OI_REVERSE_DONE);
            dbi_commitx();
            EXPECT_DOUBLE_EQ(held_by_line(), 4);
            // The 4 are made up of all 3 of the first layer and 1 of the second, which leaves 0
            // and 6.
            EXPECT_DOUBLE_EQ(layer_free("000001"), 0);
            EXPECT_DOUBLE_EQ(layer_free("000002"), 6);
            EXPECT_DOUBLE_EQ(stored().allocated, 4);
        }
        {
            SCOPED_TRACE("lowered to 1: the 3 no longer needed go back");
            line_pass pass;
            pass.amend(product_line(1, 4, 4), product_line(1, 1, 1));
            dbi_beginx();
            pass.reverse(6);
            EXPECT_EQ(pass.reverse(2), OI_REVERSE_DONE);
            dbi_commitx();
            EXPECT_DOUBLE_EQ(held_by_line(), 1);
            // Which layer gets the 3 back is left open. The sum must be 10 - 1 = 9.
            EXPECT_DOUBLE_EQ(layer_free("000001") + layer_free("000002"), 9);
            EXPECT_DOUBLE_EQ(stored().allocated, 1);
        }
        {
            SCOPED_TRACE("back-ordered in full: nothing is held");
            line_pass pass;
            // The line still orders 1 but no longer has it allocated, so the unit moves to the
            // back orders and its layer is free again.
            pass.amend(product_line(1, 1, 1), product_line(1, 1, 0, "B"));
            dbi_beginx();
            pass.reverse(6);
            EXPECT_EQ(pass.reverse(2), OI_REVERSE_DONE);
            dbi_commitx();
            EXPECT_DOUBLE_EQ(held_by_line(), 0);
            EXPECT_DOUBLE_EQ(stored().allocated, 0);
            EXPECT_DOUBLE_EQ(stored().back, 1);
        }
        {
            SCOPED_TRACE("released: what it held goes back");
            line_pass pass;
            // The line is taken up anew with 2, so that the release has something to give back.
            pass.enter(product_line(1, 2, 2));
            dbi_beginx();
            pass.reverse(2);
            dbi_commitx();
            EXPECT_DOUBLE_EQ(held_by_line(), 2);
            // A second pass reads the stock record again, so the release works from the figures
            // the first one committed.
            line_pass release;
            release.amend(product_line(1, 2, 2), product_line(1, 2, 2));
            dbi_beginx();
            EXPECT_EQ(release.reverse(1), OI_REVERSE_DONE);
            dbi_commitx();
            EXPECT_DOUBLE_EQ(held_by_line(), 0);
            // All 10 units are free again, so nothing stayed behind from the earlier blocks.
            EXPECT_DOUBLE_EQ(layer_free("000001") + layer_free("000002"), 10);
        }
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}

// A product kept by batch asks first whether to choose its batches now;
// F1 leaves the line without queue allocations.
TEST_F(OrderStock, BatchProductAllocatesOnlyWhenTheClerkChooses) {
    set_key("STLIFOFIFO", "FIFO");
    set_key("STBATINFO", "YES");
    // The tracking letter Y, in place of the default N, makes this a product kept by batch; an N
    // product would be allocated without a question.
    put_item(10, 0, {}, 0, 'Y');
    stock_test::put_passed_layer(ITEM, "000001", 10);
    const auto run = in_process(
        [] {
            stock_test::start(0);
            line_pass pass;
            pass.enter(product_line(1, 4, 4));
            dbi_beginx();
            EXPECT_EQ(pass.reverse(2), OI_REVERSE_DONE);
            dbi_commitx();
            // The stock record counts 4 as allocated while the queue holds nothing for the line:
            // the two are kept separately, and the clerk's refusal affects just the queue.
            EXPECT_DOUBLE_EQ(held_by_line(), 0);
            EXPECT_DOUBLE_EQ(stored().allocated, 4);
        },
        "F1\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("F9 Choose batches"), std::string::npos) << run.transcript;

    // F9: the line's allocations pop up, where F9 allocates what it lacks.
    const auto chosen = in_process(
        [] {
            stock_test::start(0);
            line_pass pass;
            pass.enter(product_line(1, 4, 4));
            dbi_beginx();
            EXPECT_EQ(pass.reverse(2), OI_REVERSE_DONE);
            dbi_commitx();
            // The line is entered as new a second time, and now its whole 4 are held by layers.
            EXPECT_DOUBLE_EQ(held_by_line(), 4);
        },
        "F9\nF9\nF4\nF1\n");
    EXPECT_EQ(chosen.status, 0) << chosen.transcript;
    EXPECT_EQ(chosen.transcript.find("UNUSED"), std::string::npos) << chosen.transcript;
}

// Release of a line logs its demand change: the ordered quantity of a
// back-ordered line or of a forward order, else the allocated quantity.
TEST_F(OrderStock, ReleaseLogsTheLinesDemand) {
    struct release_case {
        const char* what;
        const char* status;
        opdet_row line;
        const char* change;
    };
    // The first two rows have the same quantities and differ just in the line state: without "B"
    // the 3 allocated count, with it the 5 ordered. The forward order has no state and nothing
    // allocated, yet its 5 ordered count.
    const release_case cases[] = {
        {"allocated line", "", product_line(1, 5, 3), "-3"},
        {"back-ordered line", "", product_line(1, 5, 3, "B"), "-5"},
        {"forward order", "1", product_line(1, 5, 0), "-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_item(50, 20);
        const auto log = env->root() / "t1" / "log" / "system.log";
        // Removed for each case, so the change found in the log was written by this release and
        // not by an earlier one.
        std::filesystem::remove(log);
        const auto run = in_process([&] {
            line_pass pass(c.status);
            pass.work.update_switch = -1;
            pass.amend(c.line, c.line);
            EXPECT_EQ(pass.reverse(1), OI_REVERSE_DONE);
        });
        EXPECT_EQ(run.status, 0) << run.transcript;
        const std::string text = slurp(log);
        // The change is looked for with its two decimals, so "-3" is matched as "-3.00" and not as
        // the start of a longer number.
        EXPECT_NE(text.find(std::string(c.change) + ".00"), std::string::npos) << text;
    }
}

// Two processes allocate lines of one product at once: the stock record is
// read with lock, so no free stock is allocated twice.
TEST_F(OrderStock, ProcessesAllocatingAtOnceShareTheFreeStock) {
    put_item(50, 0);
    // The line table exists before the two processes write to it.
    put_row("op/opdet.m", product_line(999, 0));
    // The line written to create the table is erased again, so the count of lines further down is
    // not one too high.
    opdet_erase(-1, ORDER, 999);
    // Together the processes order 2 x 12 x 3 = 72 against 50 free. Whatever the order in which
    // they come, 50 end up allocated and 22 back-ordered, so stock must run out while both are at
    // work.
    constexpr int LINES = 12;
    // Each clerk answers every "stock_locked" with a key and the read is
    // tried again.
    const std::string script = (env->root() / "answers").string();
    {
        // The inner block closes the file, so every answer is on disk before the processes read
        // it.
        std::ofstream out(script);
        for (int i = 0; i < 200000; ++i) out << "ENTER\n";
    }
    at_once(2, [&](int p) {
        // Each process writes a transcript of its own, so their output does not mix.
        screen_configure(script, (env->root() / ("clerk-" + std::to_string(p))).string());
        for (int i = 0; i < LINES; ++i) {
            // Line numbers lie a hundred apart by process, so the two do not write the same line
            // key.
            opdet_row line = product_line(p * 100 + i + 1, 3);
            // Stock record and line are written in one transaction. The lock on the stock record
            // is thus held until the line is stored, and the other process then reads figures that
            // include it.
            dbi_beginx();
            stock_row stock{};
            oi_line_stock_allocate(line, stock, "B", "", stock_handle(), -1, 2, nullptr, 0, 0, nullptr, nullptr, 0);
            opdet_x x{};
            // The two return values tell which step failed: 1 the write of the line, 2 the commit.
            if (!opdet_write(-1, line, x)) return 1;
            if (dbi_commitx() < 0) return 2;
        }
        return 0;
    });
    double lines_allocated = 0, lines_back = 0;
    int count = 0;
    opdet_row line{};
    opdet_x x{};
    // Walks the order by line number from 0, across the lines of both processes.
    for (int after = 0; opdet_next(-1, ORDER, after, line, x); after = opdet_line_number(line)) {
        EXPECT_LE(line.allocated_qty, line.ordered_qty);
        lines_allocated += line.allocated_qty;
        lines_back += line.ordered_qty - line.allocated_qty;
        ++count;
    }
    EXPECT_EQ(count, 2 * LINES);
    const figures f = stored();
    // What the record says must equal the sum over the lines; an update lost between the processes
    // would leave it lower.
    EXPECT_DOUBLE_EQ(f.allocated, lines_allocated);
    EXPECT_DOUBLE_EQ(f.allocated, 50);  // all free stock, never more
    EXPECT_DOUBLE_EQ(f.back, lines_back);
}


// ---------------------------------------------------------------- direct entry

double layers_total() {
    double total = 0;
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    stque_row q{};
    // The first read starts at the beginning of the table and later ones continue from there.
    // Without a handle the loop does not run and the total is 0.
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &q, sizeof q) >= 0; mode = DBI_NEXT)
        if (std::strncmp(q.stock_key, ITEM, 22) == 0) total += q.quantity;
    if (h >= 0) dbi_close(h, 0);
    return total;
}

// An erased invoice line receives back what it issued; an erased
// credit-note line issues again what it received.
TEST_F(OrderStock, ErasedDirectEntryLinesMoveTheirStockBack) {
    set_key("STLIFOFIFO", "FIFO");
    put_item(10, 0);
    // The layer equals the units in stock, so units and layer total must stay equal through every
    // movement below.
    stock_test::put_passed_layer(ITEM, "000001", 10);
    const auto run = in_process([] {
        stock_test::start(0);
        {
            SCOPED_TRACE("invoice line: received back");
            line_pass pass;
            // The mode marks direct entry of an invoice; the next block differs in its second bit,
            // which stands there for a credit note.
            pass.context.mode = 0x1 | 0x4;
            pass.context.stock_update = -1;
            opdet_row line = product_line(1, 0);
            // What moves is the despatched quantity: the line orders nothing, so no allocation is
            // involved.
            line.despatched_qty = 3;
            line.unit_cost = 2;
            pass.amend(line, line);
            dbi_beginx();
            EXPECT_EQ(pass.reverse(4), OI_REVERSE_DONE);
            EXPECT_EQ(dbi_commitx(), 0);
            // The 3 despatched come back on top of the 10, in the stock record and in the layers
            // alike.
            EXPECT_DOUBLE_EQ(read_item().units, 13);
            EXPECT_DOUBLE_EQ(layers_total(), 13);
        }
        {
            SCOPED_TRACE("credit-note line: issued again");
            line_pass pass;
            pass.context.mode = 0x1 | 0x8;
            pass.context.stock_update = -1;
            opdet_row line = product_line(2, 0);
            line.despatched_qty = 4;
            pass.amend(line, line);
            dbi_beginx();
            EXPECT_EQ(pass.reverse(3), OI_REVERSE_DONE);
            EXPECT_EQ(dbi_commitx(), 0);
            // This block starts from the 13 the first one left, and issuing 4 again gives 9.
            EXPECT_DOUBLE_EQ(read_item().units, 9);
            EXPECT_DOUBLE_EQ(layers_total(), 9);
        }
        {
            SCOPED_TRACE("direct entry that moves no stock: nothing moves");
            line_pass pass;
            pass.context.mode = 0x1 | 0x8;
            // With the switch at 0 both movement modes must answer done and leave the 9 as they
            // are, although the line has 4 despatched.
            pass.context.stock_update = 0;
            opdet_row line = product_line(3, 0);
            line.despatched_qty = 4;
            pass.amend(line, line);
            EXPECT_EQ(pass.reverse(3), OI_REVERSE_DONE);
            EXPECT_EQ(pass.reverse(4), OI_REVERSE_DONE);
            EXPECT_DOUBLE_EQ(read_item().units, 9);
        }
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}


// A bundle component of an erased credit note is issued in full or not at
// all: a short issue is tried again on any key and given up with F1, which
// gives up the line's transaction and begins a new one with the order
// header locked again. The short issue goes back before the clerk is
// asked: a second clerk stores an order while the first stands at the
// question.
TEST_F(OrderStock, ShortIssueOfAComponentIsRefusedWithF1) {
    set_key("STLIFOFIFO", "FIFO");
    // With 2 in stock and 4 to issue, the issue falls short every time it is tried.
    put_item(2, 0);
    stock_test::put_passed_layer(ITEM, "000001", 2);
    clear_table("op/ophead.m");
    {
        ophead_row header{};
        ophead_x x{};
        field_set(header.order_number, ORDER);
        // The header must be on file, since it is read again with lock once the transaction has
        // been given up.
        ASSERT_TRUE(ophead_write(-1, header, x));
    }
    // Runs beside the first clerk and stores another order, SO2, so that just an open transaction
    // of the first could stand in its way, not a lock on the same header.
    second_clerk other("t1", [] {
        ophead_row header{};
        ophead_x x{};
        field_set(header.order_number, "SO2");
        return ophead_write(-1, header, x);
    });
    const auto run = in_process(
        [] {
            stock_test::start(0);
            line_pass pass;
            pass.context.mode = 0x1 | 0x8;
            pass.context.stock_update = -1;
            pass.handles.header = -1;
            opdet_row line = product_line(1, 0);
            line.despatched_qty = 4;
            // Any text in the link makes the line a bundle component, which is what forbids a
            // partial issue.
            field_set(line.bundle_link, "B   1");
            pass.amend(line, line);
            dbi_beginx();
            EXPECT_EQ(pass.reverse(3), OI_REVERSE_RESTART);
            // The caller still finds itself inside a transaction after the restart, and so has to
            // commit or abort it as before.
            EXPECT_EQ(dbi_intrans(), 1);  // the new transaction
            dbi_commitx();
            EXPECT_DOUBLE_EQ(read_item().units, 2);  // nothing of the short issue is kept
        },
        "ENTER\nWAIT go\nENTER\nENTER\nF1\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    // A short issue still waiting to be written while the question is open would block this store.
    EXPECT_EQ(other.status(), 0) << "the second clerk could not store while the first stood at the question";
    EXPECT_NE(run.transcript.find("POPUP must_fully_despatch"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("UNUSED"), std::string::npos) << run.transcript;
}


// ---------------------------------------------------------------- deferred update lists

updlist_entry list_entry() {
    char key[32];
    std::snprintf(key, sizeof key, "%s", ITEM);
    updlist_entry e{};
    // The root is fetched at the time of the call, so this works just between updlist_create and
    // updlist_free. A stock key without an entry fails the expectation.
    EXPECT_TRUE(ll_read(updlist_root(2), 'D', 0, key, &e));
    return e;
}

// Under deferred update lists the changes of a line's removal, and those
// of a bundle component's amendment, go to the list; the stock record
// keeps its figures until the list is applied.
TEST_F(OrderStock, DeferredListsTakeTheChanges) {
    // This project switches the deferred lists on; the installation at the end of the test takes
    // it out again.
    install_projects({"DA0651"});
    put_item(50, 20, {20, 6, 9});
    const auto run = in_process([] {
        stock_test::start(0);
        {
            SCOPED_TRACE("removal of a part back order");
            // A list for each block, freed at its end: changes for one stock key are added
            // together, so a shared list would mix the blocks.
            updlist_create();
            line_pass pass;
            pass.amend(product_line(1, 5, 3, "B"), product_line(1, 5, 3, "B"));
            EXPECT_EQ(pass.reverse(5), OI_REVERSE_DONE);
            const updlist_entry e = list_entry();
            EXPECT_DOUBLE_EQ(e.allocated_change, -3);
            EXPECT_DOUBLE_EQ(e.back_order_change, -2);
            // The record in memory keeps 20 and 6: the -3 and -2 are in the list alone, and making
            // them here too would count them twice.
            EXPECT_DOUBLE_EQ(pass.product.stock.allocated_qty, 20);
            EXPECT_DOUBLE_EQ(pass.product.stock.back_order_qty, 6);
            updlist_free();
        }
        {
            SCOPED_TRACE("removal of a forward order line");
            updlist_create();
            line_pass pass("1");
            pass.amend(product_line(1, 5, 0), product_line(1, 5, 0));
            EXPECT_EQ(pass.reverse(5), OI_REVERSE_DONE);
            // The forward order's 5 go into a field of their own in the list entry, while the 9 in
            // memory stay.
            EXPECT_DOUBLE_EQ(list_entry().forward_order_change, -5);
            EXPECT_DOUBLE_EQ(pass.product.stock.forward_order_qty, 9);
            updlist_free();
        }
        {
            SCOPED_TRACE("amended back-ordered component");
            updlist_create();
            line_pass pass;
            opdet_row before = product_line(2, 5, 3, "B"), after = product_line(2, 7, 3, "B");
            // Before and after both need the link, since each mode looks at the line as a
            // component when it chooses the list.
            field_set(before.bundle_link, "B   1");
            field_set(after.bundle_link, "B   1");
            pass.amend(before, after);
            dbi_beginx();
            EXPECT_EQ(pass.reverse(6), OI_REVERSE_DONE);
            EXPECT_EQ(pass.reverse(2), OI_REVERSE_DONE);
            dbi_commitx();
            // Before-values off (3 - 5), the line as it stands on (7 - 3).
            EXPECT_DOUBLE_EQ(list_entry().back_order_change, 2);
            // The allocated quantity is 3 before and after, so -3 and +3 cancel in the entry.
            EXPECT_DOUBLE_EQ(list_entry().allocated_change, 0);
            const figures f = stored();
            EXPECT_DOUBLE_EQ(f.allocated, 20);
            EXPECT_DOUBLE_EQ(f.back, 6);
            updlist_free();
        }
    });
    EXPECT_EQ(run.status, 0) << run.transcript;

    // A lowered line that is no component: its before-values go to the
    // list, the line as it stands to the stock record read again; the clerk
    // chooses once whether the demand follows.
    put_item(50, 20, {20, 6, 9});
    const auto lowered = in_process(
        [] {
            stock_test::start(0);
            updlist_create();
            line_pass pass;
            // Makes the demand question come up, which the script answers with F8.
            std::snprintf(pass.demand, sizeof pass.demand, "ASK");
            // Ample free stock, so the line's 3 are not cut and no second pop-up uses up the
            // answer.
            pass.product.free_qty = 100;
            pass.amend(product_line(1, 5, 5), product_line(1, 3, 3));
            dbi_beginx();
            EXPECT_EQ(pass.reverse(6), OI_REVERSE_DONE);
            EXPECT_EQ(pass.reverse(2), OI_REVERSE_DONE);
            // The F8 is remembered as 8 in the work area, which spares the clerk the same question
            // in the second mode.
            EXPECT_EQ(pass.work.preset_answer, 8);
            // At this point the line's new 3 are on the record, 20 + 3 = 23, while the 5 to take
            // off are still in the list.
            EXPECT_DOUBLE_EQ(stored().allocated, 23);
            EXPECT_EQ(updlist_apply(), 0);
            EXPECT_EQ(dbi_commitx(), 0);
            // Applying the list takes off the 5: 23 - 5 = 18, which is the start of 20 less the 2
            // by which the line was lowered.
            EXPECT_DOUBLE_EQ(stored().allocated, 18);
            updlist_free();
        },
        "F8\n");
    EXPECT_EQ(lowered.status, 0) << lowered.transcript;
    EXPECT_NE(lowered.transcript.find("Change the demand of W1SHIRT?"), std::string::npos) << lowered.transcript;
    install_projects({});
}


// ---------------------------------------------------------------- trace and relock

// With ALLOC_DIAG on, every change of the allocated quantity is traced
// with its step: the rule's change (part allocation), then the take-off
// of the back-ordered line as an assignment.
TEST_F(OrderStock, AllocationChangesAreTracedByStep) {
    const auto work = env->root() / "t1" / "work";
    // Clears out an earlier trace, so the first two lines of the file are the two changes made
    // here.
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    set_key("WORKDD", "work");
    setenv("ALLOC_DIAG", "YES", 1);
    diag_switches_forget();  // an earlier test's allocations read it unset
    // With 10 in stock and 7 allocated, 3 of the 5 ordered can be allocated, which brings the
    // record to 10.
    put_item(10, 7);
    const auto run = in_process([] {
        opdet_row line = product_line(1, 5);
        allocate(line, "B");
        line_pass pass;
        // The line as the rule left it, with 3 allocated and 2 back-ordered, is what mode 5 takes
        // off again.
        pass.amend(line, line);
        pass.reverse(5);
    });
    // The switch is a variable of the process, so it is removed for the tests that follow.
    unsetenv("ALLOC_DIAG");
    EXPECT_EQ(run.status, 0) << run.transcript;
    std::string diag;
    // A blank is kept just when the character before it is not one, so the searches below do not
    // depend on column widths.
    for (const char c : slurp(work / "diagnost"))  // the columns' blanks collapsed
        if (c != ' ' || diag.empty() || diag.back() != ' ') diag += c;
    const auto first = diag.substr(0, diag.find('\n'));
    // Everything behind the first line end is taken as the second entry.
    const auto second = diag.substr(diag.find('\n') + 1);
    EXPECT_NE(first.find("W1SHIRT"), std::string::npos) << diag;
    // A change is traced as "Mod" with the amount moved, an assignment as "Ass" with the new
    // quantity. That is why the first line is searched for 3 and the second for 7.
    EXPECT_NE(first.find("Mod opoifns 8"), std::string::npos) << diag;
    EXPECT_NE(first.find("3.000000000000000000"), std::string::npos) << diag;  // the free stock taken
    EXPECT_NE(second.find("Ass opoifns 3"), std::string::npos) << diag;
    EXPECT_NE(second.find("7.000000000000000000"), std::string::npos) << diag;  // 10 less the line's 3
}

TEST_F(OrderStock, RelockReadsTheHeaderAndTheLineAgain) {
    clear_table("op/ophead.m");
    ophead_row header{};
    ophead_x header_x{};
    field_set(header.order_number, ORDER);
    // Status 2 on file against the X put into memory further down shows whether the header was
    // really read again.
    field_set(header.status, "2");
    ASSERT_TRUE(ophead_write(-1, header, header_x));
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, product_line(1, 5, 5), x));

    line_pass pass;
    pass.handles.header = -1;
    pass.handles.line = -1;
    // Without this the line would count as one not on file, and just the header would be read.
    pass.work.read_row = -1;
    pass.work.line = product_line(1, 9, 9);  // changed in memory only
    pass.header.status[0] = 'X';
    // The reads take locks, which are held until the commit.
    dbi_beginx();
    EXPECT_EQ(oi_relock_order_line(pass.context, pass.work), 1);
    dbi_commitx();
    EXPECT_EQ(pass.header.status[0], '2');
    // The 5 on file replace the 9 in memory: a change that was not stored is lost by the relock.
    EXPECT_DOUBLE_EQ(pass.work.line.ordered_qty, 5);

    // The row is named by its full key, the order number padded to 10 characters.
    with_row_locked("op/ophead.m", "SO1       ", [] {
        const auto run = in_child(
            [] {
                line_pass waiting;
                waiting.handles.header = -1;
                oi_relock_order_line(waiting.context, waiting.work);
            },
            "ENTER\n");
        // The number is shown without that padding, as it is trimmed before it goes to the pop-up.
        EXPECT_NE(run.transcript.find("POPUP order_locked (\"SO1\")"), std::string::npos) << run.transcript;
    });
}

}  // namespace
