// Landed costs on a temporary company: the costs of a code, the landed
// cost rows of a receipt, the actual-cost form, and the lines a purchase
// receipt with landed costs posts.
#include "common/stock/stock_posting/landed_costs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_posting/posting_test_support.h"
#include "common/stock/stock_posting/stock_posting.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/second_company.h"
#include "records/testing/read_back.h"
#include "tables/stock.h"
#include "tables/stock_posting.h"

namespace {

using namespace common_test;
using read_back::rows_of;
using namespace posting_test;

// Checks the landed costs from the code row through to the posted lines, against real tables of a
// temporary company. The fixture empties the tables, sets the decimals and stores three codes
// before each test. The tests that calculate clear the shared block, set a code key, run the
// calculation and then look at the block, the stored rows or the transcript of the form. Four of
// the tests do this inside in_process and require status 0, so that a failure there shows its
// transcript. The last one switches between two companies to prove that the block does not carry
// over.
TempCompanyEnvironment* const company = temp_company();

// One cost of a code as a test writes it. The pointers are not owned; the tests pass string
// literals.
struct cost_spec {
    double amount;
    const char* percent;
    const char* basis;
    const char* debit;
    const char* credit;
};

// A landed-cost code of up to four costs.
void put_code(const char* key, std::vector<cost_spec> costs) {
    poadmat_row row{};
    field_set(row.landed_key, key);
    const size_t amount_at[4] = {offsetof(poadmat_row, amount_1), offsetof(poadmat_row, amount_2),
                                 offsetof(poadmat_row, amount_3), offsetof(poadmat_row, amount_4)};
    char* percent[4] = {row.percent_1, row.percent_2, row.percent_3, row.percent_4};
    char* basis[4] = {row.basis_1, row.basis_2, row.basis_3, row.basis_4};
    char* debit[4] = {row.debit_acc_1, row.debit_acc_2, row.debit_acc_3, row.debit_acc_4};
    char* credit[4] = {row.credit_acc_1, row.credit_acc_2, row.credit_acc_3, row.credit_acc_4};
    for (size_t i = 0; i < costs.size() && i < 4; ++i) {
        // The amount columns of the packed row may be misaligned, so the double is copied byte by
        // byte.
        std::memcpy(reinterpret_cast<char*>(&row) + amount_at[i], &costs[i].amount, sizeof(double));
        field_set(percent[i], 2, costs[i].percent);
        field_set(basis[i], 5, costs[i].basis);
        field_set(debit[i], 17, costs[i].debit);
        field_set(credit[i], 17, costs[i].credit);
    }
    put_row("po/poadmat.m", row);
}

class LandedCosts : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests count rows and compare whole tables, so rows left by an earlier test would make
        // them fail.
        for (const char* t : {"po/poadmat.m", "po/polandc.m", "po/polndn.m", "st/stnlmov.m"}) clear_table(t);
        set_projects({});
        // Two decimals let 10.5 through unrounded; landed_block_clear picks this key up.
        set_key("STVALDEC", "2");
        set_key("LOCALDEC", "2");
        // A fixed cost of 10, then 5 percent of that cost plus the receipt value: on a receipt of
        // 200 this is 10 and 10.5.
        put_code("FRTDUT", {{10, "N", "", "D1", "C1"}, {5, "Y", "1V", "D2", "C2"}});
        // The first cost is a percentage of the second, which is worked out after it.
        put_code("LATER ", {{10, "Y", "2", "D1", "C1"}, {7, "N", "", "D2", "C2"}});
        // Has an amount but no accounts, so the actual-cost form has nothing to ask.
        put_code("NOACC ", {{10, "N", "", "", ""}});
    }
};

TEST_F(LandedCosts, ModeOfTheSystemKey) {
    EXPECT_EQ(landed_cost_mode("ACTUAL"), 2);
    EXPECT_EQ(landed_cost_mode("ESTIMATED"), 1);
    EXPECT_EQ(landed_cost_mode(""), 0);
    // Null returns before any text is built from it, a different path from the empty string above.
    EXPECT_EQ(landed_cost_mode(nullptr), 0);
}

// The found value is both the expected return value and the expected flag in the block: -1 for a
// code that exists, 0 for one that does not.
struct calc_case {
    const char* name;
    const char* code;
    double value;
    int found;
    double costs[4];
};

TEST_F(LandedCosts, CostsAreFixedOrAPercentageOfTheirBasis) {
    // For "LATER " the first cost is 10 percent of a second cost still at 0, hence 0, and then the
    // second becomes 7. The missing code shows zeros because the block was cleared first.
    const std::vector<calc_case> cases = {
        {"5 % of cost 1 and the value", "FRTDUT", 200, -1, {10, 10.5, 0, 0}},
        {"a later cost counts as not computed yet", "LATER ", 200, -1, {0, 7, 0, 0}},
        {"a missing code", "NONE  ", 200, 0, {0, 0, 0, 0}},
    };
    for (const calc_case& c : cases) {
        const child_result r = in_process([&] {
            // Must come before the key is set, since clearing blanks the key, and it stops one
            // case's costs from entering the next case's basis.
            landed_block_clear();
            landed_cost_block& b = landed_block();
            field_set(b.code.landed_key, c.code);
            EXPECT_EQ(landed_cost_calc(FileOpen(549, 1), b, c.value, "CALC"), c.found) << c.name;
            EXPECT_EQ(b.found, c.found) << c.name;
            for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(b.cost[i], c.costs[i]) << c.name << " cost " << i + 1;
        });
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
    }
}

