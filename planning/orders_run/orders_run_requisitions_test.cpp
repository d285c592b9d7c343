// Requisition lines raised by the MRP orders run on a temporary company:
// the direct raise from the stock roll and the batch, the status screen,
// the schedule a recommendation is bought under, and what a refusal or a
// failed line leaves behind.
#include "planning/orders_run/orders_run.h"
#include "planning/orders_run/orders_run_internal.h"
#include "planning/orders_run/orders_run_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/second_company.h"
#include "extensions/purchasing.h"
#include "tables/common_browses.h"
#include "tables/narrative.h"
#include "tables/planning.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_contracts.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/schedule_dates.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using namespace orders_run_test;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* CLERK = "MRCLERK";

void product(const char* name, const char* buyer = "") {
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    field_set(s.product, name);
    field_set(s.description, name);
    field_set(s.number_of_dp, "0");
    field_set(s.unit_code, "EACH");
    field_set(s.buyer, buyer);
    put_row("st/stock.m", s);
}

void supplier(const char* code) {
    plsupp_row s{};
    field_set(s.supplier, code);
    field_set(s.name, code);
    put_row("pl/plsupp.m", s);
}

void clerk(double limit) {
    pouser_row u{};
    field_set(u.user_id, CLERK);
    field_set(u.users_name, "MRP clerk");
    u.authorise_limit = limit;
    put_row("po/pouser.m", u);
}

mrmrpr_row recommendation(const char* product, const char* tag, const char* order, const char* schedule = "",
                          double qty = 10) {
    mrmrpr_row m{};
    m.rec_type = 'P';
    std::memcpy(m.warehouse, "01", 2);
    std::snprintf(m.product, sizeof m.product + 1, "%-20.20s", product);
    std::memcpy(m.key_rest, "      ", 6);
    std::memcpy(m.tag_number, tag, 6);
    m.key_end = ' ';
    std::snprintf(m.supplier, sizeof m.supplier + 1, "%-8.8s", "SUPA");
    std::snprintf(m.existing_order, sizeof m.existing_order + 1, "%-10.10s", order);
    m.action = 'N';
    m.rec_date = static_cast<int32_t>(today() + 20);
    std::memcpy(m.order_warehouse, "01", 2);
    m.quantity = qty;
    m.order_qty = qty;
    m.base_price = 4.5;
    m.reference_price = 4.5;
    m.status_wanted = ' ';
    std::memset(m.works_ref, ' ', sizeof m.works_ref);
    char s[12];
    std::snprintf(s, sizeof s, "%-10.10s", schedule);
    std::memcpy(m.schedule_number, s, 10);
    return m;
}

// A schedule of supplier SUPA with one line for the lamps (a price of -1:
// none).
void schedule(const char* number, long expiry, double limit_per_order, double maximum, double used,
              double price = -1) {
    posched_row h{};
    field_set(h.schedule, number);
    h.kind = 'S';
    h.suspended = 'N';
    field_set(h.supplier_code, "SUPA");
    h.expiry_date = static_cast<int32_t>(expiry);
    put_row("po/posched.m", h);
    poschedd_row d{};
    char key[12];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    std::memcpy(d.contract, key, 10);
    std::memcpy(d.schedule_date, "000000", 6);
    field_set(d.line_number, "0001");
    field_set(d.line_type, "P");
    std::memcpy(d.warehouse, "01", 2);
    field_set(d.product, "LAMP");
    d.max_qty_action = limit_per_order;
    d.max_qty = maximum;
    d.quantity = used;
    d.price = price;
    put_row("po/poschedd.m", d);
}

poreq_row requisition_on_file(const char* number, char status, double total = 0) {
    poreq_row h{};
    h.current_status = status;
    field_set(h.requisition_number, number);
    field_set(h.supplier_code, "SUPA");
    field_set(h.required_date, datconv(today() + 40));
    h.currency_rate = 1;
    h.total_cost = total;
    put_row("po/poreq.m", h);
    return h;
}

std::string notes() { return (company->root() / "notes.txt").string(); }
void note(const std::string& s) {
    std::FILE* f = std::fopen(notes().c_str(), "a");
    std::fprintf(f, "%s\n", s.c_str());
    std::fclose(f);
}

