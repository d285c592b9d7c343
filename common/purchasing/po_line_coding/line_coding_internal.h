// What the files of the purchase line coding share among themselves.
#pragma once
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"

namespace ponl_detail {

constexpr int SLOT = 1;

// Projects installed (PR_INSTAL YES).
bool projects_on();
// Selects the extension tables the coding operations read and write.
void mark_extensions();
// The 23-character prefix of a line's records.
std::string prefix_of(char letter, const char* line_key);
// The keys of the records under prefix, in key order, read without lock.
std::vector<std::string> line_keys(const std::string& prefix);
// Reads a record with lock, waiting a second between tries while another
// process holds it. The status of the read (MISSING when there is none).
int read_locked(const std::string& key, ponlcode_row* row, ponlcode_ext* x);
// Reads a record without lock; the status.
int read_plain(const std::string& key, ponlcode_row* row, ponlcode_ext* x);
// Reads a ponlext.m row with lock, "record_locked" before each new try.
int ext_read_locked(const std::string& key, ponlext_row* row);
// Erases the ponlext.m row of key (none is no fault). False on a failure.
bool ext_erase(const std::string& key);
// Writes or rewrites the ponlext.m row of key. False on a failure.
bool ext_put(const std::string& key, const char* project, const char* exprev, const char* period);
// Erases the record of key with its extension, ponlext.m and legal-paper
// rows (none is no fault). False on a failure, errcode its status.
bool erase_record(const std::string& key);
// Writes (or, with exists, rewrites the locked) record with its marked
// extension rows and unlocks it. False on a failure, errcode its status.
bool write_record(const ponlcode_row& row, const ponlcode_ext& x, bool exists);
// The handle of the short codes (nlcode.m) of the nominal validation
// context, or -1 without the nominal ledger.
int short_code_handle();
// The handle of the posting codes (nlmast.m), or -1 likewise.
int posting_code_handle();
// Job costing on for purchase lines (JC_INSTAL and PLJCPOST, projects not
// installed), with the handles of jcmast.m and jcexps.m (-1 when not open).
bool job_costing_on();
int job_master_handle();
int job_expense_handle();
// Validates account (17 bytes, in place) with the posting-code check of
// the coding context and project (or null); the validation result.
int validate_account(char* account, const char* project);
// Whether the validator shows its own failures.
bool validator_popups();
// The VAT code (4 bytes out) a line of letter codes at: an invoice line's
// own code, else POVATCODE.
void line_vat_code(char letter, const char* line_key, char* vat_code);
// The account browse menu from account: posting codes (up to room of them
// marked), short codes or budget totals. The chosen codes, none when the
// clerk left.
std::vector<std::string> account_browse_menu(const char* account, int room);
// The pop-up of a failed write of the record of key.
void write_failed(const std::string& key);

}  // namespace ponl_detail
