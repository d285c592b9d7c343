/*
 * Decides whether criteria hold, and works out base calculations and single token values, for the
 * entity and key held in the shared cgglob. SolveCriteria cuts the text into conditions and takes
 * their groups in ascending order, from cached tokens where it can and from retrieved data
 * otherwise. It writes each group's outcome back into the text and evaluates that until it gives a
 * boolean. The other solvers create tokens, verify them against the join map, make a path, check
 * the levels, retrieve data and take one value set. Integer returns are -1 for done or true and 0
 * for failed or false.
 */
#include "sales/charges/criteria_solving.h"

#include <cstdio>
#include <cstring>

#include "platform/base/strings.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/data_sets.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/engine_tables.h"
#include "sales/charges/entity_join_map.h"
#include "sales/charges/expression_evaluator.h"
#include "sales/charges/token_kinds.h"
#include "sales/charges/token_value_sets.h"

namespace {

// The engine's growing copy of a text.
struct GrowingText {
    // CGStrAppend and CGReplaceOperand receive the addresses of text and capacity and may change
    // both. Read text afresh after such a call instead of keeping the pointer.
    char* text = nullptr;
    size_t capacity = 0;
    explicit GrowingText(const std::string& s) { CGStrAppend(s.c_str(), -1, &text, &capacity, 100); }
    ~GrowingText() {
        if (text) CGFree(text);
    }
    // A copy would hold the same block, and both destructors would free it.
    GrowingText(const GrowingText&) = delete;
    GrowingText& operator=(const GrowingText&) = delete;
};

// The map of the calculation's entity, freed afterwards when no cache owns
// it.
struct MapHold {
    // Null when the entity has no map, which users must check. The cache is asked about ownership
    // at destruction, so a map that was cached in the meantime is left alone.
    CGEJMapList* map = CGGetEJMap(cgglob.calculation_entity);
    ~MapHold() {
        if (map && !CGEJMapCached(map)) CGEJMapListFree(map);
    }
    MapHold() = default;
    MapHold(const MapHold&) = delete;
    MapHold& operator=(const MapHold&) = delete;
};

// What one solve over data holds: path, data set, working entities.
struct SolveData {
    // Each pointer stays null until its step has run, so an early return at any stage frees just
    // what was made.
    CGEJPathList* path = nullptr;
    CGDataSet* set = nullptr;
    CGEntityList* working = nullptr;
    ~SolveData() {
        if (path) CGEJPathListFree(path);
        if (set) CGDataSetFree(set);
        if (working) CGEntityListFree(working);
    }
    SolveData() = default;
    SolveData(const SolveData&) = delete;
    SolveData& operator=(const SolveData&) = delete;
};

// Verifies the tokens of group against the map and makes the path: true
// when made.
bool make_path(const char* group, const CGTokenList& tokens, CGEJMapList* map, SolveData& data) {
    // CGMakeEJPath is given the map but not the tokens, so tokens that do not fit the map have to
    // be turned away before it is called.
    if (!map || !VerifyTokensAgainstEJMap(group, &tokens, map)) return false;
    data.path = CGMakeEJPath(map);
    return data.path != nullptr;
}

// Needs the path from make_path. The set and the working list are stored in data before the
// retrieval, so they are freed even when it fails.
bool retrieve(SolveData& data) {
    data.set = CGDataSetNew();
    data.working = CGEntityListNew();
    return DataSetRetrieval(data.path, cgglob.entity_key, cgglob.entity_list, data.working, data.set) != 0;
}

// An error, a number or a text counts as false, not just a boolean 0.
bool is_true(const CGValue& v) { return v.type == 'B' && v.v.i != 0; }

// Levels of the tokens; false when they are not all on the master or
// table-less.
bool master_levels(const CGTokenList& tokens, CGEJPathList* path, CGLevelList* levels, bool* table_less,
                   const char* failure, const char* prefix) {
    int high = 0, low = 0;
    CGComputeTokenLevels(&tokens, path, levels, &high, &low);
    *table_less = high < 0;
    // A negative high means that no token uses a table; it is treated as level 1 so that the check
    // passes. High 2 with low 1 fails, because some token lies below the master.
    if (high < 0) high = 1;
    if (low < 0) low = 1;
    if (high != 1 || low != 1) {
        CGTrace("%s", failure);
        CGTrace("%s: High [%d], Low [%d]\n", prefix, high, low);
        return false;
    }
    return true;
}

}  // namespace

