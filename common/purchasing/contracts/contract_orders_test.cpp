// Orders against contract lines on the temporary company: the checks of a
// new order line, the booking of its actuals and completion, the comment
// lines added to the order, and the tests of receipts and products.
#include "common/purchasing/contracts/contract_orders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/purchasing/contracts/contract_test_rows.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "tables/purchase_orders.h"

namespace {

using namespace common_test;
using namespace contract_test;

TempCompanyEnvironment* const company = temp_company();

class ContractOrders : public ::testing::Test {
protected:
    // GoogleTest runs this before each test, so every case starts with no contracts and can use
    // the number K1 again. The mode, the project and the decimals are set afresh too, so no test
    // depends on what another one left behind.
    void SetUp() override {
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        contract_mode_set(true);
        contract_decimals_set(2, 2);
    }
    // Reads the header back from the file, so the tests see what a booking stored and not a copy
    // in memory. EXPECT_GE only records a failed read; the struct still goes back to the caller.
    static contract_header header(const char* number) {
        contract_header h{};
        contract_header_terms t{};
        EXPECT_GE(contract_header_read(3, number, 0, h, t), 0);
        return h;
    }
    static contract_header_terms terms(const char* number) {
        contract_header h{};
        contract_header_terms t{};
        contract_header_read(3, number, 0, h, t);
        return t;
    }
    // Reads line n back from the file. The terms are optional for the caller: without t they go to
    // a scratch struct, because the read is given somewhere to put them either way.
    static contract_line line(const char* contract, int n, contract_line_terms* t = nullptr) {
        contract_line l{};
        contract_line_terms scratch{};
        contract_line_read(FileOpen(POSCHEDD_FILE, 3), contract_line_key(contract, nullptr, n).c_str(), &l,
                           t ? t : &scratch);
        return l;
    }
};

// Each case is one contract with one line, and only contract_date_check is called. The value and
// quantity messages expected from it show that it goes on to those checks once the dates pass.
TEST_F(ContractOrders, TheChecksOfANewOrderLine) {
    const long end = today() + 10;
    struct {
        const char* name;
        double max_value, value, max_action;
        double max_qty, line_qty, price;
        double order_qty;
        long order_date;
        const char* message;
    } cases[] = {
        {"value over the ceiling", 1000, 990, 0, 0, 0, 1, 20, today(), "contract_val"},
        {"value up to the ceiling", 1000, 990, 0, 0, 0, 1, 10, today(), ""},
        {"quantity beyond the contract", 0, 0, 0, 100, 0, 1, 101, today(), "contract_qty"},
        {"quantity up to the contract", 0, 0, 0, 100, 0, 1, 100, today(), ""},
        {"on the line's end date", 0, 0, 0, 0, 0, 1, 1, end, ""},
        {"the day after the end date", 0, 0, 0, 0, 0, 1, 1, end + 1, "invalid_con_date"},
        {"value action reached", 0, 0, 50, 0, 0, 10, 6, today(), "contract_val_act"},
        {"zero ceilings switch the checks off", 0, 1e9, 0, 0, 1e9, 1e6, 1e6, today(), ""},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", c.max_value, c.value, c.max_action);
        put_line("K1", {1, 'P', "P1", c.max_qty, c.price, 0, c.line_qty, 'N', today() - 5, end});
        contract_line_terms t{};
        const contract_line l = line("K1", 1, &t);
        contract_header h{};
        contract_header_terms ht{};
        contract_header_read(3, "K1", 0, h, ht);
        // Starts empty because an accepted line must leave the buffer alone; the comparison with
        // "" below relies on that.
        char message[CONTRACT_MESSAGE] = "";
        // The reference holds the ten characters of the order number and no line, the form for an
        // order line that has no number yet.
        const int ok = contract_date_check(h, ht, l, t, c.order_qty, c.order_date, message, "PO1       ");
        EXPECT_EQ(ok, c.message[0] ? 0 : -1) << c.name;
        EXPECT_STREQ(message, c.message) << c.name;
    }
}

TEST_F(ContractOrders, StatusChecksRefuseSuspendedAndComplete) {
    contract_header h{};
    contract_header_terms t{};
    h.suspended = 'N';
    t.complete[0] = 'N';
    char m[CONTRACT_MESSAGE] = "";
    EXPECT_EQ(contract_status_check(h, t, m), -1);
    h.suspended = 'Y';
    EXPECT_EQ(contract_status_check(h, t, m), 0);
    EXPECT_STREQ(m, "contract_status");
    contract_line l{};
    contract_line_terms lt{};
    // The line is not suspended here, so the complete flag alone must cause the refusal.
    lt.complete[0] = 'Y';
    EXPECT_EQ(contract_line_status_check(l, lt, m), 0);
    EXPECT_STREQ(m, "contract_line_status");
}

TEST_F(ContractOrders, ActualsCompleteTheLineAndTheContractWithTheLastOpenLine) {
    put_header("K1", 0, 0);
    put_line("K1", {1, 'P', "P1", 100, 2, 10});
    put_line("K1", {2, 'P', "P2", 50, 1});
    put_line("K1", {3, 'C', "", 0, 0});

    EXPECT_EQ(contract_actuals_update("K1", "0001", "PO1       0001", 0, 1, 100), 1);
    contract_line_terms t{};
    EXPECT_DOUBLE_EQ(line("K1", 1, &t).quantity, 100);
    EXPECT_EQ(t.complete[0], 'Y');
    EXPECT_EQ(terms("K1").complete[0], 'N');
    EXPECT_DOUBLE_EQ(header("K1").value, 180);  // 100 x 2 less 10 %

    // The last open line fills up, so both flags come back: 1 + 2 = 3. The contract's value is now
    // 180 + 50 x 1 = 230.
    EXPECT_EQ(contract_actuals_update("K1", "0002", "PO1       0002", 0, 1, 50), 3);
    EXPECT_EQ(terms("K1").complete[0], 'Y');
    contract_po_link link{};
    ASSERT_TRUE(contract_link_of_order_line("PO1       0002", link));
    // Reads 14 characters from the start of the contract field and so runs on into the line number
    // stored right behind it: ten for the padded contract, four for the line.
    EXPECT_EQ(std::string(link.contract, 14), "K1        0002");

    // A removed order line takes its value back and its link goes.
    contract_actuals_update("K1", "0002", "PO1       0002", 1, 1, -50);
    EXPECT_DOUBLE_EQ(header("K1").value, 180);
    EXPECT_DOUBLE_EQ(line("K1", 2).quantity, 0);
    EXPECT_FALSE(contract_link_of_order_line("PO1       0002", link));
}

// The call-off text sets how far below the maximum a line already counts as complete. "-10" is an
// amount, giving a lower limit of 100 - 10 = 90; "-%5" is a percentage, giving 95. Each limit is
// tried one below and exactly on it.
TEST_F(ContractOrders, TheCallOffToleranceDecidesWhenALineIsComplete) {
    // Maximum 100 on each case; the order books `ordered` at once.
    struct {
        const char* tolerance;
        double ordered;
        int flags;  // 1 line complete; the contract's only line, so also 2
    } cases[] = {
        {"", 10, 0},  // blank: no difference allowed, the first order leaves it open
        {"", 99, 0},
        {"", 100, 3},
        {"-10", 89, 0},
        {"-10", 90, 3},
        {"-%5", 94, 0},
        {"-%5", 95, 3},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        line_spec spec{1, 'P', "P1", 100, 1};
        spec.call_off = c.tolerance;
        put_line("K1", spec);
        // The contract has a single line, so completing it completes the contract as well, and the
        // flags are either 0 or 3.
        EXPECT_EQ(contract_actuals_update("K1", "0001", "PO1       0001", 0, 1, c.ordered), c.flags)
            << "'" << c.tolerance << "' " << c.ordered;
        contract_line_terms t{};
        line("K1", 1, &t);
        EXPECT_EQ(t.complete[0], c.flags ? 'Y' : 'N') << "'" << c.tolerance << "' " << c.ordered;
    }
    // A blank tolerance refuses an order beyond the maximum and takes one up to it.
    char m[CONTRACT_MESSAGE] = "";
    // Built in memory without any file: the zeroed terms supply the blank tolerance, and nothing
    // is ordered yet, so the quantity passed in is the whole total.
    contract_line l{};
    contract_line_terms t{};
    l.max_qty = 100;
    l.unit_qty_decimals[0] = '0';
    EXPECT_EQ(contract_qty_tolerance_check(l, t, 101, m), 0);
    EXPECT_STREQ(m, "contract_qty");
    EXPECT_EQ(contract_qty_tolerance_check(l, t, 100, m), -1);
}

// A maximum quantity of 0 means the line cannot fill up, so only the value can close the contract:
// 10 x 10 reaches the ceiling of 100. Flag 2 therefore comes back without flag 1.
TEST_F(ContractOrders, ValueCeilingReachedCompletesTheContract) {
    put_header("K1", 100, 0);
    put_line("K1", {1, 'P', "P1", 0, 10});
    EXPECT_EQ(contract_actuals_update("K1", "0001", "PO1       0001", 0, 1, 10), 2);
    EXPECT_EQ(terms("K1").complete[0], 'Y');
}

TEST_F(ContractOrders, CommentLinesGoAfterTheOrdersLastLine) {
    put_header("K1", 0, 0);
    put_line("K1", {1, 'P', "P1", 1, 1});
    put_line("K1", {2, 'C', "A", 0, 0});
    put_line("K1", {3, 'C', "B", 0, 0});
    for (int n : {1, 2}) {
        podet_row po{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10s%4d", "PO1", n);
        std::memcpy(po.order_no, key, 14);
        po.line_type[0] = 'P';
        put_row(path_of(47, "podet.m").c_str(), po);
    }
    // Only the two 'C' lines are copied, and the material line is left out. They take the numbers
    // after the order's last line, 3 and 4, in contract order.
    EXPECT_EQ(contract_comments_to_po("PO1", "K1"), 2);
    podet_row po{};
    char key[16] = "PO1          3";
    // ASSERT stops the test when the row is missing, so the checks below cannot run on an unread
    // struct.
    ASSERT_GE(ARead(FileOpen(47, 3), DBI_EQUAL, key, 1, 0, &po, sizeof po), 0);
    EXPECT_EQ(po.line_type[0], 'C');
    EXPECT_EQ(std::string(rtrim(field_text(po.long_description))), "comment A");
    char key4[16] = "PO1          4";
    ASSERT_GE(ARead(FileOpen(47, 3), DBI_EQUAL, key4, 1, 0, &po, sizeof po), 0);
    EXPECT_EQ(std::string(rtrim(field_text(po.long_description))), "comment B");
}

TEST_F(ContractOrders, ProductsOnTheContractAndTheRowPrefill) {
    put_header("K1", 0, 0);
    put_line("K1", {1, 'P', "BOLT", 1, 1});
    put_line("K1", {2, 'S', "FREIGHT", 1, 1});
    podet_row po{};
    field_set(po.warehouse, "01");
    field_set(po.product, "BOLT");
    // The two functions answer differently: -1 means found here, 1 means found in
    // contract_lists_item. The second also asks for kind 'M' where the contract line has type 'P'.
    EXPECT_EQ(contract_line_for_product('P', "K1", po), -1);
    EXPECT_EQ(contract_lists_item("K1", po, 'M'), 1);
    // The product is on the contract, but on a material line, so asking for a service line finds
    // nothing.
    EXPECT_EQ(contract_line_for_product('S', "K1", po), 0);
    EXPECT_EQ(contract_line_for_product('C', "K1", po), 0);
    field_set(po.product, "NUT");
    EXPECT_EQ(contract_lists_item("K1", po, 'M'), 0);

    podet_row fresh{};
    field_set(fresh.product, "BOLT");
    // Only the product is known beforehand; the single contract line that matches it supplies the
    // warehouse. NUT matches no line, so the second call reports 0.
    EXPECT_EQ(contract_product_prefill("K1", fresh), 1);
    EXPECT_EQ(std::string(fresh.warehouse, 2), "01");
    field_set(fresh.product, "NUT");
    EXPECT_EQ(contract_product_prefill("K1", fresh), 0);
}

TEST_F(ContractOrders, LinksOfAnOrderAreErased) {
    put_header("K1", 0, 0);
    // No maximum quantity, so the first booking leaves the line open and a second order can be
    // booked against it.
    put_line("K1", {1, 'P', "P1", 0, 1});
    contract_actuals_update("K1", "0001", "PO1       0001", 0, 1, 1);
    contract_actuals_update("K1", "0001", "PO2       0001", 0, 1, 1);
    // Both orders hang on the same contract line, so this proves that the links are picked by
    // order and not by contract. The order number is passed here without its padding.
    EXPECT_EQ(contract_links_delete("PO1"), 0);
    contract_po_link link{};
    EXPECT_FALSE(contract_link_of_order_line("PO1       0001", link));
    EXPECT_TRUE(contract_link_of_order_line("PO2       0001", link));
}

}  // namespace
