/*
 * Holds the charge engine's rules, token tables and token values in memory, and narrows the rules
 * to those that can apply to a customer and product. CGInitCaches loads what the CGCACHE setting
 * asks for. With CGFILTER on, CGFilterCustomer builds a list from all rules and CGFilterProduct
 * cuts that list down, so the customer call has to come first; the result is what CGRuleSource
 * hands out. With filters off, CGRuleSource gives the whole rule cache. Token values are kept
 * apart from this, in one list per entity. All of it is file-level state that lasts until the
 * matching free call.
 */
#include "sales/charges/engine_caches.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/charges/charge_hierarchies.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/engine_tables.h"
#include "sales/charges/entity_join_map.h"
#include "sales/charges/expression_elements.h"
#include "sales/charges/scheme_tables.h"
#include "sales/charges/token_kinds.h"
#include "tables/charge_schemes.h"

namespace {

// Strips trailing NULs as well as spaces, so that padded record fields compare equal to plain
// strings.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
// strnlen stops at the field's width, since a full field may have no closing NUL.
std::string text_of(const char* field, size_t width) { return rtrim(std::string(field, strnlen(field, width))); }

std::string cache_setting() { return env_text("CGCACHE"); }
std::string filter_setting() { return env_text("CGFILTER"); }
// Both settings filter; "D" also tests the pricing date in CGPassesCustomerFilter.
bool filters_on() {
    const std::string f = filter_setting();
    return f == "Y" || f == "D";
}
// "Y" caches rules and token tables. "E" caches rules only and passes over rules of schemes with
// priority "X".
bool rule_cache_wanted() {
    const std::string c = cache_setting();
    return c == "Y" || c == "E";
}

std::unique_ptr<CGRuleList> rule_cache;
std::unique_ptr<CGRuleList> customer_rules;
std::unique_ptr<CGRuleList> product_rules;
// Owns nothing: it points to rule_cache or product_rules, or is null, and must be reset whenever
// its list goes.
const CGRuleList* rule_source = nullptr;
// A placeholder for "no customer filtered yet", so that even an empty customer number counts as a
// change.
std::string last_customer = "~~~~~~~~";
std::unique_ptr<std::map<std::string, std::string>> token_cache;
std::unique_ptr<std::map<std::string, std::string>> xref_cache;
std::unique_ptr<CGTokenCache> value_cache;

// Reads file by key 1 from key on while visit answers true.
template <class Visit>
void read_on(int file, const std::string& from, void* row, Visit visit) {
    errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from.c_str());
    // When no row has exactly this key, the next read takes the first row after it. A partial or
    // empty key therefore starts at the first row that follows. Each read overwrites the same row
    // buffer, so visit must copy what it wants to keep.
    bool more = FileRead(file, 1, 'D', 1, key, 0, row, 0) && errcode >= 0;
    if (!more) more = FileRead(file, 1, 'N', 1, key, 0, row, 0) && errcode >= 0;
    while (more && visit()) more = FileRead(file, 1, 'N', 1, key, 0, row, 0) && errcode >= 0;
}

// The key is "C", scheme and charge code: "SN10" with "0001" gives "CSN100001". CGLoadCriteria
// pads it to its full width.
std::string criteria_key_of(const cgsrule_row& rule) {
    char key[24];
    std::snprintf(key, sizeof key, "%-1.1s%-4.4s%-4.4s", "C", rule.rule_key, rule.charge_code);
    return key;
}

CGRuleEntry entry_of(const cgsrule_row& rule) {
    CGRuleEntry e;
    std::memcpy(e.row, &rule, sizeof e.row);
    CGLoadCriteria(e.criteria, criteria_key_of(rule).c_str());
    return e;
}

// Every rule in key order: from the rule cache when the cache is on, else
// from cgsrule.m with its criteria loaded.
template <class Visit>
void each_rule(Visit visit) {
    if (rule_cache_wanted() && rule_cache) {
        for (const CGRuleEntry& e : *rule_cache) visit(e);
        return;
    }
    // The rows are collected first and their criteria loaded afterwards, so no criteria read falls
    // between two reads of the rule file.
    std::vector<cgsrule_row> rows;
    cgsrule_row r{};
    read_on(CG_RULES_FILE, "", &r, [&] {
        rows.push_back(r);
        return true;
    });
    for (const cgsrule_row& row : rows) visit(entry_of(row));
}

