// Stock that comes back from an order goes back into the very layers it
// was issued from, so that it keeps its batch, dates and cost. Every issue
// against an order line leaves a memo row (opmem.m for sales orders,
// bmmem.m for works orders) holding the layer's key and the quantity issued
// and not yet returned; a return gathers those layers into a work table of
// queue-format rows, lets the clerk choose when the choice is not obvious
// (the removal mode of the batch selection screen), puts the quantities
// back into the layers, lowers the memo rows, writes the stock history and
// updates the stock record. The receipt takes whatever is left as a new
// layer.
#pragma once

struct stock_row;
struct stque_row;
struct stock_x;
struct stock_movement;

constexpr int RETURN_KEY_LENGTH = 14;     // order number (10) and line (4)
constexpr int RETURN_ORDER_LENGTH = 10;   // order number

// Puts back into the layers it was issued from as much as it can of
// quantity received by kind ('R' customer return, 'V' sales reversal, 'K'
// works-order return) for module. The memo rows are those of return_key
// (order number and line, "%-14.14s") for 'V' and 'K', of every line of
// order_number that is for this stock key for the other kinds; 'K' reads
// bmmem.m, the others opmem.m. With one layer, or a returnable total equal
// to the quantity, and no memo marked 'Z', the quantities go back in issue
// order without a screen; otherwise (after "batch_select_warn" for a mark)
// the removal screen lets the clerk choose: its key 4 puts back by issue
// order, its confirmation the chosen quantities. description, receipt_time,
// receipt_date and history_type go to the history rows (receipt_date is
// also the screen's reference date). layer is the receipt's own layer,
// which stays as it is for the rest the receipt takes as a new layer.
// stock is brought up to date and rewritten through
// stock_handle. decimals are the product's quantity decimals. The quantity
// put back, 0 when none; movement is the receipt's, for the history rows
// and the stock record's costs. error_flag (may be null) becomes 1 when
// the stock record cannot be read again under the master-database switch.
// errcode: the status of the last table call.
double fifo_return_to_layers(char kind, const char* module, const char* description, const char* receipt_time,
                             const char* receipt_date, const char* history_type, const stque_row& layer,
                             stock_row& stock,
                             int stock_handle, const char* return_key, const char* order_number, double quantity,
                             int decimals, int* error_flag, stock_x* stock_ext, const stock_movement& movement);

// Puts back the rows of the work table (queue-format rows of returnable
// layers, read in key order, which is issue order) until quantity is
// reached: each row gives its free quantity (use_returnable set) or its
// chosen quantity. For each row taken the layer's quantity and free
// quantity grow, the layer is rewritten, its history row written and the
// memo rows of reference (the return key, or for 'R' the order number)
// lowered; then the stock record is updated for the total. Under the
// master-database switch a layer is read with lock and, while another user
// holds it, read again after a pause (none when SLEEP is set), giving up
// after about a minute in a run without a user. The quantity put back, 0
// when none.
// error_flag (may be null) is set as by fifo_return_to_layers. errcode: the
// status of the last table call.
double fifo_return_apply(int work_handle, int memo_handle, char kind, const char* module, stock_row& stock,
                         int stock_handle, const char* description, const char* receipt_time,
                         const char* receipt_date, const char* history_type, const char* reference, int decimals,
                         int use_returnable, double quantity, int* error_flag, stock_x* stock_ext,
                         const stock_movement& movement);

// Lowers the returnable quantities of the memo rows of queue_key (28
// characters) among those of reference (for 'R' the whole order, its first
// 10 characters; otherwise the order line, 14 characters) by quantity in
// all, each row by at most what it holds, rounded to decimals. 0 when every
// row changed was rewritten; -1 when a rewrite failed (errcode: its status;
// rows before it keep their change for the caller's transaction to undo).
int fifo_return_memo_update(int memo_handle, char kind, const char* queue_key, const char* reference,
                            double quantity, int decimals);

// A return by order collects the returnable layers of the order's lines
// through the orders' collector (fifo_return_collect_order of the order
// stock), which the programs register: the sales order lines stand above
// stock. Without one a return by order finds no layer.
using fifo_return_collect_order_fn = int (*)(int work_handle, const char* order_number, const stock_row& stock,
                                             int memo_handle, double* total, int* mark, int decimals);
void fifo_return_set_order_collector(fifo_return_collect_order_fn collect);

// Adds to the work table the layers of the memo rows of order_ref (order
// number and line, 14 characters) that still have a returnable quantity at
// decimals and whose layer exists: a new row (quantity 0, free quantity =
// the returnable quantity) per layer, a layer met again gets the quantity
// added. The number of rows added; *total grows by the returnable quantities, *mark becomes -1 when a memo row
// carried 'Z'. -1 when a
// work row cannot be written.
int fifo_return_collect_line(int work_handle, int memo_handle, const char* order_ref, double* total, int* mark,
                             int decimals);
