// The detail of one contract or schedule line behind F9 on a row of the
// line list: the line shown on "contract_line_entry" (contracts) or
// "product_entry" (schedules), its fields read in order with their
// browses, the product groups and technical pages of its item, and the
// checks of F9 before the list writes it.
#pragma once

#include <functional>
#include <string>

#include "common/purchasing/contracts/contract_records.h"
#include "purchasing/contracts/contract_line_build.h"

// What the detail needs of the list it was called from.
struct contract_line_detail_call {
    const contract_header* header = nullptr;
    // The header's terms: the rate a successor's cost is converted with.
    const contract_header_terms* header_terms = nullptr;
    bool contracts = false;  // a contract ('A'), not a schedule
    bool read_only = false;
    bool existing = false;   // the row held a line already
    bool amend = false;      // amend mode: nothing is written
    std::string back;        // the list form to return to
    // The coding the line starts from (contract_line_nominal_setup); null:
    // the line's own coding as it is on file.
    const contract_line_coding* coding = nullptr;
    // A new line built again from the warehouse and product typed on the
    // detail, under its own number; false after the builder's refusal.
    std::function<bool(const std::string& warehouse, const std::string& product, contract_line& line,
                       contract_line_terms& terms)>
        rebuild;
    // Writes the line with its coding; false when it was refused (the
    // clerk stays on the detail).
    std::function<bool(const contract_line& line, const contract_line_terms& terms, const contract_line_coding& coding)>
        save;
};

// The detail entry of a product or service line: true when the line was
// accepted with F9 and written (in amend mode it is checked, never
// written). line and terms then hold what was written.
bool contract_line_edit(const contract_line_detail_call& call, contract_line& line, contract_line_terms& terms);

// Fills the shown-only fields of the detail form (opened by the caller):
// line, item and its description, ordered and remaining quantities, the
// item's stock unit and product groups (D to F with DA0512 and their
// labels), the supplier's currency and, for contracts, the item's default
// tolerances.
void contract_line_show(const char* form, const contract_line_detail_call& call, const contract_line& line);

// The pop-up "product_groups" with the six group codes of the line's item
// and their descriptions ("missing" for a code without a group row); a
// product whose stock record is gone shows "pg_error" instead.
void contract_line_groups_show(const contract_line& line);

// The description of the line's product or service, "" when it is not on
// file.
std::string contract_line_item_description(const contract_line& line);

// Follows the product's chain of superseding products while each is in
// force by the line's end date and the clerk takes it (F9 on
// "superseded"); a superseding product not on file ends the chain. The
// number taken; the line then names the product last taken.
int stock_supersession_check(contract_line& line, long end_date);
