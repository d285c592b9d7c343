// The terms entry at a real terminal: this test program runs itself in a
// tmux pane of 80 by 24 on the same company, and the keys a clerk would
// press go to the pane. A refused header and a refused page each leave the
// cursor on the field the message names: what the clerk types next lands
// there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payment_test_support.h"
#include "common/orders/payment_terms/payterms.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/sales.h"
#include "platform/screen/test_programs.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

using common_test::put_row;

const auto* env = temp_company();
constexpr const char* PANE_ROOT = "VESTRA_PANE_TERMS_ROOT";

// In the pane: the entry of order PANE1 on the company of the test that
// started it; the result goes to a file beside the company.
void run_in_pane(const char* root) {
    dbi_shutdown();
    setenv("VESTRA_ROOT", root, 1);
    ASSERT_EQ(db_company_open("t1"), 0);
    payterms_header h{};
    std::snprintf(h.method, sizeof h.method, "P1");
    std::snprintf(h.terms_class, sizeof h.terms_class, "CLASS1");
    std::snprintf(h.sales_type, sizeof h.sales_type, "S1");
    slcust_row customer{};
    slcust_x customer_x{};
    const int result = payterms_entry(PAYDET_ORDER_FILE, "PANE1", 1, &h, &customer, &customer_x, "01/04/09", 0, 0);
    std::FILE* f = std::fopen((std::filesystem::path(root) / "pane_result").c_str(), "w");
    if (f) {
        std::fprintf(f, "%d", result);
        std::fclose(f);
    }
}

std::string pane_rows() {
    std::string out;
    const int h = dbi_open("op/oplttrm.m", 0, 0, 0);
    if (h < 0) return out;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", "PANE1");
    const std::string want(key, 10);
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    oplttrm_row r{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::string(r.order_number, 10) == want) {
        char text[40];
        std::snprintf(text, sizeof text, "%s:%s/%.2f;", r.sequence, r.terms, r.apportion);
        out += text;
    }
    dbi_close(h, 0);
    return out;
}

TEST(TermsAtATerminal, EachRefusalLeavesTheCursorOnItsField) {
    if (const char* root = std::getenv(PANE_ROOT)) {
        run_in_pane(root);
        return;
    }
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    common_test::set_projects({});
    common_test::clear_table("op/oplttrm.m");
    payment_test::put_sl_method("P1", 1);
    payment_test::put_sl_term("P1", "001", "10", 100);
    dbi_shutdown();

    const std::filesystem::path dir = env->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(common_test::pane_run_self(pane, PANE_ROOT, env->root(), "TermsAtATerminal.EachRefusalLeavesTheCursorOnItsField"));
    // The program in the pane makes a company of its own before it opens
    // this one: on a busy database server that takes a while.
    bool started = false;
    for (int i = 0; i < 9 && !started; ++i) started = pane.wait_for("F2 Methods");
    ASSERT_TRUE(started) << pane.screen();
    // An unknown method: the message, then the method typed again.
    pane.type("ZZ");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Payment method is not on file")) << pane.screen();
    pane.keys({"Enter"});
    pane.type("P1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 Next page")) << pane.screen();
    // Terms without an apportionment: the cursor waits on the apportionment.
    pane.type("30");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Terms and apportionment must both be entered")) << pane.screen();
    pane.keys({"Enter"});
    pane.type("100");
    pane.keys({"F9"});
    std::string status;
    for (int i = 0; i < 6 && status.empty(); ++i) status = pane.status();
    EXPECT_EQ(status, "exit=0\n") << pane.screen();

    db_company_open("t1");
    EXPECT_EQ(common_test::slurp(env->root() / "pane_result"), "-1");
    EXPECT_EQ(pane_rows(), "001:30/100.00;");
}

}  // namespace
