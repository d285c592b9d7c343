// Completion of order lines on a temporary company: the service cost rule,
// the ordered quantity of direct entry, the totals an amended line
// replaces, the header status from back-order lines, the stock of an
// amended product line, a refused store, the commit point of the stock
// queue and two clerks allocating one product at once.
#include "sales/line_save/line_save.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/second_clerk.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/ways_given.h"
#include "platform/screen/screen_state.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save_test_support.h"
#include "tables/sales_legal_paper.h"
#include "tables/stock.h"
#include <vector>
#include "platform/db/company.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

namespace {

using namespace common_test;
using namespace line_save_test;

const auto* env = temp_company();

constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;
constexpr int INVOICE_MODE = OPMODE_DIRECT | OPMODE_INVOICE;

class LineCompletion : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("STLIFOFIFO", "");
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_key("OPCURECDEC", "NO");
        set_projects({});
        fresh_order("5");
    }
};

// ---------------------------------------------------------------- service cost

TEST(LineCompletionRules, MinusZeroIsAZeroWithItsSign) {
    const std::pair<const char*, bool> cases[] = {
        {"-0", true},  {" -0.00", true}, {"-0 ", true}, {"0", false},   {"-", false},
        {"-1", false}, {"abc", false},   {"-0x", false}, {"", false}, {"-.0", true},
    };
    for (const auto& [text, minus_zero] : cases) EXPECT_EQ(opdet_is_minus_zero(text), minus_zero) << text;
    EXPECT_FALSE(opdet_is_minus_zero(nullptr));
}

TEST_F(LineCompletion, ServiceCostFollowsTheRule) {
    struct cost_case {
        const char* typed;
        double cost;       // as the details form left it
        double expected;   // cost per stock unit stored
        double sell_cost;  // per selling unit (a box of 12)
    };
    const cost_case cases[] = {
        {"-10", -10, 45.00, 540.00},  // a margin of 10 percent below the price
        {"-0", 0, 50.00, 600.00},     // minus zero: the price
        {"0", 0, 0, 0},               // a plain zero stays
        {"12", 12, 12, 0},            // a positive cost stays
    };
    run([&] {
        int number = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            line_pass pass(ORDER_MODE, "5");
            opdet_row line = service_line(++number, 1, 50.00, c.cost);
            field_set(line.unit_operator, "*");
            line.unit_factor = 12;
            pass.enter(line, number - 1);
            std::snprintf(line_run().service_cost_text, sizeof line_run().service_cost_text, "%s", c.typed);
            ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
            opdet_row stored{};
            ASSERT_TRUE(stored_line(number, stored));
            EXPECT_DOUBLE_EQ(double(stored.unit_cost), c.expected);
            EXPECT_DOUBLE_EQ(double(stored.sell_unit_cost), c.sell_cost);
            EXPECT_DOUBLE_EQ(pass.totals.cost, c.expected);
        }
        // A product line keeps a negative cost as it is: the rule is the
        // service lines'.
        line_pass pass(ORDER_MODE, "5");
        opdet_row line = product_line(9, 1, 1, 50.00);
        line.unit_cost = -10;
        pass.enter(line, 8);
        std::snprintf(line_run().service_cost_text, sizeof line_run().service_cost_text, "-10");
        ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        opdet_row stored{};
        ASSERT_TRUE(stored_line(9, stored));
        EXPECT_DOUBLE_EQ(double(stored.unit_cost), -10);
    });
}

// ---------------------------------------------------------------- direct entry

