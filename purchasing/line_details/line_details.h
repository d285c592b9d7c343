// Line details of purchase order entry (vstr_poord): the details form of a
// product or service line in three phases (line fields, price, nominal
// account), the checks of the line fields, and the steps that act on one
// row of the line list: supersession of the product entered, the offer of
// its alternative products and the line status screen.
//
// Nothing here writes the line itself: the details change the line in the
// caller's buffer and line entry saves it. Only the line status screen
// rewrites a line on file, in a transaction of its own.
#pragma once

struct poord_run;
struct poline_edit;
struct podet_row;
struct podet_x;
struct podetl_row;
struct stock_row;
struct stock_x;

// ---------------------------------------------------------------- the checks of the line fields

// What the quantity check needs of a line besides the line itself.
struct po_qty_check_in {
    const char* quantity_text = "";  // the quantity as typed (transaction unit)
    bool new_line = true;            // the line is not on file yet
    bool keep_first_qty = false;     // POOQTYKEEP "YES"
    bool serial = false;             // the product's serial indicator is 'S'
    bool multiple_form = false;      // "MULTIPLE" with the line's unit other than the stock unit
    int tran_dp = 0;                 // decimals of the transaction unit
    int stock_dp = 0;                // decimals of the stock unit
};

// The quantity check of a line: a number above 0 in the transaction
// decimals ("qty_inval"); not below the received transaction quantity
// ("qty_less_than_recd"); with the multiple-unit form the quantity must
// convert exactly into the stock decimals ("invalid_qty_conv"); a
// serial-numbered product's stock quantity must be whole
// ("invalid_sn_quantity"). On success the transaction quantity is
// set, the first-ordered quantity follows it (on an existing line unless
// keep_first_qty) and the stock quantities follow by the line's unit.
// The message key of the first failure (the line unchanged), or nullptr.
const char* poord_quantity_check(podet_row& line, const po_qty_check_in& in);

// The flag checks of the line fields: level of detail upper-cased blank,
// 'N', 'T' or 'V' ("bad_showdet"), goods received note 'Y' or 'N'
// ("bad_grreq"), and on a service line invoice by quantity 'Y' or 'N'
// ("bad_invqty"). The level of detail is stored upper-cased. The message
// key of the first failure, or nullptr.
const char* poord_line_flags_check(podet_row& line);

// The checks of a line of an order under a contract (DA0534) against the
// contract line it is ordered on (its link, or the contract's one line of
// the item at the required date; none: nothing is checked). The date: the
// required date within the line's dates ("invalid_con_date"). The
// quantity, when it rises above previous (the stock quantity the contract
// holds of the line already, 0 for a new line): a complete line or
// contract takes no more ("calloff_status_line", "calloff_status_head"),
// and every limit of the contract that the quantity breaks is shown in one
// pop-up list with the quantity the line may order, in the line's unit.
// True when the line passes; false after the pop-up.
bool poord_contract_date_check(const poord_run& r, const podet_row& line);
bool poord_contract_qty_check(const poord_run& r, const podet_row& line, double previous);

// ---------------------------------------------------------------- the details form

// The keys of the first phase of a line (F9, F8, F1 always; F2, F3, F4, F6,
// F7 as the run and the line allow), zero-terminated, and the prompt line
// built from them.
struct po_detail_keys {
    int keys[10] = {};
    char prompt[200] = "";
};
// The keys of the first phase for the line in the run (multiple_form: the
// line's unit differs from the stock unit under "MULTIPLE"; stock may be
// null for a service line).
po_detail_keys poord_set_fkeys(const poord_run& r, const podet_row& line, const stock_row* stock,
                               bool multiple_form);

