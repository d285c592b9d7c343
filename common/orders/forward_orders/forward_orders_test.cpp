/*
 * Drives the conversion of an order to a forward order and its release again against a temporary
 * test company, then reads the tables back to see what was kept. Helpers write small orders, stock
 * records and picking rows; convert and release open the tables and call the routines as order
 * entry would, with scripted keys answering the pop-ups. Tests share the tables and two settings,
 * which SetUp puts back to a known state before each one. The last group kills a child process in
 * the middle of a long order, to show that half a conversion or release leaves nothing behind.
 */
#include "common/orders/forward_orders/forward_orders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/orders/bundle_lines/bundle_back_orders.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/order_picking.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// The crash tests also use its root directory, both to look for trace files and to hold the script
// and transcript of the process they kill.
TempCompanyEnvironment* const company = temp_company();

struct line_spec {
    int number;
    char type;
    const char* product;
    double ordered;
    double allocated;
    const char* state;
    const char* bundle_link = "";
};

// The quantities of a stock record that conversion and release move between. Tests set them to
// agree with the order lines by hand, since nothing here derives one from the other.
struct stock_spec {
    const char* product;
    double units, allocated, back, forward;
};

// Fixes the warehouse to "01", the same one put_order writes on each line. The two must stay
// equal, or the lines would not find their stock records.
std::string stock_key_of(const char* product) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, "01", product);
    return key;
}

// Everything but these four quantities comes from widget_record. A test that needs another field,
// such as the uninspected quantity, has to build and write the row itself.
void put_stock(const stock_spec& s) {
    stock_row r = stock_test::widget_record(stock_key_of(s.product).c_str(), 'N');
    r.units = s.units;
    r.allocated_qty = s.allocated;
    r.back_order_qty = s.back;
    r.forward_order_qty = s.forward;
    put_row("st/stock.m", r);
}

// A failed read is reported with the product name but does not stop the test, so the expectations
// on the returned row may fail after it as well.
stock_row get_stock(const char* product) {
    stock_row r{};
    char key[64];
    std::snprintf(key, sizeof key, "%s", stock_key_of(product).c_str());
    const int h = dbi_open("st/stock.m", 0, 0, 0);
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0) << product;
    dbi_close(h, 0);
    return r;
}

// Writes the header first, then one row per line. With an empty list it writes the header alone,
// which long_order relies on.
void put_order(const char* order, const char* status, const std::vector<line_spec>& lines) {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.status, status);
    put_row("op/ophead.m", h);
    for (const line_spec& l : lines) {
        opdet_row r{};
        opdet_x x{};
        // ASSERT_EQ leaves just this helper, not the test that called it: the remaining lines are
        // not written and the test goes on with a recorded failure.
        ASSERT_EQ(opdet_new_line(r, x, order, l.number, "EA"), 0);
        r.line_type[0] = l.type;
        field_set(r.warehouse, "01");
        field_set(r.product, l.product);
        r.ordered_qty = r.sell_ordered_qty = l.ordered;
        r.allocated_qty = r.sell_allocated_qty = l.allocated;
        field_set(r.line_state, l.state);
        field_set(r.bundle_link, l.bundle_link);
        put_row("op/opdet.m", r);
    }
}

opdet_row get_line(const char* order, int number) {
    opdet_row r{};
    opdet_x x{};
    EXPECT_EQ(opdet_read(-1, order, number, 0, r, x), 1) << order << number;
    return r;
}

std::string order_status(const char* order) {
    ophead_row h{};
    ophead_x x{};
    EXPECT_EQ(ophead_read(-1, order, 0, h, x), 1);
    return std::string(field_text(h.status));
}

// The product field takes the line key instead of a product, so rows of different order lines on
// one list get different keys. pick_key builds its key from the same parts and has to change along
// with this. The order line the row belongs to is in line_ref.
void put_pick(const char* list, const char* line_key, char status, double qty) {
    oppick_row r{};
    field_pad(r.list_number, sizeof r.list_number, list);
    field_pad(r.warehouse_part, sizeof r.warehouse_part, "01");
    field_pad(r.location, sizeof r.location, "");
    field_pad(r.product, sizeof r.product, line_key);
    field_pad(r.sequence, sizeof r.sequence, "0001");
    field_set(r.line_ref, line_key);
    r.pick_qty = qty;
    r.row_status[0] = status;
    put_row("op/oppick.m", r);
}

