// The pieces of picking-list printing and upkeep that work on open tables
// alone: the sort table that puts a list into order or zone sequence, the
// walk over a list's rows, the order header and comment sections of a
// list split by order, and giving a row's stock allocation back to the
// stock queue. The run-level entries (print, reprint, delete, update) are
// declared with the run in picking_internal.h.
#pragma once
#include <cstddef>

struct oppick_row;
struct oppick_run;
struct stalloc_row;

// Bytes of a sort-table row: the whole row is its key; the picking-list
// row key (42 characters) stands from its 25th character.
constexpr int OPPICK_SORT_ROW = 68;
constexpr int OPPICK_SORT_ROW_KEY_AT = 24;
// Bytes of the key of a picking-list row (list, warehouse part, location,
// product, sequence).
constexpr int OPPICK_ROW_KEY = 42;

// The key 1 text of a picking-list row (OPPICK_ROW_KEY characters, a NUL
// inside the key read as a blank) into out (OPPICK_ROW_KEY + 1 bytes).
void oppick_row_key(char* out, const oppick_row& row);

// Zone sequences of the print options: blank none, 'z' by zone, 'o' by
// zone, customer and order, 'c' by zone and customer.
// Builds the sort table of list list_no (6 digits): a work table named
// "op%06d.t" from the unique number in the directory of WORKDD (its path
// into name, name_size bytes), one row per row of the list. With zone
// other than blank each row leads with the zone of its bin (stkbinx1.m,
// blank when the bin has none), else with the customer and the date
// required of its order (read through head_handle). The handle of the
// open sort table, or -1 when it could not be made (errcode: the status).
int oppick_sort_file_build(char* name, size_t name_size, int pick_handle, const char* list_no, int head_handle,
                           char zone);
// Closes and drops the sort table. errcode kept.
void oppick_sort_file_drop(const char* name, int sort_handle);

// The rows of a list one after the other: through the sort table
// (sort_handle 0 or more) or straight from oppick.m in key order
// (sort_handle -1). oppick_sorted_first positions before the list's first
// row and reads it; next and prev read on from the row before. row gets
// the picking-list row, sort_row (OPPICK_SORT_ROW + 1 bytes) the sort row
// (straight reads: the row key, padded). 0 or more for a row of the list;
// ENDFILE at the end of the list (rows of another list end it too), or the
// failing read's status. errcode: the status.
int oppick_sorted_first(int pick_handle, int sort_handle, const char* list_no, oppick_row* row, char* sort_row);
int oppick_sorted_next(int pick_handle, int sort_handle, oppick_row* row, char* sort_row);
int oppick_sorted_prev(int pick_handle, int sort_handle, oppick_row* row, char* sort_row);

// Prints section with the order header of the row's order: "order_number",
// "customer_number", "date_required", "date_promised", "del_addr_1" to
// "del_addr_5". 0 printed, -1 the header is missing (nothing printed), else
// printout's result. errcode: the header read's status.
int oppick_print_order_header(const char* section, const oppick_row& row, int head_handle);
// Prints section once for every comment line of the row's order whose
// comment code (the line's warehouse) is "dx", its text in "dx_comment".
// The number of comments printed. errcode kept.
int oppick_print_order_comments(const char* section, const oppick_row& row, int line_handle);

// The allocation key of a batch row: "%-2.2s%-20.20s%-6.6s%-15.15s" of
// its warehouse, product, queue sequence and "S" with its line reference,
// into out (OPPICK_ALLOC_KEY + 1 bytes).
constexpr int OPPICK_ALLOC_KEY = 43;
void oppick_alloc_key(char* out, const oppick_row& row);

// "drop_alloc": gives the allocation just read with lock through
// alloc_handle back to the stock queue: the allocation row is erased and
// its quantity added to the free quantity of its queue row (read with
// lock, "queue_locked" while another user holds it), never above the
// queue row's quantity. 0 done (also when the queue row has gone); -1 a
// write failed (its status in a pop-up, nothing counted; the caller aborts
// its transaction). errcode: the last status.
int oppick_drop_alloc(const stalloc_row& alloc, int queue_handle, int alloc_handle);
// "clear_alloc": the allocation of a batch row (a row with a queue
// sequence) is read with lock through r.h.alloc and, when there is one,
// given back to its queue row (oppick_drop_alloc); rows
// without a queue sequence are left alone. 0 done; -1 a write failed or
// the allocation stayed held by another user (nothing counted; the caller
// aborts its transaction). errcode: the last status.
int oppick_clear_alloc(oppick_run& r, const oppick_row& row);

// Order sections of a list's lines, where sections are installed: the
// section of the line (line key, 14 characters) into the texts; false when
// the line has none. Registered by the order sections; with nothing
// registered no line has a section and the section fields print blank.
struct oppick_section_texts {
    char section[11];
    char desc[4][41];
    char status[11];
    char promised[11];
    char due[11];
    char ship[11];
};
using oppick_section_fn = bool (*)(const char* line_key, oppick_section_texts* out);
void oppick_set_section_lookup(oppick_section_fn fn);
