// The release of stopped orders through vestrad under the script driver on
// a temporary company: the checks of its parameter screen, the outcome of
// each kind of stopped order, forward orders at the horizon, the credit
// rules, the lines against free stock, the locks, two runs at once and a
// run killed half-way; the selections on both back ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/backend_company.h"
#include "sales/order_release/order_release.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

struct run_result {
    int status = -1;
    std::string transcript;
    std::string log;  // what the run added to the system log
};

std::string system_log(const std::string& company) {
    return read_file(env->root() / company / "log" / "system.log");
}

std::vector<std::string> release_environment(const std::string& company, const fs::path& script,
                                             const fs::path& transcript) {
    std::vector<std::string> e = program_environment(env->root(), company);
    e.push_back("VESTRA_SCRIPT=" + script.string());
    e.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    e.push_back("SLEEP=1");
    return e;
}

// Runs "vestrad op_release_stopped_orders" under the script.
run_result run_release(const std::string& script, const std::string& company = "t1",
                       const std::vector<std::string>& extra = {}) {
    static int runs = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++runs);
    const fs::path dir = env->root();
    const fs::path script_path = dir / ("rel-script-" + tag);
    const fs::path transcript = dir / ("rel-transcript-" + tag);
    const fs::path err = dir / ("rel-err-" + tag);
    std::ofstream(script_path) << script;
    const std::string before = system_log(company);
    dbi_shutdown();
    run_result r;
    std::vector<std::string> e = release_environment(company, script_path, transcript);
    e.insert(e.end(), extra.begin(), extra.end());
    r.status = run_program({VESTRAD_BIN, "op_release_stopped_orders", ""}, e, err);
    db_company_open(company.c_str());
    r.transcript = read_file(transcript) + read_file(err);
    const std::string after = system_log(company);
    r.log = after.size() >= before.size() ? after.substr(before.size()) : after;
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string tabs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "TAB\n";
    return s;
}

// The answers of the screen from the status field on: status, interact,
// credit check; then F9 and keys enough for the run's notices.
std::string answers(const std::string& status, const std::string& interact, const std::string& credit,
                    const std::string& order1 = "", const std::string& order2 = "") {
    return "TAB\n=" + order1 + "\nTAB\n=" + order2 + "\n" + tabs(5) + "=" + status + "\nTAB\n=" + interact +
           "\nTAB\n=" + credit + "\nF9\nENTER\nENTER\nENTER\n";
}

// ---------------------------------------------------------------- rows

void add_customer(const char* code, double limit, const char* currency = "", double orders = 0) {
    slcust_row c{};
    field_set(c.customer, code);
    field_set(c.currency, currency);
    c.credit_limit = limit;
    c.balance = orders;
    put_row("sl/slcust.m", c);
}

void add_order(const char* number, char status, const char* customer, const char* due = "10/01/24",
               char b2b = ' ') {
    ophead_row h{};
    ophead_x hx{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
    field_set(h.customer, customer);
    field_set(h.statement_account, customer);
    field_set(h.date_required, due);
    h.status[0] = status;
    h.back_to_back[0] = b2b;
    ASSERT_TRUE(ophead_write(-1, h, hx)) << number << " " << errcode;
}

// A line: product (blank for a service line), ordered and allocated,
// 'B' when back-ordered.
void add_line(const char* order, int n, char type, const char* product, double ordered, double allocated,
              char state, double value = 10) {
    opdet_row d{};
    opdet_x dx{};
    ASSERT_EQ(opdet_new_line(d, dx, order, n, "EA"), 0);
    d.line_type[0] = type;
    field_set(d.warehouse, "W1");
    field_set(d.product, product);
    d.ordered_qty = ordered;
    d.allocated_qty = allocated;
    d.sell_ordered_qty = ordered;
    d.sell_allocated_qty = allocated;
    d.line_state[0] = state;
    d.net_value = value;
    ASSERT_TRUE(opdet_write(-1, d, dx)) << order << " " << errcode;
}

void add_stock(const char* product, double units, double allocated = 0, double back = 0, double forward = 0) {
    stock_row s{};
    stock_row_key_set(s, "W1", product);
    s.units = units;
    s.allocated_qty = allocated;
    s.back_order_qty = back;
    s.forward_order_qty = forward;
    put_row("st/stock.m", s);
}

void add_item(const char* customer, const char* reference, const char* type, const char* date, double outstanding) {
    slitem_row i{};
    std::memcpy(i.account, (std::string(customer) + "        ").data(), 8);
    std::memcpy(i.reference, (std::string(reference) + "          ").data(), 10);
    field_set(i.item_type, type);
    field_set(i.item_date, date);
    field_set(i.due_date, date);
    std::memcpy(reinterpret_cast<char*>(&i) + 80, &outstanding, sizeof outstanding);
    i.status[0] = 'O';
    put_row("sl/slitem.m", i);
}

ophead_row order_of(const char* number) {
    ophead_row h{};
    ophead_x hx{};
    ophead_read(-1, number, 0, h, hx);
    return h;
}
char status_of(const char* number) { return order_of(number).status[0]; }

opdet_row line_of(const char* order, int n) {
    opdet_row d{};
    opdet_x dx{};
    opdet_read(-1, order, n, 0, d, dx);
    return d;
}

stock_row stock_of(const char* product) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "W1", product);
    stock_row s{};
    FileRead(STOCK_FILE, 1, 'D', 1, key, 0, &s, 0);
    return s;
}

