// Programs killed at any moment: each write-heavy step (an order saved, a
// despatch confirmed, the invoice run with its posting, goods received
// against a purchase order) is killed as a power cut would kill it, at a
// moment drawn between its start and its usual end, and then run again.
// The company must hold together, and what the step does must be done
// exactly once: never twice, never half.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/build_paths.h"
#include "common/sales_invoice_posting/sales_invoice_posting.h"
#include "platform/db/company.h"
#include "tables/purchase_orders.h"
#include "tables/sales_ledger.h"
#include "tables/sales_invoices.h"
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

// What Smith's balance holds beyond the value of his orders on file: the
// value of an order stands on the balance exactly while it stands in the
// order's header, so this stays as it was whatever was killed.
double smith_beyond_orders() {
    double beyond = 0;
    for (const slcust_row& c : clerk_rows<slcust_row>("sl/slcust.m"))
        if (clerk_text(c.customer, sizeof c.customer) == "C001") beyond += c.balance;
    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
        if (clerk_text(h.customer, sizeof h.customer) == "C001") beyond -= h.net_total;
    return beyond;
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
std::string despatch_keys(const std::string& order) { return "=" + order + "\nF9\nF6\nF9\nF1\n"; }
const std::string invoice_keys = "F9\nF9\n";
const std::string purchase_keys =
    "F6\nTAB\nTAB\n=S002\nF9\nF9\nF9\n=01\nENTER\n=JUMPERWOOL01\nF9\n=10\nENTER\n=10\nENTER\n=10\nF9\nF1\nF10\nF9\nF1\n";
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
    const double beyond = smith_beyond_orders();
    new_order();
    const microseconds usual = measured(last_);
    usual_ms_ = usual.count() / 1000.0;
    EXPECT_NEAR(smith_beyond_orders(), beyond, 0.005) << "the order entered";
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
        EXPECT_NEAR(smith_beyond_orders(), beyond, 0.005) << "kill " << k << ", seed " << seed_;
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
            if (clerk_text(line.order_no, sizeof line.order_no) == po)
                EXPECT_DOUBLE_EQ(line.qty_received, line.qty_ordered)
                    << po << " " << clerk_text(line.product, sizeof line.product) << ", seed " << seed_;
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

}  // namespace
