// Sales order entry (vstr_opord): the clerk takes or finds an order number,
// the header is read with lock, the two header forms "main" and
// "header_details" fill it, the header is written and the order is handed
// to line entry; after line entry the header is read again with lock in
// the order's transaction, recalculated, rewritten and committed, and the
// cycle starts again at the number screen.
//
// One run serves one kind of order, chosen by the program parameter: ""
// sales orders, "S" standard orders, "Q" quotations, "P" pick
// confirmation. Anything else ends the program with "illegal_parameter".
#pragma once

struct order_entry_context;
struct ophead_row;
struct ophead_x;
struct opheadl_row;
struct decimals_block;


// The program letter that the order browses read to know which program
// runs: "O" sales orders, "S" standard orders, "Q" quotations, "Z" pick
// confirmation, "P" while a conversion asks for its source order.
extern char order_letter[2];

// What one program parameter selects.
struct opord_mode {
    int mode = 0;                     // the mode word; 0 for an illegal parameter
    const char* application = "";     // "order_entry" or "pick_confirmation"
    char letter = ' ';                // the program letter
};

// The mode of the program parameter: "" 18, "S" 34, "Q" 66, "P" 146, any
// other text (also "p" or "SQ") mode 0. errcode untouched.
opord_mode opord_mode_of(const char* parameter);

// The length of the back-order suffix ("/" and the digits) for a limit:
// 0 for 0, 2 for 1 to 9, 3 for 10 to 99.
int opord_suffix_length(int limit);
// The selling-unit rule of OPMULTUNIT: "SELL" -1, "MULTIPLE" or "YES" 1,
// anything else 0; always 0 when stock control is not installed.
int opord_multi_unit(const char* value, bool stock_installed);

// The kind of document handed to the legal-paper details after the
// lines: 64 for quotations, 16 for every other mode.
int opord_legal_kind(int mode);

// True when a new order number of the given text leaves room for the
// back-order suffix: its length without trailing blanks plus the suffix
// length is at most 10.
bool opord_number_fits(const char* number, int suffix_length);

// The program: runs orders until the clerk leaves the number screen with
// F1, then ends the process with status 0. A fatal end (a pop-up that ends
// the program, a table error) aborts the open transaction, releases the
// locks and ends with a non-zero status. Never returns.
[[noreturn]] void opord_main(const char* parameter);

// Asks the clerk whether to keep the changed values: the pop-up list
// "accept_changes" with F1 and F9 allowed. True when the key was F9.
bool opord_accept_changes();

// Recomputes the legal-paper tax of every line of the order: each line is
// read forward with lock, its legal-paper row checked and its VAT
// recomputed against the order's legal-paper header, and both rows are
// rewritten and unlocked. -1 when every line was done; 0 when a line's
// legal-paper row could not be read or its tax comment failed (the lines
// before it stay done). errcode: the last table call's status.
int opord_lines_legal_tax(const ophead_row& header, opheadl_row& legal_header, int line_handle,
                          const decimals_block& decimals);

// Sets the partial-release flag of every line of the order to flag ('Y',
// 'N' or 'D'): each line is read with lock, rewritten with its
// partial-release column and unlocked. -1 when every line was done; 0
// when a rewrite failed (after the pop-up "write_failed" with its status).
// errcode: the last table call's status.
int opord_lines_release_flag(int line_handle, const char* order_number, char flag);

// The EC trade record of an order header belongs to the EC trade area; order
// entry reaches it through these calls, registered at start-up. kind is 8
// for sales orders. head_screen: mode 0 lets the clerk see and change the
// details (F14 on the header details), mode 1 takes them from the customer
// and the statement account; non-zero when done. record_delete removes the
// order's record.
struct opord_ec_services {
    int (*head_screen)(const char* order, const char* customer, const char* statement_account, int kind, int mode);
    int (*record_delete)(const char* order, int kind);
};
// Registers the EC trade calls; nullptr: none. Without them, while EC trade
// is in use, F14 shows "ec_trade_not_available" and the order keeps no EC
// trade record.
void opord_set_ec_services(const opord_ec_services* services);
// The EC trade record of the order header through those calls (mode as
// head_screen's): non-zero when done; 0 when EC trade is not in use or no
// calls are registered (mode 0 then shows "ec_trade_not_available").
int opord_ec_head_of(const ophead_row& header, int mode);
// Removes the EC trade record of key (a document number with kind 8, a
// line key with kind 11) through those calls: non-zero when done; 0 when
// EC trade is not in use or no calls are registered (no record was kept).
int opord_ec_record_delete(const char* key, int kind);
// Removes the EC trade record of the order header through those calls;
// nothing when EC trade is not in use or no calls are registered.
void opord_ec_delete_of(const ophead_row& header);

// Transport planning of orders (projects DA0746 and DA0820) belongs to its
// own area; order entry reaches it through these calls, registered at
// start-up. Each answers non-zero when done (for in_progress: when a plan
// of the order, at the order's planning level, is being worked on). The
// header's extension struct carries the planning level and status, which
// the calls read and change in place.
struct opord_tplan_services {
    int (*in_progress)(const char* order, char planning_level, int line_plans_too);
    int (*order_changed)(const ophead_row* header, ophead_x* header_x, char level_at_arrival);
    int (*details_screen)(const char* order, ophead_x* header_x);
    int (*order_update)(const ophead_row* header, ophead_x* header_x, char level_at_arrival);
    int (*line_entry)(const char* customer, const char* order);
};
// Registers the transport planning calls; nullptr: none. Without them no
// plan is in progress, and a step that must change a plan is refused with
// "tplan_not_available".
void opord_set_tplan_services(const opord_tplan_services* services);

// Original orders (project DA0282) belong to their own area; the number
// screen reaches them through this call, registered at start-up. resolve
// turns the order number (10 characters, blank-padded, changed in place)
// into the number of its original order: -1 when it did, 0 when the
// number is not one of an original order's.
struct opord_original_services {
    int (*resolve)(int original_handle, char* number, int flag);
};
// Registers the original-orders call; nullptr: none. Without it no number
// is resolved: an order is taken up as typed, without original orders.
void opord_set_original_services(const opord_original_services* services);
