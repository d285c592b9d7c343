/*
 * Prints the charges of an order or order line on a document form, finding out from the names of
 * the form's fields which charges and columns go where. cg_doc_lines is the core, and the two
 * functions after it build its entity key and turn printerr into a return value. For each charge
 * class it loads the field index, then the form's fields, then the repository records, each kept
 * in globals until its class, form or entity changes. A subform then prints either once per record
 * or once with totals. When a page is full, the place is stored in a cg_doc_resume, and the caller
 * must pass it back on the next page.
 */
#include "sales/charges/charge_doc_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/dictionary.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "platform/tax/tax.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "sales/charges/engine_tables.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"

namespace {

constexpr int CURRENCY_FILE = 66;

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
// Fixed-width fields may fill their width without a terminating null, so the length is bounded by
// the width before trailing blanks go.
std::string text_of(const char* field, size_t width) { return rtrim(std::string(field, strnlen(field, width))); }

// One name of a class's field index.
struct index_entry {
    std::string column;  // the repository column; empty for a level name
    bool level_name = false;
    int level = 0;
};

// A charge field of the form.
struct doc_field {
    std::string name;     // as on the form
    std::string subform;
    std::string column;   // the column name of the field
    std::string level;    // the level name, empty for a charge line's field
    std::string group;    // the group code
    // Position among all fields of the form, charge fields or not.
    int number = 0;
};

// A charge of the entity with what its print needs.
struct print_record {
    cgrepos_row row{};
    std::string codes[4];  // print codes 1 to 4
    // column_decimals picks from these by position, so the order must match the one load_records
    // fills.
    int decimals[4] = {};  // of basequal, chg_qual, basecurrqual, trancurrqual
};

// The running total of one form field, kept under the field's name. A textual field keeps the text
// of its first record and is not summed.
struct total {
    std::string text;
    bool textual = false;
    bool printed = false;
    int decimals = 10;
    double value = 0;
    int number = 0;
};

// Kept from call to call of one document.
std::string loaded_class = "XXXX";
std::map<std::string, index_entry> field_index;
std::string built_form = "NOFORM";
std::vector<doc_field> fields;  // in form order
// Class, qualifier and entity key joined with "|"; the records are read again only when one of the
// three changes.
std::string loaded_entity = "NOENTITY";
std::vector<print_record> records;  // in key-1 order

void load_index(const std::string& charge_class) {
    field_index.clear();
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", charge_class.c_str());
    char row[64] = {};
    errcode_kept kept;
    bool more = FileRead(CG_PRINT_FIELDS_FILE, 3, 'D', 1, key, 0, row, 0) && errcode >= 0;
    // The key holds only the class, so an exact read normally finds nothing, and the next read
    // then moves to the first entry behind it. The loop ends at the first row of another class.
    if (!more) more = FileRead(CG_PRINT_FIELDS_FILE, 3, 'N', 1, key, 0, row, 0) && errcode >= 0;
    while (more && std::memcmp(row, key, 4) == 0) {
        index_entry e;
        e.column = text_of(row + 25, 21);
        // The level is copied bytewise because offset 46 is not aligned for an int.
        std::memcpy(&e.level, row + 46, sizeof e.level);
        e.level_name = e.level > 0 && e.column.empty();
        field_index[text_of(row + 4, 21)] = e;
        more = FileRead(CG_PRINT_FIELDS_FILE, 3, 'N', 1, key, 0, row, 0) && errcode >= 0;
    }
}

// Splits a "CG" field name; false when the index does not accept it.
bool parse_field(const std::string& name, doc_field* f) {
    // The name is cut at underscores: CG_DISC_chgvalue gives group DISC and column chgvalue,
    // without a level. With four or more parts the third is the level, cut to two characters, and
    // the last is the column, cut to ten.
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = name.find('_', from)) != std::string::npos; from = at + 1) parts.push_back(name.substr(from, at - from));
    parts.push_back(name.substr(from));
    if (parts.size() < 3) return false;
    f->group = parts[1];
    f->level = parts.size() >= 4 ? parts[2].substr(0, 2) : "";
    f->column = parts.back().substr(0, 10);
    int level = 0;
    if (!f->level.empty()) {
        const auto l = field_index.find(f->level);
        if (l == field_index.end() || !l->second.level_name) return false;
        level = l->second.level;
    }
    const auto c = field_index.find(f->column);
    // A column is accepted only at its own level or a coarser one: with level name 2 a column of
    // level 3 passes, but with level name 3 a column of level 2 does not.
    return c != field_index.end() && !c->second.level_name && c->second.level >= level;
}

