// Two screen services of line entry: the window "discounts" beside an
// order line, showing the quantity or value breaks of the discount row the
// price lookup applied with the break the line has reached highlighted,
// and the menu of a stock record's alternative products.
//
// The discount structure is one per process: loaded by each lookup that
// applies a discount row, shown by show_discounts, forgotten by
// disc_form_close. The form "discounts" belongs to the calling application.
#pragma once

struct stock_row;

// Loads a discount row (165 bytes) with the break flags of the lookup, the
// conversion from the discount's unit to the line unit and the decimals.
// Types 4, 6 and 7 load nothing.
void disc_struct_load(const void* row, int flags, double factor, const char* op, int qty_decs, int price_decs);
// Shows the loaded breaks for the line's figures, the reached break
// highlighted; without breaks an open window is closed.
void show_discounts(double orig_qty, double orig_qty_base, double qty, double qty_base, double list_price_line);
// Closes the window when open and forgets the loaded breaks.
void disc_form_close();
// The number of breaks loaded (0 when nothing is to be shown).
int disc_struct_breaks();
