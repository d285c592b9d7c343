// The warehouse copy at a real terminal: the bundle runs in a tmux pane of
// 80 by 24 and gets the keys a clerk would press; and a copy whose
// process is killed half way, then run again.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/screen/test_programs.h"
#include "stock/warehouse_copy/warehouse_copy_test_support.h"

namespace {

// Numbers of the packed rows are compared by value (+row.field): a
// reference to such a member would be unaligned.

using strings = std::vector<std::string>;

class WarehouseCopyTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = terminal_pane::find_tmux();
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<terminal_pane>(tmux, co_.dir());
    }

    // Starts the copy and chooses the type, the from warehouse and the
    // targets ("02" or "02\t03"); the ranges stay blank.
    void start(const char* type, const char* from, const std::vector<std::string>& targets) {
        ASSERT_TRUE(pane_->start(co_.environment(), {stkcr_bundle_path(), "vstr_stkwhcpy"}));
        ASSERT_TRUE(pane_->wait_for("F1 Exit, F2 Search")) << pane_->screen();
        pane_->type(type);
        pane_->keys({"Tab"});
        pane_->type(from);
        pane_->keys({"F9"});
        ASSERT_TRUE(pane_->wait_for("F1 Back, F2")) << pane_->screen();
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i) pane_->keys({"Tab"});
            pane_->type(targets[i]);
        }
        pane_->keys({"F9"});
        ASSERT_TRUE(pane_->wait_for("F9 Copy")) << pane_->screen();
        pane_->keys({"F9"});
    }

    strings keys_in(const char* warehouse) const {
        strings out;
        for (const std::string& k : wc_stock_keys(co_))
            if (k.rfind(warehouse, 0) == 0) out.push_back(k);
        return out;
    }

    stkcr_company co_;
    std::unique_ptr<terminal_pane> pane_;
};

TEST_F(WarehouseCopyTerminal, AClerkCopiesAWarehouse) {
    co_.add_stock("01", "P1");
    co_.add_stock("01", "P2");
    co_.add_stock("02", "P1");
    start("I", "01", {"02"});
    ASSERT_TRUE(pane_->wait_for("Stock record 02P1 exists already")) << pane_->screen();
    pane_->keys({"F3"});
    // The end stays on the screen until the clerk has read it.
    ASSERT_TRUE(pane_->wait_for("The copy is complete: records copied 2, warehouses 1")) << pane_->screen();
    ASSERT_TRUE(pane_->wait_for("F9 Continue")) << pane_->screen();
    pane_->keys({"F9"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    EXPECT_EQ(keys_in("02"), (strings{"02P1", "02P2"}));
}

TEST_F(WarehouseCopyTerminal, AKilledCopyKeepsWholeWarehousesAndRunsAgainWithoutDoubles) {
    co_.add_warehouse("03", "South");
    for (const char* p : {"P1", "P2", "P3", "P4"}) co_.add_stock("01", p);
    wc_add_page(co_, wc_key("01", "P1"), 1, "Page one");
    wc_add_page(co_, wc_key("01", "P1"), 5, "Page five");
    co_.add_stock("03", "P3");
    // Into 02 (all new: committed) and 03, where P1 and P2 are written
    // before the question about P3.
    start("R", "01", {"02", "03"});
    ASSERT_TRUE(pane_->wait_for("Stock record 03P3 exists already")) << pane_->screen();
    const int pid = pane_->program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(pane_->status(), "exit=137\n") << pane_->screen();
    EXPECT_EQ(keys_in("02"), (strings{"02P1", "02P2", "02P3", "02P4"}));
    EXPECT_EQ(keys_in("03"), (strings{"03P3"}));
    EXPECT_TRUE(wc_pages(co_, wc_key("03", "P1")).empty());

    // Again, F8: what exists is left, the rest of 03 is made.
    const std::string again = "=R\nTAB\n=01\nF9\n=02\nTAB\n=03\nF9\nF9\n";
    stkcr_run r = co_.run_entry("vstr_stkwhcpy", {}, again + "F8\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(keys_in("02"), (strings{"02P1", "02P2", "02P3", "02P4"}));
    EXPECT_EQ(keys_in("03"), (strings{"03P1", "03P2", "03P3", "03P4"}));
    EXPECT_EQ(wc_pages(co_, wc_key("03", "P1")), (strings{"001 Page one", "005 Page five"}));

    // Stock arrives in 02 for P2; F4 overwrites only the empty records.
    wc_set_units(co_, "02", "P2", 5);
    r = co_.run_entry("vstr_stkwhcpy", {}, again + "F4\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(keys_in("03").size(), 4u);
    EXPECT_EQ(+co_.stock("02", "P2")->units, 5);
    EXPECT_NE(r.transcript.find("count = \"3\""), std::string::npos) << r.transcript;
    EXPECT_EQ(wc_pages(co_, wc_key("02", "P1")), (strings{"001 Page one", "005 Page five"}));
    EXPECT_EQ(wc_pages(co_, wc_key("03", "P1")), (strings{"001 Page one", "005 Page five"}));
}

}  // namespace
