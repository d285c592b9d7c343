// Returns into the layers stock was issued from, on a temporary company:
// which memo rows are gathered (the order line, or every line of the order
// for the product), when the removal screen is offered and what its keys
// do, how the memo rows come down, and what a layer held by another user
// does to a run without a clerk.
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_returns/stock_returns.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/stock.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/testing/read_back.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;
using stock_test::start;

const auto* env = temp_company();

constexpr const char* ITEM = "01WIDGET              ";
constexpr const char* ORDER = "SO00000042";
constexpr const char* LINE1 = "SO00000042   1";
constexpr const char* LINE2 = "SO00000042   2";
constexpr const char* OTHER_ITEM_LINE = "SO00000042   3";

std::string layer_key(int n) {
    char k[40];
    std::snprintf(k, sizeof k, "%s%06d", ITEM, n);
    return k;
}

stock_row product() {
    stock_row r = stock_test::widget_record(ITEM, 'B');
    r.units = 20;
    return r;
}

// A layer with quantity (what is left after its issues) and as much free.
void layer(int n, const char* batch, double quantity) {
    stque_row q{};
    std::memcpy(&q, layer_key(n).data(), 28);
    field_set(q.product, "WIDGET");
    field_set(q.batch_number, batch);
    q.passed[0] = 'Y';
    q.quantity = quantity;
    q.free_quantity = quantity;
    q.unit_cost = 2.5;
    put_row("st/stque.m", q);
}

// A memo of returnable of layer n issued against the order line.
void memo(const char* table, int n, const char* line, double returnable, char mark = ' ', int number = 999999) {
    opmem_row m{};
    std::memcpy(m.layer_key, layer_key(n).data(), 28);
    std::snprintf(m.memo_number, sizeof m.memo_number, "%06u", static_cast<unsigned>(number) % 1000000u);
    std::snprintf(m.document_number, sizeof m.document_number, "%-14.14s", line);
    m.quantity = returnable;
    m.mark = mark;
    put_row(table, m);
}

void order_line(const char* line, const char* warehouse, const char* item) {
    opdet_row d{};
    std::snprintf(d.line_key, sizeof d.line_key, "%-14.14s", line);
    field_set(d.warehouse, warehouse);
    field_set(d.product, item);
    put_row("op/opdet.m", d);
}

std::map<int, double> layers() {
    std::map<int, double> out;
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    stque_row q{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &q, sizeof q) >= 0; mode = DBI_NEXT) {
        EXPECT_DOUBLE_EQ(q.quantity, q.free_quantity);
        out[std::atoi(std::string(q.sequence, 6).c_str())] = q.quantity;
    }
    if (h >= 0) dbi_close(h, 0);
    return out;
}

// The returnable quantities of a memo table by layer and order line.
std::map<std::string, double> memos(const char* table) {
    std::map<std::string, double> out;
    const int h = dbi_open(table, 0, 0, 0);
    opmem_row m{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &m, sizeof m) >= 0; mode = DBI_NEXT)
        out[std::string(m.layer_key + 22, 6) + "/" + std::string(rtrim(std::string(m.document_number, 14)))] +=
            m.quantity;
    if (h >= 0) dbi_close(h, 0);
    return out;
}

// History rows: batch of the layer and quantity, in the order written.
std::vector<std::pair<std::string, double>> history() {
    std::vector<std::pair<std::string, double>> out;
    const int h = dbi_open("st/stkhst.m", 0, 0, 0);
    stkhst_row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        out.emplace_back(std::string(rtrim(field_text(r.batch_number))), r.quantity);
    if (h >= 0) dbi_close(h, 0);
    return out;
}

stock_row stored_stock() { return read_back::row_of<stock_row>("st/stock.m", ITEM); }

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

struct outcome {
    double returned = -1;
    int error_flag = 0;
    std::string transcript;
    std::string own_batch;  // the receipt's layer after the call
};

