// The engine's caches and rule filters: the rule cache and the caches of
// the token tables (environment CGCACHE "Y", or "E" for the rule cache
// without the later rules of priority-"X" schemes), the per-calculation
// token-value cache, the customer and product rule filters (CGFILTER "Y",
// or "D" with the pricing-date test), and the loaders that join the lines
// of a criteria or base calculation into one text.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

struct CGToken;
struct CGTokenList;

// A rule with its criteria text.
struct CGRuleEntry {
    char row[111] = {};  // the cgsrule.m row
    std::string criteria;
};
using CGRuleList = std::vector<CGRuleEntry>;  // in rule key order

// The token-value cache: per entity name, the master-level tokens solved
// in the calculation.
struct CGTokenCache {
    std::map<std::string, std::unique_ptr<CGTokenList>> entities;
};

// Start-up of the order programs: entity-join maps of the order entities,
// the rule cache, the token table caches with "Y", memory tracking.
void CGInitCaches();
// Close-down: memory tracking stopped, maps, rule caches, filter lists and
// token table caches freed.
void CGFreeCaches();
// Loads the rule cache when CGCACHE asks for one and it is not loaded.
void CGLoadRuleCache();
void CGLoadTokenCaches();
void CGFreeRuleCaches();
void CGFreeTokenCaches();
// The rules the calculation tests: the product rule list with the filters
// on, the rule cache with only the cache on, else null (read cgsrule.m).
const CGRuleList* CGRuleSource();

// Rebuilds the customer rule list for a customer other than the last one
// filtered (the note "filtering" shows meanwhile). Only under CGFILTER "Y"
// or "D". pricing_date "DD/MM/YY".
void CGFilterCustomer(const char* customer, const char* customer_hierarchy, const char* pricing_date);
// Rebuilds the product rule list from the customer rule list.
void CGFilterProduct(const char* warehouse, const char* product, const char* product_hierarchy);
// The tests of one rule's criteria: true when it passes.
bool CGPassesCustomerFilter(const std::string& criteria, const char* customer, const char* customer_hierarchy,
                            const std::string& setting, const char* pricing_date);
bool CGPassesProductFilter(const std::string& criteria, const char* warehouse, const char* product,
                           const char* product_hierarchy);
// The value written after name in the criteria (between the first two
// double quotes after it; for "PRICINGDATE" with the operator character
// after the name appended): from the start, or with next on after the
// next "||" from the previous place. Empty when there is none; at most 20
// characters.
std::string CGCriteriaValue(const char* name, const std::string& criteria, bool next, size_t* position);
// The last customer filtered ("~~~~~~~~" before the first).
std::string CGFilteredCustomer();

// The token-value cache: 0 creates it when missing, 1 returns it (creating
// it), 2 frees it (null after), 4 drops the entity's entry.
CGTokenCache* CGCacheList(int mode, const char* entity);
// The entity's cached tokens, or null.
const CGTokenList* CGCachedTokens(const char* entity);
// Adds or updates the token's value in the entity's cached tokens (numbers
// count as changed only beyond 6 decimals).
void CGCacheTokenValue(const CGToken& token, const char* entity);

// The criteria lines of key (type + owner, 17 characters) joined into
// text (emptied first): true when a line was found.
bool CGLoadCriteria(std::string& text, const char* key);
// The expression lines of a base calculation appended to text: true when
// a line was found.
bool CGLoadBaseCalc(std::string& text, const char* code);

// The token table caches, when loaded: cgtoken.m rows (42 bytes) and
// cgtkxref.m rows (91 bytes) by key.
const std::map<std::string, std::string>* CGTokenTableCache();
const std::map<std::string, std::string>* CGTokenXrefCache();
