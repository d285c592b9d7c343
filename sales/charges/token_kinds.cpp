/*
 * Decides what kind a token of a charge expression is, finds the table columns that supply it, and
 * computes tokens made of sub-tokens. The kinds of the sub-tokens are spelt as a string of
 * letters, and one table maps such a string to its solver; the same table tells whether a
 * combination is valid and does the calculation. Kinds have to be set before columns are looked
 * up, and the sub-tokens' values before a solver runs. Currency, date and repository settings come
 * from cgglob. Success is mostly -1 and failure 0, with the reason sent to CGTrace.
 */
#include "sales/charges/token_kinds.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/stock/units/unit_convert.h"
#include "common/stock/units/unit_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/scheme_tables.h"
#include "sales/charges/engine_functions.h"
#include "tables/charge_repository.h"
#include "tables/units.h"

namespace {

constexpr int CURRENCY_FILE = 66;
constexpr int UNITS_FILE = 20;

// The index is the kind number, and the number plus 64 is the kind's letter in a template: UNITVAL
// is 1 and 'A', SPECIAL 12 and 'L', CONDITION 14 and 'N'. Changing the order changes both.
const char* const kind_names[] = {"",          "UNITVAL",      "UNITVALQUAL", "UNITCODE", "UNITCODEQUAL",
                                  "CONVQUAL",  "CURRVAL",      "CURRVALQUAL", "CURRCODE", "CRITGROUP",
                                  "SUM",       "DATEVALQUAL",  "SPECIAL",     "SCHEME",   "CONDITION",
                                  "LITERALPARAM", "CONDGRP"};

// Zero bytes are stripped along with blanks, as fixed-width fields may end in either; blanks in
// front stay.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The letters are the kinds of the sub-tokens in their order, so "ABC" is a value, its unit and
// the wanted unit.
struct SolverEntry {
    const char* letters;
    int (*solve)(CGToken&);
};

// The empty entry at the end stops solver_of. Matching is by the whole string, so the order of the
// entries does not matter. A combination added here is at once accepted by CGTemplateKind as well.
const SolverEntry solvers[] = {
    {"AJ", AJSolver},         {"AJI", AJISolver},         {"ABC", ABCSolver},
    {"ABCD", ABCDSolver},     {"ABCJ", ABCJSolver},       {"ABCDJ", ABCDJSolver},
    {"ABCJI", ABCJISolver},   {"ABCDJI", ABCDJISolver},   {"ABCN", ABCNSolver},
    {"ABCND", ABCNDSolver},   {"ABCNJ", ABCNJSolver},     {"ABCNDJ", ABCNDJSolver},
    {"ABCNJI", ABCNJISolver}, {"ABCNDJI", ABCNDJISolver}, {"FJ", FJSolver},
    {"FJI", FJISolver},       {"FGG", FGGSolver},         {"FGH", FGHSolver},
    {"FGHJ", FGHJSolver},     {"FGHJI", FGHJISolver},     {"NK", NKSolver},
    {"L", LSolver},           {"M", MSolver},             {"MGH", MGHSolver},
    {"", nullptr},
};

const SolverEntry* solver_of(const std::string& letters) {
    for (const SolverEntry* s = solvers; s->solve; ++s)
        if (letters == s->letters) return s;
    return nullptr;
}

// An unresolved token gives kind 0.
int table_kind(const CGToken& token, const char*) {
    int kind = 0;
    CGResolveTokenKind(token, &kind);
    return kind;
}

// Looks at the given list alone and does not go down into sub-tokens.
bool table_columns(CGTokenList* tokens, const char* option) { return GetTokenColumnInfo(tokens, option, false) != 0; }

// The text of a sub-token: its value when that is a text, else its own
// text (the value of unit codes, qualifiers and literals).
std::string text_of(const CGToken& t) {
    // A text value wins over the token's own text, so a qualifier read from a table column gives
    // the unit or currency found there.
    if (t.value.type == 'S' && t.value.v.s) return trimmed(t.value.v.s);
    std::string s = t.text;
    // Takes what stands between the quotes: "PART" in quotes gives PART. Without a closing quote
    // the rest of the text is used.
    if (t.kind == CG_LITERALPARAM && s.size() >= 2 && s.front() == '"') s = s.substr(1, s.find('"', 1) - 1);
    return s;
}

// The first sub-token of each kind asked for, from the start of the list.
bool find_each(const CGToken& token, const char* solver, std::initializer_list<std::pair<int, CGToken*>> wanted) {
    // Both tables are indexed by kind number and serve the trace line alone.
    static const char* const names[] = {"", "CGUNITVAL", "CGUNITVALQUAL", "CGUNITCODE", "CGUNITCODEQUAL",
                                        "", "CGCURRVAL", "CGCURRVALQUAL", "CGCURRCODE", "", "", "", "",
                                        "CGSCHEME", "CGCONDITION"};
    static const char letters[] = "@ABCDEFGHIJKLMNOP";
    for (const auto& [kind, out] : wanted) {
        // The search starts at the front for each kind, so the order of the sub-tokens is not
        // checked here; the template has settled it. The entries found before a missing one stay
        // filled.
        if (!CGFindSubToken(token.sub_tokens.get(), 0, kind, out)) {
            CGTrace("%s: No %s sub-token (%c)\n", solver, names[kind], letters[kind]);
            return false;
        }
    }
    return true;
}

// A value that is no number counts as 0, so it is converted as 0 and does not fail the solver.
double number_of(const CGToken& t) { return t.value.type == 'N' ? t.value.v.n : 0.0; }

// The unit solvers: A from unit B to unit C (for product N), then PART or
// FULL by D.
int unit_solver(CGToken& token, const char* name, bool product, bool part) {
    CGTrace("\n%s: Token [%s]\n", name, token.text.c_str());
    // Done before anything can fail: after a failure the token holds its own number, or 0 if it
    // had none.
    token.value = cg_number(number_of(token));
    CGToken a, b, c, n, d;
    if (!find_each(token, name, {{CG_UNITVAL, &a}, {CG_UNITVALQUAL, &b}, {CG_UNITCODE, &c}})) return 0;
    if (product && !find_each(token, name, {{CG_CONDITION, &n}})) return 0;
    if (part && !find_each(token, name, {{CG_UNITCODEQUAL, &d}})) return 0;
    double converted = 0;
    // An empty product asks for a conversion that depends on no product.
    const std::string stock = product ? text_of(n) : std::string();
    if (!Templateconvunit(text_of(b).c_str(), text_of(c).c_str(), stock.c_str(), number_of(a), &converted)) {
        CGTrace("%s: Unit conversion failed\n", name);
        return 0;
    }
    double result = converted;
    // With 2.5 converted units, PART leaves 0.5 and FULL leaves 2.
    if (part && !CGPartFull(converted, &result, text_of(d).c_str())) {
        CGTrace(product ? "%s: Resolve PART/FULL failed\n" : "%s: Failed to resolve PART/FULL\n", name);
        return 0;
    }
    result = pellround(result, 6);
    CGTrace(product ? "%s: Converted [%f] --> [%f]\n" : "%s: From [%f] --> [%f]\n", name, number_of(a), result);
    token.value = cg_number(result);
    return -1;
}

// The summing solvers: the first sub-token's value (accumulated over the
// rows by token solving), the number rounded when asked.
int first_value(CGToken& token, const char* name, bool rounded) {
    // The sub-tokens behind the first are not read; they have done their work while the rows were
    // added up.
    CGTrace("\n%s: Token [%s]\n", name, token.text.c_str());
    if (!token.sub_tokens || token.sub_tokens->tokens.empty()) {
        CGTrace("%s: No first sub-token\n", name);
        return 0;
    }
    const CGToken& first = token.sub_tokens->tokens.front();
    if (first.value.type == 'S') token.set_text_value(first.value.v.s ? first.value.v.s : "");
    else token.value = first.value;
    // A text or date passes through as it is, even where rounding is asked for.
    if (rounded && token.value.type == 'N') {
        token.value.v.n = pellround(token.value.v.n, 6);
        CGTrace("%s: Summed value [%f]\n", name, token.value.v.n);
    }
    return -1;
}

// Converts amount between currencies with the calculation's rate
// settings.
int convert_currency(const char* name, double amount, const std::string& from, const std::string& to,
                     double* result) {
    char yy[3] = {};
    // The rate lookup gets a two-digit year: "2027" gives "27", and a year of two characters or
    // fewer is used as it is.
    const std::string year = trimmed(cgglob.year);
    std::snprintf(yy, sizeof yy, "%s", year.size() > 2 ? year.c_str() + year.size() - 2 : year.c_str());
    // The target currency comes first in this call and the source third, the reverse of this
    // function's own order.
    if (CGGETRATEAndConvert(to.c_str(), yy, from.c_str(), cgglob.currency_type, cgglob.period,
                            cgglob.effective_date, cgglob.basecurr, amount, result))
        return -1;
    CGTrace("%s: Currency conversion failed\n", name);
    CGTrace("\tFrom currency : [%s]\n", from.c_str());
    CGTrace("\tTo currency   : [%s]\n", to.c_str());
    CGTrace("\tYear          : [%s]\n", yy);
    CGTrace("\tPeriod        : [%s]\n", cgglob.period);
    CGTrace("\tEffective date: [%s]\n", cgglob.effective_date);
    CGTrace("\tCurrency type : [%s]\n", cgglob.currency_type);
    return 0;
}

// Three templates share this: an amount of first_kind, the currency it is in, and the currency
// wanted. With two_g both currencies are qualifiers, otherwise the target is a currency code.
// After a failure the token's value is 0.
int currency_solver(CGToken& token, const char* name, int first_kind, const char* first_missing, bool two_g) {
    CGTrace("\n%s: Token [%s]\n", name, token.text.c_str());
    token.value = cg_number(0);
    CGToken f, g, h;
    const CGTokenList* subs = token.sub_tokens.get();
    if (!CGFindSubToken(subs, 0, first_kind, &f)) {
        CGTrace("%s: %s\n", name, first_missing);
        return 0;
    }
    // With two_g both currencies have the same kind, so their places tell them apart: the source
    // is the first qualifier behind the amount, the target the next one behind that. In "FGG" with
    // sequences 1, 2, 3 the searches start after 1 and after 2.
    if (!CGFindSubToken(subs, two_g ? f.sequence : 0, CG_CURRVALQUAL, &g)) {
        CGTrace("%s: %s\n", name, two_g ? "No 1st CGCURRVALQUAL token found" : "No CGCURRVALQUAL sub-token found");
        return 0;
    }
    if (two_g ? !CGFindSubToken(subs, g.sequence, CG_CURRVALQUAL, &h) : !CGFindSubToken(subs, 0, CG_CURRCODE, &h)) {
        CGTrace("%s: %s\n", name, two_g ? "No 2nd CGCURRVALQUAL token found" : "No CGCURRCODE sub-token found");
        return 0;
    }
    double result = 0;
    if (!convert_currency(name, number_of(f), text_of(g), text_of(h), &result)) return 0;
    result = pellround(result, 6);
    CGTrace("%s: Converted [%f] --> [%f]\n", name, number_of(f), result);
    token.value = cg_number(result);
    return -1;
}

// The rate of a pair, published by the currency service: true when found.
bool pair_rate(const char* currency, const char* year, const char* second, const char* type, const char* period,
               const char* date, double* rate, char* op) {
    // Both 0 and -2 count as found. The rate itself is left in curr_rate_now, so it has to be
    // taken before the next lookup.
    const int st = currency_period_rate(currency, year, second, type, period, date, "");
    const bool found = st == 0 || st == -2;
    // Callers see errcode 1 for a rate found and 0 for none.
    errcode = found ? 1 : 0;
    // An operator other than '/' is taken as multiplication.
    if (found) {
        *rate = curr_rate_now.rate;
        *op = curr_rate_now.operator_ == '/' ? '/' : '*';
    }
    return found;
}

// Turns a rate round for use in the other direction.
char opposite(char op) { return op == '*' ? '/' : '*'; }

}  // namespace

