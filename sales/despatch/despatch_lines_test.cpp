// The despatch of order lines on a temporary company: every allocated
// line of an order issued through the stock queue, shortfalls and the
// back-order limit, the unit cost a line takes, a line whose rows are held
// by another process (nothing of it kept), two processes despatching the
// same product at once, the line screen's checks under the script driver,
// and the cost-of-sales settings.
#include "sales/despatch/despatch_lines.h"
#include "sales/despatch/despatch_test_support.h"
#include "sales/order_lots/lot_maintenance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/ways_given.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/testing/read_back.h"
#include "tables/common_browses.h"
#include "tables/currencies.h"
#include "tables/prices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"
#include "tables/units.h"

namespace {

using namespace common_test;
using read_back::rows_of;

const auto* env = temp_company();

using namespace despatch_test;
using stock_test::item;

// The layer's quantity left, -1 when it is gone.
double layer_left(const char* code, const char* sequence) {
    const auto q = queue_layer(code, sequence);
    return q ? static_cast<double>(q->quantity) : -1;
}

int allocations_of(const std::string& line) { return static_cast<int>(line_allocations(line).size()); }

void put_header(const char* order, char status = '6') {
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", order);
    field_set(h.customer, "C1");
    field_set(h.address1, "Acme Trading");
    field_set(h.date_entered, "01/12/26");
    field_set(h.date_despatched, "18/12/26");
    field_set(h.vehicle_reference, "VAN 7");
    h.status[0] = status;
    put_row("op/ophead.m", h);
}

struct line_setup {
    int number;
    char type;              // 'P', 'C', 'S'
    const char* product;
    double ordered;
    double allocated;
    double price = 10;
    char state = ' ';
    char serial = ' ';
    double factor = 1;      // line unit to stock unit, '*'
    double unit_cost = 0;
};

void put_line(const char* order, const line_setup& s) {
    opdet_row l{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(l, x, order, s.number, "EACH"), 0);
    l.line_type[0] = s.type;
    if (s.type != 'C') {
        field_set(l.warehouse, s.type == 'P' ? "01" : "");
        field_set(l.product, s.product);
    }
    field_set(l.description, s.type == 'C' ? "" : "Widget");
    if (s.type == 'C') field_set(l.long_description, "Deliver to the back door");
    l.line_state[0] = s.state;
    l.serial_indicator[0] = s.serial;
    if (s.type == 'P') field_set(l.label_type, "L");
    l.unit_factor = s.factor;
    l.ordered_qty = s.ordered * s.factor;
    l.allocated_qty = s.allocated * s.factor;
    l.sell_ordered_qty = s.ordered;
    l.sell_allocated_qty = s.allocated;
    l.net_price = s.price / s.factor;
    l.sell_net_price = s.price;
    l.unit_cost = s.unit_cost;
    l.net_value = s.ordered * s.price;
    field_set(l.stock_qty_decs, "2");
    field_set(l.sell_qty_decs, "2");
    int h = -1;
    AOpen("op/opdet.m", nullptr, 0, &h, 1, 0);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(opdet_write(h, l, x)) << errcode;
    dbi_close(h, 0);
}

// The run of one order as the program sets it up: the order's rows and
// tables open, the settings read, memo number 7.
struct order_run {
    ophead_row header{};
    ophead_x header_x{};
    opdent_line_run run;

    order_run(const char* order, char mode) {
        opdent_line_settings_load(run);
        run.mode = mode;
        AOpen("op/ophead.m", nullptr, 0, &run.header_handle, 1, 0);
        AOpen("op/opdet.m", nullptr, 0, &run.line_handle, 1, 0);
        AOpen("st/stock.m", nullptr, 0, &run.stock_handle, 1, 0);
        EXPECT_TRUE(ophead_read(run.header_handle, order, 0, header, header_x)) << order;
        run.header = &header;
        run.header_x = &header_x;
        run.memo_number = 7;
    }
    ~order_run() {
        for (int h : {run.header_handle, run.line_handle, run.stock_handle})
            if (h >= 0) dbi_close(h, 0);
    }
};

std::string run_log() { return slurp(runlog_path()); }

// Runs body on the run of order in a child process, as a program run
// would: the services keep the tables and settings they open for the
// rest of their process. Expects the child to end well.
void with_order_run(const char* order, char mode, const std::function<void(opdent_line_run&)>& body) {
    const auto r = in_process([&] {
        setapp("op", "despatch_confirm", 10);
        order_run o(order, mode);
        body(o.run);
    });
    EXPECT_EQ(r.status, 0) << order;
}

class DespatchLines : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "st/stkhst.m", "op/ophead.m", "op/opdet.m",
                              "op/opmem.m"})
            clear_table(t);
        set_key("ST_INSTAL", "YES");
        set_key("STLIFOFIFO", "FIFO");
        set_key("STQTYDEC", "2");
        set_key("STVALDEC", "2");
        set_key("LOCALDEC", "2");
        for (const char* k : {"OPBACKORD", "OPAMENDCST", "OPWTCOST", "OPALLCONF", "OPCOSBRK", "OPMULTUNIT"})
            set_key(k, nullptr);
        std::remove(runlog_path().c_str());
        setapp("op", "despatch_confirm", 10);
    }
};

// F6 and modes "N"/"P": every allocated product line leaves through the
// stock queue, valued at its price and costed at its layers; comment,
// already despatched and unallocated lines stay as they were.
TEST_F(DespatchLines, WholeOrderIssuesEveryAllocatedLineThroughTheQueue) {
    product("BOLT", 20, 9);
    layer("BOLT", "000001", 5, 0, 2.0);
    layer("BOLT", "000002", 15, 11, 3.0);
    product("NUT", 8, 3);
    layer("NUT", "000001", 8, 5, 0.5);
    put_header("D100");
    put_line("D100", {1, 'P', "BOLT", 5, 5});
    put_line("D100", {2, 'C', "", 0, 0});
    put_line("D100", {3, 'P', "BOLT", 4, 4});
    put_line("D100", {4, 'P', "NUT", 3, 3, 2.5});
    put_line("D100", {5, 'P', "NUT", 6, 0});             // nothing allocated
    put_line("D100", {6, 'P', "BOLT", 2, 2, 10, 'P'});   // part despatched before
    allocation("BOLT", "000001", line_key("D100", 1), 5);
    allocation("BOLT", "000002", line_key("D100", 3), 4);
    allocation("NUT", "000001", line_key("D100", 4), 3);

    with_order_run("D100", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
        EXPECT_EQ(opdent_despatch_all(run), 3);
        EXPECT_EQ(run.lines_despatched, 3);
    });
    struct expect {
        int line;
        char state;
        double despatched;
        double value;
        double unit_cost;
    };
    for (const expect& e : {expect{1, 'D', 5, 50, 2.0}, expect{3, 'D', 4, 40, 3.0}, expect{4, 'D', 3, 7.5, 0.5},
                            expect{5, ' ', 0, 60, 0}, expect{6, 'P', 0, 20, 0}}) {
        const opdet_row l = line_of("D100", e.line);
        EXPECT_EQ(l.line_state[0], e.state) << "line " << e.line;
        EXPECT_DOUBLE_EQ(l.despatched_qty, e.despatched) << "line " << e.line;
        EXPECT_DOUBLE_EQ(l.net_value, e.value) << "line " << e.line;
        EXPECT_DOUBLE_EQ(l.unit_cost, e.unit_cost) << "line " << e.line;
        if (e.despatched > 0) { EXPECT_EQ(std::string(l.pick_stamp, 5), "VAN 7") << "line " << e.line; }
    }
    EXPECT_EQ(line_of("D100", 2).line_state[0], ' ');
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 11);
    EXPECT_DOUBLE_EQ(stock_of("BOLT").allocated_qty, 0);
    EXPECT_DOUBLE_EQ(stock_of("NUT").units, 5);
    EXPECT_LE(layer_left("BOLT", "000001"), 0);  // used up or gone
    EXPECT_DOUBLE_EQ(layer_left("BOLT", "000002"), 11);
    EXPECT_EQ(allocations_of(line_key("D100", 1)), 0);
    EXPECT_EQ(allocations_of(line_key("D100", 3)), 0);
    // The memo rows carry the despatch's memo number as ten digits.
    int memos = 0;
    for (const opmem_row& m : rows_of<opmem_row>("op/opmem.m")) {
        EXPECT_EQ(std::string(field_text(m.second_reference, 10)), "0000000007");
        ++memos;
    }
    EXPECT_EQ(memos, 3);
}