int work_files(const std::string& company = "t1") {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(env->root() / company / "work", ec))
        if (e.path().filename().string().rfind("oprel", 0) == 0) ++n;
    return n;
}

void prepare(const char* company = "t1") {
    (void)company;
    for (const char* t : {"op/ophead.m", "op/opdet.m", "st/stock.m", "sl/slcust.m", "sl/slitem.m", "op/oppick.m"})
        clear_table(t);
    set_key("OPBACKORD", "YES");
    set_key("OPFWDDAYS", "5");
    set_key("SLCREDDAYS", "30");
    set_key("STQTYDEC", "0");
    set_key("OPRELLOCK", "0");
    set_key("OPOUTORD", "NO");
    set_key("OPSTATORD", "NO");
    set_key("SLCREDGEN", "NO");
}

class OrderRelease : public ::testing::Test {
protected:
    void SetUp() override {
        dbi_shutdown();
        db_company_open("t1");
        prepare();
    }

    // The other user: a process that holds the row of key in table until
    // the file let-go is in dir. Its pid, once it has had time to take it.
    static pid_t hold_row(const char* table, const char* key, const fs::path& dir) {
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t holder = fork();
        if (holder == 0) {
            db_company_open("t1");
            char row_key[RECORD_KEY_MAX + 1];
            std::snprintf(row_key, sizeof row_key, "%s", key);
            const int h = dbi_open(table, 1, 0, 1);
            if (h < 0 || dbi_read(h, DBI_EQUAL, row_key, 1, 1, nullptr, 0) < 0) _exit(2);
            for (int tries = 0; tries < 12000 && !fs::exists(dir / "let-go"); ++tries) usleep(5 * 1000);
            _exit(0);
        }
        usleep(300 * 1000);
        return holder;
    }
};

// ---------------------------------------------------------------- the screen

TEST_F(OrderRelease, TheParameterChecksRefuseWhatTheyShould) {
    struct screen_case {
        const char* script;
        const char* popup;
    };
    const screen_case cases[] = {
        {"=x\nF9\nENTER\nF1\n", "POPUP invalid_select"},
        {"TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=4-1\nF9\nENTER\nF1\n", "POPUP invalid_range"},
        {"TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=4x1\nF9\nENTER\nF1\n", "POPUP invalid_char"},
        {"TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=12\nF9\nENTER\nF1\n", "POPUP invalid_range"},
        {"TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=5\nF9\nENTER\nF1\n", "POPUP invalid_range"},
        {"TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=q\nF9\nENTER\nF1\n", "POPUP invalid_select"},
        {"TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=z\nF9\nENTER\nF1\n", "POPUP invalid_select"},
    };
    for (const screen_case& c : cases) {
        const run_result r = run_release(c.script);
        EXPECT_EQ(r.status, 0) << c.script << r.transcript;
        EXPECT_TRUE(has(r.transcript, c.popup)) << c.script << r.transcript;
        EXPECT_FALSE(has(r.transcript, "run_completed")) << r.transcript;
    }
    // A blank status and interact become 1-4 and y.
    const run_result r = run_release("F9\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "status = \"1-4\"")) << r.transcript;
    EXPECT_EQ(work_files(), 0);
}

// ---------------------------------------------------------------- outcomes

