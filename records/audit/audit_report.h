// The audit report: the audit trail of a range of keys of one table (each
// key's header, its selected events with their fields, notes and saved
// values, and on request the key's current row), the current-rows-only
// report of a table between two keys, and the print of a single row. All
// spooled on the print forms of "au"/"tables"; nothing is written to the
// tables.
#pragma once

#include "records/audit/audit_tables.h"

struct db_description;

// What a report prints; the caller clears it to zeros and fills it.
struct au_report_control {
    int kind;                    // 'E' or 'R': which selections are printed
    char table[21];
    const db_description* description;
    char* row;                   // a record buffer of the table
    int master;                  // the table itself, opened by the caller, or -1
    int file;                    // file number of the audited table, -1 when none
    char comment[79];
    char decimals[3];
    long date_from, date_to;     // to 0: open
    char user_from[9], user_to[9];
    char option_from[21], option_to[21];
    char reference_from[13], reference_to[13];
    char event_from[11], event_to[11];
    char add, change, erase, batch, special;  // 'Y' selects the action
    char single, super, sub;                  // 'Y' selects the kind
    char unchanged;              // 'Y': every column of a change, with its mark
    char current;                // 'Y': the current row of each key
    char header[21];             // the spool's header text
    char background;             // 'Y': print in the background
};

// The report from the from key to the to key (null: the from key alone).
// all prints the events a row history leaves out.
void SpoolAuditReport(au_report_control* control, const audit_key_record* from, const audit_key_record* to,
                      int all, int spool_mode);
// The current rows of the table between two primary-key texts (empty: the
// whole table open on that side); handle -1 opens the table
// ("cannot_open_file" when it cannot be opened).
void au_report_range(const db_description* description, int handle, const char* from_key, const char* to_key,
                     int spool_mode, const char* comment, const char* decimals);
// Prints one row of the table with its key.
void au_print_row(const db_description* description, const char* row, int spool_mode, const char* comment,
                  const char* decimals);
// The key line (with_key set) and the current values of a row, on the
// spool that is open.
void SpoolRowData(const db_description* description, const char* row, const char* decimals, int with_key);
// The next key row of the audit key table between from and to (first set
// on the first call; cleared then). True with the row.
bool ReadNextAuditKey(int key_file, int slot, const audit_key_record* from, const audit_key_record* to,
                      audit_key_record* row, int* first);
// The next row of the table on handle whose primary key lies between from
// and to. True with the row in row.
bool ReadNextMasterRow(const db_description* description, int handle, const audit_key_record* from,
                       const audit_key_record* to, char* row, int* first);
// Binds the report's selections as the next fields from counter.
int au_report_selections(const au_report_control* control, int counter);
// Browses of the users and of the options for a range bound: true with
// the chosen one in row (9 and 21 bytes) when accepted with F9.
bool au_user_choose(char* row);
bool au_option_choose(char* row);
