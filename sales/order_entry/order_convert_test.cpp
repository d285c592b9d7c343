// The conversion of a standard order or quotation into a new sales order
// (F4 on the header form of a new order), driven through the real vestrad
// bundle under the script driver, with the rows it leaves read back.
#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <fstream>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/screens/testing/common_test_support.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/stock/stock_record/stock_record.h"
#include "tables/charge_repository.h"
#include "tables/original_orders.h"
#include "tables/payment_terms.h"
#include "tables/sales_bodisc.h"
#include "tables/stock.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A line of a source order.
struct source_line {
    // Lines are written under the numbers given here, and a component's bundle link refers to such
    // a number, so a test that links components has to keep the two in step.
    int number;
    // The tests also pass 'B', for the line that heads a bundle.
    char type;               // 'P' product, 'S' service, 'C' comment
    const char* product;
    double qty;
    // Value of the whole line, not of one unit; add_lines derives the price from it.
    double value;            // net value
    const char* warehouse = "01";
};

// Writes the lines straight into the order line file, without the program, so nothing is
// allocated, priced or added to a balance for them. The function returns void because the ASSERT
// macros need that. A failed ASSERT leaves this helper alone, not the test that called it.
void add_lines(const char* order, const std::vector<source_line>& lines) {
    const int h = FileOpen(OPDET_FILE, 1);
    ASSERT_GE(h, 0);
    for (const source_line& l : lines) {
        opdet_row row{};
        opdet_x x{};
        ASSERT_EQ(opdet_new_line(row, x, order, l.number, "EACH"), 0);
        row.line_type[0] = l.type;
        std::snprintf(row.warehouse, sizeof row.warehouse, "%-2.2s", l.warehouse);
        std::snprintf(row.product, sizeof row.product, "%s", l.product);
        // Ordered and selling quantity are kept equal, as the lines are built with the one unit
        // "EACH".
        row.ordered_qty = row.sell_ordered_qty = l.qty;
        row.net_value = l.value;
        // Comment lines have no quantity, so the price is set to 0 for them instead of dividing by
        // zero. A line of 5 worth 50.0 gets a price of 10.
        row.net_price = l.qty ? l.value / l.qty : 0;
        EXPECT_TRUE(opdet_write(h, row, x)) << order << " " << errcode;
    }
}

// The stock record of warehouse 01 and product.
stock_row stock_of(const char* product) {
    // The key is the warehouse in two characters and the product padded with blanks to twenty, so
    // PART1 is looked up as "01PART1" and fifteen blanks. A shorter product without the padding
    // would not be the same key.
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    stock_row row{};
    const int h = FileOpen(8, 1);
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The failure
    // is reported with the key and the caller goes on with the row as it is.
    EXPECT_GE(ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0) << key;
    return row;
}

// From the number screen: the new number, F4 on its header form (after
// header_keys), the source chosen on "order_convert" and answers to the
// questions of the conversion.
std::string convert(const std::string& number, const std::string& source, const std::string& header_keys = "",
                    const std::string& answers = "") {
    // For A100 and 000050 without further keys this gives "=A100", F9, F4, "=000050", F9, one to a
    // line. A line starting with "=" types text into the current field and the others press a key.
    // Both optional parts must end in a newline of their own, or they would run into the key that
    // follows.
    return "=" + number + "\nF9\n" + header_keys + "F4\n=" + source + "\nF9\n" + answers;
}

// F1 on the header form after a conversion finishes the order and comes
// back to the number screen; F1 there ends the run.
const std::string FINISH = "F1\nF9\n";
// Kept apart from FINISH so that a test can do several conversions in one run, each with its
// FINISH, and leave once at the end.
const std::string LEAVE = "F1\n";

// The company and its customers are built anew for every test, since gtest makes a fresh fixture
// object each time. Tests can therefore reuse order numbers such as A101 or 000060 without meeting
// each other's rows.
class OrderConvert : public ::testing::Test {
protected:
    void SetUp() override {
        // C001 starts with a balance of 100.0 and C002 with 0. The balances expected after a
        // conversion are these figures plus the value of the new orders.
        co_.add_customer({"C001", "SMITH", "", -2, 100.0});
        co_.add_customer({"C002", "JONES", "", -2, 0.0});
    }
    opord_company co_;
};

}  // namespace

// ---------------------------------------------------------------- a quotation is consumed

