// Order-entry extras on a temporary company: order suffixes, the order
// series and its wrap, back orders under a suffix (numbers, lines moved,
// the discount shared, nothing kept when a write fails), the label
// quantity at the scripted screen, the page count, and two processes
// taking numbers at once.
#include "common/orders/order_extras/order_extras.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/second_clerk.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/change_faults.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Seeds the order tables of a temporary company, calls the order-entry extras and checks what is
// stored afterwards. Calls that need a clerk run in a child process fed with scripted keys, so
// their results come back through the tables, the system keys, the transcript or a file, not
// through memory. The fixture empties the header and line tables and puts the order series back to
// 000100 before a test, which is why the first number taken from the series is expected as 000101.
// Two tests start a pair of children at once to show that numbers stay distinct.
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The hold and acknowledgement flags are set on purpose: the back order test expects them blank on
// the new header, which proves something only if the source header carried them.
ophead_row header(const char* order, double discount = 0) {
    ophead_row r{};
    field_set(r.order_number, order);
    field_set(r.status, "1");
    field_set(r.customer, "C1");
    field_set(r.acknowledgement, "Y");
    field_set(r.hold, "H");
    r.order_discount = discount;
    return r;
}

opdet_row line(const char* order, int number, char type, const char* state, double ordered, double allocated,
               double price) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    field_set(r.warehouse, "W1");
    field_set(r.product, type == 'C' ? "" : "BOLT");
    field_set(r.line_state, state);
    r.ordered_qty = ordered;
    r.allocated_qty = allocated;
    r.sell_ordered_qty = ordered;
    r.sell_allocated_qty = allocated;
    r.net_price = price;
    // The value follows the ordered quantity, not the allocated one: 10 ordered with 4 allocated
    // at 2.5 is worth 25.
    r.net_value = ordered * price;
    return r;
}

// The lines of an order in key order.
std::vector<opdet_row> lines_of(const char* order) {
    std::vector<opdet_row> out;
    const int h = dbi_open("op/opdet.m", 0, 0, 0);
    char key[64] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    opdet_row r{};
    // The status is not tested, because the key holds the order number without a line number. The
    // read just sets the starting point for the next reads below.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // A matching prefix is not enough: the character after the number must be a blank or the end,
    // or order 1234 would also take the lines of 1234/1, and P8 those of P88. The blank sorts
    // before the slash and the digits, so an order's own lines come first and the loop can stop at
    // the first mismatch.
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::strncmp(key, order, std::strlen(order)) == 0 &&
           (key[std::strlen(order)] == ' ' || key[std::strlen(order)] == '\0'))
        out.push_back(r);
    dbi_close(h, 0);
    return out;
}

// Opens its own handle at each call and returns false when there is no such header, so a test can
// check both a header's stored contents and its absence.
bool header_of(const char* order, ophead_row& r) {
    const int h = dbi_open("op/ophead.m", 0, 0, 0);
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", order);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0;
    dbi_close(h, 0);
    return found;
}

// Puts this child at a screen whose clerk answers every message with
// Enter (a wait for a row in use pops its message at every try).
void clerk_at_screen(int p) {
    // The process number goes into the file names so that two children running at once do not read
    // one script or write over each other's transcript.
    const std::string base = (env->root() / ("clerk-" + std::to_string(p) + "-")).string();
    std::string keys;
    // A retry for a row in use takes one key, and the number of retries depends on how the
    // processes interleave, so the script is far longer than a test is likely to need.
    for (int i = 0; i < 20000; ++i) keys += "ENTER\n";
    std::ofstream(base + "script") << keys;
    screen_configure(base + "script", base + "transcript");
}

std::string number_of(const opdet_row& r) { return std::string(rtrim(field_text(r.line_key, 10))); }

class OrderExtras : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("op/ophead.m");
        clear_table("op/opdet.m");
        // The key holds the last number given out, so the next order number is 000101 unless a
        // header already has it.
        set_key("OPLASTORD", "000100");
    }
};

TEST_F(OrderExtras, SuffixLength) {
    // One or two characters after the slash make a suffix; three, as in 1234/123, count as none.
    // With two slashes the last one decides, so 12/34/5 gives 1, and trailing blanks are left out
    // of the length.
    const std::vector<std::pair<const char*, int>> cases = {
        {"1234/1", 1}, {"1234/12", 2}, {"1234/123", 0}, {"1234", 0}, {"12/34/5", 1}, {"1234/1    ", 1}, {"", 0}};
    for (const auto& [number, length] : cases) EXPECT_EQ(order_suffix_len(number), length) << number;
}