// Whether code (a hierarchy code of the customer or product) lies in
// value's hierarchy by the table of file.
bool related(const std::string& code, const std::string& value, int file) {
    // Equal codes match without the table, so this holds even when the file can't be opened; any
    // other pair then counts as unrelated.
    if (code == value) return true;
    const int handle = FileOpen(file, 1);
    return handle >= 0 && CGHierIsDescendant(code.c_str(), code.c_str(), value.c_str(), handle) != 0;
}

void note(bool on) {
    // The note stands on the key line while the rules are selected.
    if (on) fkeys(fmsg("filtering"));
    else fkeys("");
}

}  // namespace

// ---------------------------------------------------------------- start and end

void CGInitCaches() {
    CGLoadEJMaps(0);
    CGLoadRuleCache();
    // Under "E" the token tables stay unloaded, and their accessors answer null.
    if (cache_setting() == "Y") CGLoadTokenCaches();
    CGStartMemTracking();
}

void CGFreeCaches() {
    CGStopMemTracking();
    CGFreeEJMaps();
    CGFreeRuleCaches();
    if (rule_cache_wanted()) CGFreeTokenCaches();
}

void CGLoadRuleCache() {
    // A cache that is already loaded is kept, so rule changes show up only after CGFreeRuleCaches
    // and a new load.
    if (!rule_cache_wanted() || rule_cache) return;
    const bool leave_out_later = cache_setting() == "E";
    rule_cache = std::make_unique<CGRuleList>();
    std::vector<cgsrule_row> rows;
    cgsrule_row r{};
    errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    bool more = FileRead(CG_RULES_FILE, 1, 'F', 1, key, 0, &r, 0) && errcode >= 0;
    while (more) {
        // The row is stored before its scheme is looked up, so under "E" the first rule of a
        // priority "X" scheme stays in the cache and the rest of that scheme's rules are passed
        // over.
        rows.push_back(r);
        bool skip = false;
        if (leave_out_later) {
            cgchgsch_row s{};
            char skey[RECORD_KEY_MAX + 1] = {};
            std::snprintf(skey, sizeof skey, "%.4s", r.rule_key);
            if (FileRead(CG_SCHEMES_FILE, 2, 'D', 1, skey, 0, &s, 0) && errcode >= 0 && s.priority[0] == 'X') {
                // Continue after the scheme's rules: the code with its last
                // character raised.
                std::snprintf(key, sizeof key, "%-4.4s", r.rule_key);
                // "SN10" becomes "SN11", which sorts after every rule key that starts with "SN10".
                key[3] = static_cast<char>(key[3] + 1);
                more = FileRead(CG_RULES_FILE, 1, 'D', 1, key, 0, &r, 0) && errcode >= 0;
                if (!more) more = FileRead(CG_RULES_FILE, 1, 'N', 1, key, 0, &r, 0) && errcode >= 0;
                // r already holds the next scheme's first rule; another next read would lose it.
                skip = true;
            }
        }
        if (!skip) more = FileRead(CG_RULES_FILE, 1, 'N', 1, key, 0, &r, 0) && errcode >= 0;
    }
    for (const cgsrule_row& row : rows) rule_cache->push_back(entry_of(row));
    // With filters on, the source is left to CGFilterProduct, because the whole cache has not been
    // narrowed yet.
    if (!filters_on()) rule_source = rule_cache.get();
}

void CGLoadTokenCaches() {
    // Both maps are loaded and freed together, so testing one is enough.
    if (token_cache) return;
    token_cache = std::make_unique<std::map<std::string, std::string>>();
    xref_cache = std::make_unique<std::map<std::string, std::string>>();
    char row[CG_TOKEN_ROW] = {};
    // The key is the first 20 bytes without trailing blanks, and the value is the whole raw row.
    read_on(CG_TOKEN_FILE, "", row, [&] {
        (*token_cache)[text_of(row, 20)] = std::string(row, sizeof row);
        return true;
    });
    char xrow[CG_TKXREF_ROW] = {};
    // Here the key is the first 48 bytes with their padding, so a lookup must pass all 48.
    read_on(CG_TKXREF_FILE, "", xrow, [&] {
        (*xref_cache)[std::string(xrow, 48)] = std::string(xrow, sizeof xrow);
        return true;
    });
}

