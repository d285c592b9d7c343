/*
 * Runs the sales order services against a temporary company and compares their results, pop-ups
 * and log lines. Most tests write rows or keys first, call the service through in_process or
 * in_child with a script of keys for its pop-ups, and then judge the exit status and the
 * transcript. Tables, keys and the log outlive a single test, so the tests clear or set what they
 * depend on. The two cost tests call their functions directly on structures in memory.
 */
#include "common/orders/sales_orders/sales_orders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "tables/common_browses.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Sets just the three fields the despatch check reads. The rest stays zero, and an empty
// invoice_account means that there is no invoice customer.
slcust_row customer(const char* account, const char* invoice_account, const char* held) {
    slcust_row r{};
    field_set(r.customer, account);
    field_set(r.invoice_account, invoice_account);
    field_set(r.despatch_held, held);
    return r;
}

// Six customers cover the ways a hold can arise: an own flag in upper or lower case, a flag on the
// invoice customer, a free invoice customer, and one without a row. NOSUCH is not written, so
// reading it fails.
class DespatchHeld : public ::testing::Test {
protected:
    void SetUp() override {
        // Set up again before each test because some tests overwrite it: one marks BILLFREE and
        // FREE as held, another sets SL_INSTAL to NO.
        clear_table("sl/slcust.m");
        set_key("SL_INSTAL", "YES");
        put_row("sl/slcust.m", customer("FREE", "", "N"));
        put_row("sl/slcust.m", customer("HELD", "", "Y"));
        put_row("sl/slcust.m", customer("BILLHELD", "HELD", "N"));
        put_row("sl/slcust.m", customer("BILLFREE", "FREE", "n"));
        put_row("sl/slcust.m", customer("BILLGONE", "NOSUCH", "N"));
        put_row("sl/slcust.m", customer("LOWER", "", "y"));
    }
};

