// The side records of purchase order entry: location rows of the lines,
// commitment links, tolerance texts and the order helpers, on the
// temporary company's tables.
#include "purchasing/order_locations/side_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/order_locations/order_locations.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/narrative.h"
#include "tables/po_line_coding.h"
#include "tables/po_numbers.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_users.h"
#include "tables/purchasing_order_locations.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// What matters here is the call, not the pointer: at namespace scope it runs during static
// initialisation, before gtest starts the first test.
TempCompanyEnvironment* const company = temp_company();

// Builds the 14-character line key: the order number padded or cut to 10, then the line number
// right-aligned in 4, so "PO1" and 1 give "PO1", seven blanks and "   1". The right alignment
// makes keys of one order sort in line number order. A line number above 9999 would make the key
// longer than the 14 bytes the callers copy.
std::string line_key(const char* order, int n) {
    char k[32];
    std::snprintf(k, sizeof k, "%-10.10s%4d", order, n);
    return k;
}

// Starts from an all-zero row, so whatever is not set here is empty, log_inv_by_qty included; the
// tolerance tests depend on such a line counting as invoiced by quantity. The key is copied as 14
// raw bytes because order number and line number lie one after the other in the row, without a
// terminator.
podet_row order_line(const char* order, int n, double qty, double cost, const char* product = "") {
    podet_row l{};
    std::memcpy(l.order_no, line_key(order, n).data(), 14);
    field_set(l.line_type, "P");
    field_set(l.warehouse, "01");
    field_set(l.product, product);
    l.tran_order_qty = qty;
    l.tran_exp_fcost = cost;
    return l;
}

// The currency code stays empty, which the tolerance test takes as an order in the base currency.
// The rate is 1 so that a conversion through this header would not change an amount.
pohead_row header(const char* order) {
    pohead_row h{};
    field_set(h.order_no, order);
    h.exchange_rate = 1;
    return h;
}

// The record is cleared before the key and the buyer go in, since clearing it later would wipe
// them. Warehouse "01" is the one order_line gives its lines, so a line finds this record by
// warehouse and product.
void put_stock(const char* product, const char* buyer) {
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, "01", product);
    field_set(s.buyer, buyer);
    put_row("st/stock.m", s);
}

// Reads the whole location table from the start, one row after the other, until the first negative
// status. A table that cannot be opened gives an empty vector.
std::vector<polocros_row> rows() {
    std::vector<polocros_row> out;
    const int h = dbi_open("po/polocros.m", 0, 0, 0);
    if (h < 0) return out;
    polocros_row r{};
    while (dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
    dbi_close(h, 0);
    return out;
}

// Empties the order line, location, link and stock tables before each test, so that row counts
// start from zero. Tests that write to other tables, such as the project, coding or VAT rows, must
// use keys of their own, because those rows are not removed here.
class SideRecords : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"po/polocros.m", "po/podet.m", "po/podetc.m", "st/stock.m"}) clear_table(t);
    }
};

