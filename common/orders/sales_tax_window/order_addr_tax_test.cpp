// The order's tax geography screen under the script driver on a temporary
// company: which addresses are validated and when, the faults that keep
// the user on the form, F1 that gives back the records as they came, the
// customer browse, and the display mode.
#include "common/orders/sales_tax_window/order_addr_tax.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/common_currency.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/tax/tax_tables.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_browses.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Set up during static initialisation, so the temporary company stands before the suite setup
// writes keys and rows into it.
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds one postcode that validation can find. CA 99999 and NY 55555 in the tests fail because no
// row is added for their codes.
void postcode(const char* code, const char* geo) {
    taxgeo_row row{};
    field_set(row.postcode, code);
    field_set(row.geo_code, geo);
    put_row("ce/taxgeo.m", row);
}

// A customer with its address (name and four lines) and tax geography
// (inside a run, where the extension table is installed).
void customer(const char* code, const char* country, const char* last_line, const char* geo) {
    std::vector<char> row(sizeof(slcust_row));
    std::snprintf(row.data(), 9, "%s", code);
    std::snprintf(row.data() + 20, 33, "Customer %s", code);
    std::snprintf(row.data() + 54, 33, "%s", "1 Main Street");
    std::snprintf(row.data() + 88, 33, "%s", "Springfield");
    std::snprintf(row.data() + 156, 33, "%s", last_line);
    slcust_x x{};
    field_set(x.geo_code, geo);
    field_set(x.country_ind, country);
    field_set(x.in_city_ind, "Y");
    FXMarkColumns(18, -1);
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", code);
    // Written afresh in every run.
    if (FileRead(18, 2, 'D', 1, key, 1, nullptr, 0)) FileErasex(18, 2, -1, key, 1);
    FXMarkColumns(18, -1);
    // A failed assertion here leaves this helper alone, not the test that called it, which then
    // runs on without the customer.
    ASSERT_TRUE(FileWritex(18, 2, -1, row.data(), &x, 0, static_cast<int>(row.size()), sizeof x)) << errcode;
}

// Header and extension travel as a pair so that a test can copy both before the call and compare
// them byte for byte after it.
struct order_records {
    ophead_row h{};
    ophead_x x{};
};

order_records order_of(const char* customer_code, const char* last_line, const char* oa_last_line) {
    order_records o;
    field_set(o.h.order_number, "ORD1");
    field_set(o.h.customer, customer_code);
    field_set(o.h.address1, "Order address");
    field_set(o.h.address2, "5 Elm Road");
    field_set(o.h.address3, "Springfield");
    field_set(o.h.address5, last_line);
    // A marker that none of the postcode rows yields: if it is still there after the call, no
    // validated geo code reached the record.
    field_set(o.x.ship_to, "TYPEDGEO");
    // With an empty last line the acceptance address stays all zero, which stands for an order
    // without one. The fifth line starts at 33 * 4 = 132 and gets 23 bytes, so at most 22
    // characters.
    if (*oa_last_line) {
        std::snprintf(o.x.oa_address, 33, "%s", "Acceptance office");
        std::snprintf(o.x.oa_address + 33 * 4, 23, "%s", oa_last_line);
    }
    return o;
}

class OrderAddrTax : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_projects({"DA0263"});
        // Makes customers with country US the home customers, whose addresses are validated; CA
        // then serves as the other country.
        set_key("COUNTRY", "US");
        set_key("POSTCODE", "99999-9999");
        postcode("90210", "GEO90210");
        postcode("10001", "GEO10001");
    }
    // Clears the project list for suites that run later in the same process; the keys and postcode
    // rows stay.
    static void TearDownTestSuite() { set_projects({}); }
};

