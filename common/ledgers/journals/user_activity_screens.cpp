/*
 * Runs the dialogues that pick a user, propose an authoriser and identify the person authorising.
 * The browses of activity rows share browse_users, fed by the table itself or by a work table of
 * rows that nluact_check accepted. The prompt and the login loop on newget, with key 2 opening a
 * browse that fills the field being edited. A chosen code goes back in the caller's 9-byte buffer
 * or in a static one, and the rules on rights and passwords stay with the user activity functions
 * called here.
 */
#include "common/ledgers/journals/user_activity_screens.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/journals/user_activity.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/user_activity.h"

namespace {

constexpr int USER_MASTER_FILE = 185;  // usermast.m of the master directory
constexpr int USER_MASTER_ROW = 814;
// Used both for the key of the work table and for browsing it, so the two have to change together.
constexpr int KEY_WIDTH = 10;
// Wrong passwords a login takes before it gives up.
constexpr int PASSWORD_TRIES = 4;

// The offsets are those of nluact_row, so a table browsed with these columns must hold whole rows
// of that type, as the work table does.
void user_columns() {
    brformat(1, fmsg("user"), BR_TEXT, 9, offsetof(nluact_row, user));
    brformat(2, fmsg("name"), BR_TEXT, 31, offsetof(nluact_row, name));
    brformat(3, fmsg("department"), BR_TEXT, 11, offsetof(nluact_row, department));
    brformat(4, fmsg("telephone"), BR_TEXT, 17, offsetof(nluact_row, telephone));
    brformat(5, fmsg("manager"), BR_TEXT, 9, offsetof(nluact_row, manager));
    brformat(6, fmsg("manager_name"), BR_TEXT, 31, offsetof(nluact_row, manager_name));
    brformat(7, fmsg("allow_authorise"), BR_TEXT, 1, offsetof(nluact_row, allow_authorise));
    brformat(8, fmsg("authorise_limit"), BR_NUMBER, 8, offsetof(nluact_row, authorise_limit), 2, 8);
    brformat(9, fmsg("expiry_date"), BR_TEXT, 9, offsetof(nluact_row, expiry_date));
}

// Applies the test of nluact_may_authorise to a row already read, answering 1 instead of -1.
int allowed_row(const char* row) {
    const auto* r = reinterpret_cast<const nluact_row*>(row);
    return r->allow_authorise[0] == 'y' && r->authorise_limit != 0 ? 1 : 0;
}

int browse_users(int handle, char* user, br_filter_fn filter) {
    nluact_row row{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", user ? user : "");
    user_columns();
    if (filter) BrSelrec(filter);
    const int k = browse(9, handle, key, KEY_WIDTH, 1, &row, sizeof row);
    // The caller's code is replaced after key 9 alone; after another key it keeps what it held.
    if (k == 9 && user) std::snprintf(user, 9, "%s", std::string(rtrim(field_text(row.user))).c_str());
    return k;
}

}  // namespace

int nluact_browse(char* user, int allowed_only) {
    app_context_scope app("nl", "nl_user_activity", 0);
    const int handle = FileOpen(NLUACT_FILE, 1);
    if (handle < 0) return 0;
    return browse_users(handle, user, allowed_only ? allowed_row : nullptr);
}

int user_browse(char* user) {
    app_context_scope app("nl", "nl_user_activity", 0);
    const int handle = FileOpen(USER_MASTER_FILE, 1);
    if (handle < 0) return 0;
    // The master's row is handled as plain bytes, with the user code in its first 8.
    char row[USER_MASTER_ROW + 1] = {};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", user ? user : "");
    brformat(1, fmsg("name"), BR_TEXT, 9, 0);
    const int k = browse(1, handle, key, 8, 1, row, USER_MASTER_ROW);
    if (k == 9 && user) std::snprintf(user, 9, "%s", std::string(rtrim(field_text(row, 8))).c_str());
    return k;
}

int nluact_user_pick(char* user) {
    app_context_scope app("nl", "nl_user_activity", 0);
    // 2 leads to the activity table and 3 to the user master; another answer goes back as it is,
    // with no browse run.
    const int choice = pcselbrw({"gl_users", "vq5_users"});
    if (choice == 2) return nluact_browse(user, 0);
    if (choice == 3) return user_browse(user);
    return choice;
}

int nluact_authoriser_browse(char* user, double value) {
    app_context_scope app("nl", "nl_user_activity", 0);
    char name[24];
    // Five digits at most go into the name: a number of 123456 gives "ub23456.t" and 42 gives
    // "ub00042.t".
    std::snprintf(name, sizeof name, "ub%05ld.t", uniqueno() % 100000);
    char path[256] = {};
    // A table of that name is what a run killed before its end left.
    if (buildpath(path, "WORKDD", name) && path[0]) dbi_drop(path, 0, 0);
    if (!path[0] || dbi_create(path, 0, sizeof(nluact_row), -1, 1, {{0, KEY_WIDTH}}) != 0) {
        fpopmsg("no_workfile");
        return 0;
    }
    // Held to the end of the function, so the work table is still open while the last line browses
    // it.
    const dbi_handle work_table(dbi_open(path, 2, 0, 1));
    const int work = work_table.get();
    const int handle = FileOpen(NLUACT_FILE, 1);
    if (work < 0) {
        fpopmsg("no_workfile");
        return 0;
    }
    if (handle >= 0) {
        nluact_row row{};
        char key[RECORD_KEY_MAX] = {};
        for (int mode = DBI_FIRST; dbi_read(handle, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
            const std::string who(rtrim(field_text(row.user)));
            // The row is judged by the same function that later decides the right itself. For a
            // value of 500 a limit of 500 is copied and one of 100 is left out.
            if (nluact_check(who.c_str(), value)) dbi_write(work, &row, sizeof row, 0);
        }
    }
    return browse_users(work, user, nullptr);
}

const char* nluact_authoriser_prompt(const char* default_user, const char* raiser, double value) {
    static char chosen[9];
    app_context_scope app("pr", "pr_defaults", 0);
    char authoriser[9] = {};
    // Copied out of the static buffer because the form edits this text. For raiser B with limit
    // 500 and value 600, his manager C is offered.
    std::snprintf(authoriser, sizeof authoriser, "%s", nluact_find_authoriser(raiser, value));
    openform("pr_defaults");
    putfield("pr_defaults", "authoriser_txt", fmsg("authoriser"));
    usefield(1, "authoriser", 0, field_ref(authoriser));
    allowkey({1, 2, 9, 0});
    int key = 0;
    for (;;) {
        key = newget(1, 0);
        // Other keys keep the prompt open; after a browse the field is read again, now holding the
        // user chosen there.
        if (key == 1 || key == 9) break;
        if (key == 2) nluact_authoriser_browse(authoriser, value);
    }
    allowkey({0});
    closform("pr_defaults");
    std::snprintf(chosen, sizeof chosen, "%s",
                  key == 9 ? std::string(rtrim(authoriser)).c_str() : (default_user ? default_user : ""));
    return chosen;
}

const char* nluact_login(int accept_current) {
    static char user[9];
    app_context_scope app("nl", "journal_authorise", 0);
    const std::string current = ch_getuser();
    // The buffer is static, so it is emptied here; the ways out that identify nobody then return
    // "" and not an earlier user.
    user[0] = '\0';
    nluact_row row{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", current.c_str());
    if (accept_current && FileRead(NLUACT_FILE, 1, 'D', 1, key, 0, &row, 0) && errcode >= 0) {
        std::snprintf(user, sizeof user, "%s", current.c_str());
        return user;
    }
    char entered[9] = {};
    std::snprintf(entered, sizeof entered, "%s", current.c_str());
    openform("login");
    usefield(1, "user_id", 0, field_ref(entered));
    // Counts over the whole login: typing another user does not start it again.
    int wrong = 0;
    for (;;) {
        allowkey({1, 2, 9, 0});
        const int k = newget(1, 0);
        if (k == 1) break;
        if (k == 2) {
            nluact_browse(entered, 0);
            continue;
        }
        if (k != 9 && k != 0) continue;
        const std::string who(rtrim(entered));
        std::snprintf(key, sizeof key, "%-8.8s", who.c_str());
        // The row read here also supplies the password field tested below, so it has to come
        // first.
        if (who.empty() || !FileRead(NLUACT_FILE, 1, 'D', 1, key, 0, &row, 0) || errcode < 0) {
            fpopmsg("invalid_user", who);
            continue;
        }
        const bool no_password = rtrim(field_text(row.password, sizeof row.password)).empty();
        // The current user passes whatever his row holds. For another user the system key is asked
        // only when his password field is blank.
        if (who == current || (no_password && nluact_blank_password_allowed())) {
            std::snprintf(user, sizeof user, "%s", who.c_str());
            break;
        }
        if (no_password) {
            fpopmsg("no_password_set", who);
            continue;
        }
        char password[64] = {};
        // An entry left empty is checked like any other and, against a stored password, uses up a
        // try.
        entpass(fmsg("password_txt"), password, sizeof password);
        const bool right = nluact_password_right(who.c_str(), password);
        std::memset(password, 0, sizeof password);
        if (right) {
            std::snprintf(user, sizeof user, "%s", who.c_str());
            break;
        }
        // Counted before the comparison: 1, 2 and 3 go round again, and 4 leaves the loop with
        // user still empty.
        if (++wrong >= PASSWORD_TRIES) {
            fpopmsg("too_many_retries");
            break;
        }
        fpopmsg("passwd_wrong");
    }
    // Every break of the loop arrives here, so the form is closed after success and failure alike.
    allowkey({0});
    closform("login");
    return user;
}