// The line details of a product or service line (form line_details, or
// line_details_pr with project forms): the line fields, the price (not for
// contract lines) and the nominal account, each phase going back to the one
// before with F8 or F1 as told on its keys. stock is the product's stock
// row (nullptr for a service line); new_line tells a line not on file.
// 1 when the line was accepted (line and ext changed in place, its nominal
// coding entered; the caller saves it); 0 when the clerk left with F1 in
// the first phase: line, ext and the line's nominal coding are as they were.
// errcode: kept from the caller.
// With legal papers and lp given (the line's legal-paper row), the price
// phase works out the line's taxes into lp (a refusal of the tax rules
// keeps the clerk in the phase).
// A new line without a key is given the key (order number and line
// number) that its save will give it, so that its nominal coding is
// entered under it.
// With update_ack given (2 bytes) and the back-to-back checks on, an
// existing line with a back-to-back link asks in update_ack whether its
// ship date goes to the linked sales order ('y'), unless the line belongs
// to a bundle (then the answer is only shown).
int poord_line_details(poord_run& r, podet_row& line, podet_x& ext, const stock_row* stock, bool new_line,
                       podetl_row* lp = nullptr, char* update_ack = nullptr);

// The price and the nominal account of a new product line whose quantity
// is given (a line of the size and colour grid), on the details form as a
// keyed line's third phase asks them: the price found for the line, the
// account its category gives (with offered_account, may be null, the
// account given to the line before when the line finds none; on
// acceptance it becomes this line's). 1 when accepted, the line's coding
// entered under its key; 0 when the clerk left with F1 (the line and its
// coding as they were). errcode: kept from the caller.
int poord_line_price_account(poord_run& r, podet_row& line, podet_x& ext, const stock_row* stock,
                             char* offered_account);

// The details of a row accepted on the line list, as line entry calls them
// (registered with poline_set_details by the program's start): a product
// line's stock row is read with lock (unless deferred update lists are in
// use; a held row waits on "record_in_use"), a product typed on the row
// (a new line, or a changed product) is offered its successor
// (poord_supersession; a replacement sets the line's units and costs
// again), then poord_line_details. 1 when the line was accepted, 0 when
// not (a missing product: "prod_not_on_file1"). The stock row is unlocked
// again on return.
int poord_line_details_entry(poord_run& r, poline_edit& e);

// The planning notes of a line (F3 with planning version 1 and stock), a
// later unit's: called with the line key ("%-10s%4d"). Nothing registered:
// the pop-up "mrp_notes_not_available".
using po_mrp_text_fn = void (*)(const char* line_key);
// Registers the planning notes; nullptr puts back the pop-up.
void poord_set_mrp_text_entry(po_mrp_text_fn fn);
// The planning notes registered, or null (the enquiry's F5 shares them).
po_mrp_text_fn poord_mrp_text_entry_in_use();

// ---------------------------------------------------------------- supersession and alternatives

// Supersession of the product in stock/sx (read with lock on the run's
// stock handle) for the line on list row row (0: not shown): the chain of
// superseding products in force on the date of comparison is followed,
// each asked with "superceded" unless DA0650 and POSUPERMAN "AUTO" take it
// without asking ("over_10_supers" after eleven passes, then asked). Ends
// with the line's warehouse and product set to the product to be ordered
// and its row (locked, unless deferred update lists are in use) in
// stock/sx. The number of replacements taken.
int poord_supersession(poord_run& r, podet_row& line, stock_row& stock, stock_x& sx, int row);

// The alternatives of the product in stock (F4 on a product row): with
// DA0650 the alternatives menu, without it slot by slot ("list_10", F9
// takes, F4 next, F1 none; "no_more_alter" or "no_alternatives" at the end).
// 1 when an alternative was taken (line, stock and sx hold it, read with
// lock unless deferred update lists are in use), else 0.
int poord_alternatives(poord_run& r, podet_row& line, stock_row& stock, stock_x& sx, int row);

// ---------------------------------------------------------------- line status

// The line status screen (form line_status, project DA0533) of the line
// with the 14-character key line_key (order number and line number): 'R'
// or 'C' may be set ("invalid_status"); 'C' is refused with
// "invoice_exists" while an invoice of the line is not at status "99". A
// changed status is rewritten in a transaction of its own and logged with
// "line_status_change". 1 when the status changed, 0 when not (a held line:
// "file_locked"). errcode: the last table status.
int poord_line_status(const char* line_key);
