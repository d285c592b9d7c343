// What the files of line entry share: the on-order rule of a line and the
// header held again after a line's transaction.
#pragma once

#include <string>
#include <vector>

#include "tables/purchase_orders.h"

struct poord_run;

// True when the line is carried in its stock record's on-order quantity:
// product lines ('P') while stock is installed. 'B' and 'b' lines never.
bool poline_moves_onorder(const poord_run& r, const podet_row& line);

// True when the order held by the run is under a contract (DA0534).
bool poline_contract_order(const poord_run& r);
// True when commitments are kept for the run's orders (DA0269 with a
// commitment mode).
bool poline_commitments_on(const poord_run& r);

// True when the line stops the deletion of itself or of its order:
// anything received or invoiced (a service line logged by value: an
// invoice value logged, or received not equal to returned). Comment and
// deleted lines never block.
bool poline_blocks_deletion(const podet_row& line);

// The deletion of the order held by the run after its checks and the
// confirmation: one transaction (see poord_order_delete). 1 deleted, -1
// aborted (nothing changed; the header no longer held).
int poord_order_erase(poord_run& r);

// The keys of the order's lines in key order.
std::vector<std::string> poline_keys(const poord_run& r);

// Shows page (from 1; eight lines a page) of the lines keys on the rows
// (rows past eight stay empty), the page number and the totals.
void poline_page_show(poord_run& r, const std::vector<std::string>& keys, int page, int rows);