// The charge fields of the form's sections: false when the form is not
// in the catalogue.
void build_fields(const std::string& form_name) {
    fields.clear();
    const print_form* form = print_form_find(form_name);
    if (!form) return;
    int number = 0;
    for (const print_section& s : form->sections)
        for (const print_field& pf : s.fields) {
            // Counted before the "CG" test, so that the number is the field's place on the form.
            // Names the index rejects are left out without a message.
            ++number;
            if (pf.name.compare(0, 2, "CG") != 0) continue;
            doc_field f;
            f.name = pf.name;
            f.subform = s.name;
            f.number = number;
            if (parse_field(pf.name, &f)) fields.push_back(f);
        }
}

// True when one subform holds fields with and without a level name.
bool mixed_subform() {
    std::map<std::string, std::pair<bool, bool>> kinds;
    // In each pair, first records a field without a level name and second a field with one; a
    // subform with both cannot be printed in a single mode.
    for (const doc_field& f : fields) (f.level.empty() ? kinds[f.subform].first : kinds[f.subform].second) = true;
    for (const auto& [subform, k] : kinds)
        if (k.first && k.second) return true;
    return false;
}

int decimals_of(const char* currency) {
    char code[8] = {};
    std::snprintf(code, sizeof code, "%.3s", currency);
    return currency_decimals(FileOpen(CURRENCY_FILE, 1), code);
}

void load_records(const std::string& charge_class, const char* entity_key, const char* qualifier) {
    records.clear();
    cgrepos_row r{};
    int first = 1;
    while (CGRepNext(1, 'Y', charge_class.c_str(), qualifier, entity_key, &r, &first)) {
        // Free-of-charge records never enter the list, so neither the record print nor the totals
        // see them.
        if (text_of(r.chg_type, sizeof r.chg_type) == "FOC") continue;
        print_record p;
        p.row = r;
        const char* totals[] = {r.print_total1, r.print_total2, r.print_total3, r.print_total4};
        // Only four characters are kept for matching with a field's group; code_value goes back to
        // the row where it needs the longer code.
        for (int i = 0; i < 4; ++i) p.codes[i] = text_of(totals[i], 4);
        p.decimals[0] = decimals_of(r.basequal);
        p.decimals[1] = decimals_of(r.chg_qual);
        p.decimals[2] = decimals_of(r.basecurrqual);
        p.decimals[3] = decimals_of(r.trancurrqual);
        records.push_back(p);
    }
}

bool shown(const print_record& p) {
    // A charge with a zero transaction value is left out unless the system key OPZERODISC is YES.
    return rtrim(syskey_get("OPZERODISC", "00")) == "YES" || p.row.trancurrval != 0.0;
}

bool matches(const doc_field& f, const print_record& p) {
    for (const std::string& c : p.codes)
        if (c == f.group) return true;
    return false;
}

int column_decimals(const std::string& column, const print_record& p) {
    if (column == "baseval") return p.decimals[0];
    if (column == "chgvalue") return p.decimals[1];
    if (column == "basecurval") return p.decimals[2];
    if (column == "trancurval") return p.decimals[3];
    // Other columns have no currency of their own and print with ten decimals.
    return 10;
}