TEST_F(OrderRelease, EachStoppedOrderMovesToTheStatusThatNowApplies) {
    add_customer("OPEN", -2);
    add_customer("STOP", -1);
    add_stock("FREE", 100);
    add_stock("NONE", 0, 0, 5);
    // Credit stopped, nothing short: released.
    add_order("A1", '2', "OPEN");
    add_line("A1", 1, 'P', "FREE", 2, 2, ' ');
    // A back order still short: kept, not rewritten, not logged.
    add_order("A2", '4', "OPEN");
    add_line("A2", 1, 'P', "NONE", 5, 0, 'B');
    // A back order that stock now covers: released and allocated.
    add_order("A4", '4', "OPEN");
    add_line("A4", 1, 'P', "FREE", 3, 0, 'B');
    add_line("A4", 2, 'C', "", 0, 0, ' ');
    // Always stopped, short: credit stopped with back order.
    add_order("A6", '4', "STOP");
    add_line("A6", 1, 'P', "NONE", 1, 0, 'B');
    // Always stopped, covered: credit stopped.
    add_order("A7", '4', "STOP");
    add_line("A7", 1, 'S', "", 1, 0, 'B');
    // Passed over: awaiting despatch already, back-to-back.
    add_order("A8", '5', "STOP");
    add_order("A9", '2', "OPEN", "10/01/24", 'C');
    // Held by another clerk.
    add_order("L1", '2', "OPEN");
    // The stored credit limit of A2 is the customer's (-2): nothing changes.
    {
        ophead_row h = order_of("A2");
        ophead_x hx{};
        ophead_row held{};
        ophead_read(-1, "A2", 1, held, hx);
        h.credit_limit = -2;
        ASSERT_TRUE(ophead_rewrite(-1, h, hx));
    }
    set_key("OPBACKORD", "YES");
    run_result r;
    with_row_locked("op/ophead.m", "L1        ", [&] { r = run_release(answers("", "n", "y")); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    struct expected {
        const char* order;
        char status;
    };
    for (const expected& e : {expected{"A1", '5'}, expected{"A2", '4'}, expected{"A4", '5'}, expected{"A6", '3'},
                              expected{"A7", '2'}, expected{"A8", '5'}, expected{"A9", '2'}, expected{"L1", '2'}})
        EXPECT_EQ(status_of(e.order), e.status) << e.order;
    EXPECT_DOUBLE_EQ(static_cast<double>(order_of("A6").credit_limit), -1);
    EXPECT_EQ(stock_of("FREE").allocated_qty, 3);
    const opdet_row released = line_of("A4", 1);
    EXPECT_EQ(released.line_state[0], ' ');
    EXPECT_DOUBLE_EQ(static_cast<double>(released.allocated_qty), 3);
    EXPECT_EQ(line_of("A7", 1).line_state[0], ' ');

    const std::string spool = newest_spool_text();
    for (const char* line : {"Order A1             Awaiting despatch", "Order A4             Awaiting despatch",
                             "Order A6             Credit stopped with back order", "Order A7             Credit stopped"})
        EXPECT_TRUE(has(spool, line)) << line << "\n" << spool;
    for (const char* order : {"Order A2 ", "Order A8 ", "Order A9 "}) EXPECT_FALSE(has(spool, order)) << spool;
    EXPECT_TRUE(has(r.log, "Order L1 was in use by another user")) << r.log;
    EXPECT_TRUE(has(r.log, "Order A1             Awaiting despatch")) << r.log;
    // Read 8 (A8 outside the status range counted all the same by the
    // indexed selection; the SQL selection reads only those it takes),
    // changed 4, released 2, held 3 (A2, A6, A7).
    const std::string read = Ansisql() ? "7" : "8";
    EXPECT_TRUE(has(spool, "Orders read              " + read)) << spool;
    EXPECT_TRUE(has(spool, "Orders changed           4")) << spool;
    EXPECT_TRUE(has(spool, "Orders released          2")) << spool;
    EXPECT_TRUE(has(spool, "Orders held              3")) << spool;
    EXPECT_TRUE(has(r.transcript, "Run completed: orders read " + read + " changed 4 released 2 held 3\""))
        << r.transcript;
    EXPECT_EQ(work_files(), 0);
}

// ---------------------------------------------------------------- dates and credit

TEST_F(OrderRelease, ForwardOrdersAndCreditFollowTheirLimits) {
    // Today is 15/01/24: the forward limit 20/01/24, the credit cut-off
    // 16/12/23.
    add_customer("OPEN", -2);
    add_customer("ZERO", 0);
    add_customer("ZEROOLD", 0);
    add_customer("SMALL", 100);
    add_customer("DOLLAR", 1000, "USD");
    add_item("ZERO", "I1", "INV", "16/12/23", 5);
    add_item("ZEROOLD", "I2", "INV", "15/12/23", 5);
    add_item("SMALL", "I3", "INV", "10/01/24", 95);
    add_item("OPEN", "I4", "INV", "01/01/20", 500);
    add_stock("FREE", 100, 0, 0, 4);
    struct order_case {
        const char* order;
        char status;
        const char* customer;
        const char* due;
        char expected;
    };
    const order_case cases[] = {
        {"F1", '1', "OPEN", "20/01/24", '1'},     // due on the limit: not yet
        {"F2", '1', "OPEN", "19/01/24", '5'},     // a day earlier: converted and allocated
        {"C0", '2', "ZERO", "10/01/24", '5'},     // limit 0, item on the cut-off
        {"C0OLD", '2', "ZEROOLD", "10/01/24", '2'},  // limit 0, item a day older
        {"CSMALL", '2', "SMALL", "10/01/24", '2'},   // 95 open and 10 more over 100
        {"CNONE", '2', "NOBODY", "10/01/24", '2'},   // no customer row
        {"CUSD", '2', "DOLLAR", "10/01/24", '5'},    // no rate: compared unconverted
        {"COPEN", '2', "OPEN", "10/01/24", '5'},     // -2: overdue items do not matter
    };
    for (const order_case& c : cases) {
        add_order(c.order, c.status, c.customer, c.due);
        add_line(c.order, 1, 'P', "FREE", c.status == '1' ? 2 : 1, c.status == '1' ? 0 : 1, ' ');
    }
    const run_result r = run_release(answers("", "n", "y"));
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const order_case& c : cases) EXPECT_EQ(status_of(c.order), c.expected) << c.order << r.transcript;
    const stock_row s = stock_of("FREE");
    EXPECT_DOUBLE_EQ(static_cast<double>(s.forward_order_qty), 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(s.allocated_qty), 2);
    EXPECT_TRUE(has(r.log, "rate_missing") || has(r.log, "No exchange rate")) << r.log;
}

// ---------------------------------------------------------------- lines

TEST_F(OrderRelease, LinesAreAllocatedFromFreeStockOrStayBackOrders) {
    struct line_case {
        const char* back_orders;
        double units, ordered;
        char state;
        char status;
        double allocated;  // on the stock record afterwards
    };
    const line_case cases[] = {
        {"YES", 2, 2, ' ', '5', 2},  // exactly the free stock
        {"YES", 1, 3, 'B', '4', 0},  // short: a back order still
        {"NO", 1, 3, ' ', '5', 3},   // no back orders: allocated beyond free stock
    };
    for (const line_case& c : cases) {
        prepare();
        set_key("OPBACKORD", c.back_orders);
        add_customer("OPEN", -2);
        add_stock("P1", c.units, 0, c.ordered);
        add_order("B1", '4', "OPEN");
        add_line("B1", 1, 'P', "P1", c.ordered, 0, 'B');
        add_line("B1", 2, 'S', "", 4, 0, 'B');
        const run_result r = run_release(answers("", "n", "n"));
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(status_of("B1"), c.status) << c.back_orders << c.units;
        EXPECT_EQ(line_of("B1", 1).line_state[0], c.state);
        const stock_row s = stock_of("P1");
        EXPECT_DOUBLE_EQ(static_cast<double>(s.allocated_qty), c.allocated);
        // The back order held the quantity; it is there again when short.
        // Without back orders the back-order quantity is not touched.
        const bool kept = c.state == 'B' || c.back_orders[0] == 'N';
        EXPECT_DOUBLE_EQ(static_cast<double>(s.back_order_qty), kept ? c.ordered : 0);
        const opdet_row service = line_of("B1", 2);
        EXPECT_EQ(service.line_state[0], ' ');
        EXPECT_DOUBLE_EQ(static_cast<double>(service.allocated_qty), 4);
    }
}

// The run releases a bundle without a clerk at it: no shortfall question
// and no pop-up of its progress (the clerk answered "Show locked records"
// y, so that the run would stop at any), and the component's back-order
// quantity follows its line, once.
TEST_F(OrderRelease, ABackOrderedBundleIsReleasedThroughItsComponents) {
    struct bundle_case {
        double units;  // of the component
        char status, bundle_state;
        double allocated;    // of the component, its line and its stock record alike
        double back_orders;  // of the component's stock record afterwards
    };
    // Two bundles of two A each (A's four on back order): four A release
    // both; two release one, the other staying a back order; with none
    // the bundle stays a back order whole.
    const bundle_case cases[] = {{4, '5', ' ', 4, 0}, {2, '4', 'B', 2, 2}, {0, '4', 'B', 0, 4}};
    for (const bundle_case& c : cases) {
        SCOPED_TRACE(c.units);
        prepare();
        add_customer("OPEN", -2);
        add_stock("KIT", 0);
        add_stock("A", c.units, 0, 4);
        add_order("K1", '4', "OPEN");
        add_line("K1", 1, 'B', "KIT", 2, 0, 'B', 30);
        add_line("K1", 2, 'P', "A", 4, 0, 'B', 0);
        {
            opdet_row component = line_of("K1", 2);
            opdet_row held{};
            opdet_x x{};
            opdet_read(-1, "K1", 2, 1, held, x);
            field_set(component.bundle_link, "B   1");
            ASSERT_TRUE(opdet_rewrite(-1, component, x));
        }
        const run_result r = run_release(answers("", "y", "n"));
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "POPUP processing_bundle")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "POPUP short_fall")) << r.transcript;
        EXPECT_EQ(status_of("K1"), c.status) << r.transcript;
        EXPECT_EQ(line_of("K1", 1).line_state[0], c.bundle_state);
        EXPECT_DOUBLE_EQ(static_cast<double>(line_of("K1", 1).allocated_qty), c.allocated / 2);
        EXPECT_DOUBLE_EQ(static_cast<double>(line_of("K1", 2).allocated_qty), c.allocated);
        EXPECT_EQ(line_of("K1", 2).line_state[0], c.bundle_state);
        const stock_row a = stock_of("A");
        EXPECT_DOUBLE_EQ(static_cast<double>(a.allocated_qty), c.allocated);
        EXPECT_DOUBLE_EQ(static_cast<double>(a.back_order_qty), c.back_orders);
    }
}

