/*
 * Turns the header rows (619) and detail rows (620) of a master entity into a map of joinable
 * tables, and turns marks on that map into an ordered path of joins. CGBuildEJMap makes a map, and
 * CGGetEJMap hands out a cached one or builds it. VerifyTokensAgainstEJMap then sets the required
 * flags, and CGMakeEJPath uses them up while it writes the path level by level. The flags live on
 * the map itself, which may be shared through the cache, so each verification has to be followed
 * by its path before the next expression marks the same map.
 */
#include "sales/charges/entity_join_map.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/dictionary.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/expression_elements.h"

namespace {

// The mode stays -1 until a load has finished, so a cache that is still being filled matches no
// mode a caller would ask for.
struct MapCache {
    int mode = -1;
    std::map<std::string, CGEJMapList*> maps;  // by the 20-character name
};
// Null means nothing is loaded. The cache owns the maps it points to, and CGFreeEJMaps releases
// them with it.
MapCache* cache = nullptr;

// Cuts at width and fills with spaces, so "AB" at width 5 becomes "AB" and three spaces. It reads
// at most width characters, which lets it take fields straight from a row where no terminator
// follows. Names are compared with both sides padded, so trailing spaces make no difference.
std::string padded(const char* text, size_t width) {
    std::string s(text ? text : "", text ? strnlen(text, width) : 0);
    s.resize(width, ' ');
    return s;
}

// The counterpart of padded for names that go to the dictionary, into entries or into messages. A
// field of nothing but spaces comes out empty.
std::string trimmed(const char* text, size_t width) {
    std::string s(text ? text : "", text ? strnlen(text, width) : 0);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Copied byte by byte because the integers of a row may stand at odd offsets, such as 89 and 93 in
// a detail row.
int32_t get_i32(const char* at) {
    int32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Ties db_undescribe to the last holder of the description. CGAddPathEntry and CGMakeEJPath share
// the same pointer with the path, so a description stays usable there even after the map has gone.
std::shared_ptr<const void> owned_description(db_description* d) {
    return std::shared_ptr<const void>(d, [](const void* p) {
        db_undescribe(static_cast<db_description*>(const_cast<void*>(p)));
    });
}

// The map entry of a join table, or null.
CGEJMapEntry* entry_of(CGEJMapList* map, const std::string& table) {
    const std::string key = padded(table.c_str(), 20);
    for (CGEJMapEntry& e : map->entries)
        if (padded(e.join_table, 20) == key) return &e;
    return nullptr;
}

// The entries whose link table is table, in key-1 order.
std::vector<size_t> hanging_from(const CGEJMapList* map, const std::string& table) {
    // Gives indexes into map->entries rather than entries, so the callers can change the flags of
    // the entries they reach.
    const std::string key = padded(table.c_str(), 20);
    std::vector<size_t> out;
    for (size_t i : map->order(1))
        if (padded(map->entries[i].link_table, 20) == key) out.push_back(i);
    return out;
}

void report(const std::string& text) { SyslogErrorMsg(text.c_str()); }

void free_map(CGEJMapList* map) { CGEJMapListFree(map); }

}  // namespace

void SyslogErrorMsg(const char* text) {
    const std::string t = text ? text : "";
    if (CGDebugEnabled()) {
        errcode_kept kept;
        poplist({"cgejmap: SyslogErrorMsg", t});
    }
    printlog(t);
}

// Writes the master's own entry first, then one entry for each header row of the master with its
// detail rows folded in. Any fault in a row gives up the whole map; a partly built one is not
// returned. The map belongs to the caller.
CGEJMapList* CGBuildEJMap(const char* entity) {
    const std::string name = trimmed(entity, 20);
    db_description* master = db_describe(name.c_str(), 0);
    if (!master) {
        report(fmsg("master_ent_not_in_dd", name));
        return nullptr;
    }
    CGEJMapList* map = CGEJMapListNew();
    // No shared pointer holds the description yet at this point, so it has to be released by hand.
    if (!map) {
        db_undescribe(master);
        return nullptr;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is 43 characters: the master in 20, a blank join table in 20, and "001". The blank
    // join names the master's own row, which sorts ahead of the rows of its joins.
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s%-*.*s", 20, 20, name.c_str(), 20, 20, "", 3, 3, "001");
    char head[CG_EJHEAD_ROW] = {};
    CGEJMapEntry own;
    std::snprintf(own.join_table, sizeof own.join_table, "%s", name.c_str());
    own.description = owned_description(master);
    // The master's row may be absent; its key number is then 1. The bytes at offset 44 are used
    // only after a successful read.
    own.join_index = FileRead(CG_EJHEAD_FILE, 1, 'D', 1, key, 0, head, 0) && errcode >= 0 ? get_i32(head + 44) : 1;
    CGEJMapListWrite(map, own);
    for (;;) {
        std::memset(head, 0, sizeof head);
        if (!FileRead(CG_EJHEAD_FILE, 1, 'N', 1, key, 0, head, 0) || errcode < 0) break;
        // Rows come in key order, so the first row of another master ends the joins of this one.
        if (padded(head, 20) != padded(name.c_str(), 20)) break;
        // Limited to the 43 key characters, because binary integers follow them in the row.
        const std::string row_text(head, strnlen(head, 43));
        if (std::memcmp(head + 40, "001", 3) != 0) {
            report(fmsg("bad_seqno_on_cgejhd", row_text));
            free_map(map);
            return nullptr;
        }
        const std::string join = trimmed(head + 20, 20);
        // Tables are looked up on the map by name alone, so a join named like the master could not
        // be told apart from it.
        if (join == name) {
            report(fmsg("join_same_as_master", row_text));
            free_map(map);
            return nullptr;
        }
        db_description* joined = db_describe(join.c_str(), 0);
        if (!joined) {
            report(fmsg("join_table_not_in_dd", join));
            free_map(map);
            return nullptr;
        }
        CGEJMapEntry e;
        std::snprintf(e.join_table, sizeof e.join_table, "%s", join.c_str());
        // From here the entry owns the description, and the early returns below release it when
        // the entry goes out of scope.
        e.description = owned_description(joined);
        e.one_to_many = head[56] == 'Y' ? -1 : 0;
        e.key_length = get_i32(head + 48);
        e.join_index = get_i32(head + 44);
        // The detail rows of this join, in key order, after the header's key.
        char dkey[RECORD_KEY_MAX + 1] = {};
        // The detail rows of a join share these 43 leading bytes with their header. The rest of
        // the key is left zero, so when no row has exactly this key the next one in order is
        // taken.
        std::memcpy(dkey, head, 43);
        char det[CG_EJDET_ROW] = {};
        bool more = FileRead(CG_EJDET_FILE, 1, 'D', 1, dkey, 0, det, 0) && errcode >= 0;
        if (!more) more = FileRead(CG_EJDET_FILE, 1, 'N', 1, dkey, 0, det, 0) && errcode >= 0;
        int taken = 0;
        for (; more && std::memcmp(det, head, 43) == 0;
             more = FileRead(CG_EJDET_FILE, 1, 'N', 1, dkey, 0, det, 0) && errcode >= 0) {
            // Eight rows fill the column arrays. The check comes before the store, so a join with
            // exactly eight passes and the ninth row is the fault.
            if (taken == 8) {
                report(fmsg("ex_details_on_cgejdt", row_text));
                free_map(map);
                return nullptr;
            }
            // Each detail row sets the link table again, so the entry carries the one of its last
            // row.
            std::snprintf(e.link_table, sizeof e.link_table, "%s", trimmed(det + 47, 20).c_str());
            e.columns.names[static_cast<size_t>(taken)] = trimmed(det + 68, 20);
            // Only the low byte of a position is kept.
            e.columns.from[static_cast<size_t>(taken)] = static_cast<signed char>(get_i32(det + 89) & 0xff);
            e.columns.to[static_cast<size_t>(taken)] = static_cast<signed char>(get_i32(det + 93) & 0xff);
            ++taken;
        }
        // Without a detail row the link table would stay empty, and an empty link table is how the
        // master entry is recognised by CGMarkRequiredPath and CGMakeEJPath.
        if (taken == 0) {
            report(fmsg("no_details_on_cgejdt", row_text));
            free_map(map);
            return nullptr;
        }
        if (!CGEJMapListWrite(map, e)) {
            // The same join twice cannot come from one unique key; a
            // refused write is a fault of the map all the same.
            report(fmsg("join_same_as_master", row_text));
            free_map(map);
            return nullptr;
        }
    }
    return map;
}

int CGLoadEJMaps(int mode) {
    // Maps already handed out stay valid on this return. A different mode frees them below, so
    // pointers from the earlier cache must not be used after it.
    if (cache && cache->mode == mode) return -1;
    if (cache) CGFreeEJMaps();
    cache = new MapCache;
    // The names go in first with null maps; the loop below then fills each slot in place.
    if (mode == 0) {
        cache->maps[padded("sop_order_header", 20)] = nullptr;
        cache->maps[padded("sop_order_detail", 20)] = nullptr;
    }
    bool failed = false;
    for (auto& [name, map] : cache->maps) {
        map = CGBuildEJMap(name.c_str());
        if (!map) {
            failed = true;
            break;
        }
    }
    // All or nothing: if the second map cannot be built, the first is freed too. A mode that adds
    // no names ends here as well, with 0 and no cache.
    if (failed || cache->maps.empty()) {
        CGFreeEJMaps();
        return 0;
    }
    cache->mode = mode;
    return 1;
}

void CGFreeEJMaps() {
    if (!cache) return;
    for (auto& [name, map] : cache->maps) CGEJMapListFree(map);
    delete cache;
    cache = nullptr;
}

bool CGEJMapsLoaded() { return cache != nullptr; }

// Compares addresses, not names. A caller can use it to decide whether a map from CGGetEJMap is
// its own to free.
bool CGEJMapCached(const CGEJMapList* map) {
    if (!cache || !map) return false;
    for (const auto& [name, m] : cache->maps)
        if (m == map) return true;
    return false;
}

CGEJMapList* CGGetEJMap(const char* entity) {
    // Trimmed and then padded, so the key has the same 20-character form whether or not the
    // caller's name carries trailing spaces.
    const std::string key = padded(trimmed(entity, 20).c_str(), 20);
    if (cache) {
        auto it = cache->maps.find(key);
        if (it != cache->maps.end() && it->second) return it->second;
    }
    CGEJMapList* map = CGBuildEJMap(entity);
    // A map stored here passes to the cache and must not be freed by the caller. A failed build is
    // not stored, so the next request tries again and reports again.
    if (map && cache) cache->maps[key] = map;
    return map;
}

void CGClearRequired(CGEJMapList* map) {
    if (!map) return;
    for (CGEJMapEntry& e : map->entries) e.required = false;
}

// Climbs from the table through the link tables and marks each entry on the way. After a return of
// 0 the entries passed so far keep their marks, so the caller has to run CGClearRequired before
// marking again.
int CGMarkRequiredPath(const char* table, CGEJMapList* map) {
    const std::string asked = trimmed(table, 20);
    CGEJMapEntry* e = map ? entry_of(map, asked) : nullptr;
    if (!e) {
        report(fmsg("bad_required_table", asked));
        return 0;
    }
    // A marked entry had its way to the master marked by an earlier call, so the climb need not be
    // repeated. This holds only while failed climbs are cleared.
    if (e->required) return -1;
    e->required = true;
    // The climb ends at the entry with an empty link table, the master. Two tables that link to
    // each other would go round for ever; the hundredth step reports them instead.
    for (int steps = 1; e->link_table[0]; ++steps) {
        if (steps > CG_EJ_MAX_LINKS) {
            report(fmsg("no_path_to_master", asked));
            return 0;
        }
        const std::string link = trimmed(e->link_table, 20);
        e = entry_of(map, link);
        if (!e) {
            report(fmsg("bad_required_table", link));
            return 0;
        }
        e->required = true;
    }
    return -1;
}

namespace {

// Stops at the first token that fails, so one fault is reported for the list. A token counts only
// if it has both a table and a first column; others pass without an entry on the map.
int verify(const char* group, const CGTokenList* tokens, CGEJMapList* map) {
    int result = -1;
    if (!tokens) return result;
    for (const CGToken& t : tokens->tokens) {
        if (result == 0) break;
        if (std::strncmp(t.level, group, 3) != 0) continue;
        if (t.table[0] && t.columns[0][0]) result = CGMarkRequiredPath(t.table, map);
        // A failed verification of the parts clears every mark; the outer
        // one goes on marking from there.
        if (t.sub_tokens && !verify("000", t.sub_tokens.get(), map)) CGClearRequired(map);
    }
    return result;
}

}  // namespace

int VerifyTokensAgainstEJMap(const char* group, const CGTokenList* tokens, CGEJMapList* map) {
    const int result = verify(group ? group : "000", tokens, map);
    if (result == 0) CGClearRequired(map);
    return result;
}

void CGAddPathEntry(const char* level, CGEJPathList* path, const CGEJMapEntry& entry) {
    CGEJPathEntry p;
    std::snprintf(p.level, sizeof p.level, "%.2s", level);
    std::snprintf(p.join_table, sizeof p.join_table, "%s", entry.join_table);
    p.table_handle = 0;
    p.description = entry.description;
    std::snprintf(p.link_table, sizeof p.link_table, "%s", entry.link_table);
    p.one_to_many = entry.one_to_many;
    p.key_length = entry.key_length;
    p.join_index = entry.join_index;
    // Columns fill from the front, so the first empty name ends the copy.
    for (size_t i = 0; i < p.columns.names.size() && !entry.columns.names[i].empty(); ++i) {
        p.columns.names[i] = entry.columns.names[i];
        p.columns.from[i] = entry.columns.from[i];
        p.columns.to[i] = entry.columns.to[i];
    }
    CGEJPathListWrite(path, p);
}

// Goes depth first: an entry is written, then whatever hangs from it, before the next neighbour.
// Neighbours follow key 1, so charge_criteria comes before charge_options whatever order their
// rows were written in. One-to-many joins keep their marks for CGFindOMJoin.
void CGAddOOLinks(const char* table, const char* level, CGEJMapList* map, CGEJPathList* path) {
    for (size_t i : hanging_from(map, trimmed(table, 20))) {
        CGEJMapEntry& e = map->entries[i];
        if (!e.required || e.one_to_many) continue;
        // Cleared before the recursion, so an entry goes on the path once and links that run in a
        // circle come to an end.
        e.required = false;
        CGAddPathEntry(level, path, e);
        const std::string joined = e.join_table;
        CGAddOOLinks(joined.c_str(), level, map, path);
    }
}

// Looks at every table already written at the level, so CGAddOOLinks has to finish that level
// first. A second marked one-to-many join is a fault because a level has room for one successor.
int CGFindOMJoin(const char* level, CGEJMapList* map, CGEJPathList* path, char* next) {
    next[0] = '\0';
    int result = -1;
    std::vector<std::string> tables;
    for (const CGEJPathEntry& p : path->entries)
        if (std::strncmp(p.level, level, 2) == 0) tables.push_back(p.join_table);
    for (const std::string& t : tables) {
        for (size_t i : hanging_from(map, t)) {
            const CGEJMapEntry& e = map->entries[i];
            if (!e.required || !e.one_to_many) continue;
            if (!next[0]) {
                std::snprintf(next, 21, "%s", e.join_table);
            } else {
                report(fmsg("multiple_om_joins"));
                result = 0;
                break;
            }
        }
        if (result == 0) break;
    }
    // After the fault the first join found is still written; CGMakeEJPath then drops the whole
    // path.
    if (next[0]) {
        CGEJMapEntry* e = entry_of(map, next);
        e->required = false;
        char below[3];
        CGLevelText(below, CGLevelNumber(level) + 1);
        CGAddPathEntry(below, path, *e);
    }
    return result;
}

CGEJPathList* CGMakeEJPath(CGEJMapList* map) {
    if (!map) return nullptr;
    CGEJMapEntry* master = nullptr;
    // The master is the entry that hangs from nothing, the first such in key order.
    for (size_t i : map->order(1))
        if (!map->entries[i].link_table[0]) {
            master = &map->entries[i];
            break;
        }
    if (!master) {
        report(fmsg("master_not_on_ejmap"));
        CGClearRequired(map);
        return nullptr;
    }
    // The master heads the path whether or not a token named it, so its mark is taken here.
    master->required = false;
    CGEJPathList* path = CGEJPathListNew();
    if (!path) {
        CGClearRequired(map);
        return nullptr;
    }
    CGEJPathEntry top;
    CGLevelText(top.level, 1);
    std::snprintf(top.join_table, sizeof top.join_table, "%s", master->join_table);
    top.table_handle = 0;
    top.description = master->description;
    top.join_index = master->join_index;
    CGEJPathListWrite(path, top);
    char current[21];
    std::snprintf(current, sizeof current, "%s", master->join_table);
    // Current holds the table that opens the level, and CGFindOMJoin replaces it with the next one
    // or empties it. With cg_token and charge_options marked under charge_schemes, the first turn
    // writes charge_options at "01" and charge_scheme_rules at "02"; the second adds cg_token at
    // "02" and finds nothing further.
    for (int counter = 1; current[0];) {
        char level[3];
        CGLevelText(level, counter++);
        const std::string table = current;
        CGAddOOLinks(table.c_str(), level, map, path);
        if (!CGFindOMJoin(level, map, path, current)) {
            CGClearRequired(map);
            CGEJPathListFree(path);
            return nullptr;
        }
    }
    // Written entries have lost their marks, so one still set belongs to a table that no level
    // reached.
    for (const CGEJMapEntry& e : map->entries)
        if (e.required) {
            report(fmsg("table_not_included", trimmed(e.join_table, 20)));
            CGClearRequired(map);
            CGEJPathListFree(path);
            return nullptr;
        }
    return path;
}

// Takes the first sum token of the group and searches a token's parts before the token itself. The
// number is read after the first three characters of the text: a 2 there gives level 2, and no
// number gives level 1. So 0 is left to mean that no sum token was found.
int CGFindSumLevel(const char* group, const CGTokenList* tokens) {
    if (!tokens) return 0;
    for (const CGToken& t : tokens->tokens) {
        if (std::strncmp(t.level, group, 3) != 0) continue;
        if (t.sub_tokens)
            if (const int inner = CGFindSumLevel("000", t.sub_tokens.get())) return inner;
        if (t.kind == 10) {
            const int n = t.text.size() > 3 ? std::atoi(t.text.c_str() + 3) : 0;
            return n == 0 ? 1 : n;
        }
    }
    return 0;
}

int CGCheckSumLevel(const char* group, const CGTokenList* tokens, const CGEJPathList* path) {
    // The last entry has the deepest level because the path is written from level 1 downwards.
    const int deepest = path && !path->entries.empty() ? CGLevelNumber(path->entries.back().level) : 0;
    const int sum = CGFindSumLevel(group, tokens);
    if (sum == 0) return deepest;
    // On a path of two levels, sum level 3 is refused and 2 is returned as it is.
    if (sum > deepest) {
        report(fmsg("sum_level_too_big"));
        return 0;
    }
    return sum;
}