// The pair of lookups that work on the real tables, for code that takes its resolver as a
// parameter.
const CGTokenResolver CGTableTokenResolver = {table_kind, table_columns};

// The prefix is three characters and an underscore. More than four characters are required, so
// that cutting it off leaves a name.
std::string CGTokenName(const std::string& text) {
    if (text.size() > 4 && text[3] == '_' && CGIsLevelPrefix(text.substr(0, 3).c_str())) return text.substr(4);
    return text;
}

// Null, empty and unknown names give 0.
int CGTokenKindCode(const char* name) {
    const std::string n = trimmed(name ? name : "");
    for (int k = 1; k <= 16; ++k)
        if (n == kind_names[k]) return k;
    return 0;
}

// When the cache exists its answer is final and the table is not read after a miss. The buffer
// needs room for a full row. Names are cut to the 20 characters of the key on both ways.
int CGTokenRead(const char* name, char* row) {
    if (const auto* cache = CGTokenTableCache()) {
        std::string n = name ? name : "";
        while (!n.empty() && n.back() == ' ') n.pop_back();
        const auto it = cache->find(n.substr(0, 20));
        if (it == cache->end()) return 0;
        std::memcpy(row, it->second.data(), it->second.size());
        return -1;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.20s", name ? name : "");
    return FileRead(CG_TOKEN_FILE, 1, 'D', 1, key, 0, row, 0) && errcode >= 0 ? -1 : 0;
}

// In mode 'D' this gives the row of the key or, failing that, the next one behind it, so a caller
// has to check that the row still belongs to its prefix. Other modes give the row strictly behind
// the key.
int CGTokenXrefRead(char mode, char* key, char* row) {
    if (const auto* cache = CGTokenXrefCache()) {
        const std::string k(key, strnlen(key, 48));
        auto it = mode == 'D' ? cache->lower_bound(k) : cache->upper_bound(k);
        if (it == cache->end()) return 0;
        std::memcpy(row, it->second.data(), it->second.size());
        // The key moves to the row delivered, which is what makes the next call go on from there;
        // the buffer needs 49 bytes.
        std::snprintf(key, 49, "%s", it->first.c_str());
        return -1;
    }
    // Follows a missed exact read with the next row, as lower_bound does on the cached way.
    if (mode == 'D') {
        if (FileRead(CG_TKXREF_FILE, 1, 'D', 1, key, 0, row, 0) && errcode >= 0) return -1;
        mode = 'N';
    }
    return FileRead(CG_TKXREF_FILE, 1, 'N', 1, key, 0, row, 0) && errcode >= 0 ? -1 : 0;
}

// Appends to letters without clearing it, so it should come in empty. Kinds 1, 2 and 3 give "ABC".
void CGSubTokenTemplate(const CGTokenList& sub_tokens, std::string& letters) {
    for (const CGToken& t : sub_tokens.tokens) {
        // Condition groups have no part in choosing a solver.
        if (t.kind == CG_CONDGRP) continue;
        // An unresolved sub-token of kind 0 gives '@', which stands in no template, so the whole
        // token stays unresolved.
        letters += static_cast<char>(t.kind + 64);
        // Whatever follows a special token is left to that token's own calculation, so it must not
        // lengthen the template.
        if (t.kind == CG_SPECIAL) break;
    }
}

int CGTemplateKind(const std::string& letters, int* kind) {
    *kind = 0;
    // Special tokens are accepted by their first letter, without a look at the solver table.
    if (!letters.empty() && letters[0] == 'L') {
        *kind = CG_SPECIAL;
        return -1;
    }
    // The combination takes the kind of its first part: "ABC" becomes a unit value (1), "FGH" a
    // currency value (6), "NK" a condition (14).
    if (!solver_of(letters)) return 0;
    *kind = letters[0] - 64;
    return -1;
}

// The first source that knows the name decides: token table, schemes, sub-tokens, criteria groups,
// currencies, units. A code that is both a currency and a unit is therefore a currency. The length
// tests keep names out of tables whose keys they would not fit, where a cut name could match
// another row.
int CGResolveTokenKind(const CGToken& token, int* kind) {
    *kind = 0;
    const std::string name = CGTokenName(token.text);
    if (name.empty()) return 0;
    char row[CG_TOKEN_ROW] = {};
    // The token table is final: a row whose kind name is unknown gives failure and no later source
    // is tried.
    if (name.size() <= 20 && CGTokenRead(name.c_str(), row)) {
        *kind = CGTokenKindCode(std::string(row + 21, strnlen(row + 21, 20)).c_str());
        return *kind ? -1 : 0;
    }
    if (name.size() <= 4 && cg_scheme_exists(name.c_str())) {
        *kind = CG_SCHEME;
        return -1;
    }
    // A token with sub-tokens is judged by its template alone and does not go on to the lookups
    // below.
    if (token.sub_tokens) {
        std::string letters;
        CGSubTokenTemplate(*token.sub_tokens, letters);
        return CGTemplateKind(letters, kind);
    }
    if (name.size() <= 16) {
        char key[RECORD_KEY_MAX + 1] = {};
        // The key is the type 'G' and the name padded to 16, without a line number. The exact read
        // therefore normally misses, and the next row is the group's first line if the group
        // exists.
        std::snprintf(key, sizeof key, "G%-*.*s", 16, 16, name.c_str());
        // Kept apart because the reads take key as a writable buffer.
        const std::string wanted = key;
        char crit[160] = {};
        bool got = FileRead(CG_CRITERIA_FILE, 1, 'D', 1, key, 0, crit, 0) && errcode >= 0;
        if (!got) got = FileRead(CG_CRITERIA_FILE, 1, 'N', 1, key, 0, crit, 0) && errcode >= 0;
        // The row found may belong to another group, so type and name are compared: 1 + 16 = 17
        // characters.
        if (got && std::memcmp(crit, wanted.data(), 17) == 0) {
            *kind = CG_CRITGROUP;
            return -1;
        }
    }
    if (name.size() <= 3) {
        char code[8] = {};
        std::snprintf(code, sizeof code, "%s", name.c_str());
        currency_rec currency{};
        // A name that is no currency is an ordinary case here, so the lookup should leave errcode
        // as it was.
        errcode_kept kept;
        if (currency_read(FileOpen(CURRENCY_FILE, 1), code, &currency) == 1) {
            *kind = CG_CURRCODE;
            return -1;
        }
    }
    if (name.size() <= 6 && FileOpen(UNITS_FILE, 1) >= 0) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", name.c_str());
        stunitd_row unit{};
        if (FileRead(UNITS_FILE, 1, 'D', 1, key, 0, &unit, 0) && errcode >= 0) {
            *kind = CG_UNITCODE;
            return -1;
        }
    }
    return 0;
}

