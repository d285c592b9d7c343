// Reading the audit trail back: the key of an audited row between its
// row form and the key record, saved row images and saved values turned
// into lists of column lines with their notes, the current values of a
// row, the texts of events, and the fields of keys, events and notes for
// a screen or a print line. Shared by the row audit enquiry, the audit
// report, the archive history and the browses of audited tables. Nothing
// here writes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "records/audit/audit_services.h"
#include "records/audit/audit_tables.h"

struct db_description;
struct db_key;
struct ll_list;

// One line of a column list: the column, its value text, its value before
// a change, "*" when it changed, and the column's notes (a copy owned by
// the line, released by au_column_list_free; null when none).
struct au_column_line {
    char name[21];
    char value[81];
    char previous[81];
    char changed[2];
    audit_notes_record* notes;
};

// One line of the current values of a row.
struct au_row_line {
    char name[21];
    char value[81];
};

// What one event is shown or printed from: its key, its row, its time as
// text and the notes of the event as a whole (empty when none).
struct au_event_view {
    audit_key_record key;
    audit_event_row event;
    char time[41];
    audit_notes_record notes;
};

// A field for a screen or a print line: name, array element (0 for a
// plain field), text and the format it is shown in.
struct au_field {
    std::string name;
    int element = 0;
    std::string text;
    std::string format;
};
using au_fields = std::vector<au_field>;

// Binds each field as the next number from counter (a copy of its text,
// for a print section) and returns the counter.
int au_fields_bind(const au_fields& fields, int counter);
// Puts each field on the open form (absent fields are skipped).
void au_fields_put(const char* form, const au_fields& fields);

// Creates an empty column list (au_column_line, unique on the name) or
// current-values list (au_row_line).
void au_column_list_make(ll_list* list);
void au_row_list_make(ll_list* list);

// The path of a described table's file (its directory key, the master
// directory, or the company's own), and a read-only generic open of it:
// the handle or a negative status.
std::string au_table_path(const db_description* description);
int au_table_open(const db_description* description);

// ---------------------------------------------------------------- keys

// The primary key of the table made from the record's slots: per key part
// in key order the slot blank-padded or cut to the part's length, into out
// (size bytes, NUL-terminated). With a null description the table named
// in the record. The key's length, or -1 when it does not fit out.
int AudEncodePrimaryKey(const db_description* description, const audit_key_record* key, char* out, size_t size);
// True when the slot holds no value: for a date column (type 8) when its
// number is 0, else when it holds nothing but blanks.
bool au_key_slot_blank(const char* slot, int type);
// The key's values as fields "<prefix>key_column_value<n>" (dates as their
// shown form when dates is set, else the date slot), n from 1.
au_fields au_key_value_list(const audit_key_record* key, const char* prefix, const db_key* unique_key, int dates);
int au_key_value_fields(const audit_key_record* key, int counter, const char* prefix, const db_key* unique_key,
                        int dates);
// The from key's values under the plain names and the to key's (when
// given) under the prefix "to".
au_fields au_key_range_list(const audit_key_record* from, const audit_key_record* to, const db_key* unique_key);
int au_key_range_fields(const audit_key_record* from, const audit_key_record* to, int counter,
                        const db_key* unique_key);

// ---------------------------------------------------------------- saved data

// Reads the row image of the reference under the letter from the row-image
// table on handle into row (the table's record length). -1 when read;
// 0 for a negative handle, or after "failed_read_row" (when pop is set)
// when there is none.
int ReadAuditRow(const db_description* description, int handle, const char* reference, char letter, char* row,
                 int pop);
// Fills the column list of the event of the file and returns its count:
// from the row images (saved code 'R'; a change needs both images, else
// the list stays empty) or from the value tables (saved code 'C').
int au_event_columns(int file, const audit_event_row* event, ll_list* list, const char* decimals, int pop);
// One line per non-key column: its value in image, for a change its value
// in previous and "*" when the two differ; then its notes.
void BuildAudValsFromRow(const db_description* description, const audit_event_row* event, const char* image,
                         const char* previous, ll_list* list, const char* decimals);
// The lines of the event's rows in one value table (only when flag is
// 'Y'); every line of a change is marked "*".
void au_value_rows(const char* table, const audit_event_row* event, ll_list* list, int value_file, char flag,
                   const char* decimals);
// Hangs a copy of the column's notes on the line when the event may have
// notes and ceaunot.m holds them.
void AttachAudValNotes(const audit_event_row* event, const char* column, au_column_line* line);
// Frees the notes of every line and destroys the list.
void au_column_list_free(ll_list* list);
// The current values of a row, one line per non-key column.
void BuildColValsFromRow(const db_description* description, const char* row, ll_list* list, const char* decimals);
// The value text of one column of a row (at most 80 characters).
std::string au_column_text(const char* table, const struct db_column& column, const char* row,
                           const char* decimals);

// ---------------------------------------------------------------- events

// The event view of the key record's reference, with its column list.
// 0 when the event cannot be read.
int au_event_view_build(int file, const audit_key_record* key, au_event_view* view, ll_list* list,
                        const char* decimals, int pop);
// Single, super and sub events (a super event's own reference sorts
// before the closing reference it carries).
bool au_event_is_super(const audit_event_row* event);
bool au_event_is_sub(const audit_event_row* event);
// The fields of an event for a screen or print line.
au_fields au_event_field_list(const au_event_view* view);
int au_event_fields(const au_event_view* view, int counter);
// The text naming what the event did.
std::string au_event_text(const audit_event_row* event);
// Whether the event belongs in a row history and a report: never a super
// event; a special event only when its description asks for it.
bool au_event_shown(const audit_event_row* event);
// The time of day as text; empty for a negative time.
std::string au_time_text(long time);
// The fields of a notes record, names led by prefix.
au_fields au_notes_value_list(const audit_notes_record* notes, const char* prefix);
int au_notes_value_fields(const audit_notes_record* notes, int counter, const char* prefix);
