/*
 * Works out the charges for one order or order line and adds them to the caller's repository list.
 * Control goes down one level at a time: scheme, first rule whose criteria hold, charge code, its
 * details, rate code, first rate detail whose criteria hold, and then LetsCalculate, which solves
 * the base, computes the amount and stores one record. The levels hand most of their results down
 * through cgstate and cgglob rather than as arguments, so a level must set its fields before it
 * calls the next. A failure at one level mostly drops that charge alone, and the walk goes on with
 * the next detail or scheme.
 */
#include "sales/charges/charge_calculation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "sales/charges/criteria_solving.h"
#include "sales/charges/discount_shares.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/engine_tables.h"
#include "sales/charges/scheme_tables.h"
#include "sales/charges/token_kinds.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"

namespace {

constexpr int CURRENCY_FILE = 66;

// Strips blanks and NULs from the end only; a text of nothing but blanks becomes empty, which is
// how the callers recognise a blank field.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
// The length is bounded by the field's width because a table column may be filled to its last
// character without a terminator.
std::string text_of(const char* field, size_t width) { return rtrim(std::string(field, strnlen(field, width))); }

// Cuts the value to the field and always terminates it, so an overlong text loses its end without
// a message.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::snprintf(field, N, "%s", value.c_str());
}

// "%-*.*s" of text in width.
std::string padded(const std::string& text, int width) {
    // Pads and cuts to exactly width characters: "AB" in 4 becomes "AB" and two blanks, "ABCDE"
    // becomes "ABCD". The buffer limits width to 63; the callers here use 4, 8 and 12.
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text.c_str());
    return out;
}

// Whether the first n characters of a row are the key's, a NUL counting as
// a blank (a short code ends in its field's terminator).
bool same_prefix(const void* row, const std::string& key, size_t n) {
    // The row is read as raw bytes from its start, so the key columns must come first in the row.
    // A key shorter than n compares as if padded with blanks: "AB" with n = 4 matches "AB"
    // followed by blanks or NULs, but not "ABC".
    const char* r = static_cast<const char*>(row);
    for (size_t i = 0; i < n; ++i) {
        const char a = r[i] ? r[i] : ' ';
        const char b = i < key.size() && key[i] ? key[i] : ' ';
        if (a != b) return false;
    }
    return true;
}

// The row of file whose key begins with key (prefix characters of it
// compared): true when read.
bool read_key(int file, const std::string& key, void* row, size_t prefix) {
    errcode_kept kept;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    // The 'D' read is tried first and the 'N' read only when it brings nothing. The row that then
    // arrives may belong to another key, so the prefix comparison has the last word. After a false
    // result the row may therefore hold foreign data and must not be used.
    bool got = FileRead(file, 1, 'D', 1, k, 0, row, 0) && errcode >= 0;
    if (!got) got = FileRead(file, 1, 'N', 1, k, 0, row, 0) && errcode >= 0;
    return got && same_prefix(row, key, prefix);
}

// Every row of file from key on whose first prefix characters equal the
// key's, read before any is used: the solvers read the scheme tables
// themselves and would move the cursor.
template <class Row>
std::vector<Row> rows_from(int file, const std::string& key, size_t prefix) {
    std::vector<Row> rows;
    errcode_kept kept;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    Row row{};
    bool more = FileRead(file, 1, 'D', 1, k, 0, &row, 0) && errcode >= 0;
    if (!more) more = FileRead(file, 1, 'N', 1, k, 0, &row, 0) && errcode >= 0;
    // The loop ends at the first row with another prefix, so it relies on the file delivering rows
    // with the same prefix one after the other. No match gives an empty vector, which the callers
    // treat as "no details".
    while (more && same_prefix(&row, key, prefix)) {
        rows.push_back(row);
        more = FileRead(file, 1, 'N', 1, k, 0, &row, 0) && errcode >= 0;
    }
    return rows;
}

// A null list counts as empty, so the trace can show the parameters before any list has been
// loaded.
int list_count(const ll_list* list) { return list ? list->count : 0; }
int list_count(const CGEntityList* list) { return list ? static_cast<int>(list->entries.size()) : 0; }
int list_count(const CGSchemeList* list) { return list ? static_cast<int>(list->entries.size()) : 0; }

// Looks at the priority that LProcessSchemes took from the scheme's table row, not at the one in
// the list entry, so it is meaningful only once that row has been read.
bool manual_scheme() { return text_of(cgstate.g_scheme_priority, sizeof cgstate.g_scheme_priority) == "M"; }

// The parameters in the order of the trace's pop-ups: caption and value.
std::vector<std::pair<std::string, std::string>> parameters() {
    // The order matters beyond the pop-ups: dump_parameters prints the first four itself and takes
    // the rest by position.
    return {{"Option Name", cgglob.option_name},
            {"Calculation entity", cgglob.calculation_entity},
            {"Entity type (qualifier)", cgglob.entity_type},
            {"Links on repository", std::to_string(list_count(cgglob.repository_list))},
            {"Effective date", cgglob.effective_date},
            {"Year", cgglob.year},
            {"Period", cgglob.period},
            {"Currency type", cgglob.currency_type},
            {"Calculation mode", std::to_string(cgglob.calc_mode)},
            {"Account - customer/supplier etc.", cgglob.account},
            {"Item - order/invoice number etc.", cgglob.item},
            {"Entity key - order/invoice to calculate against", cgglob.entity_key},
            {"Line/order indicator - L or O", cgglob.line_order},
            {"Base currency", cgglob.basecurr},
            {"Transaction currency", cgglob.trancurr}};
}

void dump_line(const std::string& caption, const std::string& value) {
    // Captions are padded or cut to 43 characters to keep the colons in one column; the entity
    // key's caption has 47 and loses its last four.
    std::fprintf(stderr, "%-43.43s: %s\n", caption.c_str(), value.c_str());
}

