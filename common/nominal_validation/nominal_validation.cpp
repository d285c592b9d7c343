/*
 * Validates a posting code or short code typed by the user and fills the caller's record with the
 * matching row, or with an image put together from cost centre and account when the code may be
 * created. nl_validate_code runs the steps in order and stops at the first failure, which
 * nl_valid_report turns into a message in the context. The table handles, segment lengths and
 * switches come from that context, so its tables must have been opened beforehand. Rows are
 * handled as raw bytes at the fixed offsets below.
 */
#include "common/nominal_validation/nominal_validation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/nominal_validation/code_checks.h"
#include "common/nominal_validation/nl_context.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

// Sixteen characters and the NUL, the longest code that code_check_struct accepts.
constexpr int CODE_BUFFER = 17;  // a posting code and its NUL
constexpr int KEY_BUFFER = 64;

// nlmast.m, posting codes.
constexpr int MAST_FILE = 244;
constexpr int MAST_ROW = 1192;
constexpr int MAST_DESCRIPTION = 88;
constexpr int MAST_DESCRIPTION_WIDTH = 31;
constexpr int MAST_FLAGS = 120;  // type, direct posting, ... up to the suspended flag
constexpr int MAST_DIRECT = 122;
constexpr int MAST_SUSPENDED = 184;
constexpr int MAST_CC_FIELD = 222;  // three characters taken from the cost centre
constexpr int MAST_SECURITY = 226;
constexpr int SECURITY_WIDTH = 5;
constexpr int PROJECT_EXTENSION = 628;  // nlprx.m: the post type of a code

// nlacc.m, accounts: the fields from the type to the suspended flag lie as
// in nlmast.m from MAST_FLAGS.
constexpr int ACC_ROW = 1190;
constexpr int ACC_DESCRIPTION = 90;
constexpr int ACC_FLAGS = 138;
constexpr int ACC_SUSPENDED = 202;
constexpr int ACC_CREATE = 1142;
constexpr int ACC_SECURITY = 1180;
constexpr int FLAGS_SPAN = MAST_SUSPENDED + 1 - MAST_FLAGS;
// The flags are copied as one block: 120 to 184 is 65 bytes, and 138 + 65 = 203 ends just behind
// the account's suspended flag. A changed offset on one side alone stops the build here.
static_assert(ACC_FLAGS + FLAGS_SPAN == ACC_SUSPENDED + 1);

// nlcost.m, cost centres.
constexpr int COST_ROW = 244;
constexpr int COST_DESCRIPTION = 90;
constexpr int COST_CC_FIELD = 172;
constexpr int COST_SUSPENDED = 184;
constexpr int COST_CREATE = 224;

// nlcode.m, short codes.
constexpr int SHORT_ROW = 340;
constexpr int SHORT_CODE_WIDTH = 10;
constexpr int SHORT_DESCRIPTION = 16;
constexpr int SHORT_DESCRIPTION_WIDTH = 21;

// cesec.m, the access of user groups to access codes.
constexpr int SECURITY_FILE = 80;
constexpr int SECURITY_SLOT = 2;
constexpr int SECURITY_ROW = 36;
constexpr int SECURITY_VIEW = 30;
constexpr int SECURITY_POST = 32;

// A result without a key gives an empty string, and nl_valid_report then passes it on without
// touching the message.
const char* result_key(int result) {
    switch (result) {
        case NL_INVALID_STRUCT: return "invalid_code_struct";
        case NL_CODE_MISSING: return "post_code_missing";
        case NL_CANNOT_CREATE: return "cannot_create";
        case NL_NOT_DIRECT: return "acc_not_direct_post";
        case NL_COST_MISSING: return "cost_code_missing";
        case NL_ACCOUNT_MISSING: return "account_not_found";
        case NL_COST_SUSPENDED: return "cost_centre_susp";
        case NL_ACCOUNT_SUSPENDED: return "account_code_susp";
        case NL_CODE_SUSPENDED: return "posting_code_susp";
        case NL_ACCESS_DENIED: return "access_denied";
        case NL_ACCESS_ERROR: return "access_error";
        case NL_PROJECT_REQUIRED: return "account_req_project";
        case NL_PROJECT_REFUSED: return "account_inv_project";
        default: return "";
    }
}