// A return of quantity by kind, in its own process and transaction (as
// the receipt runs it), with the stock record read with lock through the
// handle it is rewritten by. The screen follows script.
outcome run_return(char kind, double quantity, const std::string& script = "", int run_mode = 0) {
    outcome o;
    const char* module = kind == 'K' ? "bm" : "op";
    const auto r = in_process(
        [&] {
            start(run_mode);
            fifo_return_set_order_collector(fifo_return_collect_order);
            app_context_scope app("op", "order_entry", 10);
            const int handle = FileOpenx(STOCK_FILE, 2, FileSlotMode(2));
            ASSERT_GE(handle, 0);
            stock_row stock{};
            stock_x x{};
            char key[40];
            std::snprintf(key, sizeof key, "%s", ITEM);
            ASSERT_GE(ARead(handle, DBI_EQUAL, key, 1, 1, &stock, sizeof stock), 0);
            dbi_transaction tx;
            // The receipt's own layer, which the return leaves as it is.
            stque_row own{};
            field_set(own.batch_number, "NEW");
            int flag = 0;
            const double got = fifo_return_to_layers(kind, module, "Returned", "10:00", "20261217", "RET",
                                                     own, stock, handle, LINE1, ORDER, quantity, 0, &flag, &x,
                                                     stock_movement{});
            if (flag) {
                tx.abort();
            } else {
                ASSERT_GE(tx.commit(), 0);
            }
            std::FILE* f = std::fopen((env->root() / "t1" / "return.out").c_str(), "w");
            std::fprintf(f, "%.6f %d %s\n", got, flag, std::string(rtrim(field_text(own.batch_number))).c_str());
            std::fclose(f);
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    o.transcript = r.transcript;
    std::FILE* f = std::fopen((env->root() / "t1" / "return.out").c_str(), "r");
    if (f) {
        char batch[32] = "";
        if (std::fscanf(f, "%lf %d %31s", &o.returned, &o.error_flag, batch) < 2) o.returned = -1;
        o.own_batch = batch;
        std::fclose(f);
    }
    return o;
}

class StockReturns : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stque.m", "op/opmem.m", "bm/bmmem.m", "st/stkhst.m", "st/stock.m", "op/opdet.m"})
            clear_table(t);
        std::remove((env->root() / "t1" / "return.out").c_str());
        put_row("st/stock.m", product());
        layer(1, "B10", 7);
        layer(2, "B20", 4);
        layer(3, "B30", 6);
    }
};

// The cases where the choice is obvious go back without a screen, in
// issue order, as far as the returnable rows reach.
TEST_F(StockReturns, AnObviousReturnGoesBackWithoutAScreen) {
    struct step {
        const char* name;
        char kind;
        double quantity;
        std::vector<std::pair<int, double>> returnable;  // layer, on LINE1
        double returned;
        std::map<int, double> layers;
        std::vector<std::pair<std::string, double>> history;
    };
    const step steps[] = {
        {"two layers whose total is the quantity", 'V', 5, {{1, 3}, {2, 2}}, 5, {{1, 10}, {2, 6}, {3, 6}},
         {{"B10", 3}, {"B20", 2}}},
        {"one layer holding more than is returned", 'V', 2, {{3, 5}}, 2, {{1, 7}, {2, 4}, {3, 8}}, {{"B30", 2}}},
        {"one layer holding less: the rest is left to the receipt", 'V', 5, {{2, 3}}, 3, {{1, 7}, {2, 7}, {3, 6}},
         {{"B20", 3}}},
        {"two memos of one layer make one row", 'V', 4, {{1, 1}, {1, 3}}, 4, {{1, 11}, {2, 4}, {3, 6}},
         {{"B10", 4}}},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        SetUp();
        int number = 999999;
        for (const auto& [n, q] : s.returnable) memo("op/opmem.m", n, LINE1, q, ' ', number--);
        const outcome o = run_return(s.kind, s.quantity);
        EXPECT_DOUBLE_EQ(o.returned, s.returned);
        EXPECT_EQ(o.error_flag, 0);
        EXPECT_FALSE(has(o.transcript, "allocate_batches")) << o.transcript;
        EXPECT_EQ(layers(), s.layers);
        EXPECT_EQ(history(), s.history);
        double left = 0;
        for (const auto& [k, q] : memos("op/opmem.m")) left += q;
        double given = 0;
        for (const auto& [n, q] : s.returnable) given += q;
        EXPECT_DOUBLE_EQ(left, given - s.returned);
        // The stock record took the quantity back and was rewritten.
        EXPECT_DOUBLE_EQ(stored_stock().units, 20 + s.returned);
    }
}

// Nothing returnable: no memo of the line, memos used up, a memo whose
// layer has gone, or a memo of another line. The whole quantity is left
// to the receipt and nothing is written.
TEST_F(StockReturns, NothingReturnableLeavesEverythingAsItWas) {
    struct step {
        const char* name;
        int layer;
        const char* line;
        double returnable;
    };
    const step steps[] = {
        {"no memo", 0, LINE1, 0},
        {"memo used up", 1, LINE1, 0},
        {"layer gone", 9, LINE1, 4},
        {"memo of another line", 1, LINE2, 4},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        SetUp();
        if (s.layer) memo("op/opmem.m", s.layer, s.line, s.returnable);
        const auto before = memos("op/opmem.m");
        const outcome o = run_return('V', 5);
        EXPECT_DOUBLE_EQ(o.returned, 0);
        EXPECT_EQ(layers(), (std::map<int, double>{{1, 7}, {2, 4}, {3, 6}}));
        EXPECT_TRUE(history().empty());
        EXPECT_EQ(memos("op/opmem.m"), before);
        EXPECT_DOUBLE_EQ(stored_stock().units, 20);
    }
}