TEST_F(OrderExtras, SeriesWrapsSkipsTakenNumbersAndStopsAfterACycle) {
    // The next number would be 999999, but the header stored below already has it. The series must
    // step over it and wrap, which is how 000001 comes out.
    set_key("OPLASTORD", "999998");
    put_row("op/ophead.m", header("999999"));
    set_key("OPLASTQUOT", "000041");
    // Leaves the S series without a last number, so that asking for one must fail with a pop-up
    // instead of starting a series.
    set_key("OPLASTSORD", nullptr);
    const child_result r = in_process(
        [] {
            const int h = dbi_open("op/ophead.m", 1, 0, 1);
            // Numbers come back padded to ten characters, plus the terminator; hence eleven bytes.
            char number[11] = {};
            EXPECT_EQ(opplus_next_order_number(h, "O", number), 0);
            EXPECT_STREQ(number, "000001    ");
            EXPECT_EQ(opplus_next_order_number(h, "Q", number), 0);
            EXPECT_STREQ(number, "000042    ");
            EXPECT_EQ(opplus_next_order_number(h, "S", number), -1);
            // A series whose every number is taken stops after one cycle.
            put_row("op/ophead.m", header("000002"));
            put_row("op/ophead.m", header("000003"));
            put_row("op/ophead.m", header("000004"));
            // Shortens the cycle to three tries. After 000001 these are 000002, 000003 and 000004,
            // all stored just above; with the full cycle the test would need a header for every
            // number of the series.
            opplus_series_cycle_set(3);
            EXPECT_EQ(opplus_next_order_number(h, "O", number), -1);
            opplus_series_cycle_set(0);
            dbi_close(h, 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP lastsord_not_found")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP numbers_exhausted (\"OPLASTORD\")")) << r.transcript;
    // The exhausted search has not moved the key: it still holds the last number really given out,
    // not 000004.
    EXPECT_EQ(key_value("OPLASTORD"), "000001");
    EXPECT_EQ(key_value("OPLASTQUOT"), "000042");
}

// Runs the back order of the order as a run of its own; the transcript. The first
// pop-up of the default script answers the column audit's, which has no
// dictionary description of the order tables on this company.
child_result back_order(const char* order, int limit, int long_numbers, opplus_back_order_result& out,
                        const std::string& script = "ENTER\nENTER\n") {
    // The child works on its own copy of memory, so filling the caller's result there would leave
    // the parent's unchanged.
    opplus_back_order_result* result = &out;
    // The result comes back through a file.
    const std::string path = (env->root() / "bo-result").string();
    const child_result r = in_process(
        [&] {
            const int heads = dbi_open("op/ophead.m", 1, 0, 1);
            const int lines = dbi_open("op/opdet.m", 1, 0, 1);
            char key[64] = {};
            std::snprintf(key, sizeof key, "%s", order);
            char head[OPPLUS_HEADER_ROW];
            // The header is read with lock, as the back order rewrites rows of this order and
            // expects to be handed the current header.
            ASSERT_GE(dbi_read(heads, DBI_EQUAL, key, 1, 1, head, sizeof head), 0);
            char line_buffer[OPPLUS_LINE_ROW] = {};
            const char texts[11 * OPPLUS_STATUS_TEXT] = {};
            opplus_back_order_result got;
            opplus_back_order_suffix(head, line_buffer, order, texts, heads, lines, long_numbers, limit, 0, 2, got);
            FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(&got, sizeof got, 1, f);
            std::fwrite(head, sizeof head, 1, f);
            std::fclose(f);
        },
        script);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        // A short file sets 99, a value that matches neither the 0 of a success nor the -1 of a
        // refusal, so checks for either one fail.
        if (std::fread(result, sizeof *result, 1, f) != 1) result->failure = 99;
        std::fclose(f);
    }
    return r;
}

