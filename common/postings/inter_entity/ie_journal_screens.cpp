/*
 * Runs the two screens as loops of passes: a pass shows the values, binds the fields that may be
 * edited, waits for a key and acts on it. A list of bound fields ties a pass together, since its
 * order gives the form's field numbers, the names for F2 and the place where a failed check puts
 * the cursor. The details screen edits copies and hands them back on F9, while the defaults screen
 * works in the caller's extension itself. Both leave their own application context before they
 * return to the calling form. The checks themselves live in the checks and transfer modules.
 */
#include "common/postings/inter_entity/ie_journal_screens.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/inter_entity/ie_browses.h"
#include "common/postings/inter_entity/ie_companies.h"
#include "common/postings/inter_entity/ie_journal_checks.h"
#include "common/postings/inter_entity/ie_journal_transfer.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/journals/user_activity.h"
#include "common/ledgers/journals/user_activity_screens.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nominal_browses.h"
#include "common/projects/project_codes/project_code_levels.h"
#include "common/screens/transaction_types/trans_ini.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

// File numbers for FileOpen and FileRecLen. The key widths and offsets given to row_text belong to
// these files, so a number and its offsets change together.
constexpr int PROJECT_FILE = 339;  // prpj.m
constexpr int EXPENSE_FILE = 335;  // prer.m
constexpr int NLMAST_FILE = 244;
// Room for the row that the posting code browse works in; the code is its first 16 characters.
constexpr int NLMAST_ROW = 1192;

// Cuts the trailing blanks of a fixed-width field, so that a field of blanks compares as empty.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Takes the width from the array itself. A char pointer has lost its size and must go through the
// two-argument form.
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// A bound field of a pass: its form name and its place in the extension.
struct bound {
    const char* name;
    // Points into the extension being edited, not at a copy, so that record must outlive the pass.
    char* value;
    size_t size;
};

// Numbers count from 1 in list order, and 0 means the field is not in this pass. On an 'S' journal
// without DA0582, "iec_co" gives 3; on a 'T' journal it gives 0, because only the short name is
// bound there.
int field_number(const std::vector<bound>& fields, const std::string& name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (name == fields[i].name) return static_cast<int>(i) + 1;
    return 0;
}

// The inverse of field_number. A number outside the list gives "", which the browse functions
// answer with the "no_browse" pop-up.
const char* field_at(const std::vector<bound>& fields, int number) {
    return number >= 1 && number <= static_cast<int>(fields.size()) ? fields[number - 1].name : "";
}

// The list bound here must be the one later given to field_at and field_number, or the cursor and
// F2 would go to another field.
void bind(const std::vector<bound>& fields) {
    for (size_t i = 0; i < fields.size(); ++i)
        usefield(static_cast<int>(i) + 1, fields[i].name, 0, field_ref(fields[i].value, fields[i].size));
}

// ------------------------------------------------------------ details

void details_show(const nljrn_x& x) {
    // Only the first character of the status counts; it gets a terminator of its own because
    // ie_status_text takes a string.
    const char status[2] = {x.ie_status[0], '\0'};
    putfield("ie_details", "ie_status_text", ie_status_text(status));
    const struct {
        const char* name;
        std::string value;
    } shown[] = {
        {"orig_target_co", text(x.orig_target_co)},     {"orig_source_co", text(x.orig_source_co)},
        {"iec_co", text(x.iec_co)},                     {"short_name", text(x.short_name)},
        {"mapping_co", text(x.mapping_co)},             {"account_type", text(x.account_type)},
        {"iec_short_name", text(x.iec_short_name)},     {"period_map", text(x.period_map)},
        {"account_map", text(x.account_map)},           {"expense_map", text(x.expense_map)},
        {"original_journal", text(x.original_journal)}, {"source_journal", text(x.source_journal)},
        {"orig_trans_seqno", text(x.orig_trans_seqno)}, {"to_trans_seqno", text(x.to_trans_seqno)},
        {"from_trans_seqno", text(x.from_trans_seqno)},
    };
    // Shows the fields that cannot be edited as well, so mappings filled in by a check appear on
    // the next pass.
    for (const auto& f : shown) putfield("ie_details", f.name, f.value);
    if (using_ie_da0582()) {
        putfield("ie_details", "target_tsn", text(x.target_tsn));
        putfield("ie_details", "phantom_ind", text(x.phantom_ind));
        putfield("ie_details", "phantom_co", text(x.phantom_co));
    }
}

