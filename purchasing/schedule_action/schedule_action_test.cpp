// Call-offs of purchase schedules on the temporary company: the limits of
// schedule lines, schedules and blanket dates, the actioned totals, the
// value rules and the copy of blanket dates, and the index keys.
#include "purchasing/schedule_action/schedule_action.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "purchasing/schedule_action/schedule_dates.h"
#include "purchasing/schedule_action/schedule_req_lines.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

namespace {

using namespace common_test;
using namespace contract_test;

TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

contract_header schedule_s1() {
    contract_header h{};
    std::snprintf(h.schedule, sizeof h.schedule, "%-10.10s", "S1");
    h.kind = 'C';
    h.max_value = 1000;
    h.max_value_action = 300;
    return h;
}

contract_line line_of(double max_qty, double action_qty, double actioned = 0) {
    contract_line l{};
    l.max_qty = max_qty;
    l.max_qty_action = action_qty;
    l.quantity = actioned;
    l.price = 50;
    return l;
}

poreqd_row req_line(double qty, double price) {
    poreqd_row r{};
    r.quantity = qty;
    r.stock_quantity = qty;
    r.total_fcost = qty * price;
    return r;
}

TEST(ScheduleLimits, QuantityAndValueLimitsOfOneCallOff) {
    struct {
        double max_qty, action_qty, actioned, qty, price, schedule_max, schedule_action, actioned_value;
        const char* refusal;
    } cases[] = {
        {10, 4, 0, 5, 50, 1000, 300, 0, "qty_action_limit"},
        {10, 4, 0, 4, 50, 1000, 300, 0, nullptr},
        {10, 0, 8, 3, 50, 1000, 300, 0, "qty_max_limit"},
        {0, 0, 50, 1000, 0.1, 0, 0, 0, nullptr},  // 0 is no limit
        {10, 4, 0, 4, 100, 1000, 300, 0, "value_action_limit"},
        {10, 4, 0, 4, 50, 1000, 300, 900, "value_max_limit"},
    };
    for (const auto& c : cases) {
        set_key("POACTVAL", nullptr);
        const child_result r = in_child([&] {
            setapp("pq", "schedule_action", 10);
            contract_header s = schedule_s1();
            s.max_value = c.schedule_max;
            s.max_value_action = c.schedule_action;
            s.value = c.actioned_value;
            const contract_line l = line_of(c.max_qty, c.action_qty, c.actioned);
            EXPECT_EQ(posched_limits_check(req_line(c.qty, c.price), &s, nullptr, &l), c.refusal ? 0 : 1)
                << "qty " << c.qty << " price " << c.price;
        }, c.refusal ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.refusal) EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.refusal)) << r.transcript;
        else EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    }
}

