// Many clerks at once on one company: sixteen programs of the bundles run
// side by side as processes of their own for a bounded time, entering
// orders for the same product, confirming their despatch, taking goods in
// and, half-way through, running the invoices. Afterwards the company
// holds together and holds exactly what the clerks' transcripts say they
// did.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "platform/base/build_paths.h"
#include "platform/db/company.h"
#include "stock/goods_in/goods_in_page.h"
#include "tables/sales_invoices.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int clerks = 16;
// A clerk's program that runs longer than this hangs: the lock waits of a
// run without a user end after about a minute.
constexpr milliseconds hang_bound{90'000};

// How long the clerks work, in seconds: VESTRA_LOAD_SECONDS, else a short
// day that keeps the suite's time modest.
int load_seconds() {
    const char* s = std::getenv("VESTRA_LOAD_SECONDS");
    const int n = s ? std::atoi(s) : 0;
    return n > 0 ? n : 20;
}

double widget_units() {
    for (const stock_row& s : clerk_rows<stock_row>("st/stock.m"))
        if (clerk_text(s.warehouse, sizeof s.warehouse) == "01" && clerk_text(s.product, sizeof s.product) == "WIDGET")
            return s.units;
    return -1;
}

double widget_allocated() {
    for (const stock_row& s : clerk_rows<stock_row>("st/stock.m"))
        if (clerk_text(s.warehouse, sizeof s.warehouse) == "01" && clerk_text(s.product, sizeof s.product) == "WIDGET")
            return s.allocated_qty;
    return -1;
}

// What each kind of clerk does at the terminal.
enum class duty { order, despatch_notes, despatch, goods_in, invoices };

// A program a clerk is running.
struct clerk_run {
    int pid = -1;
    duty what = duty::order;
    std::string name;
    std::string order;  // the order a despatch clerk confirms
    double quantity = 0;
    clock_type::time_point started;
};

class ManyClerks : public ::testing::TestWithParam<std::string> {};

TEST_P(ManyClerks, WorkTogetherAndLoseNothing) {
    const std::vector<std::string> backends = clerk_backends();
    if (std::find(backends.begin(), backends.end(), GetParam()) == backends.end())
        GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
    clerk_company co;
    const std::string made = co.make(GetParam());
    ASSERT_EQ(made, "");

    // Widgets enough for every order of the day come in first.
    const int stocked = clerk_company::wait(
        co.start(VESTRAS_BIN, "vstr_stkgrn", {"G"},
                 "F6\nTAB\n=01\nTAB\n=S001\nF9\n=WIDGET\nTAB\n=10000\nTAB\n=1.20\nF9\nF9\nF1\n", "stock"),
        hang_bound);
    ASSERT_EQ(stocked, 0) << co.transcript("stock") << co.errors("stock");
    const double units_before = widget_units();
    std::set<std::string> orders_before;
    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
        orders_before.insert(clerk_text(h.order_number, sizeof h.order_number));

    // The clerks' duties: nine take orders, one prints the despatch notes
    // over and over, three confirm despatches, two take goods in, and one
    // runs the invoices once the day is half gone.
    duty duties[clerks];
    for (int c = 0; c < clerks; ++c) duties[c] = duty::order;
    duties[9] = duty::despatch_notes;
    duties[10] = duties[11] = duties[12] = duty::despatch;
    duties[13] = duties[14] = duty::goods_in;
    duties[15] = duty::invoices;

    std::vector<clerk_run> running(clerks);
    std::deque<std::string> to_despatch;  // orders whose notes are printed
    std::vector<std::string> entered;     // orders saved, notes not yet printed
    std::map<std::string, double> ordered, despatched;
    std::vector<std::string> goods_in_numbers;
    double goods_in_total = 0;
    std::map<std::string, int> done;
    std::vector<std::string> failures;
    std::map<std::string, int> turned_away;
    std::set<std::string> interrupted;  // orders whose clerk was turned away
    std::map<std::string, std::string> interrupted_by;  // ... and how, the end of his transcript
    int runs = 0;
    bool invoiced = false;
    const auto began = clock_type::now();
    const auto day_end = began + std::chrono::seconds(load_seconds());
    const auto midday = began + (day_end - began) / 2;

    const auto start = [&](int c) {
        clerk_run r;
        r.what = duties[c];
        r.name = "c" + std::to_string(c) + "-" + std::to_string(runs + 1);
        r.started = clock_type::now();
        switch (r.what) {
        case duty::order:
            r.quantity = 1 + (runs % 3);
            r.pid = co.start(VESTRAD_BIN, "vstr_opord", {""},
                             "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n=01\nTAB\n=WIDGET\nF9\n=" +
                                 std::to_string(int(r.quantity)) + "\nF9\nF9\nF9\nF1\nF9\nF1\n",
                             r.name);
            break;
        case duty::despatch_notes:
            r.pid = co.start(VESTRAD_BIN, "vstr_opdesp", {""}, "F9\n", r.name);
            break;
        case duty::despatch:
            if (to_despatch.empty()) return;
            r.order = to_despatch.front();
            to_despatch.pop_front();
            r.pid = co.start(VESTRAD_BIN, "vstr_opdent", {""}, "=" + r.order + "\nF9\nF6\nF9\nF1\n", r.name);
            break;
        case duty::goods_in:
            r.quantity = 5;
            r.pid = co.start(VESTRAS_BIN, "vstr_stkgrn", {"G"},
                             "F6\nTAB\n=01\nTAB\n=S001\nF9\n=WIDGET\nTAB\n=5\nTAB\n=1.20\nF9\nF9\nF1\n", r.name);
            break;
        case duty::invoices:
            if (invoiced || clock_type::now() < midday) return;
            invoiced = true;
            r.pid = co.start(VESTRAD_BIN, "vstr_opinv", {""}, "F9\nF9\n", r.name);
            break;
        }
        if (r.pid < 0) failures.push_back(r.name + " did not start");
        else ++runs;
        running[c] = r;
    };
    // What a clerk's transcript says was done, once its program has ended.
    const auto ended = [&](const clerk_run& r, int status) {
        const std::string transcript = co.transcript(r.name);
        if (status != 0) {
            // A clerk who meets another's lock is asked to try again by a
            // pop-up his script did not expect: his run ends there, having
            // done nothing he can claim, and he starts over.
            std::string shown;
            for (size_t popup = transcript.find("\nPOPUP "); popup != std::string::npos && shown.empty();
                 popup = transcript.find("\nPOPUP ", popup + 1)) {
                const std::string line = transcript.substr(popup + 1, transcript.find('\n', popup + 1) - popup - 1);
                // A save answered LOCKED (-8) gave its rows way to another
                // writer that waited for them: a lock turned him away too.
                const bool save_gave_way =
                    line.find("write_failed") != std::string::npos && line.find("\"-8\"") != std::string::npos;
                if (line.find("_locked") != std::string::npos || line.find("record_in_use") != std::string::npos ||
                    save_gave_way)
                    shown = line;
            }
            if (status > 0 && !shown.empty() && transcript.find("\nSCRIPT ") != std::string::npos) {
                ++turned_away[shown];
                if (r.what == duty::order) {
                    const std::string number = transcript_value(transcript, "order_number");
                    if (!number.empty() && (ordered.count(number) || !interrupted.insert(number).second))
                        failures.push_back(r.name + " was given order number " + number + " twice");
                    interrupted_by[number] = transcript.substr(transcript.size() > 1500 ? transcript.size() - 1500 : 0);
                }
                if (r.what == duty::despatch) {
                    // He looks the order up again: gone if his despatch was
                    // made before the lock stopped him, else he tries again.
                    char now = '?';
                    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
                        if (clerk_text(h.order_number, sizeof h.order_number) == r.order) now = h.status[0];
                    if (now >= '7' && now <= '9')
                        despatched[r.order] = ordered[r.order];
                    else
                        to_despatch.push_front(r.order);
                }
                if (r.what == duty::goods_in) {
                    // The pop-up may have come after his transaction was
                    // posted (his next key answered it and the posting went
                    // on): its pages on file say so.
                    const std::string number = transcript_value(transcript, "transaction");
                    bool posted = false;
                    for (const goods_in_page& page : clerk_rows<goods_in_page>("st/stkaud.m"))
                        if (!number.empty() && page.key[0] == 'G' &&
                            clerk_text(page.key + 1, 5) == clerk_text(number.c_str(), 5))
                            posted = true;
                    if (posted) {
                        goods_in_numbers.push_back(number);
                        goods_in_total += r.quantity;
                        ++done["goods in posted before a lock"];
                    }
                }
                if (r.what == duty::invoices) invoiced = false;
                return;
            }
            failures.push_back(r.name + (status == -2 ? " hung and was killed" : " ended with " + std::to_string(status)) +
                               "\n" + transcript.substr(transcript.size() > 3000 ? transcript.size() - 3000 : 0) +
                               co.errors(r.name));
            return;
        }
        ++done[r.what == duty::order            ? "orders entered"
               : r.what == duty::despatch_notes ? "despatch-note runs"
               : r.what == duty::despatch       ? "despatches confirmed"
               : r.what == duty::goods_in       ? "goods in"
                                                : "invoice runs"];
        switch (r.what) {
        case duty::order: {
            const std::string number = transcript_value(transcript, "order_number");
            if (number.empty() || ordered.count(number) || interrupted.count(number)) {
                failures.push_back(r.name + " was given order number \"" + number + "\" twice");
                return;
            }
            ordered[number] = r.quantity;
            entered.push_back(number);
            break;
        }
        case duty::despatch_notes:
            break;
        case duty::despatch:
            if (transcript.find("FORM header (op/despatch_confirm)") != std::string::npos)
                despatched[r.order] = ordered[r.order];
            else
                failures.push_back(r.name + " did not despatch " + r.order + "\n" + transcript);
            break;
        case duty::goods_in: {
            const std::string number = transcript_value(transcript, "transaction");
            goods_in_numbers.push_back(number);
            goods_in_total += r.quantity;
            break;
        }
        case duty::invoices:
            break;
        }
    };

    std::vector<std::string> notes_cover;  // the orders saved before a notes run began
    while (true) {
        const auto now = clock_type::now();
        bool any = false;
        for (int c = 0; c < clerks; ++c) {
            clerk_run& r = running[c];
            if (r.pid > 0) {
                any = true;
                int st = 0;
                const pid_t w = waitpid(r.pid, &st, WNOHANG);
                int status;
                if (w == r.pid)
                    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                else if (now - r.started > hang_bound)
                    status = clerk_company::wait(r.pid, milliseconds(0));
                else
                    continue;
                ended(r, status);
                // The orders saved before a notes run began have their
                // notes once it ends well.
                if (r.what == duty::despatch_notes && status == 0)
                    for (const std::string& n : notes_cover) to_despatch.push_back(n);
                if (r.what == duty::despatch_notes) {
                    entered.erase(entered.begin(), entered.begin() + std::min(entered.size(), notes_cover.size()));
                    notes_cover.clear();
                }
                r.pid = -1;
            }
            // The invoice clerk whose run a lock turned away runs it again
            // after the others have gone home, until it is done.
            const bool invoices_owed = duties[c] == duty::invoices && done["invoice runs"] == 0 &&
                                       now < day_end + hang_bound;
            if (now < day_end || invoices_owed) {
                if (duties[c] == duty::despatch_notes) notes_cover = entered;
                start(c);
                if (running[c].pid > 0) any = true;
            }
        }
        if (!any && now >= day_end) break;
        std::this_thread::sleep_for(milliseconds(5));
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - began).count();

    EXPECT_TRUE(failures.empty()) << failures.size() << " clerks failed; the first:\n" << failures.front();
    ASSERT_EQ(db_company_open("demo"), 0) << dbi_errmsg();
    const std::vector<std::string> faults = company_invariants_check();
    EXPECT_TRUE(faults.empty()) << company_invariants_text(faults) << [&] {
        std::string told;
        for (const std::string& f : faults)
            for (const auto& [number, end] : interrupted_by)
                if (f.find("order " + number + ":") != std::string::npos) told += number + " was being entered when:\n" + end;
        return told;
    }();

    // Every order a clerk saved is on file once, as he entered it, and no
    // other order appeared.
    std::map<std::string, char> status;
    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m")) {
        const std::string number = clerk_text(h.order_number, sizeof h.order_number);
        if (!orders_before.count(number)) status[number] = h.status[0];
    }
    std::map<std::string, double> on_file;
    double allocated = 0;
    for (const opdet_row& l : clerk_rows<opdet_row>("op/opdet.m")) {
        const std::string number = clerk_text(l.line_key, 10);
        if (!orders_before.count(number)) on_file[number] += l.ordered_qty;
        if (clerk_text(l.product, sizeof l.product) == "WIDGET" && clerk_text(l.warehouse, sizeof l.warehouse) == "01")
            allocated += l.allocated_qty - l.despatched_qty;
    }
    // Every order on file is one a clerk saved, as he entered it, or the
    // one a clerk was entering when a lock turned him away.
    for (const auto& [number, s] : status)
        if (!ordered.count(number)) { EXPECT_TRUE(interrupted.count(number)) << number << " was entered by nobody"; }
    for (const auto& [number, quantity] : ordered) {
        EXPECT_TRUE(status.count(number)) << number << " was saved and is lost";
        EXPECT_DOUBLE_EQ(on_file[number], quantity) << number;
    }
    for (const auto& [number, quantity] : despatched) EXPECT_GE(status[number], '7') << number;
    for (const auto& [number, s] : status)
        if (!despatched.count(number)) { EXPECT_LT(s, '7') << number << " despatched by nobody"; }
    // The widgets in stock are those there were, and those taken in, less
    // those despatched.
    double out = 0;
    for (const auto& [number, quantity] : despatched) out += quantity;
    EXPECT_DOUBLE_EQ(widget_units(), units_before + goods_in_total - out);
    // Every allocation of the orders' lines reached the stock record.
    EXPECT_DOUBLE_EQ(widget_allocated(), allocated);
    // Each goods-in transaction has a number of its own.
    const std::set<std::string> distinct(goods_in_numbers.begin(), goods_in_numbers.end());
    EXPECT_EQ(distinct.size(), goods_in_numbers.size());
    EXPECT_EQ(done["invoice runs"], 1);
    int invoiced_orders = 0;
    for (const auto& [number, s] : status) invoiced_orders += s == '8';

    int transactions = 0;
    for (const auto& [what, n] : done) transactions += n;
    std::printf("load on %s: %d clerks, %d programs run, %d transactions in %.1f s (%.1f a second)\n",
                GetParam().c_str(), clerks, runs, transactions, seconds, transactions / seconds);
    for (const auto& [what, n] : done) std::printf("  %-22s %d\n", what.c_str(), n);
    std::printf("  %-22s %d\n", "orders invoiced", invoiced_orders);
    std::printf("  %-22s %zu\n", "orders left mid-entry", interrupted.size());
    for (const auto& [shown, n] : turned_away) std::printf("  turned away %4d times by %s\n", n, shown.c_str());
}

INSTANTIATE_TEST_SUITE_P(Backends, ManyClerks, ::testing::Values("sqlite", "pg"),
                         [](const auto& info) { return info.param; });

}  // namespace
