// The row audit enquiry: one row of any described table with its key and
// current values, the history of the audit events recorded for its key,
// each event's saved values and notes, and the joins screen of the row
// (through the interface below). Nested screens under "au"/"tables"; the
// caller's application context is restored on return. Nothing is written.
#pragma once

#include "records/audit/audit_tables.h"

struct db_description;
struct lb_browse;

// The enquiry of a row. head_mode 0 shows no head, 1 shows "Arow_head"
// and closes it at the end, 2 leaves it open for the caller; history "Y"
// offers the row history; comment is shown in the head; decimals are
// those of floating values ("" the runtime's own).
void au_row_enquiry(const db_description* description, const char* row, int head_mode, const char* history,
                    const char* comment, const char* decimals);
// The enquiry of a row of the table named ("table_not_described" when it
// has no description); false then.
bool au_table_row_enquiry(const char* table, const char* row);
// Reads the row of the key (key number keyno, an equal read) and shows its
// enquiry; with test_only set only answers whether it exists. A missing
// row pops "no_current_row" (message_choice 1) or "no_data_found".
bool au_show_row_by_key(const db_description* description, int keyno, const char* key_text, int head_mode,
                        const char* history, const char* decimals, int message_choice, int test_only);
// The history of the key's audit events (file -1: none are read); the key
// text is the primary key as it lies in a row (its whole length); current
// "Y" adds the current row first while it exists. "no_row_history" when
// there is nothing to show.
void au_row_history(const db_description* description, int file, const char* key_text, int head_mode,
                    const char* current, const char* decimals);
// Shows the row's head again and redraws the browse it covered (nothing
// for a null browse).
void au_head_redisplay(lb_browse* browse, const db_description* description, const char* row, const char* comment);
// The screen of one event: its head and its saved values.
void au_event_screen(int file, const audit_event_row* event, const char* decimals);

// The joins screen of a row (F8 of the current values, offered when
// AUJOIN is YES): au_related_rows unless another routine is registered
// (a null one makes F8 say that the joins are not available).
using au_related_rows_fn = void (*)(const db_description* description, const char* row, const char* decimals);
void au_related_rows_register(au_related_rows_fn routine);
void ShowRelatedRows(const db_description* description, const char* row, const char* decimals);