// The batch: requisitions only, at the status typed.
std::string batch_keys(const char* status) {
    return std::string("=n\nTAB\n=r\nF9\n=") + status + "\nF9\nENTER\nF1\n";
}

// System keys a case sets, put back at the end of its scope as they were
// (a key the company had keeps its value, one it lacked is taken away):
// the cases after it cost in the company's own decimals.
class keys_given_back {
public:
    explicit keys_given_back(std::initializer_list<const char*> names) {
        for (const char* n : names) kept_.emplace_back(n, key_value(n));
    }
    ~keys_given_back() {
        for (const auto& [name, value] : kept_) set_key(name.c_str(), value == "<missing>" ? nullptr : value.c_str());
    }
    keys_given_back(const keys_given_back&) = delete;
    keys_given_back& operator=(const keys_given_back&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> kept_;
};

class OrdersRunRequisitions : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "po/poreq.m", "po/poreqe.m", "po/poreqd.m", "po/posched.m", "po/poschedd.m",
                              "po/poschedb.m", "po/pouser.m", "mr/mrmrpr.m", "pl/plsupp.m"})
            clear_table(t);
        std::remove(notes().c_str());
        setenv("VESTRA_USER", CLERK, 1);
        for (const char* k : {"PO_INSTAL", "PL_INSTAL", "MR_INSTAL", "POREQS"}) set_key(k, "YES");
        set_key("MRREQSTAT", "1");
        set_key("POJUMPAUTH", "0");
        set_key("POLASTREQ", "000010");
        for (const char* k : {"POBUYAUTH", "MRORDSTAT", "MRLOCK", "POMULTUNIT", "POREQFMT"}) set_key(k, nullptr);
        product("LAMP", "BUYER1");
        supplier("SUPA");
        clerk(1000);
    }
    void TearDown() override {
        unsetenv("VESTRA_USER");
        for (const char* k : {"POREQS", "MRREQSTAT", "POJUMPAUTH", "POLASTREQ"}) set_key(k, nullptr);
    }
};

// From the stock roll: a new requisition numbered from POLASTREQ with the
// MRP flags, line 0001 of the recommendation's quantity and price, its
// date required the line's, and the recommendation gone.
TEST_F(OrdersRunRequisitions, ADirectRaiseCreatesTheRequisition) {
    set_key("POBUYAUTH", "AUTO");
    const mrmrpr_row m = recommendation("LAMP", "000001", "");
    put_row("mr/mrmrpr.m", m);
    const child_result r = in_process(
        [&] {
            char reply[16] = {};
            const int result = raise_direct(m, reply);
            note("RESULT " + std::to_string(result) + " [" + reply + "]");
            mr_order_message(result, reply);
        },
        "=r\nF9\n=1\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM inst_status_entry"), std::string::npos) << r.transcript;
    EXPECT_NE(slurp(notes()).find("RESULT 2 [Q000011    ]"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP pq_created"), std::string::npos) << r.transcript;
    poreq_row h{};
    ASSERT_TRUE(read_row("po/poreq.m", "000011    ", h)) << r.transcript;
    EXPECT_EQ(h.current_status, '1');
    EXPECT_EQ(h.mrp_flag[0], 'Y');
    EXPECT_EQ(h.mrp_firm_planned[0], 'N');
    EXPECT_EQ(std::string(rtrim(field_text(h.supplier_code))), "SUPA");
    EXPECT_EQ(std::string(rtrim(field_text(h.requisitioner, 8))), CLERK);
    EXPECT_EQ(std::string(rtrim(field_text(h.required_date))), datconv(today() + 20));
    EXPECT_EQ(std::string(rtrim(field_text(h.buyer_id))), "BUYER1");
    EXPECT_DOUBLE_EQ(h.total_cost, 45);
    poreqd_row l{};
    ASSERT_TRUE(read_row("po/poreqd.m", "000011    0001", l));
    EXPECT_EQ(l.line_type[0], 'P');
    EXPECT_EQ(std::string(rtrim(field_text(l.product_code))), "LAMP");
    EXPECT_DOUBLE_EQ(l.quantity, 10);
    EXPECT_DOUBLE_EQ(l.stock_quantity, 10);
    EXPECT_EQ(std::string(rtrim(field_text(l.unit_code))), "EACH");
    EXPECT_DOUBLE_EQ(l.net_unit_cost, 4.5);
    EXPECT_DOUBLE_EQ(l.total_cost, 45);
    mrmrpr_row gone{};
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(m), gone));
    EXPECT_EQ(key_value("POLASTREQ").substr(0, 6), "000011");
}

