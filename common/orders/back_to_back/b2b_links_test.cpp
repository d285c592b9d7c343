// Back-to-back links between sales lines and purchase lines: writing and
// finding them from either side, the newest link of a purchase line among
// back orders, their deletion, the browse, the ship-date change carried to
// the link and the sales order, and the supplier chosen for a product.
#include "common/orders/back_to_back/b2b_links.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/testing/read_back.h"
#include "tables/back_to_back.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using read_back::count_of;
using read_back::rows_of;

// Initialised at namespace scope, so the tests in this file share one company and its tables; rows
// left by one test are still there for the next unless it clears them.
TempCompanyEnvironment* const company = temp_company();

// The tests reach tables by path, while the code under test opens them by file number; LINKS has
// to stay the table that OPTOPO_FILE opens, or the checks would read other rows than those
// written.
constexpr const char* LINKS = "op/optopo.m";
constexpr const char* PO_HEADS = "po/pohead.m";
constexpr const char* PO_LINES = "po/podet.m";
constexpr const char* SO_HEADS = "op/ophead.m";

// Builds the 14-character key that both sides of a link use: the order left-aligned in 10, the
// line right-aligned in 4. ("5000", 1) gives "5000", six blanks, three blanks and "1". A line
// number above 9999 would make the key longer than 14.
std::string line_key(const char* order, int line) {
    char k[32];
    std::snprintf(k, sizeof k, "%-10.10s%4d", order, line);
    return k;
}

std::string text(std::string_view field) { return std::string(rtrim(field)); }

// The link of the sales line key, blank when there is none.
optopo_row link_of(const std::string& sales_key) {
    // Both keys are compared without trailing blanks. A missing link raises no failure here, so a
    // check for an empty field does not by itself prove that the row exists.
    for (const optopo_row& r : rows_of<optopo_row>(LINKS))
        if (text(field_text(r.sales_line_key)) == text(sales_key)) return r;
    return optopo_row{};
}

// Sets up a link through b2b_link_write itself, so a fault there shows up in most tests here.
// Writing the same sales key twice rewrites the one row instead of adding a second.
void put_link(const std::string& sales, const std::string& po, const char* ship = "") {
    const child_result r = in_process([&] {
        // The sales key is given twice: first to look the row up, then as the field to set. A link
        // not found starts from blanks, so without the second one the new row would have a blank
        // sales key.
        EXPECT_GE(b2b_link_write(sales.c_str(), 1, sales.c_str(), po.c_str(), "20270101", ship, "N"), 0);
    });
    EXPECT_EQ(r.status, 0) << sales;
}

void put_po(const char* number, int line) {
    pohead_row h{};
    field_set(h.order_no, number);
    put_row(PO_HEADS, h);
    podet_row l{};
    const std::string key = line_key(number, line);
    // The key is cut at its fixed widths, 10 and 4, so the line number keeps its leading blanks
    // and the row is found again by the same 14-character key.
    std::memcpy(l.order_no, key.data(), 10);
    std::memcpy(l.order_line_no, key.data() + 10, 4);
    field_set(l.warehouse, "W1");
    field_set(l.product, "WIDGET");
    // The ship date before any change; the failure test expects to find exactly this date again.
    field_set(l.ship_date, "20261201");
    put_row(PO_LINES, l);
}

void put_sales_header(const char* order) {
    ophead_row h{};
    field_set(h.order_number, order);
    // Starts at "n" so that the "y" set by a ship date change can be told from a header nobody
    // touched.
    field_set(h.acknowledgement, "n");
    put_row(SO_HEADS, h);
}

// Empties the four tables that the link functions read or write here. System keys are not reset.
void clear_all() {
    clear_table(LINKS);
    clear_table(PO_HEADS);
    clear_table(PO_LINES);
    clear_table(SO_HEADS);
}

