// The back-order run on a temporary company: the split of an order and its
// discount, the back order's header and comment line, the numbering, the
// notices, the cancel mode, and the line split case by case.
#include "sales/back_orders/back_orders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "common/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "common/order_records/order_records.h"
#include "common/sales_orders/sales_orders.h"
#include "common/stock_record/stock_record.h"
#include "common/testing/stock_test_support.h"
#include "records/catalogue/catalogue.h"
#include "tables/cost_helpers.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;

constexpr int OP_NUMBER_SIZE_TEST = 11;

template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

const auto* env = temp_company();

// A line-history row of key (at 0 and at 15).
void put_history(const char* key) {
    opdeth_row row{};
    field_set(row.link_key, key);
    field_set(row.line_key, key);
    put_row("op/opdeth.m", row);
}

std::vector<std::string> history_keys() {
    std::vector<std::string> keys;
    const int h = dbi_open("op/opdeth.m", 0, 0, 0);
    opdeth_row row{};
    char k[64] = {};
    while (dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row) >= 0) keys.emplace_back(rtrim(field_text(row.link_key)));
    dbi_close(h, 0);
    return keys;
}

// The history of an order or of one of its lines goes, and only that: the
// order 6000 keeps its back order's history, a line key takes one line.
TEST(BackOrderHistory, ErasesTheRowsOfTheKeyOnly) {
    struct {
        const char* key;
        std::vector<std::string> left;
    } cases[] = {
        {"6000", {"6000/1       1", "6000/1       2", "6001         1"}},
        {"6000         2", {"6000         1", "6000/1       1", "6000/1       2", "6001         1"}},
        {"6000/1", {"6000         1", "6000         2", "6001         1"}},
        {"7000", {"6000         1", "6000         2", "6000/1       1", "6000/1       2", "6001         1"}},
    };
    for (const auto& c : cases) {
        clear_table("op/opdeth.m");
        for (const char* k : {"6000         1", "6000         2", "6000/1       1", "6000/1       2", "6001         1"})
            put_history(k);
        dbi_transaction txn;
        const int erased = opback_delete_history(c.key);
        ASSERT_GE(erased, 0) << c.key;
        ASSERT_GE(txn.commit(), 0);
        EXPECT_EQ(history_keys(), c.left) << c.key;
        EXPECT_EQ(erased, 5 - static_cast<int>(c.left.size())) << c.key;
    }
}

// ---------------------------------------------------------------- orders

constexpr const char* ORDER = "12345678";

// A line of the order: type, state, quantities ordered, allocated and
// despatched (the selling unit the same), at price 10.
struct line_spec {
    int number;
    char type;
    char state;
    double ordered, allocated, despatched;
    double value = -1;  // -1: the value of the ordered quantity
};

opdet_row make_line(const char* order, const line_spec& l) {
    opdet_row row{};
    opdet_x x{};
    opdet_new_line(row, x, order, l.number, "EACH");
    row.line_type[0] = l.type;
    row.line_state[0] = l.state;
    field_set(row.warehouse, l.type == 'C' ? "di" : "01");
    char product[21];
    std::snprintf(product, sizeof product, "P%d", l.number);
    if (l.type != 'C') field_set(row.product, product);
    field_set(row.description, l.type == 'C' ? "A note" : "Widget");
    row.ordered_qty = row.sell_ordered_qty = l.ordered;
    row.allocated_qty = row.sell_allocated_qty = l.allocated;
    row.despatched_qty = row.sell_despatched_qty = l.despatched;
    row.list_price = row.net_price = row.sell_list_price = row.sell_net_price = 10;
    row.net_value = l.value >= 0 ? l.value : l.ordered * 10;
    return row;
}

// Writes order with its discount and status, and its lines.
void put_order(const char* order, double discount, const std::vector<line_spec>& lines, const char* status = "5") {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.customer, "C1");
    field_set(h.status, status);
    h.order_discount = discount;
    put_row("op/ophead.m", h);
    for (const line_spec& l : lines) put_row("op/opdet.m", make_line(order, l));
}

void clear_orders() {
    for (const char* t : {"op/ophead.m", "op/opdet.m", "op/opdeth.m", "st/stalloc.m", "st/stock.m"}) clear_table(t);
}

// The stock record of the product of line n in warehouse 01.
void put_stock(int n, double allocated, double back) {
    char product[21];
    std::snprintf(product, sizeof product, "P%d", n);
    stock_row r = stock_test::widget_record(stock_test::item(product).c_str(), 'N', "2");
    r.units = 100;
    r.allocated_qty = allocated;
    r.back_order_qty = back;
    put_row("st/stock.m", r);
}

stock_row stock_of(int n) {
    char product[21];
    std::snprintf(product, sizeof product, "P%d", n);
    return stock_test::stored(product);
}

bool read_header(const char* order, ophead_row& h) {
    ophead_x x{};
    const int handle = FileOpen(OPHEAD_FILE, 1);
    return ophead_read(handle, order, 0, h, x) != 0;
}

bool read_line(const char* order, int n, opdet_row& row) {
    opdet_x x{};
    const int handle = FileOpen(OPDET_FILE, 1);
    return opdet_read(handle, order, n, 0, row, x) != 0;
}

