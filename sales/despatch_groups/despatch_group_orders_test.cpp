// The despatch orders of a despatch group on a temporary company: the
// orders recorded for a group, the confirmation of its despatch orders
// through despatch confirmation, and the group's orders on a picking list.
#include "sales/despatch_groups/despatch_group_orders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/despatch_groups/despatch_groups.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/read_back.h"
#include "sales/picking/picking_internal.h"
#include "tables/currencies.h"
#include "tables/despatch_groups.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using read_back::rows_of;

const auto* env = temp_company();

constexpr const char* GROUP_ORDERS = "op/opdespo.m";
constexpr const char* DETAILS = "op/opdespd.m";

std::string text(std::string_view s) { return std::string(rtrim(s)); }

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

void add_line(const char* number, int line, double ordered, double allocated) {
    opdet_row row{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(row, x, number, line, "EACH"), 0);
    row.line_type[0] = 'P';
    std::snprintf(row.warehouse, sizeof row.warehouse, "W1");
    std::snprintf(row.product, sizeof row.product, "PROD%d", line);
    row.ordered_qty = row.sell_ordered_qty = ordered;
    row.allocated_qty = row.sell_allocated_qty = allocated;
    row.net_price = row.sell_net_price = row.list_price = row.sell_list_price = 10;
    row.net_value = ordered * 10;
    row.line_state[0] = ' ';
    EXPECT_TRUE(opdet_write(FileOpen(OPDET_FILE, 1), row, x)) << number;
}

char status_of(const char* number) {
    ophead_row h{};
    ophead_x x{};
    if (!ophead_read(FileOpen(OPHEAD_FILE, 1), number, 0, h, x)) return '?';
    return h.status[0];
}

opdespo_row group_order(const char* group, const char* order, const char* despatch = "") {
    opdespo_row r{};
    std::snprintf(r.group_number, sizeof r.group_number, "%-10.10s", group);
    std::snprintf(r.source_order, sizeof r.source_order, "%-10.10s", order);
    std::snprintf(r.despatch_order, sizeof r.despatch_order, "%-10.10s", despatch);
    return r;
}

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
          std::pair{"SLYEAR", "24"}, std::pair{"SLCURRTYPE", "YR"}, std::pair{"SLPERIOD", "01"}})
        set_key(name, value);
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

class DespatchGroupOrders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/opdesp.m", DETAILS, GROUP_ORDERS, "op/oporigx.m", "op/opsect.m", "op/opdet.m",
                              "op/ophead.m", "sl/slcust.m", "ce/cencur.m"})
            clear_table(t);
        company_keys();
        set_projects({"DA0277", "DA0282"});
    }
    void TearDown() override { set_projects({}); }
};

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
    const child_result run = in_child([] {
        // Only the transfer at 'D' is a transfer to confirm.
        EXPECT_EQ(dg_confirm_transfers("000002", FileOpen(OPDESPO_FILE, 1)), 1);
        EXPECT_EQ(status_of("D4"), '6');
        EXPECT_EQ(dg_confirm_all("000001", FileOpen(OPDESPO_FILE, 1)), 2);
    }, "");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(status_of("D1"), '7') << run.transcript;
    EXPECT_EQ(status_of("D2"), '7');
    EXPECT_EQ(status_of("D4"), '6');
}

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
    // Made again, nothing changes; a group without details holds no order.
    EXPECT_EQ(dg_make_despatch_orders("000003", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0, status),
              -1);
    EXPECT_EQ(rows_of<opdespo_row>(GROUP_ORDERS).size(), 1u);
    EXPECT_EQ(dg_make_despatch_orders("000004", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0, status), 0);
}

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
    std::snprintf(r.group, sizeof r.group, "000099");
    EXPECT_EQ(dg_pick_group_orders(r), 0);
}

// A source order whose listed lines are to move: the back-order run of
// this system has no original-order path yet and says so; the order stays
// wholly as it was and its row goes, so that a later run makes it again.
TEST_F(DespatchGroupOrders, ASourceOrderTheBackOrderRunCannotSplitStaysAsItWas) {
    add_order("S1", '4');
    add_line("S1", 1, 5, 5);
    add_line("S1", 2, 5, 2);
    put_row(DETAILS, order_detail("000010", "S1"));
    char status[3] = "";
    const child_result run = in_child([&] {
        EXPECT_EQ(dg_make_despatch_orders("000010", FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), 0,
                                          status),
                  -1);
        EXPECT_EQ(status[0], 'A') << "a source order at '4' keeps the group open";
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP oo_back_orders_off"), std::string::npos) << run.transcript;
    EXPECT_TRUE(rows_of<opdespo_row>(GROUP_ORDERS).empty());
    EXPECT_EQ(status_of("S1"), '4');
    int lines = 0;
    for (const opdet_row& l : rows_of<opdet_row>("op/opdet.m")) lines += std::string(l.line_key, 2) == "S1";
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(rows_of<ophead_row>("op/ophead.m").size(), 1u) << "no despatch order was made";
}

}  // namespace