// A recommendation bought under a schedule is held against the schedule
// line's limits and the schedule's expiry; a refusal leaves the
// recommendation, no requisition and the number unused, a raise adds the
// line to what the schedule line has had.
TEST_F(OrdersRunRequisitions, TheScheduleHoldsTheLine) {
    const long rec_day = today() + 20;
    const struct {
        double qty, limit, maximum, used;
        long expiry;
        const char* refusal;  // null: raised
        const char* rejected; // the count: a line refused is logged, not counted
    } cases[] = {
        {120, 100, 0, 0, 0, "The quantity is over the schedule line's limit per order", "   0"},
        {60, 0, 500, 450, 0, "The quantity would pass the schedule line's maximum", "   0"},
        {10, 0, 0, 0, rec_day - 1, "schedule SCH1 has expired", "   1"},
        {50, 100, 500, 450, 0, nullptr, "   0"},
        {10, 0, 0, 0, rec_day, nullptr, "   0"},
    };
    for (const auto& c : cases) {
        for (const char* t : {"po/poreq.m", "po/poreqd.m", "po/posched.m", "po/poschedd.m", "mr/mrmrpr.m"})
            clear_table(t);
        set_key("POLASTREQ", "000010");
        schedule("SCH1", c.expiry, c.limit, c.maximum, c.used);
        const mrmrpr_row m = recommendation("LAMP", "000002", "", "SCH1", c.qty);
        put_row("mr/mrmrpr.m", m);
        std::remove(runlog_path().c_str());
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, batch_keys("1"));
        const std::string log = slurp(runlog_path());
        poreq_row h{};
        mrmrpr_row left{};
        poschedd_row d{};
        ASSERT_TRUE(read_row("po/poschedd.m", "SCH1      0000000001", d));
        if (c.refusal) {
            EXPECT_NE(log.find(c.refusal), std::string::npos) << c.qty << log;
            EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(m), left)) << c.qty;
            EXPECT_FALSE(read_row("po/poreq.m", "000011    ", h)) << c.qty;
            EXPECT_EQ(key_value("POLASTREQ").substr(0, 6), "000010") << c.qty;
            EXPECT_NE(r.transcript.find(std::string("invalid_pq = \"") + c.rejected), std::string::npos)
                << r.transcript;
            EXPECT_DOUBLE_EQ(d.quantity, c.used);
        } else {
            EXPECT_TRUE(read_row("po/poreq.m", "000011    ", h)) << c.qty << log << r.transcript;
            EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(m), left)) << c.qty;
            EXPECT_NE(r.transcript.find("raised_pq = \"   1\""), std::string::npos) << r.transcript;
            EXPECT_DOUBLE_EQ(d.quantity, c.used + c.qty);
        }
    }
}

