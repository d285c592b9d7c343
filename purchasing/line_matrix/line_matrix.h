// Ordering a product family through one grid: the family's colours down
// (ten a page), its sizes across (six a page), one quantity per colour and
// size. In order entry every cell with a quantity becomes a product line of
// the order, each written and committed on its own with the product's
// on-order quantity raised; in the enquiry (configuration program text
// "poenq") the grid shows the quantities already on the order and writes
// nothing.
//
// The matrix state and the two work tables live from the build of the grid
// to the end of one call. The page display (common/orders/size_matrix) is shared
// with the goods-in grid, which keeps a state and work tables of the same
// layout.
#pragma once
#include <cstdint>

#include "common/orders/size_matrix/size_matrix_page.h"

struct pohead_row;
struct vestra_code_config;

// The grid of one family for an order. head is the caller's order header;
// config the size/colour configuration (program text "poenq": view mode);
// line_handle an open podet.m handle; warehouse and family as typed. In
// entry mode the caller has a transaction open: each line is committed on
// its own and a new transaction is begun for the caller. 0 when the grid
// ended with F9 (lines created as far as they passed); -1 when it was left
// with F1, the family was refused ("prod_inval") or held no products ("No
// items in matrix"); nothing is written then. errcode: the last table
// status.
int pomatrix_enter(const pohead_row& head, const vestra_code_config& config, int line_handle,
                   const char* warehouse, const char* family);

struct poord_run;

// The grid in purchase order entry (registered with the line list): the
// family of the order held by the run, each line saved by the order's line
// save (on-order, side rows, commit, the header held again). The number of
// lines written (0 when the grid was left or refused).
int pomatrix_order_lines(poord_run& r, const char* warehouse, const char* family);
