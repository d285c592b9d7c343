// Choosing the orders of a picking list and writing its rows, on a
// temporary company: the row sequence encoding, the rows of service,
// stock, batch and back-order lines byte for byte, the services rule, the
// header stamp with its audit, the sequence limit, a failed write, the
// order and line tests of the selections, the range scan, the entry
// screens under the script driver, and two processes building lists at
// once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/allocation/allocation.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/spool.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/picking/picking_create.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_notices.h"
#include "tables/common_browses.h"
#include "tables/extensions_sales.h"
#include "tables/order_picking.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_bins.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using common_test::clear_table;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

const auto* env = temp_company();

int open_table(const char* path) {
    int handle = -1;
    AOpen(path, nullptr, 0, &handle, 1, 0);
    return handle;
}

// An order header at status for customer, required on date.
void add_order(const char* order, char status, const char* customer = "C001", const char* hold = "",
               const char* date = "01/03/26") {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.customer, customer);
    field_set(h.cust_alpha, "ALPHA");
    field_set(h.date_required, date);
    h.status[0] = status;
    field_set(h.hold, hold);
    put_row("op/ophead.m", h);
}

// A line of the order: type, warehouse 01, product, ordered, for
// despatch, despatched, bin.
void add_line(const char* order, int number, char type, const char* product, double ordered, double for_despatch,
              double despatched, const char* bin = "BIN1", const char* warehouse = "01") {
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, order, number, "EA");
    l.line_type[0] = type;
    field_set(l.warehouse, warehouse);
    field_set(l.product, product);
    field_set(l.description, "Thing");
    field_set(l.unit, "EA");
    field_set(l.stock_reference, bin);
    l.ordered_qty = l.sell_ordered_qty = ordered;
    l.allocated_qty = l.sell_allocated_qty = for_despatch;
    l.despatched_qty = l.sell_despatched_qty = despatched;
    put_row("op/opdet.m", l);
}

void add_stock(const char* product, const char* warehouse = "01") {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, warehouse, product);
    stock_row s = stock_test::widget_record(key, ' ');
    field_set(s.unit_code, "EA");
    put_row("st/stock.m", s);
}

void add_service(const char* code) {
    opserv_row s{};
    field_set(s.service, code);
    field_set(s.description, "Fitting");
    field_set(s.unit, "HR");
    put_row("op/opserv.m", s);
}

std::vector<oppick_row> rows() {
    std::vector<oppick_row> out;
    const int h = dbi_open("op/oppick.m", 0, 0, 0);
    if (h < 0) return out;
    char key[64] = {};
    oppick_row r{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
    dbi_close(h, 0);
    return out;
}

std::string key_of(const oppick_row& r) { return std::string(reinterpret_cast<const char*>(&r), 42); }
double at(const oppick_row& r, int offset) {
    double d;
    std::memcpy(&d, reinterpret_cast<const char*>(&r) + offset, 8);
    return d;
}
char byte(const oppick_row& r, int offset) { return reinterpret_cast<const char*>(&r)[offset]; }
std::string text(const oppick_row& r, int offset) { return reinterpret_cast<const char*>(&r) + offset; }

ophead_row header_of(const char* order) {
    ophead_row h{};
    const int handle = dbi_open("op/ophead.m", 0, 0, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", order);
    dbi_read(handle, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    dbi_close(handle, 0);
    return h;
}

// The column audit rows of the order, raw.
std::vector<std::string> audit_rows(const char* order) {
    std::vector<std::string> out;
    const int h = dbi_open("op/opaud.m", 0, 0, 0);
    if (h < 0) return out;
    char key[128] = {};
    std::string row(186, '\0');
    char prefix[31];
    std::snprintf(prefix, sizeof prefix, "%-20.20s%-10.10s", "sop_order_header", order);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, row.data(), 186) >= 0)
        if (row.compare(0, 30, prefix) == 0) out.push_back(row);
    dbi_close(h, 0);
    return out;
}

// A run of the list 000001 over the company's tables, as the program sets
// it up: stock settings loaded, the tables open, run number 77.
// Ends the create's transaction as the program does (committed when keep):
// what the create kept for its end is told then. The status of the commit
// or abort.
int end_create(bool keep) { return keep ? dbi_commitx() : dbi_abortx(); }

struct test_run {
    oppick_run r;
    explicit test_run(char show_batches = 'n') {
        stock_test::load_settings();
        r.s.stock = st_settings();
        r.s.back_pick[0] = '\0';
        r.h.header = open_table("op/ophead.m");
        r.h.line = open_table("op/opdet.m");
        r.h.stock = open_table("st/stock.m");
        r.h.pick = open_table("op/oppick.m");
        r.h.service = open_table("op/opserv.m");
        r.h.queue = open_table("st/stque.m");
        r.h.alloc = open_table("st/stalloc.m");
        r.run_number = 77;
        r.show_batches = show_batches;
        r.mode = 'b';
        std::snprintf(r.list_no, sizeof r.list_no, "000001");
    }
    test_run(const test_run&) = delete;
    test_run& operator=(const test_run&) = delete;
    // Builds order in a transaction of its own, its header read with lock
    // first as the selections leave it. The result of the build.
    int build(const char* order) {
        dbi_beginx();
        std::snprintf(r.order, sizeof r.order, "%s", order);
        EXPECT_TRUE(ophead_read(r.h.header, order, 1, r.header, r.header_x)) << order;
        const int result = oppick_build_order(r);
        end_create(result >= 0);
        return result;
    }
};

class PickingCreate : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/oppick.m", "op/opserv.m", "st/stock.m", "st/stque.m",
                              "st/stalloc.m", "op/opaud.m", "op/opaudd.m", "sl/slcust.m", "sl/slcustloc.m"})
            clear_table(t);
        set_key("OPMULTUNIT", nullptr);
        set_key("STQTYDEC", "2");
        common_test::set_projects({});
        slcust_row c{};
        field_set(c.customer, "C001");
        put_row("sl/slcust.m", c);
    }
};

// ================================================================ sequence texts

TEST(PickingSequence, FourCharactersPerRowNumber) {
    const struct {
        int n;
        const char* text;
    } cases[] = {{0, "0000"},     {42, "0042"},     {9999, "9999"},   {10000, "A000"}, {10001, "A001"},
                 {11123, "B123"}, {35999, "Z999"},  {36000, "a000"},  {36999, "a999"}, {61999, "z999"}};
    for (const auto& c : cases) {
        char out[5] = {};
        oppick_seq_text(out, c.n);
        EXPECT_STREQ(out, c.text) << c.n;
        EXPECT_EQ(oppick_seq_number(c.text), c.n) << c.text;
    }
    EXPECT_EQ(oppick_seq_number("A0x1"), -1);
    EXPECT_EQ(oppick_seq_number("#001"), -1);
}

// ================================================================ rows of lines

