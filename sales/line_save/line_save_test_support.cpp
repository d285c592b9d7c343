/*
 * Builds the fixture for line-save tests: it seeds order SO1 and its stock on file, prepares one
 * pass of line entry in memory, and reads back what a save left behind. A case normally clears and
 * writes the order header first, puts stock, makes a row with one of the line builders and loads
 * it as a new or an amended line before calling the code under test. The builders only fill
 * memory; rows reach the tables through the writing helpers. The pass object owns the totals and
 * counts that its order context points at.
 */
#include "sales/line_save/line_save_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/stock.h"

namespace line_save_test {

using namespace common_test;

namespace {
// The partial-release mark of order lines is an extension table of its
// switch; the record layer decides once per process which extension tables
// are installed, so the switch is on for every test of the program.
struct partial_release_on : ::testing::Environment {
    void SetUp() override {
        temp_company();
        set_key("OP_INSTAL", "YES");
        set_key("OPPARTREL", "YES");
    }
};
// Registered while the program's statics are initialised, so SetUp runs before the first test.
// Googletest takes ownership of the object, which must not be deleted here.
const auto* environment = ::testing::AddGlobalTestEnvironment(new partial_release_on);
}  // namespace

// The context keeps pointers to this object's own totals and counts, so a copied line_pass would
// still update the original. The header and line handles stay at -1, which makes line_handle in
// the save pass -1 on to the record functions; the stock table is opened because hold_stock reads
// through its handle.
line_pass::line_pass(int mode, const char* status) : order_line_blocks(ORDER, mode) {
    field_set(header.status, status);
    decimals.qty_dp = 2;
    decimals.value_dp = 2;
    decimals.currency_dp = 2;
    std::snprintf(decimals.currency_format, sizeof decimals.currency_format, "%%20.2f");
    std::snprintf(decimals.value_format, sizeof decimals.value_format, "%%20.2f");
    handles.header = -1;
    handles.line = -1;
    handles.stock = FileOpen(8, 0);
    context.totals = reinterpret_cast<double*>(&totals);
    context.line_count = &line_count;
    context.back_order_count = &back_orders;
    product.no_free_text = 1;
}

void line_pass::enter(const opdet_row& line, int last_line) {
    work.amend = 0;
    work.read_row = 0;
    work.last_line = last_line;
    work.line = line;
    work.line_x = opdet_x{};
    work.image = line_image{};
    const char type = line.line_type[0];
    product.kind = type == 'S' ? 1 : type == 'C' ? 4 : 2;
}

// Puts as_stored on file first, because the rewrite reads and locks that row before replacing it.
// The image then describes the old state while work.line holds the new one. A failed ASSERT leaves
// only this function, so the calling case continues with the work area not loaded.
void line_pass::amend(const opdet_row& as_stored, const opdet_row& line) {
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, as_stored, x));
    work.amend = -1;
    work.read_row = -1;
    work.last_line = opdet_line_number(as_stored);
    line_image& image = work.image;
    image = line_image{};
    image.ordered_qty = as_stored.ordered_qty;
    // The second quantity follows the mode: the allocated quantity in order entry, the despatched
    // quantity elsewhere.
    image.second_qty = (context.mode & OPMODE_ORDER_ENTRY) ? as_stored.allocated_qty : as_stored.despatched_qty;
    image.unit_cost = as_stored.unit_cost;
    image.line_value = as_stored.net_value;
    image.sell_ordered_qty = as_stored.sell_ordered_qty;
    field_set(image.line_type, field_text(as_stored.line_type));
    field_set(image.line_state, field_text(as_stored.line_state));
    field_set(image.bundle_link, field_text(as_stored.bundle_link));
    // A stock key is fixed width, 2 characters of warehouse and 20 of product, padded with blanks:
    // W1 and SHIRT give 22 characters.
    std::snprintf(image.stock_key, sizeof image.stock_key, "%-2.2s%-20.20s",
                  std::string(field_text(as_stored.warehouse)).c_str(),
                  std::string(field_text(as_stored.product)).c_str());
    work.line = line;
    work.line_x = opdet_x{};
    const char type = line.line_type[0];
    product.kind = type == 'S' ? 1 : type == 'C' ? 4 : 2;
}

// Does not touch work.line or product.kind, so the case sets them itself. When the line is not on
// file it returns before the work area is changed.
bool line_pass::amend_stored(int number, opdet_row& stored) {
    if (!stored_line(number, stored)) return false;
    work.amend = -1;
    work.read_row = -1;
    work.last_line = number;
    field_set(work.image.line_type, field_text(stored.line_type));
    std::snprintf(work.image.stock_key, sizeof work.image.stock_key, "%-2.2s%-20.20s",
                  std::string(field_text(stored.warehouse)).c_str(), std::string(field_text(stored.product)).c_str());
    return true;
}