// Without a credit check ("Check credit" blank or n) the run lifts no
// credit stop: an order stopped for credit stays stopped, its back-order
// lines released all the same (a '3' whose line stock now covers becomes
// '2'); only a check clears a stop, and a check keeps a customer on stop
// ('STOP', -1) stopped. A back order ('4') is not credit stopped: without
// a check it goes on to awaiting despatch.
TEST_F(OrderRelease, WithoutACreditCheckACreditStopStands) {
    struct credit_case {
        const char* answer;
        char open_stopped, open_with_back, stop_stopped, stop_back_order;
    };
    const credit_case cases[] = {
        {"", '2', '2', '2', '5'},
        {"n", '2', '2', '2', '5'},
        {"y", '5', '5', '2', '2'},
    };
    for (const credit_case& c : cases) {
        SCOPED_TRACE(c.answer);
        prepare();
        add_customer("OPEN", -2);
        add_customer("STOP", -1);
        add_stock("FREE", 100, 3, 1);
        add_order("O2", '2', "OPEN");
        add_line("O2", 1, 'P', "FREE", 2, 2, ' ');
        add_order("O3", '3', "OPEN");
        add_line("O3", 1, 'P', "FREE", 1, 0, 'B');
        add_order("S2", '2', "STOP");
        add_line("S2", 1, 'P', "FREE", 1, 1, ' ');
        add_order("S4", '4', "STOP");
        add_line("S4", 1, 'S', "", 1, 0, 'B');
        const run_result r = run_release(answers("", "n", c.answer));
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(status_of("O2"), c.open_stopped);
        EXPECT_EQ(status_of("O3"), c.open_with_back);
        EXPECT_EQ(line_of("O3", 1).line_state[0], ' ');
        EXPECT_EQ(status_of("S2"), c.stop_stopped);
        EXPECT_EQ(status_of("S4"), c.stop_back_order);
        EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("FREE").allocated_qty), 4);
    }
}