void CGReplaceWordOperators(std::string& text) {
    static const std::pair<const char*, char> words[] = {{"AND", '&'}, {"OR", '|'},  {"MAX", '['},   {"MIN", ']'},
                                                         {"DIV", '{'}, {"MOD", '%'}, {"ROUND", '@'}, {"RND", '@'}};
    // One pass is made per word, each over the result of the one before. Quoted text is copied
    // whole, up to the end when the closing quote is missing: A AND "X OR Y" becomes A & "X OR Y".
    for (const auto& [word, op] : words) {
        std::string out;
        const size_t n = std::strlen(word);
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '"') {
                const size_t close = text.find('"', i + 1);
                const size_t end = close == std::string::npos ? text.size() : close + 1;
                out.append(text, i, end - i);
                i = end;
            } else if (text.compare(i, n, word) == 0) {
                out += op;
                i += n;
            } else {
                out += text[i++];
            }
        }
        text = out;
    }
}

// Finds the lowest level above group, whatever the order of the list. Starting from an empty
// group, levels 010, 000, 010 give 000, then 010, then a return of 0. The caller passes the same
// buffer back each time, and it must hold 4 bytes.
int CGNextConditionGroup(const CGConditionList& conditions, char* group) {
    const std::string above = group;
    std::string best;
    bool found = false;
    for (const CGCondition& c : conditions) {
        const std::string g(c.level, strnlen(c.level, 3));
        if (_scomp(g, above) > 0 && (!found || _scomp(g, best) < 0)) {
            best = g;
            found = true;
        }
    }
    if (!found) return 0;
    std::snprintf(group, 4, "%-3.3s", best.c_str());
    return -1;
}

// The joined text serves to collect the tokens of the whole group, so that one path and one
// retrieval cover its conditions; SolveCriteria still solves each condition by itself.
std::string CGCombineGroupConditions(const char* group, const CGConditionList& conditions) {
    std::string out;
    for (const CGCondition& c : conditions) {
        if (std::strncmp(c.level, group, 3) != 0) continue;
        if (!out.empty()) out += " && ";
        out += c.text;
    }
    return out;
}

// The return tells whether the cache could decide the group, and the outcome is in value. The
// conditions are joined by "and", so the first false one settles it. One that does not give a
// boolean before that hands the whole group back to be solved from data.
int CGSolveGroupUsingCache(const CGConditionList& conditions, const char* group, int* value) {
    *value = 0;
    const CGTokenList* cached = CGCachedTokens(cgglob.calculation_entity);
    if (!cached) return 0;
    *value = -1;
    for (const CGCondition& c : conditions) {
        if (std::strncmp(c.level, group, 3) != 0) continue;
        if (*value != -1) break;
        const CGValue v = CGEvaluate(c.text.c_str(), cached);
        if (v.type != 'B') {
            *value = 0;
            return 0;
        }
        *value = v.v.i ? -1 : 0;
    }
    CGTrace("OUT: Solve..UsingCache: Group  [%s]\nOUT: Solve..UsingCache: Result [%d]\n", group, *value);
    return -1;
}

int EvaluateCondition(const char* condition, CGTokenList* tokens, CGDataSet* set, CGEntityList* working,
                      CGLevelList* levels, CGEJPathList* path, bool table_less) {
    CGTrace("\n*** EvaluateCondition: START ***\n");
    CGValueSetState state;
    int result = 0;
    // One value set that makes the condition true is enough, so the loop stops at the first. The
    // state carries the position from one set to the next, and with no set at all the answer is 0.
    while (result == 0 && GetTokenValueSet(tokens, set, working, levels, &state, path, table_less)) {
        const CGValue v = CGEvaluate(condition, tokens);
        // In calculation mode 1, error -18 counts as true; in other modes it is false like any
        // other error.
        if (cgglob.calc_mode == 1 && v.type == 'E' && v.v.i == -18) result = -1;
        else result = is_true(v) ? -1 : 0;
    }
    CGTrace("\nEvaluateCondition: Token value sets [%d]\n", state.counter);
    return result;
}