// The companies can be changed only while the status is 'S'. An 'S' journal has four fields, or
// seven under DA0582; with another status the short name is field 1 and the only one.
std::vector<bound> details_fields(nljrn_x& x) {
    std::vector<bound> f;
    if (x.ie_status[0] == 'S') {
        f.push_back({"orig_target_co", x.orig_target_co, sizeof x.orig_target_co});
        f.push_back({"orig_source_co", x.orig_source_co, sizeof x.orig_source_co});
        f.push_back({"iec_co", x.iec_co, sizeof x.iec_co});
        if (using_ie_da0582()) {
            f.push_back({"target_tsn", x.target_tsn, sizeof x.target_tsn});
            f.push_back({"phantom_ind", x.phantom_ind, sizeof x.phantom_ind});
            f.push_back({"phantom_co", x.phantom_co, sizeof x.phantom_co});
        }
    }
    // Stays last in both cases: ie_journal_details takes the size of the list as the number of
    // this field.
    f.push_back({"short_name", x.short_name, sizeof x.short_name});
    return f;
}

// Offers the choices for one field and stores a value only when the browse reports a choice, so
// leaving it keeps the old text. A field without a list, such as phantom_ind, gets the pop-up.
void details_browse(const std::string& name, nljrn_x& x) {
    if (name == "orig_target_co" || name == "iec_co" || name == "phantom_co") {
        char code[4] = {};
        char* field = name == "orig_target_co" ? x.orig_target_co : name == "iec_co" ? x.iec_co : x.phantom_co;
        // The pointer no longer carries the array's size, so the width 4 is given by hand: three
        // characters and the terminator, as in code.
        std::snprintf(code, sizeof code, "%s", text(field, 4).c_str());
        if (ie_company_browse(code)) field_set(field, 4, code);
    } else if (name == "orig_source_co") {
        char code[4] = {};
        std::snprintf(code, sizeof code, "%s", text(x.orig_source_co).c_str());
        if (ie_company_pick(1, code, "")) field_set(x.orig_source_co, code);
    } else if (name == "short_name" || name == "target_tsn") {
        char type[4] = {};
        char* field = name == "short_name" ? x.short_name : x.target_tsn;
        std::snprintf(type, sizeof type, "%s", text(field, 4).c_str());
        if (trans_ini_browse(type)) field_set(field, 4, type);
    } else {
        fpopmsg("no_browse");
    }
}

// ------------------------------------------------------------ project defaults

// The text of width at offset of the row of file with the key code, ""
// when there is none. errcode is kept.
std::string row_text(int file, const std::string& code, int key_width, int offset, int width) {
    if (code.empty()) return "";
    char key[RECORD_KEY_MAX] = {};
    // The key is padded with blanks and also cut to key_width, as the read is for an equal key:
    // "AB" with width 20 becomes AB and 18 blanks.
    std::snprintf(key, sizeof key, "%-*.*s", key_width, key_width, code.c_str());
    const int saved = errcode;
    const int handle = FileOpen(file, 1);
    // Holds at least 16 bytes even when the record length comes back as zero or negative.
    std::vector<char> row(static_cast<size_t>(FileRecLen(file) > 0 ? FileRecLen(file) : 0) + 16);
    const bool found = handle >= 0 && dbi_read(handle, DBI_EQUAL, key, 1, 0, row.data(), FileRecLen(file)) >= 0;
    // Restored whether or not the row was found, so that a missing description does not look like
    // an error to code that tests errcode later.
    errcode = saved;
    return found ? std::string(rtrim(field_text(row.data() + offset, static_cast<size_t>(width)))) : "";
}

