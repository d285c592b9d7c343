// What the files of line entry share among themselves.
#pragma once
#include <string>
#include <string_view>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"

struct order_decimal_formats;

// s without its leading blanks.
std::string_view ltrim_view(std::string_view s);
// The fiscal product code of a line's legal-paper row, empty when legal
// papers are not in use or the row names none.
std::string line_fiscal_product(const opdetl_row& legal);
// Puts a comment line on its row of the view.
void line_put_comment_row(const opdet_row& line, const opdet_x& x, int row, int view);
// Reads the line of key ("%-10s%4d") with its extension columns and its
// legal-paper row, without lock. false (all three empty) when missing.
bool line_read_key(int line_handle, const char* key, opdet_row& line, opdet_x& x, opdetl_row& legal);
// Reads the legal-paper row of the line when legal papers are in use
// (else empties it); errcode as before.
void line_read_legal(const opdet_row& line, opdetl_row& legal);
// The number formats of the order: the context's, or defaults built once
// from the system keys when the caller gave none.
order_decimal_formats& line_formats(order_entry_context& context);
// True when the line belongs to the order of the context.
bool line_of_order(const order_entry_context& context, const opdet_row& line);
// True when the order's lines are shown in the order of their display
// sequence (opdeth.m key 2) rather than by line number.
bool line_sequence_order();
// The line shown before the line of key (a "%-10s%4d" line key of the
// order; the order's last-line key "%-10.10s~~~~" for the last line
// shown), in display order, with its extension columns. false when there
// is none of the order.
bool line_shown_before(int line_handle, const char* order_number, const char* key, opdet_row& line, opdet_x& x);
// The last row of the line array of the context.
int line_last_row(const order_entry_context& context);
// The order number of the context's header, without trailing blanks.
std::string line_order_number(const order_entry_context& context);
// Loads line, x and legal as the current line of the work area: key,
// image, quantity texts.
void line_take_loaded(order_entry_context& context, line_entry_work& work, const opdet_row& line,
                      const opdet_x& x, const opdetl_row& legal);