TEST_F(LineCompletion, DirectEntryOrdersWhatIsInvoiced) {
    run([] {
        line_pass pass(INVOICE_MODE, "5");
        opdet_row line = product_line(1, 0, 0, 10.00);
        line.despatched_qty = line.sell_despatched_qty = 3;
        line.net_value = 30;
        pass.enter(line, 0);
        ASSERT_EQ(opdet_finish_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        opdet_row stored{};
        ASSERT_TRUE(stored_line(1, stored));
        EXPECT_DOUBLE_EQ(double(stored.ordered_qty), 3);
        EXPECT_DOUBLE_EQ(double(stored.sell_ordered_qty), 3);
        EXPECT_DOUBLE_EQ(pass.totals.value, 30);
        EXPECT_DOUBLE_EQ(pass.totals.cost, 3 * 5.00);
        EXPECT_DOUBLE_EQ(pass.totals.weight, 3 * 0.5);

        // With the required quantity entered the ordered quantity is the
        // clerk's own.
        line_pass required(INVOICE_MODE, "5");
        opdet_row second = product_line(2, 5, 0, 10.00);
        second.despatched_qty = second.sell_despatched_qty = 3;
        required.enter(second, 1);
        required.work.required_qty = -1;
        ASSERT_EQ(opdet_finish_line(required.context, required.work, required.product), STEP_FINISHED);
        ASSERT_TRUE(stored_line(2, stored));
        EXPECT_DOUBLE_EQ(double(stored.ordered_qty), 5);
    });
}

// An amended direct-entry line leaves the totals on the basis it entered
// them: its invoiced quantity, whatever it had allocated.
TEST_F(LineCompletion, DirectEntryAmendmentTakesOffTheInvoicedQuantity) {
    run([] {
        line_pass pass(INVOICE_MODE, "5");
        opdet_row before = product_line(1, 4, 4, 10.00);  // allocated 4
        before.despatched_qty = before.sell_despatched_qty = 3;
        before.net_value = 30;
        pass.totals.value = 30;
        pass.totals.cost = 3 * 5.00;
        pass.totals.weight = 3 * 0.5;
        opdet_row after = before;
        after.despatched_qty = after.sell_despatched_qty = 2;
        after.net_value = 20;
        pass.amend(before, after);
        ASSERT_EQ(opdet_finish_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        EXPECT_NEAR(pass.totals.value, 20, 1e-9);
        EXPECT_NEAR(pass.totals.cost, 2 * 5.00, 1e-9);
        EXPECT_NEAR(pass.totals.weight, 2 * 0.5, 1e-9);
    });
}

// ---------------------------------------------------------------- totals and status

TEST_F(LineCompletion, AmendedLineReplacesItsShareOfTheTotals) {
    run([] {
        line_pass pass(ORDER_MODE, "5");
        opdet_row line = product_line(1, 10, 10, 5.00);
        line.vat_amount = 10;
        pass.enter(line, 0);
        ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        EXPECT_DOUBLE_EQ(pass.totals.value, 50);
        EXPECT_DOUBLE_EQ(pass.totals.gross, 60);
        EXPECT_DOUBLE_EQ(pass.totals.cost, 25);
        EXPECT_DOUBLE_EQ(pass.totals.weight, 5);
        EXPECT_DOUBLE_EQ(pass.totals.allocated, 10);
        EXPECT_EQ(pass.line_count, 1);

        // The same line amended to 8: its old share leaves, the new enters.
        opdet_row stored{};
        ASSERT_TRUE(stored_line(1, stored));
        line_pass again(ORDER_MODE, "5");
        again.totals = pass.totals;
        again.line_count = pass.line_count;
        opdet_row changed = stored;
        changed.ordered_qty = changed.sell_ordered_qty = 8;
        changed.allocated_qty = changed.sell_allocated_qty = 8;
        changed.net_value = 40;
        changed.vat_amount = 8;
        again.work.amend = -1;
        again.work.read_row = -1;
        again.work.last_line = 1;
        again.work.image.ordered_qty = 10;
        again.work.image.second_qty = 10;
        again.work.image.unit_cost = stored.unit_cost;
        again.work.image.line_value = 50;
        field_set(again.work.image.line_type, "P");
        std::snprintf(again.work.image.stock_key, sizeof again.work.image.stock_key, "%s", ITEM);
        again.work.line = changed;
        again.product.kind = LINE_KIND_PRODUCT;
        again.product.partly_despatched = -1;  // the stock side is not this test's
        ASSERT_EQ(opdet_complete_order_line(again.context, again.work, again.product), STEP_FINISHED);
        EXPECT_NEAR(again.totals.value, 40, 1e-9);
        EXPECT_NEAR(again.totals.gross, 48, 1e-9);
        EXPECT_NEAR(again.totals.cost, 20, 1e-9);
        EXPECT_NEAR(again.totals.weight, 4, 1e-9);
        EXPECT_NEAR(again.totals.allocated, 8, 1e-9);
        EXPECT_EQ(again.line_count, 1);
    });
}

// With volumes in use the line's product volume follows its quantity.
TEST_F(LineCompletion, VolumeFollowsTheProductAndTheQuantity) {
    install_projects({"DA0450"});
    for (const auto& [item, edge] : {std::pair{ITEM, 2.0}, {OTHER_ITEM, 3.0}}) {
        stock_row r = stock_test::widget_record(item, 'N', "2");
        r.units = 100;
        r.length_ = r.width = r.height = edge;  // 8 and 27 a unit
        put_row("st/stock.m", r);
    }
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.product.partly_despatched = -1;
        pass.enter(product_line(1, 10, 10, 5.00), 0);
        ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        EXPECT_DOUBLE_EQ(pass.totals.volume, 80);
        line_pass again(ORDER_MODE, "5");
        again.totals = pass.totals;
        again.product.partly_despatched = -1;
        opdet_row stored{};
        ASSERT_TRUE(again.amend_stored(1, stored));
        again.work.image.ordered_qty = 10;
        again.work.image.second_qty = 10;
        again.work.line = product_line(1, 2, 2, 5.00, OTHER_ITEM);
        again.product.kind = LINE_KIND_PRODUCT;
        ASSERT_EQ(opdet_complete_order_line(again.context, again.work, again.product), STEP_FINISHED);
        EXPECT_NEAR(again.totals.volume, 54, 1e-9);
    });
    install_projects({});
}