// Runs the return of run_return with the idle check on: idle gets the
// waits for the clerk with a write held (the return's work table is
// written by itself, so none is held at the screen).
outcome run_return_watched(std::string& idle, char kind, double quantity, const std::string& script) {
    const std::string check = (env->root() / "idle-return").string();
    std::remove(check.c_str());
    std::optional<idle_check_scope> listed(std::in_place, check);
    const outcome o = run_return(kind, quantity, script);
    listed.reset();
    idle = slurp(check);
    std::remove(check.c_str());
    return o;
}

// Returnable 8 over two layers against a return of 5: the removal screen.
// F4 at its question takes 5 in issue order; confirmed chosen rows take
// what was chosen; abandoning takes nothing.
TEST_F(StockReturns, AnOpenChoiceGoesThroughTheRemovalScreen) {
    struct step {
        const char* name;
        std::string script;
        double returned;
        std::map<int, double> layers;
        std::map<std::string, double> memos;
    };
    const step steps[] = {
        {"F4: in issue order", "F1\nF4\n", 5, {{1, 12}, {2, 4}, {3, 6}},
         {{"000001/SO00000042   1", 0}, {"000002/SO00000042   1", 3}}},
        {"the second batch chosen and confirmed", "DOWN\nSPACE\nF9\nF1\nF9\n", 3, {{1, 7}, {2, 7}, {3, 6}},
         {{"000001/SO00000042   1", 5}, {"000002/SO00000042   1", 0}}},
        {"abandoned", "F1\nF1\n", 0, {{1, 7}, {2, 4}, {3, 6}},
         {{"000001/SO00000042   1", 5}, {"000002/SO00000042   1", 3}}},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        SetUp();
        memo("op/opmem.m", 1, LINE1, 5);
        memo("op/opmem.m", 2, LINE1, 3);
        std::string idle;
        const outcome o = run_return_watched(idle, 'V', 5, s.script);
        EXPECT_EQ(idle, "") << "the clerk chose with the return's work table held";
        EXPECT_TRUE(has(o.transcript, "allocate_batches")) << o.transcript;
        EXPECT_FALSE(has(o.transcript, "batch_select_warn")) << o.transcript;
        EXPECT_DOUBLE_EQ(o.returned, s.returned);
        EXPECT_EQ(layers(), s.layers);
        EXPECT_EQ(memos("op/opmem.m"), s.memos);
        EXPECT_DOUBLE_EQ(stored_stock().units, 20 + s.returned);
    }
}

// A memo marked by its issue always asks: the warning, then the screen,
// even for one row that covers the quantity exactly.
TEST_F(StockReturns, AMarkedMemoAlwaysWarnsAndOpensTheScreen) {
    memo("op/opmem.m", 2, LINE1, 5, 'Z');
    std::string idle;
    const outcome o = run_return_watched(idle, 'V', 5, "ENTER\nF1\nF4\n");
    EXPECT_EQ(idle, "") << "the clerk was warned with the return's work table held";
    const size_t warned = o.transcript.find("POPUP batch_select_warn");
    const size_t screen = o.transcript.find("FORM allocate_batches");
    ASSERT_NE(warned, std::string::npos) << o.transcript;
    ASSERT_NE(screen, std::string::npos) << o.transcript;
    EXPECT_LT(warned, screen);
    EXPECT_DOUBLE_EQ(o.returned, 5);
    EXPECT_EQ(layers(), (std::map<int, double>{{1, 7}, {2, 9}, {3, 6}}));
}

// A customer return ('R') gathers the memos of every line of the order
// for this product (not another product's line), and lowers them across
// the order; a works-order return ('K') reads the works memos only.
TEST_F(StockReturns, CustomerAndWorksReturnsFindTheirMemos) {
    order_line(LINE1, "01", "WIDGET");
    order_line(LINE2, "01", "WIDGET");
    order_line(OTHER_ITEM_LINE, "01", "GADGET");
    memo("op/opmem.m", 1, LINE1, 2, ' ', 999999);
    memo("op/opmem.m", 3, LINE2, 3, ' ', 999999);
    memo("op/opmem.m", 2, OTHER_ITEM_LINE, 4, ' ', 999999);
    const outcome customer = run_return('R', 5);
    EXPECT_DOUBLE_EQ(customer.returned, 5);
    EXPECT_EQ(customer.own_batch, "NEW");
    EXPECT_EQ(layers(), (std::map<int, double>{{1, 9}, {2, 4}, {3, 9}}));
    EXPECT_EQ(memos("op/opmem.m"), (std::map<std::string, double>{{"000001/SO00000042   1", 0},
                                                                  {"000002/SO00000042   3", 4},
                                                                  {"000003/SO00000042   2", 0}}));
    // A product of the order line but another order number reads nothing.
    SetUp();
    memo("bm/bmmem.m", 2, LINE1, 2);
    memo("op/opmem.m", 1, LINE1, 6);
    const outcome works = run_return('K', 2);
    EXPECT_DOUBLE_EQ(works.returned, 2);
    EXPECT_EQ(layers(), (std::map<int, double>{{1, 7}, {2, 6}, {3, 6}}));
    EXPECT_EQ(memos("bm/bmmem.m"), (std::map<std::string, double>{{"000002/SO00000042   1", 0}}));
    EXPECT_EQ(memos("op/opmem.m"), (std::map<std::string, double>{{"000001/SO00000042   1", 6}}));
}