// A second write of the same line has to change quantity, value and location in place, without
// touching the amounts another program put on the row.
TEST_F(SideRecords, LineRowKeepsWhatGoodsReceiptSplit) {
    const podet_row line = order_line("PO1", 1, 4, 2.5);
    ASSERT_EQ(poord_location_xref_write(line, "DOCK"), 1);
    auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    // Reads 15 bytes from kind on, across the field boundaries: the letter and the 14-character
    // line key together form the row's first key.
    EXPECT_EQ(std::string(&all[0].kind, 15), "P" + line_key("PO1", 1));
    // The second key is likewise read across fields: 14 bytes of line key and the location padded
    // to 10.
    EXPECT_EQ(std::string(all[0].order_no, 24), line_key("PO1", 1) + "DOCK      ");
    EXPECT_DOUBLE_EQ(all[0].ordered_value, 10);
    // Goods receipt has split a receipt onto the row.
    all[0].received_qty = 3;
    // The amounts fit the line's cost: 3 received at 2.50 make 7.50. They differ from the ordered
    // figures, so a write that mixed them up would show.
    all[0].received_value = 7.5;
    put_row("po/polocros.m", all[0]);

    podet_row more = order_line("PO1", 1, 6, 2.5);
    // Neither quantity nor location is part of the first key, so the row is found again and moves
    // from DOCK to STORE; 6 at 2.50 give the new ordered value of 15.
    ASSERT_EQ(poord_location_xref_write(more, "STORE"), 1);
    all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_DOUBLE_EQ(all[0].ordered_qty, 6);
    EXPECT_DOUBLE_EQ(all[0].ordered_value, 15);
    EXPECT_DOUBLE_EQ(all[0].received_qty, 3);
    EXPECT_DOUBLE_EQ(all[0].received_value, 7.5);
    EXPECT_EQ(std::string(field_text(all[0].location)), "STORE     ");

    // The first call finds the row and answers 1; the second finds none and answers 0, which is
    // not an error.
    EXPECT_EQ(poord_location_xref_delete(line_key("PO1", 1).c_str()), 1);
    EXPECT_EQ(poord_location_xref_delete(line_key("PO1", 1).c_str()), 0);
    EXPECT_TRUE(rows().empty());
}

// The lines have quantities 1, 2 and 3 at a cost of 10, so each row can be told by its own
// quantity and by a value of 10, 20 or 30.
TEST_F(SideRecords, RebuildOfThreeLinesWritesThreeRows) {
    for (int n = 1; n <= 3; ++n) put_row("po/podet.m", order_line("PO2", n, n, 10));
    // A line of another order, next in key order after PO2; the rebuild must stop before it, or
    // the counts below would be 4.
    put_row("po/podet.m", order_line("PO3", 1, 1, 1));
    EXPECT_EQ(poord_location_xref_rebuild("PO2", "DOCK"), 3);
    EXPECT_EQ(poord_location_xref_rebuild("PO2", "DOCK"), 3);  // rewritten, not doubled
    const auto all = rows();
    ASSERT_EQ(all.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        // Indexing by line number works because the table is read in key order and the line number
        // is right-aligned in the key.
        const polocros_row& r = all[static_cast<size_t>(n - 1)];
        EXPECT_EQ(r.kind, 'P');
        EXPECT_EQ(std::string(r.order_no, 24), line_key("PO2", n) + "DOCK      ");
        EXPECT_DOUBLE_EQ(r.ordered_qty, n);
        EXPECT_DOUBLE_EQ(r.ordered_value, 10 * n);
    }
}

TEST_F(SideRecords, HeldLineRowFailsTheRebuildAndChangesNothing) {
    for (int n = 1; n <= 2; ++n) put_row("po/podet.m", order_line("PO4", n, 1, 1));
    ASSERT_EQ(poord_location_xref_rebuild("PO4", "DOCK"), 2);
    // The temporary key string lives until the end of the whole statement, so its c_str stays
    // valid while the lambda runs.
    with_row_locked("po/polocros.m", ("P" + line_key("PO4", 2)).c_str(), [] {
        EXPECT_EQ(poord_location_xref_rebuild("PO4", "YARD"), -1);
        // errcode has to be looked at straight after the failed call, before another table
        // operation can set it.
        EXPECT_EQ(errcode, LOCKED);
    });
    for (const auto& r : rows()) EXPECT_EQ(std::string(field_text(r.location)), "DOCK      ");
}

