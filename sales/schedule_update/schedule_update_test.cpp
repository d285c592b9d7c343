// The scheduled-order update on the temporary company: call-off rows,
// schedule details and headers after an order's invoice, invoicing by
// order, a row already invoiced, missing schedule rows, a consolidated
// invoice of two orders, and the invoice run updating the schedules with
// its services in place.
#include "sales/schedule_update/schedule_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/same_process.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/testing/backend_company.h"
#include "sales/invoice_run/invoice_run_test_support.h"

namespace {

using namespace invoice_run_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
#define TEXT(f) text(f, sizeof f)

// Schedule S1 with its detail S1/001 for W1/P1 (3 despatched, 30.00 so
// far) and one call-off per order reference given, each required 7 and
// invoiced 10.00 so far, with the status given.
void schedule(std::initializer_list<std::pair<const char*, char>> calloffs, bool with_detail = true,
              bool with_header = true) {
    for (const char* t : {"so/sohead.m", "so/sodet.m", "so/sosdet.m"}) clear_table(t);
    sohead_row h{};
    field_set(h.schedule_ref, "S1");
    if (with_header) put_row("so/sohead.m", h);
    sodet_row d{};
    field_set(d.detail_key, "S1             001");
    field_set(d.warehouse, "W1");
    field_set(d.product, "P1");
    field_set(d.description, "Blue shirts");
    d.despatched_total = 3;
    d.value_total = 30;
    if (with_detail) put_row("so/sodet.m", d);
    int n = 0;
    for (const auto& [ref, status] : calloffs) {
        sosdet_row c{};
        char key[32];
        std::snprintf(key, sizeof key, "S1             001%03d", ++n);
        field_set(c.calloff_key, key);
        field_set(c.order_reference, ref);
        c.status[0] = status;
        field_set(c.delivery_point, "DP1");
        c.required_qty = 7;
        c.invoiced_value = 10;
        put_row("so/sosdet.m", c);
    }
}

// The order, invoiced as INV0000001 on 15/01/24, despatched 10/01/24,
// with a line of W1/P1 per quantity given (value ten times the quantity)
// and a line of another product.
ophead_row invoiced_order(const char* order, std::initializer_list<double> quantities, char status = '8') {
    add_order(order, status, 0);
    ophead_row h = read_order(order);
    std::memcpy(h.reserved_354, "INV0000001", 10);
    field_set(h.invoice_date, "15/01/24");
    field_set(h.date_despatched, "10/01/24");
    put_row("op/ophead.m", h);
    int n = 0;
    for (double q : quantities) {
        opdet_row l = line(order, ++n, 'P', 10, q);
        field_set(l.warehouse, "W1");
        field_set(l.product, "P1");
        l.net_value = 10 * q;
        l.sell_despatched_qty = 10 * q;
        put_row("op/opdet.m", l);
    }
    opdet_row other = line(order, ++n, 'P', 10, 99);
    field_set(other.warehouse, "W1");
    field_set(other.product, "P2");
    put_row("op/opdet.m", other);
    return h;
}

sosdet_row calloff(int n) {
    sosdet_row c{};
    const dbi_handle h(dbi_open("so/sosdet.m", 0, 0, 0));
    char key[32];
    std::snprintf(key, sizeof key, "S1             001%03d", n);
    dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &c, sizeof c);
    return c;
}

sodet_row detail() {
    sodet_row d{};
    const dbi_handle h(dbi_open("so/sodet.m", 0, 0, 0));
    char key[32] = "S1             001";
    dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &d, sizeof d);
    return d;
}

sohead_row schedule_header() {
    sohead_row s{};
    const dbi_handle h(dbi_open("so/sohead.m", 0, 0, 0));
    char key[32] = "S1             ";
    dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &s, sizeof s);
    return s;
}