// A shortfall: the line keeps what the queue gave and is part despatched;
// the run without a user writes the shortfall to its run log.
TEST_F(DespatchLines, ShortfallKeepsWhatWasIssued) {
    product("BOLT", 3, 5);
    layer("BOLT", "000001", 3, 0, 2.0);
    put_header("D110");
    put_line("D110", {1, 'P', "BOLT", 5, 5});
    allocation("BOLT", "000001", line_key("D110", 1), 5);
    with_order_run("D110", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
        EXPECT_EQ(opdent_despatch_all(run), 1);
    });
    const opdet_row l = line_of("D110", 1);
    EXPECT_DOUBLE_EQ(l.despatched_qty, 3);
    EXPECT_DOUBLE_EQ(l.sell_despatched_qty, 3);
    EXPECT_EQ(l.line_state[0], 'P');
    EXPECT_DOUBLE_EQ(l.net_value, 30);
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 0);
    EXPECT_NE(run_log().find("Not enough stock of " + item("BOLT") + ": only 3.00 issued"), std::string::npos)
        << run_log();
}

// Without a stock queue, OPBACKORD cuts a despatch to the stock on hand;
// without it the whole allocation leaves.
TEST_F(DespatchLines, BackOrderLimitCutsToStockOnHand) {
    set_key("STLIFOFIFO", "");
    struct probe {
        const char* limit;
        double despatched;
        char state;
    };
    for (const probe& p : {probe{"YES", 4, 'P'}, probe{"NO", 6, 'D'}}) {
        SCOPED_TRACE(p.limit);
        set_key("OPBACKORD", p.limit);
        clear_table("op/opdet.m");
        product("BOLT", 4, 6);
        put_header("D120");
        put_line("D120", {1, 'P', "BOLT", 6, 6});
        with_order_run("D120", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
            EXPECT_EQ(opdent_despatch_all(run), 1);
        });
        const opdet_row l = line_of("D120", 1);
        EXPECT_DOUBLE_EQ(l.despatched_qty, p.despatched);
        EXPECT_EQ(l.line_state[0], p.state);
        EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 4 - p.despatched);
    }
}

// The unit cost a despatched line takes: the issue's cost per unit, the
// stock record's cost with OPWTCOST, converted into a foreign order's
// currency with its rate kept on the line, the line's own with OPAMENDCST,
// and 0 when nothing was issued.
TEST_F(DespatchLines, UnitCostRules) {
    struct probe {
        const char* name;
        const char* weighted;
        const char* amend;
        const char* currency;
        char op;
        double rate;
        double layer_qty;
        double cost;
        const char* rate_text;
    };
    for (const probe& p : {
             probe{"issue cost", "NO", "NO", "", '*', 1, 10, 2.0, ""},
             probe{"weighted", "YES", "NO", "", '*', 1, 10, 1.5, ""},
             probe{"foreign divide", "NO", "NO", "USD", '*', 2, 10, 1.0, "2.000000000"},
             probe{"foreign multiply", "NO", "NO", "USD", '/', 2, 10, 4.0, "2.000000000"},
             probe{"nothing issued", "NO", "NO", "", '*', 1, 0, 0, ""},
             probe{"amended cost kept", "NO", "YES", "", '*', 1, 0, 9.99, ""},
         }) {
        SCOPED_TRACE(p.name);
        for (const char* t : {"st/stque.m", "st/stalloc.m", "op/opdet.m"}) clear_table(t);
        set_key("OPWTCOST", p.weighted);
        set_key("OPAMENDCST", p.amend);
        product("BOLT", p.layer_qty, p.layer_qty ? 2 : 0, 1.5);
        if (p.layer_qty) layer("BOLT", "000001", p.layer_qty, p.layer_qty - 2, 2.0);
        put_header("D130");
        line_setup s{1, 'P', "BOLT", 2, 2};
        s.unit_cost = 9.99;
        put_line("D130", s);
        if (p.layer_qty) allocation("BOLT", "000001", line_key("D130", 1), 2);
        with_order_run("D130", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
            std::snprintf(run.currency, sizeof run.currency, "%s", p.currency);
            run.rate_operator = p.op;
            run.rate = p.rate;
            opdent_despatch_all(run);
        });
        const opdet_row l = line_of("D130", 1);
        EXPECT_DOUBLE_EQ(l.unit_cost, p.cost);
        EXPECT_DOUBLE_EQ(l.sell_unit_cost, p.cost);
        const std::string rate(reinterpret_cast<const char*>(&l) + 296, 36);
        if (p.rate_text[0]) {
            EXPECT_EQ(rtrim(std::string_view(rate).substr(14, 21)), std::string(1, p.op) + p.rate_text) << rate;
        }
    }
}

// A line whose row another process holds while it is despatched: nothing
// of it is kept, not even its stock issue, and the run goes on after its
// wait with a run-log line. The same when the stock record is held.
TEST_F(DespatchLines, HeldRowsLeaveTheLineWhollyUndespatched) {
    product("BOLT", 10, 4);
    layer("BOLT", "000001", 10, 6, 2.0);
    put_header("D140");
    put_line("D140", {1, 'P', "BOLT", 4, 4});
    allocation("BOLT", "000001", line_key("D140", 1), 4);
    struct probe {
        const char* path;
        std::string key;
        const char* logged;
    };
    for (const probe& p : {probe{"op/opdet.m", line_key("D140", 1), "Order line"},
                           probe{"st/stock.m", item("BOLT"), "Stock record"}}) {
        SCOPED_TRACE(p.path);
        with_row_locked(p.path, p.key.c_str(), [&] {
            with_order_run("D140", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
                EXPECT_EQ(opdent_despatch_all(run), 0);
                EXPECT_EQ(run.lines_locked, 1);
            });
        });
        const opdet_row l = line_of("D140", 1);
        EXPECT_EQ(l.line_state[0], ' ');
        EXPECT_DOUBLE_EQ(l.despatched_qty, 0);
        EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 10);
        EXPECT_DOUBLE_EQ(stock_of("BOLT").allocated_qty, 4);
        EXPECT_DOUBLE_EQ(layer_left("BOLT", "000001"), 10);
        EXPECT_EQ(allocations_of(line_key("D140", 1)), 1);
        EXPECT_NE(run_log().find(std::string(p.logged) + " " + p.key + " is in use"), std::string::npos) << run_log();
    }
    // Free again, the line goes as a whole.
    with_order_run("D140", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
        EXPECT_EQ(opdent_despatch_all(run), 1);
    });
    EXPECT_EQ(line_of("D140", 1).line_state[0], 'D');
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 6);
}

