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
// True when the deferred update list takes the stock changes of module.
bool receipt_updlist_for(const char* module);
// Reads the stock record of stock's key again through handle, with lock
// unless lock is false, into stock (and its extension when given),
// waiting for a row another user holds: a clerk answers the pop-up
// "stock_rec_locked", a run without a user waits about a minute and gives
// up with a run-log line. True when read; errcode: the read's status.
bool receipt_stock_reread(int handle, stock_row& stock, stock_x* ext, bool lock);