// A schedule by dates: the schedule line of the latest date not after the
// recommendation's, and the date line of that date or the latest before
// it, whose value limits hold the line (a value failure is logged, the
// line is not counted); the schedule's own value limits hold a schedule
// without date lines.
TEST_F(OrdersRunRequisitions, TheValueLimitsOfTheScheduleAndItsDateLines) {
    const long line_day = today() + 5;
    const struct {
        char kind;
        long date_line_day;  // 0: no date line
        double action_limit, maximum, used;
        const char* refusal;  // null: raised
    } cases[] = {
        {'B', line_day, 30, 0, 0, "The value is over the schedule's limit per order"},
        {'B', line_day - 3, 0, 100, 60, "The value would pass the schedule's maximum"},
        {'B', line_day + 1, 0, 0, 0, "schedule SCH2 has no date line for the date"},
        {'B', line_day - 3, 0, 100, 50, nullptr},
        {'S', 0, 40, 0, 0, "The value is over the schedule's limit per order"},
        {'S', 0, 0, 100, 55, nullptr},
    };
    for (const auto& c : cases) {
        for (const char* t : {"po/poreq.m", "po/poreqd.m", "po/posched.m", "po/poschedd.m", "po/poschedb.m",
                              "mr/mrmrpr.m"})
            clear_table(t);
        set_key("POLASTREQ", "000010");
        posched_row h{};
        field_set(h.schedule, "SCH2");
        h.kind = c.kind;
        h.suspended = 'N';
        field_set(h.supplier_code, "SUPA");
        if (c.kind != 'B') {
            h.max_value_action = c.action_limit;
            h.max_value = c.maximum;
            h.value = c.used;
        }
        put_row("po/posched.m", h);
        // Two lines of the lamps: the one dated after the recommendation
        // is not the one it is bought under.
        for (long day : {line_day, today() + 30}) {
            poschedd_row d{};
            char date[8];
            std::snprintf(date, sizeof date, "%6.6ld", c.kind == 'B' ? day : 0L);
            std::memcpy(d.contract, "SCH2      ", 10);
            std::memcpy(d.schedule_date, date, 6);
            field_set(d.line_number, day == line_day ? "0001" : "0002");
            field_set(d.line_type, "P");
            std::memcpy(d.warehouse, "01", 2);
            field_set(d.product, "LAMP");
            d.price = -1;
            put_row("po/poschedd.m", d);
        }
        if (c.date_line_day != 0) {
            poschedb_row b{};
            std::memcpy(b.schedule, "SCH2      ", 10);
            std::snprintf(b.date, sizeof b.date, "%6.6ld", c.date_line_day);
            b.max_value_action = c.action_limit;
            b.max_value = c.maximum;
            b.value = c.used;
            put_row("po/poschedb.m", b);
        }
        const mrmrpr_row m = recommendation("LAMP", "000012", "", "SCH2");
        put_row("mr/mrmrpr.m", m);
        std::remove(runlog_path().c_str());
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, batch_keys("1"));
        const std::string log = slurp(runlog_path());
        poreqd_row l{};
        if (c.refusal) {
            EXPECT_NE(log.find(c.refusal), std::string::npos) << c.kind << c.action_limit << log;
            EXPECT_FALSE(read_row("po/poreqd.m", "000011    0001", l));
            continue;
        }
        ASSERT_TRUE(read_row("po/poreqd.m", "000011    0001", l)) << c.kind << log << r.transcript;
        if (c.kind == 'B') {
            // Bought under the line of its date: the line is due then.
            EXPECT_EQ(l.date_required, line_day);
            poschedb_row b{};
            char key[24];
            std::snprintf(key, sizeof key, "SCH2      %6.6ld", c.date_line_day);
            ASSERT_TRUE(read_row("po/poschedb.m", key, b));
            EXPECT_DOUBLE_EQ(b.value, c.used + 45);
        } else {
            posched_row after{};
            ASSERT_TRUE(read_row("po/posched.m", "SCH2      ", after));
            EXPECT_DOUBLE_EQ(after.value, c.used + 45);
        }
    }
}

// Recommendations naming a requisition: one completed is refused; lines
// join an open one and its status comes down to the run's (never up);
// one authorised at '3' whose total passes the user's limit drops to '2'.
TEST_F(OrdersRunRequisitions, LinesJoinTheRequisitionNamed) {
    const struct {
        char status;
        double total;
        const char* run_status;
        char after;   // 0: refused
    } cases[] = {
        {'5', 0, "1", 0},
        {'3', 0, "1", '1'},
        {'0', 0, "1", '0'},
        {'3', 990, "3", '2'},
        {'3', 900, "3", '3'},
    };
    for (const auto& c : cases) {
        for (const char* t : {"po/poreq.m", "po/poreqd.m", "mr/mrmrpr.m"}) clear_table(t);
        requisition_on_file("000005", c.status, c.total);
        const mrmrpr_row a = recommendation("LAMP", "000003", "000005");
        const mrmrpr_row b = recommendation("LAMP", "000004", "000005");
        put_row("mr/mrmrpr.m", a);
        put_row("mr/mrmrpr.m", b);
        std::remove(runlog_path().c_str());
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, batch_keys(c.run_status));
        poreq_row h{};
        ASSERT_TRUE(read_row("po/poreq.m", "000005    ", h));
        poreqd_row l{};
        if (c.after == 0) {
            EXPECT_NE(slurp(runlog_path()).find("Requisition 000005 is completed"), std::string::npos)
                << r.transcript;
            EXPECT_FALSE(read_row("po/poreqd.m", "000005    0001", l));
            continue;
        }
        EXPECT_EQ(h.current_status, c.after) << c.status << c.total << r.transcript;
        EXPECT_TRUE(read_row("po/poreqd.m", "000005    0001", l));
        EXPECT_TRUE(read_row("po/poreqd.m", "000005    0002", l));
        EXPECT_DOUBLE_EQ(h.total_cost, c.total + 90);
        // The date required comes forward to the lines'.
        EXPECT_EQ(std::string(rtrim(field_text(h.required_date))), datconv(today() + 20));
    }
}

