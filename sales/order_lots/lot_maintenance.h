// The lot screen of one sales order line (form op/lot_maintenance
// "main"): the line's lots ten a page, entered, inserted, deleted and
// paged through, their expiry dates calculated from the product's expiry
// days where OPEXPIRE is YES (F8), and saved all at once with F9; F1
// leaves the stored lots as they were. Also the hooks that hand the lots
// to order entry, despatch confirmation and the prints.
#pragma once
#include <vector>

#include "common/orders/order_lots/order_lots.h"

struct opdet_row;
struct dl_lot_row;

// The screen: the expiry days read into the context (the pop-up
// "no_expire" when OPEXPIRE is YES and the product has none), then the
// lots of the line until F1 or F9.
void lot_maintenance(order_lot_context& context, const char* line_key);

// The steps of the screen, on the list of its entries.
// The expiry date of every entry from its calculated date (OPEXPIRE YES).
void lot_recalc_expiry(const order_lot_context& context, std::vector<order_lot_entry>& entries);
// The test of the page's rows before a key leaves the page: 0 when it may
// leave, else the field number to go back to (after the pop-up). With
// check_total the entries' quantities must also add up to the line's.
int lot_check_page(const order_lot_context& context, const std::vector<order_lot_entry>& entries, int page,
                   int per_row, bool check_total);

// The lots of a line for the despatch and ship notes and the order
// enquiry's print (dl_services::lot_rows): number, quantity, expiry date.
void lot_print_rows(const opdet_row* line, std::vector<dl_lot_row>* rows);

// Registers the lot services with their callers: the line screen's F13 and
// the test before the lines are left in order entry, the F13 and line test
// of despatch confirmation and the erase of a line's lots with the line.
// The callers offer them only under DA0740. The lots on the notes
// (lot_print_rows) go into the notes' shared services, which the bundle
// registers.
void lot_services_register();
