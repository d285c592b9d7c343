/*
 * Turns the tokens of an expression into values, one combination of data set items per call to
 * GetTokenValueSet. CGComputeTokenLevels has to fill the level list first, since the enumeration
 * walks that list and not the tokens themselves. The caller passes the same CGValueSetState,
 * starting with counter 0, to successive calls. For each level that gets a new item, the rows
 * below it go through SolveTokensForLevel to SolveToken and on to SolveTokenElements, which reads
 * a column or combines sub-tokens. The global cgglob selects the enquiry mode and names the entity
 * whose token cache is used.
 */
#include "sales/charges/token_value_sets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/db/dictionary.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/criteria_solving.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/engine_functions.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/engine_tables.h"
#include "sales/charges/expression_elements.h"
#include "sales/charges/token_kinds.h"

namespace {

// Strips trailing blanks and NULs, so names from fixed-width fields compare equal to unpadded
// ones. Leading blanks stay.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The first entry whose join table matches, or null, also for a null path. The pointer points into
// the path and is good only while its entries stay unchanged.
const CGEJPathEntry* path_entry(const CGEJPathList* path, const char* table) {
    if (!path) return nullptr;
    const std::string wanted = rtrim(table);
    for (const CGEJPathEntry& e : path->entries)
        if (rtrim(e.join_table) == wanted) return &e;
    return nullptr;
}

CGToken* token_of(CGTokenList* tokens, int sequence) {
    for (CGToken& t : tokens->tokens)
        if (t.sequence == sequence) return &t;
    return nullptr;
}

// Sets the token's value from an engine value, taking an own copy of a
// text and giving the engine's copy back.
void take_value(CGToken& token, CGValue v) {
    if (v.type == 'S') {
        token.set_text_value(v.v.s ? v.v.s : "");
        CGTokenValueRelease(&v);
    } else {
        token.value = v;
    }
}

// Text goes through set_text_value, with a null text taken as empty; other types are assigned
// directly.
void copy_value(CGToken& to, const CGToken& from) {
    if (from.value.type == 'S') to.set_text_value(from.value.v.s ? from.value.v.s : "");
    else to.value = from.value;
}

// The distinct levels of the list from start on, ascending.
std::vector<int> levels_from(const CGLevelList* levels, int start) {
    // Duplicates are dropped by comparing with the last level only, which works because the list
    // is sorted. Entries at -1, 1, 1, 2 with start 1 give 1, 2.
    std::vector<int> out;
    for (const auto& [level, seq] : levels->entries)
        if (level >= start && (out.empty() || out.back() != level)) out.push_back(level);
    return out;
}

// In this mode blank column data leaves the default CGValue instead of 0 or a blank text, and a
// sub-token of type 'U' ends the solving of its parent.
bool enquiry() { return cgglob.calc_mode == 1; }

// The characters a text column holds (its terminator left out).
int text_width(const db_description* description, const char* column) {
    const db_column* c = db_findcol(description, rtrim(column).c_str());
    if (!c) return 0;
    // A terminated column of width 21 holds 20 characters. A column that is not in the description
    // counts as 0 wide, so it adds nothing to a joined text.
    return c->terminated && c->width > 0 ? c->width - 1 : c->width;
}

}  // namespace

// The caller owns the new list and releases it with CGLevelListFree. A list already held in the
// pointer is not freed here.
void CGLevelListNew(CGLevelList** list) { *list = new CGLevelList; }
// Setting the pointer to null makes a second call harmless, as deleting null does nothing.
void CGLevelListFree(CGLevelList** list) {
    delete *list;
    *list = nullptr;
}

// Returns 0 when there is no CG_SUM sub-token. Otherwise the number after the first three
// characters of its name: a name ending in 2 there gives 2, while a bare name or a 0 gives 1.
int CGSumLevel(const CGToken& token) {
    CGToken sum;
    if (!token.sub_tokens || !CGFindSubToken(token.sub_tokens.get(), 0, CG_SUM, &sum)) return 0;
    const std::string name = CGTokenName(sum.text);
    const int n = name.size() > 3 ? std::atoi(name.c_str() + 3) : 0;
    return n == 0 ? 1 : n;
}