TEST_F(LandedCosts, AReceiptRowIsWrittenOnlyForAFoundCode) {
    const child_result r = in_process([] {
        landed_block_clear();
        landed_cost_block& b = landed_block();
        const int handle = dbi_open("po/polandc.m", 1, 0, 1);
        const int actual_handle = dbi_open("po/polndn.m", 1, 0, 1);
        landed_order_fields order;
        // The apostrophe checks that such text comes back unchanged from the table.
        order.po_number = "PO'1";
        field_set(b.code.landed_key, "NONE");
        landed_cost_calc(FileOpen(549, 1), b, 200, "CALC");
        // The code is missing, so nothing may be written; the count of one row further down
        // confirms it.
        EXPECT_EQ(landed_estimate_write(handle, "GRN1", "B00001", "SUPP1", order, product(), "05/03/24", "", 200,
                                        "4", b),
                  0);
        field_set(b.code.landed_key, "FRTDUT");
        landed_cost_calc(FileOpen(549, 1), b, 200, "CALC");
        EXPECT_EQ(landed_estimate_write(handle, "GRN1", "B00001", "SUPP1", order, product(), "05/03/24", "FURTHER",
                                        200, "4.5", b),
                  1);
        // Indexes run from 0, so these are actual costs 1 and 7 and further amount 2.
        b.actual[0] = 3;
        b.actual[6] = 4;
        b.further[1] = 1.5;
        // The block holds accounts from cost 5 on, so index 2 belongs to cost 7.
        field_set(b.debit_acc[2], 17, "D7");
        EXPECT_EQ(landed_actual_write(actual_handle, "GRN2", "B00002", "SUPP1", order, product(), "05/03/24", "", 200,
                                      9, b),
                  1);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto rows = rows_of<polandc_row>("po/polandc.m");
    ASSERT_EQ(rows.size(), 1u);
    const polandc_row& row = rows[0];
    EXPECT_EQ(trimmed(field_text(row.receipt_ref)), "GRN1");
    EXPECT_EQ(trimmed(field_text(row.po_number)), "PO'1");
    EXPECT_EQ(trimmed(field_text(row.product)), "WIDGET");
    EXPECT_EQ(trimmed(field_text(row.warehouse)), "W1");
    EXPECT_EQ(trimmed(field_text(row.debit_acc_2)), "D2");
    EXPECT_EQ(trimmed(field_text(row.credit_acc_1)), "C1");
    // The cast makes an aligned copy, because the comparison takes its arguments by reference and
    // a packed field cannot be bound that way.
    EXPECT_DOUBLE_EQ(double(row.cost_2), 10.5);
    EXPECT_DOUBLE_EQ(double(row.receipt_value), 200);
    EXPECT_DOUBLE_EQ(double(row.quantity), 4.5);
    const auto actual = rows_of<polndn_row>("po/polndn.m");
    ASSERT_EQ(actual.size(), 1u);
    EXPECT_EQ(trimmed(field_text(actual[0].debit_acc_1)), "D1");
    EXPECT_EQ(trimmed(field_text(actual[0].debit_acc_7)), "D7");
    EXPECT_DOUBLE_EQ(double(actual[0].actual_7), 4);
    EXPECT_DOUBLE_EQ(double(actual[0].further_total), 1.5);
    // 200 + 3 + 4; the further amount of 1.5 must not be in it.
    EXPECT_DOUBLE_EQ(double(actual[0].landed_value), 207);
    EXPECT_DOUBLE_EQ(double(actual[0].second_amount), 9);
}

TEST_F(LandedCosts, TheActualCostFormAsksTheCostsThatHaveAnAccount) {
    child_result r = in_process([] {
        landed_block_clear();
        landed_cost_block& b = landed_block();
        field_set(b.code.landed_key, "FRTDUT");
        // In "READ" mode the 10 and 5 percent of the code are not used; the costs are what the
        // form returns.
        landed_cost_calc(FileOpen(549, 1), b, 200, "READ");
        EXPECT_DOUBLE_EQ(b.cost[0], 12.34);
        // Cost 2 has an account and is on the form, but nothing was typed for it, so accepting
        // stores 0.
        EXPECT_DOUBLE_EQ(b.cost[1], 0);
    }, "=12.34\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("READ actual_costs.act_cost_1"), std::string::npos) << r.transcript;
    // F1 leaves the costs as they were; a code without accounts asks nothing.
    r = in_process([] {
        landed_block_clear();
        landed_cost_block& b = landed_block();
        field_set(b.code.landed_key, "FRTDUT");
        // A value that neither the code nor the typed 99 could produce, so finding it afterwards
        // proves that F1 changed nothing.
        b.cost[0] = 1;
        landed_cost_calc(FileOpen(549, 1), b, 200, "READ");
        EXPECT_DOUBLE_EQ(b.cost[0], 1);
        field_set(b.code.landed_key, "NOACC");
        landed_cost_calc(FileOpen(549, 1), b, 200, "READ");
    }, "=99\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    const size_t first = r.transcript.find("READ actual_costs");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    // The search starts one past the first match. F1 ends the first form at its first field, so a
    // second READ could only mean that more was asked than expected.
    EXPECT_EQ(r.transcript.find("READ actual_costs", first + 1), std::string::npos) << "the code without accounts asked";
}

TEST_F(LandedCosts, APurchaseReceiptPostsItsValueLessTheCostsAndALinePairPerCost) {
    set_key("STNLMOVTYP", "N");
    set_key("STNLBSACC", "1000");
    set_key("STNLPORACC", "2000");
    struct receipt_case {
        const char* name;
        const char* code;
        int cost_update_mode;
        const char* legal_paper;  // LEGALPAPER, and a legal-paper share of 20.5 with it
        std::vector<line> lines;
    };
    // The receipt is worth 120.5 and the costs come to 10 + 10.5 = 20.5, so 100 is left for the
    // stock lines. In the third case the same 20.5 comes off as the legal-paper share, with no
    // cost lines. With cost update mode 2 the stock lines keep 120.5 and the cost pairs are still
    // posted.
    const std::vector<receipt_case> cases = {
        {"estimated costs",
         "FRTDUT",
         0,
         "",
         {{"1000", 100}, {"2000", -100}, {"C1", -10}, {"C2", -10.5}, {"D1", 10}, {"D2", 10.5}}},
        {"no code: nothing more", "NONE", 0, "", {{"1000", 120.5}, {"2000", -120.5}}},
        {"the legal-paper share is not stock value", "NONE", 0, "INVOICE", {{"1000", 100}, {"2000", -100}}},
        {"standard cost keeps the whole value",
         "FRTDUT",
         2,
         "",
         {{"1000", 120.5}, {"2000", -120.5}, {"C1", -10}, {"C2", -10.5}, {"D1", 10}, {"D2", 10.5}}},
    };
    for (const receipt_case& c : cases) {
        // Each case compares the complete table, so the lines of the case before must go.
        clear_table("st/stnlmov.m");
        set_key("LEGALPAPER", c.legal_paper);
        const child_result r = in_process([&] {
            landed_block_clear();
            landed_cost_block& b = landed_block();
            field_set(b.code.landed_key, c.code);
            landed_cost_calc(FileOpen(549, 1), b, 200, "CALC");
            movement_block m;
            m.value_dp = 2;
            m.value = 120.5;
            m.cost_update_mode = c.cost_update_mode;
            m.legal_deduction = c.legal_paper[0] ? 20.5 : 0;
            stock_movement_post('G', "po", product(), "GRN1", "Receipt", "05/03/24", 0, m, "", 0);
            // Posting may work with a reduced value but has to leave the caller's block as it was.
            EXPECT_DOUBLE_EQ(m.value, 120.5) << c.name;
        });
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
        std::vector<line> want = c.lines;
        // The expected lines are sorted because the comparison does not depend on the order of
        // writing.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(stnlmov_lines(), want) << c.name;
    }
}

// The block belongs to the company open: a receipt of another company
// opened afterwards in the same process is posted whole, without the costs
// of a code found in the first.
TEST_F(LandedCosts, ACompanyOpenedStartsWithNoCodeFound) {
    open_second_company("t2");
    clear_table("st/stnlmov.m");
    // The second company needs its own keys, set while it is open, before the test goes back to
    // the first.
    for (const auto& [key, value] : {std::pair{"STNLMOVTYP", "N"}, {"STNLBSACC", "1000"}, {"STNLPORACC", "2000"},
                                     {"STVALDEC", "2"}, {"LOCALDEC", "2"}, {"LEGALPAPER", ""}})
        set_key(key, value);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    landed_block_clear();
    field_set(landed_block().code.landed_key, "FRTDUT");
    // Without a code found here, the check after the switch would pass even if the block were
    // never reset.
    ASSERT_EQ(landed_cost_calc(FileOpen(549, 1), landed_block(), 200, "CALC"), -1);
    ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    EXPECT_EQ(landed_block().found, 0);
    movement_block m = order_block(120.5);
    stock_movement_post('G', "po", product(), "GRN1", "Receipt", "05/03/24", 0, m, "", 0);
    // The full 120.5 and no cost pairs; a block carried over would give 100 and four more lines.
    EXPECT_EQ(stnlmov_lines(), sorted({{"1000", 120.5}, {"2000", -120.5}}));
    // Leaves the first company open, as the test found it, for whatever runs next.
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
}

}  // namespace
