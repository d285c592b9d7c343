// Switches and small services of the row audit: the master switch (AU_ON),
// suspension, the one-shot change-as-add mode, the audit key table of an
// indicator or table name, whether a rewrite changed the primary key,
// whether a file is audited when cleared, history tables, and special
// events: named events audited against an order header row although no
// table operation happens (ceaucts.m).
//
// AuditOn and AuditChangeAsAddOff are declared in record_hooks.h.
#pragma once

struct audit_control_row;

// Suspension of the whole audit (process-wide, off at start).
void AuditSuspend();
void AuditResume();
bool AuditSuspended();

// Change-as-add: while on, the next write or erase is not audited and the
// next rewrite is audited as an add; every write, rewrite and erase of the
// record layer switches it off again.
void AuditChangeAsAddOn();
bool AuditChangeAsAdd();

// Always false: no file is exempt from audit.
bool AuditExempt(int file);
// True for the dictionary tables whose rows are history (audited on
// clearing under AUALL).
bool AuditIsHistoryTable(const char* name);
// File number 165 to 172 of an indicator '1' to '8'; any other gives -1,
// after the pop-up "AuditKeyTableFile - invalid call" (mode -1), or ending
// the program with that text (mode 1), or silently (any other mode).
int AuditKeyTableFile(char indicator, int mode);
// The audit key table of a dictionary table name (an unknown name ends the
// program).
int AuditKeyFileOf(const char* name);
// The next ceauctl.m row: through file 160 slot 1 with a negative handle
// (row also serves as key), else through the handle. True when read.
bool AuditControlNext(int handle, char* row);
// True when the primary keys of the two row images of the file differ.
bool FileKeyChanged(int file, const char* a, const char* b);
// True when clearing the file (or one of its installed extension tables)
// is audited ('C', 'E' or 'R'; also 'S' for the Any form). False while
// audit is off or under the other-company mark.
bool FileAuditedOnClear(int file);
bool FileAuditedOnClearAny(int file);
// True when the handle is associated and its file has control rows.
bool HandleAudited(int handle);

// Audits the special event code against an order header row.
void AuditSpecialEvent(const char* code, const char* row);
// Fills the 76-byte description record of a special event: its text (50),
// the dictionary table it is audited against (21 at 51), and two flags at
// 72 and 74; all zero for an event that names no table.
void AuditEventDesc(const char* code, char* record);
// True when the event is audited; its control row is then copied into
// *row. Each code's answer is kept for the run.
bool SpecialEventOn(const char* code, audit_control_row* row);
// Frees the special-event cache (program end).
void SpecialEventsRelease();
