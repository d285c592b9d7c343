/*
 * Gives a charge-scheme token its value in one of two ways: by calling a named function with the
 * token's further sub-tokens as parameters, or by reading named fields of the running calculation.
 * A call goes from CGCalculateSpecialTokenValue through CGCallFunction and FindFunction to a table
 * entry, which may bind its parameters to typed static slots before it sums charges or copies a
 * field. The context comes from cgglob, so the entity, current scheme and repository list must be
 * set there first. The same two tables feed the browses for choosing a name.
 */
#include "sales/charges/engine_functions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "platform/screen/appctx.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_hierarchies.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/engine_tables.h"
#include "sales/charges/expression_elements.h"
#include "sales/charges/token_kinds.h"
#include "tables/charge_repository.h"

namespace {

// Points at the table in use and holds no copy, so a table given to CGSetHierarchyFunctions must
// live as long as it stays set.
const CGHierarchyFunctions* hierarchy = &CGChargeHierarchyFunctions;

// Keeps leading blanks and drops trailing ones, so a fixed-width field compares equal to a plain
// name: "S1  " becomes "S1", and a blank field becomes empty.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// strnlen stops at width, so a field that fills its whole width without a closing NUL is still
// read within its bounds.
std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Sets a slot's payload to a copy of text in engine memory (the previous
// copy given back).
void bind_text(CGValue* slot, const char* text) {
    // The slots are static and keep their text between calls, so the copy bound by the previous
    // call is freed here; before the first call the payload is null.
    if (slot->v.s) CGFree(const_cast<char*>(slot->v.s));
    slot->v.s = nullptr;
    const CGValue copy = CGTextValue(text);
    // An answer that is not text leaves the slot null, which slot_text reads as an empty string.
    slot->v.s = copy.type == 'S' ? copy.v.s : nullptr;
}

// Binds list to slots for function name, reporting a failure: true when
// bound, else *error is the function's answer.
bool bind(const char* name, int count, CGValue* slots, CGParameterList* list, CGValue* error) {
    if (CGBindParameters(count, slots, list, error)) return true;
    CGReportParameterError(error->v.i, name);
    return false;
}

const char* slot_text(const CGValue& slot) { return slot.v.s ? slot.v.s : ""; }

// The scheme of a charge record: characters 7 to 10 of key 2.
std::string scheme_of(const cgrepos_row& r) { return trimmed(field(r.repos_key2 + 6, 4)); }

// Walks the repository list in key-1 order over the records that begin
// with prefix; visit answers false to stop.
template <class Visit>
void walk_list(const std::string& prefix, Visit visit) {
    ll_list* list = cgglob.repository_list;
    // Without a list there are no charges, and a sum built on this walk comes out as 0.
    if (!list) return;
    char key[CG_KEY1_LEN + 2] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    cgrepos_row r{};
    char found[CG_KEY1_LEN + 2] = {};
    // The keyed read looks for the bare prefix, which is shorter than a full key. When it finds
    // nothing, the 'N' read goes on to the record that follows, so both must fail before the walk
    // is given up.
    bool more = ll_read(list, 'D', 0, key, &r) != 0;
    if (!more) more = ll_read(list, 'N', 0, found, &r) != 0;
    // Records with the same prefix lie together in key order, so the first one that starts
    // differently ends the walk: "YDISC" stops at a "YFRT " record.
    for (; more && std::memcmp(r.repos_key1, prefix.data(), prefix.size()) == 0;
         more = ll_read(list, 'N', 0, found, &r) != 0)
        if (!visit(r)) return;
}

// Walks cgrepos.m by key 1 over the rows that begin with prefix.
template <class Visit>
void walk_master(const std::string& prefix, Visit visit) {
    errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    cgrepos_row r{};
    // Starts in two steps like walk_list, but a read counts only if FileRead succeeds and errcode
    // is not negative.
    bool more = FileRead(CG_REPOS_FILE, 1, 'D', 1, key, 0, &r, 0) && errcode >= 0;
    if (!more) more = FileRead(CG_REPOS_FILE, 1, 'N', 1, key, 0, &r, 0) && errcode >= 0;
    // A visitor here cannot stop the walk; it passes over a row by returning early.
    for (; more && std::memcmp(r.repos_key1, prefix.data(), prefix.size()) == 0;
         more = FileRead(CG_REPOS_FILE, 1, 'N', 1, key, 0, &r, 0) && errcode >= 0)
        visit(r);
}

// The charges of the entity's sub-entities (its lines) of a class in the
// master table; those of the current scheme left out when asked.
double sub_entity_sum(const char* charge_class, bool skip_current_scheme) {
    char prefix[128], own[128];
    // The entity key goes in without trailing blanks, so the prefix fits the entity's own rows and
    // also longer keys that begin with it. Class and type are padded to line up with the key:
    // "FRT", "OPORD" and "0000000101" give "YFRT OPORD0000000101".
    std::snprintf(prefix, sizeof prefix, "Y%-*.*s%-*.*s%s", 4, 4, charge_class, 5, 5, cgglob.entity_type,
                  trimmed(cgglob.entity_key).c_str());
    // Padding the entity key to 40 characters gives a start of 1 + 4 + 5 + 40 = 50 characters. It
    // fits the entity's own rows but not those whose key goes on after the entity key.
    std::snprintf(own, sizeof own, "Y%-*.*s%-*.*s%-*.*s", 4, 4, charge_class, 5, 5, cgglob.entity_type, 40, 40,
                  cgglob.entity_key);
    const std::string current = trimmed(cgglob.current_scheme);
    double sum = 0;
    walk_master(prefix, [&](const cgrepos_row& r) {
        if (std::memcmp(r.repos_key1, own, std::strlen(own)) == 0) return;
        // Without the test for an empty current scheme, rows with a blank scheme would be left
        // out.
        if (skip_current_scheme && !current.empty() && scheme_of(r) == current) return;
        sum += r.trancurrval;
    });
    return pellround(sum, 6);
}

CGValue not_in_use(const char* name) {
    CGReportError(fmsg("function_not_in_use", name));
    return cg_error(-106);
}

// The functions table holds this wrapper because the service can be swapped at run time: hierarchy
// is read at each call. The list is passed on unbound, so checking its count and types is left to
// the service.
CGValue customer_hierarchy(CGParameterList* p) {
    return hierarchy && hierarchy->customer_hierarchy ? hierarchy->customer_hierarchy(p)
                                                      : not_in_use("CustomerHierarchy");
}
CGValue product_hierarchy(CGParameterList* p) {
    return hierarchy && hierarchy->product_hierarchy ? hierarchy->product_hierarchy(p) : not_in_use("ProductHierarchy");
}
CGValue hier_sum_qty(CGParameterList* p) {
    return hierarchy && hierarchy->hier_sum_qty ? hierarchy->hier_sum_qty(p) : not_in_use("CGHierSumQty");
}
CGValue hier_sum_ord_val(CGParameterList* p) {
    return hierarchy && hierarchy->hier_sum_ord_val ? hierarchy->hier_sum_ord_val(p) : not_in_use("CGHierSumOrdVal");
}

struct FunctionEntry {
    const char* name;
    CGFunction function;
};

// The null entry ends the loops in FindFunction, CGFunctionNames and CGFunctionBrowse, so new
// functions go before it. Names must fit in 20 characters, the width at which a token's table
// field is read.
const FunctionEntry functions[] = {
    {"TestFunction", TestFunction},
    {"CGGetBaseCurr", CGGetBaseCurr},
    {"CGGetTranCurr", CGGetTranCurr},
    {"CGGetALLDISCValue", CGGetALLDISCValue},
    {"CGALLLINEDISCValue", CGALLLINEDISCValue},
    {"CustomerHierarchy", customer_hierarchy},
    {"ProductHierarchy", product_hierarchy},
    {"ClassChargeValue", ClassChargeValue},
    {"ClassSubChargeValue", ClassSubChargeValue},
    {"CGHierSumQty", hier_sum_qty},
    {"CGHierSumOrdVal", hier_sum_ord_val},
    {"CGAfterDisc", CGAfterDisc},
    {nullptr, nullptr},
};

// The field is reached through a function, so the table stays constant while each read sees what
// cgglob holds at that moment.
struct InternalVariable {
    const char* name;
    char type;
    char* (*field)();  // the field of the calculation block
    int width;
};

// Two entries have no field: CalculationMode is read from cgglob.calc_mode, and EmptyString has
// width 0. There is no closing null entry, because the users of this table loop over the array
// itself.
const InternalVariable variables[] = {
    {"OptionName", 'S', [] { return cgglob.option_name; }, 20},
    {"CalculationEntity", 'S', [] { return cgglob.calculation_entity; }, 20},
    {"ChargeClass", 'S', [] { return cgglob.current_class; }, 4},
    {"ChargeScheme", 'S', [] { return cgglob.current_scheme; }, 4},
    {"SystemDate", 'S', [] { return cgglob.system_date; }, 10},
    {"TransactionCurrency", 'S', [] { return cgglob.trancurr; }, 3},
    {"BaseCurrency", 'S', [] { return cgglob.basecurr; }, 3},
    {"EntityQualifier", 'S', [] { return cgglob.entity_type; }, 5},
    {"EffectiveDate", 'S', [] { return cgglob.effective_date; }, 8},
    {"Year", 'S', [] { return cgglob.year; }, 4},
    {"Period", 'S', [] { return cgglob.period; }, 2},
    {"CurrencyType", 'S', [] { return cgglob.currency_type; }, 2},
    {"CalculationMode", 'I', nullptr, 0},
    {"Account", 'S', [] { return cgglob.account; }, 8},
    {"Item", 'S', [] { return cgglob.item; }, 20},
    {"EntityKey", 'S', [] { return cgglob.entity_key; }, 40},
    {"LineOrOrder", 'S', [] { return cgglob.line_order; }, 1},
    {"EmptyString", 'S', nullptr, 0},
    {"PrintingGroup", 'S', [] { return cgglob.printing_group; }, 4},
};

CGValue variable_value(const InternalVariable& v) {
    switch (v.type) {
    case 'I': return cg_number(static_cast<double>(cgglob.calc_mode));
    case 'S': {
        char text[64];
        // Cuts or pads to exactly width characters, and the precision keeps the read inside a
        // field without a closing NUL. The widest entry is EntityKey with 40, so a variable of 64
        // or more would need a larger buffer.
        std::snprintf(text, sizeof text, "%-*.*s", v.width, v.width, v.field ? v.field() : "");
        return CGTextValue(text);
    }
    default:
        CGReportError(fmsg("cg_bad_internal", v.name));
        return cg_error(-15);
    }
}

}  // namespace