TEST_F(OrderExtras, BackOrderMovesWhatIsNotAllocatedAndSharesTheDiscount) {
    put_row("op/ophead.m", header("1234", 4.0));
    // The three lines cover the three outcomes: a line that is split, one that stays whole and one
    // that moves whole. Their values are 25, 30 and 5.
    put_row("op/opdet.m", line("1234", 1, 'P', "B", 10, 4, 2.5));   // partly allocated
    put_row("op/opdet.m", line("1234", 2, 'P', " ", 3, 3, 10));     // complete: stays
    put_row("op/opdet.m", line("1234", 3, 'P', "B", 5, 0, 1));      // nothing allocated: moves
    opplus_back_order_result result;
    const child_result r = back_order("1234", 3, 0, result);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(result.failure, 0);
    EXPECT_TRUE(has(r.transcript, "POPUP back_order_created (\"1234/1\")")) << r.transcript;

    const std::vector<opdet_row> source = lines_of("1234");
    ASSERT_EQ(source.size(), 3u);
    // The split line shrinks to what was allocated: 4 at 2.5 is worth 10, and the back order state
    // is cleared since nothing is outstanding on it any more.
    EXPECT_DOUBLE_EQ(source[0].allocated_qty, 4);
    EXPECT_DOUBLE_EQ(source[0].ordered_qty, 4);
    EXPECT_DOUBLE_EQ(source[0].net_value, 10);
    EXPECT_EQ(source[0].line_state[0], ' ');
    EXPECT_DOUBLE_EQ(source[1].ordered_qty, 3);
    // The line with nothing allocated left; the comment is the last line.
    EXPECT_EQ(std::string(field_text(source[2].line_key, 14)), "1234         4");
    // The comment takes number 4, one past the old last line, though number 3 has become free; the
    // result reports that new last number to the caller.
    EXPECT_EQ(source[2].line_type[0], 'C');
    EXPECT_TRUE(has(std::string(field_text(source[2].long_description)), "1234/1")) << source[2].long_description;
    EXPECT_EQ(result.last_line_number, 4);

    const std::vector<opdet_row> moved = lines_of("1234/1");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(std::string(field_text(moved[0].line_key, 14)), "1234/1       1");
    // The remainder of the split line, 10 less 4, moves at the same price: 6 at 2.5 is 15. With
    // the 5 of the whole line, the value moved is 20.
    EXPECT_DOUBLE_EQ(moved[0].ordered_qty, 6);
    EXPECT_DOUBLE_EQ(moved[0].allocated_qty, 0);
    EXPECT_DOUBLE_EQ(moved[0].net_value, 15);
    EXPECT_EQ(moved[0].line_state[0], 'B');
    EXPECT_DOUBLE_EQ(moved[1].ordered_qty, 5);
    EXPECT_DOUBLE_EQ(moved[1].net_value, 5);

    // Order value 25 + 30 + 5 = 60 with a discount of 4; 20 moved.
    EXPECT_DOUBLE_EQ(result.order_value, 60);
    EXPECT_DOUBLE_EQ(result.back_order_value, 20);
    ophead_row back{};
    ASSERT_TRUE(header_of("1234/1", back));
    // The discount is shared by value: 20 of 60 moved, so the back order takes a third of 4, about
    // 1.33.
    EXPECT_NEAR(back.order_discount, 4.0 * 20 / 60, 1e-9);
    // Hold and acknowledgement are not inherited by the new header; the acknowledgement of the
    // source is handed back in the result instead.
    EXPECT_EQ(back.hold[0], ' ');
    EXPECT_EQ(back.acknowledgement[0], ' ');
    EXPECT_EQ(result.acknowledgement, 'Y');
}