// A stock line without batches: the key with a blank warehouse part (the
// warehouse at offset 102), the bin, product and sequence; the quantities,
// units and conversion; the header stamped with its audit.
TEST_F(PickingCreate, StockRowWithoutBatchesByteForByte) {
    char audited[51] = {};
    std::snprintf(audited, sizeof audited, "%-20.20s%-20.20s", "sop_order_header", "picking_status");
    audited[41] = 'N';
    audited[43] = 'Y';
    audited[45] = 'N';
    const int ah = dbi_open("op/opaudd.m", 1, 0, 1);
    ASSERT_GE(dbi_write(ah, audited, sizeof audited, 0), 0);
    dbi_close(ah, 0);
    add_order("SO1", '5');
    add_line("SO1", 1, 'P', "WIDGET", 5, 5, 1, "BIN7");
    add_stock("WIDGET");
    const auto child = in_process([] {
        test_run t;
        t.r.seq = 3;
        EXPECT_EQ(t.build("SO1"), 1);
        EXPECT_EQ(t.r.seq, 4);
        EXPECT_EQ(t.r.row_count, 1);
    });
    ASSERT_EQ(child.status, 0) << child.transcript;
    const auto got = rows();
    ASSERT_EQ(got.size(), 1u);
    const oppick_row& r = got[0];
    EXPECT_EQ(key_of(r), std::string("000001") + "  " + "BIN7      " + "WIDGET              " + "0003");
    EXPECT_EQ(text(r, 44), "SO1          1");
    EXPECT_DOUBLE_EQ(at(r, 68), 4);   // pick quantity
    EXPECT_DOUBLE_EQ(at(r, 76), 0);   // service marker
    EXPECT_DOUBLE_EQ(at(r, 84), 0);   // back-order quantity
    EXPECT_DOUBLE_EQ(at(r, 94), 77);  // run number
    EXPECT_EQ(text(r, 102), "01");
    EXPECT_EQ(text(r, 124), "Thing");
    EXPECT_EQ(text(r, 166), "EA");
    EXPECT_EQ(byte(r, 178), 'O');
    EXPECT_DOUBLE_EQ(at(r, 228), 1.0);
    EXPECT_DOUBLE_EQ(at(r, 236), 4);
    EXPECT_EQ(text(r, 244), "EA");
    EXPECT_EQ(byte(r, 251), '*');
    EXPECT_EQ(byte(r, 255), 0);
    EXPECT_EQ(std::string(rtrim(field_text(header_of("SO1").picking_status))), "000001");
    const auto audit = audit_rows("SO1");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(std::string(audit[0].c_str() + 45), "picking_status");
    EXPECT_EQ(audit[0][43], 'A');
}

// Services: a service-only order leaves nothing behind unless services
// are included; then one row per service line, its warehouse in the key
// and the service's marker, whatever its quantity.
TEST_F(PickingCreate, ServicesRule) {
    add_order("SV1", '5');
    add_line("SV1", 1, 'S', "FIT", 2, 2, 0, "", "03");
    add_line("SV1", 2, 'S', "CHECK", 1, 1, 0, "", "03");
    add_line("SV1", 3, 'C', "", 0, 0, 0);
    add_line("SV1", 4, 'S', "VISIT", 0, 0, 0, "", "03");
    add_service("FIT");
    const auto without = in_process([] {
        test_run t;
        t.r.seq = 10;
        t.r.include_services = 'n';
        EXPECT_EQ(t.build("SV1"), 0);
        EXPECT_EQ(t.r.seq, 10) << "the counter is back where it was";
        EXPECT_EQ(t.r.row_count, 0);
    });
    ASSERT_EQ(without.status, 0) << without.transcript;
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(std::string(rtrim(field_text(header_of("SV1").picking_status))), "") << "no list number";

    const auto with = in_process([] {
        test_run t;
        t.r.include_services = 'y';
        EXPECT_EQ(t.build("SV1"), 1);
    });
    ASSERT_EQ(with.status, 0) << with.transcript;
    const auto got = rows();
    ASSERT_EQ(got.size(), 3u);
    for (const auto& r : got) {
        EXPECT_EQ(key_of(r).substr(0, 8), "00000103");
        EXPECT_DOUBLE_EQ(at(r, 76), -1.0);
        const std::string product = std::string(rtrim(std::string_view(r.product, 20)));
        EXPECT_DOUBLE_EQ(at(r, 68), product == "FIT" ? 2 : product == "CHECK" ? 1 : 0) << product;
    }
    EXPECT_EQ(std::string(rtrim(field_text(header_of("SV1").picking_status))), "000001");
}

// Back-order picking with OPBACKPICK "ORDER": the stock row carries what
// is for despatch and not yet despatched, the back-order row ('P' beside a
// stock row, 'B' alone) what is back-ordered.
TEST_F(PickingCreate, BackOrderRows) {
    add_order("BO1", '5');
    add_line("BO1", 1, 'P', "WIDGET", 10, 6, 2);
    add_order("BO2", '4');
    add_line("BO2", 1, 'P', "WIDGET", 6, 0, 0);
    add_stock("WIDGET");
    const auto child = in_process([] {
        test_run t;
        t.r.s.da0609 = true;
        t.r.include_backs = 'y';
        std::snprintf(t.r.s.back_pick, sizeof t.r.s.back_pick, "ORDER");
        opdet_row line{};
        opdet_x x{};
        ASSERT_TRUE(opdet_read(t.r.h.line, "BO1", 1, 0, line, x));
        double back = 0;
        EXPECT_DOUBLE_EQ(oppick_line_pick_qty(t.r, line, x, &back), 8);
        EXPECT_DOUBLE_EQ(back, 4);
        EXPECT_EQ(t.build("BO1"), 1);
        EXPECT_EQ(t.build("BO2"), 1);
    });
    ASSERT_EQ(child.status, 0) << child.transcript;
    const auto got = rows();
    ASSERT_EQ(got.size(), 3u);
    // Key order: the back-order rows (blank location) come first.
    const oppick_row* stock = nullptr;
    std::vector<const oppick_row*> backs;
    for (const auto& r : got) {
        if (byte(r, 178) == 'O')
            stock = &r;
        else
            backs.push_back(&r);
    }
    ASSERT_NE(stock, nullptr);
    EXPECT_DOUBLE_EQ(at(*stock, 68), 4);
    ASSERT_EQ(backs.size(), 2u);
    for (const oppick_row* b : backs) {
        EXPECT_EQ(std::string(b->location, 10), std::string(10, ' '));
        EXPECT_DOUBLE_EQ(at(*b, 68), 0);
        const bool first = text(*b, 44) == "BO1          1";
        EXPECT_EQ(byte(*b, 178), first ? 'P' : 'B');
        EXPECT_DOUBLE_EQ(at(*b, 84), first ? 4 : 6);
    }
}

