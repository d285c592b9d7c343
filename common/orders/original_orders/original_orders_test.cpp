// Original-order records on a temporary company: the base number, the
// numbers that may start an original order, the resolution of a typed
// number, moving a line's record to a derived order, the next original
// line, the order left without records, the allocations moved with a
// line, and the header rules of despatch and invoicing.
#include "common/orders/original_orders/original_orders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/original_orders/original_orders_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include <memory>
#include "tables/last_prices.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;
using namespace original_orders_test;

// Set up during static initialisation, before any test body runs, and shared by the tests of this
// program. Rows left by one test are still there for the next unless a table is cleared.
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The order type sits in the first byte of reserved_366 and is blank by default. Fields not set
// here stay zero. The customer is C1, the key the last-price test also puts in sl/slcust.m.
ophead_row header(const char* order, char status, char type = ' ') {
    ophead_row r{};
    field_set(r.order_number, order);
    r.status[0] = status;
    r.reserved_366[0] = type;
    field_set(r.customer, "C1");
    return r;
}

opdet_row line(const char* order, int number, char type, double ordered, double allocated, double despatched = 0) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    field_set(r.warehouse, "W1");
    field_set(r.product, type == 'C' ? "" : "BOLT");
    r.ordered_qty = ordered;
    r.allocated_qty = allocated;
    r.despatched_qty = despatched;
    return r;
}


// Reads the stored table again, so a test sees what the code under test wrote and not its own
// copy. An order that is not found gives a zeroed row, whose status matches none of the expected
// characters, so the check fails cleanly.
ophead_row header_of(const char* order) {
    for (const auto& h : rows_of<ophead_row>(HEADERS))
        if (std::string(rtrim(field_text(h.order_number))) == order) return h;
    return ophead_row{};
}

// Drops only trailing blanks. The blanks inside a key stay and are part of what is compared.
std::string text(std::string_view s) { return std::string(rtrim(s)); }

// Both projects are switched on for each test and off afterwards, so a test that wants them off
// must say so itself. Only the five tables of SetUp are emptied. A test that fills stock, customer
// or last-price tables clears those on its own.
class OriginalOrders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {ORIGINALS, LINES, HEADERS, SECTIONS, "st/stalloc.m"}) clear_table(t);
        set_projects({"DA0277", "DA0282"});
    }
    void TearDown() override { set_projects({}); }
};

TEST_F(OriginalOrders, BaseNumbers) {
    // A suffix of one or two characters after the last slash is dropped, and the result is padded
    // to 10. ORD12/34 gives ORD12, but ORD12/345 has three characters after the slash and stays
    // whole. A/B/1 loses only its last part, and an empty number gives ten blanks.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"ORD12/3", "ORD12     "}, {"ORD12/34", "ORD12     "}, {"ORD12/345", "ORD12/345 "},
        {"ORD12", "ORD12     "},     {"A/B/1", "A/B       "},    {"", "          "}};
    for (const auto& [number, base] : cases) EXPECT_EQ(oo_base_of(number), base) << number;
}

// Whether a line still counts for its original order in the back-order
// run: in original-order mode only a line of run type 1 allocated in part;
// otherwise an allocated (type 1) or despatched (other types) quantity.
TEST(OriginalOrderCounts, ByModeTypeAndQuantities) {
    // The first five fields are passed to oo_qty_counts in this order. In counts, -1 means the
    // line counts and 0 that it does not.
    struct count_case {
        int flag, type;
        double old_qty, new_qty, other;
        int counts;
    };
    // With flag 1, type 1 counts when 10 becomes 4, but not when it stays 10 or drops to 0, and
    // type 2 does not count even with 3 in other. With flag 0, type 1 looks at new_qty (4 counts,
    // 0 does not) while type 2 looks at other: 3 counts, and 0 does not although new_qty is 4.
    for (const count_case c : {count_case{1, 1, 10, 4, 0, -1}, count_case{1, 1, 10, 10, 0, 0},
                               count_case{1, 1, 10, 0, 0, 0}, count_case{1, 2, 10, 4, 3, 0},
                               count_case{0, 1, 10, 0, 0, 0}, count_case{0, 1, 10, 4, 0, -1},
                               count_case{0, 2, 10, 0, 3, -1}, count_case{0, 2, 10, 4, 0, 0}}) {
        EXPECT_EQ(oo_qty_counts(c.flag, c.type, c.old_qty, c.new_qty, c.other), c.counts)
            << c.flag << " " << c.type << " " << c.old_qty << " " << c.new_qty << " " << c.other;
    }
}

