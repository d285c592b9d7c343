// The cross references of a sales-ledger transaction that pays or
// allocates (a cash receipt, a refund, a sales journal): after it has been
// posted, one row for each ledger item its lines name, in slxref.m or,
// with interest invoices (DA0167), numbered in slxrefr.m; with remittance
// currencies (DA0659 with DA0814) also the two currencies of each in
// slxrefmc.m. Under order advances (DA0688) a cash item is cross-referenced
// once: its flag in the receipt's advxref marks it done.
#pragma once

struct slitem_row;
struct slitem_x;
struct slcash_x;
struct slxref_source;

// Writes the cross references of the transaction key (its first 24
// characters: batch reference 6, whose first two letters are the kind "SJ",
// "SC" or "SR", account 8, reference 10) whose rows lie in cash_handle
// (slcash.m, slrefd.m or sljrn.m, the sales cash layout). items_handle is
// an open slitem.m, read for each item's type; an item missing from it gets
// a blank type. Runs in the caller's transaction (its own when none is
// open). At the end the transaction's first row is read again, so that the
// caller's table stands where it was. 0 done (also for a key without rows);
// -1 a read with lock, a write or a rewrite failed: the transaction is
// aborted and nothing of it is kept; errcode holds the status.
int sl_jrn_line(int cash_handle, const char* key, int items_handle);

// Writes one cross reference of source: numbered (interest invoices in
// use) into slxrefr.m under sequence, else into slxref.m. 0 written, -1
// not (errcode).
int slxref_source_write(const slxref_source& source, bool numbered, int sequence);

// Writes, or rewrites when its key is there, the slxrefmc.m row of item
// number item_number (1 to 30) of the transaction row row (sales cash
// layout) and its extension row_x (null for a journal): the key is account,
// reference, the sequence ("%05d" when sequence_on, else blank) and the
// item's reference. kind is the transaction's kind ("SJ" a journal); item
// and item_x the item read from slitem.m; amount the journal's amount of
// the item in its cross reference. 0 written, -1 failed (errcode).
int sl_xref_mc_write(bool sequence_on, const char* kind, int sequence, const char* row, const slcash_x* row_x,
                     int item_number, const char* account, const char* reference, const slitem_row& item,
                     const slitem_x& item_x, double amount);

// The cross references of an advance receipt whose allocation changed (its
// slcash.m row), as the invoice posting asks for them: 0 written, else
// nothing of them is kept.
int sl_advance_journal_line(const void* cash_row);
