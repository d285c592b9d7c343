/*
 * Fills a validation context from the system keys and closes its tables again. Both opening
 * functions share open_context and differ in the opener they pass: one builds a path from the
 * context's directory, the other asks for a company's table. The keys are read first, because the
 * directory and the choice of tables depend on them; the structures are parsed last. The caller
 * owns the context and has to close it before filling it again, as filling wipes the handles.
 */
#include "common/ledgers/nominal_codes/nl_valid_context.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"

static_assert(sizeof(int) == sizeof(int32_t), "segment lengths are copied as 32-bit integers");

namespace {

// Opens one table of the context: through the catalogue by the directory
// and the name, or, for another company, in that company's directory.
using table_opener = int32_t (*)(const nl_valid_context* context, const char* company, const char* table,
                                 int writable);

int32_t open_own(const nl_valid_context* context, const char*, const char* table, int writable) {
    // A directory of nl gives nl/nlmast.m; one that already ends in a slash gets no second one.
    std::string path = context->directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += table;
    int handle = -1;
    AOpen(path.c_str(), nullptr, 1, &handle, writable, 0);
    return handle;
}

// The last argument is ignored and 0 is passed on, so mode 1 does not give update access here.
int32_t open_company(const nl_valid_context*, const char* company, const char* table, int) {
    int handle = -1;
    co_open_table(company, nullptr, table, 1, &handle, 0, 0);
    return handle;
}

// The context's tables stay open across calls until nl_close_files.
void close_open(int32_t handle) {
    // Passes over both marks, -1 for not opened and -2 for failed.
    if (handle >= 0) dbi_close(handle, 0);
}

// The body shared by both forms of opening: keys, tables and structures.
int open_context(int sysdir, nl_valid_context* context, int mode, const char* company, table_opener open) {
    // This also turns the switches off and empties the message.
    std::memset(context, 0, sizeof *context);
    // A table not opened has no handle (0 would name an open one).
    context->nlmast_handle = context->nlcost_handle = context->nlacc_handle = context->nlcode_handle = -1;
    char code_structure[32], cc_structure[32], ac_structure[32];
    t_rdsys(sysdir, "NLFILESDD", context->directory, 0, 1);
    t_rdsys(sysdir, "NLCODESTR", code_structure, 0, 1);
    t_rdsys(sysdir, "NLCCSTR", cc_structure, 0, 1);
    t_rdsys(sysdir, "NLACSTR", ac_structure, 0, 1);
    // Decides about cost centres and accounts together: with NLCCSTR blank neither table is
    // opened, and NLACSTR is not parsed even when it is set.
    const bool cost_centres = cc_structure[0] != '\0';
    int result = 0;
    if (mode == 1) {
        context->nlmast_handle = open(context, company, "nlmast.m", 1);
        context->nlcode_handle = open(context, company, "nlcode.m", 1);
        if (cost_centres) {
            context->nlcost_handle = open(context, company, "nlcost.m", 1);
            context->nlacc_handle = open(context, company, "nlacc.m", 1);
        }
    } else {
        // A table that did not open is marked, and the rest still tried.
        auto marked = [&](const char* table) {
            const int32_t h = open(context, company, table, 0);
            if (h >= 0) return h;
            result = NL_HANDLE_FAILED;
            return NL_HANDLE_FAILED;
        };
        context->nlmast_handle = marked("nlmast.m");
        context->nlcode_handle = marked("nlcode.m");
        if (cost_centres) {
            context->nlacc_handle = marked("nlacc.m");
            context->nlcost_handle = marked("nlcost.m");
        }
    }
    int lengths[NL_SEGMENTS];
    codestr_parse(code_structure, lengths);
    std::memcpy(context->code_structure, lengths, sizeof lengths);
    if (cost_centres) {
        codestr_parse(cc_structure, lengths);
        std::memcpy(context->cc_structure, lengths, sizeof lengths);
        // The length with hyphens over the first four segments: a structure of 4 gives 4, and 3-2
        // for the account part below gives 6.
        context->cc_length = codeseg_length(lengths, 4);
        codestr_parse(ac_structure, lengths);
        std::memcpy(context->ac_structure, lengths, sizeof lengths);
        context->ac_length = codeseg_length(lengths, 4);
    }
    return result;
}

}  // namespace

int nl_open_files(int sysdir, nl_valid_context* context, int mode) {
    return open_context(sysdir, context, mode, nullptr, open_own);
}

int nl_open_files_company(const char* company, int sysdir, nl_valid_context* context, int mode) {
    return open_context(sysdir, context, mode, company ? company : "", open_company);
}

nl_valid_context* nl_ctx_reset(nl_valid_context* context, int automatic) {
    context->short_codes = -1;
    context->direct_check = -1;
    context->popups = -1;
    // -1 stands for on, so automatic creation being allowed is stored as 0.
    context->no_auto_create = automatic == -1 ? 0 : -1;
    return context;
}

// The handles keep their numbers, so a second call would close those numbers again, whatever they
// stand for by then. Call it once for each opening.
void nl_close_files(nl_valid_context* context) {
    close_open(context->nlmast_handle);
    close_open(context->nlcode_handle);
    if (context->cc_length != 0) {
        close_open(context->nlacc_handle);
        close_open(context->nlcost_handle);
    }
}
