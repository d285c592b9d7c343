// The back-order run on a temporary company: the split of an order and its
// discount, the back order's header and comment line, the numbering, the
// notices, the cancel mode, and the line split case by case.
#include "sales/back_orders/back_orders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/back_to_back.h"
#include "tables/extensions_projects_works.h"
#include "tables/extensions_sales.h"
#include "tables/fixed_assets.h"
#include "tables/original_orders.h"
#include "tables/sales_invoice_ledger.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/extended_texts.h"
#include "tables/purchase_orders.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;

constexpr int OP_NUMBER_SIZE_TEST = 11;

template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

const auto* env = temp_company();

// A line-history row of key (at 0 and at 15).
void put_history(const char* key) {
    opdeth_row row{};
    field_set(row.link_key, key);
    field_set(row.line_key, key);
    put_row("op/opdeth.m", row);
}

std::vector<std::string> history_keys() {
    std::vector<std::string> keys;
    const int h = dbi_open("op/opdeth.m", 0, 0, 0);
    opdeth_row row{};
    char k[64] = {};
    while (dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row) >= 0) keys.emplace_back(rtrim(field_text(row.link_key)));
    dbi_close(h, 0);
    return keys;
}

// The history of an order or of one of its lines goes, and only that: the
// order 6000 keeps its back order's history, a line key takes one line.
TEST(BackOrderHistory, ErasesTheRowsOfTheKeyOnly) {
    struct {
        const char* key;
        std::vector<std::string> left;
    } cases[] = {
        {"6000", {"6000/1       1", "6000/1       2", "6001         1"}},
        {"6000         2", {"6000         1", "6000/1       1", "6000/1       2", "6001         1"}},
        {"6000/1", {"6000         1", "6000         2", "6001         1"}},
        {"7000", {"6000         1", "6000         2", "6000/1       1", "6000/1       2", "6001         1"}},
    };
    for (const auto& c : cases) {
        clear_table("op/opdeth.m");
        for (const char* k : {"6000         1", "6000         2", "6000/1       1", "6000/1       2", "6001         1"})
            put_history(k);
        dbi_transaction txn;
        const int erased = opback_delete_history(c.key);
        ASSERT_GE(erased, 0) << c.key;
        ASSERT_GE(txn.commit(), 0);
        EXPECT_EQ(history_keys(), c.left) << c.key;
        EXPECT_EQ(erased, 5 - static_cast<int>(c.left.size())) << c.key;
    }
}

// ---------------------------------------------------------------- orders

constexpr const char* ORDER = "12345678";

// A line of the order: type, state, quantities ordered, allocated and
// despatched (the selling unit the same), at price 10.
struct line_case {
    int number;
    char type;
    char state;
    double ordered, allocated, despatched;
    double value = -1;  // -1: the value of the ordered quantity
};

opdet_row make_line(const char* order, const line_case& l) {
    opdet_row row{};
    opdet_x x{};
    opdet_new_line(row, x, order, l.number, "EACH");
    row.line_type[0] = l.type;
    row.line_state[0] = l.state;
    field_set(row.warehouse, l.type == 'C' ? "di" : "01");
    char product[21];
    std::snprintf(product, sizeof product, "P%d", l.number);
    if (l.type != 'C') field_set(row.product, product);
    field_set(row.description, l.type == 'C' ? "A note" : "Widget");
    row.ordered_qty = row.sell_ordered_qty = l.ordered;
    row.allocated_qty = row.sell_allocated_qty = l.allocated;
    row.despatched_qty = row.sell_despatched_qty = l.despatched;
    row.list_price = row.net_price = row.sell_list_price = row.sell_net_price = 10;
    row.net_value = l.value >= 0 ? l.value : l.ordered * 10;
    return row;
}

// Writes order with its discount and status, and its lines.
void put_order(const char* order, double discount, const std::vector<line_case>& lines, const char* status = "5") {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.customer, "C1");
    field_set(h.status, status);
    h.order_discount = discount;
    put_row("op/ophead.m", h);
    for (const line_case& l : lines) put_row("op/opdet.m", make_line(order, l));
}

// Empties the order tables, their extension tables among them (the run
// writes lines and headers with their extension rows).
void clear_orders() {
    for (const char* t : {"op/ophead.m", "op/opdet.m", "op/opdeth.m", "op/opheadl.m", "op/opdetl.m", "st/stalloc.m",
                          "st/stock.m"})
        clear_table(t);
    for (const char* e : {"r", "p", "co", "t", "c", "pg", "cv", "fa", "n", "s"}) {
        const std::string line = std::string("op/opdet") + e + ".m";
        if (dbi_exists(line.c_str()) > 0) clear_table(line.c_str());
    }
    for (const char* e : {"p", "g", "t", "c", "a", "f", "n", "s", "eu", "as"}) {
        const std::string header = std::string("op/ophead") + e + ".m";
        if (dbi_exists(header.c_str()) > 0) clear_table(header.c_str());
    }
}

// The stock record of the product of line n in warehouse 01.
void put_stock(int n, double allocated, double back) {
    char product[21];
    std::snprintf(product, sizeof product, "P%d", n);
    stock_row r = stock_test::widget_record(stock_test::item(product).c_str(), 'N', "2");
    r.units = 100;
    r.allocated_qty = allocated;
    r.back_order_qty = back;
    put_row("st/stock.m", r);
}

stock_row stock_of(int n) {
    char product[21];
    std::snprintf(product, sizeof product, "P%d", n);
    return stock_test::stored(product);
}

bool read_header(const char* order, ophead_row& h) {
    ophead_x x{};
    const int handle = FileOpen(OPHEAD_FILE, 1);
    return ophead_read(handle, order, 0, h, x) != 0;
}

bool read_line(const char* order, int n, opdet_row& row) {
    opdet_x x{};
    const int handle = FileOpen(OPDET_FILE, 1);
    return opdet_read(handle, order, n, 0, row, x) != 0;
}

std::vector<int> line_numbers(const char* order) {
    std::vector<int> numbers;
    opdet_row row{};
    opdet_x x{};
    const int handle = FileOpen(OPDET_FILE, 1);
    int after = 0;
    while (opdet_next(handle, order, after, row, x)) numbers.push_back(after = opdet_line_number(row));
    return numbers;
}

// The company's system log.
std::filesystem::path system_log() { return temp_company()->root() / "t1" / "log" / "system.log"; }

// What a run gave back.
struct run_result {
    int result = 0;
    double back_value = 0;
    std::string number;
    ophead_row header{};  // the original header as the run left it in memory
};

// Runs the back-order run over order in the order's transaction, committed
// afterwards as the caller's save would (with the header the run left);
// a clerk of order entry or despatch is then told of the back order.
run_result back_order(const char* order, int run_type, int mode, int interactive = 0, int hold = 0, int pick = 0) {
    run_result out;
    const int hh = FileOpen(OPHEAD_FILE, 2);
    const int lh = FileOpen(OPDET_FILE, 2);
    dbi_transaction txn;
    ophead_x x{};
    EXPECT_TRUE(ophead_read(hh, order, 1, out.header, x)) << order;
    opheadl_row legal{};
    char number[OP_NUMBER_SIZE_TEST] = "";
    const char* current = order;
    out.result = opback_create(&out.header, hh, lh, 2, run_type, &out.back_value, pick, &legal, hold, interactive,
                               number, mode, &current, &x, 0, -1, -1, nullptr);
    EXPECT_EQ(current, order);
    out.number = std::string(rtrim(number));
    if (out.result) { EXPECT_TRUE(ophead_rewrite(hh, out.header, x)); }
    EXPECT_GE(txn.commit(), 0);
    if (interactive && run_type != OPBACK_RELEASE) opback_tell_made(number, 0);
    return out;
}