CGParameterList* CGParameterListNew() { return new CGParameterList; }

void CGParameterListAdd(int* counter, const CGToken& sub, CGParameterList* list) {
    CGParameter p;
    // Ten digits hold every sequence a token's sub-tokens can reach.
    const int n = ++*counter % 1000000000;
    std::snprintf(p.sequence, sizeof p.sequence, "%010d", n);
    p.kind = sub.kind;
    p.value = sub.value;
    // A literal without a value yet ('U') takes its source text, quotes included, so SetVariable
    // can treat it like a literal that has one.
    if (sub.value.type == 'S' || (sub.kind == CG_LITERALPARAM && sub.value.type == 'U')) {
        // The string has its own heap object, so the pointer in p.value stays good when the
        // parameter moves into the vector or the vector grows. A string held directly could carry
        // its short text along to a new address.
        p.text = std::make_unique<std::string>(sub.value.type == 'S' && sub.value.v.s ? sub.value.v.s : sub.text);
        p.value = cg_text(p.text->c_str());
    }
    list->items.push_back(std::move(p));
}

void CGParameterListFree(CGParameterList* list) { delete list; }

int CGCalculateSpecialTokenValue(CGToken& token) {
    // A column rules out a function name unless the kind is CG_SPECIAL: a condition on column
    // "customer" names none and leads to -102.
    auto names_function = [](const CGToken& t) { return t.kind == CG_SPECIAL || (!t.columns[0][0] && t.table[0]); };
    std::string name;
    // The list and its texts end with this call, which is why bind_text copies a text into its
    // slot.
    std::unique_ptr<CGParameterList> list(CGParameterListNew());
    if (token.sub_tokens && !token.sub_tokens->tokens.empty()) {
        const CGToken& first = token.sub_tokens->tokens.front();
        if (names_function(first)) name = field(first.table, 20);
        int counter = 0;
        // Index 0 is the function itself. The counter starts at 0 and is raised first, so the
        // first parameter gets sequence "0000000001".
        for (size_t i = 1; i < token.sub_tokens->tokens.size(); ++i)
            CGParameterListAdd(&counter, token.sub_tokens->tokens[i], list.get());
        if (!names_function(first)) name.clear();
    } else {
        // A token without sub-tokens names the function itself and calls it with an empty list.
        name = field(token.table, 20);
    }
    if (name.empty()) {
        CGReportError(fmsg("internal_error", "CGCalculateSpecialTokenValue"));
        token.value = cg_error(-102);
        return 0;
    }
    const CGValue result = CGCallFunction(trimmed(name).c_str(), list.get());
    if (result.type == 'S') {
        // The token must take the text before the engine copy is freed, since result.v.s is the
        // source.
        token.set_text_value(result.v.s ? result.v.s : "");
        if (result.v.s) CGFree(const_cast<char*>(result.v.s));
    } else {
        token.value = result;
    }
    return -1;
}

