// The charge engine's lists, scheme loading and list dumps.
#include "sales/charges/engine_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <set>

#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "records/access/record_access.h"
#include "records/lists/linked_list.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

// Keeps sorted in-memory lists behind a shared cursor, fills the scheme list from database rows
// and writes lists to the trace. Each key is a fixed-width text built by a small function over an
// entry, so plain string comparison gives the order. A read moves the cursor; rewrite and erase
// then act on the entry under it, so a read or write has to come first. The named list functions
// are thin wrappers that turn a null list into a zero result or no action. Scheme loading walks
// from an option through its groups, following nested ones, down to single schemes.
template <size_t N>
std::string padded(const char (&field)[N], size_t width) {
    std::string s(field, strnlen(field, N));
    s.resize(width, ' ');
    return s;
}

// Thirteen is the full length of key 0 of a scheme: 4 + 1 + 4 + 4. Shorter keys gain blanks,
// longer ones are cut, and null becomes thirteen blanks.
std::string padded_key(const char* key) {
    std::string k = key ? key : "";
    k.resize(13, ' ');
    return k;
}


// Takes nul characters off the end as well as blanks, because text cut from a fixed-width field
// may carry either. An all-blank text comes back empty.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace

// Gives positions in entries rather than entries, so the cursor can stay an index into entries
// whichever key is used. The stable sort leaves entries with equal keys in their key-0 order. For
// key 0 no sort is needed, since write already keeps that order.
template <class Entry>
std::vector<size_t> CGKeyedList<Entry>::order(int k) const {
    std::vector<size_t> idx(entries.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    if (k > 0 && k < static_cast<int>(keys.size()))
        std::stable_sort(idx.begin(), idx.end(),
                         [&](size_t a, size_t b) { return keys[k](entries[a]) < keys[k](entries[b]); });
    return idx;
}

// Returns -1 and moves the cursor on success, or 0 for a bad key index, an unknown mode or no such
// entry. A bad key index or mode leaves the cursor and its key as they were. The key text matters
// to 'D' alone, and out may be null when only the cursor should move.
template <class Entry>
int CGKeyedList<Entry>::read(char mode, int k, const std::string& key, Entry* out) {
    if (k < 0 || k >= static_cast<int>(keys.size())) return 0;
    if (k == 0) {
        // The entries stand in key-0 order: no order to build, and an
        // equal read is a binary search (the first entry at or after the
        // key begins with it when any does), so that large data sets stay
        // linear to fill and read.
        const long n = static_cast<long>(entries.size());
        // Continuing with 'N' or 'P' needs a cursor set on this same key. After a read on another
        // key the place counts as unset, so 'N' starts at the first entry and 'P' at the last.
        const long place = current_key == 0 ? current : -1;
        long want = -1;
        switch (mode) {
        case 'D': {
            const auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                             [&](const Entry& e, const std::string& kt) { return keys[0](e) < kt; });
            // Comparing only key.size() characters makes this a prefix match: "AB" finds "AB
            // L...". An empty key text matches the first entry of a non-empty list.
            if (at != entries.end() && keys[0](*at).compare(0, key.size(), key) == 0) want = at - entries.begin();
            break;
        }
        case 'F': want = n ? 0 : -1; break;
        case 'L': want = n - 1; break;
        case 'N': want = place < 0 ? 0 : place + 1; break;
        case 'P': want = place < 0 ? n - 1 : place - 1; break;
        default: return 0;
        }
        current_key = 0;
        if (want < 0 || want >= n) {
            // Running off either end unsets the cursor, so the walk can start over: with three
            // entries and the cursor at 2, 'N' wants 3 and returns 0, and the following 'N' gives
            // entry 0. A 'D' that finds nothing leaves current in place.
            if (mode != 'D') current = -1;
            return 0;
        }
        current = want;
        // The entry is copied, but shared pointers inside it still refer to the same data as the
        // stored entry.
        if (out) *out = entries[current];
        return -1;
    }
    // The order is built afresh on each read of a secondary key, so it can't go stale after a
    // write or erase, at the price of a sort per read.
    const std::vector<size_t> idx = order(k);
    long place = -1;  // position in idx of the entry read last on this key
    if (current >= 0 && k == current_key)
        for (size_t i = 0; i < idx.size(); ++i)
            if (static_cast<long>(idx[i]) == current) place = static_cast<long>(i);
    long want = -1;
    switch (mode) {
    case 'D':
        // A linear scan in key order, so among several entries that begin with the key text the
        // lowest-sorted one wins.
        for (size_t i = 0; i < idx.size() && want < 0; ++i)
            if (keys[k](entries[idx[i]]).compare(0, key.size(), key) == 0) want = static_cast<long>(i);
        break;
    case 'F': want = idx.empty() ? -1 : 0; break;
    case 'L': want = static_cast<long>(idx.size()) - 1; break;
    case 'N': want = place < 0 ? 0 : place + 1; break;
    case 'P': want = place < 0 ? static_cast<long>(idx.size()) - 1 : place - 1; break;
    default: return 0;
    }
    current_key = k;
    if (want < 0 || want >= static_cast<long>(idx.size())) {
        if (mode != 'D') current = -1;
        return 0;
    }
    // Turns the position back into an index in entries, the form that erase and the next read rely
    // on.
    current = static_cast<long>(idx[want]);
    if (out) *out = entries[current];
    return -1;
}