// Another writer holds the store's write while it waits for the order
// line this despatch holds: the write of the despatch's issue memo is
// answered LOCKED so that the other goes first. The despatch gives its
// whole try back, runs it again once the other has gone, and issues the
// line whole, nothing told. Before, the memo write was told as failed and
// the line as short of stock.
TEST_F(DespatchLines, AnIssueTheStoreGivesWayForRunsAgainWhole) {
    product("BOLT", 10, 4);
    layer("BOLT", "000001", 10, 6, 2.0);
    put_header("D145");
    put_line("D145", {1, 'P', "BOLT", 4, 4});
    allocation("BOLT", "000001", line_key("D145", 1), 4);
    set_key("ZZGIVEWAY", "0");
    const bool one_writer = !stores_on_server();

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t other = fork();
    if (other == 0) {
        close(ready[0]);
        db_company_open("t1");
        const int keys = dbi_open("sysdir.m", 1, 0, 1);
        int lines = -1;
        AOpen("op/opdet.m", nullptr, 0, &lines, 1, 0);
        sysdir_rec row{};
        char key[16] = "ZZGIVEWAY";
        if (keys < 0 || lines < 0 || dbi_beginx() < 0 || dbi_read(keys, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0)
            _exit(2);
        field_set(row.value, "1");
        if (dbi_rewrt(keys, &row, sizeof row, 0) < 0) _exit(3);
        if (write(ready[1], "y", 1) != 1) _exit(4);
        // Once the despatch holds its line, the other asks for it and
        // waits in line for it, holding the store's write meanwhile.
        std::string line = line_key("D145", 1);
        opdet_row l{};
        for (int tries = 0;; ++tries) {
            if (tries > 20000) _exit(5);
            std::vector<char> k(line.begin(), line.end());
            k.push_back('\0');
            const int got = dbi_read(lines, DBI_EQUAL, k.data(), 1, 1, &l, sizeof l);
            if (got == LOCKED) break;
            if (got < 0) _exit(6);
            dbi_unlock(lines, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::vector<char> k(line.begin(), line.end());
        k.push_back('\0');
        if (dbi_read_wait(lines, DBI_EQUAL, k.data(), 1, &l, sizeof l, 20000) < 0) _exit(7);
        if (dbi_commitx() < 0) _exit(8);
        dbi_unlock(lines, 0);
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    db_company_open("t1");

    with_order_run("D145", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
        const unsigned long ways = dbi_ways_given();
        EXPECT_EQ(opdent_despatch_all(run), 1);
        EXPECT_EQ(run.lines_despatched, 1);
        EXPECT_EQ(run.lines_locked, 0);
        // On a store of one writer at a time the despatch gave way; on the
        // server the other simply waited for the line.
        if (one_writer) { EXPECT_GT(dbi_ways_given(), ways); }
    });
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const opdet_row l = line_of("D145", 1);
    EXPECT_EQ(l.line_state[0], 'D');
    EXPECT_DOUBLE_EQ(l.despatched_qty, 4);
    EXPECT_DOUBLE_EQ(l.net_value, 40);
    EXPECT_DOUBLE_EQ(l.unit_cost, 2.0);
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 6);
    EXPECT_DOUBLE_EQ(stock_of("BOLT").allocated_qty, 0);
    EXPECT_DOUBLE_EQ(layer_left("BOLT", "000001"), 6);
    EXPECT_EQ(allocations_of(line_key("D145", 1)), 0);
    // One memo and one history row: nothing of the try given back stays.
    EXPECT_EQ(rows_of<opmem_row>("op/opmem.m").size(), 1u);
    double moved = 0;
    int history = 0;
    for (const stkhst_row& h : rows_of<stkhst_row>("st/stkhst.m")) {
        moved += h.quantity;
        ++history;
    }
    EXPECT_EQ(history, 1);
    EXPECT_DOUBLE_EQ(moved, -4);
    for (const char* told : {"memo", "not_enough", "could not", "in use"})
        EXPECT_EQ(run_log().find(told), std::string::npos) << told << "\n" << run_log();
}

// Two processes despatching orders of the same product at once each
// issue their own quantity from their own layers.
TEST_F(DespatchLines, TwoProcessesAtOnceIssueTheirOwnQuantities) {
    constexpr int ORDERS = 4;
    product("BOLT", 40, 4 * 3);
    for (int p = 0; p < ORDERS; ++p) {
        char order[12], seq[8];
        std::snprintf(order, sizeof order, "D15%d", p);
        std::snprintf(seq, sizeof seq, "%06d", p + 1);
        layer("BOLT", seq, 10, 7, 1.0 + p);
        put_header(order);
        put_line(order, {1, 'P', "BOLT", 3, 3});
        put_line(order, {2, 'P', "BOLT", 0.5, 0});
        allocation("BOLT", seq, line_key(order, 1), 3);
    }
    at_once(ORDERS, [](int p) {
        char order[12];
        std::snprintf(order, sizeof order, "D15%d", p);
        order_run o(order, OPDENT_MODE_UNATTENDED);
        return opdent_despatch_all(o.run) == 1 ? 0 : 1;
    });
    for (int p = 0; p < ORDERS; ++p) {
        char order[12], seq[8];
        std::snprintf(order, sizeof order, "D15%d", p);
        std::snprintf(seq, sizeof seq, "%06d", p + 1);
        const opdet_row l = line_of(order, 1);
        EXPECT_EQ(l.line_state[0], 'D') << order;
        EXPECT_DOUBLE_EQ(l.despatched_qty, 3) << order;
        EXPECT_DOUBLE_EQ(l.unit_cost, 1.0 + p) << order;
        EXPECT_DOUBLE_EQ(layer_left("BOLT", seq), 7) << order;
    }
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 40 - ORDERS * 3);
    EXPECT_DOUBLE_EQ(stock_of("BOLT").allocated_qty, 0);
}

// The line screen at a scripted terminal: the order's lines are shown, a
// line is asked with its allocated quantity and despatched at once when
// accepted.
std::string line_screen(const char* order, const std::string& script, int last_key = 9) {
    const auto r = in_process(
        [&] {
            setapp("op", "despatch_confirm", 10);
            order_run o(order, OPDENT_MODE_INTERACTIVE);
            EXPECT_EQ(opdent_line_screen(o.run), last_key) << "the screen's last key";
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    return r.transcript;
}

TEST_F(DespatchLines, LineScreenRefusesQuantitiesASerialProductCannotTake) {
    set_key("STLIFOFIFO", "");
    product("SER", 10, 6, 1.5, "0");
    put_header("D160");
    line_setup serial{1, 'P', "SER", 3, 3};
    serial.serial = 'S';
    put_line("D160", serial);
    line_setup packed{2, 'P', "SER", 4, 4};  // a line unit of 0.5 stock units
    packed.serial = 'S';
    packed.factor = 0.5;
    put_line("D160", packed);
    const std::string t = line_screen("D160",
                                      "=2.5\nF9\nENTER\n"      // not whole
                                      "=-1\nF9\nENTER\n"       // negative
                                      "=2\nF9\n"               // line 1 goes with 2
                                      "=3\nF9\nENTER\n"        // 1.5 stock units
                                      "=2\nF9\n");             // 1 stock unit
    EXPECT_NE(t.find("POPUP quantity_invalid"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP invalid_sn_quantity"), std::string::npos) << t;
    const size_t first = t.find("POPUP quantity_invalid");
    EXPECT_NE(t.find("POPUP quantity_invalid", first + 1), std::string::npos) << t;
    const opdet_row l1 = line_of("D160", 1);
    EXPECT_DOUBLE_EQ(l1.despatched_qty, 2);
    EXPECT_EQ(l1.line_state[0], 'P');
    const opdet_row l2 = line_of("D160", 2);
    EXPECT_DOUBLE_EQ(l2.despatched_qty, 1);
    EXPECT_DOUBLE_EQ(l2.sell_despatched_qty, 2);
    EXPECT_DOUBLE_EQ(stock_of("SER").units, 7);
}

// More than ordered: refused without OPALLCONF; with it accepted when
// the free stock covers the excess, asked again when it does not.
TEST_F(DespatchLines, OverDespatchNeedsOpallconfAndFreeStock) {
    set_key("STLIFOFIFO", "");
    struct probe {
        const char* allconf;
        double units;
        const char* script;
        const char* refusal;
        double despatched;
    };
    for (const probe& p : {
             probe{"NO", 20, "=5\nF9\nENTER\n=3\nF9\n", "POPUP amount_too_large", 3},
             probe{"YES", 20, "=5\nF9\n", "", 5},
             probe{"YES", 4, "=5\nF9\nENTER\nF7\nF1\n", "POPUP insuff_free_stock", 0},
         }) {
        SCOPED_TRACE(std::string(p.allconf) + " " + std::to_string(p.units));
        set_key("OPALLCONF", p.allconf);
        product("BOLT", p.units, 3);  // free: units - 3
        put_header("D170");
        put_line("D170", {1, 'P', "BOLT", 3, 3});
        const std::string t = line_screen("D170", p.script, p.despatched > 0 ? 9 : 1);
        if (p.refusal[0])
            EXPECT_NE(t.find(p.refusal), std::string::npos) << t;
        else
            EXPECT_EQ(t.find("POPUP"), std::string::npos) << t;
        const opdet_row l = line_of("D170", 1);
        EXPECT_DOUBLE_EQ(l.despatched_qty, p.despatched);
        EXPECT_EQ(l.line_state[0], p.despatched >= 3 ? 'D' : ' ');
        EXPECT_DOUBLE_EQ(stock_of("BOLT").units, p.units - p.despatched);
        if (p.despatched > 3) { EXPECT_DOUBLE_EQ(stock_of("BOLT").allocated_qty, 0); }
        clear_table("op/opdet.m");
    }
}

// With a stock queue the clerk chooses the automatic issue for each line;
// F6 and F7 at the end of the order go back to its first line.
TEST_F(DespatchLines, LineScreenAsksTheBatchChoiceAndStartsAgainAfterTheLastLine) {
    product("BOLT", 10, 5);
    layer("BOLT", "000001", 10, 5, 2.0);
    put_header("D180");
    put_line("D180", {1, 'P', "BOLT", 2, 2});
    put_line("D180", {2, 'C', "", 0, 0});
    put_line("D180", {3, 'P', "BOLT", 3, 3});
    allocation("BOLT", "000001", line_key("D180", 1), 2);
    allocation("BOLT", "000001", line_key("D180", 3), 3);
    // Line 1 accepted, line 3 skipped with F7 at the end of the order: the
    // screen starts again and asks line 3 once more.
    const std::string t = line_screen("D180", "F9\nF9\nF7\nF9\nF9\n");
    EXPECT_NE(t.find("Deliver to the back door"), std::string::npos) << t;
    EXPECT_NE(t.find("POPLIST"), std::string::npos) << t;
    EXPECT_NE(t.find("READ main.despatch_qty[3]"), t.rfind("READ main.despatch_qty[3]")) << t;
    EXPECT_EQ(line_of("D180", 1).line_state[0], 'D');
    EXPECT_EQ(line_of("D180", 3).line_state[0], 'D');
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 5);
    EXPECT_DOUBLE_EQ(layer_left("BOLT", "000001"), 5);
}

// The cost-of-sales settings: the table made when missing, job costing
// off under direct posting, and an invalid default sales account refused.
TEST_F(DespatchLines, CostOfSalesSettings) {
    set_key("OPSERVCOS", "YES");
    set_key("OPCOS", "YES");
    set_key("OPNLSTOCK", "1000");
    set_key("OPNLCOST", "5000");
    set_key("OPSLPOST", "DIRECT");
    set_key("JC_INSTAL", "YES");
    set_key("SLJCPOST", "YES");
    set_key("NL_INSTAL", "NO");
    char path[512];
    buildpath(path, "OPFILESDD", "opcos.m");
    const auto r = in_process([&] {
        service_add_context c;
        EXPECT_EQ(opdent_load_cos_settings(c), 0);
        EXPECT_TRUE(c.cost_of_sales);
        EXPECT_GE(c.cos_handle, 0);
        EXPECT_FALSE(c.job_costing);
        EXPECT_EQ(c.jcmast_handle, -1);
        EXPECT_STREQ(c.stock_account, "1000");
        EXPECT_STREQ(c.cost_account, "5000");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;

    set_key("OPCOS", "NO");
    const auto off = in_process([&] {
        service_add_context c;
        EXPECT_EQ(opdent_load_cos_settings(c), 0);
        EXPECT_FALSE(c.cost_of_sales);
        EXPECT_EQ(c.cos_handle, -1);
        EXPECT_STREQ(c.stock_account, "");
    });
    EXPECT_EQ(off.status, 0) << off.transcript;

    set_key("NL_INSTAL", "YES");
    set_key("OPNLSALES", "NO SUCH CODE!");
    const auto bad = in_process(
        [&] {
            setapp("op", "despatch_confirm", 10);
            service_add_context c;
            EXPECT_EQ(opdent_load_cos_settings(c), -1);
        },
        "ENTER\n");
    EXPECT_EQ(bad.status, 0) << bad.transcript;
    EXPECT_NE(bad.transcript.find("POPUP opnlsales_invalid"), std::string::npos) << bad.transcript;
    set_key("NL_INSTAL", "NO");
}

// Keys a run of the program needs: the sales ledger's currency and
// period, its currency rows.
void program_keys() {
    for (const auto& [name, value] : {std::pair{"BASECURR", "GBP"}, std::pair{"SLYEAR", "24"},
                                      std::pair{"SLCURRTYPE", "YR"}, std::pair{"SLPERIOD", "01"},
                                      std::pair{"OPINDEMAND", "NOUPDATE"}})
        set_key(name, value);
    for (const char* key10 : {"     GBP  ", "        YR"}) {
        cencur_row row{};
        std::memcpy(&row, key10, 10);
        field_set(row.operator_, "*");
        field_set(row.frequency, "Y");
        row.decimals = 2;
        put_row("ce/cencur.m", row);
    }
}

struct program_result {
    int status = -1;
    std::string transcript;
};

// Runs "vestrad vstr_opdent <params>" on the test company under script.
program_result run_program_script(const std::vector<std::string>& params, const std::string& script) {
    static int runs = 0;
    const auto dir = env->root();
    const std::string tag = std::to_string(++runs);
    const std::string script_path = (dir / ("prog-script-" + tag)).string();
    const std::string transcript = (dir / ("prog-transcript-" + tag)).string();
    std::ofstream(script_path) << script;
    std::vector<std::string> vars = program_environment(dir, "t1");
    vars.push_back("VESTRA_SCRIPT=" + script_path);
    vars.push_back("VESTRA_TRANSCRIPT=" + transcript);
    std::vector<std::string> args{VESTRAD_BIN, "vstr_opdent"};
    args.insert(args.end(), params.begin(), params.end());
    program_result r;
    const auto err = dir / ("prog-stderr-" + tag);
    r.status = run_program(args, vars, err);
    r.transcript = read_file(transcript) + read_file(err);
    return r;
}

// An order at '6' for the program to confirm: customer C1, a discount of
// 10.00, one line of 10 at 10.00, stock control off.
void program_order(const char* order) {
    program_keys();
    set_key("ST_INSTAL", "NO");
    set_key("NL_INSTAL", "NO");
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%-8.8s", "C1");
    std::snprintf(c.name, sizeof c.name, "Customer C1");
    c.credit_limit = -2;
    int ch = -1;
    AOpen("sl/slcust.m", nullptr, 0, &ch, 1, 0);
    ASSERT_GE(ch, 0);
    AWrite(ch, &c, sizeof c, 0);
    dbi_close(ch, 0);
    put_header(order);
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", order);
    ophead_row h = read_back::row_of<ophead_row>("op/ophead.m", key);
    h.order_discount = 10;
    std::snprintf(h.invoice_account, sizeof h.invoice_account, "%-8.8s", "C1");
    std::snprintf(h.statement_account, sizeof h.statement_account, "%-8.8s", "C1");
    h.ship_note_flag[0] = 'N';
    put_row("op/ophead.m", h);
    put_line(order, {1, 'P', "BOLT", 10, 10});
}

// The program refuses an invalid default sales account with its pop-up
// before it shows any screen, and ends as a fatal end does.
TEST_F(DespatchLines, ProgramStopsOnAnInvalidSalesAccountBeforeAnyScreen) {
    program_keys();
    set_key("NL_INSTAL", "YES");
    set_key("OPNLSALES", "NO SUCH CODE!");
    const program_result r = run_program_script({""}, "ENTER\n");
    set_key("NL_INSTAL", "NO");
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP opnlsales_invalid"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM main1"), std::string::npos) << r.transcript;
}

// The whole program at a scripted terminal: order 6 with a discount of
// 10.00 and one line of 10 at 10.00; F7 on the header, 4 confirmed on the
// line screen, F3 drops the rest: the line 'D' worth 40.00, the discount
// 4.00, the order despatched ('7').
TEST_F(DespatchLines, ProgramConfirmsALineOnTheLineScreenAndDropsTheRest) {
    program_order("D240");
    const program_result r = run_program_script({""}, "=D240\nF9\nF7\n=4\nF9\nF3\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("READ main.despatch_qty[1]"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    const opdet_row l = line_of("D240", 1);
    EXPECT_EQ(l.line_state[0], 'D');
    EXPECT_DOUBLE_EQ(l.despatched_qty, 4);
    EXPECT_DOUBLE_EQ(l.net_value, 40);
    const ophead_row h = read_back::row_of<ophead_row>("op/ophead.m", "D240      ");
    EXPECT_EQ(h.status[0], '7');
    EXPECT_NEAR(h.order_discount, 4.0, 1e-9);
    if (::testing::Test::HasFailure() || std::getenv("SHOW_TRANSCRIPT")) std::printf("%s", r.transcript.c_str());
}

// With OPDESPADD YES the clerk adds a service at despatch: F8 on the
// lines, the service FITTING (listed at 25.00), 2 of it, 10% off, its
// codes: the order gets line 2, a service line of 2 at 22.50 worth 45.00,
// which is asked on the line screen and despatched with the bolts; the
// customer's order balance grows by its value and the order is despatched
// with it, ready for its invoice. Going back from the first step adds
// nothing.
TEST_F(DespatchLines, ProgramAddsAServiceAtDespatch) {
    program_order("D300");
    {
        ophead_row without_discount = read_back::row_of<ophead_row>("op/ophead.m", "D300      ");
        without_discount.order_discount = 0;
        put_row("op/ophead.m", without_discount);
    }
    set_key("OPDESPADD", "YES");
    opserv_row fitting{};
    field_set(fitting.service, "FITTING");
    field_set(fitting.description, "Fitting");
    field_set(fitting.long_description, "Fitting on site");
    field_set(fitting.unit, "EACH");
    field_set(fitting.category_code, "SRV");
    fitting.price = 25;
    fitting.cost = 5;
    put_row("op/opserv.m", fitting);
    const double balance_before = read_back::row_of<slcust_row>("sl/slcust.m", "C1      ").balance;
    // F8, back out of the service code (nothing added), F8 again: the
    // service, 2 of it, 10% off the list price, the price accepted; then
    // the bolts and the service despatched.
    const program_result r = run_program_script(
        {""}, "=D300\nF9\nF7\nF8\nF1\nF8\n=FITTING\nF9\n=2\nF9\nTAB\n=10%\nF9\nF9\n=10\nF9\nF9\nF9\nF1\n");
    set_key("OPDESPADD", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("F8 Add service"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM add_service"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    const opdet_row service = line_of("D300", 2);
    EXPECT_EQ(service.line_type[0], 'S') << r.transcript;
    EXPECT_EQ(std::string(rtrim(service.product)), "FITTING");
    EXPECT_EQ(std::string(rtrim(service.warehouse)), "");
    EXPECT_DOUBLE_EQ(service.ordered_qty, 2);
    EXPECT_DOUBLE_EQ(service.list_price, 25);
    EXPECT_DOUBLE_EQ(service.net_price, 22.5);
    EXPECT_DOUBLE_EQ(service.discount, -10);
    EXPECT_DOUBLE_EQ(service.net_value, 45);
    EXPECT_EQ(service.line_state[0], 'D') << r.transcript;
    EXPECT_DOUBLE_EQ(service.despatched_qty, 2);
    EXPECT_EQ(line_of("D300", 1).line_state[0], 'D');
    EXPECT_EQ(line_of("D300", 3).line_type[0], '\0') << "one service added";
    const ophead_row h = read_back::row_of<ophead_row>("op/ophead.m", "D300      ");
    EXPECT_EQ(h.status[0], '7') << r.transcript;
    // The invoice takes the order's lines and totals as they stand.
    EXPECT_NEAR(h.net_total, 10 * 10 + 45, 0.005) << r.transcript;
    EXPECT_NEAR(read_back::row_of<slcust_row>("sl/slcust.m", "C1      ").balance - balance_before, 45, 0.005);
    if (::testing::Test::HasFailure() || std::getenv("SHOW_TRANSCRIPT")) std::printf("%s", r.transcript.c_str());
}

// The service follows the order's last line: after line 7 it is line 8;
// listed at 50.00 with 10% off it is priced 45.00.
TEST_F(DespatchLines, AServiceAddedAtDespatchFollowsTheLastLine) {
    program_order("D320");
    for (int n = 2; n <= 7; ++n) put_line("D320", {n, 'P', "BOLT", 1, 0, 10, 'D'});
    set_key("OPDESPADD", "YES");
    opserv_row fitting{};
    field_set(fitting.service, "FITTING");
    field_set(fitting.description, "Fitting");
    field_set(fitting.unit, "EACH");
    fitting.price = 50;
    fitting.cost = 5;
    put_row("op/opserv.m", fitting);
    const program_result r = run_program_script(
        {""}, "=D320\nF9\nF7\nF8\n=FITTING\nF9\n=1\nF9\nTAB\n=10%\nF9\nF9\n=10\nF9\nF9\nF9\nF1\n");
    set_key("OPDESPADD", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const opdet_row service = line_of("D320", 8);
    EXPECT_EQ(std::string(rtrim(service.product)), "FITTING") << r.transcript;
    EXPECT_DOUBLE_EQ(service.list_price, 50);
    EXPECT_DOUBLE_EQ(service.net_price, 45);
    EXPECT_EQ(line_of("D320", 9).line_type[0], '\0');
}

// Where the company keeps tax or sequence rows beside a line that the
// addition does not build, F8 says so and writes nothing: no line 2, the
// balance as it was, the bolts despatched as asked.
TEST_F(DespatchLines, AServiceIsNotAddedWhereItsRowsCannotBeBuilt) {
    const struct {
        const char* what;
        const char* key;
        const char* value;
        const char* project;
        const char* order;
    } cases[] = {{"legal papers", "LEGALPAPER", "INVOICE", nullptr, "D310"},
                 {"Indian legal papers", "LEGALPAPER", "INDIA", nullptr, "D311"},
                 {"ship-to taxes", nullptr, nullptr, "DA0263", "D312"},
                 {"despatch sequences", nullptr, nullptr, "DA0514", "D313"}};
    for (const auto& c : cases) {
        program_order(c.order);
        set_key("OPDESPADD", "YES");
        if (c.key) set_key(c.key, c.value);
        if (c.project) install_projects({c.project});
        const double balance_before = read_back::row_of<slcust_row>("sl/slcust.m", "C1      ").balance;
        const program_result r =
            run_program_script({""}, std::string("=") + c.order + "\nF9\nF7\nF8\nENTER\n=10\nF9\nF1\n");
        set_key("OPDESPADD", nullptr);
        if (c.key) set_key(c.key, nullptr);
        if (c.project) install_projects({});
        EXPECT_NE(r.transcript.find("POPUP add_service_not_available"), std::string::npos) << c.what << r.transcript;
        EXPECT_EQ(r.transcript.find("FORM add_service"), std::string::npos) << c.what;
        EXPECT_EQ(line_of(c.order, 2).line_type[0], '\0') << c.what;
        EXPECT_NEAR(read_back::row_of<slcust_row>("sl/slcust.m", "C1      ").balance, balance_before, 0.005) << c.what;
    }
}

// The refusals of the addition's steps, each answered and then put
// right: a quantity of 0, a discount of 120% or of an amount above the
// list price; a cost of -20 is taken as 20% off the price.
TEST_F(DespatchLines, AServiceAddedAtDespatchIsChecked) {
    struct {
        const char* what;
        const char* details;   // keys from the quantity on, to the end of the price step
        const char* refusal;   // the pop-up, "" for none
        double qty, price, cost;
        const char* first = "";  // keys before the service code: a service refused first
    } cases[] = {
        {"a service not on the price list", "=1\nF9\nF9\nF9\n", "POPUP not_on_list", 1, 25, 5,
         "=ALTERATION\nF9\nENTER\n"},
        {"a quantity of 0", "F9\nENTER\n=2\nF9\nF9\nF9\n", "POPUP quantity_invalid", 2, 25, 5},
        {"a discount of 120%", "=2\nF9\nTAB\n=120%\nF9\nENTER\nTAB\n=10%\nF9\nF9\n", "POPUP discount_invalid", 2,
         22.5, 5},
        {"a discount above the list price", "=1\nF9\nTAB\n=60\nF9\nENTER\nTAB\n=5\nF9\nF9\n",
         "POPUP discount_invalid", 1, 20, 5},
        {"a cost of -20", "=1\nTAB\nTAB\nTAB\n=-20\nF9\nF9\nF9\n", "", 1, 25, 20},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string order = "D31" + std::to_string(n++);
        program_order(order.c_str());
        set_key("OPDESPADD", "YES");
        opserv_row fitting{};
        field_set(fitting.service, "FITTING");
        field_set(fitting.description, "Fitting");
        field_set(fitting.unit, "EACH");
        fitting.price = 25;
        fitting.cost = 5;
        put_row("op/opserv.m", fitting);
        // With OPFOLIO the order's price list (the general one) lists the
        // fitting only.
        const bool folio = *c.first != '\0';
        set_key("OPFOLIO", folio ? "YES" : "NO");
        if (folio) {
            opserv_row alteration = fitting;
            field_set(alteration.service, "ALTERATION");
            put_row("op/opserv.m", alteration);
            oplist_row listed{};
            std::memset(&listed, ' ', 33);
            std::memcpy(listed.product, "FITTING", 7);
            listed.price = 25;
            put_row("op/oplist.m", listed);
        }
        const program_result r = run_program_script(
            {""}, "=" + order + "\nF9\nF7\nF8\n" + c.first + "=FITTING\nF9\n" + c.details + "=10\nF9\nF9\nF9\nF1\n");
        set_key("OPDESPADD", nullptr);
        set_key("OPFOLIO", nullptr);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        if (*c.refusal) EXPECT_NE(r.transcript.find(c.refusal), std::string::npos) << c.what << "\n" << r.transcript;
        else EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.what << "\n" << r.transcript;
        const opdet_row service = line_of(order.c_str(), 2);
        EXPECT_EQ(std::string(rtrim(service.product)), "FITTING") << c.what << "\n" << r.transcript;
        EXPECT_DOUBLE_EQ(service.ordered_qty, c.qty) << c.what;
        EXPECT_DOUBLE_EQ(service.net_price, c.price) << c.what;
        EXPECT_DOUBLE_EQ(service.net_value, c.qty * c.price) << c.what;
        EXPECT_DOUBLE_EQ(service.unit_cost, c.cost) << c.what;
        EXPECT_EQ(service.line_state[0], 'D') << c.what;
    }
}

// The later work the line screen reaches: F8 adds a service line (the
// page shown again, the line asked again), F13 keeps the lots of a line,
// F4 enters the quantity in another unit; with seven key items in force
// only the first six are shown.
int services_added = 0;
bool add_service_line(opdent_line_run& run) {
    ++services_added;
    line_setup s{9, 'S', "FITTING", 1, 1, 25};
    put_line(std::string(field_text(run.header->order_number, 10)).c_str(), s);
    return true;
}
int lots_kept = 0;
void keep_lots(opdent_line_run&, opdet_row&, double) { ++lots_kept; }
bool lots_cover(opdent_line_run&, const opdet_row&, double) { return true; }

TEST_F(DespatchLines, LaterWorkKeysAndTheSixKeyItems) {
    set_key("STLIFOFIFO", "");
    set_key("OPDESPADD", "YES");
    set_key("OPMULTUNIT", "MULTIPLE");
    install_projects({"DA0740"});
    product("BOLT", 20, 4);
    put_header("D190");
    line_setup packed{1, 'P', "BOLT", 2, 2};  // boxes of two
    packed.factor = 2;
    put_line("D190", packed);
    const auto r = in_process(
        [&] {
            opdent_set_service_add(add_service_line);
            opdent_set_lots(keep_lots, lots_cover);
            setapp("op", "despatch_confirm", 10);
            order_run o("D190", OPDENT_MODE_INTERACTIVE);
            o.run.despatch_add = true;
            EXPECT_EQ(opdent_line_screen(o.run), 9);
            EXPECT_EQ(services_added, 1);
            EXPECT_EQ(lots_kept, 1);
        },
        // F13 lots, F8 a service (line 1 asked again), F9 despatches line 1;
        // the service line is asked next and despatched with F9.
        "F13\nF8\n=1\nF9\nF9\n");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("KEYS \"F1 End, F2 Look up, F4 Unit, F6/F7 Skip page/line, F8 Add service, F9 Accept\""),
              std::string::npos)
        << r.transcript;
    EXPECT_EQ(r.transcript.find("F13 Lots"), std::string::npos) << r.transcript;
    const opdet_row l1 = line_of("D190", 1);
    EXPECT_EQ(l1.line_state[0], 'P');
    EXPECT_DOUBLE_EQ(l1.sell_despatched_qty, 1);
    EXPECT_DOUBLE_EQ(l1.despatched_qty, 2);
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 18);
    const opdet_row service = line_of("D190", 9);
    EXPECT_EQ(service.line_state[0], 'D');
    EXPECT_DOUBLE_EQ(service.net_value, 25);
    set_key("OPDESPADD", nullptr);
    set_key("OPMULTUNIT", nullptr);
}

// With the lot services in place (DA0740) F13 opens the line's lots for
// the quantity typed, and a line whose lots do not cover its quantity is
// not despatched ("lot_nomatch") until they do.
TEST_F(DespatchLines, TheLotsOfALineWithTheLotServices) {
    set_key("STLIFOFIFO", "");
    install_projects({"DA0740"});
    clear_table("op/oplott.m");
    product("BOLT", 20, 4);
    put_header("D191");
    put_line("D191", line_setup{1, 'P', "BOLT", 4, 4});
    const auto r = in_process(
        [&] {
            see_projects();
            lot_services_register();
            setapp("op", "despatch_confirm", 10);
            order_run o("D191", OPDENT_MODE_INTERACTIVE);
            opdent_line_screen(o.run);
        },
        // 4 to leave, F13: a lot of 3 alone is refused on F9 (3 on 4); with
        // a second lot of 1 the lots are saved, and F9 despatches the line.
        "=4\nF13\n=L1\nTAB\n=3\nTAB\nTAB\n=01/03/24\nF9\nENTER\nTAB\nTAB\nTAB\nTAB\n=L2\nTAB\n=1\nTAB\nTAB\n"
        "=01/03/24\nF9\nF9\n");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM main (op/lot_maintenance)"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP lot_nomatch"), std::string::npos) << r.transcript;
    const opdet_row l1 = line_of("D191", 1);
    EXPECT_EQ(l1.line_state[0], 'D') << r.transcript;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", "D191", 1);
    EXPECT_EQ(lot_load_line(key).size(), 2u);
}

// Bundles go through the bundle services: without them a bundle and its
// components are left as they were (and said so in the run log) while the
// other lines go; with them the bundle is handed over once, its
// components not despatched a second time.
int bundles_handed = 0;
int despatch_bundle(opdent_line_run& run, opdet_row& bundle, opdet_x&, bool) {
    ++bundles_handed;
    EXPECT_EQ(opdet_line_number(bundle), 1);
    EXPECT_EQ(run.mode, OPDENT_MODE_UNATTENDED);
    return 3;
}

TEST_F(DespatchLines, BundlesGoThroughTheBundleServices) {
    set_key("STLIFOFIFO", "");
    product("BOLT", 20, 0);
    product("NUT", 20, 0);
    put_header("D195");
    put_line("D195", {1, 'B', "KIT", 2, 2});
    for (int n : {2, 3}) {
        line_setup c{n, 'P', n == 2 ? "BOLT" : "NUT", 2, 2};
        put_line("D195", c);
        opdet_row l = line_of("D195", n);
        field_set(l.bundle_link, "1");
        put_row("op/opdet.m", l);
    }
    put_line("D195", {4, 'P', "BOLT", 1, 1});
    with_order_run("D195", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
        EXPECT_EQ(opdent_despatch_all(run), 1);
    });
    for (int n : {1, 2, 3}) EXPECT_EQ(line_of("D195", n).line_state[0], ' ') << n;
    EXPECT_EQ(line_of("D195", 4).line_state[0], 'D');
    EXPECT_NE(run_log().find("Bundle line " + line_key("D195", 1)), std::string::npos) << run_log();
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 19);

    with_order_run("D195", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
        opdent_set_bundle_despatch(despatch_bundle);
        EXPECT_EQ(opdent_despatch_all(run), 3);  // the bundle's three lines; line 4 went before
        EXPECT_EQ(bundles_handed, 1);
    });
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 19);
    EXPECT_DOUBLE_EQ(stock_of("NUT").units, 20);
}