// Key 1 of the picking row that put_pick writes.
std::string pick_key(const char* list, const char* line_key) {
    // The widths add up to 42 characters (6 + 2 + 10 + 20 + 4). Each part is padded and cut to its
    // field, because the key has to match the stored row byte for byte.
    char key[64];
    std::snprintf(key, sizeof key, "%-6.6s%-2.2s%-10.10s%-20.20s%-4.4s", list, "01", "", line_key, "0001");
    return key;
}

// The statuses of the picking rows of list, in key order.
std::string pick_states(const char* list) {
    // One letter is added per row, so comparing with "X" proves both the status and that the list
    // has exactly one row. An empty string means no row was found.
    std::string states;
    const int h = dbi_open("op/oppick.m", 0, 0, 0);
    oppick_row r{};
    char key[64] = {};
    for (int s = dbi_read(h, DBI_FIRST, key, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r))
        if (std::strncmp(r.list_number, list, 6) == 0) states += r.row_status[0];
    dbi_close(h, 0);
    return states;
}

std::string key_of(const char* order, int line) {
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s%4d", order, line);
    return k;
}

// Opens the order's tables, reads its header with lock as order entry
// holds it, and converts it.
int convert(const char* order) {
    // The settings are loaded on each call, so a key changed by set_key in the test is in force
    // for this conversion.
    stock_test::load_settings();
    const int hh = FileOpen(OPHEAD_FILE, 2), lh = FileOpen(OPDET_FILE, 2), sh = FileOpen(STOCK_FILE, 2);
    ophead_row header{};
    ophead_x hx{};
    EXPECT_EQ(ophead_read(hh, order, 1, header, hx), 1);
    stock_row stock{};
    opdet_row line{};
    opdetl_row line_legal{};
    opheadl_row header_legal{};
    // The handles go in as stock, line, header, which is not the order they were opened in. All
    // three are plain integers, so the compiler would not notice a swap.
    return oi_convert_to_forward(stock, header, line, order, sh, lh, hh, -1, 0, 0, &line_legal, &header_legal);
}

// The keys of a conversion: F9 to the question, a key to the column
// audit's notice that the test company's dictionary lacks the header
// tables, and one to the back-order warning when it is due.
std::string convert_script(bool warning) { return std::string("F9\nENTER\n") + (warning ? "ENTER\n" : ""); }

// back_orders starts at -1, a count no release can give. An expected 0 therefore shows that the
// routine set the counter itself and did not merely leave it alone.
struct release_result {
    int result = 0;
    int back_orders = -1;
};

// Unlike convert, this does not read or lock the header first, and it passes no legal-paper row.
// The stock switch is -1 because 0 would make the release pass over product lines. Option 0
// allocates regardless of free stock; -1 back-orders what free stock cannot cover.
release_result release(const char* order, int option, const char* inspect = "N") {
    stock_test::load_settings();
    order_handles handles{};
    handles.header = FileOpen(OPHEAD_FILE, 2);
    handles.line = FileOpen(OPDET_FILE, 2);
    handles.stock = FileOpen(STOCK_FILE, 2);
    order_decimal_formats formats{};
    stock_row stock{};
    opdet_row line{};
    char key[16] = {};
    double free_qty = 0;
    release_result r;
    r.result = oi_update_order_stock(stock, line, order, key, inspect, handles, &r.back_orders, &formats, -1, option,
                                     &free_qty, 0, nullptr);
    return r;
}

class ForwardOrders : public ::testing::Test {
protected:
    // Some tests call this again between their cases to empty the tables, so it must stay safe to
    // run more than once in a test. STLIFOFIFO is reset because one test switches it to FIFO.
    void SetUp() override {
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/oppick.m", "st/stock.m", "st/stalloc.m", "st/stque.m"})
            clear_table(t);
        set_key("OPBACKORD", "YES");
        set_key("STLIFOFIFO", nullptr);
    }
};