template <class Entry>
int CGKeyedList<Entry>::write(Entry entry) {
    const std::string k0 = keys[0](entry);
    // Finds the place behind all entries with an equal key, so duplicates keep their writing order
    // and an equal entry, if there is one, sits directly before it.
    auto at = std::upper_bound(entries.begin(), entries.end(), k0,
                               [&](const std::string& k, const Entry& e) { return k < keys[0](e); });
    // Only key 0 is checked for uniqueness; secondary keys may repeat even in a unique list. A
    // refused write leaves the list and the cursor unchanged.
    if (unique && at != entries.begin() && keys[0](*(at - 1)) == k0) return 0;
    at = entries.insert(at, std::move(entry));
    // The insertion shifts later entries by one, so an old cursor index could point at the wrong
    // entry. The cursor moves to the new entry instead.
    current_key = 0;
    current = at - entries.begin();
    return -1;
}

template <class Entry>
int CGKeyedList<Entry>::rewrite(Entry entry) {
    if (current < 0 || current >= static_cast<long>(entries.size())) return 0;
    // The old entry goes first so that an unchanged key doesn't collide with itself in a unique
    // list. Going through write also puts the entry in its right place when its key has changed.
    erase();
    return write(std::move(entry));
}

template <class Entry>
int CGKeyedList<Entry>::erase() {
    if (current < 0 || current >= static_cast<long>(entries.size())) return 0;
    entries.erase(entries.begin() + current);
    // The index would now name the following entry, so the cursor is unset. A second erase without
    // a read returns 0, and 'N' starts again from the first entry.
    current = -1;
    return -1;
}

template <class Entry>
void CGKeyedList<Entry>::clear() {
    entries.clear();
    current = -1;
    current_key = 0;
}

// The template's member functions are defined here and not in the header, so other source files
// can link only against the entry types instantiated in these lines. A new entry type needs its
// own line.
template struct CGKeyedList<CGSchemeEntry>;
template struct CGKeyedList<CGEntityEntry>;
template struct CGKeyedList<CGEJMapEntry>;
template struct CGKeyedList<CGEJPathEntry>;

// ------------------------------------------------------------ schemes

CGSchemeList* CGSchemeListNew() {
    auto* list = new (std::nothrow) CGSchemeList;
    if (!list) return nullptr;
    list->unique = true;
    // Padding each part to its full width keeps the parts aligned, so the order is by class, then
    // type, then priority, then scheme. Priorities compare as text: "05" comes before "10", but
    // "5" would come after it.
    list->keys = {[](const CGSchemeEntry& e) {
                      return padded(e.charge_class, 4) + padded(e.order_line, 1) + padded(e.priority, 4) +
                             padded(e.scheme, 4);
                  },
                  [](const CGSchemeEntry& e) { return padded(e.scheme, 4); }};
    return list;
}

void CGSchemeListFree(CGSchemeList* list) { delete list; }

// Reads on key 0 only; a null key is taken as empty text.
int CGSchemeListRead(CGSchemeList* list, char mode, const char* key, CGSchemeEntry* buffer) {
    return list ? list->read(mode, 0, key ? key : "", buffer) : 0;
}