// F6 at a terminal: the batch choice is asked once for the whole order.
TEST_F(DespatchLines, WholeOrderAtATerminalAsksTheBatchChoiceOnce) {
    product("BOLT", 10, 5);
    layer("BOLT", "000001", 10, 5, 2.0);
    put_header("D200");
    put_line("D200", {1, 'P', "BOLT", 2, 2});
    put_line("D200", {2, 'P', "BOLT", 3, 3});
    allocation("BOLT", "000001", line_key("D200", 1), 2);
    allocation("BOLT", "000001", line_key("D200", 2), 3);
    const auto r = in_process(
        [&] {
            setapp("op", "despatch_confirm", 10);
            order_run o("D200", OPDENT_MODE_INTERACTIVE);
            o.run.whole_order = true;
            EXPECT_EQ(opdent_despatch_all(o.run), 2);
        },
        "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("automatically"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("D200"), std::string::npos) << r.transcript;
    EXPECT_EQ(line_of("D200", 1).line_state[0], 'D');
    EXPECT_EQ(line_of("D200", 2).line_state[0], 'D');
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 5);
}

// Without a stock queue and with OPAMENDCST, the stock leaves at the
// line's own cost, which the line keeps; the stock record's costs are put
// back after the issue.
TEST_F(DespatchLines, AmendedCostIssuesAtTheLinesCost) {
    set_key("STLIFOFIFO", "");
    set_key("OPAMENDCST", "YES");
    product("BOLT", 10, 2, 1.5);
    put_header("D210");
    line_setup s{1, 'P', "BOLT", 2, 2};
    s.unit_cost = 7.25;
    put_line("D210", s);
    set_key("STPERIOD", "1");
    with_order_run("D210", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
        EXPECT_EQ(opdent_despatch_all(run), 1);
    });
    set_key("STPERIOD", nullptr);
    // What the issue valued the stock at, in the period's issue value.
    EXPECT_DOUBLE_EQ(stock_series_get(stock_of("BOLT"), stock_series::issues_value, 1), 14.5);
    const opdet_row l = line_of("D210", 1);
    EXPECT_DOUBLE_EQ(l.unit_cost, 7.25);
    EXPECT_DOUBLE_EQ(l.despatched_qty, 2);
    EXPECT_DOUBLE_EQ(stock_of("BOLT").standard_cost, 1.5);
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 8);
}

