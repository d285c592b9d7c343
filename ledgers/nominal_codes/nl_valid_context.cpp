/*
 * Fills a validation context from the company's system keys: the directory first, since the table
 * paths are built from it, then the table handles, then the segment lengths. The context carries
 * all the state from opening to closing, and closing relies on both its handles and its
 * cost-centre length.
 */
#include "ledgers/nominal_codes/nl_valid_context.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"

static_assert(sizeof(int) == sizeof(int32_t), "segment lengths are copied as 32-bit integers");

namespace {

// Opens a nominal table of the context's directory; -2 for a failure when
// failures are marked.
int32_t open_table(const nl_valid_context* context, const char* table, int writable, bool mark_failure) {
    std::string path = context->directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += table;
    // Starting at -1 makes an open that leaves the handle untouched count as a failure.
    int handle = -1;
    AOpen(path.c_str(), nullptr, 1, &handle, writable, 0);
    if (handle < 0 && mark_failure) return NL_HANDLE_FAILED;
    return handle;
}

void close_open(int32_t handle) {
    if (handle >= 0) dbi_close(handle, 0);
}

}  // namespace

int nl_open_files(int sysdir, nl_valid_context* context, int mode) {
    // This also clears the option flags, so a caller sets them after this call; handles still open
    // in the context would be lost.
    std::memset(context, 0, sizeof *context);
    // A table not opened has no handle (0 would name an open one).
    context->nlmast_handle = context->nlcost_handle = context->nlacc_handle = context->nlcode_handle = -1;
    char code_structure[32], cc_structure[32], ac_structure[32];
    t_rdsys(sysdir, "NLFILESDD", context->directory, 0, 1);
    t_rdsys(sysdir, "NLCODESTR", code_structure, 0, 1);
    t_rdsys(sysdir, "NLCCSTR", cc_structure, 0, 1);
    t_rdsys(sysdir, "NLACSTR", ac_structure, 0, 1);
    const bool cost_centres = cc_structure[0] != '\0';
    int result = 0;
    if (mode == 1) {
        context->nlmast_handle = open_table(context, "nlmast.m", 1, false);
        context->nlcode_handle = open_table(context, "nlcode.m", 1, false);
        if (cost_centres) {
            context->nlcost_handle = open_table(context, "nlcost.m", 1, false);
            context->nlacc_handle = open_table(context, "nlacc.m", 1, false);
        }
    } else {
        context->nlmast_handle = open_table(context, "nlmast.m", 0, true);
        context->nlcode_handle = open_table(context, "nlcode.m", 0, true);
        if (cost_centres) {
            context->nlacc_handle = open_table(context, "nlacc.m", 0, true);
            context->nlcost_handle = open_table(context, "nlcost.m", 0, true);
        }
        // Only -2 counts as a failure: without cost centres their two handles stay -1 and the
        // result stays 0. Tables that did open remain open after a failure, so the context still
        // needs closing.
        for (int32_t h : {context->nlmast_handle, context->nlcode_handle, context->nlacc_handle,
                          context->nlcost_handle})
            if (h == NL_HANDLE_FAILED) result = NL_HANDLE_FAILED;
    }
    int lengths[NL_SEGMENTS];
    codestr_parse(code_structure, lengths);
    std::memcpy(context->code_structure, lengths, sizeof lengths);
    if (cost_centres) {
        codestr_parse(cc_structure, lengths);
        std::memcpy(context->cc_structure, lengths, sizeof lengths);
        // Only the first four entries count towards the length, though all five are kept: "3-2"
        // gives 4 + 3 - 1 = 6.
        context->cc_length = codeseg_length(lengths, 4);
        codestr_parse(ac_structure, lengths);
        std::memcpy(context->ac_structure, lengths, sizeof lengths);
        context->ac_length = codeseg_length(lengths, 4);
    }
    return result;
}

// Needs a context that nl_open_files has filled: in a merely zeroed one, handle 0 would be closed
// as if open.
void nl_close_files(nl_valid_context* context) {
    close_open(context->nlmast_handle);
    close_open(context->nlcode_handle);
    // The cost-centre length decides whether these two are closed, so it must stay unchanged while
    // the tables are open.
    if (context->cc_length != 0) {
        close_open(context->nlacc_handle);
        close_open(context->nlcost_handle);
    }
}
