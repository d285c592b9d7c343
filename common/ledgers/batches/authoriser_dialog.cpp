/*
 * Runs the authoriser form as a loop of asking and checking. One pass shows the form when asking
 * is on, reads a key, and on F9 hands the code to authoriser_check; a refusal turns asking on for
 * the next pass. Mode decides only where the loop is entered and whether it may ask at all. The
 * caller's buffers are edited in place, so copies taken at the start serve to undo the edits on
 * F1. The application switched to at the start is restored on the single way out.
 */
#include "common/ledgers/batches/authoriser_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/batches/batch_controls.h"
#include "common/screens/screen_helpers/screen_menus.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/purchase_users.h"

namespace {

constexpr int kPouserFile = 26;
constexpr int kCode = 11;
constexpr int kDate = 9;
constexpr char kForm[] = "authoriser_details";

bool blank(const char* text) { return rtrim(std::string_view(text)).empty(); }

// Shows the name of the user typed (blank when there is none); the read's
// status is not the caller's.
void show_user_name(const char* code) {
    const int saved = errcode;
    pouser_row user{};
    // The user is keyed by a code padded with blanks to 8 characters, so a shorter code must be
    // padded before the read.
    char key[sizeof user.user_id + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", code);
    const bool found = FileRead(kPouserFile, 0, 'D', 1, key, 0, &user, 0) && errcode >= 0;
    putfield(kForm, "auth_name", found ? std::string(field_text(user.users_name, sizeof user.users_name)) : "");
    errcode = saved;
}

}  // namespace

int authoriser_validate(const char* ledger, char* authoriser, char* date_sent, double value, int quiet, int mode) {
    saveapp();
    setapp("sy", "validate_authoriser", 0);
    const int checking = syskey_yes("POPLAUTVAL", "00") ? 1 : 0;
    const bool purchasing = po_ledger_or_installed(ledger) != 0;
    char saved_code[kCode] = {};
    char saved_date[kDate] = {};
    std::snprintf(saved_code, sizeof saved_code, "%s", authoriser);
    std::snprintf(saved_date, sizeof saved_date, "%s", date_sent);

    bool ask = mode == 0;
    bool form_open = false;
    bool first = true;
    // Preset to F9, so a pass that skips the form goes on to the check and is not taken for F1 at
    // the end.
    int key = 9;
    int result = 0;
    for (;;) {
        if (ask) {
            // Selected again on every pass: the users browse has forms of
            // its own.
            if (form_open) useform(kForm);
            else form_open = openform(kForm) == 0;
            // Offered on the first pass only; a date that the clerk blanks later stays blank.
            if (first && blank(date_sent)) getinitval("date_sent", date_sent, kDate);
            first = false;
            if (purchasing && checking) show_user_name(authoriser);
            usefield(1, "auth_code", 0, field_ref(authoriser, kCode), "S10");
            usefield(2, "date_sent", 0, field_ref(date_sent, kDate), "D8");
            if (purchasing) {
                fkeys(fnkey_prompt({"1", "2", "9"}));
                allowkey({1, 2, 9, 0});
            } else {
                fkeys(fnkey_prompt({"1", "9"}));
                allowkey({1, 9, 0});
            }
            WRecordSourceLocation("NEWGET", __FILE__, __LINE__);
            key = newget(1, 0);
            if (key == 1) break;
            if (key == 2) {
                char user[kCode] = {};
                std::snprintf(user, sizeof user, "%s", authoriser);
                if (pop_users_browse(user)) std::snprintf(authoriser, kCode, "%s", user);
                // The picked code is not checked yet: the form comes back with it and its name,
                // and F9 is still needed.
                continue;
            }
            if (key != 9) continue;
        }
        result = authoriser_check(ledger, authoriser, value, checking, quiet);
        // An accepted authoriser ends the loop in every mode, so after F1 the result can only be
        // 0.
        if (result || mode == 2) break;
        ask = true;
    }
    if (form_open) closform(kForm);
    if (key == 1) {
        std::snprintf(authoriser, kCode, "%s", saved_code);
        // The date goes back padded to 8 characters, so one that came in empty returns as eight
        // blanks.
        std::snprintf(date_sent, kDate, "%-8.8s", saved_date);
    }
    allowkey({0});
    restapp();
    return result;
}