// A process killed at any moment of a despatch leaves each line wholly
// despatched or untouched: stock record, layers, allocations and lines
// agree afterwards, and a second run despatches the rest. The process is
// killed as soon as it is seen to have despatched its first (or tenth)
// line, and once at its start.
TEST_F(DespatchLines, KilledDespatchLeavesEveryLineWholeOrUntouched) {
    constexpr int LINES = 60;
    int partial = 0;  // runs killed with part of the order despatched
    for (const int seen : {0, 1, 10}) {
        SCOPED_TRACE(seen);
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "op/ophead.m", "op/opdet.m"}) clear_table(t);
        product("BOLT", LINES, LINES);
        put_header("D220");
        for (int n = 1; n <= LINES; ++n) {
            char seq[8];
            std::snprintf(seq, sizeof seq, "%06d", n);
            layer("BOLT", seq, 1, 0, 2.0);
            put_line("D220", {n, 'P', "BOLT", 1, 1});
            allocation("BOLT", seq, line_key("D220", n), 1);
        }
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            setapp("op", "despatch_confirm", 10);
            order_run o("D220", OPDENT_MODE_UNATTENDED);
            opdent_despatch_all(o.run);
            _exit(0);
        }
        db_company_open("t1");
        for (int tries = 0; seen > 0 && tries < 5000 && line_of("D220", seen).line_state[0] != 'D'; ++tries)
            usleep(1000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);

        auto check = [&](bool all) {
            int gone = 0;
            for (int n = 1; n <= LINES; ++n) {
                char seq[8];
                std::snprintf(seq, sizeof seq, "%06d", n);
                const opdet_row l = line_of("D220", n);
                const bool despatched = l.line_state[0] == 'D';
                EXPECT_TRUE(despatched || l.line_state[0] == ' ') << n;
                EXPECT_DOUBLE_EQ(l.despatched_qty, despatched ? 1 : 0) << n;
                EXPECT_EQ(allocations_of(line_key("D220", n)), despatched ? 0 : 1) << n;
                EXPECT_DOUBLE_EQ(std::max(layer_left("BOLT", seq), 0.0), despatched ? 0 : 1) << n;
                if (despatched) ++gone;
                if (all) { EXPECT_TRUE(despatched) << n; }
            }
            EXPECT_DOUBLE_EQ(stock_of("BOLT").units, LINES - gone);
            EXPECT_DOUBLE_EQ(stock_of("BOLT").allocated_qty, LINES - gone);
            if (!all && gone > 0 && gone < LINES) ++partial;
        };
        check(false);
        with_order_run("D220", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) { opdent_despatch_all(run); });
        check(true);
    }
    EXPECT_GT(partial, 0) << "no run was killed in the middle of the order";
}