int CGSchemeListWrite(CGSchemeList* list, const CGSchemeEntry& entry) { return list ? list->write(entry) : 0; }

int CGSchemeListRewrite(CGSchemeList* list, const CGSchemeEntry& entry) { return list ? list->rewrite(entry) : 0; }

void CGSchemeListClear(CGSchemeList* list) {
    if (list) list->clear();
}

// Unlike a 'D' read this needs the whole 13-character key to match, so a partial key doesn't
// remove the first entry that begins with it. The cursor is set by hand because erase works
// through it.
int CGSchemeListRemove(CGSchemeList* list, const char* key) {
    if (!list || !key) return 0;
    for (size_t i = 0; i < list->entries.size(); ++i)
        if (list->keys[0](list->entries[i]) == padded_key(key)) {
            list->current = static_cast<long>(i);
            return list->erase();
        }
    return 0;
}

// The buffer needs 14 bytes: 13 characters and the end mark. Class "FRT", type "L", priority "10"
// and scheme "A1" give "FRT L10  A1  ". Overlong parts are cut, so later parts stay at their
// offsets.
void CGSchemeKey(char* buffer, const char* charge_class, const char* type, const char* priority, const char* scheme) {
    std::snprintf(buffer, 14, "%-4.4s%-1.1s%-4.4s%-4.4s", charge_class ? charge_class : "", type ? type : "",
                  priority ? priority : "", scheme ? scheme : "");
}

// The outputs need 5, 2, 5 and 5 bytes. They keep their padding blanks, so the parts can be joined
// again into the same key.
void CGSplitRef(const char* key, char* charge_class, char* type, char* priority, char* scheme) {
    const std::string k = padded_key(key);
    std::snprintf(charge_class, 5, "%s", k.substr(0, 4).c_str());
    std::snprintf(type, 2, "%s", k.substr(4, 1).c_str());
    std::snprintf(priority, 5, "%s", k.substr(5, 4).c_str());
    std::snprintf(scheme, 5, "%s", k.substr(9, 4).c_str());
}

