// Where the record layer hands each disk-level call to the file-call trace
// and the row audit, and asks the extension engine about a file. Each seam
// is owned by its own unit: until that unit is built, the seam does only
// what the record layer itself needs (FileAudit keeps the handle's current
// row) and claims nothing else.
#pragma once

struct fx_definition;

// File-call trace of one call: op 'R' read, 'F' key search, 'A' add,
// 'C' change, 'D' delete, 'U' unlock, 'O' open, 'L' close; status is the
// call's status. errcode is left as it was.
void FileTrace(char op, int file, int handle, char mode, int keyno, const char* key, int lock,
               const void* row, int status);
// Row audit of one call (records/audit/audit_control.h); keeps row as the
// handle's current row after reads, key searches and changes. A read or
// write whose status is negative is not audited. errcode is left as it was.
void FileAudit(const char* text, char op, int flag, int file, int handle, const void* row, int status);
// One-shot "change as add" audit mode off (every write, rewrite, erase).
void AuditChangeAsAddOff();
// True when the row audit is switched on for the company.
bool AuditOn();
// Rows of audit control loaded for the file (0 while none).
int LoadedAuditControl(int file);
// Marks the file's current row for a running clear-down.
void SetPendingClrDwn(int file, int read_ok);

// Extension engine questions: installed, not rolled extension tables of the
// file; whether the definition is in row-key mode (whole-row copy or not)
// or rolls columns into the base row.
int FXTableCount(int file);
bool FileRowKeyMode(int file);

// The extension context of a file (made by the extension engine), and its
// release.
fx_definition* fx_context_make(int file);
void fx_context_free(fx_definition* context);
