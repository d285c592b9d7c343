// The program that maintains purchase contracts and schedules: the key
// entry (number, acting user, type), the header screen, the lines (kept by
// the line entry, reached through the interface below), storing, deleting,
// copying and logging. It also runs read-only as the contract enquiry of
// the browses (mode "E" with a preset number).
#pragma once

#include "common/purchasing/contracts/contract_records.h"
#include "platform/screen/tmain.h"

// mode "E" enquiry, "A" amend, else maintenance; kind "C" contracts (needs
// DA0534), else schedules; preset: a number to show at once, the program
// then returning 1 to its caller instead of ending.
int posched_entry(const char* mode, const char* kind, const char* preset, const char* po_type);

// The later work that the entry hands the lines to. Unregistered, the
// lines of a contract or schedule are "not in use" here (a pop-up) and
// the header alone is kept.
struct posched_line_services {
    // Contract lines ('A') and product schedule lines ('C') on the forms
    // given; 1 when lines were changed.
    int (*lines_entry)(const char* form, const char* form2, contract_header& header, bool enquiry, bool amend,
                       const char* user, contract_header_terms& terms) = nullptr;
    // The date lines of a 'B' schedule.
    int (*date_lines)(const char* form, contract_header& header, bool enquiry, bool existing, bool amend,
                      const char* user, contract_header_terms& terms, const char* po_type) = nullptr;
    // The print offer of a contract after it was stored; 1 when printed.
    int (*print_offer)(const contract_header& header, const contract_header_terms& terms) = nullptr;
    // The schedule action of a 'C' schedule in amend mode.
    int (*schedule_action)(const char* user, contract_header& header, contract_header_terms& terms,
                           const char* po_type) = nullptr;
    // The lines of a copied contract copied to the new one.
    int (*lines_copy)(const char* source, const char* target) = nullptr;
    // With location codes, the location a header starts its screen with
    // (10 characters and NUL). Unregistered, a header keeps what it has.
    void (*location_default)(char* location_out, const contract_header& header, const contract_header_terms& terms,
                             bool existing, const char* user) = nullptr;
};
void posched_set_line_services(const posched_line_services& services);
// The schedule action of a product schedule through the registered
// service; false after "action_not_in_use" when none is registered.
bool posched_schedule_action(const char* user, contract_header& header, contract_header_terms& terms,
                             const char* po_type);
// The services registered now, so that each later unit adds its own.
posched_line_services posched_line_services_now();

// The acting user's authority over contracts: posched_user_load reads
// the purchase-order user with its extension columns (a missing user has a
// limit of 0); posched_over_user_limit is true when the contract's maximum
// value, or its running total when it has no maximum, is above the user's
// contract limit.
void posched_user_load(const char* user);
double posched_user_contract_limit();
bool posched_over_user_limit(const contract_header& header);
// The running total set again from the values of every line of the
// contract.
void posched_total_recompute(const contract_header& header);
// What the header was when the entry took it up: the running total then
// and its maximum value before the header screen. A contract that grows
// past either while over the user's limit is suspended by its lines.
void posched_load_values_set(double total_at_load, double old_max_value);
double posched_total_at_load();
double posched_old_max_value();

// The summary of the header over its lines on form: whether it is
// suspended, complete and, for a contract without a maximum value, the
// running total of its lines.
void posched_summary_show(const char* form, const contract_header& header, const contract_header_terms& terms);

// Set by the header screen when header or terms changed in it.
void posched_header_changed_set(bool on);
bool posched_header_changed();

// The program as the bundle starts it: "vestrap posched_entry <mode> <kind>
// [<preset> [<order type>]]".
int posched_entry_program(program_params params);

bool posched_type_valid(char type);
// True when day is 0 or not before today.
bool posched_date_current(long day);
// Creates a new header (number, type, 'N', today, user; a contract's new
// terms) and reads it back locked. false with "write_failed",
// "record_locked" or "record_gone".
bool posched_header_create(const char* number, char type, contract_header& header, contract_header_terms& terms,
                           const char* user);
// Deletes a header with its lines, their terms, index rows and coding, and
// its order links, in one transaction. false (nothing changed) on failure.
bool posched_delete(const contract_header& header);
// A contract may go when its value is 0, or when it is complete and none
// of its linked order lines is still open.
bool contract_deletable(const contract_header& header, const contract_header_terms& terms);
// One system-log entry of an action: 0 add, 1 delete, 2 access, 3 copy,
// 4 print, 5 change.
void contract_log(int action, const contract_header& header, const contract_header_terms& terms);
void contract_touch(contract_header_terms& terms);
void contract_printed(contract_header_terms& terms);
// The checks of the header screen's F9 (the cursor's field in *field):
// the message key of the first that fails, "" when all pass. was_suspended:
// the header was suspended when the screen started; is_new: a new header.
std::string posched_header_check(contract_header& header, contract_header_terms& terms, bool is_new,
                                 bool was_suspended, const char** field);
// The expiry date against the end dates of the contract's lines: true when
// none ends after it (or the clerk goes on past "expiry_before_end").
bool posched_expiry_check(const contract_header& header);
// Copies a contract (with its lines) to a new number: "to_contract_exists",
// "not_owner" and the other refusals of the copy form; true when copied.
std::string contract_copy_check(const char* source, const char* target, const char* user);
bool contract_copy_write(const char* source, const char* target);
