// Order browses on a temporary company through the script driver: the
// orders each browse mode offers (by the record selector on the indexed
// store, by the SQL filter on the SQL back end), the picking-list column,
// the handle left without filters, the invoice browse with its work table,
// and the stock product browse with one row per product.
#include "common/orders/order_browses/order_browses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Called during static initialisation, so before the suite set-up writes its rows.
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds a header with only the fields that the modes and columns look at; the defaults give an
// order of customer C1 that is not on hold and has no invoice.
ophead_row header(const char* order, const char* status, const char* customer = "C1", const char* hold = "",
                  const char* invoice = "", const char* consolidation = "") {
    ophead_row r{};
    field_set(r.order_number, order);
    field_set(r.status, status);
    field_set(r.customer, customer);
    field_set(r.cust_alpha, "ALPHA");
    // The apostrophe carries a quote character into the key when a test browses by customer order.
    field_set(r.customer_order, "REF'1");
    field_set(r.hold, hold);
    // This is the field the invoice browse reads at offset 354. It is filled with blanks and the
    // invoice copied over them without a terminator, so the text must not be longer than the
    // field.
    std::memset(r.reserved_354, ' ', sizeof r.reserved_354);
    std::memcpy(r.reserved_354, invoice, std::strlen(invoice));
    field_set(r.consol_flag, consolidation);
    field_set(r.picking_status, "PK");
    return r;
}

// The page of the first browse of a transcript.
std::string first_page(const std::string& transcript) {
    // Takes the text from the first "BROWSE" up to the next "KEY". If no key follows, the count is
    // larger than what is left and substr returns the rest.
    const size_t at = transcript.find("BROWSE");
    if (at == std::string::npos) return "";
    return transcript.substr(at, transcript.find("KEY", at) - at);
}

// The order numbers a browse page shows, as a blank-separated text.
std::string orders_on(const std::string& page, const std::vector<std::string>& all) {
    // The blanks on both sides stop a number from matching inside a longer word. The result
    // follows the order of the list passed in, so it tells which orders are shown but not their
    // sequence on the page.
    std::string out;
    for (const std::string& o : all)
        if (has(page, " " + o + " ")) out += (out.empty() ? "" : " ") + o;
    return out;
}

// Has to name each header written by SetUpTestSuite: an order missing here would go unnoticed on a
// page. Its 12 entries match the row count the mode test expects.
const std::vector<std::string> ALL = {"1001", "1006", "1007", "1008", "1009", "1010",
                                      "1011", "CN01", "CN02", "CN03", "Q001", "S001"};

// The rows are written once and shared, so a test must not change them. They differ where the
// modes differ: 1007 is on hold, 1011 carries consolidation flag 'O', and CN03 is a credit note
// that has not reached an invoiced status.
class OrderBrowses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clear_table("op/ophead.m");
        clear_table("op/opdet.m");
        put_row("op/ophead.m", header("1001", "1"));
        put_row("op/ophead.m", header("1006", "6"));
        put_row("op/ophead.m", header("1007", "6", "C1", "H"));
        put_row("op/ophead.m", header("1008", "6"));
        put_row("op/ophead.m", header("1009", "8", "C2", "", "INV9"));
        put_row("op/ophead.m", header("1010", "7"));
        put_row("op/ophead.m", header("1011", "8", "C1", "", "INV11", "O"));
        put_row("op/ophead.m", header("CN01", "8", "C1", "", "INV1"));
        put_row("op/ophead.m", header("CN02", "C"));
        put_row("op/ophead.m", header("CN03", "1"));
        put_row("op/ophead.m", header("Q001", "Q"));
        put_row("op/ophead.m", header("S001", "S"));
        // 1008 has a despatched line.
        opdet_row line{};
        std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "1008", 1);
        field_set(line.line_state, "D");
        put_row("op/opdet.m", line);
    }
};

