// Test support of the size and colour grid: the blocks of one pass of line
// entry standing on a family product, and the pass that creates the grid's
// lines with the order's totals and counts wired in.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace matrix_test {

using order_line_test::order_line_blocks;

// The blocks of an order pass whose current row is new and names family.
struct family_pass : order_line_blocks {
    family_pass(const char* order, int mode, const char* family) : order_line_blocks(order, mode) {
        handles.stock = FileOpen(STOCK_FILE, 2);
        field_set(work.line.warehouse, "01");
        field_set(work.line.product, family);
        header.status[0] = '5';
        setapp("op", "order_entry", 10);
    }
};

inline std::string enters(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "ENTER\n";
    return keys;
}

// A pass that creates lines: the order's header on file, its totals and
// counts wired in, the line rows of the screen formatted.
struct creating_pass : family_pass {
    order_totals totals{};
    int32_t line_count = 0;
    int32_t back_orders = 0;
    order_decimal_formats formats{};
    creating_pass(const char* order, int mode, char status, const char* family = "FAM")
        : family_pass(order, mode, family) {
        header.status[0] = status;
        decimals.qty_dp = 2;
        decimals.value_dp = 2;
        decimals.currency_dp = 2;
        std::snprintf(decimals.value_format, sizeof decimals.value_format, "%%20.2f");
        std::snprintf(decimals.currency_format, sizeof decimals.currency_format, "%%20.2f");
        handles.header = -1;
        handles.line = -1;
        context.totals = reinterpret_cast<double*>(&totals);
        context.line_count = &line_count;
        context.back_order_count = &back_orders;
        formats.qty_dp = formats.stock_unit_dp = formats.line_unit_dp = 0;
        formats.value_dp = 2;
        oi_line_formats(formats);
        context.formats = &formats;
        product.no_free_text = 1;
        ophead_x x{};
        EXPECT_TRUE(ophead_write(-1, header, x));
        openform("line_details");
    }
};

// The waits of body for the clerk that held the company's writes, as the
// idle check lists them: "" when none did.
inline std::string waits_with_writes_held(const std::function<void()>& body) {
    const std::filesystem::path check =
        std::filesystem::temp_directory_path() / ("matrix-idle-" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(check);
    {
        const common_test::idle_check_scope listed(check.string());
        body();
    }
    std::ifstream in(check);
    std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(check);
    return listed;
}

}  // namespace matrix_test
