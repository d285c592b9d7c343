// Works order creation on a temporary company: the header numbered from
// BMLASTWNO and completed from the stock record, the lines of the bill
// with their allocations, the expected receipt, the refusals (each
// leaving nothing of the order), the versions of bill lines, phantoms
// down to BMLEVELS, lead times, two creations at once, and the stock
// usage check that stock record maintenance asks.
#include "common/screens/testing/same_process.h"
#include "common/works_orders/wo_create/works_order_create.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/works_orders/alternatives/bom_route_alternatives.h"
#include "common/works_orders/stock_usage/stock_usage.h"
#include "extensions/projects_works.h"
#include "platform/base/process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/units.h"
#include "tables/works_orders.h"
#include "tables/works_routes.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle t(dbi_open(path, 0, 0, 0));
    Row r{};
    while (t.ok() && dbi_read(t.get(), DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
    return out;
}

void put_stock(const char* product, double lead = 0) {
    stock_row r = stock_test::widget_record(stock_test::item(product).c_str(), ' ');
    r.manufactured_lead = lead;
    r.standard_cost = 3;
    r.current_cost = 4;
    put_row("st/stock.m", r);
}

void put_bill(const char* assembly, bool phantom = false) {
    bmassh_row h{};
    field_set(h.assembly, stock_test::item(assembly));
    field_set(h.description, std::string("Bill of ") + assembly);
    field_set(h.phantom, phantom ? "Y" : "N");
    put_row("bm/bmassh.m", h);
}

// A line of assembly's bill: component, line number, validity end (a day
// number, "999999" open), quantity per assembly, type, lead time text.
void put_line(const char* assembly, const char* component, const char* line, const char* end, double per,
              const char* type = "P", const char* lead = "") {
    bmassd_row l{};
    const std::string a = stock_test::item(assembly);
    std::memcpy(l.parent_key, a.data(), 22);
    std::memcpy(l.position, line, 3);
    l.alternative = '0';
    std::memcpy(l.expiry_day, end, 6);
    field_set(l.sequence, " ");
    std::memcpy(l.comp_warehouse, "01", 2);
    field_set(l.comp_product, component);
    field_set(l.comp_type, type);
    field_set(l.description, component);
    field_set(l.qty_decimals, "0");
    field_set(l.lead_time, lead);
    l.qty_per_bundle = per;
    put_row("bm/bmassd.m", l);
}

// A day number as the six digits of a validity end.
std::string six(long day) {
    char text[24];
    std::snprintf(text, sizeof text, "%06ld", day);
    return text;
}

void fresh_company() {
    for (const char* t : {"bm/bmwoh.m", "bm/bmwod.m", "bm/bmassh.m", "bm/bmassd.m", "bm/bmmat.m", "st/stock.m",
                          "ws/wsrouth.m", "ws/wsroutd.m", "ws/wswop.m", "bm/bmaltx.m", "bm/bmalth.m"})
        clear_table(t);
    set_key("ST_INSTAL", "YES");
    set_key("BM_INSTAL", "YES");
    set_key("BMLEVELS", "5");
    set_key("BMLASTWNO", "000123");
    set_key("STQTYDEC", "0");
    set_key("STCOSTTYPE", "STANDARD");
    set_key("BMLEADTIME", "YES");
    set_key("BMCCTREFS", "NO");
    set_key("BMSPALLOCS", "YES");
    set_projects({});
    put_stock("ASSY");
    put_stock("C1");
    put_stock("C2");
    put_bill("ASSY");
    put_line("ASSY", "C1", "001", "999999", 2);
}

struct request_args {
    double quantity = 5;
    const char* number = "";
    const char* status = "";
    const char* trial = "";
    const char* required = "";
    const char* product = "ASSY";
};

// Creates an order of the request in this process; its result, with the
// number in number.
int create(const request_args& a, std::string* number = nullptr, int* lines = nullptr) {
    bmwoh_row r{};
    bmwoh_x x{};
    std::memset(&r, ' ', sizeof r);
    std::memset(&x, ' ', sizeof x);
    field_set(r.order_number, std::string(10, ' '));
    std::memcpy(r.warehouse, "01", 2);
    field_set(r.product, a.product);
    field_set(r.status, a.status);
    field_set(r.trial_kit, a.trial);
    field_set(r.date_entered, "");
    field_set(r.date_required, a.required);
    if (*a.number) field_set(r.order_number, a.number);
    r.quantity_required = a.quantity;
    r.batch_quantity = 0;
    char out[16] = "";
    int count = 0;
    int bill = 0, route = 0;
    const int st = wo_create(r, x, &count, 0, 0, "", out, 1, 0, 0, &bill, "", "", &route, "", "");
    if (number) *number = out;
    if (lines) *lines = count;
    return st;
}

stock_row stored(const char* product) { return stock_test::stored(product); }

// Runs body as a run without a user, in a child with the keys read afresh.
void in_run(const std::function<void()>& body) {
    const child_result r = in_process(body, "", "t1", false);
    EXPECT_EQ(r.status, 0);
}

}  // namespace

