// The contact persons of a supplier (plcont.m in the purchase ledger
// directory): up to five names, positions and telephone numbers. The
// table's handle is kept here for every caller of the process, so that a
// print that reads a contact per supplier opens the table once.
#pragma once

struct plcont_row;

// The table handle. request 1 opens the table by path (PLFILESDD) for
// reading (value 0) or for update (value 1) when it is not open; 2 closes
// it; 4 takes value as the handle (a handle opened elsewhere); any other
// request changes nothing. Returns the handle, -1 when closed or when the
// open failed (errcode the status). A company opened anew starts with the
// table closed, to be opened in that company.
int plcont_file(int request, int value);

// Reads the row of supplier into row (cleared when missing) through the
// handle, locked when lock is set. true when found; errcode the status
// (LOCKED when another process holds the row).
bool plcont_read(const char* supplier, int lock, plcont_row& row);

// The contact screen of the supplier. mode 0 shows the row ("no_contacts"
// when there is none) until a key is pressed. Any other mode amends it and
// needs an open transaction (the program ends with "no_transaction"
// otherwise): a missing row is first written blank, a row held by another
// process gets "details_in_use" and stays as it is; F9 rewrites the
// fields, F1 leaves the row as read. The caller's application context is
// given back and the table closed. Returns the key that ended the screen (1 or 9; 0 when no row
// was shown).
int plcont_maint(int mode, const char* supplier);