// The EC trade statistics of the lines moved: the source key and the move
// flag of each call.
std::vector<std::string> ec_calls;
int ec_double(const char* source_key, const opdet_row* line, const ophead_row*, const decimals_block*, int move) {
    ec_calls.push_back(std::string(source_key) + ">" + std::string(line->line_key, 14) + (move ? " moved" : " copied"));
    return 1;
}

// Runs body with the EC statistics double in place.
child_result in_run_child(const std::function<void()>& body, const std::string& script = "") {
    return in_process(
        [&] {
            ec_calls.clear();
            op_set_ec_line_stats(ec_double);
            body();
            op_set_ec_line_stats(nullptr);
        },
        script);
}

// The same in a child process, for a run that ends the program.
child_result in_ending_run_child(const std::function<void()>& body, const std::string& script = "") {
    return in_child(
        [&] {
            op_set_ec_line_stats(ec_double);
            body();
        },
        script);
}

// Runs back_order with the system keys given, the screen under script;
// the transcript.
std::string in_run(const std::vector<std::pair<const char*, const char*>>& keys, const std::function<void()>& body,
                   const std::string& script = "") {
    for (const auto& [k, v] : keys) set_key(k, v);
    const child_result r = in_run_child(body, script);
    for (const auto& [k, v] : keys) set_key(k, nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

// ---------------------------------------------------------------- the run

// An order worth 400 with a discount of 100.00, of which 100 moves: the
// back order 12345678/1 takes 25.00 and the original keeps 75.00; the
// original gets the comment line that tells the reader, and the clerk the
// notice.
TEST(BackOrderRun, MovesTheBackOrderedPartWithItsShareOfTheDiscount) {
    clear_orders();
    put_order(ORDER, 100.0, {{1, 'P', ' ', 30, 30, 0}, {2, 'P', 'B', 10, 0, 0}});
    run_result r;
    const std::string transcript = in_run({{"OPBKORDLIM", "9"}}, [&] {
        r = back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_MAKE, 1);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.number, "12345678/1");
        EXPECT_DOUBLE_EQ(r.back_value, 100.0);
        EXPECT_DOUBLE_EQ(+(r.header.order_discount), 75.0);
        EXPECT_EQ(text_of(r.header.derived_order), "12345678/1");
        EXPECT_EQ(text_of(r.header.status), "5");
        // The moved line's EC statistics go with it; the line that stayed
        // keeps its own.
        EXPECT_EQ(ec_calls, std::vector<std::string>({"12345678     2>12345678/1   2 moved"}));
    }, "ENTER\n");
    EXPECT_NE(transcript.find("POPUP back_order_created"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Back order 12345678/1 has been created"), std::string::npos) << transcript;

    ophead_row back{};
    ASSERT_TRUE(read_header("12345678/1", back));
    EXPECT_DOUBLE_EQ(+(back.order_discount), 25.0);
    EXPECT_EQ(text_of(back.order_origin), "B");
    EXPECT_EQ(text_of(back.source_order), ORDER);
    EXPECT_EQ(text_of(back.derived_order), "");
    ophead_row original{};
    ASSERT_TRUE(read_header(ORDER, original));
    EXPECT_DOUBLE_EQ(+(original.order_discount), 75.0);

    // The back-ordered line moved whole; the allocated one stayed; the
    // comment line follows the last line.
    EXPECT_EQ(line_numbers("12345678/1"), std::vector<int>({2}));
    EXPECT_EQ(line_numbers(ORDER), std::vector<int>({1, 3}));
    opdet_row moved{};
    ASSERT_TRUE(read_line("12345678/1", 2, moved));
    EXPECT_DOUBLE_EQ(+(moved.ordered_qty), 10);
    EXPECT_EQ(moved.line_state[0], 'B');
    opdet_row comment{};
    ASSERT_TRUE(read_line(ORDER, 3, comment));
    EXPECT_EQ(comment.line_type[0], 'C');
    EXPECT_EQ(text_of(comment.warehouse), "di");
    EXPECT_EQ(text_of(comment.long_description), "Back order 12345678/1 to follow");
    EXPECT_EQ(std::string(comment.description, 20), "Back order12345678/1");
}

// The back order's number: the original's with the next suffix, a fresh
// order number once the suffixes up to the limit are taken, and no run at
// all where the original number leaves no room for a suffix.
TEST(BackOrderRun, NumbersTheBackOrderFromTheOriginal) {
    struct {
        const char* name;
        const char* order;
        std::vector<std::string> taken;
        const char* limit;
        int result;
        const char* number;
        const char* message;
    } cases[] = {
        {"the first back order", ORDER, {}, "9", -1, "12345678/1", ""},
        {"a suffix taken is passed over", ORDER, {"12345678/1"}, "9", -1, "12345678/2", ""},
        {"every suffix taken: a fresh number", "123456", {}, "99", -1, "000042", ""},
        {"limit 0: always a fresh number", ORDER, {}, "0", -1, "000042", ""},
        {"a back order of a back order", "12345678/3", {}, "9", -1, "12345678/4", ""},
        {"too long for a suffix", "1234567890", {}, "9", 0, "", "POPUP ord_no_too_big"},
    };
    for (const auto& c : cases) {
        clear_orders();
        put_order(c.order, 0, {{1, 'P', 'B', 10, 0, 0}});
        std::vector<std::string> taken = c.taken;
        if (std::string(c.name).find("every suffix") != std::string::npos)
            for (int k = 1; k <= 99; ++k) taken.push_back(std::string(c.order) + "/" + std::to_string(k));
        for (const std::string& t : taken) put_order(t.c_str(), 0, {});
        set_key("OPLASTORD", "000041");
        const std::string transcript = in_run({{"OPBKORDLIM", c.limit}}, [&] {
            const run_result r = back_order(c.order, OPBACK_ORDER_ENTRY, OPBACK_MAKE, 1);
            EXPECT_EQ(r.result, c.result) << c.name;
            EXPECT_EQ(r.number, c.number) << c.name;
        }, "ENTER\n");
        if (*c.message) {
            EXPECT_NE(transcript.find(c.message), std::string::npos) << c.name << "\n" << transcript;
            EXPECT_EQ(line_numbers(c.order), std::vector<int>({1})) << c.name;
            continue;
        }
        ophead_row back{};
        EXPECT_TRUE(read_header(c.number, back)) << c.name;
        EXPECT_EQ(text_of(back.source_order), c.order) << c.name;
        EXPECT_EQ(line_numbers(c.number), std::vector<int>({1})) << c.name;
    }
}

// What the run refuses while its caller's writes are open is told to the
// clerk once they have ended (committed or taken back), so that nobody
// else's writes wait for his answer; a run without a clerk logs it.
TEST(BackOrderRun, ARefusalIsToldOnceTheCallersWritesHaveEnded) {
    const std::string check = ::testing::TempDir() + "back_idle_check_" + std::to_string(getpid()) + ".txt";
    std::remove(check.c_str());
    const idle_check_scope listed(check);
    struct {
        const char* name;
        const char* order;
        const char* projects;
        bool commit;
        int interactive;
        const char* message;  // in the transcript, or in the run log
    } cases[] = {
        {"a number too long, committed", "1234567890", "", true, 1, "POPUP ord_no_too_big"},
        {"a number too long, taken back", "1234567890", "", false, 1, "POPUP ord_no_too_big"},
        {"no discount engine, committed", ORDER, "DA0514", true, 1, "POPUP discount_engine_unavailable"},
        {"no discount engine, taken back", ORDER, "DA0514", false, 1, "POPUP discount_engine_unavailable"},
        {"a number too long, no clerk", "1234567890", "", true, 0, "1234567890"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(check.c_str());
        clear_orders();
        if (*c.projects) install_projects({c.projects});
        else install_projects({});
        put_order(c.order, 50.0, {{1, 'P', ' ', 30, 30, 0}, {2, 'P', 'B', 10, 0, 0}});
        std::filesystem::remove(system_log());
        const std::string shown = in_run(
            {{"OPBKORDLIM", "9"}, {"OPCALSPLIT", "YES"}},
            [&] {
                const int hh = FileOpen(OPHEAD_FILE, 2);
                const int lh = FileOpen(OPDET_FILE, 2);
                ophead_row header{};
                ophead_x x{};
                opheadl_row legal{};
                char number[OP_NUMBER_SIZE_TEST] = "";
                {
                    dbi_transaction txn;
                    EXPECT_TRUE(ophead_read(hh, c.order, 1, header, x));
                    opback_create(&header, hh, lh, 2, OPBACK_ORDER_ENTRY, nullptr, 0, &legal, 0, c.interactive,
                                  number, OPBACK_MAKE, nullptr, &x, 0, -1, -1, nullptr);
                    if (c.commit) EXPECT_GE(txn.commit(), 0);
                    else txn.abort();
                }
                if (c.interactive && c.commit) opback_tell_made(number, 0);
            },
            "ENTER\nENTER\n");
        if (c.interactive) EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        else {
            EXPECT_EQ(shown.find("POPUP ord_no_too_big"), std::string::npos) << shown;
            EXPECT_NE(slurp(system_log()).find(c.message), std::string::npos) << slurp(system_log());
        }
        EXPECT_EQ(slurp(check), "") << "the clerk was told with the run's writes held";
    }
    install_projects({});
    std::remove(check.c_str());
}

// The release run makes its back order without a pop-up: the number goes
// to the system log, and the stock allocations of a moved line follow it.
TEST(BackOrderRun, ReleaseRunLogsTheNumberAndMovesAllocations) {
    clear_orders();
    put_order(ORDER, 0, {{1, 'P', ' ', 10, 10, 0}});
    stalloc_row a{};
    field_set(a.queue_key, "01P1                  000001");
    field_set(a.order_ref, "S12345678     1");
    a.alloc_qty = 10;
    put_row("st/stalloc.m", a);
    const auto log = system_log();
    const std::string before = slurp(log);
    const std::string transcript = in_run({{"OPBKORDLIM", "9"}}, [&] {
        const run_result r = back_order(ORDER, OPBACK_RELEASE, OPBACK_MAKE, 1);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.number, "12345678/1");
    });
    EXPECT_EQ(transcript.find("POPUP"), std::string::npos) << transcript;
    const std::string after = slurp(log);
    ASSERT_GE(after.size(), before.size());
    EXPECT_NE(after.substr(before.size()).find("Back order 12345678/1         created"), std::string::npos)
        << log << ":\n" << after;
    EXPECT_EQ(line_numbers("12345678/1"), std::vector<int>({1}));
    EXPECT_EQ(line_numbers(ORDER), std::vector<int>({2}));  // only the comment line is left

    const int h = dbi_open("st/stalloc.m", 0, 0, 0);
    stalloc_row row{};
    char k[64] = {};
    std::vector<std::string> refs;
    while (dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row) >= 0) refs.emplace_back(rtrim(field_text(row.order_ref)));
    dbi_close(h, 0);
    EXPECT_EQ(refs, std::vector<std::string>({"S12345678/1   1"}));
}

// Cancelling writes no back order: the lines keep what is allocated, the
// stock record's back-order quantity loses the rest, and the discount
// follows the value that stays.
TEST(BackOrderRun, CancelKeepsTheAllocatedPartOnly) {
    clear_orders();
    put_order(ORDER, 40.0, {{1, 'P', 'B', 10, 4, 0}, {2, 'C', ' ', 0, 0, 0}, {3, 'P', 'B', 10, 0, 0}});
    put_stock(1, 4, 6);
    put_stock(3, 0, 10);
    const std::string transcript = in_run({{"ST_INSTAL", "YES"}, {"OPBCKQTY", "YES"}}, [&] {
        const run_result r = back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_CANCEL, 1);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.number, "");
        EXPECT_DOUBLE_EQ(r.back_value, 0);
        // 40 of 200 stays: a fifth of the discount.
        EXPECT_DOUBLE_EQ(+(r.header.order_discount), 8.0);
        EXPECT_EQ(text_of(r.header.derived_order), "");
    });
    EXPECT_EQ(transcript.find("POPUP"), std::string::npos) << transcript;
    ophead_row none{};
    EXPECT_FALSE(read_header("12345678/1", none));
    // Line 3 went and its "Fully back" comment stands in its place; no
    // comment line was added after the last line.
    EXPECT_EQ(line_numbers(ORDER), std::vector<int>({1, 2, 3}));
    opdet_row kept{};
    ASSERT_TRUE(read_line(ORDER, 1, kept));
    EXPECT_DOUBLE_EQ(+(kept.ordered_qty), 4);
    EXPECT_DOUBLE_EQ(+(kept.allocated_qty), 4);
    EXPECT_EQ(kept.line_state[0], ' ');
    EXPECT_DOUBLE_EQ(+(kept.net_value), 40);
    opdet_row fully{};
    ASSERT_TRUE(read_line(ORDER, 3, fully));
    EXPECT_EQ(fully.line_type[0], 'C');
    EXPECT_EQ(text_of(fully.tran_code1), "Fully back");
    EXPECT_EQ(text_of(fully.product), "P3");
    EXPECT_DOUBLE_EQ(+(stock_of(1).back_order_qty), 0);
    EXPECT_DOUBLE_EQ(+(stock_of(1).allocated_qty), 4);
    EXPECT_DOUBLE_EQ(+(stock_of(3).back_order_qty), 0);
}

