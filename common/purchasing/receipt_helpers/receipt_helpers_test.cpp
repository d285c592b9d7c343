// The stock services around a purchase receipt: the supplier's last price,
// the back-to-back sales line that receives the goods and the allocation
// of the layers received to it; the time of day as it is entered and
// checked, and the receipt-time readers.
#include "common/purchasing/receipt_helpers/receipt_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/testing/read_back.h"
#include "tables/extensions_stock.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;
using read_back::rows_of;
using read_back::count_of;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* SUPPLIER_ROWS = "po/posinf.m";
constexpr const char* LAYERS = "st/stque.m";
constexpr const char* ALLOCATIONS = "st/stalloc.m";

stock_row widget() {
    stock_row s{};
    stock_row_key_set(s, "W1", "WIDGET");
    field_set(s.unit_code, "EACH");
    return s;
}

// ---------------------------------------------------------------- supplier price

std::string supplier_key(const char* supplier, const char* product) {
    char k[32];
    std::snprintf(k, sizeof k, "%-8.8s%-22.22s", supplier, product);
    return k;
}

void put_supplier_row(const std::string& key, double price) {
    posinf_row r{};
    field_set(r.supplier_key, key);
    r.last_price = price;
    put_row(SUPPLIER_ROWS, r);
}

double supplier_price(const std::string& key) {
    for (const posinf_row& r : rows_of<posinf_row>(SUPPLIER_ROWS))
        if (std::string(field_text(r.supplier_key)) == key) return r.last_price;
    return -999;
}

TEST(SupplierPrice, TheLinesPriceBecomesTheSuppliersLastPrice) {
    struct row {
        const char* name;
        const char* warehouse;
        int mode;
        double discount;
        double unit_factor;
        const char* purchase_unit;
        double purchase_factor;
        double expected;
    } cases[] = {
        {"plain price", "W1", 0, 0, 1, "", 0, 10},
        {"100 % discount", "W1", 0, 100, 1, "", 0, 0},
        {"100 % discount in purchase units", "W1", -1, 100, 1, "BOX", 3, 0},
        {"into the purchase unit", "W1", -1, 0, 1, "BOX", 3, 3.33},
        {"purchase unit without factor", "W1", -1, 0, 1, "BOX", 0, 10},
        {"no purchase unit", "W1", -1, 0, 1, "", 3, 10},
        {"stock-unit price of a converted line", "W1", 1, 0, 6, "", 0, 1.75},
        {"line without conversion", "W1", 1, 0, 1, "", 0, 10},
        {"line with factor 0", "W1", 1, 0, 0, "", 0, 10},
        {"line without warehouse", "", -1, 0, 1, "BOX", 3, 10},
    };
    set_key("LOCALDEC", "2");
    for (const row& c : cases) {
        const std::string product = c.warehouse[0] ? "W1WIDGET" : "SERVICE-1";
        const std::string key = supplier_key("SUPP1", product.c_str());
        put_supplier_row(key, -1);
        const child_result r = in_process([&] {
            podet_row line{};
            field_set(line.warehouse, c.warehouse);
            field_set(line.product, "SERVICE-1");
            line.discount = c.discount;
            line.foreign_exp_cost = 10;
            line.unit_factor = c.unit_factor;
            line.tran_exp_fcost = 1.75;
            stock_row s = widget();
            field_set(s.purchase_units, c.purchase_unit);
            s.purchase_factor = c.purchase_factor;
            EXPECT_EQ(po_supplier_price_update("SUPP1", line, s, c.mode), 1) << c.name;
        });
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_DOUBLE_EQ(supplier_price(key), c.expected) << c.name;
    }
}

