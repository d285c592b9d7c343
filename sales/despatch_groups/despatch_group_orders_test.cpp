// The despatch orders of a despatch group on a temporary company: the
// orders recorded for a group, the confirmation of its despatch orders
// through despatch confirmation, and the group's orders on a picking list.
#include "sales/despatch_groups/despatch_group_orders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/despatch_groups/despatch_groups.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/change_faults.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/read_back.h"
#include "sales/picking/picking_internal.h"
#include "tables/currencies.h"
#include "tables/despatch_groups.h"
#include "tables/original_orders.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using read_back::rows_of;

// Tests the despatch-group functions against real tables in a temporary company, which is set up
// at static initialisation, before a test body runs. Small helpers write order headers, lines,
// group rows and original-order records; a test then calls a dg_ function and reads the tables
// back to see what was made, moved or confirmed. The fixture empties the tables and sets the
// company keys before each test, so a test sees just the rows it writes. Calls that may confirm
// orders or raise a popup run through in_process, whose transcript is shown on failure. The last
// test forks a real process instead, because it has to kill the run half way.
const auto* env = temp_company();

constexpr const char* GROUP_ORDERS = "op/opdespo.m";
constexpr const char* DETAILS = "op/opdespd.m";

// Cuts trailing blanks only. Padding inside a key stays, which is why expected line keys below are
// spelled with their inner blanks, as in "S1/1         1".
std::string text(std::string_view s) { return std::string(rtrim(s)); }

// Writes a header for customer C1, the one customer company_keys sets up. Key fields are padded
// with blanks to their full width, because that is how the tables hold them. A type of 'T' makes
// the order a transfer, which is what dg_confirm_transfers looks for along with status 'D'.
void add_order(const char* number, char status, char type = ' ') {
    ophead_row h{};
    ophead_x x{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
    std::snprintf(h.customer, sizeof h.customer, "%-8.8s", "C1");
    std::snprintf(h.invoice_account, sizeof h.invoice_account, "%-8.8s", "C1");
    std::snprintf(h.statement_account, sizeof h.statement_account, "%-8.8s", "C1");
    h.status[0] = status;
    h.reserved_366[0] = type;
    h.ship_note_flag[0] = 'N';
    std::snprintf(h.date_received, sizeof h.date_received, "15/01/24");
    std::snprintf(h.date_entered, sizeof h.date_entered, "15/01/24");
    EXPECT_TRUE(ophead_write(FileOpen(OPHEAD_FILE, 1), h, x)) << number;
}

// Writes one product line in unit EACH. Order and selling quantities are set equal, so no unit
// conversion enters the expected figures; 4 ordered at price 10 gives a net value of 40.
void add_line(const char* number, int line, double ordered, double allocated) {
    opdet_row row{};
    opdet_x x{};
    // A failed ASSERT leaves this helper only, not the test that called it; the test then goes on
    // without the line.
    ASSERT_EQ(opdet_new_line(row, x, number, line, "EACH"), 0);
    row.line_type[0] = 'P';
    std::snprintf(row.warehouse, sizeof row.warehouse, "W1");
    std::snprintf(row.product, sizeof row.product, "PROD%d", line);
    row.ordered_qty = row.sell_ordered_qty = ordered;
    row.allocated_qty = row.sell_allocated_qty = allocated;
    row.net_price = row.sell_net_price = row.list_price = row.sell_list_price = 10;
    row.net_value = ordered * 10;
    // A blank state is an ordinary line; the split is expected to put 'B' here on what it leaves
    // behind of a line allocated in part.
    row.line_state[0] = ' ';
    EXPECT_TRUE(opdet_write(FileOpen(OPDET_FILE, 1), row, x)) << number;
}

// Answers '?' when the header cannot be read, so the tests below use '?' as proof that an order
// was never made.
char status_of(const char* number) {
    ophead_row h{};
    ophead_x x{};
    if (!ophead_read(FileOpen(OPHEAD_FILE, 1), number, 0, h, x)) return '?';
    return h.status[0];
}

// Builds a row that ties a source order to its despatch order within a group. With the last
// argument left out the despatch order is blank, which is the state of a row still waiting to be
// split.
opdespo_row group_order(const char* group, const char* order, const char* despatch = "") {
    opdespo_row r{};
    std::snprintf(r.group_number, sizeof r.group_number, "%-10.10s", group);
    std::snprintf(r.source_order, sizeof r.source_order, "%-10.10s", order);
    std::snprintf(r.despatch_order, sizeof r.despatch_order, "%-10.10s", despatch);
    return r;
}

// Builds the detail that puts an order on a group. The key from dg_order_key is taken apart by
// position: characters 0 to 9 are the order number, 10 to 19 the item and character 20 the detail
// type.
opdespd_row order_detail(const char* group, const char* order) {
    opdespd_row d{};
    const std::string key2 = dg_order_key(order);
    std::snprintf(d.group_number, sizeof d.group_number + 1, "%-10.10s", group);
    std::memcpy(d.order_number, key2.data(), 10);
    std::memcpy(d.item, key2.data() + 10, 10);
    d.detail_type[0] = key2[20];
    return d;
}

// The keys a confirmation needs: stock control off, no stock queue, no
// nominal ledger; customer C1 in GBP.
void company_keys() {
    for (const auto& [name, value] :
         {std::pair{"ST_INSTAL", "NO"}, std::pair{"STPRODCONV", "NO"}, std::pair{"OPMULTUNIT", "NO"},
          std::pair{"NL_INSTAL", "NO"}, std::pair{"STQTYDEC", "2"}, std::pair{"STVALDEC", "2"},
          std::pair{"LOCALDEC", "2"}, std::pair{"OPINDEMAND", "NOUPDATE"}, std::pair{"STLIFOFIFO", ""},
          std::pair{"STINSPECT", "NONE"}, std::pair{"STBATINFO", "NO"}, std::pair{"BASECURR", "GBP"},
          std::pair{"SLYEAR", "24"}, std::pair{"SLCURRTYPE", "YR"}, std::pair{"SLPERIOD", "01"},
          std::pair{"OPBKORDLIM", "9"}})
        set_key(name, value);
    // Each literal is exactly ten bytes and is laid over the start of the row as its key, so the
    // blanks count: three letters after five blanks for the currency, two after eight for the year
    // type.
    for (const char* key10 : {"     GBP  ", "        YR"}) {
        cencur_row row{};
        std::memcpy(&row, key10, 10);
        field_set(row.operator_, "*");
        field_set(row.frequency, "Y");
        row.decimals = 2;
        put_row("ce/cencur.m", row);
    }
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%-8.8s", "C1");
    std::snprintf(c.name, sizeof c.name, "Customer C1");
    c.credit_limit = -2;
    put_row("sl/slcust.m", c);
}

// Empties the tables before a test rather than after it, so rows left by a failed test cannot
// reach the next one. The projects switched on in SetUp are cleared again in TearDown, as they
// would otherwise stay on for later tests.
class DespatchGroupOrders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/opdesp.m", DETAILS, GROUP_ORDERS, "op/oporigx.m", "op/opsect.m", "op/opdet.m",
                              "op/ophead.m", "sl/slcust.m", "ce/cencur.m", "st/stalloc.m"})
            clear_table(t);
        company_keys();
        set_projects({"DA0277", "DA0282"});
    }
    void TearDown() override { set_projects({}); }
};

