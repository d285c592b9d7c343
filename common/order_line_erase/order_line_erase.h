// The erase of a sales order line and the project code of a line: the
// delete command of the line screen, the undoing of what a line did to
// stock and to its dependent rows, and the table opdetpr.m (one row per
// line that names a project, kept while project stock reservations are in
// use).
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;

// The project code of the line (line key "%-10s%4d"), or "" without
// project reservations, when the table cannot be opened or the line has
// no row. The text stays valid until the next call.
const char* oi_detpr_text(const char* line_key);

// Keeps project_code as the line's project: -1 without project
// reservations (nothing written) and when written (the row created, or its
// project rewritten after a locked read that pops "record_in_use" per try
// while another user holds it); 0 when the table cannot be opened or a
// write fails (status in errcode).
int oi_detpr_write(const char* line_key, const char* project_code);

// The quantity reserved for the project on the stock item (warehouse and
// product, 22 characters): 0 without project reservations, for an empty
// project or when the reservation look-up fails.
double oi_project_reserved_qty(const char* stock_key, const char* project_code);

// With project reservations, the project browse on code (21 bytes, in/out);
// without, code := "".
void oi_project_code_browse(char* code);

// The delete command of the line screen: -1 when the line was deleted, 0
// when not (declined, refused by the erase under DA0651).
int oi_delete_line(order_entry_context& context, line_entry_work& work, product_work& product);

// Undoes the line's stock effects and erases its dependent rows: -1 when
// done, 0 when it had to stop (a stock record locked under DA0651, or a
// refused reversal). In order entry the line becomes a deleted line ('D',
// zero quantities) in the work area; elsewhere the caller erases the row.
int oi_erase_line(order_entry_context& context, line_entry_work& work, product_work& product);

// The hooks of the line screen that line entry registers: the blanking of
// the current row of the line array, and the header update after a line
// left the order (order entry: the locked header rewrite; elsewhere the
// line completion step). Nothing registered: nothing is done.
using oi_blank_row_fn = void (*)(order_entry_context& context, line_entry_work& work);
using oi_header_update_fn = void (*)(order_entry_context& context, line_entry_work& work, product_work& product);
void oi_set_blank_row(oi_blank_row_fn fn);
void oi_set_header_update(oi_header_update_fn fn);
