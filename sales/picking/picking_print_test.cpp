// Printing, deleting and updating picking lists on a temporary company:
// the stock a delete gives back to the queue, whether a list shows
// batches, how an update follows a changed order, and what the printed
// list shows (groups and totals, cancelled rows, grouped batch lines,
// pick zones on papers of their own, orders on pages of their own).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/stock_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/spool.h"
#include "platform/screen/screen_state.h"
#include "records/access/record_access.h"
#include "sales/document_print/document_print_test_support.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_print.h"
#include "tables/common_browses.h"
#include "tables/order_picking.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_bins.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace document_print_test;

const auto* env = temp_company();

// ---------------------------------------------------------------- rows

struct pick_case {
    const char* list;
    const char* order;
    int line;
    const char* product;
    int seq;
    double qty;
    char status = 'O';
    const char* queue_seq = "";
    const char* bin = "BIN-A";
    const char* warehouse = "W1";
    double bo_qty = 0;
    bool service = false;
};

oppick_row make_pick(const pick_case& s) {
    oppick_row p{};
    char key[48];
    std::snprintf(key, sizeof key, "%-6.6s%-2.2s%-10.10s%-20.20s%04d", s.list, "", s.bin, s.product, s.seq);
    std::memcpy(&p, key, 42);
    std::snprintf(p.line_ref, sizeof p.line_ref, "%-10.10s%4d", s.order, s.line);
    std::snprintf(p.queue_sequence, sizeof p.queue_sequence, "%s", s.queue_seq);
    p.pick_qty = s.qty;
    p.bo_pick_qty = s.bo_qty;
    p.service_marker = s.service ? -1.0 : 0.0;
    std::snprintf(p.warehouse, sizeof p.warehouse, "%s", s.warehouse);
    std::snprintf(p.description, sizeof p.description, "Widget %s", s.product);
    std::snprintf(p.unit, sizeof p.unit, "EA");
    p.row_status[0] = s.status;
    p.conv_factor = 1.0;
    p.sell_qty = s.qty;
    std::snprintf(p.sell_unit, sizeof p.sell_unit, "EA");
    p.sell_unit_dp[0] = '2';
    return p;
}

void put_pick(const pick_case& s) {
    const oppick_row p = make_pick(s);
    const int h = open_table("op/oppick.m");
    ASSERT_GE(AWrite(h, &p, sizeof p, 0), 0) << s.order << " " << s.seq;
    dbi_close(h, 0);
}