TEST_F(OrderAddrTax, AcceptanceValidatesHomeCountryAddresses) {
    struct geo_case {
        const char* what;
        const char* country;        // of the customer
        const char* ship_last;      // delivery address line 5
        const char* oa_last;        // order acceptance line 5, "" for no acceptance address
        const char* store;
        // One key to a line: F9 accepts, ENTER answers the pop-up, F1 leaves the form. A rejected
        // F9 therefore needs ENTER and F1 after it to end the call.
        const char* script;
        int result;
        const char* popup;          // "" for none
        const char* ship_geo;       // afterwards
        const char* oa_geo;
    };
    // In the acceptance address fault CA 90210 is itself valid, yet TYPEDGEO is expected, since no
    // geo code may reach the records once F1 ends the call. Both store code cases use a customer
    // in CA, so the store check is tried without address validation.
    const geo_case cases[] = {
        {"home customer, ship-to only", "US", "CA 90210", "", "", "F9\n", -1, "", "GEO90210", ""},
        {"both addresses valid", "US", "CA 90210", "NY 10001", "", "F9\n", -1, "", "GEO90210", "GEO10001"},
        {"invalid ship-to keeps the user on the form", "US", "CA 99999", "", "", "F9\nENTER\nF1\n", 0,
         "bad_ship_to", "TYPEDGEO", ""},
        {"invalid acceptance address", "US", "CA 90210", "NY 55555", "", "F9\nENTER\nF1\n", 0, "bad_order_acpt",
         "TYPEDGEO", ""},
        {"another country: nothing validated", "CA", "CA 99999", "NY 55555", "", "F9\n", -1, "", "TYPEDGEO", ""},
        {"store code that is no general address", "CA", "CA 90210", "", "NOPE", "F9\nENTER\nF1\n", 0,
         "bad_store_code", "TYPEDGEO", ""},
        {"store code of a general address", "CA", "CA 90210", "", "STORE1", "F9\n", -1, "", "TYPEDGEO", ""},
    };
    ceaddr_row store{};
    field_set(store.address_code, "STORE1");
    put_row("ce/ceaddr.m", store);
    for (const geo_case& c : cases) {
        order_records before{};
        int result = 99;
        const auto r = in_process([&] {
            customer("C1", c.country, "", "");
            order_records o = order_of("C1", c.ship_last, c.oa_last);
            field_set(o.x.store_code, c.store);
            before = o;
            result = order_addr_tax(&o.h, &o.x, FileOpen(18, 1), -1);
            EXPECT_EQ(result, c.result) << c.what;
            EXPECT_EQ(std::string(field_text(o.x.ship_to)), c.ship_geo) << c.what;
            EXPECT_EQ(std::string(field_text(o.x.order_acceptance)), c.oa_geo) << c.what;
            // Comparing whole records also catches a change to a field that the form does not
            // show.
            if (c.result == 0) {
                EXPECT_EQ(std::memcmp(&o.h, &before.h, sizeof o.h), 0) << c.what;
                EXPECT_EQ(std::memcmp(&o.x, &before.x, sizeof o.x), 0) << c.what;
            }
        }, c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        if (*c.popup)
            EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.popup)) << c.what << "\n" << r.transcript;
        else
            EXPECT_FALSE(has(r.transcript, "POPUP")) << c.what << "\n" << r.transcript;
        EXPECT_FALSE(has(r.transcript, "SCRIPT ENDED")) << c.what << "\n" << r.transcript;
    }
}

TEST_F(OrderAddrTax, CustomerBrowseFillsTheShipToAndF1KeepsTheOldAddress) {
    // Both calls draw on one script. The first takes F2 (browse), F9 (choose the customer) and F1
    // (leave); the second takes F2, F9 and a last F9 that accepts the form.
    const auto r = in_process([&] {
        customer("C1", "US", "CA 90210", "GEOC1");
        // The order starts with an address other than the customer's, so a browse that filled in
        // nothing would show up in the checks.
        order_records o = order_of("C1", "NY 10001", "");
        const order_records before = o;
        EXPECT_EQ(order_addr_tax(&o.h, &o.x, FileOpen(18, 1), -1), 0);
        EXPECT_EQ(std::memcmp(&o.h, &before.h, sizeof o.h), 0);
        EXPECT_EQ(std::memcmp(&o.x, &before.x, sizeof o.x), 0);
        // The same choice accepted: the customer's address and geography.
        EXPECT_EQ(order_addr_tax(&o.h, &o.x, FileOpen(18, 1), -1), -1);
        EXPECT_EQ(std::string(field_text(o.h.address1)), "Customer C1");
        EXPECT_EQ(std::string(field_text(o.h.address5)), "CA 90210");
        EXPECT_EQ(std::string(field_text(o.x.ship_to)), "GEO90210") << "validated again on F9";
        EXPECT_EQ(std::string(field_text(o.x.ship_to_in_city)), "Y");
    }, "F2\nF9\nF1\nF2\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "address[1] = \"Customer C1\"")) << r.transcript;
    // GEOC1 can be seen in the transcript only: the browse puts it on the form, and the accepting
    // F9 replaces it with GEO90210.
    EXPECT_TRUE(has(r.transcript, "geo_code = \"GEOC1\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "SCRIPT ENDED")) << r.transcript;
}

TEST_F(OrderAddrTax, DisplayModeShowsTheAddressAndChangesNothing) {
    const auto r = in_process([&] {
        customer("C1", "US", "", "");
        order_records o = order_of("C1", "CA 99999", "");
        const order_records before = o;
        // The address would fail validation in amendment, as the customer is a home one and 99999
        // has no row. Getting -1 here shows that display mode does not validate.
        EXPECT_EQ(order_addr_tax(&o.h, &o.x, FileOpen(18, 1), 0), -1);
        EXPECT_EQ(std::memcmp(&o.h, &before.h, sizeof o.h), 0);
        EXPECT_EQ(std::memcmp(&o.x, &before.x, sizeof o.x), 0);
    }, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM ship_to_address (op/order_entry)")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "address[5] = \"CA 99999\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "READ")) << r.transcript;
}

}  // namespace
