// Configurations typed on lines of the real sales order entry, run through
// the bundle under the script driver: the order lines an explosion leaves
// and the refusals of its steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/screen/test_programs.h"
#include "records/testing/read_back.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/common_browses.h"
#include "tables/configurations.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

void put_header(const char* code, const char* desc = "", const char* ind = "") {
    ophdcon_row h{};
    char k[21];
    std::snprintf(k, sizeof k, "%-20.20s", code);
    field_set(h.code, k);
    field_set(h.description, desc);
    field_set(h.description_ind, ind);
    field_set(h.decimal_places, "0");
    common_test::put_row("op/ophdcon.m", h);
}

void put_line(const char* code, int n, char type, const char* wh, const char* product, double qty) {
    opdtcon_row l{};
    char k[40];
    std::snprintf(k, sizeof k, "%-20.20s%04d", code, n);
    field_set(l.line_key, k);
    l.line_type = type;
    field_set(l.warehouse, wh);
    field_set(l.product, product);
    l.quantity = qty;
    common_test::put_row("op/opdtcon.m", l);
}

// tracking 'Y' keeps the product by batch.
void put_product(const char* product, double in_stock, char tracking = ' ') {
    stock_row s{};
    stock_record_clear(s);
    if (tracking != ' ') s.traceability[0] = tracking;
    std::memcpy(s.warehouse, "W1", 2);
    field_set(s.product, product);
    field_set(s.description, product);
    field_set(s.unit_code, "EA");
    field_set(s.number_of_dp, "0");
    field_set(s.vat_type, "1");
    s.units = in_stock;
    s.price = 10;
    common_test::put_row("st/stock.m", s);
}

struct order_line {
    std::string product;
    char type;
    double ordered;
    double allocated;
    char state;
    double price;
};

std::vector<order_line> lines_of(const char* order) {
    std::vector<order_line> out;
    for (int n = 1; n <= 20; ++n) {
        opdet_row row{};
        opdet_x x{};
        if (!opdet_read(-1, order, n, 0, row, x)) continue;
        out.push_back({std::string(rtrim(field_text(row.product))), row.line_type[0], row.ordered_qty,
                       row.allocated_qty, row.line_state[0], row.list_price});
    }
    return out;
}

struct config_order {
    opord_company co;
    config_order() {
        co.set_key("ST_INSTAL", "YES");
        co.set_key("NL_INSTAL", "NO");
        co.set_key("OPBACKORD", "YES");
        co.add_customer({"C001", "SMITH"});
        co.add_warehouse("W1");
        co.add_order("E1", '5', "C001");
        cevat_row vat{};
        field_set(vat.vat_code, "1");
        common_test::put_row("ce/cevat.m", vat);
        opserv_row service{};
        field_set(service.service, "FITTING");
        field_set(service.description, "Fitting");
        field_set(service.unit, "EA");
        field_set(service.vat_code, "1");
        service.price = 7.5;
        common_test::put_row("op/opserv.m", service);
        put_product("WIDGET", 50);
        put_product("SCARCE", 1);
        put_product("NONE", 0);
    }
    // ending: the keys after the lines (a back order is asked about).
    opord_run_result run(const std::string& config_keys, const std::string& ending = "F1\nF1\nF9\nF1\n") const {
        std::string script = "=E1\nF9\nF9\nF9\nF9\n";  // the order, both header forms
        script += "TAB\n=KIT1\nF9\n";                 // the configuration on the row
        script += config_keys;
        script += ending;
        return co.run("", script);
    }
};

