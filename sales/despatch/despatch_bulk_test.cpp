// Bulk confirmation (vestrad vstr_opdent B) as a clerk uses it: the real
// program under the script driver on a company of its own, and the rows
// it leaves.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/orders/order_records/order_records.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/despatch/despatch_test_support.h"
#include "tables/common_browses.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/transport_planning.h"

namespace fs = std::filesystem;

namespace {

constexpr int TRANSPORT_FILE = 1032;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct run_result {
    int status = -1;
    std::string transcript;
};

// A company of its own with customer C1, stock control on without a stock
// queue, and orders whose despatch notes were sent.
class bulk_company : public despatch_test::program_company {
public:
    bulk_company() : program_company("bc", "Bulk despatch tests", "Smith and Sons", false) {
        set_key("ST_INSTAL", "YES");
    }

    // An order of C1 at status with `lines` lines of 5 allocated each, of
    // the products P1, P2, ... (stock records made on first use: 1000 on
    // hand).
    void add_order(const std::string& number, char status = '6', int lines = 1, char hold = ' ') {
        ophead_row h{};
        ophead_x x{};
        std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number.c_str());
        std::snprintf(h.customer, sizeof h.customer, "%-8.8s", "C1");
        std::snprintf(h.invoice_account, sizeof h.invoice_account, "%-8.8s", "C1");
        std::snprintf(h.statement_account, sizeof h.statement_account, "%-8.8s", "C1");
        h.status[0] = status;
        h.hold[0] = hold;
        h.ship_note_flag[0] = 'N';
        std::snprintf(h.date_received, sizeof h.date_received, "15/01/24");
        std::snprintf(h.date_entered, sizeof h.date_entered, "15/01/24");
        EXPECT_TRUE(ophead_write(FileOpen(OPHEAD_FILE, 1), h, x)) << number;
        for (int n = 1; n <= lines; ++n) {
            opdet_row row{};
            opdet_x lx{};
            ASSERT_EQ(opdet_new_line(row, lx, number.c_str(), n, "EACH"), 0);
            row.line_type[0] = 'P';
            std::snprintf(row.warehouse, sizeof row.warehouse, "W1");
            const std::string product = "P" + std::to_string(n);
            std::snprintf(row.product, sizeof row.product, "%s", product.c_str());
            row.ordered_qty = row.sell_ordered_qty = 5;
            row.allocated_qty = row.sell_allocated_qty = 5;
            row.net_price = row.sell_net_price = row.list_price = row.sell_list_price = 10;
            row.net_value = 50;
            row.line_state[0] = ' ';
            EXPECT_TRUE(opdet_write(FileOpen(OPDET_FILE, 1), row, lx)) << number;
            add_stock(product, 5);
        }
    }
    void add_stock(const std::string& product, double allocated) {
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "W1", product.c_str());
        const int h = FileOpen(STOCK_FILE, 1);
        stock_row s{};
        if (ARead(h, DBI_EQUAL, key, 1, 1, &s, sizeof s) >= 0) {
            s.allocated_qty += allocated;
            EXPECT_GE(ARewrite(h, &s, sizeof s, 0), 0);
            return;
        }
        s = stock_row{};
        std::memcpy(s.warehouse, key, sizeof s.warehouse);
        std::snprintf(s.product, sizeof s.product, "%-20.20s", product.c_str());
        field_set(s.description, "Bulk product");
        s.units = 1000;
        s.allocated_qty = allocated;
        EXPECT_GE(AWrite(h, &s, sizeof s, 0), 0) << dbi_errmsg();
    }
    stock_row stock(const std::string& product) const { return program_company::stock("W1", product.c_str()); }
    // A transport row of the order line in batch and route.
    void add_transport(const std::string& order, int line, const char* batch, const char* route) {
        optrnsd_row t{};
        std::memset(&t, ' ', sizeof t);
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s%4d", order.c_str(), line);
        std::memcpy(t.trans_key, key, 14);
        std::snprintf(key, sizeof key, "%-8.8s", batch);
        std::memcpy(t.batch_number, key, 8);
        std::snprintf(key, sizeof key, "%-8.8s", route);
        std::memcpy(t.load_number, key, 8);
        EXPECT_GE(AWrite(FileOpen(TRANSPORT_FILE, 1), &t, sizeof t, 0), 0) << dbi_errmsg();
    }

    ophead_row order(const std::string& number) const {
        ophead_row h{};
        ophead_x x{};
        ophead_read(FileOpen(OPHEAD_FILE, 1), number.c_str(), 0, h, x);
        return h;
    }
    std::vector<opdet_row> lines(const std::string& number) const { return program_company::lines(number.c_str()); }

    // Runs "vestrad vstr_opdent B" under the script.
    run_result run(const std::string& script, const std::string& name = "") const {
        run_result r;
        r.status = run_vestrad({"vstr_opdent", "B"}, script, name);
        r.transcript = transcript(name);
        return r;
    }
    // Starts it and returns its process id at once.
    int start(const std::string& script, const std::string& name) const {
        return start_vestrad({"vstr_opdent", "B"}, script, name);
    }
};