// The limit lies between six and seven characters: ORD123 passes with its padding, ORD1234 is
// refused, and so is a number with a slash. Each refusal shows a popup that waits for a key, hence
// three ENTER keys for ORD1234, ORD1/2 and NEW1234.
TEST_F(OriginalOrders, NumbersThatMayStartAnOriginalOrder) {
    const child_result r = in_process(
        [] {
            EXPECT_EQ(oo_number_valid("ORD123    "), -1);
            EXPECT_EQ(oo_number_valid("ORD1234"), 0);
            EXPECT_EQ(oo_number_valid("ORD1/2"), 0);
            // A new number goes by the same rule when it is resolved.
            char number[11] = "NEW1234   ";
            EXPECT_EQ(oo_resolve_order(FileOpen(OPORIGX_FILE, 1), number, 1), 0);
            char fresh[11] = "NEW123    ";
            EXPECT_EQ(oo_resolve_order(FileOpen(OPORIGX_FILE, 1), fresh, 1), -1);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0);
    size_t n = 0;
    // The search goes on one character after each hit, so each popup is counted once and the loop
    // ends when no further one is found.
    for (size_t at = 0; (at = r.transcript.find("POPUP invalid_oonum", at)) != std::string::npos; ++at) ++n;
    EXPECT_EQ(n, 3u) << r.transcript;
}

// ORD12 and ORD12/3 each hold one original line of ORD12. OLD1 has a header and a line but no
// original-order record, so it must resolve to 0 although the order exists.
TEST_F(OriginalOrders, ATypedDerivedNumberResolvesToItsBase) {
    put_row(HEADERS, header("ORD12", '4'));
    put_row(HEADERS, header("ORD12/3", '5'));
    put_row(HEADERS, header("OLD1", '1'));
    put_row(ORIGINALS, link("ORD12", 1, "ORD12", 1));
    put_row(ORIGINALS, link("ORD12/3", 2, "ORD12", 2));
    put_row(LINES, line("OLD1", 1, 'P', 1, 0));
    const child_result quiet = in_process([] {
        const int oh = FileOpen(OPORIGX_FILE, 1);
        // The number is overwritten in place, so the buffer needs room for ten padded characters
        // and the terminator.
        char number[11] = "ORD12/3   ";
        EXPECT_EQ(oo_resolve_order(oh, number, 1), -1);
        EXPECT_STREQ(number, "ORD12     ");
        char old[11] = "OLD1      ";
        EXPECT_EQ(oo_resolve_order(oh, old, 1), 0);
        EXPECT_EQ(oo_is_derived_order(oh, "ORD12/3"), -1);
        EXPECT_EQ(oo_is_derived_order(oh, "ORD12"), 0);
        EXPECT_EQ(oo_order_exists("ORD12/3", oh), -1);
        EXPECT_EQ(oo_original_exists(oh, "ORD12"), -1);
        // An order is an original only if records name it as their base. ORD12/3 appears in them
        // just as the holder of a line, so the answer is 0.
        EXPECT_EQ(oo_original_exists(oh, "ORD12/3"), 0);
        EXPECT_EQ(oo_count_original_lines(oh, "ORD12/3"), 2);
    });
    EXPECT_EQ(quiet.status, 0);
    EXPECT_FALSE(has(quiet.transcript, "POPUP")) << quiet.transcript;
    // The same number resolved with a last argument of 0 tells the clerk about the change, and
    // that popup needs the ENTER. With 1, as above, nothing is shown and no key is supplied.
    const child_result told = in_process(
        [] {
            char number[11] = "ORD12/3   ";
            EXPECT_EQ(oo_resolve_order(FileOpen(OPORIGX_FILE, 1), number, 0), -1);
        },
        "ENTER\n");
    EXPECT_TRUE(has(told.transcript, "POPUP oo_changed_to")) << told.transcript;
}

// Operation 4 adds a record and 5 changes the one found under the old line key, which is passed
// after the base order. No section is put beforehand, so those found at the end come from the
// writes themselves.
TEST_F(OriginalOrders, LinkWritesChangeTheSectionOrMoveTheLine) {
    put_row(ORIGINALS, link("ORD12", 1, "ORD12", 1, "S1"));
    put_row(ORIGINALS, link("ORD12", 2, "ORD12", 2, "S1"));
    put_row(LINES, line("ORD12", 2, 'P', 1, 1));
    const child_result r = in_process([] {
        const int oh = FileOpen(OPORIGX_FILE, 1);
        const int sh = FileOpen(1169, 1);
        // The line key stays the same and only the section changes, from S1 to S2. The last
        // argument is 1 here; the move below passes 0 with an empty code and the record keeps its
        // S1.
        EXPECT_EQ(oo_link_write(5, oh, line("ORD12", 2, 'P', 1, 1), "ORD12", "ORD12        2", sh, "S2", 1), -1);
        EXPECT_EQ(oo_link_write(5, oh, line("ORD12/1", 1, 'P', 1, 1), "ORD12", "ORD12        1", sh, "", 0), -1);
        EXPECT_EQ(oo_link_write(4, oh, line("ORD12", 3, 'P', 1, 1), "ORD12", "", sh, "", 0), -1);
        // A record that is not there is not made by a change.
        EXPECT_EQ(oo_link_write(5, oh, line("ORD12", 9, 'P', 1, 1), "ORD12", "ORD12        9", sh, "S1", 0), 0);
        EXPECT_EQ(oo_count_line_orders(oh, "ORD12        1"), 1);
        EXPECT_FALSE(oo_line_multi_order(oh, "ORD12/1      1"));
    });
    EXPECT_EQ(r.status, 0);
    const auto links = rows_of<oporigx_row>(ORIGINALS);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(text(field_text(links[0].line_key)), "ORD12        2");
    EXPECT_EQ(text(field_text(links[0].section_key)), "ORD12     S2");
    EXPECT_EQ(text(field_text(links[1].line_key)), "ORD12        3");
    EXPECT_EQ(text(field_text(links[1].original_key)), "ORD12        3");
    EXPECT_EQ(text(field_text(links[2].line_key)), "ORD12/1      1");
    EXPECT_EQ(text(field_text(links[2].original_key)), "ORD12        1");
    EXPECT_EQ(text(field_text(links[2].section_key)), "ORD12     S1");
    // The sections the rows name were made.
    const auto sections = rows_of<opsect_row>(SECTIONS);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(text(field_text(sections[0].section_code)), "S1");
    EXPECT_EQ(text(field_text(sections[1].section_code)), "S2");
}

// The next number follows the highest one in use over the whole original order, derived orders
// included. ORD1 uses 1 and ORD1/1 uses 7, so a line of ORD1/1 gets 8, and its key is rewritten to
// the base order.
TEST_F(OriginalOrders, NextOriginalLine) {
    put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1));
    put_row(ORIGINALS, link("ORD1/1", 7, "ORD1", 7));
    put_row(ORIGINALS, link("ORD2", 1, "ORD2", 1));
    // The number has four places in the key, so after 9999 there is no next line. The call then
    // returns 0 and shows no_oo_lines_left.
    put_row(ORIGINALS, link("ORD2", 9999, "ORD2", 9999));
    const child_result r = in_process(
        [] {
            const int oh = FileOpen(OPORIGX_FILE, 1);
            opdet_row l = line("ORD1/1", 7, 'P', 1, 1);
            EXPECT_EQ(oo_next_original_line(oh, l), -1);
            EXPECT_EQ(std::string(l.line_key), "ORD1         8");
            opdet_row full = line("ORD2", 1, 'P', 1, 1);
            EXPECT_EQ(oo_next_original_line(oh, full), 0);
            // An order without any records also gives 0, because there is no original line to
            // continue from.
            opdet_row none = line("ORD3", 1, 'P', 1, 1);
            EXPECT_EQ(oo_next_original_line(oh, none), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.transcript, "POPUP no_oo_lines_left")) << r.transcript;
}

