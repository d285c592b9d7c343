// The picking list of sales orders as the programs that save an order call
// it: the list of one order built and printed in its own transactions.
#pragma once

// Builds and prints the picking list of one order. caller: the calling
// application ("order_entry" or "pick_confirmation"); order: a text whose
// first 10 characters are the order number; the handles of ophead.m,
// opdet.m, stock.m, oppick.m and opserv.m opened by the caller. Result 0
// when done; -1 the header stayed locked, -2 no such order, -3 the order
// cannot be picked, -4 another failure, -5 left with F1. The caller's
// stock handle may be closed on return: the caller opens stock.m again.
// The application is op/<caller> again on return. errcode: the status of
// a failed table call, else untouched.
int oppickle_main(const char* caller, const char* order, int header_handle, int line_handle, int stock_handle,
                  int pick_handle, int service_handle);