// Records the failure's text in the context, and shows it when the
// context asks for pop-ups. Returns the result.
int nl_valid_report(std::string_view code, nl_valid_context* context, int result) {
    const char* key = result_key(result);
    if (!*key) return result;
    const app_context_scope app("nl", "system", 0);
    std::vector<std::string> args;
    // The access error names the user and the group besides the code; the other messages take the
    // code alone.
    if (result == NL_ACCESS_ERROR) args = {ch_getuser(), std::string(rtrim(_ugroup)), std::string(code)};
    else args = {std::string(code)};
    const std::string text = fmsg_list(key, args);
    std::snprintf(context->message, sizeof context->message, "%s", text.c_str());
    if (context->popups) fpopmsg_list(key, args);
    return result;
}

// An equal read on an open handle of the context; false when the handle
// is not open or the row is missing.
bool read_row(int handle, const std::string& key_text, char* row, int length) {
    // A table that could not be opened therefore looks like a missing row, so a failed cost-centre
    // handle ends as a missing cost centre.
    if (handle < 0) return false;
    char key[KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, row, length) >= 0;
}

bool flag_yes(char c) { return c == 'Y' || c == 'y'; }

std::string text_of(const char* row, int offset, int width) {
    return std::string(field_text(row + offset, static_cast<size_t>(width)));
}

// The cost-centre and the account part of a posting code.
std::string cost_part(std::string_view code, int cost_length) {
    return std::string(code.substr(0, static_cast<size_t>(cost_length)));
}
// Skips the hyphen behind the cost centre. With lengths 4 and 6, "1000-200-30" splits into "1000"
// and "200-30"; a code that ends with its cost centre gives an empty account.
std::string account_part(std::string_view code, int cost_length, int account_length) {
    const size_t from = static_cast<size_t>(cost_length) + 1;
    return from < code.size() ? std::string(code.substr(from, static_cast<size_t>(account_length))) : std::string();
}

// The short code step: 0 when code is not a short code (go on with the
// posting code), -1 when it is one and may be used, or a failure.
int short_code_step(const std::string& code, char* record, nl_valid_context* context) {
    if (!context->short_codes) return 0;
    char key[KEY_BUFFER];
    // Ten characters padded with blanks, then the number 1 right-aligned in four, 14 characters in
    // all.
    std::snprintf(key, sizeof key, "%-10.10s%4d", code.c_str(), 1);
    char row[SHORT_ROW] = {};
    if (!read_row(context->nlcode_handle, key, row, SHORT_ROW)) return 0;
    // The key holds just the first ten characters, so a longer code could find the short code it
    // begins with. Comparing the whole code sends it on to the posting code step.
    if (_scomp(field_text(row, SHORT_CODE_WIDTH), code) != 0) return 0;
    if (!SecAccessRow("nlcode.m", row, 0)) return nl_valid_report(code, context, NL_ACCESS_ERROR);
    std::memcpy(record + MAST_DESCRIPTION, row + SHORT_DESCRIPTION, SHORT_DESCRIPTION_WIDTH);
    record[MAST_DESCRIPTION + SHORT_DESCRIPTION_WIDTH - 1] = '\0';
    return -1;
}