// An order with an allocated line, a back-order line, a partly allocated
// line, a comment and a service line, and its stock.
void convertible_order() {
    // A starts with 1 already on forward order, so the conversion has to add its 10 to give 11;
    // overwriting the field would give 10 and be noticed.
    put_stock({"A", 20, 10, 0, 1});
    put_stock({"B", 3, 3, 5, 0});
    put_stock({"C", 2, 2, 0, 0});
    // The apostrophe is part of the order number and runs through its line keys and picking rows,
    // so lookups have to carry it unchanged.
    put_order("F'1", "2",
              {{1, 'P', "A", 10, 10, " "},
               {2, 'P', "B", 8, 3, "B"},
               {3, 'C', "", 0, 0, " "},
               {4, 'S', "SVC", 2, 2, " "},
               {5, 'P', "C", 6, 2, " "}});
    put_pick("000001", key_of("F'1", 1).c_str(), 'O', 10);
    put_pick("000002", key_of("F'1", 2).c_str(), 'X', 3);
    put_pick("000003", key_of("OTHER", 1).c_str(), 'O', 4);
}

// Product C shows the partly allocated case: its line has 2 of 6 allocated and no back order for
// the other 4. The 2 are given back, the full 6 become forward-ordered, and the missing 4 are what
// brings up the warning.
TEST_F(ForwardOrders, ConversionGivesBackAllocationsAndBackOrders) {
    convertible_order();
    const child_result r = in_process([] { EXPECT_EQ(convert("F'1"), 1); }, convert_script(true));
    ASSERT_EQ(r.status, 0) << r.transcript;
    // OPBACKORD YES and line 5 allocated 2 of 6 without being a back order.
    EXPECT_NE(r.transcript.find("POPUP backorder_warning"), std::string::npos) << r.transcript;

    const stock_row a = get_stock("A"), b = get_stock("B"), c = get_stock("C");
    EXPECT_DOUBLE_EQ(a.allocated_qty, 0);
    EXPECT_DOUBLE_EQ(a.forward_order_qty, 11);
    EXPECT_DOUBLE_EQ(b.allocated_qty, 0);
    EXPECT_DOUBLE_EQ(b.back_order_qty, 0);  // 5 - (8 - 3)
    EXPECT_DOUBLE_EQ(b.forward_order_qty, 8);
    EXPECT_DOUBLE_EQ(c.allocated_qty, 0);
    EXPECT_DOUBLE_EQ(c.forward_order_qty, 6);
    for (int n : {1, 2, 5}) {
        const opdet_row l = get_line("F'1", n);
        EXPECT_DOUBLE_EQ(l.allocated_qty, 0) << n;
        EXPECT_DOUBLE_EQ(l.sell_allocated_qty, 0) << n;
        EXPECT_EQ(l.line_state[0], ' ') << n;
    }
    EXPECT_DOUBLE_EQ(get_line("F'1", 4).allocated_qty, 2);  // a service line is not touched
    EXPECT_EQ(order_status("F'1"), "1");
    EXPECT_EQ(pick_states("000001"), "X");
    EXPECT_EQ(pick_states("000002"), "X");
    EXPECT_EQ(pick_states("000003"), "O");  // another order's row
}

// One key is enough for the script, since declining ends the conversion before the audit notice or
// the warning could ask for another.
TEST_F(ForwardOrders, DecliningChangesNothing) {
    convertible_order();
    const child_result r = in_process([] { EXPECT_EQ(convert("F'1"), 0); }, "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_DOUBLE_EQ(get_stock("A").allocated_qty, 10);
    EXPECT_DOUBLE_EQ(get_stock("B").back_order_qty, 5);
    EXPECT_DOUBLE_EQ(get_line("F'1", 2).allocated_qty, 3);
    EXPECT_EQ(get_line("F'1", 2).line_state[0], 'B');
    EXPECT_EQ(order_status("F'1"), "2");
    EXPECT_EQ(pick_states("000001"), "O");
}

TEST_F(ForwardOrders, NoWarningWithoutPartlyAllocatedLine) {
    put_stock({"A", 20, 10, 0, 0});
    put_stock({"B", 3, 3, 5, 0});
    put_order("F2", "3", {{1, 'P', "A", 10, 10, " "}, {2, 'P', "B", 8, 3, "B"}});
    const child_result r = in_process([] { EXPECT_EQ(convert("F2"), 1); }, convert_script(false));
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("backorder_warning"), std::string::npos) << r.transcript;
    EXPECT_EQ(order_status("F2"), "1");
}

