// The browses that find contracts and schedules: the contract header
// browse of purchase order entry (the open contracts of a supplier) and
// the contract or schedule browse of the entry program, with its filters.
#pragma once

#include <string>

// Filters of the contract or schedule browse, process-wide; off at start.
void posched_browse_contracts(bool on);
void posched_browse_buyer(const char* user);  // null or blank: off
void posched_browse_company(const char* company);
void posched_browse_supplier(const char* supplier);
void posched_browse_incomplete(bool on);

// The SQL filter of the contract or schedule browse under the filters set:
// the type condition and, with the buyer filter, " and buyer = '<user>'"
// with the user quoted. "" when the user cannot be quoted.
std::string posched_browse_sql_filter(bool ansi);

// The open contracts (type 'A', not complete) of the supplier and company
// (blank: all) from number on. 1 with the chosen number on F9, else 0.
int contract_header_browse(char* number, const char* supplier, const char* company);
// The contract or schedule browse from number on: 1 with the chosen number.
int po_schedule_browse(char* number);
// The choice of the user's own or all contracts or schedules, then the
// browse. 0 when nothing was chosen.
int posched_browse_choice(const char* user, char* number);

// Whether a header row passes the browse filters (used by the browse's
// row selection and the tests).
bool posched_browse_row_shown(const char* row);
