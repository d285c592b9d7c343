// The clerk's choice of the layers an issue takes, under scripts on a
// temporary company: the orders of the browse, the questions over the
// chosen rows, serial numbers, the pallet search, the rest handed to the
// automatic issue, an abandoned reversal, and reserved stock taken by
// choice.
#include "common/screens/testing/same_process.h"
#include "common/stock/issue_selection/batch_select.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/services/dir_table.h"
#include "records/testing/read_back.h"
#include "tables/extensions_stock.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;
using stock_test::start;

const auto* env = temp_company();

constexpr const char* ITEM = "01WIDGET              ";
constexpr const char* DATE = "01/06/26";

std::string layer_key(int n) {
    char k[40];
    std::snprintf(k, sizeof k, "%s%06d", ITEM, n);
    return k;
}

// A layer with its batch, quantities and index days (0: none).
void layer(int n, const char* batch, double quantity, double free, long expiry_day = 0, long sellby_day = 0,
           long best_day = 0) {
    stque_row q{};
    std::memcpy(&q, layer_key(n).data(), 28);
    field_set(q.batch_number, batch);
    char serial[24];
    std::snprintf(serial, sizeof serial, "SN%s", batch);
    field_set(q.serial_number, serial);
    q.passed[0] = 'Y';
    q.quantity = quantity;
    q.free_quantity = free;
    q.unit_cost = 2;
    const auto index_key = [&](char* field, size_t size, long day) {
        std::snprintf(field, size, "%.22s%06ld", ITEM, day);
    };
    index_key(q.expiry_key, sizeof q.expiry_key, expiry_day);
    index_key(q.sellby_key, sizeof q.sellby_key, sellby_day);
    index_key(q.bestbefore_key, sizeof q.bestbefore_key, best_day);
    put_row("st/stque.m", q);
}

void stock_record(char serial = 'N', double allocated = 0) {
    stock_row r = stock_test::widget_record(ITEM, 'Y');
    r.serial_numbered[0] = serial;
    r.units = 30;
    r.allocated_qty = allocated;
    put_row("st/stock.m", r);
}

stque_row read_layer(int n) { return read_back::row_of<stque_row>("st/stque.m", layer_key(n)); }

// The quantities of the history rows, in their order.
std::vector<double> history() {
    std::vector<double> out;
    const int h = dbi_open("st/stkhst.m", 0, 0, 0);
    stkhst_row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        out.push_back(r.quantity);
    if (h >= 0) dbi_close(h, 0);
    return out;
}

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

struct outcome {
    double issued = -1;
    int fnkey = 0;
};

// Issues qty with letter by the clerk's choice in a screen run under
// script; the transcript. The child's result lands in *out.
std::string choose(char letter, double qty, const std::string& script, outcome* out = nullptr,
                   const char* project = "", const char* batch_named = "") {
    const std::string result_path = (env->root() / "choice-result").string();
    std::remove(result_path.c_str());
    // Every round's browse and question comes with nothing of the issue
    // written: no wait of the clerk's holds the company's writes.
    const std::string check = (env->root() / "choice-idle-check").string();
    std::remove(check.c_str());
    const common_test::idle_check_scope listed(check);
    const auto r = in_process(
        [&] {
            start(0);
            app_context_scope app("st", "lifo_fifo", 10);
            dir_table stock_table("STFILESDD", "stock.m", 1, 1);
            stock_row stock{};
            char key[32];
            std::snprintf(key, sizeof key, "%s", ITEM);
            ASSERT_GE(ARead(stock_table.handle, DBI_EQUAL, key, 1, 1, &stock, sizeof stock), 0);
            char mode[4] = "st";
            char batch[64];
            std::snprintf(batch, sizeof batch, "%s", batch_named);
            int failure = 0;
            fnkey = 0;
            stock_movement move;
            const double issued = fifo_batch_select(letter, mode, stock_table.handle, stock, qty, DATE, "ACC001",
                                                    "DOC001", "MOVE", "Issue", "REF2", batch, "", "", &failure,
                                                    project, move);
            if (FILE* f = std::fopen(result_path.c_str(), "w")) {
                std::fprintf(f, "%g %d\n", issued, fnkey);
                std::fclose(f);
            }
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    {
        std::ifstream in(check);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "")
            << r.transcript;
    }
    if (out) {
        if (FILE* f = std::fopen(result_path.c_str(), "r")) {
            EXPECT_EQ(std::fscanf(f, "%lf %d", &out->issued, &out->fnkey), 2);
            std::fclose(f);
        }
    }
    return r.transcript;
}

class BatchSelect : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stquea.m", "st/stalloc.m", "st/stkhst.m",
                              "st/stkhstc.m", "st/stkhstt.m", "st/sthsts.m", "st/stkhstsr.m", "st/stmem.m",
                              "st/stmemt.m", "st/stresrv.m", "st/stockrv.m", "st/strsvaud.m"})
            clear_table(t);
        set_key("STLIFOFIFO", "FIFO");
        set_key("STBATINFO", "YES");
        set_key("STINSPECT", "NONE");
        set_key("STBATMAN", "");
        stock_record();
        layer(1, "B10", 5, 5, 30, 20, 10);
        layer(2, "B20", 5, 5, 10, 30, 20);
        layer(3, "B30", 5, 5, 20, 10, 30);
    }
    void TearDown() override {
        set_key("STBATMAN", "");
        set_key("PR_INSTAL", nullptr);
        set_projects({});
    }
};

