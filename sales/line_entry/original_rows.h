// The rows of the line form for an order that has original-order records:
// one row per original line, its order lines on the base order and on the
// derived orders combined into one.
#pragma once

struct order_decimal_formats;

// Fills rows first to last of the line form with the original lines of the
// base order of order_number after original line after_line, each the
// combination of its order lines (with the first character of
// "oo_multiple" in "back_ind" when it has several); a comment line shows
// its warehouse, text and number and, with order sections, the section of
// its original-order record. Rows past the last original line are left as
// they were. The row slots name the original lines shown. A record
// without its order line ends the program after "order_line_gone".
void oo_show_lines(int first_row, int last_row, int margin_switch, int line_handle, char order_status,
                   const char* order_number, order_decimal_formats& formats, int after_line, int units_switch,
                   int view, int oo_handle);