// These are the kinds whose value comes from a table column: unit and currency values with their
// qualifiers, the conversion qualifier, specials and conditions. Codes, schemes and literals stand
// for themselves.
bool CGKindNeedsColumns(int kind) {
    return kind == 1 || kind == 2 || kind == 5 || kind == 6 || kind == 7 || kind == 12 || kind == 14;
}

namespace {

void clear_columns(CGToken& t) {
    std::memset(t.table, 0, sizeof t.table);
    std::memset(t.columns, 0, sizeof t.columns);
}

// The cross-reference rows of (class, option, name): their count, the
// first row's table and each row's column; -1 when there are more than the
// token can hold.
int xref_rows(const char* charge_class, const char* option, const std::string& name, CGToken& t) {
    // The prefix is 4 + 20 + 20 = 44 characters. It is copied before the walk because
    // CGTokenXrefRead moves the key on.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s%-*.*s", 4, 4, charge_class, 20, 20, option, 20, 20, name.c_str());
    const std::string prefix(key, 44);
    CGTrace("\nGetTokenColumnInfo: Key [%s]\n", prefix.c_str());
    char row[CG_TKXREF_ROW] = {};
    int count = 0;
    for (bool more = CGTokenXrefRead('D', key, row); more && std::memcmp(row, prefix.data(), 44) == 0;
         more = CGTokenXrefRead('N', key, row)) {
        // A row too many raises the count to CG_TOKEN_XREF_MAX + 1 and ends the walk;
        // GetTokenColumnInfo recognises the overflow by that and nothing is written past the last
        // column.
        if (count == CG_TOKEN_XREF_MAX) {
            ++count;
            break;
        }
        // The table name is taken from the first row, so the rows of a token are expected to name
        // columns of one table.
        if (count == 0) std::snprintf(t.table, sizeof t.table, "%s", trimmed(std::string(row + 49, strnlen(row + 49, 20))).c_str());
        std::snprintf(t.columns[count], sizeof t.columns[count], "%s",
                      trimmed(std::string(row + 70, strnlen(row + 70, 20))).c_str());
        ++count;
    }
    return count;
}

}  // namespace

