// The price steps of an order line: the price lookup once the product is
// settled, the acceptance of a price the clerk may have changed, the kept
// copies that let a refused change be undone, the list price and discount
// entry, the net price entry, and the check of a changed unit or quantity
// on the details form.
//
// Each step takes the order context, the line-entry work area and the
// product work area and answers a move of the line screen's step table
// (sales/line_entry/line_step.h). Nothing is written to the tables here.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;

// Prices the current line at its quantity (a new line at 1e-9, so that
// quantity breaks do not apply before a quantity is typed), fills its
// list price, discount and net price and their texts, and opens the
// details form with its prompts. An existing line whose product changed
// loses its discounts and its back-order state first. STEP_BACK when the
// price lookup refused (its message shown), else STEP_NEXT.
int opdet_price_step(order_entry_context& context, line_entry_work& work, product_work& product);

// Prices the line again at the quantity it now has (ordered in order
// entry, else invoiced): the list price, the discount of the quantity's
// break and the net price the lookup gives go into every unit of the
// line, and its price texts are formatted from them. Where nothing on
// file prices the line (no price row, no discount) it takes the prices its
// texts show instead (opdet_price_line). 1 priced, 0 refused (after the
// pop-up of the lookup or of the check).
int opdet_price_lookup(order_entry_context& context, line_entry_work& work, product_work& product);

// Accepts the price as it stands: clears both price-change flags, asks the
// completion's price-change check, keeps the net price and saves the
// line's prices into the first save record (what F1 of the list price
// entry restores). STEP_NEXT, or STEP_BACK when the change was refused.
int opdet_accept_price(order_entry_context& context, line_entry_work& work, product_work& product);

// The line's values after its price or quantities settled: the
// legal-paper quantity basis, the margin and the tax on the quantity the
// line is reckoned on (invoiced in direct invoice entry, allocated for a
// line despatched in part, else ordered), and its price texts.
void opdet_price_values(order_entry_context& context, line_entry_work& work, product_work& product);

// Clears the net-price-changed flag and saves the line's prices into the
// second save record (what F1 of the net price entry restores). STEP_NEXT.
int opdet_price_save_step(order_entry_context& context, line_entry_work& work, product_work& product);

// Checks the list price and discount texts of the work area against the
// line and takes them into its prices. With zero_discount set the check
// runs with a discount of "0" and the typed discount text is put back
// afterwards. 1 accepted, 0 refused (after the check's pop-up).
int opdet_price_line(order_entry_context& context, line_entry_work& work, product_work& product, int zero_discount);

// Settles a changed unit or quantity of the line: rounds the typed
// quantities, converts between the selling unit and the stock unit
// ("*value" takes factor 1 and operator '*'), and opens or closes the unit
// screen. browse is set when the unit came from the unit browse. 1
// settled, 0 refused (after the unit services' pop-up).
int opdet_check_line_unit(order_entry_context& context, line_entry_work& work, product_work& product, int browse);

// The discount schemes of the order applied to the line (F4, F8 and F9 of
// the list price entry where discount schemes are installed): 1 applied,
// 0 refused (after its pop-up). key is the key pressed. Without one
// registered F4 is not offered and no scheme is applied.
using opdet_discount_schemes_fn = int (*)(order_entry_context& context, line_entry_work& work, product_work& product,
                                          int key);
void opdet_set_discount_schemes(opdet_discount_schemes_fn fn);

// The list price and discount entry of the details form: fields where the
// fixed-price rule lets prices be typed, F1 puts back the prices of the
// acceptance step, F9 accepts (then the cost prompt), F2 the last prices.
// STEP_NEXT accepted (the cost prompt's answer), STEP_BACK_2 after F1,
// STEP_SAME to stay.
int opdet_price_entry(order_entry_context& context, line_entry_work& work, product_work& product);

// The net price entry of the details form: a typed net price re-prices
// the line and removes its discounts (a stock-updating credit note may
// not raise it: "price_exceeded"); with surcharges the line's surcharge
// and assessable value follow. F9 (and F7 where offered) accept, F1 puts
// back the prices of the save step. STEP_NEXT accepted, STEP_BACK_2 after
// F1, STEP_SAME to stay.
int opdet_details_page2(order_entry_context& context, line_entry_work& work, product_work& product);