TEST(WorksOrderCreate, NumbersCompletesAllocatesAndBooksTheReceipt) {
    fresh_company();
    bmwoh_row taken{};
    field_set(taken.order_number, "000124    ");
    put_row("bm/bmwoh.m", taken);
    in_run([] {
        std::string number;
        int lines = 0;
        EXPECT_EQ(create({}, &number, &lines), 0);
        EXPECT_EQ(number, "000125    ");
        EXPECT_EQ(lines, 1);
    });
    EXPECT_EQ(key_value("BMLASTWNO"), "000125");
    const auto headers = rows_of<bmwoh_row>("bm/bmwoh.m");
    ASSERT_EQ(headers.size(), 2u);
    const bmwoh_row& h = headers[1];
    EXPECT_EQ(field_text(h.order_number), "000125    ");
    EXPECT_EQ(h.status[0], 'A');
    EXPECT_EQ(h.trial_kit[0], 'N');
    EXPECT_EQ(rtrim(field_text(h.description)), "Bill of ASSY");
    EXPECT_EQ(h.quantity_required, 5);
    EXPECT_EQ(h.line_sequence, 1);
    const auto lines = rows_of<bmwod_row>("bm/bmwod.m");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(field_text(lines[0].line_key), "000125    0010");
    EXPECT_EQ(lines[0].line_type[0], 'P');
    EXPECT_EQ(lines[0].quantity_required, 10);
    EXPECT_EQ(lines[0].allocated_quantity, 10);
    EXPECT_EQ(lines[0].unit_cost, 3);
    EXPECT_EQ(spall_special_qty(stored("C1")), 10);
    EXPECT_EQ(stored("ASSY").on_order_qty, 5);
}

// With deferred stock updates (DA0651) no stock record is locked while the
// order is made: the allocation and the expected receipt reach the stock
// records once, at the end, as without them. A product row another user
// holds at that moment undoes the whole order.
TEST(WorksOrderCreate, DeferredStockUpdatesApplyAtTheEndOrNotAtAll) {
    fresh_company();
    set_projects({"DA0651"});
    put_line("ASSY", "C2", "002", "999999", 1);
    // A component held during the run is not waited for: no wait gives up
    // on it (which would say so in the run log); the apply at the end finds
    // it held.
    with_row_locked("st/stock.m", stock_test::item("C2").c_str(), [] {
        in_run([] {
            static std::string logged;
            set_runlog_sink([](std::string_view line) { logged += std::string(line) + "\n"; });
            std::string number;
            EXPECT_EQ(create({5}, &number), WO_COMPONENT);
            set_runlog_sink(nullptr);
            EXPECT_EQ(logged.find("in use by another user"), std::string::npos) << logged;
        });
    });
    // Its changes could not be applied: nothing of the order stays.
    EXPECT_TRUE(rows_of<bmwoh_row>("bm/bmwoh.m").empty());
    EXPECT_TRUE(rows_of<bmwod_row>("bm/bmwod.m").empty());
    EXPECT_EQ(spall_special_qty(stored("C1")), 0);
    EXPECT_EQ(stored("ASSY").on_order_qty, 0);
    in_run([] {
        std::string number;
        EXPECT_EQ(create({5}, &number), 0);
        EXPECT_EQ(number, "000125    ");
    });
    EXPECT_EQ(rows_of<bmwod_row>("bm/bmwod.m").size(), 2u);
    EXPECT_EQ(spall_special_qty(stored("C1")), 10);
    EXPECT_EQ(spall_special_qty(stored("C2")), 5);
    EXPECT_EQ(stored("ASSY").on_order_qty, 5);
    set_projects({});
}

