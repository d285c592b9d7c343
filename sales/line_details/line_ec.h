// The EC trade data of a sales order line in line entry: the details
// screen of F14, the row kept while the line's stock key changes, and the
// row that follows the saved line.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;

// Keeps the line's stored EC row aside as the step opens.
void opdet_ec_take_row(order_entry_context& context, line_entry_work& work);
// F1 on the line: a new line's (or a comment's) row goes; a stored line
// gets its kept row back.
void opdet_ec_abandon(order_entry_context& context, line_entry_work& work, int new_line);
// F14: the Intrastat screen of the line. What the clerk accepts there is
// held, not stored: the line's save stores it (opdet_ec_trade_record), F1
// on the line or its erase lets it go.
void opdet_ec_details(order_entry_context& context, line_entry_work& work, product_work& product);
// The line's EC row after its save: the row accepted on its EC screen
// first, where one is held, then built from the goods (kind 4, source the
// stock key) or the service (kind 3, source the product); kind -1 stores
// only the accepted row; kind 0 erases it. 0 when done, else the status
// of the write that failed.
int opdet_ec_trade_record(order_entry_context& context, line_entry_work& work, int kind, const char* source);
// The erase step of a line: its EC row goes with it (-1; 0 when the erase
// failed).
int opdet_ec_erase_step(order_entry_context& context, line_entry_work& work, product_work& product);