TEST(ScheduleLimits, ActionedTotalsAndTheRunningActionValue) {
    set_key("POACTVAL", "REQ");
    const child_result r = in_child([] {
        setapp("pq", "schedule_action", 10);
        posched_action_total_set(0);
        contract_header s = schedule_s1();
        contract_line l = line_of(10, 4);
        const poreqd_row first = req_line(4, 50);
        ASSERT_EQ(posched_limits_check(first, &s, nullptr, &l), 1);
        posched_actioned_add(first, &s, nullptr, &l);
        EXPECT_DOUBLE_EQ(l.quantity, 4);
        EXPECT_DOUBLE_EQ(s.value, 200);
        EXPECT_DOUBLE_EQ(posched_action_total(), 200);
        // A second line passes the action value with the first.
        contract_line other = line_of(0, 0);
        EXPECT_EQ(posched_limits_check(req_line(3, 50), &s, nullptr, &other), 0);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP value_action_limit")) << r.transcript;

    set_key("POACTVAL", nullptr);
    const child_result off = in_child([] {
        posched_action_total_set(0);
        contract_header s = schedule_s1();
        posched_actioned_add(req_line(4, 50), &s, nullptr, nullptr);
        EXPECT_DOUBLE_EQ(posched_action_total(), 0) << "only REQ keeps the running total";
        EXPECT_DOUBLE_EQ(s.value, 200);
    });
    EXPECT_EQ(off.status, 0) << off.transcript;
}

TEST(ScheduleLimits, ABlanketCallOffGrowsOnlyItsDate) {
    const child_result r = in_child([] {
        setapp("pq", "schedule_action", 10);
        contract_header s = schedule_s1();
        s.kind = 'B';
        blanket_date_line d{};
        d.max_value = 500;
        d.max_value_action = 150;
        EXPECT_EQ(posched_limits_check(req_line(4, 50), &s, &d, nullptr), 0);
        const poreqd_row ok = req_line(2, 50);
        EXPECT_EQ(posched_limits_check(ok, &s, &d, nullptr), 1);
        posched_actioned_add(ok, &s, &d, nullptr);
        EXPECT_DOUBLE_EQ(d.value, 100);
        EXPECT_DOUBLE_EQ(s.value, 0);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP value_action_limit")) << r.transcript;
}

TEST(ScheduleDates, TheValueRulesOfADate) {
    struct {
        double max, action, value;
        const char* refusal;
    } cases[] = {
        {0, 500, 0, ""},
        {100, 150, 0, "invalid_value"},
        {-1, 0, 0, "invalid_value"},
        {100, 50, 120, "invalid_value"},
        {100, -5, 0, "invalid_value_action"},
        {100, 100, 100, ""},
    };
    for (const auto& c : cases) {
        blanket_date_line row{};
        row.max_value = c.max;
        row.max_value_action = c.action;
        row.value = c.value;
        EXPECT_STREQ(posched_date_line_refusal(row), c.refusal) << c.max << "/" << c.action << "/" << c.value;
    }
}

class ScheduleDateLines : public ::testing::Test {
protected:
    void SetUp() override {
        clear_contracts();
        clear_table(path_of(POSCHEDB_FILE, "poschedb.m").c_str());
    }
};

blanket_date_line put_date(const char* schedule, long day, double max, double action, double value) {
    blanket_date_line row{};
    const std::string key = posched_date_key(schedule, day);
    std::memcpy(&row, key.data(), BLANKET_DATE_KEY);
    row.max_value = max;
    row.max_value_action = action;
    row.value = value;
    put_row(path_of(POSCHEDB_FILE, "poschedb.m").c_str(), row);
    return row;
}

TEST_F(ScheduleDateLines, AnActionedDateKeepsItsLimitsAndANewDateMustBeFree) {
    put_date("B1", today(), 1000, 100, 20);
    const child_result r = in_child([] {
        setapp("pq", "schedule_dates", 10);
        contract_header s{};
        std::snprintf(s.schedule, sizeof s.schedule, "%-10.10s", "B1");
        s.kind = 'B';
        const int handle = FileOpen(POSCHEDB_FILE, 1);
        char entry[BLANKET_DATE_ENTRY] = {};
        std::snprintf(entry, sizeof entry, "%s", posched_date_key("B1", today()).c_str());
        date_line_texts t{};
        std::snprintf(t.max_value, sizeof t.max_value, "2000");
        std::snprintf(t.max_value_action, sizeof t.max_value_action, "100");
        blanket_date_line row{};
        EXPECT_EQ(posched_date_line_check(handle, s, entry, t, true, 2, row), 0);
        // A new line on a date already there.
        char fresh[BLANKET_DATE_ENTRY] = {};
        std::snprintf(t.date, sizeof t.date, "%s", datconv(today()).c_str());
        EXPECT_EQ(posched_date_line_check(handle, s, fresh, t, true, 2, row), 0);
        // A new date is written with no value actioned.
        std::snprintf(t.date, sizeof t.date, "%s", datconv(today() + 10).c_str());
        std::snprintf(t.max_value, sizeof t.max_value, "0");
        std::snprintf(t.max_value_action, sizeof t.max_value_action, "500");
        EXPECT_EQ(posched_date_line_check(handle, s, fresh, t, true, 2, row), 1);
        EXPECT_EQ(std::string(fresh), posched_date_key("B1", today() + 10));
        blanket_date_line stored{};
        ASSERT_TRUE(posched_date_line_find(handle, s, today() + 10, stored));
        EXPECT_DOUBLE_EQ(stored.max_value_action, 500);
        EXPECT_DOUBLE_EQ(stored.value, 0);
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP cannot_amend")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP date_exists")) << r.transcript;
}

TEST_F(ScheduleDateLines, CopyingOntoADateThatIsTakenCopiesNothing) {
    put_date("B1", today(), 1000, 100, 20);
    put_date("B1", today() + 5, 1000, 100, 0);
    const child_result r = in_child([] {
        const int handle = FileOpen(POSCHEDB_FILE, 1);
        EXPECT_EQ(posched_date_lines_copy("B1", datconv(today() + 5).c_str(), handle), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "BROWSE")) << "no browse is offered for a taken date: " << r.transcript;
}

TEST(ScheduleIndexKeys, TheKeysOfTheLineIndex) {
    contract_line l{};
    const std::string key = contract_line_key("S1", nullptr, 7);
    std::memcpy(&l, key.data(), CONTRACT_LINE_KEY);
    l.line_type[0] = 'P';
    std::memcpy(l.warehouse, "01", 2);
    field_set(l.product, "SHIRT");
    char key1[38];
    poschddm_line_key(key1, l);
    EXPECT_EQ(std::string(key1), "01SHIRT               S1        P0007");
    EXPECT_STREQ(posched_detail_key(l), "S1        P0007");
    char rebuilt[38];
    std::memset(rebuilt, '.', sizeof rebuilt);
    posched_key3_split("S1        P0007", rebuilt);
    EXPECT_EQ(std::string(rebuilt + 22, 15), "S1        P0007");
}

}  // namespace