// A new requisition whose line cannot be made (a product not on file)
// leaves no header behind, and is logged without being counted.
TEST_F(OrdersRunRequisitions, AFailedFirstLineLeavesNoHeader) {
    put_row("mr/mrmrpr.m", recommendation("NOSUCH", "000006", ""));
    std::remove(runlog_path().c_str());
    const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, batch_keys("1"));
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("product 01NOSUCH is not on file"), std::string::npos) << log;
    char path[512] = {};
    buildpath(path, "POFILESDD", "poreq.m");
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    poreq_row any{};
    char k[RECORD_KEY_MAX + 1] = {};
    EXPECT_LT(dbi_read(h.get(), DBI_FIRST, k, 1, 0, &any, sizeof any), 0);
    EXPECT_NE(r.transcript.find("raised_pq = \"   0\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("invalid_pq = \"   0\""), std::string::npos) << r.transcript;
}

// The status screen: POJUMPAUTH 3 takes 0 or 3 only; 4 asks no status and
// raises at 0; a value that names no rule stops the run before it starts.
TEST_F(OrdersRunRequisitions, TheStatusFollowsTheApprovalRule) {
    const struct {
        const char* rule;
        const char* keys;
        const char* shown;  // on the screen
        char status;        // of the requisition raised, 0 none
    } cases[] = {
        {"3", "=n\nTAB\n=r\nF9\n=2\nF9\nENTER\n=3\nF9\nENTER\nF1\n", "POPUP invalid_status_3", '3'},
        {"4", "=n\nTAB\n=r\nF9\nENTER\nF1\n", "FORM results2", '0'},
        {"9", "ENTER\n", "POPUP invalid_POJUMPAUTH", 0},
    };
    for (const auto& c : cases) {
        for (const char* t : {"po/poreq.m", "po/poreqd.m", "mr/mrmrpr.m"}) clear_table(t);
        set_key("POLASTREQ", "000010");
        set_key("POJUMPAUTH", c.rule);
        put_row("mr/mrmrpr.m", recommendation("LAMP", "000007", ""));
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, c.keys);
        EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.rule << r.transcript;
        poreq_row h{};
        if (c.status == 0) {
            EXPECT_NE(r.status, 0) << c.rule;
            EXPECT_FALSE(read_row("po/poreq.m", "000011    ", h));
        } else {
            ASSERT_TRUE(read_row("po/poreq.m", "000011    ", h)) << c.rule << r.transcript;
            EXPECT_EQ(h.current_status, c.status) << c.rule;
        }
    }
}

// Where requisitions are numbered by hand the clerk types the number; one
// on file is refused.
TEST_F(OrdersRunRequisitions, NumbersTypedByHand) {
    set_key("POLASTREQ", "");
    requisition_on_file("000005", '1');
    const mrmrpr_row m = recommendation("LAMP", "000008", "");
    put_row("mr/mrmrpr.m", m);
    const child_result r = in_process(
        [&] {
            char reply[16] = {};
            note("RESULT " + std::to_string(raise_direct(m, reply)) + " [" + reply + "]");
        },
        "=r\nF9\nF9\n=000005\nF9\nENTER\n=HAND01\nF9\n");
    EXPECT_NE(r.transcript.find("POPUP requisition_used"), std::string::npos) << r.transcript;
    EXPECT_NE(slurp(notes()).find("RESULT 2 [QHAND01    ]"), std::string::npos) << r.transcript;
    poreqd_row l{};
    EXPECT_TRUE(read_row("po/poreqd.m", "HAND01    0001", l));

}