// Each refusal leaves no header, line or stock change; the refusals after
// the number was taken use it up.
TEST(WorksOrderCreate, RefusalsWriteNothing) {
    struct refusal {
        const char* what;
        request_args args;
        const char* levels;
        bool phantom;
        int status;
        const char* last_number;
    };
    const refusal cases[] = {
        {"status X", {5, "", "X"}, "5", false, WO_BAD_STATUS, "000124"},
        {"trial status, flag N", {5, "", "T", "N"}, "5", false, WO_BAD_TRIAL, "000124"},
        {"flag Y, status A", {5, "", "A", "Y"}, "5", false, WO_BAD_TRIAL, "000124"},
        {"bad date required", {5, "", "", "", "45/13/26"}, "5", false, WO_BAD_REQUIRED, "000124"},
        {"quantity 0", {0}, "5", false, WO_NO_QUANTITY, "000123"},
        {"phantom product", {5}, "5", true, WO_PHANTOM, "000123"},
        {"levels 0", {5}, "0", false, WO_BAD_LEVELS, "000123"},
        {"levels 100", {5}, "100", false, WO_BAD_LEVELS, "000123"},
        {"no stock record", {5, "", "", "", "", "NOSUCH"}, "5", false, WO_NO_STOCK, "000123"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_company();
        set_key("BMLEVELS", c.levels);
        if (c.phantom) put_bill("ASSY", true);
        const request_args args = c.args;
        const int expected = c.status;
        in_run([&] { EXPECT_EQ(create(args), expected); });
        EXPECT_EQ(key_value("BMLASTWNO"), c.last_number);
        EXPECT_TRUE(rows_of<bmwoh_row>("bm/bmwoh.m").empty());
        EXPECT_TRUE(rows_of<bmwod_row>("bm/bmwod.m").empty());
        EXPECT_EQ(spall_special_qty(stored("C1")), 0);
        EXPECT_EQ(stored("ASSY").on_order_qty, 0);
    }
}

TEST(WorksOrderCreate, ANumberOnFileGivesTheDuplicateStatus) {
    fresh_company();
    bmwoh_row taken{};
    field_set(taken.order_number, "W1        ");
    put_row("bm/bmwoh.m", taken);
    in_run([] { EXPECT_EQ(create({5, "W1"}), DUPLICATE); });
    EXPECT_EQ(rows_of<bmwoh_row>("bm/bmwoh.m").size(), 1u);
    EXPECT_TRUE(rows_of<bmwod_row>("bm/bmwod.m").empty());
    EXPECT_EQ(spall_special_qty(stored("C1")), 0);
    EXPECT_EQ(key_value("BMLASTWNO"), "000123");
}

// Versions of a line ending on days 100, 200 and open, production starting
// on day 150 (due day 160, lead time 10): the one ending on 200 is used.
TEST(WorksOrderCreate, TheVersionValidWhenProductionStartsIsUsed) {
    fresh_company();
    clear_table("bm/bmassd.m");
    put_stock("ASSY", 10);
    const long base = daynum(2026, 1, 1);
    put_line("ASSY", "C1", "001", six(base + 100).c_str(), 1);
    put_line("ASSY", "C2", "001", six(base + 200).c_str(), 3);
    put_line("ASSY", "C1", "001", "999999", 7);
    const std::string due = datconv(base + 160);
    in_run([&] { EXPECT_EQ(create({5, "", "", "", due.c_str()}), 0); });
    const auto lines = rows_of<bmwod_row>("bm/bmwod.m");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(rtrim(field_text(lines[0].component)), "01C2");
    EXPECT_EQ(lines[0].quantity_required, 15);
}

TEST(WorksOrderCreate, VersionsOutOfOrderLeaveNoOrder) {
    fresh_company();
    clear_table("bm/bmassd.m");
    put_stock("ASSY", 10);
    const long base = daynum(2026, 1, 1);
    put_line("ASSY", "C2", "001", "999999", 1);
    put_line("ASSY", "C1", "002", six(base + 100).c_str(), 1);
    put_line("ASSY", "C2", "003", "999999", 1);
    const std::string due = datconv(base + 160);
    in_run([&] { EXPECT_EQ(create({5, "", "", "", due.c_str()}), WO_BAD_VERSIONS); });
    EXPECT_TRUE(rows_of<bmwoh_row>("bm/bmwoh.m").empty());
    EXPECT_TRUE(rows_of<bmwod_row>("bm/bmwod.m").empty());
    EXPECT_EQ(spall_special_qty(stored("C2")), 0);
    EXPECT_EQ(key_value("BMLASTWNO"), "000124");
}

// A phantom among the components is exploded into its own; with BMLEVELS
// 1 a phantom inside it is left out.
TEST(WorksOrderCreate, PhantomsAreExplodedDownToTheLevels) {
    fresh_company();
    put_stock("PH");
    put_stock("PH2");
    put_bill("PH", true);
    put_bill("PH2", true);
    put_line("ASSY", "PH", "002", "999999", 2);
    put_line("PH", "C2", "001", "999999", 3);
    put_line("PH", "PH2", "002", "999999", 1);
    put_line("PH2", "C1", "001", "999999", 4);
    set_key("BMLEVELS", "1");
    in_run([] { EXPECT_EQ(create({5}), 0); });
    auto lines = rows_of<bmwod_row>("bm/bmwod.m");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(rtrim(field_text(lines[0].component)), "01C1");
    EXPECT_EQ(lines[0].quantity_required, 10);
    EXPECT_EQ(rtrim(field_text(lines[1].component)), "01C2");
    EXPECT_EQ(lines[1].quantity_required, 30);
    EXPECT_EQ(lines[1].quantity_per, 6);

    fresh_company();
    put_stock("PH");
    put_stock("PH2");
    put_bill("PH", true);
    put_bill("PH2", true);
    put_line("ASSY", "PH", "002", "999999", 2);
    put_line("PH", "C2", "001", "999999", 3);
    put_line("PH", "PH2", "002", "999999", 1);
    put_line("PH2", "C1", "001", "999999", 4);
    set_key("BMLEVELS", "2");
    in_run([] { EXPECT_EQ(create({5}), 0); });
    lines = rows_of<bmwod_row>("bm/bmwod.m");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].quantity_required, 40);
    EXPECT_EQ(spall_special_qty(stored("C1")), 50);
}