void dump_parameters() {
    std::fprintf(stderr, "\n**** CGChargeCalculation - Parameters *****\n\n");
    dump_line("Option name", cgglob.option_name);
    dump_line("Calculation entity", cgglob.calculation_entity);
    dump_line("Entity type", cgglob.entity_type);
    dump_line("Links on entity list", std::to_string(list_count(cgglob.entity_list)));
    dump_line("Links on class list", std::to_string(list_count(cgglob.class_list)));
    dump_line("Links on scheme list", std::to_string(list_count(cgglob.scheme_list)));
    dump_line("Links on repository list", std::to_string(list_count(cgglob.repository_list)));
    const auto all = parameters();
    // Starts at the fifth entry, "Effective date", because the option, entity, type and repository
    // count are already printed above. An entry inserted before it in parameters() needs this
    // index moved.
    for (size_t i = 4; i < all.size(); ++i) dump_line(all[i].first, all[i].second);
    std::fprintf(stderr, "\n\n************ Internal values ************\n\n");
    dump_line("System date", cgglob.system_date);
    std::fprintf(stderr, "\n*******************************************\n");
    if (cgglob.entity_list)
        for (const CGEntityEntry& e : cgglob.entity_list->entries) std::fprintf(stderr, "Entity [%s] [%s]\n", e.name, e.key);
    if (cgglob.scheme_list)
        for (const CGSchemeEntry& s : cgglob.scheme_list->entries)
            std::fprintf(stderr, "Scheme [%s%s%s%s]\n", s.charge_class, s.order_line, s.priority, s.scheme);
}

// The trace's key prompt: false when the clerk chose to do nothing.
bool trace_prompt() {
    // Only F1 and F9 leave the loop. F2 and F3 show the parameters and ask again, as does a key
    // that is not offered; F9 also writes the dump before the calculation starts.
    for (;;) {
        poplist({"F1 Do nothing, F2 POP parameters, F3 Parameters to stderr", "F9 calculate"});
        switch (gotkey) {
        case 1: return false;
        case 2:
            for (const auto& [caption, value] : parameters()) pop_a(caption + ": " + value);
            break;
        case 3: dump_parameters(); break;
        case 9: dump_parameters(); return true;
        default: break;
        }
    }
}