// A warehouse range leaves product lines of other warehouses out, never
// service lines; with separate warehouses the warehouse leads the key.
TEST_F(PickingCreate, WarehouseRangeAndSeparateWarehouses) {
    add_order("WH1", '5');
    add_line("WH1", 1, 'P', "WIDGET", 3, 3, 0, "BIN1", "01");
    add_line("WH1", 2, 'P', "WIDGET", 2, 2, 0, "BIN1", "02");
    add_line("WH1", 3, 'S', "FIT", 1, 1, 0, "", "02");
    add_stock("WIDGET", "01");
    add_stock("WIDGET", "02");
    const auto child = in_process([] {
        test_run t;
        t.r.separate_wh = 'y';
        t.r.include_services = 'y';
        std::snprintf(t.r.ranges.start_warehouse, sizeof t.r.ranges.start_warehouse, "01");
        std::snprintf(t.r.ranges.end_warehouse, sizeof t.r.ranges.end_warehouse, "01");
        EXPECT_EQ(t.build("WH1"), 1);
    });
    ASSERT_EQ(child.status, 0) << child.transcript;
    const auto got = rows();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(key_of(got[0]).substr(6, 2), "01");
    EXPECT_DOUBLE_EQ(at(got[0], 76), 0);
    EXPECT_EQ(key_of(got[1]).substr(6, 2), "02");
    EXPECT_DOUBLE_EQ(at(got[1], 76), -1.0);
}

// At 62000 rows the list is full: the order's other lines are left out
// with "out_of_seq_no".
TEST_F(PickingCreate, SequenceLimit) {
    add_order("FULL", '5');
    add_line("FULL", 1, 'P', "WIDGET", 1, 1, 0);
    add_line("FULL", 2, 'P', "GADGET", 1, 1, 0);
    add_stock("WIDGET");
    add_stock("GADGET");
    const auto child = in_process(
        [] {
            test_run t;
            t.r.seq = 61999;
            EXPECT_EQ(t.build("FULL"), 1);
            EXPECT_EQ(t.r.seq, 62000);
        },
        "ENTER\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP out_of_seq_no"), std::string::npos) << child.transcript;
    const auto got = rows();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(key_of(got[0]).substr(38, 4), "z999");
}

// A row that cannot be written fails the order: nothing of it is kept, the
// header is not stamped, and the clerk is told.
TEST_F(PickingCreate, FailedWriteLeavesTheOrderAlone) {
    add_order("DUP", '5');
    add_line("DUP", 1, 'P', "WIDGET", 2, 2, 0, "BIN1");
    add_line("DUP", 2, 'P', "GADGET", 2, 2, 0, "BIN1");
    add_stock("WIDGET");
    add_stock("GADGET");
    oppick_row taken{};
    std::memcpy(&taken, "000001  BIN1      GADGET              0001", 42);
    std::memcpy(taken.line_ref, "OTHER        1", 14);
    put_row("op/oppick.m", taken);
    const auto child = in_process(
        [] {
            test_run t;
            EXPECT_EQ(t.build("DUP"), -1);
        },
        "ENTER\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP pick_order_not_written"), std::string::npos) << child.transcript;
    const auto got = rows();
    ASSERT_EQ(got.size(), 1u) << "only the row that was there before";
    EXPECT_EQ(std::string(rtrim(field_text(header_of("DUP").picking_status))), "");
}

// Batches shown: what the line lacks is allocated from the queue, one row
// per allocation with the layer's bin and sequence; a shortfall is told.
TEST_F(PickingCreate, BatchRowsAllocate) {
    add_order("BA1", '5', "C001", "", "01/03/26");
    add_line("BA1", 1, 'P', "WIDGET", 7, 7, 0);
    add_stock("WIDGET");
    stock_test::put_passed_layer(stock_test::item("WIDGET").c_str(), "000001", 4);
    stock_test::put_passed_layer(stock_test::item("WIDGET").c_str(), "000002", 2);
    const auto child = in_process(
        [] {
            test_run t('y');
            EXPECT_EQ(t.build("BA1"), 1);
        },
        "ENTER\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP cant_allocate"), std::string::npos) << child.transcript;
    const auto got = rows();
    ASSERT_EQ(got.size(), 2u);
    double total = 0;
    for (const auto& r : got) {
        total += at(r, 68);
        EXPECT_EQ(text(r, 60).size(), 6u);
        EXPECT_EQ(text(r, 102), "01");
    }
    EXPECT_DOUBLE_EQ(total, 6);
    EXPECT_EQ(std::string(rtrim(field_text(header_of("BA1").picking_status))), "000001");

    // Nothing at all to allocate: no row, and the order stays free for a
    // later list.
    add_order("BA2", '5');
    add_line("BA2", 1, 'P', "EMPTY", 2, 2, 0);
    add_stock("EMPTY");
    const auto empty = in_process(
        [] {
            test_run t('y');
            EXPECT_EQ(t.build("BA2"), 0);
        },
        "ENTER\n");
    ASSERT_EQ(empty.status, 0) << empty.transcript;
    EXPECT_NE(empty.transcript.find("POPUP cant_allocate"), std::string::npos) << empty.transcript;
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(std::string(rtrim(field_text(header_of("BA2").picking_status))), "");
}

// A line allocated earlier to another warehouse's queue row: "bad_batch",
// that allocation is given back to its row and a new one made from the
// line's own warehouse.
TEST_F(PickingCreate, AllocationToAnotherWarehouseIsReplaced) {
    add_order("BB1", '5');
    add_line("BB1", 1, 'P', "WIDGET", 3, 3, 0);
    add_stock("WIDGET", "01");
    add_stock("WIDGET", "02");
    char other[STOCK_KEY_LENGTH + 1];
    stock_key(other, "02", "WIDGET");
    stock_test::put_passed_layer(other, "000005", 10);
    stock_test::put_passed_layer(stock_test::item("WIDGET").c_str(), "000001", 10);
    {
        // The wrong allocation: 3 of the row in warehouse 02.
        stque_row q{};
        std::memcpy(q.stock_key, other, 22);
        field_set(q.sequence, "000005");
        q.passed[0] = 'Y';
        q.quantity = 10;
        q.free_quantity = 7;
        put_row("st/stque.m", q);
        stalloc_row a{};
        char key[ALLOC_KEY_LENGTH + 1];
        std::snprintf(key, sizeof key, "%-22.22s%-6.6s%-15.15s", other, "000005", "SBB1          1");
        std::memcpy(a.queue_key, key, 28);
        std::memcpy(a.order_ref, key + 28, 15);
        a.alloc_qty = 3;
        put_row("st/stalloc.m", a);
    }
    const auto child = in_process(
        [] {
            test_run t('y');
            EXPECT_EQ(t.build("BB1"), 1);
        },
        "ENTER\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP bad_batch"), std::string::npos) << child.transcript;
    // The layers: 02 whole again, 01 gave 3.
    std::vector<stque_row> layers;
    const int qh = dbi_open("st/stque.m", 0, 0, 0);
    char key[64] = {};
    stque_row q{};
    while (dbi_read(qh, DBI_NEXT, key, 1, 0, &q, sizeof q) >= 0) layers.push_back(q);
    dbi_close(qh, 0);
    ASSERT_EQ(layers.size(), 2u);
    for (const auto& l : layers)
        EXPECT_DOUBLE_EQ(l.free_quantity, std::string(l.stock_key, 2) == "01" ? 7 : 10) << std::string(l.stock_key, 2);
    const auto got = rows();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(text(got[0], 102), "01");
    EXPECT_EQ(text(got[0], 60), "000001");
    EXPECT_DOUBLE_EQ(at(got[0], 68), 3);
}