// An order whose lines are worth nothing gives the back order no share of
// its discount (and divides by nothing).
TEST(BackOrderRun, OrderValueZeroGivesNoDiscountShare) {
    clear_orders();
    put_order(ORDER, 50.0, {{1, 'P', ' ', 10, 10, 0, 0}, {2, 'P', 'B', 10, 0, 0, 0}});
    in_run({{"OPBKORDLIM", "9"}}, [&] {
        const run_result r = back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_MAKE);
        EXPECT_EQ(r.result, -1);
        EXPECT_DOUBLE_EQ(+(r.header.order_discount), 50.0);
    });
    ophead_row back{};
    ASSERT_TRUE(read_header("12345678/1", back));
    EXPECT_DOUBLE_EQ(+(back.order_discount), 0.0);
    EXPECT_FALSE(std::isnan(back.order_discount));
}

// ---------------------------------------------------------------- the line split

// One line through the run, case by case: what stays on the original
// order, what the back-order line holds, and the stock record.
TEST(BackOrderLineSplit, EachCase) {
    struct expected_line {
        bool exists;
        char state;
        double ordered, allocated;
    };
    struct {
        const char* name;
        int run_type;
        int mode;
        const char* backord;
        line_case line;
        expected_line original;
        expected_line back;
        double before_split;  // ordered before the split on the back-order line
        double stock_allocated, stock_back;  // from 10 and 10
    } cases[] = {
        // What stays orders what it holds: the two lines order the 10.
        {"order entry, partly allocated", OPBACK_ORDER_ENTRY, OPBACK_MAKE, "NO", {1, 'P', 'B', 10, 4, 0},
         {true, ' ', 4, 4}, {true, 'B', 6, 0}, 10, 10, 10},
        {"order entry, nothing allocated", OPBACK_ORDER_ENTRY, OPBACK_MAKE, "NO", {1, 'P', 'B', 10, 0, 0},
         {false, ' ', 0, 0}, {true, 'B', 10, 0}, 10, 10, 10},
        {"order entry, not back-ordered", OPBACK_ORDER_ENTRY, OPBACK_MAKE, "NO", {1, 'P', ' ', 10, 10, 0},
         {true, ' ', 10, 10}, {false, ' ', 0, 0}, 0, 10, 10},
        {"short despatch", OPBACK_DESPATCH, OPBACK_MAKE, "NO", {1, 'P', ' ', 10, 10, 7},
         {true, 'D', 10, 10}, {true, ' ', 3, 3}, 10, 10, 10},
        {"short despatch, back orders unallocated", OPBACK_DESPATCH, OPBACK_MAKE, "YES", {1, 'P', ' ', 10, 10, 7},
         {true, 'D', 10, 10}, {true, 'B', 3, 0}, 10, 7, 13},
        {"despatch groups leave the stock", OPBACK_DESPATCH_GROUP, OPBACK_MAKE, "YES", {1, 'P', ' ', 10, 10, 7},
         {true, 'D', 10, 10}, {true, 'B', 3, 0}, 10, 10, 10},
        {"over and under: all despatched", OPBACK_DESPATCH_DIFF, OPBACK_MAKE, "NO", {1, 'P', ' ', 10, 10, 10},
         {true, ' ', 10, 10}, {false, ' ', 0, 0}, 0, 10, 10},
        {"over and under: short", OPBACK_DESPATCH_DIFF, OPBACK_MAKE, "NO", {1, 'P', ' ', 10, 10, 6},
         {true, 'D', 10, 10}, {true, 'B', 0, 0}, 10, 10, 10},
        {"cancel, partly allocated", OPBACK_ORDER_ENTRY, OPBACK_CANCEL, "NO", {1, 'P', 'B', 10, 4, 0},
         {true, ' ', 4, 4}, {false, ' ', 0, 0}, 0, 10, 4},
        {"release: the line moves whole", OPBACK_RELEASE, OPBACK_MAKE, "NO", {1, 'P', ' ', 10, 10, 0},
         {false, ' ', 0, 0}, {true, ' ', 10, 10}, 0, 10, 10},
    };
    for (const auto& c : cases) {
        clear_orders();
        put_order(ORDER, 0, {c.line});
        put_stock(1, 10, 10);
        in_run({{"ST_INSTAL", "YES"}, {"OPBACKORD", c.backord}, {"OPBKORDLIM", "9"}}, [&] {
            const run_result r = back_order(ORDER, c.run_type, c.mode);
            EXPECT_EQ(r.result, -1) << c.name;
        });
        opdet_row original{};
        ASSERT_EQ(read_line(ORDER, 1, original), c.original.exists) << c.name;
        if (c.original.exists) {
            EXPECT_EQ(original.line_state[0], c.original.state) << c.name;
            EXPECT_DOUBLE_EQ(+(original.ordered_qty), c.original.ordered) << c.name;
            EXPECT_DOUBLE_EQ(+(original.allocated_qty), c.original.allocated) << c.name;
        }
        opdet_row back{};
        ASSERT_EQ(read_line("12345678/1", 1, back), c.back.exists) << c.name;
        if (c.back.exists) {
            EXPECT_EQ(back.line_state[0], c.back.state) << c.name;
            EXPECT_DOUBLE_EQ(+(back.ordered_qty), c.back.ordered) << c.name;
            EXPECT_DOUBLE_EQ(+(back.sell_ordered_qty), c.back.ordered) << c.name;
            EXPECT_DOUBLE_EQ(+(back.allocated_qty), c.back.allocated) << c.name;
            EXPECT_DOUBLE_EQ(+(back.despatched_qty), 0) << c.name;
            EXPECT_DOUBLE_EQ(+(back.net_value), c.back.ordered * 10) << c.name;
            double before = 0;
            std::memcpy(&before, reinterpret_cast<const char*>(&back) + 459, sizeof before);
            EXPECT_DOUBLE_EQ(before, c.before_split) << c.name;
        }
        EXPECT_DOUBLE_EQ(+(stock_of(1).allocated_qty), c.stock_allocated) << c.name;
        EXPECT_DOUBLE_EQ(+(stock_of(1).back_order_qty), c.stock_back) << c.name;
    }
}

