/*
 * Runs the opplus_ functions of order input on the tables of a temporary company and checks both
 * the buffers they change and the rows they leave stored. The fixture empties the stock, customer,
 * item and order tables before each test, and the test then puts the rows it needs. Calls that may
 * show a popup or a prompt run under in_process or in_child, which take a script of keys and give
 * back an exit status and a transcript to search. Stored results are read again through a separate
 * handle, so a change made only in a buffer is told apart from one that reached the table.
 */
#include "common/orders/order_input/order_input_plus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Set during static initialisation, so the call is made before a test body asks for one of the
// company's directories.
TempCompanyEnvironment* const company = temp_company();

std::string dir(const char* key) { return key_value(key); }
std::string path(const char* key, const char* file) { return dir(key) + "/" + file; }

// Copies exactly two bytes of the warehouse, so it must be given at least two characters. Fields
// not set here are zero, and tests add back orders, alternatives or successors to the returned
// row. The description is derived from the product, which lets the browse test expect "Desc BOLT"
// for BOLT.
stock_row stock(const char* warehouse, const char* product, double units, double allocated) {
    stock_row r{};
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.product, product);
    field_set(r.description, std::string("Desc ") + product);
    r.units = units;
    r.allocated_qty = allocated;
    return r;
}

// The key is the order number padded to ten characters and then a four-digit line number, as in "1
// 0001". The padding matters: it keeps order 200 apart from order 2000. The line state stays empty
// unless a test sets it.
opdet_row line(const char* key, const char* type, const char* warehouse, const char* product, double ordered,
               double allocated = 0) {
    opdet_row r{};
    field_set(r.line_key, key);
    field_set(r.line_type, type);
    field_set(r.warehouse, warehouse);
    field_set(r.product, product);
    r.ordered_qty = ordered;
    r.allocated_qty = allocated;
    return r;
}

// Takes the warehouse and product run together, as in "W1P1", and opens the table afresh, so it
// shows what is stored and not what a caller holds in its buffer. A failed read is reported with
// the key but does not stop the test; the row returned is then not a stored one.
stock_row stored_stock(const char* key) {
    stock_row r{};
    const int h = dbi_open(path("STFILESDD", "stock.m").c_str(), 0, 0, 0);
    char k[64];
    std::snprintf(k, sizeof k, "%s", key);
    EXPECT_GE(dbi_read(h, DBI_EQUAL, k, 1, 0, &r, sizeof r), 0) << key;
    dbi_close(h, 0);
    return r;
}

class OrderInputPlus : public ::testing::Test {
protected:
    // The tests share the same table files, so rows left by one would change the quantities and
    // browses of the next. A test that uses another table, such as the pick lists, has to clear it
    // itself.
    void SetUp() override {
        for (const char* t : {"stock.m"}) clear_table(path("STFILESDD", t).c_str());
        for (const char* t : {"slcust.m", "slitem.m"}) clear_table(path("SLFILESDD", t).c_str());
        for (const char* t : {"opdet.m", "ophead.m"}) clear_table(path("OPFILESDD", t).c_str());
        set_projects({});
    }
};

// Rule B gives what is free and back-orders the rest: 10 ordered with 4 free allocates 4,
// back-orders 6, returns 1 and sets the line state to B. Free stock of -2 counts as none. Rule A
// is all or nothing, so 4 free allocates 0 while 12 free covers the 10. Rule E back-orders the
// full 10 even with 50 free. The result is 0 and the state stays empty only where the whole
// quantity was allocated.
TEST_F(OrderInputPlus, AllocationRulesSplitTheOrderedQuantity) {
    struct row {
        char rule;
        double ordered, free;
        int result;
        double allocated, back_ordered, line_allocated;
        const char* state;
    } cases[] = {
        {'B', 10, 4, 1, 4, 6, 4, "B"},
        {'B', 10, -2, 1, 0, 10, 0, "B"},
        {'B', 10, 0, 1, 0, 10, 0, "B"},
        {'B', 10, 10, 0, 10, 0, 10, ""},
        {'A', 10, 12, 0, 10, 0, 10, ""},
        {'A', 10, 4, 1, 0, 10, 0, "B"},
        {'E', 10, 50, 1, 0, 10, 0, "B"},
    };
    for (const auto& c : cases) {
        // The stock row starts with 0 units and 0 allocated, so the expected quantities are
        // exactly what one call adds, and the free quantity can only come from the argument.
        stock_row s = stock("W1", "P1", 0, 0);
        opdet_row l = line("1         0001", "P", "W1", "P1", c.ordered);
        const std::string what = std::string(1, c.rule) + " free " + std::to_string(c.free);
        EXPECT_EQ(opplus_allocate_line(c.rule, &s, &l, c.free), c.result) << what;
        EXPECT_DOUBLE_EQ(s.allocated_qty, c.allocated) << what;
        EXPECT_DOUBLE_EQ(s.back_order_qty, c.back_ordered) << what;
        EXPECT_DOUBLE_EQ(l.allocated_qty, c.line_allocated) << what;
        EXPECT_EQ(rtrim(field_text(l.line_state)), c.state) << what;
    }
}

