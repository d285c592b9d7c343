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
// product, 22 characters): 0 without project reservations or for an empty
// project.
double oi_project_reserved_qty(const char* stock_key, const char* project_code);

// With project reservations, the project browse on code (21 bytes, in/out;
// kept when the clerk leaves without choosing); without, code := "".
void oi_project_code_browse(char* code);

// The delete command of the line screen on the work area's line: -1 when
// the line was deleted, 0 when not (declined, refused, or its erase had to
// stop). In credit-reclaim mode the corrected half of a reversed pair (the
// next line: same order, type 'P', same warehouse and product, no 'X' at
// 134) is erased with it, its row included.
int oi_delete_line(order_entry_context& context, line_entry_work& work, product_work& product);

// Undoes the line's stock effects and erases its dependent rows: -1 when
// done, 0 when it had to stop (a stock record locked under DA0651, a
// refused reversal, or a dependent row that could not be erased, after a
// pop-up with its status: the caller aborts its transaction). In order
// entry the quantities the line holds on file (its before-values) leave its
// stock record and the line becomes a deleted line ('D', zero quantities)
// in the work area, which the header step then saves: the save of a 'D'
// line erases its row. Elsewhere the caller erases the row.
int oi_erase_line(order_entry_context& context, line_entry_work& work, product_work& product);

// The steps of the delete that belong to other parts of line entry, which
// registers them when it starts. The header step saves the deleted line
// through the completion step of its program (its row erased, its values
// off the order's totals and status); -1 done, 0 refused. Nothing
// registered for the row blanking or the header step, a bundle line, or a
// line of an order with original-order records: the delete is refused
// with "erase_not_available" before anything changes. So it is while a
// feature that keeps rows of the line (lots, transport demand, asset
// templates, order discount records) is in force without its step
// registered: the line never goes leaving those rows behind.
enum oi_erase_step {
    OI_STEP_BLANK_ROW,       // blank the current row of the line array
    OI_STEP_HEADER_UPDATE,   // bring the header up to date after the line left
    OI_STEP_BUNDLE_ERASE,    // erase a bundle line with its components; -1 done
    OI_STEP_ORIGINAL_CHECK,  // original-order records: may the line go? 0 refuses
    OI_STEP_ORIGINAL_AFTER,  // original-order records: after the erase; its answer is the result
    OI_STEP_EC_ROW,          // erase the line's EC trade row
    OI_STEP_TEMPLATES,       // erase the line's asset templates
    OI_STEP_LOTS,            // erase the line's lot rows
    OI_STEP_TRANSPORT,       // erase the line's transport demand
    OI_STEP_DISCOUNTS,       // erase the line's order discount records
    OI_ERASE_STEPS
};
using oi_erase_step_fn = int (*)(order_entry_context& context, line_entry_work& work, product_work& product);
void oi_set_erase_step(oi_erase_step step, oi_erase_step_fn fn);