// The update of the order through the company's tables.
int update(const ophead_row& order, int by_order) {
    const dbi_handle lines(dbi_open("op/opdet.m", 1, 0, 1));
    const dbi_handle header(dbi_open("so/sohead.m", 1, 0, 1));
    const dbi_handle calloffs(dbi_open("so/sosdet.m", 1, 0, 1));
    const dbi_handle details(dbi_open("so/sodet.m", 1, 0, 1));
    so_tables t{lines.get(), header.get(), calloffs.get(), details.get()};
    dbi_transaction transaction;
    const int result = order.status[0] == 'C' ? so_open_order_header(order, 2, t, by_order)
                                               : so_update_schedule(order, 2, t, by_order);
    transaction.commit();
    return result;
}

int report_lines() {
    const std::string log = slurp(runlog_path());
    int n = 0;
    for (size_t at = log.find("Blue shirts"); at != std::string::npos; at = log.find("Blue shirts", at + 1)) ++n;
    return n;
}

class ScheduleUpdate : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        fresh();
    }
    void TearDown() override {
        set_key("SOFILESDD", nullptr);
        BackendCompanyTest::TearDown();
    }
    // A clean company for the next case.
    void fresh() {
        engine_company();
        set_key("SOFILESDD", "so");
        fs::create_directories(env->root() / company() / "so");
        std::error_code ec;
        fs::remove(runlog_path(), ec);
    }
};
BACKEND_TESTS(ScheduleUpdate);

// The call-off of the order becomes 'I' with the invoice date, the invoice
// number and its value; the detail adds the quantity and value and keeps
// the last ones; the header takes the despatch date; one report line.
TEST_P(ScheduleUpdate, InvoicedOrderUpdatesItsCallOff) {
    schedule({{"ORD1", 'O'}});
    EXPECT_EQ(update(invoiced_order("ORD1", {5}), 0), -1);
    const sosdet_row c = calloff(1);
    EXPECT_EQ(c.status[0], 'I');
    EXPECT_EQ(TEXT(c.invoice_date), "15/01/24");
    EXPECT_DOUBLE_EQ(c.invoiced_value, 60);
    EXPECT_EQ(TEXT(c.order_reference), "INV0000001");
    const sodet_row d = detail();
    EXPECT_DOUBLE_EQ(d.despatched_total, 8);
    EXPECT_DOUBLE_EQ(d.value_total, 80);
    EXPECT_DOUBLE_EQ(d.net_value_total, 50);
    EXPECT_DOUBLE_EQ(d.last_despatched, 5);
    EXPECT_DOUBLE_EQ(d.last_value, 50);
    EXPECT_EQ(TEXT(d.last_despatch), "10/01/24");
    EXPECT_EQ(TEXT(schedule_header().last_despatch), "10/01/24");
    EXPECT_EQ(report_lines(), 1);
    const std::string log = slurp(runlog_path());
    EXPECT_TRUE(std::regex_search(log, std::regex("W1 +P1 +Blue shirts +order ORD1 +required +7.00 +despatched "
                                                  "+5.00 on 10/01/24 +schedule S1 +point DP1 +invoice INV0000001")))
        << log;
}

// Two lines of one product: both quantities added, two report lines.
TEST_P(ScheduleUpdate, TwoLinesOfOneProduct) {
    schedule({{"ORD1", 'O'}});
    EXPECT_EQ(update(invoiced_order("ORD1", {5, 2}), 0), -1);
    EXPECT_DOUBLE_EQ(detail().despatched_total, 10);
    EXPECT_DOUBLE_EQ(calloff(1).invoiced_value, 80);
    EXPECT_EQ(report_lines(), 2);
}

