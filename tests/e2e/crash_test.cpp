// Programs killed at any moment: each write-heavy step (an order saved, a
// despatch confirmed, the invoice run with its posting, goods received
// against a purchase order) is killed as a power cut would kill it, at a
// moment drawn between its start and its usual end, and then run again.
// The company must hold together, and what the step does must be done
// exactly once: never twice, never half.
//
// Then each step killed at every commit point in turn (the runtime's
// VESTRA_CRASH_AT, just before and just after each), on a company of its
// own for each point, until the step ends by itself: after the clerk's
// rerun the invariants hold and nothing is done twice or lost.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "platform/base/build_paths.h"
#include "platform/db/company.h"
#include "tables/order_picking.h"
#include "tables/purchase_orders.h"
#include "tables/sales_document_print.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

using clock_type = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// A step that does not end within this hangs (the lock waits of a run end
// after about a minute).
constexpr milliseconds hang_bound{90'000};

// Kills per step: VESTRA_CRASH_KILLS, else enough that the kills fall
// inside each step's transactions as well as before and after them.
int kills_per_step() {
    const char* s = std::getenv("VESTRA_CRASH_KILLS");
    const int n = s ? std::atoi(s) : 0;
    return n > 0 ? n : 6;
}

// The seed of the kill moments: VESTRA_CRASH_SEED to repeat a run, else
// drawn (and printed).
unsigned crash_seed() {
    const char* s = std::getenv("VESTRA_CRASH_SEED");
    return s ? unsigned(std::strtoul(s, nullptr, 10)) : std::random_device{}();
}

struct stock_now {
    double units = 0, allocated = 0, on_order = 0;
};
stock_now stock_of(const char* product) {
    for (const stock_row& s : clerk_rows<stock_row>("st/stock.m"))
        if (clerk_text(s.warehouse, sizeof s.warehouse) == "01" && clerk_text(s.product, sizeof s.product) == product)
            return {s.units, s.allocated_qty, s.on_order_qty};
    return {};
}

std::map<std::string, ophead_row> orders() {
    std::map<std::string, ophead_row> m;
    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
        m[clerk_text(h.order_number, sizeof h.order_number)] = h;
    return m;
}

// The keys of each step.
const std::string order_keys =
    "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n=01\nTAB\n=WIDGET\nF9\n=3\nF9\nF9\nF9\nF1\nF9\nF1\n";
// Jones's orders want a ship note: its question after the despatch takes
// an F1 of its own (an order without one leaves that key unused).
std::string despatch_keys(const std::string& order) { return "=" + order + "\nF9\nF6\nF9\nF1\nF1\n"; }
const std::string invoice_keys = "F9\nF9\n";
const std::string purchase_keys =
    "F6\nTAB\nTAB\n=S002\nF9\nF9\nF9\n=01\nENTER\n=JUMPERWOOL01\nF9\n=10\nENTER\n=10\nENTER\n=10\nF9\n"
    "TAB\n=5000\nF9\nF9\nF9\nF1\nF10\nF9\nF1\n";
std::string receipt_keys(const std::string& po) {
    return "F6\nF9\nTAB\n=S002\nTAB\nTAB\nTAB\nTAB\nTAB\n=" + po + "\nF4\nENTER\nF1\nF1\n";
}
// The batches of the sales invoices not posted yet.
std::vector<std::string> unposted_batches() {
    std::vector<std::string> batches;
    for (const slinv_row& row : clerk_rows<slinv_row>("sl/slinv.m")) {
        const std::string batch = clerk_text(row.invoice_key, 6);
        if (row.posted[0] != 'Y' && std::find(batches.begin(), batches.end(), batch) == batches.end())
            batches.push_back(batch);
    }
    return batches;
}

const char* navy[] = {"JUMPERWOOL010008NAVY", "JUMPERWOOL010010NAVY", "JUMPERWOOL010012NAVY"};

class Crashes : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::vector<std::string> backends = clerk_backends();
        if (std::find(backends.begin(), backends.end(), GetParam()) == backends.end())
            GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
        const std::string made = co_.make(GetParam());
        ASSERT_EQ(made, "");
        // Widgets enough for every order of the run.
        run(VESTRAS_BIN, "vstr_stkgrn", {"G"}, "F6\nTAB\n=01\nTAB\n=S001\nF9\n=WIDGET\nTAB\n=1000\nTAB\n=1.20\nF9\nF9\nF1\n");
        rng_.seed(seed_);
    }

    // Runs a program to its end: its transcript; a failure when it does not
    // end well.
    std::string run(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                    const std::string& keys, bool must_succeed = true) {
        const std::string name = "r" + std::to_string(++runs_);
        const auto started = clock_type::now();
        const int status = clerk_company::wait(co_.start(bundle, program, parameters, keys, name), hang_bound);
        last_ = clock_type::now() - started;
        if (must_succeed)
            EXPECT_EQ(status, 0) << program << ":\n" << co_.transcript(name) << co_.errors(name);
        else
            EXPECT_NE(status, -2) << program << " hung:\n" << co_.transcript(name);
        return co_.transcript(name);
    }

    // Starts the program and kills it at a moment drawn between its start
    // and its usual end (measured by a run that was not killed).
    void kill_during(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                     const std::string& keys, microseconds usual) {
        const std::string name = "k" + std::to_string(++runs_);
        std::uniform_int_distribution<long> moment(0, usual.count());
        const microseconds at{moment(rng_)};
        const int pid = co_.start(bundle, program, parameters, keys, name);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(at);
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        if (WIFSIGNALED(st)) ++killed_;
    }

    // Starts the sales ledger's posting of batch in a process of its own
    // (the ledger's batch posting runs the same engine as the invoice
    // run's): its process id. The company is given back first, so that
    // the child opens it afresh as any program does.
    int start_posting(const std::string& batch) {
        dbi_shutdown();
        const pid_t pid = fork();
        if (pid == 0) {
            if (db_company_open("demo") != 0) _exit(3);
            _exit(sl_invoice_post_entry(batch.c_str(), "", 0, "op", 0) >= 0 ? 0 : 1);
        }
        return pid;
    }
    // Posts batch to its end; reopens the company.
    void post(const std::string& batch) {
        const auto started = clock_type::now();
        EXPECT_EQ(clerk_company::wait(start_posting(batch), hang_bound), 0) << "posting of " << batch;
        last_ = clock_type::now() - started;
        ASSERT_EQ(db_company_open("demo"), 0);
    }
    // Every invoice is posted, once: its rows marked, one ledger item each.
    void expect_posted_once(const std::string& after) {
        std::vector<std::string> invoices;
        for (const slinv_row& row : clerk_rows<slinv_row>("sl/slinv.m")) {
            EXPECT_EQ(row.posted[0], 'Y') << clerk_text(row.invoice_key, sizeof row.invoice_key) << " after " << after;
            const std::string invoice = clerk_text(row.invoice_key, 6) + clerk_text(row.invoice_key + 14, 10);
            if (std::find(invoices.begin(), invoices.end(), invoice) == invoices.end()) invoices.push_back(invoice);
        }
        EXPECT_EQ(clerk_rows<slitem_row>("sl/slitem.m").size(), invoices.size()) << "ledger items after " << after;
    }

    void expect_invariants(const std::string& after) {
        const std::vector<std::string> faults = company_invariants_check();
        EXPECT_TRUE(faults.empty()) << "after " << after << ":\n" << company_invariants_text(faults);
    }

    // The order a new order entry is saved under.
    std::string new_order() {
        const std::string t = run(VESTRAD_BIN, "vstr_opord", {""}, order_keys);
        return transcript_value(t, "order_number");
    }

    void report(const char* step, int kills) {
        std::printf("crash on %s, %-26s %d kills (%d while running), usual run %.0f ms\n", GetParam().c_str(), step,
                    kills, killed_, usual_ms_);
        killed_ = 0;
    }

    static microseconds measured(clock_type::duration d) {
        return std::chrono::duration_cast<microseconds>(d);
    }

    clerk_company co_;
    const unsigned seed_ = crash_seed();
    std::mt19937 rng_;
    clock_type::duration last_{};
    double usual_ms_ = 0;
    int runs_ = 0;
    int killed_ = 0;
    int stamps_cleared_ = 0;
    int batches_posted_ = 0;
    std::vector<std::string> left_in_entry_;  // orders whose entry a kill ended
};

