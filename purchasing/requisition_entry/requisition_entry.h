// Requisition entry: the number screen (which requisition, which user, a
// new number), the header entry form with its function keys, the form of
// the Brazilian purchase tax fields, and the program that runs them with
// the status change.
#pragma once
#include "platform/screen/tmain.h"

struct poreq_row;
struct poreq_x;
struct poreq_context;

// The number screen on form: 1 (F1, abandoned; user receives the id typed)
// or the key that accepted a requisition. On acceptance header and ext
// hold the requisition, read with lock unless in enquiry (there with lock
// only at status '5' under PODELCOMP YES), the context's new flag is set
// when it was created here, its amended flag is cleared and the acting
// user is set to user (9 bytes). handle: poreq.m, open for update.
int poreq_number_screen(const char* form, poreq_row& header, int handle, poreq_context& context, poreq_x& ext,
                        char* user);

// The header entry on form at the context's level: 1 (F1), 5 (F5, delete
// confirmed; the caller deletes), 9 (F9, accepted) or another key the form
// passed on. *stopped is set to -1 for a stopped supplier past status '1'.
int poreq_header_entry(const char* form, poreq_row& header, poreq_context& context, poreq_x& ext,
                       const char* user, const char* type, int* stopped);

// The user's location use ('A' makes the location a field of the header);
// a new requisition takes his location, an existing one its stored one.
int poreq_location_use(poreq_context& context, const poreq_row& header, poreq_x& ext, char* use, const char* user);

// The choice of a delivery address: a general address, a customer or a
// supplier of the purchase-ledger company, copied into the header with
// its source. True when one was chosen.
bool poreq_delivery_choose(poreq_row& header, poreq_x& ext);

// The Brazilian purchase tax fields on form "lp_header_details": mode 1
// entry, 2 display. True when F9 ended it.
bool poreq_legal_tax_entry(int mode, poreq_context& context, poreq_x& ext);

// 1 when the order number fits the POURGENT format, or that key is blank.
int poreq_po_number_format_ok(const char* order);

// True when the first character is 'Y', 'y', 'N' or 'n'.
bool poreq_yes_no(const char* text);

// Shows in which consolidation batch the requisition (10 characters)
// stands, until F9; nothing when it stands in none.
void poreq_consol_batch_notice(const char* requisition);

// The program: number screen, header entry (enquiry: the header enquiry),
// the status change. Its parameter is the activity level ('0' to '5', 'E',
// 'P' or 'R'; '0' when not given).
int poreq_header_entry_program(program_params params);
