// Clearing a table of the catalogue: dropped whole when its rows need
// neither archive nor audit, otherwise emptied through a clear-down in
// which every row passes the record layer (archived and audited) first.
// The steps of a clear-down of a base table and its extension tables go
// through ClrDwnOp, which also traces them and writes the clear audit.
#pragma once

// Empties the table (and its separate extension tables). archive_name
// blank: no archive. 0 or more on success, else a negative status (also
// in errcode).
int I_Clear(int file, const char* directory, const char* archive_name);
// As I_Clear in another company's directories, without archive (a blank
// or the current company's code clears the own table).
int I_ClearCompany(const char* company, int file, const char* directory, const char* archive_name);

// One step of a clear-down on the base table and then, while each step
// succeeds, on its separate extension tables: 'B' begin (source: the work
// table name or null), 'D' drop the current row (archived and audited), 'K'
// keep the current row, 'E' end (flag: commit). Any other letter does
// nothing. True when the last step done succeeded (its status in errcode).
bool ClrDwnOp(char step, int file, const char* source, int flag, const char* directory, const char* archive_name);
// ClrDwnOp('B', ...) in another company's directories, without archive.
bool ClrDwnBeginCompany(const char* company, int file, const char* source, int flag, const char* directory,
                        const char* archive_name);
// Drops the table, with its trace and a clear audit event. The status.
int I_ClearDrop(int file);

// Opens the file's archive table (archive directory and name) with the
// open mode into *handle: true when it opened. On failure report 1 ends
// the program ("archive_fail_open" with the path), 0 says nothing, any
// other shows the text.
bool ArchiveOpenDisk(int file, const char* directory, const char* archive_name, int mode, int* handle, int report);
// True when the archive name is a plain name (letters, digits, '-', '_')
// of at most 8 characters and the directory at most 30 characters; else
// the message "archive_invalid" (a pop-up when someone can answer, and
// the run log) and false.
bool ArchiveNameValid(const char* directory, const char* archive_name);
// The archive table's path: the directory (blanks removed, "/" added),
// the file's archive prefix, the archive name and "r". A shared buffer.
const char* ArchiveTablePath(int file, const char* directory, const char* archive_name);
