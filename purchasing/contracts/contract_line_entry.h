// The lines of a contract ('A') or a product schedule ('C') in
// posched_entry: a paged list of line rows (warehouse and product typed on
// the row), the detail of one line behind F9 with its checks, comment
// lines, deleting, copying over periods, and the contract's completion
// when its last open line is closed.
#pragma once

#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_records.h"

enum contract_page_load { PAGE_FIRST, PAGE_NEXT, PAGE_PREVIOUS, PAGE_RELOAD };

// One page of line keys (empty = empty row) with its number and the keys
// of its first and last line.
struct contract_line_page {
    std::vector<std::string> keys;
    int page = 1;
    std::string first_key;
    std::string last_key;
    int filled() const;
};

// Loads the page by load type from the lines of contract and
// schedule_date (six digits, "000000" for contracts and product
// schedules); the number of lines found.
int contract_lines_load_page(int handle, const char* contract, const char* schedule_date, contract_page_load type,
                             contract_line_page& page);

// The list and its detail as posched_entry calls them: 1 when lines
// changed. The header's terms take complete 'Y' when the last open line of
// the contract was completed here ("contract_complete").
int contract_lines_entry(const char* form, const char* form2, contract_header& header, bool enquiry, bool amend,
                         const char* user, contract_header_terms& terms);

// The lines of one date line of a blanket schedule (date6, six digits) on
// the single list form, as the date-line screen calls them; never in amend
// mode.
int contract_date_lines_entry(const char* form, contract_header& schedule, bool enquiry, const char* date6,
                              const char* user, contract_header_terms& terms);

// A warehouse code that marks a comment line.
bool contract_comment_marker(std::string_view warehouse);
// True when the contract has lines and none of them is open (complete 'N').
bool contract_all_lines_complete(const char* contract);
// The default tolerances of a line into terms: call-off and delivery
// quantity those of its product (or the system's), the invoice ones the
// system's.
void contract_line_tol_defaults(const contract_line& line, contract_line_terms& terms);
// The contract is over the acting user's contract limit and has grown
// since the entry took it up: its maximum value raised, or its running
// total above what it was then.
bool contract_grown_past_user_limit(const contract_header& header);
// The sum of the line values of a contract.
double contract_lines_total(const char* contract);

// Location codes of a header (DA0361): an existing header's own location,
// a new one's the default location of the user (his pouserx1.m row).
void posched_location_default(char* location_out, const contract_header& header, const contract_header_terms& terms,
                              bool existing, const char* user);
