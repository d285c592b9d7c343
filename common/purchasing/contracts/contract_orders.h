// Purchase orders against contract lines: the checks an order line must
// pass (each -1 to go ahead, 0 with the reason's message key copied into
// the caller's buffer), the booking of an order line against its contract
// (value, quantity, completion, commitment, link), the contract's comment
// lines added to an order, and the tests for receipts and products.
#pragma once

#include <string>

#include "common/purchasing/contracts/contract_records.h"

struct pohead_row;
struct podet_row;
struct pohead_x;

constexpr int CONTRACT_MESSAGE = 32;  // size of a message buffer

int contract_status_check(const contract_header& header, const contract_header_terms& terms, char* message);
int contract_line_status_check(const contract_line& line, const contract_line_terms& terms, char* message);
// order_ref: the order number (1-10) and optionally an order line (11-14).
int contract_date_check(const contract_header& header, const contract_header_terms& header_terms,
                        const contract_line& line, contract_line_terms& terms, double quantity, long order_date,
                        char* message, const char* order_ref);
int contract_qty_action_check(const contract_line& line, double quantity, char* message);
// Where an ordered quantity stands against a contract line's maximum under
// its call-off tolerance: -1 below the lower limit, 0 within, 1 above. A
// blank tolerance allows no difference: the line is open until exactly the
// maximum is ordered and refuses more.
int contract_call_off_check(const char* tolerance, double max_qty, double quantity, int decimals);
int contract_qty_tolerance_check(const contract_line& line, contract_line_terms& terms, double quantity,
                                 char* message);
int contract_value_action_check(const contract_header& header, const contract_line& line, double quantity,
                                char* message);
int contract_value_check(const contract_header& header, const contract_line& line, double quantity, char* message);
// What the other lines of the order (order_ref's order, less its line when
// it names one) on the required date date_text order of the contract line.
double contract_order_date_quantity(const contract_line& line, const char* order_ref, const char* date_text);
int contract_order_total_check(const contract_header& header, const contract_line& line, const char* order_ref,
                               const char* date_text, double quantity, char* message);

// Books quantity (stock unit; negative to take back) of an order line
// ("%-10.10s%-4.4s") against the contract line. Flags: 1 the line became
// complete, 2 the contract did. remove erases the link.
int contract_actuals_update(const char* contract, const char* contract_line_number, const char* order_line_key,
                            int remove, double rate, double quantity);
// Adds the contract's comment lines after the order's last line. The count
// added, or -1 when a write failed.
int contract_comments_to_po(const char* order_number, const char* contract);
// 0 allowed; 1 refused for a suspended line, 2 for a suspended contract
// (POCONRECV "YES"; "WARN" only warns). contract_line may be null or blank.
int contract_receipt_check(const char* contract, const char* contract_line_number);
// -1 when the order line's warehouse and product are on the contract with
// that line type ('P', 'S'); 0 otherwise and for comments.
int contract_line_for_product(char line_type, const char* contract, const podet_row& order_line);
// Erases every link of a purchase order.
int contract_links_delete(const char* order_number);
// The link of an order line ("%-10.10s%-4.4s"): true with it when found.
bool contract_link_of_order_line(const char* order_line_key, contract_po_link& link);

// ---------------------------------------------------------------- purchase-order hooks

// The contract lists the line's warehouse and product as a material line
// (kind 'M') or its service as a service line (kind 'S').
int contract_lists_item(const char* contract, const podet_row& line, char kind);
// The contract actuals moved by a change of an order line (old null: new;
// line null: removed). The warning ("warn_cont_complete",
// "warn_line_complete"), "" for none.
const char* contract_po_line_actuals(const pohead_row& header, const podet_row* old_line, const podet_row* line);
// With exactly one non-comment line of the contract for the line's product
// (any product while the line has none), its warehouse and product fill
// the line: 1.
int contract_product_prefill(const char* contract, podet_row& line);
// Goods receipt: the order's contract (line_key null) or the contract line
// of an order line may take receipts.
bool contract_receipt_allowed(const char* contract, const char* line_key);
// Goods receipt: a line received off its order moves its contract line.
int contract_receipt_actuals(const pohead_row& header, const podet_row& line, double delta);

// The contract field of a purchase order header (F6 under DA0534): F2
// browses the supplier's open contracts; F9 attaches the contract typed
// (its delivery terms, nominal company, rate and delivery address), or
// removes it when blank. An order with lines keeps what it has. 1 when a
// contract was attached.
int contract_order_field(pohead_row& header, pohead_x& x);