// The caller owns the returned list and frees it with CGSchemeListFree. An option without matching
// rows gives an empty list, while null means that an allocation, a group row or a scheme lookup
// failed; a partly filled list is not handed out.
CGSchemeList* CGLoadSchemes(const char* option, ll_list* classes) {
    CGSchemeList* list = CGSchemeListNew();
    if (!list) return nullptr;
    errcode_kept kept;
    std::deque<std::string> queue;  // the groups to expand, breadth first
    std::set<std::string> queued;   // every group queued once: a group inside itself ends the walk
    char option_key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(option_key, sizeof option_key, "%-20.20s", option ? option : "");
    const std::string option_name(option_key, 20);
    cgoptnam_row orow{};
    // If the 'D' read brings no row, an 'N' read is tried. That row may belong to another option,
    // which is why the loop compares the full 20-character name before using it, and again after
    // each step.
    bool got = FileRead(CG_OPTIONS_FILE, 1, 'D', 1, option_key, 0, &orow, 0) && errcode == 0;
    if (!got) got = FileRead(CG_OPTIONS_FILE, 1, 'N', 1, option_key, 0, &orow, 0) && errcode == 0;
    for (; got && std::memcmp(orow.option_name, option_name.data(), 20) == 0;
         got = FileRead(CG_OPTIONS_FILE, 1, 'N', 1, option_key, 0, &orow, 0) && errcode == 0) {
        const std::string group = padded(orow.group_code, 20);
        // Padding the code gives equal groups equal text in the set. If A holds B and B holds A, A
        // queues B, but B's row for A is refused by the set and the queue runs empty.
        if (queued.insert(group).second) queue.push_back(group);
    }
    while (!queue.empty()) {
        const std::string group = queue.front();
        queue.pop_front();
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", group.c_str());
        cggrpsch_row grow{};
        bool more = FileRead(CG_GROUPS_FILE, 1, 'D', 1, key, 0, &grow, 0) && errcode == 0;
        if (!more) more = FileRead(CG_GROUPS_FILE, 1, 'N', 1, key, 0, &grow, 0) && errcode == 0;
        // Walks the rows of one group and stops at the first row of another. A continue in the
        // body still runs the loop's next read.
        for (; more && std::memcmp(grow.group_code, group.data(), 20) == 0;
             more = FileRead(CG_GROUPS_FILE, 1, 'N', 1, key, 0, &grow, 0) && errcode == 0) {
            const std::string member = padded(grow.member_code, 20);
            if (grow.group_flag[0] == 'G') {
                if (queued.insert(member).second) queue.push_back(member);
                continue;
            }
            // A flag other than 'G' or 'S' gives up the whole load, so that charges aren't worked
            // out from an incomplete set of schemes.
            if (grow.group_flag[0] != 'S') {
                CGReportError(fmsg("bad_grpsch_flag", trimmed(group + member), std::string(1, grow.group_flag[0])));
                CGSchemeListFree(list);
                return nullptr;
            }
            char skey[RECORD_KEY_MAX + 1] = {};
            // The member code field holds up to 20 characters, but a scheme code has four, so only
            // the first four form the key.
            std::snprintf(skey, sizeof skey, "%-4.4s", member.c_str());
            cgchgsch_row scheme{};
            if (!FileRead(CG_SCHEMES_FILE, 1, 'D', 1, skey, 0, &scheme, 0) || errcode != 0) {
                CGReportError(fmsg("no_charge_scheme", trimmed(member)));
                CGSchemeListFree(list);
                return nullptr;
            }
            char charge_class[8] = {};
            std::snprintf(charge_class, sizeof charge_class, "%s", scheme.charge_class);
            const std::string priority = trimmed(scheme.priority);
            // Schemes whose class the class list doesn't yield are left out, as are those with
            // priority "M", "XM" or "X". The priority is trimmed first because the field is padded
            // and would not equal the short texts.
            if (!CGListRead(classes, 'D', charge_class) || priority == "M" || priority == "XM" || priority == "X")
                continue;
            CGSchemeEntry entry;
            char k[16] = {};
            CGSchemeKey(k, scheme.charge_class, scheme.order_line, scheme.priority, skey);
            // Building the key and splitting it again fills the entry with blank-padded fields of
            // the exact widths. The manual rate fields stay empty here.
            CGSplitRef(k, entry.charge_class, entry.order_line, entry.priority, entry.scheme);
            // The result is ignored on purpose: a scheme reached through two groups has the same
            // key 0, and the unique list refuses the second copy.
            list->write(entry);
        }
    }
    return list;
}

// ------------------------------------------------------------ entities

CGEntityList* CGEntityListNew() {
    auto* list = new (std::nothrow) CGEntityList;
    if (!list) return nullptr;
    // The unique flag stays false, so the same entity and row key can be held more than once, in
    // the order added.
    list->keys = {[](const CGEntityEntry& e) { return padded(e.name, 20) + padded(e.key, 40); },
                  [](const CGEntityEntry& e) { return padded(e.name, 20); }};
    return list;
}

void CGEntityListFree(CGEntityList* list) { delete list; }

int CGEntityListRead(CGEntityList* list, char mode, int key_index, const char* key, CGEntityEntry* buffer) {
    return list ? list->read(mode, key_index, key ? key : "", buffer) : 0;
}

int CGEntityListAdd(CGEntityList* list, const CGEntityEntry& entry) { return list ? list->write(entry) : 0; }

int CGEntityListRewrite(CGEntityList* list, const CGEntityEntry& entry) { return list ? list->rewrite(entry) : 0; }

void CGEntityListClear(CGEntityList* list) {
    if (list) list->clear();
}

// The 'D' read places the cursor that erase uses. Since it matches by prefix, a short key removes
// the first entry that begins with it.
int CGEntityListRemove(CGEntityList* list, int key_index, const char* key) {
    if (!list || !list->read('D', key_index, key ? key : "", nullptr)) return 0;
    return list->erase();
}

// The buffer needs 61 bytes, for 20 + 40 characters and the end mark.
void CGEntityListKey(char* buffer, const char* name, const char* key) {
    std::snprintf(buffer, 61, "%-20.20s%-40.40s", name ? name : "", key ? key : "");
}