// The keys that list an order and keep today's date.
std::string listed(const std::string& order) { return "=" + order + "\nENTER\nF9\n"; }

// The clerk lists three orders, one of them twice and one with its date
// first blanked: the second listing is refused, the blank date asked
// again, and each order is despatched once, in full, at its own date.
TEST(BulkDespatch, AListOfOrdersIsCheckedAndEachOrderDespatchedInFull) {
    bulk_company co;
    co.add_order("B1", '6', 2);
    co.add_order("B2", '6', 1);
    co.add_order("B3", '6', 1);
    const std::string script = listed("B1") + listed("B1") +  // the second listing refused
                               "=B2\nENTER\n=\nF9\nENTER\n=20/01/24\nF9\n" +  // blank date, then 20/01/24
                               listed("B3") + "F1\nF9\n";
    const run_result r = co.run(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM bulk")) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP duplicate_order"), 1u) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP desp_date_blank"), 1u) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    for (const char* n : {"B1", "B2", "B3"}) {
        EXPECT_EQ(co.order(n).status[0], '7') << n << "\n" << r.transcript;
        for (const opdet_row& l : co.lines(n)) {
            EXPECT_EQ(l.line_state[0], 'D') << n;
            EXPECT_DOUBLE_EQ(static_cast<double>(l.despatched_qty), 5) << n;
        }
    }
    EXPECT_EQ(std::string(co.order("B2").date_despatched, 8), "20/01/24");
    EXPECT_EQ(std::string(co.order("B1").date_despatched, 8), "15/01/24");
    // P1 is on B1, B2 and B3: 15 issued once each, nothing left allocated.
    EXPECT_DOUBLE_EQ(static_cast<double>(co.stock("P1").units), 1000 - 15);
    EXPECT_DOUBLE_EQ(static_cast<double>(co.stock("P1").allocated_qty), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(co.stock("P2").units), 1000 - 5);
}

// Orders that may not be despatched are refused when listed, with their
// pop-ups, and their rows stay as they were; F1 on an empty list ends
// the program without despatching anything.
TEST(BulkDespatch, OrdersThatMayNotGoAreRefusedWhenListed) {
    bulk_company co;
    co.add_order("R1", '5');
    co.add_order("R2", '6', 1, 'H');
    const run_result r = co.run("=R1\nENTER\nENTER\n=R2\nENTER\nENTER\n=NOSUCH\nENTER\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP despatch_not_sent")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP order_suspended")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP order_not_on_file")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "KEYS \"F1 New list")) << "nothing listed, nothing to run\n" << r.transcript;
    EXPECT_EQ(co.order("R1").status[0], '5');
    EXPECT_EQ(co.order("R2").status[0], '6');
    EXPECT_EQ(co.lines("R2")[0].line_state[0], ' ');
}