// The image of a posting code that will be created from its cost centre
// and account.
void image_from_account(const std::string& code, const char* cost, const char* account, char* record) {
    // Clearing first matters: bytes not set below stay zero, among them the one behind the three
    // cost-centre characters, which are copied without a NUL.
    std::memset(record, 0, MAST_ROW);
    // The direct posting and suspended flags come along from the account, so the caller's later
    // checks work on this image as on a stored row.
    std::memcpy(record + MAST_FLAGS, account + ACC_FLAGS, FLAGS_SPAN);
    std::memcpy(record + MAST_SECURITY, account + ACC_SECURITY, SECURITY_WIDTH);
    record[MAST_SECURITY + SECURITY_WIDTH - 1] = '\0';
    field_set(record, CODE_BUFFER, code);
    char description[MAST_DESCRIPTION_WIDTH + 1];
    s_joinstr(description, sizeof description,
              {rtrim(text_of(cost, COST_DESCRIPTION, 31)), " ", rtrim(text_of(account, ACC_DESCRIPTION, 31))});
    field_set(record + MAST_DESCRIPTION, MAST_DESCRIPTION_WIDTH, description);
    std::memcpy(record + MAST_CC_FIELD, cost + COST_CC_FIELD, 3);
}

// The cost centre and the account of a posting code.
int cost_and_account_step(const std::string& code, bool create, char* record, nl_valid_context* context) {
    // Existing posting codes pass through here too, so a code is refused while its cost centre or
    // account is suspended. The messages name the failing part, not the whole posting code.
    const std::string cost_code = cost_part(code, context->cc_length);
    char cost[COST_ROW] = {};
    if (!read_row(context->nlcost_handle, cost_code, cost, COST_ROW))
        return nl_valid_report(cost_code, context, NL_COST_MISSING);
    if (cost[COST_SUSPENDED] == 'Y') return nl_valid_report(cost_code, context, NL_COST_SUSPENDED);
    const std::string account_code = account_part(code, context->cc_length, context->ac_length);
    char account[ACC_ROW] = {};
    if (!read_row(context->nlacc_handle, account_code, account, ACC_ROW))
        return nl_valid_report(account_code, context, NL_ACCOUNT_MISSING);
    if (account[ACC_SUSPENDED] == 'Y') return nl_valid_report(account_code, context, NL_ACCOUNT_SUSPENDED);
    if (create) image_from_account(code, cost, account, record);
    return NL_VALID;
}

// The post type of the code's project extension: "P" wants a project, "D"
// refuses one.
int project_step(const std::string& code, const char* project, nl_valid_context* context) {
    // A null project skips the check altogether, whereas a blank one counts as no project given.
    if (!project || !using_project("DA0567", 0)) return NL_VALID;
    char key[KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", code.c_str());
    char row[MAST_ROW];
    char post_type[2] = {};
    FXMarkColumns(MAST_FILE, PROJECT_EXTENSION);
    if (!FileReadx(MAST_FILE, 1, -1, 'D', 1, key, 0, row, post_type, 0, MAST_ROW, sizeof post_type))
        return NL_VALID;
    // With type "P" a project of blanks is refused, with "D" one such as "A1" is; other types
    // accept both.
    const bool blank = trim(project).empty();
    if (post_type[0] == 'P' && blank) return nl_valid_report(code, context, NL_PROJECT_REQUIRED);
    if (post_type[0] == 'D' && !blank) return nl_valid_report(code, context, NL_PROJECT_REFUSED);
    return NL_VALID;
}

}  // namespace