TEST_F(OrderRelease, ALockedStockRowIsReadAsOftenAsOpRelLockSays) {
    add_stock("HELD", 10);
    set_key("OPRELLOCK", "3");
    with_row_locked("st/stock.m", "W1HELD                ", [&] {
        const child_result c = in_process(
            [] {
                const int h = FileOpen(STOCK_FILE, 2);
                stock_row s{};
                release_read_count count;
                EXPECT_EQ(op_release_stock_read(h, "W1HELD", s, 'n', &count), 0);
                EXPECT_EQ(count.reads, 3);
                EXPECT_EQ(count.pauses, 2);
            },
            "", "t1", false);
        EXPECT_EQ(c.status, 0);
        // Through the run the line stays a back order.
        add_customer("OPEN", -2);
        add_order("H1", '4', "OPEN");
        add_line("H1", 1, 'P', "HELD", 1, 0, 'B');
        const run_result r = run_release(answers("", "n", "n"));
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(status_of("H1"), '4');
        EXPECT_EQ(line_of("H1", 1).line_state[0], 'B');
    });
}

TEST_F(OrderRelease, AMissingStockRowEndsTheRunAndLeavesTheOrderAsItWas) {
    add_customer("OPEN", -2);
    add_stock("P1", 10, 0, 1);
    add_order("M1", '4', "OPEN");
    add_line("M1", 1, 'P', "P1", 1, 0, 'B');
    add_line("M1", 2, 'P', "GONE", 1, 0, 'B');
    // The clerk is told after the rollback, holding nothing for writing.
    const fs::path check = env->root() / "release-idle-check";
    fs::remove(check);
    const run_result r = run_release(answers("", "n", "n"), "t1", {"VESTRA_IDLE_CHECK=" + check.string()});
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP stock_error")) << r.transcript;
    EXPECT_EQ(read_file(check), "");
    EXPECT_EQ(status_of("M1"), '4');
    EXPECT_EQ(line_of("M1", 1).line_state[0], 'B');
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("P1").allocated_qty), 0);
    EXPECT_EQ(work_files(), 0);
}

TEST_F(OrderRelease, TypedOrdersAreCheckedBeforeTheRun) {
    add_customer("OPEN", -2);
    add_stock("P1", 10);
    // A back order: a credit stop would need a credit check to clear.
    add_order("T1", '4', "OPEN");
    add_line("T1", 1, 'P', "P1", 1, 1, ' ');
    add_order("T6", '6', "OPEN");
    ophead_row held = order_of("T6");
    {
        ophead_x hx{};
        ophead_row locked{};
        ophead_read(-1, "T6", 1, locked, hx);
        held.hold[0] = 'H';
        ASSERT_TRUE(ophead_rewrite(-1, held, hx));
    }
    // select n; the form: an unknown order, then the held order '6', then
    // T1 alone.
    const std::string script = "=n\nF9\n=NOPE\nF9\nENTER\n=T6\nF9\nENTER\n=T1\nF9\nENTER\nENTER\nENTER\n";
    const run_result r = run_release(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP not_on_file")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP not_stopped")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP not_in_range")) << r.transcript;
    EXPECT_EQ(status_of("T1"), '5');
    EXPECT_EQ(status_of("T6"), '6');
}

TEST_F(OrderRelease, AClerkWaitsForAHeldOrderByAnsweringItsPopUp) {
    add_customer("OPEN", -2);
    add_stock("P1", 10);
    add_order("W1", '2', "OPEN");
    add_line("W1", 1, 'P', "P1", 1, 1, ' ');
    const fs::path dir = env->root();
    fs::remove(dir / "go");
    // The first pop-up answered, the clerk waits at the second until the
    // other user has let the order go.
    std::ofstream(dir / "wait-script") << answers("", "y", "y").substr(0, answers("", "y", "y").find("ENTER")) +
                                              "ENTER\nWAIT go\nENTER\nENTER\nENTER\n";
    fs::remove(dir / "let-go");
    // The other user: holds W1 until the file let-go is there.
    const pid_t holder = hold_row("op/ophead.m", "W1        ", dir);
    const int pid = start_program({VESTRAD_BIN, "op_release_stopped_orders", ""},
                                  release_environment("t1", dir / "wait-script", dir / "wait-transcript"),
                                  dir / "wait-err");
    for (int tries = 0; tries < 4000; ++tries) {
        if (has(read_file(dir / "wait-transcript"), "WAIT \"go\"")) break;
        usleep(5 * 1000);
    }
    std::ofstream(dir / "let-go") << "";
    waitpid(holder, nullptr, 0);
    db_company_open("t1");
    std::ofstream(dir / "go") << "";
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string transcript = read_file(dir / "wait-transcript");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << transcript;
    EXPECT_TRUE(has(transcript, "POPUP order_locked (\"W1\")")) << transcript;
    EXPECT_EQ(status_of("W1"), '5');
}