// What a new requisition takes beyond its supplier: the clerk's department
// in the analysis code PODEPTCODE names, the clerk's manager as the one to
// act next when it is raised authorised, the order date (the release date
// when the run says so), today as the day entered, the date required as a
// day, the type of MRP requisitions with its description, and the default
// account of each line coded against it.
TEST_F(OrdersRunRequisitions, WhatANewRequisitionCarries) {
    set_projects({"DA0569"});
    clear_table("ce/cenacode.m");
    clear_table("po/ponlcode.m");
    cenacode_row type{};
    std::memcpy(type.type, "061", 3);
    field_set(type.code, "MRQ");
    field_set(type.description, "Planned requisitions");
    put_row("ce/cenacode.m", type);
    set_key("PQTYPEMRP", "MRQ");
    set_key("PODEPTCODE", "2");
    set_key("NL_INSTAL", "YES");
    set_key("PONLACC", "5000");
    pouser_row u{};
    field_set(u.user_id, CLERK);
    field_set(u.users_name, "MRP clerk");
    field_set(u.manager, "BOSS");
    field_set(u.department, "STORES");
    u.authorise_limit = 1000;
    put_row("po/pouser.m", u);
    const long release = today() + 3;
    const struct {
        const char* status;
        const char* order_date;  // the run's answer
        long order_day;
        const char* authoriser;
    } cases[] = {
        {"1", "t", today(), ""},
        {"2", "r", release, "BOSS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        for (const char* t : {"po/poreq.m", "po/poreqd.m", "po/ponlcode.m", "mr/mrmrpr.m"}) clear_table(t);
        set_key("POLASTREQ", "000010");
        mrmrpr_row m = recommendation("LAMP", "000020", "");
        m.release_date = static_cast<int32_t>(release);
        put_row("mr/mrmrpr.m", m);
        const std::string keys = std::string("=n\nTAB\n=r\nTAB\nTAB\nTAB\n=") + c.order_date + "\nF9\n=" + c.status +
                                 "\nF9\nENTER\nF1\n";
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        poreq_row h{};
        poreq_x x{};
        char key[16] = "000011    ";
        FXMarkColumns(70, -1);
        ASSERT_TRUE(FileReadx(70, 1, -1, 'D', 1, key, 0, &h, &x, 0, sizeof h, sizeof x)) << r.transcript;
        EXPECT_EQ(h.current_status, c.status[0]);
        EXPECT_EQ(std::string(rtrim(field_text(h.analysis_code_2))), "STORES");
        EXPECT_EQ(std::string(rtrim(field_text(h.analysis_code_1))), "");
        EXPECT_EQ(std::string(rtrim(field_text(h.next_id))), c.authoriser);
        EXPECT_EQ(h.create_date, c.order_day);
        EXPECT_EQ(h.amend_date, today());
        EXPECT_EQ(h.buyer_date, today() + 20);
        EXPECT_EQ(std::string(x.typenum, 20), "MRQ       000011    ");
        EXPECT_EQ(std::string(rtrim(field_text(x.type_description))), "Planned requisitions");
        ponlcode_row coding{};
        ASSERT_TRUE(read_row("po/ponlcode.m", "R000011    0001        000000", coding)) << r.transcript;
        EXPECT_EQ(std::string(rtrim(field_text(coding.account))), "5000");
        EXPECT_DOUBLE_EQ(coding.value, 45);
    }
    for (const char* k : {"PQTYPEMRP", "PODEPTCODE", "NL_INSTAL", "PONLACC"}) set_key(k, nullptr);
    set_projects({});
}

// Under two-leg rates a line joining a requisition in euros is costed at
// the rates the requisition keeps, not at today's: kept at 2 (pounds times
// 2 give euros) the line of 4.50 pounds costs 9.00 euros though the rate
// table now says 1.16, at which a new requisition's line costs 5.22.
// A program that opens a second company asks that company whether the run
// raises requisitions and which analysis code carries the department.
TEST_F(OrdersRunRequisitions, ASecondCompanyAsksItsOwnRequisitionKeys) {
    open_second_company("mr3");
    for (const char* k : {"POREQS", "MRREQSTAT", "PODEPTCODE"}) set_key(k, nullptr);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    const keys_given_back given_back({"PODEPTCODE"});
    set_key("PODEPTCODE", "2");
    EXPECT_EQ(in_process([] {
                  EXPECT_EQ(mr_pq_status_wanted(), 1);
                  EXPECT_EQ(po_dept_mode(), 1);
                  ASSERT_EQ(db_company_open("mr3"), 0) << dbi_errmsg();
                  EXPECT_EQ(mr_pq_status_wanted(), 0);
                  EXPECT_EQ(po_dept_mode(), -1);
              }).status,
              0);
}

TEST_F(OrdersRunRequisitions, ALineTakesTheRatesTheRequisitionKeeps) {
    set_projects({"DA0659"});
    for (const char* t : {"ce/cencur.m", "ce/cencure.m", "ce/cerate.m"}) clear_table(t);
    currency_test::write_classic("t1");
    const keys_given_back given_back({"BASECURR", "PLCURRTYPE", "PLYEAR", "PLPERIOD"});
    set_key("BASECURR", "GBP");
    set_key("PLCURRTYPE", "YR");
    set_key("PLYEAR", "24");
    set_key("PLPERIOD", "03");
    plsupp_row sup{};
    field_set(sup.supplier, "SUPE");
    field_set(sup.name, "Euro supplier");
    std::memcpy(reinterpret_cast<char*>(&sup) + 224, "EUR", 3);
    put_row("pl/plsupp.m", sup);
    const struct {
        double kept;  // 0: a new requisition, at today's rate
        double foreign_cost;
    } cases[] = {{2, 9}, {0, 5.22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        for (const char* t : {"po/poreq.m", "po/poreqd.m", "mr/mrmrpr.m"}) clear_table(t);
        set_key("POLASTREQ", "000010");
        std::string number;
        if (c.kept != 0) {
            number = "000500";
            poreq_row h{};
            poreq_x x{};
            h.current_status = '1';
            field_set(h.requisition_number, number.c_str());
            field_set(h.supplier_code, "SUPE");
            field_set(h.currency_code, "EUR");
            field_set(h.pl_company, "t1");
            h.create_date = static_cast<int32_t>(today());
            h.currency_rate = 1;
            x.exrate1 = c.kept;
            field_set(x.exop1, "*");
            FXMarkColumns(70, -1);
            ASSERT_TRUE(FileWritex(70, 1, -1, &h, &x, 0, sizeof h, sizeof x));
        }
        mrmrpr_row m = recommendation("LAMP", "000021", number.c_str());
        std::memcpy(m.supplier, "SUPE    ", 8);
        put_row("mr/mrmrpr.m", m);
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, batch_keys("1"));
        EXPECT_EQ(r.status, 0) << r.transcript;
        poreqd_row l{};
        ASSERT_TRUE(read_row("po/poreqd.m", (c.kept != 0 ? "000500    " : "000011    ") + std::string("0001"), l))
            << r.transcript << slurp(runlog_path());
        EXPECT_NEAR(l.foreign_cost, c.foreign_cost, 0.005);
        EXPECT_NEAR(l.net_unit_cost, 4.5, 0.005);
    }
    set_projects({});
}

// Under two-leg rates a schedule line's price is in the requisition's
// currency: the line's local cost is that price through the inverse of
// the kept rate (pounds times the rate give euros), its foreign cost the
// local one through the rate, both to the cost decimals and not to whole
// units, and the totals follow for the ten lamps.
TEST_F(OrdersRunRequisitions, AScheduledPriceInTheSuppliersCurrencyIsCostedThroughTheKeptRate) {
    set_projects({"DA0659"});
    for (const char* t : {"ce/cencur.m", "ce/cencure.m", "ce/cerate.m"}) clear_table(t);
    currency_test::write_classic("t1");
    const keys_given_back given_back({"BASECURR", "PLCURRTYPE", "PLYEAR", "PLPERIOD", "STVALDEC", "LOCALDEC"});
    for (const auto& [k, v] : {std::pair{"BASECURR", "GBP"}, {"PLCURRTYPE", "YR"}, {"PLYEAR", "24"},
                                {"PLPERIOD", "03"}, {"STVALDEC", "4"}, {"LOCALDEC", "2"}})
        set_key(k, v);
    plsupp_row sup{};
    field_set(sup.supplier, "SUPA");
    field_set(sup.name, "Euro supplier");
    std::memcpy(reinterpret_cast<char*>(&sup) + 224, "EUR", 3);
    put_row("pl/plsupp.m", sup);
    const struct {
        double kept;
        const char* op;
        double price;          // the schedule line's, in euros per lamp
        double local;          // net_unit_cost
        double foreign;        // net_foreign_cost
        double total, ftotal;  // total_cost, total_fcost
    } cases[] = {
        {1.15, "*", 10, 8.6957, 10.0001, 86.96, 100},
        {1.25, "*", 3.33, 2.664, 3.33, 26.64, 33.3},
        {0.8, "/", 10, 8, 10, 80, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kept) + c.op);
        for (const char* t :
             {"po/poreq.m", "po/poreqe.m", "po/poreqd.m", "mr/mrmrpr.m", "po/posched.m", "po/poschedd.m"})
            clear_table(t);
        schedule("SCH1", 0, 0, 0, 0, c.price);
        poreq_row h{};
        poreq_x x{};
        h.current_status = '1';
        field_set(h.requisition_number, "000500");
        field_set(h.supplier_code, "SUPA");
        field_set(h.currency_code, "EUR");
        field_set(h.pl_company, "t1");
        h.create_date = static_cast<int32_t>(today());
        h.currency_rate = 1;
        x.exrate1 = c.kept;
        field_set(x.exop1, c.op);
        FXMarkColumns(70, -1);
        ASSERT_TRUE(FileWritex(70, 1, -1, &h, &x, 0, sizeof h, sizeof x));
        put_row("mr/mrmrpr.m", recommendation("LAMP", "000023", "000500", "SCH1"));
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, batch_keys("1"));
        EXPECT_EQ(r.status, 0) << r.transcript;
        poreqd_row l{};
        ASSERT_TRUE(read_row("po/poreqd.m", "000500    0001", l)) << r.transcript << slurp(runlog_path());
        EXPECT_NEAR(l.net_st_unit_cost, c.local, 1e-9);
        EXPECT_NEAR(l.net_unit_cost, c.local, 1e-9);
        EXPECT_NEAR(l.net_st_foreign_cost, c.price, 1e-9);
        EXPECT_NEAR(l.net_foreign_cost, c.foreign, 1e-9);
        EXPECT_NEAR(l.total_cost, c.total, 1e-9);
        EXPECT_NEAR(l.total_fcost, c.ftotal, 1e-9);
    }
    set_projects({});
}

// A line bought under a schedule line takes over that line's coding
// rather than the default account.
TEST_F(OrdersRunRequisitions, AScheduleLinesCodingGoesWithTheLine) {
    set_key("NL_INSTAL", "YES");
    set_key("PONLACC", "5000");
    clear_table("po/ponlcode.m");
    schedule("SCH1", 0, 0, 0, 0);
    ponlcode_row from{};
    std::snprintf(from.coding_key, sizeof from.coding_key, "S%-22.22s%06d", "SCH1      0000000001", 0);
    field_set(from.account, "6100");
    from.value = 100;
    from.base_value = 100;
    put_row("po/ponlcode.m", from);
    put_row("mr/mrmrpr.m", recommendation("LAMP", "000022", "", "SCH1"));
    const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, batch_keys("1"));
    EXPECT_EQ(r.status, 0) << r.transcript;
    ponlcode_row coding{};
    ASSERT_TRUE(read_row("po/ponlcode.m", "R000011    0001        000000", coding)) << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(coding.account))), "6100");
    for (const char* k : {"NL_INSTAL", "PONLACC"}) set_key(k, nullptr);
}

}  // namespace