// Comment lines follow the lines they belong to: plain comments only with
// OPBACKCOMM, comments attached to the next line ('n') or the one before
// ('p') exactly when that line moves. Every comment stays on the original.
TEST(BackOrderLineSplit, CommentsFollowTheirLines) {
    install_projects({"DA0431"});
    struct {
        const char* backcomm;
        std::vector<int> back;
    } cases[] = {
        {"YES", {1, 2, 3, 7, 8}},
        {"NO", {2, 3, 7, 8}},
    };
    for (const auto& c : cases) {
        clear_orders();
        put_order(ORDER, 0, {});
        const int lh = FileOpen(OPDET_FILE, 2);
        const std::vector<std::pair<line_case, char>> lines = {
            {{1, 'C', ' ', 0, 0, 0}, ' '}, {{2, 'P', 'B', 10, 0, 0}, ' '}, {{3, 'C', ' ', 0, 0, 0}, 'p'},
            {{4, 'C', ' ', 0, 0, 0}, 'n'}, {{5, 'P', ' ', 10, 10, 0}, ' '}, {{6, 'C', ' ', 0, 0, 0}, 'p'},
            {{7, 'C', ' ', 0, 0, 0}, 'n'}, {{8, 'P', 'B', 10, 0, 0}, ' '},
        };
        for (const auto& [shape, attached] : lines) {
            opdet_row row = make_line(ORDER, shape);
            opdet_x x{};
            x.attach_comment_to[0] = attached;
            ASSERT_TRUE(opdet_write(lh, row, x)) << shape.number;
        }
        opdet_row probe{};
        opdet_x probe_x{};
        ASSERT_TRUE(opdet_read(lh, ORDER, 3, 0, probe, probe_x));
        ASSERT_EQ(probe_x.attach_comment_to[0], 'p') << "the line extension keeps the attachment";
        in_run({{"OPBACKCOMM", c.backcomm}, {"OPBKORDLIM", "9"}}, [&] {
            EXPECT_EQ(back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_MAKE).result, -1);
        });
        EXPECT_EQ(line_numbers("12345678/1"), c.back) << c.backcomm;
        EXPECT_EQ(line_numbers(ORDER), std::vector<int>({1, 3, 4, 5, 6, 7, 9})) << c.backcomm;
    }
    install_projects({});
}