// An order saved: after the kill and the clerk's new entry every order is
// whole, and the widgets allocated are those of the orders on file.
TEST_P(Crashes, OrderSave) {
    std::printf("crash seed %u (VESTRA_CRASH_SEED repeats it)\n", seed_);
    const double beyond = balance_beyond_orders("C001");
    new_order();
    const microseconds usual = measured(last_);
    usual_ms_ = usual.count() / 1000.0;
    EXPECT_NEAR(balance_beyond_orders("C001"), beyond, 0.005) << "the order entered";
    for (int k = 0; k < kills_per_step(); ++k) {
        const std::map<std::string, ophead_row> before = orders();
        kill_during(VESTRAD_BIN, "vstr_opord", {""}, order_keys, usual);
        const std::string number = new_order();
        EXPECT_NE(number, "");
        const std::map<std::string, ophead_row> after = orders();
        EXPECT_GE(after.size(), before.size() + 1);
        EXPECT_LE(after.size(), before.size() + 2);
        for (const auto& [n, h] : after)
            if (n != number && !before.count(n)) left_in_entry_.push_back(n);
        expect_invariants("an order save killed, seed " + std::to_string(seed_));
        EXPECT_NEAR(balance_beyond_orders("C001"), beyond, 0.005) << "kill " << k << ", seed " << seed_;
        double allocated = 0;
        for (const opdet_row& l : clerk_rows<opdet_row>("op/opdet.m"))
            if (clerk_text(l.product, sizeof l.product) == "WIDGET" && clerk_text(l.warehouse, sizeof l.warehouse) == "01")
                allocated += l.allocated_qty;
        EXPECT_DOUBLE_EQ(stock_of("WIDGET").allocated, allocated) << "kill " << k << ", seed " << seed_;
        if (HasFailure()) break;
    }
    report("order save", kills_per_step());
    std::printf("  orders whose entry a kill ended: %zu\n", left_in_entry_.size());
}

