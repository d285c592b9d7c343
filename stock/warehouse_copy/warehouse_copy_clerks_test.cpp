// Two clerks at once: while one clerk's warehouse copy asks about a
// record that exists in the target, a second clerk saves a stock record
// of the same company at once, and no program waits for its clerk with
// the company's writes held.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/test_programs.h"
#include "stock/warehouse_copy/warehouse_copy_test_support.h"

namespace {

class WarehouseCopyClerks : public stkcr_clerks_test {};

// P1 is chosen before the question about 02P2 and written only after the
// last answer: the second clerk's save comes at once, and the copy is
// made as it would be alone.
TEST_P(WarehouseCopyClerks, ASecondClerkSavesWhileTheFirstIsAsked) {
    for (const char* p : {"P1", "P2", "P3", "OTHER"}) co_->add_stock("01", p);
    co_->add_stock("02", "P2");
    terminal_pane pane(tmux_, co_->dir());
    ASSERT_TRUE(pane.start(environment(), {stkcr_bundle_path(), "vstr_stkwhcpy"}));
    ASSERT_TRUE(pane.wait_for("F1 Exit, F2 Search")) << pane.screen();
    pane.type("I");
    pane.keys({"Tab"});
    pane.type("01");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F1 Back, F2")) << pane.screen();
    pane.type("02");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 Copy")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Stock record 02P2 exists already")) << pane.screen();

    EXPECT_EQ(second_clerk({"vstr_stkcr", "ALL"}, "=01\nTAB\n=OTHER\nF9\nF9\nF1\n"), 0) << second_output();

    pane.keys({"F3"});
    ASSERT_TRUE(pane.wait_for("The copy is complete: records copied 4, warehouses 1")) << pane.screen();
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    std::vector<std::string> copied;
    for (const std::string& k : wc_stock_keys(*co_))
        if (k.rfind("02", 0) == 0) copied.push_back(k);
    EXPECT_EQ(copied, (std::vector<std::string>{"02OTHER", "02P1", "02P2", "02P3"}));
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

STKCR_BACKEND_TESTS(WarehouseCopyClerks);

}  // namespace
