/*
 * Checks the copying of delivery details on headers built in memory, with no order table involved.
 * Most tests load a work area, change some of it or nothing, store it and compare the header
 * bytewise with a copy taken before, so stray writes show as well as wrong values. The postcode
 * depends on an installed project, so that test sets the project list and does its copying in a
 * separate run.
 */
#include "common/orders/delivery_details/delivery_details.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/orders/shipping/ship_details.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/strings.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// A header whose every byte is set, the delivery texts among them, with
// bytes after each terminator that a copy must not disturb.
ophead_row full_header() {
    // The row is left uninitialised because the loop below fills every byte. The filler runs from
    // 'a' to 'w' and is never zero, so a terminator or a cleared tail written in the wrong place
    // changes the bytes.
    ophead_row h;
    auto* bytes = reinterpret_cast<unsigned char*>(&h);
    for (size_t i = 0; i < sizeof h; ++i) bytes[i] = static_cast<unsigned char>('a' + i % 23);
    field_set(h.address1, "1 High Street");
    field_set(h.address2, "Nether Wallop");
    field_set(h.address3, "");
    field_set(h.address4, "Hampshire");
    field_set(h.address5, "SO20 8XX");
    field_set(h.delivery_method, "VAN");
    field_set(h.payer_reference, "P1");
    field_set(h.payer_response, "A RESPONSE LONGER THAN TEN");  // wider in the header than the work area
    field_set(h.delivery_reason, "SALE");
    field_set(h.ship_note_flag, "P");
    field_set(h.shipper1, "SHIP1");
    field_set(h.shipper2, "");
    field_set(h.shipper3, "SHIP3");
    field_set(h.shipping_text, "Fragile");
    field_set(h.appearance_text, "Boxed");
    field_set(h.shipping_department, "D1");
    field_set(h.date_despatched, "01/02/26");
    field_set(h.vehicle_reference, "VEH-7");
    return h;
}

// Everything but the three switches starts as zero, so a field that was not loaded reads as an
// empty text.
ship_details work_with(int address, int delmeth, int date_vehicle) {
    ship_details w{};
    w.use_address = address;
    w.use_delmeth = delmeth;
    w.use_date_vehicle = date_vehicle;
    return w;
}

// Stops at the width of the field, so filler without a terminator cannot lead the read beyond it.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The three low bits of the counter are the three switches, which gives all eight combinations: 5
// turns on the address and the date with vehicle, and leaves the delivery method off.
TEST(DeliveryDetails, UnchangedRoundTripLeavesTheHeaderByteForByte) {
    for (int switches = 0; switches < 8; ++switches) {
        const ophead_row before = full_header();
        ophead_row header = before;
        ophead_x x{};
        // The masks yield 1, 2 or 4 when set; the switches count as on for any value but 0.
        ship_details w = work_with(switches & 1, switches & 2, switches & 4);
        EXPECT_EQ(op_get_delivery_details(&w, &header, &x), &w);
        op_put_delivery_details(&header, &w);
        // The overlong payer response is the critical field: the work area holds only its first
        // ten characters, yet the header must keep all of it.
        EXPECT_EQ(std::memcmp(&header, &before, sizeof header), 0) << "switches " << switches;
    }
}

TEST(DeliveryDetails, FieldsFollowTheirSwitches) {
    const ophead_row header = full_header();
    ophead_x x{};
    ship_details w = work_with(1, 1, 1);
    op_get_delivery_details(&w, &header, &x);
    EXPECT_EQ(text_of(w.address[0]), "1 High Street");
    EXPECT_EQ(text_of(w.address[4]), "SO20 8XX");
    EXPECT_EQ(text_of(w.delmeth), "VAN");
    EXPECT_EQ(text_of(w.payer_response), "A RESPONSE") << "cut to the work area";
    EXPECT_EQ(text_of(w.shipnote), "P");
    EXPECT_EQ(text_of(w.shipper[2]), "SHIP3");
    EXPECT_EQ(text_of(w.date_despatched), "01/02/26");
    EXPECT_EQ(text_of(w.vehicle_ref), "VEH-7");
    EXPECT_EQ(text_of(w.loaded_shipnote), "P");
    EXPECT_EQ(text_of(w.loaded_shipdept), "D1");

    // The second work area has every switch off. Its preset "kept" tells a field that was left
    // alone from one that was cleared.
    ship_details off = work_with(0, 0, 0);
    field_set(off.address[0], "kept");
    op_get_delivery_details(&off, &header, &x);
    EXPECT_EQ(text_of(off.address[0]), "kept");
    EXPECT_EQ(text_of(off.delmeth), "");
    EXPECT_EQ(text_of(off.vehicle_ref), "");
    EXPECT_EQ(text_of(off.shiptext), "Fragile") << "always copied";
}