// A null list has nothing to look up and counts as success. The first token that needs columns and
// has none, or too many, ends the work with 0, and the tokens behind it are not reached.
int GetTokenColumnInfo(CGTokenList* tokens, const char* option, bool recursive) {
    if (!tokens) return -1;
    int read = 0;
    for (CGToken& t : tokens->tokens) {
        // Clearing comes first, so a token looked up again does not keep columns of an earlier
        // class or option.
        clear_columns(t);
        // A compound token gets its value from a solver, so its own columns stay empty and just
        // its parts are looked up, if asked.
        if (t.sub_tokens) {
            if (recursive && !GetTokenColumnInfo(t.sub_tokens.get(), option, true)) return 0;
            continue;
        }
        if (!CGKindNeedsColumns(t.kind)) continue;
        const std::string name = CGTokenName(t.text);
        int count = xref_rows(cgglob.current_class, option ? option : "", name, t);
        // Rows of the current class come first; those with a blank class are the fallback. The two
        // are not mixed.
        if (count == 0) count = xref_rows("", option ? option : "", name, t);
        read = count;
        if (count > CG_TOKEN_XREF_MAX) {
            CGTrace("\nGetTokenColumnInfo: Error 1   : [%d]\n", count);
            // The columns read so far are dropped, so no cut-off set is left behind.
            clear_columns(t);
            CGTrace("\nGetTokenColumnInfo: Returning (read [%d])\n", read);
            return 0;
        }
        if (count == 0) {
            char key[64];
            std::snprintf(key, sizeof key, "%-*.*s%-*.*s%-*.*s", 4, 4, "", 20, 20, option ? option : "", 20, 20,
                          name.c_str());
            CGTrace("\nGetTokenColumnInfo: Error 2   : [%d]\n", count);
            CGTrace("\nGetTokenColumnInfo: Error 2   : [%s]\n", key);
            CGTrace("\nGetTokenColumnInfo: Returning (read [%d])\n", read);
            return 0;
        }
    }
    return -1;
}