TEST(B2bLinks, WriteSetsOnlyTheFieldsGivenAndAnswersItsWriteStatus) {
    clear_all();
    const std::string sales = line_key("SO'1", 1);
    const child_result r = in_process([&] {
        // A new link starts blank: only the sales key is given.
        EXPECT_EQ(b2b_link_write(sales.c_str(), 1, sales.c_str(), nullptr, nullptr, nullptr, nullptr), 0);
        // Later writes keep what they are not given.
        EXPECT_GE(b2b_link_write(sales.c_str(), 1, nullptr, line_key("000051", 2).c_str(), "20270110", nullptr,
                                 "N"), 0);
        // Both values are longer than their fields and are cut: "%-8.8s" keeps 20270115 and
        // "%-1.1s" keeps Y. The purchase key and the required date are null here and must survive
        // from the write before.
        EXPECT_GE(b2b_link_write(sales.c_str(), 1, nullptr, nullptr, nullptr, "2027011599", "YES"), 0);
        optopo_row row{};
        EXPECT_EQ(b2b_link_read_key(sales.c_str(), 1, &row), -1);
        EXPECT_EQ(b2b_link_read_key(line_key("000051", 2).c_str(), 2, &row), -1);
        EXPECT_EQ(b2b_link_read_key(line_key("SO'1", 2).c_str(), 1, &row), 0);
        const char* po = b2b_link_first(sales.c_str(), 1);
        ASSERT_NE(po, nullptr);
        EXPECT_EQ(std::string(po), line_key("000051", 2));
        EXPECT_EQ(b2b_link_first(line_key("SO'1", 9).c_str(), 1), nullptr);
        // A side other than 1 or 2 gives null even for a key that has a link.
        EXPECT_EQ(b2b_link_first(sales.c_str(), 3), nullptr);
    });
    EXPECT_EQ(r.status, 0);
    const optopo_row row = link_of(sales);
    EXPECT_EQ(std::string(field_text(row.sales_line_key)), sales);
    EXPECT_EQ(std::string(field_text(row.po_line_key)), line_key("000051", 2));
    EXPECT_EQ(std::string(field_text(row.required_date)), "20270110");
    EXPECT_EQ(std::string(field_text(row.ship_date)), "20270115");
    EXPECT_EQ(std::string(field_text(row.po_received)), "Y");
    // A single row shows that the second and third writes found the first one and rewrote it.
    EXPECT_EQ(rows_of<optopo_row>(LINKS).size(), 1u);
}

TEST(B2bLinks, AHeldLinkInARunWithoutAClerkIsGivenUpWithALogLine) {
    clear_all();
    const std::string sales = line_key("SO2", 1);
    put_link(sales, line_key("000060", 1));
    with_row_locked(LINKS, sales.c_str(), [&] {
        const child_result r = in_process([&] {
            _testing = 0;
            // The write returns LOCKED before it sets a field or writes, so the row keeps the
            // blank ship date from put_link, which the last check reads once the lock is gone.
            EXPECT_EQ(b2b_link_write(sales.c_str(), 1, nullptr, nullptr, nullptr, "20270202", nullptr), LOCKED);
            // The key is logged without its trailing blanks; looking for the order number alone
            // keeps the check free of the message's wording.
            EXPECT_NE(slurp(runlog_path()).find("SO2"), std::string::npos);
        });
        EXPECT_EQ(r.status, 0);
    });
    EXPECT_EQ(text(field_text(link_of(sales).ship_date)), "");
}

