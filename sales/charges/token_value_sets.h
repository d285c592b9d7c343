// Token value sets: each token of an expression sits at a map level (the
// path level of its table; -1 for a token that reads no table, 0 for one
// that cannot be placed), and a value set takes one item per level from a
// data set, the deepest level moving on first. A token's value comes from
// the data row of its level's current item; a SUM token adds its value
// expression over every data row below the item, optionally only over the
// rows that meet criteria groups. Master-level values also go to the
// calculation's token-value cache.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "sales/charges/data_sets.h"

struct CGToken;
struct CGTokenList;
struct CGEJPathList;
struct db_description;

constexpr int CG_MAX_TOKEN_LEVEL = 10;

// Map level and token sequence, in level order (equal levels in token
// order).
struct CGLevelList {
    std::vector<std::pair<int, int>> entries;
};
void CGLevelListNew(CGLevelList** list);
void CGLevelListFree(CGLevelList** list);

// One enumeration of value sets: the current item of each level and the
// number of sets made.
struct CGValueSetState {
    CGSetItem items[CG_MAX_TOKEN_LEVEL + 1];
    int counter = 0;
};

int CGTokenMapLevel(const CGEJPathList* path, const CGToken& token, bool use_sum);
// Fills the level list; *highest and *lowest of its first and last entry
// (0 when empty).
void CGComputeTokenLevels(const CGTokenList* tokens, const CGEJPathList* path, CGLevelList* levels, int* highest,
                          int* lowest);
// The next value set: -1 made, 0 none.
int GetTokenValueSet(CGTokenList* tokens, CGDataSet* set, CGEntityList* working, CGLevelList* levels,
                     CGValueSetState* state, CGEJPathList* path, bool table_less);
int InitialiseDataSetFromLevel(CGValueSetState* state, CGLevelList* levels, CGDataSet* set, CGTokenList* tokens,
                               CGEntityList* working, CGEJPathList* path, int start);
int SolveTokensForLevel(CGDataSet* rows, CGTokenList* tokens, CGLevelList* levels, CGEntityList* working,
                        CGEJPathList* path, int level);
// 0 when the rows hold no data row; else 1, or 1 + the rows summed.
int SolveToken(CGDataSet* rows, CGToken& token, CGEntityList* working, CGEJPathList* path);
int CGSumLevel(const CGToken& token);
// The summed token and the criteria of its groups; the table of its first
// sub-token (empty when it has none).
std::string CGBuildSumToken(const CGToken& token, CGToken* summed, std::string* criteria);
// -1 with the token's value set from the data row, 0 on failure.
int SolveTokenElements(CGToken& token, CGDataSet* row, CGEJPathList* path, bool solve_sub_tokens);
// The entity entry of table in the data row (null when none); its
// description through *description.
const CGEntityEntry* GetEntityInfoFromDataRow(const CGDataSet* row, const CGEJPathList* path,
                                              const db_description** description, const char* table);
