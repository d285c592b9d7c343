// The clerk's choice of layers: the allocation screen (form
// "allocate_batches"), which lists the product's usable layers in issue,
// expiry, sell-by or best-before order and lets the clerk mark layers and
// amend their quantities; its removal mode for a caller's work table of
// queue-format rows (the receipt), which writes no allocation row; and the
// de-allocation screen (form "deallocate_batches") over an order line's
// allocation rows.
//
// Rows are marked with the space bar and taken with F9; F4 moves the
// browse to the next order (L, E, S, B, then L again); F2 searches a
// batch (or serial number) in issue order. A taken row offers its free
// quantity (one row above the requirement is cut to it); the quantities
// may be amended ("amend_qtys_alloc"), each between 0 and what its layer
// still has ("que_qty_bad"), and the total may not pass the requirement
// ("too_much"). Every layer and allocation row is read with lock before it
// changes; in these screens a lock is a pop-up and the read is repeated.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct stock_row;

// The allocation screen; with removal set, queue_handle is the caller's
// work table and the chosen quantities are removed from its rows (each
// row's quantity becomes the chosen quantity, its free quantity falls by
// it); otherwise stque.m and stalloc.m are opened here and kept for the
// run. project (ALLOC_PROJECT_SIZE bytes, blank for none) lets the clerk
// take the project's reserved stock ("ask_free_res") while the project
// reservation services are registered. The quantity allocated or chosen;
// 0 when the clerk abandons.
double fifo_allocate_batches(const char* order_ref, const char* module, const stock_row& stock, int unused,
                             double qty, const char* ref_date, const char* spare, int removal, int queue_handle,
                             char* project);

// The de-allocation screen over the rows of order_ref; the quantity
// released (positive), 0 when the clerk abandons.
double fifo_deallocate_batches(const char* order_ref, const char* module, const stock_row& stock, int unused,
                               double qty, const char* ref_date, const char* spare, int decimals);

// The removal mode for the receipt, in application "st"/"lifo_fifo".
// When the clerk leaves the browse without confirming, "select_batches_alloc"
// asks how to go on: F8 browses again, F4 and F1 end the screen with
// nothing chosen. ended_by (may be null) receives the key that ended it: 9
// when chosen quantities were confirmed, 4 when the clerk asked for the
// quantity to be taken automatically (the caller's order), 1 (or another
// key) when the clerk abandoned.
double fifo_select_batches(int queue_handle, const char* order_ref, const char* module, const stock_row& stock,
                           int unused, double qty, const char* ref_date, const char* spare,
                           int* ended_by = nullptr);

// The quantity entry of chosen rows on form (field "quantity" of rows 1
// to q.size(), shown with format, "" for the field's own): the clerk edits
// q until F8 or F9 with every quantity from 0 to limit(i) (rounded to dp;
// a limit below 0 means the row cannot be judged now). A wrong quantity
// shows "que_qty_bad" with name(i) and puts the cursor on it. prompt, when
// not empty, is the function-key line. The key (8 or 9), or 1 when the
// clerk leaves; q holds what was typed. errcode is as the limits leave it.
int batch_qty_entry(const char* form, std::vector<double>& q, std::string_view format, std::string_view prompt,
                    int dp, const std::function<double(size_t)>& limit,
                    const std::function<std::string(size_t)>& name);
