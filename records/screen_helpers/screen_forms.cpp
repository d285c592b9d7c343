/*
 * Wraps the runtime's form and application calls, turning null texts into empty ones and the
 * runtime's answers into simple yes or no results. Several of these work on shared state: the
 * current application, c_appid and errcode, which some calls set as part of their answer.
 * fm_form_row_exists instead reads a form library table directly and refuses names that could
 * change its path.
 */
#include "records/screen_helpers/screen_forms.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"

namespace {

// Letters, digits, '-' and '_' only: such a name cannot lead out of the
// directory it is looked for in.
bool plain_name(std::string_view s) {
    if (s.empty()) return false;
    // The cast is needed because isalnum is undefined for negative values, which a plain char
    // above 127 can have.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

}  // namespace

int field_enquiry_ok(const char* form, const char* field) {
    return fieldenq(form ? form : "", field ? field : "") == 1 ? 1 : 0;
}

int app_open_main(const char* module, const char* application, int no_header, const char* title) {
    setapp(module ? module : "", application ? application : "", 0);
    if (no_header == 0) {
        gettime();
        blkscn();
        header(title ? title : "", "", "", "");
    }
    const int status = openform("main");
    // Any negative status becomes MISSING, and zero or more becomes 0, so callers never see
    // openform's own number.
    errcode = status < 0 ? MISSING : 0;
    return errcode;
}

void txn_begin_hook() {
    saveapp();
    restapp();
}

void txn_end_hook() {
    saveapp();
    restapp();
}

void enquiry_pre_hook_a() {}
void enquiry_pre_hook_b() {}
void enquiry_post_hook_a() {}
void enquiry_post_hook_b() {}

void field_change_log(const char* a, const char* b, const char* c) {
    runlog_append("\t" + fmsg("field_change", a ? a : "", b ? b : "", c ? c : "") + "\n");
}

bool fm_field_exists(int n, const char* field, int row, const field_ref& value, const char* format, const char* form) {
    usefield(n, field ? field : "", row, value, format ? format : "");
    // An answer of 1 is not enough here, unlike in the two enquiry functions, which look for
    // exactly 1.
    return FieldExistence(c_appid, form ? form : "", field ? field : "") > 1;
}

int fm_field_enquiry(const char* form, const char* field) {
    errcode = PFieldenq(form ? form : "", field ? field : "");
    return errcode == 1 ? -1 : 0;
}

bool fm_form_row_exists(const char* module, const char* application, int a, int b) {
    // Checked before the names become part of a path; a null, an empty name, a dot or a slash ends
    // the call with false.
    if (!module || !application || !plain_name(module) || !plain_name(application)) return false;
    std::string name = std::string(module) + "fm" + application + ".m";
    // A long name loses its extension: "rb" and "contract" give "rbfmcontract.m", cut to
    // "rbfmcontrac".
    if (name.size() > 11) name.resize(11);
    char path[600];
    evalpath(path, _mdpath, name.c_str());
    // Declared before the handle, so it is destroyed after it and still in force while the table
    // is closed.
    const errcode_kept kept;
    const dbi_handle form_rows(dbi_open(path, 0, 0, 0));
    bool found = false;
    if (form_rows.ok()) {
        char key[32];
        // Both numbers are zero-filled to four digits, so 3 and 12 give "00030012".
        std::snprintf(key, sizeof key, "%04d%04d", a, b);
        // Only the presence of the row matters, so no buffer is passed for its contents.
        found = dbi_read(form_rows.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
    }
    return found;
}