// Finds the first sub-token of the kind whose sequence is greater than after; 0 searches from the
// start, given sequences from 1 up. Callers pass the sequence of the last hit to find the next of
// the same kind. The sub-tokens of the hit are not copied, and without a hit out is left alone.
int CGFindSubToken(const CGTokenList* sub_tokens, int after, int kind, CGToken* out) {
    if (!sub_tokens) return 0;
    for (const CGToken& t : sub_tokens->tokens) {
        if (t.sequence <= after || t.kind != kind) continue;
        out->sequence = t.sequence;
        std::memcpy(out->level, t.level, sizeof out->level);
        out->text = t.text;
        out->kind = t.kind;
        if (t.value.type == 'S') out->set_text_value(t.value.v.s ? t.value.v.s : "");
        else out->value = t.value;
        std::memcpy(out->table, t.table, sizeof out->table);
        std::memcpy(out->columns, t.columns, sizeof out->columns);
        return -1;
    }
    return 0;
}

int CalcValOfCombSpecialOrSchemeToken(CGToken& token) {
    CGTrace("\nCalcValOfCombSpecialOrSchemeToken: Token [%s]\n", token.text.c_str());
    const bool has_subs = token.sub_tokens && !token.sub_tokens->tokens.empty();
    // A table name without a column marks a token computed by a function and not read from a row.
    const bool named_function = !token.columns[0][0] && token.table[0];
    // An ordinary token has nothing to solve here and gives 0, the same result as a failed solver.
    if (!has_subs && token.kind != CG_SPECIAL && token.kind != CG_SCHEME && !named_function) return 0;
    std::string letters;
    if (has_subs) CGSubTokenTemplate(*token.sub_tokens, letters);
    else letters.assign(1, token.kind == CG_SCHEME ? 'M' : 'L');
    CGTrace("\nCalcValOfCombSpecialOrSchemeToken: Template [%s]\n", letters.c_str());
    const SolverEntry* s = solver_of(letters);
    return s ? s->solve(token) : 0;
}

