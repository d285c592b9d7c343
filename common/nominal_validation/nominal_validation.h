// Whether a nominal posting code may be posted to: the code structure, the
// short codes, the posting code row (or its automatic creation from a cost
// centre and an account), suspension, direct posting, the user's access and
// the project rule, checked in that order against a validation context
// (nl_context.h) that the caller holds open.
#pragma once
#include <cstddef>

struct nl_valid_context;

// Results of nl_validate_code; the numbers are kept and compared by callers.
enum nl_valid_result {
    NL_VALID = 0,
    NL_INVALID_STRUCT = 1,      // "invalid_code_struct"
    NL_CODE_MISSING = 2,        // "post_code_missing"
    NL_CANNOT_CREATE = 3,       // "cannot_create"
    NL_NOT_DIRECT = 4,          // "acc_not_direct_post"
    NL_COST_MISSING = 5,        // "cost_code_missing"
    NL_ACCOUNT_MISSING = 6,     // "account_not_found"
    NL_COST_SUSPENDED = 7,      // "cost_centre_susp"
    NL_ACCOUNT_SUSPENDED = 8,   // "account_code_susp"
    NL_CODE_SUSPENDED = 9,      // "posting_code_susp"
    NL_ACCESS_DENIED = 11,      // "access_denied"
    NL_ACCESS_ERROR = 12,       // "access_error"
    NL_PROJECT_REQUIRED = 13,   // "account_req_project"
    NL_PROJECT_REFUSED = 14,    // "account_inv_project"
};

// Validates code (a buffer of at least 17 bytes) in place: a code that
// fits the posting code structure comes back with its hyphens. record
// (1192 bytes, one nlmast.m row) is cleared and receives the code's row,
// the image of a code that may be created automatically, or for a short
// code the short code's description. project is the line's project code,
// or null to skip the project rule. The first failure is the result; its
// message text (application "nl/system") is left in the context and, when
// the context's pop-up switch is on, shown. errcode: the status of the
// last table call.
int nl_validate_code(char* code, void* record, nl_valid_context* context, const char* project);

// May the missing posting code be created automatically from its cost
// centre (the first cost_length characters) and account (account_length
// characters from two places after it)? 0 yes; -1 automatic creation off
// (NLAUTO not YES) or no cost-centre length; -2 cost centre or account
// missing; -3 one of them does not allow creation; -4 no access to the
// account; -5 no access to the cost centre. The rows read are left in
// cost_row (244 bytes) and account_row (1190 bytes).
int nl_auto_access(const char* code, int cost_length, int account_length, void* cost_row, void* account_row,
                   const nl_valid_context* context);

// The access of the current user group to an access code: 0 none, 1 full,
// 2 view only, 3 posting only; 1 without SECURITY "YES" or without a
// cesec.m row for the group and the code.
int nl_code_security(const char* access_code);
