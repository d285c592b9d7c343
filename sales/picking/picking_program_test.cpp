// The picking-list program on a temporary company: the transport-planning
// range filter and the SQL condition of the range scan, list numbering
// under the key's lock, PKTEST, the header read of the library call, and
// the program's screens under the script driver.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/startup/programs.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/sales.h"
#include "platform/base/build_paths.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/backend_company.h"
#include "sales/picking/order_ranges.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_list.h"
#include "tables/order_picking.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;

// The call sits at namespace scope, so temp_company() runs before main and thus before the first
// test body. The functions further down that want the company's directory call temp_company()
// again and ask it for root().
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An order header awaiting despatch (or with the status given).
ophead_row order_header(const char* number, char status = '5', const char* hold = "", const char* list = "") {
    // The row starts zeroed, so a field that a test does not set reads as an empty string or a
    // zero quantity.
    ophead_row h{};
    // The number is blank-padded and cut to ten characters, "O1" becoming "O1" and eight blanks.
    // Reads by key in the tests build their key the same way, and an unpadded number would not
    // match it.
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
    std::snprintf(h.customer, sizeof h.customer, "C001");
    h.status[0] = status;
    std::snprintf(h.hold, sizeof h.hold, "%s", hold);
    std::snprintf(h.picking_status, sizeof h.picking_status, "%s", list);
    return h;
}

// A row of picking list `list` with the row sequence given.
oppick_row pick_row(const char* list, const char* sequence, const char* product = "P1") {
    oppick_row p{};
    // Six characters are copied without a terminator, so `list` must hold at least six. Code that
    // reads the field back has to give the length, as std::string(row.list_number, 6) does below.
    std::memcpy(p.list_number, list, 6);
    std::memset(p.warehouse_part, ' ', sizeof p.warehouse_part);
    std::memset(p.location, ' ', sizeof p.location);
    // The product is padded in a buffer with room for snprintf's terminator, and then just its
    // twenty characters go into the row. Formatting straight into a twenty-character field would
    // lose the last one to the terminator.
    char prod[21] = {};
    std::snprintf(prod, sizeof prod, "%-20.20s", product);
    std::memcpy(p.product, prod, 20);
    // The row sequence is four characters and no number: besides "0001" it can be "A005", which
    // stands for row 10005.
    std::memcpy(p.sequence, sequence, 4);
    return p;
}

// A transport-planning row for `key`, which is either the ten-character order number, for an order
// planned as a whole, or that number followed by the line number right-aligned in four. Batch and
// load are blank-padded to eight characters without a terminator, and the drop is the same for
// every row.
optrnsd_row transport(const char* key, const char* batch, const char* load) {
    optrnsd_row t{};
    std::snprintf(t.trans_key, sizeof t.trans_key, "%s", key);
    char b[9] = {}, l[9] = {};
    std::snprintf(b, sizeof b, "%-8.8s", batch);
    std::snprintf(l, sizeof l, "%-8.8s", load);
    std::memcpy(t.batch_number, b, 8);
    std::memcpy(t.load_number, l, 8);
    std::memcpy(t.drop_number, "001", 3);
    return t;
}

// ================================================================ the range filter

struct range_case {
    const char* what;
    tplan_ranges ranges;
    char level;            // the header's planning level
    char header_status;
    int line;              // 0: the header call, else the line number
    char required;         // the line's planning_required
    char line_status;
    int result;
    int reason;            // the reason after the call (starts at 7)
};

// The batch bounds are the ones written here; the load and status ranges stay as a new
// tplan_ranges has them. An empty string leaves that side of the range open.
tplan_ranges batches(const char* from, const char* to) {
    tplan_ranges r;
    std::snprintf(r.batch_from, sizeof r.batch_from, "%s", from);
    std::snprintf(r.batch_to, sizeof r.batch_to, "%s", to);
    return r;
}
tplan_ranges loads(const char* from, const char* to) {
    tplan_ranges r;
    std::snprintf(r.load_from, sizeof r.load_from, "%s", from);
    std::snprintf(r.load_to, sizeof r.load_to, "%s", to);
    return r;
}
// A lower bound on its own means exactly that status, while an upper bound on its own is ignored
// by order_in_ranges. Both rules have cases in the table below.
tplan_ranges statuses(const char* from, const char* to) {
    tplan_ranges r;
    std::snprintf(r.status_from, sizeof r.status_from, "%s", from);
    std::snprintf(r.status_to, sizeof r.status_to, "%s", to);
    return r;
}