// Group 000001 has three rows but one has no despatch order, so two orders are passed on and go
// from '6' to '7'. Group 000002 mixes a transfer at 'D' with an ordinary order at '6'; the
// transfer call must count 1 and leave D4 as it was.
TEST_F(DespatchGroupOrders, EachDespatchOrderIsConfirmedThroughDespatchConfirmation) {
    add_order("D1", '6');
    add_line("D1", 1, 4, 4);
    add_order("D2", '6');
    add_line("D2", 1, 2, 2);
    add_order("T1", 'D', 'T');
    add_order("D4", '6');
    add_line("D4", 1, 3, 3);
    put_row(GROUP_ORDERS, group_order("000001", "A1", "D1"));
    put_row(GROUP_ORDERS, group_order("000001", "A2", "D2"));
    put_row(GROUP_ORDERS, group_order("000001", "A3"));  // no despatch order made
    put_row(GROUP_ORDERS, group_order("000002", "B1", "T1"));
    put_row(GROUP_ORDERS, group_order("000002", "B4", "D4"));
    const child_result run = in_process([] {
        // Only the transfer at 'D' is a transfer to confirm.
        EXPECT_EQ(dg_confirm_transfers("000002", FileOpen(OPDESPO_FILE, 1)), 1);
        EXPECT_EQ(status_of("D4"), '6');
        EXPECT_EQ(dg_confirm_all("000001", FileOpen(OPDESPO_FILE, 1)), 2);
    }, "");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(status_of("D1"), '7') << run.transcript;
    EXPECT_EQ(status_of("D2"), '7');
    // D4 belongs to the other group, so confirming group 000001 must not reach it.
    EXPECT_EQ(status_of("D4"), '6');
}