// The solvers built on first_value differ in their trace name and in rounding: the unit sums and
// the FJ pair round to six decimals, the AJ and FGHJ pairs pass the value on as it is.
int AJSolver(CGToken& token) { return first_value(token, "AJSolver", false); }
int AJISolver(CGToken& token) { return first_value(token, "AJISolver", false); }
// The two flags say whether a product (N) takes part in the conversion and whether PART or FULL
// (D) is applied after it.
int ABCSolver(CGToken& token) { return unit_solver(token, "ABCSolver", false, false); }
int ABCDSolver(CGToken& token) { return unit_solver(token, "ABCDSolver", false, true); }
int ABCJSolver(CGToken& token) { return first_value(token, "ABCJSolver", true); }
int ABCDJSolver(CGToken& token) { return first_value(token, "ABCDJSolver", true); }
int ABCJISolver(CGToken& token) { return first_value(token, "ABCJISolver", true); }
int ABCDJISolver(CGToken& token) { return first_value(token, "ABCDJISolver", true); }
int ABCNSolver(CGToken& token) { return unit_solver(token, "ABCNSolver", true, false); }
int ABCNDSolver(CGToken& token) { return unit_solver(token, "ABCNDSolver", true, true); }
int ABCNJSolver(CGToken& token) { return first_value(token, "ABCNJSolver", true); }
int ABCNDJSolver(CGToken& token) { return first_value(token, "ABCNDJSolver", true); }
int ABCNJISolver(CGToken& token) { return first_value(token, "ABCNJISolver", true); }
int ABCNDJISolver(CGToken& token) { return first_value(token, "ABCNDJISolver", true); }
int FJSolver(CGToken& token) { return first_value(token, "FJSolver", true); }
int FJISolver(CGToken& token) { return first_value(token, "FJISolver", true); }
int FGHJSolver(CGToken& token) { return first_value(token, "FGHJSolver", false); }
int FGHJISolver(CGToken& token) { return first_value(token, "FGHJISolver", false); }

int FGGSolver(CGToken& token) {
    return currency_solver(token, "FGGSolver", CG_CURRVAL, "No CGCURRVAL sub-token found", true);
}

int FGHSolver(CGToken& token) {
    return currency_solver(token, "FGHSolver", CG_CURRVAL, "No CGCURRVAL sub-token found", false);
}

// The amount to convert is the value of the scheme sub-token, so that has to be solved first.
int MGHSolver(CGToken& token) {
    return currency_solver(token, "MGHSolver", CG_SCHEME, "No CGSCHEME sub-token found", false);
}

// Turns the first sub-token into a date, read as the second one says. Here the parts are taken by
// position and not searched by kind, so at least two are needed. DATESTR reads a text such as
// "05/06/27" and refuses a number; JULIAN takes a day number, as text or as a number cut down, so
// 2.9 gives 2. On failure the token's value is not touched.
int NKSolver(CGToken& token) {
    CGTrace("\nNKSolver: Token [%s]\n", token.text.c_str());
    if (!token.sub_tokens || token.sub_tokens->tokens.size() < 2) return 0;
    const CGToken& n = token.sub_tokens->tokens[0];
    const std::string k = text_of(token.sub_tokens->tokens[1]);
    CGValue v = token.value;
    v.type = 'D';
    if (n.value.type == 'S') {
        const std::string date = n.value.v.s ? trimmed(n.value.v.s) : std::string();
        if (k == "DATESTR") v.v.i = static_cast<int32_t>(datchk(date));
        else if (k == "JULIAN") v.v.i = static_cast<int32_t>(std::atol(date.c_str()));
    } else if (n.value.type == 'N') {
        if (k == "DATESTR") return 0;
        if (k == "JULIAN") v.v.i = static_cast<int32_t>(std::floor(n.value.v.n));
    } else {
        return 0;
    }
    token.value = v;
    return -1;
}

