/*
 * Reads the rows belonging to one entity along an entity-join path into a data set, then walks
 * that set or cuts smaller sets from it. A data set is a tree of items: a row has its one-to-one
 * rows beside it and the rows of the next level below it as subkeys. DataSetRetrieval opens the
 * tables, lets CGRetrieveLevel recurse from the master downwards and closes them again. Items are
 * numbered in the order they are taken, parent before child, and the walking functions rely on key
 * order being that order. The rows themselves go to the working entity list, and rows the caller
 * already holds are preferred to those read.
 */
#include "sales/charges/data_sets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "records/catalogue/catalogue.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/engine_tables.h"

namespace {

const db_description* description_of(const CGEJPathEntry& e) {
    return static_cast<const db_description*>(e.description.get());
}

// Only the end is trimmed; leading blanks are part of a key.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Ten digits with leading zeros make text order equal number order: 9 gives 0000000009, which
// sorts before 0000000010. The maps and sets of a data set depend on that.
std::string item_key(int n) {
    char k[11];
    std::snprintf(k, sizeof k, "%010d", n);
    return k;
}

// The text of a key in a row: from its place up to a NUL, at most 40.
std::string row_key_text(const char* at) {
    // A fixed-width column that is full has no NUL, so the length is bounded.
    return at ? std::string(at, strnlen(at, CG_JOIN_KEY_MAX)) : std::string();
}

// Texts equal when trailing blanks (and NULs) are disregarded.
bool same_text(const std::string& a, const std::string& b) { return trimmed(a) == trimmed(b); }

// The length of the key numbered index (0 when there is none).
int key_length_of(const db_description* d, int index) {
    if (!d) return 0;
    for (const db_key& k : d->keys)
        if (k.number == index) return k.length;
    return 0;
}

// The row most recently taken for each table during the retrieval: the
// join keys of the tables hanging from it are built from it.
std::map<std::string, CGEntityEntry>& latest_rows() {
    // One static map serves every caller. DataSetRetrieval empties it before and after its work,
    // so rows of an earlier entity cannot enter the join keys of the next.
    static std::map<std::string, CGEntityEntry> rows;
    return rows;
}

void note_latest(const CGEntityEntry& e) { latest_rows()[trimmed(e.name)] = e; }

// Gives a copy of the item, but the copy shares its subkey and one-to-one sets with the original
// through shared pointers. An empty key, as in the upper level of a master, counts as not found.
bool read_item(CGDataSet* set, const std::string& key, CGSetItem* out) {
    if (key.empty()) return false;
    auto it = set->items.find(key);
    if (it == set->items.end()) return false;
    *out = it->second;
    return true;
}

void add_copy(CGDataSet* rows, const CGSetItem& item) { rows->items.emplace(item.key, item); }

}  // namespace

CGDataSet* CGDataSetNew() { return new CGDataSet; }

void CGDataSetFree(CGDataSet* set) { delete set; }

// Column ranges count from 1 and include both ends, so 1 to 10 and 3 to 6 give 10 + 4 = 14. The
// first empty name ends the list.
int CGJoinKeyLength(const CGEJPathEntry& entry) {
    int n = 0;
    for (size_t i = 0; i < entry.columns.names.size() && !entry.columns.names[i].empty(); ++i)
        n += entry.columns.to[i] - entry.columns.from[i] + 1;
    return n;
}

// Without a description or a matching key the answer is not unique. Callers then do not reuse a
// row by its key, which could stand for several rows.
bool CGJoinKeyNotUnique(const CGEJPathEntry& entry) {
    const db_description* d = description_of(entry);
    if (!d) return true;
    for (const db_key& k : d->keys)
        if (k.number == entry.join_index) return k.duplicates;
    return true;
}

