// Services of the bill and route alternatives that the maintenance of
// alternatives uses: the n-th undated alternative, counts, the bills whose
// default route is a route, deleting an alternative bill, copying a
// route into an alternative, the where-used work table of components and
// a stock code browse.
#pragma once

struct bmassh_row;
struct bmaltx_row;
struct wsrouth_row;
struct wsaltrx_row;

// The n-th (from 1) undated cross-reference of assembly in start order and
// its alternative header: true when both are there.
bool bom_alt_nth(const char* assembly, int n, bmaltx_row* xref_out, bmassh_row* header_out);
bool route_alt_nth(const char* route, int n, wsaltrx_row* xref_out, wsrouth_row* header_out);
// The undated and the dated cross-references of a route.
int route_alt_count_undated(const char* route);
int route_alt_count_dated(const char* route);
// The bill cross-references whose default route is route.
int bom_alt_route_users(const char* route);
// Erases the alternative bill of key: its header (read with lock; none:
// 0), its lines and, with BMCCTREFS YES, their circuit references, in one
// transaction. -1 when erased; a failing status when not.
int bom_alt_delete(int header_handle, int detail_handle, int circuit_handle, const char* key);
// Writes header under new_key (rewriting it when header_written says it
// was written before, and recording that it now is), then replaces the
// operations, descriptions, materials and tools of new_key with copies of
// old_key's (from the route tables with from_routes, else from the
// alternative route tables), and with DA0553 the subcontract details and
// cross-references too. 0, or the failing status (nothing kept).
int route_alt_copy(const char* new_key, const char* old_key, wsrouth_row& header, const wsrouth_row& source_header,
                   int* header_written, int header_handle, int operation_handle, int text_handle,
                   int material_handle, int tool_handle, int from_routes);
// The where-used work table of bill components: mode 1 creates it (in the
// directory of WORKDD, named "mr" and the process's unique number) and
// fills it from bmassd.m and bmaltd.m; 2 opens the one made before; 0
// drops it. The handle, or a negative status.
int bom_where_used_table(int* handle, int mode);
// A browse of stock records (stock code, alpha code, description); true
// with the chosen row in record (1734 bytes).
bool stock_code_browse(int handle, void* record);
