// What the stock issue offers the screens that choose its layers: the
// issue's own tables, the stock record read again after an issue that took
// nothing, and the status note of a layer it issued from.
#pragma once
#include <string>

struct stock_row;
struct stque_row;
struct stque_ext;

// The issue's queue handle that walks the layers unfiltered and its
// allocations handle, the subcontract tables when the issue under way is
// of subcontract stock; opened on first use and kept for the run. False
// when either cannot be opened (the handles are then not set).
bool issue_walk_tables(int& queue, int& allocations);

// After an issue that took nothing, where the system lock (DA0651) is in
// use: reads the stock record of stock_key into stock through handle again,
// with lock unless the deferred update list takes its changes (mode "op"),
// waiting for another process's lock; a failed read sets *failure (when
// given). Does nothing without the system lock. errcode holds the read's
// status.
void issue_stock_reread(int handle, const std::string& stock_key, stock_row& stock, const char* mode, int* failure);

// Records the status change of taking take out of layer (ext its
// attribute extension) of the product stock, whose stock key is
// stock_key, where layer statuses are kept: DA0545, a stock queue (LIFO or
// FIFO) and a traceable product. 0 when recorded or nothing is to be
// recorded, else the failing status of the status update.
int issue_layer_status_note(const stock_row& stock, const std::string& stock_key, const stque_row& layer,
                            const stque_ext& ext, double take);