// The result lies in a static buffer that the next call overwrites, so callers copy it at once. It
// is empty when the link row, its data or its description is missing or when a column range does
// not fit.
const char* CGBuildJoinKey(const CGEJPathEntry& entry, CGEntityList* working) {
    static char key[CG_JOIN_KEY_MAX + 1];
    key[0] = '\0';
    const std::string link = trimmed(entry.link_table);
    CGEntityEntry row;
    auto it = latest_rows().find(link);
    if (it != latest_rows().end()) {
        row = it->second;
    } else {
        // Outside a retrieval: the last row of the link table in the list.
        bool found = false;
        if (working)
            for (size_t i : working->order(1))
                if (trimmed(working->entries[i].name) == link) {
                    row = working->entries[i];
                    found = true;
                }
        if (!found) return key;
    }
    if (trimmed(row.name) != link || !row.data) return key;
    db_description* d = db_describe(link.c_str(), 0);
    if (!d) return key;
    std::string built;
    bool ok = true;
    for (size_t i = 0; ok && i < entry.columns.names.size() && !entry.columns.names[i].empty(); ++i) {
        const int from = entry.columns.from[i];
        const int width = entry.columns.to[i] - from + 1;
        // A range that starts before 1, is empty or would overrun the maximum key length drops the
        // whole key, so no partly built key is ever searched for.
        if (from < 1 || width < 1 || built.size() + static_cast<size_t>(width) > CG_JOIN_KEY_MAX) {
            ok = false;
            break;
        }
        const db_column* c = db_findcol(d, entry.columns.names[i].c_str());
        // Stays empty when the column is unknown, begins beyond its width or lies outside the row;
        // it then counts as blanks in the key.
        std::string part;
        if (c && from <= c->width && c->position + c->width <= static_cast<int>(row.data->size())) {
            // The range counts from 1 within the column: at position 20, a range from 3 begins at
            // byte 22 of the row.
            const char* at = row.data->data() + c->position + from - 1;
            // Never reads past the column: in a column of width 10, a range from 8 to 14 is 7 wide
            // but takes at most 3 characters, and blanks make up the rest.
            const size_t room = static_cast<size_t>(std::min(width, c->width - from + 1));
            part.assign(at, strnlen(at, room));
        }
        // Filled to full width, so that the next column starts at its fixed place in the key.
        part.resize(static_cast<size_t>(width), ' ');
        built += part;
    }
    db_undescribe(d);
    if (ok) std::snprintf(key, sizeof key, "%s", built.c_str());
    return key;
}

int CGFindEntityRow(CGEntityList* working, const char* table, const char* key, CGEntityEntry* out) {
    if (!working) return 0;
    char k[64];
    // Both sides of the comparison are built by CGEntityListKey, so that the wanted key and the
    // entries are laid out alike.
    CGEntityListKey(k, table, key);
    // The entries stand in the order of their name and key: a binary
    // search, which leaves the list's cursor where it was.
    const auto at = std::lower_bound(working->entries.begin(), working->entries.end(), k,
                                     [](const CGEntityEntry& e, const char* wanted) {
                                         char ek[64];
                                         CGEntityListKey(ek, e.name, e.key);
                                         return std::strcmp(ek, wanted) < 0;
                                     });
    // The search gives the first entry not less than the wanted key, which may be a different one,
    // hence the comparison for equality below.
    if (at == working->entries.end()) return 0;
    char ek[64];
    CGEntityListKey(ek, at->name, at->key);
    if (std::strcmp(ek, k) != 0) return 0;
    if (out) *out = *at;
    return -1;
}

int CopyEntityFromList(CGEntityList* caller, CGEntityList* working, const CGEJPathEntry& entry, const char* key,
                       CGEntityEntry* out) {
    CGEntityEntry held;
    // A row of the caller's list is reused only when the join index is unique, since otherwise the
    // same key may belong to several rows. An entry without data does not count as found.
    const bool found = caller && working && !CGJoinKeyNotUnique(entry) &&
                       CGFindEntityRow(caller, entry.join_table, key, &held) && held.data;
    CGTrace(found ? "\nCopyEntityFromList: Row found\n" : "\nCopyEntityFromList: Row NOT found\n");
    CGTrace("\tTable    : [%s]\n", entry.join_table);
    CGTrace("\tKey      : [%s]\n", key);
    if (!found) return 0;
    return CGAddEntityRow(working, entry, key, held.data->data(), out);
}

int CGAddEntityRow(CGEntityList* working, const CGEJPathEntry& entry, const char* key, const char* row,
                   CGEntityEntry* out) {
    if (!working) return 0;
    CGEntityEntry e;
    // On a unique index a row already in the list is handed back as it stands, and the bytes in
    // row are ignored. On other indexes each call adds an entry.
    if (!CGJoinKeyNotUnique(entry) && CGFindEntityRow(working, entry.join_table, key, &e)) {
        if (out) *out = e;
        return -1;
    }
    std::snprintf(e.name, sizeof e.name, "%s", entry.join_table);
    std::snprintf(e.key, sizeof e.key, "%s", key);
    const db_description* d = description_of(entry);
    const size_t length = d ? static_cast<size_t>(d->reclen) : 0;
    // The bytes are copied, because the read buffer is reused for the next row. Copies of the
    // entry share this one block.
    e.data = std::make_shared<std::vector<char>>(row, row + length);
    if (!CGEntityListAdd(working, e)) return 0;
    if (out) *out = e;
    return -1;
}