CGFunction FindFunction(const char* name) {
    // The comparison is exact, case included. A null name is read as empty and matches no entry.
    const std::string wanted = trimmed(name ? name : "");
    for (const FunctionEntry* f = functions; f->name; ++f) {
        CGTrace("FindFunction: Compare [%s] with [%s]\n", wanted.c_str(), f->name);
        if (wanted == f->name) return f->function;
    }
    return nullptr;
}

CGValue CGCallFunction(const char* name, CGParameterList* parameters) {
    const CGFunction f = FindFunction(name);
    if (!f) {
        CGReportError(fmsg("invalid_function", trimmed(name ? name : "")));
        return cg_error(-101);
    }
    return f(parameters);
}

// Text slots have no case because SetVariable comes here only when the types differ. The slot is
// written after the text is accepted, so a failed conversion leaves its payload as it was.
int CGConvertLiteralParameter(CGValue* slot, const char* text) {
    const std::string t = text ? text : "";
    switch (slot->type) {
    // atol gives 0 for text that does not begin with a number, so this case does not fail.
    case 'B': slot->v.i = static_cast<int32_t>(std::atol(t.c_str())); return 1;
    case 'D': {
        const long day = datchk(t);
        if (day < 0) return 0;
        slot->v.i = static_cast<int32_t>(day);
        return 1;
    }
    case 'N': {
        double n = 0;
        if (numchk(t, 6, &n) < 0) return 0;
        slot->v.n = n;
        return 1;
    }
    default: return 0;
    }
}

