// The MRP orders run: open recommendations of mrmrpr.m (action 'N')
// raised as purchase order lines, requisition lines and works orders, in batch over the
// whole table or, in direct mode, for the one recommendation the stock
// roll hands over with key 11.
#pragma once

struct mrmrpr_row;

// Raises orders from recommendations. mode "C..." is direct mode:
// recommendation is the row the caller read with lock, handle the caller's
// open mrmrpr.m, result (12 bytes or more) receives "%c%-10.10s" of the
// kind raised ('P' purchase order, 'Q' requisition, 'W' works order) and its number. 2 a
// new order was created, 1 an existing order got a line, 0 nothing was
// raised. Any other mode is the batch run, which ends the program: 0 when
// it ran through, non-zero when it could not start or was stopped.
int mr_orders_run(const char* mode, void* recommendation, int handle, char* result);

// The pop-up after a direct raise: kind 2 created, 1 amended; result as
// mr_orders_run filled it. Nothing for other kinds or letters.
void mr_order_message(int kind, const char* result);