// link says how the item hangs from its parent: 1 as a one-to-one row, 2 as a subkey, any other
// value not at all, as for the master. A number already in the set is refused with 0.
int CGAddSetItem(CGDataSet* set, int parent, int number, int link, const CGEntityEntry& entity) {
    CGSetItem item;
    std::snprintf(item.key, sizeof item.key, "%s", item_key(number).c_str());
    item.entity = entity;
    const std::string up = item_key(parent);
    if (link == 1) std::snprintf(item.oto_upper_level, sizeof item.oto_upper_level, "%s", up.c_str());
    if (link == 2) std::snprintf(item.upper_level, sizeof item.upper_level, "%s", up.c_str());
    if (!set->items.emplace(item.key, item).second) return 0;
    if (link == 1 || link == 2) {
        // The parent must already be in the set, which is why the retrieval adds each row before
        // those hanging from it.
        auto it = set->items.find(up);
        if (it == set->items.end()) return 0;
        CGSetItem& p = it->second;
        auto& list = link == 1 ? p.one_to_ones : p.subkeys;
        int& exists = link == 1 ? p.one_to_ones_exist : p.subkeys_exist;
        // The set is created with the first child, so subkeys_exist and one_to_ones_exist also
        // tell whether the pointer may be followed.
        if (!exists) {
            list = std::make_shared<std::set<std::string>>();
            exists = -1;
        }
        list->insert(item.key);
    }
    return -1;
}

int CGOpenPathTables(CGEJPathList* path, bool open) {
    if (!path) return 0;
    std::vector<size_t> by_name = path->order(1);
    // The join tables of a path stay open from its open to its close, over
    // every read the path makes between.
    auto close_by_name = [&] {
        // Closes only handles obtained from CGOpenTable, those of tables to which TableFile gives
        // no number. Handles from FileOpen stay open.
        for (CGEJPathEntry& e : path->entries)
            if (e.table_handle >= 0 && TableFile(e.join_table, 0) < 0) {
                dbi_close(e.table_handle, 0);
                e.table_handle = -1;
            }
    };
    if (!open) {
        close_by_name();
        return -1;
    }
    for (size_t i : by_name) {
        CGEJPathEntry& e = path->entries[i];
        const int file = TableFile(e.join_table, 0);
        const int handle = file >= 0 ? FileOpen(file, 1) : CGOpenTable(e.join_table);
        if (handle < 0) {
            // Marked as not open before the clean-up, which then closes the tables opened so far
            // and passes over this one.
            e.table_handle = -1;
            close_by_name();
            return 0;
        }
        e.table_handle = handle;
    }
    return -1;
}

namespace {

// The path entries of a level in path order.
std::vector<CGEJPathEntry*> level_entries(CGEJPathList* path, int level) {
    // The order matters: CGRetrieveLevel takes the first entry as the principal table of the level
    // and the others as its one-to-one rows. The pointers lead into path->entries, which must not
    // grow while they are in use.
    std::vector<CGEJPathEntry*> out;
    for (CGEJPathEntry& e : path->entries)
        if (CGLevelNumber(e.level) == level) out.push_back(&e);
    return out;
}

// The row's own key text: at its join-index key, up to its end or 40.
std::string own_key(const CGEJPathEntry& e, const char* row) {
    const db_description* d = description_of(e);
    const char* at = CGKeyAddress(row, e.join_index, d);
    std::string k = row_key_text(at);
    const int n = key_length_of(d, e.join_index);
    // Without a NUL the text runs on into the columns behind the key, so it is cut at the key's
    // length.
    if (n > 0 && k.size() > static_cast<size_t>(n)) k.resize(static_cast<size_t>(n));
    return k;
}

// The row of the entry for key: the caller's, else the one read, added to
// the working list.
bool take_row(CGEntityList* caller, CGEntityList* working, const CGEJPathEntry& e, const std::string& key,
              const char* row, CGEntityEntry* out) {
    // The caller's version wins even though the row has just been read, so the data set agrees
    // with what the caller holds.
    if (CopyEntityFromList(caller, working, e, key.c_str(), out)) return true;
    return CGAddEntityRow(working, e, key.c_str(), row, out) != 0;
}

}  // namespace