// With bundle components in warehouse order (DA0651) the components of a
// bundle follow it sorted by warehouse and product, then the order goes
// on after them; the bundle marks say header and component.
TEST_F(PickingCreate, BundleComponentsInWarehouseOrder) {
    add_order("KIT1", '5');
    add_line("KIT1", 1, 'B', "KIT", 1, 1, 0, "BIN1", "01");
    add_line("KIT1", 2, 'P', "ZED", 1, 1, 0, "BIN1", "02");
    add_line("KIT1", 3, 'P', "ALP", 1, 1, 0, "BIN1", "01");
    add_line("KIT1", 4, 'P', "MID", 1, 1, 0, "BIN1", "01");
    for (int n : {2, 3}) {
        const int h = open_table("op/opdet.m");
        opdet_row l{};
        opdet_x x{};
        ASSERT_TRUE(opdet_read(h, "KIT1", n, 1, l, x));
        field_set(l.bundle_link, "B   1");
        ASSERT_TRUE(opdet_rewrite(h, l, x));
        dbi_close(h, 0);
    }
    for (const char* p : {"KIT", "ALP", "MID"}) add_stock(p, "01");
    add_stock("ZED", "02");
    const auto child = in_process([] {
        test_run t;
        t.r.s.da0651 = true;
        EXPECT_EQ(t.build("KIT1"), 1);
    });
    ASSERT_EQ(child.status, 0) << child.transcript;
    std::map<std::string, std::pair<std::string, char>> by_product;
    for (const auto& r : rows())
        by_product[std::string(rtrim(std::string_view(r.product, 20)))] = {key_of(r).substr(38, 4), byte(r, 255)};
    ASSERT_EQ(by_product.size(), 4u);
    EXPECT_EQ(by_product["KIT"], std::make_pair(std::string("0000"), 'H'));
    EXPECT_EQ(by_product["ALP"], std::make_pair(std::string("0001"), 'D'));
    EXPECT_EQ(by_product["ZED"], std::make_pair(std::string("0002"), 'D'));
    EXPECT_EQ(by_product["MID"], std::make_pair(std::string("0003"), '\0'));
}

// A range create builds each order in a transaction of its own: an order
// whose row cannot be written is rolled back whole (rows and counters) and
// the others are kept and stamped.
TEST_F(PickingCreate, RangeCreateOneTransactionPerOrder) {
    add_order("A100", '5');
    add_line("A100", 1, 'P', "WIDGET", 1, 1, 0);
    add_order("A200", '5');
    add_line("A200", 1, 'P', "GADGET", 1, 1, 0);
    add_order("A300", '5');
    add_line("A300", 1, 'P', "THING", 1, 1, 0);
    for (const char* p : {"WIDGET", "GADGET", "THING"}) add_stock(p);
    oppick_row taken{};
    std::memcpy(&taken, "000001  BIN1      GADGET              0001", 42);
    std::memcpy(taken.line_ref, "OTHER        1", 14);
    put_row("op/oppick.m", taken);
    const auto child = in_process(
        [] {
            test_run t;
            setapp("op", "op_pick_list", 10);
            t.r.mode = 'r';
            t.r.print_list = 'n';
            t.r.print_despatch = 'n';
            dbi_beginx();
            EXPECT_EQ(oppick_do_create(t.r), 0);
            end_create(true);
            EXPECT_EQ(t.r.row_count, 2);
            EXPECT_EQ(t.r.seq, 2);
        },
        "ENTER\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP pick_order_not_written"), std::string::npos) << child.transcript;
    std::map<std::string, std::string> seq_of;
    for (const auto& r : rows()) seq_of[std::string(rtrim(std::string_view(r.line_ref, 10)))] = key_of(r).substr(38, 4);
    EXPECT_EQ(seq_of["A100"], "0000");
    EXPECT_EQ(seq_of["A300"], "0001");
    EXPECT_EQ(seq_of["OTHER"], "0001");
    EXPECT_EQ(seq_of.count("A200"), 0u);
    EXPECT_EQ(std::string(rtrim(field_text(header_of("A100").picking_status))), "000001");
    EXPECT_EQ(std::string(rtrim(field_text(header_of("A200").picking_status))), "");
    EXPECT_EQ(std::string(rtrim(field_text(header_of("A300").picking_status))), "000001");
}

// A range create whose list is to print builds its orders in the create's
// transaction: an order whose row cannot be written fails the create, and
// nothing of it is kept (the list would otherwise stand half printed).
TEST_F(PickingCreate, RangeCreateWithItsListKeepsNothingWhenAnOrderFails) {
    add_order("A100", '5');
    add_line("A100", 1, 'P', "WIDGET", 1, 1, 0);
    add_order("A200", '5');
    add_line("A200", 1, 'P', "GADGET", 1, 1, 0);
    for (const char* p : {"WIDGET", "GADGET"}) add_stock(p);
    oppick_row taken{};
    std::memcpy(&taken, "000001  BIN1      GADGET              0001", 42);
    std::memcpy(taken.line_ref, "OTHER        1", 14);
    put_row("op/oppick.m", taken);
    const auto child = in_process(
        [] {
            test_run t;
            setapp("op", "op_pick_list", 10);
            t.r.mode = 'r';
            t.r.print_list = 'd';
            dbi_beginx();
            EXPECT_EQ(oppick_do_create(t.r), -1);
            end_create(false);
        },
        "ENTER\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP pick_order_not_written"), std::string::npos) << child.transcript;
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(std::string(rows()[0].line_ref, 5), "OTHER");
    for (const char* o : {"A100", "A200"})
        EXPECT_EQ(std::string(rtrim(field_text(header_of(o).picking_status))), "") << o;
}

