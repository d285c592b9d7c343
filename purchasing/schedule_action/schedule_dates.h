// The date lines of blanket purchase schedules (poschedb.m, file 745): a
// value limit of all call-offs of one date, a limit per call-off and the
// value actioned on it; their screen in maintenance, enquiry and action
// mode, copying a date with its lines, deleting one with its lines, the
// date browse, and the key builders of the schedule-line index poschddm.m.
//
// A date line's key is the schedule ("%-10.10s") and the day number of the
// date ("%6.6d"): 16 characters, the head of the keys of the schedule's
// lines of that date.
#pragma once

#include <string>

#include "common/purchasing/contracts/contract_records.h"
#include "tables/schedule_dates.h"

using blanket_date_line = poschedb_row;

constexpr int POSCHEDB_FILE = 745;
constexpr int BLANKET_DATE_KEY = 16;
constexpr int BLANKET_DATE_ENTRY = BLANKET_DATE_KEY + 1;

// "%-10.10s%6.6ld" of schedule and day.
std::string posched_date_key(const char* schedule, long day);
// The key of a row (its first 16 characters).
std::string posched_date_key_of(const blanket_date_line& line);
// The day number of a row's date (0 when it is not a number).
long posched_date_day(const blanket_date_line& line);

// True when the date line of the schedule and day is on file (row out).
bool posched_date_line_find(int handle, const contract_header& schedule, long day, blanket_date_line& out);
// 1 found; 0 after "record_gone" (MISSING) or "record_error" with the key.
// Without a row it only positions the handle and answers 1.
int posched_date_line_read(int handle, const char* key, blanket_date_line* out);

// The four texts of a line: date (10), maximum, action value and value
// ("%-20.*f"); all empty without a line.
struct date_line_texts {
    char date[11] = {};
    char max_value[21] = {};
    char max_value_action[21] = {};
    char value[21] = {};
};
void posched_date_line_text(date_line_texts& out, const blanket_date_line* line, int decimals);
void posched_date_line_build(blanket_date_line& out, const contract_header& schedule, const date_line_texts& texts);
// The value rules of a row: "invalid_value" for a negative maximum, a
// non-zero maximum below a non-zero action value or below a positive value
// actioned; "invalid_value_action" for a negative action value; "" when
// the row may stand.
const char* posched_date_line_refusal(const blanket_date_line& row);

// Checks the line of a page entry (empty: a new line) against what is on
// file and the value rules, and in maintenance stores it (save set): 1
// accepted (row out), 0 refused after its pop-up ("cannot_amend",
// "enter_date", "date_exists", "invalid_value", "invalid_value_action").
int posched_date_line_check(int handle, const contract_header& schedule, char* page_entry,
                            const date_line_texts& texts, bool save, int decimals, blanket_date_line& row);
// Writes a new row (page entry empty: it receives the key) or rewrites
// the stored one. errcode.
int posched_date_line_save(int handle, char* page_entry, const blanket_date_line& row);

// Copies a date of the schedule, chosen in the date browse, with its lines
// to the schedule's date of date_text. 1 copied; 0 nothing copied (the
// target is on file, the clerk left the browse, the chosen date has no
// lines, or a write failed: the copy is one transaction).
int posched_date_lines_copy(const char* schedule, const char* date_text, int handle);
// Deletes the date line of the key with its schedule lines and their
// coding, in one transaction. 0 done, else the failing status.
int posched_date_line_delete(const char* key);
int posched_date_detail_delete(const char* key);

// The browse of the schedule's dates from start_key (its first 10
// characters name the schedule): 1 when a row was chosen (chosen out).
int posched_date_browse(const char* start_key, blanket_date_line& chosen);

// Fills the page of date keys (n entries of 17 bytes) in direction 0
// first, 1 next, 2 previous, 3 same page; the number of keys placed.
int posched_date_page(int handle, const contract_header& schedule, int direction, int n, char (*page)[BLANKET_DATE_ENTRY],
                      int* page_number);

// The date-line screen of a blanket schedule. enquiry: shown only; action:
// key 9 calls off the chosen date (the schedule action); otherwise
// maintenance. The last key (1 when the clerk left).
int posched_date_lines(const char* form, contract_header& schedule, bool enquiry, bool action, const char* user,
                       int schedule_slot, contract_header_terms& terms, const char* po_type);

// The lines of one date (form "sched_lines") as the schedule's line entry
// keeps them; registered by later work. Unregistered the lines are "not
// in use" here and only the date header is shown.
using posched_date_lines_entry_fn = int (*)(const char* form, contract_header& schedule, bool enquiry,
                                            const char* date6, const char* user, contract_header_terms& terms);
void posched_set_date_lines_entry(posched_date_lines_entry_fn fn);

// ---------------------------------------------------------------- index keys of poschddm.m

// Key 1 (37 characters) of a schedule line: warehouse, product, schedule,
// line type, line number.
void poschddm_line_key(char* out, const contract_line& line);
// Key 2 (15 characters: schedule, line type, line number) from key 1.
void posched_key3(char* out, const char* key1);
// Key 2 of a line, in a static buffer.
const char* posched_detail_key(const contract_line& line);
// Puts the parts of key 2 back at their places (22, 32, 33) of a key 1.
void posched_key3_split(const char* key2, char* key1);
