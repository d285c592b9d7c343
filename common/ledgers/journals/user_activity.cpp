/*
 * Decides from the rows of the user activity table who may authorise a journal of a given value,
 * whom to propose as its authoriser, and whether a password is right. A code goes through
 * user_code, then read_row, and the row's right, limit and expiry date are judged. Two walks climb
 * the manager fields: one proposes an authoriser, the other accepts a user in place of the one
 * named. Checking a password can also write, as store_new_form replaces a stored form of the old
 * kind.
 */
#include "common/ledgers/journals/user_activity.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/password.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/user_activity.h"

namespace {

// A chain of managers longer than this is taken as broken.
constexpr int CHAIN_LIMIT = 64;

// Cuts the code to 8 characters and drops trailing blanks, so that codes from callers and from
// rows compare as plain strings; null becomes the empty code.
std::string user_code(const char* user) { return std::string(rtrim(field_text(user ? user : "", 8))); }

// The user's row; errcode is kept so that a missing row is no failure of
// the caller.
bool read_row(const std::string& user, nluact_row* row) {
    if (user.empty()) return false;
    char key[RECORD_KEY_MAX] = {};
    // The key is padded with blanks to 8 characters: "B" is looked up as B and seven blanks.
    std::snprintf(key, sizeof key, "%-8.8s", user.c_str());
    const int saved = errcode;
    const bool found = FileRead(NLUACT_FILE, 1, 'D', 1, key, 0, row, 0) && errcode >= 0;
    errcode = saved;
    return found;
}

bool allowed(const nluact_row& row) { return row.allow_authorise[0] == 'y'; }

// A row without a date does not expire. The expiry day itself still counts, as day < today() is
// false on that day.
bool expired(const nluact_row& row) {
    const std::string expiry(rtrim(field_text(row.expiry_date)));
    if (expiry.empty()) return false;
    const long day = datchk(expiry);
    return day > 0 && day < today();
}

std::string manager_of(const nluact_row& row) { return std::string(rtrim(field_text(row.manager))); }

}  // namespace

const char* nluact_read(const char* user) {
    static char name[31];
    nluact_row row{};
    // Cleared first, so that a user without a row does not get the name left by the previous call.
    name[0] = '\0';
    if (read_row(user_code(user), &row)) std::snprintf(name, sizeof name, "%s", std::string(rtrim(field_text(row.name))).c_str());
    return name;
}

int nluact_check(const char* user, double value) {
    nluact_row row{};
    if (!read_row(user_code(user), &row) || !allowed(row)) return 0;
    // -1 is tested first, since a value of 300 would otherwise exceed it and be refused.
    if (row.authorise_limit != -1 && value > row.authorise_limit) return 0;
    if (expired(row)) return 0;
    return -1;
}

int nluact_may_authorise(const char* user) {
    nluact_row row{};
    // A limit of 0 answers 0 here, although nluact_check lets the same user pass a value of 0.
    return read_row(user_code(user), &row) && allowed(row) && row.authorise_limit != 0 ? -1 : 0;
}

const char* nluact_find_authoriser(const char* user, double value) {
    static char found[9];
    std::string at = user_code(user);
    std::snprintf(found, sizeof found, "%s", at.c_str());
    nluact_row row{};
    if (!read_row(at, &row)) return found;
    std::set<std::string> visited{at};
    for (int depth = 0; depth < CHAIN_LIMIT; ++depth) {
        if (allowed(row) && (row.authorise_limit == -1 || row.authorise_limit > value)) break;
        const std::string manager = manager_of(row);
        if (manager.empty() || manager == at || visited.count(manager)) break;
        nluact_row next{};
        if (!read_row(manager, &next)) {
            // The step up is made even though the manager has no row: K, whose manager L has none,
            // is answered L.
            at = manager;
            break;
        }
        visited.insert(manager);
        at = manager;
        row = next;
    }
    std::snprintf(found, sizeof found, "%s", at.c_str());
    return found;
}