// Fifty entries end the list without F1, twelve to a page (the form has
// twelve rows; the page count follows the entries), and every order goes.
TEST(BulkDespatch, FiftyEntriesEndTheListTwelveToAPage) {
    bulk_company co;
    std::string script;
    for (int i = 1; i <= 50; ++i) {
        const std::string n = "F" + std::to_string(100 + i);
        co.add_order(n);
        script += listed(n);
    }
    script += "F9\n";  // the run of the list, asked after the 50th entry
    const run_result r = co.run(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "KEYS \"F1 New list  F9 Despatch the orders listed\"")) << r.transcript;
    // Entry 13 stands in the first row of page 2, entry 49 of page 5.
    EXPECT_TRUE(has(r.transcript, "READ bulk.order[12]")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "READ bulk.order[13]")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "page_number = \"5\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "page_number = \"6\"")) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "READ bulk.order[2] "), 5u) << "the second row of each of five pages";
    for (int i = 1; i <= 50; ++i) EXPECT_EQ(co.order("F" + std::to_string(100 + i)).status[0], '7') << i;
    EXPECT_DOUBLE_EQ(static_cast<double>(co.stock("P1").units), 1000 - 250);
}

// The review deletes an entry (F5) and changes a date (F8); F1 New list
// throws the list away and the next list is the one run.
TEST(BulkDespatch, TheReviewDeletesAnEntryAndChangesADate) {
    bulk_company co;
    co.add_order("V1");
    co.add_order("V2");
    co.add_order("V3");
    // V1, V2, V3 listed; F3: on V1, F7 to V2, F5 deletes it; (back on the
    // page) F8 changes V1's date to 18/01/24, F9 ends the review; F1 ends
    // the list, F9 runs it.
    const std::string script =
        listed("V1") + listed("V2") + listed("V3") + "F3\nF7\nF5\nF8\n=18/01/24\nF9\nF9\nF1\nF9\n";
    const run_result r = co.run(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    EXPECT_EQ(co.order("V1").status[0], '7') << r.transcript;
    EXPECT_EQ(std::string(co.order("V1").date_despatched, 8), "18/01/24");
    EXPECT_EQ(co.order("V2").status[0], '6') << "deleted from the list";
    EXPECT_EQ(co.order("V3").status[0], '7');

    // A list thrown away with F1 at the run question despatches nothing.
    co.add_order("V4");
    const run_result thrown = co.run(listed("V4") + "F1\nF1\nF1\n", "thrown");
    EXPECT_EQ(thrown.status, 0) << thrown.transcript;
    EXPECT_EQ(co.order("V4").status[0], '6') << thrown.transcript;
}

// With the transport projects the clerk names a load: every order of the
// batch and route goes once, however many of its lines the load lists,
// at the load's delivery date; a wrong batch or route is refused on its
// field; orders of other loads stay.
TEST(BulkDespatch, ALoadDespatchesEachOfItsOrdersOnce) {
    bulk_company co;
    co.install_projects("DA0746\nDA0820\n");
    co.add_order("L1", '6', 3);
    co.add_order("L2", '6', 1);
    co.add_order("L3", '6', 1);
    co.add_transport("L1", 1, "BAT1", "R1");
    co.add_transport("L1", 2, "BAT1", "R1");
    co.add_transport("L2", 1, "BAT1", "R1");
    co.add_transport("L1", 3, "BAT1", "R1");
    co.add_transport("L3", 1, "BAT1", "R2");
    // F4; a wrong batch, then the right batch with a wrong route, then the
    // route R1 and a delivery date; F9 runs the load.
    const std::string script =
        "F4\n=NOBAT\nTAB\n=R1\nF9\nENTER\n=BAT1\nTAB\n=R9\nF9\nENTER\n=R1\nTAB\n=17/01/24\nF9\nF9\n";
    const run_result r = co.run(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM bulk_desp_by_load")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_batch_no")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_route_no")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP despatch_not_sent")) << "L1's later rows are passed over\n" << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    for (const char* n : {"L1", "L2"}) {
        EXPECT_EQ(co.order(n).status[0], '7') << n << "\n" << r.transcript;
        EXPECT_EQ(std::string(co.order(n).date_despatched, 8), "17/01/24") << n;
    }
    EXPECT_EQ(co.order("L3").status[0], '6');
    for (const opdet_row& l : co.lines("L1")) EXPECT_DOUBLE_EQ(static_cast<double>(l.despatched_qty), 5);
    EXPECT_DOUBLE_EQ(static_cast<double>(co.stock("P1").units), 1000 - 10) << "L1 and L2 once each";
}