TEST_F(BatchSelect, TheBrowseStartsInTheOrderOfTheKeyAndKeyFourTurnsItRound) {
    set_key("STBATMAN", "E");
    outcome o;
    const std::string t = choose('I', 3, "F4\nF4\nF4\nF4\nF1\nF1\n", &o);
    EXPECT_EQ(o.issued, 0);
    // Each browse's first column names its order: E, S, B, L, then E again.
    std::vector<std::string> firsts, tops;
    for (size_t at = t.find("BROWSE "); at != std::string::npos; at = t.find("BROWSE ", at + 1)) {
        const size_t line = t.find('\n', at) + 1;
        const std::string heading = t.substr(line, t.find('\n', line) - line);
        firsts.push_back(std::string(rtrim(heading.substr(0, 15))));
        const size_t row = t.find('\n', line) + 1;
        tops.push_back(t.substr(row, t.find('\n', row) - row));
    }
    const std::vector<std::string> expected = {"Expiry", "Sell by", "Best befor", "Batch", "Expiry"};
    // The rows follow the order's dates: B20 first by expiry, B30 by
    // sell-by, B10 by best-before and by key.
    const std::vector<std::string> top = {"B20", "B30", "B10", "B10", "B20"};
    ASSERT_EQ(firsts.size(), expected.size()) << t;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(has(firsts[i], expected[i])) << firsts[i];
        EXPECT_TRUE(has(tops[i], top[i])) << tops[i];
    }
    // Nothing moved.
    EXPECT_DOUBLE_EQ(read_layer(1).free_quantity, 5);
    EXPECT_TRUE(history().empty());

}

TEST_F(BatchSelect, TheQuestionsOverTheChosenRowsFollowWhatTheyHold) {
    const struct {
        const char* name;
        double asked;
        const char* script;
        const char* question;
        double issued;
        double free1, free2, free3;
    } cases[] = {
        // One row over the need: only the rest, confirmed as it is.
        {"one row over", 3, "F9\nF9\n", "Take these batches?", 3, 2, 5, 5},
        // Two rows over the need: their quantities are amended first.
        {"two rows over", 6, "SPACE\nDOWN\nSPACE\nF9\nF9\n=4\nENTER\n=2\nF9\n", "hold more than is needed", 6, 1, 3,
         5},
        // Short: issued as they are, the rest chosen in the next round.
        {"short", 12, "SPACE\nDOWN\nSPACE\nF9\nF9\nF1\nF1\n", "hold less than is needed", 10, 0, 0, 5},
    };
    for (const auto& c : cases) {
        SetUp();
        outcome o;
        const std::string t = choose('I', c.asked, c.script, &o);
        EXPECT_TRUE(has(t, c.question)) << c.name << "\n" << t;
        EXPECT_DOUBLE_EQ(o.issued, c.issued) << c.name << "\n" << t;
        EXPECT_DOUBLE_EQ(read_layer(1).free_quantity, c.free1) << c.name;
        EXPECT_DOUBLE_EQ(read_layer(2).free_quantity, c.free2) << c.name;
        EXPECT_DOUBLE_EQ(read_layer(3).free_quantity, c.free3) << c.name;
        double out = 0;
        for (double h : history()) out -= h;
        EXPECT_DOUBLE_EQ(out, c.issued) << c.name;  // history matches the layers
    }
}