// A run told not to interact is shown no pop-up for an order another user
// holds: it notes the order passed over in the system log at once and
// leaves it as it was.
TEST_F(OrderRelease, ARunThatDoesNotAskPassesOverAHeldOrderAtOnce) {
    add_customer("OPEN", -2);
    add_stock("P1", 10);
    add_order("W2", '2', "OPEN");
    add_line("W2", 1, 'P', "P1", 1, 1, ' ');
    run_result r;
    with_row_locked("op/ophead.m", "W2        ", [&] { r = run_release(answers("", "n", "y")); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP order_locked")) << r.transcript;
    EXPECT_TRUE(has(r.log, "Order W2 was in use by another user and was passed over")) << r.log;
    EXPECT_EQ(status_of("W2"), '2');
}

TEST_F(OrderRelease, TransportRangesAreCheckedAndBlankOnesPassEveryOrder) {
    install_projects({"DA0746", "DA0820"});
    add_customer("OPEN", -2);
    add_stock("P1", 10);
    add_order("TP1", '4', "OPEN");
    add_line("TP1", 1, 'P', "P1", 1, 1, ' ');
    // Batch from B to A: refused; both blank again: every order passes.
    const std::string script =
        tabs(14) + "=B\nTAB\n=A\nF9\nENTER\n=\nTAB\n=\nF9\nENTER\nENTER\nENTER\n";
    const run_result r = run_release(script);
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP tp_start_before_end_range")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ main.batch_range_from = \"B\"")) << r.transcript;
    EXPECT_EQ(status_of("TP1"), '5');
}

TEST_F(OrderRelease, ThePartialReleaseVariantAsksItsOwnCreditQuestion) {
    set_key("OP_INSTAL", "YES");
    set_key("OPPARTREL", "YES");
    add_customer("STOP", -1);
    add_stock("P1", 10, 0, 1);
    add_order("PR4", '4', "STOP");
    add_line("PR4", 1, 'P', "P1", 1, 0, 'B');
    add_order("PR2", '2', "STOP");
    add_line("PR2", 1, 'P', "P1", 1, 1, ' ');
    // A wrong answer lists the three; 3 checks all but back orders.
    const std::string script = tabs(9) + "=7\nF9\nENTER\n=3\nF9\nENTER\nENTER\nENTER\n";
    const run_result r = run_release(script);
    set_key("OPPARTREL", "NO");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Enter 1 to check credit")) << r.transcript;
    EXPECT_EQ(status_of("PR4"), '5');
    EXPECT_EQ(status_of("PR2"), '2');
    // The spool shows the status the order had.
    EXPECT_TRUE(has(newest_spool_text(), "Order PR4            Awaiting despatch")) << newest_spool_text();
    EXPECT_TRUE(has(newest_spool_text(), " 4\n")) << newest_spool_text();
}

// ---------------------------------------------------------------- runs at once

// Orders back-ordered for one unit each against ten units of stock.
void ten_units_for(int orders) {
    add_customer("OPEN", -2);
    add_stock("P1", 10, 0, orders);
    for (int i = 0; i < orders; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "N%03d", i);
        add_order(number, '4', "OPEN");
        add_line(number, 1, 'P', "P1", 1, 0, 'B');
    }
}

struct released_count {
    int released = 0;
    int kept = 0;
    int allocated_lines = 0;
};

released_count count_orders(int orders) {
    released_count c;
    for (int i = 0; i < orders; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "N%03d", i);
        const char st = status_of(number);
        const opdet_row line = line_of(number, 1);
        if (st == '5') ++c.released;
        if (st == '4') ++c.kept;
        // Either wholly released or untouched.
        EXPECT_EQ(st == '5', line.line_state[0] == ' ') << number;
        if (line.allocated_qty > 0) ++c.allocated_lines;
    }
    return c;
}

