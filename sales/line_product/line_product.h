// The first steps of an order line: deciding from the warehouse and product
// typed what kind of line a row is, reading the product (stock record or
// service) and filling the line's defaults from it, checking the typed
// quantities in the line's selling unit against the free stock of the
// product (the back-order rule), the quantity fields of the details form,
// and the reset of a comment line.
//
// Steps answer the moves of sales/line_entry/line_step.h; the checks answer
// 1 accepted and 0 refused after their pop-up. Nothing here writes a table,
// except the header rewrite after a family was ordered through the size by
// colour matrix. errcode is left as the last table call made here left it:
// a refusal after a failed read (product or service missing, held by
// another user) leaves that read's status.
#pragma once
#include <cstdint>

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct opdet_row;
struct opdet_x;
struct rate_record;

// ---------------------------------------------------------------- kinds and products

// Whether a configuration exists for the product of the current line (a
// row with a blank warehouse): -1 yes, 0 no. Configurations are kept by
// the configuration service, which registers its answer here; with
// nothing registered no product has a configuration, and such a row is a
// service line.
using lprod_config_exists_fn = int (*)(order_entry_context& context, line_entry_work& work);
void opdet_set_config_exists(lprod_config_exists_fn fn);

// Decides the kind of the current row from the warehouse and product typed
// (work.line): comment ('C', LINE_KIND_COMMENT), service ('S',
// LINE_KIND_SERVICE), configuration (type empty, LINE_KIND_CONFIGURATION),
// product ('P' or the product's bundle letter, LINE_KIND_PRODUCT with
// LINE_KIND_BUNDLE or LINE_KIND_BUNDLE_COMPONENT and maybe
// LINE_KIND_FREE_OF_CHARGE), and writes the type letter to the line; a row
// that may not be entered gets type " " and LINE_KIND_REFUSED after its
// pop-up (warehouse and product of a loaded line put back where they may
// not change). pick_new_line is set for a line added during pick
// confirmation. The kind is also left in product.kind.
int opdet_check_line_type(order_entry_context& context, line_entry_work& work, product_work& product,
                          int pick_new_line);

// The project code of the line (work.project) with project reservations:
// -1 accepted, 0 refused after "cant_reserve_proj", "project_code_locked"
// (the stored code put back) or "bad_project_code". Without project
// reservations always -1.
int opdet_check_project_code(line_entry_work& work);

// Step 0 of product lines: the stock product step, then the price step.
// The price step's answer when the product was accepted, else STEP_BACK.
int opdet_validate_line(order_entry_context& context, line_entry_work& work, product_work& product);

// Reads the product of the line (stock record with extension into
// product), runs the product checks and fills the line's defaults. 1
// accepted, 0 refused after its pop-up. A family code hands the row to the
// size by colour matrix, commits, brings the header status up to date and
// refuses (the matrix made the lines).
int opdet_stock_product_step(order_entry_context& context, line_entry_work& work, product_work& product);

// The commit of the family's lines the matrix made so far: in order entry
// the header with their running totals, the customer's balance they stand
// for and the status their back orders give it go with them, and the
// header is held again at once; elsewhere the lines commit and the status
// follows in a commit of its own. The matrix calls it after each line it
// stores in order entry, so that the next line's questions never wait with
// the company's writes held; the family's step calls it once the matrix
// is done. The new transaction has written nothing.
void opdet_matrix_commit(order_entry_context& context);

// Step 0 of service lines: the service product step. STEP_NEXT accepted,
// STEP_BACK refused.
int opdet_service_first_step(order_entry_context& context, line_entry_work& work, product_work& product);

// Reads the service of the line (opserv.m) and fills a new line (or one
// whose service changed) from it. 1 accepted, 0 refused after its pop-up.
int opdet_service_product_step(order_entry_context& context, line_entry_work& work, product_work& product);

// ---------------------------------------------------------------- defaults and quantities

// Fills the line from the stock record in product: for a new line or a
// changed stock key every default (description, units, VAT codes, groups,
// prices, cost, label type); for an unchanged loaded line only its unit
// decimals. 1 filled, 0 when the units of the line do not settle.
int opdet_product_defaults(order_entry_context& context, line_entry_work& work, product_work& product);

// Checks the ordered and allocated quantity texts of order entry and puts
// them into the line in selling and stock units. 1 accepted; 0 refused
// after "quantity_invalid", "backorder_line", "qty_inv_no_bckord" or
// "insufficient_stock", with product.field naming the field to correct
// (2 allocation, 3 back-order pick quantity).
int opdet_check_order_qty(order_entry_context& context, line_entry_work& work, product_work& product);

// Checks the invoiced quantity text of direct invoice entry. 1 accepted
// (line state 'D'); 0 refused after "invalid_quantity",
// "insufficient_free" or "quantity_exceeded" (the quantity then cut back
// to what the line invoiced).
int opdet_check_invoice_qty(order_entry_context& context, line_entry_work& work, product_work& product);

// The back-order rule: sets product.free_qty to the free stock of the
// line's product (counting the line's own earlier allocation as free) and
// the line state 'B' (shown in "back_ind") when the line asks for more
// than is free or allocates less than it orders; shows "below_reorder"
// when what stays free falls below the product's reorder level (none
// without a level set).
void opdet_back_indicator(order_entry_context& context, line_entry_work& work, product_work& product);

// Puts (display_only set: only shows) the quantity fields of the details
// form for the mode flags and line kind: "despatch_quantity" in direct
// invoice entry, else "quantity" and, where stock is allocated,
// "all_quantity" (and "bo_pick_qty" where back orders are picked by
// line). field_counter is advanced by the fields declared.
void opdet_qty_fields(int& field_counter, order_entry_context& context, line_entry_work& work, int display_only,
                      int mode, int kind);

// Resets a line to a comment line: every quantity, price, value, cost and
// VAT figure 0, the texts blank, type "C"; the analysis codes stay when
// the first begins "Fully back".
void opdet_clear_line_values(opdet_row& line);

// Step 0 of comment lines: resets the current line. Always STEP_NEXT.
int opdet_comment_first_step(order_entry_context& context, line_entry_work& work, product_work& product);

// The order's rate record: opdet_order_rate (sales/line_price/price_support.h).

