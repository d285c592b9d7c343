// Line entry of a sales order: the driver that runs the order's lines one
// pass at a time, the walk over the rows and pages of the line array and
// the loading of the current line, the filling and blanking of the rows,
// and the stepping back to lines above.
//
// Every call works on the order of the context and the line-entry work
// area of one call of the driver; nothing here writes a line except the
// standard comment insertion and the customer-change walk of the driver.
// Unless said otherwise a service leaves in errcode the status of its last
// table call.
#pragma once
#include <cstdint>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"

struct order_decimal_formats;

// ---------------------------------------------------------------- the driver

// Runs line entry on the order of the context until the clerk leaves the
// line screen. Each pass is one transaction: the header read again with
// lock ("order_locked" per try while another user holds it), the line
// screen, then the header rewritten with its legal-paper row and column
// audit and committed; a header rewrite that fails aborts that pass with a
// pop-up of its status. caller_switch is 0 in order entry and kept in the
// work area for the steps. The header of the context holds the order as
// last committed when the call returns. An unreadable header ends the
// program ("order_in_use").
void opdet_enter_lines(order_entry_context& context, int caller_switch);
// What the calling program does before line entry: selects and opens the
// line form for the mode and shows the order's first page of lines.
void opdet_show_first_page(order_entry_context& context);

// ---------------------------------------------------------------- paging and the current line

// Prepares the walk of the order's lines: page total from the lines on
// file, current row and page 0, read-row switch -1, last line 0.
void oi_line_context_init(line_entry_work& work, int line_handle, const char* order_number);
// Advances the current row, wrapping from the last row to the first; the
// wrap (and the first advance from row 0) turns the page.
void oi_next_line(order_entry_context& context, line_entry_work& work);
// Turns to the next page: counts it, and unless redraw is suppressed
// blanks the rows, shows the page count and fills the rows with the lines
// after the last line number used.
void oi_next_page(order_entry_context& context, line_entry_work& work);
// Loads the line of the current row for amendment, advancing past lines
// that may not be amended. 0 when a line was loaded; otherwise a new line
// is prepared and its result answered (also 0).
int oi_load_current_line(order_entry_context& context, line_entry_work& work);
// Clears the work area for a new line and gives it its defaults. 0.
int oi_new_line(line_entry_work& work, order_entry_context& context);
// The two quantity texts of the loaded line; marks the row as holding a
// line on file.
void oi_line_qty_texts(int mode, line_entry_work& work);
// The quantity, price and discount texts of the loaded line.
void oi_line_price_texts(order_entry_context& context, line_entry_work& work);
// The per-line defaults set before a line's steps run.
void oi_line_defaults(order_entry_context& context, line_entry_work& work);
// Fills image with the before-values of a loaded line.
void oi_take_line_image(line_image& image, const opdet_row& line, int mode, const opdetl_row& legal,
                        const opdet_x& x);
// -1 when both switches are -1, the order status is not '1', the line has
// no back-order indicator and its second stock quantity lies strictly
// between 0 and its ordered stock quantity; else 0.
int oi_partly_despatched(int switch_a, int switch_b, const ophead_row& header, const opdet_row& line,
                         const line_image& image);
// Inserts the standard comment whose code stands in the line's product as
// comment lines on the current row and those after it, stopping at a row
// that holds a line other than a comment line. 0 when inserted; -1 when
// the code is unknown ("no_such_comment", errcode MISSING) or a line could
// not be written (its status shown, errcode kept).
int oi_insert_std_comment(order_entry_context& context, line_entry_work& work);
// Resets the nominal-code check state of a line: its segment switches -1,
// counter 0 and switch -1.
void oi_reset_line_nl_state(int32_t& switch_out, int32_t& counter_out, line_entry_work& work);

// ---------------------------------------------------------------- rows of the line array

constexpr int LINE_ROWS = 8;
constexpr int ROW_KEY_SIZE = 16;
constexpr int ROW_SLOT_CLEAR = 0;
constexpr int ROW_SLOT_GET = 1;
constexpr int ROW_SLOT_PUT = 2;

