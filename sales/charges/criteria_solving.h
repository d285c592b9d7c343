// Deciding criteria and base calculations for the entity of the running
// calculation (cgglob): a criteria text is split into conditions, grouped
// by condition group and solved group by group in ascending order over the
// rows of the entity, each condition true when some token value set makes
// it true; solving stops once the text as a whole gives a boolean. A base
// calculation and a single token take master-level or table-less tokens
// only, so that one value set decides them. Master-level values are taken
// from and kept in the calculation's token-value cache.
#pragma once
#include <string>

#include "sales/charges/cg_value.h"
#include "sales/charges/expression_elements.h"

struct CGEJPathList;
struct CGDataSet;
struct CGEntityList;
struct CGLevelList;

// -1 when the criteria could be solved (*result non-zero true, 0 false);
// 0 when not (then *result 0). An empty text is true.
int SolveCriteria(const char* criteria, int* result);
int SolveCondition(const CGCondition& condition, CGEJPathList* path, CGDataSet* set, CGEntityList* working);
int EvaluateCondition(const char* condition, CGTokenList* tokens, CGDataSet* set, CGEntityList* working,
                      CGLevelList* levels, CGEJPathList* path, bool table_less);
// -1 when the token cache decides every condition of the group needed
// (*value -1 or 0), else 0.
int CGSolveGroupUsingCache(const CGConditionList& conditions, const char* group, int* value);
// Rewrites the word operators outside quoted literals.
void CGReplaceWordOperators(std::string& text);
// -1 with the next group above group (4 bytes), 0 when none.
int CGNextConditionGroup(const CGConditionList& conditions, char* group);
// The group's conditions joined by " && ".
std::string CGCombineGroupConditions(const char* group, const CGConditionList& conditions);

// -1 when the expression gave a number (*value), 0 otherwise; *error the
// code of an error result once evaluated.
int SolveBaseCalculation(const char* text, double* value, int* error);
// The token's value for the calculation's entity, or for entity and key
// when both are given ('U' when it cannot be solved). A text value is the
// caller's (CGTokenValueRelease).
CGValue* SolveSingleToken(CGValue* value, const char* token, const char* entity, const char* key);
void SolveTokens(const char* text);
int CGAllConditionsGroupZero(const CGConditionList* conditions);
int CGSolveBaseCalcUsingCache(const char* text, double* value, int* error);
// Copies an operand (a text duplicated in engine memory): 0 when either is
// absent, else -1.
int CGCopyTokenValue(CGValue* destination, const CGValue* source);
