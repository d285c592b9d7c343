#include "sales/bundle_lines/bundle_despatch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/second_clerk.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "sales/despatch/despatch_lines.h"
#include "sales/despatch/despatch_test_support.h"
#include "tables/common_browses.h"
#include "tables/extensions_stock.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

using stock_test::item;

void product(const char* code, double units, double allocated) {
    despatch_test::product(code, units, allocated, 0, "0");
}

using despatch_test::stock_of;

// A passed layer of the product's queue, all of it free.
void layer(const char* code, int sequence, double quantity, double cost) {
    char seq[8];
    std::snprintf(seq, sizeof seq, "%06d", sequence);
    despatch_test::layer(code, seq, quantity, quantity, cost);
}

void put_header(const char* order) {
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", order);
    field_set(h.customer, "C1");
    field_set(h.date_entered, "01/12/26");
    h.status[0] = '6';
    put_row("op/ophead.m", h);
}

// A line of order: type, product, ordered and allocated, and the link.
void put_line(const char* order, int number, char type, const char* code, double qty, const char* link) {
    opdet_row l{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(l, x, order, number, "EACH"), 0);
    l.line_type[0] = type;
    field_set(l.warehouse, type == 'C' ? "" : "01");
    if (type != 'C') field_set(l.product, code);
    l.line_state[0] = ' ';
    l.ordered_qty = l.allocated_qty = l.sell_ordered_qty = l.sell_allocated_qty = qty;
    l.net_price = l.sell_net_price = 10;
    l.net_value = qty * 10;
    field_set(l.stock_qty_decs, "0");
    field_set(l.sell_qty_decs, "0");
    field_set(l.bundle_link, link);
    put_row("op/opdet.m", l);
}

using despatch_test::line_of;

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

std::string last_transcript;

int despatch_all(const char* order, char mode = OPDENT_MODE_UNATTENDED, const std::string& script = "",
                 const char* company = "t1") {
    const std::string out = (temp_company()->root() / "despatch-out").string();
    std::remove(out.c_str());
    const auto r = in_process(
        [&] {
            setapp("op", "despatch_confirm", 10);
            opdent_set_bundle_despatch(bundle_despatch);
            order_run o(order, mode);
            const int n = opdent_despatch_all(o.run);
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d", n);
            std::fclose(f);
        },
        script, company);
    EXPECT_EQ(r.status, 0) << r.transcript;
    last_transcript = r.transcript;
    return std::atoi(slurp(out).c_str());
}

// The company a despatch starts from: no orders, no stock, stock issued
// from a FIFO queue, whole quantities.
void despatch_company() {
    for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "st/stkhst.m", "op/ophead.m", "op/opdet.m",
                          "op/opmem.m"})
        clear_table(t);
    set_key("ST_INSTAL", "YES");
    set_key("STLIFOFIFO", "FIFO");
    set_key("STQTYDEC", "0");
    set_key("STVALDEC", "2");
    set_key("LOCALDEC", "2");
    for (const char* k : {"OPBACKORD", "OPAMENDCST", "OPWTCOST", "OPALLCONF", "OPCOSBRK", "OPMULTUNIT"})
        set_key(k, nullptr);
}

class BundleDespatch : public ::testing::Test {
protected:
    void SetUp() override { despatch_company(); }

    // Order D2: a bundle K of 3 whose component B (1 a bundle) has 1 in
    // stock of the 3 it needs, A enough.
    static void short_bundle() {
        for (const char* t : {"st/stock.m", "st/stque.m", "op/ophead.m", "op/opdet.m"}) clear_table(t);
        product("A", 6, 6);
        layer("A", 1, 6, 2.0);
        product("B", 1, 3);
        layer("B", 1, 1, 5.0);
        put_header("D2");
        put_line("D2", 1, 'B', "K", 3, "");
        put_line("D2", 2, 'P', "A", 6, "B   1");
        put_line("D2", 3, 'P', "B", 3, "B   1");
    }
};