void defaults_show(const nljrn_x& x, bool da0594) {
    if (da0594) {
        putfield("pr_defaults", "authoriser_txt", fmsg("authoriser"));
        putfield("pr_defaults", "authoriser", text(x.authoriser));
        putfield("pr_defaults", "authoriser_name", text(x.authoriser_name));
    }
    // Reads 30 characters at offset 94 under a 20-character key. The descriptions are read afresh
    // on each pass, so they follow a code that was just typed or picked.
    putfield("pr_defaults", "proj_desc", row_text(PROJECT_FILE, text(x.def_project), 20, 94, 30));
    putfield("pr_defaults", "exp_desc", row_text(EXPENSE_FILE, text(x.def_expense), 20, 34, 30));
    putfield("pr_defaults", "code_desc", row_text(NLMAST_FILE, text(x.def_post_code), 16, 88, 30));
    // Must have 41 bytes, since ie_target_project_desc clears that many. It stays empty for a
    // project that is unknown or may not be viewed, and the form gets 30 characters of it.
    char description[41] = {};
    ie_target_project_desc(text(x.def_target_project).c_str(), description);
    putfield("pr_defaults", "target_desc", std::string(description).substr(0, 30));
}

void defaults_browse(const std::string& name, nljrn_x& x, nl_valid_context* context, double value) {
    char code[21] = {};
    if (name == "authoriser") {
        char user[9] = {};
        std::snprintf(user, sizeof user, "%s", text(x.authoriser).c_str());
        // This browse reports a key, and only 9 is a choice; the other browses are just tested for
        // non-zero. The name is stored with the code so that the two stay in step.
        if (nluact_authoriser_browse(user, value) == 9) {
            field_set(x.authoriser, user);
            field_set(x.authoriser_name, nluact_read(user));
        }
    } else if (name == "def_project") {
        std::snprintf(code, sizeof code, "%s", text(x.def_project).c_str());
        if (project_code_browse(code, nullptr)) field_set(x.def_project, code);
    } else if (name == "def_expense") {
        std::snprintf(code, sizeof code, "%s", text(x.def_expense).c_str());
        if (project_subcode_browse(code)) field_set(x.def_expense, code);
    } else if (name == "def_post_code") {
        // Prefers the caller's open handle; 0 is a valid handle, so the test is for a negative
        // one. Without a context the file is opened here.
        const int handle = context && context->nlmast_handle >= 0 ? context->nlmast_handle : FileOpen(NLMAST_FILE, 1);
        std::vector<char> row(NLMAST_ROW + 16);
        // The present code is put at the front of the row, 16 characters and a terminator, and the
        // chosen code is read back from the same place.
        std::snprintf(row.data(), 17, "%s", text(x.def_post_code).c_str());
        if (handle >= 0 && nl_code_browse_std(handle, row.data(), 0, "D", "", "", ""))
            field_set(x.def_post_code, text(row.data(), 16));
    } else if (name == "def_target_project") {
        std::snprintf(code, sizeof code, "%s", text(x.def_target_project).c_str());
        if (project_code_browse_global(code, nullptr)) field_set(x.def_target_project, code);
    } else {
        fpopmsg("no_browse");
    }
}

}  // namespace

