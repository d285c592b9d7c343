// A clerk whose program must wait for a row another clerk holds, after it
// has written, on the demonstration company: the wait asks him nothing
// (a notice says what it waits for), so that a third clerk stores a
// document of his own meanwhile; the wait ends when the holder lets go,
// or after about a minute with what the program had written taken back
// and the clerk told so.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "tables/goods_in.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_audit.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds hang_bound{120'000};
// A clerk alone stores a goods-in note in well under this once the row is
// let go; one kept waiting for another's answer does not.
constexpr milliseconds third_clerk_bound{20'000};

// A new order for C001 of quantity widgets up to its line screen with
// that line entered (its pass closed), and the keys that end the order
// from there.
std::string order_with_a_line(int quantity) {
    return "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n=01\nTAB\n=WIDGET\nF9\n=" + std::to_string(quantity) +
           "\nF9\nF9\nF9\n";
}
const std::string order_to_end = "F1\nF9\nF1\n";
// A goods-in note of quantity of product from S001 up to its posting
// (with then between its check and its post), and the key that leaves the
// program from the number screen after it.
std::string goods_in(const char* product, int quantity, const std::string& then = "") {
    return std::string("F6\nTAB\n=01\nTAB\n=S001\nF9\n=") + product + "\nTAB\n=" + std::to_string(quantity) +
           "\nTAB\n=1.20\nF9\n" + then + "F9\n";
}
const std::string goods_in_to_end = "F1\n";

std::optional<slcust_row> customer(const std::string& code) {
    for (const slcust_row& c : clerk_rows<slcust_row>("sl/slcust.m"))
        if (clerk_text(c.customer, sizeof c.customer) == code) return c;
    return std::nullopt;
}

double ordered(const std::string& number) {
    double sum = 0;
    for (const opdet_row& l : clerk_rows<opdet_row>("op/opdet.m"))
        if (clerk_text(l.line_key, 10) == number) sum += l.ordered_qty;
    return sum;
}

double units_of(const std::string& product) {
    for (const stock_row& s : clerk_rows<stock_row>("st/stock.m"))
        if (clerk_text(s.warehouse, sizeof s.warehouse) == "01" && clerk_text(s.product, sizeof s.product) == product)
            return s.units;
    return -1;
}

// The first line of a message up to its first argument.
std::string words_of(const char* key) {
    msg_set_application("", "");
    const std::string t = fmsg(key, "\x01");
    return t.substr(0, t.find('\x01'));
}

class LockWaitClerks : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::vector<std::string> backends = clerk_backends();
        if (std::find(backends.begin(), backends.end(), GetParam()) == backends.end())
            GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
        ASSERT_EQ(co_.make(GetParam()), "");
        check_ = co_.root() / "idle_check.txt";
    }
    void TearDown() override { let_go(); }

    // The second clerk: another process holds the row of key in the table
    // at path until let_go.
    void hold(const char* path, const std::string& key) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release_), 0);
        dbi_shutdown();
        std::fflush(nullptr);
        holder_ = fork();
        if (holder_ == 0) {
            close(ready[0]);
            close(release_[1]);
            char k[64] = {};
            std::snprintf(k, sizeof k, "%s", key.c_str());
            const bool held = db_company_open("demo") == 0 && dbi_read(dbi_open(path, 1, 0, 1), DBI_EQUAL, k, 1, 1,
                                                                      nullptr, 0) >= 0;
            const char c = held ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            char w;
            (void)!read(release_[0], &w, 1);  // returns when the test closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char c = 0;
        const bool held = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        ASSERT_EQ(db_company_open("demo"), 0);
        ASSERT_TRUE(held) << "the holder could not lock " << key;
    }
    // The holder's process ends (the clerks' programs share the pipe, so
    // closing it would not end him); his lock ends with it.
    void let_go() {
        if (holder_ <= 0) return;
        close(release_[1]);
        kill(holder_, SIGKILL);
        waitpid(holder_, nullptr, 0);
        holder_ = -1;
        // The database server lets go of a gone session's locks a moment
        // after its process has ended.
        if (GetParam() == "pg") std::this_thread::sleep_for(milliseconds(1500));
    }
    std::vector<std::string> settings(bool short_pauses) const {
        std::vector<std::string> s{"VESTRA_IDLE_CHECK=" + check_.string()};
        if (short_pauses) s.push_back("SLEEP=1");
        return s;
    }
    // Starts the first clerk, who stops pressing keys at "WAIT go" of his
    // script, and waits until his program waits for the held row (or,
    // where the wait asks him, shows its pop-up): his process id.
    int start_waiting(const char* bundle, const char* program, const char* parameter, const std::string& keys,
                      const char* popup, bool short_pauses) {
        const int pid = co_.start(bundle, program, {parameter}, keys, "first", settings(short_pauses));
        const std::string waiting = words_of("row_lock_waiting");
        const std::string asked = std::string("POPUP ") + popup;
        const auto shown = [&] {
            const std::string t = co_.transcript("first");
            return t.find(waiting) != std::string::npos || t.find(asked) != std::string::npos;
        };
        for (int i = 0; i < 3000 && !shown(); ++i) std::this_thread::sleep_for(milliseconds(10));
        EXPECT_TRUE(shown()) << co_.transcript("first") << co_.errors("first");
        return pid;
    }
    // The first clerk's goods-in note of widgets, checked; the widgets'
    // stock record is then held by another clerk before the note is
    // posted, and then follows the posting: his process id.
    int start_held_posting(const std::string& then, bool short_pauses) {
        const int pid = co_.start(VESTRAS_BIN, "vstr_stkgrn", {"G"}, goods_in("WIDGET", 5, "WAIT hold\n") + then,
                                  "first", settings(short_pauses));
        for (int i = 0; i < 3000 && co_.transcript("first").find("WAIT \"hold\"") == std::string::npos; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        hold("st/stock.m", "01WIDGET              ");
        std::ofstream(co_.root() / "hold") << "go\n";
        if (short_pauses) return pid;
        const std::string waiting = words_of("row_lock_waiting");
        for (int i = 0; i < 3000 && co_.transcript("first").find(waiting) == std::string::npos &&
                        co_.transcript("first").find("POPUP stock_locked") == std::string::npos;
             ++i)
            std::this_thread::sleep_for(milliseconds(10));
        return pid;
    }
    void go() const { std::ofstream(co_.root() / "go") << "go\n"; }
    // While the first clerk waits, a third clerk starts a goods-in note of
    // bolts; the holder lets go a moment later. The note is stored at once
    // from then on: the first clerk's wait asks him nothing, so that his
    // writes are given back as soon as his step has the row.
    void third_clerk_stores_once_let_go() {
        const double before = units_of("BOLT10");
        const int third = co_.start(VESTRAS_BIN, "vstr_stkgrn", {"G"}, goods_in("BOLT10", 4) + goods_in_to_end,
                                    "third", settings(false));
        std::this_thread::sleep_for(milliseconds(1500));
        let_go();
        const int status = clerk_company::wait(third, third_clerk_bound);
        EXPECT_EQ(status, 0) << co_.transcript("third") << co_.errors("third") << co_.transcript("first");
        EXPECT_EQ(units_of("BOLT10"), before + 4) << co_.transcript("third");
    }
    void expect_invariants(const std::string& after) {
        const std::vector<std::string> faults = company_invariants_check();
        EXPECT_TRUE(faults.empty()) << "after " << after << ":\n" << company_invariants_text(faults);
    }
    std::string idle_lines() const {
        std::ifstream in(check_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    clerk_company co_;
    std::filesystem::path check_;
    pid_t holder_ = -1;
    int release_[2] = {-1, -1};
};

// Order entry stores a line of C001 and then waits for C001's account,
// which another clerk holds, to add the line to its balance. A third
// clerk's goods-in note is stored as soon as the holder lets go; the
// first clerk's order then ends as it would alone, his line counted in
// the balance.
TEST_P(LockWaitClerks, AThirdClerkStoresWhileOrderEntryWaitsForAHeldCustomer) {
    const double balance_before = customer("C001")->balance;
    hold("sl/slcust.m", "C001    ");
    if (HasFatalFailure()) return;
    const int first = start_waiting(VESTRAD_BIN, "vstr_opord", "", order_with_a_line(2) + "WAIT go\n" + order_to_end,
                                    "customer_locked", false);
    third_clerk_stores_once_let_go();

    go();
    EXPECT_EQ(clerk_company::wait(first, hang_bound), 0) << co_.transcript("first") << co_.errors("first");
    const std::string t = co_.transcript("first");
    EXPECT_EQ(t.find(words_of("row_lock_given_up")), std::string::npos) << t;
    EXPECT_EQ(t.find("POPUP customer_locked"), std::string::npos) << t;
    const std::string number = transcript_value(t, "order_number");
    ASSERT_FALSE(number.empty()) << t;
    EXPECT_EQ(ordered(number), 2);
    EXPECT_GT(customer("C001")->balance, balance_before) << "the order counts in the balance";
    expect_invariants("a customer let go in time");
    EXPECT_EQ(idle_lines(), "") << "a clerk's wait held the company's writes";
}

// The holder does not let go: after the wait's bound (short pauses here)
// the pass of the line is taken back whole and only then is the clerk
// told; his order stands without the line, the balance as it was, and
// nothing waited for his key with the writes held. Once the holder has
// let go, the order without lines is not kept.
TEST_P(LockWaitClerks, OrderEntryGivesTheLineUpWhenTheCustomerStaysHeld) {
    const double balance_before = customer("C001")->balance;
    hold("sl/slcust.m", "C001    ");
    if (HasFatalFailure()) return;
    const int first = co_.start(VESTRAD_BIN, "vstr_opord", {""},
                                order_with_a_line(2) + "ENTER\nWAIT go\n" + order_to_end + "ENTER\nF1\n", "first",
                                settings(true));
    const std::string given_up = words_of("row_lock_given_up");
    for (int i = 0; i < 3000 && co_.transcript("first").find("WAIT \"go\"") == std::string::npos; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    const std::string t = co_.transcript("first");
    const size_t waited = t.find(words_of("row_lock_waiting"));
    ASSERT_NE(waited, std::string::npos) << t;
    EXPECT_NE(t.find(given_up, waited), std::string::npos) << t;
    EXPECT_EQ(t.find("POPUP customer_locked"), std::string::npos) << t;
    const std::string number = transcript_value(t, "order_number");
    ASSERT_FALSE(number.empty()) << t;
    EXPECT_EQ(ordered(number), 0) << "the line's pass is taken back\n" << t;
    EXPECT_DOUBLE_EQ(customer("C001")->balance, balance_before);
    expect_invariants("a customer that stayed held");

    let_go();
    go();
    EXPECT_EQ(clerk_company::wait(first, hang_bound), 0) << co_.transcript("first") << co_.errors("first");
    EXPECT_DOUBLE_EQ(customer("C001")->balance, balance_before);
    expect_invariants("an order left without its line");
    EXPECT_EQ(idle_lines(), "") << "a clerk's wait held the company's writes";
}

// A goods-in note of widgets waits, once its posting has written, for the
// widgets' stock record that another clerk holds. A third clerk's note of
// bolts is stored as soon as the holder lets go, and the widgets come in.
TEST_P(LockWaitClerks, AThirdClerkStoresWhileAPostingWaitsForAHeldStockRecord) {
    const double before = units_of("WIDGET");
    const int first = start_held_posting("WAIT go\n" + goods_in_to_end, false);
    if (HasFatalFailure()) return;
    third_clerk_stores_once_let_go();

    go();
    EXPECT_EQ(clerk_company::wait(first, hang_bound), 0) << co_.transcript("first") << co_.errors("first");
    const std::string t = co_.transcript("first");
    EXPECT_EQ(t.find(words_of("row_lock_given_up")), std::string::npos) << t;
    EXPECT_EQ(t.find("POPUP stock_locked"), std::string::npos) << t;
    EXPECT_EQ(units_of("WIDGET"), before + 5);
    expect_invariants("a stock record let go in time");
    EXPECT_EQ(idle_lines(), "") << "a clerk's wait held the company's writes";
}

// The holder does not let go: the posting is given up with nothing of it
// kept (the widgets as they were, no page stored), and the clerk is told
// once it is taken back.
TEST_P(LockWaitClerks, APostingIsGivenUpWholeWhenTheStockRecordStaysHeld) {
    const double before = units_of("WIDGET");
    const size_t pages_before = clerk_rows<stkaud_row>("st/stkaud.m").size();
    const int first = start_held_posting("ENTER\nENTER\nF1\nF1\n", true);
    if (HasFatalFailure()) return;
    EXPECT_GE(clerk_company::wait(first, hang_bound), 0) << co_.transcript("first") << co_.errors("first");
    const std::string t = co_.transcript("first");
    const size_t waited = t.find(words_of("row_lock_waiting"));
    ASSERT_NE(waited, std::string::npos) << t;
    EXPECT_NE(t.find(words_of("row_lock_given_up"), waited), std::string::npos) << t;
    EXPECT_EQ(t.find("POPUP stock_locked"), std::string::npos) << t;
    let_go();
    EXPECT_EQ(units_of("WIDGET"), before);
    EXPECT_EQ(clerk_rows<stkaud_row>("st/stkaud.m").size(), pages_before) << t;
    expect_invariants("a stock record that stayed held");
    EXPECT_EQ(idle_lines(), "") << "a clerk's wait held the company's writes";
}

INSTANTIATE_TEST_SUITE_P(Backends, LockWaitClerks, ::testing::Values("sqlite", "pg"),
                         [](const auto& info) { return info.param; });

}  // namespace