// The memo rows of a layer come down in their key order, each by at most
// what it holds, only on rows of that layer and that reference.
TEST_F(StockReturns, MemoRowsComeDownByWhatTheyHold) {
    memo("op/opmem.m", 1, LINE1, 2, ' ', 999999);
    memo("op/opmem.m", 1, LINE1, 4, ' ', 999998);
    memo("op/opmem.m", 2, LINE1, 5, ' ', 999999);
    memo("op/opmem.m", 1, LINE2, 5, ' ', 999997);
    const auto r = in_process([] {
        const int h = FileOpenx(46, 2, FileSlotMode(2));
        ASSERT_GE(h, 0);
        EXPECT_EQ(fifo_return_memo_update(h, 'V', layer_key(1).c_str(), LINE1, 5, 0), 0);
    });
    EXPECT_EQ(r.status, 0);
    // Rows of one layer and line add up in the map: 6 less 5.
    EXPECT_EQ(memos("op/opmem.m"), (std::map<std::string, double>{{"000001/SO00000042   1", 1},
                                                                  {"000001/SO00000042   2", 5},
                                                                  {"000002/SO00000042   1", 5}}));
    // For 'R' the whole order's rows of the layer are walked.
    const auto r2 = in_process([] {
        const int h = FileOpenx(46, 2, FileSlotMode(2));
        ASSERT_GE(h, 0);
        EXPECT_EQ(fifo_return_memo_update(h, 'R', layer_key(1).c_str(), ORDER, 6, 0), 0);
    });
    EXPECT_EQ(r2.status, 0);
    EXPECT_EQ(memos("op/opmem.m"), (std::map<std::string, double>{{"000001/SO00000042   1", 0},
                                                                  {"000001/SO00000042   2", 0},
                                                                  {"000002/SO00000042   1", 5}}));
}

// Under the master-database switch a layer is read with lock; in a run
// without a clerk a layer another process holds is waited for within the
// bound, then the run log says so, the error flag is set and the caller's
// transaction leaves everything as it was.
TEST_F(StockReturns, AHeldLayerStopsARunWithoutAClerkAndChangesNothing) {
    set_projects({"DA0651"});
    memo("op/opmem.m", 1, LINE1, 3);
    memo("op/opmem.m", 2, LINE1, 2);
    setenv("SLEEP", "1", 1);
    outcome o;
    with_row_locked("st/stque.m", layer_key(2).c_str(), [&] { o = run_return('V', 5, "", 2); });
    unsetenv("SLEEP");
    set_projects({});
    EXPECT_EQ(o.error_flag, 1);
    EXPECT_EQ(layers(), (std::map<int, double>{{1, 7}, {2, 4}, {3, 6}}));
    EXPECT_EQ(memos("op/opmem.m"), (std::map<std::string, double>{{"000001/SO00000042   1", 3},
                                                                  {"000002/SO00000042   1", 2}}));
    EXPECT_TRUE(history().empty());
    EXPECT_DOUBLE_EQ(stored_stock().units, 20);
}

// A clerk's return waits for a layer another user holds, in line for it,
// and puts the stock back once that user lets go.
TEST_F(StockReturns, AClerkWaitsForAHeldLayerAndThenReturns) {
    set_projects({"DA0651"});
    memo("op/opmem.m", 1, LINE1, 3);
    memo("op/opmem.m", 2, LINE1, 2);
    outcome o{};
    double waited = 0;
    with_row_locked_briefly("st/stque.m", layer_key(2).c_str(), 2500, [&] {
        const auto started = std::chrono::steady_clock::now();
        o = run_return('V', 5);
        waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    });
    set_projects({});
    EXPECT_DOUBLE_EQ(o.returned, 5);
    EXPECT_EQ(o.error_flag, 0);
    EXPECT_GT(waited, 1.5);
    EXPECT_EQ(layers(), (std::map<int, double>{{1, 10}, {2, 6}, {3, 6}}));
}

}  // namespace