// With legal papers the line's legal-paper row is kept with it and its tax
// share follows it in the totals.
std::vector<std::pair<std::string, double>> legal_rows() {
    std::vector<std::pair<std::string, double>> rows;
    const int h = dbi_open("op/opdetl.m", 0, 0, 0);
    opdetl_row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        rows.emplace_back(std::string(r.line_key, 14), double(r.icms_value));
    if (h >= 0) dbi_close(h, 0);
    return rows;
}

TEST_F(LineCompletion, LegalPaperRowAndTaxFollowTheLine) {
    clear_table("op/opdetl.m");
    set_key("LEGALPAPER", "INVOICE");
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.product.partly_despatched = -1;
        pass.enter(product_line(1, 2, 2, 50.00), 0);
        pass.work.line_legal.icms_value = 7;
        pass.work.line_legal.icms_discount = 1;
        ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        EXPECT_DOUBLE_EQ(pass.totals.legal_tax, 6);

        line_pass again(ORDER_MODE, "5");
        again.totals = pass.totals;
        again.product.partly_despatched = -1;
        opdet_row stored{};
        ASSERT_TRUE(again.amend_stored(1, stored));
        again.work.line = stored;
        again.work.line_legal = opdetl_row{};
        field_set(again.work.line_legal.line_key, std::string(stored.line_key, 14));
        again.work.line_legal.icms_value = 10;
        again.product.kind = LINE_KIND_PRODUCT;
        ASSERT_EQ(opdet_complete_order_line(again.context, again.work, again.product), STEP_FINISHED);
        EXPECT_NEAR(again.totals.legal_tax, 10, 1e-9);
    });
    auto rows = legal_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, "SO1          1");
    EXPECT_DOUBLE_EQ(rows[0].second, 10);

    run([] {
        line_pass gone(ORDER_MODE, "5");
        gone.product.partly_despatched = -1;
        gone.totals.legal_tax = 10;
        opdet_row stored{};
        ASSERT_TRUE(gone.amend_stored(1, stored));
        gone.work.line = stored;
        field_set(gone.work.line.line_type, "D");
        gone.product.kind = LINE_KIND_PRODUCT;
        ASSERT_EQ(opdet_complete_order_line(gone.context, gone.work, gone.product), STEP_FINISHED);
        EXPECT_NEAR(gone.totals.legal_tax, 0, 1e-9);
    });
    EXPECT_TRUE(legal_rows().empty());
    set_key("LEGALPAPER", nullptr);
}

TEST_F(LineCompletion, CommentAndBundleComponentLinesAddNoValue) {
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.enter(comment_line(1), 0);
        ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        opdet_row component = product_line(2, 2, 2, 7.00);
        field_set(component.bundle_link, "B   1");
        pass.enter(component, 1);
        ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        EXPECT_DOUBLE_EQ(pass.totals.value, 0);
        EXPECT_DOUBLE_EQ(pass.totals.cost, 0);
        EXPECT_EQ(line_rows(), 2);
    });
}

TEST_F(LineCompletion, HeaderStatusFollowsTheBackOrderLines) {
    struct status_case {
        const char* what;
        int mode;
        const char* status;
        int back_orders;        // before the line
        const char* old_state;  // of the amended line; null for a new line
        const char* new_state;
        char expected;
    };
    const status_case cases[] = {
        {"first back-order line of an order awaiting despatch", ORDER_MODE, "5", 0, nullptr, "B", '4'},
        {"last back-order line allocated", ORDER_MODE, "4", 1, "B", "", '5'},
        {"a second back-order line", ORDER_MODE, "4", 1, nullptr, "B", '4'},
        {"one of two back-order lines allocated", ORDER_MODE, "4", 2, "B", "", '4'},
        {"credit-stopped order gains a back order", ORDER_MODE, "2", 0, nullptr, "B", '3'},
        {"credit-stopped order loses it", ORDER_MODE, "3", 1, "B", "", '2'},
        {"a later status becomes back order", ORDER_MODE, "6", 0, nullptr, "B", '4'},
        {"a forward order stays", ORDER_MODE, "1", 0, nullptr, "B", '1'},
        {"standard order", OPMODE_ORDER_ENTRY | OPMODE_STANDARD, "S", 0, nullptr, "B", 'S'},
        {"quotation", OPMODE_ORDER_ENTRY | OPMODE_QUOTATION, "Q", 1, "B", "", 'Q'},
    };
    run([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            clear_lines();
            line_pass pass(c.mode, c.status);
            pass.back_orders = c.back_orders;
            pass.product.partly_despatched = -1;
            opdet_row line = product_line(1, 10, std::strcmp(c.new_state, "B") == 0 ? 0 : 10, 5.00);
            field_set(line.line_state, c.new_state);
            if (c.old_state) {
                opdet_row before = line;
                field_set(before.line_state, c.old_state);
                pass.amend(before, line);
            } else {
                pass.enter(line, 0);
            }
            ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
            EXPECT_EQ(pass.header.status[0], c.expected);
        }
    });
}