// Runs the browse by number in nine settings of the mode. For 'Z' the three orders with status '6'
// come down to 1006, because 1007 is on hold and 1008 has a despatched line.
TEST_F(OrderBrowses, EachModeOffersItsOrders) {
    struct mode_case {
        const char* mode;
        const char* offered;
        bool picking;
    };
    const mode_case cases[] = {
        {"D", "1006 1007 1008", true},
        {"C", "CN01 CN02", false},
        {"I", "1009 1010 1011", false},
        {"Z", "1006", true},
        {"O", "1001 1006 1007 1008 CN03", true},
        {"P", "Q001 S001", false},
        {"Q", "Q001", false},
        {"A", "1009", false},
        {"", "1001 1006 1007 1008 1009 1010 1011 CN01 CN02 CN03 Q001 S001", true},
    };
    for (const mode_case& c : cases) {
        const child_result r = in_process(
            [&] {
                order_browse_set_mode(c.mode);
                const int h = dbi_open("op/ophead.m", 0, 0, 0);
                char number[11] = "";
                char record[ORDER_BROWSE_ROW];
                // The script presses F1, which leaves the browse without a choice and returns 1.
                EXPECT_EQ(order_browse_by_number(h, number, record), 1);
                // The handle reads every order again afterwards.
                int rows = 0;
                // A filter left on the handle would make this loop count fewer than the 12
                // headers.
                char key[64] = {};
                for (int s = dbi_read(h, DBI_FIRST, key, 1, 0, record, sizeof record); s >= 0;
                     s = dbi_read(h, DBI_NEXT, key, 1, 0, record, sizeof record))
                    ++rows;
                EXPECT_EQ(rows, 12) << c.mode;
                dbi_close(h, 0);
            },
            "F1\n");
        ASSERT_EQ(r.status, 0) << c.mode << r.transcript;
        const std::string page = first_page(r.transcript);
        EXPECT_EQ(orders_on(page, ALL), c.offered) << "mode " << c.mode << page;
        EXPECT_EQ(has(page, "Picking"), c.picking) << "mode " << c.mode << page;
    }
}

// Covers the other three indexes. The alpha case in mode 'D' is the one that takes the status
// filter on index 2 on the indexed store.
TEST_F(OrderBrowses, BrowsesByCustomerAlphaAndReferenceFilterToo) {
    struct other_case {
        const char* mode;
        int (*run)(int, char*, char*);
        const char* typed;
        const char* offered;
        const char* title;
    };
    const other_case cases[] = {
        {"D", order_browse_by_customer, "C1", "1006 1007 1008", "Orders by customer"},
        {"C", order_browse_by_customer, "", "CN01 CN02", "Orders by customer"},
        {"D", order_browse_by_alpha, "ALPHA", "1006 1007 1008", "Orders by alpha code"},
        {"I", order_browse_by_customer_order, "REF'1", "1009 1010 1011", "Orders by customer order"},
    };
    for (const other_case& c : cases) {
        const child_result r = in_process(
            [&] {
                order_browse_set_mode(c.mode);
                const int h = dbi_open("op/ophead.m", 0, 0, 0);
                // Larger than an order number because it first holds the typed search text and
                // then receives the chosen number.
                char typed[32] = {};
                std::snprintf(typed, sizeof typed, "%s", c.typed);
                char record[ORDER_BROWSE_ROW];
                EXPECT_EQ(c.run(h, typed, record), 9);
                // The typed text has been replaced by an order number padded to 10 characters,
                // whatever its length was.
                EXPECT_EQ(std::string(typed).size(), 10u);
                dbi_close(h, 0);
            },
            "F9\n");
        ASSERT_EQ(r.status, 0) << c.mode << r.transcript;
        const std::string page = first_page(r.transcript);
        EXPECT_TRUE(has(page, c.title)) << page;
        EXPECT_EQ(orders_on(page, ALL), c.offered) << "mode " << c.mode << page;
    }
}