// A despatch confirmed: the order goes once, its widgets leave stock once.
TEST_P(Crashes, DespatchConfirmation) {
    std::printf("crash seed %u (VESTRA_CRASH_SEED repeats it)\n", seed_);
    microseconds usual{};
    for (int k = 0; k <= kills_per_step(); ++k) {
        const std::string number = new_order();
        run(VESTRAD_BIN, "vstr_opdesp", {""}, "F9\n");
        ASSERT_EQ(orders()[number].status[0], '6') << number;
        const stock_now before = stock_of("WIDGET");
        if (k == 0) {
            run(VESTRAD_BIN, "vstr_opdent", {""}, despatch_keys(number));
            usual = measured(last_);
            usual_ms_ = usual.count() / 1000.0;
        } else {
            kill_during(VESTRAD_BIN, "vstr_opdent", {""}, despatch_keys(number), usual);
            if (orders()[number].status[0] == '6') run(VESTRAD_BIN, "vstr_opdent", {""}, despatch_keys(number));
        }
        EXPECT_EQ(orders()[number].status[0], '7') << number << ", kill " << k << ", seed " << seed_;
        const stock_now after = stock_of("WIDGET");
        EXPECT_DOUBLE_EQ(after.units, before.units - 3) << "kill " << k << ", seed " << seed_;
        EXPECT_DOUBLE_EQ(after.allocated, before.allocated - 3) << "kill " << k << ", seed " << seed_;
        expect_invariants("a despatch killed, seed " + std::to_string(seed_));
        if (HasFailure()) break;
    }
    report("despatch confirmation", kills_per_step());
}

// The invoice run with its posting: every order that went is invoiced
// once, under a number of its own, and its invoice is posted once.
TEST_P(Crashes, InvoiceRunAndPosting) {
    std::printf("crash seed %u (VESTRA_CRASH_SEED repeats it)\n", seed_);
    microseconds usual{};
    for (int k = 0; k <= kills_per_step(); ++k) {
        std::vector<std::string> gone;
        for (int n = 0; n < 2; ++n) gone.push_back(new_order());
        run(VESTRAD_BIN, "vstr_opdesp", {""}, "F9\n");
        for (const std::string& number : gone) run(VESTRAD_BIN, "vstr_opdent", {""}, despatch_keys(number));
        if (k == 0) {
            run(VESTRAD_BIN, "vstr_opinv", {""}, invoice_keys);
            usual = measured(last_);
            usual_ms_ = usual.count() / 1000.0;
        } else {
            kill_during(VESTRAD_BIN, "vstr_opinv", {""}, invoice_keys, usual);
            // A run killed while it holds the invoicing lock leaves its
            // stamp naming it; the clerk clears it as the system keys'
            // maintenance does before he runs the invoices again.
            if (!clerk_company::key_value("OPINVLOCK").empty()) {
                ASSERT_TRUE(co_.set_key("OPINVLOCK", ""));
                ++stamps_cleared_;
            }
            run(VESTRAD_BIN, "vstr_opinv", {""}, invoice_keys);
        }
        // A run killed after its invoices were written and before their
        // posting leaves them marked unposted; the sales ledger posts them.
        for (const std::string& batch : unposted_batches()) {
            post(batch);
            ++batches_posted_;
        }
        expect_posted_once("an invoice run killed, seed " + std::to_string(seed_));
        std::map<std::string, int> invoices_of;
        for (const slinv_row& row : clerk_rows<slinv_row>("sl/slinv.m"))
            ++invoices_of[clerk_text(row.order_no, sizeof row.order_no)];
        const std::map<std::string, ophead_row> now = orders();
        for (const std::string& number : gone) {
            EXPECT_EQ(now.at(number).status[0], '8') << number << ", kill " << k << ", seed " << seed_;
            EXPECT_EQ(invoices_of[number], 1) << number << ", kill " << k << ", seed " << seed_;
        }
        expect_invariants("an invoice run killed, seed " + std::to_string(seed_));
        if (HasFailure()) break;
    }
    report("invoice run and posting", kills_per_step());
    std::printf("  invoicing lock stamps left by a killed run and cleared: %d\n", stamps_cleared_);
    std::printf("  batches left unposted by a killed run and posted: %d\n", batches_posted_);
}