// An order with original-order records filed under it never goes beyond
// back order ('4') but to '9'; without records the status stands.
int filed_under_so1(const char* order) { return std::strcmp(order, "SO1") == 0 ? 1 : 0; }

TEST_F(LineCompletion, OriginalOrdersHoldTheStatusAtBackOrder) {
    run([] {
        opdet_save_services filed{};
        filed.original_order_filed = filed_under_so1;
        filed.original_order = [](order_entry_context&, line_entry_work&, int) { return 0; };
        opdet_set_save_services(&filed);
        for (const auto& [status, expected] : {std::pair{'5', '4'}, {'6', '4'}, {'9', '9'}, {'2', '2'}}) {
            clear_lines();
            const char text[2] = {status, 0};
            line_pass pass(ORDER_MODE, text);
            pass.context.original_orders = -1;
            pass.enter(product_line(1, 1, 1, 5.00), 0);
            ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
            EXPECT_EQ(pass.header.status[0], expected) << status;
        }
        opdet_set_save_services(nullptr);
    });
}

// ---------------------------------------------------------------- stock of an amended line

TEST_F(LineCompletion, AmendedProductLineGivesBackItsOldStock) {
    put_stock(ITEM, 20, 10);       // the line's 10 of the old product
    put_stock(OTHER_ITEM, 20, 4);  // the new product already holds the new 4
    run([] {
        line_pass pass(ORDER_MODE, "5");
        const opdet_row before = product_line(1, 10, 10, 5.00);
        const opdet_row after = product_line(1, 4, 4, 3.00, OTHER_ITEM);
        dbi_beginx();
        pass.amend(before, after);
        pass.hold_stock(OTHER_ITEM);
        EXPECT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        EXPECT_EQ(dbi_commitx(), 0);
    });
    EXPECT_DOUBLE_EQ(double(stored_stock(ITEM).allocated_qty), 0);
    EXPECT_DOUBLE_EQ(double(stored_stock(OTHER_ITEM).allocated_qty), 4);
}

// A line deleted in order entry leaves the totals, the back-order count
// and its stock.
// The deleted line's stock went back when it was erased: its completion
// takes it off the totals and the status, and leaves the stock record.
TEST_F(LineCompletion, DeletedLineLeavesTotalsAndStatus) {
    {
        stock_row r = stock_test::widget_record(ITEM, 'N', "2");
        r.units = 4;
        r.allocated_qty = 4;
        r.back_order_qty = 6;
        put_row("st/stock.m", r);
    }
    run([] {
        line_pass pass(ORDER_MODE, "4");
        pass.back_orders = 1;
        pass.line_count = 1;
        pass.totals.value = 50;
        pass.totals.cost = 25;
        pass.totals.allocated = 4;
        const opdet_row before = product_line(1, 10, 4, 5.00);  // back order: 4 allocated, 6 to come
        opdet_row gone = before;
        field_set(gone.line_type, "D");
        dbi_beginx();
        pass.amend(before, gone);
        pass.hold_stock(ITEM);
        ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        EXPECT_EQ(dbi_commitx(), 0);
        EXPECT_NEAR(pass.totals.value, 0, 1e-9);
        EXPECT_NEAR(pass.totals.cost, 0, 1e-9);
        EXPECT_NEAR(pass.totals.allocated, 0, 1e-9);
        EXPECT_EQ(pass.line_count, 0);
        EXPECT_EQ(pass.back_orders, 0);
        EXPECT_EQ(pass.header.status[0], '5');
    });
    opdet_row stored{};
    EXPECT_FALSE(stored_line(1, stored));
    const stock_row stock = stored_stock(ITEM);
    EXPECT_DOUBLE_EQ(double(stock.allocated_qty), 4);
    EXPECT_DOUBLE_EQ(double(stock.back_order_qty), 6);
}

