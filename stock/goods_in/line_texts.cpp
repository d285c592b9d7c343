/*
 * Turns one line of a goods-in page into printable strings, without changing the page. The unit
 * and cost functions both index the page's arrays with an unchecked zero-based i, take a factor of
 * 1 or 0 as "no conversion", and pass their numbers through the same formatter. Only the unit
 * texts need the database, for the stock record's unit code.
 */
#include "stock/goods_in/line_texts.h"

#include <cstdio>
#include <cstring>

#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "stock/goods_in/goods_in_page.h"
#include "tables/stock.h"

// The format must consume exactly one double; a result longer than 63 characters is cut off, not
// overrun.
std::string st_format_number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

int st_unit_line_text(const goods_in_page& page, int stock_handle, int i, int stock_decimals, const char* entry_format,
                      const char* stock_format, st_unit_texts& out) {
    out = st_unit_texts{};
    const double factor = page.factor[i];
    const char* op = page.op[i];
    if (factor == 1 || factor == 0) {
        out.unit = rtrim(field_text(page.unit[i], 6));
        out.quantity = st_format_number(stock_format, page.quantity[i]);
        return 0;
    }
    out.entry_quantity = st_format_number(entry_format, page.quantity[i]);
    out.quantity = st_format_number(stock_format, unit_qty_apply(page.quantity[i], stock_decimals, factor, op));
    out.entry_unit = rtrim(field_text(page.unit[i], 6));
    out.factor = st_format_number("%20.5f", factor);
    char key[RECORD_KEY_MAX + 1] = {};
    // Warehouse padded to 2 and product to 20 characters: "1" and "AB" give "1 AB" followed by 18
    // blanks.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", page.warehouse, page.product[i]);
    stock_row stock{};
    const errcode_kept kept;
    // A negative handle skips the read; that, a failed read and a blank unit code all end in the
    // message text.
    if (stock_handle >= 0 && ARead(stock_handle, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0 &&
        !rtrim(field_text(stock.unit_code, 6)).empty())
        out.unit = rtrim(field_text(stock.unit_code, 6));
    else
        out.unit = fmsg("missing_stock_unit");
    return 1;
}

void st_cost_line_text(const goods_in_page& page, const char* format, int i, int value_decimals, st_cost_texts& out) {
    const double factor = page.factor[i];
    const char* op = page.op[i];
    double cost = page.unit_cost[i];
    double labour = page.unit_labour[i];
    double overhead = page.unit_overhead[i];
    double sub = page.unit_sub[i];
    // Taken before conversion: cost 10 with sub 1, overhead 2 and labour 3 leaves 4. Each amount
    // is then converted separately, so rounding can keep the parts from adding up to the cost.
    double material = cost - sub - overhead - labour;
    if (factor != 1 && factor != 0) {
        cost = unit_qty_unapply2(cost, value_decimals, factor, op);
        labour = unit_qty_unapply2(labour, value_decimals, factor, op);
        overhead = unit_qty_unapply2(overhead, value_decimals, factor, op);
        sub = unit_qty_unapply2(sub, value_decimals, factor, op);
        material = unit_qty_unapply2(material, value_decimals, factor, op);
    }
    out.cost = st_format_number(format, cost);
    out.labour = st_format_number(format, labour);
    out.overhead = st_format_number(format, overhead);
    out.material = st_format_number(format, material);
    out.sub = st_format_number(format, sub);
    // The numbers go out after conversion but before formatting; material is returned as text
    // only.
    out.cost_value = cost;
    out.labour_value = labour;
    out.overhead_value = overhead;
    out.sub_value = sub;
}
