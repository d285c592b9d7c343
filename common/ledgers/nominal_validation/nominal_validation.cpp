/*
 * Validates a nominal code as typed and returns NL_VALID or the failure, whose text is left in the
 * context. nl_validate_code runs its checks in a fixed order: form, short code, structure, posting
 * code row, cost centre and account, flags, access of the user group, project. The first failure
 * ends the run. The steps share the caller's record buffer: it is cleared at the start, then
 * filled from the table or built from the cost centre and account, and the later checks read their
 * flags from it. A short code skips the structure and table checks and goes straight to the access
 * check.
 */
#include "common/ledgers/nominal_validation/nominal_validation.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ledgers/nominal_validation/code_checks.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nl_master_layout.h"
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

using namespace nl_layout;

namespace {

constexpr int CODE_BUFFER = 17;  // a posting code and its NUL
constexpr int KEY_BUFFER = 64;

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
    // A result without a message key is passed through, and the context's message stays untouched.
    if (!*key) return result;
    // Lives until the function returns, so it covers both the text lookup and the pop-up.
    const app_context_scope app("nl", "system", 0);
    std::vector<std::string> args;
    if (result == NL_ACCESS_ERROR) args = {ch_getuser(), std::string(rtrim(_ugroup)), std::string(code)};
    else args = {std::string(code)};
    const std::string text = fmsg_list(key, args);
    // Cut to the 99 characters that fit; the pop-up is built from the arguments and does not
    // depend on this copy.
    std::snprintf(context->message, sizeof context->message, "%s", text.c_str());
    if (context->popups) fpopmsg_list(key, args);
    return result;
}

// A posting code or short code as typed: at most 16 characters (trailing
// blanks aside) of letters, digits and '-', ended within the buffer.
bool posting_code_form(const char* code) {
    const size_t length = strnlen(code, CODE_BUFFER);
    // Reaching the limit means that no terminator lies within the 17 bytes, so the text is too
    // long or not ended.
    if (length == CODE_BUFFER) return false;
    const std::string_view text = rtrim(std::string_view(code, length));
    if (text.empty()) return false;
    // Trailing blanks are already off, so a blank inside the code, as in "10 20", is refused. The
    // cast matters because isalnum is undefined for negative char values.
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// An equal read on an open handle of the context; false when the handle
// is not open or the row is missing.
bool read_row(int handle, const std::string& key_text, char* row, int length) {
    if (handle < 0) return false;
    char key[KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, row, length) >= 0;
}

std::string text_of(const char* row, int offset, int width) {
    return std::string(field_text(row + offset, static_cast<size_t>(width)));
}

// The cost-centre and the account part of a posting code.
std::string cost_part(std::string_view code, int cost_length) {
    return std::string(code.substr(0, static_cast<size_t>(cost_length)));
}
std::string account_part(std::string_view code, int cost_length, int account_length) {
    // Steps over the hyphen between the parts: with a cost length of 6, "100-10-4000" splits into
    // "100-10" and, from position 7, "4000".
    const size_t from = static_cast<size_t>(cost_length) + 1;
    // The test comes first because substr throws when it starts beyond the end; a code without an
    // account part gives an empty text.
    return from < code.size() ? std::string(code.substr(from, static_cast<size_t>(account_length))) : std::string();
}

// The short code step: 0 when code is not a short code (go on with the
// posting code), -1 when it is one and may be used, or a failure.
int short_code_step(const std::string& code, char* record, nl_valid_context* context) {
    if (!context->short_codes) return 0;
    char key[KEY_BUFFER];
    // Row number 1 is enough to tell whether the short code exists; its further rows are not read
    // here.
    std::snprintf(key, sizeof key, "%-10.10s%4d", code.c_str(), 1);
    char row[SHORT_ROW] = {};
    if (!read_row(context->nlcode_handle, key, row, SHORT_ROW)) return 0;
    // The key holds only ten characters, so "ABCDEFGHIJK" would find the short code "ABCDEFGHIJ".
    // Comparing with the whole code rejects that, and the text goes on as a posting code.
    if (_scomp(field_text(row, SHORT_CODE_WIDTH), code) != 0) return 0;
    if (!SecAccessRow("nlcode.m", row, 0)) return nl_valid_report(code, context, NL_ACCESS_ERROR);
    // The description goes where a posting code has its own, so the caller finds it at one offset
    // for both kinds. The rest of the record stays zero.
    std::memcpy(record + MAST_DESCRIPTION, row + SHORT_DESCRIPTION, SHORT_DESCRIPTION_WIDTH);
    record[MAST_DESCRIPTION + SHORT_DESCRIPTION_WIDTH - 1] = '\0';
    // Negative, because the caller takes a result above 0 as a failure and 0 as "not a short
    // code".
    return -1;
}

// The cost centre and the account of a posting code.
int cost_and_account_step(const std::string& code, bool create, char* record, nl_valid_context* context) {
    // The cost centre is tested before the account, so when both are wrong the cost centre is the
    // one reported.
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
    // Only for a posting code without a row, and only once both parts have passed; a row that was
    // read is never overwritten.
    if (create) nl_master_from_parts(code.c_str(), cost, account, record, 0);
    return NL_VALID;
}

// The post type of the code's project extension: "P" wants a project, "D"
// refuses one.
int project_step(const std::string& code, const char* project, nl_valid_context* context) {
    // A null project means that the caller wants no project test. A blank one means that no
    // project was given, which fails for post type "P".
    if (!project) return NL_VALID;
    const char post_type = nl_code_post_type(code.c_str());
    const bool blank = trim(project).empty();
    if (post_type == 'P' && blank) return nl_valid_report(code, context, NL_PROJECT_REQUIRED);
    if (post_type == 'D' && !blank) return nl_valid_report(code, context, NL_PROJECT_REFUSED);
    return NL_VALID;
}

}  // namespace