TEST(WorksOrderCreate, ATrialKitAllocatesNothingAndARequiredDayOfZeroIsDayOne) {
    fresh_company();
    put_line("ASSY", "C2", "002", "999999", 1, "P", "9999D");
    in_run([] { EXPECT_EQ(create({5, "", "T", "Y"}), 0); });
    const auto lines = rows_of<bmwod_row>("bm/bmwod.m");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].allocated_quantity, 0);
    EXPECT_EQ(spall_special_qty(stored("C1")), 0);
    EXPECT_EQ(stored("ASSY").on_order_qty, 0);

    fresh_company();
    put_stock("ASSY", 500000);
    in_run([] { EXPECT_EQ(create({5}), 0); });
    const auto early = rows_of<bmwod_row>("bm/bmwod.m");
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(field_text(early[0].date_required), datconv(1));
}

TEST(WorksOrderCreate, LeadTimesOfBillLines) {
    struct lead {
        int use;
        const char* text;
        int days;
    };
    const lead cases[] = {{1, "5D", 5}, {1, "2W", 14}, {1, "012W", 84}, {1, "12", 3}, {1, "D5", 3},
                          {1, "12345D", 3}, {1, "5X", 3}, {0, "5D", 3}, {1, "", 3}};
    for (const lead& c : cases) EXPECT_EQ(wo_lead_time_days(c.use, c.text, 3.7), c.days) << c.text;
}

