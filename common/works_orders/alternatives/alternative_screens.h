// The screens and browses that choose a bill or a route alternative: a
// master (another product's bill or route) or an undated alternative of
// the finished product's, and the browses of headers and cross-references
// they offer on F2.
#pragma once

struct bmassh_row;
struct bmaltx_row;
struct wsrouth_row;
struct wsaltrx_row;

// The screen "bom_alternatives" (form "main" of bm/bom_alternatives) for
// the finished product (a stock key). F9 with nothing typed: 'S' with the
// superseding key when one is given, else 'N' with the finished product;
// a master ('M'; "same_alt_assembly" when check_same and it is the finished
// product, "no_master_assembly" without a bill header) or an alternative
// ('A'; with a cross-reference buffer its row must exist ("no_cross_ref"),
// be undated ("super_not_allowed") and active ("alt_not_active"); its
// header must exist, "no_alternative"); both typed: "not_both". F1: 0.
// key_out (23 bytes) gets the chosen key, *is_assembly_out 1 for 'N' and
// 'M', header_out the header read for 'M' or 'A'.
int bom_alt_maint(const char* finished_product, char* key_out, int* is_assembly_out, bmassh_row* header_out,
                  bmaltx_row* xref, const char* superseding, int check_same);
// The screen "route_alternatives" (form "main" of wr/route_alternatives)
// in the same way for routes ("no_master_route", "no_cross_ref",
// "super_not_allowed", "alt_not_active", "no_alt_route"); F9 with nothing
// typed chooses as route_alt_auto with the superseding and given keys.
int route_alt_choose(const char* finished_product, char* key_out, int* is_master_out, wsaltrx_row* xref,
                     const char* superseding, const char* given);

// The browses "bom_alt_xref_br" and "route_alt_xref_br" of cross-references
// (of one assembly with only_assembly; only dated ones, view only, with
// dated_only; only undated ones with undated_only). True when F9 chose a
// row (in record).
bool bom_alt_xref_browse(int handle, bmaltx_row* record, const char* assembly, int only_assembly, int dated_only,
                         int undated_only);
bool route_alt_xref_browse(int handle, wsaltrx_row* record, const char* route, int only_assembly, int dated_only,
                           int undated_only);
// Browses of bill or route headers (or of their alternatives' headers)
// from start_key; true when a row was chosen (in record).
bool bom_header_browse(int handle, bmassh_row* record, const char* start_key, int alternatives);
bool route_header_browse(int handle, wsrouth_row* record, const char* start_key, int alternatives);