// Returns what the user's group may do with the access code: 0 nothing, 1 view and post, 2 view
// only, 3 post only. The result is also 1 when SECURITY is off, when the group has no row for the
// code, and when the flags are not one of the three lower-case pairs tested.
int nl_code_security(const char* access_code) {
    if (!syskey_yes("SECURITY", "00")) return 1;
    char key[KEY_BUFFER];
    // Group and access code are each padded or cut to four characters.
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

// Decides whether a missing posting code may be created: 0 yes, -1 switched off or no cost centres
// in use, -2 a row is missing, -3 a row does not permit creation, -5 no access to the cost centre,
// -4 none to the account. The cost centre is judged first. The caller's buffers must hold COST_ROW
// and ACC_ROW bytes, and may be filled even when the answer is negative.
int nl_auto_access(const char* code, int cost_length, int account_length, void* cost_row, void* account_row,
                   const nl_valid_context* context) {
    if (!syskey_yes("NLAUTO", "00") || cost_length == 0) return -1;
    const std::string_view c = rtrim(code ? code : "");
    char* cost = static_cast<char*>(cost_row);
    if (!read_row(context->nlcost_handle, cost_part(c, cost_length), cost, COST_ROW)) return -2;
    if (!flag_yes(cost[COST_CREATE])) return -3;
    if (!SecAccessRow("nlcost.m", cost, 0)) return -5;
    char* account = static_cast<char*>(account_row);
    if (!read_row(context->nlacc_handle, account_part(c, cost_length, account_length), account, ACC_ROW)) return -2;
    if (!flag_yes(account[ACC_CREATE])) return -3;
    if (!SecAccessRow("nlacc.m", account, 0)) return -4;
    return 0;
}

// The code buffer must hold CODE_BUFFER bytes, as the code is rewritten in it with hyphens, and
// record_out MAST_ROW bytes. For a code yet to be created the record is just an image; nothing is
// written to the table here.
int nl_validate_code(char* code, void* record_out, nl_valid_context* context, const char* project) {
    char* record = static_cast<char*>(record_out);
    std::memset(record, 0, MAST_ROW);
    const std::string given(rtrim(field_text(code, CODE_BUFFER)));

    const int short_code = short_code_step(given, record, context);
    // Positive values are failures already reported; -1 means a usable short code, which skips the
    // structure, table and suspension checks below.
    if (short_code > 0) return short_code;
    if (short_code == 0) {
        int lengths[NL_SEGMENTS];
        for (int i = 0; i < NL_SEGMENTS; ++i) lengths[i] = context->code_structure[i];
        // Partly filled codes are refused as well: with a 4-3-2 structure "1000200" gives 2, not
        // 0.
        if (code_check_struct(code, CODE_BUFFER, lengths) != 0)
            return nl_valid_report(given, context, NL_INVALID_STRUCT);
        const std::string posting(field_text(code, CODE_BUFFER));

        bool create = false;
        const bool found = read_row(context->nlmast_handle, posting, record, MAST_ROW);
        if (found && !SecAccessRow("nlmast.m", record, 0)) return nl_valid_report(posting, context, NL_ACCESS_ERROR);
        if (!found) {
            std::memset(record, 0, MAST_ROW);
            if (context->no_auto_create || context->cc_length == 0)
                return nl_valid_report(posting, context, NL_CODE_MISSING);
            char cost[COST_ROW];
            char account[ACC_ROW];
            // Each reason for refusal becomes NL_CANNOT_CREATE, so a new code with an unknown cost
            // centre does not report NL_COST_MISSING. The two rows are dropped;
            // cost_and_account_step reads its own.
            if (nl_auto_access(posting.c_str(), context->cc_length, context->ac_length, cost, account, context) != 0)
                return nl_valid_report(posting, context, NL_CANNOT_CREATE);
            create = true;
        }
        // Must come before the flag checks, because for a new code this step fills the record they
        // look at.
        if (context->cc_length != 0) {
            const int result = cost_and_account_step(posting, create, record, context);
            if (result != NL_VALID) return result;
        }
        if (context->direct_check && record[MAST_DIRECT] == 'N')
            return nl_valid_report(posting, context, NL_NOT_DIRECT);
        if (record[MAST_SUSPENDED] == 'Y') return nl_valid_report(posting, context, NL_CODE_SUSPENDED);
    }

    // Taken again from the buffer, since the structure check may have added hyphens.
    const std::string now(rtrim(field_text(code, CODE_BUFFER)));
    const int access = nl_code_security(text_of(record, MAST_SECURITY, SECURITY_WIDTH).c_str());
    // View only is not enough for a posting code, so 2 is refused like 0, while 3, post only,
    // passes.
    if (access == 0 || access == 2) return nl_valid_report(now, context, NL_ACCESS_DENIED);
    if (short_code == 0) return project_step(now, project, context);
    return NL_VALID;
}
