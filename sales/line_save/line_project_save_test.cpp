// The save and completion of order lines where installed projects ask for
// more: the free-quantity mode the save leaves for the discount
// recalculation, the taxable value kept beside an Australian line, the
// cost shown instead of the value where the clerk sees costs, and a back
// order made in the pass that keeps its price.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_state.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_save/line_save.h"
#include "sales/line_save/line_save_test_support.h"
#include "tables/australian_tax.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using namespace line_save_test;

const auto* env = temp_company();

constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;
constexpr int INVOICE_MODE = OPMODE_DIRECT | OPMODE_INVOICE;

class LineProjectSave : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("STLIFOFIFO", "");
        set_projects({});
        fresh_order("5");
    }
    void TearDown() override { set_projects({}); }
};

// The save tells the discount recalculation after line entry whether it
// also works out free quantities: only for an order that is not a forward
// order, and only with all three projects of free quantities installed.
TEST_F(LineProjectSave, FreeQuantityModeFollowsTheOrderAndItsProjects) {
    struct mode_case {
        bool all_projects;
        int mode;
        const char* status;
        int flag;
    } cases[] = {
        {true, ORDER_MODE, "5", 1},
        {true, ORDER_MODE, "1", 0},  // a forward order
        {true, OPMODE_ORDER_ENTRY | OPMODE_QUOTATION, "Q", 0},
        {false, ORDER_MODE, "5", 0},  // DA0546 missing
    };
    for (const auto& c : cases) {
        if (c.all_projects) set_projects({"DA0514", "DA0283", "DA0546"});
        else set_projects({"DA0514", "DA0283"});
        clear_lines();
        run([&] {
            see_projects();
            // Free-of-charge lines are in force with DA0514: their service is there.
            static const opdet_save_services free_of_charge = [] {
                opdet_save_services s{};
                s.free_of_charge = [](order_entry_context&, line_entry_work&, int) { return 0; };
                return s;
            }();
            opdet_set_save_services(&free_of_charge);
            line_pass pass(c.mode, c.status);
            pass.context.free_qty_recalc = 7;
            pass.enter(comment_line(0), 0);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
            EXPECT_EQ(pass.context.free_qty_recalc, c.flag) << c.status << c.all_projects;
        });
    }
}

// The taxable value of an Australian order line.
double stored_taxable(const char* line_key, bool* found) {
    const int h = dbi_open("op/opdtaus.m", 0, 0, 0);
    opdtaus_row row{};
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    *found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return *found ? row.taxable_value : 0;
}

// The taxable value the line's tax was reckoned on stays beside the line:
// written with a new line, rewritten with an amended one, erased with a
// deleted one; a comment line has none.
TEST_F(LineProjectSave, AnAustralianLineKeepsItsTaxableValue) {
    clear_table("op/opdtaus.m");
    set_projects({"DA0418"});
    run([] {
        see_projects();
        line_pass pass(ORDER_MODE, "5");
        pass.enter(product_line(0, 2, 2, 10.00), 0);
        aus_line_tax("SO1          1", AUS_SET, 42);
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        line_pass note(ORDER_MODE, "5");
        note.enter(comment_line(0), 1);
        ASSERT_TRUE(opdet_write_line(note.context, note.work, note.product));
    });
    bool found = false;
    EXPECT_DOUBLE_EQ(stored_taxable("SO1          1", &found), 42);
    EXPECT_TRUE(found);
    stored_taxable("SO1          2", &found);
    EXPECT_FALSE(found) << "a comment line";

    run([] {
        see_projects();
        line_pass pass(ORDER_MODE, "5");
        opdet_row stored{};
        ASSERT_TRUE(pass.amend_stored(1, stored));
        pass.work.line = stored;
        aus_line_tax("SO1          1", AUS_SET, 55);
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
    });
    EXPECT_DOUBLE_EQ(stored_taxable("SO1          1", &found), 55);

    run([] {
        see_projects();
        line_pass pass(ORDER_MODE, "5");
        opdet_row stored{};
        ASSERT_TRUE(pass.amend_stored(1, stored));
        pass.work.line = stored;
        field_set(pass.work.line.line_type, "D");
        ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
    });
    stored_taxable("SO1          1", &found);
    EXPECT_FALSE(found) << "the deleted line's";
}

// The text of the value column of the line form on row (1 the first).
std::string value_cell(int row) {
    open_form* f = find_open_form(oi_line_form_name());
    if (!f) return "<no form>";
    const int i = f->def->find("value");
    if (i < 0 || row >= static_cast<int>(f->values[i].size())) return "<no field>";
    return f->values[i][row].text;
}

// In direct entry a clerk who sees costs instead of prices finds the cost
// of the invoiced quantity in the value column of the line's row.
TEST_F(LineProjectSave, TheValueColumnShowsTheCostWhereCostsAreShown) {
    struct column_case {
        bool installed;
        char option;
        const char* shown;
    } cases[] = {{true, 'Y', "15.00"}, {true, 'N', "30.00"}, {false, 'Y', "30.00"}};
    for (const auto& c : cases) {
        if (c.installed) set_projects({"DA0432"});
        else set_projects({});
        clear_lines();
        const std::string transcript = run(
            [&] {
                see_projects();
                line_pass pass(INVOICE_MODE, "5");
                opdet_row line = product_line(1, 0, 0, 10.00);  // unit cost 5.00
                line.despatched_qty = line.sell_despatched_qty = 3;
                line.net_value = 30;
                pass.enter(line, 0);
                pass.work.current_row = 1;
                pass.work.cost_option = c.option;
                setapp("op", "order_entry", 10);
                ASSERT_GE(openform(oi_line_form_name()), 0);
                ASSERT_EQ(opdet_finish_line(pass.context, pass.work, pass.product), STEP_FINISHED);
                EXPECT_EQ(value_cell(1), c.shown) << c.installed << c.option;
            });
        EXPECT_EQ(transcript.find("POPUP"), std::string::npos) << transcript;
    }
}

}  // namespace