// Works recursively through the sub-tokens. The first one sets the level, and a later one may not
// lie deeper: levels 3 then 2 give 3, but 2 then 3 give 0. A result of -1 yields to a real level,
// so -1 then 2 gives 2. One sub-token that cannot be placed makes the whole token 0.
int CGTokenMapLevel(const CGEJPathList* path, const CGToken& token, bool use_sum) {
    if (!token.sub_tokens || token.sub_tokens->tokens.empty()) {
        if (!token.table[0] || !token.columns[0][0]) return -1;
        const CGEJPathEntry* e = path_entry(path, token.table);
        return e ? CGLevelNumber(e->level) : 0;
    }
    int result = 0, sum_level = 0;
    bool first = true;
    for (const CGToken& sub : token.sub_tokens->tokens) {
        if (sub.kind == CG_SUM) {
            const std::string name = CGTokenName(sub.text);
            sum_level = name.size() > 3 ? std::atoi(name.c_str() + 3) : 0;
            if (sum_level == 0) sum_level = 1;
            // Sub-tokens after the sum have no influence on the level.
            break;
        }
        const int level = CGTokenMapLevel(path, sub, use_sum);
        if (level == 0) return 0;
        if (first) {
            result = level;
            first = false;
        } else if (result > 0 && level > 0 && level > result) {
            return 0;
        } else if (result == -1 && level > result) {
            result = level;
        }
    }
    // A sum has to sit above the rows it adds up. With values at level 3, a sum level of 2 gives
    // 2, while 3 gives 0.
    if (result != 0 && sum_level && use_sum) return sum_level >= result ? 0 : sum_level;
    return result;
}