// Picking's notices over an order's transaction nested in the create's:
// told once the create has ended; a notice of an order that committed is
// told only if the create commits too, while the failing order's notice
// explains a rollback.
TEST_F(PickingCreate, NoticesOfANestedOrderFollowTheCreatesEnd) {
    struct notice_case {
        const char* name;
        bool order_commits;
        bool create_commits;
        bool told;
    };
    const notice_case cases[] = {
        {"order and create commit", true, true, true},
        {"order commits, create rolled back", true, false, false},
        {"order rolled back", false, false, true},
    };
    for (const notice_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto child = in_process(
            [&] {
                setapp("op", "op_pick_list", 10);
                dbi_beginx();
                dbi_beginx();
                oppick_tell("header_locked", "N100");
                if (c.order_commits) {
                    EXPECT_EQ(dbi_commitx(), 0);
                    oppick_notices_handed_on();
                } else {
                    dbi_abortx();
                }
                end_create(c.create_commits);
            },
            "ENTER\n");
        ASSERT_EQ(child.status, 0) << child.transcript;
        const size_t told = child.transcript.find("POPUP header_locked (\"N100\")");
        EXPECT_EQ(told != std::string::npos, c.told) << child.transcript;
    }
}

// A range create passes over an order that another user holds, with
// "header_locked", and builds the others.
TEST_F(PickingCreate, RangeCreatePassesOverAHeldOrder) {
    for (const char* o : {"H100", "H200", "H300"}) {
        add_order(o, '5');
        add_line(o, 1, 'P', "WIDGET", 1, 1, 0);
    }
    add_stock("WIDGET");
    common_test::with_row_locked("op/ophead.m", "H200      ", [] {
        const auto child = in_process(
            [] {
                test_run t;
                setapp("op", "op_pick_list", 10);
                t.r.mode = 'r';
                t.r.print_list = 'n';
                dbi_beginx();
                EXPECT_EQ(oppick_do_create(t.r), 0);
                end_create(true);
                EXPECT_EQ(t.r.row_count, 2);
            },
            "ENTER\n");
        ASSERT_EQ(child.status, 0) << child.transcript;
        EXPECT_NE(child.transcript.find("POPUP header_locked (\"H200\")"), std::string::npos) << child.transcript;
    });
    EXPECT_EQ(std::string(rtrim(field_text(header_of("H100").picking_status))), "000001");
    EXPECT_EQ(std::string(rtrim(field_text(header_of("H200").picking_status))), "");
    EXPECT_EQ(std::string(rtrim(field_text(header_of("H300").picking_status))), "000001");
}

// Two processes creating lists at once take distinct list numbers and
// never allocate the same free quantity twice: one layer of 10 against two
// orders of 7 each.
TEST_F(PickingCreate, TwoProcessesAtOnce) {
    set_key("OPLASTPNO", "000200");
    for (const char* o : {"P1", "P2"}) {
        add_order(o, '5');
        add_line(o, 1, 'P', "WIDGET", 7, 7, 0);
    }
    add_stock("WIDGET");
    stock_test::put_passed_layer(stock_test::item("WIDGET").c_str(), "000001", 10);
    const std::string script = (env->root() / "two-at-once.script").string();
    {
        // A clerk answers every pop-up of a paced wait at once.
        std::ofstream out(script);
        for (int i = 0; i < 200000; ++i) out << "ENTER\n";
    }
    common_test::at_once(2, [&](int p) {
        screen_configure(script, (env->root() / ("two-at-once-" + std::to_string(p) + ".transcript")).string());
        test_run t('y');
        st_settings().run_mode = 2;
        // The number is taken on the list screen, before the create's
        // transaction begins.
        if (oppick_gen_list_key(t.r) != 0) return 1;
        dbi_beginx();
        const int built = t.build(p == 0 ? "P1" : "P2");
        if (end_create(true) < 0) return 2;
        return built == 1 ? 0 : 3;
    });
    std::set<std::string> lists;
    double picked = 0;
    for (const auto& r : rows()) {
        lists.emplace(r.list_number, 6);
        picked += at(r, 68);
    }
    EXPECT_EQ(lists.size(), 2u);
    double allocated = 0;
    const int ah = dbi_open("st/stalloc.m", 0, 0, 0);
    char key[64] = {};
    stalloc_row a{};
    while (dbi_read(ah, DBI_NEXT, key, 1, 0, &a, sizeof a) >= 0) allocated += a.alloc_qty;
    dbi_close(ah, 0);
    EXPECT_DOUBLE_EQ(allocated, 10);
    EXPECT_DOUBLE_EQ(picked, 10);
    const int qh = dbi_open("st/stque.m", 0, 0, 0);
    stque_row q{};
    char qk[64] = {};
    ASSERT_GE(dbi_read(qh, DBI_NEXT, qk, 1, 0, &q, sizeof q), 0);
    dbi_close(qh, 0);
    EXPECT_DOUBLE_EQ(q.free_quantity, 0);
    EXPECT_NE(std::string(rtrim(field_text(header_of("P1").picking_status))),
              std::string(rtrim(field_text(header_of("P2").picking_status))));
}

// What the closed spool jobs of the company hold (jobs left open or
// unfinished by a process that died are not counted).
std::string closed_jobs_text() {
    const std::string dir = (env->root() / "t1" / "spool").string();
    std::string text;
    for (const spool_info& info : spool_list(dir))
        if (info.state == "closed") text += common_test::slurp(std::filesystem::path(dir) / info.file);
    return text;
}

// A create of order Z1 in mode (batch, or range over every order) with its
// list printed, in the transaction of the program's action, in a process
// of its own under script: the
// process id (the caller waits for it or kills it), the transcript at
// transcript. The pick zone of the order's bin is no paper name, so that
// the clerk is asked about it just before the list's job is closed.
pid_t start_zone_create(char mode, const std::string& script, const std::string& transcript) {
    const std::string script_path = (env->root() / "zone-create.script").string();
    std::ofstream(script_path) << script;
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open("t1");
        screen_configure(script_path, transcript);
        setapp("op", "op_pick_list", 10);
        test_run t;
        t.r.mode = mode;
        std::snprintf(t.r.batch[0], sizeof t.r.batch[0], "Z1");
        t.r.batch_count = 1;
        t.r.print_list = 'd';
        t.r.s.da0772 = true;
        t.r.s.pick_zone = true;
        t.r.zone = 'z';
        dbi_beginx();
        const int built = oppick_do_create(t.r);
        oppick_unlock_header(t.r);
        const int committed = end_create(built >= 0);
        run_finish_handlers();
        std::fflush(nullptr);
        _exit(built == 0 && committed == 0 ? 0 : 1);
    }
    return pid;
}

// The zone's paper that cannot be set is told once the list is stored and
// its job closed, not while the create's writes hold the company: a clerk
// killed while he reads it leaves the list whole (the order on it, its row
// stored, the list printed in a closed job), and no other clerk waited on
// him meanwhile. Before, the pop-up came before the job was closed, with
// the create's transaction open.
class PickingCreateKilled : public PickingCreate, public ::testing::WithParamInterface<char> {};