// An order already at '6' needs no split: its group row names the order itself as the despatch
// order, and with no source order left at '5' or below the group status becomes 'P'.
TEST_F(DespatchGroupOrders, OrdersAlreadyAtSixAreTheirOwnDespatchOrders) {
    add_order("C1", '6');
    add_line("C1", 1, 2, 2);
    put_row(DETAILS, order_detail("000003", "C1"));
    char status[3] = "";
    EXPECT_EQ(dg_make_despatch_orders("000003", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0, status),
              -1);
    EXPECT_EQ(status[0], 'P');
    const auto rows = rows_of<opdespo_row>(GROUP_ORDERS);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(field_text(rows[0].despatch_order)), "C1");
    EXPECT_EQ(status_of("C1"), '6') << "not split";
    // Made again, nothing changes but that the row of an order gone goes;
    // a group without details holds no order.
    put_row(GROUP_ORDERS, group_order("000003", "GONE"));
    EXPECT_EQ(dg_make_despatch_orders("000003", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0, status),
              -1);
    EXPECT_EQ(rows_of<opdespo_row>(GROUP_ORDERS).size(), 1u);
    EXPECT_EQ(dg_make_despatch_orders("000004", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0, status), 0);
}

// The row of a group's order that cannot be written would leave that
// order out of the despatch: nothing of the group is made, and the clerk
// is told.
TEST_F(DespatchGroupOrders, AnOrderRowThatCannotBeWrittenMakesNothing) {
    // One case for each way an order is handled: F1 at '6' would be its own despatch order, F2 at
    // '1' would have to be split. The failed row write must stop both before the order changes.
    const struct {
        const char* order;
        char status;
    } cases[] = {{"F1", '6'}, {"F2", '1'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        add_order(c.order, c.status);
        add_line(c.order, 1, 2, 2);
        put_row(DETAILS, order_detail("000005", c.order));
        const child_result r = in_process(
            [] {
                const int despo = FileOpen(OPDESPO_FILE, 1);
                // Held by the catalogue (as when the table is audited), so
                // that the file's fault switch sees the handle's changes.
                FileAssociate(OPDESPO_FILE, 1, despo, 1);
                FileFailChange(OPDESPO_FILE, 1, DBI_ERROR);
                char status[3] = "";
                EXPECT_EQ(dg_make_despatch_orders("000005", FileOpen(OPDESPD_FILE, 1), despo, 0, status), 0);
                // The fault is lifted before the checks and the next pass, which write to and read
                // the same tables.
                FileFailChangesClear();
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP dg_orders_not_written (\"000005\")"), std::string::npos) << r.transcript;
        EXPECT_TRUE(rows_of<opdespo_row>(GROUP_ORDERS).empty());
        EXPECT_EQ(status_of(c.order), c.status) << "not split";
        // Both passes use group 000005, so the details of F1 must go or the second pass would find
        // two orders on the group.
        clear_table(DETAILS);
    }
}

// Of the three rows of group 000005, A2 has no despatch order and is passed over, so the batch
// holds two numbers. The row of group 000006 shows that the batch stops at the group asked for.
TEST_F(DespatchGroupOrders, ThePickingListTakesTheGroupsDespatchOrders) {
    put_row(GROUP_ORDERS, group_order("000005", "A1", "A1/1"));
    put_row(GROUP_ORDERS, group_order("000005", "A2"));
    put_row(GROUP_ORDERS, group_order("000005", "A3", "A3"));
    put_row(GROUP_ORDERS, group_order("000006", "A4", "A4/1"));
    oppick_run r;
    std::snprintf(r.group, sizeof r.group, "000005");
    EXPECT_EQ(dg_pick_group_orders(r), 2);
    EXPECT_EQ(r.batch_count, 2);
    EXPECT_EQ(text(r.batch[0]), "A1/1");
    EXPECT_EQ(text(r.batch[1]), "A3");
    // The same run is used again with a group that has no rows; the count must be 0 and not the 2
    // of the call before.
    std::snprintf(r.group, sizeof r.group, "000099");
    EXPECT_EQ(dg_pick_group_orders(r), 0);
}

// The lines of order of type with ordered and allocated quantities, each
// with its original-order record (the order is its own base).
void order_with_records(const char* order, char status, const std::vector<std::pair<double, double>>& lines) {
    add_order(order, status);
    int number = 0;
    for (const auto& [ordered, allocated] : lines) {
        add_line(order, ++number, ordered, allocated);
        oporigx_row r{};
        std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number % 10000);
        std::snprintf(r.original_key, sizeof r.original_key, "%-10.10s%4d", order, number % 10000);
        std::snprintf(r.section_key, sizeof r.section_key, "%-10.10s%-10.10s", order, "");
        put_row("op/oporigx.m", r);
    }
}

// What the tests compare of an order line, copied out of the table row as plain values with the
// key's trailing blanks cut.
struct line_seen {
    std::string key;
    double ordered;
    double allocated;
    char state;
};
std::vector<line_seen> lines_of(const char* order) {
    std::vector<line_seen> out;
    char prefix[11];
    // The prefix is padded to the full ten characters before it is compared. Without the padding
    // S1 would also match the lines of S1/1.
    std::snprintf(prefix, sizeof prefix, "%-10.10s", order);
    for (const opdet_row& l : rows_of<opdet_row>("op/opdet.m"))
        if (std::string(l.line_key, 10) == prefix)
            out.push_back({text(field_text(l.line_key)), static_cast<double>(l.ordered_qty),
                           static_cast<double>(l.allocated_qty), l.line_state[0]});
    return out;
}
// Gives each original-order record as "line key>original key", so one string shows both where a
// line is now and which line it came from.
std::vector<std::string> records_of(const char* order) {
    std::vector<std::string> out;
    char prefix[11];
    std::snprintf(prefix, sizeof prefix, "%-10.10s", order);
    for (const oporigx_row& r : rows_of<oporigx_row>("op/oporigx.m"))
        if (std::string(r.line_key, 10) == prefix)
            out.push_back(text(field_text(r.line_key)) + ">" + text(field_text(r.original_key)));
    return out;
}

// A whole order on a group: what is allocated of it leaves in a despatch
// order of its own (S1/1) with its original-order records; a line allocated
// in part leaves its rest behind as a back-ordered line, a line with
// nothing allocated stays as it is.
TEST_F(DespatchGroupOrders, ADespatchOrderTakesWhatIsAllocatedOfItsSourceOrder) {
    order_with_records("S1", '4', {{5, 5}, {5, 2}, {4, 0}});
    put_row(DETAILS, order_detail("000010", "S1"));
    char status[3] = "";
    const child_result run = in_process([&] {
        EXPECT_EQ(dg_make_despatch_orders("000010", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0,
                                          status),
                  -1);
        EXPECT_EQ(status[0], 'A') << "a source order at '4' keeps the group open";
    }, "");
    EXPECT_EQ(run.status, 0) << run.transcript;
    const auto rows = rows_of<opdespo_row>(GROUP_ORDERS);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(field_text(rows[0].despatch_order)), "S1/1");
    EXPECT_EQ(status_of("S1/1"), '5');
    EXPECT_EQ(status_of("S1"), '4');
    const auto moved = lines_of("S1/1");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].key, "S1/1         1");
    EXPECT_DOUBLE_EQ(moved[0].ordered, 5);
    EXPECT_DOUBLE_EQ(moved[1].ordered, 2);
    EXPECT_DOUBLE_EQ(moved[1].allocated, 2);
    const auto kept = lines_of("S1");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].key, "S1           2");
    EXPECT_DOUBLE_EQ(kept[0].ordered, 3);
    EXPECT_DOUBLE_EQ(kept[0].allocated, 0);
    EXPECT_EQ(kept[0].state, 'B');
    EXPECT_EQ(kept[1].key, "S1           3");
    EXPECT_DOUBLE_EQ(kept[1].ordered, 4);
    EXPECT_EQ(records_of("S1/1"), (std::vector<std::string>{"S1/1         1>S1           1",
                                                           "S1/1         2>S1           2"}));
    EXPECT_EQ(records_of("S1"), (std::vector<std::string>{"S1           2>S1           2",
                                                         "S1           3>S1           3"}));
    // Made again: the source order has its despatch order; nothing moves.
    EXPECT_EQ(dg_make_despatch_orders("000010", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0, status),
              -1);
    EXPECT_EQ(lines_of("S1/1").size(), 2u);
    EXPECT_EQ(lines_of("S1").size(), 2u);
    // A second split of S1 would have made S1/2, so its absence shows that the repeated call moved
    // nothing.
    EXPECT_EQ(status_of("S1/2"), '?');
    // An order with nothing allocated gives no despatch order: its row goes.
    order_with_records("U1", '4', {{4, 0}});
    put_row(DETAILS, order_detail("000011", "U1"));
    // The result is -1 although no despatch order comes of it: it tells that the group held an
    // order, not that one was made.
    EXPECT_EQ(dg_make_despatch_orders("000011", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0, status),
              -1);
    EXPECT_EQ(status_of("U1/1"), '?');
    EXPECT_EQ(lines_of("U1").size(), 1u);
    EXPECT_EQ(rows_of<opdespo_row>(GROUP_ORDERS).size(), 1u) << "only S1's row stands";
}