// The back order's header is a copy of the original marked as a back
// order, with the status, acknowledgement and hold its caller gives it;
// the original's status follows the run.
TEST(BackOrderRun, HeaderOfTheBackOrderAndStatusOfTheOriginal) {
    struct {
        const char* name;
        int run_type;
        const char* backord;
        int hold, pick;
        const char* status_before;
        const char* back_status;  // of the back order
        const char* ack;
        const char* hold_flag;
        const char* status_after;  // of the original
    } cases[] = {
        {"order entry, held", OPBACK_ORDER_ENTRY, "NO", 1, 0, "3", "3", "", "H", "2"},
        {"order entry", OPBACK_ORDER_ENTRY, "NO", 0, 0, "5", "5", "", "", "5"},
        {"pick confirmation", OPBACK_ORDER_ENTRY, "NO", 0, 1, "5", "5", "", "", "6"},
        {"despatch", OPBACK_DESPATCH, "NO", 0, 0, "6", "5", "N", "", "6"},
        {"despatch, back orders unallocated", OPBACK_DESPATCH, "YES", 0, 0, "6", "4", "N", "", "6"},
        {"over and under despatched", OPBACK_DESPATCH_DIFF, "NO", 0, 0, "6", "4", "N", "", "6"},
        {"release run", OPBACK_RELEASE, "NO", 0, 0, "5", "5", "N", "", "5"},
    };
    for (const auto& c : cases) {
        clear_orders();
        put_order(ORDER, 0, {{1, 'P', 'B', 10, 5, 2}}, c.status_before);
        put_stock(1, 10, 10);
        ophead_row h{};
        ASSERT_TRUE(read_header(ORDER, h));
        field_set(h.acknowledgement, "Y");
        field_set(h.ship_note_flag, "P");
        field_set(h.reserved_628, "XX");
        field_set(h.date_despatched, "20261201");
        field_set(h.vehicle_reference, "VAN1");
        field_set(h.picking_status, "PICKED");
        field_set(h.derived_order, "12345678/0");
        h.total_packages = 4;
        h.shipping_weight = 12.5;
        put_row("op/ophead.m", h);
        in_run({{"OPBACKORD", c.backord}, {"OPBKORDLIM", "9"}}, [&] {
            const run_result r = back_order(ORDER, c.run_type, OPBACK_MAKE, 0, c.hold, c.pick);
            EXPECT_EQ(r.result, -1) << c.name;
            EXPECT_EQ(text_of(r.header.status), c.status_after) << c.name;
        });
        ophead_row back{};
        ASSERT_TRUE(read_header("12345678/1", back)) << c.name;
        EXPECT_EQ(text_of(back.status), c.back_status) << c.name;
        EXPECT_EQ(text_of(back.acknowledgement), c.ack) << c.name;
        EXPECT_EQ(text_of(back.hold), c.hold_flag) << c.name;
        EXPECT_EQ(text_of(back.order_origin), "B") << c.name;
        EXPECT_EQ(text_of(back.source_order), ORDER) << c.name;
        EXPECT_EQ(text_of(back.derived_order), "") << c.name;
        EXPECT_EQ(text_of(back.picking_status), "") << c.name;
        EXPECT_EQ(text_of(back.ship_note_flag), "Y") << c.name;
        EXPECT_EQ(text_of(back.reserved_628), "") << c.name;
        EXPECT_EQ(+(back.total_packages), 0) << c.name;
        EXPECT_DOUBLE_EQ(+(back.shipping_weight), 0) << c.name;
        const bool despatch = c.run_type == OPBACK_DESPATCH || c.run_type == OPBACK_DESPATCH_DIFF;
        EXPECT_EQ(text_of(back.date_despatched), despatch ? "" : "20261201") << c.name;
        EXPECT_EQ(text_of(back.vehicle_reference), despatch ? "" : "VAN1") << c.name;
        ophead_row original{};
        ASSERT_TRUE(read_header(ORDER, original));
        EXPECT_EQ(text_of(original.derived_order), "12345678/1") << c.name;
    }
}

// Lines that cannot be read are not taken for the end of the order: the
// run ends the program with the status, and the caller's transaction with
// it, so that no back order stands half made.
TEST(BackOrderRun, ALineReadFailureEndsTheProgram) {
    clear_orders();
    put_order(ORDER, 10.0, {{1, 'P', 'B', 10, 0, 0}});
    set_key("OPBKORDLIM", "9");
    // The failure is told once what the split wrote is rolled back, so
    // that no write waits on the clerk's answer.
    const std::filesystem::path check = std::filesystem::temp_directory_path() /
                                        ("back-order-idle-" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(check);
    // The check of the run that runs this test is given back after.
    const char* outer_check = std::getenv("VESTRA_IDLE_CHECK");
    const std::string outer = outer_check ? outer_check : "";
    with_table_held("op/opdet.m", [&] {
        setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
        const child_result r = in_child([&] { back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_MAKE, 1); }, "ENTER\n");
        if (outer.empty())
            unsetenv("VESTRA_IDLE_CHECK");
        else
            setenv("VESTRA_IDLE_CHECK", outer.c_str(), 1);
        EXPECT_NE(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP system_error"), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("back_order_created"), std::string::npos) << r.transcript;
    });
    EXPECT_EQ(slurp(check), "") << "the failure was told with the split's writes held";
    std::filesystem::remove(check);
    set_key("OPBKORDLIM", nullptr);
    ophead_row none{};
    EXPECT_FALSE(read_header("12345678/1", none));
    ophead_row original{};
    ASSERT_TRUE(read_header(ORDER, original));
    EXPECT_DOUBLE_EQ(+(original.order_discount), 10.0);
    EXPECT_EQ(text_of(original.derived_order), "");
    EXPECT_EQ(line_numbers(ORDER), std::vector<int>({1}));
}

// With discount schemes the back order's discount is what the order-level
// entries move to it, and a line's entries move with the line.
TEST(BackOrderRun, DiscountSchemesMoveTheirEntries) {
    clear_orders();
    {
        // The repository through the record layer, wherever it lies.
        char key[RECORD_KEY_MAX + 1] = {};
        cgrepos_row r{};
        while (FileRead(CG_REPOS_FILE, 2, 'F', 1, key, 1, &r, 0) && errcode == 0) FileErase(CG_REPOS_FILE, 2);
    }
    install_projects({"DA0514"});
    put_order(ORDER, 50.0, {{1, 'P', ' ', 30, 30, 0}, {2, 'P', 'B', 10, 0, 0}});
    const auto entry = [](const char* entity, double amount) {
        cgrepos_row e{};
        std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, "0001"));
        std::snprintf(e.repos_key3, sizeof e.repos_key3, "%s", CGEntityKey("OPORD", entity, "SCH1"));
        std::snprintf(e.chg_type, sizeof e.chg_type, "%s", "AMT");
        std::snprintf(e.ratequal, sizeof e.ratequal, "%s", "GBP");
        std::snprintf(e.rateval, sizeof e.rateval, "%20.6f", amount);
        e.baseval = e.chg_value = e.basecurrval = e.trancurrval = amount;
        return e;
    };
    for (const cgrepos_row& e : {entry("12345678  ~~~~", 50), entry("12345678     2", 30)})
        ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &e, 0));
    // Recalculation is asked for, but no discount engine is there: the
    // split discounts stand, and order entry's clerk is told.
    const std::string shown = in_run(
        {{"OPBKORDLIM", "9"}, {"OPCALSPLIT", "YES"}},
        [&] {
            const run_result r = back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_MAKE, 1);
            EXPECT_EQ(r.result, -1);
            EXPECT_DOUBLE_EQ(+(r.header.order_discount), 37.5);
        },
        "ENTER\nENTER\n");
    EXPECT_NE(shown.find("POPUP discount_engine_unavailable"), std::string::npos) << shown;
    install_projects({});
    ophead_row back{};
    ASSERT_TRUE(read_header("12345678/1", back));
    EXPECT_DOUBLE_EQ(+(back.order_discount), 12.5);
    const auto of = [](const char* entity) {
        std::vector<double> values;
        int first = 1;
        cgrepos_row r{};
        while (CGRepNext(1, 'Y', "DISC", "OPORD", entity, &r, &first)) values.push_back(+(r.chg_value));
        return values;
    };
    EXPECT_EQ(of("12345678  ~~~~"), std::vector<double>({37.5}));
    EXPECT_EQ(of("12345678/1~~~~"), std::vector<double>({12.5}));
    EXPECT_EQ(of("12345678     2"), std::vector<double>({}));
    EXPECT_EQ(of("12345678/1   2"), std::vector<double>({30}));
    // The moved line and the comment line have their history rows.
    EXPECT_EQ(history_keys(), std::vector<std::string>({"12345678     3", "12345678/1   2"}));
}

