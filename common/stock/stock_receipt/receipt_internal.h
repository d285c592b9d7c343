// What the files of the receipt share and nobody else needs.
#pragma once
#include <string>

struct stock_row;
struct stock_x;

// The product's quantity decimals: its own (a digit at offset 496), else
// the stock settings'.
int receipt_qty_dp(const stock_row& stock);
// True in a run without a user (stock settings' run mode 2 or more).
bool receipt_unattended();
// Shows message with its arguments as a pop-up, or in a run without a
// user writes it to the run log. errcode is left as it was.
void receipt_tell(const char* message, const std::string& a1 = "", const std::string& a2 = "");
// As receipt_tell, but inside a transaction the message is kept until
// receipt_tell_held, which the caller calls once it has rolled back.
void receipt_tell_after_rollback(const char* message, const std::string& a1 = "", const std::string& a2 = "");
// Tells the message kept by receipt_tell_after_rollback, if any.
void receipt_tell_held();
// True when the deferred update list takes the stock changes of module.
bool receipt_updlist_for(const char* module);
// Reads the stock record of stock's key again through handle, with lock
// unless lock is false, into stock (and its extension when given),
// waiting for a row another user holds: a clerk answers the pop-up
// "stock_rec_locked", a run without a user waits about a minute and gives
// up with a run-log line. True when read; errcode: the read's status.
bool receipt_stock_reread(int handle, stock_row& stock, stock_x* ext, bool lock);

struct stque_row;
struct stque_x;
struct stock_movement;

// True when queue stock is in use (STLIFOFIFO "LIFO" or "FIFO").
bool receipt_queue_stock();
// True when the product is kept with lots, pallets and inspection
// (tracking level other than 'N').
bool receipt_tracked(const stock_row& stock);
// True when held stock and status codes apply to the product's layers
// (DA0545, queue stock, tracked).
bool receipt_held_regime(const stock_row& stock);
// True when the receipt of kind by module takes pallets (DA0405, queue
// stock, tracked, STPALINFO YES, and 'F', 'G' from a module other than
// "st", or 'K' from "bm").
bool receipt_pallet_info(const stock_row& stock, char kind, const char* module);
// True for the receipts that carry project references: 'G' from "po",
// 'F' and 'K' from "bm", 'J' from "st", under the project-BOM switch.
bool receipt_project_refs(char kind, const char* module);
// True when module names m (two letters).
bool receipt_module_is(const char* module, const char* m);
// Writes the history row of a received layer. True when written.
bool receipt_history(const stock_row& stock, const stque_row& layer, const stque_x& layer_x, const char* date,
                     const char* batch, const char* history_type, const char* description, double quantity,
                     char kind, const stock_movement& movement);