// A code or description of the record (textual), or false for another
// column.
bool code_value(const doc_field& f, const print_record& p, const std::string& charge_class, std::string* out) {
    if (f.column != "code" && f.column != "desc") return false;
    int level = 0;
    if (!f.level.empty()) level = field_index[f.level].level;
    const bool code = f.column == "code";
    if (charge_class == "SAUT") {
        const std::string geo = level >= 2 && level <= 4 ? p.codes[level - 1] : "";
        const char* totals[] = {p.row.print_total1, p.row.print_total2, p.row.print_total3, p.row.print_total4};
        // The state, county and city lookups need up to ten characters of the print total, more
        // than codes holds. Outside levels 2 to 4 this stays empty and so does the output.
        const std::string held = level >= 2 && level <= 4 ? text_of(totals[level - 1], 10) : geo;
        if (level == 2) *out = code ? GetChgStateCode(held) : GetChgStateDesc(held);
        else if (level == 3) *out = code ? GetChgCountyCode(held) : GetChgCountyDesc(held);
        else if (level == 4) *out = code ? GetChgCityCode(held) : GetChgCityDesc(held);
        else out->clear();
        return true;
    }
    // The eight characters at offset 14 of the second key are scheme plus charge code, the same
    // form the rules file is keyed by below.
    const std::string charge_code(p.row.repos_key2 + 14, strnlen(p.row.repos_key2 + 14, 8));
    if (code) {
        *out = level >= 1 && level <= 4 ? p.codes[level - 1] : charge_code;
        return true;
    }
    out->clear();
    // Without a level the description comes from the charge's rule, at level 2 from narrative
    // group 066 and at level 3 from the scheme. Levels 1 and 4 have no source and print empty.
    if (level == 0) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-8.8s", charge_code.c_str());
        cgsrule_row rule{};
        errcode_kept kept;
        if (FileRead(CG_RULES_FILE, 3, 'D', 2, key, 0, &rule, 0) && errcode >= 0 &&
            std::strncmp(rule.charge_code_key, key, 8) == 0)
            *out = text_of(rule.description, sizeof rule.description);
    } else if (level == 2) {
        *out = rtrim(narr_code_desc("066", p.codes[1].c_str()));
    } else if (level == 3) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-4.4s", p.codes[2].c_str());
        cgchgsch_row scheme{};
        errcode_kept kept;
        if (FileRead(CG_SCHEMES_FILE, 3, 'D', 1, key, 0, &scheme, 0) && errcode >= 0)
            *out = text_of(scheme.description, sizeof scheme.description);
    }
    return true;
}

// The field's value text for the record; textual for codes, descriptions
// and text columns.
std::string field_value(const doc_field& f, const print_record& p, const std::string& charge_class,
                        const db_description* description, bool* textual) {
    std::string out;
    *textual = true;
    if (code_value(f, p, charge_class, &out)) return out;
    const std::string column = field_index[f.column].column;
    CGValue v;
    CGColumnValue(&v, description, column.c_str(), reinterpret_cast<const char*>(&p.row));
    char text[64];
    switch (v.type) {
    case 'B': return v.v.i ? "TRUE" : "FALSE";
    case 'D': return datconv(v.v.i);
    case 'N':
        *textual = false;
        // Amounts are right-aligned in 20 characters. This is the one branch that clears textual,
        // which is what lets the totals add the value up.
        std::snprintf(text, sizeof text, "%20.*f", column_decimals(f.column, p), v.v.n);
        return text;
    case 'S':
        std::snprintf(text, sizeof text, "%-40.40s", v.v.s ? v.v.s : "");
        // The text has been copied by now; releasing the value earlier would leave v.v.s pointing
        // at freed memory.
        CGTokenValueRelease(&v);
        return text;
    case 'E': printlog(fmsg("cg_field_error", f.column)); return "";
    default: return fmsg("cg_field_error", f.column);
    }
}

// These groups print on subforms whose names end in a digit, so cg_doc_lines steps through them;
// another group code is itself the name of its one subform.
bool is_numbered(const std::string& group) { return group == "D" || group == "S" || group == "T"; }