// A transport batch at status.
void add_batch(const char* number, char status) {
    tpexpb_row b{};
    std::snprintf(b.batch_number, sizeof b.batch_number, "%s", number);
    std::snprintf(b.description, sizeof b.description, "Batch %s", number);
    b.status[0] = status;
    EXPECT_GE(AWrite(FileOpen(1030, 1), &b, sizeof b, 0), 0) << dbi_errmsg();
}

// F2 on the load form looks the load up among the transport rows of
// released batches (status '2') whose orders await confirmation; the row
// chosen fills batch and route, and the load goes, though it has one
// transport row only (the first row of a load is its own, not the one
// before the next).
TEST(BulkDespatch, F2OnTheLoadFormOffersTheReleasedBatches) {
    bulk_company co;
    co.install_projects("DA0746\nDA0820\n");
    co.add_order("L5", '6', 1);
    co.add_order("L6", '6', 1);
    co.add_order("L7", '5', 1);
    add_batch("BAT5", '2');
    add_batch("BAT6", '1');
    co.add_transport("L5", 1, "BAT5", "R5");
    co.add_transport("L6", 1, "BAT6", "R6");
    co.add_transport("L7", 1, "BAT5", "R7");
    const run_result r = co.run("F4\nF2\nF9\nTAB\nTAB\n=17/01/24\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP transport_batches_none")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "(nothing to show)")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "L6")) << "a batch not released:\n" << r.transcript;
    EXPECT_FALSE(has(r.transcript, "R7")) << "an order not awaiting confirmation:\n" << r.transcript;
    EXPECT_TRUE(has(r.transcript, "batch_no = \"BAT5\"")) << "the choice fills the form:\n" << r.transcript;
    EXPECT_EQ(co.order("L5").status[0], '7') << r.transcript;
    EXPECT_EQ(co.order("L6").status[0], '6');
}

// ---------------------------------------------------------------- two runs, a killed run

// Orders N1 .. N<count>, each of `lines` lines over P1, P2, ...
std::vector<std::string> numbered_orders(bulk_company& co, int first, int count, int lines) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const std::string n = "N" + std::to_string(first + i);
        co.add_order(n, '6', lines);
        out.push_back(n);
    }
    return out;
}

// The keys that list the orders and run the list; then keys enough to
// answer the pop-ups of orders the other run holds or took (F1 gives such
// an order up); keys left over are not read.
std::string list_and_run(const std::vector<std::string>& orders) {
    std::string script;
    for (const std::string& n : orders) script += listed(n);
    script += orders.size() < 50 ? "F1\nF9\n" : "F9\n";
    for (int i = 0; i < 200; ++i) script += "F1\n";
    return script;
}

