// Serial numbers in a whole run of pick confirmation ("vestrad vstr_opord
// P"): F8 on the finishing key line opens the entry, the serials are
// stored, and F9 is accepted only once they are complete.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/sales_order_serials.h"
#include "tables/sales_orders.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A serialised line of product WIDGET in warehouse W1 with units taken forward.
void serial_line(const char* number, int line, double units) {
    opdet_row row{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(row, x, number, line, "EACH"), 0);
    row.line_type[0] = 'P';
    row.serial_indicator[0] = 'P';
    std::snprintf(row.warehouse, sizeof row.warehouse, "%-2.2s", "W1");
    std::snprintf(row.product, sizeof row.product, "%-20.20s", "WIDGET");
    row.ordered_qty = units;
    row.allocated_qty = units;
    EXPECT_TRUE(opdet_write(FileOpen(OPDET_FILE, 1), row, x)) << number << " " << errcode;
}

std::map<std::string, std::string> stored(const opord_company& co) {
    std::map<std::string, std::string> out;
    const int h = dbi_open((co.key("OPFILESDD") + "/opserial.m").c_str(), 0, 0, 0);
    opserial_row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        out[std::string(field_text(r.serial_key))] = std::string(rtrim(field_text(r.serial_number)));
    if (h >= 0) dbi_close(h, 0);
    return out;
}

std::string serial_row(const char* serial) { return std::string("=W1\nENTER\n=WIDGET\nENTER\n=") + serial + "\n"; }

TEST(OrderSerialsProgram, PickConfirmationTakesTheSerialsBeforeTheOrderIsAccepted) {
    opord_company co;
    co.set_key("OPAMENDORD", "YES");
    co.set_key("STPSERIAL", "YES");
    co.set_key("STLIFOFIFO", "FIFO");
    co.set_key("OPSNBLANK", "NO");
    co.set_key("OPSNDUPLIC", "FORBIDDEN");
    co.set_key("STSNFORMAT", "");
    co.add_customer({"C001"});
    co.add_order("P1", '6', "C001");
    serial_line("P1", 1, 2);
    serial_line("P1", 2, 1);
    // Lines left with F1; F9 before the serials is refused; F8, three
    // serials and F9 store them; F9 then accepts the order.
    const std::string script = "=P1\nF9\nF9\nF9\nF9\nF1\n" "F9\nENTER\n" "F8\n" + serial_row("S1") + "ENTER\n" +
                               serial_row("S2") + "ENTER\n" + serial_row("S3") + "F9\n" "F9\n" "F1\n";
    const opord_run_result r = co.run("P", script, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP blank_serial")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM serial_entry")) << r.transcript;
    const std::map<std::string, std::string> expected{{"P1           1000001", "S1"},
                                                      {"P1           1000002", "S2"},
                                                      {"P1           2000001", "S3"}};
    EXPECT_EQ(stored(co), expected) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    const auto h = co.order("P1");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->status[0], '6');
}

}  // namespace
