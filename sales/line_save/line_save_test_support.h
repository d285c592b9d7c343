// Test support of the completion and save of order lines: one pass of line
// entry over order SO1 of the temporary company, with its totals and
// counts wired into the order context, and the rows the tests put and read.
#pragma once
#include <functional>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/screens/testing/order_line_test_support.h"
#include "tables/sales_orders.h"

namespace line_save_test {

constexpr const char* ORDER = "SO1";
constexpr const char* ITEM = "W1SHIRT               ";  // warehouse and product, 22
constexpr const char* OTHER_ITEM = "W1SOCKS               ";

// The blocks of one pass, with totals, line count and back-order count.
struct line_pass : order_line_test::order_line_blocks {
    order_totals totals{};
    int32_t line_count = 0;
    int32_t back_orders = 0;

    // A pass of order entry (mode: OPMODE_* bits) on the order whose header
    // status is status.
    line_pass(int mode, const char* status);

    // A new line: numbered after last_line.
    void enter(const opdet_row& line, int last_line);
    // A line loaded for amendment: as_stored is on file, line is the
    // changed line in memory.
    void amend(const opdet_row& as_stored, const opdet_row& line);
    // Line number of SO1 as it stands on file, loaded for amendment without
    // writing it again: stored receives it, the image holds only its type
    // and stock key (a case sets the rest it needs). false when it is not
    // on file.
    bool amend_stored(int number, opdet_row& stored);
    // Holds the stock record of item (22 characters) with lock in the
    // product work area.
    void hold_stock(const char* item);
};

// Clears the order tables and the stock table; writes the header of SO1
// with status.
void fresh_order(const char* status);
// Clears the order lines with their extension rows.
void clear_lines();
// A product line of SO1 for item (warehouse and product, 22 characters).
opdet_row product_line(int number, double ordered, double allocated, double price, const char* item = ITEM);
// A service line of SO1 priced price with unit cost cost.
opdet_row service_line(int number, double qty, double price, double cost);
// A comment line of SO1.
opdet_row comment_line(int number);
// Puts a stock record of item with in_stock units and allocated.
void put_stock(const char* item, double in_stock, double allocated);
// The stored stock record of item.
stock_row stored_stock(const char* item);
// The stored line number of SO1; false when there is none.
bool stored_line(int number, opdet_row& row);
// The stored header of SO1.
ophead_row stored_header();
// Number of lines of SO1 on file.
int line_rows();

// Runs body in a child process, the stock settings loaded, at a screen
// driven by script; expects the child to succeed. The transcript.
std::string run(const std::function<void()>& body, const std::string& script = "ENTER\n", const char* company = "t1");

}  // namespace line_save_test