TEST_F(BatchSelect, ASerialNumberedProductEndsWithTheSerialQuestion) {
    stock_record('S');
    clear_table("st/stque.m");
    layer(1, "S1", 1, 1);
    layer(2, "S2", 1, 1);
    outcome o;
    const std::string t = choose('I', 2, "SPACE\nDOWN\nSPACE\nF9\nF9\n", &o);
    EXPECT_TRUE(has(t, "Issue these serial numbers?")) << t;
    EXPECT_TRUE(has(t, "SNS1")) << t;  // the serial column leads the browse
    EXPECT_DOUBLE_EQ(o.issued, 2);
    EXPECT_DOUBLE_EQ(read_layer(1).quantity, 0);
    EXPECT_DOUBLE_EQ(read_layer(2).quantity, 0);
}

TEST_F(BatchSelect, APalletOnTwoLayersListsOnlyThem) {
    set_projects({"DA0405"});
    for (int n : {1, 2, 3}) {
        stquea_row a{};
        field_set(a.base_key, layer_key(n));
        field_set(a.lotno, n == 2 ? "LOT9" : "LOT1");
        field_set(a.pallet_number, "PAL1");
        put_row("st/stquea.m", a);
    }
    // F2, the second search (lot and pallet), LOT1/PAL1: two layers; then
    // the first of them is taken.
    outcome o;
    const std::string t = choose('I', 5, "F2\nDOWN\nENTER\n=LOT1\nENTER\n=PAL1\nF9\nENTER\nDOWN\nF9\nF9\n", &o);
    EXPECT_TRUE(has(t, "Several batches are on lot LOT1 pallet PAL1")) << t;
    // The last browse shows B10 and B30, not B20.
    const std::string last = t.substr(t.rfind("BROWSE "));
    const std::string page = last.substr(0, last.find("KEYS"));
    EXPECT_TRUE(has(page, "B10")) << page;
    EXPECT_TRUE(has(page, "B30")) << page;
    EXPECT_FALSE(has(page, "B20")) << page;
    EXPECT_DOUBLE_EQ(o.issued, 5);
    EXPECT_DOUBLE_EQ(read_layer(3).quantity, 0);
    EXPECT_DOUBLE_EQ(read_layer(1).quantity, 5);
}

TEST_F(BatchSelect, KeyFourIssuesTheRestAutomatically) {
    // B20 chosen and issued (5 of 7 asked); then F1 and F4: the rest comes
    // from the queue in key order, that is from B10.
    outcome o;
    const std::string t = choose('I', 7, "DOWN\nF9\nF9\nF1\nF4\n", &o);
    EXPECT_DOUBLE_EQ(o.issued, 7) << t;
    EXPECT_DOUBLE_EQ(read_layer(2).quantity, 0);
    EXPECT_DOUBLE_EQ(read_layer(1).quantity, 3);
    EXPECT_DOUBLE_EQ(read_layer(3).quantity, 5);
    const std::vector<double> expected = {-5, -2};
    EXPECT_EQ(history(), expected);
}

