// The subcontract details (wsscrd.m, one per route operation done
// outside) and cross-references (wsscrx.m, one per route line) kept in
// step with their routes. Each opens its table in handle slot 2 and does
// nothing when it cannot be opened.
#pragma once

void sc_detail_delete(const char* key);
void sc_xref_delete(const char* key);
// Erases every detail (cross-reference) whose key starts with the first
// length characters of key; with_lines also erases the route material
// line that a cross-reference of kind "C" or "M" names.
void sc_details_delete(const char* key, int length);
void sc_xrefs_delete(const char* key, int length, int with_lines);
// Moves (copies) the detail of old_key to new_key.
void sc_detail_move(const char* old_key, const char* new_key);
void sc_detail_copy(const char* old_key, const char* new_key);
void sc_xref_copy(const char* old_key, const char* new_key);
// Copies every detail and cross-reference of old_route under new_route;
// the old rows stay.
void sc_details_copy_route(const char* old_route, const char* new_route);

// Renumbering the details of a route's operations: entries (old and new
// operation number and kind of route operation keys) are gathered, then
// applied in two passes (to a group number, then to the new number) so
// that no renamed detail meets one not renamed yet.
void sc_renumber_begin();
void sc_renumber_add(const char* old_key, const char* new_key);
void sc_renumber_apply();
void sc_renumber_end();