// The rows of a list in key order.
std::vector<oppick_row> rows_of(const char* list) {
    std::vector<oppick_row> rows;
    const int h = open_table("op/oppick.m");
    char key[64] = {};
    oppick_row r{};
    while (ARead(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0)
        if (std::strncmp(r.list_number, list, 6) == 0) rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

void put_customer(const char* code, const char* name) {
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%s", code);
    std::snprintf(c.name, sizeof c.name, "%s", name);
    put_row("sl/slcust.m", c);
}

void put_order(const char* order, const char* list, const char* customer = "C1") {
    ophead_row h = header(order, customer);
    h.status[0] = '5';
    std::snprintf(h.picking_status, sizeof h.picking_status, "%s", list);
    std::snprintf(h.address1, sizeof h.address1, "1 Quay Street %s", order);
    std::snprintf(h.date_required, sizeof h.date_required, "01/06/26");
    put_row("op/ophead.m", h);
}

ophead_row read_order(const char* order) {
    ophead_row h{};
    const int hh = open_table("op/ophead.m");
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    ARead(hh, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    dbi_close(hh, 0);
    return h;
}

// An order line of product in warehouse W1: for despatch (allocated) qty.
void put_line(const char* order, int number, char type, const char* product, double qty,
              const char* warehouse = "W1", const char* text = "") {
    opdet_row l = line(order, number, type, 1.0, 0);
    std::snprintf(l.warehouse, sizeof l.warehouse, "%s", warehouse);
    std::snprintf(l.product, sizeof l.product, "%s", product);
    std::snprintf(l.description, sizeof l.description, "Widget %s", product);
    std::snprintf(l.long_description, sizeof l.long_description, "%s", text);
    std::snprintf(l.unit, sizeof l.unit, "EA");
    l.ordered_qty = qty;
    l.allocated_qty = qty;
    l.unit_operator[0] = '*';
    l.unit_factor = 1.0;
    l.sell_qty_decs[0] = '2';
    const int h = open_table("op/opdet.m");
    ASSERT_GE(AWrite(h, &l, sizeof l, 0), 0) << order << number;
    dbi_close(h, 0);
}

void put_layer(const char* product, const char* seq, double qty, double free_qty) {
    stque_row q{};
    char text[64];
    std::snprintf(text, sizeof text, "%-2.2s%-20.20s", "W1", product);
    std::memcpy(q.stock_key, text, sizeof q.stock_key);
    std::snprintf(q.sequence, sizeof q.sequence, "%s", seq);
    std::memcpy(q.product, text + 2, sizeof q.product);
    std::snprintf(q.batch_number, sizeof q.batch_number, "B%s", seq);
    std::snprintf(q.bin, sizeof q.bin, "BIN-A");
    std::snprintf(q.passed, sizeof q.passed, "Y");
    char expiry[40];
    std::snprintf(expiry, sizeof expiry, "%.22s999999%.6s", q.stock_key, seq);
    std::memcpy(q.expiry_key, expiry, std::min(std::strlen(expiry), sizeof q.expiry_key - 1));
    q.unit_cost = 2;
    q.quantity = qty;
    q.free_quantity = free_qty;
    put_row("st/stque.m", q);
}

stque_row read_layer(const char* product, const char* seq) {
    stque_row q{};
    const int h = open_table("st/stque.m");
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%s", "W1", product, seq);
    ARead(h, DBI_EQUAL, key, 1, 0, &q, sizeof q);
    dbi_close(h, 0);
    return q;
}

void put_alloc(const char* product, const char* seq, const char* order, int line_no, double qty) {
    stalloc_row a{};
    char key[64];
    char ref[32];
    std::snprintf(ref, sizeof ref, "%-10.10s%4d", order, line_no);
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%-6.6sS%-14.14s", "W1", product, seq, ref);
    std::memcpy(a.queue_key, key, 28);
    std::memcpy(a.order_ref, key + 28, 15);
    a.alloc_qty = qty;
    put_row("st/stalloc.m", a);
}

// The allocated quantity of the row's allocation, -1 when there is none.
double alloc_qty(const char* product, const char* seq, const char* order, int line_no) {
    const int h = open_table("st/stalloc.m");
    char key[64];
    char ref[32];
    std::snprintf(ref, sizeof ref, "%-10.10s%4d", order, line_no);
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%-6.6sS%-14.14s", "W1", product, seq, ref);
    stalloc_row a{};
    const bool found = ARead(h, DBI_EQUAL, key, 1, 0, &a, sizeof a) >= 0;
    dbi_close(h, 0);
    return found ? a.alloc_qty : -1;
}

// The column audit rows of the order header, raw.
std::vector<std::string> audit_rows(const char* order) {
    std::vector<std::string> rows;
    const int h = dbi_open("op/opaud.m", 0, 0, 0);
    if (h < 0) return rows;
    char key[128] = {};
    std::string row(186, '\0');
    char prefix[31];
    std::snprintf(prefix, sizeof prefix, "%-20.20s%-10.10s", "sop_order_header", order);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, row.data(), 186) >= 0)
        if (row.compare(0, 30, prefix) == 0) rows.push_back(row);
    dbi_close(h, 0);
    return rows;
}

// ---------------------------------------------------------------- the run

// A script of answers for the pop-ups and screens of a test, and the
// transcript of what the clerk saw.
std::string answer(const std::vector<std::string>& lines) {
    static int n = 0;
    const std::string base = (env->root() / ("pkprint-" + std::to_string(++n))).string();
    std::ofstream(base + ".script") << [&] {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }();
    screen_configure(base + ".script", base + ".transcript");
    return base + ".transcript";
}

std::string transcript_of(const std::string& path) {
    screen_configure_forget();
    return slurp(path);
}

class PickingUpkeep : public ::testing::Test {
protected:
    oppick_run r;

    void SetUp() override {
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/oppick.m", "st/stque.m", "st/stalloc.m", "st/stock.m",
                              "st/stkbinx1.m", "op/opaud.m", "sl/slcust.m"})
            clear_table(t);
        set_key("OPPLBATINF", "A");
        set_key("STLIFOFIFO", "FIFO");
        // The list number of an order header is audited.
        clear_table("op/opaudd.m");
        char audited[51] = {};
        std::snprintf(audited, sizeof audited, "%-20.20s%-20.20s", "sop_order_header", "picking_status");
        audited[41] = 'N';
        audited[43] = 'Y';
        audited[45] = 'N';
        const int ah = open_table("op/opaudd.m");
        ASSERT_GE(dbi_write(ah, audited, sizeof audited, 0), 0);
        dbi_close(ah, 0);
        transcript = answer({});
        ASSERT_EQ(oppick_init(r), 0);
        r.h.header = open_table("op/ophead.m");
        r.h.line = open_table("op/opdet.m");
        r.h.pick = open_table("op/oppick.m");
        r.h.stock = open_table("st/stock.m");
        r.h.service = open_table("op/opserv.m");
        std::snprintf(r.s.qty_format, sizeof r.s.qty_format, "%%-20.2f");
        std::snprintf(r.list_no, sizeof r.list_no, "000001");
    }
    void TearDown() override {
        oppick_close_queue(r);
        for (int h : {r.h.header, r.h.line, r.h.pick, r.h.stock, r.h.service})
            if (h >= 0) dbi_close(h, 0);
        oppick_end(r);
        screen_configure_forget();
    }
    std::string transcript;
};