// The rounds are issued together once the clerk ends the last: a later
// round offers a layer less what an earlier one chose of it, and one it
// emptied no more. 3 of B10's 5, then its other 2, then the clerk stops.
TEST_F(BatchSelect, ALaterRoundOffersWhatTheEarlierRoundsLeft) {
    outcome o;
    const std::string t = choose('I', 7, "F9\nF8\n=3\nF9\nF9\nF9\nF1\nF1\n", &o);
    EXPECT_DOUBLE_EQ(o.issued, 5) << t;
    EXPECT_DOUBLE_EQ(read_layer(1).quantity, 0) << t;
    EXPECT_DOUBLE_EQ(read_layer(2).quantity, 5) << t;
    EXPECT_DOUBLE_EQ(read_layer(3).quantity, 5) << t;
    const std::vector<double> expected = {-3, -2};
    EXPECT_EQ(history(), expected) << t;
    // The third round's browse starts at B20: B10 is gone from it.
    const std::string last = t.substr(t.rfind("BROWSE "));
    EXPECT_FALSE(has(last.substr(0, last.find("KEYS")), "B10")) << last;
}

TEST_F(BatchSelect, AReversalIsAbandonedOnlyAfterItsOwnQuestion) {
    outcome o;
    // The first "abandon_reverse" is declined: the choice is offered again.
    const std::string t = choose('R', 3, "F1\nF1\nF1\nF1\nF9\n", &o);
    EXPECT_EQ(o.issued, 0);
    EXPECT_EQ(o.fnkey, 1);
    size_t asked = 0;
    for (size_t at = t.find("Abandon the reversal?"); at != std::string::npos;
         at = t.find("Abandon the reversal?", at + 1))
        ++asked;
    EXPECT_EQ(asked, 2u) << t;
    // Another letter simply ends.
    const std::string other = choose('I', 3, "F1\nF1\n", &o);
    EXPECT_FALSE(has(other, "Abandon the reversal?")) << other;
    EXPECT_TRUE(history().empty());
}

TEST_F(BatchSelect, AProjectsReservedLayerIsTakenFromItsReservation) {
    set_projects({"DA0558"});
    set_key("PR_INSTAL", "YES");
    // B20: all 5 reserved for P1, nothing free; B10 free.
    layer(2, "B20", 5, 0);
    stresrv_row r{};
    std::memcpy(&r, layer_key(2).data(), 28);
    field_set(r.project_code, "P1");
    r.res_qty = 5;
    put_row("st/stresrv.m", r);
    stockrv_row total{};
    std::memcpy(total.base_key, ITEM, 22);
    total.proj_res_qty = 5;
    put_row("st/stockrv.m", total);
    outcome o;
    const std::string t = choose('I', 3, "DOWN\nF9\nF9\n", &o, "P1");
    EXPECT_DOUBLE_EQ(o.issued, 3) << t;
    const stque_row b20 = read_layer(2);
    EXPECT_DOUBLE_EQ(b20.quantity, 2);
    EXPECT_DOUBLE_EQ(b20.free_quantity, 0);  // reserved stock was never free
    const int h = dbi_open("st/stresrv.m", 0, 0, 0);
    stresrv_row after{};
    ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, &after, sizeof after), 0);
    dbi_close(h, 0);
    EXPECT_DOUBLE_EQ(after.res_qty, 2);
    const int t2 = dbi_open("st/stockrv.m", 0, 0, 0);
    stockrv_row left{};
    ASSERT_GE(dbi_read(t2, DBI_FIRST, nullptr, 1, 0, &left, sizeof left), 0);
    dbi_close(t2, 0);
    EXPECT_DOUBLE_EQ(left.proj_res_qty, 2);
    const int a = dbi_open("st/strsvaud.m", 0, 0, 0);
    strsvaud_row audit{};
    ASSERT_GE(dbi_read(a, DBI_FIRST, nullptr, 1, 0, &audit, sizeof audit), 0);
    dbi_close(a, 0);
    EXPECT_DOUBLE_EQ(audit.old_qty, 5);
    EXPECT_DOUBLE_EQ(audit.new_qty, 2);
}