// A run killed while it makes the despatch orders of a group leaves each
// source order wholly moved or untouched; the next run makes the rest and
// moves no line twice.
TEST_F(DespatchGroupOrders, ARunKilledWhileMakingDespatchOrdersIsCompletedByTheNext) {
    // Enough orders for the run to be still at work when the parent has seen five of them done and
    // kills it.
    constexpr int ORDERS = 60;
    std::vector<std::string> orders;
    for (int i = 0; i < ORDERS; ++i) {
        orders.push_back("K" + std::to_string(100 + i));
        // The three lines are fully allocated, so a completed move leaves nothing on the source
        // order. The check below relies on this to tell a moved order from an untouched one.
        order_with_records(orders.back().c_str(), '4', {{2, 2}, {3, 3}, {4, 4}});
        put_row(DETAILS, order_detail("000020", orders.back().c_str()));
    }
    // The database is closed before the fork so that parent and child do not share one connection;
    // each opens the company for itself afterwards. Flushing stdio keeps buffered output from
    // being written twice.
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open("t1");
        char status[3] = "";
        dg_make_despatch_orders("000020", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0, status);
        // Leaves without running exit handlers or returning into the test framework, which belong
        // to the parent.
        _exit(0);
    }
    db_company_open("t1");
    // Killed once a few despatch orders stand.
    for (int tries = 0; tries < 2000; ++tries) {
        int made = 0;
        for (const opdespo_row& r : rows_of<opdespo_row>(GROUP_ORDERS)) made += !text(field_text(r.despatch_order)).empty();
        if (made >= 5) break;
        usleep(2000);
    }
    // SIGKILL cannot be caught, so the run gets no chance to tidy up. Waiting for the process
    // makes sure it is gone before the tables are read.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Sorts each order into moved or untouched by whether its source lines are gone, and then
    // requires the lines, records and header to agree with that; a mixture means a transaction was
    // split. Returns how many were moved.
    const auto check = [&](const char* when, bool all_moved) {
        int moved = 0;
        for (const std::string& order : orders) {
            const std::string despatch = order + "/1";
            const auto source = lines_of(order.c_str());
            const auto made = lines_of(despatch.c_str());
            if (source.empty()) {
                ++moved;
                EXPECT_EQ(made.size(), 3u) << order << " " << when;
                EXPECT_EQ(records_of(despatch.c_str()).size(), 3u) << order << " " << when;
                EXPECT_EQ(status_of(despatch.c_str()), '5') << order << " " << when;
            } else {
                EXPECT_EQ(source.size(), 3u) << order << " " << when;
                EXPECT_TRUE(made.empty()) << order << " " << when;
                EXPECT_EQ(status_of(despatch.c_str()), '?') << order << " " << when;
                EXPECT_EQ(records_of(order.c_str()).size(), 3u) << order << " " << when;
            }
            // An order moved twice would have got a second despatch order, numbered /2.
            EXPECT_EQ(status_of((order + "/2").c_str()), '?') << order << " " << when;
        }
        if (all_moved) {
            EXPECT_EQ(moved, ORDERS) << when;
        }
        return moved;
    };
    const int moved = check("after the kill", false);
    // If all 60 orders were done before the kill, the test would prove nothing about an
    // interrupted run, so that counts as a failure.
    EXPECT_LT(moved, ORDERS) << "the run ended before the kill";
    char status[3] = "";
    EXPECT_EQ(dg_make_despatch_orders("000020", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0, status),
              -1);
    check("after the second run", true);
    int rows = 0;
    for (const opdespo_row& r : rows_of<opdespo_row>(GROUP_ORDERS)) {
        ++rows;
        // After the second run there must be one row for each source order, naming its /1 order,
        // whether the first or the second run made it.
        EXPECT_EQ(text(field_text(r.despatch_order)), text(field_text(r.source_order)) + "/1");
    }
    EXPECT_EQ(rows, ORDERS);
}

}  // namespace
