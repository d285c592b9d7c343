// Back-to-back purchase orders per supplier: the number series, the
// header, the lines grouped by supplier and linked to their sales lines,
// the quantities on order, the comments copied and the buyer rule.
#include "common/purchasing/back_to_back/b2b_orders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/purchasing/back_to_back/b2b_common.h"
#include "common/purchasing/back_to_back/b2b_test_support.h"
#include "common/purchasing/back_to_back/optopo_orders.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"

namespace {

using namespace b2b_test;
using read_back::count_of;

TempCompanyEnvironment* const company = temp_company();

// Only the number is filled in, as a header on file is all it takes for the series to pass over
// it: 51 is stored as "000051".
void put_po_header(long n) {
    pohead_row h{};
    char number[16];
    std::snprintf(number, sizeof number, "%06ld", n);
    field_set(h.order_no, number);
    put_row(PO_HEADS, h);
}

// Every case runs through both entry points that hand out numbers, since they share the series in
// POLASTORD but answer differently: -1 from b2b_po_number_next, 1 from optopo_next_po_number, and
// 0 from both when there is no number.
TEST(B2bNumbers, TheNextFreeNumberFollowsTheStoredOne) {
    struct row {
        const char* name;
        const char* stored;  // null: the key is missing
        std::vector<long> on_file;
        long cycle;           // 0: the whole series
        const char* number;   // "" when none is taken
        const char* kept;     // POLASTORD afterwards
    } cases[] = {
        {"next", "000050", {}, 0, "000051", "000051"},
        {"numbers on file are passed over", "000050", {51, 52}, 0, "000053", "000053"},
        {"999999 is followed by 000001", "999999", {}, 0, "000001", "000001"},
        {"the wrap passes over numbers on file", "999998", {999999, 1}, 0, "000002", "000002"},
        {"every number in use", "000002", {1, 2, 3}, 3, "", "000002"},
        {"missing key", nullptr, {}, 0, "", "<missing>"},
    };
    for (const row& c : cases) {
        for (int entry = 0; entry < 2; ++entry) {
            // The headers and the key are set again for each entry point, because the first one
            // has already moved POLASTORD on.
            clear_table(PO_HEADS);
            for (long n : c.on_file) put_po_header(n);
            set_key("POLASTORD", c.stored);
            const child_result r = in_process([&] {
                b2b_number_cycle_set(c.cycle);
                // Starts out non-empty, so that the empty string expected in the failing cases
                // shows that the buffer was cleared and not merely left alone.
                char number[11] = "x";
                const int got = entry == 0 ? b2b_po_number_next(number) : optopo_next_po_number(number);
                const int expected = *c.number ? (entry == 0 ? -1 : 1) : 0;
                EXPECT_EQ(got, expected) << c.name;
                EXPECT_EQ(std::string(number), *c.number ? std::string(c.number) + "    " : std::string()) << c.name;
            });
            EXPECT_EQ(r.status, 0) << c.name;
            const std::string stored = key_value("POLASTORD");
            // Six characters are compared because the stored value is padded with blanks. For the
            // missing key both sides are cut alike, to the start of "<missing>".
            EXPECT_EQ(stored.substr(0, 6), std::string(c.kept).substr(0, 6)) << c.name;
        }
    }
    // The stored value keeps the width of a system key's value: six digits
    // and 25 blanks, the NUL after them.
    set_key("POLASTORD", "000123");
    clear_table(PO_HEADS);
    const child_result r = in_process([&] {
        char number[11];
        EXPECT_EQ(b2b_po_number_next(number), -1);
    });
    EXPECT_EQ(r.status, 0);
    // The row is read straight from the table so that padding and the closing NUL can be compared
    // byte for byte: 6 digits, 25 blanks and 1 NUL make 32.
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    sysdir_rec row{};
    char key[16] = "POLASTORD";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    dbi_close(h, 0);
    EXPECT_EQ(std::string(row.value, sizeof row.value), "000124" + std::string(25, ' ') + '\0');
}

// The cases that should fail matter most: "di" is only the tail of "ddi", an empty list has no
// words, and an empty code matches none. Blanks on both sides of a comma must not hide the word
// after it.
TEST(B2bNumbers, CodeListsAreSplitAtBlanksAndCommas) {
    struct row {
        const char* list;
        const char* code;
        bool expected;
    } cases[] = {
        {"dd di", "di", true}, {"dd,di", "dd", true}, {" ab , cd ", "cd", true},
        {"ddi", "di", false},  {"", "dd", false},     {"dd", "", false},
    };
    for (const row& c : cases) EXPECT_EQ(b2b_code_in_list(c.list, c.code), c.expected) << c.list << "/" << c.code;
}

TEST(B2bComments, ACommentTakesTheFirstFreeLineAndDiBecomesD) {
    clear_all();
    podet_row l{};
    const std::string k1 = line_key("000200", 1), k3 = line_key("000200", 3);
    for (const std::string& k : {k1, k3}) {
        std::memcpy(l.order_no, k.data(), 10);
        std::memcpy(l.order_line_no, k.data() + 10, 4);
        put_row(PO_LINES, l);
    }
    const child_result r = in_process([&] {
        EXPECT_GE(b2b_po_comment_add("000200", "Deliver to the back door", "di"), 0);
        EXPECT_GE(b2b_po_comment_add("000200", "Fragile", "dd"), 0);
    });
    EXPECT_EQ(r.status, 0);
    const std::vector<podet_row> lines = po_lines_of("000200");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::string(lines[1].order_line_no, 4), "   2");
    EXPECT_EQ(text(field_text(lines[1].line_type)), "C");
    // The code is checked in the warehouse field over three characters, which shows the blank
    // padding behind the shortened "d".
    EXPECT_EQ(std::string(lines[1].warehouse, 3), "d  ");
    EXPECT_EQ(text(field_text(lines[1].long_description)), "Deliver to the back door");
    EXPECT_EQ(std::string(lines[3].order_line_no, 4), "   4");
    EXPECT_EQ(std::string(lines[3].warehouse, 2), "dd");
}