int SetVariable(CGValue* slot, CGParameter& p, CGValue* error) {
    CGTrace("SetVariable: Parm list type [%c], Type to be set [%c]\n", p.value.type, slot->type);
    if (p.kind == CG_LITERALPARAM && p.value.type == 'S' && p.text) {
        // The quotes come off before the types are compared, so a quoted "2.5" reaches numchk
        // without them.
        std::vector<char> text(p.text->begin(), p.text->end());
        text.push_back('\0');
        *p.text = CGUnquote(text.data());
        // Assigning to the string may move its characters, so the value is pointed at them again.
        p.value = cg_text(p.text->c_str());
    }
    // A text literal may be converted to the slot's type; other parameters must match it. The
    // number 3 for a text slot gives -104.
    if (p.value.type != slot->type) {
        if (p.kind == CG_LITERALPARAM && p.value.type == 'S' && CGConvertLiteralParameter(slot, p.value.v.s)) return 1;
        *error = cg_error(-104);
        return 0;
    }
    switch (slot->type) {
    case 'B':
    case 'D': slot->v.i = p.value.v.i; return 1;
    case 'N': slot->v.n = p.value.v.n; return 1;
    case 'S': bind_text(slot, p.value.v.s ? p.value.v.s : ""); return 1;
    default:
        // Reached when value and slot agree on a type that cannot be bound, such as 'E'; differing
        // types have already ended in -104.
        CGTrace("SetVariable: Error [%d]\n", -105);
        *error = cg_error(-105);
        return 0;
    }
}