// Two runs creating orders of one component at once: distinct numbers and
// every allocation kept.
TEST(WorksOrderCreate, TwoRunsAtOnceTakeDistinctNumbersAndKeepEveryAllocation) {
    fresh_company();
    at_once(2, [](int) {
        int failures = 0;
        for (int i = 0; i < 4; ++i)
            if (create({5}) != 0) ++failures;
        return failures;
    });
    const auto headers = rows_of<bmwoh_row>("bm/bmwoh.m");
    ASSERT_EQ(headers.size(), 8u);
    std::set<std::string> numbers;
    for (const auto& h : headers) numbers.insert(std::string(field_text(h.order_number)));
    EXPECT_EQ(numbers.size(), 8u);
    EXPECT_EQ(spall_special_qty(stored("C1")), 80);
    EXPECT_EQ(stored("ASSY").on_order_qty, 40);
}

// The uses that keep stock record maintenance from deleting a record.
TEST(WorksOrderStockUsage, BillsOrdersAndRoutesNameTheirUse) {
    fresh_company();
    set_key("WS_INSTAL", "YES");
    put_stock("FREE");
    put_stock("ROUTED");
    wsrouth_row route{};
    field_set(route.assembly, stock_test::item("ROUTED"));
    put_row("ws/wsrouth.m", route);
    in_run([] { EXPECT_EQ(create({5}), 0); });
    clear_table("bm/bmassd.m");
    in_run([] {
        EXPECT_EQ(wo_stock_usage(stored("ASSY"), 0), 1);
        EXPECT_EQ(wo_stock_usage(stored("C1"), 0), 3);
        EXPECT_EQ(wo_stock_usage(stored("ROUTED"), 1), 4);
        EXPECT_EQ(wo_stock_usage(stored("FREE"), 0), 0);
    });
    put_line("ASSY", "C2", "001", "999999", 1);
    in_run([] { EXPECT_EQ(wo_stock_usage(stored("C2"), 0), 2); });
}

// A run killed inside wo_create (waiting for the product's stock record,
// which another process holds, after its header, lines and allocations
// were written) leaves no order, line or allocation; its number stays
// taken, and a second run creates one order.
TEST(WorksOrderCreate, AKilledRunLeavesNoOrder) {
    fresh_company();
    with_row_locked("st/stock.m", stock_test::item("ASSY").c_str(), [] {
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            unsetenv("SLEEP");  // waits of a second, so that the kill finds it waiting
            db_company_open("t1");
            create({5});
            _exit(0);
        }
        usleep(1500 * 1000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        db_company_open("t1");
    });
    EXPECT_TRUE(rows_of<bmwoh_row>("bm/bmwoh.m").empty());
    EXPECT_TRUE(rows_of<bmwod_row>("bm/bmwod.m").empty());
    EXPECT_EQ(spall_special_qty(stored("C1")), 0);
    EXPECT_EQ(stored("ASSY").on_order_qty, 0);
    EXPECT_EQ(key_value("BMLASTWNO"), "000124");
    in_run([] {
        std::string number;
        EXPECT_EQ(create({5}, &number), 0);
        EXPECT_EQ(number, "000125    ");
    });
    EXPECT_EQ(rows_of<bmwoh_row>("bm/bmwoh.m").size(), 1u);
    EXPECT_EQ(rows_of<bmwod_row>("bm/bmwod.m").size(), 1u);
    EXPECT_EQ(spall_special_qty(stored("C1")), 10);
}

// BMLASTWNO at 999999 goes on at 000001.
TEST(WorksOrderCreate, TheSeriesWrapsAfter999999) {
    fresh_company();
    set_key("BMLASTWNO", "999999");
    in_run([] {
        std::string number;
        EXPECT_EQ(create({5}, &number), 0);
        EXPECT_EQ(number, "000001    ");
    });
    EXPECT_EQ(key_value("BMLASTWNO"), "000001");
}