int LSolver(CGToken& token) {
    CGTrace("\nLSolver: Token [%s]\n", token.text.c_str());
    return CGCalculateSpecialTokenValue(token);
}

// Adds up the transaction-currency values of a scheme's entries for the current entity. Without a
// repository list, or without entries, the sum is 0 and still a success.
int MSolver(CGToken& token) {
    CGTrace("\nMSolver: Token [%s]\n", token.text.c_str());
    token.value = cg_number(0);
    ll_list* list = cgglob.repository_list;
    double sum = 0;
    if (list) {
        char key[CG_KEY3_LEN + 1];
        std::snprintf(key, sizeof key, "%s",
                      CGEntityKey(cgglob.entity_type, cgglob.entity_key, CGTokenName(token.text).c_str()));
        cgrepos_row r{};
        char found[CG_KEY3_LEN + 2] = {};
        bool more = ll_read(list, 'D', 2, key, &r) != 0;
        // If no entry has exactly this key the walk goes on to the next one, and the comparison in
        // the loop decides whether it belongs here.
        if (!more) more = ll_read(list, 'N', 2, found, &r) != 0;
        // The list is read in the order of key 2 of the list, so the matching entries stand
        // together and the first different one ends the sum. Entries whose first key starts with
        // 'N' are left out: 10 and 5 with an 'N' entry of 3 give 15.
        for (; more && std::memcmp(r.repos_key3, key, CG_KEY3_LEN) == 0; more = ll_read(list, 'N', 2, found, &r) != 0)
            if (r.repos_key1[0] != 'N') sum += r.trancurrval;
    }
    token.value = cg_number(pellround(sum, 6));
    return -1;
}

// Both units must have a record before anything is converted. result is written on success alone,
// so a caller's value survives a failure.
int Templateconvunit(const char* from, const char* to, const char* product, double value, double* result) {
    CGTrace("\nTemplateconvunit: Conversion information\n");
    CGTrace("\tFrom unit       : [%s]\n", from);
    CGTrace("\tTo unit         : [%s]\n", to);
    CGTrace("\tProduct         : [%s]\n", product ? product : "");
    CGTrace("\tValue           : [%f]\n", value);
    stunitd_row a{}, b{};
    if (!from || !*from || !unit_record_read(from, a, nullptr, nullptr, nullptr, nullptr)) {
        CGTrace("Templateconvunit: 'from' getunit failed\n");
        return 0;
    }
    if (!to || !*to || !unit_record_read(to, b, nullptr, nullptr, nullptr, nullptr)) {
        CGTrace("Templateconvunit: 'to' getunit failed\n");
        return 0;
    }
    stunitc_row conv{};
    double out = 0;
    if (!unit_convert(a, b, "", "", " ", value, conv, product ? product : "", UNIT_CONV_QUIET, &out, 0)) {
        CGTrace("Templateconvunit: Conversion(convunit) failed\n");
        return 0;
    }
    *result = pellround(out, 6);
    CGTrace("\tConverted value : [%f]\n", *result);
    return -1;
}

void CGSplitWholeFraction(double value, double* whole, double* fraction) {
    *whole = pellround(std::floor(pellround(value, 6)), 6);
    *fraction = pellround(value - *whole, 6);
}

// A qualifier other than PART or FULL gives 0 and leaves result alone.
int CGPartFull(double quantity, double* result, const char* qualifier) {
    double whole = 0, fraction = 0;
    CGSplitWholeFraction(quantity, &whole, &fraction);
    const std::string q = trimmed(qualifier ? qualifier : "");
    if (q == "PART") *result = pellround(fraction, 6);
    else if (q == "FULL") *result = pellround(whole, 6);
    else return 0;
    return -1;
}

// A zero rate under '/' gives 0 in place of a division by zero. An operator other than '/'
// multiplies.
double CGApplyRate(double value, double rate, char op, int decimals) {
    if (op == '/') return rate == 0 ? 0.0 : pellround(value / rate, decimals);
    return pellround(value * rate, decimals);
}