std::vector<int> line_numbers(const char* order) {
    std::vector<int> numbers;
    opdet_row row{};
    opdet_x x{};
    const int handle = FileOpen(OPDET_FILE, 1);
    int after = 0;
    while (opdet_next(handle, order, after, row, x)) numbers.push_back(after = opdet_line_number(row));
    return numbers;
}

// What a run gave back.
struct run_result {
    int result = 0;
    double back_value = 0;
    std::string number;
    ophead_row header{};  // the original header as the run left it in memory
};

// Runs the back-order run over order in the order's transaction, committed
// afterwards as the caller's save would (with the header the run left).
run_result back_order(const char* order, int run_type, int mode, int interactive = 0, int hold = 0) {
    run_result out;
    const int hh = FileOpen(OPHEAD_FILE, 2);
    const int lh = FileOpen(OPDET_FILE, 2);
    dbi_transaction txn;
    ophead_x x{};
    EXPECT_TRUE(ophead_read(hh, order, 1, out.header, x)) << order;
    opheadl_row legal{};
    char number[OP_NUMBER_SIZE_TEST] = "";
    const char* current = order;
    out.result = opback_create(&out.header, hh, lh, 2, run_type, &out.back_value, 0, &legal, hold, interactive,
                               number, mode, &current, &x, 0, -1, -1, nullptr);
    EXPECT_EQ(current, order);
    out.number = std::string(rtrim(number));
    if (out.result) EXPECT_TRUE(ophead_rewrite(hh, out.header, x));
    EXPECT_GE(txn.commit(), 0);
    return out;
}

// The EC trade statistics of the lines moved: the source key and the move
// flag of each call.
std::vector<std::string> ec_calls;
int ec_double(const char* source_key, const opdet_row* line, const ophead_row*, const decimals_block*, int move) {
    ec_calls.push_back(std::string(source_key) + ">" + std::string(line->line_key, 14) + (move ? " moved" : " copied"));
    return 1;
}

// Runs back_order in a child process with the system keys given (the run
// reads them once a process), the screen under script; the transcript.
std::string in_run(const std::vector<std::pair<const char*, const char*>>& keys, const std::function<void()>& body,
                   const std::string& script = "") {
    for (const auto& [k, v] : keys) set_key(k, v);
    const child_result r = in_child(
        [&] {
            ec_calls.clear();
            op_set_ec_line_stats(ec_double);
            body();
        },
        script);
    for (const auto& [k, v] : keys) set_key(k, nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

// ---------------------------------------------------------------- the run

// An order worth 400 with a discount of 100.00, of which 100 moves: the
// back order 12345678/1 takes 25.00 and the original keeps 75.00; the
// original gets the comment line that tells the reader, and the clerk the
// notice.
TEST(BackOrderRun, MovesTheBackOrderedPartWithItsShareOfTheDiscount) {
    clear_orders();
    put_order(ORDER, 100.0, {{1, 'P', ' ', 30, 30, 0}, {2, 'P', 'B', 10, 0, 0}});
    run_result r;
    const std::string transcript = in_run({{"OPBKORDLIM", "9"}}, [&] {
        r = back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_MAKE, 1);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.number, "12345678/1");
        EXPECT_DOUBLE_EQ(r.back_value, 100.0);
        EXPECT_DOUBLE_EQ(r.header.order_discount, 75.0);
        EXPECT_EQ(text_of(r.header.derived_order), "12345678/1");
        EXPECT_EQ(text_of(r.header.status), "5");
    }, "ENTER\n");
    EXPECT_NE(transcript.find("POPUP back_order_created"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Back order 12345678/1 has been created"), std::string::npos) << transcript;

    ophead_row back{};
    ASSERT_TRUE(read_header("12345678/1", back));
    EXPECT_DOUBLE_EQ(back.order_discount, 25.0);
    EXPECT_EQ(text_of(back.order_origin), "B");
    EXPECT_EQ(text_of(back.source_order), ORDER);
    EXPECT_EQ(text_of(back.derived_order), "");
    ophead_row original{};
    ASSERT_TRUE(read_header(ORDER, original));
    EXPECT_DOUBLE_EQ(original.order_discount, 75.0);

    // The back-ordered line moved whole; the allocated one stayed; the
    // comment line follows the last line.
    EXPECT_EQ(line_numbers("12345678/1"), std::vector<int>({2}));
    EXPECT_EQ(line_numbers(ORDER), std::vector<int>({1, 3}));
    opdet_row moved{};
    ASSERT_TRUE(read_line("12345678/1", 2, moved));
    EXPECT_DOUBLE_EQ(moved.ordered_qty, 10);
    EXPECT_EQ(moved.line_state[0], 'B');
    opdet_row comment{};
    ASSERT_TRUE(read_line(ORDER, 3, comment));
    EXPECT_EQ(comment.line_type[0], 'C');
    EXPECT_EQ(text_of(comment.warehouse), "di");
    EXPECT_EQ(text_of(comment.long_description), "Back order 12345678/1 to follow");
    EXPECT_EQ(std::string(comment.description, 20), "Back order12345678/1");
}

}  // namespace