// Line quantity 2, configuration quantity 3 and 1 allocated give 6
// ordered, 2 allocated, a back order; the service follows.
TEST(ConfigurationOnOrderLines, QuantitiesOfTheExplodedLines) {
    config_order o;
    put_header("KIT1", "Starter kit", "d");
    put_line("KIT1", 1, 'P', "W1", "WIDGET", 2);
    put_line("KIT1", 2, 'S', "", "FITTING", 1);
    const opord_run_result r = o.run("=3\nTAB\n=1\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<order_line> lines = lines_of("E1");
    ASSERT_EQ(lines.size(), 3u) << r.transcript;
    EXPECT_EQ(lines[0].type, 'C');
    EXPECT_EQ(lines[1].product, "WIDGET");
    EXPECT_EQ(lines[1].ordered, 6);
    EXPECT_EQ(lines[1].allocated, 2);
    EXPECT_EQ(lines[1].state, 'B');
    EXPECT_EQ(lines[2].product, "FITTING");
    EXPECT_EQ(lines[2].ordered, 3);
    EXPECT_EQ(lines[1].price, 10);
    EXPECT_EQ(lines[2].price, 7.5);
    // The allocation stands on the stock record too.
    for (const stock_row& st : read_back::rows_of<stock_row>("st/stock.m"))
        if (rtrim(field_text(st.product)) == "WIDGET") {
            EXPECT_EQ(st.allocated_qty, 2);
        }
}

// A line kept by batch has its batches chosen once the whole configuration
// is stored (the comment line before it among it), each choice stored as
// it is made: no wait of the run holds the company's writes, and what the
// clerk leaves to the picking leaves the line allocated.
TEST(ConfigurationOnOrderLines, ABatchLinesChoiceComesOnceTheConfigurationIsStored) {
    config_order o;
    o.co.set_key("STLIFOFIFO", "FIFO");
    o.co.set_key("STBATINFO", "YES");
    put_product("LAMP", 5, 'Y');
    char item[STOCK_KEY_LENGTH + 1];
    stock_key(item, "W1", "LAMP");
    stock_test::put_passed_layer(item, "000001", 5);
    put_header("KIT1", "Desk kit", "d");
    put_line("KIT1", 1, 'P', "W1", "LAMP", 2);
    put_line("KIT1", 2, 'S', "", "FITTING", 1);
    const std::filesystem::path check = o.co.dir() / "idle_check.txt";
    o.co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
    const opord_run_result r = o.run("=1\nTAB\n=1\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("F9 Choose batches"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_file(check), "") << "a clerk's wait held the company's writes";
    const std::vector<order_line> lines = lines_of("E1");
    ASSERT_EQ(lines.size(), 3u) << r.transcript;
    EXPECT_EQ(lines[1].product, "LAMP");
    EXPECT_EQ(lines[1].allocated, 2);
    EXPECT_EQ(lines[2].product, "FITTING");
}

// Free 1 of 2 allocates 1 ("req_not_free"); free 0 leaves that line out
// ("no_stock") and makes the others. The lines tell their shortages in
// line order before the first of them is stored: no wait of the run holds
// the company's writes.
TEST(ConfigurationOnOrderLines, ShortStock) {
    config_order o;
    put_header("KIT1");
    put_line("KIT1", 1, 'P', "W1", "SCARCE", 2);
    put_line("KIT1", 2, 'P', "W1", "NONE", 1);
    put_line("KIT1", 3, 'P', "W1", "WIDGET", 1);
    const std::filesystem::path check = o.co.dir() / "idle_check.txt";
    o.co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
    const opord_run_result r = o.run("=1\nF9\nENTER\nENTER\nF9\nENTER\nENTER\n");
    // The check's two, then the lines' two, each in line order.
    std::vector<size_t> told;
    for (size_t at = r.transcript.find("POPUP "); at != std::string::npos; at = r.transcript.find("POPUP ", at + 1))
        if (r.transcript.compare(at, 18, "POPUP req_not_free") == 0 || r.transcript.compare(at, 14, "POPUP no_stock") == 0)
            told.push_back(at);
    ASSERT_EQ(told.size(), 4u) << r.transcript;
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(r.transcript.compare(told[i], 18, "POPUP req_not_free"), 0) << r.transcript;
        EXPECT_EQ(r.transcript.compare(told[i + 1], 14, "POPUP no_stock"), 0) << r.transcript;
    }
    EXPECT_EQ(read_file(check), "") << "a clerk's wait held the company's writes";
    const std::vector<order_line> lines = lines_of("E1");
    ASSERT_EQ(lines.size(), 2u) << r.transcript;
    EXPECT_EQ(lines[0].product, "SCARCE");
    EXPECT_EQ(lines[0].allocated, 1);
    EXPECT_EQ(lines[1].product, "WIDGET");
}

// F6 in the confirmation makes every line a back order; an allocation
// above the quantity is refused.
TEST(ConfigurationOnOrderLines, BackOrdersAndInvalidQuantities) {
    config_order o;
    put_header("KIT1");
    put_line("KIT1", 1, 'P', "W1", "WIDGET", 1);
    const opord_run_result r = o.run("=5\nTAB\n=7\nF9\nENTER\n=5\nTAB\n=\nF9\nF6\n");
    EXPECT_NE(r.transcript.find("POPUP invalid_qty"), std::string::npos) << r.transcript;
    const std::vector<order_line> lines = lines_of("E1");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(lines[0].ordered, 5);
    EXPECT_EQ(lines[0].allocated, 0);
    EXPECT_EQ(lines[0].state, 'B');
}

// A service that went is reported in the check and its line left out;
// the code typed over a line on file is refused.
TEST(ConfigurationOnOrderLines, MissingServicesAndLinesOnFile) {
    {
        config_order o;
        put_header("KIT1");
        put_line("KIT1", 1, 'S', "", "GONE", 1);
        put_line("KIT1", 2, 'P', "W1", "WIDGET", 1);
        const opord_run_result r = o.run("=2\nTAB\n=\nF9\nENTER\nF9\nENTER\n", "F1\nF9\nF1\n");
        EXPECT_NE(r.transcript.find("POPUP service_missing"), std::string::npos) << r.transcript;
        const std::vector<order_line> lines = lines_of("E1");
        ASSERT_EQ(lines.size(), 1u) << r.transcript;
        EXPECT_EQ(lines[0].product, "WIDGET");
        EXPECT_EQ(lines[0].allocated, 2);
    }
    {
        config_order o;
        put_header("KIT1");
        put_line("KIT1", 1, 'P', "W1", "WIDGET", 1);
        o.co.add_line("E1", 1, 1, 0, 10);
        std::string script = "=E1\nF9\nF9\nF9\nF9\n=  \nTAB\n=KIT1\nF9\nENTER\n";
        script += "F1\nF1\nF9\nF1\nF1\n";
        const opord_run_result r = o.co.run("", script);
        EXPECT_NE(r.transcript.find("POPUP not_last_line"), std::string::npos) << r.transcript;
        EXPECT_EQ(lines_of("E1").size(), 1u) << r.transcript;
    }
}

}  // namespace