// The posting of an invoice batch to the sales ledger: killed and run
// again, every invoice is posted once and the batch's nominal lines sum
// to nothing.
TEST_P(Crashes, Posting) {
    std::printf("crash seed %u (VESTRA_CRASH_SEED repeats it)\n", seed_);
    // The invoice run leaves its batches for the ledger to post.
    ASSERT_TRUE(co_.set_key("OPSLPOST", "NO"));
    microseconds usual{};
    for (int k = 0; k <= kills_per_step(); ++k) {
        std::vector<std::string> gone;
        for (int n = 0; n < 2; ++n) gone.push_back(new_order());
        run(VESTRAD_BIN, "vstr_opdesp", {""}, "F9\n");
        for (const std::string& number : gone) run(VESTRAD_BIN, "vstr_opdent", {""}, despatch_keys(number));
        run(VESTRAD_BIN, "vstr_opinv", {""}, invoice_keys);
        const std::vector<std::string> batches = unposted_batches();
        ASSERT_EQ(batches.size(), 1u) << "kill " << k;
        if (k == 0) {
            post(batches[0]);
            usual = measured(last_);
            usual_ms_ = usual.count() / 1000.0;
        } else {
            std::uniform_int_distribution<long> moment(0, usual.count());
            const microseconds at{moment(rng_)};
            const int pid = start_posting(batches[0]);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(at);
            kill(pid, SIGKILL);
            int st = 0;
            waitpid(pid, &st, 0);
            if (WIFSIGNALED(st)) ++killed_;
            ASSERT_EQ(db_company_open("demo"), 0);
            post(batches[0]);
        }
        expect_posted_once("a posting killed, kill " + std::to_string(k) + ", seed " + std::to_string(seed_));
        expect_invariants("a posting killed, seed " + std::to_string(seed_));
        if (HasFailure()) break;
    }
    report("posting", kills_per_step());
}

// Goods received against a purchase order: each line is received once,
// in full, and stock grows by what arrived.
TEST_P(Crashes, GoodsReceipt) {
    std::printf("crash seed %u (VESTRA_CRASH_SEED repeats it)\n", seed_);
    microseconds usual{};
    for (int k = 0; k <= kills_per_step(); ++k) {
        const std::string po = transcript_value(run(VESTRAP_BIN, "vstr_poord", {""}, purchase_keys), "order_no");
        ASSERT_NE(po, "");
        stock_now before[3];
        for (int i = 0; i < 3; ++i) before[i] = stock_of(navy[i]);
        if (k == 0) {
            run(VESTRAP_BIN, "vstr_porecp", {}, receipt_keys(po));
            usual = measured(last_);
            usual_ms_ = usual.count() / 1000.0;
        } else {
            kill_during(VESTRAP_BIN, "vstr_porecp", {}, receipt_keys(po), usual);
            // The clerk receives what is still outstanding; an order
            // received in full before the kill has nothing left to take.
            run(VESTRAP_BIN, "vstr_porecp", {}, receipt_keys(po), false);
        }
        for (const podet_row& line : clerk_rows<podet_row>("po/podet.m"))
            if (clerk_text(line.order_no, sizeof line.order_no) == po) {
                EXPECT_DOUBLE_EQ(line.qty_received, line.qty_ordered)
                    << po << " " << clerk_text(line.product, sizeof line.product) << ", seed " << seed_;
            }
        for (int i = 0; i < 3; ++i) {
            const stock_now after = stock_of(navy[i]);
            EXPECT_DOUBLE_EQ(after.units, before[i].units + 10) << navy[i] << ", kill " << k << ", seed " << seed_;
            EXPECT_DOUBLE_EQ(after.on_order, before[i].on_order - 10) << navy[i] << ", kill " << k;
        }
        expect_invariants("a goods receipt killed, seed " + std::to_string(seed_));
        if (HasFailure()) break;
    }
    report("goods receipt", kills_per_step());
}