// Takes one link through its life on a single open handle: added with the mark, repriced, marked
// again for another product, left alone by mode 0 and erased. Each step builds on the row the step
// before left on file.
TEST_F(SideRecords, CommitmentLinkFollowsTheLine) {
    const int h = dbi_open("po/podetc.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    podetc_row link{};
    podet_row line = order_line("PO5", 1, 2, 4, "BOLT");
    // There is no earlier line when adding, hence the null old_line; the missing link is written
    // because the read finds nothing under the line key.
    ASSERT_EQ(poord_commit_link_update(1, true, nullptr, line, link, h), 1);
    podetc_row read{};
    char key[32];
    std::snprintf(key, sizeof key, "%s", line_key("PO5", 1).c_str());
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &read, sizeof read), 0);
    EXPECT_EQ(std::string(read.commit_ref, 14), "A             ");
    EXPECT_DOUBLE_EQ(read.unit_price, 4);

    // A new cost on the same product keeps the mark; another product marks again.
    podet_row old = line;
    // The old line was copied before this change, so the two differ in cost only. The call passes
    // committed as false, yet the "A" stays, because line type, warehouse and product are the
    // same.
    line.tran_exp_fcost = 5;
    ASSERT_EQ(poord_commit_link_update(2, false, &old, line, link, h), 1);
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &read, sizeof read), 0);
    EXPECT_EQ(std::string(read.commit_ref, 14), "A             ");
    EXPECT_DOUBLE_EQ(read.unit_price, 5);
    // The old line is brought up to date first, so that the product is the only difference in the
    // next call. This time the false for committed does reach the mark, and its 14 characters turn
    // blank.
    old = line;
    field_set(line.product, "NUT");
    ASSERT_EQ(poord_commit_link_update(2, false, &old, line, link, h), 1);
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &read, sizeof read), 0);
    EXPECT_EQ(std::string(read.commit_ref, 14), std::string(14, ' '));

    EXPECT_EQ(poord_commit_link_update(0, true, nullptr, line, link, h), 1);  // nothing
    // Erasing relies on the link still being on file, so this also shows that the mode 0 call
    // before it removed nothing.
    ASSERT_EQ(poord_commit_link_update(3, false, nullptr, line, link, h), 1);
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, &read, sizeof read), MISSING);
    EXPECT_EQ(poord_commit_link_update(3, false, nullptr, line, link, h), 1);  // already gone
    dbi_close(h, 0);
}

// A link that stays held must end in an answer of 0 with the status LOCKED, not in an endless
// wait. The call only returns after its bounded series of reads, so this test takes noticeable
// time.
TEST_F(SideRecords, HeldCommitmentLinkIsReadAgainASecondAtATimeThenGivenUp) {
    const int h = dbi_open("po/podetc.m", 1, 0, 1);
    ASSERT_GE(h, 0);
    podetc_row link{};
    const podet_row line = order_line("PO6", 1, 1, 3);
    ASSERT_EQ(poord_commit_link_update(1, false, nullptr, line, link, h), 1);
    // The link is written and its handle closed before the lock is taken, so the lock is the only
    // thing in the way of the update.
    dbi_close(h, 0);
    with_row_locked("po/podetc.m", line_key("PO6", 1).c_str(), [&] {
        const int handle = dbi_open("po/podetc.m", 1, 0, 1);
        podet_row changed = line;
        changed.tran_exp_fcost = 9;
        podetc_row buffer{};
        EXPECT_EQ(poord_commit_link_update(2, false, &line, changed, buffer, handle), 0);
        EXPECT_EQ(errcode, LOCKED);
        dbi_close(handle, 0);
    });
    const int again = dbi_open("po/podetc.m", 0, 0, 0);
    podetc_row read{};
    char key[32];
    std::snprintf(key, sizeof key, "%s", line_key("PO6", 1).c_str());
    // The price on file is still 3, not the 9 of the changed line: the failed read left the row
    // unwritten.
    ASSERT_GE(dbi_read(again, DBI_EQUAL, key, 1, 0, &read, sizeof read), 0);
    EXPECT_DOUBLE_EQ(read.unit_price, 3);
    dbi_close(again, 0);
}

