// Bill-of-materials and route alternatives: which alternative of an
// assembly's bill or route supersedes it on a day (dated cross-references
// of bmaltx.m and wsaltrx.m), and the choice letters of works order
// creation. An alternative's key is its variant (2) and name (20) in the
// 22 characters of a stock key.
#pragma once

struct bmassh_row;
struct bmaltx_row;
struct wsrouth_row;
struct wsaltrx_row;

// Choice letters: the superseding alternative, the product's own bill or
// route, a master (another product's header), a chosen alternative.
constexpr int ALT_SUPERSEDING = 'S';
constexpr int ALT_OWN = 'N';
constexpr int ALT_MASTER = 'M';
constexpr int ALT_CHOSEN = 'A';

// The bill alternative that supersedes assembly (stock key, 22 characters)
// on day (a day number; 0 takes the first active row in start order,
// dated or undated): the assembly's active cross-references in start order
// whose start day is not after day and whose end day (blank: open) is not
// before it; undated rows never supersede. True with the alternative's
// header (bmalth.m) and its cross-reference row; a row whose header is
// missing is passed by. False when none.
bool bom_alt_lookup(const char* assembly, bmassh_row* header_out, bmaltx_row* xref_out, long day);
// The same for routes (wsaltrx.m, wsaltrh.m).
bool route_alt_find(const char* route, wsrouth_row* header_out, wsaltrx_row* xref_out, long day);

// The route load's code of a choice: 'S' -3 (the superseding alternative
// from the alternative tables), 'A' -2 (a chosen alternative, likewise),
// any other 0.
int route_alt_code(int choice);

// True when key names a route header (wsrouth.m; *is_route_out 1) or a
// route alternative header (wsaltrh.m; 0). A key with a blank warehouse
// part is only looked for among the alternatives.
bool route_header_find(const char* key, int* is_route_out);

// The route choice without a screen: a superseding key that is not blank
// gives 'S' with it; else a given key that route_header_find finds gives
// 'M' (a route header) or 'A' (an alternative header) with it; else 'N'
// with finished_product. key_out receives 22 characters and a NUL.
int route_alt_auto(char* key_out, const char* superseding, const char* given, const char* finished_product);

// The route choice of works order creation. dated 0 looks for no
// superseding alternative; 1 and 2 look for the one of day (route_alt_find)
// and put its key into superseding_out (blank when none); 1 then asks the
// pop-up list "route_superseded": F9 takes it ('S', key_out the
// alternative), any other key declines it (superseding_out blank again).
// Unless 'S' was chosen: mode 9 chooses without a screen
// (route_alt_auto), mode 8 on the screen (route_alt_choose, with the
// cross-reference checks).
int route_alt_lookup(const char* product, char* key_out, int mode, long day, int dated, char* superseding_out,
                     const char* given);
