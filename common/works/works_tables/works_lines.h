// The lines under the operations of routes and works orders: description
// (kind 0, letter 'D'), material (kind 1, 'M') and tool (kind 2, 'T')
// lines, stored either in one table per kind or in one combined table of
// all kinds (ws_combined_tables). The accessors below read and write them
// in the kind's own layout whatever the storage, so that the rest of the
// system need not know which is in force.
//
// Keys. A route line key (32-byte field): route (22 characters), operation
// (4 digits), kind letter (at offset 26), line number (3 digits). A
// works-order line key (20-byte field): works order (10), operation (4),
// kind letter (at offset 14), line number (3). The letter decides in which
// kind a row lands and from which kind a combined row is read back.
//
// The six families, one per kind and line family (wswoe, wswom, wswot:
// works-order operation lines D, M, T; wsroute, wsroutm, wsroutt: route
// lines D, M, T), have the same nine operations:
//   unlock()              releases the record lock of the family's table;
//                         the status, also in errcode
//   erase()               erases the current row of the family's table;
//                         the status
//   read(key, lock, rec)  reads by equal key (lock 1 also locks)
//   find(key)             positions on the key without reading a row
//   next(key, lock, rec)  reads the next row
//   find_next(key)        moves to the next key without reading a row
//   prev(key, lock, rec)  reads the row before; the outcome is in errcode
//   write(rec)            adds the record
//   rewrite(rec)          rewrites the current row
// The others answer -1 (true) exactly when errcode is 0 or more afterwards.
// The reads copy the key of the row read into the key buffer, which must
// hold the family's key field. In combined storage a read by a key of
// another kind's letter fails with MISSING without a table call; a next
// read that meets another kind's row ends with ENDFILE (a previous read
// with MISSING), its key in the key buffer and the record untouched; so
// the lines of one operation and kind end where the next kind begins, as
// a table of one kind ends at its last row.
#pragma once

constexpr int WS_KIND_D = 0;
constexpr int WS_KIND_M = 1;
constexpr int WS_KIND_T = 2;
constexpr int WS_WO_KEY_FIELD = 20;
constexpr int WS_ROUTE_KEY_FIELD = 32;

// -1 when every kind shares one combined table: a company that is not the
// master database and has not installed project DA0459; 0 for one table
// per kind.
int ws_combined_tables();

// ------------------------------------------------- works-order operation lines

int wswoe_unlock();
int wswoe_erase();
int wswoe_read(char* key, int lock, void* record);
int wswoe_find(char* key);
int wswoe_next(char* key, int lock, void* record);
int wswoe_find_next(char* key);
void wswoe_prev(char* key, int lock, void* record);
int wswoe_write(const void* record);
int wswoe_rewrite(const void* record);

int wswom_unlock();
int wswom_erase();
int wswom_read(char* key, int lock, void* record);
int wswom_find(char* key);
int wswom_next(char* key, int lock, void* record);
int wswom_find_next(char* key);
void wswom_prev(char* key, int lock, void* record);
int wswom_write(const void* record);
int wswom_rewrite(const void* record);

int wswot_unlock();
int wswot_erase();
int wswot_read(char* key, int lock, void* record);
int wswot_find(char* key);
int wswot_next(char* key, int lock, void* record);
int wswot_find_next(char* key);
void wswot_prev(char* key, int lock, void* record);
int wswot_write(const void* record);
int wswot_rewrite(const void* record);

// ------------------------------------------------------------ route lines

int wsroute_unlock();
int wsroute_erase();
int wsroute_read(char* key, int lock, void* record);
int wsroute_find(char* key);
int wsroute_next(char* key, int lock, void* record);
int wsroute_find_next(char* key);
void wsroute_prev(char* key, int lock, void* record);
int wsroute_write(const void* record);
int wsroute_rewrite(const void* record);

int wsroutm_unlock();
int wsroutm_erase();
int wsroutm_read(char* key, int lock, void* record);
int wsroutm_find(char* key);
int wsroutm_next(char* key, int lock, void* record);
int wsroutm_find_next(char* key);
void wsroutm_prev(char* key, int lock, void* record);
int wsroutm_write(const void* record);
int wsroutm_rewrite(const void* record);

int wsroutt_unlock();
int wsroutt_erase();
int wsroutt_read(char* key, int lock, void* record);
int wsroutt_find(char* key);
int wsroutt_next(char* key, int lock, void* record);
int wsroutt_find_next(char* key);
void wsroutt_prev(char* key, int lock, void* record);
int wsroutt_write(const void* record);
int wsroutt_rewrite(const void* record);

// ---------------------------------------------------------- tables and kinds

// The handle of the works-order operation table of the kind: with caller
// handles set, the one given for the kind (the combined one in combined
// storage); otherwise the catalogue table in slot 2, opened on first use
// (wswox.m in combined storage, else wswoe.m, wswom.m or wswot.m). In
// per-kind storage a kind outside 0-2 shows "filetype_error" and gives -1;
// in combined storage the kind does not choose the table.
int wswo_handle(int kind);
// wswo_handle of kind D.
int wswoe_handle();
// Opens the works-order operation tables of the storage in force (one per
// kind, D, T, M in that order, or the combined one); the last handle.
int wswo_open();
// Makes the works-order accessors use these handles (kinds D, M, T and
// the combined table) until wswo_clear_handles.
void wswo_set_handles(int handle_d, int handle_m, int handle_t, int handle_combined);
void wswo_clear_handles();
// Opens wswox.m in slot 2 for update in another company's directory; the
// handle or a negative status.
int wswox_open_company(const char* company);
// Closes wswox.m in slot 2 with its extension tables.
void wswox_close();

// The handle of the route table of the kind: wsroutx.m in combined
// storage; with alternative routes on, wsaltre.m, wsaltrm.m, wsaltrt.m;
// else wsroute.m, wsroutm.m, wsroutt.m (slot 2, opened on first use). A
// kind outside 0-2 gives -1 (with "filetype_error" while alternative
// routes are on).
int wsrout_handle(int kind);
// wsrout_handle of kind D.
int wsroute_handle();
// wsrout_handle of kinds D, M and T in that order; the last handle.
int wsrout_open();
// Alternative routes on (per-kind storage only; combined storage has none)
// and off.
void ws_use_alt_routes();
void ws_use_main_routes();

// Copies the kind's fields out of a combined works-order (122-byte) or
// route (110-byte) record when its key carries the kind's letter; the
// kind's record is left as it was otherwise.
void wswo_from_combined(int kind, void* record, const void* combined);
void wsrout_from_combined(int kind, void* record, const void* combined);
// Copies the key and the kind's fields into the combined layout; the
// filler and the bytes beyond the kind's fields are left as they are. A
// kind outside 0-2 copies nothing.
void wswo_to_combined(int kind, const void* record, void* combined);
void wsrout_to_combined(int kind, const void* record, void* combined);

// -1 when the letter of the works-order line key (offset 14), or of the
// route line key (offset 26), is the kind's; else 0.
int ws_kind_matches(const char* record_or_key, int kind);
int ws_route_kind_matches(const char* record_or_key, int kind);
