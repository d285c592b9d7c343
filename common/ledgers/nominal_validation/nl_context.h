// The nominal validation context: the nominal tables and the code
// structures of a company, held open for a caller that validates nominal
// posting codes. The ledgers open and close it (nl_open_files); the
// validation and the browses of posting codes read it.
#pragma once
#include <cstdint>

// The most segments a nominal code structure has.
constexpr int NL_SEGMENTS = 5;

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
