// The order-line walk on a temporary company: the lines of one order in
// key order of opdet.m, or in the order of their history rows where the
// site keeps the line history (a history row whose line is gone passed
// over), the walk ended by the caller, and the document texts of an order
// and of a line.
#include "sales/order_line_walk/order_line_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/cost_helpers.h"
#include "tables/extended_texts.h"
#include "tables/sales_orders.h"
#include "extensions/sales.h"

namespace {

using namespace document_print_test;

const auto* env = temp_company();

// A history row of the order: its own number within the order, and the
// line it stands for.
opdeth_row link(const char* order, int n, const opdet_row& line) {
    opdeth_row r{};
    std::snprintf(r.link_key, sizeof r.link_key, "%.14s", line.line_key);
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10sID%06d", order, n);
    return r;
}

template <class Row>
Row text_row(const char* key, const char* code, const char* text) {
    Row r{};
    std::snprintf(r.text_key, sizeof r.text_key, "%s", key);
    std::snprintf(r.prin, sizeof r.prin, "%s", code);
    std::snprintf(r.text, sizeof r.text, "%s", text);
    return r;
}

std::vector<std::string> texts_of(order_text_source source, const char* key) {
    std::vector<std::string> out;
    order_texts_walk(source, key, [&](const std::string& text) { out.push_back(text); });
    return out;
}

class OrderLineWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(env, nullptr);
        for (const char* t : {"op/opdet.m", "op/opdeth.m"}) clear_table(t);
        // Order A's lines 1 to 3 and the line of order B after them in key
        // order; A's history lists 3, a line since erased (9), 1 and 2.
        for (int n : {1, 2, 3}) put_row("op/opdet.m", line("A", n, ' ', 1, 0));
        put_row("op/opdet.m", line("B", 1, ' ', 1, 0));
        put_row("op/opdeth.m", link("A", 1, line("A", 3, ' ', 1, 0)));
        put_row("op/opdeth.m", link("A", 2, line("A", 9, ' ', 1, 0)));
        put_row("op/opdeth.m", link("A", 3, line("A", 1, ' ', 1, 0)));
        put_row("op/opdeth.m", link("A", 4, line("A", 2, ' ', 1, 0)));
        put_row("op/opdeth.m", link("B", 1, line("B", 1, ' ', 1, 0)));
    }
    void TearDown() override { install_projects({}); }

    // The keys of the lines walked for order, the walk ended after at most
    // `most` lines.
    static std::vector<std::string> walked(bool history_wanted, const char* order, size_t most = 99) {
        const dbi_handle lines(open_table("op/opdet.m"));
        const dbi_handle history(order_line_history_open(history_wanted));
        std::vector<std::string> keys;
        char number[11];
        std::snprintf(number, sizeof number, "%-10.10s", order);
        order_line_walk walk;
        walk.order = number;
        walk.lines = lines.get();
        walk.history = history.get();
        walk.line = [&](opdet_row& l, opdet_x&) {
            keys.push_back(std::string(rtrim(field_text(l.line_key))));
            return keys.size() < most;
        };
        opdet_row l{};
        opdet_x lx{};
        order_lines_walk(walk, l, lx);
        return keys;
    }
};

TEST_F(OrderLineWalk, TakesTheLinesOfTheOrderFromTheirSource) {
    struct walk_case {
        const char* name;
        const char* projects;  // "" none
        bool history_wanted;
        const char* order;
        size_t most;
        std::vector<std::string> keys;
    };
    const std::vector<walk_case> cases = {
        {"key order", "", true, "A", 99, {"A            1", "A            2", "A            3"}},
        {"key order of the last order", "", true, "B", 99, {"B            1"}},
        {"history order, the erased line passed", "DA0514", true, "A", 99,
         {"A            3", "A            1", "A            2"}},
        {"history not wanted", "DA0514", false, "A", 99, {"A            1", "A            2", "A            3"}},
        {"ended by the caller", "DA0514", true, "A", 2, {"A            3", "A            1"}},
        {"ended by the caller in key order", "", true, "A", 1, {"A            1"}},
    };
    for (const walk_case& c : cases) {
        if (*c.projects) install_projects({c.projects});
        else install_projects({});
        EXPECT_EQ(walked(c.history_wanted, c.order, c.most), c.keys) << c.name;
    }
}

// Only the texts meant for documents ("d", "di", "ds") and not blank, of
// the order or line whose key they begin with.
TEST_F(OrderLineWalk, HandsOnTheDocumentTextsOfTheOrderAndOfALine) {
    for (const char* t : {"op/ophtxt.m", "op/opxtxt.m"}) clear_table(t);
    put_row("op/ophtxt.m", text_row<ophtxt_row>("A         001", "d", "For the buyer"));
    put_row("op/ophtxt.m", text_row<ophtxt_row>("A         002", "x", "Not for documents"));
    put_row("op/ophtxt.m", text_row<ophtxt_row>("A         003", "ds", ""));
    put_row("op/ophtxt.m", text_row<ophtxt_row>("A         004", "di", "On the invoice too"));
    put_row("op/ophtxt.m", text_row<ophtxt_row>("B         001", "d", "Of order B"));
    put_row("op/opxtxt.m", text_row<opxtxt_row>("A            1001", "ds", "Of line 1"));
    put_row("op/opxtxt.m", text_row<opxtxt_row>("A            2001", "d", "Of line 2"));
    EXPECT_EQ(texts_of(ORDER_TEXTS, "A         "), (std::vector<std::string>{"For the buyer", "On the invoice too"}));
    EXPECT_EQ(texts_of(ORDER_TEXTS, "B         "), (std::vector<std::string>{"Of order B"}));
    EXPECT_EQ(texts_of(ORDER_LINE_TEXTS, "A            1"), (std::vector<std::string>{"Of line 1"}));
    EXPECT_TRUE(texts_of(ORDER_TEXTS, "C         ").empty());
}

}  // namespace