// ---------------------------------------------------------------- delete

// Unallocate 'y' gives the batch row's 3 back to a queue row of 10 with 8
// free (10, never 11); 'n' leaves allocation and queue alone. Either way
// every row of the list goes (cancelled ones too), the order's list
// number is blanked, and an order whose header names another list keeps it.
TEST_F(PickingUpkeep, DeleteGivesAllocationsBackOnlyWhenAsked) {
    struct {
        char unallocate;
        double free_after;
        double alloc_after;
    } cases[] = {{'y', 10, -1}, {'n', 8, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unallocate);
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/oppick.m", "st/stque.m", "st/stalloc.m", "op/opaud.m"})
            clear_table(t);
        put_order("A1", "000001");
        put_order("B1", "000002");
        put_line("A1", 1, 'P', "P1", 3);
        put_layer("P1", "000007", 10, 8);
        put_alloc("P1", "000007", "A1", 1, 3);
        put_pick({"000001", "A1", 1, "P1", 1, 3, 'O', "000007"});
        put_pick({"000001", "A1", 2, "P2", 2, 4, 'X'});
        put_pick({"000001", "B1", 1, "P3", 3, 1});
        put_pick({"000002", "B1", 1, "P3", 1, 1});
        r.action = 'd';
        r.show_batches = 'y';
        ASSERT_EQ(oppick_open_queue(r), 0);
        r.unallocate = c.unallocate;
        dbi_beginx();
        ASSERT_EQ(oppick_delete_list(r), 0);
        ASSERT_EQ(dbi_commitx(), 0);
        EXPECT_EQ(r.row_count, 3);
        EXPECT_TRUE(rows_of("000001").empty());
        EXPECT_EQ(rows_of("000002").size(), 1u);
        EXPECT_DOUBLE_EQ(read_layer("P1", "000007").free_quantity, c.free_after);
        EXPECT_DOUBLE_EQ(alloc_qty("P1", "000007", "A1", 1), c.alloc_after);
        EXPECT_EQ(std::string(rtrim(field_text(read_order("A1").picking_status))), "");
        EXPECT_EQ(std::string(rtrim(field_text(read_order("B1").picking_status))), "000002");
        const auto audit = audit_rows("A1");
        ASSERT_EQ(audit.size(), 1u);
        EXPECT_EQ(std::string(audit[0].c_str() + 45), "picking_status");
        EXPECT_EQ(audit[0][43], 'A');
        EXPECT_TRUE(audit_rows("B1").empty());
    }
}

// Show batches from the rows: services only 'n'; a bundle header's row
// without a batch followed by a batch row 'y'; a plain stock row 'n'; a
// list without rows says "list_gone" and blanks the number.
TEST_F(PickingUpkeep, ShowBatchesFromTheListsRows) {
    struct {
        const char* name;
        std::vector<pick_case> rows;
        int result;
        char show;
    } cases[] = {
        {"services only", {{"000001", "A1", 1, "SV1", 1, 1, 'O', "", "", "W1", 0, true}}, 0, 'n'},
        {"bundle then batch", {{"000001", "A1", 1, "BUN", 1, 1}, {"000001", "A1", 2, "P1", 2, 1, 'O', "000007"}}, 0, 'y'},
        {"plain stock row", {{"000001", "A1", 2, "P1", 1, 1}}, 0, 'n'},
        {"batch row", {{"000001", "A1", 2, "P1", 1, 1, 'O', "000007"}}, 0, 'y'},
        {"no rows", {}, 1, 'x'},
    };
    put_line("A1", 1, 'B', "BUN", 1);
    put_line("A1", 2, 'P', "P1", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_table("op/oppick.m");
        for (const auto& s : c.rows) put_pick(s);
        const std::string t = answer({"ENTER"});
        std::snprintf(r.list_no, sizeof r.list_no, "000001");
        r.show_batches = 'x';
        EXPECT_EQ(oppick_show_batches(r), c.result);
        EXPECT_EQ(r.show_batches, c.show);
        const std::string seen = transcript_of(t);
        if (c.result == 1) {
            EXPECT_NE(seen.find("POPUP list_gone"), std::string::npos) << seen;
            EXPECT_EQ(r.list_no[0], '\0');
        }
    }
}