// Cancelling what is not allocated takes its discount along: a line that
// keeps 4 of 10 keeps four tenths of its amount entry and 4 of the 10 its
// percentage entry covers; a line with nothing allocated goes with its
// entries; a free-of-charge entry is no share of a quantity and stays.
TEST(BackOrderRun, CancelCutsAndReleasesTheDiscountEntriesOfItsLines) {
    clear_orders();
    {
        char key[RECORD_KEY_MAX + 1] = {};
        cgrepos_row r{};
        while (FileRead(CG_REPOS_FILE, 2, 'F', 1, key, 1, &r, 0) && errcode == 0) FileErase(CG_REPOS_FILE, 2);
    }
    install_projects({"DA0514"});
    put_order(ORDER, 0.0, {{1, 'P', 'B', 10, 4, 0}, {3, 'P', 'B', 10, 0, 0}});
    struct entry_case {
        const char* entity;
        const char* sequence;
        const char* type;
        const char* qualifier;
        double base, value;
    };
    const entry_case entries[] = {{"12345678     1", "0001", "AMT", "GBP", 30, 30},
                                  {"12345678     1", "0002", "PCT", "PERCENTAGE", 10, 5},
                                  {"12345678     1", "0003", "FOC", "GBP", 1, 7},
                                  {"12345678     3", "0001", "AMT", "GBP", 20, 20}};
    for (const entry_case& c : entries) {
        cgrepos_row e{};
        std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", c.entity, c.sequence));
        std::snprintf(e.repos_key2, sizeof e.repos_key2, "%-10.10s", "SCH1");
        std::snprintf(e.repos_key3, sizeof e.repos_key3, "%s", CGEntityKey("OPORD", c.entity, "SCH1"));
        std::snprintf(e.chg_type, sizeof e.chg_type, "%s", c.type);
        std::snprintf(e.ratequal, sizeof e.ratequal, "%s", c.qualifier);
        std::snprintf(e.rateval, sizeof e.rateval, "%20.6f", 0.5);
        e.baseval = c.base;
        e.chg_value = e.basecurrval = e.trancurrval = c.value;
        ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &e, 0)) << c.entity << c.sequence;
    }
    in_run({{"ST_INSTAL", "NO"}}, [&] {
        const run_result r = back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_CANCEL, 1);
        EXPECT_EQ(r.result, -1);
    });
    install_projects({});
    struct kept {
        double base, value;
        bool operator==(const kept&) const = default;
    };
    const auto of = [](const char* entity) {
        std::vector<kept> out;
        int first = 1;
        cgrepos_row r{};
        while (CGRepNext(1, 'Y', "DISC", "OPORD", entity, &r, &first)) out.push_back({+(r.baseval), +(r.trancurrval)});
        return out;
    };
    EXPECT_EQ(of("12345678     1"), (std::vector<kept>{{12, 12}, {4, 2}, {1, 7}}));
    EXPECT_EQ(of("12345678     3"), std::vector<kept>{});
    opdet_row line{};
    ASSERT_TRUE(read_line(ORDER, 1, line));
    EXPECT_DOUBLE_EQ(+(line.ordered_qty), 4);
}

// With the Australian sales tax the back order keeps the original's tax
// registration, and a moved line its taxable value.
TEST(BackOrderRun, AustralianTaxRowsFollowTheBackOrder) {
    clear_orders();
    install_projects({"DA0418"});
    put_order(ORDER, 0, {{1, 'P', ' ', 10, 10, 0}});
    in_run({{"OPBKORDLIM", "9"}}, [&] {
        aus_head_tax(nullptr, ORDER, AUS_SET, "REG123", 0, "");
        aus_head_tax(nullptr, ORDER, AUS_ADD, "", 0, "");
        aus_line_tax("12345678     1", AUS_SET, 55.5);
        aus_line_tax("12345678     1", AUS_ADD, 0);
        ASSERT_FALSE(aus_head_tax_failed() || aus_line_tax_failed());
        EXPECT_EQ(back_order(ORDER, OPBACK_RELEASE, OPBACK_MAKE).result, -1);
    });
    in_run({}, [] {
        EXPECT_EQ(std::string(rtrim(aus_head_tax(nullptr, "12345678/1", AUS_GET, "", 0, ""))), "REG123");
        EXPECT_DOUBLE_EQ(aus_line_tax("12345678/1   1", AUS_GET, 0), 55.5);
    });
    install_projects({});
}

// A run without a clerk never waits for ever: a stock record held by
// another user is tried about a minute, then the run log names it and the
// program ends, its transaction with it; a clerk is asked at each try. The
// record is waited for before the run writes anything, so that no other
// clerk's writes wait while he is asked: a despatch's back order moves the
// line's allocation, a cancellation its quantity on back order.
TEST(BackOrderRun, AHeldStockRecordIsWaitedForThenGivenUp) {
    struct {
        const char* name;
        line_case line;
        int run_type;
        int mode;
        double ordered_after;  // line 1 as the ended run left it
    } cases[] = {
        {"a despatch's back order", {1, 'P', ' ', 10, 10, 7}, OPBACK_DESPATCH, OPBACK_MAKE, 10},
        {"a cancellation", {1, 'P', 'B', 10, 4, 0}, OPBACK_ORDER_ENTRY, OPBACK_CANCEL, 10},
    };
    const std::string check = ::testing::TempDir() + "back_stock_idle_" + std::to_string(getpid()) + ".txt";
    set_key("OPBACKORD", "YES");
    set_key("ST_INSTAL", "YES");
    set_key("OPBKORDLIM", "9");
    setenv("SLEEP", "1", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_orders();
        put_order(ORDER, 0, {c.line});
        put_stock(1, c.line.allocated, c.line.ordered - c.line.allocated);
        std::remove(check.c_str());
        const std::string log_before = slurp(system_log());
        with_row_locked("st/stock.m", stock_test::item("P1").c_str(), [&] {
            const idle_check_scope listed(check);
            const child_result unattended =
                in_ending_run_child([&] { back_order(ORDER, c.run_type, c.mode, 0); });
            EXPECT_NE(unattended.status, 0) << unattended.transcript;
            EXPECT_EQ(unattended.transcript.find("POPUP stock_locked"), std::string::npos) << unattended.transcript;
            const child_result clerk =
                in_ending_run_child([&] { back_order(ORDER, c.run_type, c.mode, 1); }, "ENTER\nENTER\n");
            EXPECT_NE(clerk.status, 0) << clerk.transcript;
            const size_t first = clerk.transcript.find("POPUP stock_locked");
            ASSERT_NE(first, std::string::npos) << clerk.transcript;
            EXPECT_NE(clerk.transcript.find("POPUP stock_locked", first + 1), std::string::npos) << clerk.transcript;
        });
        EXPECT_EQ(slurp(check), "") << "the clerk was asked with the run's writes held";
        const std::string log = slurp(system_log());
        EXPECT_NE(log.substr(log_before.size()).find("P1"), std::string::npos) << log;
        ophead_row none{};
        EXPECT_FALSE(read_header("12345678/1", none));
        opdet_row line{};
        ASSERT_TRUE(read_line(ORDER, 1, line));
        EXPECT_EQ(line.line_state[0], c.line.state);
        EXPECT_DOUBLE_EQ(+(line.ordered_qty), c.ordered_after);
        EXPECT_DOUBLE_EQ(+(stock_of(1).allocated_qty), c.line.allocated);
        EXPECT_DOUBLE_EQ(+(stock_of(1).back_order_qty), c.line.ordered - c.line.allocated);
    }
    std::remove(check.c_str());
    unsetenv("SLEEP");
    for (const char* k : {"OPBACKORD", "ST_INSTAL", "OPBKORDLIM"}) set_key(k, nullptr);
}

