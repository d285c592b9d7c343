/*
 * Builds the state that line entry tests run on and reads back what the forms and the row keys
 * hold. The pass opens its three tables in the constructor and ties the context to its own
 * formats, customer and line count, so a test can change those members and the next call sees
 * them. The form is drawn through that context, and the steps from row to row use the work area as
 * well.
 */
#include "sales/testing/line_entry_test_support.h"

#include <cstdio>
#include <cstring>

#include "common/orders/order_values/order_values.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_entry/line_entry.h"
#include "tables/sales_orders.h"

namespace line_entry_test {

void two_decimal_formats(order_decimal_formats& formats) {
    // The decimals go in before oi_line_formats gets the struct, and the two 20-wide pictures
    // after it, so that these stand whatever the call leaves in them.
    formats.qty_dp = formats.stock_unit_dp = formats.line_unit_dp = 2;
    formats.value_dp = formats.currency_dp = 2;
    oi_line_formats(formats);
    std::snprintf(formats.value_format, sizeof formats.value_format, "%%20.2f");
    std::snprintf(formats.currency_format, sizeof formats.currency_format, "%%20.2f");
}

std::string cell(const char* field, int row, const char* form) {
    open_form* f = find_open_form(form);
    if (!f) return "<no form>";
    const int i = f->def->find(field);
    if (i < 0 || row >= static_cast<int>(f->values[i].size())) return "<no field>";
    return f->values[i][row].text;
}

std::string slot(int row) {
    char key[ROW_KEY_SIZE];
    oi_row_key_slot(row, key, ROW_SLOT_GET);
    return std::string(rtrim(key));
}

opcomm_row a_comment(const char* code, std::initializer_list<const char*> texts) {
    opcomm_row c{};
    std::snprintf(c.comment, sizeof c.comment, "%-6s", code);
    char* lines[6] = {c.line1, c.line2, c.line3, c.line4, c.line5, c.line6};
    int i = 0;
    // A line is 42 bytes, blank filled and without a terminator. The whole text is copied, so it
    // may not be longer than 42: "ABC" leaves 39 blanks after it.
    for (const char* t : texts) {
        std::memset(lines[i], ' ', 42);
        std::memcpy(lines[i], t, std::strlen(t));
        ++i;
    }
    for (; i < 6; ++i) std::memset(lines[i], ' ', 42);
    return c;
}

line_form_pass::line_form_pass(const char* order, int mode) : order_line_blocks(order, mode), order_number(order) {
    handles.line = FileOpen(OPDET_FILE, 1);
    handles.header = FileOpen(OPHEAD_FILE, 1);
    handles.comment = FileOpen(23, 1);
    two_decimal_formats(formats);
    context.formats = &formats;
    context.customer = &customer;
    context.first_row = 1;
    context.rows = 8;
    context.line_count = &lines;
}

void line_form_pass::show_first_page() {
    setapp("op", "order_entry", 10);
    openform("main");
    opdet_show_first_page(context);
}

void line_form_pass::start_rows() {
    work.redraw_off = -1;
    oi_line_context_init(work, handles.line, order_number);
}

void line_form_pass::advance(int times) {
    for (int n = 0; n < times; ++n) {
        oi_next_line(context, work);
        oi_load_current_line(context, work);
    }
}

}  // namespace line_entry_test
