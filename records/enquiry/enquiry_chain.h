// The windows of a loaded enquiry run as a chain in level order: each
// reads its first page and shows it as a list; at the windows whose
// definition says so, and always at the last, the clerk pages, moves the
// current row (the windows that refer to it are read again), switches the
// paging window, opens the joins, goes on, goes back or accepts a row.
#pragma once
#include <string>

#include "records/enquiry/enquiry_model.h"

// Runs the chain; true when the request names no start table or a row was
// accepted.
bool enq_chain_run(const enq_request& request, int last_level, enq_run_context& context, enq_model& model);

// Draws the window's list (focus level -1: marked active).
void enq_list_show(enq_window& window, int focus_level, enq_model& model);

// Marks the window's selection title ('S') or list title ('M') inactive
// ("I") or active ("A").
void enq_title_mark(enq_window& window, char kind, const char* marker, enq_model& model);

// A value of the window's current row: the column's as text (column
// empty: the row's key), at most 78 characters.
void enq_accept_value(char* out, const char* column, const enq_window& window, enq_model& model);