TEST(B2bLinks, TheNewestLinkOfAPurchaseLineIsTheHighestBackOrder) {
    clear_all();
    const std::string po = line_key("000070", 1);
    struct row {
        const char* name;
        std::vector<const char*> orders;  // sales orders linked, in writing order
        const char* latest;               // null: none
    } cases[] = {
        {"order without suffix counts 0", {"1234", "1234/1"}, "1234/1"},
        {"back orders", {"1234/2", "1234", "1234/1"}, "1234/2"},
        {"ten beats two", {"1234/2", "1234/10"}, "1234/10"},
        {"equal numbers: first in key order", {"A/1", "B/1"}, "A/1"},
        {"no link", {}, nullptr},
    };
    // The number after the slash is compared as a number: 1234/10 beats 1234/2, though as text
    // "/10" sorts before "/2". On a tie the strict comparison keeps the link read first.
    for (const row& c : cases) {
        // Links of an earlier case point to the same purchase line and would compete: 1234/10 left
        // over would beat A/1 in the case of equal numbers.
        clear_table(LINKS);
        for (const char* order : c.orders) put_link(line_key(order, 1), po);
        const child_result r = in_process([&] {
            const char* latest = b2b_link_latest(po.c_str());
            // Side 2 hands over to b2b_link_latest, so both pointers lead to the same static
            // buffer. Comparing after both calls works only because both give the same key.
            const char* first = b2b_link_first(po.c_str(), 2);
            if (!c.latest) {
                EXPECT_EQ(latest, nullptr) << c.name;
                EXPECT_EQ(first, nullptr) << c.name;
            } else {
                ASSERT_NE(latest, nullptr) << c.name;
                EXPECT_EQ(std::string(latest), line_key(c.latest, 1)) << c.name;
                ASSERT_NE(first, nullptr) << c.name;
                EXPECT_EQ(std::string(first), line_key(c.latest, 1)) << c.name;
            }
        });
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

TEST(B2bLinks, FindAsksWhetherTheOtherSideIsSet) {
    clear_all();
    // Order 5000: line 1 not raised yet, line 2 linked. Order 5001: linked.
    put_link(line_key("5000", 1), "");
    put_link(line_key("5000", 2), line_key("000080", 1));
    put_link(line_key("5001", 1), line_key("000081", 1));
    const child_result r = in_process([&] {
        struct row {
            const char* key;
            int side;
            int expected;
        } cases[] = {
            {"5000", 1, 0},  // the first link of the order is not raised
            {"5001", 1, -1},
            {"5002", 1, 0},
            {"000080", 2, -1},
            {"000082", 2, 0},
            {"5000", 3, 0},
        };
        for (const row& c : cases) EXPECT_EQ(b2b_link_find(c.key, c.side), c.expected) << c.key << " " << c.side;
        EXPECT_EQ(b2b_link_find(line_key("5000", 1).c_str(), 1), 0);
        EXPECT_EQ(b2b_link_find(line_key("5000", 2).c_str(), 1), -1);
        EXPECT_EQ(b2b_link_find(line_key("000080", 1).c_str(), 2), -1);
        EXPECT_EQ(b2b_link_find(line_key("000080", 2).c_str(), 2), 0);
    });
    EXPECT_EQ(r.status, 0);
}

TEST(B2bLinks, DeleteErasesTheLinksOfTheLineOrOrderAsked) {
    const std::string po = line_key("000090", 1);
    // Each case deletes from the same four links, so they are laid out afresh every time. Order
    // 6000 and its back order 6000/1 share a purchase line, which tells deletion by purchase line
    // from deletion by sales line.
    auto fill = [&] {
        clear_table(LINKS);
        put_link(line_key("6000", 1), po);
        put_link(line_key("6000/1", 1), po);
        put_link(line_key("6000", 2), line_key("000091", 1));
        put_link(line_key("6001", 1), line_key("000091", 2));
    };
    struct row {
        const char* name;
        std::string key;
        int side;
        std::vector<std::string> left;  // sales keys that stay
    } cases[] = {
        {"by purchase line: all its links", po, 2, {line_key("6000", 2), line_key("6001", 1)}},
        {"by sales line: that one", line_key("6000", 1), 1,
         {line_key("6000", 2), line_key("6000/1", 1), line_key("6001", 1)}},
        {"by sales order", "6000", 1, {line_key("6000/1", 1), line_key("6001", 1)}},
        {"by purchase order", "000091", 2, {line_key("6000", 1), line_key("6000/1", 1)}},
        {"nothing of it", "7000", 1,
         {line_key("6000", 1), line_key("6000", 2), line_key("6000/1", 1), line_key("6001", 1)}},
    };
    for (const row& c : cases) {
        fill();
        // Finding nothing to erase is no error: the status stays 0, as in the case of order 7000.
        // The order key is padded to 10 characters, so "6000" does not take 6000/1 with it.
        const child_result r = in_process([&] { EXPECT_GE(b2b_links_delete(c.key.c_str(), c.side), 0) << c.name; });
        EXPECT_EQ(r.status, 0) << c.name;
        std::vector<std::string> left;
        // The lists are compared by position, so the expected keys must stand in the order the
        // rows are read. A blank sorts before "/", which puts both lines of 6000 ahead of 6000/1.
        for (const optopo_row& l : rows_of<optopo_row>(LINKS)) left.push_back(std::string(field_text(l.sales_line_key)));
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST(B2bLinks, TheBrowseShowsTheOtherSideOrNotRaised) {
    clear_all();
    put_po("000095", 1);
    put_link(line_key("7000", 1), line_key("000095", 1), "20270301");
    put_link(line_key("7000", 2), "");
    // A neighbouring order, there to show that the range, order number plus four high characters,
    // ends the browse before it.
    put_link(line_key("7001", 1), line_key("000096", 1));
    const child_result r = in_process([&] { EXPECT_EQ(b2b_browse("7000", 1, 0), 0); }, "F2\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Purchase orders of sales order 7000"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("000095"), std::string::npos) << r.transcript;
    // The column prints the warehouse in 2 characters and the product directly after it, hence no
    // gap. The text comes from the purchase line, so put_po has to run first.
    EXPECT_NE(r.transcript.find("W1WIDGET"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Not raised"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("000096"), std::string::npos) << "a row of another order: " << r.transcript;
    // F2 is bound to ring_bell, which sounds the bell and lets the browse go on; F1 then ends it
    // with 0.
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;

    // Leaving with a key other than F1 gives -1. The flag 1 only changes the line of keys shown.
    const child_result chosen = in_process([&] { EXPECT_EQ(b2b_browse("7000", 1, 1), -1); }, "F9\n");
    EXPECT_EQ(chosen.status, 0) << chosen.transcript;
    EXPECT_NE(chosen.transcript.find("F2 Despatch"), std::string::npos) << chosen.transcript;
}

TEST(B2bLinks, ShipDateChangeReachesTheNewestLinkAndTheSalesOrder) {
    clear_all();
    const std::string po = line_key("000100", 1);
    put_po("000100", 1);
    put_link(line_key("1234/1", 1), po, "20261201");
    put_link(line_key("1234/2", 1), po, "20261201");
    put_sales_header("1234/1");
    // Both back orders get a header, so the test can show that only the newest one is marked.
    put_sales_header("1234/2");
    const child_result r = in_process([&] { EXPECT_EQ(b2b_ship_date_set(po.c_str(), "20270105", 1, 1), -1); }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(text(field_text(link_of(line_key("1234/2", 1)).ship_date)), "20270105");
    EXPECT_EQ(text(field_text(link_of(line_key("1234/1", 1)).ship_date)), "20261201");
    EXPECT_EQ(text(field_text(read_back::row_of<podet_row>(PO_LINES, po).ship_date)), "20270105");
    EXPECT_EQ(text(field_text(read_back::row_of<ophead_row>(SO_HEADS, "1234/2").acknowledgement)), "y");
    EXPECT_EQ(text(field_text(read_back::row_of<ophead_row>(SO_HEADS, "1234/1").acknowledgement)), "n");

    // Without the sales order update the header stays as it is.
    const child_result quiet = in_process([&] { EXPECT_EQ(b2b_ship_date_set(po.c_str(), "20270106", 0, 0), -1); });
    EXPECT_EQ(quiet.status, 0);
    // The link takes the new date whatever the two flags say; they govern only the purchase line
    // and the sales order. The purchase line therefore still has 20270105 from the first run.
    EXPECT_EQ(text(field_text(link_of(line_key("1234/2", 1)).ship_date)), "20270106");
    EXPECT_EQ(text(field_text(read_back::row_of<podet_row>(PO_LINES, po).ship_date)), "20270105");
}

TEST(B2bLinks, AFailedShipDateChangeLeavesEveryRowAsItWas) {
    const std::string po = line_key("000110", 1);
    struct row {
        const char* name;
        bool header;        // the purchase order header is there
        bool sales_header;  // the sales order header is there
        const char* popup;
    } cases[] = {
        {"sales order missing", true, false, "POPUP ophead_missing"},
        {"purchase order missing", false, true, "POPUP pohead_missing"},
    };
    // The two cases stop at opposite ends. A missing purchase order ends the change before
    // anything is written; a missing sales order is noticed only after the purchase line and the
    // link have been rewritten, so there the old dates return only because the transaction is not
    // committed.
    for (const row& c : cases) {
        clear_all();
        put_po("000110", 1);
        if (!c.header) clear_table(PO_HEADS);
        put_link(line_key("4321", 1), po, "20261201");
        if (c.sales_header) put_sales_header("4321");
        const child_result r =
            in_process([&] { EXPECT_EQ(b2b_ship_date_set(po.c_str(), "20270105", 1, 1), 0) << c.name; }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.name << r.transcript;
        EXPECT_EQ(text(field_text(read_back::row_of<podet_row>(PO_LINES, po).ship_date)), "20261201") << c.name;
        EXPECT_EQ(text(field_text(link_of(line_key("4321", 1)).ship_date)), "20261201") << c.name;
        // Without a header row there is no acknowledgement to compare, so only the other case
        // checks it.
        if (c.sales_header) {
            EXPECT_EQ(text(field_text(read_back::row_of<ophead_row>(SO_HEADS, "4321").acknowledgement)), "n");
        }
    }
}

TEST(B2bLinks, TheSupplierFollowsTheSelectionKey) {
    // The row is only filled in memory; st_select_supplier reads its two supplier fields and no
    // stock table.
    stock_row s{};
    field_set(s.prefered_supplier, "PREF1");
    field_set(s.last_supplier, "LAST1");
    struct row {
        const char* key;
        const stock_row* stock;
        const char* expected;
    } cases[] = {
        {"P", &s, "PREF1"}, {"PREFERRED", &s, "PREF1"}, {"L", &s, "LAST1"},
        {"", &s, "        "}, {"X", &s, "        "}, {"P", nullptr, "        "},
    };
    // Only the first character of the key counts, so PREFERRED works like P. Without a stock row
    // even P gives the 8 blanks, and a chosen supplier is returned without padding.
    for (const row& c : cases) {
        set_key("STSUPPSEL", c.key);
        const child_result r = in_process([&] { EXPECT_EQ(std::string(st_select_supplier(c.stock)), c.expected) << c.key; });
        EXPECT_EQ(r.status, 0) << c.key;
    }
}

}  // namespace
