// The checks of a purchase-order line's quantity against its contract
// line, as order entry asks them when a line is accepted, and the contract
// line that an order line is booked against.
#pragma once

#include <string>

#include "common/purchasing/contracts/contract_orders.h"

struct podet_row;

// One check that refused: its message key and the most the order line may
// order for it to pass (stock unit, never below 0).
struct contract_qty_refusal {
    char message[CONTRACT_MESSAGE] = "";
    double permitted = 0;
};
constexpr int CONTRACT_QTY_CHECKS = 5;

// The five checks of an order line's quantity against its contract line:
// the line's action quantity and call-off tolerance, the contract's action
// value and ceiling, and the quantity of the order on the same required
// date. quantity is the order line's new quantity and previous what the
// contract already holds of it (0 for a new line), both in the stock unit;
// order_ref the order number (1-10) and the order line (11-14, blank for a
// new line); date_text the line's required date. Every refusal goes to out
// (room for CONTRACT_QTY_CHECKS); the number of refusals.
int contract_qty_checks(const contract_header& header, const contract_line& line, contract_line_terms& terms,
                        double quantity, double previous, const char* order_ref, const char* date_text,
                        contract_qty_refusal* out);

// The one line of the contract for the order line's item (its warehouse
// and product, or its service) valid at the line's required date: its
// number (4 characters), "" when there is none or more than one. The line
// the clerk chose for a new line of that item on the same order comes
// first.
std::string contract_item_line(const char* contract, const podet_row& line);
// Remembers number (4 characters) as the contract line chosen for a new
// line of line's item on order order_no (a new line may not carry its
// order yet) until the next choice; an empty or null number forgets it.
void contract_item_line_choose(const char* contract, const char* order_no, const podet_row& line, const char* number);
// The contract line an order line is booked against: the one its link names
// when it has one; otherwise the one line of the contract for the order
// line's item valid at its required date. true with the line's number (4
// characters) in number and the contract's (10) in contract_out.
bool contract_line_of_order_line(const char* contract, const podet_row& line, std::string& contract_out,
                                 std::string& number);