int SolveCondition(const CGCondition& condition, CGEJPathList* path, CGDataSet* set, CGEntityList* working) {
    // The tokens are made again for this condition alone, so its levels and value sets do not
    // depend on the other conditions of the group, while the path and data are the group's.
    CGTokenList tokens;
    int error = 0;
    if (!CreateElementLists(condition.text.c_str(), nullptr, &tokens, nullptr, cgglob.option_name, false, &error)) {
        CGTrace("\nSolveCondition: Failed creating token list\n");
        return 0;
    }
    // A condition without tokens is evaluated as a constant before path, set or working is used;
    // these are null when the group needed no data.
    if (tokens.tokens.empty()) return is_true(CGEvaluate(condition.text.c_str(), nullptr)) ? -1 : 0;
    CGLevelList* levels = nullptr;
    CGLevelListNew(&levels);
    int high = 0, low = 0;
    CGComputeTokenLevels(&tokens, path, levels, &high, &low);
    const int result = EvaluateCondition(condition.text.c_str(), &tokens, set, working, levels, path, high < 0);
    CGLevelListFree(&levels);
    return result;
}

// The return says whether the criteria could be solved and result holds the answer, so a caller
// has to look at both: a failure also leaves result at 0.
int SolveCriteria(const char* criteria, int* result) {
    *result = 0;
    CGTrace("// SolveCriteria - START\n");
    if (!criteria || !*criteria) {
        CGTrace("SC: No criteria - must be TRUE\n");
        *result = -1;
        return -1;
    }
    std::string copy = criteria;
    // Has to come before the conditions are cut out, because their texts are later searched for in
    // this same text and must match it.
    CGReplaceWordOperators(copy);
    GrowingText text(copy);
    CGConditionList conditions;
    int error = 0;
    if (!CreateElementLists(text.text, nullptr, nullptr, &conditions, cgglob.option_name, false, &error)) {
        CGTrace("SC: CreateElementList error = [%d]\n", error);
        return 0;
    }
    MapHold hold;
    if (!hold.map) {
        CGTrace("SolveCriteria: Couldn't get ejmap for [%s]\n", cgglob.calculation_entity);
        return 0;
    }
    if (conditions.empty()) return 0;
    char group[4] = "";
    bool decided = false;
    while (!decided && CGNextConditionGroup(conditions, group)) {
        CGTrace("SolveCriteria: Solving condition group [%s]\n", group);
        const std::string combined = CGCombineGroupConditions(group, conditions);
        CGTrace("SolveCriteria: Combined condition [%s]\n", combined.c_str());
        int value = 0;
        if (!CGSolveGroupUsingCache(conditions, group, &value)) {
            CGTokenList tokens;
            SolveData data;
            const bool tokenised =
                CreateElementLists(combined.c_str(), nullptr, &tokens, nullptr, cgglob.option_name, false, &error) != 0;
            if (!tokenised) {
                CGTrace("SC: Error creating token list\n");
                tokens.tokens.clear();
            }
            if (!tokens.tokens.empty()) {
                if (!make_path(group, tokens, hold.map, data)) {
                    CGTrace("SC: FAIL VerifyTokensAgainstEJMap: END\n");
                    CGTrace("SC: Error getting data - returning FALSE\n");
                    return 0;
                }
                if (!retrieve(data)) {
                    CGTrace("SC: Error getting data - returning FALSE\n");
                    return 0;
                }
            } else {
                CGTrace("\nSolveCriteria: No tokens so no data required\n");
            }
            // Starts as true and stops at the first condition that fails, the same "and" rule as
            // in CGSolveGroupUsingCache.
            value = -1;
            for (const CGCondition& c : conditions) {
                if (std::strncmp(c.level, group, 3) != 0) continue;
                CGTrace("SolveCriteria: Solving for condition [%s]\n", c.text.c_str());
                value = SolveCondition(c, data.path, data.set, data.working);
                if (!value) break;
            }
        }
        // The outcome of the group replaces each of its conditions, even one that was true by
        // itself. With A = 1 true and B = 2 false in one group, A = 1 & B = 2 becomes FALSE &
        // FALSE.
        const char* replacement = value ? "TRUE" : "FALSE";
        for (const CGCondition& c : conditions) {
            if (std::strncmp(c.level, group, 3) != 0) continue;
            CGReplaceOperand(&text.text, &text.capacity, replacement, c.text.c_str(), 2, true);
        }
        CGTrace("SC: Criteria AFTER replacement of group [%s] with [%s]\n", group, text.text);
        // Evaluated without tokens, so a boolean means that the groups replaced so far settle the
        // criteria and the later ones need no data. If the groups run out without one, result
        // stays 0.
        const CGValue whole = CGEvaluate(text.text, nullptr);
        if (whole.type == 'B') {
            decided = true;
            *result = whole.v.i ? -1 : 0;
        }
    }
    CGTrace("SolveCriteria: Result [%s]\n// SolveCriteria - END\n", *result ? "TRUE" : "FALSE");
    return -1;
}