INSTANTIATE_TEST_SUITE_P(Backends, Crashes, ::testing::Values("sqlite", "pg"),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------- every commit point

// Jones's dresses through the grid: two of size 8, three of size 10 and
// one of size 12, in navy.
const std::string grid_order_keys =
    "F6\nTAB\nTAB\nTAB\nTAB\n=C002\nF9\nF9\nF9\n=01\nTAB\n=SUMMERDRESS1\nF9\n=2\nTAB\n=3\nTAB\n=1\nF9\n"
    "F1\nF1\nF1\n"  // each line's batches are left to the picking
    "F1\nF9\nF1\n";
const char* const dresses[] = {"SUMMERDRESS10008NAVY", "SUMMERDRESS10010NAVY", "SUMMERDRESS10012NAVY"};
// What grid_order_keys orders of each dress.
const double grid_quantities[] = {2, 3, 1};
const double dresses_ordered[] = {2, 3, 1};
// The picking list of one order: built on a new list (F6 the next free
// number), or, for an order already on a list, brought up to date.
std::string picking_keys(const std::string& order, bool on_a_list) {
    return "=C\nF9\n=i\nENTER\nENTER\nENTER\nENTER\n=" + order +
           (on_a_list ? "\nF9\nF9\nF9\nF9\nF1\n" : "\nF9\nF9\nF9\nF6\nF9\nF9\nF1\n");
}
// The ship notes of department 01.
const std::string ship_note_keys = "=01\nF9\nF9\n";
// Goods in: ten widgets, five lamps and seven dresses of size 14 in sand.
const std::string goods_in_keys =
    "F6\nTAB\n=01\nTAB\n=S001\nF9\n=WIDGET\nTAB\n=10\nTAB\n=1.20\nTAB\nTAB\nTAB\nTAB\nTAB\n=LAMP\nTAB\n=5\nTAB\n"
    "=10.00\nTAB\nTAB\nTAB\nTAB\nTAB\n=SUMMERDRESS10014SAND\nTAB\n=7\nTAB\n=16.00\nF9\nF9\nF1\n";
const struct {
    const char* product;
    double qty;
} goods_in[] = {{"WIDGET", 10}, {"LAMP", 5}, {"SUMMERDRESS10014SAND", 7}};

// A crash point's faults: what the run and the clerk's rerun left wrong.
using faults_type = std::vector<std::string>;

class CrashPoints : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::vector<std::string> backends = clerk_backends();
        if (std::find(backends.begin(), backends.end(), GetParam()) == backends.end())
            GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
    }
    void TearDown() override { co_.reset(); }

    // A demonstration company of its own for the next crash point.
    void fresh() {
        co_.reset();
        co_ = std::make_unique<clerk_company>();
        const std::string made = co_->make(GetParam());
        ASSERT_EQ(made, "");
    }

    // Runs a program to its end: its transcript; a failure when it does not
    // end well.
    std::string run(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                    const std::string& keys, bool must_succeed = true) {
        const std::string name = "r" + std::to_string(++runs_);
        const int status = clerk_company::wait(co_->start(bundle, program, parameters, keys, name), hang_bound);
        if (must_succeed)
            EXPECT_EQ(status, 0) << program << ":\n" << co_->transcript(name) << co_->errors(name);
        else
            EXPECT_NE(status, -2) << program << " hung:\n" << co_->transcript(name);
        last_transcript_ = co_->transcript(name);
        return last_transcript_;
    }

    // Runs the step's program under VESTRA_CRASH_AT=at: true when the
    // setting killed it, false when it ended by itself (and well).
    bool killed_at(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                   const std::string& keys, const std::string& at) {
        const std::string name = "c" + std::to_string(++runs_);
        const int pid = co_->start(bundle, program, parameters, keys, name, {"VESTRA_CRASH_AT=" + at});
        const int status = clerk_company::wait(pid, hang_bound);
        last_transcript_ = co_->transcript(name);
        if (status == -1) return true;
        EXPECT_EQ(status, 0) << program << " at VESTRA_CRASH_AT=" << at << ":\n"
                             << last_transcript_ << co_->errors(name);
        return false;
    }

    // The step at every commit point in turn: on a fresh company, prepare,
    // then the step killed by the setting at point n (before it reaches
    // the store, then n+ after), the clerk's rerun, and the checks (which
    // add to the faults); until the step ends by itself, which is checked
    // as it stands. Prints the number of points; each point whose checks
    // find a fault is a failure naming it.
    void every_point(const char* step, const std::function<void()>& prepare,
                     const std::function<bool(const std::string&)>& step_at, const std::function<void()>& rerun,
                     const std::function<void(faults_type&)>& check) {
        int points = 0;
        std::vector<std::string> failing;
        for (int n = 1;; ++n) {
            ASSERT_LE(n, 400) << step << " never ended by itself";
            bool ended = false;
            for (const bool after : {false, true}) {
                const std::string at = std::to_string(n) + (after ? "+" : "");
                fresh();
                if (HasFatalFailure()) return;
                prepare();
                if (HasFatalFailure()) return;
                ended = !step_at(at);
                if (!ended) rerun();
                faults_type faults;
                check(faults);
                const std::vector<std::string> broken = company_invariants_check();
                faults.insert(faults.end(), broken.begin(), broken.end());
                const std::string where = ended ? "the step run to its end" : "VESTRA_CRASH_AT=" + at;
                if (!faults.empty()) {
                    failing.push_back(where);
                    ADD_FAILURE() << step << " on " << GetParam() << ", " << where << ":\n"
                                  << company_invariants_text(faults);
                }
                if (ended) break;
            }
            if (ended) break;
            points = n;
        }
        std::printf("crash points of %s on %s: %d\n", step, GetParam().c_str(), points);
        if (!failing.empty()) {
            std::string list;
            for (const std::string& f : failing) list += (list.empty() ? "" : ", ") + f;
            std::printf("  failing: %s\n", list.c_str());
        }
    }

    // The lines of an order.
    static std::vector<opdet_row> lines_of(const std::string& order) {
        std::vector<opdet_row> lines;
        for (const opdet_row& l : clerk_rows<opdet_row>("op/opdet.m"))
            if (clerk_text(l.line_key, 10) == order) lines.push_back(l);
        return lines;
    }
    static char status_of(const std::string& order) {
        const std::map<std::string, ophead_row> all = orders();
        const auto at = all.find(order);
        return at == all.end() ? '?' : at->second.status[0];
    }
    // Rewrites the header of order as change leaves it; false when it
    // cannot.
    static bool change_order(const std::string& order, const std::function<void(ophead_row&)>& change) {
        const int h = dbi_open("op/ophead.m", 1, 0, 0);
        if (h < 0) return false;
        char key[16] = {};
        std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
        ophead_row row{};
        bool done = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
        if (done) {
            change(row);
            done = dbi_rewrt(h, &row, sizeof row, 0) >= 0;
        }
        dbi_close(h, 0);
        return done;
    }
    // What customer's balance holds beyond the value of his orders on file.
    static double beyond_orders(const char* customer) {
        double beyond = 0;
        for (const slcust_row& c : clerk_rows<slcust_row>("sl/slcust.m"))
            if (clerk_text(c.customer, sizeof c.customer) == customer) beyond += c.balance;
        for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
            if (clerk_text(h.customer, sizeof h.customer) == customer) beyond -= h.net_total;
        return beyond;
    }
    static stock_now dress_stock(int i) { return stock_of(dresses[i]); }
    static bool differ(double a, double b) { return std::fabs(a - b) > 0.005; }
    static std::string figure(double v) {
        char out[32];
        std::snprintf(out, sizeof out, "%.2f", v);
        return out;
    }

    // The order a grid order entry saved: 000002 on a fresh demo company.
    std::string enter_grid_order() {
        return transcript_value(run(VESTRAD_BIN, "vstr_opord", {""}, grid_order_keys), "order_number");
    }
    void despatch_notes() { run(VESTRAD_BIN, "vstr_opdesp", {""}, "F9\n"); }
    void despatch(const std::string& order) { run(VESTRAD_BIN, "vstr_opdent", {""}, despatch_keys(order)); }

    std::unique_ptr<clerk_company> co_;
    std::string last_transcript_;
    int runs_ = 0;
};