// A bundle of 3 (2 A and 1 B each): both components leave through the
// queue at their layers' costs and the bundle's cost is theirs per unit.
TEST_F(BundleDespatch, ComponentsAreIssuedFromTheQueueAndCostTheBundle) {
    product("A", 6, 6);
    layer("A", 1, 6, 2.0);
    product("B", 3, 3);
    layer("B", 1, 3, 5.0);
    put_header("D1");
    put_line("D1", 1, 'B', "K", 3, "");
    put_line("D1", 2, 'P', "A", 6, "B   1");
    put_line("D1", 3, 'P', "B", 3, "B   1");
    put_line("D1", 4, 'C', "", 0, "B   1");
    EXPECT_EQ(despatch_all("D1"), 3);
    const opdet_row bundle = line_of("D1", 1);
    EXPECT_EQ(bundle.line_state[0], 'D');
    EXPECT_DOUBLE_EQ(bundle.despatched_qty, 3);
    EXPECT_DOUBLE_EQ(bundle.unit_cost, 9.0);  // 2 x 2.00 + 1 x 5.00
    for (int n : {2, 3}) {
        EXPECT_EQ(line_of("D1", n).line_state[0], 'D') << n;
    }
    EXPECT_DOUBLE_EQ(line_of("D1", 2).despatched_qty, 6);
    EXPECT_DOUBLE_EQ(stock_of("A").units, 0);
    EXPECT_DOUBLE_EQ(stock_of("B").units, 0);
}

// Where costs follow the warehouse (DA0398) a component is costed from
// its warehouse's cost source: its layer's cost, held in the warehouse's
// US dollars, reaches the order in pounds at the warehouse's rate (1.25),
// and the bundle's cost is its components' so converted.
TEST_F(BundleDespatch, ComponentsAreCostedFromTheirWarehousesCostSource) {
    currency_test::write_classic("t1");
    for (const char* t : {"st/stkwh.m", "st/stkwhmt.m"}) clear_table(t);
    stkwh_row w{};
    field_set(w.warehouse, "01");
    put_row("st/stkwh.m", w);
    stkwhmt_row wx{};
    field_set(wx.base_key, "01");
    field_set(wx.currency, "USD");
    field_set(wx.company, "t1");
    field_set(wx.central_local, "L");
    put_row("st/stkwhmt.m", wx);
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"BASECURR", "GBP"}, {"STMULTCURR", "YES"}, {"SLYEAR", "24"}, {"SLCURRTYPE", "SP"}, {"SLPERIOD", "03"}};
    for (const auto& [k, v] : keys) set_key(k, v);
    set_projects({"DA0398"});
    product("A", 6, 6);
    layer("A", 1, 6, 2.0);
    product("B", 3, 3);
    layer("B", 1, 3, 5.0);
    put_header("D4");
    put_line("D4", 1, 'B', "K", 3, "");
    put_line("D4", 2, 'P', "A", 6, "B   1");
    put_line("D4", 3, 'P', "B", 3, "B   1");
    const int despatched = despatch_all("D4");
    set_projects({});
    for (const auto& kv : keys) set_key(kv.first, nullptr);
    EXPECT_EQ(despatched, 3) << last_transcript;
    EXPECT_DOUBLE_EQ(line_of("D4", 2).unit_cost, 1.6);  // 2.00 dollars
    EXPECT_DOUBLE_EQ(line_of("D4", 3).unit_cost, 4.0);  // 5.00 dollars
    EXPECT_DOUBLE_EQ(line_of("D4", 1).unit_cost, 7.2);  // 2 x 1.60 + 1 x 4.00
    EXPECT_EQ(line_of("D4", 1).line_state[0], 'D');
}