// A missing or empty list counts as all zero.
int CGAllConditionsGroupZero(const CGConditionList* conditions) {
    if (!conditions) return -1;
    for (const CGCondition& c : *conditions)
        if (std::strncmp(c.level, "000", 3) != 0) return 0;
    return -1;
}

// A return of 0 covers both no cached tokens and a result that is not a number, and the caller
// then goes on to the data. Without cached tokens, value and error are left untouched.
int CGSolveBaseCalcUsingCache(const char* text, double* value, int* error) {
    const CGTokenList* cached = CGCachedTokens(cgglob.calculation_entity);
    if (!cached) return 0;
    *value = 0.0;
    const CGValue v = CGEvaluate(text, cached);
    *error = v.type == 'E' ? v.v.i : 0;
    if (v.type != 'N') return 0;
    *value = v.v.n;
    return -1;
}

int SolveBaseCalculation(const char* text, double* value, int* error) {
    *value = 0.0;
    CGTrace("// SolveBaseCalculation - START\n");
    if (!text || !*text) {
        CGTrace("SBC: Error : Empty base calculation\n");
        return 0;
    }
    GrowingText copy(text);
    CGTokenList tokens;
    CGConditionList conditions;
    int err = 0;
    if (!CreateElementLists(copy.text, nullptr, &tokens, &conditions, cgglob.option_name, false, &err)) {
        CGTrace("SBC: CreateElementList error = %d\n", err);
        return 0;
    }
    // Counts as success with the value 0.0, unlike an empty text, which fails.
    if (conditions.empty()) {
        CGTrace("\nSBC: No conditions so no value\n");
        return -1;
    }
    SolveData data;
    CGLevelList* levels = nullptr;
    CGLevelListNew(&levels);
    // Frees the level list on each of the returns below.
    struct LevelsHold {
        CGLevelList** l;
        ~LevelsHold() { CGLevelListFree(l); }
    } levels_hold{&levels};
    if (!tokens.tokens.empty()) {
        if (!CGAllConditionsGroupZero(&conditions)) {
            CGTrace("\nSBC: non-zero condition group\n");
            return 0;
        }
        MapHold hold;
        if (!make_path("000", tokens, hold.map, data)) {
            CGTrace("\nSBC: Couldn't validate tokens against map\n");
            return 0;
        }
        bool table_less = false;
        if (!master_levels(tokens, data.path, levels, &table_less, "\nSBC: Tokens on incorrect map levels\n", "SBC"))
            return 0;
        // Asked only after the tokens have passed the map and level checks, so a calculation that
        // does not fit the entity fails even when its values are cached.
        if (CGSolveBaseCalcUsingCache(copy.text, value, error)) return -1;
        if (!table_less && !retrieve(data)) {
            CGTrace("\nSBC: DataSetRetrieval failed\n");
            return 0;
        }
        CGValueSetState state;
        // Takes a single value set, where EvaluateCondition loops over them: the level check has
        // already held the tokens to the master.
        if (!GetTokenValueSet(&tokens, data.set, data.working, levels, &state, data.path, table_less)) {
            CGTrace("\nSBC: Couldn't get good token value set\n");
            return 0;
        }
    }
    // Also reached without tokens, when the text is made of constants. A result that is not a
    // number gives 0.0 and a return of 0, with error set if it was an error.
    const CGValue v = CGEvaluate(copy.text, &tokens);
    *value = v.type == 'N' ? v.v.n : 0.0;
    *error = v.type == 'E' ? v.v.i : 0;
    DisplayTokenValue(v, "Result of base calculation");
    CGTrace("// SolveBaseCalculation - END\n");
    return v.type == 'N' ? -1 : 0;
}

