// Audit control: which tables and columns of the company are audited and
// how (ceauctl.m, or everything under the system key AUALL), the list of
// auditable tables, the audit key table and the row-image table of each
// audited table, the parent audit reference that groups the events of a
// clear under one event, and FileAudit, the gate through which every
// operation of the record layer passes before the row audit writes it.
//
// Control rows are loaded once per file number on first need and kept in
// the catalogue entry until the program ends (FileFinish releases them).
#pragma once
#include <cstdint>

#include "records/audit/audit_tables.h"

struct ll_list;

// One entry of the auditable-table list (88 bytes): the dictionary name,
// the dictionary's description, the file number and '*' when the file is
// exempt from audit.
struct auditable_table {
    char name[21];
    char description[61];
    char file[4];  // 32-bit file number
    char exempt;
    char terminator;
};
static_assert(sizeof(auditable_table) == 88);

// The auditable-table list, built on the first call: every catalogue table
// that may be audited and has a dictionary definition (not a row-image
// table), keyed on the first 17 (key 0) and 20 (key 1) characters of the
// name. errcode unchanged.
ll_list* AuditableTables();
// Builds that list (a name whose first 17 characters repeat an earlier one
// is left out).
void BuildAuditableTables();

// Loads the file's control rows once and answers their count (0 for a
// table that is never audited or exempt). Control rows that audit nothing
// are skipped; an "ALL" row that asks for column values on add, delete or
// clear pops "audit_all_bad_save" and a row naming a column the table
// lacks pops "audit_unknown_column"; both are left out. errcode unchanged.
int LoadAuditControl(int file);
// The rows after LoadAuditControl, their count in *count.
audit_control_row* AuditControl(int file, int* count);
// The rows and count as loaded so far, without loading.
audit_control_row* LoadedAuditControl(int file, int* count);

// File number (165 to 172) of the audit key table of the file, chosen once
// from the number of its primary-key columns; -1 for a table of more than
// 8. A table that may never be audited ends the program ("No audit key
// table for <table>").
int AuditKeyFile(int file);
// The file's audit indicator ('1' to '8') after AuditKeyFile.
char AuditKeyTableInd(int file);

// Handle of the file's row-image table (the file name with its last
// character replaced by 'a', in the same directory), opened once; -1 when
// the dictionary does not define it or it cannot be opened, after the
// pop-up of message (with the dictionary name) when message is not null.
int AuditRowHandle(int file, const char* message);
void CloseAuditRowHandle(int file);
// Closes every row-image handle and every slot of the audit tables (and
// of the narrative and system key tables they use).
void CloseAuditFiles();

// Parent audit reference of a file (or, for file -1, of the process):
// set (first 12 characters) or cleared (reference null), read (null when
// none), and its sub-audit notes flag.
void SetSuperAuditRef(int file, const char* reference);
const char* SuperAuditRef(int file);
void SetSubAuditNotes(int file, int value);
bool SubAuditNotes(int file);

// Releases what this unit keeps beyond the catalogue entries (the
// auditable-table list, the process's parent reference); FileFinish calls it.
void AuditControlRelease();