// A result of -1 means the order or line passes and 0 that it is refused. Reason 1 stands for the
// batch and 2 for the load; a 7 left in place shows that the call did not write a reason, as when
// it refuses for the status, an unplanned line or a missing details row. Bounds compare as text:
// B099 is below B100, and it is above B0 because its third character decides.
TEST(OrderRanges, HeaderAndLineCallsByPlanningLevel) {
    clear_table("op/optrnsd.m");
    // The order planned as a whole is "W1"; "L1" is planned line by line.
    put_row("op/optrnsd.m", transport("W1        ", "B099", "L6"));
    put_row("op/optrnsd.m", transport("L1           1", "C000", "L4"));
    put_row("op/optrnsd.m", transport("L1           2", "B099", "L4"));
    const range_case cases[] = {
        {"all ranges blank: any level passes", tplan_ranges{}, ' ', ' ', 0, 'y', ' ', -1, 7},
        {"all ranges blank, line call", tplan_ranges{}, 'x', ' ', 1, 'n', ' ', -1, 7},
        {"a status to alone is not looked at", statuses("", "4"), ' ', '9', 0, 'y', ' ', -1, 7},
        {"only a batch range, level blank: header refused", batches("A", ""), ' ', ' ', 0, 'y', ' ', 0, 7},
        {"level 1: the header call passes unread", batches("Z", ""), '1', ' ', 0, 'y', ' ', -1, 7},
        {"level 1: line 1 reads its own row", batches("B100", ""), '1', ' ', 1, 'y', ' ', -1, 7},
        {"level 1: line 2's batch B099 is below B100", batches("B100", ""), '1', ' ', 2, 'y', ' ', 0, 1},
        {"level 1: line 3 has no details row", batches("B100", ""), '1', ' ', 3, 'y', ' ', 0, 7},
        {"level 0: a line call passes", batches("Z", ""), '0', ' ', 1, 'y', ' ', -1, 7},
        {"level 0: a line not planned ('n')", batches("Z", ""), '0', ' ', 1, 'n', ' ', 0, 7},
        {"level 0: a line not planned ('N')", batches("Z", ""), '0', ' ', 1, 'N', ' ', 0, 7},
        {"batch from B100: B099 refused, reason 1", batches("B100", ""), '0', ' ', 0, 'y', ' ', 0, 1},
        {"batch to B0: B099 above it", batches("", "B0"), '0', ' ', 0, 'y', ' ', 0, 1},
        {"load to L5: L6 refused, reason 2", loads("", "L5"), '0', ' ', 0, 'y', ' ', 0, 2},
        {"load L6 inside L5 to L7", loads("L5", "L7"), '0', ' ', 0, 'y', ' ', -1, 7},
        {"status from 2 alone: 2 passes", statuses("2", ""), '0', '2', 0, 'y', ' ', -1, 7},
        {"status from 2 alone: 3 refused", statuses("2", ""), '0', '3', 0, 'y', ' ', 0, 7},
        {"status 2 to 4: 3 passes", statuses("2", "4"), '0', '3', 0, 'y', ' ', -1, 7},
        {"status 2 to 4: 4 passes", statuses("2", "4"), '0', '4', 0, 'y', ' ', -1, 7},
        {"status 2 to 4: 5 refused", statuses("2", "4"), '0', '5', 0, 'y', ' ', 0, 7},
        {"status 2 to 4: 1 refused", statuses("2", "4"), '0', '1', 0, 'y', ' ', 0, 7},
        {"level 1 tests the line's status", statuses("2", "2"), '1', '2', 1, 'y', '3', 0, 7},
    };
    for (const range_case& c : cases) {
        // Level 1 is the one planned line by line, so its cases use order L1; every other level
        // uses W1, whose details row has the bare order number as its key.
        const bool whole = c.level != '1';
        ophead_row h = order_header(whole ? "W1" : "L1");
        ophead_x hx{};
        hx.planning_level[0] = c.level;
        hx.planning_status[0] = c.header_status;
        opdet_row line{};
        opdet_x lx{};
        std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", whole ? "W1" : "L1", c.line);
        lx.planning_required[0] = c.required;
        lx.planning_status[0] = c.line_status;
        int reason = 7;
        // The header call is marked by null line pointers together with line number 0. A line call
        // passes both the line and its extension, and the number must agree with the one in
        // line_key.
        const int result = order_in_ranges(c.ranges, h, hx, c.line ? &line : nullptr, c.line ? &lx : nullptr,
                                           &reason, c.line);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

// With a load range set and no details row for the order, the answer is a refusal, yet the
// caller's reason stays at 5. A caller therefore cannot read a fresh cause out of the reason after
// every refusal.
TEST(OrderRanges, MissingDetailsRowLeavesTheReason) {
    clear_table("op/optrnsd.m");
    ophead_row h = order_header("NONE1");
    ophead_x hx{};
    hx.planning_level[0] = '0';
    int reason = 5;
    EXPECT_EQ(order_in_ranges(loads("L1", "L9"), h, hx, nullptr, nullptr, &reason, 0), 0);
    EXPECT_EQ(reason, 5);
    // The three steps on their own.
    EXPECT_EQ(tplan_batch_load_in_ranges(batches("B100", ""), "C000    ", "L1      ", &reason), -1);
    // Blank bounds accept whatever batch and load they are given.
    EXPECT_EQ(tplan_batch_load_in_ranges(batches("", ""), "B099    ", "L6      ", &reason), -1);
    // Called directly, the status step tells a blank status from an empty one. With just an upper
    // bound of 3, the single blank is refused and the empty string passes, so callers must not
    // swap the two.
    EXPECT_EQ(tplan_status_in_range(statuses("", "3"), " "), 0);
    EXPECT_EQ(tplan_status_in_range(statuses("", "3"), ""), -1);
    EXPECT_EQ(tplan_detail_in_ranges(tplan_ranges{}, "NONE1", &reason), -1);
}

// ================================================================ the range scan's SQL condition

// The order numbers the header table gives under the condition (the
// whole table when the back end takes no condition).
std::vector<std::string> scanned(const char* condition) {
    // The condition is set on the open handle before the first read, and the loop then runs until
    // a read returns a negative result. The numbers are collected in the order the reads give
    // them, which matters because the tests compare whole vectors.
    const int h = dbi_open("op/ophead.m", 0, 0, 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(DBFilter(h, condition), 0) << condition << ": " << dbi_errmsg();
    std::vector<std::string> out;
    ophead_row row{};
    char key[64] = {};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) out.emplace_back(rtrim(row.order_number));
    dbi_close(h, 0);
    return out;
}

// Seven headers differ in one respect at a time: P1 has status 6, H1 is on hold, S4 has status 4
// and Z9 has status 7, while the others are free with status 5. The flag passed as true lets
// status 4 in as well; held orders and status 7 stay out either way.
TEST(OrderRanges, RangeConditionQuotesItsBounds) {
    clear_table("op/ophead.m");
    for (const ophead_row& h : {order_header("A1"), order_header("O'Q"), order_header("O'R"), order_header("P1", '6'),
                                order_header("H1", '5', "H"), order_header("S4", '4'), order_header("Z9", '7')})
        put_row("op/ophead.m", h);
    char text[512];
    ASSERT_EQ(order_range_sql_filter(text, sizeof text, false, "O'Q", "O'Q"), 0);
    // A quote inside a bound has to be doubled in SQL text, so O'Q must appear as 'O''Q'. Left
    // single, it would end the literal early and the rest of the bound would be read as SQL.
    EXPECT_TRUE(has(text, "'O''Q'")) << text;
    EXPECT_TRUE(has(text, "6' AND hold")) << text;  // every condition stands apart
    const int h = dbi_open("op/ophead.m", 0, 0, 0);
    // Whether the table takes SQL is asked of an open handle. The text checks above run for both
    // kinds of back end, and the scans below need one that does take a condition.
    const bool sql = DBIsTablefd(h) != 0;
    dbi_close(h, 0);
    if (!sql) GTEST_SKIP() << "the own store takes no SQL condition: the scan tests each header instead";

    EXPECT_EQ(scanned(text), std::vector<std::string>{"O'Q"});
    // Two empty bounds leave the order range open, so only status and hold decide which headers
    // come back.
    ASSERT_EQ(order_range_sql_filter(text, sizeof text, false, "", ""), 0);
    EXPECT_EQ(scanned(text), (std::vector<std::string>{"A1", "O'Q", "O'R", "P1"}));
    // Bounds are compared as text without widening the upper one: O'Q and O'R lie between "O" and
    // "P", but P1 sorts after "P" and is left out.
    ASSERT_EQ(order_range_sql_filter(text, sizeof text, true, "O", "P"), 0);
    EXPECT_EQ(scanned(text), (std::vector<std::string>{"O'Q", "O'R"}));
    ASSERT_EQ(order_range_sql_filter(text, sizeof text, true, "", ""), 0);
    EXPECT_EQ(scanned(text), (std::vector<std::string>{"A1", "O'Q", "O'R", "P1", "S4"}));
    // Forty characters cannot hold the condition. The call must then fail and leave an empty
    // string, since a condition cut off in the middle could select the wrong orders or not parse.
    char small[40];
    EXPECT_EQ(order_range_sql_filter(small, sizeof small, true, "A", "B"), -1);
    EXPECT_STREQ(small, "");
}

// ================================================================ numbering

// A run with the picking-list table open, as the program has it.
oppick_run numbering_run() {
    // Taking a number needs the picking-list table, because a candidate is checked against the
    // lists already stored. The rest of the run keeps its initial values.
    oppick_run r;
    r.h.pick = FileOpen(805, 1);
    return r;
}

// The key holds the last number given, and the search starts one above it. From 999998 the
// candidate 999999 is in use, so the count wraps to 000001 without offering 000000. The key may
// also be short: "41" counts as 41 and the next number is written with its zeros as 000042.
TEST(PickingNumbers, NextFreeNumberWrapsAndSkipsListsInUse) {
    struct Case {
        const char* last;
        std::vector<const char*> in_use;
        const char* taken;
    } cases[] = {
        {"999998", {"999999"}, "000001"},
        {"999999", {}, "000001"},
        {"000005", {"000006", "000007"}, "000008"},
        {"41", {}, "000042"},
    };
    for (const Case& c : cases) {
        // Lists left from the case before would count as in use and move the expected number, so
        // every case starts from an empty table.
        clear_table("op/oppick.m");
        for (const char* list : c.in_use) put_row("op/oppick.m", pick_row(list, "0000"));
        set_key("OPLASTPNO", c.last);
        const child_result run = in_process([&] {
            oppick_run r = numbering_run();
            EXPECT_EQ(oppick_gen_list_key(r), 0);
            EXPECT_STREQ(r.list_no, c.taken);
        });
        EXPECT_EQ(run.status, 0) << c.last << run.transcript;
        // The key must end at the number taken, with the skipped ones passed over for good;
        // otherwise the next caller would search through them again.
        EXPECT_EQ(key_value("OPLASTPNO"), c.taken) << c.last;
    }
}

// Both failures have the same contract: the call returns -1 after a pop-up, the run's list number
// stays empty and the key is left as it was. The ENTER in each script answers that pop-up.
TEST(PickingNumbers, MissingKeyAndEveryNumberInUseWriteNothing) {
    clear_table("op/oppick.m");
    // A null value removes the key, which key_value reports as "<missing>". The check after the
    // run shows that the failed call did not create it.
    set_key("OPLASTPNO", nullptr);
    child_result run = in_process([] {
        oppick_run r = numbering_run();
        EXPECT_EQ(oppick_gen_list_key(r), -1);
        EXPECT_STREQ(r.list_no, "");
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP sys_key_missing (\"OPLASTPNO\")")) << run.transcript;
    EXPECT_EQ(key_value("OPLASTPNO"), "<missing>");

    // A cycle of three numbers, all in use: the search gives up.
    for (const char* list : {"000011", "000012", "000013"}) put_row("op/oppick.m", pick_row(list, "0000"));
    // With a cycle of three, the search from 000010 tries 000011, 000012 and 000013 and then
    // stops. The short cycle makes exhaustion testable without storing a list under every
    // six-digit number.
    set_key("OPLASTPNO", "000010");
    run = in_process([] {
        oppick_set_list_cycle(3);
        oppick_run r = numbering_run();
        EXPECT_EQ(oppick_gen_list_key(r), -1);
        EXPECT_STREQ(r.list_no, "");
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP numbers_exhausted (\"OPLASTPNO\")")) << run.transcript;
    EXPECT_EQ(key_value("OPLASTPNO"), "000010");
}

// Four workers take five numbers each, starting from 000100. Two workers reading the key at the
// same moment would end up with the same number, so this holds only if the read, the search and
// the update of the key happen under one lock.
TEST(PickingNumbers, TwoProcessesTakeDistinctNumbers) {
    clear_table("op/oppick.m");
    set_key("OPLASTPNO", "000100");
    at_once(4, [](int) {
        for (int i = 0; i < 5; ++i) {
            // A new run is made for every number. Between taking the number and writing its row
            // nothing but the advanced key keeps the others off it, which is the moment this test
            // is after. The return codes 1 and 2 tell a failed numbering from a failed write.
            oppick_run r = numbering_run();
            if (oppick_gen_list_key(r) != 0) return 1;
            // The number is in use from now on, as a created list makes it.
            if (dbi_write(r.h.pick, &(const oppick_row&)pick_row(r.list_no, "0000"), sizeof(oppick_row), 0) < 0)
                return 2;
        }
        return 0;
    });
    // The rows count what was written and the set counts how many of those numbers differ. Twenty
    // of both means no duplicates, and the key at 000120 means that no number was skipped either.
    std::set<std::string> lists;
    const int h = dbi_open("op/oppick.m", 0, 0, 0);
    oppick_row row{};
    char key[64] = {};
    int rows = 0;
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        lists.emplace(row.list_number, 6);
        ++rows;
    }
    dbi_close(h, 0);
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(lists.size(), 20u);
    EXPECT_EQ(key_value("OPLASTPNO"), "000120");
}

// A leading letter counts from A as 10, in either case, and is worth that many thousands; the
// digits after it are added. B0123 gives 11 x 1000 + 123 = 11123, and Z9999 gives 35000 + 9999 =
// 44999. At most five characters are used, so 123456 gives 12345, and an empty or null value gives
// 0.
TEST(PickingNumbers, TestModeStartsTheSequence) {
    struct Case {
        const char* value;
        int first;
    } cases[] = {{"B0123", 11123}, {"42", 42}, {"A0001", 10001}, {"a0001", 10001}, {"", 0}, {"Z9999", 44999},
                 {"123456", 12345}};
    for (const Case& c : cases) EXPECT_EQ(oppick_pktest_value(c.value), c.first) << c.value;
    EXPECT_EQ(oppick_pktest_value(nullptr), 0);
}

// ================================================================ the library call

TEST(PickingLibraryCall, LockedAndMissingOrders) {
    clear_table("op/ophead.m");
    put_row("op/ophead.m", order_header("L1"));
    set_key("OPLASTPNO", "000001");
    // Held elsewhere through all ten tries, a second apart.
    with_row_locked("op/ophead.m", "L1        ", [] {
        const auto start = std::chrono::steady_clock::now();
        const child_result run = in_process([] {
            unsetenv("SLEEP");  // the tries a real second apart
            const int result = oppickle_main("order_entry", "L1        ", FileOpen(44, 1), FileOpen(45, 1),
                                             FileOpen(8, 1), FileOpen(805, 1), FileOpen(7, 1));
            EXPECT_EQ(result, -1);
            // After the call the application id must be that of the calling program, since the
            // caller goes on running under it.
            EXPECT_STREQ(c_appid, "op/order_entry");
        }, "ENTER\n");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.status, 0) << run.transcript;
        EXPECT_TRUE(has(run.transcript, "POPUP record_locked (\"L1\")")) << run.transcript;
        // Ten tries have nine waits of a second between them, so about nine seconds pass. The
        // limit of 8.5 leaves some slack and still fails if the tries are not spaced out.
        EXPECT_GE(seconds, 8.5);
    });
    const child_result run = in_process([] {
        EXPECT_EQ(oppickle_main("order_entry", "NOSUCH", FileOpen(44, 1), FileOpen(45, 1), FileOpen(8, 1),
                                FileOpen(805, 1), FileOpen(7, 1)),
                  -2);
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP no_sales_order (\"NOSUCH\")")) << run.transcript;
}

// ================================================================ screens

// Runs screen(r) under the script with the run set up by
// prepare; the transcript.
template <class Prepare, class Screen>
child_result on_screen(const std::string& script, Prepare prepare, Screen screen) {
    // The order of the steps matters: the picking-list table is open before `prepare` runs, so
    // that `prepare` can change the run or open more files, and the screen sees the result. The
    // callbacks are held by reference, which is enough because they are called before on_screen
    // returns.
    return in_process([&] {
        setapp("op", "op_pick_list", 10);
        oppick_run r;
        r.h.pick = FileOpen(805, 1);
        prepare(r);
        screen(r);
    }, script);
}

// The script steps through the fields that are present, so its TABs depend on the switches: da0450
// adds the separate-by-order field after the print list, and pick_zone adds a zone field at the
// end. A wrong value brings a pop-up, ENTER closes it, and the next typed value goes into the
// field at fault. The screen returns 9 when accepted with F9 and 1 when left with F1.
TEST(PickingScreens, OptionChecksInTheirOrder) {
    struct Case {
        const char* what;
        bool da0349, tplan, da0450, zone;
        std::string script;  // fields: list, [sep], despatch, sequence, services, [zone]
        std::vector<const char*> popups;
        int result;
    } cases[] = {
        {"print list x", false, false, false, false, "=x\nF9\nENTER\nF1\n", {"bad_print_list"}, 1},
        {"despatch notes x", false, false, false, false, "=d\nTAB\n=x\nF9\nENTER\nF1\n", {"bad_print_des"}, 1},
        {"sequence c without the switches", false, false, false, false, "=d\nTAB\n=n\nTAB\n=c\nF9\nENTER\n=o\nF9\n",
         {"bad_sequence"}, 9},
        {"sequence c with both switches", true, true, false, false, "=d\nTAB\n=n\nTAB\n=q\nF9\nENTER\nF1\n",
         {"bad_sequence_4"}, 1},
        {"sequence x, transport planning only", false, true, false, false, "=d\nTAB\n=n\nTAB\n=x\nF9\nENTER\nF1\n",
         {"bad_sequence_3"}, 1},
        {"sequence x, DA0349 only", true, false, false, false, "=d\nTAB\n=n\nTAB\n=x\nF9\nENTER\nF1\n",
         {"bad_sequence_2"}, 1},
        {"sequence c with DA0349", true, false, false, false, "=d\nTAB\n=n\nTAB\n=c\nF9\n", {}, 9},
        {"services x", false, false, false, false, "=d\nTAB\n=n\nTAB\n=o\nTAB\n=x\nF9\nENTER\nF1\n",
         {"bad_services"}, 1},
        {"separate by order x", false, false, true, false, "=d\nTAB\n=x\nF9\nENTER\nF1\n", {"bad_sort_des"}, 1},
        {"zone z with separate by order", false, false, true, true,
         "=d\nTAB\n=y\nTAB\n=n\nTAB\n=o\nTAB\n=y\nTAB\n=z\nF9\nENTER\nF1\n", {"bad_sort_comb"}, 1},
        {"zone q", false, false, false, true, "=d\nTAB\n=n\nTAB\n=o\nTAB\n=y\nTAB\n=q\nF9\nENTER\n=c\nF9\n",
         {"bad_sort_zone"}, 9},
    };
    // The message for a bad sequence follows the switches: bad_sequence with neither,
    // bad_sequence_2 with DA0349, bad_sequence_3 with transport planning and bad_sequence_4 with
    // both. Letter c is accepted with DA0349 alone and refused when neither switch is set or both
    // are.
    for (const Case& c : cases) {
        const child_result run = on_screen(
            c.script,
            [&](oppick_run& r) {
                r.s.da0349 = c.da0349;
                r.s.tplan = c.tplan;
                r.s.da0450 = c.da0450;
                r.s.pick_zone = c.zone;
            },
            [&](oppick_run& r) { EXPECT_EQ(oppick_get_opts(r), c.result); });
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.transcript;
        for (const char* p : c.popups) EXPECT_TRUE(has(run.transcript, std::string("POPUP ") + p)) << c.what;
        // A case that expects no pop-up must check that none appeared at all; the loop above would
        // pass an empty list without looking at the transcript.
        if (c.popups.empty()) { EXPECT_FALSE(has(run.transcript, "POPUP")) << c.what << "\n" << run.transcript; }
    }
}

// The three analysis positions take a digit from 0 to 3 and keep it less one, ready as an index: 1
// becomes 0, 3 becomes 2, and 0 becomes -1. The 4 in the second position is refused, and after the
// pop-up the script types 0 in its place.
TEST(PickingScreens, AnalysisSequenceTakesDigitsLessOne) {
    const child_result run = on_screen(
        "=d\nTAB\n=n\nTAB\n=a\nTAB\n=y\nF9\n=1\nTAB\n=4\nF9\nENTER\n=0\nTAB\n=3\nF9\n", [](oppick_run&) {},
        [](oppick_run& r) {
            EXPECT_EQ(oppick_get_opts(r), 9);
            EXPECT_EQ(r.sequence, 'a');
            EXPECT_EQ(r.analysis[0], 0);
            EXPECT_EQ(r.analysis[1], -1);
            EXPECT_EQ(r.analysis[2], 2);
        });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP wrong_sequence")) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "tran_code1_prompt = \"Transaction code 1\"")) << run.transcript;
}

// The fields on this screen depend on the set-up too. Show batches is asked when there is a queue
// letter, F or L, and is otherwise n; the requirement type is asked with DA0432 and is otherwise
// E. A lower-case b is kept as B. Every case corrects its error and ends with F9, so the screen
// returns 9 throughout.
TEST(PickingScreens, CreateChecksInTheirOrder) {
    struct Case {
        const char* what;
        char lifo;            // STLIFOFIFO's letter
        bool req;             // DA0432
        std::string script;   // fields: mode, separate, services, [batches], [req]
        std::vector<const char*> popups;
        char mode, batches, req_type;
    } cases[] = {
        {"mode x", 'F', false, "=x\nF9\nENTER\n=r\nF9\n", {"bad_select"}, 'r', 'n', 'E'},
        {"separate x", 'F', false, "=b\nTAB\n=x\nF9\nENTER\n=y\nF9\n", {"bad_separate"}, 'b', 'n', 'E'},
        {"show batches x", 'L', false, "=i\nTAB\n=n\nTAB\n=y\nTAB\n=x\nF9\nENTER\n=y\nF9\n", {"bad_show_batches"}, 'i',
         'y', 'E'},
        {"no queue: batches not asked", '\0', false, "=i\nF9\n", {}, 'i', 'n', 'E'},
        {"requirement type Q", '\0', true, "=i\nTAB\nTAB\nTAB\n=q\nF9\nENTER\n=b\nF9\n", {"invalid_req_type"}, 'i',
         'n', 'B'},
    };
    for (const Case& c : cases) {
        const child_result run = on_screen(
            c.script,
            [&](oppick_run& r) {
                // The switches are set straight into the run, so these cases do not depend on the
                // company's keys.
                r.s.stock.lifo_fifo = c.lifo;
                r.s.da0432 = c.req;
            },
            [&](oppick_run& r) {
                EXPECT_EQ(oppick_create_screen(r), 9);
                EXPECT_EQ(r.mode, c.mode);
                EXPECT_EQ(r.show_batches, c.batches);
                EXPECT_EQ(r.req_type, c.req_type);
            });
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.transcript;
        for (const char* p : c.popups) EXPECT_TRUE(has(run.transcript, std::string("POPUP ") + p)) << c.what;
        if (c.popups.empty()) { EXPECT_FALSE(has(run.transcript, "POPUP")) << c.what << "\n" << run.transcript; }
    }
}

// The same screen serves two purposes by action: for create the number is a new one, and for
// reprint or delete it must name a stored list. Typed numbers are filled with zeros to six digits
// before the look-up, so 7 finds 000007 and 12 is reported as 000012.
TEST(PickingScreens, ListNumberForCreateAndForExistingLists) {
    clear_table("op/oppick.m");
    put_row("op/oppick.m", pick_row("000007", "0000"));
    set_key("OPLASTPNO", "000006");
    // F6 on create skips list 7, in use, and takes 8.
    child_result run = on_screen("F6\nF9\n", [](oppick_run& r) { r.action = 'c'; }, [](oppick_run& r) {
        EXPECT_EQ(oppick_get_list(r), 9);
        EXPECT_STREQ(r.list_no, "000008");
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    // F6 moves the key on as soon as the number is taken, before a row of the list exists.
    EXPECT_EQ(key_value("OPLASTPNO"), "000008");
    // Reprint: a list that does not exist is refused; 7 typed short is found.
    run = on_screen("=12\nF9\nENTER\n=7\nF9\n", [](oppick_run& r) { r.action = 'r'; }, [](oppick_run& r) {
        EXPECT_EQ(oppick_get_list(r), 9);
        EXPECT_STREQ(r.list_no, "000007");
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP no_list (\"000012\")")) << run.transcript;
    // Blank and letters are not list numbers; F2 offers each list once.
    put_row("op/oppick.m", pick_row("000007", "0001", "P2"));
    put_row("op/oppick.m", pick_row("000009", "0000"));
    // The blank entry and 7A each bring a pop-up that ENTER closes. F2 then opens with the mark on
    // 000007, DOWN moves it to 000009, and F9 takes that list.
    run = on_screen("F9\nENTER\n=7A\nF9\nENTER\nF2\nDOWN\nF9\n", [](oppick_run& r) { r.action = 'd'; },
                    [](oppick_run& r) {
                        EXPECT_EQ(oppick_get_list(r), 9);
                        EXPECT_STREQ(r.list_no, "000009");
                    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP bad_list_no")) << run.transcript;
    // The text is matched with both rows and the key line that follows, so a second 000007 or a
    // further list between them would fail the test.
    EXPECT_TRUE(has(run.transcript, "  >  000007\n     000009\n  KEYS")) << run.transcript;
}

// The program's entry point is called directly with no parameters. An unknown action must keep the
// clerk at the first screen, where F1 then ends the program normally.
TEST(PickingProgram, MainScreenRefusesOtherActionsAndEnds) {
    const child_result run = in_process([] {
        const char* none[] = {""};
        vstr_oppickle(program_params{0, none});
    }, "=x\nF9\nENTER\nF1\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "\"Z9/6.123.1.12\"")) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP bad_action")) << run.transcript;
}

}  // namespace

// ================================================================ the whole program

namespace whole {

// The status starts at -1, so a result that was not filled in cannot pass for a clean exit.
struct run_result {
    int status = -1;
    std::string transcript;
    std::string err;
};

// Runs "vestrad vstr_oppickle" on the test company under the script.
run_result run_program_script(const std::string& script, const std::vector<std::string>& extra = {}) {
    // The counter gives every run its own script, transcript and error file. A test that runs the
    // program three times never reads what an earlier run left.
    static int runs = 0;
    const auto dir = temp_company()->root();
    const std::string tag = std::to_string(++runs);
    const auto script_path = dir / ("pick-script-" + tag);
    const auto transcript = dir / ("pick-transcript-" + tag);
    const auto err = dir / ("pick-err-" + tag);
    // The stream is a temporary and is closed at the end of this statement, so the script is
    // completely on disk before the program starts.
    std::ofstream(script_path) << script;
    std::vector<std::string> env = program_environment(dir, "t1");
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    for (const std::string& e : extra) env.push_back(e);
    // This process lets go of the database before the program starts and opens the company again
    // once it has ended. The checks after a run therefore read through a new connection, and this
    // process holds nothing while the program works.
    dbi_shutdown();
    run_result r;
    r.status = run_program({VESTRAD_BIN, "vstr_oppickle"}, env, err);
    db_company_open("t1");
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

// The rows come back in reading order. A table that cannot be opened gives an empty vector, the
// same as a table without rows.
std::vector<oppick_row> list_rows() {
    std::vector<oppick_row> out;
    const int h = dbi_open("op/oppick.m", 0, 0, 0);
    char key[64] = {};
    oppick_row r{};
    while (h >= 0 && dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
    if (h >= 0) dbi_close(h, 0);
    return out;
}

// Looks up a layer of product W1 in warehouse 01, the key being the warehouse in two characters,
// the product in twenty and then the sequence. The answer -1 means the layer does not exist, which
// differs from a layer with nothing left in it.
double free_in_queue(const char* sequence) {
    stque_row q{};
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    char key[64];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%s", "01", "W1", sequence);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &q, sizeof q) >= 0;
    dbi_close(h, 0);
    return found ? q.free_quantity : -1;
}

// Counts the rows of the allocation table, with 0 for an empty table and also for one that cannot
// be opened.
int allocations() {
    const int h = dbi_open("st/stalloc.m", 0, 0, 0);
    char key[64] = {};
    stalloc_row a{};
    int n = 0;
    while (h >= 0 && dbi_read(h, DBI_NEXT, key, 1, 0, &a, sizeof a) >= 0) ++n;
    if (h >= 0) dbi_close(h, 0);
    return n;
}

// The stock record of product in warehouse 01 with units, all of them
// free in one queue layer of sequence.
void product_in_queue(const char* product, double units, const char* sequence) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, "01", product);
    // Stock units and the layer's quantity come from the same number and have to agree, as the
    // record says how much there is and the layer says where it can be taken from.
    stock_row s = stock_test::widget_record(key, ' ');
    field_set(s.unit_code, "EA");
    s.units = units;
    put_row("st/stock.m", s);
    stock_test::put_passed_layer(key, sequence, units);
}

// One order O1 awaiting despatch: 3 of W1 in warehouse 01, a queue layer
// of 10 free, first-in first-out queues, list numbers at 000000.
void company() {
    // Every table the program tests count rows in or read back is emptied first, so their exact
    // expectations do not depend on which tests ran before.
    for (const char* t : {"op/ophead.m", "op/opdet.m", "op/oppick.m", "op/opserv.m", "st/stock.m", "st/stque.m",
                          "st/stalloc.m", "sl/slcust.m"})
        clear_table(t);
    // The run keeps this as the letter F in lifo_fifo. With a queue letter set, the create screen
    // asks whether to show batches, which is why the scripts below have a fourth field there.
    set_key("STLIFOFIFO", "FIFO");
    set_key("OPBACKORD", "YES");
    set_key("STQTYDEC", "0");
    set_key("OPLASTPNO", "000000");
    slcust_row c{};
    field_set(c.customer, "C001");
    put_row("sl/slcust.m", c);
    ophead_row h = order_header("O1");
    field_set(h.date_required, "15/01/24");
    put_row("op/ophead.m", h);
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, "O1", 1, "EA");
    l.line_type[0] = 'P';
    field_set(l.warehouse, "01");
    field_set(l.product, "W1");
    field_set(l.description, "Widget");
    field_set(l.unit, "EA");
    field_set(l.stock_reference, "BIN1");
    // The quantity is the same in stock units and in selling units, so no conversion enters the
    // expected figures. The line already counts 3 as allocated, while the layer still has 10 free
    // and the allocation table is empty; creating the list is what takes the stock from the layer.
    l.ordered_qty = l.sell_ordered_qty = 3;
    l.allocated_qty = l.sell_allocated_qty = 3;
    put_row("op/opdet.m", l);
    product_in_queue("W1", 10, "000001");
}

}  // namespace whole

// Three runs of the program follow one list through its life, each starting from what the run
// before stored. Creating takes 3 of the 10 free units, reprinting leaves the stock alone, and
// deleting gives the 3 back.
TEST(PickingProgram, CreateReprintAndDeleteWithUnallocate) {
    whole::company();
    const std::string create =
        "=c\nF9\n"                                     // main: create
        "=i\nTAB\n=n\nTAB\n=n\nTAB\n=y\nF9\n";         // one order, batches shown
    // The first F9 accepts the order number, the second its line and the third the building of the
    // list.
    const std::string choose_order = "=O1\nF9\nF9\nF9\n";
    // F6 asks for the next number and F9 accepts it. The options are then print list d, despatch
    // notes n, sequence o and services y.
    const std::string number_and_options = "F6\nF9\n=d\nTAB\n=n\nTAB\n=o\nTAB\n=y\nF9\n";
    whole::run_result r = whole::run_program_script(create + choose_order + number_and_options + "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    std::vector<oppick_row> rows = whole::list_rows();
    ASSERT_EQ(rows.size(), 1u) << r.transcript;
    EXPECT_EQ(std::string(rows[0].list_number, 6), "000001");
    EXPECT_EQ(std::string(rows[0].queue_sequence), "000001");
    // The unary plus hands EXPECT_EQ a copy of the quantity in place of a reference to the row's
    // own field.
    EXPECT_EQ(+(rows[0].pick_qty), 3);
    // The layer goes from 10 to 7, and one allocation row records the 3 units taken.
    EXPECT_EQ(whole::free_in_queue("000001"), 7);
    EXPECT_EQ(whole::allocations(), 1);
    EXPECT_EQ(key_value("OPLASTPNO"), "000001");
    EXPECT_TRUE(has(newest_spool_text(), "W1")) << newest_spool_text();

    // Reprint: nothing changes.
    r = whole::run_program_script("=r\nF9\n=1\nF9\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(whole::list_rows().size(), 1u);
    EXPECT_EQ(whole::free_in_queue("000001"), 7);

    // Delete, giving the allocation back.
    r = whole::run_program_script("=d\nF9\n=1\nF9\n=y\nF9\nF5\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(whole::list_rows().empty()) << r.transcript;
    EXPECT_EQ(whole::free_in_queue("000001"), 10);
    EXPECT_EQ(whole::allocations(), 0);
    ophead_row h{};
    const int handle = dbi_open("op/ophead.m", 0, 0, 0);
    // The literal has to be the full ten characters, the number and its blanks, to equal the
    // stored key.
    char key[16] = "O1        ";
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &h, sizeof h), 0);
    dbi_close(handle, 0);
    // The header must lose its list number along with the rows; otherwise the order would still
    // point at a list that is gone.
    EXPECT_EQ(std::string(rtrim(h.picking_status)), "");
}

namespace whole {

// A header awaiting despatch with one line of 2 W1 from warehouse 01.
void order_with_line(const char* number, char status = '5', double quantity = 2, const char* product = "W1") {
    // Rows are added to what is already there, so a test that wants just its own orders clears
    // both order tables first. No stock is made for the product: W1 comes from company(), and
    // another product needs product_in_queue.
    ophead_row h = order_header(number, status);
    field_set(h.date_required, "15/01/24");
    put_row("op/ophead.m", h);
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, number, 1, "EA");
    l.line_type[0] = 'P';
    field_set(l.warehouse, "01");
    field_set(l.product, product);
    field_set(l.description, "Widget");
    field_set(l.unit, "EA");
    field_set(l.stock_reference, "BIN1");
    l.ordered_qty = l.sell_ordered_qty = quantity;
    l.allocated_qty = l.sell_allocated_qty = quantity;
    put_row("op/opdet.m", l);
}

std::string list_of(const char* number) {
    ophead_row h{};
    const int handle = dbi_open("op/ophead.m", 0, 0, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    const bool found = dbi_read(handle, DBI_EQUAL, key, 1, 0, &h, sizeof h) >= 0;
    dbi_close(handle, 0);
    return found ? std::string(rtrim(h.picking_status)) : "<none>";
}

}  // namespace whole

// The quote sorts before the digits, so A'1 and A'2 come before A1, and both A1 and B1 lie above
// the range. A range built with a damaged quote would fail with a syntax error or take the wrong
// orders, and the test looks for both.
TEST(PickingProgram, RangeWithAQuoteInItsBoundsTakesExactlyItsOrders) {
    whole::company();
    clear_table("op/ophead.m");
    clear_table("op/opdet.m");
    for (const char* o : {"A'1", "A'2", "A1", "B1"}) whole::order_with_line(o);
    const std::string script =
        "=c\nF9\n"
        "=r\nTAB\n=n\nTAB\n=n\nTAB\n=n\nF9\n"    // a range, without batches
        "=A'1\nTAB\n=A'2\nF9\n"                 // the orders A'1 to A'2
        "F6\nF9\n=n\nTAB\n=n\nTAB\n=o\nTAB\n=y\nF9\n"
        "F1\n";
    const whole::run_result r = whole::run_program_script(script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "syntax_error")) << r.transcript;
    EXPECT_EQ(whole::list_of("A'1"), "000001") << r.transcript;
    EXPECT_EQ(whole::list_of("A'2"), "000001");
    EXPECT_EQ(whole::list_of("A1"), "");
    EXPECT_EQ(whole::list_of("B1"), "");
    std::set<std::string> orders;
    // The first ten characters of a row's line reference are the order number. The set reduces the
    // rows to the orders they came from.
    for (const oppick_row& row : whole::list_rows()) orders.emplace(rtrim(std::string(row.line_ref, 10)));
    EXPECT_EQ(orders, (std::set<std::string>{"A'1", "A'2"}));
    // The run log holds the range run's start with its order range and its end.
    const std::string log = read_file(temp_company()->root() / "t1" / "log" / "system.log");
    // The log is shared by the tests, so the searches go backwards from its end to reach the
    // entries of the latest run.
    const size_t start = log.rfind("Picking lists of a range of orders");
    ASSERT_NE(start, std::string::npos) << log;
    const size_t end = log.find("ended", start);
    const size_t range = log.rfind("Orders A'1 ");
    EXPECT_NE(end, std::string::npos) << log;
    EXPECT_NE(range, std::string::npos) << log;
    EXPECT_LT(range, end) << log;
    // If "started" is not found, rfind gives npos, which is larger than any position. The
    // comparison then fails too and needs no check of its own.
    EXPECT_LT(log.rfind("started", range), range) << log;
}

// The return codes here are 0 for a list built, -3 for an order that is not awaiting despatch and
// -4 when no number can be taken. After each refusal the rows, the header and the key are checked,
// because a refused call must leave no half-made list behind.
TEST(PickingLibraryCall, NumberSeriesTestModeAndRefusedOrders) {
    whole::company();
    clear_table("op/ophead.m");
    clear_table("op/opdet.m");
    whole::order_with_line("K1");
    whole::order_with_line("K2");
    whole::order_with_line("D7", '7');
    const auto call = [](const char* order) {
        return oppickle_main("order_entry", order, FileOpen(44, 1), FileOpen(45, 1), FileOpen(8, 1), FileOpen(805, 1),
                             FileOpen(7, 1));
    };
    // Without the number series: -4, nothing written.
    set_key("OPLASTPNO", nullptr);
    child_result run = in_child([&] { EXPECT_EQ(call("K1"), -4); }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP sys_key_missing (\"OPLASTPNO\")")) << run.transcript;
    EXPECT_TRUE(whole::list_rows().empty());
    EXPECT_EQ(whole::list_of("K1"), "");

    // Test mode: the pop-up, and the list's first row numbered from B0123.
    set_key("OPLASTPNO", "000041");
    run = in_child([&] {
        setenv("PKTEST", "B0123", 1);
        EXPECT_EQ(call("K1"), 0);
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP pk_test_mode (\"11123\")\n  | PK TEST MODE")) << run.transcript;
    std::vector<oppick_row> rows = whole::list_rows();
    ASSERT_EQ(rows.size(), 1u) << run.transcript;
    // B0123 starts the rows at 11123, and the four-character sequence writes that as the letter
    // for 11 and the last three digits: B123. The list number itself is not affected and follows
    // the key from 41 to 42.
    EXPECT_EQ(std::string(rows[0].sequence, 4), "B123");
    EXPECT_EQ(whole::list_of("K1"), "000042");
    EXPECT_EQ(key_value("OPLASTPNO"), "000042");
    const std::string log = read_file(temp_company()->root() / "t1" / "log" / "system.log");
    const size_t end = log.rfind("Picking list of one order");
    ASSERT_NE(end, std::string::npos) << log;
    // Cuts out the one line that holds the last mention of the run, so that "ended" and 000042 are
    // known to stand in the same entry and not somewhere else in the log.
    const std::string last = log.substr(end, log.find('\n', end) - end);
    EXPECT_TRUE(has(last, "ended")) << last;
    EXPECT_TRUE(has(last, "000042")) << last;
    EXPECT_TRUE(has(log.substr(log.rfind("started", end)), "Order K1")) << log;

    // An order past despatch cannot be picked: -3, nothing written.
    run = in_child([&] { EXPECT_EQ(call("D7"), -3); }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP not_awaiting_des (\"D7\")")) << run.transcript;
    EXPECT_EQ(whole::list_rows().size(), 1u);
    // The order's status is refused before a number is taken, so the key still stands at 000042.
    EXPECT_EQ(key_value("OPLASTPNO"), "000042");
}

// Typing a number that is already in use on create opens a choice: F9 adds to the list, F1 goes
// back for another number and F5 replaces the list. What the caller gets out of it is r.seq, from
// which the new rows are numbered.
TEST(PickingScreens, ANumberInUseAddsToItsListOrReplacesIt) {
    clear_table("op/oppick.m");
    for (const char* seq : {"0000", "0001", "A005"}) put_row("op/oppick.m", pick_row("000007", seq));
    put_row("op/oppick.m", pick_row("000009", "0000"));
    // on_screen opens the picking-list table alone. The header, line and stock files are opened
    // here as well for the paths that go beyond choosing a number.
    const auto open_all = [](oppick_run& r) {
        r.action = 'c';
        r.h.header = FileOpen(44, 1);
        r.h.line = FileOpen(45, 1);
        r.h.stock = FileOpen(8, 1);
    };
    // F9: add to the list after its highest row, A005 being 10005.
    child_result run = on_screen("=7\nF9\nF9\n", open_all, [](oppick_run& r) {
        EXPECT_EQ(oppick_get_list(r), 9);
        EXPECT_STREQ(r.list_no, "000007");
        // The highest row must be found by value: A005 is 10 x 1000 + 5 = 10005, so the next is
        // 10006. Counting the three rows, or stopping at 0001, would give a number that is too
        // low.
        EXPECT_EQ(r.seq, 10006);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPLIST\n  | Picking list 000007 exists already")) << run.transcript;
    // A test-mode start above the highest row wins.
    run = on_screen("=7\nF9\nF9\n", [&](oppick_run& r) {
        open_all(r);
        r.pktest_set = true;
        r.pktest = 20000;
    }, [](oppick_run& r) {
        EXPECT_EQ(oppick_get_list(r), 9);
        // The list alone would give 10006, but the test start of 20000 is higher, so the numbering
        // goes on from there at 20001.
        EXPECT_EQ(r.seq, 20001);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    // F1: another number; F5: the old list goes first.
    run = on_screen("=7\nF9\nF1\n=9\nF9\nF5\n", open_all, [](oppick_run& r) {
        EXPECT_EQ(oppick_get_list(r), 9);
        EXPECT_STREQ(r.list_no, "000009");
        // The replaced list starts again at 0, as its rows are gone.
        EXPECT_EQ(r.seq, 0);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    int rows7 = 0, rows9 = 0;
    for (const oppick_row& row : whole::list_rows()) {
        rows7 += std::string(row.list_number, 6) == "000007";
        rows9 += std::string(row.list_number, 6) == "000009";
    }
    // List 7 was typed first and then left with F1, so its three rows must still be there; F5
    // removes the rows of list 9 and no others.
    EXPECT_EQ(rows7, 3);
    EXPECT_EQ(rows9, 0) << run.transcript;
}

// With these projects installed the library call shows an option screen before it builds. Leaving
// that screen with F1 also returns 0, so the return value alone does not say that a list was made,
// and the test looks at the rows, the header and the key.
TEST(PickingLibraryCall, OptionScreenOfTheSiteAndDespatchGroups) {
    whole::company();
    clear_table("op/ophead.m");
    clear_table("op/opdet.m");
    whole::order_with_line("K1");
    set_key("OPLASTPNO", "000050");
    install_projects({"DA0764", "DA0277", "DA0282"});
    const auto call = [](const char* caller, const char* order) {
        return oppickle_main(caller, order, FileOpen(44, 1), FileOpen(45, 1), FileOpen(8, 1), FileOpen(805, 1),
                             FileOpen(7, 1));
    };
    // Print list n is refused; F1 then leaves the call with nothing done.
    child_result run = in_process([&] { EXPECT_EQ(call("order_entry", "K1"), 0); },
                                "TAB\nTAB\n=n\nF9\nENTER\nF1\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP bad_print_list_dn")) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "READ auto_options.print_list = \"n\"")) << run.transcript;
    EXPECT_TRUE(whole::list_rows().empty());
    EXPECT_EQ(key_value("OPLASTPNO"), "000050");
    // The summary accepted: the list is built with the options of the screen.
    run = in_process([&] { EXPECT_EQ(call("order_entry", "K1"), 0); }, "TAB\nTAB\n=s\nTAB\n=n\nF9\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(whole::list_of("K1"), "000051") << run.transcript;
    // Despatch groups are not kept here: the variant says so and builds nothing.
    run = in_process([&] { EXPECT_EQ(call("despatch_group_maint", "G1"), 0); }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP despatch_groups_not_available (\"G1\")")) << run.transcript;
    // The projects are taken out again, so the tests that follow do not meet the extra option
    // screen.
    install_projects({});
}

// The same creation as under the script driver, this time with real key strokes in a terminal.
// Every step waits for a text of the next screen before typing, because keys sent too early would
// go to the screen before it.
TEST(PickingProgram, AClerkCreatesAListAtTheTerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    whole::company();
    const auto dir = temp_company()->root();
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(dir, "t1"), {VESTRAD_BIN, "vstr_oppickle"}));
    ASSERT_TRUE(pane.wait_for("Create picking lists")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("Z9/6.123.1.12")) << pane.screen();
    pane.type("c");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Batch, range or individual")) << pane.screen();
    pane.type("i");
    pane.keys({"Tab"});
    pane.type("n");
    pane.keys({"Tab"});
    pane.type("n");
    pane.keys({"Tab"});
    pane.type("n");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Ind. class")) << pane.screen();
    pane.type("O1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Widget")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("build the list")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F6"});
    // The number has to be on the screen before F9 accepts it; an earlier F9 would accept an empty
    // field.
    ASSERT_TRUE(pane.wait_for("000001")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Print list (n none, d detail, s summary)")) << pane.screen();
    // The list printed in detail, as the demo's day does.
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("C  Create picking lists")) << pane.screen();
    // Back at the choice nothing of the list's screens is left behind it.
    const std::string choice = pane.screen();
    for (const char* stale : {"Widget", "Ind. class", "Print list", "Customer C"})
        EXPECT_EQ(choice.find(stale), std::string::npos) << stale << "\n" << choice;
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_EQ(whole::list_of("O1"), "000001");
}

// Multiple units need both keys: ST_INSTAL at Y and OPMULTUNIT at MULTIPLE or YES. Y with SELL
// gives 0, and so does N with MULTIPLE. The batch information keeps N, S or T, and anything else,
// such as X, an empty value or a missing key, falls back to A.
TEST(PickingStart, KeysReadAtStart) {
    struct Case {
        const char* installed;
        const char* units;
        const char* batch_info;
        int multi_unit;
        char info;
    } cases[] = {
        {"N", "SELL", "X", 0, 'A'},      {"Y", "SELL", "N", 0, 'N'}, {"N", "MULTIPLE", "S", 0, 'S'},
        {"Y", "MULTIPLE", "T", 1, 'T'},  {"Y", "YES", "", 1, 'A'},   {"Y", nullptr, nullptr, 0, 'A'},
    };
    // One company serves the whole table. It sets STLIFOFIFO to FIFO, which every case expects
    // back as the letter F, and the loop changes just the three keys under test.
    whole::company();
    for (const Case& c : cases) {
        set_key("ST_INSTAL", c.installed);
        set_key("OPMULTUNIT", c.units);
        set_key("OPPLBATINF", c.batch_info);
        const child_result run = in_process([&] {
            oppick_run r;
            ASSERT_EQ(oppick_init(r), 0);
            EXPECT_EQ(r.s.multi_unit, c.multi_unit);
            EXPECT_EQ(r.s.batch_info, c.info);
            EXPECT_EQ(r.s.mode_batch, 'b');
            EXPECT_EQ(r.s.mode_range, 'r');
            EXPECT_EQ(r.s.mode_individual, 'i');
            EXPECT_EQ(r.s.stock.lifo_fifo, 'F');
            EXPECT_STREQ(c_appid, "op/op_pick_list");
            EXPECT_GT(r.run_number, 0);
            // Ends what oppick_init began, so the next case starts its own run.
            oppick_end(r);
        });
        EXPECT_EQ(run.status, 0) << c.installed << " " << (c.units ? c.units : "-") << run.transcript;
    }
}

// ================================================================ two clerks

// While the first clerk reads that a line of his list could not be
// allocated in full, his list is already stored: a second clerk makes the
// list of another order at once, and the first clerk's list is whole.
class PickingClerks : public BackendCompanyTest {
protected:
    // Both clerks get the same idle-check file through this environment, and the test expects it
    // to be empty at the end. Inside this class company() is the fixture's name of the company,
    // whereas whole::company() fills the tables with data.
    std::vector<std::string> environment() const {
        std::vector<std::string> env = program_environment(temp_company()->root(), company());
        env.push_back("VESTRA_IDLE_CHECK=" + (dir() / "idle_check.txt").string());
        return env;
    }
    // The test parameter is part of the directory name, so the scripts, transcripts and signal
    // files of one back end do not meet those of another.
    std::filesystem::path dir() const { return temp_company()->root() / ("pick-clerks-" + GetParam()); }
};

// The first clerk is stopped at the pop-up about the short allocation while the second makes a
// complete list. Had the first still held the number key or an open write at that point, the
// second could not finish. The order of the steps is what makes this a test: the first is seen
// waiting, the second runs to its end, and only then is the first let go.
TEST_P(PickingClerks, ASecondClerkMakesAListWhileTheFirstReadsOfAShortAllocation) {
    whole::company();
    // O2 wants 5 of W2, of which one is free.
    whole::order_with_line("O2", '5', 5, "W2");
    whole::product_in_queue("W2", 1, "000002");
    // A "go" file from an earlier run would release the first clerk at once, so the directory is
    // emptied before it is used.
    std::filesystem::remove_all(dir());
    std::filesystem::create_directories(dir());
    const std::string create = "=c\nF9\n=i\nTAB\n=n\nTAB\n=n\nTAB\n=y\nF9\n";  // batches shown
    const std::string options = "F6\nF9\n=d\nTAB\n=n\nTAB\n=o\nTAB\n=y\nF9\n";
    // The script halts at WAIT until a file named go appears. The ENTER after it closes the
    // pop-up, and F1 then leaves the program.
    std::ofstream(dir() / "first.script") << create << "=O2\nF9\nF9\nF9\n" << options << "WAIT go"
                                          << "\nENTER\nF1\n";
    // As in run_program_script, this process gives up its own database connection before the
    // clerks start, and it opens the company again once both have ended.
    dbi_shutdown();
    std::vector<std::string> first_env = environment();
    first_env.push_back("VESTRA_SCRIPT=" + (dir() / "first.script").string());
    first_env.push_back("VESTRA_TRANSCRIPT=" + (dir() / "first.transcript").string());
    const int first = start_program({VESTRAD_BIN, "vstr_oppickle"}, first_env, dir() / "first.err");
    ASSERT_GT(first, 0);
    bool waiting = false;
    // Polls the transcript every 10 ms for up to 2000 turns, about 20 seconds, and ends sooner
    // once the WAIT entry shows that the first clerk has reached his stop.
    for (int i = 0; i < 2000 && !waiting; ++i) {
        waiting = has(read_file(dir() / "first.transcript"), "WAIT \"");
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(waiting) << read_file(dir() / "first.transcript") << read_file(dir() / "first.err");
    EXPECT_TRUE(has(read_file(dir() / "first.transcript"), "POPUP cant_allocate"))
        << read_file(dir() / "first.transcript");

    const int second = run_second_clerk({VESTRAD_BIN, "vstr_oppickle"}, environment(), dir(), create + "=O1\nF9\nF9\nF9\n" + options + "F1\n", 20);
    EXPECT_EQ(second, 0) << read_file(dir() / "second_transcript.txt") << read_file(dir() / "second_stderr.txt");

    // This file is what the first script waits for. It is written after the second clerk has
    // ended, so his whole run falls within the first one's wait.
    std::ofstream(dir() / "go") << "go\n";
    int status = 0;
    // Waits for the first clerk to end and collects his exit status; the transcript and the tables
    // are complete only after that.
    waitpid(first, &status, 0);
    db_company_open(company());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir() / "first.transcript");
    // List 000001 belongs to the clerk who ended last, which shows that his number was taken and
    // stored before the pop-up. The second clerk got 000002 and did not have to wait for it.
    EXPECT_EQ(whole::list_of("O2"), "000001");
    EXPECT_EQ(whole::list_of("O1"), "000002") << read_file(dir() / "second_transcript.txt");
    EXPECT_EQ(whole::list_rows().size(), 2u);
    EXPECT_EQ(read_file(dir() / "idle_check.txt"), "") << "a clerk's wait held the company's writes";
}

BACKEND_TESTS(PickingClerks);
