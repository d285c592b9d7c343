// Column audit of sales order headers: for the columns of the order header
// (ophead.m, "sop_order_header") and of its EC row (opheade.m,
// "sop_header_ec") listed in opaudd.m, every creation, amendment and
// deletion writes one row per audited column into opaud.m; a column with
// a reason type asks the user for a reason code and notes (opaudr.m).
//
// The table is named by the character whose code is its file number: ','
// for ophead.m (44), '%' for opheade.m (37); any other does nothing. The
// business code keeps the before-image of a header in one of six slots
// (0 to 5) when it reads it; a slot outside them is ignored. Every routine
// keeps errcode; a failure is a pop-up and never undoes the order change.
#pragma once

// Keeps row as the slot's before-image; nothing when errcode is negative.
void audit_sop_keep(int slot, char table, const char* row);
// Audits the creation of row ('C'); nothing when errcode is negative (the
// write failed).
void audit_sop_create(char table, const char* row);
// Audits the columns that differ between the slot's before-image and row
// ('A'), then keeps row in the slot.
void audit_sop_amend(int slot, char table, const char* row);
// Audits the deletion ('D') of the row kept in the slot.
void audit_sop_delete(int slot, char table);
// The number of audit rows (and reason rows) this process could not
// write or number: a caller for which the audit belongs to its change
// compares it before and after, and refuses the change when it grew.
long audit_sop_failures();

// The next column-audit reference, right-aligned in 12 characters, into
// reference (13 bytes): from the runtime's series, or from the counter in
// the system key CEAUSEQNO unless it is missing or "SEQNO". False when no
// reference could be had (nothing is then written).
bool audit_seqno(char* reference);
