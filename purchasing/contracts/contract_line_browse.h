// The contract lines a purchase order line may be ordered against: a
// browse of the lines of one product on the order's contract that are
// open at the required date, and the link that purchase order entry asks
// for (the contract line of an existing order line, or the clerk's choice
// for a new one).
#pragma once

#include "common/purchasing/contracts/contract_records.h"
#include "purchasing/line_costs/line_costs.h"
#include "tables/purchase_orders.h"

// Whether a line may be ordered on day: the contract has not expired
// before it, the day lies within the line's dates, and neither contract
// nor line is complete. Suspended ones pass (they are shown on hold).
bool contract_line_offered(const contract_header& header, const contract_header_terms& header_terms,
                           const contract_line& line, const contract_line_terms& terms, long day);

// Browses the lines of product_key (warehouse 2 + product 20) on contract
// (only that contract's lines) open at day; F9 on a line that is on hold
// or complete says so ("contract_status", "contract_line_status") and the
// browse goes on; F4 shows the line's contract in the contract enquiry,
// F5 asks for a line number and shows the browse from that line of the
// contract on. True with header, line and their terms
// of the choice; on F1 all four are cleared.
bool contract_line_browse(contract_header& header, contract_header_terms& header_terms, contract_line& line,
                          contract_line_terms& terms, const char* product_key, const char* contract, long day);

// The contract line of an order line for purchase order entry: the link of
// an existing line, else the clerk's choice at the line's required date
// (today when it has none). 1 with terms filled from the contract line
// (unit, conversion, price per stock unit, discount, tolerances).
int contract_po_line(bool existing, const pohead_row& head, podet_row& line, po_contract_terms& terms);

// The selection of the contract display: ranges of warehouse and product
// (or service), supplier, dates, alpha code and product groups A to F,
// and the kind of line. A blank end is open.
struct contract_display_selection {
    bool services = false;
    std::string wh_start, wh_end;
    std::string product_start, product_end;
    std::string supplier_start, supplier_end;
    long date_start = 0;
    long date_end = 0;  // 0: no end
    std::string alpha_start, alpha_end;
    std::string group_start[6], group_end[6];  // A to F
};
// What the display reads of a row's item: whether its stock record (for a
// product) or service record (for a service) was found, its description,
// its alpha code and its product groups A to F (a service has A to C).
struct contract_display_item {
    bool found = false;
    std::string description;
    std::string alpha;
    std::string groups[6];
};
// Whether a contract line is shown by the display under the selection:
// its kind, warehouse, product and supplier within their ranges, a
// contract ('A') not expired before the start date, a period overlapping
// the dates, neither contract nor line complete, and an item on file
// whose alpha code (products) and product groups lie within their ranges.
bool contract_display_shows(const contract_display_selection& selection, const contract_header& header,
                            const contract_header_terms& header_terms, const contract_line& line,
                            const contract_line_terms& terms, const contract_display_item& item);
// The range checks of the selection screen: "invalid_range" with the
// field to go back to, "" when all pass.
std::string contract_display_check(const contract_display_selection& selection, std::string& field);
// The condition on the index rows of the contract lines with which the SQL
// back end narrows the display's rows: kind, warehouse and product ranges,
// every bound quoted. The display's own filter still decides each row.
std::string contract_display_condition(const contract_display_selection& selection);
// The contract display: the selection screen ("user_input"), key 2 a
// browse for the field under the cursor, F9 products or F8 services
// browse the lines it selects (F5 there finds a product); F1 leaves.
void contract_display();