TEST_F(OriginalOrders, TheLastRecordGoneMarksTheOrderDeleted) {
    put_row(HEADERS, header("ORD1/1", '5'));
    put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1));
    put_row(ORIGINALS, link("ORD1/1", 2, "ORD1", 2));
    const child_result r = in_process([] {
        const int oh = FileOpen(OPORIGX_FILE, 1);
        const opdet_row l = line("ORD1/1", 1, 'P', 1, 1);
        EXPECT_EQ(oo_erase_record(oh, "ORD1/1       1"), -1);
        EXPECT_EQ(oo_mark_order_deleted(-1, oh, l), 0);
        EXPECT_EQ(oo_erase_record(oh, "ORD1/1       1"), 0);
        EXPECT_EQ(oo_erase_record(oh, "ORD1/1       2"), -1);
        EXPECT_EQ(oo_mark_order_deleted(-1, oh, l), -1);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(header_of("ORD1/1").status[0], '9');
}

TEST_F(OriginalOrders, AllocationsFollowTheMovedLine) {
    // An allocation refers to its order line by an S followed by the 14-character line key. The
    // rekeying has to match that whole reference, not just the order.
    auto alloc = [](const char* queue, const char* line_key, double qty) {
        stalloc_row r{};
        std::snprintf(r.queue_key, sizeof r.queue_key + 1, "%-28.28s", queue);
        std::snprintf(r.order_ref, sizeof r.order_ref, "S%-14.14s", line_key);
        r.alloc_qty = qty;
        return r;
    };
    put_row("st/stalloc.m", alloc("Q1", "ORD1         1", 2));
    put_row("st/stalloc.m", alloc("Q2", "ORD1         1", 3));
    put_row("st/stalloc.m", alloc("Q1", "ORD1         2", 4));
    const child_result r = in_process([] { EXPECT_EQ(oo_allocations_rekey("ORD1         1", "ORD1/1       1"), 2); });
    EXPECT_EQ(r.status, 0);
    const auto rows = rows_of<stalloc_row>("st/stalloc.m");
    ASSERT_EQ(rows.size(), 3u);
    int moved = 0;
    for (const auto& a : rows) moved += text(field_text(a.order_ref)) == "SORD1/1       1";
    EXPECT_EQ(moved, 2);
}

// The scan derives a header status from the lines of the order and writes it over the status
// passed in.
TEST_F(OriginalOrders, StatusAfterDespatch) {
    struct scan_case {
        std::vector<opdet_row> lines;
        char type;
        char in;
        char out;
    };
    // Goods fully despatched turn 6 into 7, and a comment line beside them does not hold that
    // back. With 4 of 5 despatched the 6 stays. Type T ends in R, whether it came in as 6 or D. An
    // order with only comment lines, or with no lines at all, becomes 9.
    const std::vector<scan_case> cases = {
        {{line("D1", 1, 'P', 5, 5, 5), line("D1", 2, 'C', 0, 0)}, ' ', '6', '7'},
        {{line("D1", 1, 'P', 5, 5, 5), line("D1", 2, 'P', 5, 5, 4)}, ' ', '6', '6'},
        {{line("D1", 1, 'P', 5, 5, 5)}, 'T', '6', 'R'},
        {{line("D1", 1, 'P', 5, 5, 5)}, 'T', 'D', 'R'},
        {{line("D1", 1, 'C', 0, 0)}, ' ', '6', '9'},
        {{}, ' ', '6', '9'},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // All cases use order D1, so lines left from the case before would change the result.
        clear_table(LINES);
        for (const auto& l : cases[i].lines) put_row(LINES, l);
        const scan_case c = cases[i];
        const child_result r = in_process([c] {
            // One status character and a terminator; the scan changes it in place.
            char status[2] = {c.in, 0};
            oo_order_line_scan("D1        ", c.type, status);
            EXPECT_EQ(status[0], c.out);
        });
        EXPECT_EQ(r.status, 0) << "case " << i;
    }
}

// The base order can close only when none of its derived orders is still open and it has no goods
// of its own. Its single line here is a comment, so only ORD1/1 and ORD1/2 decide.
TEST_F(OriginalOrders, TheBaseClosesWhenItsLastDerivedOrderIsInvoiced) {
    put_row(HEADERS, header("ORD1", '4'));
    put_row(HEADERS, header("ORD1/1", '7'));
    put_row(HEADERS, header("ORD1/2", '7'));
    put_row(ORIGINALS, link("ORD1", 3, "ORD1", 3));
    put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1));
    put_row(ORIGINALS, link("ORD1/2", 2, "ORD1", 2));
    put_row(LINES, line("ORD1", 3, 'C', 0, 0));
    // The first invoiced: the second is still open.
    ophead_row first = header("ORD1/1", '8');
    // Put under the same order number as above, to raise the status from 7 to 8 as invoicing would
    // have done before the update is called.
    put_row(HEADERS, first);
    EXPECT_EQ(in_process([] { EXPECT_EQ(oo_invoice_update("ORD1/1"), 0); }).status, 0);
    EXPECT_EQ(header_of("ORD1").status[0], '4');
    put_row(HEADERS, header("ORD1/2", '8'));
    EXPECT_EQ(in_process([] { EXPECT_EQ(oo_invoice_update("ORD1/2"), -1); }).status, 0);
    const ophead_row base = header_of("ORD1");
    EXPECT_EQ(base.status[0], '8');
    // The day itself is not checked, only that a full eight-character date was stored and that the
    // despatch date is the same one.
    EXPECT_EQ(std::string(field_text(base.invoice_date)).size(), 8u);
    EXPECT_EQ(std::string(field_text(base.date_despatched)), std::string(field_text(base.invoice_date)));
}