// One order covers three situations: a product line without a supplier, one that already has
// SUPPB, and a comment line. The two cases switch ship dates on and off and change the way
// STSUPPSEL chooses, so the first line gets a different supplier in each while the second keeps
// its own.
TEST(B2bPrepare, LinesGetTheirShipDateAndSupplier) {
    struct row {
        const char* name;
        const char* ship_dates;  // OPSHIPDATE
        const char* choice;      // STSUPPSEL
        const char* ship_date;   // expected on the product line
        const char* supplier;    // expected on the line without one
    } cases[] = {
        {"ship dates kept", "YES", "P", "01/02/27", "SUPPA"},
        {"no ship dates", "NO", "L", "", "LASTSUP"},
    };
    for (const row& c : cases) {
        clear_all();
        put_product("P1", "SUPPA");
        put_order("SO300", {{1, 'P', "P1", 2}, {2, 'P', "P1", 1, "SUPPB"}, {3, 'C', "dd", 0, "", 0, "Note"}});
        set_key("OPSHIPDATE", c.ship_dates);
        set_key("STSUPPSEL", c.choice);
        const child_result r = in_process([&] { EXPECT_GE(b2b_lines_prepare(sales_header("SO300"), "01/02/27"), 0); });
        EXPECT_EQ(r.status, 0) << c.name;
        const std::vector<opdet_row> lines = rows_of<opdet_row>(SO_LINES);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(text(field_text(lines[0].ship_date)), c.ship_date) << c.name;
        EXPECT_EQ(text(field_text(lines[0].supplier_code)), c.supplier) << c.name;
        EXPECT_EQ(text(field_text(lines[1].supplier_code)), "SUPPB") << c.name;
        EXPECT_EQ(text(field_text(lines[2].supplier_code)), "") << "a comment line is left alone";
    }
}