// The unallocate question is asked only when the list shows batches; a
// wrong answer is refused with "bad_unall".
TEST_F(PickingUpkeep, UnallocateQuestion) {
    put_pick({"000001", "A1", 1, "P1", 1, 3, 'O', "000007"});
    const std::string t = answer({"=x", "F9", "ENTER", "=n", "F9"});
    r.show_batches = 'x';
    EXPECT_EQ(oppick_del_set(r), 9);
    EXPECT_EQ(r.unallocate, 'n');
    const std::string seen = transcript_of(t);
    EXPECT_NE(seen.find("POPUP bad_unall"), std::string::npos) << seen;

    clear_table("op/oppick.m");
    put_pick({"000001", "A1", 1, "SV1", 1, 1, 'O', "", "", "W1", 0, true});
    const std::string t2 = answer({});
    r.show_batches = 'x';
    r.unallocate = 'y';
    EXPECT_EQ(oppick_del_set(r), 9);
    EXPECT_EQ(r.unallocate, 'n');
    EXPECT_EQ(transcript_of(t2).find("READ delete_options"), std::string::npos);
}

// ---------------------------------------------------------------- update

// The order's list follows the order: a deleted line's rows are cancelled
// and nothing new comes; 5 -> 7 without batches puts +2 on the first live
// row ('C', change 2), passing over a cancelled row; a changed product
// cancels the row and adds a new one ('N') with the next sequence.
TEST_F(PickingUpkeep, UpdateFollowsTheChangedOrder) {
    put_order("A1", "000001");
    put_line("A1", 1, 'P', "P1", 7);
    put_line("A1", 3, 'P', "P9", 2);
    put_pick({"000001", "A1", 1, "P1", 1, 2, 'X'});
    put_pick({"000001", "A1", 1, "P1", 2, 5});
    put_pick({"000001", "A1", 2, "P2", 3, 4});   // line 2 was deleted
    put_pick({"000001", "A1", 3, "P8", 4, 2});   // line 3's product changed
    r.show_batches = 'n';
    r.mode = 'i';
    std::snprintf(r.order, sizeof r.order, "A1");
    ophead_x x{};
    ASSERT_TRUE(ophead_read(r.h.header, "A1", 0, r.header, x));
    ASSERT_TRUE(oppick_list_in_use(r));
    ASSERT_EQ(oppick_set_list(r), 0);
    EXPECT_EQ(r.seq, 5);
    dbi_beginx();
    ASSERT_EQ(oppick_update_list(r), 0);
    ASSERT_EQ(dbi_commitx(), 0);
    const auto rows = rows_of("000001");
    ASSERT_EQ(rows.size(), 5u);
    auto find = [&](const char* seq) {
        for (const auto& row : rows)
            if (std::strncmp(row.sequence, seq, 4) == 0) return row;
        ADD_FAILURE() << "no row " << seq;
        return oppick_row{};
    };
    EXPECT_EQ(find("0001").row_status[0], 'X');
    EXPECT_DOUBLE_EQ(find("0001").pick_qty, 2);
    const oppick_row changed = find("0002");
    EXPECT_EQ(changed.row_status[0], 'C');
    EXPECT_DOUBLE_EQ(changed.pick_qty, 7);
    EXPECT_DOUBLE_EQ(changed.qty_change, 2);
    EXPECT_DOUBLE_EQ(changed.sell_qty, 7);
    EXPECT_EQ(find("0003").row_status[0], 'X');
    EXPECT_EQ(find("0004").row_status[0], 'X');
    const oppick_row added = find("0005");
    EXPECT_EQ(added.row_status[0], 'N');
    EXPECT_EQ(std::string(rtrim(field_text(added.product))), "P9");
    EXPECT_DOUBLE_EQ(added.pick_qty, 2);
    // A second update finds nothing to do.
    dbi_beginx();
    ASSERT_EQ(oppick_update_list(r), 0);
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(rows_of("000001").size(), 5u);
}