// The destination's type is read first to release an old text, so it must be initialised. The two
// must be different objects, since a text is released before the source is read.
int CGCopyTokenValue(CGValue* destination, const CGValue* source) {
    if (!destination || !source) return 0;
    if (destination->type == 'S') CGTokenValueRelease(destination);
    if (source->type == 'S') *destination = source->v.s ? CGTextValue(source->v.s) : cg_text(nullptr);
    else *destination = *source;
    return -1;
}

namespace {

// Solves the tokens of text into tokens for the calculation's entity:
// true when a value set was made.
bool solve_into(const char* text, CGTokenList& tokens, const char* prefix) {
    int err = 0;
    if (!CreateElementLists(text, nullptr, &tokens, nullptr, cgglob.option_name, false, &err)) {
        CGTrace("%s: CreateElementList error = %d\n", prefix, err);
        return false;
    }
    // A text without tokens is a failure here, whereas SolveBaseCalculation evaluates it as
    // constants.
    if (tokens.tokens.empty()) {
        CGTrace("\n%s: Couldn't create token [%s]\n", prefix, text);
        return false;
    }
    SolveData data;
    MapHold hold;
    if (!make_path("000", tokens, hold.map, data)) {
        CGTrace("\n%s: Couldn't validate token against map\n", prefix);
        return false;
    }
    CGLevelList* levels = nullptr;
    CGLevelListNew(&levels);
    bool table_less = false;
    // From here on failures are gathered in ok instead of returning, so that the level list is
    // freed at the one exit.
    bool ok = master_levels(tokens, data.path, levels, &table_less, "\nSST: Token on incorrect map level\n", "SST");
    if (ok && !table_less && !retrieve(data)) {
        CGTrace("\nSBC: DataSetRetrieval failed\n");
        ok = false;
    }
    CGValueSetState state;
    if (ok && !GetTokenValueSet(&tokens, data.set, data.working, levels, &state, data.path, table_less)) {
        CGTrace("\nSST: Couldn't get token value set\n");
        ok = false;
    }
    CGLevelListFree(&levels);
    return ok;
}

}  // namespace

// Solves for another entity when both entity and key are given, otherwise for the current one. The
// old contents of value are overwritten without a release, so a text held there must be released
// beforehand. A token that cannot be solved leaves the empty value.
CGValue* SolveSingleToken(CGValue* value, const char* token, const char* entity, const char* key) {
    *value = CGValue{};
    if (!token || !*token) return value;
    const bool other = entity && *entity && key && *key;
    // The solving steps read the entity and key from cgglob, so it is changed for the call and put
    // back whole. A return added between the change and the restore would leave later calculations
    // on the wrong entity.
    cg_calculation_params saved = cgglob;
    if (other) {
        std::snprintf(cgglob.calculation_entity, sizeof cgglob.calculation_entity, "%.20s", entity);
        std::snprintf(cgglob.entity_key, sizeof cgglob.entity_key, "%.40s", key);
    } else {
        CGToken cached;
        // Tried for the current entity only. The return inside needs no restore, since cgglob has
        // not been changed on this branch.
        if (CGFindTokenValue(token, CGCachedTokens(cgglob.calculation_entity), &cached)) {
            CGCopyTokenValue(value, &cached.value);
            return value;
        }
    }
    CGTrace("SolveSingleToken [%s] - START\n", token);
    CGTokenList tokens;
    if (solve_into(token, tokens, "SST")) {
        CGToken found;
        if (CGFindTokenValue(token, &tokens, &found)) CGCopyTokenValue(value, &found.value);
    }
    if (other) {
        // Must precede the restore, because it takes the name of the other entity from cgglob.
        CGCacheList(4, cgglob.calculation_entity);
        cgglob = saved;
    }
    return value;
}

// Nothing is handed back: the token list ends with the call, and a failure shows only in the
// trace, under the prefix SST.
void SolveTokens(const char* text) {
    if (!text || !*text) return;
    CGTrace("SolveTokens [%s] - START\n", text);
    CGTokenList tokens;
    solve_into(text, tokens, "SST");
}
