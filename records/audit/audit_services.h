// What the row audit and the file-call trace need of the audit trail's own
// services: the key of an audited row split into the key record's slots,
// the row-image table of an audited table (its dictionary definition made
// from the table's own, its file created), the key values, notes and value
// texts on the notes form, and the history of one row for the trace.
#pragma once
#include <cstddef>

struct db_description;
struct db_key;
struct audit_key_record;
struct audit_notes_record;
struct audit_value_record;

// Splits the primary-key text of a row (the row from the offset of its
// first primary-key column) into the record's key slots: per primary-key
// column in key order the text at its place in the row, at most its width
// and 78 characters. The table name, date slots and reference are not
// touched.
void AudExtractPrimaryKey(const db_description* description, audit_key_record* key, const char* key_text);

// The name of the row-image table: of a table name (is_table set) the
// name, trailing blanks cut, cut to 17 characters, and "a"; of a file name
// the name with its last character (the 18th of a longer one) replaced by
// 'a'. One static text, overwritten by the next call.
const char* au_row_name(const char* name, int is_table = 1);
// Makes sure the dictionary defines the row-image table of the table
// (name blank-padded to 20): true when it does or now does. An existing
// definition that is no row-image table pops "audit_row_bad_def" and still
// counts; a failure pops "audit_create_failed".
bool au_row_create(const char* table);
// -1 when the row-image table is defined and its file exists (created
// when missing; a table held by another user counts as existing); else 0
// after "audit_row_bad_def" or "audit_row_failed".
int au_row_check(const char* table);

// Puts the key values of the record on the fields "<prefix>key_column_value<n>"
// of form (n from 1); a date column (type 8) shows its date slot, filled
// first from its day number when dates is set (empty when not above 0).
void au_key_column_fields(const char* form, audit_key_record* key, const char* prefix, const db_key* unique_key,
                          int dates);
// Puts the notes' column (unless "ALL"), type with its description and
// code caption and description on form, field names led by prefix.
void au_notes_fields(const char* form, const audit_notes_record* notes, const char* prefix);
// Reads "notes_code" (in the format of the notes type), "notes_text1" and
// "notes_text2" of form into the record from field number start; first
// set gives empty fields their form values. The key that ended the read.
int au_notes_text_entry(const char* form, int start, int first, audit_notes_record* notes);
// The display text (at most 80 characters) of one saved value of the
// value record's column into out (81 bytes); the column type decides, a
// type that cannot be shown gives the text of "unknown_value".
void au_value_external(const char* table, const audit_value_record* record, const void* value,
                       const char* decimals, char* out);
