// The working sets the charge engine passes around: the schemes to apply,
// the entities (order header, order line) whose rows feed the criteria,
// and the entity-join map and path of the data sets; the loading of the
// scheme list from an option's scheme groups; the trace dumps of the lists.
// Charge classes travel in the code lists of the charge repository.
//
// Each list keeps its entries in the order of a key (key 0 unless a read
// names another), with a cursor: reads by mode 'D' (the first entry whose
// key begins with the key text), 'F', 'L', 'N' and 'P'; rewrite and erase
// act on the entry read last. The results follow the system's truth
// values: -1 for done, 0 for nothing.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

struct ll_list;

// An ordered list of entries, keyed by texts the entry gives.
template <class Entry>
struct CGKeyedList {
    bool unique = false;                          // key 0 refused twice
    std::vector<std::string (*)(const Entry&)> keys;
    std::vector<Entry> entries;                   // in key-0 order, equal keys in writing order
    int current_key = 0;
    long current = -1;                            // index in entries of the entry read last

    // The order of the entries on key k.
    std::vector<size_t> order(int k) const;
    int read(char mode, int k, const std::string& key, Entry* out);
    int write(Entry entry);
    int rewrite(Entry entry);
    // Erases the entry read last.
    int erase();
    void clear();
};

// ------------------------------------------------------------ schemes

struct CGSchemeEntry {
    char charge_class[5] = {};
    char order_line[2] = {};   // "L" or "O"
    char priority[5] = {};     // two digits padded to four, as the scheme row holds it
    char scheme[5] = {};
    char manual_rate_value[21] = {};      // filled for manual schemes only
    char manual_rate_qualifier[23] = {};
};
// Key 0 class + type + priority + scheme (13), key 1 the scheme (4).
struct CGSchemeList : CGKeyedList<CGSchemeEntry> {};

CGSchemeList* CGSchemeListNew();
void CGSchemeListFree(CGSchemeList* list);
int CGSchemeListRead(CGSchemeList* list, char mode, const char* key, CGSchemeEntry* buffer);
int CGSchemeListWrite(CGSchemeList* list, const CGSchemeEntry& entry);
int CGSchemeListRewrite(CGSchemeList* list, const CGSchemeEntry& entry);
void CGSchemeListClear(CGSchemeList* list);
// Erases the entry of that key 0: -1 when erased.
int CGSchemeListRemove(CGSchemeList* list, const char* key);
// "%-4.4s%-1.1s%-4.4s%-4.4s" of class, type, priority and scheme.
void CGSchemeKey(char* buffer, const char* charge_class, const char* type, const char* priority, const char* scheme);
// Characters 1-4, 5, 6-9 and 10-13 of a scheme key.
void CGSplitRef(const char* key, char* charge_class, char* type, char* priority, char* scheme);
// The schemes an option applies for the classes of the class list, in the
// order of key 0; null after "no_charge_scheme" or "bad_grpsch_flag".
CGSchemeList* CGLoadSchemes(const char* option, ll_list* classes);

// ------------------------------------------------------------ entities

struct CGEntityEntry {
    char name[21] = {};        // data-dictionary entity
    char key[41] = {};         // the row's key text
    std::shared_ptr<std::vector<char>> data;  // the row's data, the entry's own
};
// Key 0 name + key (60), key 1 the name (20); duplicates allowed.
struct CGEntityList : CGKeyedList<CGEntityEntry> {};

CGEntityList* CGEntityListNew();
void CGEntityListFree(CGEntityList* list);
int CGEntityListRead(CGEntityList* list, char mode, int key_index, const char* key, CGEntityEntry* buffer);
int CGEntityListAdd(CGEntityList* list, const CGEntityEntry& entry);
int CGEntityListRewrite(CGEntityList* list, const CGEntityEntry& entry);
void CGEntityListClear(CGEntityList* list);
// Erases the first entry of the key (its data with it): -1 when erased.
int CGEntityListRemove(CGEntityList* list, int key_index, const char* key);
// "%-20.20s%-40.40s" of entity name and key.
void CGEntityListKey(char* buffer, const char* name, const char* key);
void CGSplitEntityKey(const char* key, char* name, char* entity_key);

// ------------------------------------------------------------ entity joins

struct CGJoinColumns {
    std::array<std::string, 8> names;  // up to the first empty one
    std::array<int, 8> from{};
    std::array<int, 8> to{};
};

struct CGEJMapEntry {
    char join_table[21] = {};
    char link_table[21] = {};
    std::shared_ptr<const void> description;  // the table description, the entry's own
    int one_to_many = 0;       // non-zero "OM", zero "OO"
    int key_length = 0;
    int join_index = 0;
    CGJoinColumns columns;
    bool required = false;
};
// Key 0 the join table, key 1 the link table; duplicates refused.
struct CGEJMapList : CGKeyedList<CGEJMapEntry> {};

struct CGEJPathEntry {
    char level[3] = {};        // two digits
    char join_table[21] = {};
    int table_handle = -1;
    std::shared_ptr<const void> description;
    char link_table[21] = {};
    int one_to_many = 0;
    int key_length = 0;
    int join_index = 0;
    CGJoinColumns columns;
};
// Key 0 the level, key 1 the join table; duplicates allowed.
struct CGEJPathList : CGKeyedList<CGEJPathEntry> {};

CGEJMapList* CGEJMapListNew();
void CGEJMapListFree(CGEJMapList* list);
int CGEJMapListRead(CGEJMapList* list, char mode, int key_index, const char* key, CGEJMapEntry* buffer);
int CGEJMapListWrite(CGEJMapList* list, const CGEJMapEntry& entry);
int CGEJMapListRewrite(CGEJMapList* list, const CGEJMapEntry& entry);
void CGEJMapListClear(CGEJMapList* list);
int CGEJMapListRemove(CGEJMapList* list, int key_index, const char* key);

CGEJPathList* CGEJPathListNew();
void CGEJPathListFree(CGEJPathList* list);
int CGEJPathListRead(CGEJPathList* list, char mode, int key_index, const char* key, CGEJPathEntry* buffer);
int CGEJPathListWrite(CGEJPathList* list, const CGEJPathEntry& entry);
int CGEJPathListRewrite(CGEJPathList* list, const CGEJPathEntry& entry);
void CGEJPathListClear(CGEJPathList* list);
// Erases every entry of the key: -1 when any was erased.
int CGEJPathListRemove(CGEJPathList* list, int key_index, const char* key);

// "%02d" of n.
void CGLevelText(char* buffer, int n);
// The first two characters as a number.
int CGLevelNumber(const char* text);
// "%-20.20s" of a table name.
void CGTableKey(char* buffer, const char* name);
// The first 20 characters of a key, without trailing blanks.
void CGTableName(const char* key, char* name);

// ------------------------------------------------------------ dumps (trace only)

void PopClassList(ll_list* list);
void PopChgSchemeList(const CGSchemeList* list);
void PopEntityList(const CGEntityList* list);
void PopEJMAPList(const CGEJMapList* list);
void PopEJPATHList(const CGEJPathList* list);