// With batches a line's rows are replaced whenever they no longer match:
// a batch row whose allocation was changed to 4 while it says 5 is
// cancelled and the line gets a fresh row of its allocation; a line that
// went from 5 to 7 has its rows cancelled and gets fresh rows, the 2 more
// allocated afresh from the next layer of the queue.
TEST_F(PickingUpkeep, UpdateWithBatchesReplacesTheLinesRows) {
    struct {
        const char* name;
        double line_qty, alloc;
        std::vector<std::pair<std::string, double>> fresh;  // queue sequence, quantity
        double second_free_after;
    } cases[] = {
        {"allocation changed", 4, 4, {{"000007", 4}}, 10},
        {"line grew 5 to 7", 7, 5, {{"000007", 5}, {"000008", 2}}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/oppick.m", "st/stque.m", "st/stalloc.m", "st/stock.m"})
            clear_table(t);
        put_order("A1", "000001");
        put_line("A1", 1, 'P', "P1", c.line_qty);
        char item[32];
        std::snprintf(item, sizeof item, "%-2.2s%-20.20s", "W1", "P1");
        stock_row stock = stock_test::widget_record(item, 'B');
        stock.units = 20;
        put_row("st/stock.m", stock);
        put_layer("P1", "000007", 10, 0);
        put_layer("P1", "000008", 10, 10);
        put_alloc("P1", "000007", "A1", 1, c.alloc);
        put_pick({"000001", "A1", 1, "P1", 1, 5, 'O', "000007"});
        r.mode = 'i';
        std::snprintf(r.order, sizeof r.order, "A1");
        ophead_x x{};
        ASSERT_TRUE(ophead_read(r.h.header, "A1", 0, r.header, x));
        ASSERT_TRUE(oppick_list_in_use(r));
        ASSERT_EQ(oppick_set_list(r), 0);
        EXPECT_EQ(r.show_batches, 'y');
        dbi_beginx();
        ASSERT_EQ(oppick_update_list(r), 0);
        ASSERT_EQ(dbi_commitx(), 0);
        int cancelled = 0;
        std::vector<std::pair<std::string, double>> fresh;
        for (const auto& row : rows_of("000001")) {
            if (row.row_status[0] == 'X') {
                ++cancelled;
                EXPECT_DOUBLE_EQ(row.pick_qty, 5);
            } else {
                EXPECT_EQ(row.row_status[0], 'N');
                fresh.emplace_back(std::string(rtrim(field_text(row.queue_sequence))), +(row.pick_qty));
            }
        }
        std::sort(fresh.begin(), fresh.end());
        EXPECT_EQ(cancelled, 1);
        EXPECT_EQ(fresh, c.fresh);
        EXPECT_DOUBLE_EQ(read_layer("P1", "000008").free_quantity, c.second_free_after);
    }
}

// ---------------------------------------------------------------- printing

// The spool jobs of type 4 made since before.
std::vector<spool_info> new_jobs(size_t before) {
    std::vector<spool_info> jobs;
    for (const auto& j : spool_list(spool_dir()))
        if (j.type == 4) jobs.push_back(j);
    return std::vector<spool_info>(jobs.begin() + static_cast<long>(std::min(before, jobs.size())), jobs.end());
}
size_t job_count() { return new_jobs(0).size(); }
std::string job_text(const spool_info& j) { return slurp(spool_dir() + "/" + j.file); }

// The printed line that holds what, "" when none does.
std::string line_with(const std::string& text, const std::string& what) {
    const size_t at = text.find(what);
    if (at == std::string::npos) return "";
    const size_t start = text.rfind('\n', at);
    const size_t end = text.find('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       (end == std::string::npos ? text.size() : end) - (start == std::string::npos ? 0 : start + 1));
}

// The printed line after the one that holds what, "" when none does.
std::string line_after(const std::string& text, const std::string& what) {
    const size_t at = text.find(what);
    const size_t start = at == std::string::npos ? at : text.find('\n', at);
    if (start == std::string::npos) return "";
    const size_t end = text.find('\n', start + 1);
    return text.substr(start + 1, (end == std::string::npos ? text.size() : end) - start - 1);
}

// The words of a printed line.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Prints the list with the run's options into one job's text.
std::string print(oppick_run& r, size_t* jobs = nullptr) {
    const size_t before = job_count();
    EXPECT_EQ(oppick_print_list(r), 0);
    const auto made = new_jobs(before);
    if (jobs) *jobs = made.size();
    std::string all;
    for (const auto& j : made) all += job_text(j);
    return all;
}

// Detail list without batches: three rows of one product, the product on
// the first only, one total; a cancelled row prints "Line deleted" and a
// negative quantity and leaves the total alone. The summary of the same
// rows is one line with the sum.
TEST_F(PickingUpkeep, DetailAndSummaryTotals) {
    put_order("A1", "000001");
    put_pick({"000001", "A1", 1, "P1", 1, 1});
    put_pick({"000001", "A1", 2, "P1", 2, 2});
    put_pick({"000001", "A1", 3, "P1", 3, 3});
    put_pick({"000001", "A1", 4, "P1", 4, 4, 'X'});
    r.show_batches = 'n';
    r.print_list = 'd';
    const std::string detail = print(r);
    EXPECT_EQ(count_of(detail, "Widget P1"), 1u) << detail;
    EXPECT_EQ(count_of(detail, "Total P1"), 1u) << detail;
    EXPECT_EQ(words(line_with(detail, "Total P1")), (std::vector<std::string>{"Total", "P1", "EA", "6.00"})) << detail;
    EXPECT_EQ(words(line_after(detail, "Total P1")), (std::vector<std::string>{"6.00"})) << detail;
    EXPECT_NE(detail.find("-4.00"), std::string::npos) << detail;
    EXPECT_NE(detail.find("Line deleted"), std::string::npos) << detail;
    EXPECT_EQ(count_of(detail, "Quantity changed"), 0u);

    r.print_list = 's';
    const std::string summary = print(r);
    EXPECT_EQ(words(line_with(summary, "PICKING LIST SUMMARY"))[3], "000001") << summary;
    EXPECT_EQ(count_of(summary, "P1 "), 1u) << summary;
    EXPECT_EQ(words(line_with(summary, "P1 ")), (std::vector<std::string>{"P1", "EA", "6.00"})) << summary;
}

// OPPLBATINF 'N' with batches: rows of the same bin, order, line,
// warehouse, product and status print as one batch line with their sum;
// a back-order row shows its message and quantity instead of the pick
// quantity.
TEST_F(PickingUpkeep, GroupedBatchLinesAndBackOrderRows) {
    put_order("A1", "000001");
    put_pick({"000001", "A1", 1, "P1", 1, 2, 'O', "000007"});
    put_pick({"000001", "A1", 1, "P1", 2, 3, 'O', "000008"});
    put_pick({"000001", "A1", 2, "P1", 3, 4, 'O', "000009"});
    put_pick({"000001", "A1", 3, "P1", 4, 0, 'B', "", "", "W1", 6});
    r.show_batches = 'y';
    r.s.batch_info = 'N';
    r.s.da0609 = true;
    r.print_list = 'd';
    const std::string text = print(r);
    EXPECT_EQ(words(line_with(text, "PICKING LIST WITH BATCHES"))[4], "000001") << text;
    EXPECT_EQ(words(line_with(text, " 0001 ")).back(), "5.00") << text;
    EXPECT_EQ(line_with(text, " 0002 "), "") << text;
    EXPECT_EQ(words(line_with(text, " 0003 ")).back(), "4.00") << text;
    // The row line has no pick quantity; the back-order quantity stands
    // under it, after its message.
    EXPECT_EQ(words(line_with(text, " 0004 ")).back(), "EA") << text;
    const size_t row = text.find(" 0004 ");
    ASSERT_NE(row, std::string::npos) << text;
    const std::string block = text.substr(row, text.find("Total", row) - row);
    const auto back = words(line_with(block, "Back order "));
    ASSERT_GE(back.size(), 3u) << text;
    EXPECT_EQ(std::vector<std::string>(back.end() - 3, back.end()), (std::vector<std::string>{"Back", "order", "6.00"}));
    EXPECT_EQ(line_with(block, "Back order ").rfind("6.00"), line_with(text, "Quantity").find("Quantity")) << text;
    // The back-order row (no bin) and the two bin rows are two groups.
    std::vector<std::string> totals;
    for (size_t at = text.find("Total P1"); at != std::string::npos; at = text.find("Total P1", at + 1))
        totals.push_back(words(line_with(text.substr(at), "Total P1"))[3]);
    EXPECT_EQ(totals, (std::vector<std::string>{"6.00", "9.00"})) << text;
}

// Zone picking with two zones: two spool jobs, each with its own page
// header and its zone's paper.
TEST_F(PickingUpkeep, TwoZonesTwoJobsOnTheirPapers) {
    put_order("A1", "000001");
    for (const auto& [bin, zone] : {std::pair{"BIN-A", "ZA"}, std::pair{"BIN-B", "ZB"}}) {
        stkbinx1_row b{};
        std::snprintf(b.bin_key, sizeof b.bin_key, "%-2.2s%-10.10s", "", bin);
        std::snprintf(b.zone, sizeof b.zone, "%s", zone);
        put_row("st/stkbinx1.m", b);
    }
    put_pick({"000001", "A1", 1, "P1", 1, 1, 'O', "", "BIN-A"});
    put_pick({"000001", "A1", 2, "P2", 2, 2, 'O', "", "BIN-B"});
    r.show_batches = 'n';
    r.print_list = 'd';
    r.s.da0772 = true;
    r.s.pick_zone = true;
    r.zone = 'z';
    const size_t before = job_count();
    ASSERT_EQ(oppick_print_list(r), 0);
    const auto jobs = new_jobs(before);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].paper, "ZA");
    EXPECT_EQ(jobs[1].paper, "ZB");
    const std::string a = job_text(jobs[0]), b = job_text(jobs[1]);
    EXPECT_EQ(words(line_with(a, "PICKING LIST"))[2], "000001") << a;
    EXPECT_EQ(words(line_with(b, "PICKING LIST"))[2], "000001") << b;
    EXPECT_NE(a.find("Widget P1"), std::string::npos) << a;
    EXPECT_EQ(a.find("Widget P2"), std::string::npos) << a;
    EXPECT_NE(b.find("Widget P2"), std::string::npos) << b;
}

