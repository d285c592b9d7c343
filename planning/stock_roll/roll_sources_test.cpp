// The documents behind roll lines: a purchase order and a works order
// shown with their status texts, a line's ship date, and a missing
// document reported without a form.
#include "planning/stock_roll/roll_sources.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/screen/appctx.h"
#include "tables/purchase_orders.h"
#include "tables/works_orders.h"

namespace {

using namespace common_test;

// One temporary company, made when the test program loads, serves both tests, so each test clears
// the tables it fills.
TempCompanyEnvironment* const company = temp_company();

// Looks for the exact text anywhere in the transcript, so a field's value is checked together with
// its name.
bool shows(const std::string& transcript, const std::string& what) {
    return transcript.find(what) != std::string::npos;
}

TEST(RollSources, ThePurchaseOrderBehindALineWithItsShipDate) {
    set_key("POSHIPDATE", "YES");
    set_key("PO_INSTAL", "YES");
    clear_table("po/pohead.m");
    clear_table("po/podet.m");
    pohead_row h{};
    field_set(h.order_no, "000125");
    field_set(h.supplier_no, "S001");
    field_set(h.status, "P");
    field_set(h.hold, "H");
    put_row("po/pohead.m", h);
    podet_row l{};
    // Order number and line number are written at full width, ten characters padded on the right
    // and four padded on the left, to match the line "   1" passed below.
    std::memcpy(l.order_no, "000125    ", 10);
    std::memcpy(l.order_line_no, "   1", 4);
    field_set(l.ship_date, "20/03/27");
    put_row("po/podet.m", l);
    const child_result r = in_process(
        [] {
            setapp("st", "mr_stock_roll", 10);
            mr_po_header_show("000125", 0, "   1");
            // Order 000999 was never stored, so this call must end in the popup; ENTER in the key
            // script answers it, after F9 has left the first form.
            mr_po_header_show("000999", 0, "");
        },
        "F9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "status_msg = \"Printed\"")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "held_msg = \"Held\"")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "ssd_date = \"20/03/27\"")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "POPUP no_po_header (\"000999\")")) << r.transcript;
}

TEST(RollSources, TheWorksOrderWithItsOwnDecimals) {
    clear_table("bm/bmwoh.m");
    bmwoh_row h{};
    field_set(h.order_number, "W1");
    std::memcpy(h.warehouse, "01", 2);
    field_set(h.product, "LAMP");
    field_set(h.status, "I");
    // The order's own three decimals must decide the format: 12.5 is expected as "12.500".
    field_set(h.quantity_decimals, "3");
    h.quantity_required = 12.5;
    put_row("bm/bmwoh.m", h);
    const child_result r = in_process(
        [] {
            setapp("st", "mr_stock_roll", 10);
            mr_wo_header_show("W1");
        },
        "F9\n");
    EXPECT_TRUE(shows(r.transcript, "quantity_required = \"12.500\"")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "status_msg = \"In progress\"")) << r.transcript;
}

}  // namespace