// Three headers are asked for and two are written. Starting from 000010, the numbers go 000011 to
// the customer, 000012 to the own address and 000013 to the missing supplier, which is why the key
// ends at 000013 with only two rows on file.
TEST(B2bHeader, TheHeaderComesFromTheSupplierAndTheSalesOrder) {
    clear_all();
    put_supplier("SUPPA");
    put_supplier("STOPPED", "GBP", 'Y');
    set_key("POLASTORD", "000010");
    // Keeps the order type fields out of this test, as b2b_po_header_create fills them only with
    // OPPOBACK on.
    set_key("OPPOBACK", "NO");
    struct row {
        const char* name;
        const char* supplier;
        bool deliver;
        int expected;
        const char* popup;
    } cases[] = {
        {"to the customer", "SUPPA", true, 1, nullptr},
        {"to us", "SUPPA", false, 1, nullptr},
        {"missing supplier", "NOBODY", false, 2, nullptr},
    };
    for (const row& c : cases) {
        const child_result r = in_process([&] {
            pohead_row head{};
            plsupp_row supplier{};
            EXPECT_EQ(b2b_po_header_create(c.supplier, "31/01/27", head, supplier, sales_header("SO400"), c.deliver,
                                           "Y"),
                      c.expected)
                << c.name;
        });
        EXPECT_EQ(r.status, 0) << c.name;
    }
    const std::vector<pohead_row> heads = rows_of<pohead_row>(PO_HEADS);
    ASSERT_EQ(heads.size(), 2u);
    const pohead_row& h = heads[0];
    EXPECT_EQ(text(field_text(h.order_no)), "000011");
    EXPECT_EQ(text(field_text(h.supplier_no)), "SUPPA");
    EXPECT_EQ(text(field_text(h.address_1)), "Supplier SUPPA");
    EXPECT_EQ(text(field_text(h.required_date)), "31/01/27");
    EXPECT_EQ(text(field_text(h.currency_code)), "GBP");
    EXPECT_EQ(text(field_text(h.mrp_flag)), "Y");
    EXPECT_EQ(text(field_text(h.del_address_1)), "Customer House");
    EXPECT_EQ(text(field_text(h.del_address_2)), "High Street");
    EXPECT_EQ(text(field_text(heads[1].del_address_1)), "");
    // Compared at full width because trimmed text can't tell blanks from NULs.
    // b2b_po_header_create passes false for empty_delivery, so an order not delivered to the
    // customer must hold blanks.
    EXPECT_EQ(std::string(heads[1].del_address_1, 33), std::string(33, ' '));
    EXPECT_DOUBLE_EQ(h.exchange_rate, 1);
    // The missing supplier's number stays used.
    EXPECT_EQ(key_value("POLASTORD").substr(0, 6), "000013");

    // STOPPED carries the flag 'Y' from the start, but it is refused only once DA0383 is on. The
    // scripted ENTER answers the pop-up, and the count of headers must stay at two.
    set_projects({"DA0383"});
    const child_result stopped = in_process(
        [&] {
            pohead_row head{};
            plsupp_row supplier{};
            EXPECT_EQ(b2b_po_header_create("STOPPED", "31/01/27", head, supplier, sales_header("SO400"), false, "N"),
                      0);
        },
        "ENTER\n");
    // The project is switched off again before the results are checked, so that the tests after
    // this one run without it.
    set_projects({});
    EXPECT_EQ(stopped.status, 0);
    EXPECT_NE(stopped.transcript.find("POPUP no_pop_allowed"), std::string::npos) << stopped.transcript;
    EXPECT_EQ(rows_of<pohead_row>(PO_HEADS).size(), 2u);
}

// A sales order of four product lines from suppliers A, B, A, B.
void four_lines(const char* order) {
    put_supplier("SUPPA");
    put_supplier("SUPPB");
    put_product("PA1", "SUPPA", "BUY1", 1);
    put_product("PB1", "SUPPB", "BUY1");
    put_product("PA2", "SUPPA", "BUY2");
    put_product("PB2", "SUPPB", "BUY1");
    put_order(order, {{1, 'P', "PA1", 2, "SUPPA"},
                      {2, 'P', "PB1", 3, "SUPPB"},
                      {3, 'P', "PA2", 4, "SUPPA"},
                      {4, 'P', "PB2", 5, "SUPPB"},
                      {5, 'C', "dd", 0, "", 0, "Call before delivery"},
                      {6, 'C', "di", 0, "", 0, "Gate 4"},
                      {7, 'C', "xx", 0, "", 0, "Not copied"}});
    set_key("POLASTORD", "000050");
}

