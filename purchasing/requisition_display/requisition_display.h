// A requisition header on the screen: the header page with its totals, the
// page of dates and approvers, the supplier page, the delivery page, and
// the header enquiry, from which a clerk looks at a requisition without
// changing it, deletes a completed one or opens the invoices of its order.
// The show operations put their fields on the form named by the caller (a
// field the form lacks is passed over); nothing here writes.
#pragma once

struct poreq_row;
struct poreq_x;
struct poreq_context;

void poreq_header_show(const char* form, const poreq_row& header, const poreq_x& ext, poreq_context& context);
void poreq_history_show(const char* form, const poreq_row& header);
// prefix + "_id" and prefix + "_name" of the user.
void poreq_user_show(const char* form, const char* prefix, const char* user);
// The user's value limit in "requisition_limit" (LOCALDEC), blank for a
// missing user.
void poreq_user_limit_show(const char* form, const char* user);
void poreq_supplier_show(const char* form, const poreq_row& header, const poreq_x& ext);
// The delivery address on the form "delivery".
void poreq_delivery_show(const poreq_row& header, const poreq_x& ext);
// The value of the requisition in its own currency, from its lines: read
// once per context, then remembered there.
double poreq_foreign_total(poreq_context& context, const poreq_row& header);

// Results of the enquiry besides F1 and F9: F5, a completed requisition
// whose deletion the clerk confirmed (the caller deletes it).
constexpr int POREQ_ENQUIRY_DELETE = 5;
// The header enquiry: 1 (F1), 5 (F5 confirmed), 9 (F9, the purchase
// ledger company is a purchase company) or another key none of its steps
// takes.
int poreq_header_enquiry(const char* form, const poreq_row& header, poreq_context& context, const poreq_x& ext);
