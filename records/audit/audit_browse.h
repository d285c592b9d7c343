// Browses of audited tables: the rows of any described table on a key
// the caller names or the clerk chooses (the key columns first, then as
// many others as fit), from which a row's audit enquiry opens or a row is
// chosen; and the keys a table's audit key table holds, to choose one.
// The browses only read. The column formatting keeps the browse being
// shown in state of this unit: a browse is not started from inside one.
#pragma once

#include "platform/screen/browse.h"
#include "records/audit/audit_tables.h"

struct db_description;
struct lb_browse;

// Options of a row browse, cleared to zeros by the caller.
struct au_browse_options {
    char title[79];         // empty: "browse_rows_title" with the table
    char comment[79];       // handed to a row's audit enquiry
    const char* decimals;   // floating columns (null: 2) and the enquiry
    br_filter_fn select;    // row filter
    const char* range_from;  // key range, used when both are set
    const char* range_to;
    int no_row_display;     // set: no audit enquiry from this browse
    // The enquiry that called this browse, whose head is shown again after
    // a row's enquiry.
    lb_browse* context_browse;
    const db_description* context_description;
    const char* context_row;
};

// Browses the rows of the table (handle -1: opened here and closed again)
// on key number keyno (0: the only key, or the clerk's choice), starting
// at key_text (the key's length) or at the key of row. In choose mode 1
// true when a row was chosen with F9: its key text and row are copied back
// into key_text and row.
bool au_browse_rows(const db_description* description, int handle, int keyno, char* key_text, char* row,
                    int choose_mode, const au_browse_options* options);
// The table of that name, on a key the clerk chooses
// ("table_not_described" when there is none).
bool au_browse_table(const char* table);
// By name, key text and key number text: a key text covering the whole of
// key 1 shows that row's enquiry at once; otherwise the rows whose key
// begins with the key text. An empty or unknown name lets the clerk choose
// tables from the dictionary until he leaves.
void au_browse_by_key(const char* table, const char* key_text, const char* keyno_text);
// Chooses a row on key 1 from the key of the record; true with its key in
// the record.
bool au_key_choose(const db_description* description, audit_key_record* key, const char* decimals);
// Chooses one of the keys the table's audit key table holds (each once,
// leaving out keys whose events are all super events); true with it in
// the record (reference cleared).
bool BrowseAuditKey(const db_description* description, audit_key_record* key);
// The search key of the browses: the clerk's text on "Asearch_key" (at
// most width characters, at most 78) into key; false when he leaves with
// F1 (key unchanged) or types a longer text ("search_key_too_long").
bool au_search_key(char* key, int width);