TEST_F(DespatchHeld, CustomerAndInvoiceCustomer) {
    struct held_case {
        const char* account;
        int status;
        const char* shown;  // pop-up with its arguments, "" for none
    };
    // A missing customer and a missing invoice customer show the same pop-up with the failing
    // account NOSUCH, so the status alone tells them apart.
    const held_case cases[] = {
        {"FREE", OP_HELD_NONE, ""},
        {"HELD", OP_HELD_CUSTOMER, "POPUP desp_despatch_held (\"HELD\", \"ORD1\")"},
        {"LOWER", OP_HELD_CUSTOMER, "POPUP desp_despatch_held"},
        {"BILLHELD", OP_HELD_INVOICE_CUSTOMER, "POPUP inv_despatch_held (\"HELD\", \"BILLHELD\", \"ORD1\")"},
        {"BILLFREE", OP_HELD_NONE, ""},
        {"NOSUCH", OP_HELD_CUSTOMER_MISSING, "POPUP cant_access_customer (\"NOSUCH\", \"ORD1\")"},
        {"BILLGONE", OP_HELD_INVOICE_MISSING, "POPUP cant_access_customer (\"NOSUCH\", \"ORD1\")"},
    };
    for (const held_case& c : cases) {
        // Each account gets a fresh block and a call with reset 1, so no row cached for an earlier
        // case can answer this one. ENTER is there for the pop-up of a refusal.
        const child_result r = in_process(
            [&] {
                slcust_master block;
                ASSERT_EQ(op_open_slcust(&block, 1, 0, -1), -1);
                EXPECT_EQ(op_despatch_held("ORD1", c.account, &block, 1), c.status) << c.account;
                op_close_slcust(&block);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.account << "\n" << r.transcript;
        if (*c.shown)
            EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.account << "\n" << r.transcript;
        else
            EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.account << "\n" << r.transcript;
    }
}

// Orders of one customer in a row are checked against the customer row
// read for the first: a change made meanwhile is not seen until reset.
TEST_F(DespatchHeld, ConsecutiveOrdersOfOneCustomerReadItOnce) {
    const child_result r = in_process([] {
        slcust_master block;
        op_open_slcust(&block, 0, 0, -1);
        EXPECT_EQ(op_despatch_held("ORD1", "BILLFREE", &block, 1), OP_HELD_NONE);
        // Both rows now say held in the table, so a read of either would change the next two
        // answers.
        put_row("sl/slcust.m", customer("BILLFREE", "FREE", "Y"));
        put_row("sl/slcust.m", customer("FREE", "", "Y"));
        EXPECT_EQ(op_despatch_held("ORD2", "BILLFREE", &block, 0), OP_HELD_NONE) << "read once";
        // The invoice customer becomes the current one without a read.
        EXPECT_EQ(op_despatch_held("ORD3", "FREE", &block, 0), OP_HELD_NONE);
        // FREE is now the order's own customer, hence OP_HELD_CUSTOMER and not the invoice status.
        EXPECT_EQ(op_despatch_held("ORD4", "FREE", &block, 1), OP_HELD_CUSTOMER) << "read again after reset";
        op_close_slcust(&block);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(DespatchHeld, WithoutTheSalesLedgerNothingIsHeld) {
    set_key("SL_INSTAL", "NO");
    const child_result r = in_process([] {
        slcust_master block;
        // The answer is -1 although nothing is opened; block.open 0 is what makes the check pass
        // HELD, whose flag is set. Pop-ups and printing are both on, so the silence does not come
        // from the switches.
        EXPECT_EQ(op_open_slcust(&block, 1, 1, -1), -1);
        EXPECT_EQ(block.open, 0);
        EXPECT_EQ(op_despatch_held("ORD1", "HELD", &block, 1), OP_HELD_NONE);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
}

// A customer master that cannot be opened: the open says so and the check
// holds nothing back.
TEST_F(DespatchHeld, MasterThatCannotBeOpened) {
    // The open inside the lambda fails while the table is held. Its result 0 separates this from a
    // ledger that is not installed, where block.open is 0 too but the result is -1.
    with_table_held("sl/slcust.m", [] {
        const child_result r = in_child([] {
            slcust_master block;
            EXPECT_EQ(op_open_slcust(&block, 1, 0, -1), 0);
            EXPECT_EQ(block.open, 0);
            EXPECT_EQ(op_despatch_held("ORD1", "HELD", &block, 1), OP_HELD_NONE);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    });
}

TEST_F(DespatchHeld, RefusalsArePrintedOnTheSystemLog) {
    const std::filesystem::path log = temp_company()->root() / "t1" / "log" / "system.log";
    // Removed so that the lines found below come from this run.
    std::filesystem::remove(log);
    const child_result r = in_process([] {
        slcust_master block;
        op_open_slcust(&block, 0, 1, -1);
        // BILLHELD's own flag is N, which lets the check get as far as its invoice customer HELD.
        // The three calls print one section of the form each.
        EXPECT_EQ(op_despatch_held("ORD7", "BILLHELD", &block, 1), OP_HELD_INVOICE_CUSTOMER);
        EXPECT_EQ(op_despatch_held("ORD8", "NOSUCH", &block, 0), OP_HELD_CUSTOMER_MISSING);
        EXPECT_EQ(op_despatch_held("ORD9", "HELD", &block, 0), OP_HELD_CUSTOMER);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << "no pop-ups asked for\n" << r.transcript;
    // The log's lines with their runs of blanks made one.
    std::string text;
    // A blank is dropped when the text already ends in one, so the lines match whatever the column
    // widths of the form.
    for (const char c : slurp(log))
        if (c != ' ' || text.empty() || text.back() != ' ') text += c;
    for (const char* line : {"Order ORD7 customer BILLHELD invoice customer HELD is held",
                             "Order ORD8 customer NOSUCH cannot be read",
                             "Order ORD9 customer HELD is held for despatch"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(SalesOrderScreens, AskF1F9TakesOnlyThoseKeys) {
    struct ask_case {
        const char* script;
        int answer;
    };
    // In the third script F5 and ENTER must not end the question; the F9 after them answers 1.
    for (const ask_case& c : {ask_case{"F9\n", 1}, ask_case{"F1\n", 0}, ask_case{"F5\nENTER\nF9\n", 1}}) {
        const child_result r = in_process([&] { EXPECT_EQ(op_ask_f1_f9("ord_no_too_big"), c.answer) << c.script; },
                                        c.script);
        EXPECT_EQ(r.status, 0) << c.script << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << c.script << "\n" << r.transcript;
    }
}

TEST(SalesOrderErrors, ReadErrorsInformOrEndTheProgram) {
    struct error_case {
        int status;
        const char* shown;
        bool ends;
    };
    // The first two statuses have messages of their own and return. The others share stock_error,
    // which shows the number, and end the program.
    const error_case cases[] = {
        {MISSING, "POPUP prod_not_on_file", false},
        {LOCKED, "POPUP record_in_use", false},
        {DBI_ERROR, "POPUP stock_error (\"-1\")", true},
        {DUPLICATE, "POPUP stock_error (\"-3\")", true},
    };
    for (const error_case& c : cases) {
        // Run in a child, because two of the statuses end the process that calls op_read_error.
        const child_result r = in_child([&] { op_read_error(c.status); }, "ENTER\n");
        EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.status << "\n" << r.transcript;
        if (c.ends)
            EXPECT_NE(r.status, 0) << c.status;
        else
            EXPECT_EQ(r.status, 0) << c.status;
    }
}

// A stock error ends the program as a fatal end: what the open transaction
// wrote is not kept.
TEST(SalesOrderErrors, StockErrorAbortsTheOpenTransaction) {
    clear_table("op/ophead.m");
    const child_result r = in_child(
        [] {
            const int h = dbi_open("op/ophead.m", 1, 0, 1);
            dbi_beginx();
            ophead_row row{};
            field_set(row.order_number, "LOST");
            // The write has to succeed, or the missing row afterwards would prove nothing.
            ASSERT_GE(dbi_write(h, &row, sizeof row, 0), 0);
            // Does not return, so the lambda neither commits nor closes the table. The rollback
            // comes before the pop-up that ENTER answers.
            op_stock_error_exit(-17);
        },
        "ENTER\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP stock_error (\"-17\")"), std::string::npos) << r.transcript;
    // Read through a new handle after the child has ended: MISSING shows that the row was rolled
    // back.
    const int h = dbi_open("op/ophead.m", 0, 0, 0);
    char key[16] = "LOST";
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0), MISSING);
    dbi_close(h, 0);
}

TEST(SalesOrderLines, LabelChecks) {
    struct label_case {
        const char* line_type;
        const char* label_type;
        const char* labels;
        int check_type;
        int valid;
        int field;  // the field left for the clerk
        const char* shown;
    };
    // Blanks pass anywhere in the number, as in "12 4 " or an empty field, but a minus sign does
    // not. The "-1" case has check_type 0 and still fails, since that switch covers the label type
    // alone. 7 and 8 are the field numbers passed in below.
    const label_case cases[] = {
        {"P", "L", "12 4 ", 1, 1, 0, ""},
        {"P", "B", "", 1, 1, 0, ""},
        {"P", "X", "1", 1, 0, 7, "POPUP invalid_labtype"},
        {"P", "", "1", 1, 0, 7, "POPUP invalid_labtype"},
        {"P", "X", "1", 0, 1, 0, ""},  // the type not checked
        {"P", "L", "12a", 1, 0, 8, "POPUP invalid_lab_no"},
        {"P", "L", "-1", 0, 0, 8, "POPUP invalid_lab_no"},
        {"C", "X", "abc", 1, 1, 0, ""},  // not a product line
    };
    for (const label_case& c : cases) {
        const child_result r = in_process(
            [&] {
                opdet_row line{};
                field_set(line.line_type, c.line_type);
                field_set(line.label_type, c.label_type);
                field_set(line.no_of_labels, c.labels);
                // Starts at a number the call does not pass, so 0 afterwards proves that nothing
                // was written.
                int field = 0;
                EXPECT_EQ(op_check_label_type(&line, c.check_type, &field, 7, 8), c.valid) << c.labels;
                EXPECT_EQ(field, c.field) << c.labels;
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.labels << "\n" << r.transcript;
        if (*c.shown) EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.labels << "\n" << r.transcript;
        else EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.labels << "\n" << r.transcript;
    }
}

TEST(SalesOrderLines, NonStockWarehouses) {
    clear_table("st/stkwh.m");
    struct wh_case {
        const char* st_instal;
        bool ds_exists;
        const char* code;
        int nonstock;
    };
    // "dd" shows that a leading d is not enough. "ds" depends on the data: a warehouse row makes
    // it a stock warehouse, but with ST_INSTAL at NO the row does not count.
    const wh_case cases[] = {
        {"YES", false, "d ", 1}, {"YES", false, "d", 1},  {"YES", false, "dx", 1}, {"YES", false, "di", 1},
        {"YES", false, "01", 0}, {"YES", false, "dd", 0}, {"YES", false, "ds", 1}, {"YES", true, "ds", 0},
        {"NO", true, "ds", 1},
    };
    for (const wh_case& c : cases) {
        set_key("ST_INSTAL", c.st_instal);
        // Cleared for each case, or the ds row of an earlier one would still be there.
        clear_table("st/stkwh.m");
        if (c.ds_exists) {
            stkwh_row wh{};
            field_set(wh.warehouse, "ds");
            put_row("st/stkwh.m", wh);
        }
        const child_result r = in_child([&] {
            errcode = -4;
            EXPECT_EQ(op_is_nonstock_wh(c.code), c.nonstock) << c.code << " " << c.st_instal << " " << c.ds_exists;
            EXPECT_EQ(errcode, -4) << "errcode kept";
        });
        EXPECT_EQ(r.status, 0) << c.code;
    }
}

TEST(SalesOrderLines, LineInOrderMemos) {
    clear_table("op/opmem.m");
    struct memo {
        const char* order;
        const char* line;
        const char* memo_number;
    };
    // The order and line as the despatch runs write them; ORD1X shares the
    // first characters of ORD1 but is another order.
    for (const memo& m : {memo{"ORD1", "3", "000001"}, memo{"ORD1", "12", "000002"}, memo{"ORD1X", "5", "000003"},
                          memo{"O'Q", "2", "000004"}}) {
        opmem_row row{};
        // The order takes ten characters and the line four, right-aligned. The lookup compares the
        // first ten and takes the line from second_reference.
        std::snprintf(row.document_number, sizeof row.document_number, "%-10.10s%4s", m.order, m.line);
        field_set(row.second_reference, m.line);
        field_set(row.memo_number, m.memo_number);
        put_row("op/opmem.m", row);
    }
    struct line_case {
        const char* order;
        int line;
        int found;
    };
    const line_case cases[] = {
        {"ORD1", 3, 1}, {"ORD1", 12, 1}, {"ORD1", 5, 0}, {"ORD1X", 5, 1}, {"ORD", 3, 0}, {"O'Q", 2, 1}, {"NONE", 1, 0},
    };
    const child_result r = in_process([&] {
        for (const line_case& c : cases) EXPECT_EQ(op_line_in_opmem(c.order, c.line), c.found) << c.order << c.line;
    });
    EXPECT_EQ(r.status, 0);
}

TEST(SalesOrderCosts, ScaleLineByCostType) {
    // Standard and current elements differ in each field, so a mix-up of the two sets would show.
    stock_row stock{};
    stock.standard_labour = 1.111;
    stock.standard_ohead = 2.5;
    stock.standard_subcon = 0.333;
    stock.current_labour = 10;
    stock.current_overhead = 20.005;
    stock.current_subcontrac = 30;
    struct scale_case {
        char cost_type;
        double labour, overhead, outwork;
    };
    // For S, labour 3 x 1.111 = 3.333 gives 3.33 and outwork 3 x 0.333 = 0.999 gives 1.0. For C,
    // overhead 3 x 20.005 = 60.015 gives 60.02, a half rounded up. E is neither, so its parts stay
    // as set below.
    const scale_case cases[] = {
        {'S', 3.33, 7.5, 1.0},    // 3 x standard, to two decimals
        {'C', 30, 60.02, 90},     // 3 x current
        {'E', 0.5, 0.25, 0.125},  // kept
    };
    for (const scale_case& c : cases) {
        stock_settings s{};
        s.value_dp = 2;
        s.cost_type = c.cost_type;
        // Built anew for each cost type, since the call changes it in place. The value is
        // multiplied for all three: 3 x 4.25 = 12.75.
        stock_movement m;
        m.value = 4.25;
        m.labour = 0.5;
        m.overhead = 0.25;
        m.outwork = 0.125;
        op_scale_line(&stock, 3, &s, &m);
        EXPECT_DOUBLE_EQ(m.value, 12.75) << c.cost_type;
        EXPECT_DOUBLE_EQ(m.labour, c.labour) << c.cost_type;
        EXPECT_DOUBLE_EQ(m.overhead, c.overhead) << c.cost_type;
        EXPECT_DOUBLE_EQ(m.outwork, c.outwork) << c.cost_type;
    }
}

int stats_calls = 0;
// Answers 1, which op_line_ec_stats has to turn into its own -1.
int count_stats(const char*, const opdet_row*, const ophead_row*, const decimals_block*, int) {
    ++stats_calls;
    return 1;
}

TEST(SalesOrderLines, EcStatisticsGoThroughTheService) {
    set_key("SL_INSTAL", "YES");
    const child_result r = in_process(
        [] {
            opdet_row line{};
            ophead_row header{};
            field_set(line.line_type, "P");
            // The one ENTER of the script answers the pop-up of this first call; the second call
            // must return 0 without another.
            EXPECT_EQ(op_line_ec_stats("ORD1         1", &line, &header, nullptr, 0), 0) << "no service";
            // The clerk is told once a run, not for every line.
            EXPECT_EQ(op_line_ec_stats("ORD1         2", &line, &header, nullptr, 0), 0) << "no service";
            op_set_ec_line_stats(count_stats);
            EXPECT_EQ(op_line_ec_stats("ORD1         1", &line, &header, nullptr, -1), -1);
            field_set(line.line_type, "C");
            EXPECT_EQ(op_line_ec_stats("ORD1         1", &line, &header, nullptr, 0), -1);
            EXPECT_EQ(stats_calls, 1) << "a comment line has no statistics";
            // The service is the test's: the cases after it run without one.
            op_set_ec_line_stats(nullptr);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The second search starts one character past the first hit, so it can find just a further
    // pop-up.
    const size_t told = r.transcript.find("POPUP ec_stats_not_available");
    EXPECT_NE(told, std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP ec_stats_not_available", told + 1), std::string::npos) << r.transcript;
}

TEST(SalesOrderLines, EcStatisticsMissingInARunWithoutAClerkGoToTheRunLog) {
    set_key("SL_INSTAL", "YES");
    const std::filesystem::path log = temp_company()->root() / "t1" / "log" / "system.log";
    std::filesystem::remove(log);
    const child_result r = in_process(
        [] {
            // 2 is the lowest run mode in which op_line_ec_stats logs the message, so this checks
            // the boundary. The script is empty: a pop-up would find no key.
            st_settings().run_mode = 2;
            opdet_row line{};
            ophead_row header{};
            field_set(line.line_type, "P");
            EXPECT_EQ(op_line_ec_stats("ORD1         1", &line, &header, nullptr, 0), 0) << "no service";
        },
        "");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP ec_stats_not_available"), std::string::npos) << r.transcript;
    std::ifstream in(log);
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The expected text comes from fmsg, as the logged one does, so the test does not depend on
    // its wording.
    EXPECT_NE(logged.find(fmsg("ec_stats_not_available")), std::string::npos) << logged;
}

}  // namespace

TEST(SalesOrderCosts, CostComponentsOfTheLastIssueByTheBreakdownLetters) {
    // The parts come to 3.75, which leaves 10 - 3.75 = 6.25 for material. These values are exact
    // in binary, so the sums carry no rounding error.
    stock_movement s;
    s.value = 10;
    s.labour = 2;
    s.overhead = 1.5;
    s.outwork = 0.25;
    const struct {
        const char* letters;
        double cost;
    } cases[] = {
        {"", 10},        // no breakdown: the whole value of the issue
        {"L", 2},        {"O", 1.5}, {"S", 0.25},
        {"M", 6.25},     // material is what the other parts leave
        {"LMOS", 10},    // every part: the whole value again
        {"LO", 3.5},     {"X", 0},   // an unknown letter adds nothing
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(opdord_cost_components(c.letters, s), c.cost) << c.letters;
    // Null takes the same way as an empty breakdown.
    EXPECT_DOUBLE_EQ(opdord_cost_components(nullptr, s), 10);
}