int CGBindParameters(int count, CGValue* slots, CGParameterList* parameters, CGValue* error) {
    int n = 0;
    if (parameters)
        for (CGParameter& p : parameters->items) {
            // Tested before binding, so an extra parameter does not write past the slots. Two
            // parameters for one slot bind the first and then give -103.
            if (n >= count) {
                *error = cg_error(-103);
                return 0;
            }
            if (!SetVariable(&slots[n], p, error)) return 0;
            ++n;
        }
    // A null list counts as no parameters: correct for count 0, otherwise -103.
    if (n < count) {
        *error = cg_error(-103);
        return 0;
    }
    return 1;
}

void CGReportParameterError(int code, const char* function) {
    const char* key = code == -103 ? "parameter_count" : code == -104 ? "parameter_type"
                    : code == -105 ? "bad_parameter" : "unknown_error";
    CGReportError(fmsg(key, function ? function : ""));
}

CGValue TestFunction(CGParameterList* parameters) {
    // Static, so a bound text keeps an owner until the next call frees it. Calls share the slots,
    // so their text must be read before the function binds again.
    static CGValue slots[1] = {{'S', {}}};
    CGValue error;
    if (!bind("TestFunction", 1, slots, parameters, &error)) return error;
    CGTrace("Inside TestFunction\n");
    return cg_number(0);
}

// Binds nothing, so parameters given in the token are ignored, not counted.
CGValue CGGetBaseCurr(CGParameterList*) {
    CGTrace("CGGetBaseCurr: STARTED\n");
    return CGTextValue(cgglob.basecurr, 3);
}

CGValue CGGetTranCurr(CGParameterList*) {
    CGTrace("CGGetTranCurr: STARTED\n");
    return CGTextValue(cgglob.trancurr, 3);
}

CGValue CGGetALLDISCValue(CGParameterList*) {
    CGTrace("CGGetALLDISCValue: STARTED\n");
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "Y%-*.*s", 4, 4, "DISC");
    const std::string current = trimmed(cgglob.current_scheme);
    double sum = 0;
    walk_list(prefix, [&](const cgrepos_row& r) {
        // Stopping here leaves the discounts that come before the current scheme in key order.
        // With S1 1.5, S2 2.25, S3 4 and S4 8, current scheme S3 gives 3.75 and no current scheme
        // gives 15.75.
        if (!current.empty() && scheme_of(r) == current) return false;
        sum += r.trancurrval;
        return true;
    });
    return cg_number(pellround(sum, 6));
}

CGValue CGAfterDisc(CGParameterList* parameters) {
    static CGValue slots[2] = {{'S', {}}, {'S', {}}};
    CGValue error;
    if (!bind("CGAfterDisc", 2, slots, parameters, &error)) return error;
    CGTrace("CGAfterDisc: STARTED\n");
    const std::string level = trimmed(slot_text(slots[0]));
    const std::string scheme = trimmed(slot_text(slots[1]));
    const std::string current = trimmed(cgglob.current_scheme);
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "Y%-*.*s", 4, 4, "DISC");
    double sum = 0;
    bool met = false;
    walk_list(prefix, [&](const cgrepos_row& r) {
        // Tested before the named scheme, so naming the current scheme itself gives 0.
        if (!current.empty() && scheme_of(r) == current) return false;
        // Other levels are passed over before their scheme is looked at, so a named scheme is met
        // only through a record at the wanted level.
        if (trimmed(field(r.lineord, 1)) != level) return true;
        sum += r.trancurrval;
        // The named scheme's own amount is already in the sum. Level O up to S3, with no current
        // scheme, gives 1.5 + 4 = 5.5 when S2 is at line level.
        if (!scheme.empty() && scheme_of(r) == scheme) {
            met = true;
            return false;
        }
        return true;
    });
    return cg_number(scheme.empty() || met ? pellround(sum, 6) : 0.0);
}