int nluact_authorise_ok(const char* user, const char* authoriser, double value) {
    const std::string who = user_code(user);
    nluact_row row{};
    if (!read_row(who, &row) || !allowed(row)) return 0;
    if (expired(row)) return 0;
    if (row.authorise_limit != -1 && row.authorise_limit < value) return 0;
    const std::string named = user_code(authoriser);
    // Stands after the tests of the user's own row, so B with a limit of 500 naming himself for
    // 600 has already been answered 0.
    if (who == named) return -1;
    nluact_row up{};
    if (!read_row(named, &up)) return -1;
    std::set<std::string> visited{named};
    std::string at = named;
    for (int depth = 0; depth < CHAIN_LIMIT; ++depth) {
        const std::string manager = manager_of(up);
        // Tested before the end of the chain: for C and authoriser B, whose manager is C, the
        // first step answers -1. From R the walk goes to X, Y and X again, which is already
        // visited, and answers 0.
        if (manager == who) return -1;
        if (manager.empty() || manager == at || visited.count(manager)) return 0;
        if (!read_row(manager, &up)) return 0;
        visited.insert(manager);
        at = manager;
    }
    return 0;
}

int nluact_password_kind(const char* user) {
    nluact_row row{};
    if (!read_row(user_code(user), &row)) return -1;
    return rtrim(field_text(row.password)).empty() ? 0 : 1;
}

bool nluact_blank_password_allowed() {
    const char* v = syskey_get("NLPWBLANK", "00");
    return std::string(rtrim(v ? v : "")) == "YES";
}

namespace {

std::string password_key() {
    const char* v = syskey_get("NLPWKEY", "00");
    const std::string key(rtrim(v ? v : ""));
    // A blank system key counts as a missing one. Forms are made and checked under the same key;
    // one made under another key does not verify.
    return key.empty() ? PWCRYP_BUILT_IN_KEY : key;
}

// Stores the new form of a password that gave the old one; the row is read
// again under its lock, so that a change made meanwhile is not undone.
void store_new_form(const std::string& user, const char* password, const std::string& key, const char* old_form) {
    errcode_kept kept;
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%-8.8s", user.c_str());
    nluact_row row{};
    if (!FileRead(NLUACT_FILE, 1, 'D', 1, k, 1, &row, 0) || errcode < 0) {
        runlog_write(fmsg("password_not_renewed", user, errcode));
        return;
    }
    if (std::memcmp(row.password, old_form, sizeof row.password) == 0) {
        char form[PWCRYP_LENGTH + 1];
        pwcryp(password, user.c_str(), key.c_str(), form);
        std::memcpy(row.password, form, sizeof row.password);
        if (!FileRewrite(NLUACT_FILE, 1, &row) || errcode < 0) runlog_write(fmsg("password_not_renewed", user, errcode));
    }
    // Reached whether or not the form still matched and also after a failed rewrite, so the lock
    // does not outlive the call.
    FileUnlock(NLUACT_FILE, 1);
}

}  // namespace

bool nluact_password_right(const char* user, const char* password) {
    const std::string who = user_code(user);
    nluact_row row{};
    if (!read_row(who, &row)) return false;
    const std::string key = password_key();
    // One byte longer than the form and zeroed, so that the copy ends in a null byte.
    char stored[PWCRYP_LENGTH + 1] = {};
    std::memcpy(stored, row.password, PWCRYP_LENGTH);
    const pwcryp_result r = pwcryp_check(password, who.c_str(), key.c_str(), stored);
    if (r == pwcryp_result::right_old_form) store_new_form(who, password, key, stored);
    return r != pwcryp_result::wrong;
}

void nljrn_authoriser_default(nljrn_x* x, const char* source_ledger) {
    const char ledger = source_ledger && source_ledger[0] ? source_ledger[0] : ' ';
    const char* key = ledger == 'S'   ? "SLDEFAUTH"
                      : ledger == 'P' ? "PLDEFAUTH"
                      : ledger == 'C' ? "CBDEFAUTH"
                      : ledger == 'F' ? "FADEFAUTH"
                                      : "NLDEFAUTH";
    std::string authoriser(rtrim(syskey_get(key, "00")));
    // Sales, purchase, cash book and other ledgers share this fallback: with PLDEFAUTH blank and
    // NLDEFAUTH "C", a "PL" journal gets C.
    if (authoriser.empty()) authoriser = rtrim(syskey_get("NLDEFAUTH", "11"));
    field_set(x->authoriser, authoriser);
    field_set(x->authoriser_name, nluact_read(authoriser.c_str()));
    const std::string creator = ch_getuser();
    field_set(x->creator, creator);
    field_set(x->creator_name, nluact_read(creator.c_str()));
    field_set(x->create_date, datconv(today()));
}
