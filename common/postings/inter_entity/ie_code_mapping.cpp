/*
 * Maps a code by reading the plan's header, running the plan's pattern rows past one matching step
 * and building the new code from the best row or the header's defaults. The rows come from the
 * table or from a list in memory, which is filled at the first lookup and keeps its own position
 * between calls. A second list ties column-mapping names to transaction types; it must be set up
 * before names are added, and its lookups answer 0 while it does not exist. Both lists are shared
 * by all callers.
 */
#include "common/postings/inter_entity/ie_code_mapping.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/inter_entity/ie_companies.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "tables/inter_entity.h"
#include "tables/ledger_services.h"

namespace {

constexpr int HEADER_FILE = 427;  // gcmaph.m
constexpr int DETAIL_FILE = 428;  // gcmapd.m
constexpr int PATTERN_WIDTH = 16;
constexpr int PATTERN_KEY = 20;   // plan and pattern
// The result fields run to the end of the row: 39 + 54 = 93, the size of an entry.
constexpr int RESULT_AT = 39;

static_assert(sizeof(gcmapd_row) == IE_MAP_ENTRY);

// ---------------------------------------------------------------- pattern rows in memory

ll_list g_cache{};
// Kept apart from the list's state, because op 1 creates the list without reading rows into it.
bool g_loaded = false;
char g_entry[IE_MAP_ENTRY];

void cache_create() {
    if (g_cache.state == LL_CREATED) return;
    g_cache = ll_list{};
    g_cache.data_size = IE_MAP_ENTRY;
    g_cache.dup_mode = 'U';
    g_cache.key_count = 1;
    g_cache.key_length[0] = PATTERN_KEY + 1;
    ll_create(&g_cache);
    g_loaded = false;
}

void cache_load() {
    char key[RECORD_KEY_MAX] = {};
    gcmapd_row row{};
    for (char mode = 'F'; FileRead(DETAIL_FILE, 1, mode, 1, key, 0, &row, 0) && errcode >= 0; mode = 'N') {
        ll_write_quiet(&g_cache, &row);
        row = gcmapd_row{};
    }
    g_loaded = true;
}

// ---------------------------------------------------------------- matching

struct pattern_match {
    bool matched = false;
    int wildcards = 0;
    std::string captured;
};

// Compares position by position over the trimmed pattern, reading a shorter code as if followed by
// blanks. Code characters beyond the pattern are not looked at, so "41" matches "4105". Pattern
// "4!0?" matches "4105" with two wildcards and captures "5". A blank inside the pattern, or a
// blank pattern, gives no match.
pattern_match match(const gcmapd_row& row, const std::string& code) {
    pattern_match m;
    const std::string pattern(rtrim(std::string_view(row.pattern, sizeof row.pattern)));
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char p = pattern[i];
        const char c = i < code.size() ? code[i] : ' ';
        if (p == ' ') return m;
        if (p == '!' || p == '?') {
            ++m.wildcards;
            if (p == '?') m.captured += c;
        } else if (p != c) {
            return m;
        }
    }
    m.matched = !pattern.empty();
    return m;
}

// Takes the captured characters in turn, not by position: "9?0?" with "57" gives "9507", with "5"
// alone "950?". A '?' behind the first 16 characters stays as it is.
std::string filled_template(const char* tmpl, size_t width, const std::string& captured) {
    std::string out(field_text(tmpl, width));
    size_t next = 0;
    for (size_t i = 0; i < out.size() && i < static_cast<size_t>(PATTERN_WIDTH); ++i)
        if (out[i] == '?' && next < captured.size()) out[i] = captured[next++];
    return out;
}

bool blank(const char* field, size_t width) { return rtrim(field_text(field, width)).empty(); }

// ---------------------------------------------------------------- column mappings

ll_list g_colmap{};

struct colmap_entry {
    char name[21];
    char type[4];
};
static_assert(sizeof(colmap_entry) == 25);

struct mapping_kind {
    const char* code;
    const char* name;
};
constexpr mapping_kind kKinds[] = {
    {"C", "IEPostingCodeMapping"}, {"P", "IEPeriodMapping"}, {"E", "IEExpenseMapping"}};

}  // namespace

