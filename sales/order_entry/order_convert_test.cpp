// The conversion of a standard order or quotation into a new sales order
// (F4 on the header form of a new order), driven through the real vestrad
// bundle under the script driver, with the rows it leaves read back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/stock.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A line of a source order.
struct source_line {
    int number;
    char type;               // 'P' product, 'S' service, 'C' comment
    const char* product;
    double qty;
    double value;            // net value
    const char* warehouse = "01";
};

void add_lines(const char* order, const std::vector<source_line>& lines) {
    const int h = FileOpen(OPDET_FILE, 1);
    ASSERT_GE(h, 0);
    for (const source_line& l : lines) {
        opdet_row row{};
        opdet_x x{};
        ASSERT_EQ(opdet_new_line(row, x, order, l.number, "EACH"), 0);
        row.line_type[0] = l.type;
        std::snprintf(row.warehouse, sizeof row.warehouse, "%-2.2s", l.warehouse);
        std::snprintf(row.product, sizeof row.product, "%s", l.product);
        row.ordered_qty = row.sell_ordered_qty = l.qty;
        row.net_value = l.value;
        row.net_price = l.qty ? l.value / l.qty : 0;
        EXPECT_TRUE(opdet_write(h, row, x)) << order << " " << errcode;
    }
}

// The stock record of warehouse 01 and product.
stock_row stock_of(const char* product) {
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    stock_row row{};
    const int h = FileOpen(8, 1);
    EXPECT_GE(ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0) << key;
    return row;
}

// From the number screen: the new number, F4 on its header form (after
// header_keys), the source chosen on "order_convert" and answers to the
// questions of the conversion.
std::string convert(const std::string& number, const std::string& source, const std::string& header_keys = "",
                    const std::string& answers = "") {
    return "=" + number + "\nF9\n" + header_keys + "F4\n=" + source + "\nF9\n" + answers;
}

// F1 on the header form after a conversion finishes the order and comes
// back to the number screen; F1 there ends the run.
const std::string FINISH = "F1\n";
const std::string LEAVE = "F1\n";

class OrderConvert : public ::testing::Test {
protected:
    void SetUp() override {
        co_.add_customer({"C001", "SMITH", "", -2, 100.0});
        co_.add_customer({"C002", "JONES", "", -2, 0.0});
    }
    opord_company co_;
};

}  // namespace

// ---------------------------------------------------------------- a quotation is consumed

TEST_F(OrderConvert, QuotationBecomesTheNewOrderAndIsErased) {
    co_.add_order("000050", 'Q', "C001", "N", "20/01/24", 70.0);
    add_lines("000050", {{1, 'P', "PROD1", 5, 50.0}, {2, 'C', "", 0, 0}, {3, 'S', "SERV", 1, 20.0}});
    const opord_run_result r = co_.run("", convert("A100", "000050") + FINISH + LEAVE);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const auto h = co_.order("A100");
    ASSERT_TRUE(h) << r.transcript;
    EXPECT_EQ(h->status[0], '5');
    EXPECT_EQ(h->order_origin[0], 'Q');
    EXPECT_EQ(row_text(h->source_order), "000050");
    EXPECT_EQ(row_text(h->derived_order), "");
    EXPECT_EQ(row_text(h->customer), "C001");
    EXPECT_EQ(row_text(h->date_required), "20/01/24");
    EXPECT_EQ(row_text(h->date_entered), "15/01/24");
    EXPECT_EQ(row_text(h->invoice_account), "C001");
    EXPECT_EQ(row_text(h->statement_account), "C001");
    EXPECT_FALSE(co_.order("000050")) << "the quotation is consumed";
    EXPECT_TRUE(co_.lines("000050").empty());
    const auto lines = co_.lines("A100");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(row_text(lines[0].line_key), "A100         1");
    EXPECT_EQ(lines[0].allocated_qty, 5);
    EXPECT_EQ(lines[1].line_type[0], 'C');
    EXPECT_EQ(lines[1].allocated_qty, 0) << "a comment line is not allocated";
    EXPECT_EQ(lines[2].allocated_qty, 1);
    EXPECT_DOUBLE_EQ(co_.customer("C001")->balance, 170.0) << "the balance grows by the conversion's value";
}
