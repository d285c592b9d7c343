// The sales-tax geography a line is entered with: the ship-from geocode of
// a service line from the order, of any other line from its warehouse's
// tax address, checked against the order's ship-to geocode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "sales/line_product/line_product.h"
#include "sales/line_screen/line_screen.h"
#include "tables/extensions_common_currency.h"
#include "tables/extensions_stock.h"

namespace {

using namespace common_test;

void warehouse_tax_row(const char* warehouse, const char* address) {
    stkwhus_row row{};
    std::snprintf(row.base_key, sizeof row.base_key, "%-2.2s", warehouse);
    field_set(row.address_code, address);
    put_row("st/stkwhus.m", row);
}

void address_geocode(const char* address, const char* geocode, char in_city) {
    ceaddru_row row{};
    std::snprintf(row.base_key, sizeof row.base_key, "%-10.10s", address);
    field_set(row.geo_code, geocode);
    row.in_city_ind[0] = in_city;
    put_row("ce/ceaddru.m", row);
}

struct tax_pass : order_line_test::order_line_blocks {
    tax_pass() : order_line_blocks("T1", 2) {
        field_set(header_x.ship_to, "SHIPGEO");
        header_x.ship_to_in_city[0] = 's';
        field_set(header_x.order_acceptance, "ACCGEO");
        header_x.ord_acc_in_city[0] = 'a';
        field_set(work.line_x.ship_from, "BEFORE");
        work.line_x.ship_from_ici[0] = 'b';
    }
};

std::string ship_from(const line_entry_work& w) { return std::string(rtrim(field_text(w.line_x.ship_from))); }

class LineTaxGeography : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stkwhus.m", "ce/ceaddru.m"}) clear_table(t);
        warehouse_tax_row("W1", "HOME");
        warehouse_tax_row("W3", "NOWHERE");
        warehouse_tax_row("W4", "");
        address_geocode("HOME", "SHIPGEO", 'y');
        set_projects({"DA0263"});
    }
    void TearDown() override {
        set_projects({});
        set_key("OPSERVDEF", nullptr);
    }
};

// A line of stock takes its warehouse's geocode; a warehouse without a tax
// row is told and the line goes on as it was; one whose address has no
// geocode row, or whose geocode is not the order's ship-to, is refused.
TEST_F(LineTaxGeography, StockLineTakesItsWarehouseGeocodeOrIsRefused) {
    const child_result r = in_process(
        [] {
            see_projects();
            setapp("op", "order_entry", 10);
            const struct {
                const char* warehouse;
                const char* order_ship_to;
                int answer;
                const char* geocode;
                char in_city;
            } cases[] = {
                {"W1", "SHIPGEO", -1, "SHIPGEO", 'y'},  // same geocode as the order's ship-to
                {"W1", "", -1, "SHIPGEO", 'y'},         // order without a ship-to geocode
                {"W2", "SHIPGEO", -1, "BEFORE", 'b'},   // "unable_to_get_ici": no tax row
                {"W3", "SHIPGEO", 0, "BEFORE", 'b'},    // "vst_bad_usga": address without geocode
                {"W1", "ELSEWHERE", 0, "SHIPGEO", 'y'},  // "vst_bad_ship"
                {"W4", "SHIPGEO", 0, "", '\0'},          // "vst_bad_ship": no address, no geocode
                {"W4", "", -1, "", '\0'},
            };
            for (const auto& c : cases) {
                tax_pass p;
                field_set(p.work.line.warehouse, c.warehouse);
                field_set(p.header_x.ship_to, c.order_ship_to);
                p.work.read_row = -1;
                EXPECT_EQ(opdet_line_tax_geography(p.context, p.work, LINE_KIND_PRODUCT), c.answer) << c.warehouse;
                EXPECT_EQ(ship_from(p.work), c.geocode) << c.warehouse;
                EXPECT_EQ(p.work.line_x.ship_from_ici[0], c.in_city) << c.warehouse;
            }
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    size_t at = 0;
    for (const char* key : {"unable_to_get_ici", "vst_bad_usga", "vst_bad_ship", "vst_bad_ship"}) {
        at = r.transcript.find(std::string("POPUP ") + key, at);
        ASSERT_NE(at, std::string::npos) << key << "\n" << r.transcript;
        ++at;
    }
    EXPECT_EQ(r.transcript.find("POPUP", at), std::string::npos) << r.transcript;
}

// A new service line takes the order's ship-to pair when services default
// to it, else the order acceptance pair; an existing service line, a
// comment and a site without the tax geography keep what they have.
TEST_F(LineTaxGeography, ServiceLineTakesThePairOfTheOrderItsDefaultNames) {
    const struct {
        const char* servdef;
        const char* projects;
        int kind;
        int read_row;
        const char* geocode;
        char in_city;
    } cases[] = {
        {"SHIPTO", "DA0263", LINE_KIND_SERVICE, 0, "SHIPGEO", 's'},
        {nullptr, "DA0263", LINE_KIND_SERVICE, 0, "ACCGEO", 'a'},
        {"SHIPTO", "DA0263", LINE_KIND_SERVICE, -1, "BEFORE", 'b'},
        {"SHIPTO", "DA0263", LINE_KIND_COMMENT, 0, "BEFORE", 'b'},
        {"SHIPTO", "", LINE_KIND_SERVICE, 0, "BEFORE", 'b'},
        {"SHIPTO", "", LINE_KIND_PRODUCT, 0, "BEFORE", 'b'},
    };
    for (const auto& c : cases) {
        set_key("OPSERVDEF", c.servdef);
        if (*c.projects) set_projects({c.projects});
        else set_projects({});
        const child_result r = in_process([&] {
            see_projects();
            setapp("op", "order_entry", 10);
            tax_pass p;
            field_set(p.work.line.warehouse, "W2");
            p.work.read_row = c.read_row;
            EXPECT_EQ(opdet_line_tax_geography(p.context, p.work, c.kind), -1);
            EXPECT_EQ(ship_from(p.work), c.geocode);
            EXPECT_EQ(p.work.line_x.ship_from_ici[0], c.in_city);
        }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.geocode << " " << c.kind << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    }
}

}  // namespace
