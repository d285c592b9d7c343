// The purchase order print at a real terminal: the bundle runs in a tmux
// pane of 80 by 24 and gets the keys a clerk would press.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/build_paths.h"
#include "platform/screen/test_programs.h"
#include "purchasing/order_entry/po_entry_test_support.h"

namespace {

TEST(PoPrintTerminal, AClerkRunsThePrintOverTheWaitingOrders) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000401", "S001");
    co.add_line("000401", 1, 2, 5);
    terminal_pane pane(tmux, co.dir());
    ASSERT_TRUE(pane.start(co.environment(), {VESTRAP_BIN, "vstr_poprint", ""}));
    ASSERT_TRUE(pane.wait_for("F1 Exit  F2 Browse  F9 Accept")) << pane.screen();
    EXPECT_NE(pane.screen().find("Technical pages"), std::string::npos) << pane.screen();
    // The keys stand once, in the form's own line.
    {
        const std::string shown = pane.screen();
        const std::string keys = "F1 Exit  F2 Browse  F9 Accept";
        EXPECT_EQ(shown.find(keys), shown.rfind(keys)) << shown;
    }
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Supplier from")) << pane.screen();
    pane.keys({"F9"});
    // The end of the run stays on the screen, with its counts, until the
    // clerk has read it.
    ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
    EXPECT_NE(pane.screen().find("Run completed"), std::string::npos) << pane.screen();
    EXPECT_NE(pane.screen().find("Printed on paper 1"), std::string::npos) << pane.screen();
    EXPECT_NE(pane.screen().find("Not printed 0"), std::string::npos) << pane.screen();
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_EQ(co.order("000401")->status[0], 'P');
}

}  // namespace
