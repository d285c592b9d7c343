// Clear-down and archive by file number: the database runtime begins a
// clear-down of a table, the program reads its rows through the clear-down
// handle (slot 0) and marks each row that stays, and at the end the
// runtime keeps only the marked rows, or abandons the clear-down and
// leaves the table as it was. The rows that go can first be archived into
// an archive table of the same layout (only tables with an archive prefix
// are archived); every archive is recorded in cearc.m (file 187) with its
// counts, completed "N" while it runs and "Y" afterwards.
//
// Every operation checks the file number (a wrong one ends the program).
// SetPendingClrDwn, which a read with the clear-down mark calls, is
// declared among the record layer's hooks (records/access/record_hooks.h).
#pragma once

// The pending clear-down value of the file (set by a read with the
// clear-down mark, cleared by each clear-down step).
int PendingClrDwn(int file);

// Begins a clear-down of the file into slot 0 (closed first): work is the
// runtime's work table (none: the table name with its last character made
// 't'), in the table's own directory. With an archive name (not blank) the
// handle keeps a current row for the archive and, when the file has an
// archive prefix, the archive begins. True when the clear-down began;
// errcode holds the runtime's status (slot 0 stays closed on failure).
// An archive name that is not a plain name of at most 8 characters, or a
// directory of more than 30, is refused ("archive_invalid"): false and
// errcode negative, nothing begun.
bool GenBeginClrDwnDisk(int file, const char* work, int option, const char* directory, const char* archive_name);
// Marks the current row of the clear-down as staying (keep non-zero) or
// going. True when the runtime's status is 0 or more.
bool KeepClrDwnDisk(int file, int keep);
// Ends the clear-down: with commit the rows read and not kept are erased,
// without it the table stays as it was and so does the archive (the rows
// this clear-down archived are taken out again and its cearc.m row goes,
// "archive_undo_failed" in the run log for a row that cannot); then the
// archive ends. True when the end's status (also in errcode) is 0 or more.
bool EndClrDwnDisk(int file, int commit);

// Opens (or creates) the archive table of the file and records the archive
// in cearc.m under the next free sequence number. A table description
// whose key starts at an unknown column ends the program ("BeginArchiveDisk
// can't find column"), and so does an archive table that cannot be opened
// after it was made ("archive_fail_open"). An archive that cannot be
// recorded (cearc.m refuses the row, or no number is free) is written
// to the run log and runs unrecorded: its end touches no cearc.m row.
void BeginArchiveDisk(int file, const char* directory, const char* archive_name);
// Copies the current row of slot 0 into the archive table and counts it
// (written or missed; a miss is written to the run log). Nothing without
// an archive.
void WriteArchiveDisk(int file);
// Closes the archive table and marks its cearc.m row completed with the
// counts and the file's parent audit reference.
void EndArchiveDisk(int file);
// The file's archive prefix, or null.
const char* ArchivePrefix(int file);
