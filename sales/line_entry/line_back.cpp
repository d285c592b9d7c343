// Stepping back through the order's lines: to the row above, to the page
// before, past the lines that may not be amended; and the refill of the
// rows below a line after an insertion.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "sales/line_insert/line_sequence.h"
#include "tables/cost_helpers.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_entry_internal.h"
#include "tables/sales_orders.h"


// Moves line entry backwards by the line keys held in the row slots, and redraws rows from stored
// lines. Loading reads the current row's key and, with amend off, steps up until a line is not
// locked; from the top row the step looks for a full page before and has it drawn forwards. These
// moves share current_row, page and last_line in the work area and may change them even when
// loading fails, so the driver keeps a copy first. The refill rewrites the slots that later steps
// back read.
int oi_load_previous_line(order_entry_context& context, line_entry_work& work) {
    for (;;) {
        char key[ROW_KEY_SIZE];
        oi_row_key_slot(work.current_row, key, ROW_SLOT_GET);
        opdet_row line{};
        opdet_x x{};
        opdetl_row legal{};
        if (!*key || !line_read_key(context.handles->line, key, line, x, legal) ||
            !line_of_order(context, line)) {
            oi_new_line(work, context);
            return 0;
        }
        work.last_line = opdet_line_number(line);
        if (!work.amend && !oi_line_locked_for_amend(context, line)) {
            line_take_loaded(context, work, line, x, legal);
            return 1;
        }
        if (!oi_step_back_row(context, work)) return 0;
    }
}

// Answers 1 once current_row stands on another row, 0 when there is no page to go back to;
// current_row and page are then unchanged.
int oi_step_back_row(order_entry_context& context, line_entry_work& work) {
    if (work.current_row > context.first_row) {
        --work.current_row;
        return 1;
    }
    int row = context.first_row;
    if (!oi_previous_page_lines(context, work, &row)) {
        if (work.amend == -1) work.amend = 0;
        return 0;
    }
    work.current_row = row;
    // oi_next_page draws forwards and counts the page up, so going from page 2 to page 1 sets 0
    // first. The last_line left by oi_previous_page_lines tells it where to start, so that call
    // must come before.
    work.page -= 2;
    oi_next_page(context, work);
    return 1;
}

// Walks backwards in display order over one page of lines. *row and last_line are set only on
// success.
bool oi_previous_page_lines(order_entry_context& context, line_entry_work& work, int* row) {
    const std::string order = line_order_number(context);
    const int first = context.first_row;
    const int last = line_last_row(context);
    const int page_rows = last - first + 1;
    char key[ROW_KEY_SIZE];
    oi_row_key_slot(first, key, ROW_SLOT_GET);
    opdet_row line{};
    opdet_x x{};
    opdetl_row legal{};
    // The walk starts before the line on the top row, or, when the top row
    // holds none, at the order's last line.
    bool have = false;
    if (*key && line_read_key(context.handles->line, key, line, x, legal) &&
        line_of_order(context, line)) {
        have = line_shown_before(context.handles->line, order.c_str(), key, line, x);
    } else {
        char end[OPDET_KEY_SIZE];
        if (order_last_line_key(end, order.c_str()) != 0) return false;
        have = line_shown_before(context.handles->line, order.c_str(), end, line, x);
    }
    int found = 0;
    int amendable = 0;
    int stand = 0;
    int first_number = 0;
    while (have && found < page_rows) {
        // The nearest earlier line belongs on the bottom row: with rows 1 to 8 the first one found
        // takes row 8, the next row 7. So stand ends up as the lowest row whose line is not
        // locked.
        const int line_row = last - found;
        ++found;
        first_number = opdet_line_number(line);
        if (!oi_line_locked_for_amend(context, line)) {
            ++amendable;
            if (!stand) stand = line_row;
        }
        char here[OPDET_KEY_SIZE];
        // The key is copied out because the next read overwrites line.
        std::snprintf(here, sizeof here, "%.14s", line.line_key);
        have = line_shown_before(context.handles->line, order.c_str(), here, line, x);
    }
    // A page that is not full, or whose lines are all locked, is refused, whatever amend says.
    if (found < page_rows || amendable == 0) return false;
    // The page is drawn from the line shown before its first line.
    char top[OPDET_KEY_SIZE];
    order_line_key(top, order.c_str(), first_number);
    work.last_line = line_shown_before(context.handles->line, order.c_str(), top, line, x) ? opdet_line_number(line) : 0;
    *row = work.amend ? last : stand;
    return true;
}

// On success *line_number becomes the shown line's number plus one, ready for the next row. On
// failure it and the row's slot stay as they were, so the caller must clear the slot.
bool oi_fill_row(int row, int line_handle, char order_status, const char* order_number,
                 order_decimal_formats& formats, int* line_number, int units_switch, int view, int margin_switch) {
    opdet_row line{};
    opdet_x x{};
    opdetl_row legal{};
    // With free-of-charge records the row of the sequence whose sequence
    // key is the line's key names the line to show.
    bool found = false;
    if (using_project("DA0514", 0)) {
        char key[OPDET_KEY_SIZE];
        const int sequence = FileOpen(OPDETH_FILE, 1);
        opdeth_row row{};
        char position[RECORD_KEY_MAX + 1];
        if (order_line_key(key, order_number, *line_number) == 0 && sequence >= 0) {
            std::snprintf(position, sizeof position, "%s", key);
            if (ARead(sequence, DBI_EQUAL, position, 2, 0, &row, sizeof row) >= 0) {
                char named[ROW_KEY_SIZE];
                std::snprintf(named, sizeof named, "%.14s", row.link_key);
                found = line_read_key(line_handle, named, line, x, legal);
            }
        }
    }
    if (!found && !opdet_read(line_handle, order_number, *line_number, 0, line, x) &&
        !opdet_next(line_handle, order_number, *line_number, line, x))
        return false;
    char order10[OPHEAD_KEY_SIZE];
    if (order_key(order10, order_number) != 0 || std::strncmp(line.line_key, order10, 10) != 0) return false;
    line_read_legal(line, legal);
    *line_number = opdet_line_number(line) + 1;
    if (line.line_type[0] == 'C')
        line_put_comment_row(line, x, row, view);
    else
        oi_put_line_array(units_switch, line, formats, row, margin_switch, order_status, legal, view, x, 0);
    char key[ROW_KEY_SIZE];
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    oi_row_key_slot(row, key, ROW_SLOT_PUT);
    return true;
}

void oi_refill_rows(order_entry_context& context, line_entry_work& work, product_work& /*product*/,
                    const char* line_key) {
    const std::string order = line_order_number(context);
    // Characters 11 to 14 of the key are the line number; without a full key the refill goes on
    // after last_line.
    int number = line_key && std::strlen(line_key) >= 14 ? std::atoi(std::string(field_text(line_key + 10, 4)).c_str())
                                                          : work.last_line + 1;
    for (int row = work.current_row; row <= line_last_row(context); ++row) {
        oi_blank_line_row(row, work.view);
        // Once no line is left, number stands still, and the remaining rows are blanked and lose
        // their old keys.
        if (!oi_fill_row(row, context.handles->line, context.header->status[0], order.c_str(), line_formats(context),
                         &number, context.selling_units, work.view, context.margins))
            oi_row_key_slot(row, const_cast<char*>(""), ROW_SLOT_PUT);
    }
    // number is one past the last line shown; if none was shown, last_line falls just before the
    // starting number.
    work.last_line = number - 1;
}