// A bill of the alternative tables: its header (a phantom when asked)
// and one line of component with the quantity per assembly and circuit
// reference.
void put_alt_bill(const std::string& alt, const char* description, bool phantom, const char* component,
                  double per, int circuit_ref = 0) {
    bmassh_row h{};
    field_set(h.assembly, alt);
    field_set(h.description, description);
    if (phantom) field_set(h.phantom, "Y");
    put_row("bm/bmalth.m", h);
    bmassd_row l{};
    std::memcpy(l.parent_key, alt.data(), 22);
    std::memcpy(l.position, "001", 3);
    l.alternative = '0';
    std::memcpy(l.expiry_day, "999999", 6);
    field_set(l.sequence, " ");
    std::memcpy(l.comp_warehouse, "01", 2);
    field_set(l.comp_product, component);
    field_set(l.comp_type, "P");
    field_set(l.qty_decimals, "0");
    l.qty_per_bundle = per;
    l.circuit_ref = circuit_ref;
    put_row("bm/bmaltd.m", l);
}

// The alternative bill supersedes the product's own from ten days ago.
void put_superseding(const char* product, const std::string& alt) {
    bmaltx_row x{};
    const std::string own = stock_test::item(product);
    std::memcpy(x.assembly, own.data(), 22);
    std::memcpy(x.alternative, alt.data(), 22);
    std::memcpy(x.assembly_2, own.data(), 22);
    char start[24];
    std::snprintf(start, sizeof start, "%06ld", today() - 10);
    std::memcpy(x.start_day, start, 6);
    std::memset(x.end_day, ' ', 6);
    field_set(x.active, "Y");
    put_row("bm/bmaltx.m", x);
}

// An order of five ASSY with superseding bills taken without asking: the
// result, the bill choice and the line count.
int create_superseding(int* bill, int* count) {
    see_projects();
    bmwoh_row r{};
    bmwoh_x ext{};
    std::memset(&r, ' ', sizeof r);
    std::memcpy(r.warehouse, "01", 2);
    field_set(r.product, "ASSY");
    field_set(r.order_number, std::string(10, ' '));
    field_set(r.date_entered, "");
    field_set(r.date_required, "");
    r.quantity_required = 5;
    r.batch_quantity = 0;
    char out[16];
    int route = 0;
    return wo_create(r, ext, count, 0, 0, "", out, 1, 2, 0, bill, "", "", &route, "", "");
}

// With DA0492 a bill superseding the product's on the day is taken
// without asking (mode above 1): its lines are exploded and the choice
// says "S".
TEST(WorksOrderCreate, ASupersedingBillIsTakenWithAlternatives) {
    fresh_company();
    clear_table("bm/bmaltd.m");
    set_projects({"DA0492"});
    const std::string alt = "V1NEWBILL             ";
    put_alt_bill(alt, "New bill", false, "C2", 3);
    put_superseding("ASSY", alt);
    in_run([] {
        int bill = 0, count = 0;
        EXPECT_EQ(create_superseding(&bill, &count), 0);
        EXPECT_EQ(bill, 'S');
        EXPECT_EQ(count, 1);
    });
    set_projects({});
    const auto lines = rows_of<bmwod_row>("bm/bmwod.m");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(rtrim(field_text(lines[0].component)), "01C2");
    EXPECT_EQ(lines[0].quantity_required, 15);
    EXPECT_EQ(rtrim(field_text(rows_of<bmwoh_row>("bm/bmwoh.m")[0].description)), "New bill");
}