// An order of three sizes through the grid: after the clerk enters it
// again, each order left holds the grid's lines it stored, in the grid's
// order and each whole (none, the first, the first two or all three, with
// totals that count them), and what the customer's balance and the stock
// hold agrees. Each line of the grid is stored with its header before the
// next one is made, so that no question of the next line waits with the
// company's writes held.
TEST_P(CrashPoints, OrderSaveWithAGrid) {
    std::set<std::string> before;
    double beyond = 0;
    bool rerun_done = false;
    every_point(
        "order save with a grid",
        [&] {
            before.clear();
            for (const auto& [n, h] : orders()) before.insert(n);
            beyond = beyond_orders("C002");
            rerun_done = false;
        },
        [&](const std::string& at) { return killed_at(VESTRAD_BIN, "vstr_opord", {""}, grid_order_keys, at); },
        [&] {
            // The clerk does not know whether his order was taken: he
            // enters it again.
            rerun_done = true;
            enter_grid_order();
        },
        [&](faults_type& faults) {
            int fresh_orders = 0;
            for (const auto& entry : orders()) {
                const std::string& n = entry.first;
                if (before.count(n)) continue;
                ++fresh_orders;
                // Its totals against its lines are the invariants' to check.
                const std::vector<opdet_row> lines = lines_of(n);
                if (lines.size() > 3)
                    faults.push_back("order " + n + ": " + std::to_string(lines.size()) + " lines of a grid of 3");
                for (size_t i = 0; i < lines.size() && i < 3; ++i) {
                    const opdet_row& l = lines[i];
                    const std::string stock = clerk_text(l.warehouse, sizeof l.warehouse) +
                                              clerk_text(l.product, sizeof l.product);
                    if (stock != std::string("01") + dresses[i] || l.ordered_qty != grid_quantities[i])
                        faults.push_back("order " + n + ": line " + std::to_string(i + 1) + " is not the grid's " +
                                         dresses[i]);
                }
            }
            if (fresh_orders < 1 || fresh_orders > (rerun_done ? 2 : 1))
                faults.push_back(std::to_string(fresh_orders) + " orders entered");
            if (differ(beyond_orders("C002"), beyond))
                faults.push_back("C002's balance beyond his orders " + figure(beyond_orders("C002")) + ", before " +
                                 figure(beyond));
        });
}