// Follows one order through all its results: headers, lines, comments, links, stock and buyers.
// SUPPA comes first on the sales order and so gets 000051, SUPPB gets 000052.
TEST(B2bCreate, OnePurchaseOrderPerSupplierWithItsLinesLinked) {
    clear_all();
    four_lines("SO500");
    set_key("OPPODCOPY", "di");
    set_key("POBUYAUTH", "A");
    int count = -1;
    const child_result r = in_process([&] { count = b2b_create_pos(sales_header("SO500"), "N"); 
                                          EXPECT_EQ(count, 2); });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(po_numbers(), (std::vector<std::string>{"000051", "000052"}));
    EXPECT_EQ(key_value("POLASTORD").substr(0, 6), "000052");

    const std::vector<podet_row> a = po_lines_of("000051");
    const std::vector<podet_row> b = po_lines_of("000052");
    ASSERT_EQ(a.size(), 4u);  // two products, then the two comments
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(text(field_text(a[0].product)), "PA1");
    EXPECT_EQ(text(field_text(a[1].product)), "PA2");
    EXPECT_EQ(text(field_text(b[0].product)), "PB1");
    EXPECT_EQ(text(field_text(b[1].product)), "PB2");
    for (const auto* lines : {&a, &b}) {
        EXPECT_EQ(std::string((*lines)[2].warehouse, 2), "dd");
        EXPECT_EQ(text(field_text((*lines)[2].long_description)), "Call before delivery");
        EXPECT_EQ(std::string((*lines)[3].warehouse, 2), "d ");
        EXPECT_EQ(text(field_text((*lines)[3].long_description)), "Gate 4");
    }

    const std::vector<optopo_row> links = rows_of<optopo_row>(LINKS);
    ASSERT_EQ(links.size(), 4u);
    const char* expected[][2] = {{"000051", "   1"}, {"000052", "   1"}, {"000051", "   2"}, {"000052", "   2"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::string(field_text(links[i].sales_line_key)), line_key("SO500", i + 1));
        EXPECT_EQ(std::string(field_text(links[i].po_line_key)), std::string(expected[i][0]) + "    " + expected[i][1]);
        EXPECT_EQ(text(field_text(links[i].po_received)), "N");
    }
    // 1 already on order plus the 2 of the sales line; the other products start from none and show
    // just their own line's quantity.
    EXPECT_DOUBLE_EQ(on_order("PA1"), 3);
    EXPECT_DOUBLE_EQ(on_order("PB1"), 3);
    EXPECT_DOUBLE_EQ(on_order("PA2"), 4);
    EXPECT_DOUBLE_EQ(on_order("PB2"), 5);

    // Buyers: A's products have two buyers, B's one.
    const std::vector<pohead_row> heads = rows_of<pohead_row>(PO_HEADS);
    // PA1 has BUY1 and PA2 has BUY2, so the first order names no buyer. Both products of SUPPB
    // have BUY1, which is written to the second.
    EXPECT_EQ(text(field_text(heads[0].buyer_id)), "");
    EXPECT_EQ(text(field_text(heads[1].buyer_id)), "BUY1");

    // A second run finds every line linked.
    const child_result again = in_process([&] { EXPECT_EQ(b2b_create_pos(sales_header("SO500"), "N"), 0); });
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(po_numbers().size(), 2u);
    EXPECT_DOUBLE_EQ(on_order("PA1"), 3);
}

// The unknown supplier stands on the first line, so the test also shows that the lines after it
// are still ordered. It uses up 000071, and the bundle and the product share 000072.
TEST(B2bCreate, BundleLinesAndSkippedSuppliers) {
    clear_all();
    put_supplier("SUPPA");
    put_product("PA1", "SUPPA");
    put_product("KIT", "SUPPA");
    put_product("PX", "NOBODY");
    put_order("SO600", {{1, 'P', "PX", 1, "NOBODY"}, {2, 'B', "KIT", 2, "SUPPA"}, {3, 'P', "PA1", 6, "SUPPA"}});
    set_key("POLASTORD", "000070");
    const child_result r =
        in_process([&] { EXPECT_EQ(b2b_create_pos(sales_header("SO600"), "Y"), 1); }, "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP supplier_invalid"), std::string::npos) << r.transcript;
    // The refused supplier's number stays a gap.
    EXPECT_EQ(po_numbers(), (std::vector<std::string>{"000072"}));
    const std::vector<podet_row> lines = po_lines_of("000072");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(text(field_text(lines[0].product)), "KIT");
    // A bundle line is written and linked like a product line, but the stock row of the bundle
    // keeps its quantity on order; only PA1 rises, by 6.
    EXPECT_DOUBLE_EQ(on_order("KIT"), 0);
    EXPECT_DOUBLE_EQ(on_order("PA1"), 6);
    EXPECT_EQ(text(field_text(rows_of<pohead_row>(PO_HEADS)[0].mrp_flag)), "Y");
    EXPECT_EQ(rows_of<optopo_row>(LINKS).size(), 2u);
}

// Both runs want two numbers each and order the same two products, so they meet at the number key
// and at the stock rows. Four numbers in an unbroken run from 000101 show that none was given
// twice or lost. Which order got which number depends on timing and isn't checked.
TEST(B2bCreate, TwoProcessesAtOnceTakeDistinctNumbers) {
    clear_all();
    put_supplier("SUPPA");
    put_supplier("SUPPB");
    put_product("PA1", "SUPPA");
    put_product("PB1", "SUPPB");
    const char* orders[] = {"SO701", "SO702"};
    for (const char* o : orders) put_order(o, {{1, 'P', "PA1", 1, "SUPPA"}, {2, 'P', "PB1", 1, "SUPPB"}});
    set_key("POLASTORD", "000100");
    // A run answers 0 only when it raised both of its purchase orders.
    at_once(2, [&](int p) { return b2b_create_pos(sales_header(orders[p]), "N") == 2 ? 0 : 1; });
    const std::vector<std::string> numbers = po_numbers();
    EXPECT_EQ(numbers, (std::vector<std::string>{"000101", "000102", "000103", "000104"}));
    EXPECT_EQ(key_value("POLASTORD").substr(0, 6), "000104");
    EXPECT_EQ(rows_of<optopo_row>(LINKS).size(), 4u);
}

}  // namespace
