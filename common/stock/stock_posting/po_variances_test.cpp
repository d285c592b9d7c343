// The variance lines of purchase receipts and returns on a temporary
// company: the receipt's history row found among its order line's rows,
// the price and exchange variances and the remaining value, and a return
// apportioned over the receipts of its batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/po_variance/po_variance.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_posting/posting_test_support.h"
#include "common/stock/stock_posting/stock_posting.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/testing/read_back.h"
#include "tables/po_variance.h"
#include "tables/stock.h"
#include "tables/stock_posting.h"

namespace {

using namespace common_test;
using read_back::rows_of;
using namespace posting_test;

// Posts one receipt and one return through stock_movement_post and checks both results: the lines
// in stnlmov.m and the figures stored in the po/povhst.m rows. The fixture empties the tables and
// gives each account role its own number, so an expected line shows by its account which part of
// the split it came from. In both tests the expected lines add up to zero.
TempCompanyEnvironment* const company = temp_company();

// A history entry of order PO1 line 0001: the fixture's costs and rates
// (order cost 20 at rate 4, received at rate 5 against a cost of 4).
povhst_row entry(const char* order, int sequence, const char* type, const char* grn, double qty) {
    povhst_row r{};
    // One copy fills order number, line and sequence, because the key leads the row.
    std::memcpy(&r, po_variance_key(order, "0001", sequence), POVHST_KEY_LEN);
    field_set(r.entry_type, type);
    field_set(r.currency, "USD");
    field_set(r.rate_operator, "/");
    field_set(r.cost_decimals, "2");
    // With operator "/" the order cost is 20 / 4 = 5 at the order rate and 20 / 5 = 4 at the
    // receipt rate. Against the cost of 4, ten units give a price variance of (5 - 4) * 10 = 10
    // and an exchange variance of (4 - 5) * 10 = -10.
    r.order_cost = 20;
    r.order_rate = 4;
    r.receipt_rate = 5;
    r.compare_cost = 4;
    field_set(r.grn_number, grn);
    r.receipt_qty = qty;
    return r;
}

class PoReceiptVariances : public ::testing::Test {
protected:
    void SetUp() override {
        // With po/podet.m empty, movement_receipt_cost_set finds no order line and leaves the
        // compare_cost of 4 that the expected variances rest on.
        for (const char* t : {"st/stnlmov.m", "po/povhst.m", "po/podet.m"}) clear_table(t);
        set_projects({});
        set_key("STNLMOVTYP", "NL");
        set_key("STNLBSACC", "1000");
        set_key("STNLPORACC", "2000");
        set_key("STNLBADACC", "2300");
        set_key("STNLPPVACC", "6100");
        set_key("STNLPEVACC", "6200");
        set_key("LOCALDEC", "2");
        set_key("PR_INSTAL", "NO");
    }
};

TEST_F(PoReceiptVariances, AReceiptPostsItsVariancesAndTheRemainingValue) {
    put_row("po/povhst.m", entry("PO1", 1, "ORD", "", 0));
    put_row("po/povhst.m", entry("PO1", 2, "REC", "GRN001", 10));
    // Another order line's receipt of the same reference is not this one's.
    put_row("po/povhst.m", entry("PO0", 2, "REC", "GRN001", 10));
    const child_result r = in_process([] {
        movement_block b = order_block(50);
        stock_movement_post('G', "po", product(), "GRN001", "Receipt", "05/03/24", 0, b, "", 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The two variances cancel out here, so the receipt account takes the full -50; the separate
    // lines on 6100 and 6200 show that both were still posted.
    EXPECT_EQ(stnlmov_lines(), sorted({{"1000", 50}, {"6100", 10}, {"6200", -10}, {"2000", -50}}));
    for (const stnlmov_row& row : rows_of<stnlmov_row>("st/stnlmov.m")) {
        const std::string account = trimmed(field_text(row.nl_account));
        const std::string d = trimmed(field_text(row.description));
        if (account == "6100") {
            EXPECT_EQ(d, "Receipt price variance");
        } else if (account == "2000") {
            EXPECT_EQ(d, "Receipt");
        }
    }
    const auto rows = rows_of<povhst_row>("po/povhst.m");
    ASSERT_EQ(rows.size(), 3u);
    // The rows come back in key order: the PO0 receipt, the PO1 order entry, then the PO1 receipt.
    const povhst_row& rec = rows[2];
    EXPECT_EQ(std::string(rec.order_number, 3), "PO1");
    EXPECT_DOUBLE_EQ(double(rec.receipt_price_var), 10);
    EXPECT_DOUBLE_EQ(double(rec.receipt_exch_var), -10);
    EXPECT_DOUBLE_EQ(double(rec.stock_value), -50);
    EXPECT_DOUBLE_EQ(double(rows[0].receipt_price_var), 0) << "the other order line is untouched";
}

TEST_F(PoReceiptVariances, AReturnIsApportionedOverTheReceiptsOfItsBatch) {
    put_row("po/povhst.m", entry("PO1", 1, "ORD", "", 0));
    povhst_row a = entry("PO1", 2, "REC", "GRN001", 4);
    a.receipt_price_var = 8;
    a.receipt_exch_var = 2;
    povhst_row b = entry("PO1", 3, "REC", "GRN001", 6);
    b.receipt_price_var = 12;
    b.receipt_exch_var = 4;
    // A receipt outside the batch, with a variance large enough to show if it were counted: the
    // price variance would then be 5 / 16 * 120 = 37.5 instead of 10.
    povhst_row other = entry("PO1", 4, "REC", "GRN002", 6);
    other.receipt_price_var = 100;
    put_row("po/povhst.m", a);
    put_row("po/povhst.m", b);
    put_row("po/povhst.m", other);
    put_row("po/povhst.m", entry("PO1", 5, "REC", "RET001", 5));
    const child_result r = in_process([] {
        // The batch must be set before the posting that reads it, and cleared afterwards because
        // it outlives the call.
        movement_return_batch_set("GRN001");
        movement_block m = order_block(50);
        stock_movement_post('B', "po", product(), "RET001", "Return", "05/03/24", 1, m, "", 0);
        movement_return_batch_set(nullptr);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    // Half of the batch's two receipts: price variance 10, exchange 3.
    EXPECT_EQ(stnlmov_lines(), sorted({{"1000", -50}, {"6100", 10}, {"6200", 3}, {"2300", 37}}));
    const auto rows = rows_of<povhst_row>("po/povhst.m");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_DOUBLE_EQ(double(rows[4].receipt_price_var), 10);
    EXPECT_DOUBLE_EQ(double(rows[4].receipt_exch_var), 3);
    // The return's 50 less 10 and 3, not a share of the batch's stock values, which are zero in
    // these rows.
    EXPECT_DOUBLE_EQ(double(rows[4].stock_value), 37);
    EXPECT_EQ(trimmed(field_text(rows[4].apportioned_flag)), "N");
}

}  // namespace