std::string first_subform(const std::string& group) {
    if (group == "D") return "cgdetail_1";
    if (group == "S") return "cgsubtot_1";
    if (group == "T") return "cgtaxtot_1";
    return group;
}

// What one class's print of one call works with.
struct doc_run {
    std::string charge_class;
    const db_description* description = nullptr;
    cg_doc_resume* resume = nullptr;
    int count = 0;  // fields bound for the next printout
    std::map<std::string, total> totals;
    // The entity whose taxable amount was added last, which keeps several taxes on one line from
    // adding the same base again.
    std::string last_taxable;
};

void bind(doc_run& run, const doc_field& f, const std::string& text) {
    ++run.count;
    usefield_text(run.count, f.name, 0, text);
}

// An empty key means that the whole subform is to be printed again; record mode stores the key of
// the charge that did not fit.
void remember(cg_doc_resume* resume, const std::string& subform, const std::string& group, const char* key) {
    std::snprintf(resume->subform, sizeof resume->subform, "%s", subform.c_str());
    std::snprintf(resume->group, sizeof resume->group, "%s", group.c_str());
    std::snprintf(resume->key, sizeof resume->key, "%s", key ? key : "");
}

void clear(cg_doc_resume* resume) { *resume = cg_doc_resume{}; }

// Record mode: one printout per charge line. False on a full page.
bool print_records(doc_run& run, const std::string& subform, const std::string& group) {
    // The record that found the page full was not printed: the print goes
    // on with it.
    const std::string from = run.resume->key;
    for (const print_record& p : records) {
        // The resume key was copied before the loop because the first successful printout clears
        // it. Records are in key order, so the comparison skips just those already printed.
        if (!from.empty() && std::string(p.row.repos_key1) < from) continue;
        if (!shown(p)) continue;
        bool set = false;
        for (const doc_field& f : fields) {
            if (f.subform != subform || !matches(f, p)) continue;
            bool textual = false;
            bind(run, f, field_value(f, p, run.charge_class, run.description, &textual));
            set = true;
        }
        if (!set) continue;
        printout(subform, run.count);
        if (printerr == -1) {
            remember(run.resume, subform, group, p.row.repos_key1);
            return false;
        }
        clear(run.resume);
        // The caller's pending fields go out with the first printout; from here each record binds
        // its own from 1 again.
        run.count = 0;
        print_clear_fields();
    }
    return true;
}

void accumulate(doc_run& run, const doc_field& f, const print_record& p) {
    bool textual = false;
    const std::string text = field_value(f, p, run.charge_class, run.description, &textual);
    auto at = run.totals.find(f.name);
    const std::string entity(p.row.repos_key1 + 10, 40);
    if (at == run.totals.end()) {
        total t;
        t.text = text;
        t.textual = textual;
        t.number = f.number;
        t.decimals = column_decimals(f.column, p);
        // The sum is built from the formatted text, so it adds rounded amounts: two values of
        // 0.333 at two decimals total 0.66, in step with the printed lines, not 0.67.
        t.value = textual ? 0 : std::atof(text.c_str());
        run.totals[f.name] = t;
        if (f.column == "taxable") run.last_taxable = entity;
        return;
    }
    total& t = at->second;
    if (t.printed || t.textual) return;
    if (f.column == "taxable") {
        // Works on neighbouring records: two taxes on one order line with a taxable amount of 100
        // add 100, not 200.
        if (entity == run.last_taxable) return;  // one line's taxable amount once
        run.last_taxable = entity;
    }
    t.value += std::atof(text.c_str());
}