CGValue CGALLLINEDISCValue(CGParameterList*) {
    CGTrace("CGALLLINEDISCValue: STARTED\n");
    // The current scheme's rows are skipped and the walk goes on, whereas CGGetALLDISCValue stops
    // at them.
    return cg_number(sub_entity_sum("DISC", true));
}

CGValue ClassChargeValue(CGParameterList* parameters) {
    static CGValue slots[1] = {{'S', {}}};
    CGValue error;
    if (!bind("ClassChargeValue", 1, slots, parameters, &error)) return error;
    CGTrace("ClassChargeValue: STARTED\n");
    char prefix[8];
    // Padding keeps a short class from matching longer ones: "FRT" becomes "YFRT ", which does not
    // fit a class FRTX.
    std::snprintf(prefix, sizeof prefix, "Y%-*.*s", 4, 4, slot_text(slots[0]));
    double sum = 0;
    walk_list(prefix, [&](const cgrepos_row& r) {
        sum += r.trancurrval;
        return true;
    });
    return cg_number(pellround(sum, 6));
}

CGValue ClassSubChargeValue(CGParameterList* parameters) {
    static CGValue slots[1] = {{'S', {}}};
    CGValue error;
    if (!bind("ClassSubChargeValue", 1, slots, parameters, &error)) return error;
    CGTrace("ClassSubChargeValue: STARTED\n");
    return cg_number(sub_entity_sum(slot_text(slots[0]), false));
}

void CGSetHierarchyFunctions(const CGHierarchyFunctions* functions_in) {
    hook_note("CGSetHierarchyFunctions", static_cast<bool>(functions_in));
    hierarchy = functions_in ? functions_in : &CGChargeHierarchyFunctions;
}

int CGInternalVariableValue(CGToken& token) {
    CGValue value;
    std::string joined;
    bool have = false;
    // Reads columns up to the first empty slot. The first variable sets the type and later ones
    // can only join text to text, so "GBP" and "USD" give "GBPUSD".
    for (int i = 0; i < CG_COLUMN_SLOTS && token.columns[i][0]; ++i) {
        const std::string name = trimmed(field(token.columns[i], 20));
        CGValue v;
        for (const InternalVariable& var : variables)
            if (name == var.name) {
                v = variable_value(var);
                break;
            }
        if (v.type == 'E') {
            value = v;
            break;
        }
        if (!have) {
            value = v;
            have = true;
            if (v.type == 'S') joined = v.v.s ? v.v.s : "";
        } else if (value.type == 'S' && v.type == 'S') {
            joined += v.v.s ? v.v.s : "";
        } else {
            if (v.type == 'S') CGTokenValueRelease(&v);
            if (value.type == 'S') CGTokenValueRelease(&value);
            value = cg_error(-17);
            break;
        }
        // At i == 0 value shares v's pointer, so releasing v would free text that value still
        // holds. Later texts are already in joined.
        if (i > 0 && v.type == 'S') CGTokenValueRelease(&v);
    }
    std::string text;
    const bool is_text = value.type == 'S';
    if (is_text) {
        text = joined;
        CGTokenValueRelease(&value);
        // The characters live on in text; value keeps just the type 'S', as a marker for the
        // switch below.
        value = cg_text(nullptr);
    }
    CGValue result;
    if (value.type == 'E') {
        result = value;
    } else {
        switch (token.kind) {
        case CG_UNITVAL:
        case CG_CURRVAL:
            // Amount kinds also read text as a number: Year "2026" gives 2026.
            if (value.type == 'N') result = value;
            else if (is_text) result = cg_number(std::strtod(text.c_str(), nullptr));
            else result = cg_error(-15);
            break;
        case CG_CONDITION: result = value; break;
        // The qualifier kinds take text alone, so CalculationMode gives -15 here. Kinds not
        // listed, such as CG_UNITCODE, give -15 even for text.
        case CG_UNITVALQUAL:
        case CG_UNITCODEQUAL:
        case CG_CONVQUAL:
        case CG_CURRVALQUAL:
        case CG_DATEVALQUAL: result = is_text ? value : cg_error(-15); break;
        default: result = cg_error(-15); break;
        }
    }
    if (result.type == 'S') token.set_text_value(text);
    else token.value = result;
    return token.value.type == 'E' ? 0 : -1;
}

