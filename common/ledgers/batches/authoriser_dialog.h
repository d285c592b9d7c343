// The dialog in which the clerk names the authoriser of an invoice and the
// date it was sent to him, checked against the authoriser's rights.
#pragma once

// Asks for (mode 0) or checks (any other mode) the authoriser of an
// invoice of value on the ledger (form "authoriser_details" of
// sy/validate_authoriser, the caller's application restored afterwards).
// authoriser (11 bytes) and date_sent (9 bytes, DD/MM/YY) are in and out.
// The check is authoriser_check with checking on when POPLAUTVAL is "YES"
// (pop-ups unless quiet). Mode 0 reads the code and the date; F2 (on the
// purchase ledger only) picks a purchase order user; F9 checks; F1 gives
// up, restoring both texts. Mode 2 checks once and never asks; other
// modes check first and ask when the check fails. -1 when an allowed
// authoriser was entered, else 0. errcode: the status of the last read of
// the user.
int authoriser_validate(const char* ledger, char* authoriser, char* date_sent, double value, int quiet, int mode);