// The codes step of a service added at despatch: without nominal access
// the line takes the default codes of its group and goes on, no screen
// shown.
TEST_F(DespatchLines, ServiceCodesStepWithoutNominalAccessTakesTheDefaults) {
    for (const auto& [name, value] : {std::pair{"NL_INSTAL", "NO"}, std::pair{"OPNLACCESS", "NO"},
                                      std::pair{"OPNLGDS", "4000"}, std::pair{"OPNLSALES", "4100"},
                                      std::pair{"OPSERVCOS", "NO"}, std::pair{"OPNLGDSG1", "4010"}})
        set_key(name, value);
    const auto r = in_process([&] {
        setapp("op", "despatch_confirm", 10);
        service_add_context c;
        ASSERT_EQ(opdent_load_cos_settings(c), 0);
        opdet_row line{};
        opdet_x x{};
        opdet_new_line(line, x, "D230", 3, "EACH");
        line.line_type[0] = 'S';
        field_set(line.category_code, "G1");
        c.line = &line;
        c.line_x = &x;
        EXPECT_TRUE(opdent_service_nominal_step(c));
        EXPECT_EQ(std::string(rtrim(field_text(line.nominal_code1, 17))), "4010");  // its group's goods code
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM"), std::string::npos) << r.transcript;
}

// Under multiple units a line's quantity must be a whole number of the
// unit's packs: boxes of six sold in pairs take 2 or 4 boxes, not 3; F4
// enters the quantity in the stock unit.
TEST_F(DespatchLines, MultipleUnitsTakeWholePacks) {
    set_key("STLIFOFIFO", "");
    set_key("OPMULTUNIT", "MULTIPLE");
    set_key("STPRODCONV", "NO");
    clear_table("st/stunitd.m");
    clear_table("st/stunitc.m");
    for (const char* code : {"EA", "BOX"}) {
        stunitd_row u{};
        field_set(u.unit_code, code);
        field_set(u.description, code);
        field_set(u.no_of_decs, "0");
        put_row("st/stunitd.m", u);
    }
    stunitc_row c{};
    field_pad(c.from_unit, sizeof c.from_unit, "BOX");
    field_pad(c.to_unit, sizeof c.to_unit, "EA");
    c.method = ' ';
    c.conv_factor = 6;
    c.conv_method[0] = '*';
    c.from_to_to_break = 2;
    put_row("st/stunitc.m", c);
    product("BOLT", 60, 24);
    {
        stock_row st = stock_of("BOLT");
        field_set(st.unit_code, "EA");
        put_row("st/stock.m", st);
    }
    put_header("D250");
    line_setup boxes{1, 'P', "BOLT", 4, 4};
    boxes.factor = 6;
    put_line("D250", boxes);
    {
        opdet_row l = line_of("D250", 1);
        field_set(l.unit, "BOX");
        put_row("op/opdet.m", l);
    }
    // 3 boxes refused; F4 takes 12 each in the stock unit: 2 boxes go.
    const std::string t = line_screen("D250", "=3\nF9\nENTER\nF4\n=12\nF9\nF9\n");
    set_key("OPMULTUNIT", nullptr);
    EXPECT_NE(t.find("POPUP quantity_invalid"), std::string::npos) << t;
    EXPECT_NE(t.find("READ unit_details.stock_qty"), std::string::npos) << t;
    const opdet_row l = line_of("D250", 1);
    EXPECT_DOUBLE_EQ(l.sell_despatched_qty, 2);
    EXPECT_DOUBLE_EQ(l.despatched_qty, 12);
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 48);
}

// At a real terminal: the clerk chooses the order, takes F7 and confirms
// 4 of the line on the line screen; the rest is dropped.
TEST_F(DespatchLines, AClerkConfirmsALineAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    program_order("D260");
    const auto dir = env->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(env->root(), "t1"), {VESTRAD_BIN, "vstr_opdent", ""}));
    ASSERT_TRUE(pane.wait_for("Order number")) << pane.screen();
    pane.type("D260");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F7")) << pane.screen();
    pane.keys({"F7"});
    // The line screen is drawn before its keys' legend: wait for the last.
    ASSERT_TRUE(pane.wait_for("Allocated")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("F9 Accept")) << pane.screen();
    const std::string lines = pane.screen();
    EXPECT_NE(lines.find("BOLT"), std::string::npos) << lines;
    EXPECT_NE(lines.find("10.00"), std::string::npos) << lines;
    EXPECT_NE(lines.find("F9 Accept"), std::string::npos) << lines;
    pane.type("4");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F3")) << pane.screen();
    pane.keys({"F3"});
    ASSERT_TRUE(pane.wait_for("Order number")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Orders confirmed as despatched: 1")) << pane.screen();
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    const opdet_row l = line_of("D260", 1);
    EXPECT_EQ(l.line_state[0], 'D');
    EXPECT_DOUBLE_EQ(l.despatched_qty, 4);
    if (std::getenv("SHOW_TRANSCRIPT")) std::printf("%s\n", lines.c_str());
}