TEST_P(PickingCreateKilled, AtTheZonesPaperLeavesTheListWhole) {
    const char mode = GetParam();
    add_order("Z1", '5');
    add_line("Z1", 1, 'P', "WIDGET", 4, 4, 0, "BIN-Z");
    add_stock("WIDGET");
    stkbinx1_row bin{};
    std::snprintf(bin.bin_key, sizeof bin.bin_key, "%-2.2s%-10.10s", "", "BIN-Z");
    std::snprintf(bin.zone, sizeof bin.zone, "%s", "Z.1");
    put_row("st/stkbinx1.m", bin);
    std::error_code ec;
    std::filesystem::remove_all(env->root() / "t1" / "spool", ec);
    const std::filesystem::path check = env->root() / ("zone-idle-" + std::string(1, mode));
    std::filesystem::remove(check, ec);
    const char* outer = std::getenv("VESTRA_IDLE_CHECK");
    const std::string kept = outer ? outer : "";
    setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
    const std::string transcript = (env->root() / ("zone-create-killed-" + std::string(1, mode))).string();
    const pid_t pid = start_zone_create(mode, "WAIT go\n", transcript);
    if (outer) setenv("VESTRA_IDLE_CHECK", kept.c_str(), 1);
    else unsetenv("VESTRA_IDLE_CHECK");
    ASSERT_GT(pid, 0);
    bool waiting = false;
    for (int tries = 0; tries < 400 && !waiting; ++tries) {
        waiting = common_test::slurp(transcript).find("WAIT \"go\"") != std::string::npos;
        if (!waiting) usleep(25 * 1000);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    db_company_open("t1");
    ASSERT_TRUE(waiting && WIFSIGNALED(status)) << common_test::slurp(transcript);
    EXPECT_NE(common_test::slurp(transcript).find("POPUP invalid_paper"), std::string::npos);
    EXPECT_EQ(common_test::slurp(check), "") << "the clerk's pop-up held the company's writes";
    EXPECT_EQ(std::string(rtrim(field_text(header_of("Z1").picking_status))), "000001");
    EXPECT_EQ(rows().size(), 1u);
    const std::string closed = closed_jobs_text();
    EXPECT_NE(closed.find("000001"), std::string::npos) << closed;
    EXPECT_NE(closed.find("WIDGET"), std::string::npos) << closed;
}

INSTANTIATE_TEST_SUITE_P(BatchAndRange, PickingCreateKilled, ::testing::Values('b', 'r'));

// A create whose list cannot be printed (no spool job can be made) keeps
// nothing, also when despatch notes were asked for after the list: the
// order stays free for the next list.
TEST_F(PickingCreate, ListThatCannotPrintKeepsNothing) {
    add_order("Z2", '5');
    add_line("Z2", 1, 'P', "WIDGET", 4, 4, 0);
    add_stock("WIDGET");
    const auto spool = env->root() / "t1" / "spool";
    std::error_code ec;
    std::filesystem::remove_all(spool, ec);
    std::ofstream(spool) << "not a folder";
    const auto child = in_process(
        [] {
            test_run t;
            setapp("op", "op_pick_list", 10);
            std::snprintf(t.r.batch[0], sizeof t.r.batch[0], "Z2");
            t.r.batch_count = 1;
            t.r.print_list = 'd';
            t.r.print_despatch = 'y';
            dbi_beginx();
            EXPECT_EQ(oppick_do_create(t.r), -1);
            oppick_unlock_header(t.r);
            if (dbi_intrans()) end_create(false);
        },
        "ENTER\n");
    std::filesystem::remove(spool, ec);
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP spool_not_opened"), std::string::npos) << child.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(header_of("Z2").picking_status))), "");
    EXPECT_TRUE(rows().empty());
}

// ================================================================ order tests

TEST(PickingSelection, WhichOrdersCanBeChosen) {
    const struct {
        char status;
        const char* hold;
        const char* list;
        char backs;
        bool pickable, selectable;
    } cases[] = {
        {'5', "", "", 'n', true, true},       {'6', "", "", 'n', true, true},
        {'4', "", "", 'n', false, false},     {'4', "", "", 'y', true, true},
        {'3', "", "", 'y', false, false},     {'7', "", "", 'y', false, false},
        {'5', "H", "", 'n', false, false},    {'5', "h", "", 'n', false, false},
        {'5', "", "000012", 'n', true, false}, {'6', "N", "", 'n', true, true},
    };
    for (const auto& c : cases) {
        oppick_run r;
        r.include_backs = c.backs;
        ophead_row h{};
        h.status[0] = c.status;
        field_set(h.hold, c.hold);
        field_set(h.picking_status, c.list);
        const std::string what = std::string(1, c.status) + "/" + c.hold + "/" + c.list + "/" + c.backs;
        EXPECT_EQ(oppick_order_pickable(r, h), c.pickable) << what;
        EXPECT_EQ(oppick_order_selectable(r, h), c.selectable) << what;
    }
}

TEST(PickingSelection, ProductGroupRanges) {
    const struct {
        const char *a, *b, *c, *from, *to;
        bool in;
    } cases[] = {
        {"A", "", "Z", "M", "N", true},  {"A", "", "B", "M", "N", false}, {"X", "Y", "Z", "M", "N", false},
        {"A", "", "Z", "", "", true},    {"", "", "", "M", "", false},    {"", "", "", "", "N", true},
        {"M", "", "", "M", "M", true},
    };
    for (const auto& c : cases) {
        stock_row s{};
        field_set(s.pgroup_a, c.a);
        field_set(s.pgroup_b, c.b);
        field_set(s.pgroup_c, c.c);
        EXPECT_EQ(oppick_groups_in_range(c.from, c.to, s), c.in) << c.a << "," << c.b << "," << c.c << " in " << c.from
                                                                   << "-" << c.to;
    }
}

// Requirement types with cost types installed: 'E' refuses internal
// customers in the scan and leaves every line of theirs out; 'I' takes
// only internal ones within the location range.
TEST_F(PickingCreate, RequirementTypes) {
    common_test::set_projects({"DA0432"});
    slcust_row c{};
    field_set(c.customer, "INT1");
    put_row("sl/slcust.m", c);
    field_set(c.customer, "EXT1");
    put_row("sl/slcust.m", c);
    slcustloc_row loc{};
    field_set(loc.base_key, "INT1");
    field_set(loc.internal, "y");
    field_set(loc.location, "LOC5");
    put_row("sl/slcustloc.m", loc);
    add_order("RI1", '5', "INT1");
    add_order("RE1", '5', "EXT1");
    add_line("RI1", 1, 'P', "WIDGET", 1, 1, 0);
    add_stock("WIDGET");
    const auto child = in_process([] {
        common_test::see_projects();
        test_run t;
        t.r.s.da0432 = true;
        EXPECT_TRUE(oppick_cust_location_flag("INT1"));
        EXPECT_FALSE(oppick_cust_location_flag("EXT1"));
        const struct {
            char type;
            const char* order;
            const char *from, *to;
            bool taken;
        } cases[] = {{'E', "RI1", "", "", false}, {'E', "RE1", "", "", true},  {'I', "RI1", "LOC1", "LOC9", true},
                     {'I', "RI1", "LOC6", "", false}, {'I', "RE1", "", "", false}, {'B', "RI1", "LOC6", "", false},
                     {'B', "RE1", "LOC6", "", true}};
        for (const auto& k : cases) {
            t.r.req_type = k.type;
            std::snprintf(t.r.ranges.start_location, sizeof t.r.ranges.start_location, "%s", k.from);
            std::snprintf(t.r.ranges.end_location, sizeof t.r.ranges.end_location, "%s", k.to);
            ophead_row h{};
            ophead_x x{};
            ASSERT_TRUE(ophead_read(t.r.h.header, k.order, 0, h, x));
            EXPECT_EQ(oppick_check_range(t.r, h, x), k.taken) << k.type << " " << k.order << " " << k.from;
        }
        t.r.req_type = 'E';
        EXPECT_EQ(t.build("RI1"), 0) << "every line of an internal customer is left out";
    });
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_TRUE(rows().empty());
}

// The carrier, delivery method, batch and load ranges of transport
// planning: an order planned as a whole is tested on its own details, one
// planned line by line passes when one of its lines does.
TEST_F(PickingCreate, TransportPlanningRanges) {
    clear_table("op/optrnsd.m");
    add_order("T0", '5');
    add_order("T1", '5');
    add_line("T1", 1, 'P', "WIDGET", 1, 1, 0);
    add_line("T1", 2, 'P', "WIDGET", 1, 1, 0);
    for (const auto& [key, batch] : {std::pair<const char*, const char*>{"T0        ", "B100    "},
                                     {"T1           2", "B150    "}}) {
        optrnsd_row t{};
        field_set(t.trans_key, key);
        std::memcpy(t.batch_number, batch, 8);
        std::memcpy(t.load_number, "L1      ", 8);
        put_row("op/optrnsd.m", t);
    }
    const auto child = in_process([] {
        test_run t;
        const struct {
            const char* order;
            char level;
            const char *carrier, *carrier_from, *carrier_to, *batch_from, *batch_to;
            int result;
        } cases[] = {
            {"T0", '0', "A", "", "", "", "", -1},       // nothing asked
            {"T0", '0', "A", "B", "", "", "", 0},       // carrier below the range
            {"T0", '0', "C", "B", "D", "", "", -1},     // carrier inside, no planning range
            {"T0", ' ', "C", "", "", "B100", "", 0},    // not planned at all
            {"T0", '0', "C", "", "", "B100", "", -1},   // its own details inside
            {"T0", '0', "C", "", "", "B200", "", 0},    // outside
            {"T1", '1', "C", "", "", "B100", "B200", -1},  // line 2 inside
            {"T1", '1', "C", "", "", "B300", "", 0},    // no line inside
        };
        for (const auto& c : cases) {
            oppick_ranges g;
            std::snprintf(g.carrier_from, sizeof g.carrier_from, "%s", c.carrier_from);
            std::snprintf(g.carrier_to, sizeof g.carrier_to, "%s", c.carrier_to);
            std::snprintf(g.tplan.batch_from, sizeof g.tplan.batch_from, "%s", c.batch_from);
            std::snprintf(g.tplan.batch_to, sizeof g.tplan.batch_to, "%s", c.batch_to);
            ophead_row h{};
            ophead_x x{};
            ASSERT_TRUE(ophead_read(t.r.h.header, c.order, 0, h, x));
            field_set(h.carrier, c.carrier);
            x.planning_level[0] = c.level;
            EXPECT_EQ(oppick_order_in_tplan_ranges(g, h, x, t.r.h.line), c.result)
                << c.order << " level " << c.level << " carrier " << c.carrier << " batch " << c.batch_from;
        }
    });
    ASSERT_EQ(child.status, 0) << child.transcript;
}

// An individual create: the order's rows on a new list, then, the order
// being on that list, a second create brings the list up to date instead
// of adding the order again.
TEST_F(PickingCreate, IndividualCreateNewThenExistingList) {
    add_order("IN1", '5');
    add_line("IN1", 1, 'P', "WIDGET", 5, 5, 0);
    add_stock("WIDGET");
    const auto first = in_process(
        [] {
            test_run t;
            setapp("op", "op_pick_list", 10);
            t.r.mode = 'i';
            t.r.print_list = 'n';
            std::snprintf(t.r.order, sizeof t.r.order, "IN1");
            std::snprintf(t.r.ranges.start_order, sizeof t.r.ranges.start_order, "IN1");
            dbi_beginx();
            EXPECT_EQ(oppick_do_create(t.r), 0);
            end_create(true);
            EXPECT_EQ(t.r.row_count, 1);
        },
        "");
    ASSERT_EQ(first.status, 0) << first.transcript;
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(std::string(rtrim(field_text(header_of("IN1").picking_status))), "000001");
    {
        // The order grows from 5 to 7.
        const int h = open_table("op/opdet.m");
        opdet_row l{};
        opdet_x x{};
        ASSERT_TRUE(opdet_read(h, "IN1", 1, 1, l, x));
        l.ordered_qty = l.allocated_qty = 7;
        ASSERT_TRUE(opdet_rewrite(h, l, x));
        dbi_close(h, 0);
    }
    const auto second = in_process(
        [] {
            test_run t;
            setapp("op", "op_pick_list", 10);
            t.r.mode = 'i';
            t.r.print_list = 'n';
            std::snprintf(t.r.order, sizeof t.r.order, "IN1");
            ASSERT_TRUE(ophead_read(t.r.h.header, "IN1", 0, t.r.header, t.r.header_x));
            ASSERT_TRUE(oppick_list_in_use(t.r));
            ASSERT_EQ(oppick_set_list(t.r), 0);
            dbi_beginx();
            EXPECT_EQ(oppick_do_create(t.r), 0);
            end_create(true);
        },
        "");
    ASSERT_EQ(second.status, 0) << second.transcript;
    const auto got = rows();
    ASSERT_EQ(got.size(), 1u) << "the order is not put on its list twice";
    EXPECT_DOUBLE_EQ(at(got[0], 68), 7);
    EXPECT_EQ(byte(got[0], 178), 'C');
}

// ================================================================ the range scan

// The orders a range scan takes: awaiting despatch, not held, not on a
// list, within the date range, from a start order that need not exist to
// the end of the table; a bound with a quote selects exactly its orders.
TEST_F(PickingCreate, RangeScan) {
    add_order("A100", '5');
    add_order("A200", '6', "C001", "", "15/03/26");
    add_order("A300", '5', "C001", "H");
    add_order("A400", '4');
    add_order("A500", '5', "C001", "", "01/05/26");
    add_order("A'60", '5');
    add_order("B100", '5');
    {
        ophead_row h = header_of("B100");
        field_set(h.picking_status, "000009");
        put_row("op/ophead.m", h);
    }
    const struct {
        const char *from, *to, *end_date;
        char backs;
        const char* taken;
    } cases[] = {
        {"", "", "", 'n', "A'60,A100,A200,A500,"},
        {"A150", "", "", 'n', "A200,A500,"},
        {"A150", "", "", 'y', "A200,A400,A500,"},
        {"", "", "31/03/26", 'n', "A'60,A100,A200,"},
        {"A'60", "A'60", "", 'n', "A'60,"},
        {"A100", "A200", "", 'n', "A100,A200,"},
    };
    for (const auto& c : cases) {
        const auto child = in_process([&] {
            test_run t;
            t.r.include_backs = c.backs;
            std::snprintf(t.r.ranges.start_order, sizeof t.r.ranges.start_order, "%s", c.from);
            std::snprintf(t.r.ranges.end_order, sizeof t.r.ranges.end_order, "%s", c.to);
            if (*c.end_date) t.r.ranges.end_date = datchk(c.end_date);
            std::string got;
            for (bool found = oppick_range_first(t.r); found; found = oppick_range_next(t.r)) {
                got += std::string(rtrim(field_text(t.r.header.order_number))) + ",";
                oppick_unlock_header(t.r);
            }
            oppick_range_end(t.r);
            EXPECT_EQ(got, c.taken) << c.from << ".." << c.to << " " << c.end_date << " " << c.backs;
        });
        EXPECT_EQ(child.status, 0) << child.transcript;
    }
}

// ================================================================ screens

// The batch entry refuses orders that cannot be picked in their error
// column and packs the accepted batch to the front.
TEST_F(PickingCreate, BatchEntry) {
    add_order("OK1", '5');
    add_order("HELD", '5', "C001", "H");
    add_order("OK2", '6');
    const auto child = in_process(
        [] {
            test_run t;
            setapp("op", "op_pick_list", 10);
            EXPECT_EQ(oppick_enter_batch(t.r), 9);
            EXPECT_EQ(t.r.batch_count, 2);
            EXPECT_STREQ(t.r.batch[0], "OK1");
            EXPECT_STREQ(t.r.batch[1], "OK2");
            EXPECT_STREQ(t.r.batch[2], "");
            EXPECT_TRUE(oppick_batch_next(t.r));
            EXPECT_STREQ(t.r.order, "OK1");
            oppick_unlock_header(t.r);
            EXPECT_TRUE(oppick_batch_next(t.r));
            EXPECT_STREQ(t.r.order, "OK2");
            oppick_unlock_header(t.r);
            EXPECT_FALSE(oppick_batch_next(t.r));
        },
        "=OK1\nTAB\n=HELD\nTAB\n=NONE\nF9\n"
        "=\nTAB\n=\nTAB\n=OK2\nF9\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("order_error[2] = \"Wrong status\""), std::string::npos) << child.transcript;
    EXPECT_NE(child.transcript.find("order_error[3] = \"Not on file\""), std::string::npos) << child.transcript;
}