// Separate by order: each order on a page of its own under its order
// header, its "dx" comments after its last row; the tail carries the
// list's weight. Separate warehouses: a new page when the warehouse
// changes, none before the first.
TEST_F(PickingUpkeep, PagesByOrderAndByWarehouse) {
    put_order("A1", "000001", "CUSTA");
    put_order("B1", "000001", "CUSTB");
    put_line("A1", 1, 'P', "P1", 1);
    put_line("A1", 2, 'C', "", 0, "dx", "Handle with care");
    put_line("A1", 3, 'C', "", 0, "ds", "Not on the list");
    put_pick({"000001", "A1", 1, "P1", 1, 1});
    put_pick({"000001", "B1", 1, "P2", 2, 2, 'O', "", "BIN-A", "W2"});
    r.show_batches = 'n';
    r.print_list = 'd';
    r.s.da0450 = true;
    r.sep_by_order = 'y';
    const std::string text = print(r);
    const size_t a = text.find("Order A1"), care = text.find("Handle with care"), b = text.find("Order B1");
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(care, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos) << text;
    EXPECT_LT(a, care);
    EXPECT_LT(care, b);
    EXPECT_NE(text.substr(care, b - care).find('\f'), std::string::npos) << text;
    EXPECT_EQ(text.find("Not on the list"), std::string::npos);
    EXPECT_NE(text.find("Total weight"), std::string::npos);

    r.s.da0450 = false;
    r.sep_by_order = 'n';
    r.separate_wh = 'y';
    const std::string by_wh = print(r);
    EXPECT_EQ(count_of(by_wh, "\f"), 1u) << by_wh;
    EXPECT_LT(by_wh.find("Widget P1"), by_wh.find('\f'));
    EXPECT_GT(by_wh.find("Widget P2"), by_wh.find('\f'));
}