// The typed 1006 places the browse on that order, DOWN moves to 1007, and F9 returns it with six
// blanks added to its four digits.
TEST_F(OrderBrowses, ChosenOrderComesBackPadded) {
    const child_result r = in_process(
        [] {
            order_browse_set_mode("O");
            const int h = dbi_open("op/ophead.m", 0, 0, 0);
            char number[11] = "1006";
            char record[ORDER_BROWSE_ROW];
            EXPECT_EQ(order_browse_by_number(h, number, record), 9);
            EXPECT_STREQ(number, "1007      ");
            dbi_close(h, 0);
        },
        "DOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Four DOWN keys move from the first menu entry to the fifth, the first F9 opens the invoice
// browse and the second takes its first row. Only 1009 is offered: 1011 is consolidated, CN01 is a
// credit note and 1010 has status '7'.
TEST_F(OrderBrowses, InvoiceBrowseInModeAWhereInstalled) {
    set_projects({"DA0611"});
    // invoice_project remembers its answer in a static, and the two runs of this test expect
    // opposite answers, so they must not share that state.
    const child_result r = in_child(
        [] {
            order_browse_set_mode("A");
            const int h = dbi_open("op/ophead.m", 0, 0, 0);
            char number[11] = "";
            // The work table takes the next number, so its name can be rebuilt from before + 1. If
            // order_browse drew another number earlier, the check below would look for a file that
            // was never made.
            const long before = uniqueno();
            EXPECT_EQ(order_browse(number, h), 9);
            EXPECT_STREQ(number, "1009      ");
            // The work table of the browse is gone.
            char dir[512] = {};
            buildpath(dir, sizeof dir, "WORKDD", "");
            char path[600];
            std::snprintf(path, sizeof path, "%sbri%05ld.t", dir, (before + 1) % 100000);
            EXPECT_LT(dbi_open(path, 0, 0, 0), 0) << path;
            dbi_close(h, 0);
        },
        "DOWN\nDOWN\nDOWN\nDOWN\nF9\nF9\n");
    // Reset before the assertions, so that a failure does not leave the project set for later
    // tests.
    set_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Orders by invoice number")) << r.transcript;
    const size_t at = r.transcript.find("BROWSE \"Orders by invoice number\"");
    // Has to stop the test here, since substr would throw with npos as its start.
    ASSERT_NE(at, std::string::npos) << r.transcript;
    const std::string page = r.transcript.substr(at, r.transcript.find("KEY", at) - at);
    EXPECT_TRUE(has(page, "INV9")) << page;
    EXPECT_EQ(orders_on(page, ALL), "1009") << page;

    // Without the project the menu has four entries.
    const child_result four = in_child(
        [] {
            order_browse_set_mode("A");
            const int h = dbi_open("op/ophead.m", 0, 0, 0);
            char number[11] = "";
            // F1 is pressed in the menu itself, so no browse runs and the last key, 1, is
            // returned.
            EXPECT_EQ(order_browse(number, h), 1);
            dbi_close(h, 0);
        },
        "F1\n");
    EXPECT_FALSE(has(four.transcript, "Orders by invoice number")) << four.transcript;
    EXPECT_TRUE(has(four.transcript, "Orders by customer order")) << four.transcript;
}

TEST_F(OrderBrowses, FreeStockBrowseShowsEachProductOnce) {
    clear_table("st/stock.m");
    // The same product in two warehouses gives two stock rows that the browse has to show as one.
    for (const char* wh : {"W1", "W2"}) {
        stock_row s{};
        std::memcpy(s.warehouse, wh, 2);
        field_set(s.product, "BOLT");
        field_set(s.description, "Bolt");
        put_row("st/stock.m", s);
    }
    stock_row nut{};
    std::memcpy(nut.warehouse, "W1", 2);
    field_set(nut.product, "NUT");
    put_row("st/stock.m", nut);
    set_key("ST_INSTAL", "NO");
    child_result r = in_child([] {
        char product[21] = "";
        EXPECT_EQ(product_browse_free_stock(-1, product, nullptr), 1);
    }, "ENTER\n");
    EXPECT_TRUE(has(r.transcript, "POPUP st_not_installed")) << r.transcript;
    set_key("ST_INSTAL", "YES");
    // With stock control on, the products are the first menu entry, which F9 takes. A single DOWN
    // reaches NUT only if BOLT fills one row; a second BOLT row would be chosen instead.
    r = in_child([] {
        char product[21] = "";
        EXPECT_EQ(product_browse_menu("C1", product), 9);
        EXPECT_STREQ(product, "NUT");
    }, "F9\nDOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t at = r.transcript.find("BROWSE \"Products with free stock\"");
    ASSERT_NE(at, std::string::npos) << r.transcript;
    const std::string page = r.transcript.substr(at, r.transcript.find("KEY", at) - at);
    // The search is case-sensitive, so the description "Bolt" is not counted with the product
    // code.
    size_t bolts = 0;
    for (size_t p = page.find("BOLT"); p != std::string::npos; p = page.find("BOLT", p + 1)) ++bolts;
    EXPECT_EQ(bolts, 1u) << page;
}

}  // namespace
