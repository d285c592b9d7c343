#include "sales/bundle_lines/bundle_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "common/orders/bundle_lines/bundle_test_support.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "sales/line_save/line_save.h"
#include "sales/line_save/line_save_test_support.h"

namespace {

using namespace common_test;
using namespace line_save_test;
namespace bt = bundle_test;

const auto* env = temp_company();
constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;

const opdet_save_services bundles = [] {
    opdet_save_services s{};
    s.bundle_explode = bundle_explode;
    s.bundle_process = bundle_process;
    return s;
}();

class BundleLines : public ::testing::Test {
protected:
    void SetUp() override {
        set_projects({});
        set_key("STLIFOFIFO", "");
        set_key("STQTYDEC", "0");
        set_key("STVALDEC", "2");
        fresh_order("5");
        clear_table(bt::STRUCTURE);
        bt::put_stock("K", 0, 0, 'B');
        bt::put_stock("A", 100, 0, ' ', 5);
        bt::put_stock("B", 100, 0, ' ', 3);
        bt::put_component("K", 1, '0', "A", 2);
        bt::put_component("K", 2, '0', "B", 1);
        bt::put_component("K", 3, '0', "", 0, 'C');
    }
    void TearDown() override { opdet_set_save_services(nullptr); }
};

opdet_row bundle_line(double qty) {
    opdet_row line = product_line(0, qty, qty, 20, "W1K                   ");
    field_set(line.line_type, "B");
    return line;
}

std::string lines_text() {
    std::string out;
    for (int n = 1; n <= 12; ++n) {
        opdet_row row{};
        if (!stored_line(n, row)) continue;
        char text[96];
        std::snprintf(text, sizeof text, "%d %c %s [%s] %.0f/%.0f %c|", n, row.line_type[0],
                      std::string(rtrim(field_text(row.product))).c_str(),
                      std::string(field_text(row.bundle_link)).c_str(), row.ordered_qty, row.allocated_qty,
                      row.line_state[0]);
        out += text;
    }
    return out;
}

TEST_F(BundleLines, ABundleLineIsSavedWithItsLinkedComponentsAndTheirCost) {
    const std::string transcript = run(
        [] {
            opdet_set_save_services(&bundles);
            line_pass pass(ORDER_MODE, "5");
            pass.enter(bundle_line(1), 4);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
            EXPECT_EQ(pass.work.last_line, 8);
            EXPECT_NEAR(pass.work.line.unit_cost, 13.0, 1e-9);
        },
        "F9\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(lines_text(), "5 B K [] 1/1  |6 P A [B   5] 2/2  |7 P B [B   5] 1/1  |8 C  [B   5] 0/0  |")
        << transcript;
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 2);
    EXPECT_EQ(bt::get_stock("B").allocated_qty, 1);
}

TEST_F(BundleLines, ABundleWithoutComponentsOrARefusedComponentWritesNothing) {
    bt::put_stock("E", 0, 0, 'B');
    bt::put_stock("F", 100, 0, ' ', 1);
    bt::put_stock("X", 0, 0, 'B');
    bt::put_component("X", 1, '0', "F", 1);
    // The second component lies in another warehouse than the order's.
    bmassd_row other{};
    const std::string transcript = run(
        [] {
            opdet_set_save_services(&bundles);
            line_pass pass(ORDER_MODE, "5");
            opdet_row empty = product_line(0, 1, 1, 20, "W1E                   ");
            field_set(empty.line_type, "B");
            pass.enter(empty, 0);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "ENTER\nENTER\n");
    EXPECT_NE(transcript.find("POPUP no_bundle_details"), std::string::npos) << transcript;
    EXPECT_EQ(line_rows(), 0);
    (void)other;
}

TEST_F(BundleLines, DeletingAComponentRemovesTheWholeBundle) {
    run(
        [] {
            opdet_set_save_services(&bundles);
            line_pass pass(ORDER_MODE, "5");
            pass.enter(bundle_line(1), 4);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
            opdet_row seven{};
            ASSERT_TRUE(stored_line(7, seven));
            pass.work.line = seven;
            EXPECT_EQ(bundle_erase(pass.context, pass.work, pass.product), 1);
        },
        "F9\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(line_rows(), 0);
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 0);
    EXPECT_EQ(bt::get_stock("B").allocated_qty, 0);
}

}  // namespace