// With 2 free and 5 ordered, option 0 allocates all 5, more than is there. Option -1 back-orders
// all 5 and leaves the 2 free: a plain product line is not split between the two.
TEST_F(ForwardOrders, ReleaseAllocatesOrBackOrdersByOption) {
    // One case: the option, then the expected stock allocation, stock back order, line allocation,
    // line state and back-order count.
    struct row {
        int option;
        double allocated, back, line_allocated;
        char state;
        int back_orders;
    };
    // Free stock 2 against an order of 5.
    for (const row& c : std::vector<row>{{0, 5, 0, 5, ' ', 0}, {-1, 0, 5, 0, 'B', 1}}) {
        // The fixture ran SetUp once for the whole test, so the second option needs the tables
        // emptied before the same order is written again.
        SetUp();
        put_stock({"A", 2, 0, 0, 5});
        // K has 10 free for a component line of 3, so its zero allocation below comes from the
        // bundle link and not from a shortage.
        put_stock({"K", 10, 0, 0, 3});
        put_stock({"E", 50, 0, 0, 4});
        put_order("R1", "1",
                  {{1, 'P', "A", 5, 0, " "},
                   {2, 'C', "", 0, 0, " "},
                   {3, 'S', "SVC", 7, 0, " "},
                   {4, 'P', "K", 3, 0, " ", "B   9"},
                   {5, 'P', "E", 4, 0, " "}});
        const child_result r = in_process([&] {
            const release_result got = release("R1", c.option);
            EXPECT_EQ(got.result, 1);
            EXPECT_EQ(got.back_orders, c.back_orders);
        });
        ASSERT_EQ(r.status, 0) << "option " << c.option << r.transcript;
        const stock_row a = get_stock("A");
        EXPECT_DOUBLE_EQ(a.forward_order_qty, 0) << c.option;
        EXPECT_DOUBLE_EQ(a.allocated_qty, c.allocated) << c.option;
        EXPECT_DOUBLE_EQ(a.back_order_qty, c.back) << c.option;
        EXPECT_DOUBLE_EQ(get_line("R1", 1).allocated_qty, c.line_allocated) << c.option;
        EXPECT_EQ(get_line("R1", 1).line_state[0], c.state) << c.option;
        // A component only leaves the forward orders.
        const stock_row k = get_stock("K");
        EXPECT_DOUBLE_EQ(k.forward_order_qty, 0);
        EXPECT_DOUBLE_EQ(k.allocated_qty, 0);
        EXPECT_DOUBLE_EQ(get_line("R1", 4).allocated_qty, 0);
        // Enough free stock allocates under either option.
        EXPECT_DOUBLE_EQ(get_stock("E").allocated_qty, 4);
        EXPECT_DOUBLE_EQ(get_line("R1", 3).allocated_qty, 7);  // a service line takes its ordered quantity
    }
}

// The stock is 5 units with 2 uninspected, against a line of 4. Under "FORBIDDEN" only 3 count as
// free, so the line is back-ordered; under "WARN" all 5 count and the 4 are allocated.
TEST_F(ForwardOrders, ReleaseKeepsUninspectedOutOfFreeStockWhenForbidden) {
    stock_row s = stock_test::widget_record(stock_key_of("A").c_str(), 'N');
    s.units = 5;
    s.uninspected = 2;
    s.forward_order_qty = 4;
    put_row("st/stock.m", s);
    put_order("R2", "1", {{1, 'P', "A", 4, 0, " "}});
    ASSERT_EQ(in_process([] { EXPECT_EQ(release("R2", -1, "FORBIDDEN").back_orders, 1); }).status, 0);
    EXPECT_EQ(get_line("R2", 1).line_state[0], 'B');
    // Empties the tables so that the same stock row, still with 4 on forward order in memory, and
    // the same order can be written for the second setting.
    SetUp();
    put_row("st/stock.m", s);
    put_order("R2", "1", {{1, 'P', "A", 4, 0, " "}});
    ASSERT_EQ(in_process([] { EXPECT_EQ(release("R2", -1, "WARN").back_orders, 0); }).status, 0);
    EXPECT_DOUBLE_EQ(get_line("R2", 1).allocated_qty, 4);
}