// A reprint prints the list marked as a reprint and, when asked, the
// despatch notes of its orders through the note engine in its reprint
// mode; the list's rows stay as they were.
TEST_F(PickingUpkeep, ReprintWithDespatchNotes) {
    put_order("A1", "000001");
    put_line("A1", 1, 'P', "P1", 3);
    put_pick({"000001", "A1", 1, "P1", 1, 3});
    const auto before = rows_of("000001");
    const std::string t = answer({"F9"});
    r.action = 'r';
    r.print_list = 'd';
    r.print_despatch = 'y';
    const size_t lists = job_count();
    size_t notes = 0;
    for (const auto& j : spool_list(spool_dir())) notes += j.type == 10;
    ASSERT_EQ(oppick_do_reprint(r), 0);
    const std::string seen = transcript_of(t);
    const auto made = new_jobs(lists);
    ASSERT_EQ(made.size(), 1u) << seen;
    const auto head = words(line_with(job_text(made[0]), "PICKING LIST"));
    ASSERT_GE(head.size(), 6u) << job_text(made[0]);
    EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 6),
              (std::vector<std::string>{"PICKING", "LIST", "000001", "**", "REPRINT", "**"}));
    std::string note;
    size_t notes_after = 0;
    for (const auto& j : spool_list(spool_dir()))
        if (j.type == 10 && ++notes_after > notes) note = job_text(j);
    EXPECT_EQ(notes_after, notes + 1) << seen;
    EXPECT_NE(note.find("A1"), std::string::npos) << note;
    const auto after = rows_of("000001");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::memcmp(&after[0], &before[0], sizeof after[0]), 0);
}

}  // namespace