TEST_F(SideRecords, ToleranceTermsInTheOrderCurrency) {
    // A converted term loses its plus sign but keeps its minus: "+10 -5" at rate 2 gives "20.00
    // -10.00". "+0.001 -0.002" rounds to zero twice at 2 decimals, so the original text is kept.
    // The long case would give 999999999999000.00 and its negative, 18 and 19 characters with a
    // blank between, 38 in all and over the limit of 30, so it becomes "0 -0".
    struct {
        const char* text;
        double rate;
        int decimals;
        const char* result;
    } cases[] = {
        {"+10 -5", 2, 2, "20.00 -10.00"},
        {"+%5 -%10", 2, 2, "+%5 -%10"},   // percentages stay
        {"+%5 -4", 2, 2, "+%5 -8.00"},
        {"-1", 2, 2, "-1"},                // never converted
        {"+10", 0, 2, "10.00"},            // a rate of 0 counts as 1
        {"0 -0", 3, 2, "0 -0"},            // both terms 0: unchanged
        {"+0.001 -0.002", 1, 2, "+0.001 -0.002"},
        {"+999999999999 -999999999999", 1000, 2, "0 -0"},  // too long
        {"", 2, 2, ""},
    };
    for (const auto& c : cases) {
        // The function rewrites the text in its place, so each case is copied into a writable
        // buffer of the 31 bytes it requires.
        char text[31];
        std::snprintf(text, sizeof text, "%s", c.text);
        EXPECT_EQ(std::string(poord_tolerance_to_currency(text, c.rate, c.decimals)), c.result) << c.text;
    }
}