// Every line of each order either despatched in full once (the order at
// '7') or not at all; the stock of each product issued exactly for the
// lines despatched, nothing left allocated to them.
void each_order_once(bulk_company& co, const std::vector<std::string>& orders, int lines, const std::string& what,
                     int* despatched_orders = nullptr) {
    int despatched = 0;
    std::vector<double> issued(lines + 1, 0);
    for (const std::string& n : orders) {
        const char status = co.order(n).status[0];
        const std::vector<opdet_row> ls = co.lines(n);
        int gone = 0;
        for (const opdet_row& l : ls) {
            const double q = static_cast<double>(l.despatched_qty);
            EXPECT_TRUE(q == 0 || q == 5) << what << " " << n << " despatched " << q;
            if (q == 5) {
                ++gone;
                issued[opdet_line_number(l)] += 5;
            }
        }
        if (status == '7') {
            ++despatched;
            EXPECT_EQ(gone, lines) << what << " " << n;
        } else {
            EXPECT_EQ(status, '6') << what << " " << n;
            EXPECT_EQ(gone, 0) << what << " " << n << ": an order is despatched wholly or not at all";
        }
    }
    for (int p = 1; p <= lines; ++p) {
        const stock_row st = co.stock("P" + std::to_string(p));
        EXPECT_DOUBLE_EQ(static_cast<double>(st.units), 1000 - issued[p]) << what << " P" << p;
        EXPECT_DOUBLE_EQ(static_cast<double>(st.allocated_qty), 5.0 * orders.size() - issued[p]) << what << " P" << p;
    }
    if (despatched_orders) *despatched_orders = despatched;
}

// The keys that run the load of batch BAT1 and route; then keys enough to
// answer the pop-ups of orders the other run took (F1); keys left over
// are not read.
std::string load_run(const char* route) {
    std::string script = std::string("F4\n=BAT1\nTAB\n=") + route + "\nTAB\n=15/01/24\nF9\nF9\n";
    for (int i = 0; i < 200; ++i) script += "F1\n";
    return script;
}

// Two clerks despatch loads that share thirty orders (and every product)
// at once, from the same first order on, so that each often finds the
// other holding the order it comes to: every order goes once, in full,
// and no unit of stock is issued twice. (Loads, so that neither run's
// list is typed while the other already despatches.)
TEST(BulkDespatch, TwoRunsOverSharedOrdersDespatchEachOrderOnce) {
    bulk_company co;
    co.install_projects("DA0746\nDA0820\n");
    const std::vector<std::string> all = numbered_orders(co, 100, 45, 3);
    for (int i = 0; i < 45; ++i) {
        if (i < 30) co.add_transport(all[i], 1, "BAT1", "R1");
        co.add_transport(all[i], 2, "BAT1", "R2");
    }
    const int a = co.start(load_run("R1"), "a");
    const int b = co.start(load_run("R2"), "b");
    for (const int pid : {a, b}) {
        ASSERT_GT(pid, 0);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << co.transcript("a") << co.transcript("b");
    }
    int despatched = 0;
    each_order_once(co, all, 3, "both runs", &despatched);
    EXPECT_EQ(despatched, 45) << co.transcript("a") << co.transcript("b");
}

// A run killed midway (as a power cut) leaves each order despatched
// wholly or not at all; a second run of the orders still waiting
// completes them without issuing anything twice.
TEST(BulkDespatch, ARunKilledMidwayIsCompletedByTheNextRun) {
    bulk_company co;
    const std::vector<std::string> all = numbered_orders(co, 200, 50, 5);
    const int pid = co.start(list_and_run(all), "killed");
    ASSERT_GT(pid, 0);
    // Until the run has despatched its first orders, then the kill.
    for (int i = 0; i < 4000 && co.order(all.front()).status[0] != '7'; ++i) usleep(2 * 1000);
    usleep(10 * 1000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    int despatched = 0;
    each_order_once(co, all, 5, "after the kill", &despatched);
    EXPECT_GT(despatched, 0) << co.transcript("killed");
    std::vector<std::string> waiting;
    for (const std::string& n : all)
        if (co.order(n).status[0] == '6') waiting.push_back(n);
    if (!waiting.empty()) {
        const run_result r = co.run(list_and_run(waiting), "again");
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    each_order_once(co, all, 5, "after the second run", &despatched);
    EXPECT_EQ(despatched, 50);
}

}  // namespace