// The column of the first text of a printed line, npos when none.
size_t column_of(const std::string& line, const std::string& what) { return line.find(what); }

// The captions of the head stand over the customer columns of the rows,
// each over a column that prints: code, name and delivery method in the
// detail list, code and name in the list with batches.
TEST_F(PickingUpkeep, HeadCaptionsStandOverTheCustomerColumns) {
    put_customer("C1", "Quay Traders Ltd");
    put_order("A1", "000001");
    {
        ophead_row h = read_order("A1");
        std::snprintf(h.delivery_method, sizeof h.delivery_method, "%-10.10s", "VAN");
        put_row("op/ophead.m", h);
    }
    put_pick({"000001", "A1", 1, "P1", 1, 1});
    r.print_list = 'd';
    struct head_case {
        char batches;
        std::vector<std::pair<const char*, const char*>> columns;  // caption, value under it
    } cases[] = {
        {'n', {{"Code", "C1 "}, {"Name", "Quay Traders Ltd"}, {"Method", "VAN"}}},
        {'y', {{"Code", "C1 "}, {"Name", "Quay Traders Ltd"}}},
    };
    for (const head_case& c : cases) {
        r.show_batches = c.batches;
        const std::string text = print(r);
        const std::string captions = line_with(text, "Code");
        const std::string row = line_with(text, "Quay Traders Ltd");
        // The delivery address is not the customer's name.
        EXPECT_EQ(count_of(text, "1 Quay Street"), 0u) << text;
        ASSERT_FALSE(captions.empty()) << text;
        for (const auto& [caption, value] : c.columns) {
            EXPECT_NE(column_of(captions, caption), std::string::npos) << caption << "\n" << text;
            EXPECT_EQ(column_of(captions, caption), column_of(row, value)) << caption << "\n" << text;
            EXPECT_EQ(column_of(line_with(text, "Customer"), "Customer"), column_of(captions, "Code")) << text;
        }
        if (c.batches == 'y') { EXPECT_EQ(count_of(text, "Method"), 0u) << text; }
    }
}

// Every kind of list keeps within the page's 80 columns, names the
// company it picks for under its title and the customer of each order:
// the detail list, the list with batches (a row with a back-order
// quantity and a serial number), the summary, and the list by order under
// each order's header.
TEST_F(PickingUpkeep, EveryListKeepsWithinTheEightyColumnPage) {
    set_key("OPPRINT", "YES");
    set_key("COMPADDR1", "The Picking Company of Leeds Lt");
    put_customer("CUSTA", "Alder Garden Supplies");
    put_order("A1", "000001", "CUSTA");
    put_line("A1", 1, 'P', "PRODUCT-CODE-20CHARS", 1);
    put_pick({"000001", "A1", 1, "PRODUCT-CODE-20CHARS", 1, 123456.5, 'O', "000007", "BIN-LONG10"});
    put_pick({"000001", "A1", 2, "P2", 2, 0, 'A', "000008", "BIN-LONG10", "W1", 6});
    struct list_case {
        char kind, batches, by_order;
    } cases[] = {{'d', 'n', 'n'}, {'d', 'y', 'n'}, {'s', 'n', 'n'}, {'d', 'n', 'y'}};
    r.s.da0609 = true;
    for (const list_case& c : cases) {
        r.print_list = c.kind;
        r.show_batches = c.batches;
        r.s.da0450 = c.by_order == 'y';
        r.sep_by_order = c.by_order;
        const std::string text = print(r);
        const std::string what = std::string("list ") + c.kind + c.batches + c.by_order;
        ASSERT_FALSE(text.empty()) << what;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) EXPECT_LE(l.size(), 80u) << what << ": " << l;
        EXPECT_NE(text.find("123456.50"), std::string::npos) << what << "\n" << text;
        EXPECT_EQ(line_after(text, "PICKING LIST"), "The Picking Company of Leeds Lt") << what << "\n" << text;
        if (c.kind == 'd') {
            EXPECT_NE(text.find("Alder Garden Supplies"), std::string::npos) << what << "\n" << text;
            EXPECT_NE(text.find("PRODUCT-CODE-20CHARS"), std::string::npos) << what << "\n" << text;
            if (c.batches == 'n') {
                EXPECT_NE(text.find("Allocation gone, stock short"), std::string::npos) << what << "\n" << text;
            }
        }
    }
    set_key("OPPRINT", nullptr);
    set_key("COMPADDR1", nullptr);
}
