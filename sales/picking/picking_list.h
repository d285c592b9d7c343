// The picking list of sales orders as the programs that save an order call
// it: the list of one order built and printed in its own transactions.
#pragma once

// Builds (or brings up to date) and prints the picking list of one order,
// as order entry calls it after committing the order. caller: the calling
// application ("order_entry" or "pick_confirmation"; "despatch_group_maint"
// asks for the despatch-group variant); order: a text whose first 10
// characters are the order number; the handles of ophead.m, opdet.m,
// stock.m, oppick.m and opserv.m opened by the caller. The call uses
// transactions of its own. Result 0 when done (also when the option
// screen was left with F1); -1 the header stayed locked through ten tries
// a second apart, -2 no such order, -3 the order cannot be picked or is
// not transport planned, -4 no list number could be taken (OPLASTPNO
// missing, every number in use) or the list could not be written (its
// transaction aborted), -5 the order's list has no rows any more. The
// caller's handles stay open; the caller opens stock.m again all the same.
// The application is op/<caller> again on return. errcode: the status of
// a failed table call, else untouched.
int oppickle_main(const char* caller, const char* order, int header_handle, int line_handle, int stock_handle,
                  int pick_handle, int service_handle);
