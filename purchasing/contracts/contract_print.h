// The printed contract: page headers with the supplier, the company and
// the contract's fields, its lines (comments as text), the technical pages
// of each product once, and a tail on every page, the last with the total
// value of the lines.
#pragma once

#include "common/purchasing/contracts/contract_records.h"

// The page record of a print.
struct contract_print_page {
    int page_number = 1;
    double total_value = 0;
    std::string total_unit;
};

// Asks "F10_print_F1" after a contract was stored; F10 prints it to a new
// spool. True when printed.
int contract_print_offer(const contract_header& header, const contract_header_terms& terms);
// Prints the contract on the current spool; the page record as it ended.
contract_print_page contract_print(const contract_header& header, const contract_header_terms& terms);
