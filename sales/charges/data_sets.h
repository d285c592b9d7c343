// Data sets: the rows of a master entity and of the tables joined to it
// along an entity-join path, read depth first (the master, its one-to-one
// satellites, each row of the next level with its satellites and what
// hangs below it, and so on), with the links between them. Each row read
// is an item numbered in reading order; a one-to-one row is linked to its
// parent's one_to_ones, a row of a lower level to its parent's subkeys.
// The walkers move through the items: to the next item of a level (99999:
// the bottom), to the rows that belong together with an item up to the
// master (a data row), or to everything below an item (a sub data set).
//
// Rows the caller holds (the order being entered) are taken from the
// caller's entity list and never read; a row of a table whose join key is
// unique is read once per retrieval however many parents reach it.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "sales/charges/engine_lists.h"

constexpr int CG_BOTTOM_LEVEL = 99999;
constexpr int CG_JOIN_KEY_MAX = 40;

struct CGSetItem {
    char key[11] = {};             // "%010d", from 1 in reading order; empty: before the first
    int subkeys_exist = 0;         // -1 once subkeys is made
    int one_to_ones_exist = 0;     // -1 once one_to_ones is made
    char upper_level[11] = {};     // the item this row hangs from one to many
    char oto_upper_level[11] = {}; // the item this row hangs from one to one
    // Item numbers of the rows hanging from this one; copies of an item
    // share them.
    std::shared_ptr<std::set<std::string>> subkeys;
    std::shared_ptr<std::set<std::string>> one_to_ones;
    CGEntityEntry entity;          // the row's entry of the working entity list (its data shared)
};

// A data set, and the row sets made from it: items by their key.
struct CGDataSet {
    std::map<std::string, CGSetItem> items;
};

CGDataSet* CGDataSetNew();
void CGDataSetFree(CGDataSet* set);

// Reads the rows of the path for the entity key into a fresh data set,
// the rows into the working entity list. -1, or 0 with the data set empty
// and the working list cleared (the master row found nowhere, a table of
// the path that would not open).
int DataSetRetrieval(CGEJPathList* path, const char* entity_key, CGEntityList* caller, CGEntityList* working,
                     CGDataSet* set);
// Opens every table of the path (a catalogue table through its file
// number, another by its dictionary name) or, with open false, closes
// those opened by name. -1, or 0 when one would not open (those opened
// by name closed again).
int CGOpenPathTables(CGEJPathList* path, bool open);
// Reads the rows of level and all below them: -1, or 0 when the master row
// is missing.
int CGRetrieveLevel(int level, CGEJPathList* path, const char* key, CGEntityList* caller, CGEntityList* working,
                    CGDataSet* set, int parent, int* counter);
// The join key of a path entry from the latest row of its link table: a
// static text of at most 40 characters, empty when it cannot be built or
// would be longer.
const char* CGBuildJoinKey(const CGEJPathEntry& entry, CGEntityList* working);
// The sum of the widths of the entry's key parts.
int CGJoinKeyLength(const CGEJPathEntry& entry);
// True when the entry's join index is not a unique key of its table.
bool CGJoinKeyNotUnique(const CGEJPathEntry& entry);
// The working list's entry of (table, key), copied to *out: -1, or 0.
int CGFindEntityRow(CGEntityList* working, const char* table, const char* key, CGEntityEntry* out);
// The caller's row of (table, key) added to the working list when the join
// key is unique: -1 with it in *out, or 0.
int CopyEntityFromList(CGEntityList* caller, CGEntityList* working, const CGEJPathEntry& entry, const char* key,
                       CGEntityEntry* out);
// Adds a copy of row (the table's length) under key unless the key is
// unique and the row is there already; the entry added or found in *out.
int CGAddEntityRow(CGEntityList* working, const CGEJPathEntry& entry, const char* key, const char* row,
                   CGEntityEntry* out);
// Adds item number under parent by link (0 master, 1 one to one, 2 one to
// many).
int CGAddSetItem(CGDataSet* set, int parent, int number, int link, const CGEntityEntry& entity);

// The walkers: -1 success, 0 failure; items are read and overwritten.
int GetNextSetItemAtLevelN(CGDataSet* set, CGSetItem* item, int level);
int CGFirstSetItemAtLevelN(CGDataSet* set, CGSetItem* item, int level);
int GetSubsequentSetItem(CGDataSet* set, const CGSetItem* previous, int level, int current, CGSetItem* out);
int StepDownToLevelN(CGDataSet* set, CGSetItem* item, int level, int current, const char* start);
int GetUpperLEvelSetItem(CGDataSet* set, const CGSetItem* item, CGSetItem* upper, CGSetItem* via);
int GetCurrentLevelSubkeySetItem(CGDataSet* set, const CGSetItem* item, CGSetItem* out);
int GetNextDataRow(CGDataSet* set, CGSetItem* item, CGDataSet* rows);
int CreateDataRow(CGDataSet* set, const CGSetItem* item, CGDataSet* rows);
int GetSubDataSet(CGDataSet* set, const CGSetItem* item, CGDataSet* rows);
int GetAllLowerLEvelData(CGDataSet* set, const CGSetItem* item, CGDataSet* rows);

// The items and their links on the engine trace (nothing when it is off).
void CGPrintDataSet(const CGDataSet* set);