TEST_F(OrderConvert, QuotationBecomesTheNewOrderAndIsErased) {
    co_.add_order("000050", 'Q', "C001", "N", "20/01/24", 70.0);
    add_lines("000050", {{1, 'P', "PROD1", 5, 50.0}, {2, 'C', "", 0, 0}, {3, 'S', "SERV", 1, 20.0}});
    const opord_run_result r = co_.run("", convert("A100", "000050") + FINISH + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const auto h = co_.order("A100");
    ASSERT_TRUE(h) << r.transcript;
    EXPECT_EQ(h->status[0], '5');
    // The origin and the source number are what remains to tell where the order came from, because
    // the quotation itself is gone afterwards.
    EXPECT_EQ(h->order_origin[0], 'Q');
    EXPECT_EQ(row_text(h->source_order), "000050");
    EXPECT_EQ(row_text(h->derived_order), "");
    EXPECT_EQ(row_text(h->customer), "C001");
    EXPECT_EQ(row_text(h->date_required), "20/01/24");
    // The runs take place on 15/01/24. The entry date is that day, while the date required above
    // comes from the quotation, and the other date tests count from the same day.
    EXPECT_EQ(row_text(h->date_entered), "15/01/24");
    EXPECT_EQ(row_text(h->invoice_account), "C001");
    EXPECT_EQ(row_text(h->statement_account), "C001");
    EXPECT_DOUBLE_EQ(h->net_total, 70.0) << "totalled from the new order's lines";
    EXPECT_FALSE(co_.order("000050")) << "the quotation is consumed";
    EXPECT_TRUE(co_.lines("000050").empty());
    const auto lines = co_.lines("A100");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(row_text(lines[0].line_key), "A100         1");
    // The unary plus turns the field of the row into a plain value, so that the macro, which takes
    // its arguments by reference, is not bound to the field itself. The same is done with the
    // other numeric fields compared by EXPECT_EQ.
    EXPECT_EQ(+(lines[0].allocated_qty), 5);
    EXPECT_EQ(lines[1].line_type[0], 'C');
    EXPECT_EQ(+(lines[1].allocated_qty), 0) << "a comment line is not allocated";
    EXPECT_EQ(+(lines[2].allocated_qty), 1);
    // C001 had 100.0 and the lines are worth 50.0 and 20.0, which makes 170.0.
    EXPECT_DOUBLE_EQ(co_.customer("C001")->balance, 170.0) << "the balance grows by the conversion's value";
}

// With original orders (DA0282) the new order is an original order: each
// of its lines stands for its own original line.
TEST_F(OrderConvert, AQuotationBecomesAnOriginalOrder) {
    // The file lists one project code to a line and has to be there before the run that should
    // work under it.
    std::ofstream(co_.dir() / "oe" / "projects") << "DA0282\n";
    co_.add_order("000051", 'Q', "C001", "N", "20/01/24", 70.0);
    add_lines("000051", {{1, 'P', "PROD1", 5, 50.0}, {2, 'C', "", 0, 0}});
    const opord_run_result r = co_.run("", convert("A101", "000051") + FINISH + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const auto h = co_.order("A101");
    ASSERT_TRUE(h) << r.transcript;
    std::vector<std::string> links;
    const int oh = FileOpen(1168, 1);
    oporigx_row row{};
    char key[32] = "";
    // Reads on until ARead gives a negative status, with the key carrying the position from one
    // row to the next. The whole file is collected, not just the rows of A101, so a link left
    // under the quotation's number would fail the comparison too.
    for (int st = ARead(oh, DBI_NEXT, key, 1, 0, &row, sizeof row); st >= 0;
         st = ARead(oh, DBI_NEXT, key, 1, 0, &row, sizeof row))
        links.push_back(row_text(row.line_key) + ">" + row_text(row.original_key));
    // The comment line has its link as well. Both sides of each pair carry the new number, so
    // neither points back to 000051.
    EXPECT_EQ(links, (std::vector<std::string>{"A101         1>A101         1", "A101         2>A101         2"}));
}

// A bundle of the quotation comes with its components, allocated again for
// whole bundles: 30 bundles of 2 PART1 with 50 in stock give 25.
TEST_F(OrderConvert, ABundleIsConvertedWithItsComponentsAllocatedForWholeBundles) {
    co_.set_key("ST_INSTAL", "YES");
    co_.set_key("OPBACKORD", "YES");
    co_.add_priced_product("01", "PART1", 1.0);
    co_.add_priced_product("01", "PART2", 1.0);
    co_.add_order("000060", 'Q', "C001", "N", "20/01/24", 300.0);
    add_lines("000060", {{1, 'B', "KIT", 30, 300.0}, {2, 'P', "PART1", 60, 0}, {3, 'P', "PART2", 30, 0},
                         {4, 'C', "", 0, 0}});
    {
        const int h = FileOpen(OPDET_FILE, 1);
        for (int n : {2, 3, 4}) {
            opdet_row row{};
            opdet_x x{};
            ASSERT_TRUE(opdet_read(h, "000060", n, 1, row, x));
            std::snprintf(row.bundle_link, sizeof row.bundle_link, "B   1");
            ASSERT_TRUE(opdet_rewrite(h, row, x));
        }
    }
    // Each product component asks about its demand (F4 updates PART1's,
    // F8 leaves PART2's); finishing asks about the back order (F1: none)
    // before the order is held or accepted.
    const opord_run_result r = co_.run("", convert("A101", "000060") + "F4\nF8\nF1\nF1\nF9\n" + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("Change the demand of 01PART1"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Change the demand of 01PART2"), std::string::npos) << r.transcript;
    const auto lines = co_.lines("A101");
    ASSERT_EQ(lines.size(), 4u) << r.transcript;
    // PART1 limits the bundles: 50 in stock at 2 a bundle make 25, although the stock of PART2
    // would cover all 30. Each component then gets what 25 bundles need, 50 of PART1 and 25 of
    // PART2. The rest goes on back order, 60 - 50 = 10 of PART1 and 30 - 25 = 5 of PART2.
    EXPECT_EQ(+(lines[0].allocated_qty), 25);
    EXPECT_EQ(lines[0].line_state[0], 'B');
    EXPECT_EQ(+(lines[1].allocated_qty), 50);
    EXPECT_EQ(lines[1].line_state[0], 'B');
    EXPECT_EQ(+(lines[2].allocated_qty), 25);
    // The link names the bundle by its line number alone, without an order number, so it stays the
    // same when the lines change order.
    EXPECT_EQ(row_text(lines[1].bundle_link), "B   1");
    EXPECT_TRUE(co_.lines("000060").empty()) << "the quotation's components went with it";
    EXPECT_EQ(+(stock_of("PART1").allocated_qty), 50);
    EXPECT_EQ(+(stock_of("PART1").back_order_qty), 10);
    // Left without a demand update, PART2's record still takes its back
    // orders.
    EXPECT_EQ(+(stock_of("PART2").back_order_qty), 5);
}

// ---------------------------------------------------------------- a standard order stays

TEST_F(OrderConvert, StandardOrderConvertedTwiceGivesTwoOrdersAndStays) {
    co_.add_order("S001", 'S', "C002", "N", "20/01/24", 30.0);
    add_lines("S001", {{1, 'P', "PROD1", 3, 30.0}});
    const opord_run_result r =
        co_.run("", convert("A101", "S001") + FINISH + convert("A102", "S001") + FINISH + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    // Both new orders must look alike. The second conversion runs in the same session as the
    // first, so anything the first had changed in S001, or left behind in the program, would show
    // in A102.
    for (const char* number : {"A101", "A102"}) {
        const auto h = co_.order(number);
        ASSERT_TRUE(h) << number << r.transcript;
        EXPECT_EQ(h->order_origin[0], 'S') << number;
        EXPECT_EQ(row_text(h->source_order), "S001") << number;
        EXPECT_EQ(h->status[0], '5') << number;
        // The size is asserted before the first element is used in the next check, because
        // indexing an empty vector is undefined.
        ASSERT_EQ(co_.lines(number).size(), 1u) << number;
        EXPECT_EQ(+(co_.lines(number)[0].ordered_qty), 3) << number;
    }
    const auto source = co_.order("S001");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->status[0], 'S');
    EXPECT_EQ(row_text(source->derived_order), "");
    ASSERT_EQ(co_.lines("S001").size(), 1u);
    EXPECT_EQ(+(co_.lines("S001")[0].allocated_qty), 0) << "the standard order's line is left as it was";
    // Two conversions of 30.0 each on a starting balance of 0. The standard order itself adds
    // nothing.
    EXPECT_DOUBLE_EQ(co_.customer("C002")->balance, 60.0);
}

// ---------------------------------------------------------------- EC trade

// With EC trade in use the EC rows of the source go with the conversion: a
// quotation's header and line rows move to the new order, a standard
// order's are copied and stay with it too. A line that had no EC row gets
// one built for it.
TEST_F(OrderConvert, TheEcRowsOfTheSourceGoWithTheNewOrder) {
    co_.set_key("SL_INSTAL", "YES");
    co_.set_key("ECSTATE", "GB");
    co_.add_order("000070", 'Q', "C001", "N", "20/01/24", 70.0);
    add_lines("000070", {{1, 'P', "PROD1", 5, 50.0}, {2, 'S', "SERV", 1, 20.0}});
    put_ec_header("000070", "FR", "FR123456789");
    put_ec_line("000070", 1, "61091000");
    co_.add_order("S003", 'S', "C002", "N", "20/01/24", 30.0);
    add_lines("S003", {{1, 'P', "PROD1", 3, 30.0}});
    put_ec_header("S003", "DE", "DE987654321");
    put_ec_line("S003", 1, "62043100");
    const opord_run_result r =
        co_.run("", convert("A110", "000070") + FINISH + convert("A111", "S003") + FINISH + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_TRUE(co_.order("A110")) << r.transcript;
    ASSERT_TRUE(co_.order("A111")) << r.transcript;
    // The helper gives the state and the registration number with a blank between them, and "none"
    // where the order has no row.
    EXPECT_EQ(ec_header_of("A110"), "FR FR123456789");
    EXPECT_EQ(ec_line_of("A110", 1), "61091000");
    EXPECT_NE(ec_line_of("A110", 2), "none") << "built for the line";
    EXPECT_EQ(ec_header_of("000070"), "none") << "the quotation's rows went with it";
    EXPECT_EQ(ec_line_of("000070", 1), "none");
    EXPECT_EQ(ec_header_of("A111"), "DE DE987654321");
    EXPECT_EQ(ec_line_of("A111", 1), "62043100");
    EXPECT_EQ(ec_header_of("S003"), "DE DE987654321") << "the standard order keeps its own";
    EXPECT_EQ(ec_line_of("S003", 1), "62043100");
}

// ---------------------------------------------------------------- discount entries

namespace {

// A discount entry of the order (line 0: the order's own) and a scheme row
// chosen on it.
void add_discount(const char* order, int line) {
    // Fourteen characters and the terminating null: the order number in ten, then the line number
    // right-aligned in four. The order's own entry has "~~~~" in place of a line number, which
    // sorts after digits and blanks, so it follows the entries of the order's lines.
    char entity[15];
    if (line) std::snprintf(entity, sizeof entity, "%-10.10s%4d", order, line);
    else std::snprintf(entity, sizeof entity, "%-10.10s~~~~", order);
    cgrepos_row entry{};
    // Under a later sequence: the entry that goes is the one of its own key.
    std::snprintf(entry.repos_key1, sizeof entry.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, "0002"));
    // The entry carries the entity twice, in key 1 and again in key 3 together with the scheme.
    // Both have to be given the new number when an order is converted, and discount_entities reads
    // both back for that reason.
    std::snprintf(entry.repos_key3, sizeof entry.repos_key3, "%s", CGEntityKey("OPORD", entity, "SC01"));
    std::snprintf(entry.chg_type, sizeof entry.chg_type, "PCT");
    entry.trancurrval = 5;
    const int rh = FileOpen(621, 1);
    ASSERT_GE(rh, 0);
    ASSERT_GE(AWrite(rh, &entry, sizeof entry, 0), 0) << entity;
    if (line) return;
    opheadsc_row scheme{};
    // The fields of this row are filled to their exact width without a terminating null, hence
    // memcpy. The order number is first padded to ten characters in a buffer that has room for the
    // null snprintf writes, and just the ten are copied.
    std::memcpy(scheme.scheme, "SC01", 4);
    char number[11];
    std::snprintf(number, sizeof number, "%-10.10s", order);
    std::memcpy(scheme.order_number, number, 10);
    std::memcpy(scheme.line_number, "0000", 4);
    std::memcpy(scheme.sequence, "000001", 6);
    scheme.first_amount = 5;
    const int sh = FileOpen(1108, 1);
    ASSERT_GE(sh, 0);
    ASSERT_GE(AWrite(sh, &scheme, sizeof scheme, 0), 0) << order;
}

// The entities of the repository's entries and the orders of the scheme
// rows, in key order.
std::vector<std::string> discount_entities() {
    std::vector<std::string> out;
    const int rh = FileOpen(621, 1);
    char k[128] = {};
    cgrepos_row entry{};
    for (int st = ARead(rh, DBI_FIRST, k, 1, 0, &entry, sizeof entry); st >= 0;
         st = ARead(rh, DBI_NEXT, k, 1, 0, &entry, sizeof entry))
        out.emplace_back(std::string(entry.repos_key1 + 10, 14) + "|" +
                         std::string(entry.repos_key3 + 5, 14) + std::string(entry.repos_key3 + 45, 4));
    return out;
}

std::vector<std::string> scheme_orders() {
    std::vector<std::string> out;
    const int sh = FileOpen(1108, 1);
    char k[128] = {};
    opheadsc_row row{};
    for (int st = ARead(sh, DBI_FIRST, k, 1, 0, &row, sizeof row); st >= 0;
         st = ARead(sh, DBI_NEXT, k, 1, 0, &row, sizeof row))
        out.emplace_back(rtrim(std::string(row.order_number, 10)));
    // Sorted by order number, so that the expected list does not depend on how the key of the
    // scheme file orders its rows.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Under the charge schemes a converted quotation's discount entries and
// scheme rows move to the new order; a standard order's are copied and
// stay with it too.
TEST_F(OrderConvert, DiscountEntriesAndSchemesGoWithTheNewOrder) {
    // The charge schemes need both project codes, written one to a line before the run.
    std::ofstream(co_.dir() / "oe" / "projects") << "DA0514\nDA0864\n";
    co_.add_order("000080", 'Q', "C001", "N", "20/01/24", 50.0);
    add_lines("000080", {{1, 'P', "PROD1", 5, 50.0}});
    add_discount("000080", 0);
    add_discount("000080", 1);
    co_.add_order("S005", 'S', "C002", "N", "20/01/24", 30.0);
    add_lines("S005", {{1, 'P', "PROD1", 3, 30.0}});
    add_discount("S005", 0);
    const opord_run_result r =
        co_.run("", convert("A120", "000080") + FINISH + convert("A121", "S005") + FINISH + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_TRUE(co_.order("A120")) << r.transcript;
    ASSERT_TRUE(co_.order("A121")) << r.transcript;
    std::vector<std::string> entities = discount_entities();
    std::sort(entities.begin(), entities.end());
    // Two entries of 000080 have moved to A120, the one of S005 is there twice, under A121 and its
    // own number, and nothing is left under 000080. An entry whose key 1 was changed but not its
    // key 3 would show different numbers on the two sides of the bar.
    EXPECT_EQ(entities, (std::vector<std::string>{"A120         1|A120         1SC01", "A120      ~~~~|A120      ~~~~SC01",
                                                  "A121      ~~~~|A121      ~~~~SC01", "S005      ~~~~|S005      ~~~~SC01"}));
    EXPECT_EQ(scheme_orders(), (std::vector<std::string>{"A120", "A121", "S005"}));
}

// ---------------------------------------------------------------- the date required

TEST_F(OrderConvert, DateRequiredOfTheNewOrder) {
    // The cases follow one rule, with 15/01/24 as today. A date typed after today wins and no
    // question is asked. Otherwise the source's date is taken if it is today or later. If it is
    // past the clerk is asked: F9 keeps it, and another key takes the date on the form, which is
    // today's unless one was typed. So a source of 10/01/24 with 12/01/24 typed and ENTER gives
    // 12/01/24, though that is past as well.
    const struct {
        const char* name;
        const char* source_date;
        const char* header_keys;  // typed on the header form before F4
        const char* answer;       // to "standard_order_date", when asked
        const char* expected;
    } cases[] = {
        {"source in the future", "20/01/24", "", "", "20/01/24"},
        {"source today", "15/01/24", "", "", "15/01/24"},
        {"past, F9 keeps it", "10/01/24", "", "F9\n", "10/01/24"},
        {"past, F1 takes the typed date", "10/01/24", "", "F1\n", "15/01/24"},
        {"past, another key too", "10/01/24", "TAB\n=12/01/24\n", "ENTER\n", "12/01/24"},
        {"typed after today wins", "20/01/24", "TAB\n=25/01/24\n", "", "25/01/24"},
        {"typed after today wins over a past one", "10/01/24", "TAB\n=18/01/24\n", "", "18/01/24"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The rows of earlier cases stay in the company, so each case has numbers of its own: Q1
        // becomes B1, Q2 becomes B2 and so on.
        const std::string source = "Q" + std::to_string(++n);
        const std::string target = "B" + std::to_string(n);
        co_.add_order(source.c_str(), 'Q', "C001", "N", c.source_date);
        // One comment line is enough to make the source convertible, and it brings no allocation
        // or demand question that would take a key from the script.
        add_lines(source.c_str(), {{1, 'C', "", 0, 0}});
        const opord_run_result r = co_.run("", convert(target, source, c.header_keys, c.answer) + FINISH + LEAVE);
        ASSERT_EQ(r.status, 0) << c.name << r.transcript << r.err;
        // An empty answer in the table means that the question must not appear at all, so the
        // check works both ways. An unexpected question would also swallow the keys meant for
        // finishing the order.
        EXPECT_EQ(has(r.transcript, "POPLIST"), *c.answer != '\0') << c.name << r.transcript;
        if (*c.answer) { EXPECT_TRUE(has(r.transcript, "in the past")) << c.name; }
        const auto h = co_.order(target.c_str());
        ASSERT_TRUE(h) << c.name << r.transcript;
        EXPECT_EQ(row_text(h->date_required), c.expected) << c.name;
    }
}

// ---------------------------------------------------------------- refusals and failures

TEST_F(OrderConvert, SourceRefusalsReadTheNumberAgainAndWriteNothing) {
    // Status '5' is an ordinary current order, which is neither a standard order nor a quotation
    // and so cannot be a source.
    co_.add_order("000060", '5', "C001");
    co_.add_order("000061", 'Q', "C001");
    // Another user holds the quotation 000061.
    const int h = FileOpen(OPHEAD_FILE, 1);
    ophead_row held{};
    ophead_x held_x{};
    // The read takes a lock on the header row, which this process keeps while the program runs as
    // another one.
    ASSERT_TRUE(ophead_read(h, "000061", 1, held, held_x));
    const opord_run_result r = co_.run(
        "", "=A103\nF9\nF4\n=NOSUCH\nF9\nENTER\n=000060\nF9\nENTER\n=000061\nF9\nENTER\nF1\nF1\n" + LEAVE);
    // Released after the run and not before, since the third refusal depends on the lock. In the
    // script each ENTER closes a pop-up and the next number is typed into the same field; the F1
    // keys after the last one back out of the conversion and the header form.
    dbi_unlock(h, 0);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP not_on_file (\"NOSUCH\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP not_std_or_quote (\"000060\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP order_locked (\"000061\")")) << r.transcript;
    EXPECT_FALSE(co_.order("A103"));
    EXPECT_EQ(co_.order("000061")->status[0], 'Q');
    EXPECT_EQ(co_.order("000060")->status[0], '5');
}

TEST_F(OrderConvert, FailureAfterTheQuotationStepLeavesTheQuotation) {
    // A customer whose invoice account is missing.
    co_.add_customer({"C003", "BROWN"});
    {
        const int h = FileOpen(18, 1);
        char key[16] = "C003    ";
        slcust_row row{};
        // The fifth argument of ARead is 1 where the row is then rewritten or erased and 0 where
        // it is just read. The rewrite below works on the row this read has found.
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
        std::snprintf(row.invoice_account, sizeof row.invoice_account, "%-8.8s", "NOPE");
        ASSERT_GE(ARewrite(h, &row, sizeof row, 0), 0);
    }
    // Two failures at different depths: GONE has no customer row at all, while C003 is on file but
    // names the invoice account NOPE, which is not. The pop-up names the account that was missing,
    // so the second shows NOPE and not C003.
    const struct {
        const char* customer;
        const char* popup;
    } cases[] = {{"GONE", "POPUP cust_not_on_file (\"GONE\")"}, {"C003", "POPUP stat_add_not_found (\"NOPE\")"}};
    for (const auto& c : cases) {
        const std::string source = std::string("Q") + c.customer;
        co_.add_order(source.c_str(), 'Q', c.customer, "N", "20/01/24", 10.0);
        add_lines(source.c_str(), {{1, 'P', "PROD1", 1, 10.0}, {2, 'C', "", 0, 0}});
        // Both cases aim at A104. The second can do so because the first must have left nothing
        // under that number.
        const opord_run_result r = co_.run("", convert("A104", source) + "ENTER\nF1\nF1\n" + LEAVE);
        ASSERT_EQ(r.status, 0) << c.customer << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.popup)) << c.customer << r.transcript;
        const auto q = co_.order(source.c_str());
        ASSERT_TRUE(q) << c.customer << " the quotation stays";
        EXPECT_EQ(q->status[0], 'Q');
        EXPECT_EQ(row_text(q->derived_order), "") << c.customer;
        EXPECT_EQ(co_.lines(source.c_str()).size(), 2u) << c.customer;
        EXPECT_FALSE(co_.order("A104")) << c.customer;
        // The lines are checked apart from the header, since lines written before the failure
        // would otherwise stay behind without an order.
        EXPECT_TRUE(co_.lines("A104").empty()) << c.customer;
    }
}

// Where the balance of orders is the statement account's (OPSTATORD), a
// conversion moves the value onto the account the customer's invoice
// account gives the new order, which may not be the quotation's. That
// account is waited for before the conversion writes anything: while
// another clerk holds it the clerk answers "customer_locked" with nothing
// of the company's held, and once it is free the value reaches it.
TEST_F(OrderConvert, TheNewStatementAccountIsWaitedForBeforeTheFirstWrite) {
    co_.set_key("OPSTATORD", "YES");
    co_.add_customer({"C003", "BROWN"});
    // C003 is invoiced through C002, so the value of its order belongs on the balance of C002. The
    // locked row is thus not the one of the customer named on the quotation.
    co_.change_customer("C003", [](slcust_row& row) {
        std::snprintf(row.invoice_account, sizeof row.invoice_account, "%-8.8s", "C002");
    });
    co_.add_order("Q3", 'Q', "C003", "N", "20/01/24", 30.0);
    add_lines("Q3", {{1, 'S', "SERV", 1, 30.0}});
    const std::filesystem::path check = co_.dir() / "idle_check.txt";
    // The variable hands the program the path of a file that has to stay empty. It remains in the
    // environment for every later run of this company.
    co_.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
    common_test::with_row_locked(
        "sl/slcust.m", "C002",
        [&] {
            // This run must lie inside the callback, because the row of C002 is locked just for
            // its duration. The script stops at the lock question without leaving the program, so
            // the exit status is not looked at.
            const opord_run_result held = co_.run("", convert("A107", "Q3") + "ENTER\nENTER\n");
            EXPECT_TRUE(has(held.transcript, "POPUP customer_locked (\"C002")) << held.transcript;
        },
        "oe");
    EXPECT_EQ(read_file(check), "") << "the clerk waited for the account with the conversion's writes held";
    EXPECT_TRUE(co_.order("Q3")) << "nothing of the conversion is kept";
    EXPECT_FALSE(co_.order("A107"));
    EXPECT_DOUBLE_EQ(co_.customer("C002")->balance, 0);
    // The same conversion to the same number, now with the account free. It can succeed only if
    // the refused attempt kept neither A107 nor a changed Q3, and it brings C002 from 0 to 30.0.
    const opord_run_result r = co_.run("", convert("A107", "Q3") + FINISH + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_TRUE(co_.order("A107")) << r.transcript;
    EXPECT_EQ(row_text(co_.order("A107")->statement_account), "C002");
    EXPECT_DOUBLE_EQ(co_.customer("C002")->balance, 30.0) << r.transcript;
}

// While the clerk reads why his conversion failed, what it wrote is rolled
// back: a second clerk saves an order at once, and the quotation stays.
class OrderConvertClerks : public opord_backend_test {};

// The order of steps matters: the first clerk is started and left at his pop-up, the second does a
// whole run, and then the first is let go. If the second ran after the release, the test would
// pass even with the first one's writes held.
TEST_P(OrderConvertClerks, ASecondClerkSavesWhileTheFirstReadsWhyHisConversionFailed) {
    opord_company co_;
    co_.add_customer({"C002", "JONES", "", -2, 0.0});
    co_.add_order("QGONE", 'Q', "GONE", "N", "20/01/24", 10.0);
    add_lines("QGONE", {{1, 'P', "PROD1", 1, 10.0}, {2, 'C', "", 0, 0}});
    co_.add_order("E2", '5', "C002", "N", "20/01/24", 10.0);
    add_lines("E2", {{1, 'P', "PROD1", 1, 10.0}});
    const std::filesystem::path check = co_.dir() / "idle_check.txt";
    co_.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
    // start returns while the program is still running. "WAIT go" stops its script until a file
    // named go appears in the company's directory, and the prefix keeps the first clerk's
    // transcript apart from the second's.
    const int first = co_.start("", convert("A104", "QGONE") + "WAIT go\nENTER\nF1\nF1\n" + LEAVE, false, "first-");
    // Waits until the script has reached the WAIT, so the pop-up checked next is already in the
    // transcript.
    ASSERT_TRUE(co_.shows("first-", "WAIT \"go\"")) << co_.finished(first, "first-").transcript;
    EXPECT_TRUE(has(read_file(co_.dir() / "first-transcript.txt"), "POPUP cust_not_on_file (\"GONE\")"))
        << read_file(co_.dir() / "first-transcript.txt");

    const int second = run_second_clerk({std::string(VESTRAD_BIN), "vstr_opord", ""}, co_.environment(), co_.dir(),
                                        "=E2\nF9\nF9\nF9\nF9\nF1\nF1\nF9\nF1\n", 20);
    EXPECT_EQ(second, 0) << read_file(co_.dir() / "second_transcript.txt") << read_file(co_.dir() / "second_stderr.txt");
    const auto held = co_.order("E2");
    ASSERT_TRUE(held);
    // The second clerk ends E2 with hold on the finish menu. The 'H' on the row shows that his
    // save got through, which a clean exit alone would not.
    EXPECT_EQ(held->hold[0], 'H') << read_file(co_.dir() / "second_transcript.txt");

    // Lets the first clerk go on: ENTER closes the pop-up and F1 takes him back out.
    std::ofstream(co_.dir() / "go") << "go\n";
    const opord_run_result done = co_.finished(first, "first-");
    EXPECT_EQ(done.status, 0) << done.transcript << done.err;
    const auto q = co_.order("QGONE");
    ASSERT_TRUE(q) << "the quotation stays";
    EXPECT_EQ(q->status[0], 'Q');
    EXPECT_EQ(co_.lines("QGONE").size(), 2u);
    EXPECT_FALSE(co_.order("A104"));
    EXPECT_EQ(read_file(check), "") << "a clerk's wait held the company's writes";
}

// The demand questions of a conversion (a line's product, then each of a
// bundle's product components) are asked before it writes anything: while
// the first clerk stands at them a second saves an order at once, and each
// answer reaches its own product. Before, each was asked with the
// quotation erased and the new order's lines written, every other clerk's
// writes waiting for the answer.
TEST_P(OrderConvertClerks, ASecondClerkSavesWhileTheFirstAnswersTheDemandQuestions) {
    opord_company co_;
    co_.add_customer({"C001", "SMITH", "", -2, 100.0});
    co_.add_customer({"C002", "JONES", "", -2, 0.0});
    co_.set_key("ST_INSTAL", "YES");
    // With ASK the program puts a question for each product, whereas the allocation tests use
    // NOUPDATE and give no answers in their scripts.
    co_.set_key("OPINDEMAND", "ASK");
    co_.add_warehouse("01");
    for (const char* product : {"PROD1", "PART1", "PART2"}) co_.add_priced_product("01", product, 1.0);
    co_.add_order("QD", 'Q', "C001", "N", "20/01/24", 50.0);
    add_lines("QD", {{1, 'P', "PROD1", 2, 20.0}, {2, 'B', "KIT", 3, 30.0}, {3, 'P', "PART1", 6, 0},
                     {4, 'P', "PART2", 3, 0}});
    {
        const int h = FileOpen(OPDET_FILE, 1);
        for (int n : {3, 4}) {
            opdet_row row{};
            opdet_x x{};
            ASSERT_TRUE(opdet_read(h, "QD", n, 1, row, x));
            std::snprintf(row.bundle_link, sizeof row.bundle_link, "B   2");
            ASSERT_TRUE(opdet_rewrite(h, row, x));
        }
    }
    co_.add_order("E2", '5', "C002", "N", "20/01/24", 10.0);
    add_lines("E2", {{1, 'P', "PROD1", 1, 10.0}});
    // Adds up the thirteen periods of the stock record, so that the test need not know which of
    // them the date of the order falls in.
    const auto demand = [](const char* product) {
        double total = 0;
        const stock_row row = stock_of(product);
        for (int k = 1; k <= 13; ++k) total += stock_series_get(row, stock_series::period_demand, k);
        return total;
    };
    // Taken after the orders are written and before either clerk starts, so the checks at the end
    // compare changes and not absolute figures.
    const double before[] = {demand("PROD1"), demand("PART1"), demand("PART2")};
    const std::filesystem::path check = co_.dir() / "idle_check.txt";
    co_.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
    // WAIT comes directly after the source number is entered, which leaves the first demand
    // question on the screen. The answers after it go to PROD1, PART1 and PART2 in that order: F4
    // updates, F8 leaves, F4 updates. Mixed answers show up an answer that reaches the wrong
    // product.
    const int first = co_.start("", convert("A106", "QD") + "WAIT go\nF4\nF8\nF4\n" + FINISH + LEAVE, false,
                                "first-");
    ASSERT_TRUE(co_.shows("first-", "WAIT \"go\"")) << co_.finished(first, "first-").transcript;
    EXPECT_TRUE(has(read_file(co_.dir() / "first-transcript.txt"), "Change the demand of 01PROD1"))
        << read_file(co_.dir() / "first-transcript.txt");
    EXPECT_TRUE(co_.order("QD")) << "nothing is written before the answers";

    const int second = run_second_clerk({std::string(VESTRAD_BIN), "vstr_opord", ""}, co_.environment(), co_.dir(),
                                        "=E2\nF9\nF9\nF9\nF9\nF1\nF1\nF9\nF1\n", 20);
    EXPECT_EQ(second, 0) << read_file(co_.dir() / "second_transcript.txt") << read_file(co_.dir() / "second_stderr.txt");
    const auto held = co_.order("E2");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->hold[0], 'H') << read_file(co_.dir() / "second_transcript.txt");

    std::ofstream(co_.dir() / "go") << "go\n";
    const opord_run_result done = co_.finished(first, "first-");
    EXPECT_EQ(done.status, 0) << done.transcript << done.err;
    for (const char* asked : {"Change the demand of 01PROD1", "Change the demand of 01PART1",
                              "Change the demand of 01PART2"})
        EXPECT_TRUE(has(done.transcript, asked)) << asked << "\n" << done.transcript;
    EXPECT_FALSE(co_.order("QD"));
    ASSERT_TRUE(co_.order("A106")) << done.transcript;
    EXPECT_EQ(co_.lines("A106").size(), 4u);
    // PROD1 was answered with F4 and grows by its 2, PART1 with F8 and stays, PART2 with F4 and
    // grows by its 3. The second clerk's save of E2, which has a PROD1 line too, must not change
    // the demand of PROD1.
    EXPECT_DOUBLE_EQ(demand("PROD1"), before[0] + 2);
    EXPECT_DOUBLE_EQ(demand("PART1"), before[1]);
    EXPECT_DOUBLE_EQ(demand("PART2"), before[2] + 3);
    EXPECT_EQ(read_file(check), "") << "a clerk's wait held the company's writes";
}

// Runs both tests of the clerks once for each database. The lambda makes the parameter the suffix
// of the test's name; gtest accepts letters, digits and underscores there, so a new value has to
// keep to these.
INSTANTIATE_TEST_SUITE_P(Backends, OrderConvertClerks, ::testing::Values("sqlite", "pg"),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------- allocation

TEST_F(OrderConvert, BackToBackFlagAllocatesWithRuleNWhateverTheStandardRule) {
    co_.set_key("ST_INSTAL", "YES");
    co_.set_key("OPBACKORD", "YES");
    co_.set_key("OPSTDALL", "A");
    co_.set_key("OPPOBACK", "YES");
    co_.set_key("OPINDEMAND", "NOUPDATE");
    co_.add_warehouse("01");
    // The standard rule is "A" in all three cases. With flag N it allocates the 5 ordered from
    // stock. With y and c nothing is allocated and the 5 go on back order, though the stock would
    // cover them.
    const struct {
        const char* flag;
        double allocated;
        char state;
        double stock_allocated;
        double stock_back_ordered;
        const char* finish;  // a 'c' order with a line on back order is offered the back order: F1 declines
    } cases[] = {{"N", 5, ' ', 5, 0, ""}, {"y", 0, 'B', 0, 5, ""}, {"c", 0, 'B', 0, 5, "F1\n"}};
    int n = 0;
    for (const auto& c : cases) {
        // A product of its own for each case, because the stock figures checked below are totals
        // of the product and would otherwise include the cases before.
        const std::string product = "PROD" + std::to_string(++n);
        co_.add_priced_product("01", product.c_str(), 10.0);
        const std::string source = "Q" + std::to_string(n);
        const std::string target = "B" + std::to_string(n);
        co_.add_order(source.c_str(), 'Q', "C001", c.flag, "20/01/24", 50.0);
        add_lines(source.c_str(), {{1, 'P', product.c_str(), 5, 50.0}, {2, 'C', "", 0, 0}});
        // Held on the finish menu (F1, then F9 on the question): no
        // back-to-back orders are raised.
        const opord_run_result r = co_.run("", convert(target, source) + "F1\n" + c.finish + "F1\nF9\n" + LEAVE);
        ASSERT_EQ(r.status, 0) << c.flag << r.transcript << r.err;
        const auto lines = co_.lines(target.c_str());
        ASSERT_EQ(lines.size(), 2u) << c.flag << r.transcript;
        EXPECT_EQ(+(lines[0].allocated_qty), c.allocated) << c.flag;
        // Any state but 'B' counts as blank here: the test asks just whether the line is on back
        // order.
        EXPECT_EQ(lines[0].line_state[0] == 'B' ? 'B' : ' ', c.state) << c.flag;
        EXPECT_EQ(+(lines[1].allocated_qty), 0) << c.flag << " comment line";
        const stock_row stock = stock_of(product.c_str());
        EXPECT_EQ(+(stock.allocated_qty), c.stock_allocated) << c.flag;
        EXPECT_EQ(+(stock.back_order_qty), c.stock_back_ordered) << c.flag;
        EXPECT_EQ(row_text(co_.order(target.c_str())->back_to_back), c.flag) << c.flag;
        EXPECT_EQ(co_.order(target.c_str())->hold[0], 'H') << c.flag;
    }
}

// Stock awaiting inspection is not free to a converted line where the
// company forbids its use.
TEST_F(OrderConvert, ForbiddenUninspectedStockIsNotAllocated) {
    co_.set_key("ST_INSTAL", "YES");
    co_.set_key("OPBACKORD", "YES");
    co_.set_key("OPSTDALL", "A");
    co_.set_key("OPINDEMAND", "NOUPDATE");
    co_.set_key("STLIFOFIFO", "FIFO");
    co_.set_key("STBATINFO", "YES");
    co_.add_warehouse("01");
    // 50 on hand less 48 awaiting inspection leaves 2 free for a line of 5. NONE and WARNING count
    // the 48 as usable and allocate 5. FORBIDDEN expects 0 and a back order of 5, so the 2 free
    // ones are not given out as a part of the line.
    const struct {
        const char* inspect;
        double allocated;
        double stock_back_ordered;
    } cases[] = {{"NONE", 5, 0}, {"WARNING", 5, 0}, {"FORBIDDEN", 0, 5}};
    int n = 0;
    for (const auto& c : cases) {
        // Adds the setting to the message of every check that fails within this pass of the loop.
        SCOPED_TRACE(c.inspect);
        co_.set_key("STINSPECT", c.inspect);
        const std::string product = "INSP" + std::to_string(++n);
        co_.add_priced_product("01", product.c_str(), 10.0);
        {
            // 50 on hand, 48 of them awaiting inspection.
            stock_row stock = stock_of(product.c_str());
            stock.uninspected = 48;
            const int h = FileOpen(8, 1);
            char key[40];
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product.c_str());
            stock_row old{};
            // This read locks the row and makes it the current one for the rewrite. What it
            // returns goes into old and is dropped, so the copy with the changed uninspected
            // quantity is not overwritten.
            ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &old, sizeof old), 0);
            ASSERT_GE(ARewrite(h, &stock, sizeof stock, 0), 0);
            // The lock has to go before the run, as the program must itself update this stock
            // record.
            dbi_unlock(h, 0);
        }
        const std::string source = "Q" + std::to_string(n);
        const std::string target = "I" + std::to_string(n);
        co_.add_order(source.c_str(), 'Q', "C001", "N", "20/01/24", 50.0);
        add_lines(source.c_str(), {{1, 'P', product.c_str(), 5, 50.0}});
        const opord_run_result r = co_.run("", convert(target, source) + "F1\nF1\nF9\n" + LEAVE);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const auto lines = co_.lines(target.c_str());
        ASSERT_EQ(lines.size(), 1u) << r.transcript;
        EXPECT_EQ(+(lines[0].allocated_qty), c.allocated) << r.transcript;
        EXPECT_EQ(+(stock_of(product.c_str()).back_order_qty), c.stock_back_ordered);
    }
}

// ---------------------------------------------------------------- a conversion cut off

TEST_F(OrderConvert, KilledMidwayLeavesEverythingAsBeforeAndRunsAgain) {
    // The program is run in a terminal here, because it has to be killed while it stands at a
    // question, which needs its process and its live screen.
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    co_.set_key("ST_INSTAL", "YES");
    co_.set_key("OPBACKORD", "YES");
    co_.set_key("OPSTDALL", "A");
    co_.set_key("OPINDEMAND", "ASK");
    co_.add_warehouse("01");
    co_.add_priced_product("01", "PROD1", 10.0);
    co_.add_priced_product("01", "PROD2", 10.0);
    co_.add_order("000070", 'Q', "C001", "N", "20/01/24", 80.0);
    add_lines("000070", {{1, 'P', "PROD1", 5, 50.0}, {2, 'P', "PROD2", 3, 30.0}});
    {
        // The demand questions come before the conversion writes anything:
        // a kill at the first leaves everything as it was.
        terminal_pane pane(tmux, co_.dir());
        ASSERT_TRUE(pane.start(co_.environment(), {VESTRAD_BIN, "vstr_opord", ""}));
        // Each key is sent after the screen that expects it has appeared. Without these waits a
        // key could arrive early and land on the wrong form.
        ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
        pane.type("A200");
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("F4 Convert")) << pane.screen();
        pane.keys({"F4"});
        ASSERT_TRUE(pane.wait_for("Standard order or quotation")) << pane.screen();
        pane.type("000070");
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("Change the demand of")) << pane.screen();
        const int pid = pane.program_pid();
        // kill takes 0 and negative numbers as process groups, so a failed lookup must not reach
        // it: SIGKILL with pid 0 would end the test's own group.
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        // Makes sure that the program was really cut off and did not leave in the ordinary way
        // beforehand.
        ASSERT_NE(pane.status(), "exit=0\n");
    }
    const auto q = co_.order("000070");
    ASSERT_TRUE(q) << "the quotation stays";
    EXPECT_EQ(row_text(q->derived_order), "");
    EXPECT_EQ(co_.lines("000070").size(), 2u);
    EXPECT_FALSE(co_.order("A200"));
    EXPECT_TRUE(co_.lines("A200").empty());
    // Stock and balance are checked next to the orders, as they are separate rows that a half-done
    // conversion could have changed.
    EXPECT_EQ(+(stock_of("PROD1").allocated_qty), 0);
    EXPECT_DOUBLE_EQ(co_.customer("C001")->balance, 100.0);

    // Run again, the demand left as it is for both lines.
    const opord_run_result r = co_.run("", convert("A200", "000070", "", "F8\nF8\n") + FINISH + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co_.order("000070"));
    ASSERT_TRUE(co_.order("A200"));
    ASSERT_EQ(co_.lines("A200").size(), 2u);
    EXPECT_EQ(+(stock_of("PROD1").allocated_qty), 5);
    EXPECT_EQ(+(stock_of("PROD2").allocated_qty), 3);
    // 100.0 and the 80.0 of the quotation, added once. A trace of the killed attempt would make it
    // more.
    EXPECT_DOUBLE_EQ(co_.customer("C001")->balance, 180.0);
}

// ---------------------------------------------------------------- status and dates of the new header

TEST_F(OrderConvert, NewOrderStatusFromForwardLimitAndCreditCheck) {
    // A customer on stop: the credit check stops the order.
    co_.add_customer({"C004", "GREEN", "", -1, 0.0});
    // Each case differs from another in one respect. The second has a later date than the first
    // and becomes '1'. The third has that same date but the flag y and is '5' again. The fourth is
    // like the first except for the stopped customer and becomes '2'.
    const struct {
        const char* name;
        const char* customer;
        const char* flag;
        const char* date_required;
        char status;
    } cases[] = {
        {"current order", "C001", "N", "20/01/24", '5'},
        {"beyond the forward limit", "C001", "N", "30/01/24", '1'},
        {"back-to-back is never forward", "C001", "y", "30/01/24", '5'},
        {"credit stopped", "C004", "N", "20/01/24", '2'},
    };
    // Set for all the cases, though it matters to the one with flag y.
    co_.set_key("OPPOBACK", "YES");
    int n = 0;
    for (const auto& c : cases) {
        const std::string source = "S" + std::to_string(++n);
        const std::string target = "C" + std::to_string(n);
        co_.add_order(source.c_str(), 'S', c.customer, c.flag, c.date_required);
        add_lines(source.c_str(), {{1, 'C', "", 0, 0}});
        const opord_run_result r = co_.run("", convert(target, source) + FINISH + LEAVE);
        ASSERT_EQ(r.status, 0) << c.name << r.transcript << r.err;
        const auto h = co_.order(target.c_str());
        ASSERT_TRUE(h) << c.name << r.transcript;
        EXPECT_EQ(h->status[0], c.status) << c.name;
    }
}

TEST_F(OrderConvert, DatePromisedAndReceivedTypedOnTheHeaderReplaceTheSources) {
    const struct {
        const char* name;
        // The form opens on the date received. One TAB leads to the date required and two to the
        // date promised, which is why the received date is typed without any. A change in the
        // order of the fields breaks these scripts.
        const char* header_keys;
        const char* promised;
        const char* received;
    } cases[] = {
        {"nothing typed", "", "22/01/24", "15/01/24"},
        {"promised typed", "TAB\nTAB\n=23/01/24\n", "23/01/24", "15/01/24"},
        {"received typed", "=14/01/24\n", "22/01/24", "14/01/24"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string source = "P" + std::to_string(++n);
        const std::string target = "D" + std::to_string(n);
        // The last argument is the date promised of the source, 22/01/24, which is expected unless
        // another is typed.
        co_.add_order(source.c_str(), 'Q', "C001", "N", "20/01/24", 0, "22/01/24");
        add_lines(source.c_str(), {{1, 'C', "", 0, 0}});
        const opord_run_result r = co_.run("", convert(target, source, c.header_keys) + FINISH + LEAVE);
        ASSERT_EQ(r.status, 0) << c.name << r.transcript << r.err;
        const auto h = co_.order(target.c_str());
        ASSERT_TRUE(h) << c.name << r.transcript;
        EXPECT_EQ(row_text(h->date_promised), c.promised) << c.name;
        EXPECT_EQ(row_text(h->date_received), c.received) << c.name;
    }
}

TEST_F(OrderConvert, LetterTermsMoveToTheNewOrder) {
    co_.add_order("000080", 'Q', "C001", "N", "20/01/24");
    add_lines("000080", {{1, 'C', "", 0, 0}});
    // The file has to be opened through this function before rows are written or read. It is
    // closed before the run and opened again afterwards to look at the result.
    ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
    for (const char* sequence : {"001", "002"}) {
        oplttrm_row row{};
        // The key fields have fixed widths, ten characters of order number and three of sequence,
        // and are copied without a terminating null. The reads below put the same thirteen
        // characters together.
        std::memcpy(row.order_number, "000080    ", 10);
        std::memcpy(row.sequence, sequence, 3);
        std::memcpy(row.terms, "T30 ", 4);
        row.apportion = 50;
        ASSERT_TRUE(oplttrm_update(&row, nullptr, '1')) << errcode;
    }
    oplttrm_file(CM_CLOSE, 0);
    const opord_run_result r = co_.run("", convert("A105", "000080") + FINISH + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
    for (const char* sequence : {"001", "002"}) {
        oplttrm_row row{};
        // Read under the new number first. The apportionment must be checked before the next read,
        // which uses the same row and is meant to find nothing under the old number.
        EXPECT_TRUE(oplttrm_read((std::string("A105      ") + sequence).c_str(), 0, &row, nullptr)) << sequence;
        EXPECT_EQ(+(row.apportion), 50) << sequence;
        EXPECT_FALSE(oplttrm_read((std::string("000080    ") + sequence).c_str(), 0, &row, nullptr)) << sequence;
    }
    oplttrm_file(CM_CLOSE, 0);
}

// ---------------------------------------------------------------- F1 after a conversion

TEST_F(OrderConvert, CustomerGoneBeforeF1SendsTheClerkBackToTheHeader) {
    // The customer's row has to disappear between the conversion and F1, so the test drives the
    // program key by key in a terminal and makes the change in between.
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    co_.add_order("000090", 'S', "C002", "N", "20/01/24");
    add_lines("000090", {{1, 'C', "", 0, 0}});
    terminal_pane pane(tmux, co_.dir());
    ASSERT_TRUE(pane.start(co_.environment(), {VESTRAD_BIN, "vstr_opord", ""}));
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.type("A300");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Convert")) << pane.screen();
    pane.keys({"F4"});
    ASSERT_TRUE(pane.wait_for("Standard order or quotation")) << pane.screen();
    pane.type("000090");
    pane.keys({"F9"});
    // F5 on the screen shows that the conversion is done and the form of the new order is up.
    // Erasing the customer earlier would make the conversion itself fail, which is another test's
    // case.
    ASSERT_TRUE(pane.wait_for("F5")) << pane.screen();
    {
        // Another user removes the customer.
        const int h = FileOpen(18, 1);
        char key[16] = "C002    ";
        slcust_row row{};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
        // Erases the row that the read before it has found and locked.
        ASSERT_GE(AErase(h), 0);
    }
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Customer C002 is not on file")) << pane.screen();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("F5")) << pane.screen();
    // With the customer back on file the same F1 must work from where the clerk stands, without
    // converting again.
    co_.add_customer({"C002", "JONES"});
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F1 Hold  F9 Accept")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    const auto h = co_.order("A300");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->status[0], '5');
    // F9 on the finish menu accepts, so the hold stays blank; F1 there would have set 'H'.
    EXPECT_EQ(h->hold[0], ' ');
    EXPECT_EQ(co_.order("000090")->status[0], 'S');
}

// ---------------------------------------------------------------- what hangs on the source

namespace {

// The texts of a document of the type as "print code|text" lines.
std::vector<std::string> texts(int type, const char* key) {
    // A list has to be set up by xtext_list_init before texts are loaded into it and destroyed
    // afterwards. Where nothing can be loaded the result is an empty vector, which the test takes
    // to mean that the document has no texts.
    ll_list list{};
    xtext_list_init(&list);
    std::vector<std::string> out;
    if (xtext_load(type, &list, key, nullptr) == 0) {
        xtext_line line{};
        // The list counts from 1, and the loop ends at the first number for which there is no
        // entry.
        for (int n = 1; ll_read0_nth(&list, n, &line); ++n) out.push_back(std::string(line.prin) + "|" + line.text);
    }
    ll_destroy(&list);
    return out;
}

void save_texts(int type, const char* key, const std::vector<std::string>& lines) {
    ll_list list{};
    xtext_list_init(&list);
    for (const std::string& t : lines) {
        xtext_line line{};
        // Every line gets the print code "di", which is why the expected texts start with "di|".
        std::snprintf(line.prin, sizeof line.prin, "di");
        std::snprintf(line.text, sizeof line.text, "%s", t.c_str());
        ll_write(&list, &line);
    }
    ASSERT_EQ(xtext_save(type, &list, key, 0), 0) << key;
    ll_destroy(&list);
}

}  // namespace

TEST_F(OrderConvert, TextsAndTaxRowsFollowTheSource) {
    std::ofstream(co_.dir() / "oe" / "projects") << "DA0720\nDA0418\n";
    // Numbers of ten characters: the text tables key a line's texts by the
    // order number right-aligned, its line by the number left-aligned.
    const struct {
        const char* source;
        char status;
        const char* target;
        bool source_keeps;
    } cases[] = {{"Q000000100", 'Q', "A000000110", false}, {"S000000100", 'S', "A000000111", true}};
    for (const auto& c : cases) {
        co_.add_order(c.source, c.status, "C001", "N", "20/01/24");
        add_lines(c.source, {{1, 'S', "SERV", 1, 10.0}});
        char line_key[OPDET_KEY_SIZE];
        order_line_key(line_key, c.source, 1);
        save_texts(XTEXT_ORDER_HEADER, c.source, {"Header text"});
        save_texts(XTEXT_ORDER_LINE, line_key, {"Line text"});
        // A value is first set and then saved, in two calls with the same key. The header's
        // registration and the line's rate both work this way.
        aus_head_tax(nullptr, c.source, AUS_SET, "REG-1", 0, nullptr);
        aus_head_tax(nullptr, c.source, AUS_SAVE, nullptr, 0, nullptr);
        aus_line_tax(line_key, AUS_SET, 12.5);
        aus_line_tax(line_key, AUS_SAVE, 0);
        // aus_line_tax returns a rate, so a failed save has to be asked for separately.
        ASSERT_FALSE(aus_line_tax_failed());

        const opord_run_result r = co_.run("", convert(c.target, c.source) + FINISH + LEAVE);
        ASSERT_EQ(r.status, 0) << c.source << r.transcript << r.err;
        char new_line_key[OPDET_KEY_SIZE];
        order_line_key(new_line_key, c.target, 1);
        EXPECT_EQ(texts(XTEXT_ORDER_HEADER, c.target), std::vector<std::string>{"di|Header text"}) << c.source;
        EXPECT_EQ(texts(XTEXT_ORDER_LINE, new_line_key), std::vector<std::string>{"di|Line text"}) << c.source;
        EXPECT_EQ(texts(XTEXT_ORDER_HEADER, c.source).empty(), !c.source_keeps) << c.source;
        EXPECT_EQ(texts(XTEXT_ORDER_LINE, line_key).empty(), !c.source_keeps) << c.source;
        // The function returns a bare pointer, from which row_text cannot learn the width of the
        // field, so the length is passed.
        EXPECT_EQ(row_text(aus_head_tax(nullptr, c.target, AUS_GET, nullptr, 0, nullptr), 17), "REG-1") << c.source;
        // 12.5 has an exact binary form, so comparing for plain equality is sound here.
        EXPECT_EQ(aus_line_tax(new_line_key, AUS_GET, 0), 12.5) << c.source;
        EXPECT_EQ(row_text(aus_head_tax(nullptr, c.source, AUS_GET, nullptr, 0, nullptr), 17).empty(),
                  !c.source_keeps)
            << c.source;
    }
}

TEST_F(OrderConvert, AfterAFailedConversionTheNewOrderIsEnteredAsUsual) {
    co_.add_order("QGONE", 'Q', "GONE", "N", "20/01/24", 10.0);
    // A service line needs no stock or demand question, so the pop-up about the customer is the
    // first thing the script has to answer.
    add_lines("QGONE", {{1, 'S', "SERV", 1, 10.0}});
    co_.add_dress();
    // The failure's pop-up, then the customer typed on the header form,
    // both groups of details, a line of dresses, and the order accepted.
    const opord_run_result r = co_.run("", convert("A120", "QGONE") + "ENTER\nTAB\nTAB\nTAB\nTAB\n=C002\nF9\nF9\nF9\n" +
                                               OPORD_DRESS_LINE + "F1\nF9\n" + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP cust_not_on_file (\"GONE\")")) << r.transcript;
    const auto h = co_.order("A120");
    ASSERT_TRUE(h) << r.transcript;
    EXPECT_EQ(row_text(h->customer), "C002");
    EXPECT_EQ(h->status[0], '5');
    // The failed attempt had already named QGONE as a source. Origin and source must be blank
    // again, or this ordinary order would pass for a converted one.
    EXPECT_EQ(row_text(h->order_origin), "");
    EXPECT_EQ(row_text(h->source_order), "");
    const auto lines = co_.lines("A120");
    // Just the line of dresses: the service line of QGONE must not have come along.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(row_text(lines[0].product), "DRESS");
    EXPECT_TRUE(co_.order("QGONE"));
}
