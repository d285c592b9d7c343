// Seam of the row audit: until the audit unit replaces this file, audit is
// off and FileAudit only keeps the handle's current row, which the record
// layer itself relies on.
#include <cstring>

#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"

void FileAudit(const char*, char op, int, int file, int handle, const void* row) {
    if (!row || errcode < 0 || (op != 'R' && op != 'C')) return;
    if (char* current = HandleCurrentRow(handle, nullptr)) std::memcpy(current, row, FileRecLen(file));
}

void AuditChangeAsAddOff() {}

bool AuditOn() { return false; }

int LoadedAuditControl(int) { return 0; }