TEST_F(OrderExtras, BackOrderNumbers) {
    struct number_case {
        const char* order;
        int limit;
        const char* taken;     // a header already there, or ""
        const char* expected;  // the back order's number
    };
    // The limit is the highest suffix allowed. With 3, order 1234/1 goes on to 1234/2, while
    // 1234/3 has no suffix left and falls back to the series, which gives 000101. A limit of 0
    // goes to the series at once.
    const number_case cases[] = {
        {"1234", 3, "", "1234/1"},
        {"1234/1", 3, "", "1234/2"},
        {"1234/3", 3, "", "000101"},       // the suffixes are used up
        {"1234/1", 3, "1234/2", "1234/3"}, // a taken number tries the next
        {"1234", 0, "", "000101"},         // without suffixes the series
        {"12345678", 3, "", "12345678/1"},
    };
    for (const number_case& c : cases) {
        // The cases share order numbers: the first one creates 1234/1, which the second seeds as
        // its own source. Without emptying the tables and resetting the series, one case would
        // change the number expected in the next.
        clear_table("op/ophead.m");
        clear_table("op/opdet.m");
        set_key("OPLASTORD", "000100");
        put_row("op/ophead.m", header(c.order));
        if (*c.taken) put_row("op/ophead.m", header(c.taken));
        // With nothing allocated the whole line moves, so the expected number must own exactly one
        // line.
        put_row("op/opdet.m", line(c.order, 1, 'P', "B", 2, 0, 1));
        opplus_back_order_result result;
        const child_result r = back_order(c.order, c.limit, 0, result);
        EXPECT_EQ(r.status, 0) << c.order << r.transcript;
        EXPECT_EQ(result.failure, 0) << c.order;
        const std::vector<opdet_row> moved = lines_of(c.expected);
        ASSERT_EQ(moved.size(), 1u) << c.order << " -> " << c.expected << r.transcript;
        EXPECT_EQ(number_of(moved[0]), c.expected);
    }
}

TEST_F(OrderExtras, RefusedOrFailedBackOrderLeavesNothing) {
    // A number too long for a suffix without the long-number switch.
    put_row("op/ophead.m", header("123456789"));
    put_row("op/opdet.m", line("123456789", 1, 'P', "B", 2, 0, 1));
    opplus_back_order_result result;
    child_result r = back_order("123456789", 3, 0, result);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(result.failure, -1);
    EXPECT_TRUE(has(r.transcript, "POPUP ord_no_too_big")) << r.transcript;
    // The refusal comes before any line is touched, so the source still has its one line and no
    // comment line.
    EXPECT_EQ(lines_of("123456789").size(), 1u);

    // A line of the back order's number already there: the line write
    // fails and neither the back order nor any change of the source stays.
    // The clerk is told once they have gone back: a second clerk stores an
    // order while the first reads why.
    put_row("op/ophead.m", header("777"));
    put_row("op/opdet.m", line("777", 1, 'P', "B", 10, 4, 1));
    put_row("op/opdet.m", line("777", 2, 'P', "B", 10, 0, 1));
    // This line has no header, so 777/1 still looks free when the number is chosen, and the clash
    // appears only once lines are being written. By then there is work to undo.
    put_row("op/opdet.m", line("777/1", 2, 'C', " ", 0, 0, 0));
    second_clerk other("t1", [] {
        // The other clerk writes an unrelated order, 888, to the same table. His clause succeeds
        // only if the write is accepted, so his status shows whether the first run still stood in
        // the way.
        ophead_row other_order{};
        field_set(other_order.order_number, "888");
        return AWrite(FileOpen(OPHEAD_FILE, 2), &other_order, sizeof other_order, 0) >= 0;
    });
    // The script waits for the second clerk's signal before it answers the pop-up, which keeps the
    // first run at its message while the other write is made.
    r = back_order("777", 3, 0, result, "WAIT go\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(other.status(), 0) << r.transcript;
    EXPECT_EQ(result.failure, -1);
    EXPECT_TRUE(has(r.transcript, "POPUP opplus_write_failed")) << r.transcript;
    ophead_row back{};
    EXPECT_FALSE(header_of("777/1", back));
    const std::vector<opdet_row> source = lines_of("777");
    ASSERT_EQ(source.size(), 2u);
    EXPECT_DOUBLE_EQ(source[0].ordered_qty, 10);
    EXPECT_EQ(source[0].line_state[0], 'B');
    // The one line left is the one seeded above, so the back order's own lines are gone.
    EXPECT_EQ(lines_of("777/1").size(), 1u);
}

TEST_F(OrderExtras, LabelQuantityRefusesNegativeAndOtherKeys) {
    put_row("op/ophead.m", header("555"));
    const child_result r = in_process(
        [] {
            const int h = dbi_open("op/ophead.m", 1, 0, 1);
            char key[64] = "555";
            char head[OPPLUS_HEADER_ROW];
            ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, head, sizeof head), 0);
            // The script enters -1, which F9 has refused, then presses F1, which is refused as a
            // key, and then enters 3 and accepts it with F9. The call goes on asking through both
            // refusals and returns 0.
            EXPECT_EQ(opplus_label_qty(0, h, head), 0);
            dbi_close(h, 0);
        },
        "=-1\nF9\nENTER\nF1\nENTER\n=3\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_label_qty (\"-1\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BELL")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_fkey")) << r.transcript;
    ophead_row stored{};
    ASSERT_TRUE(header_of("555", stored));
    const char* raw = reinterpret_cast<const char*>(&stored);
    // The label quantity is kept as text in three characters at offset 426 of the header,
    // right-aligned, so 3 is stored as two blanks and "3".
    EXPECT_EQ(std::string(raw + 426, 3), "  3");
}