TEST_F(BatchSelect, TheBrowseListsTheLayersTheLetterMayTake) {
    const struct {
        const char* name;
        char letter;
        const char* projects;  // "" or "DA0545"
        const char* inspect;
        const char* batch;
        bool b10, b20, b30;
        bool held_shown;  // the held columns name the held layer
    } cases[] = {
        {"held layer, issue", 'I', "DA0545", "NONE", "", true, false, true, false},
        {"held layer, transfer", 'T', "DA0545", "NONE", "", true, true, true, true},
        {"uninspected, forbidden", 'I', "", "FORBIDDEN", "", true, false, true, false},
        {"uninspected, allowed", 'I', "", "NONE", "", true, true, true, false},
        {"batch return of B30", 'B', "", "NONE", "B30", false, false, true, false},
        {"batch return, none named", 'B', "", "NONE", "", true, true, true, false},
    };
    for (const auto& c : cases) {
        SetUp();
        if (*c.projects) set_projects({c.projects});
        else set_projects({});
        set_key("STINSPECT", c.inspect);
        stquea_row a{};
        field_set(a.base_key, layer_key(2));
        field_set(a.stock_held_flag, "y");
        put_row("st/stquea.m", a);
        stque_row b20 = read_layer(2);
        b20.passed[0] = 'N';
        put_row("st/stque.m", b20);
        const std::string t = choose(c.letter, 3, "F1\nF1\n", nullptr, "", c.batch);
        const std::string page = t.substr(t.find("BROWSE "), t.find("KEYS") - t.find("BROWSE "));
        EXPECT_EQ(has(page, "B10"), c.b10) << c.name << "\n" << page;
        EXPECT_EQ(has(page, "B20"), c.b20) << c.name << "\n" << page;
        EXPECT_EQ(has(page, "B30"), c.b30) << c.name << "\n" << page;
        EXPECT_EQ(has(page, "HELD"), c.held_shown) << c.name << "\n" << page;
    }
    set_key("STINSPECT", "NONE");
}

TEST_F(BatchSelect, TheSearchFindsABatchFromTheCursorOnAndWrapsRound) {
    const struct {
        const char* script;
        int taken;
    } cases[] = {
        {"F2\n=B30\nF9\nF9\nF9\n", 3},            // forward from the top
        {"DOWN\nDOWN\nF2\n=B10\nF9\nF9\nF9\n", 1},  // from B30 round to B10
        {"DOWN\nF2\n=B99\nF9\nF9\nF9\n", 2},        // not found: the cursor stays
    };
    for (const auto& c : cases) {
        SetUp();
        outcome o;
        const std::string t = choose('I', 3, c.script, &o);
        EXPECT_DOUBLE_EQ(o.issued, 3) << c.script << "\n" << t;
        EXPECT_DOUBLE_EQ(read_layer(c.taken).free_quantity, 2) << c.script << "\n" << t;
    }
}

TEST_F(BatchSelect, ASaleTakesTheLinesAllocationBeforeFreeStock) {
    // 3 of B20 allocated to the line, 2 left free; the line's other layers
    // are free.
    layer(2, "B20", 5, 2);
    stalloc_row a{};
    std::snprintf(reinterpret_cast<char*>(&a), 44, "%-28.28s%-15.15s", layer_key(2).c_str(), "SDOC001");
    a.alloc_qty = 3;
    put_row("st/stalloc.m", a);
    const struct {
        double asked;
        const char* script;
        double quantity, free, allocation;  // of B20 afterwards; allocation -1: erased
    } cases[] = {
        {3, "DOWN\nF9\nF9\n", 2, 2, -1},       // the allocation whole: its row erased
        {2, "DOWN\nF9\nF9\n", 3, 2, 1},        // part of it: the row keeps the rest
        {5, "DOWN\nF9\nF8\n=5\nF9\nF9\n", 0, 0, -1},  // amended up to allocation and free
    };
    for (const auto& c : cases) {
        clear_table("st/stalloc.m");
        put_row("st/stalloc.m", a);
        layer(2, "B20", 5, 2);
        stock_record('N', 3);
        outcome o;
        // An allocation that would go below nothing is told once the
        // issue is stored, holding none of its writes.
        const std::string check = (env->root() / "idle-sale").string();
        std::remove(check.c_str());
        std::optional<idle_check_scope> listed(std::in_place, check);
        const std::string t = choose('S', c.asked, c.script, &o);
        listed.reset();
        EXPECT_EQ(slurp(check), "") << c.script << "\n" << t;
        std::remove(check.c_str());
        EXPECT_DOUBLE_EQ(o.issued, c.asked) << c.script << "\n" << t;
        const stque_row b20 = read_layer(2);
        EXPECT_DOUBLE_EQ(b20.quantity, c.quantity) << c.script;
        EXPECT_DOUBLE_EQ(b20.free_quantity, c.free) << c.script;
        const int h = dbi_open("st/stalloc.m", 0, 0, 0);
        stalloc_row left{};
        const bool found = dbi_read(h, DBI_FIRST, nullptr, 1, 0, &left, sizeof left) >= 0;
        dbi_close(h, 0);
        EXPECT_EQ(found, c.allocation >= 0) << c.script;
        if (found) { EXPECT_DOUBLE_EQ(left.alloc_qty, c.allocation) << c.script; }
    }
}

