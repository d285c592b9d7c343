// The checks of a contract or schedule line when the clerk accepts its
// detail (F9): quantities, price and discount, adding to a complete
// contract, and the terms of a contract line (dates, status flags). Each
// check answers the message key of the first failure ("" when all pass)
// and the field the cursor goes back to.
#pragma once

#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_records.h"

// What the checks need besides the line itself.
struct contract_line_check_context {
    bool contract_mode = false;  // a contract ('A'), not a schedule
    bool price_typed = false;    // the clerk typed a price
    double header_max_value = 0;
};

// The quantity, price and discount checks in their order: "invalid_max_qty",
// "must_have_qty", "invalid_max_qty_act", "invalid_price",
// "bad_disc_fixed_price", "bad_disc_zero_price", "invalid_discount".
std::string contract_line_values_check(const contract_line& line, const contract_line_check_context& context,
                                       std::string& field);
// The price of the line's unit as it comes back after a trip to the stock
// unit at the cost decimals and back at the price decimals: where it
// differs from the typed price the clerk is asked ("stock_price_change").
double contract_line_price_reunit(const contract_line& line, double price);
// A price typed in the unit of from carried into the unit of to (the unit
// change of the detail): per stock unit with from's conversion at the cost
// decimals, then into to's unit at to's price decimals.
double contract_line_price_reunit(const contract_line& from, const contract_line& to, double price);
// A new line on a complete contract may only be a comment:
// "no_add_complete" otherwise.
std::string contract_line_add_check(bool contract_complete, char line_type);
// The terms of a contract line: "invalid_start_date", then, when any term
// changed against before, "invalid_end_date"; "invalid_complete" and
// "invalid_suspended" for a flag other than Y or N. A reason of a line
// that is not suspended is cleared. Warnings that let the clerk go on
// ("start_before_today", "end_before_today", "end_after_expiry") are added
// to warnings.
std::string contract_line_terms_check(const contract_header& header, contract_line_terms& terms,
                                      const contract_line_terms& before, long today_day, std::string& field,
                                      std::vector<std::string>& warnings);

// The five tolerance texts of a contract line, in the order they are
// checked.
struct contract_line_tolerances {
    std::string call_off, delivery_qty, invoice_value, invoice_price, invoice_quantity;
};
// Each empty text takes its default.
void contract_line_fill_tolerances(contract_line_tolerances& typed, const contract_line_tolerances& defaults);
// The user's own purchase tolerance groups replace the texts where they
// are not blank (the caller reads them only with DA0616).
struct tol_record;
void contract_line_user_tolerances(contract_line_tolerances& typed, const tol_record& groups);
// The form field of the first text that does not parse (its text in bad),
// null when all do.
const char* contract_line_tolerance_syntax(const contract_line_tolerances& typed, std::string& bad);
// An open line with a maximum whose call-off tolerance would count it
// complete before anything is ordered: "under_tolerance" (field
// call_off_tol), else "".
std::string contract_line_under_tolerance_check(const contract_line& line, const contract_line_terms& terms,
                                                std::string& field);
// An open line with a maximum that has been ordered up to its call-off
// tolerance or beyond.
bool contract_line_reaches_tolerance(const contract_line& line, const contract_line_terms& terms);