// Totals mode: the fields' totals over the records of their printing code.
void print_levels(doc_run& run, const std::string& subform) {
    for (const doc_field& f : fields) {
        if (f.subform != subform) continue;
        const int level = cg_doc_level_index(f.group.c_str(), run.charge_class.c_str());
        for (const print_record& p : records) {
            // With a known level the group must stand in that very print code, not just in any of
            // the four. Level 0 leaves the choice to matches.
            if (level >= 1 && level <= 4 && p.codes[level - 1] != f.group) continue;
            if (!shown(p) || !matches(f, p)) continue;
            accumulate(run, f, p);
        }
    }
    for (const doc_field& f : fields) {
        if (f.subform != subform) continue;
        auto at = run.totals.find(f.name);
        // A field without a matching record has no total and stays unbound. Nothing is printed
        // here; cg_doc_lines makes the printout after this returns.
        if (at == run.totals.end() || at->second.printed) continue;
        total& t = at->second;
        char text[64];
        if (t.textual) std::snprintf(text, sizeof text, "%s", t.text.c_str());
        else std::snprintf(text, sizeof text, "%20.*f", t.decimals, t.value);
        bind(run, f, text);
        t.printed = true;
    }
}

}  // namespace

// For DISC the class itself is level 1, an existing scheme 3 and another code 2. For SAUT the
// length of the code is its level, so "SAUT", itself four characters long, must be tested first.
// Other classes give 0.
int cg_doc_level_index(const char* group_code, const char* charge_class) {
    const std::string code = rtrim(group_code ? group_code : "");
    const std::string c = rtrim(charge_class ? charge_class : "");
    if (c == "DISC") {
        if (code == "DISC") return 1;
        return cg_scheme_exists(code.c_str()) ? 3 : 2;
    }
    if (c == "SAUT") {
        if (code == "SAUT") return 1;
        if (code.size() >= 2 && code.size() <= 4) return static_cast<int>(code.size());
    }
    return 0;
}

void cg_doc_lines(const char* application, const char* form, const char* group, ll_list* classes,
                  const char* entity_key, const char* qualifier, cg_doc_resume* resume, int field_count) {
    // This application prints nothing here; it only drops the index, so that the next call for a
    // real class loads it again.
    if (application && std::strcmp(application, "FREE_CHARGE") == 0) {
        field_index.clear();
        loaded_class = "XXXX";
        return;
    }
    db_description* description = db_describe("charge_repository", 0);
    struct Release {
        db_description* d;
        ~Release() {
            if (d) db_undescribe(d);
        }
    } release{description};
    const std::string wanted = group ? group : "";
    std::vector<std::string> class_codes;
    char code[8] = {};
    for (int first = 1; classes && CGListNextCode(classes, code, &first);) class_codes.push_back(rtrim(code));
    if (class_codes.empty()) {
        fpopmsg("no_class");
        return;
    }
    cg_doc_resume spare;
    if (!resume) resume = &spare;
    // Fields the caller has already bound. They belong to the first class's output, so the count
    // is zero for the classes after it.
    int pending = field_count;
    for (const std::string& charge_class : class_codes) {
        if (charge_class != loaded_class) {
            load_index(charge_class);
            loaded_class = charge_class;
            // The fields were accepted or rejected by the old class's index, so a new class needs
            // them built again even for the same form.
            built_form = "NOFORM";
        }
        const std::string form_name = form ? form : "";
        if (form_name != built_form) {
            built_form = form_name;
            build_fields(form_name);
            if (fields.empty()) {
                // A named section still prints as it would without charges.
                if (pending || !is_numbered(wanted)) printout(first_subform(wanted), pending);
                return;
            }
            if (mixed_subform()) {
                printlog(fmsg("cg_mixed_fields", form_name));
                fields.clear();
                // Forgetting the form makes the next call build, check and log it again instead of
                // going on with an empty field list.
                built_form = "NOFORM";
                return;
            }
        }
        const std::string entity =
            charge_class + "|" + (qualifier ? qualifier : "") + "|" + (entity_key ? entity_key : "");
        if (entity != loaded_entity) {
            load_records(charge_class, entity_key, qualifier);
            loaded_entity = entity;
        }
        doc_run run;
        run.charge_class = charge_class;
        run.description = description;
        run.resume = resume;
        run.count = pending;
        std::string subform = first_subform(wanted);
        std::string at_group = wanted;
        // A stored place overrides the group asked for, since the new page must go on with the
        // subform that did not fit.
        if (resume->subform[0]) {
            subform = resume->subform;
            at_group = resume->group;
        }
        for (;;) {
            bool levels = false, lines = false;
            for (const doc_field& f : fields)
                if (f.subform == subform) (f.level.empty() ? lines : levels) = true;
            bool complete = true;
            const bool record_mode = lines && !levels;
            if (record_mode) complete = print_records(run, subform, at_group);
            else if (levels && !lines) print_levels(run, subform);
            // print_records has already stored where to go on.
            if (!complete) return;
            // The fields still pending (the caller's, or the totals); a
            // subform of charge lines printed each of its own already, and
            // a numbered one without charge fields has nothing to print.
            if (record_mode ? run.count > 0 : (levels || run.count > 0 || !is_numbered(at_group)))
                printout(subform, run.count);
            run.count = 0;
            print_clear_fields();
            if (printerr == -1) {
                // Without a key the next call repeats this subform from its start, computing its
                // totals afresh.
                remember(resume, subform, at_group, "");
                return;
            }
            clear(resume);
            if (!is_numbered(at_group)) break;
            // Goes from cgdetail_1 to cgdetail_2 and so on, up to 9 or until the form has no such
            // section; one digit is all the name has room for.
            const int n = subform.back() - '0';
            if (n >= 9) break;
            subform.back() = static_cast<char>('0' + n + 1);
            if (!print_form_find(form_name) || !print_form_find(form_name)->section(subform)) break;
        }
        pending = 0;
    }
}

