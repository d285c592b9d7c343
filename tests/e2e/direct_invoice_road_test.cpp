// Direct invoices on the demonstration company, off the road: clerks whose
// entry sessions are killed (a closed terminal) while they hold a share of
// the invoicing lock, and an invoice in euros through the invoice run and
// its posting. After every step the company's invariants must hold.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/db/company.h"
#include "tables/extensions_base.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds hang_bound{90'000};

// A new direct invoice for customer of three widgets of warehouse 01, its
// lines left for the end menu.
std::string invoice_to_menu(const std::string& customer) {
    return "F6\nTAB\nTAB\n=" + customer + "\nF9\nF9\n=01\nTAB\n=WIDGET\nF9\n=3\nF9\nF9\nF9\nF1\n";
}
// A direct invoice taken up again and confirmed as it stands.
std::string confirm(const std::string& number) { return "=" + number + "\nF9\nF9\nF9\nF1\nF9\nF1\n"; }
const std::string invoice_run = "F9\nF9\n";

std::optional<ophead_row> order(const std::string& number) {
    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
        if (clerk_text(h.order_number, sizeof h.order_number) == number) return h;
    return std::nullopt;
}

class DirectInvoiceRoad : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::vector<std::string> backends = clerk_backends();
        if (std::find(backends.begin(), backends.end(), GetParam()) == backends.end())
            GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
        ASSERT_EQ(co_.make(GetParam()), "");
    }

    // Runs a program to its end: its transcript.
    std::string run(const char* program, const std::string& parameter, const std::string& keys) {
        const std::string name = "r" + std::to_string(++runs_);
        const int status = clerk_company::wait(co_.start(VESTRAD_BIN, program, {parameter}, keys, name), hang_bound);
        EXPECT_EQ(status, 0) << program << ":\n" << co_.transcript(name) << co_.errors(name);
        return co_.transcript(name);
    }

    // Starts a program that stops pressing keys after keys, as a clerk
    // whose terminal is about to be closed: its process id and run name.
    std::pair<int, std::string> stand(const char* program, const std::string& parameter, const std::string& keys) {
        const std::string name = "s" + std::to_string(++runs_);
        const int pid = co_.start(VESTRAD_BIN, program, {parameter}, keys + "WAIT never\n", name);
        for (int i = 0; i < 3000 && co_.transcript(name).find("WAIT \"never\"") == std::string::npos; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_NE(co_.transcript(name).find("WAIT \"never\""), std::string::npos) << co_.transcript(name);
        return {pid, name};
    }
    // Kills it as a closed terminal would.
    void kill_hard(int pid) const {
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        // The database server lets go of a killed session's locks a moment
        // after its process has gone.
        if (GetParam() == "pg") std::this_thread::sleep_for(milliseconds(1500));
    }

    void expect_invariants(const std::string& after) {
        const std::vector<std::string> faults = company_invariants_check();
        EXPECT_TRUE(faults.empty()) << "after " << after << ":\n" << company_invariants_text(faults);
    }

    clerk_company co_;
    int runs_ = 0;
};

// Two clerks' sessions are killed, one at its invoice's end menu and one
// on the number screen: they leave the invoicing lock at "LOCK 2". The
// invoice run still starts (the shares died with their processes) and
// leaves the unconfirmed invoice alone; once a clerk confirms it the next
// run invoices it.
TEST_P(DirectInvoiceRoad, KilledEntrySessionsLeaveNoLockAndNoInvoice) {
    const auto [at_menu, menu_name] = stand("vstr_opdord", "I", invoice_to_menu("C001"));
    const auto [at_number, number_name] = stand("vstr_opdord", "I", "");
    const std::string number = transcript_value(co_.transcript(menu_name), "number");
    ASSERT_FALSE(number.empty()) << co_.transcript(menu_name);
    EXPECT_NE(co_.transcript(menu_name).find("F9 Confirm, F1 Suspend"), std::string::npos);
    kill_hard(at_menu);
    kill_hard(at_number);
    EXPECT_EQ(clerk_company::key_value("OPINVLOCK"), "LOCK             2");
    auto h = order(number);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->status[0], '7');
    EXPECT_EQ(h->hold[0], 'H');
    expect_invariants("two entry sessions killed");

    std::string t = run("vstr_opinv", "", invoice_run);
    EXPECT_EQ(t.find("POPUP inv_key_locked"), std::string::npos) << t;
    h = order(number);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->status[0], '7') << "an invoice nobody confirmed is not invoiced";
    EXPECT_EQ(clerk_company::key_value("OPINVLOCK"), "");
    expect_invariants("the invoice run after the killed sessions");

    run("vstr_opdord", "I", confirm(number));
    EXPECT_EQ(order(number)->hold[0], ' ');
    t = run("vstr_opinv", "", invoice_run);
    EXPECT_EQ(order(number)->status[0], '8') << t;
    EXPECT_EQ(clerk_company::key_value("OPINVLOCK"), "");
    expect_invariants("the confirmed invoice invoiced");
}

// Dupont's invoice in euros goes through the run and its posting in its
// currency at the day's rate (1.15 pounds a euro): the widgets of the
// pound list are priced in euros (2.50 / 1.15 = 2.17), and the ledger item
// and the nominal lines carry the euros and their pounds, which come back
// to the list's 7.50 within the cents of the conversion. Under a rate type that
// has no rate it is left for a later run with its error counted, never
// posted at par.
TEST_P(DirectInvoiceRoad, AForeignInvoiceIsPostedInItsCurrency) {
    std::string t = run("vstr_opdord", "I", invoice_to_menu("C003") + "F9\nF1\n");
    const std::string number = transcript_value(t, "number");
    ASSERT_FALSE(number.empty()) << t;
    ASSERT_TRUE(co_.set_key("SLCURRTYPE", "XX"));
    // The clerk at the run is told, and the run goes on.
    t = run("vstr_opinv", "", "F9\nF9\nENTER\nF9\n");
    EXPECT_NE(t.find("POPUP rate_missing (\"24\", \"EUR\", \"XX\")"), std::string::npos) << t;
    EXPECT_NE(t.find("Errors"), std::string::npos) << t;
    EXPECT_EQ(order(number)->status[0], '7') << "no rate: left for a later run";
    EXPECT_TRUE(clerk_rows<slitem_row>("sl/slitem.m").empty()) << "nothing posted at par";
    expect_invariants("a foreign invoice without a rate");

    ASSERT_TRUE(co_.set_key("SLCURRTYPE", "SP"));
    t = run("vstr_opinv", "", invoice_run);
    const auto h = order(number);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->status[0], '8') << t;
    const std::vector<slitem_row> items = clerk_rows<slitem_row>("sl/slitem.m");
    ASSERT_EQ(items.size(), 1u) << t;
    const slitem_row& item = items[0];
    EXPECT_EQ(clerk_text(item.currency, sizeof item.currency), "EUR");
    EXPECT_NEAR(item.currency_amount, 3 * 2.17 * 1.20, 0.005);
    EXPECT_NEAR(item.base_amount, 3 * 2.17 * 1.20 * 1.15, 0.01);
    double goods = 0;
    for (const nltran_row& n : clerk_rows<nltran_row>("nl/nltran.m"))
        if (clerk_text(n.account_code, 4) == "4000") goods += n.base_amount;
    EXPECT_NEAR(goods, -3 * 2.17 * 1.15, 0.01) << "the goods in pounds";
    EXPECT_NEAR(goods, -7.50, 0.02) << "the pound list's price, through the euros";
    expect_invariants("a foreign invoice posted");
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectInvoiceRoad, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
