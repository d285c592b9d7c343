// Sales order entry with a second clerk beside the first on the
// demonstration company: while one clerk stands at a screen of his order,
// another takes an order to its end at once; a clerk killed at such a
// screen leaves an order whose lines, totals and customer's balance agree.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/screens/testing/holder_process.h"
#include "platform/base/build_paths.h"
#include "platform/db/dbi.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds hang_bound{90'000};
// A clerk alone saves an order in well under this; one kept waiting for
// another's answer does not.
constexpr milliseconds second_clerk_bound{20'000};

// A new order for C001 of quantity widgets of warehouse 01, up to its line
// screen with that line entered and the cursor on the next row.
std::string order_with_a_line(int quantity) {
    return "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n=01\nTAB\n=WIDGET\nF9\n=" + std::to_string(quantity) +
           "\nF9\nF9\nF9\n";
}
const std::string leave_lines = "F1\n";
const std::string accept_and_leave = "F9\nF1\n";

std::optional<ophead_row> order(const std::string& number) {
    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
        if (clerk_text(h.order_number, sizeof h.order_number) == number) return h;
    return std::nullopt;
}

// The ordered quantity of the order's lines.
double ordered(const std::string& number) {
    double sum = 0;
    for (const opdet_row& l : clerk_rows<opdet_row>("op/opdet.m"))
        if (clerk_text(l.line_key, 10) == number) sum += l.ordered_qty;
    return sum;
}

// The lines of the order, in key order.
std::vector<opdet_row> lines_of(const std::string& number) {
    std::vector<opdet_row> lines;
    for (const opdet_row& l : clerk_rows<opdet_row>("op/opdet.m"))
        if (clerk_text(l.line_key, 10) == number) lines.push_back(l);
    return lines;
}

// Where the first clerk stops, and the keys that end his order from there.
struct stop {
    const char* where;
    std::string to_stop;
    std::string to_end;
};
const stop stops[] = {
    {"on the line screen with a line entered", order_with_a_line(2), leave_lines + accept_and_leave},
    {"at the finish menu", order_with_a_line(2) + leave_lines, accept_and_leave},
};

class OrderEntryClerks : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::vector<std::string> backends = clerk_backends();
        if (std::find(backends.begin(), backends.end(), GetParam()) == backends.end())
            GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
        ASSERT_EQ(co_.make(GetParam()), "");
        check_ = co_.root() / "idle_check.txt";
    }
    std::vector<std::string> settings() const { return {"VESTRA_IDLE_CHECK=" + check_.string()}; }

    // Starts order entry with keys, then the clerk stops pressing keys
    // until the file go is made beside the script: its process id and run
    // name.
    std::pair<int, std::string> stand(const std::string& keys, const std::string& go, const std::string& then) {
        const std::string name = "s" + std::to_string(++runs_);
        const int pid =
            co_.start(VESTRAD_BIN, "vstr_opord", {""}, keys + "WAIT " + go + "\n" + then, name, settings());
        const std::string shown = "WAIT \"" + go + "\"";
        for (int i = 0; i < 3000 && co_.transcript(name).find(shown) == std::string::npos; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_NE(co_.transcript(name).find(shown), std::string::npos) << co_.transcript(name) << co_.errors(name);
        return {pid, name};
    }
    void go(const std::string& file) const { std::ofstream(co_.root() / file) << "go\n"; }
    // Kills it as a closed terminal would.
    void kill_hard(int pid) const {
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        // The database server lets go of a killed session's locks a moment
        // after its process has gone.
        if (GetParam() == "pg") std::this_thread::sleep_for(milliseconds(1500));
    }
    // A whole order of quantity widgets by a second clerk: its exit status
    // (-2 when it had not ended within the bound) and its run name.
    std::pair<int, std::string> second_order(int quantity) {
        const std::string name = "o" + std::to_string(++runs_);
        const int pid = co_.start(VESTRAD_BIN, "vstr_opord", {""}, order_with_a_line(quantity) + leave_lines +
                                                                       accept_and_leave,
                                  name, settings());
        return {clerk_company::wait(pid, second_clerk_bound), name};
    }
    // While the first clerk waits, a second clerk's order of three widgets
    // is stored at once: its number and the second clerk's transcript.
    std::pair<std::string, std::string> second_order_stored() {
        const auto [status, second_name] = second_order(3);
        const std::string t = co_.transcript(second_name);
        EXPECT_EQ(status, 0) << t << co_.errors(second_name);
        const std::string second_number = transcript_value(t, "order_number");
        EXPECT_FALSE(second_number.empty()) << t;
        EXPECT_EQ(ordered(second_number), 3) << t;
        return {second_number, t};
    }
    // The first clerk goes on from where he stood, and his program ends.
    void let_go(const std::string& file, int first, const std::string& first_name) {
        go(file);
        EXPECT_EQ(clerk_company::wait(first, hang_bound), 0) << co_.transcript(first_name) << co_.errors(first_name);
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
    int runs_ = 0;
};

// Wherever the first clerk stands, the second clerk's order is numbered,
// stored and finished without a pop-up of a locked record or number, and
// the first clerk's order is then finished as it would be alone.
TEST_P(OrderEntryClerks, ASecondClerkSavesAnOrderWhileTheFirstWaits) {
    int go_files = 0;
    for (const stop& s : stops) {
        SCOPED_TRACE(s.where);
        const std::string file = "go" + std::to_string(++go_files);
        const auto [first, first_name] = stand(s.to_stop, file, s.to_end);
        const std::string number = transcript_value(co_.transcript(first_name), "order_number");
        ASSERT_FALSE(number.empty()) << co_.transcript(first_name);

        const auto [second_number, t] = second_order_stored();
        EXPECT_EQ(t.find("locked"), std::string::npos) << t;
        EXPECT_NE(second_number, number);

        let_go(file, first, first_name);
        EXPECT_EQ(ordered(number), 2);
        const auto h = order(number);
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(clerk_text(h->hold, sizeof h->hold), "") << "an accepted order is not held";
        expect_invariants(std::string("two clerks, the first ") + s.where);
    }
    EXPECT_EQ(idle_lines(), "") << "a clerk's wait held the company's writes";
}

// A clerk killed at either screen leaves his order with the line he
// entered, totals that count it and the customer's balance holding them:
// what line entry and the recalculation after it wrote stands, nothing of
// the finish he did not answer. The next clerk enters an order at once.
TEST_P(OrderEntryClerks, AClerkKilledMidOrderLeavesItWhole) {
    int go_files = 0;
    for (const stop& s : stops) {
        SCOPED_TRACE(s.where);
        const auto [first, first_name] = stand(s.to_stop, "never" + std::to_string(++go_files), "");
        const std::string number = transcript_value(co_.transcript(first_name), "order_number");
        ASSERT_FALSE(number.empty()) << co_.transcript(first_name);
        kill_hard(first);

        EXPECT_EQ(ordered(number), 2);
        const auto h = order(number);
        ASSERT_TRUE(h.has_value());
        EXPECT_GT(h->net_total, 0) << "the totals count the line";
        expect_invariants(std::string("a clerk killed ") + s.where);

        const auto [status, second_name] = second_order(1);
        EXPECT_EQ(status, 0) << co_.transcript(second_name) << co_.errors(second_name);
        const std::string next = transcript_value(co_.transcript(second_name), "order_number");
        EXPECT_EQ(ordered(next), 1);
        expect_invariants(std::string("an order after a clerk killed ") + s.where);
    }
}

// A new order for C002 of three sizes of summer dress through the grid, up
// to the batch question of the grid's second line (the first answered).
const std::string grid_to_second_line =
    "F6\nTAB\nTAB\nTAB\nTAB\n=C002\nF9\nF9\nF9\n=01\nTAB\n=SUMMERDRESS1\nF9\n=2\nTAB\n=3\nTAB\n=1\nF9\nF1\n";
// The batch questions of the second and third lines, then the order's end.
const std::string grid_to_end = "F1\nF1\nF1\nF9\nF1\n";

// While the first clerk stands at the batch question of his grid's second
// line, the second clerk's order is stored at once; the first clerk's order
// then ends with its three lines as it would alone.
TEST_P(OrderEntryClerks, ASecondClerkSavesAnOrderWhileTheFirstIsAtHisGridsBatches) {
    const auto [first, first_name] = stand(grid_to_second_line, "go", grid_to_end);
    const std::string number = transcript_value(co_.transcript(first_name), "order_number");
    ASSERT_FALSE(number.empty()) << co_.transcript(first_name);

    second_order_stored();

    let_go("go", first, first_name);
    EXPECT_EQ(ordered(number), 6);
    expect_invariants("two clerks, the first at his grid's batches");
    EXPECT_EQ(idle_lines(), "") << "a clerk's wait held the company's writes";
}

// A clerk killed at the batch question of his grid's second line leaves
// his order with the grid's first line, totals that count it and the
// customer's balance holding them.
TEST_P(OrderEntryClerks, AClerkKilledAtHisGridsSecondLineLeavesTheFirstWhole) {
    const auto [first, first_name] = stand(grid_to_second_line, "never", "");
    const std::string number = transcript_value(co_.transcript(first_name), "order_number");
    ASSERT_FALSE(number.empty()) << co_.transcript(first_name);
    kill_hard(first);

    const std::vector<opdet_row> lines = lines_of(number);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(clerk_text(lines[0].product, sizeof lines[0].product), "SUMMERDRESS10008NAVY");
    EXPECT_EQ(lines[0].ordered_qty, 2);
    const auto h = order(number);
    ASSERT_TRUE(h.has_value());
    EXPECT_DOUBLE_EQ(h->net_total, lines[0].net_value) << "the totals count the line";
    expect_invariants("a clerk killed at his grid's second line");
}

// A new order for C001 of one desk lamp (kept by batch, issued from the
// stock queue), up to the batch allocations screen of its line.
const std::string lamp_at_its_batches =
    "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n=01\nTAB\n=LAMP\nF9\n=1\nF9\nF9\nF9\nF9\n";
// From the batch allocations screen: back to the lines, and the order's end.
const std::string batches_to_end = "F1\n" + leave_lines + accept_and_leave;

// Where the first clerk stands at the batch allocations screen, and what
// the lamp's line then holds of the lamp's batch.
struct batch_stop {
    const char* where;
    std::string keys;
    double held;
};
const batch_stop batch_stops[] = {
    {"after allocating the rest", "F9\n", 1},
    {"after allocating the rest and releasing it again", "F9\nF8\n", 0},
};

// What a line of the order (the first unless told) holds in the stock
// queue.
double held_in_queue(const std::string& number, int line = 1) {
    char reference[32];
    std::snprintf(reference, sizeof reference, "S%-10.10s%4d", number.c_str(), line);
    double sum = 0;
    for (const stalloc_row& a : clerk_rows<stalloc_row>("st/stalloc.m"))
        if (std::string(a.order_ref, 15) == reference) sum += a.alloc_qty;
    return sum;
}

// The free quantity of the lamp's one layer.
double lamp_layer_free() {
    for (const stque_row& q : clerk_rows<stque_row>("st/stque.m"))
        if (clerk_text(reinterpret_cast<const char*>(&q), 22) == "01LAMP") return q.free_quantity;
    return -1;
}

// While the first clerk looks at the batches his line holds, after he has
// allocated or released some, the second clerk's order is stored at once;
// the first clerk's order then ends with what he chose there.
TEST_P(OrderEntryClerks, ASecondClerkSavesAnOrderWhileTheFirstIsAtHisLinesBatchAllocations) {
    int go_files = 0;
    for (const batch_stop& s : batch_stops) {
        SCOPED_TRACE(s.where);
        const double free_before = lamp_layer_free();
        const std::string file = "go" + std::to_string(++go_files);
        const auto [first, first_name] = stand(lamp_at_its_batches + s.keys, file, batches_to_end);
        const std::string number = transcript_value(co_.transcript(first_name), "order_number");
        ASSERT_FALSE(number.empty()) << co_.transcript(first_name);

        second_order_stored();

        let_go(file, first, first_name);
        EXPECT_EQ(ordered(number), 1);
        EXPECT_EQ(held_in_queue(number), s.held);
        EXPECT_EQ(lamp_layer_free(), free_before - s.held);
        expect_invariants(std::string("two clerks, the first at his line's batches ") + s.where);
    }
    EXPECT_EQ(idle_lines(), "") << "a clerk's wait held the company's writes";
}

// A clerk killed at the batch allocations screen leaves his line with its
// stock allocated, the batches he had chosen there allocated to it and
// taken from the layer's free quantity, and totals that count the line.
TEST_P(OrderEntryClerks, AClerkKilledAtHisLinesBatchAllocationsLeavesWhatHeChose) {
    int go_files = 0;
    for (const batch_stop& s : batch_stops) {
        SCOPED_TRACE(s.where);
        const double free_before = lamp_layer_free();
        const auto [first, first_name] = stand(lamp_at_its_batches + s.keys, "never" + std::to_string(++go_files), "");
        const std::string number = transcript_value(co_.transcript(first_name), "order_number");
        ASSERT_FALSE(number.empty()) << co_.transcript(first_name);
        kill_hard(first);

        const std::vector<opdet_row> lines = lines_of(number);
        ASSERT_EQ(lines.size(), 1u) << co_.transcript(first_name);
        EXPECT_EQ(lines[0].ordered_qty, 1);
        EXPECT_EQ(lines[0].allocated_qty, 1);
        const auto h = order(number);
        ASSERT_TRUE(h.has_value());
        EXPECT_DOUBLE_EQ(h->net_total, lines[0].net_value) << "the totals count the line";
        EXPECT_EQ(held_in_queue(number), s.held);
        EXPECT_EQ(lamp_layer_free(), free_before - s.held);
        expect_invariants(std::string("a clerk killed at his line's batches ") + s.where);

        const auto [status, second_name] = second_order(1);
        EXPECT_EQ(status, 0) << co_.transcript(second_name) << co_.errors(second_name);
    }
}

// A new order for C001 of one desk set (its lamp kept by batch, issued
// from the stock queue), the components accepted, up to the batch
// allocations screen of the lamp's component line, where the rest is
// allocated.
const std::string set_at_its_lamps_batches =
    "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n=01\nTAB\n=DESKSET\nF9\n=1\nF9\nF9\nF9\nF9\nF9\n";
constexpr int lamp_component_line = 2;

// While the first clerk looks at the batches of his set's lamp, the second
// clerk's order is stored at once; the first clerk's order then ends with
// the set, its components and the batch he chose.
TEST_P(OrderEntryClerks, ASecondClerkSavesAnOrderWhileTheFirstIsAtHisSetsComponentBatches) {
    const double free_before = lamp_layer_free();
    const auto [first, first_name] = stand(set_at_its_lamps_batches, "go", batches_to_end);
    const std::string number = transcript_value(co_.transcript(first_name), "order_number");
    ASSERT_FALSE(number.empty()) << co_.transcript(first_name);

    second_order_stored();

    let_go("go", first, first_name);
    ASSERT_EQ(lines_of(number).size(), 3u) << co_.transcript(first_name);
    EXPECT_EQ(held_in_queue(number, lamp_component_line), 1);
    EXPECT_EQ(lamp_layer_free(), free_before - 1);
    expect_invariants("two clerks, the first at his set's lamp batches");
    EXPECT_EQ(idle_lines(), "") << "a clerk's wait held the company's writes";
}

// A clerk killed at the batches of his set's lamp leaves the set with its
// components, the lamp allocated on its stock record and the batch he
// chose taken from the layer, and totals that count the set.
TEST_P(OrderEntryClerks, AClerkKilledAtHisSetsComponentBatchesLeavesTheSetWhole) {
    const double free_before = lamp_layer_free();
    const auto [first, first_name] = stand(set_at_its_lamps_batches, "never", "");
    const std::string number = transcript_value(co_.transcript(first_name), "order_number");
    ASSERT_FALSE(number.empty()) << co_.transcript(first_name);
    kill_hard(first);

    const std::vector<opdet_row> lines = lines_of(number);
    ASSERT_EQ(lines.size(), 3u) << co_.transcript(first_name);
    EXPECT_EQ(clerk_text(lines[0].product, sizeof lines[0].product), "DESKSET");
    EXPECT_EQ(clerk_text(lines[1].product, sizeof lines[1].product), "LAMP");
    EXPECT_EQ(lines[1].allocated_qty, 1);
    const auto h = order(number);
    ASSERT_TRUE(h.has_value());
    EXPECT_DOUBLE_EQ(h->net_total, lines[0].net_value) << "the totals count the set";
    EXPECT_EQ(held_in_queue(number, lamp_component_line), 1);
    EXPECT_EQ(lamp_layer_free(), free_before - 1);
    expect_invariants("a clerk killed at his set's lamp batches");

    const auto [status, second_name] = second_order(1);
    EXPECT_EQ(status, 0) << co_.transcript(second_name) << co_.errors(second_name);
}

// With address labels asked (OPLABELS), the label quantity the clerk
// gives an order of widgets after its lines, and the keys that end the
// order from there.
const std::string at_the_labels = order_with_a_line(2) + leave_lines;
const std::string labels_to_end = "=2\nF9\n" + accept_and_leave;

// The label quantity stored on the order's header, right-aligned in its
// three places ("" when none).
std::string labels_of(const ophead_row& h) {
    constexpr size_t labels_at = 426;
    return clerk_text(reinterpret_cast<const char*>(&h) + labels_at, 3);
}

// While the first clerk stands at the label quantity of his order, the
// second clerk's order (labels too) is stored at once; the first clerk's
// order then ends with its line and the labels he gave.
TEST_P(OrderEntryClerks, ASecondClerkSavesAnOrderWhileTheFirstIsAtHisLabels) {
    ASSERT_TRUE(co_.set_key("OPLABELS", "YES"));
    const auto [first, first_name] = stand(at_the_labels, "go", labels_to_end);
    const std::string number = transcript_value(co_.transcript(first_name), "order_number");
    ASSERT_FALSE(number.empty()) << co_.transcript(first_name);

    const std::string name = "labels-second";
    const int pid = co_.start(VESTRAD_BIN, "vstr_opord", {""},
                              order_with_a_line(3) + leave_lines + "F9\n" + accept_and_leave, name, settings());
    const int status = clerk_company::wait(pid, second_clerk_bound);
    const std::string t = co_.transcript(name);
    EXPECT_EQ(status, 0) << t << co_.errors(name);
    EXPECT_EQ(ordered(transcript_value(t, "order_number")), 3) << t;

    let_go("go", first, first_name);
    EXPECT_EQ(ordered(number), 2);
    const auto h = order(number);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(labels_of(*h), "  2");
    expect_invariants("two clerks, the first at his labels");
    EXPECT_EQ(idle_lines(), "") << "a clerk's wait held the company's writes";
}

// A clerk killed at the label quantity leaves his order with its line,
// totals that count it and the customer's balance holding them; no labels
// are stored.
TEST_P(OrderEntryClerks, AClerkKilledAtHisLabelsLeavesHisOrderWhole) {
    ASSERT_TRUE(co_.set_key("OPLABELS", "YES"));
    const auto [first, first_name] = stand(at_the_labels, "never", "");
    const std::string number = transcript_value(co_.transcript(first_name), "order_number");
    ASSERT_FALSE(number.empty()) << co_.transcript(first_name);
    kill_hard(first);

    const std::vector<opdet_row> lines = lines_of(number);
    ASSERT_EQ(lines.size(), 1u) << co_.transcript(first_name);
    EXPECT_EQ(lines[0].ordered_qty, 2);
    const auto h = order(number);
    ASSERT_TRUE(h.has_value());
    EXPECT_DOUBLE_EQ(h->net_total, lines[0].net_value) << "the totals count the line";
    EXPECT_EQ(labels_of(*h), "");
    expect_invariants("a clerk killed at his labels");
}

// Another clerk holds C001's row, writing nothing yet, while the first
// saves his order's line: the first waits for the row behind
// "customer_locked" holding nothing, so that the other changes the
// balance and commits at once; the first then saves his line, and the
// balance holds both changes. Before, the first had written his line when
// he met the row, and stood at the pop-up holding the company's writes:
// the other could not commit.
TEST_P(OrderEntryClerks, AClerkWhoMeetsHisCustomerHeldWaitsWithNothingHeld) {
    const double beyond = balance_beyond_orders("C001");
    slcust_row row{};
    int customers = -1;
    holder_process other(
        "demo",
        [&] {
            customers = dbi_open("sl/slcust.m", 1, 0, 1);
            char key[16] = "C001    ";
            return customers >= 0 && dbi_beginx() >= 0 &&
                   dbi_read(customers, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
        },
        [&] {
            row.balance += 100;
            return dbi_rewrt(customers, &row, sizeof row, 0) >= 0 && dbi_commitx() >= 0;
        });
    ASSERT_TRUE(other.held());

    const auto [first, first_name] = stand(order_with_a_line(2), "go", "ENTER\n" + leave_lines + accept_and_leave);
    const std::string t = co_.transcript(first_name);
    EXPECT_NE(t.find("POPUP customer_locked"), std::string::npos) << t;
    EXPECT_EQ(idle_lines(), "") << "the clerk who waits for the customer holds the company's writes";
    EXPECT_TRUE(other.let_go(10'000)) << "the other clerk could not store his change";

    let_go("go", first, first_name);
    const std::string number = transcript_value(co_.transcript(first_name), "order_number");
    EXPECT_EQ(ordered(number), 2) << co_.transcript(first_name);
    EXPECT_NEAR(balance_beyond_orders("C001"), beyond + 100, 0.005) << "a change of the balance was lost or counted twice";
    expect_invariants("a clerk who waited for his customer");
    EXPECT_EQ(idle_lines(), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderEntryClerks, ::testing::Values("sqlite", "pg"),
                         [](const auto& info) { return info.param; });

}  // namespace