// The label quantity whose header cannot be rewritten: the clerk is told
// with the status, the call says so, and the stored header keeps its own.
TEST_F(OrderExtras, LabelQuantityThatCannotBeWrittenIsTold) {
    ophead_row before = header("556");
    // Seeds a quantity of 7 in the stored form, so that an old value is there to be compared after
    // the failed write.
    std::memcpy(reinterpret_cast<char*>(&before) + 426, "  7", 3);
    put_row("op/ophead.m", before);
    const child_result r = in_process(
        [] {
            const int h = FileOpen(OPHEAD_FILE, 1);
            ASSERT_GE(h, 0);
            char key[64] = "556";
            char head[OPPLUS_HEADER_ROW];
            ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, head, sizeof head), 0);
            // Held by the catalogue (as when the table is audited), so that
            // the fault switch of the file sees the handle's changes.
            FileAssociate(OPHEAD_FILE, 1, h, 1);
            FileFailChange(OPHEAD_FILE, 1, DBI_ERROR);
            EXPECT_EQ(opplus_label_qty(0, h, head), -1);
            // The error code must outlive the pop-up, since the caller still needs the reason
            // after the clerk has answered.
            EXPECT_EQ(errcode, DBI_ERROR);
            // The fault switch would go on failing changes to this table for the rest of the run
            // if it stayed set.
            FileFailChangesClear();
        },
        "=4\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP label_write_failed")) << r.transcript;
    ophead_row stored{};
    ASSERT_TRUE(header_of("556", stored));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&stored) + 426, 3), "  7");
}

TEST_F(OrderExtras, PagesOfEightLines) {
    // Nine lines need a second page and eight just fill one. Order P88 checks the key match:
    // counted with P8, its line would be the ninth and give two pages. An order without lines, P0,
    // still counts as one page.
    for (int n = 1; n <= 9; ++n) put_row("op/opdet.m", line("P9", n, 'P', " ", 1, 1, 1));
    for (int n = 1; n <= 8; ++n) put_row("op/opdet.m", line("P8", n, 'P', " ", 1, 1, 1));
    put_row("op/opdet.m", line("P88", 1, 'P', " ", 1, 1, 1));
    const int h = dbi_open("op/opdet.m", 0, 0, 0);
    EXPECT_EQ(opplus_page_count(h, "P8"), 1);
    EXPECT_EQ(opplus_page_count(h, "P9"), 2);
    EXPECT_EQ(opplus_page_count(h, "P0"), 1);
    dbi_close(h, 0);
}

TEST_F(OrderExtras, TwoProcessesTakeDistinctNumbers) {
    const std::string out = (env->root() / "numbers-").string();
    at_once(2, [&](int p) {
        clerk_at_screen(p);
        // The handle is opened inside the child, so each process has its own and the two really
        // compete for the series.
        const int h = dbi_open("op/ophead.m", 1, 0, 1);
        FILE* f = std::fopen((out + std::to_string(p)).c_str(), "w");
        for (int i = 0; i < 5; ++i) {
            char number[11] = {};
            if (opplus_next_order_number(h, "O", number) != 0) return 1;
            std::fprintf(f, "%s\n", number);
        }
        std::fclose(f);
        return 0;
    });
    std::set<std::string> seen;
    for (int p = 0; p < 2; ++p) {
        FILE* f = std::fopen((out + std::to_string(p)).c_str(), "r");
        ASSERT_NE(f, nullptr);
        char buffer[32];
        while (std::fgets(buffer, sizeof buffer, f)) EXPECT_TRUE(seen.insert(buffer).second) << buffer;
        std::fclose(f);
    }
    // Five numbers from each of two processes make ten, none of them given twice.
    EXPECT_EQ(seen.size(), 10u);
    // The series moved by exactly ten, from 000100 to 000110, so no number was lost in the
    // contention.
    EXPECT_EQ(key_value("OPLASTORD"), "000110");
}