TEST_F(LineCompletion, StandardOrdersAndQuotationsLeaveStockAlone) {
    for (const int kind : {OPMODE_STANDARD, OPMODE_QUOTATION}) {
        fresh_order(kind == OPMODE_STANDARD ? "S" : "Q");
        put_stock(ITEM, 20, 10);
        put_stock(OTHER_ITEM, 20, 0);
        run([kind] {
            line_pass pass(OPMODE_ORDER_ENTRY | kind, kind == OPMODE_STANDARD ? "S" : "Q");
            dbi_beginx();
            pass.amend(product_line(1, 10, 10, 5.00), product_line(1, 4, 4, 3.00, OTHER_ITEM));
            pass.hold_stock(OTHER_ITEM);
            EXPECT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
            EXPECT_EQ(dbi_commitx(), 0);
        });
        EXPECT_DOUBLE_EQ(double(stored_stock(ITEM).allocated_qty), 10) << kind;
        EXPECT_DOUBLE_EQ(double(stored_stock(OTHER_ITEM).allocated_qty), 0) << kind;
        opdet_row stored{};
        ASSERT_TRUE(stored_line(1, stored));
        EXPECT_DOUBLE_EQ(double(stored.ordered_qty), 4);
    }
}

TEST_F(LineCompletion, MissingOldStockRecordEndsTheProgram) {
    put_stock(OTHER_ITEM, 20, 4);
    // The pass goes back before the clerk is told: a second clerk stores an
    // order while the first reads why.
    second_clerk other("t1", [] {
        ophead_row header{};
        field_set(header.order_number, "SO9");
        return AWrite(FileOpen(OPHEAD_FILE, 2), &header, sizeof header, 0) >= 0;
    });
    const auto r = in_child(
        [] {
            stock_test::load_settings();
            line_pass pass(ORDER_MODE, "5");
            dbi_beginx();
            pass.amend(product_line(1, 10, 10, 5.00), product_line(1, 4, 4, 3.00, OTHER_ITEM));
            pass.hold_stock(OTHER_ITEM);
            opdet_complete_order_line(pass.context, pass.work, pass.product);
            _exit(0);  // not reached
        },
        "WAIT go\nENTER\nENTER\n");
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_EQ(other.status(), 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP prod_not_on_file1"), std::string::npos) << r.transcript;
    // The fatal end aborted the pass: the amended line is not stored.
    opdet_row stored{};
    EXPECT_FALSE(stored_line(1, stored));
}

// ---------------------------------------------------------------- refused store

TEST_F(LineCompletion, RefusedStoreKeepsTotalsStatusAndStock) {
    put_stock(ITEM, 20, 0);
    // Line 1 is on file already: a new line numbered 1 cannot be written.
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, product_line(1, 1, 1, 1.00), x));
    const std::string transcript = run(
        [] {
            line_pass pass(ORDER_MODE, "5");
            pass.totals.value = 100;
            pass.totals.allocated = 3;
            pass.line_count = 4;
            pass.enter(product_line(1, 10, 0, 5.00), 0);
            EXPECT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_BACK_TO_DETAILS);
            EXPECT_DOUBLE_EQ(pass.totals.value, 100);
            EXPECT_DOUBLE_EQ(pass.totals.allocated, 3);
            EXPECT_EQ(pass.line_count, 4);
            EXPECT_EQ(pass.back_orders, 0);
            EXPECT_EQ(pass.header.status[0], '5');
            EXPECT_EQ(pass.work.last_line, 0);

            line_pass direct(INVOICE_MODE, "5");
            direct.totals.value = 100;
            opdet_row line = product_line(1, 0, 0, 5.00);
            line.despatched_qty = 2;
            line.net_value = 10;
            direct.enter(line, 0);
            EXPECT_EQ(opdet_finish_line(direct.context, direct.work, direct.product), STEP_BACK_TO_DETAILS);
            EXPECT_DOUBLE_EQ(direct.totals.value, 100);
        },
        "ENTER\nENTER\n");
    EXPECT_NE(transcript.find("POPUP line_write_failed"), std::string::npos) << transcript;
    opdet_row stored{};
    ASSERT_TRUE(stored_line(1, stored));
    EXPECT_DOUBLE_EQ(double(stored.ordered_qty), 1);
    EXPECT_DOUBLE_EQ(double(stored_stock(ITEM).allocated_qty), 0);
}

// ---------------------------------------------------------------- stock queue commit point

double queue_held(const char* reference) {
    double total = 0;
    const int h = dbi_open("st/stalloc.m", 0, 0, 0);
    stalloc_row a{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &a, sizeof a) >= 0; mode = DBI_NEXT)
        if (std::strncmp(a.order_ref, reference, std::strlen(reference)) == 0) total += a.alloc_qty;
    if (h >= 0) dbi_close(h, 0);
    return total;
}

