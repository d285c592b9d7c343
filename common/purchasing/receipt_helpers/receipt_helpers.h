// The stock services around a purchase receipt: the supplier's last price
// of the product, the received quantity passed on to the back-to-back
// sales line that ordered the goods, the allocation of the layers just
// received to that line; and the time of day as the order and receipt
// programs enter and check it, with the readers of the receipt-time rows
// of a layer and of a history row.
//
// Lock waits here are paced by the clerk: a pop-up naming the row, then
// the row is read again. Without a clerk (run mode 2 or more of the stock
// settings) they wait a second between tries and give up after about a
// minute with a run-log line (RULES 10).
#pragma once

struct podet_row;
struct stock_row;

// Sets the supplier-product row's last price (posinf.m, key supplier (8)
// and stock key, or supplier and the line's product when the line has no
// warehouse) from the purchase line: 0 for a discount of 100 %; else the
// line's price, converted into the product's purchase unit (rounded to
// LOCALDEC) when mode < 0 and the line has a warehouse and the product a
// purchase unit with a factor above 0, or the line's stock-unit price when
// mode > 0 and the line's conversion factor is neither 0 nor 1. The row is
// read with lock ("supp_info_locked" while another user holds it) and
// rewritten. 1 when rewritten; 0 when there is no row, the lock could not
// be had or the rewrite failed (errcode its status).
int po_supplier_price_update(const char* supplier, const podet_row& line, const stock_row& stock, int mode);

// Passes a receipt on to the back-to-back sales line of sales_line_key
// (order number 10, line 4; blank: no line, nothing is done): when
// quantity > 0 the line receives it (b2b_sales_line_receive, in the
// company's sales tables); then the line's back-to-back link is marked
// received ("Y") through the link writer. The link writer's status (0 or more
// when done); -1 with errcode DBI_ERROR when no link writer is registered
// (a run-log line "b2b_link_unavailable" says so); 0 for a blank key.
int b2b_receipt_line_update(double quantity, double stock_quantity, const char* sales_line_key, int decimals,
                            int stock_decimals, int mode, const stock_row& stock);

// Receives quantity on the back-to-back sales line of sales_line_key
// (ophead.m / opdet.m in order_dir, the company's sales tables when
// blank): the order header is held locked ("order_locked" while in use)
// while the line, when its status is 'B', takes min(quantity, ordered -
// received) into its received quantity (rounded to decimals) and its
// received quantity in stock units (rounded to stock_decimals; the same
// figure when mode < 1 or the line's unit is the stock unit); a line now
// fully received gets the status " ". *taken (when not null) is what the
// line took, 0 when nothing. -1 when the line is now fully received, 0
// otherwise; a missing header or line shows "order_missing" or
// "line_missing" (in the run log when the stock run talks to nobody, run
// mode 2 or more) and takes nothing. A rewrite that fails takes nothing
// (errcode its status).
int b2b_sales_line_receive(const char* order_dir, const char* sales_line_key, double quantity, double stock_quantity,
                           int decimals, int stock_decimals, int mode, const stock_row& stock, double* taken);

// Allocates the layers of stock_key just received under batch to the
// sales order line order_ref (order number 10, line 4): from the newest
// layer (the end of the key under FIFO, its start under LIFO) while
// quantity is left, stopping at the first layer of another batch; each
// layer gives min(its free quantity, what is left) as one stalloc.m row of
// kind 'S' and its free quantity is lowered. Layers are held locked one at
// a time ("batch_locked" while in use). The status of the last table call
// (0 or more when all went well); a failed allocation write or layer
// rewrite stops the walk with its status.
int b2b_receipt_allocate(const char* batch, const char* order_ref, const char* stock_key, double quantity);

// Writes one allocation row through handle: "%-28s%c%-14.14s" of queue
// key, order kind letter and order reference, the quantity, and 49 blanks
// at 52. Nothing when quantity is not above 0 (result 0). The write's
// status otherwise.
int b2b_alloc_row_write(int handle, const char* queue_key, char kind, const char* order_ref, double quantity);

// Writes the current time of day ("HH:MM:SS", the runtime's effective
// time) into text, which holds at least 9 bytes.
void time_now_format(char* text);

// Checks a time text "HH:MM" or "HH:MM:SS" (an empty part counts as 0):
// hours 0-23 ("invalid_hours"), minutes ("invalid_minutes") and seconds
// ("invalid_seconds") 0-59, ':' after the hours and, with seconds, after
// the minutes; without seconds the minutes end the text or are followed by
// a blank ("invalid_sep"). With days > 0, a time later than now (days
// added to both) shows "time_too_late". -1 when valid, 0 after the pop-up.
int time_text_check(const char* text, int days);

// The receipt time of the layer queue_key (stquet.m), into out (at least
// 11 bytes); "" when the layer has none.
void stquet_time_read(char* out, const char* queue_key);
// The time text of the history time row of key (stkhstt.m, its field at
// 36) into out (at least 12 bytes); "" when there is no such row.
void stkhstt_field_read(char* out, const char* key);

// The back-to-back link writer: marks the link of a sales line, as
// (key, key number, sales line key, purchase line key, required date,
// ship date, received flag) with null leaving a field as it is; returns
// the status of the write (0 or more when done).
using b2b_link_write_fn = int (*)(const char* key, int keyno, const char* sales_key, const char* purchase_key,
                                  const char* required_date, const char* ship_date, const char* received_flag);
void b2b_set_link_writer(b2b_link_write_fn fn);