// Levels 2, -1, 1 are sorted to -1, 1, 2, so lowest is -1 and highest 2. A null token list gives
// an empty level list. Tokens are referred to by sequence, so the sequences have to identify them
// uniquely.
void CGComputeTokenLevels(const CGTokenList* tokens, const CGEJPathList* path, CGLevelList* levels, int* highest,
                          int* lowest) {
    levels->entries.clear();
    if (tokens)
        for (const CGToken& t : tokens->tokens) levels->entries.emplace_back(CGTokenMapLevel(path, t, true), t.sequence);
    std::stable_sort(levels->entries.begin(), levels->entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    *lowest = levels->entries.empty() ? 0 : levels->entries.front().first;
    *highest = levels->entries.empty() ? 0 : levels->entries.back().first;
}

// The description is set as soon as the path knows the table, even when the result is null for
// want of a row or an entry. The entry returned lies inside the row, so it must not be used after
// the row is refilled.
const CGEntityEntry* GetEntityInfoFromDataRow(const CGDataSet* row, const CGEJPathList* path,
                                              const db_description** description, const char* table) {
    *description = nullptr;
    const CGEJPathEntry* e = path_entry(path, table);
    if (!e) return nullptr;
    *description = static_cast<const db_description*>(e->description.get());
    if (!row) return nullptr;
    const std::string wanted = rtrim(table);
    // The name is read with a limit of 20 because it may fill its field without a terminator.
    for (const auto& [key, item] : row->items)
        if (rtrim(std::string(item.entity.name, strnlen(item.entity.name, 20))) == wanted) {
            CGTrace("\nGetEntityInfoFromDataRow: Found entity ...\n\tTable     : [%s]\n\tKey       : [%s]\n", table,
                    item.entity.key);
            return &item.entity;
        }
    return nullptr;
}

// Tries the cache, then solves the sub-tokens, then works out the token's own value from them or
// from the row. The row may be null for tokens that need no table data.
int SolveTokenElements(CGToken& token, CGDataSet* row, CGEJPathList* path, bool solve_sub_tokens) {
    const int level = CGTokenMapLevel(path, token, true);
    // Level 1 values are cached by token text under the current calculation_entity, so tokens with
    // equal text share one value and a hit returns before the row is read.
    if (level == 1) {
        CGToken cached;
        if (CGFindTokenValue(token.text.c_str(), CGCachedTokens(cgglob.calculation_entity), &cached)) {
            copy_value(token, cached);
            return -1;
        }
    }
    const bool has_subs = token.sub_tokens && !token.sub_tokens->tokens.empty();
    const bool table_no_column = token.table[0] && !token.columns[0][0];
    if (solve_sub_tokens && has_subs) {
        bool first = true;
        for (CGToken& sub : token.sub_tokens->tokens) {
            // The first sub-token of a special token, or of one naming a table without a column,
            // is passed over and reaches the combining step unsolved.
            const bool skip = first && (token.kind == CG_SPECIAL || table_no_column);
            first = false;
            if (skip) continue;
            if (!SolveTokenElements(sub, row, path, true)) return 0;
            // One sub-token of type 'U' leaves the whole token at the default value. This counts
            // as success, and the result is not cached.
            if (enquiry() && sub.value.type == 'U') {
                token.set_text_value("");
                token.value = CGValue{};
                return -1;
            }
        }
    }
    // Only the token's own value is cleared. The sub-token values stay, which SolveToken relies on
    // when it has put a sum into the first one.
    token.value = CGValue{};
    if (has_subs || token.kind == CG_SPECIAL || token.kind == CG_SCHEME || table_no_column) {
        if (!CalcValOfCombSpecialOrSchemeToken(token)) return 0;
    } else if (token.columns[0][0] && !token.table[0]) {
        if (!CGInternalVariableValue(token)) return 0;
    } else {
        const db_description* description = nullptr;
        const CGEntityEntry* entity = GetEntityInfoFromDataRow(row, path, &description, token.table);
        if (entity && entity->data && description) {
            const char* data = entity->data->data();
            switch (token.kind) {
            case CG_UNITVAL:
            case CG_CURRVAL: {
                CGValue v;
                CGColumnValue(&v, description, token.columns[0], data);
                // These kinds need a number: types 'B' and 'D' become error -15, and text is
                // converted.
                if (v.type == 'B' || v.type == 'D') {
                    token.value = cg_error(-15);
                } else if (v.type == 'S') {
                    // The text is copied before the release, because v.v.s must not be read
                    // afterwards. "12.5  " becomes 12.5, and text that does not start with a
                    // number becomes 0.
                    const std::string text = rtrim(v.v.s ? v.v.s : "");
                    CGTokenValueRelease(&v);
                    if (enquiry() && text.empty()) token.value = CGValue{};
                    else token.value = cg_number(std::strtod(text.c_str(), nullptr));
                } else {
                    take_value(token, v);
                }
                break;
            }
            case CG_UNITVALQUAL:
            case CG_CONVQUAL:
            case CG_CURRVALQUAL:
            case CG_DATEVALQUAL:
            case CG_CONDITION: {
                // The columns are joined into one text at their full widths, so each part keeps a
                // fixed position. Widths 4 and 3 holding "AB" and "C" give "AB  C  ".
                std::string joined;
                bool error = false;
                for (int c = 0; c < CG_COLUMN_SLOTS && token.columns[c][0]; ++c) {
                    CGValue v;
                    CGColumnValue(&v, description, token.columns[c], data);
                    if (v.type != 'S') {
                        // A condition whose first column is not text keeps that value, and its
                        // further columns are not read.
                        if (c == 0 && token.kind == CG_CONDITION) {
                            take_value(token, v);
                            error = true;  // the value stands as it is
                            break;
                        }
                        CGTokenValueRelease(&v);
                        // -15 reports a non-text first column, -17 a later one. The flag keeps the
                        // joined text from overwriting the error.
                        token.value = cg_error(c == 0 ? -15 : -17);
                        error = true;
                        break;
                    }
                    const int width = text_width(description, token.columns[c]);
                    char piece[512];
                    // The width pads short text and the precision cuts long text. The buffer
                    // limits one piece to 511 characters.
                    std::snprintf(piece, sizeof piece, "%-*.*s", width, width, v.v.s ? v.v.s : "");
                    joined += piece;
                    CGTokenValueRelease(&v);
                }
                if (!error) {
                    if (enquiry() && rtrim(joined).empty()) token.value = CGValue{};
                    else token.set_text_value(joined);
                }
                break;
            }
            case CG_UNITCODE:
            case CG_UNITCODEQUAL:
            case CG_CURRCODE:
            case CG_LITERALPARAM: token.set_text_value(token.text); break;
            default: break;
            }
        } else if (token.kind == CG_UNITCODE || token.kind == CG_UNITCODEQUAL || token.kind == CG_CURRCODE ||
                   token.kind == CG_LITERALPARAM) {
            // These kinds stand for their own text, so they get a value even without a data row.
            // Other kinds keep the default value.
            token.set_text_value(token.text);
        }
    }
    if (level == 1) CGCacheTokenValue(token, cgglob.calculation_entity);
    DisplayTokenValue(token.value, "Solved token value:SolveTokenElements");
    return -1;
}

// Splits a sum token into what is added per row and which rows qualify. The caller's token is not
// changed, and without sub-tokens all results are empty.
std::string CGBuildSumToken(const CGToken& token, CGToken* summed, std::string* criteria) {
    criteria->clear();
    *summed = CGToken{};
    if (!token.sub_tokens || token.sub_tokens->tokens.empty()) return "";
    const auto& subs = token.sub_tokens->tokens;
    int counted = 0;
    bool sum_met = false;
    for (const CGToken& s : subs) {
        // Criteria groups are collected from the whole list, also after the sum, whereas only the
        // sub-tokens before the sum are counted.
        if (s.kind == CG_CRITGROUP) {
            std::string lines;
            CGLoadCriteria(lines, ("G" + CGTokenName(s.text)).c_str());
            *criteria += lines;
        }
        if (s.kind == CG_SUM) sum_met = true;
        if (!sum_met) ++counted;
    }
    const CGToken& first = subs.front();
    summed->sequence = 1;
    std::memcpy(summed->level, token.level, sizeof summed->level);
    summed->kind = first.kind;
    summed->text = first.text;
    // A single sub-token becomes a plain column token, which SolveTokenElements reads straight
    // from the row.
    if (counted < 2) {
        std::memcpy(summed->table, first.table, sizeof summed->table);
        std::memcpy(summed->columns, first.columns, sizeof summed->columns);
    } else {
        // Several sub-tokens become a combined token of the original kind. They are copied field
        // by field, without their values or their own sub-tokens.
        summed->kind = token.kind;
        summed->sub_tokens = std::make_unique<CGTokenList>();
        CGToken head;
        head.sequence = first.sequence;
        std::memcpy(head.level, first.level, sizeof head.level);
        head.text = first.text;
        head.kind = first.kind;
        std::memcpy(head.table, first.table, sizeof head.table);
        std::memcpy(head.columns, first.columns, sizeof head.columns);
        summed->sub_tokens->tokens.push_back(std::move(head));
        for (size_t i = 1; i < subs.size(); ++i) {
            if (subs[i].kind == CG_CRITGROUP) continue;
            if (subs[i].kind == CG_SUM) break;
            CGToken part;
            part.sequence = subs[i].sequence;
            std::memcpy(part.level, subs[i].level, sizeof part.level);
            part.text = subs[i].text;
            part.kind = subs[i].kind;
            std::memcpy(part.table, subs[i].table, sizeof part.table);
            std::memcpy(part.columns, subs[i].columns, sizeof part.columns);
            summed->sub_tokens->tokens.push_back(std::move(part));
            // The texts are joined with "_", so A and B give A_B.
            summed->text += "_" + subs[i].text;
        }
    }
    return rtrim(std::string(first.table, strnlen(first.table, 20)));
}

// Without a data row the token is left with a cleared value. A plain token uses only the first
// row, while a sum reads them all.
int SolveToken(CGDataSet* rows, CGToken& token, CGEntityList* working, CGEJPathList* path) {
    CGTokenValueInit(&token.value);
    token.set_text_value("");
    token.value = CGValue{};
    const bool is_sum = token.sub_tokens && !token.sub_tokens->tokens.empty() && CGSumLevel(token) != 0;
    CGSetItem item;
    CGDataSet data_row;
    if (!rows || !GetNextDataRow(rows, &item, &data_row)) return 0;
    if (!is_sum) {
        SolveTokenElements(token, &data_row, path, token.sub_tokens && !token.sub_tokens->tokens.empty());
        return 1;
    }
    CGToken summed;
    std::string criteria;
    const std::string criteria_table = CGBuildSumToken(token, &summed, &criteria);
    double sum = 0;
    int count = 1;
    // The first row was already fetched above, so the loop handles it before asking for the next.
    for (bool more = true; more; more = GetNextDataRow(rows, &item, &data_row) != 0) {
        // Rows that fail the criteria are counted too. Three rows of 10, 20 and 5 with the second
        // one failing give a sum of 15 and a count of 4.
        ++count;
        bool counts = true;
        if (!criteria.empty()) {
            const db_description* description = nullptr;
            const CGEntityEntry* entity = GetEntityInfoFromDataRow(&data_row, path, &description,
                                                                   criteria_table.c_str());
            if (!entity) {
                counts = false;
            } else {
                // SolveCriteria is given its entity through cgglob, so the globals are pointed at
                // this row's entity and put back afterwards. Without the restore, later cache
                // calls would use the wrong calculation_entity.
                const cg_calculation_params saved = cgglob;
                std::snprintf(cgglob.calculation_entity, sizeof cgglob.calculation_entity, "%.20s",
                              criteria_table.c_str());
                cgglob.entity_list = working;
                std::snprintf(cgglob.entity_key, sizeof cgglob.entity_key, "%.40s", entity->key);
                int result = 0;
                counts = SolveCriteria(criteria.c_str(), &result) && result;
                // Has to run before the restore, while calculation_entity still names the criteria
                // table.
                CGCacheList(4, cgglob.calculation_entity);
                cgglob = saved;
            }
        }
        // Only numeric results are added; errors, blanks and texts leave the sum as it is.
        if (counts && SolveTokenElements(summed, &data_row, path, true) && summed.value.type == 'N')
            sum += summed.value.v.n;
    }
    // The sum takes the place of the first sub-token's value. The token is then solved with
    // sub-tokens switched off, so that the sum is combined and not worked out again from a row.
    CGToken& head = token.sub_tokens->tokens.front();
    head.set_text_value("");
    head.value = cg_number(sum);
    CGDataSet empty;
    SolveTokenElements(token, &empty, path, false);
    CGTrace("** SolveToken: Number of rows used [%d] **\n", count);
    return count;
}

// Fails only when a listed sequence has no token. A token that finds no data row does not stop the
// others and is not cached.
int SolveTokensForLevel(CGDataSet* rows, CGTokenList* tokens, CGLevelList* levels, CGEntityList* working,
                        CGEJPathList* path, int level) {
    CGTrace("\nSolveTokensForLevel: Solving tokens\n\tLevel     : [%d]\n", level);
    for (const auto& [l, seq] : levels->entries) {
        if (l != level) continue;
        CGToken* token = token_of(tokens, seq);
        if (!token) return 0;
        if (level == -1) {
            SolveTokenElements(*token, nullptr, path, true);
        } else if (SolveToken(rows, *token, working, path) && level == 1) {
            CGCacheTokenValue(*token, cgglob.calculation_entity);
        }
    }
    return -1;
}

// Takes the next item at each level from start down, and solves that level's tokens from the rows
// below it. It stops with 0 at the first level without an item, by which time shallower tokens
// already have new values.
int InitialiseDataSetFromLevel(CGValueSetState* state, CGLevelList* levels, CGDataSet* set, CGTokenList* tokens,
                               CGEntityList* working, CGEJPathList* path, int start) {
    CGTrace("\nInitialiseDataSetFromLevel: Initialising...\n");
    for (int level : levels_from(levels, start)) {
        // This keeps the index inside state->items, whose last slot is CG_MAX_TOKEN_LEVEL.
        if (level > CG_MAX_TOKEN_LEVEL) return 0;
        if (level < 1) continue;
        if (!GetNextSetItemAtLevelN(set, &state->items[level], level)) return 0;
        CGTrace("\tLevel     : [%d]\n\tItem      : [%s]\n", level, state->items[level].key);
        CGDataSet sub;
        GetSubDataSet(set, &state->items[level], &sub);
        if (!SolveTokensForLevel(&sub, tokens, levels, working, path, level)) return 0;
    }
    return -1;
}

int GetTokenValueSet(CGTokenList* tokens, CGDataSet* set, CGEntityList* working, CGLevelList* levels,
                     CGValueSetState* state, CGEJPathList* path, bool table_less) {
    if (!tokens || tokens->tokens.empty()) return 0;
    if (state->counter == 0) {
        state->counter = 1;
        // Tokens without tables have just one value set, so the second call returns 0.
        if (table_less) {
            for (CGToken& t : tokens->tokens)
                if (!SolveTokenElements(t, nullptr, path, true)) return 0;
            return -1;
        }
        for (CGSetItem& item : state->items) item = CGSetItem{};
        // Tokens at level -1 do not depend on the items. They are solved once, with the first set,
        // and keep their values for the later ones.
        return InitialiseDataSetFromLevel(state, levels, set, tokens, working, path, 1) &&
                       SolveTokensForLevel(nullptr, tokens, levels, working, path, -1)
                   ? -1
                   : 0;
    }
    if (table_less) return 0;
    ++state->counter;
    std::vector<int> distinct = levels_from(levels, 1);
    // Works like a counter whose last digit turns fastest. If A has rows a1 and a2 and B has b1,
    // the sets are A a1, A a2, B b1. Tokens above the level that moves keep their values.
    for (auto it = distinct.rbegin(); it != distinct.rend(); ++it) {
        const int level = *it;
        if (level > CG_MAX_TOKEN_LEVEL) return 0;
        // The move is tried on a copy, so a level with no further item leaves its state unchanged
        // and the next shallower level is tried.
        CGSetItem moved = state->items[level];
        if (!GetNextSetItemAtLevelN(set, &moved, level)) continue;
        state->items[level] = moved;
        CGDataSet sub;
        GetSubDataSet(set, &state->items[level], &sub);
        // Deeper levels start again below the moved item.
        for (int deeper = level + 1; deeper <= CG_MAX_TOKEN_LEVEL; ++deeper) state->items[deeper] = state->items[level];
        if (SolveTokensForLevel(&sub, tokens, levels, working, path, level) &&
            InitialiseDataSetFromLevel(state, levels, set, tokens, working, path, level + 1))
            return -1;
    }
    return 0;
}
