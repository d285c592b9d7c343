// Purchase order entry (vstr_poord): the clerk takes the next number of the
// series or types one, the order header is read with lock and held locked
// until the clerk goes back to the number, the header screens fill it, the
// header is written, the lines are entered and the order is finished
// against the maximum order value and the buyer's authority.
//
// Parameters: the order type ("-" for none) and the mode ("S" supervisor:
// a completed order may be reopened).
//
// The calls into work that is not part of this unit go through the hooks
// below. With nothing registered each does the honest thing: line entry
// shows the order's lines and changes nothing; the header keys F5, F8 (in
// supervisor mode) and F10 and the instant print say that they are not
// available; the switched paths (EC trade, commitments, contracts, supplier
// authority) take no action and refuse nothing.
#pragma once

struct pohead_row;
struct pohead_x;
struct poord_run;

// ---------------------------------------------------------------- numbering

// Takes the next order number of the series POLASTORD into number (at
// least 11 bytes, six digits and four blanks) and stores it as the key's
// value. head_handle is an open pohead.m handle (numbers on file are
// passed over). 1 with the number; 0 when no number was taken: the key is
// missing ("last_gone"), or one whole cycle of the series is in use
// ("numbers_exhausted" with "POLASTORD"; the key is left as it was). A
// held key is read again each time the clerk answers "last_lock".
// errcode: the last table status.
int poord_next_number(int head_handle, char* number);

// ---------------------------------------------------------------- finishing

// What the finish of an order decides before it asks for a key.
struct poord_finish_check {
    bool too_big = false;      // the base-currency total is above POMAXVAL
    bool authorised = false;   // the buyer may authorise this total
    bool authority_on = false; // POBUYAUTH YES or AUTO
    const char* refusal = "";  // "buyer_not_set", "buyer_invalid", "order_limit_exceeded" or ""
    char buyer[9] = "";        // the buyer checked (from the lines under AUTO)
};

// The checks of the finish for an order whose base-currency total is
// local_total: the maximum order value max_value (POMAXVAL, blank 0; a
// total equal to it passes) and, with authority "YES" or "AUTO", the buyer
// of the header (under AUTO, when blank, the one buyer of all product and
// service lines, poord_buyer_from_lines) against his purchase user row
// (status '1' allowed, order limit; a total equal to it passes). Shows no
// pop-up. errcode: the last table status.
poord_finish_check poord_finish_checks(const pohead_row& header, double local_total, double max_value,
                                       const char* authority);

// The buyer shared by the product, bundle and service lines of the order
// (POBUYAUTH AUTO) into head.buyer_id: each product or 'B' line's stock
// record and each service line's service row gives its buyer, blanks passed
// over; the first becomes the buyer, a second that differs leaves none.
// 1 when a buyer was set, else 0 (buyer_id blank). errcode: the last read's
// status.
int poord_buyer_from_lines(pohead_row& head);

// The order's totals by the rule of the line list: for each line (not a
// comment, not deleted) the received transaction quantity when the line's
// status is 'C', else the ordered one, times the expected cost per unit:
// the foreign cost rounded to value_decimals into *order_total, the base
// cost rounded to local_decimals into *local_total. errcode: the last
// read's status.
void poord_order_totals(int line_handle, const char* order_number, int value_decimals, int local_decimals,
                        double* order_total, double* local_total);

// ---------------------------------------------------------------- hooks to later work

// Line entry of an order whose header is held locked (the run's state).
// Returns 0; a fatal end does not return.
using poord_lines_fn = int (*)(poord_run& run);
// Registers line entry; nullptr puts back the stand-in that shows the
// order's lines and changes nothing.
void poord_set_line_entry(poord_lines_fn fn);

// A header key of an existing order (5 deletion, 8 completion in supervisor
// mode, 10 print from the header). Returns 1 when the order was left (the
// cycle goes back to the number), 0 to stay on the header.
using poord_header_key_fn = int (*)(poord_run& run, int key);
// Registers the header keys; nullptr: the pop-up "not_available" and the
// header stays.
void poord_set_header_keys(poord_header_key_fn fn);

// The print program's instant print of one order. Returns 1 when it
// printed the order, 0 when it did not.
using poord_print_fn = int (*)(const char* order_no);
// Registers the print program (the print run's issue registers
// vstr_poprint's instant print); nullptr: no print program.
void poord_set_instant_print(poord_print_fn fn);
// Prints the order at once: the application context is saved, the
// registered print program prints the order, the context is restored. 1
// when it printed; 0 when it did not or when no print program is
// registered (the pop-up "print_not_available").
int poord_instant_print(const char* order_no);

// The step that prints the order at once after the finish: the run's
// tables are closed, poord_instant_print prints the order, and the tables
// are opened again.
// 1 when it printed, else 0.
int poord_print_po(poord_run& run, const char* order_number);

// The switched paths of the header screens and the finish.
struct poord_switch_hooks {
    // DA0555: 1 when the user may order from the supplier.
    int (*supplier_authorised)(const char* user, const char* supplier) = nullptr;
    // DA0269: 1 when moving a committed order to another company is refused.
    int (*commitment_company_change_refused)(const pohead_row& header, const char* new_company) = nullptr;
    // DA0269: moves the commitments of the order to its new company; 0 when refused.
    int (*commitment_company_move)(const pohead_row& header, const char* old_company) = nullptr;
    // EC trade: the EC data screen of the order (accept: 1 with acceptance,
    // writing the default row when the order has none). 1 when the call
    // made the order's row, -1 when done otherwise, 0 when not.
    int (*ec_header_screen)(const pohead_row& header, int accept) = nullptr;
    // EC trade: erases the EC record of a new order left with F1.
    void (*ec_record_delete)(const char* order_number) = nullptr;
    // DA0534: the contract screen of the order; 1 when a contract was attached.
    int (*contract_screen)(pohead_row& header, pohead_x& x) = nullptr;
};
// Registers the switched paths (copied). A null member: under DA0555 every
// supplier is refused ("supp_auth_not_available": the authority cannot be
// checked), under DA0534 F6 says "not_available"; the other paths take no
// action.
void poord_set_switch_hooks(const poord_switch_hooks& hooks);
// The switched paths registered (the enquiry's F13 shows the EC screen).
const poord_switch_hooks& poord_switch_hooks_in_use();
