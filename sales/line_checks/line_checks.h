// The checks of an order line before its completion and the small line
// services around it: the details-form prompts, the reversal check of a
// changed line, the discount display, the cost amendment, the nominal and
// job codes, the direct-invoice line check, the bundle product check, the
// fixed-price rule, the duplicate-product warning, other open orders for
// the product, and a few look-ups.
#pragma once
#include <cstdint>

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct stock_row;
struct opheadl_row;
struct opdetl_row;
struct opdet_x;
struct ophead_x;

// The form field numbers the line checks go back to, one per checked
// field.
struct opdet_check_fields {
    int32_t vat_code = 1;
    int32_t analysis[3] = {1, 1, 1};
    int32_t units = 1;
    int32_t labels = 1;
    int32_t supplier = 1;
    int32_t package = 1;
    int32_t label_number = 1;
};

// A field number a check may go back to: used when use is set, else 1.
// chosen receives the number the check went back to.
struct opdet_field_choice {
    int32_t use = 0;
    int32_t field = 1;
    int32_t chosen = 0;
};

// The field numbers of the contract details of the line.
struct opdet_contract_fields {
    int32_t contract = 1;
};

// Services of later work that the checks call when they are there.
// The contract checks of a line under contract billing: 0 valid, else the
// field to go back to (after its pop-up). Without one registered no
// contract details are checked (nothing enters them).
using opdet_contract_check_fn = int (*)(order_entry_context& context, line_entry_work& work,
                                        const opdet_contract_fields* fields);
void opdet_set_contract_check(opdet_contract_check_fn fn);
// The allocation of a changed line against its original-order records: 1
// accepted, 0 refused (after its pop-up). Without one registered an order
// kept with original-order records refuses the change ("oo_not_available").
using opdet_original_allocation_fn = int (*)(order_entry_context& context, line_entry_work& work,
                                             product_work& product);
void opdet_set_original_allocation(opdet_original_allocation_fn fn);

// The final checks of the line, in order: tax codes, works-order flag,
// analysis codes, supplier, package code, units, labels, quantities and
// the back-order indicator, contract details, excise and use codes,
// stock-update and return-reason codes; then the unit cost per selling
// unit is recomputed and the line shown. 0 when every check passes, else
// the field number to go back to (after the check's pop-up).
int opdet_line_checks(order_entry_context& context, line_entry_work& work, product_work& product,
                      const opdet_contract_fields* contract, const opdet_check_fields& fields,
                      const char* previous_vat_code, opdet_field_choice* excise_use,
                      opdet_field_choice* stock_update);
// opdet_line_checks with every field number 1 and a blank previous VAT
// code.
int opdet_line_checks_all(order_entry_context& context, line_entry_work& work, product_work& product);

// Opens the line details form and fills its prompts for the document and
// the line; the product work area's field becomes 1.
void opdet_details_prompts(order_entry_context& context, line_entry_work& work, product_work& product);

// Takes back what a changed product line held before it is stored again:
// the original-order allocation and the reversal of the line's stock
// figures (order entry), or the direct-entry reversal check. 1 valid;
// -2 the allocation was refused; -3 the reversal was refused.
int opdet_check_reversal(order_entry_context& context, line_entry_work& work, product_work& product);
// opdet_check_reversal where opdet_complete_order_line follows (the line
// screen of order entry): the batch choice of a line kept by batch is held
// for the completion, which asks it once the line is stored
// (oi_batch_choice_hold). Answers as opdet_check_reversal; a refusal
// forgets the choice.
int opdet_check_reversal_held(order_entry_context& context, line_entry_work& work, product_work& product);

// Shows the line and the quantity-break discounts of its price. 1.
int opdet_discount_step(order_entry_context& context, line_entry_work& work, product_work& product);

// Lets the clerk amend the unit cost of the line where OPAMENDCST allows
// it. 1 done or not asked; -2 left with F1.
int opdet_cost_prompt(line_entry_work& work, order_entry_context& context);

// The nominal, project and job code step of the line: clears the four
// codes for a new line or a changed stock key and runs the code screen.
// The code screen's answer; 1 when it is skipped.
int opdet_nominal_codes(order_entry_context& context, line_entry_work& work, product_work& product);
// As opdet_nominal_codes, always clearing the codes first (the walk over
// the lines after the customer of an order changed).
int opdet_nominal_codes_new(order_entry_context& context, line_entry_work& work);

// 0 when the order holds a line of warehouse "di"; -1 after
// "must_enter_di_line" (the current row then stands one row higher).
int opdet_di_line_check(const char* order_number, int line_handle, line_entry_work& work);

// 32 the line is a bundle component; 16 its product is a bundle (the line
// type becomes the stock type); 0 not a bundle; -1 refused with
// "cant_chg_to_bundle" (an existing line changed to a bundle product).
// stock receives the stock record read.
int opdet_bundle_product_check(order_entry_context& context, line_entry_work& work, stock_row& stock);

// The document kind of the mode flags: quotation 4, order entry 1, direct
// invoice entry 0, credit note 3, any other 2.
int opdet_document_kind(int mode);

// 1 when prices may be typed in the document of the mode flags, 0 when
// OPFIXPRICE fixes them ('O' orders, 'C' credit notes, 'I' invoices;
// standard orders and quotations are fixed whenever the key has a value).
int opdet_fixed_price(int mode);

// -1 when another line of the order (key different from current_key, or
// any line when current_key is null or empty) has the same warehouse and
// product, after the pop-up when message is set; 0 when not, or when
// EPPRODDUP and VXPRODDUP do not read "NO".
int opdet_duplicate_product(const char* warehouse, const char* product, const char* order_number,
                            const char* current_key, int message);

// Warns with "outstanding_order" about every other open order of the
// customer that holds the line's product.
void opdet_outstanding_orders(order_entry_context& context, product_work& product);

// -1 when check is off, no site is given or the warehouse stands on the
// site; 0 when its site differs (after "sites_differ" when popup is set).
int opdet_sites_differ(int check, const char* site, const char* warehouse, int popup);

// Stores the tax comment keys of the line's tax operations in its
// legal-paper row. -1 done or not in use; 0 refused ("tax_comment_err").
int opdet_tax_comment(opheadl_row& order_legal, opdetl_row& line_legal);

// -1 and the description of the stock status code into description (at
// least 41 bytes) when the code has one; else 0.
int opdet_status_desc(const char* code, char* description);

// true when the VAT code's type is 'C'.
bool opdet_vat_code_c(const char* vat_code);

// The line's ship-from code and flag from the order header extension: its
// ship-to pair when OPSERVDEF is "SHIPTO", else its order-acceptance pair.
void opdet_ship_to_default(opdet_x& line_x, const ophead_x& header_x);

// Offers the general-address browse; the chosen address's tax code and
// flag become the line's ship-from code and flag.
void opdet_address_tax_codes(opdet_x& line_x);

// The key that ended the last key prompt becomes the function key.
void opdet_take_gotkey();