class LineCompletionQueue : public LineCompletion {
protected:
    void SetUp() override {
        LineCompletion::SetUp();
        for (const char* t : {"st/stque.m", "st/stalloc.m"}) clear_table(t);
        set_key("STLIFOFIFO", "FIFO");
        install_projects({"DA0651"});
        put_stock(ITEM, 10, 4);  // the 4 of the line, as its allocation left them
        stock_test::put_passed_layer(ITEM, "000001", 3);
        stock_test::put_passed_layer(ITEM, "000002", 7);
    }
    void TearDown() override { install_projects({}); }
};

// The pass's writes up to the line are committed with the header before the
// queue allocation: an abort after it keeps the line and the header.
TEST_F(LineCompletionQueue, AllocatedLineCommitsBeforeTheQueueAllocation) {
    run([] {
        line_pass pass(ORDER_MODE, "5");
        dbi_beginx();
        ASSERT_TRUE(ophead_read(-1, ORDER, 1, pass.header, pass.header_x));
        field_set(pass.header.customer_order, "REF-9");
        pass.enter(product_line(1, 4, 4, 5.00), 0);
        pass.hold_stock(ITEM);
        ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        EXPECT_DOUBLE_EQ(queue_held("SSO1          1"), 4);
        dbi_abortx();
    });
    opdet_row stored{};
    EXPECT_TRUE(stored_line(1, stored));
    EXPECT_EQ(field_text(stored_header().customer_order), "REF-9");
    EXPECT_DOUBLE_EQ(queue_held("SSO1          1"), 0);  // the aborted part

    // Without an allocation nothing is committed at the line.
    fresh_order("5");
    run([] {
        line_pass pass(ORDER_MODE, "5");
        dbi_beginx();
        ASSERT_TRUE(ophead_read(-1, ORDER, 1, pass.header, pass.header_x));
        pass.enter(product_line(1, 4, 0, 5.00), 0);
        ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
        dbi_abortx();
    });
    EXPECT_EQ(line_rows(), 0);
}

// A second user who takes the header at the commit point is waited for with
// "order_locked"; the queue allocation waits with it.
TEST_F(LineCompletionQueue, HeaderTakenAtTheCommitPointIsWaitedFor) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        close(go[1]);
        db_company_open("t1");
        char c = 0;
        if (read(go[0], &c, 1) != 1) _exit(2);
        // Waits until the clerk's commit lets the header go, then keeps it.
        const int h = dbi_open("op/ophead.m", 1, 0, 1);
        char key[32] = "SO1       ";
        if (dbi_read_wait(h, DBI_EQUAL, key, 1, nullptr, 0, 20000) < 0) _exit(3);
        usleep(3000 * 1000);
        _exit(0);
    }
    close(go[0]);
    db_company_open("t1");
    std::string script;
    for (int i = 0; i < 50; ++i) script += "ENTER\n";
    const auto r = in_child(
        [&] {
            stock_test::load_settings();
            line_pass pass(ORDER_MODE, "5");
            dbi_beginx();
            ASSERT_TRUE(ophead_read(-1, ORDER, 1, pass.header, pass.header_x));
            if (write(go[1], "g", 1) != 1) _exit(4);
            usleep(500 * 1000);  // the holder is waiting for the header
            pass.enter(product_line(1, 4, 4, 5.00), 0);
            pass.hold_stock(ITEM);
            opdet_complete_order_line(pass.context, pass.work, pass.product);
            _exit(5);  // not reached while the holder keeps the header
        },
        script);
    close(go[1]);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(r.transcript.find("POPUP order_locked"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("order_rewrite_failed"), std::string::npos) << r.transcript;
    EXPECT_NE(r.status, 5);
    EXPECT_DOUBLE_EQ(queue_held("SSO1          1"), 0);
    opdet_row stored{};
    EXPECT_TRUE(stored_line(1, stored));  // committed before the wait
}