// Runs with the address switch off and on, making the same edits both times, so the second address
// line reaches the header in one pass only.
TEST(DeliveryDetails, ChangesGoBackUnderTheSwitchesOnly) {
    const ophead_row before = full_header();
    for (int address = 0; address <= 1; ++address) {
        ophead_row header = before;
        ophead_x x{};
        ship_details w = work_with(address, 1, 0);
        op_get_delivery_details(&w, &header, &x);
        field_set(w.address[1], "Upper Wallop");
        // The sixth address line exists in the work area, but the copying stops after the fifth,
        // so this text must not turn up anywhere.
        field_set(w.address[5], "line six");
        field_set(w.delmeth, "RAIL");
        field_set(w.payer_response, "OK");
        field_set(w.shipper[1], "SHIP2");
        field_set(w.shipdept, "D9");
        field_set(w.vehicle_ref, "NEW");   // despatch date and vehicle not in use
        field_set(w.clientlang, "EN");     // never copied
        field_set(w.loaded_shipdept, "X"); // never copied
        op_put_delivery_details(&header, &w);

        EXPECT_EQ(text_of(header.address2), address ? "Upper Wallop" : "Nether Wallop");
        EXPECT_EQ(text_of(header.delivery_method), "RAIL");
        EXPECT_EQ(text_of(header.payer_response), "OK");
        EXPECT_EQ(text_of(header.shipper2), "SHIP2");
        EXPECT_EQ(text_of(header.shipping_department), "D9");
        EXPECT_EQ(text_of(header.vehicle_reference), "VEH-7");
        // Nothing else of the header moved: undo the changed fields and compare.
        ophead_row undone = header;
        // Puts the old bytes of the five fields that may change back into a copy. Whole fields are
        // copied, tails included, since a shorter text leaves old bytes behind its terminator.
        // With the address switch off the first copy changes nothing.
        std::memcpy(undone.address2, before.address2, sizeof undone.address2);
        std::memcpy(undone.delivery_method, before.delivery_method, sizeof undone.delivery_method);
        std::memcpy(undone.payer_response, before.payer_response, sizeof undone.payer_response);
        std::memcpy(undone.shipper2, before.shipper2, sizeof undone.shipper2);
        std::memcpy(undone.shipping_department, before.shipping_department, sizeof undone.shipping_department);
        EXPECT_EQ(std::memcmp(&undone, &before, sizeof undone), 0) << "address " << address;
    }
}

// Runs without the project and with it; the postcode is expected only in the second pass.
TEST(DeliveryDetails, ExtraDeliveryTextWithItsProject) {
    for (const bool installed : {false, true}) {
        // Seen by the child at once, whenever the list was last looked at.
        install_projects(installed ? std::initializer_list<const char*>{"DA0820"} : std::initializer_list<const char*>{});
        const child_result r = in_process([&] {
            const ophead_row header = full_header();
            ophead_x x{};
            field_set(x.postcode, "AB1 2CD");
            // All switches are off, which shows that the postcode depends on the project and on
            // none of them.
            ship_details w = work_with(0, 0, 0);
            op_get_delivery_details(&w, &header, &x);
            EXPECT_EQ(text_of(w.postcode), installed ? "AB1 2CD" : "") << installed;
            // It does not go back into the header.
            ophead_row after = header;
            field_set(w.postcode, "ZZ9");
            op_put_delivery_details(&after, &w);
            EXPECT_EQ(std::memcmp(&after, &header, sizeof after), 0);
        });
        EXPECT_EQ(r.status, 0);
    }
    // Empties the project list again, so that DA0820 does not stay installed for whatever runs
    // next.
    set_projects({});
}

}  // namespace
