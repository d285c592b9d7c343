// Free-of-charge lines of discount schemes (project DA0514): a discount
// entry of the kind "FOC" names a product, a unit, a quantity and possibly
// a warehouse; it becomes an extra order line with zero prices whose
// opdeth.m row (key 2 the paying key and a sequence) ties it to the line
// or the order (order number + "~~~~") that earned it. The lines are
// removed again, their stock effects reversed, when the paying line or the
// order's discounts are recalculated, deleted or reversed.
//
// Everything here works inside the caller's transaction; a failed write
// answers a status and the caller aborts.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct cgrepos_row;
struct opdet_row;

// The discounts-calculated flag of the process: 0 clears it, 1 sets it, -1
// asks. The flag (-1 set, 0 clear) for -1, else 0.
int opdsc_calc_flag(int op);

// -1 when the stock record of stock_key (warehouse 2 + product 20) exists;
// else 0 after "stock_missing" with the key, as a pop-up or, with batch
// set, as a line of the run log.
int opdsc_stock_exists(const char* stock_key, int batch);

// The warehouse of a free product typed by the clerk (form
// "manual_wh_entry"): stock_key (22 characters and a NUL) shows the product
// and takes the warehouse typed; F2 lists the warehouses that stock the
// product. True when a warehouse was accepted with F9.
bool opdsc_manual_wh_entry(char* stock_key);
// The warehouses that stock product (20 characters), with their
// descriptions: true with the chosen warehouse (2 characters and a NUL)
// after F9.
bool opdsc_wh_browse(const char* product, char* warehouse);

// Makes the free lines of paying_key (a line key, or with order_level the
// order number): one for each active "FOC" entry of the key in the
// repository, in the entry's warehouse or else in warehouse. A clerk
// (batch 0) is offered another warehouse while the product is not stocked
// there, unless OPSAMEWH is "SAME"; a free product without a stock record
// is passed over with "free_qty_not_created" (pop-up for a clerk, run log
// always). *made (when given) becomes -1 when a line was made at line
// level; *line_counter (when given) counts the lines made. The number of
// lines made, or -1 after a failed write (errcode its status).
int opdsc_free_qty_line(order_entry_context& context, const char* paying_key, const char* warehouse, int* made,
                        int batch, int* line_counter, int order_level);

// Writes one free line for entry in the stock record of stock_key (read
// with lock, waiting while another user holds it): out receives the line.
// 1 written, 0 when the line could not be made (validation or pricing
// refused it; nothing written), -1 after a failed write.
int opdsc_foc_line_write(order_entry_context& context, int* line_counter, const char* stock_key, opdet_row& out,
                         const cgrepos_row& entry);

// Fills the work area's new line from entry as line entry would a typed
// line, without the screen: next line key, product, unit and quantities,
// back-order state, price steps, then zero prices. false when a step
// refused the line.
bool opdsc_foc_line_fill(order_entry_context& context, line_entry_work& work, product_work& product,
                         const cgrepos_row& entry);

// Removes the free lines of key (a paying line key, or with order_level
// the order number): each line's stock effects reversed, the line and its
// opdeth.m row erased. *back_orders (when given) falls by one for each
// back-order line removed. The number removed, or -1 after a failed erase
// (errcode its status).
int opdsc_free_lines_remove(order_entry_context& context, const char* key, int order_level, int* back_orders);

// A line's free lines, its remaining opdeth.m rows and its "DISC" entries
// removed. 0, or -1 after a failed erase.
int opdsc_line_discounts_remove(order_entry_context& context, line_entry_work& work, int* back_orders);
// The same without the remaining opdeth.m rows.
int oi_remove_line_foc(order_entry_context& context, line_entry_work& work, int* back_orders);

// The free-of-charge service of the line save: create 0 removes the line's
// free lines and discount entries (a deleted line); create 1, while the
// discounts-calculated flag is set, removes the line's free lines and makes
// them again from its entries, and clears the flag. 0, or the failing
// status.
int opdsc_line_free_quantity(order_entry_context& context, line_entry_work& work, int create);

// The erase step of a deleted line under DA0514 with DA0864: the line's
// discount-scheme rows (opheadsc.m). -1 done, 0 after a failed erase.
int opdsc_erase_line_discounts(order_entry_context& context, line_entry_work& work, product_work& product);

// The quantity-only entry of a free line in line entry (its kind carries
// the free-of-charge mark): the line is validated, the price prompts are
// put on the line form ("details_2" in pick confirmation, else "details");
// in direct invoice entry only a key is read (F1, F9), elsewhere the
// allocated quantity ("all_quantity") and, with DA0609 and OPBACKPICK
// other than LINES, the back-order pick quantity. F9 in stock-update mode
// checks the quantities and sets the back-order state (a refused check
// reads again). 1 after F9, -2 otherwise.
int opdsc_foc_qty_screen(order_entry_context& context, line_entry_work& work, product_work& product);