// The outputs need 21 and 41 bytes and keep their trailing blanks. Resizing to 60 first keeps
// substr in range for short or null keys.
void CGSplitEntityKey(const char* key, char* name, char* entity_key) {
    std::string k = key ? key : "";
    k.resize(60, ' ');
    std::snprintf(name, 21, "%s", k.substr(0, 20).c_str());
    std::snprintf(entity_key, 41, "%s", k.substr(20, 40).c_str());
}

// ------------------------------------------------------------ entity joins

CGEJMapList* CGEJMapListNew() {
    auto* list = new (std::nothrow) CGEJMapList;
    if (!list) return nullptr;
    // Makes a join table appear at most once on the map, while several joins may share a link
    // table.
    list->unique = true;
    list->keys = {[](const CGEJMapEntry& e) { return padded(e.join_table, 20); },
                  [](const CGEJMapEntry& e) { return padded(e.link_table, 20); }};
    return list;
}

void CGEJMapListFree(CGEJMapList* list) { delete list; }

int CGEJMapListRead(CGEJMapList* list, char mode, int key_index, const char* key, CGEJMapEntry* buffer) {
    return list ? list->read(mode, key_index, key ? key : "", buffer) : 0;
}

int CGEJMapListWrite(CGEJMapList* list, const CGEJMapEntry& entry) { return list ? list->write(entry) : 0; }

int CGEJMapListRewrite(CGEJMapList* list, const CGEJMapEntry& entry) { return list ? list->rewrite(entry) : 0; }

void CGEJMapListClear(CGEJMapList* list) {
    if (list) list->clear();
}

int CGEJMapListRemove(CGEJMapList* list, int key_index, const char* key) {
    if (!list || !list->read('D', key_index, key ? key : "", nullptr)) return 0;
    return list->erase();
}

CGEJPathList* CGEJPathListNew() {
    auto* list = new (std::nothrow) CGEJPathList;
    if (!list) return nullptr;
    // Level text sorts correctly as long as it has two digits: "02" comes before "10".
    list->keys = {[](const CGEJPathEntry& e) { return padded(e.level, 2); },
                  [](const CGEJPathEntry& e) { return padded(e.join_table, 20); }};
    return list;
}

void CGEJPathListFree(CGEJPathList* list) { delete list; }

int CGEJPathListRead(CGEJPathList* list, char mode, int key_index, const char* key, CGEJPathEntry* buffer) {
    return list ? list->read(mode, key_index, key ? key : "", buffer) : 0;
}

int CGEJPathListWrite(CGEJPathList* list, const CGEJPathEntry& entry) { return list ? list->write(entry) : 0; }

int CGEJPathListRewrite(CGEJPathList* list, const CGEJPathEntry& entry) { return list ? list->rewrite(entry) : 0; }

void CGEJPathListClear(CGEJPathList* list) {
    if (list) list->clear();
}

int CGEJPathListRemove(CGEJPathList* list, int key_index, const char* key) {
    int erased = 0;
    while (list && list->read('D', key_index, key ? key : "", nullptr) && list->erase()) erased = -1;
    return erased;
}

// The buffer needs 3 bytes. 7 becomes "07", which keeps levels in number order as text; a number
// above 99 is cut to its first two characters.
void CGLevelText(char* buffer, int n) { std::snprintf(buffer, 3, "%02d", n); }

// "07" gives 7 and "12AB" gives 12. Null or text that doesn't start with a number gives 0.
int CGLevelNumber(const char* text) {
    if (!text) return 0;
    char two[3] = {};
    std::snprintf(two, sizeof two, "%.2s", text);
    return std::atoi(two);
}

void CGTableKey(char* buffer, const char* name) { std::snprintf(buffer, 21, "%-20.20s", name ? name : ""); }

// The reverse of CGTableKey: the padding goes, so "ORDERS" followed by blanks comes back as
// "ORDERS". The name buffer needs 21 bytes.
void CGTableName(const char* key, char* name) {
    std::snprintf(name, 21, "%s", trimmed(std::string(key ? key : "").substr(0, 20)).c_str());
}

// ------------------------------------------------------------ dumps