// A lookup answers with a pointer into g_entry, which the next lookup clears, so callers copy what
// they want to keep. The clearing comes before key is read: a key pointing into the last answer
// would look blank and step on instead of searching.
const char* ie_gcmap_cache(int op, const char* key) {
    if (op == 1) {
        cache_create();
        return nullptr;
    }
    if (op == 3) {
        if (g_cache.state == LL_CREATED) ll_destroy(&g_cache);
        g_cache = ll_list{};
        g_loaded = false;
        return nullptr;
    }
    std::memset(g_entry, 0, sizeof g_entry);
    if (op != 2) return g_entry;
    cache_create();
    if (!g_loaded) cache_load();
    const std::string wanted(rtrim(key ? key : ""));
    if (wanted.empty()) {
        if (!ll_read(&g_cache, 'N', 0, nullptr, g_entry)) std::memset(g_entry, 0, sizeof g_entry);
        return g_entry;
    }
    // The first row whose key lies after the one asked for.
    char padded[PATTERN_KEY + 2] = {};
    std::snprintf(padded, sizeof padded, "%-20.20s", wanted.c_str());
    char row[IE_MAP_ENTRY];
    // The scan leaves the list standing on the row found, and a later call with a blank key goes
    // on from there. NULs are compared as blanks, like the padding of the key. The comparison is
    // strict, so a row with the plan and a blank pattern is passed over; it could not match a code
    // anyway.
    for (int found = ll_read(&g_cache, 'F', 0, nullptr, row); found; found = ll_read(&g_cache, 'N', 0, nullptr, row)) {
        char k[PATTERN_KEY + 1] = {};
        std::memcpy(k, row, PATTERN_KEY);
        for (char& c : k)
            if (c == '\0') c = ' ';
        if (std::strncmp(k, padded, PATTERN_KEY) > 0) {
            std::memcpy(g_entry, row, sizeof g_entry);
            return g_entry;
        }
    }
    return g_entry;
}

char* ie_map_code(const char* record, char* code_rec, char result[IE_MAP_RESULT]) {
    std::memset(result, 0, IE_MAP_RESULT);
    char plan[5] = {};
    std::memcpy(plan, record + 52, 4);
    const std::string code(rtrim(field_text(code_rec, IE_MAPPED_CODE)));
    const bool kind_b = code_rec[120] == 'B' || code_rec[120] == 'b';

    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-4.4s", plan);
    gcmaph_row header{};
    if (!FileRead(HEADER_FILE, 1, 'D', 1, key, 0, &header, 0) || errcode < 0) {
        std::memset(code_rec, 0, IE_MAPPED_CODE);
        return code_rec;
    }

    const bool from_memory = rtrim(syskey_value("GCMAPLIST")) == "YES";
    gcmapd_row best{};
    pattern_match best_match;
    // Above the count a row of 93 bytes can reach, so the first match is taken.
    int fewest = 100;
    auto consider = [&](const gcmapd_row& row) {
        const pattern_match m = match(row, code);
        if (m.matched && m.wildcards < fewest) {
            fewest = m.wildcards;
            best = row;
            best_match = m;
        }
    };
    if (from_memory) {
        char from[PATTERN_KEY + 1] = {};
        std::snprintf(from, sizeof from, "%-4.4s", plan);
        const char* row = ie_gcmap_cache(2, from);
        // A zeroed row ends the list, a row of another plan ends this plan.
        while (row[0] && std::strncmp(row, plan, 4) == 0) {
            gcmapd_row r{};
            std::memcpy(&r, row, sizeof r);
            consider(r);
            row = ie_gcmap_cache(2, "");
        }
    } else {
        gcmapd_row row{};
        std::snprintf(key, sizeof key, "%-4.4s", plan);
        bool have = FileRead(DETAIL_FILE, 1, 'D', 1, key, 0, &row, 0) && errcode >= 0;
        // The plan alone need not be the key of a row; the next read then takes the row behind it,
        // which the loop still checks for the plan.
        if (!have && errcode == MISSING) have = FileRead(DETAIL_FILE, 1, 'N', 1, key, 0, &row, 0) && errcode >= 0;
        while (have && std::strncmp(row.plan_code, plan, 4) == 0) {
            consider(row);
            have = FileRead(DETAIL_FILE, 1, 'N', 1, key, 0, &row, 0) && errcode >= 0;
        }
    }

    std::string mapped;
    if (best_match.matched) {
        std::memcpy(result, reinterpret_cast<const char*>(&best) + RESULT_AT, IE_MAP_RESULT);
        mapped = filled_template(best.code_template, sizeof best.code_template, best_match.captured);
    } else {
        mapped = std::string(field_text(kind_b ? header.plan_default_b : header.plan_default));
    }
    // Result fields left blank take the plan's defaults.
    char* account_type = result + (41 - RESULT_AT);
    char* short_name = result + (44 - RESULT_AT);
    char* description = result + (47 - RESULT_AT);
    // After a failed match result is still all zeros, so the three fields below all take the
    // defaults.
    if (blank(account_type, 3)) std::memcpy(account_type, header.default_account_type, 3);
    if (blank(short_name, 3)) std::memcpy(short_name, header.default_short_name, 3);
    if (blank(description, 36)) {
        std::memset(description, 0, 36);
        std::memcpy(description, header.default_description, sizeof header.default_description);
    }
    // The old code can be overwritten here because the matching used a copy. A mapped code longer
    // than 17 characters is cut.
    std::memset(code_rec, 0, IE_MAPPED_CODE);
    std::snprintf(code_rec, IE_MAPPED_CODE, "%s", mapped.c_str());
    return code_rec;
}