// Returns 0 on failure and -1 otherwise, also when a level below the master has no rows. The
// levels share one counter, and a row's lower levels are finished before its next sibling is read,
// which gives a parent a lower number than everything below it.
int CGRetrieveLevel(int level, CGEJPathList* path, const char* key, CGEntityList* caller, CGEntityList* working,
                    CGDataSet* set, int parent, int* counter) {
    std::vector<CGEJPathEntry*> here = level_entries(path, level);
    // No entry at level 1 means that there is no master to read; further down it simply ends the
    // recursion.
    if (here.empty()) return level == 1 ? 0 : -1;
    std::vector<CGEJPathEntry*> below = level_entries(path, level + 1);
    // The next level may hang from the principal or from one of its one-to-one rows; this name
    // decides between them below.
    const std::string next_link = below.empty() ? std::string() : trimmed(below.front()->link_table);
    char k[CG_JOIN_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%-40.40s", key ? key : "");
    CGEJPathEntry& principal = *here.front();
    const db_description* d = description_of(principal);
    char* row = CGAllocRowBuffer(d);
    if (!row) return 0;
    // Frees the row buffer at each of the many returns.
    struct Release {
        char* row;
        ~Release() { CGFree(row); }
    } release{row};
    const int handle = principal.table_handle;
    const int join_length = CGJoinKeyLength(principal);
    // The key as the join index holds it (blank-padded to its length).
    std::string search = k;
    if (const int n = key_length_of(d, principal.join_index); n > 0 && n < static_cast<int>(search.size()))
        search.resize(static_cast<size_t>(n));

    CGEntityEntry taken;
    if (level == 1) {
        const std::string entity_key = trimmed(key ? key : "");
        // The master is looked for in the caller's list first; if it is neither there nor in the
        // table, the whole retrieval fails.
        if (!CopyEntityFromList(caller, working, principal, entity_key.c_str(), &taken)) {
            if (!CGReadEqual(handle, principal.join_index, search.c_str(), row, d)) return 0;
            if (!CGAddEntityRow(working, principal, entity_key.c_str(), row, &taken)) return 0;
        }
        ++*counter;
        // The counter starts at 0, so the master becomes item 0000000001, the lowest key of the
        // set.
        CGAddSetItem(set, 0, *counter, 0, taken);
    } else {
        const std::string wanted = std::string(k).substr(0, static_cast<size_t>(join_length));
        // These reads serve to position the index; the row that is used comes from CGReadNext
        // afterwards.
        if (CGReadByMode(handle, 'D', principal.join_index, search.c_str(), row, d))
            CGReadByMode(handle, 'P', principal.join_index, search.c_str(), row, d);
        if (!CGReadNext(handle, principal.join_index, row, d)) return -1;
        std::string found = own_key(principal, row);
        // The index runs on into the rows of other parents, so the leading part of the key
        // decides. With a join length of 10 and SC00000001 wanted, SC000000010003 belongs to the
        // level and SC000000020001 ends it.
        if (!same_text(found.substr(0, std::min(found.size(), static_cast<size_t>(join_length))), wanted))
            return -1;
        // Stored under its full own key, not the join key, which all rows of this parent have in
        // common.
        if (!take_row(caller, working, principal, found, row, &taken)) return 0;
        ++*counter;
        CGAddSetItem(set, parent, *counter, 2, taken);
    }
    for (;;) {
        // Must come before the join keys are built, since CGBuildJoinKey takes its columns from
        // the row noted last for the link table.
        note_latest(taken);
        // Kept because the counter moves on with each one-to-one row, while all of them hang from
        // the principal.
        const int principal_item = *counter;
        int next_parent = principal_item;
        for (size_t i = 1; i < here.size(); ++i) {
            const CGEJPathEntry& s = *here[i];
            const std::string join_key = CGBuildJoinKey(s, working);
            CGEntityEntry satellite;
            // The working list comes first, then the caller's, and the table is read only when
            // neither has the row. A one-to-one row found nowhere is left out and is no error.
            bool got = CGFindEntityRow(working, s.join_table, join_key.c_str(), &satellite) ||
                       CopyEntityFromList(caller, working, s, join_key.c_str(), &satellite);
            if (!got && !join_key.empty()) {
                const db_description* sd = description_of(s);
                char* buffer = CGAllocRowBuffer(sd);
                std::string skey = join_key;
                if (const int n = key_length_of(sd, s.join_index); n > 0 && n < static_cast<int>(skey.size()))
                    skey.resize(static_cast<size_t>(n));
                if (buffer && CGReadEqual(s.table_handle, s.join_index, skey.c_str(), buffer, sd))
                    got = CGAddEntityRow(working, s, join_key.c_str(), buffer, &satellite) != 0;
                CGFree(buffer);
            }
            if (got) {
                // Noted so that later tables of this level and the next level can build their join
                // keys from this row.
                note_latest(satellite);
                ++*counter;
                CGAddSetItem(set, principal_item, *counter, 1, satellite);
            }
            // If the next level links to the one-to-one row just added, its rows become subkeys of
            // that item and not of the principal.
            if (trimmed(s.join_table) == next_link) next_parent = *counter;
        }
        if (!below.empty()) {
            const std::string join_key = CGBuildJoinKey(*below.front(), working);
            if (!CGRetrieveLevel(level + 1, path, join_key.c_str(), caller, working, set, next_parent, counter))
                return 0;
        }
        // There is one master only, so level 1 makes a single pass.
        if (level == 1) return -1;
        const std::string wanted = std::string(k).substr(0, static_cast<size_t>(join_length));
        if (!CGReadNext(handle, principal.join_index, row, d)) return -1;
        const std::string found = own_key(principal, row);
        if (!same_text(found.substr(0, std::min(found.size(), static_cast<size_t>(join_length))), wanted))
            return -1;
        if (!take_row(caller, working, principal, found, row, &taken)) return 0;
        ++*counter;
        CGAddSetItem(set, parent, *counter, 2, taken);
    }
}

int DataSetRetrieval(CGEJPathList* path, const char* entity_key, CGEntityList* caller, CGEntityList* working,
                     CGDataSet* set) {
    if (!path || !set || !working) return 0;
    if (!CGOpenPathTables(path, true)) return 0;
    // The set starts empty, but the working list is kept, so rows already in it can be found
    // again.
    set->items.clear();
    latest_rows().clear();
    int counter = 0;
    const int result = CGRetrieveLevel(1, path, entity_key, caller, working, set, 0, &counter);
    // A failure may come after some rows were taken. Both the set and the list are emptied, so the
    // caller never sees half an entity.
    if (!result) {
        set->items.clear();
        CGEntityListClear(working);
    }
    latest_rows().clear();
    CGOpenPathTables(path, false);
    return result;
}

// ------------------------------------------------------------ walking

int GetCurrentLevelSubkeySetItem(CGDataSet* set, const CGSetItem* item, CGSetItem* out) {
    // Finds which item of a level carries the children: the item itself, one of its one-to-one
    // rows or, for a one-to-one item, one of its siblings under the same principal. If several do,
    // the last in key order is taken.
    if (item->subkeys_exist) {
        *out = *item;
        return -1;
    }
    std::shared_ptr<std::set<std::string>> candidates;
    if (item->one_to_ones_exist) {
        candidates = item->one_to_ones;
    } else if (item->oto_upper_level[0]) {
        CGSetItem parent;
        if (!read_item(set, item->oto_upper_level, &parent) || !parent.one_to_ones_exist) return 0;
        candidates = parent.one_to_ones;
    }
    if (!candidates) return 0;
    bool found = false;
    for (const std::string& k : *candidates) {
        CGSetItem c;
        if (read_item(set, k, &c) && c.subkeys_exist) {
            *out = c;
            found = true;
        }
    }
    return found ? -1 : 0;
}

// Replaces item by the first descendant at the level, looking only at children after start. With
// CG_BOTTOM_LEVEL it goes down as far as the rows reach and does not fail: an item without
// children is its own bottom.
int StepDownToLevelN(CGDataSet* set, CGSetItem* item, int level, int current, const char* start) {
    const bool bottom = level == CG_BOTTOM_LEVEL;
    CGTrace("In StepDownToLevelN\n");
    CGSetItem holder;
    if (!GetCurrentLevelSubkeySetItem(set, item, &holder)) {
        if (bottom) CGTrace("Out StepDownToLevelN: Failed but level is BOTTOM so ok!!\n");
        return bottom ? -1 : 0;
    }
    const CGSetItem original = *item;
    *item = holder;
    const std::string after = start ? start : "";
    // The children in key order after start: the subkeys that stand in the
    // set. The subkeys are shared with the full data set, so in a sub data
    // set of one line they still name every line of the order; walking the
    // smaller of the two keeps a pass over the lines of a large order
    // linear.
    const std::set<std::string>& subkeys = *holder.subkeys;
    const bool by_items = set->items.size() < subkeys.size();
    // upper_bound passes over start itself: after 0000000003, the children 3, 5 and 8 continue
    // with 5. Start need not be in the set.
    auto sub_at = after.empty() ? subkeys.begin() : subkeys.upper_bound(after);
    auto item_at = after.empty() ? set->items.begin() : set->items.upper_bound(after);
    for (;;) {
        CGSetItem child;
        if (by_items) {
            while (item_at != set->items.end() && !subkeys.count(item_at->first)) ++item_at;
            if (item_at == set->items.end()) break;
            child = item_at->second;
            ++item_at;
        } else {
            if (sub_at == subkeys.end()) break;
            const std::string& k = *sub_at;
            ++sub_at;
            // Subkeys without an item occur in sub data sets and are passed over.
            if (!read_item(set, k, &child)) continue;
        }
        if (!bottom && level == current + 1) {
            *item = child;
            CGTrace("Out StepDownToLevelN = %d\n", -1);
            return -1;
        }
        CGSetItem deeper = child;
        // When nothing at the wanted level lies under this child, the next sibling is tried.
        if (StepDownToLevelN(set, &deeper, level, current + 1, "")) {
            *item = deeper;
            return -1;
        }
        if (bottom) {
            *item = child;
            return -1;
        }
        *item = holder;
    }
    // No child is left after start: item becomes what it was on entry, and GetSubsequentSetItem
    // takes the unchanged key as the sign to climb.
    if (bottom) {
        *item = original;
        return -1;
    }
    CGTrace("Out StepDownToLevelN = %d\n", 0);
    return 0;
}

int CGFirstSetItemAtLevelN(CGDataSet* set, CGSetItem* item, int level) {
    if (set->items.empty()) return 0;
    *item = set->items.begin()->second;
    if (level < 2) return -1;
    return StepDownToLevelN(set, item, level, 1, "");
}

// via is the child of upper through which the climb went, the place from which the next sibling is
// sought. For item 4, one-to-one with item 3 under master 1, upper is 1 and via is 3.
int GetUpperLEvelSetItem(CGDataSet* set, const CGSetItem* item, CGSetItem* upper, CGSetItem* via) {
    if (item->upper_level[0]) {
        if (!read_item(set, item->upper_level, upper)) return 0;
        *via = *item;
        return -1;
    }
    if (item->oto_upper_level[0]) {
        CGSetItem parent;
        if (!read_item(set, item->oto_upper_level, &parent)) return 0;
        if (!read_item(set, parent.upper_level, upper)) return 0;
        *via = parent;
        return -1;
    }
    return 0;
}

int GetSubsequentSetItem(CGDataSet* set, const CGSetItem* previous, int level, int current, CGSetItem* out) {
    // Each round climbs one level, so the walk ends at the master.
    CGSetItem upper, via;
    // Nothing above means that the master has been reached and the walk is over.
    if (!GetUpperLEvelSetItem(set, previous, &upper, &via)) return 0;
    const std::string remembered = upper.key;
    CGSetItem step = upper;
    if (!StepDownToLevelN(set, &step, level, current - 1, via.key) || remembered == step.key) {
        CGSetItem from = step;
        return GetSubsequentSetItem(set, &from, level, current - 1, out);
    }
    *out = step;
    return -1;
}

int GetNextSetItemAtLevelN(CGDataSet* set, CGSetItem* item, int level) {
    CGTrace("In GetNextSetItemAtLevelN\n");
    // An item with an empty key starts the walk; passing the result back in continues it. At the
    // end item keeps its last value.
    if (!item->key[0]) return CGFirstSetItemAtLevelN(set, item, level);
    CGSetItem next;
    if (!GetSubsequentSetItem(set, item, level, level, &next)) return 0;
    *item = next;
    return -1;
}

int CreateDataRow(CGDataSet* set, const CGSetItem* item, CGDataSet* rows) {
    CGSetItem at = *item;
    // Climbing takes at most one round per item, so the bound ends the loop with 0 if the links
    // ever form a circle.
    for (int guard = 0; guard <= static_cast<int>(set->items.size()); ++guard) {
        if (at.one_to_ones_exist)
            for (const std::string& k : *at.one_to_ones) {
                CGSetItem s;
                if (!rows->items.count(k) && read_item(set, k, &s)) add_copy(rows, s);
            }
        if (!rows->items.count(at.key)) add_copy(rows, at);
        // A subkey climbs to the item it hangs from, a one-to-one row to its principal. An item
        // with neither is the master, and the row is complete.
        const char* up = at.upper_level[0] ? at.upper_level : at.oto_upper_level;
        if (!up[0]) return -1;
        CGSetItem next;
        if (!read_item(set, up, &next)) {
            CGTrace("ReadLinkError\n");
            return 0;
        }
        at = next;
    }
    return 0;
}

int GetNextDataRow(CGDataSet* set, CGSetItem* item, CGDataSet* rows) {
    CGTrace("In GetNextDataRow\n");
    // Emptied first, so rows must be a different object from set. After the last row it stays
    // empty.
    rows->items.clear();
    CGSetItem next = *item;
    if (!GetNextSetItemAtLevelN(set, &next, CG_BOTTOM_LEVEL)) return 0;
    if (!CreateDataRow(set, &next, rows)) return 0;
    *item = next;
    return -1;
}

int GetAllLowerLEvelData(CGDataSet* set, const CGSetItem* item, CGDataSet* rows) {
    // The checks for keys already present matter because GetSubDataSet has put the item and its
    // one-to-one rows there before.
    if (!rows->items.count(item->key)) add_copy(rows, *item);
    if (item->one_to_ones_exist)
        for (const std::string& k : *item->one_to_ones) {
            CGSetItem s;
            if (!rows->items.count(k) && read_item(set, k, &s)) add_copy(rows, s);
        }
    CGSetItem holder;
    if (GetCurrentLevelSubkeySetItem(set, item, &holder))
        for (const std::string& k : *holder.subkeys) {
            CGSetItem child;
            if (read_item(set, k, &child)) GetAllLowerLEvelData(set, &child, rows);
        }
    return -1;
}

int GetSubDataSet(CGDataSet* set, const CGSetItem* item, CGDataSet* rows) {
    rows->items.clear();
    if (!CreateDataRow(set, item, rows)) return 0;
    return GetAllLowerLEvelData(set, item, rows);
}

void CGPrintDataSet(const CGDataSet* set) {
    if (!CGDebugEnabled() || !set) return;
    CGTrace("\n*** CGPrintDataSet: data set printer ***\n\n");
    // Gives an empty name for a key that is not in the set, as happens with the subkeys of a sub
    // data set.
    auto entity_of = [&](const char* key) -> std::string {
        auto it = set->items.find(key);
        return it == set->items.end() ? std::string() : std::string(it->second.entity.name);
    };
    for (const auto& [key, item] : set->items) {
        CGTrace("setitem.key               = %s\n", item.key);
        CGTrace("entity                    = %s\n", item.entity.name);
        if (item.upper_level[0]) CGTrace("setitem.upper_level       = %s, %s\n", item.upper_level, entity_of(item.upper_level).c_str());
        else CGTrace("setitem.upper_level       = %s\n", item.upper_level);
        if (item.oto_upper_level[0])
            CGTrace("setitem.oto_upper_level   = %s, %s\n", item.oto_upper_level, entity_of(item.oto_upper_level).c_str());
        else CGTrace("setitem.oto_upper_level   = %s\n", item.oto_upper_level);
        CGTrace("setitem.subkeys_exist     = %d\n", item.subkeys_exist);
        CGTrace("setitem.one_to_ones_exist = %d\n", item.one_to_ones_exist);
        if (item.subkeys)
            for (const std::string& k : *item.subkeys)
                CGTrace("\tsubkey.key               = %s, %s\n", k.c_str(), entity_of(k.c_str()).c_str());
        if (item.one_to_ones)
            for (const std::string& k : *item.one_to_ones)
                CGTrace("\tone_to_ones.key          = %s, %s\n", k.c_str(), entity_of(k.c_str()).c_str());
        CGTrace("\n\n");
    }
}
