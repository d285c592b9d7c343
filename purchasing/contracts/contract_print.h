// The printed contract: page headers with the supplier, the company, the
// delivery address and the contract's fields, its lines (comments as text),
// the technical pages of each product once, and a tail on every page, the
// last with the total value of the lines.
#pragma once

#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_records.h"
#include "platform/print/print.h"
#include "tables/common_browses.h"

// The page record of a print.
struct contract_print_page {
    int page_number = 1;
    std::string delivery_lines[5];  // 32 characters each
    std::string company_lines[6];   // 32 characters each
    double total_value = 0;
    std::string total_unit;  // the unit of the first product or service line
};

// Asks "F10_print_F1" after a contract was stored; F10 prints it to a new
// spool. True when printed.
int contract_print_offer(const contract_header& header, const contract_header_terms& terms);
// Prints the contract on the current spool; the page record as it ended.
contract_print_page contract_print(const contract_header& header, const contract_header_terms& terms);

// The fields of a page's header and tail: dates, page, supplier, terms with
// their descriptions, delivery and company addresses, the suspended,
// complete and reprint marks, then the header's own fields.
std::vector<print_pair> contract_print_fields(const contract_header& header, const contract_header_terms& terms,
                                              const plsupp_row& supplier, const contract_print_page& page);
// The header of the page ("print_contract_head1" on page 1, else
// "print_contract_head2"); the detail form is current afterwards.
void contract_print_header(const contract_header& header, const contract_header_terms& terms,
                           const plsupp_row& supplier, const contract_print_page& page);
// The tail of a page followed by another ("print_contract_tail1") or of the
// last one ("print_contract_tail2", with the total).
void contract_print_tail(const contract_header& header, const contract_header_terms& terms,
                         const plsupp_row& supplier, const contract_print_page& page, bool last);

// Prints one line on the detail form of the print, its quantities and
// price already in the line's unit: a comment line as its text, any other
// with its item's groups and descriptions, unit, analysis, quantities,
// price, discount, dates, tolerances, status, coding, value and what is
// left to order. The section's answer: -1 when the page is full (nothing
// printed; the caller turns the page and prints it again).
int contract_line_print(const contract_header& header, const contract_line& line, const contract_line_terms& terms);
