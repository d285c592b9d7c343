// The memo rows of order lines on a temporary company: erasing a line's
// rows, taking a quantity off them in key order, and finding the one
// stock queue layer a line's goods came from.
#include "common/orders/order_memos/order_memos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

constexpr const char* LINE = "SO1          1";   // order number and line
constexpr const char* OTHER = "SO1          2";  // the next line of the order

std::string layer_key(const char* sequence) { return std::string("W1SHIRT               ") + sequence; }

void memo(const char* line, const char* sequence, const char* number, double qty) {
    opmem_row m{};
    std::memset(m.layer_key, ' ', sizeof m.layer_key);
    if (sequence) std::memcpy(m.layer_key, layer_key(sequence).c_str(), sizeof m.layer_key);
    field_set(m.memo_number, number);
    field_set(m.document_number, line);
    m.quantity = qty;
    put_row("op/opmem.m", m);
}

// The quantities of the memo rows of a line, by memo number.
std::map<std::string, double> memos(const char* line) {
    std::map<std::string, double> out;
    const int h = dbi_open("op/opmem.m", 0, 0, 0);
    opmem_row m{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &m, sizeof m) >= 0; mode = DBI_NEXT)
        if (std::strncmp(m.document_number, line, 14) == 0) out[std::string(field_text(m.memo_number))] = m.quantity;
    if (h >= 0) dbi_close(h, 0);
    return out;
}

void layer(const char* sequence, double qty) {
    stque_row q{};
    std::memcpy(q.stock_key, "W1SHIRT               ", 22);
    field_set(q.sequence, sequence);
    q.quantity = qty;
    put_row("st/stque.m", q);
}

class OrderMemos : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("op/opmem.m");
        clear_table("st/stque.m");
    }
};

TEST_F(OrderMemos, DeleteErasesOnlyTheLinesRows) {
    memo(LINE, "000001", "1", 2);
    memo(LINE, "000002", "2", 3);
    memo(OTHER, "000001", "3", 4);
    EXPECT_EQ(oi_memo_delete(LINE), 1);
    EXPECT_TRUE(memos(LINE).empty());
    EXPECT_EQ(memos(OTHER), (std::map<std::string, double>{{"3", 4}}));
    EXPECT_EQ(oi_memo_delete(LINE), 1);  // nothing left: still done
}

TEST_F(OrderMemos, ConsumeTakesRowsInKeyOrder) {
    struct consume_case {
        const char* what;
        double qty;
        std::map<std::string, double> left;
    };
    const consume_case cases[] = {
        {"part of the first row", 1.5, {{"1", 0.5}, {"2", 3}}},
        {"exactly the first row", 2, {{"2", 3}}},
        {"into the second row", 4, {{"2", 1}}},
        {"exactly all", 5, {}},
        {"more than the memo holds", 9, {}},
        {"nothing", 0, {{"1", 2}, {"2", 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_table("op/opmem.m");
        memo(LINE, "000001", "1", 2);
        memo(LINE, "000002", "2", 3);
        memo(OTHER, "000003", "3", 4);
        EXPECT_EQ(oi_memo_consume(LINE, c.qty), 1);
        EXPECT_EQ(memos(LINE), c.left);
        EXPECT_EQ(memos(OTHER), (std::map<std::string, double>{{"3", 4}}));
    }
}

TEST_F(OrderMemos, SingleQueueRecordOfALine) {
    layer("000001", 10);
    layer("000002", 20);
    stque_row out{};

    // No memo rows: 0 and a cleared record.
    std::memset(&out, 'x', sizeof out);
    EXPECT_EQ(oi_line_queue_record("SO1", LINE, out), 0);
    EXPECT_EQ(out.stock_key[0], 0);

    // Rows of one layer (a row without a layer is passed over).
    memo(LINE, "000002", "1", 1);
    memo(LINE, nullptr, "2", 1);
    memo(LINE, "000002", "3", 1);
    memo(OTHER, "000001", "4", 1);
    EXPECT_EQ(oi_line_queue_record("SO1", LINE, out), -1);
    EXPECT_EQ(std::string(out.stock_key, 22) + field_text(out.sequence).data(), layer_key("000002"));
    EXPECT_DOUBLE_EQ(out.quantity, 20);

    // A second layer: no single record.
    memo(LINE, "000001", "5", 1);
    EXPECT_EQ(oi_line_queue_record("SO1", LINE, out), 0);
    EXPECT_EQ(out.stock_key[0], 0);

    // One layer that is no longer on file.
    clear_table("op/opmem.m");
    memo(OTHER, "000009", "6", 1);
    EXPECT_EQ(oi_line_queue_record("SO1", OTHER, out), 0);
}

}  // namespace