int ie_journal_details(const char* calling_form, const char* journal, nljrn_record* page, nljrn_x* x) {
    nljrn_record p = *page;
    nljrn_x e = *x;
    bool accepted = false;
    {
        // The inner block ends this context before useform goes back to the calling form.
        app_context_scope app("ie", "ie_details", 0);
        // Filled only when empty, so a journal that already names its original keeps that number.
        if (text(e.original_journal).empty()) field_set(e.original_journal, field_text(journal ? journal : "", 10));
        if (e.ie_status[0] == '\0' || e.ie_status[0] == ' ') {
            field_set(e.ie_status, "S");
            // Without DA0582 the indicator is not on the form, so the clerk could not fill it in.
            if (!using_ie_da0582()) field_set(e.phantom_ind, "N");
        }
        openform("ie_details");
        // Needed ahead of the loop for the start field: the size is the number of the short name,
        // 4 on an 'S' journal without DA0582 and 7 with it.
        std::vector<bound> fields = details_fields(e);
        // A journal that goes nowhere yet starts at its target company.
        int start = text(e.orig_target_co).empty() ? 1 : static_cast<int>(fields.size());
        for (;;) {
            details_show(e);
            fields = details_fields(e);
            bind(fields);
            allowkey({1, 2, 8, 9, 0});
            fkeys(fnkey_prompt({"1", "2", "ie_f8_check", "9"}));
            const int key = newget(start, 0);
            // The next pass starts where the cursor stood, unless a failed check below names
            // another field.
            start = fieldnum > 0 ? fieldnum : 1;
            if (key == 1) break;
            if (key == 2) {
                details_browse(field_at(fields, fieldnum), e);
                continue;
            }
            if (key != 8 && key != 9) continue;
            // Runs on the copies because it fills in fields as well as testing them; leaving with
            // F1 after an F8 therefore drops those values too.
            if (!ie_details_check(&p, &e, 0)) {
                fnkey = 0;
                const int at = field_number(fields, ie_check_field());
                // A failing field that is not bound in this pass gives 0, and the cursor stays
                // where it was.
                if (at) start = at;
                continue;
            }
            // After F8 the loop goes on, and the next pass shows what the check filled in.
            if (key == 9) {
                accepted = true;
                break;
            }
        }
        closform("ie_details");
    }
    useform(calling_form ? calling_form : "");
    if (accepted) {
        if (!text(e.orig_target_co).empty()) {
            // Only the first 12 characters are kept, so accepting the details again replaces the
            // companies instead of adding them once more.
            std::string first = text(p.description, 12);
            if (first.empty()) {
                app_context_scope app("ie", "ie_details", 0);
                // The context of the screen has ended by now, so it is entered again for this one
                // message.
                first = fmsg("ie_journal");
            }
            char description[24];
            // The text has 12 + 1 + 3 + 1 + 3 = 20 characters: the old text padded to 12, then the
            // target and the source company.
            std::snprintf(description, sizeof description, "%-12.12s %-3.3s %-3.3s", first.c_str(),
                          text(e.orig_target_co).c_str(), text(e.orig_source_co).c_str());
            field_set(p.description, description);
            if (calling_form) putfield(calling_form, "journal_desc", text(p.description));
        }
        *page = p;
        *x = e;
    }
    allowkey({0});
    return accepted ? 1 : 0;
}