// With legal papers a despatched line's legal-paper row is rewritten with
// it; a line without one is despatched all the same.
TEST_F(DespatchLines, LegalPaperRowsGoWithTheLine) {
    set_key("STLIFOFIFO", "");
    set_key("LEGALPAPER", "INVOICE");
    clear_table("op/opdetl.m");
    product("BOLT", 10, 5);
    put_header("D270");
    put_line("D270", {1, 'P', "BOLT", 2, 2});
    put_line("D270", {2, 'P', "BOLT", 3, 3});
    opdetl_row legal{};
    field_set(legal.line_key, line_key("D270", 1));
    legal.icms_value = 7;
    put_row("op/opdetl.m", legal);
    with_order_run("D270", OPDENT_MODE_UNATTENDED, [&](opdent_line_run& run) {
        opheadl_row legal_header{};
        field_set(legal_header.order_no, "D270");
        run.legal_header = &legal_header;
        EXPECT_EQ(opdent_despatch_all(run), 2);
    });
    set_key("LEGALPAPER", nullptr);
    EXPECT_EQ(line_of("D270", 1).line_state[0], 'D');
    EXPECT_EQ(line_of("D270", 2).line_state[0], 'D');
    const auto rows = rows_of<opdetl_row>("op/opdetl.m");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(rows[0].line_key, 14), line_key("D270", 1));
    EXPECT_DOUBLE_EQ(stock_of("BOLT").units, 5);
}

}  // namespace