std::vector<std::string> CGInternalVariableNames() {
    std::vector<std::string> out;
    for (const InternalVariable& v : variables) out.emplace_back(v.name);
    return out;
}

std::vector<std::string> CGFunctionNames() {
    std::vector<std::string> out;
    for (const FunctionEntry* f = functions; f->name; ++f) out.emplace_back(f->name);
    return out;
}

namespace {

// The name must stay first, since plain_list takes its key from the first 20 bytes of a row.
struct VariableRow {
    char name[21];
    char type[11];
    char description[41];
};

struct FunctionRow {
    char name[21];
    char description[41];
};

// A list of rows by their leading name.
ll_list plain_list(int32_t size) {
    ll_list list{};
    list.data_size = size;
    list.dup_mode = 'U';
    list.key_count = 1;
    list.key_offset[0] = 0;
    list.key_length[0] = 20;
    return list;
}

void copy_name(char* name, const char* chosen) {
    // The size 21 is fixed here, so the caller's buffer must have that many bytes.
    std::snprintf(name, 21, "%s", trimmed(field(chosen, 20)).c_str());
}

}  // namespace

int CGInternalVariableBrowse(char* name) {
    app_context_scope app("ce", "ce_charge_calc", 10);
    ll_list list = plain_list(sizeof(VariableRow));
    if (!ll_create(&list)) return 0;
    for (const InternalVariable& v : variables) {
        VariableRow row{};
        std::snprintf(row.name, sizeof row.name, "%s", v.name);
        // Builds a message key such as "type_S"; the description below uses the variable's own
        // name as its key.
        std::snprintf(row.type, sizeof row.type, "%s", fmsg(std::string("type_") + v.type).c_str());
        std::snprintf(row.description, sizeof row.description, "%s", fmsg(v.name).c_str());
        ll_write(&list, &row);
    }
    // The browse gets addresses inside this row, so the row must outlive lb_run; the chosen name
    // is read back from it.
    VariableRow row{};
    lb_browse b;
    lb_init(&b, &list, &row, "internal_browse", "internal_name");
    lb_column(&b, row.name, "internal_name");
    lb_column(&b, row.type, "internal_type");
    lb_column(&b, row.description, "internal_description");
    const int key = lb_run(&b);
    // Key 9 is F9. Another key, or a null name, gives 0 and copies nothing.
    const bool chosen = key == 9 && name;
    if (chosen) copy_name(name, row.name);
    ll_destroy(&list);
    return chosen ? 1 : 0;
}

int CGFunctionBrowse(char* name) {
    app_context_scope app("ce", "ce_charge_calc", 10);
    ll_list list = plain_list(sizeof(FunctionRow));
    if (!ll_create(&list)) return 0;
    // Rows are shown by name, not in table order: CGALLLINEDISCValue comes before CGAfterDisc
    // because capitals sort first.
    for (const FunctionEntry* f = functions; f->name; ++f) {
        FunctionRow row{};
        std::snprintf(row.name, sizeof row.name, "%s", f->name);
        std::snprintf(row.description, sizeof row.description, "%s", fmsg(f->name).c_str());
        ll_write(&list, &row);
    }
    FunctionRow row{};
    lb_browse b;
    lb_init(&b, &list, &row, "function_browse", "function_name");
    lb_column(&b, row.name, "function_name");
    lb_column(&b, row.description, "function_description");
    const int key = lb_run(&b);
    const bool chosen = key == 9 && name;
    if (chosen) copy_name(name, row.name);
    ll_destroy(&list);
    return chosen ? 1 : 0;
}