// At a clerk's terminal: the screen as it comes, the answers typed, the
// run to its end.
TEST_F(OrderRelease, RunsAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    add_customer("OPEN", -2);
    add_stock("P1", 10, 0, 1);
    add_order("TT1", '4', "OPEN");
    add_line("TT1", 1, 'P', "P1", 1, 0, 'B');
    const fs::path dir = env->root() / "pane";
    fs::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(env->root(), "t1"), {VESTRAD_BIN, "op_release_stopped_orders", ""}));
    ASSERT_TRUE(pane.wait_for("Show locked records")) << pane.screen();
    EXPECT_TRUE(has(pane.screen(), "6.65.1.2")) << pane.screen();
    EXPECT_TRUE(has(pane.screen(), "F9 Accept")) << pane.screen();
    pane.keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
    pane.type("n");
    pane.keys({"F9"});
    // The company of the tests has no column audit: its notice once. The
    // run then stays on its screen with what it did until the clerk has
    // read it.
    bool answered = false;
    for (int tries = 0; tries < 400 && !has(pane.screen(), "Run completed"); ++tries) {
        if (!answered && has(pane.screen(), "column audit")) {
            pane.keys({"Enter"});
            answered = true;
        }
        usleep(25 * 1000);
    }
    const std::string end = pane.screen();
    EXPECT_TRUE(has(end, "Run completed: orders read 1 changed 1 released 1 held 0\n")) << end;
    EXPECT_TRUE(has(end, "F9 Continue")) << end;
    EXPECT_FALSE(fs::exists(dir / "status")) << end;
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_EQ(status_of("TT1"), '5');
    EXPECT_TRUE(has(newest_spool_text(), "Order TT1            Awaiting despatch")) << newest_spool_text();
}

// Order entry allocating from the same stock record while the release
// runs: neither overwrites what the other allocated.
TEST_F(OrderRelease, ARunBesideOrderEntryKeepsBothAllocations) {
    ten_units_for(10);
    set_key("OPRELLOCK", "20");
    const fs::path dir = env->root();
    std::ofstream(dir / "beside-script") << answers("", "n", "n");
    dbi_shutdown();
    const int pid = start_program({VESTRAD_BIN, "op_release_stopped_orders", ""},
                                  release_environment("t1", dir / "beside-script", dir / "beside-transcript"),
                                  dir / "beside-err");
    // Order entry: five lines of one unit each, each allocated in a
    // transaction of its own through the stock services of order lines.
    const child_result entry = in_process(
        [] {
            const int h = FileOpen(STOCK_FILE, 2);
            for (int i = 0; i < 5; ++i) {
                dbi_transaction tx;
                stock_row s{};
                ASSERT_GE(oi_stock_read_waiting(h, "W1P1                  ", s, nullptr), 0);
                s.allocated_qty += 1;
                ASSERT_GE(oi_stock_rewrite(h, s), 0);
                ASSERT_GE(tx.commit(), 0);
                usleep(2 * 1000);
            }
        },
        "", "t1", false);
    EXPECT_EQ(entry.status, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir / "beside-transcript");
    const released_count c = count_orders(10);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("P1").allocated_qty), c.allocated_lines + 5);
}

TEST_F(OrderRelease, TwoRunsAtOnceNeverAllocateTheSameStockTwice) {
    ten_units_for(30);
    const fs::path dir = env->root();
    std::vector<int> pids;
    dbi_shutdown();
    for (int i = 0; i < 2; ++i) {
        const std::string tag = "twin" + std::to_string(i);
        std::ofstream(dir / (tag + "-script")) << answers("", "n", "n");
        pids.push_back(start_program({VESTRAD_BIN, "op_release_stopped_orders", ""},
                                     release_environment("t1", dir / (tag + "-script"), dir / (tag + "-transcript")),
                                     dir / (tag + "-err")));
    }
    for (int pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir / "twin0-transcript");
    }
    db_company_open("t1");
    const released_count c = count_orders(30);
    EXPECT_EQ(c.released, 10);
    EXPECT_EQ(c.kept, 20);
    EXPECT_EQ(c.allocated_lines, 10);
    const stock_row s = stock_of("P1");
    EXPECT_DOUBLE_EQ(static_cast<double>(s.allocated_qty), 10);
    EXPECT_DOUBLE_EQ(static_cast<double>(s.back_order_qty), 20);
    EXPECT_EQ(work_files(), 0);
}

TEST_F(OrderRelease, ARunKilledHalfWayLeavesWholeOrdersAndTheNextRunCompletes) {
    // Twenty orders of one unit each; N010 has a second line whose stock
    // record another user holds, so that the run is killed in the middle
    // of that order, its first line's allocation given back while the
    // clerk waits for the record.
    ten_units_for(20);
    add_stock("P1", 100, 0, 20);
    add_stock("HELD", 10, 0, 1);
    add_line("N010", 2, 'P', "HELD", 1, 0, 'B');
    const fs::path dir = env->root();
    fs::remove(dir / "let-go");
    fs::remove(dir / "go");
    const pid_t holder = hold_row("st/stock.m", "W1HELD                ", dir);
    const std::string start = answers("", "y", "n");
    std::ofstream(dir / "kill-script") << start.substr(0, start.find("ENTER")) + "ENTER\nWAIT go\n";
    const int pid = start_program({VESTRAD_BIN, "op_release_stopped_orders", ""},
                                  release_environment("t1", dir / "kill-script", dir / "kill-transcript"),
                                  dir / "kill-err");
    ASSERT_GT(pid, 0);
    bool waiting = false;
    for (int tries = 0; tries < 4000 && !waiting; ++tries) {
        const std::string t = read_file(dir / "kill-transcript");
        waiting = has(t, "POPUP stock_locked") && has(t, "WAIT \"go\"");
        if (!waiting) usleep(5 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::ofstream(dir / "let-go") << "";
    waitpid(holder, nullptr, 0);
    db_company_open("t1");
    ASSERT_TRUE(waiting) << read_file(dir / "kill-transcript");
    const released_count first = count_orders(20);
    EXPECT_EQ(first.released, 10);
    EXPECT_EQ(status_of("N010"), '4');
    EXPECT_EQ(line_of("N010", 1).line_state[0], 'B');
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("P1").allocated_qty), 10);
    // The next run releases the rest, nothing twice.
    const run_result r = run_release(answers("", "n", "n"));
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_orders(20).released, 20);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("P1").allocated_qty), 20);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("HELD").allocated_qty), 1);
    // Only the killed run's work file is left behind.
    EXPECT_EQ(work_files(), 1);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(env->root() / "t1" / "work", ec))
        if (e.path().filename().string().rfind("oprel", 0) == 0) fs::remove(e.path(), ec);
}