// The source is cleared because its list is gone. The customer is reset too: otherwise the same
// customer would make CGFilterCustomer return early, and the product filter would have no list to
// work from.
void CGFreeRuleCaches() {
    rule_cache.reset();
    customer_rules.reset();
    product_rules.reset();
    rule_source = nullptr;
    last_customer = "~~~~~~~~";
}

void CGFreeTokenCaches() {
    token_cache.reset();
    xref_cache.reset();
}

// Null until a load or filter sets it. With filters on, the next CGFilterProduct replaces the
// list, so don't hold the pointer across that call.
const CGRuleList* CGRuleSource() { return rule_source; }
std::string CGFilteredCustomer() { return last_customer; }
const std::map<std::string, std::string>* CGTokenTableCache() { return token_cache.get(); }
const std::map<std::string, std::string>* CGTokenXrefCache() { return xref_cache.get(); }

// ---------------------------------------------------------------- filters

std::string CGCriteriaValue(const char* name, const std::string& criteria, bool next, size_t* position) {
    // Returns the quoted text after name and moves position past it; next first skips to the
    // following "||". In CUSTOMER="A1"||CUSTOMER="B2" the first call gives A1, the second B2, and
    // the third finds no "||" and gives "". Callers loop until that empty text.
    const std::string n = name;
    size_t from = 0;
    if (next) {
        const size_t bar = criteria.find("||", *position);
        if (bar == std::string::npos) return "";
        from = bar + 2;
    }
    size_t at = criteria.find(n, from);
    // A longer name such as CUSTOMER_X also contains CUSTOMER, so a hit followed by "_" is passed
    // over.
    while (at != std::string::npos && n == "CUSTOMER" && at + n.size() < criteria.size() &&
           criteria[at + n.size()] == '_')
        at = criteria.find(n, at + 1);
    if (at == std::string::npos) {
        *position = criteria.size();
        return "";
    }
    *position = at + n.size();
    const size_t q1 = criteria.find('"', *position);
    const size_t q2 = q1 == std::string::npos ? q1 : criteria.find('"', q1 + 1);
    if (q2 == std::string::npos) return "";
    std::string value = criteria.substr(q1 + 1, std::min<size_t>(q2 - q1 - 1, 20));
    // The character straight after the name is the comparison, and it goes on the end of the
    // value: eight date characters, then ">" or "<". The customer filter takes it off again with
    // back().
    if (n == "PRICINGDATE" && *position < criteria.size()) value += criteria[*position];
    *position = q2 + 1;
    return value.substr(0, 20);
}

// The first matching customer or hierarchy value lets the rule through at once, whatever failed
// before it. A rule is dropped when something failed and nothing matched; a rule that names none
// of the tested things passes. With customers A and B in the criteria, B fails on A and then
// passes on B.
bool CGPassesCustomerFilter(const std::string& criteria, const char* customer, const char* customer_hierarchy,
                            const std::string& setting, const char* pricing_date) {
    if (criteria.empty()) return true;
    const std::string cust = rtrim(customer ? customer : ""), hier = rtrim(customer_hierarchy ? customer_hierarchy : "");
    const long priced = pricing_date && *pricing_date ? datchk(pricing_date) : 0;
    bool failed = false;
    for (const char* name : {"CUSTOMER", "PRICINGDATE", "CUSTHIER"}) {
        if (std::strcmp(name, "PRICINGDATE") == 0 && setting != "D") continue;
        size_t pos = 0;
        for (std::string v = CGCriteriaValue(name, criteria, false, &pos); !v.empty();
             v = CGCriteriaValue(name, criteria, true, &pos)) {
            if (std::strcmp(name, "PRICINGDATE") == 0) {
                const char op = v.back();
                const long date = datchk(v.substr(0, 8));
                // A date equal to the limit passes for both signs, and a missing or unreadable
                // date fails nothing.
                if (op == '>' && priced && date && priced < date) failed = true;
                else if (op == '<' && priced && date && priced > date) failed = true;
                continue;
            }
            const std::string value = rtrim(v);
            bool pass = false;
            if (std::strcmp(name, "CUSTOMER") == 0) pass = value == cust;
            else pass = !hier.empty() && related(hier, value, CG_CUSTHIER_FILE);
            if (pass) return true;
            failed = true;
        }
    }
    return !failed;
}

