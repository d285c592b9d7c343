// Small services of sales order input: the label quantity of an order, the
// suffix of an order number, the next number of an order series, the
// status and page-count displays of the order screens, the function-key
// legend of the quantity field, standard comments written as order lines,
// and a back order created under a suffixed number.
//
// Rows are the stored sales order rows: headers of ophead.m (1059 bytes),
// lines of opdet.m (899 bytes, key "%-10s%4d").
#pragma once

// Row lengths of the order tables these services pass around.
constexpr int OPPLUS_HEADER_ROW = 1059;
constexpr int OPPLUS_LINE_ROW = 899;
// Lines shown on one page of the line screen.
constexpr int OPPLUS_PAGE_LINES = 8;
// One key slot per row of the line screen: the order-line key of the line
// the row shows ("%-10s%4d"), or empty.
using opplus_key_slots = char[OPPLUS_PAGE_LINES][16];
// Status texts of the order screens: 80 characters each, the first for
// status 1.
constexpr int OPPLUS_STATUS_TEXT = 80;

// Asks the label quantity of the header on the form "label_form" (mode -1
// starts from the header's own quantity, any other mode from an empty
// field), F9 alone accepting it; stores it at offset 426 and rewrites the
// header through header_handle (which holds it locked) with its column
// audit. 0; -1 after "label_write_failed" when the rewrite failed (no
// audit then); errcode: the status of the rewrite.
int opplus_label_qty(int mode, int header_handle, char* header_row);

// Length of the text after the last '/' of an order number (trailing
// blanks not counted); 0 when there is no '/' or more than 2 characters
// follow it.
int order_suffix_len(const char* order_number);

// Takes the next number of an order series: kind "Q" quotations
// (OPLASTQUOT), "S" standard orders (OPLASTSORD), any other sales orders
// (OPLASTORD). The series key is read locked (a pop-up paces every try while
// another user holds it); numbers run 000001 to 999999 and wrap, and the
// first one with no header on header_handle is stored back and given in
// number_out ("%6.6d" and four blanks, 11 bytes). 0; -1 when the series
// key is missing ("..._not_found" shown) or a full cycle found no free
// number ("numbers_exhausted" shown, nothing stored). errcode: the last
// status.
int opplus_next_order_number(int header_handle, const char* kind, char* number_out);

// Sets the function-key legend of the quantity field for a line of
// line_type from the four switches and a fifth value. Always 0.
int opplus_qty_key_legend(char line_type, int switch1, int switch2, int switch3, int switch4, int fifth);

// The number of pages of 8 lines that the order's lines fill (1 for an
// order without lines), shown in "page_count" of the form "main". errcode:
// the status of the last line read.
int opplus_page_count(int line_handle, const char* order_key);

// Writes the six lines of the standard comment named by the product of
// line_row (opcomm.m through comment_handle, rows in comment_row) as
// comment lines of order_number, from the screen row *current_row on,
// paging the line screen as it goes (rows first_row to last_row). With
// amend -1 the comment lines already shown on the rows (key_slots) are
// rewritten in place while they are comment lines of this order. Missing
// code: "no_such_comment" and *page_changed = -2, nothing written.
// last_line_number: the highest line number of the order, raised for
// every line written. errcode: the status of the last write.
void opplus_insert_std_comment(char* line_row, char* comment_row, const char* order_number,
                               opplus_key_slots& key_slots, int line_handle, int comment_handle, int* current_row,
                               int last_row, int first_row, int* page_changed, int* page, int* pages, int* quiet,
                               int amend, int* last_line_number);

// Shows the status of the header on the form "main": "hold_message" and
// "status_message" (entry n of status_texts, OPPLUS_STATUS_TEXT characters
// each). *status_number: the header status as a number, 10 for 'S', 11
// for 'Q'.
void opplus_status_display(const char* header_row, const char* status_texts, int* status_number);

// The numbers and values that opplus_back_order_suffix hands back.
struct opplus_back_order_result {
    char acknowledgement = ' ';   // the source header's flag, restored
    int failure = 0;              // -1 when no back order was created
    int last_line_number = 0;     // of the source order, after the comment
    int suffix_length = 0;        // of the source order number
    int status_number = 0;        // as opplus_status_display
    double order_value = 0;       // net value of the source order's lines
    double back_order_value = 0;  // net value of the lines moved
    double discount_share = 0;    // of the order discount, given to the back order
};

// Creates the back order of the order in header_row (read locked on
// header_handle) under a suffixed number (or, past suffix_limit, the next
// OPLASTORD number): its back-ordered lines move to it (what is allocated
// stays), a comment line "back_order_to_follow" is added to the source
// order, and the order discount is shared by value. All of it in one
// transaction: a failure leaves no back order. header_row keeps the source
// header with its discount lowered (the caller rewrites it). Failures
// ("ord_no_too_big", "no_more_numbers", a failed write) set
// result.failure = -1. errcode: the status of the last call.
void opplus_back_order_suffix(char* header_row, char* line_row, const char* order_number, const char* status_texts,
                              int header_handle, int line_handle, int long_numbers, int suffix_limit,
                              int with_comments, int value_decimals, opplus_back_order_result& result);

// Bounds the cycle of a series search to numbers (tests of a full series);
// 0 or less restores the whole range of 999999.
void opplus_series_cycle_set(int numbers);
