/*
 * Builds the free stock message of an order line: free stock plus the reserved quantity, less
 * special allocations when those are enabled, formatted as text and optionally put on a form. The
 * reserved quantity comes from a function registered at run time and counts as 0 while none is
 * registered.
 */
#include "common/order_totals/line_details.h"

#include <cstdio>
#include <string>

#include "common/stock_access/stock_access.h"
#include "common/stock_allocations/stock_allocations.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

oi_project_reserved_qty_fn reserved_fn = nullptr;

}  // namespace

void oi_set_project_reserved_qty(oi_project_reserved_qty_fn fn) { reserved_fn = fn; }

double oi_project_reserved_qty(const opdet_row& line) { return reserved_fn ? reserved_fn(line) : 0; }

std::string oi_free_stock_message(const opdet_row& line, const stock_row& stock, int stocked, int mode_flags,
                                  int qty_decimals, const char* form) {
    const errcode_kept keep;
    std::string message;
    const bool bundle = line.line_type[0] == 'B' || line.line_type[0] == 'b';
    // Unstocked items, credit notes and bundle lines keep the message empty; the empty text is
    // still written to the form.
    if (stocked && !(mode_flags & OI_MODE_CREDIT_NOTE) && !bundle) {
        double free = stock_free_qty(stock, nullptr, qty_decimals) + oi_project_reserved_qty(line);
        if (spall_enabled()) free -= spall_special_qty(stock);
        // A line with its own decimals shows the quantity in them.
        int decimals = qty_decimals;
        const std::string_view override_dp = rtrim(field_text(line.stock_qty_decs, sizeof line.stock_qty_decs));
        // Only the first character counts: "3" shows 12.5 as 12.500, while a blank or a non-digit
        // keeps qty_decimals.
        if (!override_dp.empty() && override_dp[0] >= '0' && override_dp[0] <= '9') decimals = override_dp[0] - '0';
        char quantity[64];
        std::snprintf(quantity, sizeof quantity, "%.*f", decimals, free);
        message = fmsg(using_da0651() ? "current_free" : "free_stock", quantity,
                       std::string(rtrim(field_text(stock.unit_code, sizeof stock.unit_code))));
    }
    if (form) putfield(form, "stock_message", message);
    return message;
}
