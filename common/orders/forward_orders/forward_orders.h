// Forward orders: an order switched to a forward order gives back its
// lines' allocations and back orders and holds their quantities as
// forward-ordered stock; a forward order released has its lines allocated
// or back-ordered against free stock again. Each runs in one transaction
// (the caller's when open, else its own): lines, stock records, picking
// rows and header change together or not at all.
#pragma once

struct stock_row;
struct ophead_row;
struct opdet_row;
struct opheadl_row;
struct opdetl_row;
struct order_handles;
struct order_decimal_formats;

constexpr int OPPICK_ROW_SIZE = 256;

// Asks "conv_to_forward" (keys 9 and 1); on 9 converts every line of the
// order: product lines give back allocated and back-ordered quantity and
// add their ordered quantity to the forward orders of their stock records
// (queue allocations returned under LIFO or FIFO), product and bundle lines
// lose their state and allocation; the picking rows are cancelled and the
// header (status "1") rewritten with its legal-paper row and column audit.
// "backorder_warning" when OPBACKORD is YES and a line was partly
// allocated. Result: 1 converted, 0 declined, -1 failed (a write refused:
// the transaction was aborted, a pop-up with the status shown, nothing
// changed).
int oi_convert_to_forward(stock_row& stock, ophead_row& header, opdet_row& line, const char* order_number,
                          int stock_handle, int line_handle, int header_handle, int stock_switch,
                          int default_decimals, int decimals_switch, opdetl_row* line_legal,
                          opheadl_row* header_legal);

// Releases a forward order: every line's forward-ordered quantity leaves
// its stock record and is allocated (back_order_option 0, or enough free
// stock) or back-ordered (back_order_option -1: the line becomes "B" and is
// counted in back_order_count). Service lines take their ordered quantity
// as allocated; comment lines and (with stock_switch 0) product lines are
// passed over; bundle lines go to the bundle routine. free_out receives the
// free quantity of the last line worked out. Result: 1 done, -1 failed
// (as oi_convert_to_forward).
int oi_update_order_stock(stock_row& stock, opdet_row& line, const char* order_number, char* key_buffer,
                          const char* inspect, order_handles& handles, int* back_order_count,
                          order_decimal_formats* formats, int stock_switch, int back_order_option,
                          double* free_out, int decimals_switch, opdetl_row* line_legal);

// Marks every picking row of the order cancelled ('X' at 178) in the
// oppick.m of directory (rows already 'X' are not rewritten). The status
// of closing the table (also in errcode); a failed rewrite answers its
// status.
int oi_pick_records_cancel(const char* order_number, const char* directory);

// Reads the next oppick.m row by key 2 with lock into record (256 bytes),
// popping "list_locked" per try while another user holds it. The status
// is left in errcode.
void oi_pick_record_next_locked(int handle, void* record);

// The picked quantity of the order line (line key, 14 characters): the sum
// of the two picked quantities (68, 84) of its oppick.m rows that are not
// cancelled. 0 when the table cannot be opened.
double oi_pick_picked_qty(const char* line_key);

// True when qty equals the picked quantity of the line (line key
// "%-10s%4d": the sum of the two picked quantities of its picking-list
// rows that are not cancelled), or, while the picking list allows less
// (op_pick_allow_less), when it is not above it.
bool op_qty_matches(const char* line_key, double qty);
// Despatch by picking list keeps here whether its list allows a quantity
// below the picked one.
void op_pick_allow_less(bool allow);

// The bundle routine the release hands bundle lines to (line entry's
// bundle processing registers it). Nothing registered: the bundle line is
// passed over.
struct oi_release_bundle_args {
    const char* order_number;
    order_handles* handles;
    order_decimal_formats* formats;
    int stock_switch;
    int back_order_option;
    int* back_order_count;
    char lifo_fifo;            // STLIFOFIFO, under DA0651
};
using oi_bundle_release_fn = int (*)(const opdet_row& bundle_line, const oi_release_bundle_args& args);
void oi_set_bundle_release(oi_bundle_release_fn fn);