TEST_F(OrderExtras, TwoProcessesCreateBackOrdersUnderDistinctNumbers) {
    for (const char* order : {"A1", "A2"}) {
        put_row("op/ophead.m", header(order));
        put_row("op/opdet.m", line(order, 1, 'P', "B", 2, 0, 1));
    }
    at_once(2, [](int p) {
        clerk_at_screen(p);
        const char* order = p == 0 ? "A1" : "A2";
        const int heads = dbi_open("op/ophead.m", 1, 0, 1);
        const int lines = dbi_open("op/opdet.m", 1, 0, 1);
        char key[64] = {};
        std::snprintf(key, sizeof key, "%s", order);
        char head[OPPLUS_HEADER_ROW];
        // The return codes tell the failures apart: 2 when the header could not be read with lock,
        // 3 when the back order itself failed.
        if (dbi_read(heads, DBI_EQUAL, key, 1, 1, head, sizeof head) < 0) return 2;
        char line_buffer[OPPLUS_LINE_ROW] = {};
        opplus_back_order_result got;
        // The suffix limit is 0, so both back orders draw from the shared series rather than
        // getting /1 of their own order, which would never collide.
        opplus_back_order_suffix(head, line_buffer, order, nullptr, heads, lines, 0, 0, 0, 2, got);
        return got.failure == 0 ? 0 : 3;
    });
    const std::string shown = slurp(env->root() / "clerk-0-transcript") + slurp(env->root() / "clerk-1-transcript");
    // Which process gets 000101 depends on timing, so the test looks at both numbers without tying
    // either to A1 or A2.
    const std::vector<opdet_row> first = lines_of("000101"), second = lines_of("000102");
    ASSERT_FALSE(has(shown, "opplus_write_failed")) << shown;
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(lines_of("A1").size() + lines_of("A2").size(), 2u);  // the two comments
}

TEST_F(OrderExtras, StandardCommentWrittenAsLinesAcrossAPage) {
    // The fixture does not empty the comment table, so this test does it itself.
    clear_table("op/opcomm.m");
    opcomm_row comment{};
    field_set(comment.comment, "STD1");
    // Of the six text lines three stay blank. Blank ones are passed over, so this comment yields
    // three order lines: first, second and fourth.
    field_pad(comment.line1, sizeof comment.line1, "First line");
    field_pad(comment.line2, sizeof comment.line2, "Second line");
    field_pad(comment.line3, sizeof comment.line3, "");
    field_pad(comment.line4, sizeof comment.line4, "Fourth line");
    field_pad(comment.line5, sizeof comment.line5, "");
    field_pad(comment.line6, sizeof comment.line6, "");
    put_row("op/opcomm.m", comment);
    put_row("op/opdet.m", line("900", 1, 'P', " ", 1, 1, 1));
    put_row("op/opdet.m", line("900", 2, 'C', " ", 0, 0, 0));
    const child_result r = in_process([] {
        const int lines = dbi_open("op/opdet.m", 1, 0, 1);
        const int comments = dbi_open("op/opcomm.m", 0, 0, 0);
        opplus_key_slots slots = {};
        char comment_row[292];
        struct state {
            int row, page, pages, quiet, last, changed;
        };
        // New lines from row 7 of page 1: the third goes to row 1 of page 2.
        opdet_row l = line("900", 0, 'P', " ", 0, 0, 0);
        field_set(l.product, "STD1");
        state s{7, 1, 1, 1, 2, -1};
        opplus_insert_std_comment(reinterpret_cast<char*>(&l), comment_row, "900", slots, lines, comments, &s.row, 8, 1,
                                  &s.changed, &s.page, &s.pages, &s.quiet, 0, &s.last);
        EXPECT_EQ(s.row, 1);
        EXPECT_EQ(s.page, 2);
        EXPECT_EQ(s.pages, 2);
        EXPECT_EQ(s.changed, 0);
        EXPECT_EQ(s.quiet, 0);
        EXPECT_EQ(s.last, 5);
        // Amending: the comment lines shown on rows 1 and 2 are rewritten in
        // place; the third text has no line on its row and is added.
        std::snprintf(slots[0], sizeof slots[0], "%-10s%4d", "900", 4);
        std::snprintf(slots[1], sizeof slots[1], "%-10s%4d", "900", 5);
        opdet_row again = line("900", 0, 'P', " ", 0, 0, 0);
        field_set(again.product, "STD1");
        // A different warehouse marks the lines this second call writes, which tells them from the
        // ones written before.
        std::memcpy(again.warehouse, "W2", 2);
        state a{1, 1, 1, 0, 5, -1};
        opplus_insert_std_comment(reinterpret_cast<char*>(&again), comment_row, "900", slots, lines, comments, &a.row, 8,
                                  1, &a.changed, &a.page, &a.pages, &a.quiet, -1, &a.last);
        EXPECT_EQ(a.last, 6);
        EXPECT_EQ(a.row, 3);
        // A code that does not exist writes nothing.
        opdet_row missing = line("900", 0, 'P', " ", 0, 0, 0);
        field_set(missing.product, "NONE");
        state m{1, 1, 1, 0, 6, 0};
        opplus_insert_std_comment(reinterpret_cast<char*>(&missing), comment_row, "900", slots, lines, comments, &m.row,
                                  8, 1, &m.changed, &m.page, &m.pages, &m.quiet, 0, &m.last);
        // An unknown code is reported as -2 through the change switch, and the last line number
        // stays at 6.
        EXPECT_EQ(m.changed, -2);
        EXPECT_EQ(m.last, 6);
    }, "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP no_such_comment (\"NONE\")")) << r.transcript;
    const std::vector<opdet_row> lines = lines_of("900");
    ASSERT_EQ(lines.size(), 6u);
    const char* texts[] = {"", "", "First line", "First line", "Second line", "Fourth line"};
    for (size_t i = 2; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].line_type[0], 'C') << i;
        EXPECT_EQ(std::string(rtrim(field_text(lines[i].long_description))), texts[i]) << i;
    }
    // Lines 4 and 5 were rewritten, line 6 added, with the warehouse of the
    // amending line.
    EXPECT_EQ(std::string(lines[2].warehouse, 2), "W1");
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(std::string(lines[i].warehouse, 2), "W2") << i;
}