// Needs the list that ie_colmap_init creates. The type is padded to three characters, just as
// ie_colmap_name pads its key.
void ie_colmap_add(const char* name) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", name ? name : "");
    iecmtab_row row{};
    if (!FileRead(IE_FILE_COLUMN_MAP, 1, 'D', 2, key, 0, &row, 0) || errcode < 0) {
        ie_colmap_free();
        aborterr(fmsg("ie_col_map_err", std::string(rtrim(name ? name : ""))));
    }
    colmap_entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", std::string(rtrim(name)).c_str());
    std::snprintf(e.type, sizeof e.type, "%-3.3s", row.trans_type);
    ll_write_quiet(&g_colmap, &e);
}

// Frees an earlier list first, so a second call reads the types anew.
void ie_colmap_init() {
    ie_colmap_free();
    g_colmap.data_size = sizeof(colmap_entry);
    g_colmap.dup_mode = 'U';
    g_colmap.key_count = 2;
    g_colmap.key_offset[0] = 0;
    g_colmap.key_length[0] = 20;
    g_colmap.key_offset[1] = 21;
    g_colmap.key_length[1] = 3;
    ll_create(&g_colmap);
    ie_colmap_add("ie_glj_header");
    if (using_ie_da0582()) ie_colmap_add("ie_glp_header");
}

void ie_colmap_free() {
    if (g_colmap.state == LL_CREATED) ll_destroy(&g_colmap);
    g_colmap = ll_list{};
}

int ie_colmap_code(const char* name, char* type) {
    std::memset(type, 0, 4);
    if (g_colmap.state != LL_CREATED) return 0;
    char key[24] = {};
    std::snprintf(key, sizeof key, "%s", std::string(rtrim(name ? name : "")).c_str());
    colmap_entry e{};
    if (!ll_read(&g_colmap, 'D', 0, key, &e)) return 0;
    std::snprintf(type, 4, "%s", e.type);
    return -1;
}

int ie_colmap_name(const char* type, char* name) {
    std::memset(name, 0, 21);
    if (g_colmap.state != LL_CREATED) return 0;
    char key[8] = {};
    std::snprintf(key, sizeof key, "%-3.3s", type ? type : "");
    colmap_entry e{};
    if (!ll_read(&g_colmap, 'D', 1, key, &e)) return 0;
    std::snprintf(name, 21, "%s", e.name);
    return -1;
}

// Code or name is enough, and the kinds are tried in order: an entry with code "P" and name
// "IEPostingCodeMapping" becomes "C", since the first kind already agrees by name. With an answer
// of 0 the entry is unchanged.
int ie_mapping_kind(char entry[33]) {
    const std::string code(rtrim(std::string_view(entry, strnlen(entry, 1))));
    const std::string name(rtrim(field_text(entry + 2, 31)));
    for (const mapping_kind& k : kKinds) {
        if ((!code.empty() && code == k.code) || (!name.empty() && name == k.name)) {
            std::memset(entry, 0, 33);
            std::snprintf(entry, 2, "%s", k.code);
            std::snprintf(entry + 2, 31, "%s", k.name);
            return -1;
        }
    }
    return 0;
}

int ie_mapping_kind_find(const char* code) {
    const std::string c(rtrim(code ? code : ""));
    for (const mapping_kind& k : kKinds)
        if (c == k.code) return -1;
    return 0;
}