// Another writer that takes the store's write (as soon as it starts, or
// once the clerk lets the order's header go when header_go reads a byte)
// and then, once the clerk's queue allocation holds the product's first
// layer, waits in line for it, holding the write meanwhile; it commits and
// ends 0 once it has the layer.
pid_t writer_waiting_for_layer(int header_go) {
    char layer_key[40] = {};
    std::snprintf(layer_key, sizeof layer_key, "%.22s000001", ITEM);
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t other = fork();
    if (other != 0) return other;
    db_company_open("t1");
    const int keys = dbi_open("sysdir.m", 1, 0, 1);
    const int queue = dbi_open("st/stque.m", 1, 0, 1);
    const int headers = dbi_open("op/ophead.m", 1, 0, 1);
    if (keys < 0 || queue < 0 || headers < 0) _exit(2);
    if (header_go >= 0) {
        char c = 0;
        if (read(header_go, &c, 1) != 1) _exit(10);
        char order[32] = "SO1       ";
        if (dbi_read_wait(headers, DBI_EQUAL, order, 1, nullptr, 0, 20000) < 0) _exit(3);
    }
    sysdir_rec row{};
    char key[16] = "ZZGIVEWAY";
    if (dbi_beginx() < 0 || dbi_read(keys, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) _exit(4);
    field_set(row.value, "1");
    if (dbi_rewrt(keys, &row, sizeof row, 0) < 0) _exit(5);
    dbi_unlock(headers, 0);
    stque_row layer{};
    for (int tries = 0;; ++tries) {
        if (tries > 20000) _exit(6);
        char k[40];
        std::snprintf(k, sizeof k, "%s", layer_key);
        const int got = dbi_read(queue, DBI_EQUAL, k, 1, 1, &layer, sizeof layer);
        if (got == LOCKED) break;
        if (got < 0) _exit(7);
        dbi_unlock(queue, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    char k[40];
    std::snprintf(k, sizeof k, "%s", layer_key);
    if (dbi_read_wait(queue, DBI_EQUAL, k, 1, &layer, sizeof layer, 20000) < 0) _exit(8);
    if (dbi_commitx() < 0) _exit(9);
    dbi_unlock(queue, 0);
    _exit(0);
}

std::string enough_enters() {
    std::string script;
    for (int i = 0; i < 5000; ++i) script += "ENTER\n";
    return script;
}

// At the commit point the other takes the header as the clerk's commit
// lets it go, and the store's write with it, so that the clerk's queue
// allocation meets the write held. Its write is answered LOCKED so that
// the other goes first: the allocation gives its try back, runs it again
// once the other has gone, and allocates the line whole, nothing told.
// Before, "alloc_write_failed" was told with the transaction left aborted,
// and the next write ended the program with "stock_error".
TEST_F(LineCompletionQueue, AnAllocationTheStoreGivesWayForRunsAgain) {
    set_key("ZZGIVEWAY", "0");
    const bool one_writer = !stores_on_server();
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t other = writer_waiting_for_layer(go[0]);
    close(go[0]);
    db_company_open("t1");
    const std::string transcript = run(
        [&] {
            const unsigned long ways = dbi_ways_given();
            line_pass pass(ORDER_MODE, "5");
            dbi_beginx();
            ASSERT_TRUE(ophead_read(-1, ORDER, 1, pass.header, pass.header_x));
            if (write(go[1], "g", 1) != 1) _exit(4);
            usleep(300 * 1000);  // the other is waiting for the header
            pass.enter(product_line(1, 4, 4, 5.00), 0);
            pass.hold_stock(ITEM);
            ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
            // The order goes on: its transaction stands for the next line.
            EXPECT_EQ(dbi_intrans(), 1);
            EXPECT_GE(dbi_commitx(), 0);
            // On a store of one writer at a time the allocation gave way; on
            // the server the other simply waited for the layer.
            if (one_writer) { EXPECT_GT(dbi_ways_given(), ways); }
        },
        enough_enters());
    close(go[1]);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << transcript;
    for (const char* told : {"alloc_write_failed", "stock_error", "queue_alloc_given_up"})
        EXPECT_EQ(transcript.find(told), std::string::npos) << told << transcript;
    EXPECT_DOUBLE_EQ(queue_held("SSO1          1"), 4);
    opdet_row stored{};
    EXPECT_TRUE(stored_line(1, stored));
}

// Without the commit point the queue allocation is part of the line's pass
// (its stock taken up before the line is written): when its write gives way
// to another writer, the pass goes back whole, under a fresh header lock,
// and the clerk is told to accept the line again. Before, the pass went on
// in a transaction already aborted, and the next write ended the program.
TEST_F(LineCompletionQueue, ATakeUpTheStoreGivesWayForSendsTheLineBack) {
    install_projects({});
    set_key("ZZGIVEWAY", "0");
    const bool one_writer = !stores_on_server();
    const pid_t other = writer_waiting_for_layer(-1);
    db_company_open("t1");
    const std::string transcript = run(
        [&] {
            line_pass pass(ORDER_MODE, "5");
            dbi_beginx();
            ASSERT_TRUE(ophead_read(-1, ORDER, 1, pass.header, pass.header_x));
            usleep(300 * 1000);  // the other holds the write
            pass.enter(product_line(1, 4, 4, 5.00), 0);
            pass.hold_stock(ITEM);
            const int step = opdet_check_reversal(pass.context, pass.work, pass.product);
            if (one_writer) {
                EXPECT_EQ(step, STEP_BACK_3);
            } else {
                EXPECT_EQ(step, 1);
            }
            // A transaction stands, and can be written and committed.
            EXPECT_EQ(dbi_intrans(), 1);
            EXPECT_GE(dbi_commitx(), 0);
        },
        enough_enters());
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << transcript;
    for (const char* told : {"alloc_write_failed", "stock_error"})
        EXPECT_EQ(transcript.find(told), std::string::npos) << told << transcript;
    if (one_writer) {
        EXPECT_NE(transcript.find("POPUP line_stock_locked"), std::string::npos) << transcript;
        EXPECT_DOUBLE_EQ(queue_held("SSO1          1"), 0);
    } else {
        EXPECT_DOUBLE_EQ(queue_held("SSO1          1"), 4);
    }
}

// ---------------------------------------------------------------- two clerks at once

// Two clerks each enter 8 of a product with 10 free at the same moment:
// the stock record never holds more allocated than in stock, and the
// second clerk's line gets only the 2 left.
TEST_F(LineCompletion, TwoClerksShareTheFreeStock) {
    put_stock(ITEM, 10, 0);
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, product_line(99, 0, 0, 0), x));  // the line table exists
    opdet_erase(-1, ORDER, 99);
    const std::string answers = (env->root() / "answers").string();
    {
        std::ofstream out(answers);
        for (int i = 0; i < 200000; ++i) out << "ENTER\n";
    }
    at_once(2, [&](int p) {
        screen_configure(answers, (env->root() / ("clerk-" + std::to_string(p))).string());
        stock_test::load_settings();
        line_pass pass(ORDER_MODE, "5");
        opdet_row line = product_line(p + 1, 8, 0, 5.00);
        dbi_beginx();
        stock_row stock{};
        int back = -1;
        oi_line_stock_allocate(line, stock, "B", "", pass.handles.stock, -1, 2, nullptr, 0, 0, &back, nullptr, 0);
        pass.enter(line, p);
        pass.product.stock = stock;
        if (opdet_complete_order_line(pass.context, pass.work, pass.product) != STEP_FINISHED) return 1;
        if (dbi_commitx() < 0) return 2;
        return 0;
    });
    const stock_row stock = stored_stock(ITEM);
    EXPECT_LE(double(stock.allocated_qty), double(stock.units));
    EXPECT_DOUBLE_EQ(double(stock.allocated_qty), 10);
    EXPECT_DOUBLE_EQ(double(stock.back_order_qty), 6);
    opdet_row first{}, second{};
    ASSERT_TRUE(stored_line(1, first));
    ASSERT_TRUE(stored_line(2, second));
    const double least = std::min(double(first.allocated_qty), double(second.allocated_qty));
    EXPECT_DOUBLE_EQ(first.allocated_qty + second.allocated_qty, 10);
    EXPECT_DOUBLE_EQ(least, 2);
    EXPECT_EQ(first.allocated_qty == 2 ? first.line_state[0] : second.line_state[0], 'B');
}

// The clerk who comes second finds 2 of the 10 free: 8 is refused with
// "insufficient_stock", the 2 are allocated and stored.
TEST_F(LineCompletion, SecondClerkGetsOnlyWhatIsLeft) {
    put_stock(ITEM, 10, 0);
    const std::string transcript = run(
        [] {
            for (const auto& [number, wanted] : {std::pair{1, "8"}, {2, "8"}, {2, "2"}}) {
                line_pass pass(ORDER_MODE, "5");
                pass.context.back_orders = -1;  // back orders taken
                pass.header.back_to_back[0] = 'n';
                opdet_row line = product_line(number, 0, 0, 5.00);
                pass.enter(line, number - 1);
                pass.product.stock = stored_stock(ITEM);
                std::snprintf(pass.product.stock_key, sizeof pass.product.stock_key, "%s", ITEM);
                field_set(pass.work.qty_text, "8");
                field_set(pass.work.alloc_text, wanted);
                dbi_beginx();
                if (!opdet_check_order_qty(pass.context, pass.work, pass.product)) {
                    dbi_abortx();
                    EXPECT_EQ(number, 2) << wanted;
                    continue;
                }
                EXPECT_TRUE(number == 1 || std::strcmp(wanted, "2") == 0);
                stock_row stock{};
                oi_line_stock_allocate(pass.work.line, stock, "B", "", pass.handles.stock, -1, 2, nullptr, 0, 0,
                                       nullptr, nullptr, 0);
                pass.product.stock = stock;
                ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), STEP_FINISHED);
                EXPECT_EQ(dbi_commitx(), 0);
            }
        },
        "ENTER\nENTER\n");
    EXPECT_NE(transcript.find("POPUP insufficient_stock"), std::string::npos) << transcript;
    const stock_row stock = stored_stock(ITEM);
    EXPECT_DOUBLE_EQ(double(stock.allocated_qty), 10);
    opdet_row second{};
    ASSERT_TRUE(stored_line(2, second));
    EXPECT_DOUBLE_EQ(double(second.allocated_qty), 2);
    EXPECT_DOUBLE_EQ(double(second.ordered_qty), 8);
}

}  // namespace
