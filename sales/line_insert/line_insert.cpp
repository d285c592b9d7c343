// Inserting a line before the current row and deleting the current line,
// with the page of the line array shown again.
#include "sales/line_insert/line_insert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_insert/line_sequence.h"
#include "sales/line_save/line_save.h"
#include "tables/sales_orders.h"

namespace {

// The line number shown before the first row, as last computed.
int kept_first_line_no = 0;

int first_row(const order_entry_context& context) { return context.first_row > 0 ? context.first_row : 1; }

// The answer is inclusive: first row 3 with 5 rows gives 7. Without a row count it is LINE_ROWS,
// whatever the first row.
int last_row(const order_entry_context& context) {
    return context.rows > 0 ? first_row(context) + context.rows - 1 : LINE_ROWS;
}

std::string row_key(int row) {
    char key[ROW_KEY_SIZE] = {};
    oi_row_key_slot(row, key, ROW_SLOT_GET);
    return key;
}

// Blanks the rows of the page and fills them again from the line after
// the one shown before the first row.
void show_page(order_entry_context& context, line_entry_work& work) {
    // Without formats the page stays as it stands, while changes already made to the tables
    // remain.
    if (!context.formats) return;
    oi_put_line_rows(first_row(context), last_row(context), work.view);
    oi_show_line(first_row(context), last_row(context), context.margins, context.handles ? context.handles->line : -1,
                 context.header->status[0], context.header->order_number, *context.formats, kept_first_line_no,
                 context.selling_units, work.view, context.original_orders);
}

}  // namespace

int opdet_first_line_no(line_entry_work& work, int request) {
    if (request != 2) return kept_first_line_no;
    // Cleared before the checks, so an early return or a missing neighbour leaves 0 and not the
    // number of an earlier page.
    kept_first_line_no = 0;
    const std::string first = row_key(1);
    if (first.empty() || !opdet_sequence_row_exists(first.c_str()) || work.page <= 1) return 0;
    char before[16] = {};
    if (opdet_sequence_neighbour(first.c_str(), -1, before)) {
        const int number = std::atoi(std::string(before).substr(std::min<size_t>(10, std::strlen(before))).c_str());
        kept_first_line_no = number < 0 ? 0 : number;
    }
    return kept_first_line_no;
}

int opdet_insert_here(order_entry_context& context, line_entry_work& work) {
    // Computed while the row slots still describe the old page; show_page later starts from the
    // number kept here.
    opdet_first_line_no(work, 2);
    const std::string current = row_key(work.current_row);
    if (current.empty() || !opdet_sequence_row_exists(current.c_str())) {
        fpopmsg("error_ins_line");
        return 0;
    }
    const std::string order(field_text(context.header->order_number));
    const std::string new_key = opdet_next_line_key(order.c_str());
    if (new_key.empty()) return 0;  // the order has no line number left (shown)
    const int number = std::atoi(new_key.substr(10).c_str());
    opdet_row line{};
    opdet_x x{};
    opdet_new_line(line, x, order.c_str(), number, nullptr);
    // From here on work holds the new line, even when the write or the shift below is refused.
    work.line = line;
    work.line_x = x;
    oi_line_defaults(context, work);
    // Set after the defaults, so the record carries the same key that the shift and the row search
    // below use.
    field_set(work.line.line_key, new_key);
    const int handle = context.handles ? context.handles->line : -1;
    if (!opdet_write(handle, work.line, work.line_x)) {
        fpopmsg("error_ins_line");
        return 0;
    }
    // The order line is written before it is placed. Any answer but -1, such as 0 for a place
    // before the order's first line, has it erased again, because it got no place in the sequence.
    if (opdet_sequence_shift(current.c_str(), new_key.c_str(), 0, 0) != -1) {
        opdet_erase(handle, order.c_str(), number);
        fpopmsg("error_ins_line");
        return 0;
    }
    std::snprintf(work.line_key, sizeof work.line_key, "%s", new_key.c_str());
    work.read_row = 0;
    work.last_line = 0;
    if (work.page < 1) work.page = 1;
    show_page(context, work);
    // The redraw has refilled the slots, so the new line is found by its key; if no row carries
    // it, current_row stays unchanged.
    for (int row = first_row(context); row <= last_row(context); ++row) {
        if (row_key(row) == new_key) {
            work.current_row = row;
            break;
        }
    }
    return -1;
}

int opdet_delete_here(order_entry_context& context, line_entry_work& work) {
    const std::string key = row_key(work.current_row);
    // The sequence row is read before anything is erased: a line outside
    // the sequence keeps its line.
    if (key.empty() || !opdet_sequence_row_exists(key.c_str())) {
        fpopmsg("error_del_line");
        return 0;
    }
    // Noted now because current_row is lowered before this is needed.
    const bool was_first = work.current_row <= first_row(context);
    opdet_first_line_no(work, 2);
    if (opdet_sequence_shift(key.c_str(), "", -1, 0) != -1) {
        fpopmsg("error_del_line");
        return 0;
    }
    --work.current_row;
    work.read_row = -1;
    show_page(context, work);
    // With the first row deleted, current_row now lies above the page, so the page number goes
    // back by one, from 2 to 1 for example. Page 1 keeps its number and only redraw_off is set.
    if (was_first) {
        if (work.page > 1) --work.page;
        work.redraw_off = -1;
    }
    return -1;
}