// A line bought back-to-back keeps its link on the back order while the
// purchase is under way; with OPNOMORE (DA0349) such a line stays where it
// is. The line texts go with the lines, the header texts with the order
// (DA0720).
TEST(BackOrderLineSplit, BackToBackLinksAndTexts) {
    struct {
        const char* name;
        const char* nomore;
        const char* po_status;
        std::vector<int> back;
        std::string link_of_back;  // the purchase line of the back-order line's link
        bool old_link;
    } cases[] = {
        {"purchase under way: the link follows", "NO", "2", {1}, "PO1          1", false},
        {"purchase not placed: no link", "NO", "", {1}, "", true},
        {"no more ordered: the line stays", "YES", "2", {}, "", true},
    };
    install_projects({"DA0349", "DA0720"});
    for (const auto& c : cases) {
        clear_orders();
        clear_table("op/optopo.m");
        clear_table("op/opxtxt.m");
        put_order(ORDER, 0, {{1, 'P', 'B', 10, 0, 0}});
        optopo_row link{};
        field_set(link.sales_line_key, "12345678     1");
        field_set(link.po_line_key, "PO1          1");
        put_row("op/optopo.m", link);
        podet_row po{};
        std::memcpy(po.order_no, "PO1       ", 10);
        std::memcpy(po.order_line_no, "   1", 4);
        field_set(po.status, c.po_status);
        ASSERT_TRUE(FileWrite(PODET_FILE, 2, &po, 0) || errcode == DUPLICATE);
        if (errcode == DUPLICATE) {
            char key[RECORD_KEY_MAX] = "PO1          1";
            podet_row held{};
            ASSERT_TRUE(FileRead(PODET_FILE, 2, 'D', 1, key, 1, &held, 0));
            ASSERT_TRUE(FileRewrite(PODET_FILE, 2, &po));
        }
        clear_table("op/ophtxt.m");
        opxtxt_row text{};
        field_set(text.text_key, "12345678     1  7");
        field_set(text.text, "Deliver to the back door");
        put_row("op/opxtxt.m", text);
        ophtxt_row header_text{};
        field_set(header_text.text_key, "  12345678  4");
        field_set(header_text.text, "Call before delivery");
        put_row("op/ophtxt.m", header_text);
        in_run({{"OPNOMORE", c.nomore}, {"OPBKORDLIM", "9"}}, [&] {
            EXPECT_EQ(back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_MAKE).result, -1) << c.name;
        });
        EXPECT_EQ(line_numbers("12345678/1"), c.back) << c.name;
        optopo_row found{};
        const bool moved = b2b_link_read_key("12345678/1   1", 1, &found) != 0;
        EXPECT_EQ(moved, !c.link_of_back.empty()) << c.name;
        if (moved) { EXPECT_EQ(text_of(found.po_line_key), c.link_of_back) << c.name; }
        EXPECT_EQ(b2b_link_read_key("12345678     1", 1, &found) != 0, c.old_link) << c.name;
        // The text was copied under the new line as its first.
        const int h = dbi_open("op/opxtxt.m", 0, 0, 0);
        char key[64] = "12345678/1   1  1";
        opxtxt_row copied{};
        EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, &copied, sizeof copied) >= 0, !c.back.empty()) << c.name;
        if (!c.back.empty()) { EXPECT_EQ(text_of(copied.text), "Deliver to the back door") << c.name; }
        dbi_close(h, 0);
        // The order's header texts go to the back order, numbered from 1.
        const int hh = dbi_open("op/ophtxt.m", 0, 0, 0);
        char header_key[64] = "12345678/1  1";
        ophtxt_row header_copied{};
        EXPECT_GE(dbi_read(hh, DBI_EQUAL, header_key, 1, 0, &header_copied, sizeof header_copied), 0) << c.name;
        EXPECT_EQ(text_of(header_copied.text), "Call before delivery") << c.name;
        dbi_close(hh, 0);
    }
    install_projects({});
}

// Where legal papers are kept, the back order and its lines get their
// legal-paper rows, and the lines' quantity basis says what they count.
TEST(BackOrderRun, LegalPaperRowsFollowTheBackOrder) {
    clear_orders();
    put_order(ORDER, 0, {{1, 'P', ' ', 10, 10, 0}, {2, 'P', 'B', 10, 0, 0}});
    opheadl_row head{};
    field_set(head.order_no, ORDER);
    put_row("op/opheadl.m", head);
    for (const char* key : {"12345678     1", "12345678     2"}) {
        opdetl_row line{};
        field_set(line.line_key, key);
        put_row("op/opdetl.m", line);
    }
    in_run({{"LEGALPAPER", "COMMERCIAL"}, {"OPBKORDLIM", "9"}}, [&] {
        EXPECT_EQ(back_order(ORDER, OPBACK_ORDER_ENTRY, OPBACK_MAKE).result, -1);
        opheadl_row back{};
        char key[32] = "12345678/1";
        EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, key, 0, &back, LP_ORDER_HEAD), -1);
        opdetl_row moved{};
        char line_key[32] = "12345678/1   2";
        EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, line_key, 0, &moved, LP_ORDER_LINE), -1);
        opdetl_row gone{};
        char old_key[32] = "12345678     2";
        EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, old_key, 0, &gone, LP_ORDER_LINE), 0);
        opdetl_row kept{};
        char kept_key[32] = "12345678     1";
        EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, kept_key, 0, &kept, LP_ORDER_LINE), -1);
    });
}

// Where stock is valued by its queue, a short-despatched line has queue
// layers allocated for its ordered quantity.
TEST(BackOrderLineSplit, QueueValuedStockIsAllocatedOnShortDespatch) {
    clear_orders();
    clear_table("st/stque.m");
    put_order(ORDER, 0, {{1, 'P', ' ', 10, 10, 7}});
    put_stock(1, 10, 10);
    stock_test::put_passed_layer(stock_test::item("P1").c_str(), "000001", 50);
    in_run({{"STLIFOFIFO", "FIFO"}, {"OPBKORDLIM", "9"}}, [&] {
        stock_test::start(2);
        EXPECT_EQ(back_order(ORDER, OPBACK_DESPATCH, OPBACK_MAKE).result, -1);
    });
    const int h = dbi_open("st/stalloc.m", 0, 0, 0);
    stalloc_row row{};
    char k[64] = {};
    double allocated = 0;
    while (dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row) >= 0)
        if (std::string(rtrim(field_text(row.order_ref))) == "S12345678     1") allocated += row.alloc_qty;
    dbi_close(h, 0);
    EXPECT_DOUBLE_EQ(allocated, 10);
}

