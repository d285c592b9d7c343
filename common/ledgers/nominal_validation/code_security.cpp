/*
 * Works out whether the current user group may use a code, from flags kept per group and access
 * code. For a short code it goes through the posting codes of its rows, finds each one in
 * nlmast.m, takes the access code from that row and asks nl_code_security about it. Both entry
 * points restrict nothing unless the SECURITY system key is yes. The walk over the rows moves the
 * read position of the short codes handle, so it ends by reading the caller's row again.
 */
#include "common/ledgers/nominal_validation/code_security.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"

using namespace nl_layout;

namespace {

constexpr int KEY_BUFFER = 64;

// cesec.m, the access of user groups to access codes.
constexpr int SECURITY_FILE = 80;
constexpr int SECURITY_SLOT = 2;
constexpr int SECURITY_ROW = 36;
constexpr int SECURITY_VIEW = 30;
constexpr int SECURITY_POST = 32;

// The short code of a row (its first 10 characters, trailing blanks off).
std::string short_code_of(const char* row) { return std::string(rtrim(field_text(row, SHORT_CODE_WIDTH))); }

bool same_short_code(const char* row, const std::string& code) {
    return _scomp(field_text(row, SHORT_CODE_WIDTH), code) == 0;
}

// The first posting code of the row that the user group may not post to:
// its position 1 to 10, or 0.
int denied_position(const nl_valid_context* context, const char* row, const std::string& short_code, int show) {
    for (int i = 0; i < SHORT_TARGET_COUNT; ++i) {
        const std::string code(rtrim(field_text(row + SHORT_TARGETS + i * SHORT_TARGET_WIDTH, SHORT_TARGET_WIDTH)));
        // An empty slot or a posting code without a row cannot deny anything; the loop just goes
        // on to the next slot.
        if (code.empty() || context->nlmast_handle < 0) continue;
        char key[KEY_BUFFER] = {};
        std::snprintf(key, sizeof key, "%s", code.c_str());
        char master[MAST_ROW];
        if (ARead(context->nlmast_handle, DBI_EQUAL, key, 1, 0, master, MAST_ROW) < 0) continue;
        // One byte longer than the field and zeroed, so the access code stays terminated even when
        // it fills all five characters.
        char access[SECURITY_WIDTH + 1] = {};
        std::memcpy(access, master + MAST_SECURITY, SECURITY_WIDTH);
        const int answer = nl_code_security(access);
        // Only posting matters here: view only (2) is refused like no access, while posting only
        // (3) passes.
        if (answer == 0 || answer == 2) {
            if (show) fpopmsg("access_denied", code, short_code);
            return i + 1;
        }
    }
    return 0;
}

}  // namespace

int nl_code_security(const char* access_code) {
    if (!syskey_yes("SECURITY", "00")) return 1;
    char key[KEY_BUFFER];
    // Group and access code are each padded or cut to four characters, so group "G1" with code
    // "AB" gives the key "G1  AB  ".
    std::snprintf(key, sizeof key, "%-4.4s%-4.4s", _ugroup, access_code ? access_code : "");
    char row[SECURITY_ROW] = {};
    if (!FileRead(SECURITY_FILE, SECURITY_SLOT, 'D', 1, key, 0, row, 0)) return 1;
    const char view = row[SECURITY_VIEW];
    const char post = row[SECURITY_POST];
    if (view == 'n' && post == 'n') return 0;
    if (view == 'y' && post == 'n') return 2;
    if (view == 'n' && post == 'y') return 3;
    return 1;
}

int nl_short_code_security(const nl_valid_context* context, void* short_code_row, int single, int show) {
    if (!syskey_yes("SECURITY", "00")) return 0;
    char* caller = static_cast<char*>(short_code_row);
    const std::string short_code = short_code_of(caller);
    // This path reads through the posting codes handle alone, so the caller's row and the position
    // in nlcode.m stay as they were.
    if (single) return denied_position(context, caller, short_code, show);

    // The key the caller's row had on entry: the short code and its number.
    char entry_key[KEY_BUFFER] = {};
    // A row starts with its own 14-byte key, ten characters of code and four of row number. It is
    // saved now because the walk below leaves the handle on another row.
    std::memcpy(entry_key, caller, SHORT_CODE_WIDTH + 4);
    char key[KEY_BUFFER] = {};
    // The number is right-aligned in four characters, so the walk starts at the row whose number
    // is "   1".
    std::snprintf(key, sizeof key, "%-10.10s%4d", short_code.c_str(), 1);
    char row[SHORT_ROW] = {};
    if (context->nlcode_handle < 0 || ARead(context->nlcode_handle, DBI_EQUAL, key, 1, 0, row, SHORT_ROW) < 0 ||
        !same_short_code(row, short_code)) {
        fpopmsg("short_code_gone", short_code);
        return 1;
    }
    int denied = 0;
    // Ends at the first refusal, at a failed read or at the first row of another short code.
    do {
        denied = denied_position(context, row, short_code, show);
    } while (denied == 0 && ARead(context->nlcode_handle, DBI_NEXT, key, 1, 0, row, SHORT_ROW) >= 0 &&
             same_short_code(row, short_code));
    // Runs after a refusal too, so the caller gets its row and the handle's position back in
    // either case.
    if (ARead(context->nlcode_handle, DBI_EQUAL, entry_key, 1, 0, caller, SHORT_ROW) < 0) {
        fpopmsg("short_code_gone", short_code);
        return 1;
    }
    return denied;
}
