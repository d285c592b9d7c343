// The row audit writer: for one audited operation on a table, the event
// row (who, when, which program, which action), the key row naming the
// table row, and at the level the control rows give either the row images
// or one value row per changed column, with the notes the user types.
//
// Every failed audit write is a pop-up naming what failed; the audited
// table operation is never undone. A failed reference or event row stops
// the audit of that operation; a later failure skips only its own row.
#pragma once

struct audit_control_row;

// Writes the audit of one operation: code is the special event's code (""
// otherwise); action 'A', 'C', 'D', 'B' or 'S'; super set for a clear that
// groups the later events of the file; image the row added, changed or
// deleted (null for a clear); previous the row before a change; rows the
// file's control rows (their marks are set here). Called by FileAudit only.
// errcode is left as the audit writes leave it; FileAudit restores it.
void DoFileAudit(const char* code, char action, int super, int file, const char* image, const char* previous,
                 audit_control_row* rows, int count);

// Ends the parent event of the file: its event row gets the closing
// reference, and the parent reference is cleared.
void AuditSuperEnd(int file);

// The notes form of one control row; true when a note was accepted into
// notes. key is the event's key record, unique_key the table's primary key.
struct audit_notes_record;
struct audit_event_row;
struct audit_key_record;
struct db_key;
bool AuditNotesEntry(int file, int super, audit_notes_record* notes, const audit_event_row* event,
                     const audit_key_record* key, const char* image, const char* previous, const db_key* unique_key,
                     const audit_control_row* row);
// Asks whether notes are wanted for the single events of a super event;
// true for 'Y' accepted with F9.
bool AuditSubNotesAsk(const char* code, char action, int file);

// The next audit reference, right-aligned in 12 characters, into
// reference (13 bytes); false when the runtime has none to give.
bool audit_reference_next(char* reference);