// The whole issue hands the choice to the clerk: at once for a batch
// return that names no batch, after "select_batches" answered F8 for a
// tracked product; the value posted is that of the chosen layer.
TEST_F(BatchSelect, TheIssueHandsTheChoiceToTheClerk) {
    const struct {
        char letter;
        const char* script;
        bool asked_first;
    } cases[] = {
        {'B', "DOWN\nF9\nF9\n", false},
        {'I', "F8\nDOWN\nF9\nF9\n", true},
    };
    for (const auto& c : cases) {
        SetUp();
        layer(2, "B20", 5, 5);
        stque_row b20 = read_layer(2);
        b20.unit_cost = 3;
        put_row("st/stque.m", b20);
        const std::string result_path = (env->root() / "issue-result").string();
        std::remove(result_path.c_str());
        const auto r = in_process(
            [&] {
                start(0);
                const int h = dbi_open("st/stock.m", 1, 0, 1);
                ASSERT_GE(dbi_beginx(), 0);
                stock_row stock{};
                char key[32];
                std::snprintf(key, sizeof key, "%s", ITEM);
                ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &stock, sizeof stock), 0);
                char mode[4] = "st";
                char batch[16] = "";
                int failure = 0;
                stock_movement move;
                const double issued = fifo_issue(c.letter, mode, h, stock, 3, DATE, "ACC001", "DOC001", "MOVE",
                                                 "Issue", "REF2", batch, "", &failure, "", move);
                const double value = move.value;
                if (dbi_intrans()) dbi_commitx();
                dbi_close(h, 0);
                if (FILE* f = std::fopen(result_path.c_str(), "w")) {
                    std::fprintf(f, "%g %g\n", issued, value);
                    std::fclose(f);
                }
            },
            c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_EQ(has(r.transcript, "F8 Choose batches"), c.asked_first) << r.transcript;
        double issued = -1, value = -1;
        if (FILE* f = std::fopen(result_path.c_str(), "r")) {
            EXPECT_EQ(std::fscanf(f, "%lf %lf", &issued, &value), 2);
            std::fclose(f);
        }
        EXPECT_DOUBLE_EQ(issued, 3) << c.letter;
        EXPECT_DOUBLE_EQ(value, 9) << c.letter;  // 3 at B20's cost of 3
        EXPECT_DOUBLE_EQ(read_layer(2).quantity, 2) << c.letter;
        EXPECT_DOUBLE_EQ(read_layer(1).quantity, 5) << c.letter;
    }
}

TEST(BatchSelectKeys, OrdersTurnRoundAndDateKeysShowTheirDay) {
    EXPECT_EQ(fifo_next_order('L'), 'E');
    EXPECT_EQ(fifo_next_order('E'), 'S');
    EXPECT_EQ(fifo_next_order('S'), 'B');
    EXPECT_EQ(fifo_next_order('B'), 'L');
    EXPECT_EQ(fifo_date_key_text("01WIDGET              000000"), "");
    EXPECT_FALSE(fifo_date_key_text("01WIDGET              000031").empty());
}

}  // namespace