char nl_code_post_type(const char* code) {
    // The '\0' returned here, and below for a failed read, is neither "P" nor "D", so project_step
    // accepts the code with or without a project.
    if (!using_project("DA0567", 0)) return '\0';
    char key[KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", std::string(rtrim(code ? code : "")).c_str());
    char row[MAST_ROW];
    char post_type[2] = {};
    // Has to come before FileReadx, which delivers the marked extension column into post_type.
    FXMarkColumns(MAST_FILE, PROJECT_EXTENSION);
    if (!FileReadx(MAST_FILE, 1, -1, 'D', 1, key, 0, row, post_type, 0, MAST_ROW, sizeof post_type)) return '\0';
    return post_type[0];
}

int nl_validate_code(char* code, void* record_out, nl_valid_context* context, const char* project) {
    char* record = static_cast<char*>(record_out);
    // Cleared before the first possible return, so a refused code does not leave the caller with
    // the row of an earlier call.
    std::memset(record, 0, MAST_ROW);
    // Copied before the structure check can rewrite code, so that failures up to that point name
    // the code as it was typed.
    const std::string given(rtrim(field_text(code, CODE_BUFFER)));
    if (!posting_code_form(code)) return nl_valid_report(given, context, NL_INVALID_STRUCT);

    const int short_code = short_code_step(given, record, context);
    if (short_code > 0) return short_code;
    if (short_code == 0) {
        int lengths[NL_SEGMENTS];
        for (int i = 0; i < NL_SEGMENTS; ++i) lengths[i] = context->code_structure[i];
        // An answer above 0 means an incomplete code; it is refused here just like one that does
        // not fit the structure.
        if (code_check_struct(code, CODE_BUFFER, lengths) != 0)
            return nl_valid_report(given, context, NL_INVALID_STRUCT);
        // Taken after the check, because code_check_struct may have put the hyphens into code, and
        // this form is the key of the tables.
        const std::string posting(field_text(code, CODE_BUFFER));

        bool create = false;
        const bool found = read_row(context->nlmast_handle, posting, record, MAST_ROW);
        if (found && !SecAccessRow("nlmast.m", record, 0)) return nl_valid_report(posting, context, NL_ACCESS_ERROR);
        if (!found) {
            // Cleared again, so that nothing a failed read may have put there mixes with a row
            // built later.
            std::memset(record, 0, MAST_ROW);
            // Without a cost-centre structure the code cannot be split into parts, so there is
            // nothing to build a row from.
            if (context->no_auto_create || context->cc_length == 0)
                return nl_valid_report(posting, context, NL_CODE_MISSING);
            char cost[COST_ROW];
            char account[ACC_ROW];
            // The two rows filled here are not used further; cost_and_account_step reads the cost
            // centre and the account itself.
            if (nl_auto_access(posting.c_str(), context->cc_length, context->ac_length, cost, account, context) != 0)
                return nl_valid_report(posting, context, NL_CANNOT_CREATE);
            create = true;
        }
        // Applies to stored posting codes as well: one whose own row is in order still fails when
        // its cost centre or account is missing or suspended.
        if (context->cc_length != 0) {
            const int result = cost_and_account_step(posting, create, record, context);
            if (result != NL_VALID) return result;
        }
        // Tested after the row may have been built, so a generated posting code has to meet the
        // same flags as a stored one.
        if (context->direct_check && record[MAST_DIRECT] == 'N')
            return nl_valid_report(posting, context, NL_NOT_DIRECT);
        if (record[MAST_SUSPENDED] == 'Y') return nl_valid_report(posting, context, NL_CODE_SUSPENDED);
    }

    // Read afresh, since code may now hold its hyphenated form; for a short code it is still the
    // text as typed.
    const std::string now(rtrim(field_text(code, CODE_BUFFER)));
    const int access = nl_code_security(text_of(record, MAST_SECURITY, SECURITY_WIDTH).c_str());
    // View only (2) is not enough for a code that is to be posted to; posting only (3) is.
    if (access == 0 || access == 2) return nl_valid_report(now, context, NL_ACCESS_DENIED);
    // The post type belongs to a single posting code, so a short code is accepted without a
    // project test.
    if (short_code == 0) return project_step(now, project, context);
    return NL_VALID;
}