// The individual entry: an order that cannot be picked is refused with
// its message; a good one is shown with its lines, paged with F6, and
// taken after "ok_to_update".
TEST_F(PickingCreate, IndividualEntry) {
    add_order("DONE", '7');
    add_order("GOOD", '5');
    for (int n = 1; n <= 12; ++n) add_line("GOOD", n, 'P', ("P" + std::to_string(n)).c_str(), 3, 2, 1);
    const auto child = in_process(
        [] {
            test_run t;
            setapp("op", "op_pick_list", 10);
            ASSERT_EQ(oppick_get_so(t.r), 9);
            EXPECT_STREQ(t.r.order, "GOOD");
            EXPECT_FALSE(t.r.list_in_use);
            EXPECT_EQ(oppick_get_details(t.r), 9);
        },
        "=NOSUCH\nF9\nENTER\n=DONE\nF9\nENTER\n=GOOD\nF9\nF6\nF9\nF9\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP no_sales_order (\"NOSUCH\")"), std::string::npos) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP not_awaiting_des (\"DONE\")"), std::string::npos) << child.transcript;
    EXPECT_NE(child.transcript.find("wh_prod[1] = \"P1\""), std::string::npos) << child.transcript;
    EXPECT_NE(child.transcript.find("wh_prod[1] = \"P10\""), std::string::npos) << "the second page";
    EXPECT_NE(child.transcript.find("qty_pick[1] = \"1.00\""), std::string::npos) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP ok_to_update"), std::string::npos) << child.transcript;
}