// Follows one line of 10 through the whole allocation, from reading the stock record to rewriting
// it. The line takes one of three ways: allocated from free stock, moved to forward orders, or
// allocated in full without touching stock.
TEST_F(OrderInputPlus, LineAllocationRewritesTheStockRecordOrGoesForward) {
    const std::string stock_path = path("STFILESDD", "stock.m");
    // One product for each case that rewrites stock, all starting from 7 units with 3 allocated.
    // Sharing a product would let the first case's allocation change the free quantity of the
    // next.
    for (const char* product : {"P1", "P3", "P4"}) {
        stock_row s = stock("W1", product, 7, 3);
        field_set(s.number_of_dp, "2");
        s.uninspected = 1;
        put_row(stock_path.c_str(), s);
    }
    // Shared by the two cases that must leave stock alone, so its allocated quantity still has to
    // be 0 after both.
    put_row(stock_path.c_str(), stock("W1", "P2", 100, 0));
    // For P1 the 4 free go to the line, so allocated becomes 3 + 4 = 7 and 6 are back-ordered.
    // With inspection 'F' only 3 are free, giving 3 + 3 = 6 and 7. A due date of 30 lies past the
    // horizon of 20, so the whole 10 is added to forward orders and allocated stays 3. With the
    // stock switch at 0, or for a service, the line gets its 10 and the record does not change.
    struct row {
        const char* what;
        const char* product;
        const char* type;
        int stock_switch;
        const char* inspection;
        long due, horizon;
        double line_allocated;
        int back_order;
        double allocated, back_ordered, forward;
    } cases[] = {
        // free 7 - 3 = 4 (less 1 uninspected: 3 with 'F')
        {"rule B", "P1", "P", -1, "", 10, 20, 4, 1, 7, 6, 0},
        {"less inspection", "P3", "P", -1, "F", 10, 20, 3, 1, 6, 7, 0},
        {"due after horizon", "P4", "P", -1, "", 30, 20, 0, 0, 3, 0, 10},
        {"stock switch off", "P2", "P", 0, "", 10, 20, 10, 0, 0, 0, 0},
        {"service", "P2", "S", -1, "", 10, 20, 10, 0, 0, 0, 0},
    };
    const child_result r = in_process([&] {
        const int h = dbi_open(stock_path.c_str(), 1, 0, 1);
        for (const auto& c : cases) {
            opdet_row l = line("1         0001", c.type, "W1", c.product, 10);
            stock_row buffer{};
            char first = 0, second = 0;
            // Started at -1, a value no case expects, so a call that fails to set them cannot pass
            // by luck.
            int decimals = -1, back = -1;
            double free = 0;
            opplus_line_allocate(&l, &buffer, 'B', &first, "4", &second, c.inspection, h, c.stock_switch, &decimals,
                                 c.due, c.horizon, &back, &free);
            EXPECT_DOUBLE_EQ(l.allocated_qty, c.line_allocated) << c.what;
            EXPECT_EQ(back, c.back_order) << c.what;
            // Read through another handle while h is still open, which shows that the rewrite
            // reached the table and not only the buffer.
            const stock_row stored = stored_stock((std::string("W1") + c.product).c_str());
            EXPECT_DOUBLE_EQ(stored.allocated_qty, c.allocated) << c.what;
            EXPECT_DOUBLE_EQ(stored.back_order_qty, c.back_ordered) << c.what;
            EXPECT_DOUBLE_EQ(stored.forward_order_qty, c.forward) << c.what;
            // The decimals come from the stock record's number_of_dp, so they are checked only in
            // the cases where a product line works with stock.
            if (c.stock_switch && c.type[0] == 'P') { EXPECT_EQ(decimals, 2) << c.what; }
        }
        dbi_close(h, 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Two ways a line can fail to get its stock record: another holder has it locked, or it does not
// exist. The first is tried again after each popup, the second ends the program with status 1.
TEST_F(OrderInputPlus, LineAllocationWaitsForAStockRecordInUseAndEndsOnAMissingOne) {
    const std::string stock_path = path("STFILESDD", "stock.m");
    put_row(stock_path.c_str(), stock("W1", "P1", 10, 0));
    // The row stays locked for as long as the inner function runs, so the child meets the lock at
    // each of its tries.
    with_row_locked(stock_path.c_str(), "W1P1", [&] {
        const child_result r = in_child([&] {
            const int h = dbi_open(stock_path.c_str(), 1, 0, 1);
            opdet_row l = line("1         0001", "P", "W1", "P1", 2);
            stock_row buffer{};
            int back = 0;
            opplus_line_allocate(&l, &buffer, 'A', nullptr, "0", nullptr, "", h, -1, nullptr, 0, 0, &back, nullptr);
        }, "ENTER\nENTER\n");
        // Still held after two answers: the third try finds it held too and
        // the script ends the program.
        EXPECT_NE(r.transcript.find("POPUP stock_locked"), std::string::npos) << r.transcript;
        // Only a status other than 0 is asked for, because here the end comes from the script
        // running out of keys and not from the function's own decision.
        EXPECT_NE(r.status, 0);
    });
    // Checked after the lock is released: none of the tries may have added the 2 ordered to the
    // allocated quantity.
    EXPECT_DOUBLE_EQ(stored_stock("W1P1").allocated_qty, 0);

    const child_result r = in_child([&] {
        const int h = dbi_open(stock_path.c_str(), 1, 0, 1);
        opdet_row l = line("1         0001", "P", "W1", "NOSUCH", 2);
        stock_row buffer{};
        int back = 0;
        opplus_line_allocate(&l, &buffer, 'A', nullptr, "0", nullptr, "", h, -1, nullptr, 0, 0, &back, nullptr);
        // Reached only if the call returns, and a missing stock record must not let it return.
        ADD_FAILURE() << "the program went on";
    }, "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP stock_error"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.status, 1);
}

// An open item with the same document and due date, counted back from today so that the overdue
// cases hold on whatever day the test runs.
slitem_row item(const char* account, const char* reference, double outstanding, long days_ago,
                const char* type = "INV") {
    slitem_row r{};
    field_pad(r.account, sizeof r.account, account);
    field_pad(r.reference, sizeof r.reference, reference);
    field_set(r.item_type, type);
    field_set(r.status, "O");
    const std::string date = datconv(today() - days_ago);
    field_set(r.item_date, date);
    field_set(r.due_date, date);
    // The amount is copied as the bytes of a double to offset 80 of the row. This ties the helper
    // to the layout of slitem_row: a field added before that offset would send the amount to the
    // wrong place.
    std::memcpy(reinterpret_cast<char*>(&r) + 80, &outstanding, sizeof outstanding);
    return r;
}

// The customer has a balance of 50 and one open item of 80 that fell due two days ago. The limit
// also carries markers: -2 switches the check off and leaves the open amount at 0, while -1 stops
// the order unless the check argument is 0.
TEST_F(OrderInputPlus, CreditDisplayByLimitMarkersAndExposure) {
    slcust_row c{};
    field_set(c.customer, "C1");
    c.balance = 50;
    put_row(path("SLFILESDD", "slcust.m").c_str(), c);
    put_row(path("SLFILESDD", "slitem.m").c_str(), item("C1", "I1", 80, 2));
    // Around the limit of 200, the open 80 plus an order of 100 makes 180 and passes, while 80
    // plus 150 makes 230 and stops. The adjusted balance of 30 would not reach the limit in either
    // case. The last case has room to spare under 1000 and stops only because its cut-off is
    // yesterday, which the two-day-old item precedes; a cut-off 30 days back leaves that item
    // alone.
    struct row {
        const char* what;
        double limit;
        int check;
        double order_value;
        long overdue_days;  // overdue before today less these days
        int stop;
        double open;
        const char* limit_text;
    } cases[] = {
        {"no credit check", -2.0, -1, 1000, 30, 0, 0, ""},
        {"always stopped", -1.0, -1, 0, 30, -1, 80, "-1.00"},
        {"always stopped, not checked", -1.0, 0, 0, 30, 0, 80, "-1.00"},
        {"within the limit", 200, -1, 100, 30, 0, 80, "200.00"},
        {"over the limit", 200, -1, 150, 30, -1, 80, "200.00"},
        {"overdue item", 1000, -1, 0, 1, -1, 80, "1000.00"},
    };
    for (const auto& k : cases) {
        ophead_row h{};
        field_set(h.order_number, "9");
        field_set(h.customer, "C1");
        field_set(h.statement_account, "C1");
        h.credit_limit = k.limit;
        std::string transcript;
        const child_result r = in_process([&] {
            slcust_row buffer{};
            // The outputs start with values that no case expects, here and in the texts below, so
            // each one checked must have been written by the call.
            int stop = 9, customers = 7, items = 7;
            double open = -1;
            long date = 0;
            char limit[21] = "x", open_text[21] = "x", balance[21] = "x";
            EXPECT_EQ(opplus_credit_display(dir("SLFILESDD").c_str(), &customers, &h, &buffer, 20, &stop, &open,
                                            k.check, &items, nullptr, &date, today() - k.overdue_days, limit,
                                            open_text, balance, "%.2f", 0, k.order_value, nullptr, "I"),
                      0);
            EXPECT_EQ(stop, k.stop) << k.what;
            EXPECT_DOUBLE_EQ(open, k.open) << k.what;
            // With the check switched off, the limit and balance texts are not part of what is
            // expected, so they are left unchecked.
            if (k.limit != -2.0) {
                EXPECT_STREQ(limit, k.limit_text) << k.what;
                EXPECT_STREQ(balance, "30.00") << k.what;  // 50 less the previous value 20
            }
        });
        EXPECT_EQ(r.status, 0) << k.what << r.transcript;
    }
}

// F9 takes the alternative on offer, F4 passes to the next and F1 leaves. When the list runs out a
// popup says so. Only a taken alternative may change the line and the stock buffer; the other
// endings return -1 and leave both on the original product.
TEST_F(OrderInputPlus, AlternativesOfferedUntilOneIsTaken) {
    const std::string stock_path = path("STFILESDD", "stock.m");
    stock_row main = stock("W1", "MAIN", 0, 0);
    // The first alternative names a product with no stock record. It has to be skipped without a
    // prompt, which is why a single F9 in the "taken" case already lands on ALT.
    std::memcpy(main.alt_wh01, "W2", 2);
    field_set(main.alt_prod01, "GONE");  // no such record: passed by
    std::memcpy(main.alt_wh02, "W2", 2);
    field_set(main.alt_prod02, "ALT");
    put_row(stock_path.c_str(), main);
    put_row(stock_path.c_str(), stock("W2", "ALT", 5, 0));
    stock_row lonely = stock("W1", "LONELY", 0, 0);
    put_row(stock_path.c_str(), lonely);
    struct row {
        const char* what;
        stock_row record;
        const char* script;
        int result;
        const char* product;
        const char* popup;
    } cases[] = {
        {"blank first alternative", lonely, "ENTER\n", -1, "LONELY", "POPUP no_alternatives"},
        {"taken", main, "F9\n", 0, "ALT", ""},
        {"passed by, then none", main, "F4\nENTER\n", -1, "MAIN", "POPUP no_alternatives"},
        {"left", main, "F1\n", -1, "MAIN", ""},
    };
    for (const auto& c : cases) {
        const child_result r = in_process([&] {
            const int h = dbi_open(stock_path.c_str(), 1, 0, 1);
            // A copy, because taking an alternative replaces the record in the buffer and the next
            // case must begin again from the original.
            stock_row s = c.record;
            opdet_row l = line("1         0001", "P", "W1", std::string(field_text(s.product)).c_str(), 1);
            char key[23] = {};
            int result = 9;
            opplus_alternatives(&s, &l, nullptr, "0", nullptr, key, h, nullptr, 1, &result);
            EXPECT_EQ(result, c.result) << c.what;
            EXPECT_EQ(rtrim(field_text(l.product)), c.product) << c.what;
            EXPECT_EQ(rtrim(field_text(s.product)), c.product) << c.what;
            // The key is two characters of warehouse and the product padded to 20, so 22
            // characters and the closing zero fill the buffer of 23.
            if (c.result == 0) { EXPECT_STREQ(key, "W2ALT                 ") << c.what; }
        }, c.script);
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        // Cases with no expected popup also require that the transcript holds none at all, so a
        // "left" that went on to the end of the list would be noticed.
        if (*c.popup) EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.what << r.transcript;
        else EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.what << r.transcript;
    }
}

// The correction of -3 to 0 happens in the caller's buffer, with a popup and a line in the run
// log. Storing it is left to the caller, so the table must still hold -3 afterwards.
TEST_F(OrderInputPlus, NegativeAllocationIsCorrectedAndLoggedButNotWritten) {
    const std::string stock_path = path("STFILESDD", "stock.m");
    put_row(stock_path.c_str(), stock("W1", "NEG", 5, -3));
    const child_result r = in_process([&] {
        stock_row s = stored_stock("W1NEG");
        opplus_negative_alloc_fix(&s);
        EXPECT_DOUBLE_EQ(s.allocated_qty, 0);
        // An allocation of 2 is valid: it has to stay as it is and leave no trace of its key in
        // the transcript.
        stock_row fine = stock("W1", "OK", 5, 2);
        opplus_negative_alloc_fix(&fine);
        EXPECT_DOUBLE_EQ(fine.allocated_qty, 2);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP correct_neg_allocs (\"W1NEG"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("W1OK"), std::string::npos);
    EXPECT_DOUBLE_EQ(stored_stock("W1NEG").allocated_qty, -3);
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("Negative allocation corrected: stock W1NEG"), std::string::npos) << log;
    EXPECT_NE(log.find(datconv(today())), std::string::npos);
}

// Marks every list of order 100 with X whatever its state was: blank and P become X, and X stays.
// Orders 1000 and 101 must stay blank, which shows that the whole ten-character order number is
// compared and not just its first digits.
TEST_F(OrderInputPlus, PickListsOfTheOrderAreMarked) {
    const std::string picks = path("OPFILESDD", "oppick.m");
    // The fixture does not clear this table, and a list left from elsewhere would add a character
    // to the states compared at the end.
    clear_table(picks.c_str());
    // Builds the 256-byte record by offset, without a row type: the list name at the start, the
    // order number at 44 and the state at 178. The order must come padded to ten characters, as
    // the copy takes only the characters it is given.
    auto pick = [&](const char* list, const char* order, char state) {
        std::vector<char> row(256, ' ');
        std::snprintf(row.data(), 42, "%s", list);
        std::memcpy(row.data() + 44, order, std::strlen(order));
        row[178] = state;
        const int h = dbi_open(picks.c_str(), 1, 0, 1);
        EXPECT_GE(dbi_write(h, row.data(), 256, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    };
    pick("L1", "100       ", ' ');
    pick("L2", "100       ", 'X');
    pick("L3", "100       ", 'P');
    pick("L4", "1000      ", ' ');
    pick("L5", "101       ", ' ');
    EXPECT_EQ(opplus_pick_lists_mark("100", dir("OPFILESDD").c_str()), 0);
    const int h = dbi_open(picks.c_str(), 0, 0, 0);
    std::vector<char> row(256);
    char key[64] = {};
    // Gathers one state per record in reading order, so a single comparison covers both the lists
    // that change and those that do not.
    std::string states;
    while (dbi_read(h, DBI_NEXT, key, 1, 0, row.data(), 256) >= 0) states += row[178];
    dbi_close(h, 0);
    EXPECT_EQ(states, "XXX  ");
}

// The balance goes from 100 to 140 with the first value of 40. The second call gives 55 against a
// previous 40 and adds only the 15 between them. The credit note's change from 25 to 30 is then
// taken off as 5, which leaves 150.
TEST_F(OrderInputPlus, CustomerOrderValueAddsTheWholeValueFirstThenTheChange) {
    slcust_row c{};
    field_set(c.customer, "C7");
    c.balance = 100;
    const std::string customers = path("SLFILESDD", "slcust.m");
    put_row(customers.c_str(), c);
    ophead_row h{};
    field_set(h.customer, "C7");
    const std::string sl = dir("SLFILESDD");
    slcust_row buffer{};
    int handle = 5, first = 1;
    EXPECT_EQ(opplus_customer_order_value(sl.c_str(), &handle, &buffer, &h, &first, 40, 0), 0);
    // The call clears the flag itself, so a caller that keeps the variable between calls gets the
    // change from then on. The handle, too, comes back as -1 and not as the 5 passed in.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(opplus_customer_order_value(sl.c_str(), &handle, &buffer, &h, &first, 55, 40), 0);
    // A credit note takes its change off.
    EXPECT_GE(opplus_customer_order_value_signed(&h, &buffer, sl.c_str(), &handle, 1, &first, 30, 25), 0);
    // Opened here because the balance has to be right in the stored customer; the buffer passed to
    // the calls proves nothing about the table.
    const int r = dbi_open(customers.c_str(), 0, 0, 0);
    char key[16] = "C7";
    slcust_row stored{};
    ASSERT_GE(dbi_read(r, DBI_EQUAL, key, 1, 0, &stored, sizeof stored), 0);
    dbi_close(r, 0);
    EXPECT_DOUBLE_EQ(stored.balance, 100 + 40 + 15 - 5);
}

// Forward stock of 12 becomes 12 allocated although only 5 are free: without the back order option
// the quantity is not split. The free quantity is still reported, as 5 units less 0 allocated.
TEST_F(OrderInputPlus, ForwardOrderLinesAreAllocatedAgainWithoutBackOrderOption) {
    const std::string stock_path = path("STFILESDD", "stock.m");
    const std::string lines = path("OPFILESDD", "opdet.m");
    stock_row s = stock("W1", "P1", 5, 0);
    s.forward_order_qty = 12;
    put_row(stock_path.c_str(), s);
    opdet_row service = line("200       0001", "S", "", "SERV", 2);
    opdet_row product = line("200       0002", "P", "W1", "P1", 12);
    field_set(product.line_state, " ");
    put_row(lines.c_str(), service);
    put_row(lines.c_str(), product);
    // Order 2000 begins with the same digits as order 200. Were its line of 99 taken in, the count
    // would be 3 and the allocated quantity would be far above 12.
    put_row(lines.c_str(), line("2000      0001", "P", "W1", "P1", 99));
    const child_result r = in_process([&] {
        const int sh = dbi_open(stock_path.c_str(), 1, 0, 1);
        const int lh = dbi_open(lines.c_str(), 1, 0, 1);
        stock_row buffer{};
        opdet_row line_buffer{};
        int count = 0, decimals = 0;
        double free = 0;
        opplus_convert_from_forward(&buffer, &line_buffer, "200", nullptr, nullptr, "0", nullptr, "", sh, lh, &count,
                                    &decimals, -1, 0, &free);
        // The service line is counted along with the product line, although it has no stock to
        // move.
        EXPECT_EQ(count, 2);
        EXPECT_DOUBLE_EQ(free, 5);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const stock_row after = stored_stock("W1P1");
    EXPECT_DOUBLE_EQ(after.allocated_qty, 12);  // whatever the free stock
    EXPECT_DOUBLE_EQ(after.forward_order_qty, 0);
}

}  // namespace

namespace {

// An empty next leaves the successor fields blank, which ends the chain at this product. An empty
// start date means the successor already applies, as the step from A to B shows.
stock_row successor_of(const char* product, const char* next, const char* start = "") {
    stock_row s = stock("W1", product, 0, 0);
    if (*next) {
        std::memcpy(s.super_ware, "W1", 2);
        field_set(s.super_prod, next);
    }
    field_set(s.super_date, start);
    return s;
}

// From A, two F9 answers lead through B to C, whose own successor starts only tomorrow, so D is
// not offered. X and Y point at each other: after one F9 moves to Y the walk has to end, as the
// script holds no second answer. A successor without a stock record brings a popup and leaves the
// line on M.
TEST_F(OrderInputPlus, SuccessorsAreFollowedWhileAcceptedAndStarted) {
    const std::string stock_path = path("STFILESDD", "stock.m");
    const std::string tomorrow = datconv(today() + 1), yesterday = datconv(today() - 1);
    put_row(stock_path.c_str(), successor_of("A", "B"));
    put_row(stock_path.c_str(), successor_of("B", "C", yesterday.c_str()));
    put_row(stock_path.c_str(), successor_of("C", "D", tomorrow.c_str()));
    put_row(stock_path.c_str(), successor_of("D", ""));
    put_row(stock_path.c_str(), successor_of("X", "Y"));
    put_row(stock_path.c_str(), successor_of("Y", "X"));
    put_row(stock_path.c_str(), successor_of("M", "GONE"));
    struct row {
        const char* what;
        const char* from;
        const char* script;
        const char* product;
        const char* popup;
    } cases[] = {
        {"two accepted, the third not started", "A", "F9\nF9\n", "C", ""},
        {"the first refused", "A", "F1\n", "A", ""},
        {"a circle of successors ends", "X", "F9\n", "Y", ""},
        {"a missing successor", "M", "ENTER\n", "M", "POPUP missing_super"},
    };
    for (const auto& c : cases) {
        const child_result r = in_process([&] {
            const int h = dbi_open(stock_path.c_str(), 1, 0, 1);
            // Starts from the stored record because the walk reads the successor fields out of
            // this buffer, and each accepted step replaces it.
            stock_row s = stored_stock((std::string("W1") + c.from).c_str());
            opdet_row l = line("1         0001", "P", "W1", c.from, 1);
            char key[23] = {};
            long date = 0, now = 0;
            opplus_supersession(&s, &l, nullptr, "0", nullptr, key, "legend", h, &date, &now, nullptr, 1);
            EXPECT_EQ(now, today());
            EXPECT_EQ(rtrim(field_text(l.product)), c.product) << c.what;
            EXPECT_EQ(rtrim(field_text(s.product)), c.product) << c.what;
        }, c.script);
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        if (*c.popup) { EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.what << r.transcript; }
    }
}

// The line of 10 had 6 allocated and 4 on back order. Converting takes both back out of the stock
// record, giving 6 - 6 = 0 and 4 - 4 = 0, and puts the full 10 on forward order. The line's own
// allocation and state are cleared and the header's status goes from 2 to 1.
TEST_F(OrderInputPlus, ConversionToAForwardOrderMovesProductLinesToForwardStock) {
    const std::string stock_path = path("STFILESDD", "stock.m");
    const std::string lines = path("OPFILESDD", "opdet.m");
    const std::string headers = path("OPFILESDD", "ophead.m");
    stock_row s = stock("W1", "P1", 20, 6);
    s.back_order_qty = 4;
    put_row(stock_path.c_str(), s);
    opdet_row product = line("400       0001", "P", "W1", "P1", 10, 6);
    field_set(product.line_state, "B");
    put_row(lines.c_str(), product);
    put_row(lines.c_str(), line("400       0002", "S", "", "SERV", 1, 1));
    ophead_row h{};
    field_set(h.order_number, "400");
    field_set(h.status, "2");
    put_row(headers.c_str(), h);
    // The refusal with F1 runs first on the same rows, and the conversion with F9 then has to find
    // the stock, line and header as they were put.
    for (const char* script : {"F1\n", "F9\n"}) {
        const child_result r = in_child([&] {
            const int sh = dbi_open(stock_path.c_str(), 1, 0, 1);
            const int lh = dbi_open(lines.c_str(), 1, 0, 1);
            const int hh = dbi_open(headers.c_str(), 1, 0, 1);
            char key[16] = "400";
            ophead_row header{};
            // The header is read with a lock because the conversion changes its status. A failed
            // ASSERT here leaves only the lambda, not the whole test.
            ASSERT_GE(dbi_read(hh, DBI_EQUAL, key, 1, 1, &header, sizeof header), 0);
            stock_row buffer{};
            opdet_row line_buffer{};
            opplus_convert_to_forward(&buffer, &header, &line_buffer, "400", nullptr, "0", nullptr, sh, lh, hh, -1,
                                      nullptr);
        }, script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("Convert this order to a forward order?"), std::string::npos) << r.transcript;
    }
    const stock_row after = stored_stock("W1P1");
    EXPECT_DOUBLE_EQ(after.allocated_qty, 0);
    EXPECT_DOUBLE_EQ(after.back_order_qty, 0);
    EXPECT_DOUBLE_EQ(after.forward_order_qty, 10);
    const int lh = dbi_open(lines.c_str(), 0, 0, 0);
    char key[32] = "400       0001";
    opdet_row stored{};
    ASSERT_GE(dbi_read(lh, DBI_EQUAL, key, 1, 0, &stored, sizeof stored), 0);
    EXPECT_DOUBLE_EQ(stored.allocated_qty, 0);
    EXPECT_EQ(rtrim(field_text(stored.line_state)), "");
    std::snprintf(key, sizeof key, "400       0002");
    ASSERT_GE(dbi_read(lh, DBI_EQUAL, key, 1, 0, &stored, sizeof stored), 0);
    EXPECT_DOUBLE_EQ(stored.allocated_qty, 1);  // a service is left alone
    dbi_close(lh, 0);
    const int hh = dbi_open(headers.c_str(), 0, 0, 0);
    std::snprintf(key, sizeof key, "400");
    ophead_row header{};
    ASSERT_GE(dbi_read(hh, DBI_EQUAL, key, 1, 0, &header, sizeof header), 0);
    dbi_close(hh, 0);
    EXPECT_EQ(rtrim(field_text(header.status)), "1");
}

}  // namespace

namespace {

// ENTER picks the first kind of browse, and F9 in it chooses the product. Leaving at either step
// returns 1 and keeps the line on OLD.
TEST_F(OrderInputPlus, ProductBrowseFillsTheLineWhenAProductIsChosen) {
    const std::string stock_path = path("STFILESDD", "stock.m");
    stock_row a = stock("W1", "AXLE", 0, 0);
    field_set(a.alpha_code, "AX");
    stock_row b = stock("W1", "BOLT", 0, 0);
    field_set(b.alpha_code, "BO");
    put_row(stock_path.c_str(), a);
    put_row(stock_path.c_str(), b);
    struct row {
        const char* what;
        const char* script;
        int result;
        const char* product;
    } cases[] = {
        {"by stock key, chosen", "ENTER\nF9\n", 0, "BOLT"},
        {"by stock key, left", "ENTER\nF1\n", 1, "OLD"},
        {"no browse chosen", "F1\n", 1, "OLD"},
    };
    for (const auto& c : cases) {
        const child_result r = in_process([&] {
            const int h = dbi_open(stock_path.c_str(), 0, 0, 0);
            stock_row buffer{};
            opdet_row l = line("1         0001", "P", "W1", "OLD", 1);
            // Opens the browse at BOLT. AXLE sorts before it, so a browse that ignored the key
            // would return the wrong product.
            char key[23] = "W1BOLT";
            EXPECT_EQ(opplus_product_browse(h, &buffer, &l, 2, key), c.result) << c.what;
            EXPECT_EQ(rtrim(field_text(l.product)), c.product) << c.what;
            if (c.result == 0) {
                // On return the key is padded to its full 22 characters, ready for a read of the
                // stock record.
                EXPECT_EQ(std::string(key), "W1BOLT                ") << c.what;
                EXPECT_EQ(rtrim(field_text(l.description)), "Desc BOLT") << c.what;
            }
        }, c.script);
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
    }
}

}  // namespace

namespace {

// After a choice the typed address stays, and the customer's alpha is taken only if the header had
// none. Without a choice the restore flag decides: -1 reads the stored header again and brings
// back C9 and its street, while 0 empties the account and address.
TEST_F(OrderInputPlus, CustomerEntryTakesTheChosenCustomerOrRestoresTheHeader) {
    const std::string customers = path("SLFILESDD", "slcust.m");
    for (const char* code : {"C1", "C2"}) {
        slcust_row c{};
        field_set(c.customer, code);
        field_set(c.alpha, std::string("ALPHA") + code);
        put_row(customers.c_str(), c);
    }
    const std::string headers = path("OPFILESDD", "ophead.m");
    // Differs from the header in use in both customer and address, so a reread can be told from
    // values that were simply kept.
    ophead_row stored{};
    field_set(stored.order_number, "77");
    field_set(stored.customer, "C9");
    field_set(stored.address1, "Stored street");
    put_row(headers.c_str(), stored);
    struct row {
        const char* what;
        const char* script;
        const char* kept_alpha;
        int restore;
        int not_chosen;
        const char* customer;
        const char* alpha;
        const char* address;
    } cases[] = {
        {"chosen, alpha from the customer", "F9\nF9\n", "", 0, 0, "C2", "ALPHAC2", "Typed street"},
        {"chosen, typed alpha kept", "F9\nF9\n", "KEEP", 0, 0, "C2", "KEEP", "Typed street"},
        {"left, header read again", "F1\n", "", -1, 1, "C9", "", "Stored street"},
        {"left, account emptied", "F1\n", "", 0, 1, "", "", ""},
    };
    for (const auto& c : cases) {
        const child_result r = in_process([&] {
            const int hh = dbi_open(headers.c_str(), 0, 0, 0);
            const int ch = dbi_open(customers.c_str(), 0, 0, 0);
            ophead_row h{};
            field_set(h.order_number, "77");
            field_set(h.customer, "C2");
            field_set(h.cust_alpha, c.kept_alpha);
            field_set(h.address1, "Typed street");
            slcust_row customer{};
            // Neither starting value is one the call should leave, so both outputs are known to be
            // set on each path.
            int result = 0, not_chosen = -5;
            EXPECT_EQ(opplus_customer_entry(&result, &h, hh, ch, &customer, c.restore, "77", &not_chosen), 0);
            EXPECT_EQ(result, -1);
            EXPECT_EQ(not_chosen, c.not_chosen) << c.what;
            EXPECT_EQ(rtrim(field_text(h.customer)), c.customer) << c.what;
            // The alpha is compared only after a choice; for the cases that leave, the customer
            // and the address tell the outcome.
            if (!c.not_chosen) { EXPECT_EQ(rtrim(field_text(h.cust_alpha)), c.alpha) << c.what; }
            EXPECT_EQ(rtrim(field_text(h.address1)), c.address) << c.what;
        }, c.script);
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
    }
}

}  // namespace
