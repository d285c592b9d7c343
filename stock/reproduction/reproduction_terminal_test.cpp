// Reproduction at a real terminal: stock record maintenance runs in a tmux
// pane of 80 by 24, and a clerk copies a record into another warehouse
// (F4) and under another product code (F8).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/screen/test_programs.h"
#include "stock/warehouse_copy/warehouse_copy_test_support.h"

namespace {

// Both copies are made in one run of the program, so the test also covers the way back from a
// finished copy to the record prompt. Each key is sent only after the text that shows the screen
// is ready for it.
TEST(ReproductionTerminal, AClerkCopiesARecordWithF4AndF8) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    stkcr_company co;
    co.set_key("VXFAMCODE", "4");
    co.add_stock("01", "WIDGET");
    terminal_pane pane(tmux, co.dir());
    ASSERT_TRUE(pane.start(co.environment(), {stkcr_bundle_path(), "vstr_stkcr", "ALL"}));
    const auto open = [&] {
        ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
        pane.type("01");
        pane.keys({"Tab"});
        pane.type("WIDGET");
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("F4 Copy to wh")) << pane.screen();
    };
    open();
    pane.keys({"F4"});
    ASSERT_TRUE(pane.wait_for("Copy to warehouse")) << pane.screen();
    pane.type("02");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Reproduction complete")) << pane.screen();
    // Enter answers the completion pop-up; F1 then leaves the prompt, which would otherwise ask
    // for a further warehouse.
    pane.keys({"Enter"});
    pane.keys({"F1"});
    // The recall key now holds the copy in warehouse 02, so the prompt offers F3. The second copy
    // still starts from 01, because open types the source key afresh.
    ASSERT_TRUE(pane.wait_for("F3 Last reproduced")) << pane.screen();
    open();
    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for("Copy to product")) << pane.screen();
    pane.type("WIDGET2");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Reproduction complete")) << pane.screen();
    pane.keys({"Enter"});
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    // The exit status is checked after the last F1 has ended the program, and the copies are then
    // looked up on file, not on the screen.
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_TRUE(co.stock("02", "WIDGET"));
    EXPECT_TRUE(co.stock("01", "WIDGET2"));
}

}  // namespace
