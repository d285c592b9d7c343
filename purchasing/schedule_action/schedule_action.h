// The schedule action: one call-off of a purchase schedule becomes a
// requisition (number, header, lines from the schedule), which moves as far
// through the authorisation statuses as the requisitioner's rights and the
// budget allow and, at status '5', raises its purchase order at once. What
// the call-off raised is added to the actioned totals of the schedule, the
// blanket date line and the schedule lines.
//
// Everything the action writes (requisition header and lines, commitments,
// the order, the date line and the schedule) is one transaction, made once
// the clerk has accepted the last line: the lines are held until then, so
// that no write waits on the clerk. A failed write, an order that could
// not be raised or a clerk who leaves keeps none of it. Only the
// requisition number, taken in a discrete transaction, stays used.
#pragma once

#include "common/purchasing/contracts/contract_records.h"
#include "platform/screen/tmain.h"
#include "purchasing/schedule_action/schedule_dates.h"

struct poreq_row;
struct poreq_x;
struct posched_refusal;

// Runs one action on the schedule, which the caller has read with lock
// through schedule_slot of posched.m; on return it has been rewritten with
// its extension columns and the caller releases it. date_text: the date of
// the blanket date line, "" for other schedules. user: the requisitioner
// (blank: the logged-in user).
void posched_action(const char* user, contract_header& schedule, const char* date_text, int schedule_slot,
                    contract_header_terms& terms, const char* po_type);

// Takes a new requisition number into the row: typed on "number_entry"
// without POLASTREQ, else the next of the POLASTREQ series (in a discrete
// transaction, never given back). 1 taken; 0 when the clerk left or no
// number could be taken.
int poreq_number_take(int handle, poreq_row& header);

// Writes the new header at status '0' with its extension columns and reads
// it back locked. 1 done; 0 after "write_failed", "record_locked" or
// "record_gone".
int poreq_header_write_lock(int handle, poreq_row& header, poreq_x& ext);

// The header form "requisition_details": the key that ended it (1 escape,
// 8 choose lines, 9 take the lines in order).
int posched_req_header_form(const char* form, contract_header& schedule, const char* user, poreq_row& header,
                            const char* date_text, bool has_lines, contract_header_terms& terms, poreq_x& ext,
                            const char* po_type);

// 1 when poschedd.m holds a line of the schedule under the date (the day of
// date_text, "000000" for none).
int posched_has_lines(const contract_header& schedule, const char* date_text);

// Moves the new requisition through the statuses, raises the order at '5',
// posts the commitments and rewrites the header, inside the caller's
// transaction. 1 done; 0 when a step failed (the caller rolls back and
// tells the refusal, when it names one). *stock_failed: the order's
// deferred stock update failed. sent_back: the requisition went back to
// its user at status '0' ("status_0", told by the caller after its
// commit).
int poreq_status_progress(int handle, poreq_row& header, poreq_x& ext, int* stock_failed, posched_refusal& refusal,
                          bool& sent_back);

// Reads the schedule again by its number without lock.
int posched_reread(contract_header& schedule, contract_header_terms& terms);

// The date lines and the action as the schedule entry calls them (it holds
// the schedule in slot 0 of posched.m).
int posched_date_lines_service(const char* form, contract_header& header, bool enquiry, bool existing, bool amend,
                               const char* user, contract_header_terms& terms, const char* po_type);
int posched_action_service(const char* user, contract_header& header, contract_header_terms& terms,
                           const char* po_type);

// "vestrap posched_action_main SCHEDULE [DATE]": one action on its own.
int posched_action_main(program_params params);