bool CGPassesProductFilter(const std::string& criteria, const char* warehouse, const char* product,
                           const char* product_hierarchy) {
    const std::string prod = rtrim(product ? product : "");
    // Without a product there is nothing to test against, so the rule stays in.
    if (criteria.empty() || prod.empty()) return true;
    const std::string whs = rtrim(warehouse ? warehouse : ""), hier = rtrim(product_hierarchy ? product_hierarchy : "");
    bool failed = false;
    // One match is enough here too: a rule whose warehouse fits passes even when its product does
    // not.
    for (const char* name : {"WAREHOUSE", "PRODUCT", "PRODHIER"}) {
        size_t pos = 0;
        // For the hierarchy just the first value in the criteria is tested.
        const bool first_only = std::strcmp(name, "PRODHIER") == 0;
        for (std::string v = CGCriteriaValue(name, criteria, false, &pos); !v.empty();
             v = first_only ? std::string() : CGCriteriaValue(name, criteria, true, &pos)) {
            const std::string value = rtrim(v);
            bool pass = false;
            if (std::strcmp(name, "WAREHOUSE") == 0) pass = value == whs;
            else if (std::strcmp(name, "PRODUCT") == 0) pass = value == prod;
            else pass = !hier.empty() && related(hier, value, CG_PRODHIER_FILE);
            if (pass) return true;
            failed = true;
        }
    }
    return !failed;
}

void CGFilterCustomer(const char* customer, const char* customer_hierarchy, const char* pricing_date) {
    if (!filters_on()) return;
    const std::string cust = std::string(customer ? customer : "").substr(0, 9);
    // The list is kept while the first 9 characters of the customer stay the same; hierarchy and
    // pricing date are not compared.
    if (cust == last_customer) return;
    last_customer = cust;
    note(true);
    customer_rules = std::make_unique<CGRuleList>();
    const std::string setting = filter_setting();
    each_rule([&](const CGRuleEntry& e) {
        if (!CGPassesCustomerFilter(e.criteria, customer, customer_hierarchy, setting, pricing_date)) return;
        CGTrace("After PassedCustFilter = [%s]\n", e.criteria.c_str());
        customer_rules->push_back(e);
    });
    note(false);
}

void CGFilterProduct(const char* warehouse, const char* product, const char* product_hierarchy) {
    if (!filters_on()) return;
    note(true);
    product_rules = std::make_unique<CGRuleList>();
    // Without an earlier CGFilterCustomer the product list comes out empty.
    if (customer_rules)
        for (const CGRuleEntry& e : *customer_rules) {
            if (!CGPassesProductFilter(e.criteria, warehouse, product, product_hierarchy)) continue;
            CGTrace("After ProdFilter= [%s]\n", e.criteria.c_str());
            product_rules->push_back(e);
        }
    rule_source = product_rules.get();
    note(false);
}

// ---------------------------------------------------------------- token values

CGTokenCache* CGCacheList(int mode, const char* entity) {
    // Modes 0 and 1 create the cache when there is none, 2 drops it whole, and 4 drops one
    // entity's tokens. Other modes return it as it is, which may be null.
    switch (mode) {
    case 0:
    case 1:
        if (!value_cache) value_cache = std::make_unique<CGTokenCache>();
        return value_cache.get();
    case 2:
        value_cache.reset();
        return nullptr;
    case 4:
        if (value_cache && entity) {
            char key[22];
            std::snprintf(key, sizeof key, "%-20.20s", entity);
            value_cache->entities.erase(key);
        }
        return value_cache.get();
    default: return value_cache.get();
    }
}