// F2 on the batch entry browses only the orders that can be chosen;
// the rows marked with the space bar become the batch after F9 and
// "F9_to_confirm".
TEST_F(PickingCreate, BatchBrowseOffersChoosableOrders) {
    add_order("OK1", '5');
    add_order("HELD", '5', "C001", "H");
    add_order("OK2", '6');
    add_order("LISTED", '5');
    {
        ophead_row h = header_of("LISTED");
        field_set(h.picking_status, "000004");
        put_row("op/ophead.m", h);
    }
    const auto child = in_process(
        [] {
            test_run t;
            setapp("op", "op_pick_list", 10);
            EXPECT_EQ(oppick_enter_batch(t.r), 9);
            EXPECT_EQ(t.r.batch_count, 2);
            EXPECT_STREQ(t.r.batch[0], "OK1");
            EXPECT_STREQ(t.r.batch[1], "OK2");
        },
        "F2\nSPACE\nDOWN\nSPACE\nF9\nF9\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    const auto browse = child.transcript.find("BROWSE");
    ASSERT_NE(browse, std::string::npos) << child.transcript;
    const std::string page = child.transcript.substr(browse, child.transcript.find("POPUP", browse) - browse);
    EXPECT_EQ(page.find("HELD"), std::string::npos) << page;
    EXPECT_EQ(page.find("LISTED"), std::string::npos) << page;
    EXPECT_NE(page.find("Awaiting despatch"), std::string::npos) << page;
}

// The range screen's checks, each putting the clerk back on its field.
TEST_F(PickingCreate, RangeScreenChecks) {
    const auto child = in_process(
        [] {
            test_run t;
            setapp("op", "op_pick_list", 10);
            EXPECT_EQ(oppick_range_screen(t.r), 9);
            EXPECT_STREQ(t.r.ranges.start_order, "A1");
            EXPECT_EQ(t.r.ranges.end_date, 999999);
            EXPECT_STREQ(t.r.ranges.end_customer_order, "AA");
        },
        "=B1\nTAB\n=A1\nF9\nENTER\n"
        "=A1\nTAB\n=B1\nTAB\n=02/02/26\nTAB\n=01/02/26\nF9\nENTER\n"
        "=\nTAB\n=\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n"
        "=ZZ\nTAB\n=AA\nF9\nENTER\n"
        "=\nF9\n");
    ASSERT_EQ(child.status, 0) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP bad_so_range"), std::string::npos) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP bad_date_range"), std::string::npos) << child.transcript;
    EXPECT_NE(child.transcript.find("POPUP bad_cust_order_range"), std::string::npos) << child.transcript;
}

}  // namespace