// Edits the caller's extension directly: an authoriser or initial value filled in before the loop
// stays there even when F1 gives 0.
int ie_project_defaults(const char* calling_form, nljrn_record* page, nljrn_x* x, nl_valid_context* context,
                        const char* user, int first_call) {
    // The larger total counts, so an unbalanced journal with debits of 500 and credits of 450 is
    // judged at 500.
    const double value = page->debit_total > page->credit_total ? page->debit_total : page->credit_total;
    const std::string who(rtrim(user ? user : ""));
    const bool da0594 = using_da0594() != 0;
    int accepted = 0;
    {
        app_context_scope app("pr", "pr_defaults", 0);
        // An authoriser is proposed only when none is named and nobody has authorised the journal
        // yet, so an earlier choice survives.
        if (da0594 && text(x->authorised_by).empty() && text(x->authoriser).empty()) {
            const std::string chosen =
                nluact_check(who.c_str(), value) ? who : std::string(nluact_find_authoriser(who.c_str(), value));
            field_set(x->authoriser, chosen);
            field_set(x->authoriser_name, nluact_read(chosen.c_str()));
        }
        openform("pr_defaults");
        // A non-empty initial value replaces what the extension holds, so doing this on a later
        // call would undo the clerk's entries.
        if (first_call) {
            char initial[24] = {};
            const struct {
                const char* name;
                char* value;
                size_t size;
            } defaults[] = {{"def_project", x->def_project, sizeof x->def_project},
                            {"def_expense", x->def_expense, sizeof x->def_expense},
                            {"def_post_code", x->def_post_code, sizeof x->def_post_code},
                            {"def_target_project", x->def_target_project, sizeof x->def_target_project}};
            for (const auto& d : defaults)
                if (getinitval(d.name, initial) >= 0 && initial[0]) field_set(d.value, d.size, initial);
        }
        const bool projects = rtrim(syskey_value("PR_INSTAL")) == "YES";
        int start = 1;
        for (;;) {
            // Worked out anew on each pass: once F8 has withdrawn the authorisation, the next pass
            // offers the editable fields.
            const bool authorised = da0594 && !text(x->authorised_by).empty();
            defaults_show(*x, da0594);
            std::vector<bound> fields;
            // The numbers depend on the options. With everything on, the authoriser is 1 and the
            // target project 5; without DA0594 and projects, the posting code is 1 and the target
            // project 2.
            if (!authorised) {
                if (da0594) fields.push_back({"authoriser", x->authoriser, sizeof x->authoriser});
                if (projects) {
                    fields.push_back({"def_project", x->def_project, sizeof x->def_project});
                    fields.push_back({"def_expense", x->def_expense, sizeof x->def_expense});
                }
                fields.push_back({"def_post_code", x->def_post_code, sizeof x->def_post_code});
                if (!text(x->orig_target_co).empty() && x->ie_status[0] == 'S')
                    fields.push_back({"def_target_project", x->def_target_project, sizeof x->def_target_project});
                bind(fields);
                allowkey({1, 2, 9, 0});
                fkeys(fnkey_prompt({"1", "2", "9"}));
            } else {
                // An authorised journal only shows its defaults.
                usefield(1, "authoriser", 0, field_ref(x->authoriser, sizeof x->authoriser), "-S8");
                allowkey({1, 8, 0});
                fkeys(fnkey_prompt({"1", "f8_deauth"}));
            }
            const int key = newget(authorised ? 1 : start, 0);
            start = fieldnum > 0 ? fieldnum : 1;
            if (key == 1) break;
            if (authorised) {
                if (key != 8) continue;
                // Tests the user at the keyboard against the journal's authoriser and value; a
                // refusal changes nothing.
                if (!nluact_authorise_ok(who.c_str(), text(x->authoriser).c_str(), value)) {
                    fpopmsg("cannot_deauth");
                    continue;
                }
                // Emptying this field is what makes the journal editable again. The named
                // authoriser stays, and the modifier fields record who withdrew the authorisation
                // and on what day.
                field_set(x->authorised_by, "");
                field_set(x->authorised_name, "");
                field_set(x->auth_date, "");
                field_set(x->modifier, who);
                field_set(x->modifier_name, nluact_read(who.c_str()));
                field_set(x->modify_date, datconv(today()));
                start = 1;
                continue;
            }
            if (key == 2) {
                defaults_browse(field_at(fields, fieldnum), *x, context, value);
                continue;
            }
            if (key != 9) continue;
            // The code may have been typed over, so the name is read again before the check and
            // matches the code even when the check refuses it.
            if (da0594) field_set(x->authoriser_name, nluact_read(text(x->authoriser).c_str()));
            const char* failed = nullptr;
            if (!ie_project_defaults_check(x, value, ie_tsn_flag_y(x) ? 1 : 0, 0, &failed)) {
                fnkey = 0;
                const int at = field_number(fields, failed ? failed : "");
                // The check also tests fields that may not be bound, such as def_expense without
                // projects; then nothing is cleared and the cursor stays.
                if (at) {
                    start = at;
                    // A field that is wrong alone is cleared; a posting code
                    // that only clashes with a project keeps its text.
                    if (std::string(ie_project_defaults_refusal()) != "error_proj_exp")
                        std::memset(fields[at - 1].value, 0, fields[at - 1].size);
                }
                continue;
            }
            accepted = 1;
            break;
        }
        closform("pr_defaults");
    }
    useform(calling_form ? calling_form : "");
    allowkey({0});
    return accepted;
}
