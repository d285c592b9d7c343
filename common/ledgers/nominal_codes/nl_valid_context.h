// Opening, resetting and closing the nominal validation context (common/
// nominal_validation/nl_context.h) for a caller that validates nominal
// posting codes.
#pragma once
#include <cstdint>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_validation/nl_context.h"

// A handle of a table that failed to open (in a mode other than 1).
constexpr int32_t NL_HANDLE_FAILED = -2;

// Clears context (handles of tables not opened are -1), reads NLFILESDD, NLCODESTR, NLCCSTR and NLACSTR through
// the open sysdir.m handle (-1: the current company's), opens nlmast.m and
// nlcode.m, and with NLCCSTR not blank nlcost.m and nlacc.m, in the
// nominal directory, and parses the structures. Mode 1 opens them for
// update and does not look at the outcome; any other mode opens them
// read-only and gives a table that does not open the handle -2. 0, or -2
// when a table failed in a mode other than 1.
int nl_open_files(int sysdir, nl_valid_context* context, int mode);
// As nl_open_files, but each table is opened read-only in the nominal
// directory of company (a blank code: the current company) under the
// other-company mark; a table that does not open there gets -2 in any
// mode but 1. sysdir is a handle of that company's sysdir.m (-1: the
// current company's). 0, or -2 when a table failed in a mode other than 1.
int nl_open_files_company(const char* company, int sysdir, nl_valid_context* context, int mode);
// Sets the context's switches for a validation with messages: short codes,
// the direct-posting check and pop-ups on, and automatic creation off
// unless automatic is -1. The context; nothing else is touched.
nl_valid_context* nl_ctx_reset(nl_valid_context* context, int automatic);
// Closes the tables nl_open_files opened (handles of 0 or more); the
// handles are left as they were.
void nl_close_files(nl_valid_context* context);