// Selects the line form for the mode: "line_details_pr" with project
// reservations outside credit notes and quotations, else "line_details".
void oi_line_form_select(int mode);
// The selected line form ("line_details" before any selection).
const char* oi_line_form_name();
// The row-key slots: op 0 empties all eight, op 1 copies slot row into
// buffer (ROW_KEY_SIZE bytes), op 2 copies buffer into slot row; a row
// outside 1-8 or another op does nothing (buffer emptied for op 1).
void oi_row_key_slot(int row, char* buffer, int op);
// The cost option of the order: the cost flag of its customer's extension
// columns when cost types (DA0432) are in use and the context carries
// them, else a blank. 'Y' shows line costs in place of prices and values.
char oi_cost_option(const order_entry_context& context);
// Puts one line on one row of the current view. With the run's cost
// option 'Y' (DA0432) the value column shows the line's cost.
void oi_put_line_array(int units_switch, const opdet_row& line, order_decimal_formats& formats, int row,
                       int margin_switch, char order_status, const opdetl_row& legal, int view, const opdet_x& x,
                       int original_orders);
// Whether the line's quantity or value, as its row on the line form would
// show them, is wider than its column there: ROW_QUANTITY_TOO_WIDE,
// ROW_VALUE_TOO_WIDE (the quantity checked first), 0 when both fit or the
// line shows neither; width receives the column's width. Leaves the
// line's quantity decimals in the order's formats, as putting the row does.
constexpr int ROW_QUANTITY_TOO_WIDE = 1;
constexpr int ROW_VALUE_TOO_WIDE = 2;
int oi_row_too_wide(order_entry_context& context, const opdet_row& line, int* width);
// Blanks the rows first to last of the view.
void oi_put_line_rows(int first_row, int last_row, int view);
// Blanks one row of the view.
void oi_blank_line_row(int row, int view);
// Fills the rows first to last with the lines of the order after line
// after_line: in line-number order, or in the order of the display
// sequence (opdeth.m) when lines can be inserted (DA0619) or carry
// free-of-charge records (DA0514), a sequence row whose line is gone
// taking no row. Rows past the order's last line are left as they were.
// The row slots name the lines shown.
void oi_show_line(int first_row, int last_row, int margin_switch, int line_handle, char order_status,
                  const char* order_number, order_decimal_formats& formats, int after_line, int units_switch,
                  int view, int original_orders);
// Reads the line of key again and puts it on its row with warehouse and
// product from stock_key; a missing line shows an empty row and leaves
// line and x empty.
void oi_reload_line_row(int units_switch, int line_handle, opdet_row& line, opdet_x& x,
                        order_decimal_formats& formats, const char* stock_key, int row, int margin_switch,
                        char order_status, order_entry_context& context, int view);
// Clears the marks of a row whose line type changed.
void oi_clear_row_marks(char line_type, int row, const line_image& image, int after_take_over);

// ---------------------------------------------------------------- stepping back

// Loads the line above the current row for amendment, walking back past
// lines that may not be amended, page after page. 1 when a line was
// loaded; 0 when a new line was prepared instead.
int oi_load_previous_line(order_entry_context& context, line_entry_work& work);
// Moves the current row up one; on the first row draws the previous page
// and stands on its row. 1 when moved; 0 when there is no previous page.
int oi_step_back_row(order_entry_context& context, line_entry_work& work);
// Looks for the page before the one shown: true when a whole page of
// lines precedes it and at least one of them may be amended; *row is then
// the row to stand on and the last line number is set for the redraw.
bool oi_previous_page_lines(order_entry_context& context, line_entry_work& work, int* row);
// Refills the rows from the current row down with the lines from the line
// number in line_key on; the last line number used becomes the last line
// shown.
void oi_refill_rows(order_entry_context& context, line_entry_work& work, product_work& product, const char* line_key);
// Fills one row with the first line of the order numbered *line_number or
// after it; *line_number becomes that line's number + 1. false (row left
// as it was) when no such line of the order remains.
bool oi_fill_row(int row, int line_handle, char order_status, const char* order_number,
                 order_decimal_formats& formats, int* line_number, int units_switch, int view, int margin_switch);

// True when a line may not be amended in this mode: despatched or part
// despatched in order entry, or a linked back-to-back product line.
bool oi_line_locked_for_amend(const order_entry_context& context, const opdet_row& line);
