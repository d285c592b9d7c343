// The value and totals of an original order over its original lines: the
// order lines that came from one original line (in the base order and in
// its derived orders) count once, combined, as line entry shows them.
#pragma once

struct ophead_row;
struct order_totals;
struct order_decimal_formats;
struct order_line_counts;

// The value of the original order of number: the line values of its
// combined original lines, comment lines and bundle components adding
// nothing. 0 when the order has no original-order records.
double oo_order_value(const char* number, int line_handle, int oo_handle);

// Clears and recomputes totals and counts over the combined original lines
// of the original order of number (resolved quietly): cost, weight,
// allocated quantity, value and gross value, each line by the quantities
// of its state as the order totals count them (ordered for a forward
// order, a back-order line, standard orders and quotations; despatched for
// a line with a state; else allocated); the header's order discount is
// added with its VAT, the margin set, the page total counted from the
// original lines, and the totals shown on form "main" (when open). Nothing
// is stored. The value in *value_out when given. line_handle and
// oo_handle are open opdet.m and oporigx.m handles (-1: slot 1 of the
// line file). errcode: as the last read left it.
void oo_order_totals(int mode_flags, ophead_row& header, order_totals& totals, const order_decimal_formats& formats,
                     const char* number, int line_handle, int oo_handle, order_line_counts& counts, int margin_switch,
                     int discount_switch, double* value_out);