// The queue short of a component: the bundle and its components stay as
// they were, at once without a clerk, after F1 on "must_fully_despatch"
// with one.
TEST_F(BundleDespatch, AComponentTheQueueCannotIssueInFullLeavesTheBundle) {
    for (const char mode : {OPDENT_MODE_UNATTENDED, OPDENT_MODE_INTERACTIVE}) {
        SCOPED_TRACE(mode);
        short_bundle();
        despatch_all("D2", mode, "F9\nF9\nENTER\nF1\n");
        EXPECT_EQ(last_transcript.find("POPUP must_fully_despatch") != std::string::npos,
                  mode == OPDENT_MODE_INTERACTIVE)
            << last_transcript;
        for (int n : {1, 2, 3}) {
            EXPECT_EQ(line_of("D2", n).line_state[0], ' ') << n;
            EXPECT_DOUBLE_EQ(line_of("D2", n).despatched_qty, 0) << n;
        }
        EXPECT_DOUBLE_EQ(stock_of("A").units, 6);
        EXPECT_DOUBLE_EQ(stock_of("B").units, 1);
    }
}

// The clerk answers for a bundle's components with none of its writes
// held: each component's batch choice comes before the bundle's rows are
// taken, and the short issue is told once they have gone back. A second
// clerk stores an order while the first stands at either.
TEST_F(BundleDespatch, ASecondClerkStoresWhileTheFirstAnswersForAComponent) {
    struct wait_case {
        const char* at;
        const char* script;
    };
    const wait_case cases[] = {
        {"the second component's batch choice", "F9\nWAIT go\nF9\nENTER\nF1\n"},
        {"the short issue's message", "F9\nF9\nWAIT go\nENTER\nF1\n"},
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(c.at);
        short_bundle();
        second_clerk other("t1", [] {
            ophead_row header{};
            field_set(header.order_number, "D9");
            return AWrite(FileOpen(OPHEAD_FILE, 2), &header, sizeof header, 0) >= 0;
        });
        despatch_all("D2", OPDENT_MODE_INTERACTIVE, c.script);
        EXPECT_EQ(other.status(), 0) << last_transcript;
        EXPECT_NE(last_transcript.find("POPUP must_fully_despatch"), std::string::npos) << last_transcript;
        EXPECT_DOUBLE_EQ(line_of("D2", 2).despatched_qty, 0);
        EXPECT_DOUBLE_EQ(stock_of("A").units, 6);
        EXPECT_DOUBLE_EQ(stock_of("B").units, 1);
    }
}

// A despatch of many bundles killed midway leaves each bundle with its
// components wholly despatched or not at all; a second run completes the
// rest without issuing anything twice.
TEST_F(BundleDespatch, AKilledDespatchLeavesEachBundleWholeOrUntouched) {
    constexpr int BUNDLES = 30;
    int partial = 0;
    for (const int seen : {1, 10}) {
        SCOPED_TRACE(seen);
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "op/ophead.m", "op/opdet.m"}) clear_table(t);
        product("A", 2 * BUNDLES, 2 * BUNDLES);
        product("B", BUNDLES, BUNDLES);
        layer("A", 1, 2 * BUNDLES, 2.0);
        layer("B", 1, BUNDLES, 5.0);
        put_header("D3");
        for (int b = 0; b < BUNDLES; ++b) {
            const int n = 1 + 3 * b;
            char link[8];
            std::snprintf(link, sizeof link, "B%4d", n);
            put_line("D3", n, 'B', "K", 1, "");
            put_line("D3", n + 1, 'P', "A", 2, link);
            put_line("D3", n + 2, 'P', "B", 1, link);
        }
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            setapp("op", "despatch_confirm", 10);
            opdent_set_bundle_despatch(bundle_despatch);
            order_run o("D3", OPDENT_MODE_UNATTENDED);
            opdent_despatch_all(o.run);
            _exit(0);
        }
        db_company_open("t1");
        const int watched = 1 + 3 * (seen - 1);
        for (int tries = 0; tries < 5000 && line_of("D3", watched).line_state[0] != 'D'; ++tries) usleep(1000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        auto check = [&](bool all) {
            int gone = 0;
            for (int b = 0; b < BUNDLES; ++b) {
                const int n = 1 + 3 * b;
                const bool despatched = line_of("D3", n).line_state[0] == 'D';
                for (int c : {1, 2}) {
                    EXPECT_EQ(line_of("D3", n + c).line_state[0] == 'D', despatched) << n + c;
                }
                if (despatched) ++gone;
                if (all) {
                    EXPECT_TRUE(despatched) << n;
                }
            }
            EXPECT_DOUBLE_EQ(stock_of("A").units, 2 * (BUNDLES - gone));
            EXPECT_DOUBLE_EQ(stock_of("B").units, BUNDLES - gone);
            if (!all && gone > 0 && gone < BUNDLES) ++partial;
        };
        check(false);
        despatch_all("D3");
        check(true);
    }
    EXPECT_GT(partial, 0) << "no run was killed in the middle of the order";
}

