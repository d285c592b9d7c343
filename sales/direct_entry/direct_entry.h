// Direct invoice and credit-note entry (vstr_opdord): a clerk raises an
// invoice, a credit note or a credit reclaim without picking and despatch.
// The document is a sales order at status '7' while it is entered, handed
// to the invoice engine to be numbered, printed and posted.
//
// One run serves one kind of document, chosen by the first parameter: "I"
// invoices, "C" credit notes, "R" credit reclaims. Credit notes carry
// numbers beginning "CN", reclaims "CR".
#pragma once
#include <cstddef>

// The version tag of the program, on its screen header and run-log lines.
constexpr const char* DORD_VERSION = "Z9/1.297.1.21";

// The mode word of a kind: "I" 1+4, "C" 1+8, "R" 1+8+0x200; 0 for any
// other text ("", "CN", "i").
int dord_mode_of(const char* kind);

// The instant invoice batch named by OPIBATCH: "user" becomes "SI" and the
// first four characters of user, blank-padded; any other value stands as it
// is. False when the name does not begin "SI" or is longer than 6
// characters (out then holds the name as read, for the message).
bool dord_batch_name(const char* value, const char* user, char* out, size_t size);

// The document key (10 characters and NUL into out) of a number as the
// clerk typed it in the mode: a reclaim's number not beginning "CR" becomes
// "CR" and its first eight characters, a credit note's not beginning "CN"
// "CN" and its first eight; an invoice's stays as it is.
void dord_number_key(int mode, const char* typed, char* out);

// The refusal of a typed invoice number that belongs to credit documents:
// "cannot_use_CN" or "cannot_use_cr"; null when the number may be used or
// the mode is a credit mode.
const char* dord_typed_refusal(int mode, const char* number);

// Where an existing document goes from the number screen.
enum class dord_arrival { header, end_menu, again };
struct dord_status_result {
    dord_arrival next = dord_arrival::again;
    const char* popup = nullptr;  // the pop-up shown first, or null
};
// The decision on an existing document of status, with the ship-note flag
// and the consolidated invoice number (blank when none) of its header and
// whether instant invoicing (OPINSTINV) is on.
dord_status_result dord_status_decision(int mode, char status, char ship_note_flag, bool consolidated,
                                        bool instant);

struct order_entry_context;

// The charge schemes of a document's customer (project DA0514) are chosen
// by the charge-scheme engine, registered at start-up: filter_customer
// narrows the schemes that price the document's lines to those of the
// customer at the price date; non-zero when done. recalc_discounts, after
// the lines, takes the product filter off the schemes and offers the
// clerk the recalculation of the document's discounts (the context's
// free-quantity recalculation off); 0 when done, else the negative status
// of a line or discount row that failed, which gives the steps after the lines up.
// Nothing registered: the clerk is told that the lines are priced (or keep
// their discounts) without the customer's schemes.
struct dord_charge_services {
    int (*filter_customer)(const char* customer, const char* price_date);
    int (*recalc_discounts)(order_entry_context& context) = nullptr;
};
// Registers the calls; nullptr: none.
void dord_set_charge_services(const dord_charge_services* services);

// The program: runs documents until the clerk leaves the number screen
// with F1, then ends the process with status 0. A controlled end after a
// pop-up, or a refused invoicing lock, aborts the open transaction,
// releases the locks and ends with a non-zero status. Never returns.
[[noreturn]] void dord_main(const char* kind, const char* option);

// The fixed-asset work rows of an invoice line being deleted (project
// DA0476): the opdettp.m rows of the line key (14 characters) and the
// fatemp.m rows they name. Fixed-asset entry registers its erase at
// start-up; nullptr: order entry's erase of the rows (which finds none
// where the tables are not defined). 0 done, else the failed status,
// which gives the deletion up.
using dord_asset_rows_fn = int (*)(const char* line_key);
void dord_set_asset_rows_delete(dord_asset_rows_fn fn);
