// The transport-planning filter of order selections: whether an order, or
// one line of it, lies inside the planning status, transport batch and
// load ranges a selection screen collected. Reads the order's transport
// planning details (optrnsd.m) and changes nothing.
#pragma once

struct ophead_row;
struct ophead_x;
struct opdet_row;
struct opdet_x;

// The ranges a selection screen fills (NUL-terminated texts; a blank field
// is an empty text and sets no bound).
struct tplan_ranges {
    char status_from[2] = "";
    char status_to[2] = "";
    char batch_from[10] = "";
    char batch_to[10] = "";
    char load_from[10] = "";
    char load_to[10] = "";
};

// Whether the order (line_call 0) or one of its lines (line_call non-zero)
// passes the ranges: -1 passes, 0 outside. An order planned as a whole
// (planning_level '0') is tested on the header call and passes every line
// call; one planned line by line ('1') passes the header call and is tested
// per line; any other level is outside as soon as a range is given. reason
// becomes 1 when the batch number lies outside its range, 2 when the load
// number does, and is left as it was otherwise. line and line_x may be null
// on a header call. errcode: the status of the details read, when one ran.
int order_in_ranges(const tplan_ranges& ranges, const ophead_row& header, const ophead_x& header_x,
                    const opdet_row* line, const opdet_x* line_x, int* reason, int line_call);

// The planning status test: -1 when status (its first character) passes
// the status range of ranges, else 0. errcode untouched.
int tplan_status_in_range(const tplan_ranges& ranges, const char* status);

// Reads the transport planning details of key (the order number for an
// order planned as a whole, order and line number for a line) and tests
// its batch and load numbers: -1 passes (also when no batch or load range
// is given, without a read), 0 outside or no details row. reason as
// order_in_ranges. errcode: the status of the read.
int tplan_detail_in_ranges(const tplan_ranges& ranges, const char* key, int* reason);

// Compares a batch and a load number (8 characters each, as stored) with
// their ranges: -1 inside; 0 with reason 1 for the batch, 2 for the load.
// A blank lower bound sets no bound, as does a blank upper bound.
// errcode untouched.
int tplan_batch_load_in_ranges(const tplan_ranges& ranges, const char* batch, const char* load, int* reason);

// The SQL condition that narrows the header scan of a picking-list range
// to orders awaiting despatch (status '4' to '6' with back_orders, else
// '5' to '6'), not held ('H'), with order numbers from start_order to
// end_order (a blank end: ten high characters). Every bound is quoted as
// an SQL literal. 0 with the text in out (size bytes); -1 when a bound
// cannot be quoted or the text does not fit (out then ""). errcode
// untouched.
int order_range_sql_filter(char* out, int size, bool back_orders, const char* start_order, const char* end_order);