// In original-order mode a run over lines without open original-order
// records has nothing to take, whatever its type and mode: it says so,
// nothing is written and no number is given.
TEST(BackOrderRun, OriginalOrderModeWithoutDerivedLines) {
    struct refusal {
        int run_type;
        int mode;
        const char* popup;
    };
    for (const refusal c : {refusal{OPBACK_DESPATCH, OPBACK_MAKE, "POPUP no_ood_lines"},
                            refusal{OPBACK_ORDER_ENTRY, OPBACK_CANCEL, "POPUP no_ood_lines"},
                            refusal{OPBACK_ORDER_ENTRY, OPBACK_MAKE, "POPUP no_ood_lines"}}) {
        SCOPED_TRACE(c.popup);
        clear_orders();
        put_order(ORDER, 0, {{1, 'P', 'B', 10, 0, 0}});
        const std::string transcript = in_run({{"OPBKORDLIM", "9"}}, [&] {
            const int hh = FileOpen(OPHEAD_FILE, 2);
            const int lh = FileOpen(OPDET_FILE, 2);
            const int oh = FileOpen(1168, 2);
            ophead_row h{};
            ophead_x x{};
            ASSERT_TRUE(ophead_read(hh, ORDER, 1, h, x));
            char number[OP_NUMBER_SIZE_TEST] = "X";
            char work[OP_NUMBER_SIZE_TEST] = "W";
            double value = -1;
            EXPECT_EQ(opback_create(&h, hh, lh, 2, c.run_type, &value, 0, nullptr, 0, 1, number, c.mode,
                                    nullptr, nullptr, 1, oh, -1, work),
                      0);
            EXPECT_STREQ(number, "");
            EXPECT_STREQ(work, "");
            EXPECT_DOUBLE_EQ(value, 0);
            dbi_unlock(hh, 0);
        }, "ENTER\n");
        EXPECT_NE(transcript.find(c.popup), std::string::npos) << transcript;
        ophead_row none{};
        EXPECT_FALSE(read_header("12345678/1", none));
        EXPECT_EQ(line_numbers(ORDER), std::vector<int>({1}));
    }
}


// Cancelling an original order's unallocated quantities from order entry:
// a line allocated in part keeps what is allocated, a line allocated in
// full stays as it is, and a line with nothing allocated goes with its
// original-order record, the comment "oo_deleted" keeping its number.
TEST(BackOrderRun, CancelInOriginalOrderModeKeepsWhatIsAllocated) {
    clear_orders();
    clear_table("op/oporigx.m");
    install_projects({"DA0282"});
    put_order(ORDER, 0, {{1, 'P', 'B', 10, 4, 0}, {2, 'P', 'B', 10, 0, 0}, {3, 'P', ' ', 5, 5, 0}});
    std::string transcript = in_run({{"OPBKORDLIM", "9"}, {"ST_INSTAL", "NO"}}, [&] {
        const int hh = FileOpen(OPHEAD_FILE, 2);
        const int lh = FileOpen(OPDET_FILE, 2);
        const int oh = FileOpen(1168, 2);
        for (int n = 1; n <= 3; ++n) {
            opdet_row line{};
            ASSERT_TRUE(read_line(ORDER, n, line));
            ASSERT_EQ(oo_link_write(4, oh, line, ORDER, "", -1, "", 0), -1) << n;
        }
        ophead_row h{};
        ophead_x x{};
        ASSERT_TRUE(ophead_read(hh, ORDER, 1, h, x));
        char number[OP_NUMBER_SIZE_TEST] = "X";
        double value = -1;
        EXPECT_EQ(opback_create(&h, hh, lh, 2, OPBACK_ORDER_ENTRY, &value, 0, nullptr, 0, 1, number, OPBACK_CANCEL,
                                nullptr, nullptr, 1, oh, -1, nullptr),
                  -1);
        EXPECT_STREQ(number, "");
        dbi_unlock(hh, 0);
    });
    install_projects({});
    EXPECT_EQ(transcript.find("oo_back_orders_off"), std::string::npos) << transcript;
    ophead_row none{};
    EXPECT_FALSE(read_header("12345678/1", none));
    EXPECT_EQ(line_numbers(ORDER), std::vector<int>({1, 2, 3}));
    struct kept {
        int number;
        char type;
        double ordered, allocated;
    };
    for (const kept k : {kept{1, 'P', 4, 4}, kept{2, 'C', 0, 0}, kept{3, 'P', 5, 5}}) {
        opdet_row line{};
        ASSERT_TRUE(read_line(ORDER, k.number, line)) << k.number;
        EXPECT_EQ(line.line_type[0], k.type) << k.number;
        EXPECT_DOUBLE_EQ(+(line.ordered_qty), k.ordered) << k.number;
        EXPECT_DOUBLE_EQ(+(line.allocated_qty), k.allocated) << k.number;
    }
    opdet_row gone{};
    ASSERT_TRUE(read_line(ORDER, 2, gone));
    EXPECT_EQ(text_of(gone.warehouse), "dx");
    // Each line keeps one original-order record: the cancelled one's is
    // the comment's now.
    const int oh = FileOpen(1168, 2);
    for (const char* key : {"12345678     1", "12345678     2", "12345678     3"})
        EXPECT_EQ(oo_rows_with_key(oh, 1, key).size(), 1u) << key;
}

}  // namespace

namespace {

// The asset templates (DA0476) of a line despatched in part: the original
// line keeps those of what went, the back-order line takes the others
// with their order and line number.
TEST(BackOrderLineSplit, AssetTemplatesAboveTheKeptQuantityMove) {
    clear_orders();
    for (const char* t : {"fa/fatemp.m", "fa/fatempa.m", "op/opdettp.m", "op/opdetfa.m"}) clear_table(t);
    install_projects({"DA0476"});
    put_order(ORDER, 0, {{1, 'P', ' ', 3, 3, 1}});
    const std::string key = "12345678     1";
    opdetfa_row x{};
    std::memcpy(x.base_key, key.data(), 14);
    field_set(x.templates_attached, "Y");
    field_set(x.template_type, "N");
    const int32_t three = 3;
    std::memcpy(x.no_templates, &three, sizeof three);
    put_row("op/opdetfa.m", x);
    for (const char* code : {"T00001", "T00002", "T00003"}) {
        fatemp_row t{};
        field_set(t.template_code, code);
        field_set(t.invoice_no, "12345678");
        field_set(t.batch_ref, "   1");
        put_row("fa/fatemp.m", t);
        fatempa_row tx{};
        field_set(tx.base_key, code);
        field_set(tx.fat_orderkey, key.c_str());
        put_row("fa/fatempa.m", tx);
        opdettp_row link{};
        std::memcpy(link.line_key, key.data(), 14);
        field_set(link.template_no, code);
        put_row("op/opdettp.m", link);
    }
    in_run({{"OPBKORDLIM", "9"}}, [&] { EXPECT_EQ(back_order(ORDER, OPBACK_DESPATCH, OPBACK_MAKE).result, -1); });
    std::vector<std::string> links;
    {
        const dbi_handle h(dbi_open("op/opdettp.m", 0, 0, 0));
        opdettp_row row{};
        char k[64] = {};
        while (dbi_read(h.get(), DBI_NEXT, k, 1, 0, &row, sizeof row) >= 0)
            links.push_back(std::string(row.line_key, 14) + std::string(rtrim(field_text(row.template_no))));
    }
    EXPECT_EQ(links, (std::vector<std::string>{"12345678     1T00001", "12345678/1   1T00002", "12345678/1   1T00003"}));
    const auto count_of = [](const char* line_key) {
        const dbi_handle h(dbi_open("op/opdetfa.m", 0, 0, 0));
        opdetfa_row row{};
        char k[64] = {};
        std::snprintf(k, sizeof k, "%s", line_key);
        if (dbi_read(h.get(), DBI_EQUAL, k, 1, 0, &row, sizeof row) < 0) return -1;
        int32_t n = 0;
        std::memcpy(&n, row.no_templates, sizeof n);
        return static_cast<int>(n);
    };
    EXPECT_EQ(count_of("12345678     1"), 1);
    EXPECT_EQ(count_of("12345678/1   1"), 2);
    const dbi_handle h(dbi_open("fa/fatemp.m", 0, 0, 0));
    fatemp_row t{};
    char k[16] = "T00003  ";
    ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, k, 1, 0, &t, sizeof t), 0);
    EXPECT_EQ(text_of(t.invoice_no), "12345678/1");
    install_projects({});
}

}  // namespace
