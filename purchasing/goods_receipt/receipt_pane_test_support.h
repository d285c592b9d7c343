// A clerk receiving goods at the real vestrap in a tmux pane, for the
// tests of two clerks at once. Only test programs that define VESTRAP_BIN
// include it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/screen/test_programs.h"
#include "purchasing/goods_receipt/receipt_test_support.h"
#include "records/catalogue/catalogue_test_support.h"

// The program started, a new receipt taken by F6 for supplier S001 and
// order 000125 (with debit_due, the debit due date typed too), its lines
// on the screen.
inline void receive_order_125(terminal_pane& pane, const std::vector<std::string>& environment,
                              const char* debit_due = nullptr) {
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
    if (debit_due) {
        pane.keys({"Tab", "Tab"});
        pane.type(debit_due);
    }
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

// Debit notes on the company (DA0615, batch 7 from PODEBBATCH, notes from
// POLASTDBN 0042) and the printed order 000125 of 10 with 5 received, the
// five in stock. False when this process does not see the project.
inline bool debit_notes_company(grn_company& co) {
    co.install({"DA0615"});
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"PO_INSTAL", "YES"}, {"PL_INSTAL", "YES"}, {"PODEBTYPE", "BOTH"}, {"PODEBQTY", "RETURNED"},
             {"PODEBBATCH", "7"}, {"PONLACC", "5000"}, {"POVATCODE", "1"}, {"PLLASTINV", "0015"},
             {"POLASTDBN", "0042"}})
        co.set_key(k, v);
    test_financial_calendar();
    co.printed_order("000125", {{10, 5}});
    co.stock("P1", 5, 5);
    return co.projects_seen({"DA0615"});
}

// The program started, a new receipt by F6 for S001 and order 000125 with
// its debit due date, two sent back damaged from receipt Q00001, and the
// receipt ended: the clerk is asked whether to print the return note.
inline void send_two_back(terminal_pane& pane, const std::vector<std::string>& environment) {
    receive_order_125(pane, environment, "150624");
    if (::testing::Test::HasFatalFailure()) return;
    pane.type("-2");
    ASSERT_TRUE(pane.wait_for("-2")) << pane.screen();
    pane.keys({"Enter", "F9"});
    ASSERT_TRUE(pane.wait_for("Reason")) << pane.screen();
    pane.type("DAM");
    pane.keys({"Tab"});
    pane.type("Broken");
    pane.keys({"Tab", "Tab"});
    pane.type("Q00001");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F1 End receipt")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F10 Print the return note")) << pane.screen();
}

// In the debit note's editor: F1 leaves it, CONFIRM posts the batch, and
// the clerk ends the program.
inline void post_debit_note_and_leave(terminal_pane& pane) {
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Type CONFIRM")) << pane.screen();
    pane.type("CONFIRM");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Posting complete")) << pane.screen();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
}
