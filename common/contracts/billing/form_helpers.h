// The small form helpers of the contract-billing screens: the key prompts,
// the warning prompt, the key fields of the context, the notes marker and
// the size check of array fields.
#pragma once

#include "common/contracts/billing/maint_context.h"

// Wait for F1, F8 or F9 (F9, "f8_cust_details", "f1_rb_re-enter" on the
// key line); the key is left in gotkey.
void RBConfirmPrompt();
// F1 or F9 with "f1_rb_re-enter".
void RBReEnterPrompt();
// F1 or F9 with "f1_abandon".
void RBAbandonPrompt();
// The message's text with "f1_f9_warning" in a pop-up answered with F1 or
// F9: true when the clerk pressed F1.
bool RBWarningPrompt(const char* message_key);

// Makes the form current and shows the key fields of the context, then
// the names and descriptions the form has fields for.
void RBShowKeyFields(const char* form, const rb_maint_context* context);

// Whether the notes facility is in use; this system has none.
bool NotesInUse();
// Shows the notes marker of a record (actions 'A', 'C', 'N'): text with
// attribute 1 when the record has notes, otherwise an empty value with
// attribute 16 when blank_when_none is set, else text with attribute 0.
// gotkey is kept.
void RBNotesMarker(char action, const char* form, int file, int slot, const char* record, const char* field,
                   int row, const char* text, int blank_when_none);
// The same only when notes are in use.
void RBNotesMarkerAt(char action, const char* form, int file, int slot, const char* record, const char* field,
                     int row, const char* text, int blank_when_none);
// Puts "notes_exist" of the form when notes are in use: 1; otherwise 0.
int RBShowNotesFlag(char action, const char* form, int file, int slot, const char* record);

// The rows of a one-column array field of the form; more rows than limit,
// or another number than expected (unless expected is -1), shows
// "invalid_array_size" with the form and field and ends the program.
int RBArrayRows(const char* form, const char* field, int limit, int expected);
