// A clerk receiving goods at the real vestrap in a tmux pane, for the
// tests of two clerks at once. Only test programs that define VESTRAP_BIN
// include it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/test_programs.h"
#include "purchasing/goods_receipt/receipt_test_support.h"

// The program started, a new receipt taken by F6 for supplier S001 and
// order 000125, its lines on the screen.
inline void receive_order_125(terminal_pane& pane, const std::vector<std::string>& environment) {
    ASSERT_TRUE(pane.start(environment, {VESTRAP_BIN, "vstr_porecp"}));
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("00042")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Receive all")) << pane.screen();
    pane.keys({"Tab"});
    pane.type("S001");
    pane.keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
    pane.type("000125");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Back orders")) << pane.screen();
}

// On the line of order 000125 (10 ordered): 6 received with nothing more
// to come, the receipt ended and the program left; the line and the stock
// as one receipt of 6 leaves them.
inline void receive_six_and_leave(terminal_pane& pane, grn_company& co) {
    pane.type("6");
    pane.keys({"Tab"});
    pane.type("n");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F1 End receipt")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    const podet_row line = co.lines("000125").at(0);
    EXPECT_EQ(+line.qty_received, 6);
    EXPECT_EQ(line.status[0], 'R');
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 0);
}