// With circuit references a phantom superseded on the day takes its lines
// and their references from the alternative tables.
TEST(WorksOrderCreate, ASupersededPhantomsLinesTakeTheAlternativeCircuitReferences) {
    fresh_company();
    for (const char* t : {"bm/bmaltd.m", "bm/bmassc.m", "bm/bmaltc.m", "bm/bmwoc.m"}) clear_table(t);
    set_projects({"DA0492"});
    set_key("BMCCTREFS", "YES");
    put_stock("PH");
    put_bill("PH", true);
    put_line("ASSY", "PH", "002", "999999", 1);
    const std::string alt = "V1NEWPHANTOM          ";
    put_alt_bill(alt, "New phantom", true, "C2", 3, 7);
    // The same reference number under the alternative bill in both tables:
    // only the alternative table's is the line's.
    for (const char* table : {"bm/bmassc.m", "bm/bmaltc.m"}) {
        bmassc_row c{};
        char key[40];
        std::snprintf(key, sizeof key, "%-22.22s%06d%03d", alt.c_str(), 7, 1);
        field_set(c.line_key, key);
        field_set(c.text, std::string(table) == "bm/bmaltc.m" ? "R7 of the new one" : "R7 of the old one");
        put_row(table, c);
    }
    put_superseding("PH", alt);
    in_run([] {
        int bill = 0, count = 0;
        EXPECT_EQ(create_superseding(&bill, &count), 0);
    });
    set_projects({});
    set_key("BMCCTREFS", "NO");
    std::vector<std::string> texts;
    for (const bmwoc_row& c : rows_of<bmwoc_row>("bm/bmwoc.m")) texts.push_back(std::string(rtrim(field_text(c.text))));
    EXPECT_EQ(texts, std::vector<std::string>{"R7 of the new one"});
}

// At a clerk's screen the order's number and its lines show on the form
// "tickover" while it is created.
TEST(WorksOrderCreate, AClerkSeesTheOrderAsItIsCreated) {
    fresh_company();
    const child_result r = in_process([] { EXPECT_EQ(create({5}), 0); }, "");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("000124"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("000124    0010"), std::string::npos) << r.transcript;
}

// A clerk's run waits for a component another user holds, saying so on
// the form "tickover", and goes on once the row is free.
TEST(WorksOrderCreate, AClerkSeesWhichStockRecordTheRunWaitsFor) {
    fresh_company();
    child_result r;
    with_row_locked_briefly("st/stock.m", stock_test::item("C1").c_str(), 800,
                            [&] { r = in_process([] { EXPECT_EQ(create({5}), 0); }, ""); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t waiting = r.transcript.find("error = \"The stock record 01C1");
    EXPECT_NE(waiting, std::string::npos) << r.transcript;
    // Cleared once the record was read, before the line is written.
    EXPECT_NE(r.transcript.find("error = \"\"", waiting), std::string::npos) << r.transcript;
    EXPECT_EQ(spall_special_qty(stored("C1")), 10);
}

// With BMMULTUNIT YES a line in another unit than the component's stock
// unit is converted to it (12 to a box of 12: 1 box per assembly); the
// unit it had is kept on the order line.
TEST(WorksOrderCreate, LineQuantitiesAreConvertedToTheStockUnit) {
    fresh_company();
    set_key("BMMULTUNIT", "YES");
    clear_table("st/stunitd.m");
    clear_table("st/stunitc.m");
    for (const char* unit : {"EA", "BOX"}) {
        stunitd_row u{};
        field_set(u.unit_code, unit);
        field_set(u.description, unit);
        field_set(u.no_of_decs, "0");
        put_row("st/stunitd.m", u);
    }
    stunitc_row c{};
    field_pad(c.from_unit, 6, "EA");
    field_pad(c.to_unit, 6, "BOX");
    c.method = ' ';
    c.conv_factor = 12;
    c.conv_method[0] = '/';
    put_row("st/stunitc.m", c);
    stock_row s = stock_test::stored("C1");
    field_set(s.unit_code, "BOX");
    put_row("st/stock.m", s);
    clear_table("bm/bmassd.m");
    put_line("ASSY", "C1", "001", "999999", 12);
    {
        const dbi_handle t(dbi_open("bm/bmassd.m", 1, 0, 1));
        bmassd_row l{};
        char key[40] = {};
        ASSERT_GE(dbi_read(t.get(), DBI_FIRST, key, 1, 1, &l, sizeof l), 0);
        field_set(l.unit, "EA");
        ASSERT_GE(dbi_rewrt(t.get(), &l, sizeof l, 0), 0);
    }
    in_run([] { EXPECT_EQ(create({5}), 0); });
    const auto lines = rows_of<bmwod_row>("bm/bmwod.m");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(rtrim(field_text(lines[0].unit)), "BOX");
    EXPECT_EQ(lines[0].quantity_required, 5);
    EXPECT_EQ(rtrim(field_text(lines[0].bill_unit, 8)), "EA");
}