// A despatch confirmed at the terminal: the order goes once, its dresses
// leave stock once.
TEST_P(CrashPoints, DespatchConfirmation) {
    std::string order;
    stock_now before[3];
    every_point(
        "despatch confirmation",
        [&] {
            order = enter_grid_order();
            despatch_notes();
            ASSERT_EQ(status_of(order), '6') << order;
            for (int i = 0; i < 3; ++i) before[i] = dress_stock(i);
        },
        [&](const std::string& at) { return killed_at(VESTRAD_BIN, "vstr_opdent", {""}, despatch_keys(order), at); },
        [&] {
            if (status_of(order) == '6') despatch(order);
        },
        [&](faults_type& faults) {
            if (status_of(order) != '7') faults.push_back("order " + order + " at status " + status_of(order));
            for (int i = 0; i < 3; ++i) {
                const stock_now now = dress_stock(i);
                if (differ(now.units, before[i].units - dresses_ordered[i]) ||
                    differ(now.allocated, before[i].allocated - dresses_ordered[i]))
                    faults.push_back(std::string(dresses[i]) + ": " + figure(now.units) + " in stock, " +
                                     figure(now.allocated) + " allocated; before " + figure(before[i].units) + ", " +
                                     figure(before[i].allocated));
            }
        });
}

// The despatch-note run over the orders awaiting despatch: each is sent
// once its note stands whole in the spool (the invariants look for it).
TEST_P(CrashPoints, DespatchNoteRun) {
    std::vector<std::string> waiting;
    every_point(
        "despatch-note run",
        [&] { waiting = {enter_grid_order(), "000901", "000902"}; },
        [&](const std::string& at) { return killed_at(VESTRAD_BIN, "vstr_opdesp", {""}, "F9\n", at); },
        [&] { despatch_notes(); },
        [&](faults_type& faults) {
            for (const std::string& n : waiting)
                if (status_of(n) != '6') faults.push_back("order " + n + " at status " + status_of(n));
        });
}

// The picking list of one order: the order is on one list, each of its
// lines picked once, the list printed whole (the invariants look for it).
TEST_P(CrashPoints, PickingRun) {
    std::string order;
    every_point(
        "picking run",
        [&] { order = enter_grid_order(); },
        [&](const std::string& at) {
            return killed_at(VESTRAD_BIN, "vstr_oppickle", {}, picking_keys(order, false), at);
        },
        [&] {
            const std::string list = clerk_text(orders()[order].picking_status, 6);
            run(VESTRAD_BIN, "vstr_oppickle", {}, picking_keys(order, !list.empty()));
        },
        [&](faults_type& faults) {
            const std::string list = clerk_text(orders()[order].picking_status, 6);
            if (list.empty()) faults.push_back("order " + order + " on no picking list");
            std::map<std::string, double> picked;
            for (const oppick_row& p : clerk_rows<oppick_row>("op/oppick.m"))
                if (clerk_text(p.line_ref, 10) == order)
                    picked[clerk_text(p.list_number, sizeof p.list_number) + " " +
                           clerk_text(p.product, sizeof p.product)] += p.pick_qty;
            for (int i = 0; i < 3; ++i) {
                const double qty = picked[list + " " + dresses[i]];
                if (differ(qty, dresses_ordered[i]))
                    faults.push_back(std::string(dresses[i]) + ": " + figure(qty) + " to pick on list " + list);
            }
            if (picked.size() != 3) faults.push_back(std::to_string(picked.size()) + " rows of lists and products");
        });
}

// The ship-note run of department 01 over a despatched order: its note is
// printed whole (the invariants look for it), it is marked printed once
// and its shipping history has one row.
TEST_P(CrashPoints, ShipNoteRun) {
    std::string order;
    every_point(
        "ship-note run",
        [&] {
            order = enter_grid_order();
            despatch_notes();
            despatch(order);
            ASSERT_EQ(status_of(order), '7') << order;
            // The demo company keeps department 01's keys (its transfers'
            // notes number from them); the run starts them from 0.
            ASSERT_TRUE(co_->set_key("LASTSHNO01", "0000000000"));
            ASSERT_TRUE(co_->set_key("LASTSHFM01", "0000000000"));
            ASSERT_TRUE(change_order(order, [](ophead_row& h) {
                h.ship_note_flag[0] = 'Y';
                field_pad(h.shipping_department, sizeof h.shipping_department, "01");
            }));
        },
        [&](const std::string& at) { return killed_at(VESTRAD_BIN, "vstr_opshippr", {"P"}, ship_note_keys, at); },
        [&] { run(VESTRAD_BIN, "vstr_opshippr", {"P"}, ship_note_keys); },
        [&](faults_type& faults) {
            const ophead_row h = orders()[order];
            if (h.ship_note_flag[0] != 'P')
                faults.push_back("order " + order + ": ship-note indicator " + std::string(1, h.ship_note_flag[0]));
            int history = 0;
            for (const stshist_row& r : clerk_rows<stshist_row>("st/stshist.m"))
                if (clerk_text(r.source, sizeof r.source) == "OP" + order) ++history;
            if (history != 1)
                faults.push_back("order " + order + ": " + std::to_string(history) + " shipping history rows");
        });
}

