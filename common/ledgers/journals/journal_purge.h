// The purge of finished nominal journals: abandoned ('A') and deleted
// ('D') records and those whose expiry date has come go from nljrn.m with
// their extension rows and the nominal analysis rows of their lines.
#pragma once

// Purges the journals of the open nljrn.m handle for the cut-off day (a
// day number) and the same date as text. 0 when the date cannot be given
// to the SQL back end (nothing deleted, the handle left open); otherwise
// the handle is closed and the status of that close answered. Each
// record's erase and its analysis rows are one transaction: the rows of
// its lines, or every row of the journal when it was the journal's last
// record. A refused SQL delete or filter ends the program with its
// message.
int nljrn_purge(int journal_handle, long cutoff_day, const char* cutoff_date);
// Deletes every nominal analysis row whose journal is no longer in
// nljrn.m (both tables on the SQL back end).
void nljrn_purge_orphans();
// Deletes the nominal analysis rows of the journal.
void nljrn_delete_analysis(const char* journal);