// The first two quoted values of a criteria text.
std::vector<std::string> quoted_values(const std::string& text) {
    std::vector<std::string> out;
    // Each round takes the text between an opening and a closing quote and moves on to the closing
    // one, so that it is not mistaken for the next opening. From A = "X1" AND B = "20" come X1 and
    // 20. An unclosed quote ends the scan, and the result may hold fewer than two values.
    for (size_t at = text.find('"'); at != std::string::npos && out.size() < 2; at = text.find('"', at + 1)) {
        const size_t close = text.find('"', at + 1);
        if (close == std::string::npos) break;
        out.push_back(text.substr(at + 1, close - at - 1));
        at = close;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- extractors

const char* CGExtractSchemeCode(const char* row, int file) {
    // The result lives in a static buffer that the next call overwrites, so a caller has to copy
    // it before calling again. The other two extractors work the same way, each with its own
    // buffer.
    static char buffer[5];
    buffer[0] = '\0';
    if (file != CG_RULES_FILE) {
        FileNotDefined("CGExtractSchemeCode", file, buffer);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.4s", row);
    return buffer;
}

const char* CGExtractRateCode(const char* row, int file) {
    static char buffer[13];
    buffer[0] = '\0';
    if (file != CG_RATE_DETAILS_FILE) {
        FileNotDefined("CGExtractRateCode", file, buffer);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.12s", row);
    return buffer;
}

const char* CGExtractSequence(const char* row, int file) {
    static char buffer[5];
    buffer[0] = '\0';
    // The number sits behind the parent's code: after the 8 characters of the charge code in a
    // charge detail row, after the 12 of the rate code in a rate detail row.
    if (file == CG_DETAILS_FILE) std::snprintf(buffer, sizeof buffer, "%.4s", row + 8);
    else if (file == CG_RATE_DETAILS_FILE) std::snprintf(buffer, sizeof buffer, "%.4s", row + 12);
    else FileNotDefined("CGExtractSequence", file, buffer);
    return buffer;
}

// The inverse view of g_charge_type for the record's chg_type; a number outside 0 to 2 gives an
// empty text, not a null pointer.
const char* CGChargeTypeText(int type) {
    switch (type) {
    case 0: return "AMT";
    case 1: return "PCT";
    case 2: return "FOC";
    default: return "";
    }
}

// ---------------------------------------------------------------- the call

int CGChargeCalculation(const cg_calculation_call& call) {
    // Returns the number of charges stored. Zero can mean that nothing applied, that no scheme
    // list could be had, or that the clerk chose F1 at the trace prompt.
    app_context_scope context("ce", "ce_charge_calc", 10);
    // This has to come before the trace prompt, which displays the parameters from cgglob, and
    // before the walk, which reads its input from there.
    CGStartCalculation(call);
    if (CGDebugEnabled() && !trace_prompt()) return 0;
    fkeys(fmsg("cg_calculating"));
    // The two CGCacheList calls enclose the walk. The F1 return lies before the first one, and a
    // new early return between them would skip the second.
    CGCacheList(0, nullptr);
    const int count = LProcessSchemes();
    CGCacheList(2, nullptr);
    fkeys("");
    CGTrace("\n**** CGChargeCalculation - Finished *****\n\n");
    return count;
}

// Returns -1 when a list is ready and 0 when there is none. A list passed in by the caller wins
// over the class list; a loaded one is kept in cgglob, so a later call in the same calculation
// does not load it again.
int CGEnsureSchemeList() {
    if (cgglob.scheme_list) return -1;
    if (!cgglob.class_list) {
        CGTrace("No class list\n");
        return 0;
    }
    cgglob.scheme_list = CGLoadSchemes(cgglob.calculation_entity, cgglob.class_list);
    if (!cgglob.scheme_list) {
        CGTrace("No Charge Scheme List Created\n");
        return 0;
    }
    return -1;
}

// Priorities "X" and "XM" exclude an entry whatever its level. Otherwise its level must equal the
// calculation's: with line_order "O" an "L" entry is passed over, and a blank line_order matches
// only blank entries.
bool CGSchemeEntryApplies(const CGSchemeEntry& entry) {
    const std::string priority = text_of(entry.priority, sizeof entry.priority);
    if (priority == "X" || priority == "XM") return false;
    return text_of(entry.order_line, sizeof entry.order_line) == text_of(cgglob.line_order, sizeof cgglob.line_order);
}

int LProcessSchemes() {
    CGTrace("\nLProcessSchemes\n");
    cgstate.g_charge_count = 0;
    if (!CGEnsureSchemeList()) return 0;
    // A copy: the walk reads tables whose solvers may load schemes again.
    const std::vector<CGSchemeEntry> entries = cgglob.scheme_list->entries;
    // Goes through every entry of the copy; unlike rules and rate details, several schemes can
    // each add their charges to one calculation.
    for (const CGSchemeEntry& entry : entries) {
        if (!CGSchemeEntryApplies(entry)) continue;
        cgchgsch_row scheme{};
        // An entry whose scheme row cannot be read is skipped without a message.
        if (!read_key(CG_SCHEMES_FILE, padded(text_of(entry.scheme, sizeof entry.scheme), 4), &scheme, 4)) continue;
        put(cgstate.g_scheme_priority, text_of(scheme.priority, sizeof scheme.priority));
        // The rate entered by hand is placed in the state before the walk goes down, because
        // LProcessRateCodeDetails leaves values it finds there for a manual scheme. For other
        // schemes both fields are emptied, so nothing of the previous scheme remains.
        if (manual_scheme()) {
            put(cgstate.g_rate_value, text_of(entry.manual_rate_value, sizeof entry.manual_rate_value));
            put(cgstate.g_rate_qualifier, text_of(entry.manual_rate_qualifier, sizeof entry.manual_rate_qualifier));
        } else {
            cgstate.g_rate_value[0] = cgstate.g_rate_qualifier[0] = '\0';
        }
        put(cgglob.printing_group, text_of(scheme.printing_group, sizeof scheme.printing_group));
        LProcessRuleCodes(entry);
    }
    // The count is raised in LetsCalculate, once for each stored record; the results of the levels
    // between are not needed here.
    return cgstate.g_charge_count;
}

// True only when the criteria could be solved and came out nonzero, so criteria that fail to solve
// count as not met. With a null text they are loaded by key; an empty text is solved as it stands
// and loads nothing.
bool LCriteriaMet(const char* key, const char* text) {
    int result = 0;
    if (text) return SolveCriteria(text, &result) && result;
    std::string loaded;
    CGLoadCriteria(loaded, key);
    return SolveCriteria(loaded.c_str(), &result) && result;
}

// Finds the scheme's first rule whose criteria hold and processes its charge code; later rules are
// not tried, so the order of the rules decides. Sets the scheme and class codes that the
// repository keys are built from.
bool LProcessRuleCodes(const CGSchemeEntry& entry) {
    char key[16];
    std::snprintf(key, sizeof key, "%.4s%.1s%.4s%.4s", entry.charge_class, entry.order_line, entry.priority,
                  entry.scheme);
    CGTrace("\nLProcessRuleCodes: Scheme key [%s]\n", key);
    const std::string scheme = text_of(entry.scheme, sizeof entry.scheme);
    put(cgstate.g_scheme_code, scheme);
    put(cgstate.g_charge_class, text_of(entry.charge_class, sizeof entry.charge_class));
    put(cgglob.current_class, cgstate.g_charge_class);
    put(cgglob.current_scheme, scheme);

    // The rules of the scheme with their criteria where a list holds them.
    std::vector<CGRuleEntry> rules;
    const std::string code = padded(scheme, 4);
    // Rules come from the rule source when there is one, otherwise from the rules table. Both end
    // up in the same entry type, but entries made from table rows carry no criteria text.
    if (const CGRuleList* source = CGRuleSource()) {
        for (const CGRuleEntry& r : *source)
            if (same_prefix(r.row, code, 4)) rules.push_back(r);
    } else {
        for (const cgsrule_row& row : rows_from<cgsrule_row>(CG_RULES_FILE, code, 4)) {
            CGRuleEntry e;
            std::memcpy(e.row, &row, sizeof e.row);
            rules.push_back(e);
        }
    }
    // Remembers where the rules came from. Entries from the table have an empty criteria text, so
    // null must be passed for them, or LCriteriaMet would solve the empty text instead of loading
    // the criteria by key.
    const bool listed = CGRuleSource() != nullptr;
    bool held = false;
    cgsrule_row rule{};
    for (const CGRuleEntry& r : rules) {
        // The row is copied into a variable outside the loop because the rule that held is still
        // needed after the break.
        std::memcpy(&rule, r.row, sizeof r.row);
        char ckey[16];
        // Criteria keys of rules start with "C", those of rate details with "R". Both parts are
        // padded to 4, so the key always has 9 characters: rule_key "SC1" and charge_code "R1"
        // give "CSC1 R1" and two blanks.
        std::snprintf(ckey, sizeof ckey, "%-1.1s%-4.4s%-4.4s", "C", rule.rule_key, rule.charge_code);
        CGTrace("Before LCriteriaMet [%s]\n", listed ? r.criteria.c_str() : "NULL");
        if (LCriteriaMet(ckey, listed ? r.criteria.c_str() : nullptr)) {
            held = true;
            break;
        }
    }
    if (rules.empty()) {
        // Only a filtered rule source can leave a scheme without rules on
        // purpose; then the clerk is told.
        if (env_text("CGFILTER") == "D") CGReportError(fmsg("no_rule", scheme));
    } else if (held) {
        // Mind the column names: the rule's own code is in charge_code, and the charge code it
        // leads to is in charge_code_key.
        put(cgstate.g_rule_code, text_of(rule.charge_code, sizeof rule.charge_code));
        put(cgstate.g_charge_code, text_of(rule.charge_code_key, sizeof rule.charge_code_key));
        LProcessChargeCode();
    }
    // True says that the scheme has rules, not that one of them held or that a charge was made.
    // LProcessSchemes ignores the result.
    return !rules.empty() || held;
}

// Checks that the charge code exists and has started, then processes its details. A result of 1
// means only that the details were tried; whether anything was stored shows in g_charge_count.
int LProcessChargeCode() {
    CGTrace("\nLProcessChargeCode: Charge code [%s]\n", cgstate.g_charge_code);
    cgchcode_row code{};
    const std::string key = padded(cgstate.g_charge_code, 8);
    if (!read_key(CG_CODES_FILE, key, &code, 8)) {
        CGReportError(fmsg("charge_code_missing", cgstate.g_charge_code));
        return 0;
    }
    put(cgstate.g_gl_code, text_of(code.gl_code, sizeof code.gl_code));
    const std::string start = text_of(code.start_date, sizeof code.start_date);
    // The dates are compared as datchk's numbers, not as texts. A blank start date sets no limit,
    // and a code that starts on the effective date itself is accepted.
    if (!start.empty() && datchk(start) > datchk(cgglob.effective_date)) {
        CGReportError(fmsg("charge_code_future", cgstate.g_charge_code, start));
        return 0;
    }
    LProcessChargeCodeDetails();
    return 1;
}

// Every detail of the charge code is tried, and each can add one charge. Returns 1 when at least
// one was stored.
int LProcessChargeCodeDetails() {
    CGTrace("\nLProcessChargeCodeDetails: Charge code [%s]\n", cgstate.g_charge_code);
    const std::vector<cgchgdet_row> details =
        rows_from<cgchgdet_row>(CG_DETAILS_FILE, padded(cgstate.g_charge_code, 8), 8);
    int sum = 0;
    for (const cgchgdet_row& d : details) {
        // The sequence and base field must be in the state before LProcessRateCode runs: the
        // levels below use them to find the base calculation, the print totals and the record's
        // detail number.
        put(cgstate.g_charge_detail_seq, CGExtractSequence(reinterpret_cast<const char*>(&d), CG_DETAILS_FILE));
        put(cgstate.g_basefield, text_of(d.base_calc_code, sizeof d.base_calc_code));
        sum += LProcessRateCode(text_of(d.rate_code, sizeof d.rate_code).c_str());
    }
    if (details.empty()) {
        CGReportError(fmsg("no_charge_details", cgstate.g_charge_code));
        return 0;
    }
    // Each detail adds 1 or 0, so three details with one stored charge give 1 and no message. Zero
    // is reported whatever the cause, be it a missing rate code, criteria that did not hold or a
    // failed conversion.
    if (sum == 0) {
        CGReportError(fmsg("no_valid_rate_data", cgstate.g_charge_code));
        return 0;
    }
    return 1;
}

// A blank rate code is refused without a read. The rate code's qualifier is only passed on here;
// it enters the state once a rate detail has been found.
int LProcessRateCode(const char* rate_code) {
    CGTrace("\nLProcessRateCode: Rate code [%s]\n", rate_code);
    cgratcod_row code{};
    if (!*rate_code || !read_key(CG_RATE_CODES_FILE, padded(rate_code, 12), &code, 12)) {
        CGReportError(fmsg("rate_not_found", rate_code));
        return 0;
    }
    return LProcessRateCodeDetails(rate_code, text_of(code.rate_qualifier, sizeof code.rate_qualifier).c_str());
}

// Derives the charge type from the rate's qualifier: -1 blank, 0 amount, 1 percentage, 2 free of
// charge. The currency keywords are tested before the currency table is read.
int CGRateQualifierType(const char* qualifier) {
    const std::string q = rtrim(qualifier ? qualifier : "");
    if (q.empty()) return -1;
    if (q == "PERCENTAGE") return 1;
    if (q == "TRANCURR" || q == "BASECURR" || q == "REPTCURR") return 0;
    // Only texts of up to three characters are looked up as currency codes. If "GBP" is on the
    // currency file it makes an amount; a short text that is not on file falls through to 2, as
    // does a longer word such as "SAMPLE", without a read.
    if (q.size() < 4) {
        char code[8] = {};
        std::snprintf(code, sizeof code, "%s", q.c_str());
        currency_rec currency{};
        errcode_kept kept;
        if (currency_read(FileOpen(CURRENCY_FILE, 1), code, &currency) == 1) return 0;
    }
    return 2;
}

// Picks the first rate detail whose criteria hold, settles the base qualifier, rate value and rate
// qualifier, and calculates. Returns LetsCalculate's 1 or 0, and 0 for a failed check.
int LProcessRateCodeDetails(const char* rate_code, const char* rate_qualifier) {
    CGTrace("LProcessRateCodeDetails: Rate code [%s]\n", rate_code);
    const int type = CGRateQualifierType(rate_qualifier);
    if (type < 0) {
        CGReportError(fmsg("rate_qualifier_blank", rate_code));
        return 0;
    }
    cgstate.g_charge_type = type;
    const std::vector<cgratdet_row> details =
        rows_from<cgratdet_row>(CG_RATE_DETAILS_FILE, padded(rate_code, 12), 12);
    // Points into details, so that vector must stay alive and unchanged until the rate value has
    // been copied below.
    const cgratdet_row* taken = nullptr;
    for (const cgratdet_row& d : details) {
        char key[20];
        // The key is "R" and the 16 characters of rate code and sequence, the same form in which
        // CGEnquiryThresholdLines loads the criteria again.
        std::snprintf(key, sizeof key, "R%-16.16s", d.rate_detail_key);
        if (LCriteriaMet(key, nullptr)) {
            taken = &d;
            break;
        }
    }
    // No message here: rate details that do not apply are a normal outcome, and the caller reports
    // only when the whole charge code gave nothing.
    if (!taken) return 0;
    // Cleared first because an amount may have no base field, and the previous detail's qualifier
    // would otherwise make CalcAMTCharge multiply by the base.
    cgstate.g_base_qualifier[0] = '\0';
    const std::string basefield = text_of(cgstate.g_basefield, sizeof cgstate.g_basefield);
    // A base field that is given must be on file, for an amount as well. Without one only an
    // amount can go on, since its rate can stand alone.
    if (!basefield.empty()) {
        cgbascal_row base{};
        if (!read_key(CG_BASE_CALCS_FILE, padded(basefield, 12), &base, 12)) {
            CGReportError(fmsg("no_base_qualifier", basefield));
            return 0;
        }
        put(cgstate.g_base_qualifier, text_of(base.base_currency, sizeof base.base_currency));
    } else if (type != 0) {
        CGReportError(fmsg("no_base_field", cgstate.g_charge_code, cgstate.g_charge_detail_seq));
        return 0;
    }
    put(cgstate.g_rate_code, rate_code);
    // In a manual scheme a rate qualifier or rate value already in the state stays in force; an
    // empty one is filled from the rate code or the rate detail taken. In other schemes both are
    // always replaced.
    const bool manual = manual_scheme();
    if (!(manual && cgstate.g_rate_qualifier[0])) put(cgstate.g_rate_qualifier, rtrim(rate_qualifier));
    put(cgstate.g_rate_detail_seq, CGExtractSequence(reinterpret_cast<const char*>(taken), CG_RATE_DETAILS_FILE));
    if (!(manual && cgstate.g_rate_value[0]))
        put(cgstate.g_rate_value, text_of(taken->rate_value, sizeof taken->rate_value));
    return LetsCalculate();
}

// ---------------------------------------------------------------- one charge

int LetsCalculate() {
    CGTrace("\nLetsCalculate\n");
    cgrepos_row record{};
    // Must come before chg_type is written, because it clears the whole record.
    CGBuildRepRecord(&record);
    put(record.chg_type, CGChargeTypeText(cgstate.g_charge_type));
    std::string text;
    CGLoadBaseCalc(text, cgstate.g_basefield);
    CGTrace("LetsCalculate: g_basefield = [%s]\n", cgstate.g_basefield);
    CGTrace("LetsCalculate: calc_string = [%s]\n", text.empty() ? "No base calc" : text.c_str());
    CGTrace("LetsCalculate: g_charge_type = [%d]\n", cgstate.g_charge_type);
    CGTrace("LetsCalculate: (AMT[%d], PCT[%d], FOC[%d]) g_charge_type = [%d]\n", 0, 1, 2, cgstate.g_charge_type);
    // Reset for each charge, so that neither the last base value nor its invalid mark carries over
    // when there is no base text or solving fails.
    cgstate.g_base_value = 0.0;
    cgstate.g_invalid_base = 0;
    bool ok = true;
    int status = 0;
    // No base text is acceptable only for an amount; a percentage or a free-of-charge quantity has
    // nothing to work on.
    if (text.empty()) {
        ok = cgstate.g_charge_type == 0;
    } else if (!SolveBaseCalculation(text.c_str(), &cgstate.g_base_value, &status)) {
        ok = false;
        // In an enquiry this one failure does not drop the charge: it is calculated all the same,
        // and g_invalid_base makes FormatAmountFields mark the record. In normal mode it ends the
        // charge like the other failures.
        if (cgglob.calc_mode == 1 && status == -18) {
            cgstate.g_invalid_base = -1;
            ok = true;
        }
    }
    CGTrace("LetsCalculate: g_base_value = [%f]\n", cgstate.g_base_value);
    CGTrace("LetsCalculate: After base, ok = [%s]\n", ok ? "TRUE" : "FALSE");
    bool stored = false;
    if (ok) {
        cg_rate_operand rate;
        const int type = cgstate.g_charge_type;
        rate.tag = type == 1 ? 'P' : type == 2 ? 'F' : 'A';
        // The rate is passed both as a number and as text, and the charge type decides which is
        // used. strtod reads up to the first character that does not fit, so a text without
        // leading digits gives 0.
        rate.value = std::strtod(cgstate.g_rate_value, nullptr);
        std::snprintf(rate.text, sizeof rate.text, "%-10.10s", cgstate.g_rate_value);
        cg_charge charge;
        // The order of the && matters: a charge that could not be calculated is never stored, and
        // only a stored one raises the count.
        if (CGCalculateCharge(type, cgstate.g_base_value, cgstate.g_base_qualifier, rate, cgstate.g_rate_qualifier,
                              &charge) &&
            CGStoreCharge(charge, &record, cgglob.repository_list)) {
            ++cgstate.g_charge_count;
            stored = true;
        }
    }
    CGTrace(stored ? "LetsCalculate: Charge calculated -\n" : "LetsCalculate: Charge not calculated -\n");
    CGTrace("\tCharge class\t\t: [%s]\n", cgstate.g_charge_class);
    CGTrace("\tCharge scheme\t\t: [%s]\n", cgstate.g_scheme_code);
    CGTrace("\tCharge scheme rule\t: [%s]\n", cgstate.g_rule_code);
    CGTrace("\tCharge code \t\t: [%s]\n", cgstate.g_charge_code);
    CGTrace("\tCharge code detail\t: [%s]\n", record.chcodedet);
    CGTrace("\tRate code\t\t\t: [%s]\n", record.rcode);
    CGTrace("\tRate code detail\t: [%s]\n", record.rcodedet);
    return stored ? 1 : 0;
}

// Fills the keys, codes and print totals from the state; the amounts follow later in
// FormatAmountFields. The whole row is zeroed first, so columns that are not set here stay empty.
void CGBuildRepRecord(cgrepos_row* record) {
    std::memset(record, 0, sizeof *record);
    put(record->repos_key1, CGRepKey('Y', cgstate.g_charge_class, cgglob.entity_type, cgglob.entity_key, ""));
    put(record->repos_key2, CGRepPeriodKey(cgglob.year, cgglob.period, cgstate.g_scheme_code, cgstate.g_rule_code,
                                           cgstate.g_charge_code));
    put(record->repos_key3, CGEntityKey(cgglob.entity_type, cgglob.entity_key, cgstate.g_scheme_code));
    put(record->chcodedet, cgstate.g_charge_detail_seq);
    put(record->rcode, cgstate.g_rate_code);
    put(record->rcodedet, cgstate.g_rate_detail_seq);
    put(record->lineord, cgglob.line_order);
    put(record->account_code, cgglob.account);
    put(record->calcudate, cgglob.system_date);
    put(record->gl_code, cgstate.g_gl_code);
    char* totals[] = {record->print_total1, record->print_total2, record->print_total3, record->print_total4,
                      record->print_total5};
    // Solves PRINTTOTAL1 to PRINTTOTAL5 against the current charge detail and puts each into the
    // column of the same number. A total that does not come back as text is reported and its
    // column stays empty, but the record is still used.
    for (int n = 1; n <= 5; ++n) {
        char token[16];
        std::snprintf(token, sizeof token, "PRINTTOTAL%1d", n);
        // The detail's own row: its key is the charge code and the detail
        // number.
        char detail[16];
        std::snprintf(detail, sizeof detail, "%-8.8s%-4.4s", cgstate.g_charge_code, cgstate.g_charge_detail_seq);
        CGValue value;
        SolveSingleToken(&value, token, "cg_chg_code_detail", detail);
        if (value.type == 'S') {
            // Eleven bytes are ten characters and the terminator. The text is copied before the
            // release that follows, since the value only points to it.
            std::snprintf(totals[n - 1], 11, "%-10.10s", value.v.s ? value.v.s : "");
            CGTokenValueRelease(&value);
        } else {
            CGReportError(fmsg("no_total_token", token));
        }
    }
}

namespace {

// "TRANCURR" and "BASECURR" as the calculation's currencies.
std::string resolved(const char* qualifier) {
    const std::string q = rtrim(qualifier ? qualifier : "");
    if (q == "TRANCURR") return cgglob.trancurr;
    if (q == "BASECURR") return cgglob.basecurr;
    return q;
}

}  // namespace

// The base qualifier, not the base value, decides whether the rate is multiplied. Base 12 at rate
// 2.5 gives 30; with a blank qualifier the charge is the rate itself, 2.5. The result is in the
// rate's currency.
void CalcAMTCharge(double base_value, const char* base_qualifier, double rate, const char* rate_qualifier,
                   cg_charge* charge) {
    charge->rate_value = rate;
    std::snprintf(charge->rate_qualifier, sizeof charge->rate_qualifier, "%.3s", rate_qualifier);
    charge->base_value = base_value;
    if (*base_qualifier) std::snprintf(charge->base_qualifier, sizeof charge->base_qualifier, "%-10.10s", base_qualifier);
    charge->charge_value = *base_qualifier ? pellround(base_value * rate, 6, 0) : rate;
    std::snprintf(charge->charge_qualifier, sizeof charge->charge_qualifier, "%.3s", rate_qualifier);
}

// The charge is in the base's currency: 7.5 percent of 200 is 200 * 7.5 / 100 = 15. The percentage
// is taken of the unrounded base, and only the results are rounded.
void CalcPCTCharge(double base_value, const char* base_qualifier, double rate, cg_charge* charge) {
    charge->rate_value = rate;
    std::snprintf(charge->rate_qualifier, sizeof charge->rate_qualifier, "PERCENTAGE");
    charge->base_value = pellround(base_value, 6, 0);
    std::snprintf(charge->base_qualifier, sizeof charge->base_qualifier, "%.3s", base_qualifier);
    charge->charge_value = pellround(base_value * rate / 100.0, 6, 0);
    std::snprintf(charge->charge_qualifier, sizeof charge->charge_qualifier, "%.3s", base_qualifier);
    CGTrace("CalcPCTCharge: charge->rate_value       : %f\n", charge->rate_value);
    CGTrace("CalcPCTCharge: charge->rate_qualifier   : %s\n", charge->rate_qualifier);
    CGTrace("CalcPCTCharge: charge->base_value       : %f\n", charge->base_value);
    CGTrace("CalcPCTCharge: charge->base_qualifier   : %s\n", charge->base_qualifier);
    CGTrace("CalcPCTCharge: charge->charge_value     : %f\n", charge->charge_value);
    CGTrace("CalcPCTCharge: charge->charge_qualifier : %s\n", charge->charge_qualifier);
}

// Carries the rate as text, because a free-of-charge rate is not an amount of money. The charge
// value is 0, and the charge qualifier stays empty as the caller reset it.
void CalcFOCCharge(double base_value, const char* base_qualifier, const char* rate, const char* rate_qualifier,
                   cg_charge* charge) {
    std::snprintf(charge->rate_text, sizeof charge->rate_text, "%-10.10s", rate);
    std::snprintf(charge->rate_qualifier, sizeof charge->rate_qualifier, "%-22.22s", rate_qualifier);
    charge->base_value = base_value;
    std::snprintf(charge->base_qualifier, sizeof charge->base_qualifier, "%-22.22s", base_qualifier);
    charge->charge_value = 0.0;
}

// Resolves the currency keywords, resets the result and hands over to the calculation for the
// type. Returns 1, or 0 with a message for a type outside 0 to 2, when charge has already been
// emptied.
int CGCalculateCharge(int type, double base_value, const char* base_qualifier, const cg_rate_operand& rate,
                      const char* rate_qualifier, cg_charge* charge) {
    static const char* const names[] = {"AMT", "PCT", "FOC"};
    // The range is checked before names is indexed, because an invalid type is only rejected
    // further down.
    if (type >= 0 && type <= 2) CGTrace("CGCalculateCharge: Charge type (%s): %d\n", names[type], type);
    CGTrace("CGCalculateCharge: Base Value       : %f\n", base_value);
    CGTrace("CGCalculateCharge: Base Qualifier   : %s\n", base_qualifier);
    if (rate.tag == 'F') CGTrace("CGCalculateCharge: Rate Value       : %s (FOC)\n", rate.text);
    else CGTrace("CGCalculateCharge: Rate Value       : %f (%s)\n", rate.value, rate.tag == 'P' ? "PCT" : "AMT");
    CGTrace("CGCalculateCharge: Rate Qualifier   : %s\n", rate_qualifier);
    const std::string base_q = resolved(base_qualifier);
    const std::string rate_q = resolved(rate_qualifier);
    *charge = cg_charge{};
    charge->charge_type = type;
    switch (type) {
    case 0: CalcAMTCharge(base_value, base_q.c_str(), rate.value, rate_q.c_str(), charge); break;
    case 1: CalcPCTCharge(base_value, base_q.c_str(), rate.value, charge); break;
    case 2: CalcFOCCharge(base_value, base_q.c_str(), rate.text, rate_q.c_str(), charge); break;
    default: CGReportError(fmsg("invalid_charge_type", "CGCalculateCharge")); return 0;
    }
    CGTrace("CGCalculateCharge: Return %d\n", 1);
    return 1;
}

// Returns 1 only when the record was added to the list. A free-of-charge line with a base of zero
// is dropped before any formatting, a charge that cannot be converted is not stored, and neither
// is one without a repository list.
int CGStoreCharge(const cg_charge& charge, cgrepos_row* record, ll_list* repository) {
    if (charge.charge_type == 2 && charge.base_value == 0.0) return 0;
    if (!FormatAmountFields(record, charge)) return 0;
    return repository && CGListAddNextSequence(repository, record) ? 1 : 0;
}

// Returns -1 when converted and 0 when no rate was found, which is reported here, so callers need
// no message of their own.
int CGConvertChargeAmount(const char* target, double* result, const char* currency_type, const char* source,
                          const char* year, const char* period, double amount) {
    const std::string y = year ? year : "";
    // The rate lookup gets the last two characters of the year, so a four-digit year loses its
    // first two; a shorter text is passed unchanged.
    const std::string yy = y.size() >= 2 ? y.substr(y.size() - 2) : y;
    if (CGGETRATEAndConvert(target, yy.c_str(), source, currency_type, period, cgglob.effective_date, cgglob.basecurr,
                            amount, result))
        return -1;
    CGReportError(fmsg("no_currency_rate", target, currency_type, yy, period, datconv(today())));
    return 0;
}

namespace {

void trace_conversion(const char* what, bool ok, const cgrepos_row& r, const cg_charge& charge) {
    CGTrace("FormatAmountFields: %s [%s]\n", what, ok ? "TRUE" : "FALSE");
    CGTrace("\trep->basecurrqual    : [%s]\n", r.basecurrqual);
    CGTrace("\tcggob.currency_type  : [%s]\n", cgglob.currency_type);
    CGTrace("\trep->chg_qual        : [%s]\n", r.chg_qual);
    CGTrace("\tcgglob.year          : [%s]\n", cgglob.year);
    CGTrace("\tcgglob.period        : [%s]\n", cgglob.period);
    CGTrace("\tcharge->charge_value : [%f]\n", charge.charge_value);
}

}  // namespace

// Writes the charge into the record's columns and adds its value in base and transaction currency.
// Returns 0 when either conversion fails, and CGStoreCharge then leaves the record out.
int FormatAmountFields(cgrepos_row* r, const cg_charge& charge) {
    bool ok = true;
    switch (charge.charge_type) {
    case 0:
    case 1:
        std::snprintf(r->rateval, sizeof r->rateval, "%20.*f", 6, charge.rate_value);
        // The currency of the charge differs by type: an amount is in the rate's currency, a
        // percentage in the base's. chg_qual is taken from that column and steers both conversions
        // below.
        if (charge.charge_type == 0) {
            std::snprintf(r->ratequal, sizeof r->ratequal, "%.3s", charge.rate_qualifier);
            std::snprintf(r->basequal, sizeof r->basequal, "%.22s", charge.base_qualifier);
            std::snprintf(r->chg_qual, sizeof r->chg_qual, "%s", r->ratequal);
        } else {
            std::snprintf(r->ratequal, sizeof r->ratequal, "PERCENTAGE");
            std::snprintf(r->basequal, sizeof r->basequal, "%.3s", charge.base_qualifier);
            std::snprintf(r->chg_qual, sizeof r->chg_qual, "%s", r->basequal);
        }
        r->baseval = charge.base_value;
        r->chg_value = charge.charge_value;
        break;
    default:
        std::snprintf(r->rateval, sizeof r->rateval, "%-10.10s", charge.rate_text);
        std::snprintf(r->ratequal, sizeof r->ratequal, "%-22.22s", charge.rate_qualifier);
        r->baseval = charge.base_value;
        std::snprintf(r->basequal, sizeof r->basequal, "%-22.22s", charge.base_qualifier);
        r->chg_value = 0.0;
        r->chg_qual[0] = '\0';
        break;
    }
    // Has to follow the switch, which writes basequal for every type and would overwrite the mark.
    if (cgglob.calc_mode == 1 && cgstate.g_invalid_base) std::snprintf(r->basequal, sizeof r->basequal, "INVALID_CHARGE");
    if (charge.charge_type == 0 || charge.charge_type == 1) {
        put(r->basecurrqual, cgglob.basecurr);
        put(r->trancurrqual, cgglob.trancurr);
        const std::string chg = rtrim(r->chg_qual);
        bool base_ok = true;
        // A charge already in the base currency is copied without looking up a rate. With base
        // GBP, transaction USD and a charge in GBP, the base value is a copy and only the
        // transaction value is converted.
        if (chg == rtrim(r->basecurrqual)) r->basecurrval = r->chg_value;
        else base_ok = CGConvertChargeAmount(r->basecurrqual, &r->basecurrval, cgglob.currency_type, chg.c_str(),
                                             cgglob.year, cgglob.period, r->chg_value) != 0;
        trace_conversion("Base conversion result", base_ok, *r, charge);
        ok = base_ok;
        // The transaction value is worked out only when the base value succeeded, so one charge
        // reports at most one missing rate. It is converted from the charge itself, not from the
        // base value.
        if (base_ok) {
            bool tran_ok = true;
            if (chg == rtrim(r->trancurrqual)) r->trancurrval = r->chg_value;
            else tran_ok = CGConvertChargeAmount(r->trancurrqual, &r->trancurrval, cgglob.currency_type, chg.c_str(),
                                                 cgglob.year, cgglob.period, r->chg_value) != 0;
            trace_conversion("Tran conversion", tran_ok, *r, charge);
            ok = tran_ok;
            // Runs only for an order-level charge other than zero with both currency values in
            // place. The test uses charge_value, before any conversion.
            if (tran_ok && rtrim(cgglob.line_order) == "O" && charge.charge_value != 0.0) CGEnquiryThresholdLines(*r);
        }
    } else {
        // A free-of-charge line has no money value, so its amounts and currency codes are emptied
        // instead of converted.
        r->basecurrval = r->trancurrval = 0.0;
        r->basecurrqual[0] = r->trancurrqual[0] = '\0';
    }
    CGTrace("FormatAmountFields: rep->repos_key1   : [%s]\n", r->repos_key1);
    CGTrace("FormatAmountFields: rep->repos_key2   : [%s]\n", r->repos_key2);
    CGTrace("FormatAmountFields: rep->repos_key3   : [%s]\n", r->repos_key3);
    CGTrace("FormatAmountFields: rep->chg_type     : [%s]\n", r->chg_type);
    CGTrace("FormatAmountFields: rep->rateval      : [%s]\n", r->rateval);
    CGTrace("FormatAmountFields: rep->ratequal     : [%s]\n", r->ratequal);
    CGTrace("FormatAmountFields: rep->baseval      : [%f]\n", r->baseval);
    CGTrace("FormatAmountFields: rep->basequal     : [%s]\n", r->basequal);
    CGTrace("FormatAmountFields: rep->chg_value    : [%f]\n", r->chg_value);
    CGTrace("FormatAmountFields: rep->chg_qual     : [%s]\n", r->chg_qual);
    CGTrace("FormatAmountFields: rep->basecurrval  : [%f]\n", r->basecurrval);
    CGTrace("FormatAmountFields: rep->trancurrval  : [%f]\n", r->trancurrval);
    CGTrace("FormatAmountFields: rep->calcudate    : [%s]\n", r->calcudate);
    CGTrace("FormatAmountFields: return value      : [%d]\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

// Finds the rate detail behind an order-level charge again from the finished record and passes the
// two quoted values of its criteria to CGHierLineQty. It returns quietly when a row is missing or
// the charge code has another threshold type; the charge itself is not affected.
void CGEnquiryThresholdLines(const cgrepos_row& record) {
    // The charge code starts at offset 14 of the key, after year 4, period 2, scheme 4 and rule 4.
    // Its 8 characters need not end in a terminator, so the length is bounded.
    const std::string code_key(record.repos_key2 + 14, strnlen(record.repos_key2 + 14, 8));
    cgchcode_row code{};
    if (!read_key(CG_CODES_FILE, padded(code_key, 8), &code, 8)) return;
    if (code.threshold_type[0] != 'T' && code.threshold_type[0] != 'C') return;
    if (rows_from<cgchgdet_row>(CG_DETAILS_FILE, padded(code_key, 8), 8).empty()) return;
    // Needs rcode and rcodedet, which CGBuildRepRecord has put into the record. The 16 characters
    // are rate code and sequence, so the read below compares the full key and not just the rate
    // code.
    const std::string rate_key = cg_rate_detail_key(record.rcode, record.rcodedet);
    cgratdet_row rate{};
    if (!read_key(CG_RATE_DETAILS_FILE, rate_key, &rate, 16)) return;
    std::string criteria;
    CGLoadCriteria(criteria, ("R" + rate_key).c_str());
    const std::vector<std::string> values = quoted_values(criteria);
    // Both values are needed; criteria with fewer than two quoted texts give no lines. Further
    // quoted texts are ignored, so their order in the criteria matters.
    if (values.size() < 2) return;
    CGHierLineQty(values[0].c_str(), values[1].c_str(), cgglob.entity_key, cgstate.g_scheme_code);
}
