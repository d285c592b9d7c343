// Inserting and deleting lines within an order's display sequence on a
// temporary company.
#include "sales/line_insert/line_insert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/test_programs.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_insert/line_sequence.h"
#include "tables/cost_helpers.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include <fstream>

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string line_key(const char* order, int number) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, number);
    return key;
}

// A line of the order written with its anchor row in the sequence.
void put_line(const char* order, int number, bool with_sequence = true) {
    opdet_row line{};
    opdet_x x{};
    opdet_new_line(line, x, order, number, "EA");
    field_set(line.warehouse, "01");
    char product[21];
    std::snprintf(product, sizeof product, "P%d", number);
    field_set(line.product, product);
    ASSERT_EQ(opdet_write(-1, line, x), 1);
    if (!with_sequence) return;
    opdeth_row row{};
    field_set(row.link_key, line_key(order, number));
    char sequence[LINE_SEQUENCE_KEY_SIZE + 1];
    opdet_anchor_sequence_key(line_key(order, number).c_str(), sequence);
    field_set(row.line_key, sequence);
    put_row("op/opdeth.m", row);
}

bool line_there(const char* order, int number) {
    opdet_row r{};
    opdet_x x{};
    return opdet_read(-1, order, number, 0, r, x) == 1;
}

// The order's lines in display order, each with its sequence number text
// ("" for an anchor): "1 4:0001 2 3".
std::string shown(const char* order) {
    const int h = dbi_open("op/opdeth.m", 0, 0, 0);
    std::string out;
    opdeth_row row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    dbi_read(h, DBI_EQUAL, key, 2, 0, nullptr, 0);
    while (dbi_read(h, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0) {
        const std::string sequence(field_text(row.line_key));
        if (sequence.compare(0, 10, line_key(order, 0), 0, 10) != 0) break;
        if (!out.empty()) out += ' ';
        out += std::to_string(std::atoi(std::string(field_text(row.link_key)).substr(10, 4).c_str()));
        const std::string number = sequence.size() > 14 ? sequence.substr(14) : "";
        if (number.find_first_not_of(' ') != std::string::npos) out += ":" + number;
    }
    dbi_close(h, 0);
    return out;
}

TEST(LineSequence, InsertsBeforeALineAndClosesTheGapOnDelete) {
    for (int n = 1; n <= 3; ++n) put_line("S1", n);
    for (int n = 4; n <= 6; ++n) put_line("S1", n, false);
    EXPECT_EQ(shown("S1"), "1 2 3");
    // Line 4 goes before line 2: it follows line 1 as its first insert.
    EXPECT_EQ(opdet_sequence_shift(line_key("S1", 2).c_str(), line_key("S1", 4).c_str(), 0, 0), -1);
    EXPECT_EQ(shown("S1"), "1 4:0001 2 3");
    // Line 5 before line 4 takes 0001 and moves line 4 down to 0002.
    EXPECT_EQ(opdet_sequence_shift(line_key("S1", 4).c_str(), line_key("S1", 5).c_str(), 0, 0), -1);
    EXPECT_EQ(shown("S1"), "1 5:0001 4:0002 2 3");
    // From here: line 6 after line 5.
    EXPECT_EQ(opdet_sequence_shift(line_key("S1", 5).c_str(), line_key("S1", 6).c_str(), 0, -1), -1);
    EXPECT_EQ(shown("S1"), "1 5:0001 6:0002 4:0003 2 3");
    // Deleting line 5 erases it and gives the lines after it their places.
    EXPECT_EQ(opdet_sequence_shift(line_key("S1", 5).c_str(), "", -1, 0), -1);
    EXPECT_FALSE(line_there("S1", 5));
    EXPECT_EQ(shown("S1"), "1 6:0001 4:0002 2 3");
    EXPECT_EQ(opdet_sequence_shift(line_key("S1", 6).c_str(), "", -1, 0), -1);
    EXPECT_EQ(shown("S1"), "1 4:0001 2 3");
    // Deleting an anchor: the line inserted after it stands in its place.
    EXPECT_EQ(opdet_sequence_shift(line_key("S1", 1).c_str(), "", -1, 0), -1);
    EXPECT_FALSE(line_there("S1", 1));
    EXPECT_EQ(shown("S1"), "4 2 3");
    EXPECT_TRUE(line_there("S1", 4));
}

TEST(LineSequence, KnowsTheLineBeforeALine) {
    for (int n = 1; n <= 3; ++n) put_line("W1", n);
    put_line("W1", 4, false);
    ASSERT_EQ(opdet_sequence_shift(line_key("W1", 2).c_str(), line_key("W1", 4).c_str(), 0, 0), -1);
    char before[16] = {};
    EXPECT_EQ(opdet_sequence_neighbour(line_key("W1", 2).c_str(), -1, before), 1);
    EXPECT_STREQ(before, line_key("W1", 4).c_str());
    EXPECT_EQ(opdet_sequence_neighbour(line_key("W1", 1).c_str(), -1, before), 0);
}

TEST(LineSequence, RefusesWhatItCannotPlace) {
    put_line("S2", 1);
    put_line("S2", 2);
    put_line("S2", 3, false);
    // A line without a sequence row is neither a place nor deleted.
    EXPECT_EQ(opdet_sequence_shift(line_key("S2", 3).c_str(), line_key("S2", 4).c_str(), 0, 0), 0);
    EXPECT_EQ(opdet_sequence_shift(line_key("S2", 3).c_str(), "", -1, 0), 0);
    EXPECT_TRUE(line_there("S2", 3));
    // Nothing of the order stands before its first line.
    EXPECT_EQ(opdet_sequence_shift(line_key("S2", 1).c_str(), line_key("S2", 4).c_str(), 0, 0), 0);
    EXPECT_EQ(shown("S2"), "1 2");
    EXPECT_EQ(opdet_sequence_row_exists(line_key("S2", 4).c_str()), 0);
}

TEST(LineSequence, AnAnchorStoredAsTheBareLineKeyIsTheSameAnchor) {
    // The save of a line writes its anchor row as the line key alone.
    for (int n = 1; n <= 3; ++n) {
        put_line("B1", n, false);
        opdeth_row row{};
        field_set(row.link_key, line_key("B1", n));
        field_set(row.line_key, line_key("B1", n));
        put_row("op/opdeth.m", row);
    }
    put_line("B1", 4, false);
    EXPECT_EQ(opdet_sequence_shift(line_key("B1", 3).c_str(), line_key("B1", 4).c_str(), 0, 0), -1);
    EXPECT_EQ(shown("B1"), "1 2 4:0001 3");
}

TEST(LineSequence, AKeyWithAQuoteSelectsOnlyItsRows) {
    put_line("Q'1", 1);
    put_line("Q'1", 2);
    put_line("Q'", 1);
    EXPECT_EQ(opdet_sequence_shift(line_key("Q'1", 2).c_str(), line_key("Q'1", 3).c_str(), 0, 0), -1);
    EXPECT_EQ(shown("Q'1"), "1 3:0001 2");
    EXPECT_EQ(shown("Q'"), "1");
}

// One pass of line entry on order with the line array form open.
struct insert_pass : order_line_test::order_line_blocks {
    order_decimal_formats formats{};
    explicit insert_pass(const char* order) : order_line_blocks(order, OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER) {
        handles.line = -1;
        formats.value_dp = 2;
        oi_line_formats(formats);
        context.formats = &formats;
        setapp("op", "order_entry", 10);
        openform("line_details");
        work.view = 1;
        work.page = 1;
    }
    // Puts the line keys on the rows as the line array shows them.
    void rows(std::initializer_list<int> numbers) {
        oi_row_key_slot(0, nullptr, ROW_SLOT_CLEAR);
        int row = 1;
        for (int n : numbers) {
            char key[ROW_KEY_SIZE];
            std::snprintf(key, sizeof key, "%s", line_key(header.order_number, n).c_str());
            oi_row_key_slot(row++, key, ROW_SLOT_PUT);
        }
    }
    std::string key_on(int row) {
        char key[ROW_KEY_SIZE] = {};
        oi_row_key_slot(row, key, ROW_SLOT_GET);
        return key;
    }
};

TEST(LineInsertion, InsertsBeforeTheCurrentRowAndDeletesTheInsertedLine) {
    for (int n = 1; n <= 3; ++n) put_line("I1", n);
    const child_result r = in_process(
        [] {
            insert_pass p("I1");
            p.rows({1, 2, 3});
            p.work.current_row = 2;
            ASSERT_EQ(opdet_insert_here(p.context, p.work), -1);
            EXPECT_EQ(shown("I1"), "1 4:0001 2 3");
            EXPECT_TRUE(line_there("I1", 4));
            EXPECT_STREQ(p.work.line_key, line_key("I1", 4).c_str());
            EXPECT_EQ(p.work.read_row, 0);
            // The new line stands on the current row.
            EXPECT_EQ(p.key_on(p.work.current_row), line_key("I1", 4));
            p.rows({1, 4, 2, 3});
            p.work.current_row = 2;
            ASSERT_EQ(opdet_insert_here(p.context, p.work), -1);
            EXPECT_EQ(shown("I1"), "1 5:0001 4:0002 2 3");
            p.rows({1, 5, 4, 2, 3});
            p.work.current_row = 2;
            ASSERT_EQ(opdet_delete_here(p.context, p.work), -1);
            EXPECT_FALSE(line_there("I1", 5));
            EXPECT_EQ(shown("I1"), "1 4:0001 2 3");
            EXPECT_EQ(p.work.current_row, 1);
            EXPECT_EQ(p.work.read_row, -1);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
}

TEST(LineInsertion, RefusesLinesOutsideTheSequenceAndErasesNothing) {
    put_line("I2", 1);
    put_line("I2", 2);
    put_line("I2", 3, false);
    const child_result r = in_process(
        [] {
            insert_pass p("I2");
            p.rows({1, 2, 3});
            p.work.current_row = 3;
            EXPECT_EQ(opdet_delete_here(p.context, p.work), 0);
            EXPECT_EQ(opdet_insert_here(p.context, p.work), 0);
            // Nothing of the order stands before its first line.
            p.work.current_row = 1;
            EXPECT_EQ(opdet_insert_here(p.context, p.work), 0);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP error_del_line"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP error_ins_line"), std::string::npos) << r.transcript;
    EXPECT_TRUE(line_there("I2", 3));
    EXPECT_FALSE(line_there("I2", 4));
    EXPECT_EQ(shown("I2"), "1 2");
}

TEST(LineInsertion, PageTwoKnowsTheLineBeforeItAndGoesBackWhenItsFirstRowGoes) {
    for (int n = 1; n <= 10; ++n) put_line("I3", n);
    ASSERT_EQ(opdet_sequence_shift(line_key("I3", 2).c_str(), line_key("I3", 11).c_str(), 0, 0), -1);
    put_line("I3", 11, false);
    const child_result r = in_process([] {
        insert_pass p("I3");
        // Page 1: 1 11 2 3 4 5 6 7; page 2: 8 9 10.
        p.rows({8, 9, 10});
        p.work.page = 2;
        EXPECT_EQ(opdet_first_line_no(p.work, 2), 7);
        EXPECT_EQ(opdet_first_line_no(p.work, 0), 7);
        p.work.page = 1;
        EXPECT_EQ(opdet_first_line_no(p.work, 2), 0);
        p.rows({8, 9, 10});
        p.work.page = 2;
        p.work.current_row = 1;
        ASSERT_EQ(opdet_delete_here(p.context, p.work), -1);
        EXPECT_EQ(p.work.page, 1);
        EXPECT_EQ(p.work.redraw_off, -1);
        EXPECT_FALSE(line_there("I3", 8));
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(shown("I3"), "1 11:0001 2 3 4 5 6 7 9 10");
}

// A run of order entry on order with line insertion switched on: the
// order, its header and both groups of details, then on the line screen
// row 1 (line 1), F7 to row 2, F8, and a comment on the new row. The
// transcript; the run's status in *status.
std::string insert_run(const char* order, int* status,
                       const std::string& line_keys = "F7\nF8\n=d\nTAB\nF9\n=Inserted\nF9\nF1\n") {
    slcust_row customer{};
    field_set(customer.customer, "C001");
    field_set(customer.alpha, "SMITH");
    customer.credit_limit = -2;
    put_row("sl/slcust.m", customer);
    set_key("OPTRANCO1", "NO");
    set_key("OPFWDDAYS", "999");  // the order stays one awaiting despatch
    ophead_row h{};
    ophead_x hx{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", order);
    std::snprintf(h.customer, sizeof h.customer, "%-8.8s", "C001");
    std::snprintf(h.statement_account, sizeof h.statement_account, "%-8.8s", "C001");
    std::snprintf(h.invoice_account, sizeof h.invoice_account, "%-8.8s", "C001");
    h.status[0] = '5';
    h.hold[0] = ' ';
    std::snprintf(h.hwo_make, sizeof h.hwo_make, "N");
    std::snprintf(h.date_received, sizeof h.date_received, "15/01/24");
    std::snprintf(h.date_required, sizeof h.date_required, "15/01/24");
    std::snprintf(h.price_date, sizeof h.price_date, "15/01/24");
    std::snprintf(h.comment_only, sizeof h.comment_only, "N");
    std::snprintf(h.produce_invs, sizeof h.produce_invs, "Y");
    std::snprintf(h.ship_note_flag, sizeof h.ship_note_flag, "N");
    h.credit_limit = -2;
    EXPECT_TRUE(ophead_write(-1, h, hx));
    for (int n = 1; n <= 3; ++n) put_line(order, n);
    set_projects({"DA0619"});
    const auto dir = company->root();
    const std::string script = (dir / "insert.script").string();
    const std::string transcript = (dir / "insert.transcript").string();
    std::ofstream(script) << "=" << order << "\nF9\nF9\nF9\nF9\n" << line_keys << "F9\nF1\n";
    std::vector<std::string> env = program_environment(dir, "t1");
    env.push_back("VESTRA_SCRIPT=" + script);
    env.push_back("VESTRA_TRANSCRIPT=" + transcript);
    *status = run_program({VESTRAD_BIN, "vstr_opord", ""}, env, dir / "insert.err");
    set_projects({});
    return read_file(transcript) + read_file(dir / "insert.err");
}

// The whole program: a comment line inserted with F8 before the line on
// the second row.
TEST(LineInsertion, AClerkInsertsALineBeforeTheSecondRow) {
    int status = -1;
    const std::string screen = insert_run("I9", &status);
    ASSERT_EQ(status, 0) << screen;
    EXPECT_EQ(screen.find("POPUP"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("UNUSED"), std::string::npos) << screen;
    // The line array offers the insertion in its legend.
    EXPECT_NE(screen.find("F8 Insert"), std::string::npos) << screen;
    // Line 4 stands between lines 1 and 2 and holds the comment.
    EXPECT_EQ(shown("I9"), "1 4:0001 2 3") << screen;
    opdet_row line{};
    opdet_x x{};
    ASSERT_EQ(opdet_read(-1, "I9", 4, 0, line, x), 1) << screen;
    EXPECT_EQ(line.line_type[0], 'C');
    EXPECT_NE(std::string(field_text(line.long_description)).find("Inserted"), std::string::npos) << screen;
}

// Nothing can be put before the first line of an order.
TEST(LineInsertion, TheFirstRowOfTheFirstPageTakesNoInsertion) {
    int status = -1;
    const std::string screen = insert_run("I7", &status, "F8\nENTER\nF1\n");
    ASSERT_EQ(status, 0) << screen;
    EXPECT_NE(screen.find("POPUP no_insert_on_p1_l1"), std::string::npos) << screen;
    EXPECT_FALSE(line_there("I7", 4));
    EXPECT_EQ(shown("I7"), "1 2 3");
}

// The rows of the line array follow the display order: the inserted line
// is shown on row 2, line 2 moves down to row 3. Once entered, the clerk
// is back on the inserted line; the next row holds line 2.
TEST(LineInsertion, TheRowsShowTheInsertedLineInItsPlace) {
    int status = -1;
    const std::string screen = insert_run("I8", &status, "F7\nF8\n=d\nTAB\nF9\n=Inserted\nF9\nF7\nF1\n");
    ASSERT_EQ(status, 0) << screen;
    const size_t entered = screen.find("TYPE \"Inserted\"");
    ASSERT_NE(entered, std::string::npos) << screen;
    EXPECT_NE(screen.find("READ line_details.warehouse[2] = \"d\"\n  KEY F7", entered), std::string::npos) << screen;
    const size_t last = screen.rfind("FORM line_details");
    ASSERT_NE(last, std::string::npos) << screen;
    const std::string rows = screen.substr(last);
    EXPECT_NE(rows.find("description2[2] = \"Inserted\""), std::string::npos) << rows;
    EXPECT_NE(rows.find("lineno[2] = \"4\""), std::string::npos) << rows;
    EXPECT_NE(rows.find("product[3] = \"P2\""), std::string::npos) << rows;
}

}  // namespace