// Tries the pair directly, then the reverse pair with the operator turned round, and last the way
// through the base currency. If a direct rate of 1.25 with '*' exists, 100 gives 125; found on the
// reverse pair, the same rate gives 100 / 1.25 = 80.
int CGGETRATEAndConvert(const char* to, const char* year, const char* from, const char* type, const char* period,
                        const char* date, const char* base, double value, double* result) {
    CGTrace("\nCGGETRATEAndConvert: Parameters ...\n");
    CGTrace("\tTo currency          : [%s]\n", to);
    CGTrace("\tYear                 : [%s]\n", year);
    CGTrace("\tFrom currency        : [%s]\n", from);
    CGTrace("\tCurrency type        : [%s]\n", type);
    CGTrace("\tPeriod               : [%s]\n", period);
    CGTrace("\tDate                 : [%s]\n", date);
    CGTrace("\tBase currency        : [%s]\n", base);
    CGTrace("\tFrom value           : [%f]\n", value);
    double rate = 0;
    char op = '*';
    if (pair_rate(to, year, from, type, period, date, &rate, &op)) {
        *result = CGApplyRate(value, rate, op, 6);
        CGTrace("CGGetRateAndConvert: direct convert --> [%f]\n", *result);
        return -1;
    }
    if (pair_rate(from, year, to, type, period, date, &rate, &op)) {
        *result = CGApplyRate(value, rate, opposite(op), 6);
        CGTrace("CGGetRateAndConvert: reverse convert --> [%f]\n", *result);
        return -1;
    }
    const std::string b = trimmed(base ? base : "");
    // Without a base currency there is no third way left.
    if (b.empty()) return 0;
    double in_base = 0;
    // The first leg brings the amount into the base currency, again trying the direct pair before
    // the reverse.
    if (pair_rate(b.c_str(), year, from, type, period, date, &rate, &op)) in_base = CGApplyRate(value, rate, op, 6);
    else if (pair_rate(from, year, b.c_str(), type, period, date, &rate, &op))
        in_base = CGApplyRate(value, rate, opposite(op), 6);
    else return 0;
    // The second leg starts from the amount already rounded to six decimals. Both legs must find a
    // rate, or result stays unwritten.
    if (pair_rate(to, year, b.c_str(), type, period, date, &rate, &op)) *result = CGApplyRate(in_base, rate, op, 6);
    else if (pair_rate(b.c_str(), year, to, type, period, date, &rate, &op))
        *result = CGApplyRate(in_base, rate, opposite(op), 6);
    else return 0;
    CGTrace("CGGetRateAndConvert: via-base convert --> [%f]\n", *result);
    return -1;
}

// Names are compared without their level prefixes, so the same name on another level matches too,
// and the first one in the list wins. Sub-tokens are neither searched nor copied.
int CGFindTokenValue(const char* text, const CGTokenList* tokens, CGToken* out) {
    if (!tokens) return 0;
    const std::string wanted = CGTokenName(text ? text : "");
    for (const CGToken& t : tokens->tokens) {
        if (CGTokenName(t.text) != wanted) continue;
        out->sequence = t.sequence;
        std::memcpy(out->level, t.level, sizeof out->level);
        out->text = t.text;
        out->kind = t.kind;
        if (t.value.type == 'S') out->set_text_value(t.value.v.s ? t.value.v.s : "");
        else out->value = t.value;
        std::memcpy(out->table, t.table, sizeof out->table);
        std::memcpy(out->columns, t.columns, sizeof out->columns);
        return -1;
    }
    return 0;
}

int CGPrintTokens(const CGTokenList* tokens, int level) {
    if (!CGDebugEnabled()) return 0;
    if (!tokens) return -1;
    // The depth is held between 0 and 10 for the tabs alone: a negative one would become a huge
    // length when cast. The level printed is the real one.
    const std::string indent(static_cast<size_t>(std::min(std::max(level, 0), 10)), '\t');
    const char* in = indent.c_str();
    for (const CGToken& t : tokens->tokens) {
        CGTrace("%slevel %d\n", in, level);
        CGTrace("%s%d\n", in, t.sequence);
        CGTrace("%s%s\n", in, t.level);
        CGTrace("%s%s\n", in, t.text.c_str());
        CGTrace("%s%d\n", in, t.kind);
        CGTrace("%s%s\n", in, t.table);
        CGTrace("%sToken's value: ", in);
        switch (t.value.type) {
        case 'B': CGTrace("%s (boolean)\n", t.value.v.i ? "TRUE" : "FALSE"); break;
        case 'D': CGTrace("%d(%s) %s\n", t.value.v.i, datconv(t.value.v.i).c_str(), "(Julian date)"); break;
        case 'E': CGTrace("%d %s\n", t.value.v.i, "(error)"); break;
        case 'N': CGTrace("%f %s\n", t.value.v.n, "(number)"); break;
        case 'S': CGTrace("%s %s\n", t.value.v.s ? t.value.v.s : "", "(string)"); break;
        case 'U': CGTrace("(undefined)\n"); break;
        default: CGTrace(" (unknown!!!)\n"); break;
        }
        // The columns are filled from the front, so the first empty slot ends them.
        for (int i = 0; i < CG_COLUMN_SLOTS && t.columns[i][0]; ++i) CGTrace("%sCOL %02d = %s\n", in, i + 1, t.columns[i]);
        CGTrace("\n");
        if (t.sub_tokens) CGPrintTokens(t.sub_tokens.get(), level + 1);
    }
    return -1;
}
