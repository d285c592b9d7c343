// Archive sets: the choice of the set and directory of archive files that
// a program reads instead of live data, the browse of the archives that
// cearc.m records, and the archive history of one archive (its file's
// rows browsed or printed). Everything only reads.
#pragma once

#include "records/audit/audit_tables.h"

struct db_description;

// True with the directory (31 bytes) and set (4 bytes) to read, or true
// without touching them when the module does not use archive sets; false
// when the clerk abandons the choice.
bool arc_set_choose(const char* module, const char* table, char* path, char* set);
// The entry form of a set and path; true when a valid pair was accepted.
bool arc_set_entry(const char* table, char* path, char* set);
// True when both are empty or both valid; the failing field's number
// (1 the set, 2 the path) into *field when given.
bool arc_path_set_check(const char* path, const char* set, int* field, int pop);
// A set of at most three letters or digits (longer ones are cut); empty
// passes. "archive_invalid_set" (with pop -1) when not.
bool arc_set_check(const char* set, int pop);
// The latest archive of the table (latest date, then greatest number).
bool arc_latest(const char* table, archive_control_record* row);
// Browses cearc.m in the order (0: the clerk picks it) and reads the
// chosen archive into row; true then.
bool arc_browse(archive_control_record* row, int order, const char* table);
// The archive's fields for a form or print line, from counter.
int arc_details_fields(const archive_control_record* row, int counter, const db_description* description);
// The archive history screen of one archive.
void ShowArchiveHistory(const archive_control_record* row);
// Opens the archive file (a plain name) in the directory (used as given):
// true with the handle. "archive_fail_open" (pop -1) when it cannot.
bool arc_file_open(const db_description* description, const char* path, const char* file, int mode, int* handle,
                   int pop);
// The number of cearc.m rows naming the archive file; two or more pop
// "archive_multiple" with the count and the rows written in all.
long arc_file_count(const char* file);