TEST_F(OriginalOrders, GoodsLeftOnTheBaseKeepItOpen) {
    put_row(HEADERS, header("ORD1", '4'));
    put_row(HEADERS, header("ORD1/1", '8'));
    put_row(ORIGINALS, link("ORD1", 3, "ORD1", 3));
    put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1));
    put_row(LINES, line("ORD1", 3, 'P', 2, 0));
    EXPECT_EQ(in_process([] { EXPECT_EQ(oo_invoice_update("ORD1/1"), 0); }).status, 0);
    EXPECT_EQ(header_of("ORD1").status[0], '4');
}

// ORD1/1 has a header and no lines, so it goes to 9. ORD1/2 still has one line and must keep its
// 5, which shows that the update looks at the lines of the order it is given.
TEST_F(OriginalOrders, ADerivedOrderLeftWithoutLinesIsDeleted) {
    put_row(HEADERS, header("ORD1/1", '5'));
    put_row(HEADERS, header("ORD1/2", '5'));
    put_row(LINES, line("ORD1/2", 1, 'P', 2, 2));
    EXPECT_EQ(in_child([] {
                  oo_derived_header_update("ORD1/1");
                  oo_derived_header_update("ORD1/2");
              }).status,
              0);
    EXPECT_EQ(header_of("ORD1/1").status[0], '9');
    EXPECT_EQ(header_of("ORD1/2").status[0], '5');
    // A header that is not there ends the run with a failure.
    EXPECT_NE(in_child([] { oo_derived_header_update("ORD9/1"); }).status, 0);
}