// Bundle rows written outside line entry, as the demonstration company
// writes its order 000903: no unit operator on the lines (entry writes
// '*'). The despatch takes what the lines hold (two sets: two lamps out of
// the queue, its allocation gone, each line 'D' with 2 despatched); a
// component whose share comes to nothing in its stock unit (a unit of a
// thousandth, two decimals short) refuses the bundle and leaves every row
// as it was, never a line 'D' with nothing despatched. On both back ends,
// with and without a clerk.
class BundleRowsWithoutEntry : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        despatch_company();
    }
};

void without_operator(const char* order, int number, double factor) {
    opdet_row l = line_of(order, number);
    l.unit_operator[0] = '\0';
    l.unit_factor = factor;
    put_row("op/opdet.m", l);
}

TEST_P(BundleRowsWithoutEntry, DespatchWhatTheyHoldOrRefuse) {
    struct row_case {
        const char* name;
        char mode;
        const char* script;
        double lamp_factor;  // the lamp line's unit factor
        bool despatched;
    };
    const row_case cases[] = {
        {"without a clerk", OPDENT_MODE_UNATTENDED, "", 1, true},
        {"at the terminal", OPDENT_MODE_INTERACTIVE, "F9\nF9\nENTER\n", 1, true},
        {"a share of nothing, without a clerk", OPDENT_MODE_UNATTENDED, "", 0.001, false},
        {"a share of nothing, at the terminal", OPDENT_MODE_INTERACTIVE, "ENTER\n", 0.001, false},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "op/ophead.m", "op/opdet.m"}) clear_table(t);
        product("LAMP", 10, 2);
        layer("LAMP", 1, 10, 12.0);
        despatch_test::allocation("LAMP", "000001", despatch_test::line_key("S1", 2), 2);
        put_header("S1");
        put_line("S1", 1, 'B', "DESKSET", 2, "");
        put_line("S1", 2, 'P', "LAMP", 2, "B   1");
        put_line("S1", 3, 'S', "DELIVERY", 2, "B   1");
        for (int n : {1, 2, 3}) without_operator("S1", n, n == 2 ? c.lamp_factor : 1);
        const int lines = despatch_all("S1", c.mode, c.script, company());
        EXPECT_EQ(lines, c.despatched ? 3 : 0) << last_transcript;
        for (int n : {1, 2, 3}) {
            const opdet_row l = line_of("S1", n);
            EXPECT_EQ(l.line_state[0], c.despatched ? 'D' : ' ') << n;
            EXPECT_DOUBLE_EQ(l.despatched_qty, c.despatched ? 2 : 0) << n;
        }
        const stock_row lamp = stock_of("LAMP");
        EXPECT_DOUBLE_EQ(lamp.units, c.despatched ? 8 : 10);
        EXPECT_DOUBLE_EQ(lamp.allocated_qty, c.despatched ? 0 : 2);
        EXPECT_EQ(despatch_test::line_allocations(despatch_test::line_key("S1", 2)).empty(), c.despatched);
        if (c.mode == OPDENT_MODE_INTERACTIVE && !c.despatched) {
            EXPECT_NE(last_transcript.find("POPUP bundle_nothing_despatched (\"DESKSET\", \"LAMP\")"),
                      std::string::npos)
                << last_transcript;
        }
    }
}

BACKEND_TESTS(BundleRowsWithoutEntry);

}  // namespace