void line_pass::hold_stock(const char* item) {
    char key[32];
    std::snprintf(key, sizeof key, "%s", item);
    ASSERT_GE(ARead(handles.stock, DBI_EQUAL, key, 1, 1, &product.stock, sizeof product.stock), 0);
    std::snprintf(product.stock_key, sizeof product.stock_key, "%s", item);
}

// Clears before it writes, so the header is the sole row of its table and earlier cases leave no
// lines, stock or audit rows.
void fresh_order(const char* status) {
    for (const char* t : {"op/ophead.m", "op/opheadp.m", "op/ophdtp.m", "st/stock.m", "op/opmem.m", "op/oppaud.m",
                          "op/opdeth.m"})
        clear_table(t);
    clear_lines();
    ophead_row header{};
    ophead_x x{};
    field_set(header.order_number, ORDER);
    field_set(header.status, status);
    ASSERT_TRUE(ophead_write(-1, header, x));
}

void clear_lines() {
    // The extension tables the tests' switches install.
    for (const char* t : {"op/opdet.m", "op/opdetp.m", "op/opdttp.m"}) clear_table(t);
}

namespace {
opdet_row base_line(int number, const char* type) {
    opdet_row line{};
    opdet_x x{};
    opdet_new_line(line, x, ORDER, number, "EA");
    field_set(line.line_type, type);
    return line;
}
}  // namespace

opdet_row product_line(int number, double ordered, double allocated, double price, const char* item) {
    opdet_row line = base_line(number, "P");
    field_set(line.warehouse, std::string_view(item, 2));
    field_set(line.product, rtrim(std::string_view(item + 2, 20)));
    line.ordered_qty = line.sell_ordered_qty = ordered;
    line.allocated_qty = line.sell_allocated_qty = allocated;
    // A shortfall marks the line: 10 ordered with 4 allocated gets state B, while 10 with 10 keeps
    // the state of a new line. At a price of 5 the first case has a net value of 50 and a unit
    // cost of 2.5.
    if (allocated < ordered) field_set(line.line_state, "B");
    line.list_price = line.net_price = line.sell_net_price = price;
    line.net_value = ordered * price;
    line.unit_cost = price / 2;
    line.unit_weight = 0.5;
    return line;
}

opdet_row service_line(int number, double qty, double price, double cost) {
    opdet_row line = base_line(number, "S");
    field_set(line.product, "FITTING");
    line.ordered_qty = line.sell_ordered_qty = qty;
    // A service line counts as fully allocated, so it has no shortfall to mark.
    line.allocated_qty = line.sell_allocated_qty = qty;
    line.list_price = line.net_price = line.sell_net_price = price;
    line.net_value = qty * price;
    line.unit_cost = cost;
    return line;
}

opdet_row comment_line(int number) {
    opdet_row line = base_line(number, "C");
    field_set(line.description, "Deliver to the back door");
    return line;
}

void put_stock(const char* item, double in_stock, double allocated) {
    stock_row r = stock_test::widget_record(item, 'N', "2");
    r.units = in_stock;
    r.allocated_qty = allocated;
    put_row("st/stock.m", r);
}

stock_row stored_stock(const char* item) {
    stock_row s{};
    char key[32];
    std::snprintf(key, sizeof key, "%s", item);
    const dbi_handle h(dbi_open("st/stock.m", 0, 0, 0));
    // EXPECT records a failed read but does not stop the case, which then goes on with the
    // returned row.
    EXPECT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &s, sizeof s), 0) << item;
    return s;
}

bool stored_line(int number, opdet_row& row) {
    opdet_x x{};
    return opdet_read(-1, ORDER, number, 0, row, x) != 0;
}

ophead_row stored_header() {
    ophead_row h{};
    ophead_x x{};
    EXPECT_TRUE(ophead_read(-1, ORDER, 0, h, x));
    return h;
}

int line_rows() {
    int count = 0;
    opdet_row row{};
    opdet_x x{};
    for (int after = 0; opdet_next(-1, ORDER, after, row, x); after = opdet_line_number(row)) ++count;
    return count;
}

std::string run(const std::function<void()>& body, const std::string& script, const char* company) {
    const auto r = in_child(
        [&] {
            // The settings are loaded inside the child, since what it sets in memory does not come
            // back to the parent. Results are checked through the tables or the transcript.
            stock_test::load_settings();
            body();
        },
        script, company);
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

}  // namespace line_save_test