// The same line is taken through three states: invoiced by quantity in a foreign currency, not
// invoiced by quantity in the base currency, and a type without tolerances. One out is used
// throughout, so texts left over from an earlier call would be noticed.
TEST_F(SideRecords, ToleranceDefaultsOfALine) {
    const child_result r = in_process([] {
        set_key("PORECTOLQ", "+5");
        set_key("POINVTOLP", "+%2");
        set_key("POINVTOLQ", "+1 -1");
        set_key("POINVTOLL", "+10 -5");
        set_key("STVALDEC", "2");
        pohead_row head = header("PO7");
        field_set(head.currency_code, "USD");
        head.exchange_rate = 2;
        podet_row line = order_line("PO7", 1, 1, 1, "BOLT");
        // With a null stock pointer the product's record is read from the table, so it must be on
        // file. It is given no tolerance text of its own, which is why the receipt text comes from
        // PORECTOLQ.
        put_stock("BOLT", "");
        po_tolerance_defaults out;
        EXPECT_EQ(poord_tolerance_defaults(line, nullptr, head, out), 1);
        EXPECT_EQ(std::string(out.text[0]), "+5");
        EXPECT_EQ(std::string(out.text[1]), "+%2");
        EXPECT_EQ(std::string(out.text[2]), "+1 -1");
        // POINVTOLL is an amount and is converted at the rate of 2: 10 becomes 20.00 and 5 becomes
        // 10.00. The receipt text "+5" counts units and stays as it is.
        EXPECT_EQ(std::string(out.text[3]), "20.00 -10.00");
        // With 'N' the price and quantity texts drop out, while the line value text is filled all
        // the same.
        line.log_inv_by_qty[0] = 'N';
        EXPECT_EQ(poord_tolerance_defaults(line, nullptr, header("PO7"), out), 1);
        EXPECT_EQ(std::string(out.text[1]), "");
        // The text is taken over literally, plus sign and all; a conversion, even at rate 1, would
        // have given "10.00 -5.00".
        EXPECT_EQ(std::string(out.text[3]), "+10 -5");  // the base currency
        field_set(line.line_type, "C");
        EXPECT_EQ(poord_tolerance_defaults(line, nullptr, head, out), 0);
        EXPECT_EQ(std::string(out.text[0]), "");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// A new order takes its location from the user and an existing one from its own rows, so the same
// header gives different answers depending on new_order.
TEST_F(SideRecords, DeliveryLocationOfTheOrder) {
    install_projects({"DA0361"});
    const child_result r = in_process([] {
        // The user rows below are stored under this same name, with the location and the mode
        // letter in the extension row keyed by base_key.
        setenv("VESTRA_USER", "ann", 1);
        pouser_row user{};
        field_set(user.user_id, "ann");
        put_row("po/pouser.m", user);
        pouserx1_row x{};
        field_set(x.base_key, "ann");
        field_set(x.location, "DOCK");
        field_set(x.location_use, "A");
        put_row("po/pouserx1.m", x);
        char mode[2];
        poord_user_location_mode(mode);
        EXPECT_EQ(std::string(mode), "A");
        char location[11];
        poord_location_default(location, header("PO9"), true);
        EXPECT_EQ(std::string(location), "DOCK      ");
        // Must come before the rebuild: while the order has no location row the answer is ten
        // blanks, and the user's DOCK is not used in its place.
        poord_location_default(location, header("PO9"), false);
        EXPECT_EQ(std::string(location), "          ");
        put_row("po/podet.m", order_line("PO9", 1, 1, 1));
        ASSERT_EQ(poord_location_xref_rebuild("PO9", "YARD"), 1);
        poord_location_default(location, header("PO9"), false);
        EXPECT_EQ(std::string(location), "YARD      ");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(SideRecords, OrderTypeCompanyCurrencyAndRequisitionOrders) {
    const child_result r = in_process(
        [] {
            cenacode_row type{};
            // The type field gets exactly its three characters, with no terminator.
            std::memcpy(type.type, "061", 3);
            field_set(type.code, "URGENT");
            field_set(type.description, "Urgent orders");
            put_row("ce/cenacode.m", type);
            char description[41];
            EXPECT_EQ(poord_po_type_check("URGENT", description), 1);
            EXPECT_EQ(std::string(description), "Urgent orders");
            // The buffer still holds "Urgent orders" from the call before, so the empty text shows
            // that a failed check clears it.
            EXPECT_EQ(poord_po_type_check("SLOW", description), 0);
            EXPECT_EQ(std::string(description), "");

            set_key("BASECURR", "GBP");
            char currency[4];
            EXPECT_EQ(poord_company_currency(header("P10"), currency), 1);
            EXPECT_EQ(std::string(currency), "GBP");
            // With POPLMULTI the company comes from the order's header; "zz" has no directory that
            // can be opened, which leads to the pop-up and the answer 0.
            set_key("POPLMULTI", "YES");
            pohead_row other = header("P11");
            field_set(other.pl_company, "zz");
            EXPECT_EQ(poord_company_currency(other, currency), 0);
            set_key("POPLMULTI", nullptr);

            // All three conditions hold for the first call. Each of the next three breaks just one
            // of them: the flag, the requisition number, then POREQAMEND.
            pohead_row from_req = header("P12");
            field_set(from_req.req_number, "R1");
            EXPECT_TRUE(poord_req_order(from_req, true));
            EXPECT_FALSE(poord_req_order(from_req, false));
            EXPECT_FALSE(poord_req_order(header("P12"), true));
            set_key("POREQAMEND", "YES");
            EXPECT_FALSE(poord_req_order(from_req, true));
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_po_company (\"zz\", \"P11\")"), std::string::npos) << r.transcript;
}

// The VAT value is worked out from the percentage, 17.5 % of 99.99 being 17.49825 and so 17.50.
// The non-recoverable value is passed in and only rounded, 1.234 to 1.23.
TEST_F(SideRecords, VatExtensionOfALine) {
    cevat_row vat{};
    field_set(vat.vat_code, "S");
    vat.rate = 17.5;
    field_set(vat.nominal_account, "2200");
    put_row("ce/cevat.m", vat);
    podet_x ext{};
    ASSERT_EQ(poord_vat_extension(ext, "S", 99.99, 1.234, 2), 1);
    EXPECT_DOUBLE_EQ(ext.vat_percent, 17.5);
    EXPECT_DOUBLE_EQ(ext.vat_value, 17.5);  // 17.498 to 2 decimals
    EXPECT_DOUBLE_EQ(ext.non_recov_value, 1.23);
    EXPECT_EQ(std::string(field_text(ext.vat_account)), "2200");
    podet_x untouched{};
    // A value set beforehand shows that an unknown code leaves the extension alone instead of
    // clearing it.
    untouched.vat_value = 7;
    EXPECT_EQ(poord_vat_extension(untouched, "Q", 10, 0, 2), 0);
    EXPECT_DOUBLE_EQ(untouched.vat_value, 7);
}

TEST_F(SideRecords, AnalysisFieldsLeaveOutTheDepartment) {
    const child_result r = in_process([] {
        int fields[3] = {};
        EXPECT_EQ(poord_analysis_fields(fields, -1, 'P'), 0);  // no ABC analysis
        set_key("PLABCANAL", "YES");
        ASSERT_EQ(poord_analysis_fields(fields, -1, 'P'), 3);
        EXPECT_EQ(fields[0] * 100 + fields[1] * 10 + fields[2], 8 * 100 + 9 * 10 + 10);
        // A service line has its codes in fields 9, 10 and 11. Department mode 1 takes out the
        // second of them, and the remaining two move together at the front of the array.
        ASSERT_EQ(poord_analysis_fields(fields, 1, 'S'), 2);
        EXPECT_EQ(fields[0], 9);
        EXPECT_EQ(fields[1], 11);
    });
    EXPECT_EQ(r.status, 0);
}

TEST_F(SideRecords, StockDueDateFollowsTheLine) {
    // The comparison date is 10/03/24 in each case, so a stock date is kept only from then up to
    // the line's date. An empty stock date counts as too early. Without a date on the line nothing
    // changes, even though 01/03/24 lies before the comparison date.
    struct {
        const char* stock_date;
        const char* line_date;
        bool changed;
        const char* result;
    } cases[] = {
        {"01/03/24", "20/03/24", true, "20/03/24"},   // before the comparison date
        {"25/03/24", "20/03/24", true, "20/03/24"},   // after the line's date
        {"15/03/24", "20/03/24", false, "15/03/24"},  // between: kept
        {"", "20/03/24", true, "20/03/24"},
        {"01/03/24", "", false, "01/03/24"},          // a line without a date
    };
    for (const auto& c : cases) {
        stock_row stock{};
        field_set(stock.delivery_date, c.stock_date);
        podet_row line = order_line("P20", 1, 1, 1);
        field_set(line.date_required, c.line_date);
        EXPECT_EQ(poord_stock_due_date(line, stock, "10/03/24"), c.changed) << c.stock_date << c.line_date;
        EXPECT_EQ(std::string(field_text(stock.delivery_date)), c.result);
    }
}

TEST_F(SideRecords, ProjectRowsOfALine) {
    ponlext_row row{};
    char key[40];
    // The coding key is the letter O, the line key padded to 22 and a six-digit sequence number,
    // 29 characters in all.
    std::snprintf(key, sizeof key, "O%-22.22s000000", line_key("P21", 1).c_str());
    field_set(row.coding_key, key);
    field_set(row.project_code, "PROJ1");
    put_row("po/ponlext.m", row);
    EXPECT_EQ(poord_project_row_delete(line_key("P21", 2).c_str()), 0);
    EXPECT_EQ(poord_project_row_delete(line_key("P21", 1).c_str()), 1);
    EXPECT_EQ(poord_project_row_delete(line_key("P21", 1).c_str()), 0);

    // Neither project nor expense code: nothing to check.
    po_line_project work;
    field_set(work.account, "4000");
    // Starts at a value the check does not return, so the 0 found afterwards must have been
    // written by the call, also when there is nothing to check.
    int field = -1;
    EXPECT_EQ(poord_project_check(work, "15/03/24", &field), 1);
    EXPECT_EQ(field, 0);
    EXPECT_EQ(std::string(field_text(work.account)), "4000");
}

TEST_F(SideRecords, ContractLinesOnlyWhenContractsAreRegistered) {
    po_contract_terms terms;
    // Set to true beforehand to show that the terms are reset when no contract line is offered.
    terms.present = true;
    podet_row line = order_line("P22", 1, 1, 1);
    EXPECT_EQ(poord_contract_line(false, header("P22"), line, terms), 0);
    EXPECT_FALSE(terms.present);
    // The registration takes a plain function pointer, so the lambda must not capture anything. It
    // changes both the terms and the line, and both changes have to reach the caller.
    poord_set_contract_line([](bool, const pohead_row&, podet_row& l, po_contract_terms& t) {
        t.present = true;
        t.price = 12;
        field_set(l.date_required, "01/04/24");
        return 1;
    });
    EXPECT_EQ(poord_contract_line(false, header("P22"), line, terms), 1);
    EXPECT_DOUBLE_EQ(terms.price, 12);
    EXPECT_EQ(std::string(field_text(line.date_required)), "01/04/24");
    // The registered function is shared by the whole process; without this the later tests would
    // still get contract lines.
    poord_set_contract_line(nullptr);
}

// The rate and its operator go into the first pair of extension fields, the cross rate into the
// second.
TEST_F(SideRecords, FixedRateRecordKeptInTheHeader) {
    rate_record rate{};
    rate.rate = 1.25;
    field_set(rate.op, "/");
    rate.cross_rate = 0;
    pohead_x ext{};
    poord_rate_set(ext, rate);
    EXPECT_DOUBLE_EQ(ext.exrate1, 1.25);
    EXPECT_EQ(std::string(field_text(ext.exop1)), "/");
    EXPECT_DOUBLE_EQ(ext.exrate2, 0);
}

TEST_F(SideRecords, BundleShipDatePassesToItsComponents) {
    podet_row bundle = order_line("P23", 1, 1, 0, "KIT");
    field_set(bundle.line_type, "B");
    field_set(bundle.ship_date, "01/05/24");
    put_row("po/podet.m", bundle);
    for (int n = 2; n <= 3; ++n) {
        podet_row part = order_line("P23", n, 1, 1, "PART");
        field_set(part.bundle_line_ref, "1");
        put_row("po/podet.m", part);
    }
    put_row("po/podet.m", order_line("P23", 4, 1, 1, "LOOSE"));  // ends the bundle
    podet_row later = order_line("P23", 5, 1, 1, "PART");
    field_set(later.bundle_line_ref, "1");
    put_row("po/podet.m", later);
    const child_result r = in_process([&bundle] {
        setapp("po", "po_entry", 10);
        const int h = dbi_open("po/podet.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        // This text exists only in memory. It is gone after the call because the bundle line is
        // read again from the table, so a caller must write its own changes to the line before
        // passing the date on.
        field_set(bundle.description, "changed in memory");
        EXPECT_EQ(poord_bundle_update(h, bundle), 2);
        EXPECT_EQ(std::string(field_text(bundle.description)), "");  // read again
        dbi_close(h, 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const int h = dbi_open("po/podet.m", 0, 0, 0);
    for (int n = 2; n <= 5; ++n) {
        podet_row l{};
        char key[32];
        std::snprintf(key, sizeof key, "%s", line_key("P23", n).c_str());
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &l, sizeof l), 0);
        EXPECT_EQ(std::string(field_text(l.ship_date)), n <= 3 ? "01/05/24" : "") << n;
    }
    dbi_close(h, 0);
}

// Only the first of the two coding rows has a project row under the same key. The second must
// still be printed, with its account and values but without codes, so the count is 2.
TEST_F(SideRecords, ProjectRowsPrintedUnderTheLine) {
    for (int seq = 1; seq <= 2; ++seq) {
        ponlcode_row coding{};
        char key[40];
        std::snprintf(key, sizeof key, "O%-22.22s%06d", line_key("P24", 1).c_str(), seq);
        field_set(coding.coding_key, key);
        field_set(coding.account, seq == 1 ? "4000" : "4100");
        coding.value = 10.125 * seq;
        coding.base_value = 5.5 * seq;
        put_row("po/ponlcode.m", coding);
        if (seq == 1) {
            ponlext_row project{};
            field_set(project.coding_key, key);
            field_set(project.project_code, "PROJ7");
            field_set(project.exprev_code, "EXP3");
            put_row("po/ponlext.m", project);
        }
    }
    ponlcode_row other{};
    char key[40];
    std::snprintf(key, sizeof key, "O%-22.22s%06d", line_key("P24", 2).c_str(), 1);
    field_set(other.coding_key, key);
    field_set(other.account, "9999");
    put_row("po/ponlcode.m", other);
    const child_result r = in_process([] {
        int spool = 0;
        ASSERT_GT(spoolopn(4, "Project rows", &spool), 0);
        EXPECT_EQ(poord_print_project_rows(line_key("P24", 1).c_str(), 2), 2);
        // The spool is closed before its text is read back below. There the values appear rounded
        // to 2 decimals: 10.125 as 10.13, and twice that as 20.25.
        spoolcl(spool);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string text = newest_spool_text();
    for (const char* v : {"4000", "PROJ7", "EXP3", "10.13", "5.50", "4100", "20.25", "11.00"})
        EXPECT_NE(text.find(v), std::string::npos) << v << "\n" << text;
    EXPECT_EQ(text.find("9999"), std::string::npos) << text;
}

// The keys play two visits. In the first, "+7x" with F9 brings the pop-up, ENTER leaves it, and
// "+7" with F9 is stored. In the second, "+1" is typed but F1 drops it.
TEST_F(SideRecords, ToleranceScreenChecksAndStoresTheLinesTexts) {
    const child_result r = in_process(
        [] {
            podet_row line = order_line("P25", 1, 1, 1, "BOLT");
            // With "N" the price and quantity texts are not offered for entry, which leaves the
            // receipt quantity and the line value.
            field_set(line.log_inv_by_qty, "N");
            po_tolerance_defaults defaults;
            std::snprintf(defaults.text[0], 31, "+5");
            std::snprintf(defaults.text[3], 31, "+20.00 -10.00");
            podet_x ext{};
            field_set(ext.invoice_price_tol, "+%1");
            EXPECT_EQ(poord_tolerance_screen(line, ext, defaults), 1);
            EXPECT_EQ(std::string(field_text(ext.delivery_qty_tol)), "+7");
            // A default is shown beside the field but not copied into it: the line value's own
            // text stays empty although its default is "+20.00 -10.00".
            EXPECT_EQ(std::string(field_text(ext.invoice_value_tol)), "");
            EXPECT_EQ(std::string(field_text(ext.invoice_price_tol)), "+%1");  // not invoiced by quantity
            // The copy is taken after the first visit, so the byte comparison proves that F1
            // discards the typed text and leaves the stored "+7" in place.
            const podet_x kept = ext;
            EXPECT_EQ(poord_tolerance_screen(line, ext, defaults), 0);
            EXPECT_EQ(std::memcmp(&kept, &ext, sizeof ext), 0);
        },
        "=+7x\nF9\nENTER\n=+7\nF9\n=+1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP tolerance_syntax (\"+7x\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("receipt_qty_tol_d = \"+5\""), std::string::npos) << r.transcript;
    // The transcript names each field that was read, so the absence of this one shows that the
    // invoice quantity was never open for entry.
    EXPECT_EQ(r.transcript.find("READ tolerances.invoice_qty_tol"), std::string::npos) << r.transcript;
}

}  // namespace