const CGTokenList* CGCachedTokens(const char* entity) {
    if (!value_cache || !entity) return nullptr;
    char key[22];
    // Entities are stored under exactly 20 characters, cut or padded with spaces, so each lookup
    // has to build its key this way.
    std::snprintf(key, sizeof key, "%-20.20s", entity);
    const auto it = value_cache->entities.find(key);
    return it == value_cache->entities.end() ? nullptr : it->second.get();
}

void CGCacheTokenValue(const CGToken& token, const char* entity) {
    CGTokenCache* cache = CGCacheList(1, entity);
    char key[22];
    std::snprintf(key, sizeof key, "%-20.20s", entity ? entity : "");
    auto& list = cache->entities[key];
    if (!list) list = std::make_unique<CGTokenList>();
    std::string name = token.text;
    // A text that begins with a digit loses its first four characters: "0001QTY" is stored as
    // "QTY", and one of four characters or fewer as an empty name.
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') name = name.size() > 4 ? name.substr(4) : "";
    CGToken* found = nullptr;
    for (CGToken& t : list->tokens)
        if (t.text == name) found = &t;
    CGTrace("ATC: found = %s\n", found ? "TRUE" : "FALSE");
    CGTrace("ATC: token to add = [%s]\n", name.c_str());
    if (found) {
        const CGValue& o = found->value;
        const CGValue& n = token.value;
        bool update = false;
        // An existing token is changed only when type or value differs, and its sequence, level
        // and table details stay as first stored. Numbers are compared at 6 decimals, so 1.0000001
        // does not replace 1.0000002. An "E" value is taken every time.
        switch (n.type) {
        case 'B':
        case 'D': update = o.type != n.type || o.v.i != n.v.i; break;
        case 'N': update = o.type != 'N' || pellround(o.v.n, 6) != pellround(n.v.n, 6); break;
        case 'S': update = o.type != 'S' || std::strcmp(o.v.s ? o.v.s : "", n.v.s ? n.v.s : "") != 0; break;
        case 'E': update = true; break;
        case 'U': update = o.type != 'U'; break;
        default: break;
        }
        if (update) {
            if (n.type == 'S') found->set_text_value(n.v.s ? n.v.s : "");
            else found->value = n;
        }
    } else {
        CGToken copy;
        copy.sequence = static_cast<int>(list->tokens.size()) + 1;
        std::memcpy(copy.level, token.level, sizeof copy.level);
        copy.text = name;
        copy.kind = token.kind;
        std::memcpy(copy.table, token.table, sizeof copy.table);
        std::memcpy(copy.columns, token.columns, sizeof copy.columns);
        if (token.value.type == 'S') copy.set_text_value(token.value.v.s ? token.value.v.s : "");
        else copy.value = token.value;
        list->tokens.push_back(std::move(copy));
    }
    CGTrace("ATC: added to / updated cache = [%s]\n", name.c_str());
}

// ---------------------------------------------------------------- texts

bool CGLoadCriteria(std::string& text, const char* key) {
    // Emptied first, so the caller gets no old text when there are no rows.
    text.clear();
    char k[20];
    std::snprintf(k, sizeof k, "%-17.17s", key ? key : "");
    cgcrit_row row{};
    bool any = false;
    read_on(CG_CRITERIA_FILE, k, &row, [&] {
        // Rows come in key order, so the first one with another key ends the text. The pieces are
        // joined without their trailing blanks and with nothing between them.
        if (std::memcmp(&row, k, 17) != 0) return false;
        text += text_of(row.criteria_text, sizeof row.criteria_text);
        any = true;
        return true;
    });
    return any;
}

bool CGLoadBaseCalc(std::string& text, const char* code) {
    char k[24];
    std::snprintf(k, sizeof k, "%-20.20s", code ? code : "");
    cgbasseq_row row{};
    bool any = false;
    read_on(CG_BASE_LINES_FILE, k, &row, [&] {
        // Works like CGLoadCriteria, but on the first 20 characters of the key.
        if (std::memcmp(&row, k, 20) != 0) return false;
        text += text_of(row.expression, sizeof row.expression);
        any = true;
        return true;
    });
    return any;
}
