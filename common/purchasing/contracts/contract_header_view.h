// What the contract and schedule header shows around its fields: the full
// display, the supplier (his currency, payment terms and details), the
// delivery address (filled from its source, chosen, shown), the exchange
// rate key of two-leg rates, and the read-only view of enquiry and amend
// mode from which a product schedule is actioned.
#pragma once

#include <vector>

#include "common/purchasing/contracts/contract_records.h"
#include "platform/print/print.h"
#include "tables/common_browses.h"

// The supplier of the header in its purchase-ledger company; an all-zero
// row (and false) when there is none.
bool posched_supplier_read(const contract_header& header, plsupp_row& supplier);
// "currency_code" and "supplier_pay_terms" of the supplier on form.
void posched_supplier_show(const char* form, const plsupp_row& supplier);
// The form "sched_supplier" with the supplier's details and the header's
// reference, until the clerk leaves it.
void posched_supplier_details(const plsupp_row& supplier, const char* supplier_ref);
// The stop indicator of the supplier ('Y' or 'Z' stop him) under the
// combined switch of DA0383 and DA0421; false without it.
bool posched_supplier_stopped(const plsupp_row& supplier);

// The whole header on form: its type, values, fields, the supplier's name
// and, for contracts, his payment terms.
void posched_header_display(const char* form, const contract_header& header, const plsupp_row& supplier,
                            const contract_header_terms& terms);

// The header's own fields by name, in the order the header shows them, as
// the printed contract carries them: number, supplier, reference,
// companies, the delivery code (DA0238), suspension, the price list (list
// pricing), expiry, description, value limits (contracts and product
// schedules), the location (DA0361, for an owner who may amend it), the
// consolidation (DA0682) and, for contracts, completion, print status,
// terms, reason, rate and the cross references 1 to 5.
std::vector<print_pair> posched_header_fields(const contract_header& header, const contract_header_terms& terms);

// The delivery address of the terms' code: its source found (customer,
// supplier or general address) and name and lines copied from its row;
// blank name and lines when the code is blank or found nowhere.
void posched_delivery_fill(const contract_header& header, contract_header_terms& terms);
// A pick list of general addresses, customers and the header company's
// suppliers, by code or alpha; the chosen row becomes the delivery
// address. true when one was chosen.
bool posched_delivery_choose(const contract_header& header, contract_header_terms& terms);
// The form "delivery" (opened by the caller) with the code, its source,
// name and lines.
void posched_delivery_show(const contract_header& header, const contract_header_terms& terms);
// The delivery address shown on "delivery" until the clerk leaves; with
// choose set F2 picks another one (posched_delivery_choose) first.
void posched_delivery_screen(const contract_header& header, contract_header_terms& terms, bool choose);

// F4 of two-leg rates (DA0659) for a contract whose supplier has a
// currency: "fixed_rate" when the pair is fixed today, else the rate screen
// of the contract's rate record; accepted rates go into the terms and the
// contract rate. "supplier_local" for a supplier without currency. true
// when the terms took new rates.
bool posched_rates_key(const char* form, const plsupp_row& supplier, contract_header_terms& terms);

// The read-only header of enquiry and amend mode: 9 on to the lines; 1 left
// (or a product schedule actioned in amend mode); 0 when the supplier is
// stopped or the schedule suspended or expired.
int posched_header_view(const char* form, contract_header& header, plsupp_row& supplier, const char* user,
                        bool amend, contract_header_terms& terms, const char* po_type);

// The browses of header fields that belong to the purchase-order programs,
// registered by the bundle. Unregistered, F2 on those fields answers
// "no_browse".
struct posched_header_browses {
    // Locations from code (11 bytes); 1 when one was chosen.
    int (*location)(char* code, const char* leave_out) = nullptr;
    // A purchase order or contract number for a cross reference (11 bytes); 1 when chosen.
    int (*cross_reference)(char* code) = nullptr;
};
void posched_set_header_browses(const posched_header_browses& browses);
const posched_header_browses& posched_header_browses_in_use();