TEST(SupplierPrice, NoRowOrAHeldRowChangesNothing) {
    clear_table(SUPPLIER_ROWS);
    const std::string key = supplier_key("SUPP1", "W1WIDGET");
    put_supplier_row(key, 4);
    podet_row line{};
    field_set(line.warehouse, "W1");
    line.foreign_exp_cost = 10;
    const child_result missing = in_process([&] {
        EXPECT_EQ(po_supplier_price_update("OTHER", line, widget(), 0), 0);
    });
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(rows_of<posinf_row>(SUPPLIER_ROWS).size(), 1u);

    // Held by another user in a run without a clerk: the run gives up with
    // a log line and the row keeps its price.
    with_row_locked(SUPPLIER_ROWS, key.c_str(), [&] {
        const child_result held = in_process([&] {
            st_settings().run_mode = 2;
            EXPECT_EQ(po_supplier_price_update("SUPP1", line, widget(), 0), 0);
            EXPECT_EQ(errcode, LOCKED);
            EXPECT_NE(slurp(runlog_path()).find("SUPP1"), std::string::npos);
        });
        EXPECT_EQ(held.status, 0);
    });
    EXPECT_DOUBLE_EQ(supplier_price(key), 4);
}

TEST(SupplierPrice, ASupplierCodeWithAQuoteSelectsExactlyItsRow) {
    clear_table(SUPPLIER_ROWS);
    const std::string quoted = supplier_key("O'NEIL", "W1WIDGET");
    const std::string other = supplier_key("O'NEI", "W1WIDGET");
    put_supplier_row(quoted, 1);
    put_supplier_row(other, 2);
    podet_row line{};
    field_set(line.warehouse, "W1");
    line.foreign_exp_cost = 7;
    const child_result r = in_process([&] { EXPECT_EQ(po_supplier_price_update("O'NEIL", line, widget(), 0), 1); });
    EXPECT_EQ(r.status, 0);
    EXPECT_DOUBLE_EQ(supplier_price(quoted), 7);
    EXPECT_DOUBLE_EQ(supplier_price(other), 2);
}

// ---------------------------------------------------------------- back-to-back lines

void put_order(const char* number) {
    ophead_row h{};
    field_set(h.order_number, number);
    put_row("op/ophead.m", h);
}

struct line_values {
    char state;
    const char* unit;
    double ordered, received, sell_ordered, sell_received, sell_further;
};

void put_line(const char* number, int line, const line_values& v) {
    opdet_row d{};
    std::snprintf(d.line_key, sizeof d.line_key, "%-10.10s%4d", number, line);
    d.line_state[0] = v.state;
    field_set(d.unit, v.unit);
    d.ordered_qty = v.ordered;
    d.allocated_qty = v.received;
    d.sell_ordered_qty = v.sell_ordered;
    d.sell_allocated_qty = v.sell_received;
    d.sell_despatched_qty = v.sell_further;
    put_row("op/opdet.m", d);
}

opdet_row line_of(const char* number, int line) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", number, line);
    for (const opdet_row& r : rows_of<opdet_row>("op/opdet.m"))
        if (std::string(r.line_key, 14) == key) return r;
    return opdet_row{};
}