int cg_doc_charge_lines(const char* form, const char* block, ll_list* classes, const char* key, char* state,
                        int count, const char* mode) {
    static_assert(sizeof(cg_doc_resume) == 97, "the runs keep the resume buffer as 97 characters");
    const std::string m = mode ? mode : "";
    char entity[41];
    // Mode "S" asks for the charges of the whole order, whose key has "~~~~" where the line number
    // stands. Otherwise the key is ten characters of order and four of line, as in RC000000010001.
    if (m == "S") std::snprintf(entity, sizeof entity, "%-10.10s~~~~", key ? key : "");
    else std::snprintf(entity, sizeof entity, "%-14.14s", key ? key : "");
    cg_doc_resume resume;
    if (state) std::memcpy(&resume, state, sizeof resume);
    // The state comes in as raw characters, so each text is terminated before it is read as a
    // string.
    resume.subform[sizeof resume.subform - 1] = resume.group[sizeof resume.group - 1] = '\0';
    resume.key[sizeof resume.key - 1] = '\0';
    printerr = 0;
    // A mode, when given, is also the group to print, in place of the block.
    cg_doc_lines(c_appid, form, m.empty() ? block : m.c_str(), classes, entity, "OPORD", &resume, count);
    if (state) std::memcpy(state, &resume, sizeof resume);
    return printerr == -1 ? -1 : 0;
}

int cg_doc_note_section(const char* form, const char* section, const char* document, const char* order, int count) {
    // The place of a section that found its page full, for the note's next
    // call on the new page.
    static cg_doc_resume resume;
    ll_list* classes = CGCodeListNew();
    CGListAdd(classes, "DISC");
    char entity[41];
    std::snprintf(entity, sizeof entity, "%-10.10s~~~~", order ? order : "");
    // The place is kept from call to call in one static buffer, so it is dropped when another
    // section is asked for; otherwise that section would start in the wrong subform.
    if (resume.subform[0] && std::strcmp(resume.subform, section ? section : "") != 0) resume = cg_doc_resume{};
    printerr = 0;
    cg_doc_lines(c_appid, form, section, classes, entity, document, &resume, count);
    CGListFree(classes);
    return printerr == -1 ? -1 : 0;
}