void PopClassList(ll_list* list) {
    // Tested first, so that with debugging off the dump costs no walk through the list.
    if (!CGDebugEnabled()) return;
    if (!list) {
        CGTrace("PopClassList: Class list not created!\n");
        return;
    }
    CGTrace("Number of charge classes in list [%d]\n", list->count);
    char code[8] = {};
    int n = 0;
    for (int first = 1; CGListNextCode(list, code, &first);) CGTrace("Link %d: Class [%s]\n", ++n, code);
}

void PopChgSchemeList(const CGSchemeList* list) {
    if (!CGDebugEnabled()) return;
    if (!list) {
        CGTrace("PopChgSchemeList: Charge scheme list not created\n");
        return;
    }
    CGTrace("PopChgSchemeList: Number of schemes in list [%d]\n", static_cast<int>(list->entries.size()));
    int n = 0;
    // Walks entries directly instead of calling read, so tracing doesn't disturb the cursor of a
    // caller in the middle of a read loop.
    for (const CGSchemeEntry& e : list->entries)
        CGTrace("Link %3d: Class [%s] Type [%s] Priority [%s] Scheme [%s]\n", ++n, e.charge_class, e.order_line,
                e.priority, e.scheme);
}

void PopEntityList(const CGEntityList* list) {
    if (!CGDebugEnabled()) return;
    if (!list) {
        CGTrace("PopEntityList: Entity list not created\n");
        return;
    }
    int n = 0;
    for (const CGEntityEntry& e : list->entries)
        CGTrace("PopEntityList: Link [%d], Entity/Key [%s/%s]\n", ++n, e.name, e.key);
}

namespace {

void dump_columns(const CGJoinColumns& c) {
    CGTrace("\tCOLUMNS:\n");
    // The size test comes before the name test, so a full set of eight columns ends the loop
    // without reading past the array.
    for (size_t i = 0; i < c.names.size() && !c.names[i].empty(); ++i)
        CGTrace("\t\tColumn: [%s], From: [%d], To: [%d]\n", c.names[i].c_str(), c.from[i], c.to[i]);
}

}  // namespace

void PopEJMAPList(const CGEJMapList* list) {
    if (!CGDebugEnabled()) return;
    if (!list) {
        CGTrace("PopEJMAPList: Entity join map not created\n");
        return;
    }
    CGTrace("PopEJMAPList: Number of links on map [%d]\n", static_cast<int>(list->entries.size()));
    int n = 0;
    // Shows the links in key-0 order, by join table, which need not be the order in which they
    // were written.
    for (const CGEJMapEntry& e : list->entries) {
        CGTrace("PopEJMAPList: MAP INFORMATION ...\n");
        CGTrace("\tLink       : [%d]\n", ++n);
        CGTrace("\tJoin table : [%s]\n", e.join_table);
        CGTrace("\tLink table : [%s]\n", e.link_table);
        CGTrace("\tOM/OO Join : [%s]\n", e.one_to_many ? "OM" : "OO");
        CGTrace("\tKey length : [%d]\n", e.key_length);
        CGTrace("\tJoin index : [%d]\n", e.join_index);
        CGTrace("\tRequired?  : [%s]\n", e.required ? "TRUE" : "FALSE");
        dump_columns(e.columns);
    }
}

void PopEJPATHList(const CGEJPathList* list) {
    if (!CGDebugEnabled()) return;
    if (!list) {
        CGTrace("PopEJPATHList: Entity join path not created\n");
        return;
    }
    CGTrace("PopEJPATHList: Number of links on path [%d]\n", static_cast<int>(list->entries.size()));
    int n = 0;
    // Shows the path by level, and links on the same level in the order they were written.
    for (const CGEJPathEntry& e : list->entries) {
        CGTrace("PopEJPATHList: PATH INFORMATION ...\n");
        CGTrace("\tLink       : [%d]\n", ++n);
        CGTrace("\tLevel      : [%s]\n", e.level);
        CGTrace("\tJoin table : [%s]\n", e.join_table);
        CGTrace("\tLink table : [%s]\n", e.link_table);
        CGTrace("\tOM/OO Join : [%s]\n", e.one_to_many ? "OM" : "OO");
        CGTrace("\tKey length : [%d]\n", e.key_length);
        CGTrace("\tJoin index : [%d]\n", e.join_index);
        dump_columns(e.columns);
    }
}