TEST_F(OrderExtras, StatusNumbers) {
    const std::vector<std::pair<const char*, int>> cases = {{"1", 1}, {"6", 6}, {"S", 10}, {"Q", 11}, {"C", 0}};
    char texts[11 * OPPLUS_STATUS_TEXT] = {};
    for (const auto& [status, number] : cases) {
        ophead_row h = header("1");
        field_set(h.status, status);
        // Starts at -1 because 0 is a real answer, the one expected for status C; a call that set
        // nothing would be noticed.
        int n = -1;
        opplus_status_display(reinterpret_cast<const char*>(&h), texts, &n);
        EXPECT_EQ(n, number) << status;
    }
}

TEST_F(OrderExtras, QuantityKeyLegends) {
    struct legend_case {
        char type;
        int s1, s2, s3, s4, fifth;
        const char* legend;
    };
    // Browse goes when s1 is off, and F8 goes with s1 or s3. F8 offers sizes with s2 on and free
    // stock with it off. Units needs both s4 and the fifth switch, and beside it "Free stock" is
    // cut to "Free". Where a fragment ends in a quote, it also proves that nothing follows in the
    // legend.
    const legend_case cases[] = {
        {'P', 1, 1, 1, 1, 1, "F8 Sizes"},          {'P', 1, 1, 1, 0, 1, "F1 Exit  F2 Browse  F8 Sizes"},
        {'P', 1, 0, 1, 1, 1, "F7 Units  F8 Free"}, {'P', 1, 0, 1, 1, 0, "F1 Exit  F2 Browse  F8 Free stock"},
        {'P', 1, 1, 0, 1, 1, "F2 Browse  F7 Units\""}, {'P', 0, 1, 1, 1, 1, "F1 Exit  F7 Units\""},
        {'S', 1, 1, 1, 0, 0, "KEYS \"F1 Exit\""},
    };
    for (const legend_case& c : cases) {
        const child_result r = in_process([&] {
            EXPECT_EQ(opplus_qty_key_legend(c.type, c.s1, c.s2, c.s3, c.s4, c.fifth), 0);
            fpopmsg("pages", 1, 1);
        }, "ENTER\n");
        EXPECT_TRUE(has(r.transcript, c.legend)) << c.type << c.s1 << c.s2 << c.s3 << c.s4 << c.fifth << r.transcript;
    }
}

}  // namespace