// With the projects off, the calls must return 0 without touching anything: no record, no changed
// number and no popup, even though the number is resolved with the telling argument 0.
TEST_F(OriginalOrders, SwitchOffWritesNothing) {
    set_projects({});
    const child_result r = in_process([] {
        const int oh = FileOpen(OPORIGX_FILE, 1);
        // A marker value. Finding -7 again after the write shows that the call returned before
        // anything set errcode.
        errcode = -7;
        EXPECT_EQ(oo_link_write(4, oh, line("ORD1", 1, 'P', 1, 1), "ORD1", "", 0, "", 0), 0);
        EXPECT_EQ(errcode, -7);
        char number[11] = "ORD1/1    ";
        EXPECT_EQ(oo_resolve_order(oh, number, 0), 0);
        EXPECT_STREQ(number, "ORD1/1    ");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(rows_of<oporigx_row>(ORIGINALS).empty());
}

TEST_F(OriginalOrders, StockAllocationLockUnlessEnd) {
    // END turns the lock off whatever its case and despite a trailing blank. LOCK and an unrelated
    // value such as X both leave it on.
    const std::vector<std::pair<const char*, int>> cases = {{"END", 0}, {"end ", 0}, {"LOCK", 1}, {"X", 1}};
    for (const auto& [value, lock] : cases) {
        set_key("OPSTALLOC", value);
        const int want = lock;
        EXPECT_EQ(in_process([want] { EXPECT_EQ(stalloc_lock_on(), want); }).status, 0) << value;
    }
}

// The line orders 5. Nothing is allocated when the setting defers it or when enough is free;
// otherwise the clerk is asked whether to take the short quantity.
TEST_F(OriginalOrders, AllocationAtLineEntryTakesWholeFreeUnits) {
    struct alloc_case {
        const char* setting;
        double free;      // of the stock record
        const char* keys;
        int result;
        double allocated;  // of the line afterwards
        char state;
    };
    // Free stock of 2.6 and of 2.4 must both give 2: rounding 2.6 to the nearest unit would give
    // 3, more than there is. F9 accepts and marks the line B, while F1 declines, returns 0 and
    // leaves the line as it was. With 9 free the 5 ordered are covered and no popup appears.
    const std::vector<alloc_case> cases = {
        {"LOCK", 2.6, "", -1, 0, ' '},        // allocation deferred: nothing here
        {"END", 2.6, "F9\n", -1, 2, 'B'},    // never more than is free
        {"END", 2.4, "F9\n", -1, 2, 'B'},
        {"END", 2.6, "F1\n", 0, 0, ' '},     // the clerk declines
        {"END", 9, "", -1, 0, ' '},           // enough free: the line goes on
    };
    for (const auto& c : cases) {
        clear_table("st/stock.m");
        stock_row s{};
        stock_row_key_set(s, "W1", "BOLT");
        // One unit is already allocated, so units must be one higher for the wanted quantity to be
        // free: 3.6 less 1 leaves 2.6.
        s.units = c.free + 1;
        s.allocated_qty = 1;
        put_row("st/stock.m", s);
        set_key("OPSTALLOC", c.setting);
        const alloc_case k = c;
        const child_result r = in_process(
            [k] {
                order_handles handles{};
                decimals_block decimals{};
                decimals.qty_dp = 2;
                order_entry_context context{};
                // The context keeps only pointers to these locals, so they must live until the
                // call has returned.
                context.handles = &handles;
                context.decimals = &decimals;
                auto work = std::make_unique<line_entry_work>();
                auto product = std::make_unique<product_work>();
                work->line = line("ORD1", 1, 'P', 5, 0);
                // A factor of 1 with multiplication makes selling and stock units equal, which is
                // why both allocated quantities are compared with the same figure.
                work->line.unit_factor = 1;
                work->line.unit_operator[0] = '*';
                std::snprintf(work->qty_text, sizeof work->qty_text, "5");
                EXPECT_EQ(oo_line_allocate(context, *work, *product), k.result);
                EXPECT_EQ(static_cast<double>(work->line.allocated_qty), k.allocated);
                EXPECT_EQ(static_cast<double>(work->line.sell_allocated_qty), k.allocated);
                // The work starts zeroed, so a state that was never set reads as a null character
                // and is taken as blank here.
                EXPECT_EQ(work->line.line_state[0] ? work->line.line_state[0] : ' ', k.state);
            },
            c.keys);
        EXPECT_EQ(r.status, 0) << c.setting << " " << c.free << " " << c.keys << r.transcript;
        // The popup is expected exactly in the cases that supply a key. The LOCK case is short of
        // stock too, but must not ask.
        EXPECT_EQ(has(r.transcript, "POPUP short_allocate"), std::string(c.keys) != "") << r.transcript;
    }
}

// Only the OPLASTPR setting decides whether prices are recorded. The call returns 1 for NO and YES
// alike, so the stored rows are what tells them apart: none for NO, two for YES from the two
// lines.
TEST_F(OriginalOrders, LastPricesOfAWholeOrderOnlyWhenAskedFor) {
    for (const char* t : {"op/oplastpr.m", "op/opcustin.m", "st/stock.m", "sl/slcust.m"}) clear_table(t);
    set_key("OPDEFPRICE", "3");
    stock_row s{};
    stock_row_key_set(s, "W1", "BOLT");
    put_row("st/stock.m", s);
    slcust_row c{};
    field_set(c.customer, "C1");
    put_row("sl/slcust.m", c);
    for (int n = 1; n <= 2; ++n) {
        // Ordered, allocated and despatched are all 2, so both lines are fully delivered when the
        // prices are taken.
        opdet_row l = line("ORD1", n, 'P', 2, 2, 2);
        field_set(l.unit, "EACH");
        l.net_price = 4;
        put_row(LINES, l);
    }
    for (const auto& [setting, rows] : std::vector<std::pair<const char*, size_t>>{{"NO", 0}, {"YES", 2}}) {
        // Emptied for each setting, so the two rows counted for YES can only come from that run.
        clear_table("op/oplastpr.m");
        set_key("OPLASTPR", setting);
        const child_result r = in_process(
            [] {
                ophead_row h = header("ORD1", '7');
                EXPECT_EQ(last_price_update_order(h), 1);
            },
            "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << setting << r.transcript;
        EXPECT_EQ(rows_of<oplastpr_row>("op/oplastpr.m").size(), rows) << setting << r.transcript;
    }
}

}  // namespace
