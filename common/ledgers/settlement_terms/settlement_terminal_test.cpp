// The settlement terms form at a real terminal: this test program runs
// itself in a tmux pane of 80 by 24 on the same company, and the keys a
// clerk would press go to the pane. A refused rate and refused days each
// leave the cursor on the field the message names: what the clerk types
// next lands there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ledgers/settlement_terms/settlement_terms.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "records/catalogue/catalogue.h"
#include "tables/settlement_terms.h"

namespace {

const auto* env = temp_company();
constexpr const char* PANE_ROOT = "VESTRA_PANE_SETTLE_ROOT";

// In the pane: the terms of an order of 100 dated 01/01/24, due 40 days on,
// with category A1; the result and the steps go to a file beside the
// company.
void run_in_pane(const char* root) {
    dbi_shutdown();
    setenv("VESTRA_ROOT", root, 1);
    ASSERT_EQ(db_company_open("t1"), 0);
    setdisc_terms t{};
    std::snprintf(t.doc_date, sizeof t.doc_date, "01/01/24");
    std::snprintf(t.due_date, sizeof t.due_date, "10/02/24");
    t.base = 100;
    t.decimals = 2;
    AOpen("ce/cesett.m", nullptr, 0, &t.category_handle, 0, 0);
    fnkey = 3;
    const int result = setdisc_entry("OP", &t, "A1");
    std::FILE* f = std::fopen((std::filesystem::path(root) / "pane_result").c_str(), "w");
    if (f) {
        std::fprintf(f, "%d %.2f/%d %.2f/%d", result, t.rate[0], t.days[0], t.rate[1], t.days[1]);
        std::fclose(f);
    }
}

TEST(SettlementAtATerminal, EachRefusalLeavesTheCursorOnItsField) {
    if (const char* root = std::getenv(PANE_ROOT)) {
        run_in_pane(root);
        return;
    }
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    common_test::clear_table("ce/cesett.m");
    cesett_row a1{};
    std::snprintf(a1.code, sizeof a1.code, "A1");
    a1.days1 = 10, a1.days2 = 20, a1.days3 = 30, a1.days4 = 40;
    a1.rate1 = 3, a1.rate2 = 2, a1.rate3 = 2, a1.rate4 = 1;
    common_test::put_row("ce/cesett.m", a1);
    dbi_shutdown();

    const std::filesystem::path dir = env->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(common_test::pane_run_self(pane, PANE_ROOT, env->root(), "SettlementAtATerminal.EachRefusalLeavesTheCursorOnItsField"));
    // The program in the pane makes a company of its own first, which on a
    // busy server takes a while: the first screen gets a longer wait.
    bool shown = false;
    for (int tries = 0; tries < 4 && !shown; ++tries) shown = pane.wait_for("10/02/24");
    ASSERT_TRUE(shown) << pane.screen();
    // Step 1 below step 2: the rate of step 1 is refused and read again.
    pane.type("1.5");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("rate may not be greater")) << pane.screen();
    pane.keys({"Enter"});
    pane.type("2.5");
    // On to the days of step 2: 10, not after step 1.
    pane.keys({"Enter", "Enter", "Enter"});
    pane.type("10");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("more days than the one before")) << pane.screen();
    pane.keys({"Enter"});
    pane.type("25");
    pane.keys({"F9"});
    std::string status;
    for (int tries = 0; tries < 4 && status.empty(); ++tries) status = pane.status();
    EXPECT_EQ(status, "exit=0\n") << pane.screen();

    db_company_open("t1");
    EXPECT_EQ(common_test::slurp(env->root() / "pane_result"), "1 2.50/10 2.00/25");
}

}  // namespace
