// The nominal validation context: the nominal tables and the code
// structures of a company, opened and closed for a caller that validates
// nominal posting codes.
#pragma once
#include <cstdint>

#include "ledgers/nominal_codes/code_structure.h"

// A handle of a table that failed to open (in a mode other than 1).
constexpr int32_t NL_HANDLE_FAILED = -2;

struct nl_valid_context {
    char directory[32];        // NLFILESDD: directory of the nominal tables
    int32_t short_codes;       // a code may be a short code of nlcode.m
    int32_t direct_check;      // refuse codes not open to direct posting
    int32_t no_auto_create;    // a posting code without its row is refused
    int32_t popups;            // failures shown as pop-ups besides the text
    int32_t nlmast_handle;     // posting codes
    int32_t nlcost_handle;     // cost centres
    int32_t nlacc_handle;      // accounts
    int32_t nlcode_handle;     // short codes
    int32_t code_structure[NL_SEGMENTS];  // NLCODESTR
    int32_t cc_structure[NL_SEGMENTS];    // NLCCSTR
    int32_t ac_structure[NL_SEGMENTS];    // NLACSTR
    int32_t cc_length;         // hyphenated cost-centre length, 0 without NLCCSTR
    int32_t ac_length;         // hyphenated account length
    char message[100];         // text of the last failure
};

// Clears context (handles of tables not opened are -1), reads NLFILESDD, NLCODESTR, NLCCSTR and NLACSTR through
// the open sysdir.m handle (-1: the current company's), opens nlmast.m and
// nlcode.m, and with NLCCSTR not blank nlcost.m and nlacc.m, in the
// nominal directory, and parses the structures. Mode 1 opens them for
// update and does not look at the outcome; any other mode opens them
// read-only and gives a table that does not open the handle -2. 0, or -2
// when a table failed in a mode other than 1.
int nl_open_files(int sysdir, nl_valid_context* context, int mode);
// Closes the tables nl_open_files opened (handles of 0 or more); the
// handles are left as they were.
void nl_close_files(nl_valid_context* context);
