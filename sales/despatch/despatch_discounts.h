// The discount entries of an order and its lines (class "DISC" of the
// charge repository) follow what a despatch confirmed, so that the invoice
// of the despatched part carries the right discount. "FOC" entries are
// never changed here.
#pragma once

struct opdet_row;

// Rescales the entries of the line (line_key, 14 characters). The new
// quantity is the line's despatched quantity for call types 2 and 3, else
// its quantity to despatch (ordered quantity); an amount entry stays only
// while the line's quantity of its kind (despatched for call type 2) is
// not 0. previous_value 0 means none given: percentage entries then scale
// by new / previous quantity and the last entry takes what rounding left
// against new quantity x list price. False when a rewrite or erase failed
// (errcode its status); the entries before it stay changed, the caller's
// transaction decides.
bool opdent_rescale_line_discounts(const opdet_row& line, const char* line_key, double previous_value, int call_type,
                                   int decimals, double previous_quantity);

// Rescales the order-level entries of the order by new_value / old_value
// (erased when the new value is 0); entries of an order-header discount
// scheme move to the back order instead where DA0514 and DA0864 are both
// installed. Minus the sum of the rescaled order values: the order's new
// discount. errcode holds the status of a failed rewrite or erase.
double opdent_rescale_order_discounts(double new_value, double old_value, const char* order_number);