TEST_F(OrderRelease, AClerkWaitsForAHeldStockRecordWithNothingOfTheOrderHeld) {
    // N010's first line is allocated before its second line's stock record
    // is found held: the order goes back whole while the clerk answers
    // "stock_locked" (no other clerk's writes wait for him), and once the
    // record is free the order is released whole.
    ten_units_for(20);
    add_stock("P1", 100, 0, 20);
    add_stock("HELD", 10, 0, 1);
    add_line("N010", 2, 'P', "HELD", 1, 0, 'B');
    const fs::path dir = env->root();
    const std::string check = (dir / ("release-idle-" + std::to_string(getpid()))).string();
    fs::remove(check);
    const idle_check_scope listed(check);
    fs::remove(dir / "let-go");
    fs::remove(dir / "go");
    const pid_t holder = hold_row("st/stock.m", "W1HELD                ", dir);
    const std::string start = answers("", "y", "n");
    std::ofstream(dir / "held-script") << start.substr(0, start.find("ENTER")) +
                                              "ENTER\nWAIT go\nENTER\nENTER\nENTER\nENTER\n";
    const int pid = start_program({VESTRAD_BIN, "op_release_stopped_orders", ""},
                                  release_environment("t1", dir / "held-script", dir / "held-transcript"),
                                  dir / "held-err");
    ASSERT_GT(pid, 0);
    bool waiting = false;
    for (int tries = 0; tries < 4000 && !waiting; ++tries) {
        const std::string t = read_file(dir / "held-transcript");
        waiting = has(t, "POPUP stock_locked") && has(t, "WAIT \"go\"");
        if (!waiting) usleep(5 * 1000);
    }
    std::ofstream(dir / "let-go") << "";
    waitpid(holder, nullptr, 0);
    std::ofstream(dir / "go") << "";
    int status = 0;
    waitpid(pid, &status, 0);
    db_company_open("t1");
    const std::string transcript = read_file(dir / "held-transcript") + read_file(dir / "held-err");
    ASSERT_TRUE(waiting) << transcript;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << transcript;
    EXPECT_EQ(read_file(check), "") << "the clerk was asked with the order's writes open";
    EXPECT_EQ(count_orders(20).released, 20) << transcript;
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("P1").allocated_qty), 20);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("HELD").allocated_qty), 1);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(env->root() / "t1" / "work", ec))
        if (e.path().filename().string().rfind("oprel", 0) == 0) fs::remove(e.path(), ec);
}

// ---------------------------------------------------------------- both back ends

class ReleaseSelection : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        prepare(company());
        add_customer("OPEN", -2);
        add_stock("P1", 100);
        const struct {
            const char* number;
            char status;
        } orders[] = {{"Q'1", '2'}, {"Q'2", '4'}, {"Q1", '2'}, {"R1", '3'}};
        for (const auto& o : orders) {
            add_order(o.number, o.status, "OPEN");
            add_line(o.number, 1, 'P', "P1", 1, 1, ' ');
        }
    }
};

TEST_P(ReleaseSelection, RangesSelectExactlyTheirOrders) {
    // A bound with a quote: only that order.
    // Credit is checked: the credit-stopped orders of OPEN (never stopped) go.
    run_result r = run_release(answers("", "n", "y", "Q'1", "Q'1"), company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(status_of("Q'1"), '5');
    EXPECT_EQ(status_of("Q'2"), '4');
    EXPECT_EQ(status_of("Q1"), '2');
    EXPECT_TRUE(has(r.transcript, "number_read = \"         1\"")) << r.transcript;
    // Status 2 alone, blank order bounds: first to last. The indexed
    // selection counts the orders outside the status range as read, the
    // SQL selection only those it takes.
    r = run_release(answers("2", "n", "y"), company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(status_of("Q1"), '5');
    EXPECT_EQ(status_of("Q'2"), '4');
    EXPECT_EQ(status_of("R1"), '3');
    const bool sql = Ansisql() != 0;
    EXPECT_TRUE(has(r.transcript, sql ? "number_read = \"         1\"" : "number_read = \"         4\""))
        << r.transcript;
}

BACKEND_TESTS(ReleaseSelection);

}  // namespace
