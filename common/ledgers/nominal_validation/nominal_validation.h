// Whether a nominal posting code may be posted to: the code structure, the
// short codes, the posting code row (or its automatic creation from a cost
// centre and an account), suspension, direct posting, the user's access and
// the project rule, checked in that order against a validation context
// (nl_context.h) that the caller holds open.
#pragma once
#include <cstddef>

#include "common/ledgers/nominal_validation/code_generation.h"  // nl_auto_access
#include "common/ledgers/nominal_validation/code_security.h"    // nl_code_security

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
// fits the posting code structure comes back with its hyphens. A code of
// more than 16 characters (trailing blanks aside) or with a character
// other than a letter, a digit or '-' is refused (1) before any read. record
// (1192 bytes, one nlmast.m row) is cleared and receives the code's row,
// the image of a code that may be created automatically, or for a short
// code the short code's description. project is the line's project code,
// or null to skip the project rule. The first failure is the result; its
// message text (application "nl/system") is left in the context and, when
// the context's pop-up switch is on, shown. errcode: the status of the
// last table call.
int nl_validate_code(char* code, void* record, nl_valid_context* context, const char* project);

// The project rule of a posting code (the post type of its nlprx.m
// extension): 'P' the code needs a project, 'D' it refuses one; '\0' when
// project DA0567 is not installed or the code has no row. Read through
// the nlmast.m handle of slot 1. errcode: the status of the read.
char nl_code_post_type(const char* code);
