// The back-order run on a temporary company: the split of an order and its
// discount, the back order's header and comment line, the numbering, the
// notices, the cancel mode, and the line split case by case.
#include "sales/back_orders/back_orders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/cost_helpers.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

// A line-history row of key (at 0 and at 15).
void put_history(const char* key) {
    opdeth_row row{};
    field_set(row.link_key, key);
    field_set(row.line_key, key);
    put_row("op/opdeth.m", row);
}

std::vector<std::string> history_keys() {
    std::vector<std::string> keys;
    const int h = dbi_open("op/opdeth.m", 0, 0, 0);
    opdeth_row row{};
    char k[64] = {};
    while (dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row) >= 0) keys.emplace_back(rtrim(field_text(row.link_key)));
    dbi_close(h, 0);
    return keys;
}

// The history of an order or of one of its lines goes, and only that: the
// order 6000 keeps its back order's history, a line key takes one line.
TEST(BackOrderHistory, ErasesTheRowsOfTheKeyOnly) {
    struct {
        const char* key;
        std::vector<std::string> left;
    } cases[] = {
        {"6000", {"6000/1       1", "6000/1       2", "6001         1"}},
        {"6000         2", {"6000         1", "6000/1       1", "6000/1       2", "6001         1"}},
        {"6000/1", {"6000         1", "6000         2", "6001         1"}},
        {"7000", {"6000         1", "6000         2", "6000/1       1", "6000/1       2", "6001         1"}},
    };
    for (const auto& c : cases) {
        clear_table("op/opdeth.m");
        for (const char* k : {"6000         1", "6000         2", "6000/1       1", "6000/1       2", "6001         1"})
            put_history(k);
        dbi_transaction txn;
        const int erased = opback_delete_history(c.key);
        ASSERT_GE(erased, 0) << c.key;
        ASSERT_GE(txn.commit(), 0);
        EXPECT_EQ(history_keys(), c.left) << c.key;
        EXPECT_EQ(erased, 5 - static_cast<int>(c.left.size())) << c.key;
    }
}

}  // namespace
