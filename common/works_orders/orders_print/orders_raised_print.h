// The orders-raised print of the MRP orders run: one line per purchase
// order line, requisition line and works order raised, with the
// recommendation's action, and the count of lines at the end.
#pragma once

// Opens the print: a spool job of kind 4 for the running program with the
// form "print_form" of mr/mr_order_print, the title "orders_raised" and
// the heading "order_header"; the count starts at 0. The caller's
// application (module "mr") is selected again afterwards. The spool
// handle goes into *spool; 0 when opened, -1 when no spool could be made.
int mr_orders_print_open(int* spool, const char* application);
// Prints one line "order_line": kind 'P' of a purchase order line (podet.m
// row in po_line), 'Q' of a requisition line (poreqd.m row in
// requisition_line), 'W' of a works order (bmwoh.m row in works_order);
// action is the recommendation's action letter (empty when there is none).
// A purchase or requisition line shows the date its order was entered.
// Any other kind ends the program with "bad_order_type". With no print
// open nothing is printed. 0.
int mr_order_print_line(int kind, const void* works_order, const void* po_line, const char* application,
                        const char* action, const void* requisition_line);
// Prints "print_end" with the count of lines and closes the spool (status
// as the open answered). 0.
int mr_orders_print_close(int spool, int status, const char* application);
// The text of an action letter ("NEW" for 'N'; "" for one it does not know).
const char* mr_action_text(char letter);