TEST(BackToBackLine, AReceiptFillsTheLineUpToWhatItOrdered) {
    struct row {
        const char* name;
        line_values before;
        int mode;
        double quantity, stock_quantity;
        int result;
        double taken;
        char state;
        double received, sell_received;
    } cases[] = {
        {"completes the line", {'B', "EACH", 10, 6, 10, 6, 0}, 0, 6, 6, -1, 4, ' ', 10, 10},
        {"part of the line", {'B', "EACH", 10, 2, 10, 2, 0}, 0, 3, 3, 0, 3, 'B', 5, 5},
        {"rounded to the decimals", {'B', "EACH", 10, 0, 10, 0, 0}, 0, 1.234, 1.234, 0, 1.234, 'B', 1.23, 1.23},
        {"another unit, part", {'B', "BOX", 10, 2, 120, 24, 6}, 1, 3, 36, 0, 3, 'B', 5, 60},
        {"another unit, capped by the stock units left", {'B', "BOX", 10, 2, 120, 24, 80}, 1, 3, 36, 0, 3, 'B', 5,
         40},
        {"another unit, complete", {'B', "BOX", 10, 8, 120, 96, 0}, 1, 5, 60, -1, 2, ' ', 10, 120},
        {"another unit in mode 0", {'B', "BOX", 10, 2, 120, 24, 0}, 0, 3, 36, 0, 3, 'B', 5, 5},
        {"not a back-to-back line", {' ', "EACH", 10, 6, 10, 6, 0}, 0, 6, 6, 0, 0, ' ', 6, 6},
        {"already complete", {'B', "EACH", 10, 10, 10, 10, 0}, 0, 6, 6, 0, 0, 'B', 10, 10},
    };
    put_order("SO1");
    for (const row& c : cases) {
        put_line("SO1", 1, c.before);
        const child_result r = in_process([&] {
            double taken = -1;
            EXPECT_EQ(b2b_sales_line_receive("", "SO1          1", c.quantity, c.stock_quantity, 2, 2, c.mode,
                                             widget(), &taken),
                      c.result)
                << c.name;
            EXPECT_DOUBLE_EQ(taken, c.taken) << c.name;
        });
        EXPECT_EQ(r.status, 0) << c.name;
        const opdet_row after = line_of("SO1", 1);
        EXPECT_EQ(after.line_state[0], c.state) << c.name;
        EXPECT_DOUBLE_EQ(+after.allocated_qty, c.received) << c.name;
        EXPECT_DOUBLE_EQ(+after.sell_allocated_qty, c.sell_received) << c.name;
    }
}

