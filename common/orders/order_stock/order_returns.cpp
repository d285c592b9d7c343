// The returnable layers of a sales order's lines: the order's side of the
// stock return, which walks its lines and leaves each line's layers to the
// stock queue.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_returns/stock_returns.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

int fifo_return_collect_order(int work_handle, const char* order_number, const stock_row& stock, int memo_handle,
                              double* total, int* mark, int decimals) {
    const int lines = FileOpenx(OPDET_FILE, 1, FileSlotMode(1));
    if (lines < 0) return -1;
    char order[RETURN_ORDER_LENGTH + 1];
    // The number is cut or blank-padded to its fixed width, as the line keys hold it; a null
    // pointer gives an all-blank number.
    std::snprintf(order, sizeof order, "%-*.*s", RETURN_ORDER_LENGTH, RETURN_ORDER_LENGTH, order_number ? order_number : "");
    const std::string stock_key(stock_row_key(stock));
    int added = 0;
    opdet_row line{};
    opdet_x x{};
    // The walk continues from the number of the line last read, so after must be set before any
    // line is skipped.
    for (int after = 0; opdet_next(lines, order, after, line, x);) {
        char number[5] = {};
        // The four characters behind the order number are copied into five zeroed bytes, which
        // ends the text for atoi; "  12" gives 12.
        std::memcpy(number, line.line_key + RETURN_ORDER_LENGTH, 4);
        after = std::atoi(number);
        char line_stock[STOCK_KEY_LENGTH + 1];
        // Warehouse and product are padded to 2 and 20 characters, because the comparison below is
        // exact, blanks included.
        std::snprintf(line_stock, sizeof line_stock, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                      std::string(field_text(line.product)).c_str());
        if (stock_key != line_stock) continue;
        const int n = fifo_return_collect_line(work_handle, memo_handle, std::string(line.line_key, 14).c_str(), total,
                                               mark, decimals);
        // A failure in one line ends the walk, and the count so far is not returned.
        if (n < 0) return -1;
        added += n;
    }
    return added;
}
