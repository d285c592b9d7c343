// Subcontract stock keeps its own copy of the stock transaction pages in
// two tables of the subcontract directory: a header (scaudh.m, the first
// 1902 bytes of a page) and a detail (scauds.m, the rest of the page and a
// 10-character value kept beside it), both under the page's key. The
// routines here hand the callers whole 2459-byte pages. (The text search
// that goes with them is str_find_text of stock/product_search.)
#pragma once

constexpr int SC_AUDIT_FILE_HEADER = 880;  // scaudh.m
constexpr int SC_AUDIT_FILE_DETAIL = 881;  // scauds.m
constexpr int SC_AUDIT_HEADER_ROW = 1902;
constexpr int SC_AUDIT_DETAIL_ROW = 580;
constexpr int SC_AUDIT_EXTRA = 10;  // the value kept beside a page

// Splits a page into its header and detail rows (both cleared first);
// extra (SC_AUDIT_EXTRA characters, null: none) goes to the detail.
void sc_audit_split(const char* page, const char* extra, char* header, char* detail);
// Joins the two rows into a page (cleared first); the detail's kept value
// goes to extra (SC_AUDIT_EXTRA + 1 bytes) when one is given.
void sc_audit_join(const char* header, const char* detail, char* page, char* extra);

// Takes the handles of both tables in slot: with plain set through
// FileOpen, otherwise with their extension tables (FileOpenx with mode).
// 0 when both are open, -1 otherwise.
int sc_audit_open(int slot, int mode, int plain);
// Closes both (detail first); true when both closed.
bool sc_audit_close(int slot);
// Reads the header with the read mode ('D', 'F', 'N', ...) and key number
// and its detail by the header's key, and joins them into page. A missing
// detail gives empty detail fields (and is remembered, so that the next
// rewrite writes the detail new). -1 when read, 0 when the header read
// failed (errcode: its status).
int sc_audit_read(int slot, char mode, int keyno, char* key, int lock, char* page, char* extra);
// Positions the header table on a key; true when found.
int sc_audit_findkey(int slot, char mode, int keyno, char* key);
// Writes the header and then the detail of a new page; true when both
// were written.
bool sc_audit_write(const char* page, const char* extra, int slot, int flag);
// Rewrites the header read last and rewrites its detail, or writes it when
// the last read found none; true when both succeeded.
bool sc_audit_rewrite(const char* page, const char* extra, int slot);
// Releases the header row's lock.
void sc_audit_unlock(int slot);
// Drops both tables of the subcontract directory.
void sc_audit_drop();