TEST(BackToBackLine, AMissingOrderOrLineIsShownAndTakesNothing) {
    put_order("SO2");
    put_line("SO2", 1, {'B', "EACH", 10, 0, 10, 0, 0});
    struct row {
        const char* key;
        const char* message;
    } cases[] = {{"SO9          1", "POPUP order_missing (\"SO9\")"}, {"SO2          7", "POPUP line_missing"}};
    for (const row& c : cases) {
        const child_result r = in_process(
            [&] {
                double taken = -1;
                EXPECT_EQ(b2b_sales_line_receive("", c.key, 5, 5, 2, 2, 0, widget(), &taken), 0);
                EXPECT_EQ(taken, 0);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(c.message), std::string::npos) << r.transcript;
    }
    // A run without a clerk writes the message to the run log.
    const child_result run = in_process([&] {
        st_settings().run_mode = 2;
        double taken = -1;
        EXPECT_EQ(b2b_sales_line_receive("", "SO8          1", 5, 5, 2, 2, 0, widget(), &taken), 0);
        EXPECT_NE(slurp(runlog_path()).find("SO8"), std::string::npos);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(count_of(run.transcript, "POPUP"), 0) << run.transcript;
    EXPECT_DOUBLE_EQ(+line_of("SO2", 1).allocated_qty, 0);
}

TEST(BackToBackLine, AnOrderHeldByAnotherUserIsGivenUpByARunWithoutAClerk) {
    put_order("SO5");
    put_line("SO5", 1, {'B', "EACH", 10, 0, 10, 0, 0});
    with_row_locked("op/ophead.m", "SO5       ", [&] {
        const child_result r = in_process([&] {
            st_settings().run_mode = 2;
            double taken = -1;
            EXPECT_EQ(b2b_sales_line_receive("", "SO5          1", 5, 5, 2, 2, 0, widget(), &taken), 0);
            EXPECT_EQ(taken, 0);
            EXPECT_EQ(errcode, LOCKED);
            EXPECT_NE(slurp(runlog_path()).find("Sales order SO5 is in use"), std::string::npos);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(count_of(r.transcript, "POPUP"), 0) << r.transcript;
    });
    EXPECT_DOUBLE_EQ(+line_of("SO5", 1).allocated_qty, 0);
}

TEST(BackToBackLine, TheReceiptMarksTheLinkThroughTheLinkWriter) {
    put_order("SO3");
    put_line("SO3", 2, {'B', "EACH", 10, 0, 10, 0, 0});
    static std::string marked;
    const child_result r = in_process([&] {
        // Without a link writer the mark cannot be made, and the run says so.
        EXPECT_EQ(b2b_receipt_line_update(4, 4, "SO3          2", 2, 2, 0, widget()), -1);
        EXPECT_NE(slurp(runlog_path()).find("SO3"), std::string::npos);
        b2b_set_link_writer([](const char* key, int keyno, const char* sales, const char* purchase,
                               const char* required, const char* ship, const char* flag) {
            EXPECT_EQ(keyno, 1);
            EXPECT_TRUE(!sales && !purchase && !required && !ship);
            marked = std::string(key) + "=" + flag;
            return 0;
        });
        EXPECT_EQ(b2b_receipt_line_update(0, 0, "SO3          2", 2, 2, 0, widget()), 0);
        EXPECT_EQ(marked, "SO3          2=Y");
        EXPECT_EQ(b2b_receipt_line_update(3, 3, "", 2, 2, 0, widget()), 0);
    });
    EXPECT_EQ(r.status, 0);
    // The first call received 4; the quantity 0 of the second took nothing.
    EXPECT_DOUBLE_EQ(+line_of("SO3", 2).allocated_qty, 4);
}

// ---------------------------------------------------------------- allocation of the layers

void put_layer(const char* sequence, const char* batch, double free_quantity) {
    stque_row q{};
    std::memcpy(q.stock_key, "W1WIDGET              ", 22);
    field_set(q.sequence, sequence);
    field_set(q.batch_number, batch);
    q.quantity = 10;
    q.free_quantity = free_quantity;
    put_row(LAYERS, q);
}

double free_of(const char* sequence) {
    for (const stque_row& q : rows_of<stque_row>(LAYERS))
        if (std::string(q.sequence) == sequence) return q.free_quantity;
    return -999;
}

// "layer sequence=quantity" of each allocation row, with its order reference.
std::vector<std::string> allocations() {
    std::vector<std::string> out;
    for (const stalloc_row& a : rows_of<stalloc_row>(ALLOCATIONS)) {
        EXPECT_EQ(std::string(a.gap_52, 49), std::string(49, ' '));
        char text[80];
        std::snprintf(text, sizeof text, "%.6s %.15s=%g", a.queue_key + 22, a.order_ref, a.alloc_qty);
        out.push_back(text);
    }
    return out;
}

TEST(ReceiptAllocation, TheNewestLayersOfTheBatchGoToTheSalesLine) {
    using V = std::vector<std::string>;
    struct row {
        const char* name;
        char queue;
        const char* batch;
        double quantity;
        V expected;
        double left_2, left_3;
    } cases[] = {
        // FIFO: 000001 (B0) is the oldest, 000003 the newest.
        {"FIFO, stops at another batch", 'F', "B1", 10, V{"000002 SSO4          1=3", "000003 SSO4          1=4"}, 0,
         0},
        {"FIFO, part of the newest", 'F', "B1", 2, V{"000003 SSO4          1=2"}, 3, 2},
        {"FIFO, newest of another batch", 'F', "B0", 5, V{}, 3, 4},
        // LIFO sequences count down: 000001 is the newest.
        {"LIFO, from the start of the key", 'L', "B0", 1, V{"000001 SSO4          1=1"}, 3, 4},
        {"LIFO, stops at another batch", 'L', "B0", 9, V{"000001 SSO4          1=5"}, 3, 4},
    };
    for (const row& c : cases) {
        clear_table(LAYERS);
        clear_table(ALLOCATIONS);
        put_layer("000001", "B0", 5);
        put_layer("000002", "B1", 3);
        put_layer("000003", "B1", 4);
        const child_result r = in_process([&] {
            st_settings().lifo_fifo = c.queue;
            EXPECT_GE(b2b_receipt_allocate(c.batch, "SO4          1", "W1WIDGET", c.quantity), 0) << c.name;
        });
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(allocations(), c.expected) << c.name;
        EXPECT_DOUBLE_EQ(free_of("000002"), c.left_2) << c.name;
        EXPECT_DOUBLE_EQ(free_of("000003"), c.left_3) << c.name;
    }
}

TEST(ReceiptAllocation, ASecondAllocationOfALayerToTheLineAddsToIt) {
    clear_table(LAYERS);
    clear_table(ALLOCATIONS);
    put_layer("000003", "B1", 4);
    const child_result r = in_process([&] {
        st_settings().lifo_fifo = 'F';
        EXPECT_GE(b2b_receipt_allocate("B1", "SO4          1", "W1WIDGET", 1), 0);
        EXPECT_GE(b2b_receipt_allocate("B1", "SO4          1", "W1WIDGET", 2), 0);
        int h = -1;
        EXPECT_EQ(b2b_alloc_row_write(h, "W1WIDGET              000003", 'S', "SO4          1", 0), 0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(allocations(), std::vector<std::string>{"000003 SSO4          1=3"});
    EXPECT_DOUBLE_EQ(free_of("000003"), 1);
}

// ---------------------------------------------------------------- time of day

TEST(TimeOfDay, TimeTextsAreCheckedPartByPart) {
    struct row {
        const char* text;
        const char* refusal;  // null: valid
    } cases[] = {
        {"12:30", nullptr},           {"12:30:15", nullptr},       {"12:30 ", nullptr},
        {"00:00", nullptr},           {"23:59:59", nullptr},       {"12:30:", "invalid_sep"},
        {"24:00", "invalid_hours"},   {"12.30", "invalid_sep"},    {"12:60", "invalid_minutes"},
        {"12:30:60", "invalid_seconds"}, {"12:30;15", "invalid_sep"}, {"12:30x", "invalid_sep"},
        {"1a:00", "invalid_hours"},   {"12:3b", "invalid_minutes"},  {"12", "invalid_sep"},
    };
    for (const row& c : cases) {
        const child_result r = in_process(
            [&] { EXPECT_EQ(time_text_check(c.text, 0), c.refusal ? 0 : -1) << c.text; },
            c.refusal ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << c.text << r.transcript;
        if (c.refusal) {
            EXPECT_EQ(count_of(r.transcript, "POPUP "), 1) << c.text << r.transcript;
            EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.refusal), std::string::npos) << c.text;
        } else {
            EXPECT_EQ(count_of(r.transcript, "POPUP "), 0) << c.text << r.transcript;
        }
    }
}

TEST(TimeOfDay, TheTimeNowAndTimesLaterThanIt) {
    setenv("VESTRA_TIME", "10:15:30", 1);
    const child_result r = in_process(
        [&] {
            char now[9] = {};
            time_now_format(now);
            EXPECT_STREQ(now, "10:15:30");
            EXPECT_EQ(time_text_check("10:15", 1), -1);
            EXPECT_EQ(time_text_check("09:00:00", 3), -1);
            EXPECT_EQ(time_text_check("10:16", 1), 0);
            EXPECT_EQ(time_text_check("23:00", 0), -1);  // no days: no comparison
        },
        "ENTER\n");
    unsetenv("VESTRA_TIME");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP time_too_late"), 1) << r.transcript;
}

TEST(ReceiptTimes, TheLayerAndHistoryTimeRowsAreReadByKey) {
    stquet_row t{};
    field_set(t.base_key, "W1WIDGET              000003");
    field_set(t.txntime, "10:15:30");
    put_row("st/stquet.m", t);
    stkhstt_row h{};
    field_set(h.base_key, "W1WIDGET              123456000001");
    field_set(h.txntime, "11:22:33");
    put_row("st/stkhstt.m", h);
    const child_result r = in_process([&] {
        char out[16];
        std::memset(out, 'x', sizeof out);
        stquet_time_read(out, "W1WIDGET              000003");
        EXPECT_STREQ(out, "10:15:30");
        stquet_time_read(out, "W1WIDGET              000004");
        EXPECT_STREQ(out, "");
        stkhstt_field_read(out, "W1WIDGET              123456000001");
        EXPECT_STREQ(out, "11:22:33");
        stkhstt_field_read(out, "W1WIDGET              123456000002");
        EXPECT_STREQ(out, "");
    });
    EXPECT_EQ(r.status, 0);
}

}  // namespace