// The invoice run with its posting over two despatched orders: each is
// invoiced once, under a number of its own, and posted once with one
// ledger item; a stamp of the invoicing lock left by the kill is cleared
// as the clerk clears it.
TEST_P(CrashPoints, InvoiceRunWithItsPosting) {
    std::vector<std::string> gone;
    every_point(
        "invoice run with its posting",
        [&] {
            gone = {enter_grid_order(), "000901"};
            despatch_notes();
            for (const std::string& n : gone) despatch(n);
            for (const std::string& n : gone) ASSERT_EQ(status_of(n), '7') << n;
        },
        [&](const std::string& at) { return killed_at(VESTRAD_BIN, "vstr_opinv", {""}, invoice_keys, at); },
        [&] {
            if (!clerk_company::key_value("OPINVLOCK").empty()) { ASSERT_TRUE(co_->set_key("OPINVLOCK", "")); }
            run(VESTRAD_BIN, "vstr_opinv", {""}, invoice_keys);
        },
        [&](faults_type& faults) {
            std::map<std::string, std::set<std::string>> invoices_of;
            for (const slinv_row& row : clerk_rows<slinv_row>("sl/slinv.m")) {
                if (row.posted[0] != 'Y')
                    faults.push_back("invoice row " + clerk_text(row.invoice_key, sizeof row.invoice_key) +
                                     " not posted");
                invoices_of[clerk_text(row.order_no, sizeof row.order_no)].insert(clerk_text(row.invoice_key + 14, 10));
            }
            std::map<std::string, int> items;
            for (const slitem_row& i : clerk_rows<slitem_row>("sl/slitem.m"))
                ++items[clerk_text(i.reference, sizeof i.reference)];
            for (const std::string& n : gone) {
                if (status_of(n) != '8') faults.push_back("order " + n + " at status " + status_of(n));
                if (invoices_of[n].size() != 1)
                    faults.push_back("order " + n + ": " + std::to_string(invoices_of[n].size()) + " invoices");
                for (const std::string& invoice : invoices_of[n])
                    if (items[invoice] != 1)
                        faults.push_back("invoice " + invoice + ": " + std::to_string(items[invoice]) +
                                         " ledger items");
            }
        });
}

// Goods received against a purchase order of three jumpers: each line is
// received once, in full, and stock grows by what arrived.
TEST_P(CrashPoints, GoodsReceipt) {
    std::string po;
    every_point(
        "goods receipt",
        [&] {
            po = transcript_value(run(VESTRAP_BIN, "vstr_poord", {""}, purchase_keys), "order_no");
            ASSERT_NE(po, "");
        },
        [&](const std::string& at) { return killed_at(VESTRAP_BIN, "vstr_porecp", {}, receipt_keys(po), at); },
        // The clerk receives what is still outstanding; an order received
        // in full before the kill has nothing left to take.
        [&] { run(VESTRAP_BIN, "vstr_porecp", {}, receipt_keys(po), false); },
        [&](faults_type& faults) {
            for (const podet_row& line : clerk_rows<podet_row>("po/podet.m"))
                if (clerk_text(line.order_no, sizeof line.order_no) == po &&
                    differ(line.qty_received, line.qty_ordered))
                    faults.push_back(po + " " + clerk_text(line.product, sizeof line.product) + ": " +
                                     figure(line.qty_received) + " of " + figure(line.qty_ordered) + " received");
            for (const char* jumper : navy) {
                const stock_now now = stock_of(jumper);
                if (differ(now.units, 10) || differ(now.on_order, 0))
                    faults.push_back(std::string(jumper) + ": " + figure(now.units) + " in stock, " +
                                     figure(now.on_order) + " on order");
            }
        });
}

// Goods in of three products in one transaction: each is moved once, and
// the clerk enters them again only when none was moved.
TEST_P(CrashPoints, GoodsIn) {
    stock_now before[3];
    every_point(
        "goods in",
        [&] {
            for (int i = 0; i < 3; ++i) before[i] = stock_of(goods_in[i].product);
        },
        [&](const std::string& at) { return killed_at(VESTRAS_BIN, "vstr_stkgrn", {"G"}, goods_in_keys, at); },
        [&] {
            bool none = true;
            for (int i = 0; i < 3; ++i) none = none && !differ(stock_of(goods_in[i].product).units, before[i].units);
            if (none) run(VESTRAS_BIN, "vstr_stkgrn", {"G"}, goods_in_keys);
        },
        [&](faults_type& faults) {
            for (int i = 0; i < 3; ++i) {
                const double now = stock_of(goods_in[i].product).units;
                if (differ(now, before[i].units + goods_in[i].qty))
                    faults.push_back(std::string(goods_in[i].product) + ": " + figure(now) + " in stock, before " +
                                     figure(before[i].units) + " and " + figure(goods_in[i].qty) + " in");
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Backends, CrashPoints, ::testing::Values("sqlite", "pg"),
                         [](const auto& info) { return info.param; });

}  // namespace