// The call-off's status and invoicing by order: by order a back order
// "ORD1/2" updates the call-offs of "ORD1", rows already 'I' again, the
// reference kept; otherwise a row already 'I' stops the update with
// "so_missing".
TEST_P(ScheduleUpdate, StatusAndInvoicingByOrder) {
    struct status_case {
        const char* name;
        const char* order;
        const char* reference;
        char status;
        int by_order;
        int result;
        char status_after;
        const char* reference_after;
    };
    const status_case cases[] = {
        {"by order, back order", "ORD1/2", "ORD1", 'O', -1, -1, 'I', "ORD1"},
        {"by order, already invoiced", "ORD1/2", "ORD1", 'I', -1, -1, 'I', "ORD1"},
        {"already invoiced", "ORD1", "ORD1", 'I', 0, 0, 'I', "ORD1"},
        {"back order not by order", "ORD1/2", "ORD1", 'O', 0, -1, 'O', "ORD1"},
    };
    for (const status_case& c : cases) {
        fresh();
        schedule({{c.reference, c.status}});
        EXPECT_EQ(update(invoiced_order(c.order, {5}), c.by_order), c.result) << c.name;
        const sosdet_row row = calloff(1);
        EXPECT_EQ(row.status[0], c.status_after) << c.name;
        EXPECT_EQ(TEXT(row.order_reference), c.reference_after) << c.name;
        const bool updated = row.invoiced_value == 60;
        EXPECT_EQ(updated, c.result == -1 && c.status_after == 'I') << c.name;
        const std::string log = slurp(runlog_path());
        EXPECT_EQ(log.find("not found in the call-off file") != std::string::npos, c.result == 0) << c.name << log;
    }
}

// A missing schedule detail or header is logged with its key and the
// table's text; the call-off row is left and the update goes on.
TEST_P(ScheduleUpdate, MissingScheduleRowsAreLogged) {
    struct missing_case {
        bool detail, header;
        const char* line;
    };
    const missing_case cases[] = {{false, true, "S1             001 not found in the schedule detail file"},
                                  {true, false, "S1 not found in the schedule header file"}};
    for (const missing_case& c : cases) {
        fresh();
        schedule({{"ORD1", 'O'}}, c.detail, c.header);
        EXPECT_EQ(update(invoiced_order("ORD1", {5}), 0), -1);
        EXPECT_EQ(calloff(1).status[0], 'O');
        const std::string log = slurp(runlog_path());
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
}

// A consolidated invoice of two orders updates the call-offs of both, each
// with the invoice's number.
TEST_P(ScheduleUpdate, ConsolidatedInvoiceUpdatesBothOrders) {
    schedule({{"ORD1", 'O'}, {"ORD2", 'O'}});
    invoiced_order("ORD1", {5}, '8');
    invoiced_order("ORD2", {2}, '8');
    add_order("000501", 'C', 0);
    ophead_row inv = read_order("000501");
    std::memcpy(inv.reserved_354, "INV0000009", 10);
    put_row("op/ophead.m", inv);
    const char* sources[] = {"ORD1", "ORD2", "ORD2"};
    for (int i = 0; i < 3; ++i) {
        opdet_row l = line("000501", i + 1, 'P', 10, 1);
        field_set(l.source_order, sources[i]);
        put_row("op/opdet.m", l);
    }
    EXPECT_EQ(update(inv, 0), -1);
    for (int n : {1, 2}) {
        EXPECT_EQ(calloff(n).status[0], 'I') << n;
        EXPECT_EQ(TEXT(calloff(n).order_reference), "INV0000009") << n;
    }
    EXPECT_DOUBLE_EQ(detail().despatched_total, 3 + 5 + 2);
}

// The invoice run with scheduled orders and its services in place: the
// invoiced order's call-off takes the run's document number, no
// "so_errors".
TEST_P(ScheduleUpdate, InvoiceRunUpdatesTheSchedules) {
    schedule({{"ORD1", 'O'}});
    invoiced_order("ORD1", {5}, '7');
    set_key("SO_INSTAL", "YES");
    const std::string selection = selection_file();
    const child_result r = in_process([&] {
        install_doubles(invp_context().units);
        opinv_set_later_services(opinv_later_services_built());
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), OPINV_DONE);
        opinv_set_later_services(nullptr);
    }, "", company());
    set_key("SO_INSTAL", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("so_errors"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_order("ORD1").status[0], '8');
    const sosdet_row c = calloff(1);
    EXPECT_EQ(c.status[0], 'I');
    EXPECT_EQ(TEXT(c.order_reference), "OP/0000125");
    EXPECT_DOUBLE_EQ(detail().despatched_total, 8);
}

}  // namespace
