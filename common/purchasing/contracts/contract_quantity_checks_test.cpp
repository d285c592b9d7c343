// The checks of an order line's quantity against its contract line on the
// temporary company: each limit the quantity breaks, with the quantity the
// line may order, the change alone counted on a line the contract holds.
#include "common/purchasing/contracts/contract_quantity_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_test_rows.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "tables/purchase_orders.h"

namespace {

using namespace contract_test;

// Set up during static initialisation, before gtest starts running the test below.
TempCompanyEnvironment* const company = temp_company();

// Each row gives the contract's limits, then the line's, then the order line's quantity and what
// is already held. A limit of 0 means no limit, as the first case shows.
TEST(ContractQuantityChecks, EveryLimitBrokenWithThePermittedQuantity) {
    struct {
        const char* name;
        double max_value, value, max_value_action;
        double max_qty, line_qty, max_qty_action, price;
        double quantity, previous;
        // The pairs must be listed in alphabetical order of message, since the result is sorted
        // before it is compared.
        std::vector<std::pair<std::string, double>> refused;
    } cases[] = {
        {"nothing limited", 0, 0, 0, 0, 0, 0, 5, 500, 0, {}},
        {"per order", 0, 0, 0, 0, 0, 10, 5, 12, 0, {{"contract_po_qty", 10}, {"contract_qty_act", 10}}},
        {"up to the quantity", 0, 0, 0, 100, 90, 0, 5, 10, 0, {}},
        {"over the quantity", 0, 0, 0, 100, 90, 0, 5, 11, 0, {{"contract_qty", 10}}},
        {"a line held at 5 raised to 16", 0, 0, 0, 100, 90, 0, 5, 16, 5, {{"contract_qty", 15}}},
        {"over the value left", 1000, 990, 0, 0, 0, 0, 5, 4, 0, {{"contract_val", 2}}},
        {"over the value per order", 0, 0, 50, 0, 0, 0, 5, 12, 0, {{"contract_po_val", 10}, {"contract_val_act", 10}}},
        {"a free line against a value", 1000, 990, 0, 0, 0, 0, 0, 400, 0, {}},
    };
    for (const auto& c : cases) {
        contract_header h{};
        h.max_value = c.max_value;
        h.value = c.value;
        h.max_value_action = c.max_value_action;
        contract_line l{};
        std::memcpy(l.contract, "K9        ", 10);
        std::memcpy(l.line_number, "0001", 4);
        l.max_qty = c.max_qty;
        l.quantity = c.line_qty;
        l.max_qty_action = c.max_qty_action;
        l.price = c.price;
        l.unit_qty_decimals[0] = '0';
        contract_line_terms t{};
        // The terms are blank apart from the complete flag, so no call-off tolerance is named and
        // the cases expect max_qty itself as the ceiling: 100 - 90 leaves 10.
        contract_line_x_init(t);
        contract_qty_refusal out[CONTRACT_QTY_CHECKS];
        const int n = contract_qty_checks(h, l, t, c.quantity, c.previous, "000900      1", "20/01/24", out);
        std::vector<std::pair<std::string, double>> got;
        for (int i = 0; i < n; ++i) got.emplace_back(out[i].message, out[i].permitted);
        std::sort(got.begin(), got.end());
        // The quantities are compared as exact doubles. New cases need figures that divide without
        // rounding, such as 50 / 5.
        EXPECT_EQ(got, c.refused) << c.name;
    }
}

}  // namespace
