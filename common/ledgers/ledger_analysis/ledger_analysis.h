// Ledger analysis codes: three analysis codes per line of a sales invoice,
// a purchase invoice or a nominal journal, kept in one small table per
// ledger (nlanal.m 'n', slanal.m 's', planal.m 'p'), each row keyed by two
// document codes and a line number. With the purchase ABC analysis option
// (switch using_pl_abc_analysis) purchase documents also carry six header
// analysis codes, checked against their narrative types.
#pragma once
#include <cstdint>
#include <string>

#include "tables/common_ledger_analysis.h"  // nlanal_row

// One analysis row: the three ledgers share the layout of nlanal.m.
using analysis_row = nlanal_row;

struct ll_list;

constexpr int ANALYSIS_KEY = 24;       // characters of a row key
constexpr int ANALYSIS_CODE = 11;      // a code and its NUL
constexpr int ANALYSIS_FIELDS = 6;     // header analysis fields
// The analysis code 1 of a purchase line that takes no analysis codes.
constexpr const char* ANALYSIS_COMMENT_MARK = " |!_&&*|";

// Operations of analysis_file.
constexpr int ANAL_OPEN = 1;
constexpr int ANAL_CLOSE = 2;
constexpr int ANAL_HANDLE = 3;
constexpr int ANAL_SET_HANDLE = 4;
constexpr int ANAL_INDEX = 99;

// An entry of a document's working list: the row as stored, the row being
// edited, and 1 when the row was stored. Key: the working row's key.
#pragma pack(push, 1)
struct analysis_entry {
    analysis_row stored;
    analysis_row work;
    char was_stored;
};
#pragma pack(pop)
static_assert(sizeof(analysis_entry) == 117);

// The open-table state of the three ledgers. letter selects the ledger
// ('n', 's', 'p'; blank keeps the current one). Operation 1 opens the
// table (created when missing) and answers its handle (negative when it
// cannot be opened); 2 closes it (answers -1); 3 answers the handle (-1
// while closed); 4 sets the handle to mode and answers it; 99 answers the
// ledger index (0 n, 1 s, 2 p). The nominal table lies in NLFILESDD of the
// held journal company when one is held.
int analysis_file(char letter, int operation, int mode);

// The row key "%-10.10s%-10.10s%4d" of two document codes and a line
// number into key (25 bytes); answers key.
char* analysis_key(char* key, const char* first, const char* second, int line);

// Reads the row of key in the current ledger's table into the three code
// buffers (11 bytes each). True when the row exists; blank codes
// otherwise. errcode: the read's status.
bool analysis_read_codes(const char* key, char* code1, char* code2, char* code3);

// Reads the row of key (lock non-zero: with lock). True when read.
bool analysis_row_read(const char* key, int lock, analysis_row* row);

// Writes ('1'), rewrites ('2') or erases the current row ('3'). True when
// the table's status is not negative.
bool analysis_row_put(const analysis_row* row, char operation);

// '2': writes the row of key with the three codes, or rewrites it when it
// exists (read with lock, unlocked after); '3': erases it when it exists.
// True when done (a missing row to erase counts as done).
bool analysis_record_update(const char* key, const char* code1, const char* code2, const char* code3,
                            char operation);

// Erases every row of the document (first, second) in the current ledger's
// table: one set delete on the SQL back end, values passed through the
// back end's quoting. A refused set delete is a fatal end with its message.
// True when done.
bool analysis_doc_delete(const char* first, const char* second);

// With the SQL back end: erases every sales analysis row for which the
// table open on handle (columns customer and item) has no row of the same
// customer and item. A refused delete is a fatal end. True when done
// (nothing to do natively).
bool analysis_orphans_delete(int handle);

// Lines per page of the entry screen: 8 in module "po" with the switch,
// else 10.
int analysis_lines_per_page();

// Makes sure list (created here when not yet) holds the entries of the
// page's count lines of document (first, second), reading the stored rows
// with lock; entries of lines at or after in_use (count) have blank
// working codes. The first entry of the page, or null.
analysis_entry* analysis_lines_load(ll_list* list, const char* first, const char* second, int page, int count);

// The entry screen of one page (form "main" of the analysis codes). Reads
// until F1 (leave without taking the page) or F9 (checked and taken into
// the working rows). Answers the key that ended it.
int analysis_lines_edit(ll_list* list, const char* first, const char* second, int in_use, int page);

// Writes the working rows back (erased when all three codes are blank,
// rewritten when changed, written when new), frees the list and unlocks
// the table. A stored row that has vanished is a fatal end
// ("cannot_find_anal"). True when every write succeeded.
bool analysis_lines_save(ll_list* list);

// Frees the list and unlocks the table.
void analysis_lines_free(ll_list* list);

// The module of the program that calls the analysis screens ("sl", "po",
// "pl", ...): the module of the current application.
std::string analysis_calling_module();

// With the switch: a narrative browse of the current field when it is one
// of the six header fields (types "052" to "057"), its choice in its code
// buffer. 1 with *out_field the field browsed, else 0.
int analysis_field_lookup(const int* fields, char (*codes)[ANALYSIS_CODE], int current_field, int* out_field);

// With the switch: 1 when every present header code (field number not -1)
// is valid for its type, else 0 with *out_field the first bad field. 0
// when the switch is off.
int analysis_codes_valid(const int* fields, char (*codes)[ANALYSIS_CODE], int* out_field);

// Purchase invoice lines with the switch; line_keys are the poinvd.m keys
// (supplier, invoice, line) of the page's lines, lines of them, the
// entries those of analysis_lines_load for document (first, second) and
// page. defaults: each entry whose working codes are all blank takes the
// marker when its order line is a comment line ('C'), else the invoice
// line's stored codes, else its order line's codes, else doc_defaults
// (three codes). load: each entry's working codes from its invoice line.
// store: each invoice line's codes from its entry (the line read with
// lock, waiting while another user holds it, rewritten). True when done.
bool analysis_po_defaults(ll_list* list, const char* first, const char* second, int page, int lines,
                          const char* const* line_keys, const char (*doc_defaults)[ANALYSIS_CODE]);
bool analysis_po_load(ll_list* list, const char* first, const char* second, int page, int lines,
                      const char* const* line_keys);
bool analysis_po_store(ll_list* list, const char* first, const char* second, int page, int lines,
                       const char* const* line_keys);
