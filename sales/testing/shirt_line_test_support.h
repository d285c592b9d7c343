// Test support of the line checks, prices and price changes: the product
// line they work on, as one pass of line entry holds it.
#pragma once
#include <cstdio>

#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/order_line_test_support.h"
#include "platform/base/strings.h"
#include "sales/line_entry/line_step.h"

namespace line_entry_test {

// A product line being entered on order A100 of customer CUST (status 5):
// product SHIRT in warehouse W1, unit EA sold one for one, VAT code 1,
// with the order's formats at 2 value decimals. The line has no key yet:
// a case that needs one sets it, as it sets the line's prices.
struct shirt_line_blocks : order_line_test::order_line_blocks {
    order_decimal_formats formats{};

    explicit shirt_line_blocks(int mode) : order_line_blocks("A100", mode) {
        field_set(header.customer, "CUST");
        field_set(header.status, "5");
        formats.value_dp = formats.currency_dp = 2;
        std::snprintf(formats.value_format, sizeof formats.value_format, "%%20.2f");
        std::snprintf(formats.currency_format, sizeof formats.currency_format, "%%20.2f");
        context.formats = &formats;
        opdet_row& l = work.line;
        l.line_type[0] = 'P';
        field_set(l.warehouse, "W1");
        field_set(l.product, "SHIRT");
        field_set(l.unit, "EA");
        field_set(l.vat_code, "1");
        l.unit_operator[0] = '*';
        l.unit_factor = 1;
        product.kind = LINE_KIND_PRODUCT;
        work.display_off = -1;
    }
};

}  // namespace line_entry_test
