// Entity-join maps: for a master entity (the thing charged, such as
// "sop_order_header"), every table that can be joined in, the table it
// hangs from, the key columns that find it and whether it is joined one to
// one or one to many, as cgejhead.m and cgejdet.m say. The tables that an
// expression's tokens name are marked as required on the map, with their
// way to the master; a path is then made from the marks: level "01" the
// master and its required one-to-one joins, each further level the single
// required one-to-many join from the level above and its own one-to-one
// joins.
//
// Maps are built once per master entity and kept in a process-wide cache
// until CGFreeEJMaps. Every fault is reported through SyslogErrorMsg and
// leaves no required flag set on the map.
#pragma once

struct CGEJMapList;
struct CGEJMapEntry;
struct CGEJPathList;
struct CGTokenList;

constexpr int CG_EJHEAD_FILE = 619;
constexpr int CG_EJDET_FILE = 620;
constexpr int CG_EJHEAD_ROW = 60;
constexpr int CG_EJDET_ROW = 97;
// A table's way to its master climbs at most this many links.
constexpr int CG_EJ_MAX_LINKS = 99;

// Loads the cache of the order entities: 1 when loaded, -1 when it was
// loaded with this mode already (nothing rebuilt), 0 when a map could not
// be built or the mode loads nothing (then no cache is left). Only mode 0
// loads "sop_order_header" and "sop_order_detail".
int CGLoadEJMaps(int mode);
// Frees every cached map and the cache.
void CGFreeEJMaps();
// True while a cache is loaded.
bool CGEJMapsLoaded();
// The map of a master entity: the cached one, else a new one (cached when
// a cache is loaded; otherwise the caller's to free). Null when it cannot
// be built.
CGEJMapList* CGGetEJMap(const char* entity);
// True when the map is one the cache owns.
bool CGEJMapCached(const CGEJMapList* map);
// A new map built from the tables; null on any fault (reported).
CGEJMapList* CGBuildEJMap(const char* entity);

// Marks every table that a token of the condition group names (with its
// way to the master); sub-tokens are verified under group "000". -1 when
// all were marked; 0 on a fault, with every flag of the map cleared.
int VerifyTokensAgainstEJMap(const char* group, const CGTokenList* tokens, CGEJMapList* map);
// Marks one table and the tables on its way to the master: -1, or 0 after
// "bad_required_table" or "no_path_to_master".
int CGMarkRequiredPath(const char* table, CGEJMapList* map);
void CGClearRequired(CGEJMapList* map);
// A new path from the marks (which it takes); null on a fault, with every
// flag cleared.
CGEJPathList* CGMakeEJPath(CGEJMapList* map);
// Adds at level the required one-to-one joins hanging from table, and
// theirs in turn.
void CGAddOOLinks(const char* table, const char* level, CGEJMapList* map, CGEJPathList* path);
// Adds the required one-to-many join hanging from the tables of level as
// the first entry of the next level, its name in next (21 bytes; empty
// when none). 0 after "multiple_om_joins", else -1.
int CGFindOMJoin(const char* level, CGEJMapList* map, CGEJPathList* path, char* next);
// Writes the path entry of a map entry at level.
void CGAddPathEntry(const char* level, CGEJPathList* path, const CGEJMapEntry& entry);
// The sum level of the group's tokens checked against the path's depth:
// the level, the deepest level when the tokens name none, 0 after
// "sum_level_too_big".
int CGCheckSumLevel(const char* group, const CGTokenList* tokens, const CGEJPathList* path);
int CGFindSumLevel(const char* group, const CGTokenList* tokens);
// Reports a map fault: the run log always, a pop-up too while the engine's
// trace is on.
void SyslogErrorMsg(const char* text);