// Follows one line of 4 through a round trip under FIFO. Conversion must clear both the stock
// record's allocation and the queue's; release puts back the record's 4 while the queue's sum
// stays 0.
TEST_F(ForwardOrders, ConversionReturnsQueueAllocationsReleaseMakesNone) {
    set_key("STLIFOFIFO", "FIFO");
    put_stock({"A", 0, 0, 0, 0});
    put_order("Q1", "2", {{1, 'P', "A", 4, 4, " "}});
    ASSERT_EQ(in_process([] {
                  stock_test::start(2);
                  // A layer of 10 with 4 of it allocated to the line.
                  const int h = FileOpen(STOCK_FILE, 2);
                  stock_row s{};
                  char key[64];
                  std::snprintf(key, sizeof key, "%s", stock_key_of("A").c_str());
                  // The receipt, the queue allocation and the rewrite of the locked stock record
                  // are committed together, so the conversion starts from a record and a queue
                  // that agree.
                  dbi_beginx();
                  ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &s, sizeof s), 0);
                  fifo_receipt_args args;
                  args.receipt_date = "01/02/26";
                  char module[4] = "st";
                  stock_movement move;
                  ASSERT_DOUBLE_EQ(fifo_in('G', module, h, s, 10, args, move), 10);
                  char ref[ALLOC_REF_LENGTH + 1];
                  fifo_order_ref(ref, 'S', key_of("Q1", 1).c_str());
                  char project[ALLOC_PROJECT_SIZE] = {};
                  ASSERT_DOUBLE_EQ(fifo_auto_allocate(ref, "op", s, 0, 4, "", "", -1, -1, project), 4);
                  // The record must show the same 4 as the queue and the order line; the
                  // conversion takes the line's quantity off both.
                  s.allocated_qty = 4;
                  ASSERT_GE(ARewrite(h, &s, sizeof s, 1), 0);
                  ASSERT_EQ(dbi_commitx(), 0);
                  EXPECT_DOUBLE_EQ(sum_stock_allocations(key), 4);
              }).status,
              0);
    // No key for a warning although OPBACKORD is YES: the line has all 4 of its 4 allocated.
    ASSERT_EQ(in_process([] { EXPECT_EQ(convert("Q1"), 1); }, convert_script(false)).status, 0);
    ASSERT_EQ(in_process([] {
                  stock_test::start(2);
                  EXPECT_DOUBLE_EQ(sum_stock_allocations(stock_key_of("A").c_str()), 0);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(get_stock("A").forward_order_qty, 4);
    // The release allocates on the stock record only.
    ASSERT_EQ(in_process([] { EXPECT_EQ(release("Q1", -1).result, 1); }).status, 0);
    EXPECT_DOUBLE_EQ(get_stock("A").allocated_qty, 4);
    ASSERT_EQ(in_process([] {
                  stock_test::start(2);
                  EXPECT_DOUBLE_EQ(sum_stock_allocations(stock_key_of("A").c_str()), 0);
              }).status,
              0);
}

TEST_F(ForwardOrders, ReleaseHandsBundleLinesToTheBundleRoutine) {
    put_stock({"A", 10, 0, 0, 2});
    put_order("B1", "1", {{1, 'B', "KIT", 1, 0, " "}, {2, 'P', "A", 2, 0, " ", "B   1"}});
    ASSERT_EQ(in_process([] {
                  // The routine is registered as a plain function pointer, so the lambda cannot
                  // capture anything. Static variables let it report its calls to the code below.
                  static int calls = 0;
                  static std::string handed;
                  oi_set_bundle_release([](const opdet_row& line, const oi_release_bundle_args& args) {
                      ++calls;
                      handed = std::string(field_text(line.line_key, 14));
                      // The pointer leads to the same counter the release fills for its caller, so
                      // a routine must add to it and not set it.
                      ++*args.back_order_count;  // the routine back-orders a component
                      return 0;
                  });
                  const release_result r = release("B1", -1);
                  EXPECT_EQ(r.result, 1);
                  EXPECT_EQ(calls, 1);
                  EXPECT_EQ(handed, key_of("B1", 1));
                  EXPECT_EQ(r.back_orders, 1);  // counted with the order's
              }).status,
              0);
    EXPECT_DOUBLE_EQ(get_stock("A").forward_order_qty, 0);  // the component left the forward orders
    EXPECT_DOUBLE_EQ(get_line("B1", 1).allocated_qty, 0);
}

// With the bundle routine of bundle lines: the bundle's components are
// allocated for whole bundles, the short bundles back-ordered.
TEST_F(ForwardOrders, ReleaseAllocatesBundlesForWholeBundles) {
    // Two kits need 4 of A, so each kit takes 2. With 3 free, one whole kit can be made: 2 are
    // allocated, 1 stays free and the other 2 are back-ordered. The bundle line gets 1 of 2, and
    // both lines become "B", yet the shortage counts as one back order.
    put_stock({"A", 3, 0, 0, 4});
    put_order("B2", "1", {{1, 'B', "KIT", 2, 0, " "}, {2, 'P', "A", 4, 0, " ", "B   1"}});
    ASSERT_EQ(in_process([] {
                  oi_set_bundle_release(bundle_forward_release);
                  const release_result r = release("B2", -1);
                  EXPECT_EQ(r.result, 1);
                  EXPECT_EQ(r.back_orders, 1);
                  // Takes the routine out again, since the registration is global and would
                  // otherwise stay in place in this process.
                  oi_set_bundle_release(nullptr);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(get_line("B2", 1).allocated_qty, 1);
    EXPECT_EQ(get_line("B2", 1).line_state[0], 'B');
    EXPECT_DOUBLE_EQ(get_line("B2", 2).allocated_qty, 2);
    EXPECT_EQ(get_line("B2", 2).line_state[0], 'B');
    EXPECT_DOUBLE_EQ(get_stock("A").allocated_qty, 2);
    EXPECT_DOUBLE_EQ(get_stock("A").back_order_qty, 2);
    EXPECT_DOUBLE_EQ(get_stock("A").forward_order_qty, 0);
}

// Covers a row to cancel, a row already cancelled, and a row of order "P10", whose number begins
// with the one being cancelled.
TEST_F(ForwardOrders, PickingRowsOfTheOrderAreCancelledOnce) {
    put_pick("000007", key_of("P1", 1).c_str(), 'O', 1);
    put_pick("000008", key_of("P1", 2).c_str(), 'X', 2);
    put_pick("000009", key_of("P10", 1).c_str(), 'O', 3);
    ASSERT_EQ(in_process([] { EXPECT_GE(oi_pick_records_cancel("P1", "op"), 0); }).status, 0);
    EXPECT_EQ(pick_states("000007"), "X");
    EXPECT_EQ(pick_states("000008"), "X");
    EXPECT_EQ(pick_states("000009"), "O");  // "P10" is another order
}

TEST_F(ForwardOrders, PickedQuantityCountsRowsNotCancelled) {
    put_pick("000011", key_of("P2", 1).c_str(), 'O', 4);
    put_pick("000012", key_of("P2", 1).c_str(), 'X', 9);
    put_pick("000013", key_of("P2", 1).c_str(), 'N', 1.5);
    put_pick("000014", key_of("P2", 2).c_str(), 'O', 7);
    ASSERT_EQ(in_process([] {
                  stock_test::load_settings();
                  EXPECT_DOUBLE_EQ(oi_pick_picked_qty(key_of("P2", 1).c_str()), 5.5);
              }).status,
              0);
}

// Each case holds one row the conversion needs, from stock or from picking, and checks that the
// wait is shown, that it happens before anything is written, and that giving up midway changes
// nothing.
TEST_F(ForwardOrders, HeldRowsAreWaitedForWithTheirPopups) {
    struct row {
        const char* path;
        std::string key;
        const char* popup;
    };
    const std::vector<row> cases = {
        {"st/stock.m", stock_key_of("A"), "POPUP stock_locked"},
        {"op/oppick.m", pick_key("000001", key_of("F'1", 1).c_str()), "POPUP list_locked"},
    };
    // The clerk waits with nothing of the conversion written, so that no
    // other clerk of the company waits on him.
    const std::string check = ::testing::TempDir() + "fwd-idle-" + std::to_string(getpid());
    for (const row& c : cases) {
        SetUp();
        convertible_order();
        // Clears what an earlier case may have left, so that the check below speaks for this case
        // alone.
        std::remove(check.c_str());
        with_row_locked(c.path, c.key.c_str(), [&] {
            // Two tries answered, then the script runs out while the third
            // waits: the wait goes on only as the clerk answers.
            const idle_check_scope listed(check);
            const child_result r = in_child([] { convert("F'1"); }, "F9\nENTER\nENTER\n");
            EXPECT_EQ(slurp(check), "") << c.path;
            // The child cannot end normally: its script has no key left for the third pop-up.
            EXPECT_NE(r.status, 0);
            size_t popups = 0;
            // The leading line break counts the pop-up only where it starts a transcript line, not
            // where its text turns up inside another.
            const std::string shown = std::string("\n") + c.popup;
            for (size_t at = r.transcript.find(shown); at != std::string::npos; at = r.transcript.find(shown, at + 1))
                ++popups;
            EXPECT_EQ(popups, 3u) << r.transcript;
        });
        // The interrupted conversion kept nothing.
        EXPECT_EQ(order_status("F'1"), "2") << c.path;
        EXPECT_DOUBLE_EQ(get_stock("A").allocated_qty, 10) << c.path;
        EXPECT_EQ(pick_states("000001"), "O") << c.path;
    }
    std::remove(check.c_str());
}

// ---------------------------------------------------------------- crash safety

constexpr int LONG_ORDER_LINES = 600;
// Must divide LONG_ORDER_LINES evenly: 600 lines over 12 products give 50 one-unit lines each,
// which long_order uses as the stock quantity per product.
constexpr int LONG_ORDER_PRODUCTS = 12;

const char* long_product(int n) {
    static char p[8];
    std::snprintf(p, sizeof p, "L%02d", n % LONG_ORDER_PRODUCTS);
    return p;
}

// An order of LONG_ORDER_LINES one-unit lines over LONG_ORDER_PRODUCTS
// products, in status (allocated unless a forward order), with its stock.
void long_order(const char* order, const char* status) {
    // Status "1" marks a forward order, whose lines start unallocated with their units on forward
    // order. Other statuses start fully allocated.
    const bool forward = status[0] == '1';
    std::vector<line_spec> lines;
    // The product is left empty here because long_product returns a shared buffer: stored pointers
    // would all end up showing the last name. The loop below copies the name into each row
    // instead.
    for (int n = 1; n <= LONG_ORDER_LINES; ++n) lines.push_back({n, 'P', "", 1, forward ? 0.0 : 1.0, " "});
    put_order(order, status, {});
    const int h = dbi_open("op/opdet.m", 1, 0, 1);
    // All 600 lines go in through one handle and one transaction, in place of the separate put_row
    // call per line that put_order makes.
    dbi_beginx();
    for (const line_spec& l : lines) {
        opdet_row r{};
        opdet_x x{};
        opdet_new_line(r, x, order, l.number, "EA");
        r.line_type[0] = 'P';
        field_set(r.warehouse, "01");
        field_set(r.product, long_product(l.number));
        r.ordered_qty = r.sell_ordered_qty = 1;
        r.allocated_qty = r.sell_allocated_qty = l.allocated;
        field_set(r.line_state, " ");
        dbi_write(h, &r, sizeof r, 0);
    }
    dbi_commitx();
    dbi_close(h, 0);
    const double per_product = LONG_ORDER_LINES / LONG_ORDER_PRODUCTS;
    for (int p = 0; p < LONG_ORDER_PRODUCTS; ++p)
        put_stock({long_product(p), 1000, forward ? 0 : per_product, 0, forward ? per_product : 0});
}

// Lines of the allocation trace written so far.
int trace_lines() {
    // Serves as the progress meter for killed_midway. It reads the files while the child is still
    // writing them, so the count is a threshold to pass and not an exact position.
    int lines = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(company->root()))
        if (e.path().filename() == "diagnost") {
            std::ifstream in(e.path());
            std::string l;
            while (std::getline(in, l)) ++lines;
        }
    return lines;
}

// Old trace lines would count towards the threshold and have the next child killed too early.
void trace_remove() {
    for (const auto& e : std::filesystem::recursive_directory_iterator(company->root()))
        if (e.path().filename() == "diagnost") std::filesystem::remove(e.path());
}

// Runs body in a child process with the allocation trace on and kills it
// (SIGKILL) once it has traced after_lines lines. True when it was killed
// before it ended.
bool killed_midway(const std::function<void()>& body, const std::string& script, int after_lines) {
    trace_remove();
    const std::string script_path = (company->root() / "kill-script").string();
    std::ofstream(script_path) << script;
    // The parent lets go of the database before the fork, so the child does not inherit an open
    // session. Each side then opens the company for itself, the parent once the child is dealt
    // with.
    dbi_shutdown();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("ALLOC_DIAG", "YES", 1);
        db_company_open("t1");
        screen_configure(script_path, (company->root() / "kill-transcript").string());
        body();
        // Ends the child without running the exit handlers and test teardown it inherited from the
        // parent.
        _exit(0);
    }
    int status = 0;
    for (int i = 0; i < 60000; ++i) {
        // The child finished before the threshold was reached. Its status is then a normal exit,
        // the function answers false, and the calling test stops with its own message.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (trace_lines() >= after_lines) {
            kill(pid, SIGKILL);
            // Waits until the killed process is really gone and fills status, so the parent reads
            // the tables only after the child can write no more.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    db_company_open("t1");
    return WIFSIGNALED(status);
}

double forward_total() {
    double total = 0;
    for (int p = 0; p < LONG_ORDER_PRODUCTS; ++p) total += get_stock(long_product(p)).forward_order_qty;
    return total;
}

double allocated_total() {
    double total = 0;
    for (int p = 0; p < LONG_ORDER_PRODUCTS; ++p) total += get_stock(long_product(p)).allocated_qty;
    return total;
}

// Reads each line by its own key, so a line lost from the order is reported too, not just one with
// a wrong quantity.
int lines_allocated(const char* order) {
    int n = 0;
    for (int l = 1; l <= LONG_ORDER_LINES; ++l) n += get_line(order, l).allocated_qty > 0 ? 1 : 0;
    return n;
}

// The kill comes once 200 trace lines are written. Stock totals and order lines are both checked,
// because a half-kept conversion could leave either one right and the other wrong.
TEST_F(ForwardOrders, ConversionKilledMidwayLeavesTheOrderWhole) {
    long_order("K1", "2");
    ASSERT_TRUE(killed_midway([] { convert("K1"); }, convert_script(false), LONG_ORDER_LINES / 3))
        << "the conversion ended before it could be killed";
    // Nothing of the conversion was kept.
    EXPECT_EQ(order_status("K1"), "2");
    EXPECT_DOUBLE_EQ(forward_total(), 0);
    EXPECT_DOUBLE_EQ(allocated_total(), LONG_ORDER_LINES);
    EXPECT_EQ(lines_allocated("K1"), LONG_ORDER_LINES);
    // Run again, it converts the whole order once.
    ASSERT_EQ(in_child([] { EXPECT_EQ(convert("K1"), 1); }, "F9\nENTER\n").status, 0);
    EXPECT_EQ(order_status("K1"), "1");
    // Exactly 600 after the second run shows that each unit was moved once, with nothing left over
    // from the killed run.
    EXPECT_DOUBLE_EQ(forward_total(), LONG_ORDER_LINES);
    EXPECT_DOUBLE_EQ(allocated_total(), 0);
    EXPECT_EQ(lines_allocated("K1"), 0);
}

// The reverse direction, killed after 300 trace lines. The script is empty because the release
// asks no question, and option 0 allocates every line, so the second run must end with all 600
// allocated and none on forward order.
TEST_F(ForwardOrders, ReleaseKilledMidwayLeavesTheOrderWhole) {
    long_order("K2", "1");
    ASSERT_TRUE(killed_midway([] { release("K2", 0); }, "", LONG_ORDER_LINES / 2))
        << "the release ended before it could be killed";
    EXPECT_DOUBLE_EQ(forward_total(), LONG_ORDER_LINES);
    EXPECT_DOUBLE_EQ(allocated_total(), 0);
    EXPECT_EQ(lines_allocated("K2"), 0);
    ASSERT_EQ(in_child([] { EXPECT_EQ(release("K2", 0).result, 1); }).status, 0);
    EXPECT_DOUBLE_EQ(forward_total(), 0);
    EXPECT_DOUBLE_EQ(allocated_total(), LONG_ORDER_LINES);
    EXPECT_EQ(lines_allocated("K2"), LONG_ORDER_LINES);
}

}  // namespace
